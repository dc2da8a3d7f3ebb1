// The command table, the dispatcher and command enabling.
#pragma once

#include <span>

#include "platform/dialog.h"
#include "platform/types.h"
#include "view/commandids.h"

using CommandHandler = LONG (*)(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// What a row of the table is made of: a handler alone, a dialog and a
// handler, a dialog alone, or a template only naming a dialog made
// elsewhere.
enum class CommandKind : BYTE { Handler, DialogAndHandler, Dialog, TemplateOnly };

struct CommandEntry {
  WORD id;
  WORD dialogTemplate;
  CommandKind kind;
  DLGPROC dialogProc;
  CommandHandler handler;
};

constexpr WORD kMenuFrame = 1082;
constexpr WORD kAcceleratorsFrame = 1004;

// Every row, in table order, ended by the row of id 0.
std::span<const CommandEntry> CommandTable();
// The first row of the id; null when it has none.
const CommandEntry* FindCommand(WORD id);
// The ids whose rows still lack their handler or dialog procedure, in
// table order.
std::span<const WORD> CommandsToCome();
// Whether a row has every part its kind is made of (a template row never).
bool CommandRowComplete(const CommandEntry& row);

// The row whose dialog is up (null: none).
extern const CommandEntry* DialogContext;

LONG DispatchCommand(HWND window, WORD id, LPARAM lParam);
LONG RunCommandHandler(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 1 when a handler ran (its result then in dialogResult).
int CallCommandHandler(LONG* dialogResult, LPARAM lParam, WORD id, HWND window, HINSTANCE instance);

// Whether a command can run now: its row has what it is made of, and the
// state of the program allows it.
bool CommandEnabled(WORD id);
// Greys and enables the items of a popup (and of its popups) as the
// commands can run (in help mode every item stays enabled, so that any can
// be picked for its help), then sets the texts and checks of the popup at
// its position in the menu bar (-1: none).
void InitPopupMenu(HMENU popup, int position = -1);
