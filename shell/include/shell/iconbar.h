// The icon bar down the frame's left edge: twelve buttons of the icon
// face, each sending its command to the frame window; the icons it can
// show come from the program's resource "VLMSBAR" of type "PIT".
#pragma once

#include <string_view>
#include <vector>

#include "platform/types.h"
#include "platform/window.h"
#include "shell/startup.h"

struct IconBarState {
  // The slot the pressed button is (-1: none) and whether the pointer is
  // on it, drawn inverted.
  int Tracked = -1;
  bool Pressed = false;
  // Button height and gap between buttons, by the frame font's height.
  int ButtonHeight = 22, Gap = 2;
};
extern IconBarState IconBar;
void ResetIconBar();

// The definitions of a "PIT" text: a count line, then "command glyph
// label" a line; read up to the count, the text's end, a NUL or Ctrl+Z,
// whichever comes first; numbers that do not fit their fields end it.
std::vector<IconDefinition> ParseIconDefinitions(std::string_view text);
// The program's own definitions (none when the resource is missing).
std::vector<IconDefinition> LoadIconDefinitions();
// Button height and gap from the character height (9 or less: 15 and 2;
// above 12: 30 and 3; else 22 and 2).
void SetIconMetrics(int characterHeight);
// Slot k's button (0-based), in the bar's client pixels.
RECT IconSlotRect(int slot);
// The glyph a slot shows: a toggling icon's other glyph while its state is
// on.
BYTE IconGlyph(const IconSlot& slot);
// Whether the slot's command can run now (an empty slot counts as able).
bool IsIconEnabled(int slot);
void RunIconCommand(int slot);
// The button of the first slot holding the command painted again.
void RefreshIcon(WORD command);
// 208: the low word of the dialog result 2 shows only, 3 hides only, any
// other toggles (as does a high word not 0).
LONG CmdShowIconBar(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

LRESULT HAVROMODEPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The Icons dialog (1069): a slot's button chosen, then its icon from the
// list; OK writes side1..side12 as command ids and sets the bar.
constexpr WORD kDlgIcons = 1069;
constexpr int kIdIconSlotFirst = 25400;
constexpr int kIdIconsAvailable = 25602;
struct IconsDialogState {
  std::vector<IconDefinition> Definitions;
  // Per slot, the index of its definition.
  int Working[kIconSlotCount] = {};
  int Selected = 0;
};
extern IconsDialogState IconsDialog;
BOOL CHANGESIDEBAR(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LONG CmdIcons(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
