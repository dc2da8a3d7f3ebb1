// Format > Change Template & Active Styles: the document's styles and its
// template's side by side, moved between them, reverted, removed, given
// function keys; every change queued and applied at once by command 303
// (or 320 before another template is taken, 304).
#pragma once

#include "platform/types.h"
#include "platform/window.h"

constexpr int kIdTemplateCombo = 30;
constexpr int kIdDocumentStyles = 25350;
constexpr int kIdTemplateStyles = 25351;
constexpr int kIdMoveToTemplate = 25575;
constexpr int kIdMoveToDocument = 25576;
constexpr int kIdRevertStyle = 25577;
constexpr int kIdRemoveStyle = 25578;
// The radio button of key Fk is k + 25449 (F2..F9, F11..F16).
constexpr int kKeyRadioBase = 25449;

// One style of the style list as the dialog found it when it opened.
constexpr BYTE kManagerTemplate = 0x01;
constexpr BYTE kManagerRemoved = 0x04;
constexpr BYTE kManagerAlsoInTemplate = 0x20;
struct ManagerRecord {
  BYTE flags;
  BYTE functionKey;
  char name[14];
};
static_assert(sizeof(ManagerRecord) == 16);

struct StyleManagerState {
  HLOCAL Records = 0;  // ManagerRecord[RecordCount]
  WORD RecordCount = 0;
  bool TemplateChangePending = false;
  int TemplateComboSelection = -1;
};
extern StyleManagerState StyleManager;

BOOL STYLEMANAGEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// 303 after the dialog's OK, and 320: the queue applied (its result).
LONG CmdChangeTemplate(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 304: pops the template's file name ("" for none) and takes that template.
LONG CmdSwitchTemplate(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
