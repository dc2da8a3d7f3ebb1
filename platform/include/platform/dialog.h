// The dialog manager: dialogs from DIALOG resources, modal and modeless,
// their keyboard interface and the calls on their items.
#pragma once

#include "platform/resource.h"
#include "platform/user.h"

// A dialog procedure answers TRUE for a message it handled.
using DLGPROC = BOOL (*)(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Dialog styles (the low word of a dialog template's style).
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// WM_GETDLGCODE answers.
constexpr UINT DLGC_WANTARROWS = 0x0001;
constexpr UINT DLGC_WANTTAB = 0x0002;
constexpr UINT DLGC_WANTALLKEYS = 0x0004;
constexpr UINT DLGC_WANTMESSAGE = 0x0004;
constexpr UINT DLGC_HASSETSEL = 0x0008;
constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr UINT DLGC_RADIOBUTTON = 0x0040;
constexpr UINT DLGC_WANTCHARS = 0x0080;
constexpr UINT DLGC_STATIC = 0x0100;
constexpr UINT DLGC_BUTTON = 0x2000;

// Window words of a dialog, for a program's own dialog class (its
// cbWndExtra is DLGWINDOWEXTRA and its procedure DefDlgProc).
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_DLGPROC = 4;
constexpr int DWL_USER = 8;
constexpr int DLGWINDOWEXTRA = 30;

// The modal dialog's result given to EndDialog; -1 when the dialog could
// not be made (no template, no window, a class that is not there).
int DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
// Modeless: the program's loop gives its messages to IsDialogMessage, and
// DestroyWindow closes it. 0 when it could not be made.
HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
// Ends a modal dialog once its procedure returns; hides a modeless one.
BOOL EndDialog(HWND hDlg, int result);
// The keyboard interface for a message of the dialog or of its controls;
// TRUE when the message was handled (translated and dispatched).
BOOL IsDialogMessage(HWND hDlg, MSG* msg);
LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogWindow(HWND hwnd);

// Items.
BOOL SetDlgItemText(HWND hDlg, int id, LPCSTR text);
int GetDlgItemText(HWND hDlg, int id, LPSTR buffer, int size);
void SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned);
// The number in the item's text (blanks before it allowed); *translated
// FALSE and 0 when the text is not a number or does not fit 16 bits.
UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND hDlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND hDlg, int id);
BOOL CheckRadioButton(HWND hDlg, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND hDlg, HWND from, BOOL previous);
HWND GetNextDlgGroupItem(HWND hDlg, HWND from, BOOL previous);
// Dialog units to pixels of this dialog's font.
void MapDialogRect(HWND hDlg, RECT* rect);
// MAKELONG(average width, height) of the system font: the base units of a
// dialog without a font of its own.
LONG GetDialogBaseUnits();
// The font a dialog's items were given (its template's), 0 for the system font.
HFONT GetDialogFont(HWND hDlg);

// ---- Directory lists ------------------------------------------------------
constexpr UINT DDL_READWRITE = 0x0000;
constexpr UINT DDL_READONLY = 0x0001;
constexpr UINT DDL_HIDDEN = 0x0002;
constexpr UINT DDL_SYSTEM = 0x0004;
constexpr UINT DDL_DIRECTORY = 0x0010;
constexpr UINT DDL_ARCHIVE = 0x0020;
constexpr UINT DDL_POSTMSGS = 0x2000;
constexpr UINT DDL_DRIVES = 0x4000;
constexpr UINT DDL_EXCLUSIVE = 0x8000;

// Fills a list box with the files matching pathSpec (a pattern, a
// directory, or a directory and a pattern; cp1252), then with "[NAME]" for
// the subdirectories and "[-c-]" for the drives when attributes ask for
// them (DDL_EXCLUSIVE: only those). A directory in the path becomes the
// current drive and directory; the pattern is written back into pathSpec
// when it fits in the path given; the static shows the current directory.
// FALSE, with nothing changed, for a path that names no directory.
int DlgDirList(HWND hDlg, LPSTR pathSpec, int listId, int staticPathId, UINT attributes);
// The selected entry into out (at least 14 bytes): "NAME\" for a
// directory, "c:" for a drive, the file name (with a dot when it has no
// extension) for a file. TRUE for a directory or a drive.
BOOL DlgDirSelect(HWND hDlg, LPSTR out, int listId);
// The same for the list of a combo box.
int DlgDirListComboBox(HWND hDlg, LPSTR pathSpec, int comboId, int staticPathId, UINT attributes);
BOOL DlgDirSelectComboBox(HWND hDlg, LPSTR out, int comboId);
