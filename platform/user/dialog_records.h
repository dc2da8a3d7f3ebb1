// Inside the dialog units: the record of a dialog, and what the dialog
// manager and the controls share.
#pragma once

#include "platform/dialog.h"

struct DialogRecord {
  HWND hwnd = 0;
  DLGPROC proc = nullptr;
  bool modal = false;
  bool ended = false;
  int result = 0;
  HFONT font = 0;          // the template's font, owned by the dialog
  POINT base{0, 0};        // base units of that font
  WORD defId = IDOK;       // DM_SETDEFID
  HWND lastFocus = 0;      // the control to give the focus back to
};

DialogRecord* DialogFromHandle(HWND hwnd);

// The base units of a font (0: the system font): the average width of its
// letters and its height; a dialog unit is a quarter and an eighth of them.
POINT FontBaseUnits(HFONT font);

// Sets the control's default colours into dc, asks its parent with
// WM_CTLCOLOR, and returns the brush to paint its background with.
HBRUSH ControlColors(HWND control, HDC dc, WORD type);

// Moves the focus to a control of a dialog as the keyboard does: an edit
// field gets all its text selected, and the default look follows the focus
// among the push buttons.
void DialogSetFocus(HWND hDlg, HWND to);

// What a click does to a button (auto check boxes and radio buttons change)
// and its BN_CLICKED, as the mouse, the space bar and a mnemonic give it.
void ClickButton(HWND button);

void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
// The list box inside a combo box, 0 for another window.
HWND ComboListOf(HWND combo);
// LB_DIR: adds the files of an ANSI path and pattern, the subdirectories of
// its directory and the drives (DDL_ attributes) to a list, leaving the
// current directory alone; the index of the last entry added, or LB_ERR.
int AddDirectoryEntries(HWND list, LPCSTR pattern, UINT attributes);

// Runs a modal dialog from a template in memory (message boxes), with the
// given message-filter code; -1 when it cannot be made.
int RunDialog(HINSTANCE inst, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param, int filterCode);
