// The clipboard, shared by every process of the system through the
// per-user runtime directory. Data in memory formats crosses processes;
// formats that hold GDI objects (bitmaps, palettes, metafile pictures)
// stay in the process that put them there and are seen only by it.
#pragma once

#include "platform/metafile.h"
#include "platform/types.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_OWNERDISPLAY = 0x0080;
constexpr UINT CF_DSPTEXT = 0x0081;
constexpr UINT CF_DSPBITMAP = 0x0082;
constexpr UINT CF_DSPMETAFILEPICT = 0x0083;
constexpr UINT CF_PRIVATEFIRST = 0x0200;
constexpr UINT CF_PRIVATELAST = 0x02FF;
constexpr UINT CF_GDIOBJFIRST = 0x0300;
constexpr UINT CF_GDIOBJLAST = 0x03FF;

// A CF_METAFILEPICT handle holds a METAFILEPICT block; the metafile it
// names goes with the block when the clipboard lets it go.

// One window of the whole system may have the clipboard open at a time
// (0 opens it for the process). FALSE while another holds it.
BOOL OpenClipboard(HWND hwnd);
BOOL CloseClipboard();
// Frees what the clipboard holds, sends WM_DESTROYCLIPBOARD to its owner
// (in whichever process) and makes the window that opened it the owner.
BOOL EmptyClipboard();
// Puts data under a format while the clipboard is open, or while the owner
// answers WM_RENDERFORMAT/WM_RENDERALLFORMATS. The handle then belongs to
// the clipboard. A handle of 0 promises the data: the owner is asked for it
// with WM_RENDERFORMAT when somebody wants it, and with WM_RENDERALLFORMATS
// before the owner window is destroyed. Returns the handle, 0 on failure
// (the handle stays the caller's).
HANDLE SetClipboardData(UINT format, HANDLE data);
// The data of a format while the clipboard is open, rendered on demand; the
// handle belongs to the clipboard and is good until it changes. 0 when the
// format is not there or its owner did not render it.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The formats in the order they were put there: 0 gives the first; 0 after
// the last, and while the clipboard is not open.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
// A name gets the same number (0xC000 and up) in every process of the
// system; 0 for an empty or over-long name.
UINT RegisterClipboardFormat(LPCSTR name);
// The name of a registered format; 0 for a predefined or unknown one.
int GetClipboardFormatName(UINT format, LPSTR buffer, int size);
// The owner when it is a window of this process; 0 otherwise (a window
// handle of another process means nothing here).
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
