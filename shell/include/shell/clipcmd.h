// Cut, Copy and Paste: the selection held and promised to the clipboard
// in the program's private formats and as plain text, the formats made
// when somebody asks for them, and what the clipboard holds pasted at the
// caret.
#pragma once

#include <cstddef>

#include "platform/types.h"

constexpr WORD kMsgCopyFailed = 95;
constexpr WORD kMsgClipboardFailed = 97;
constexpr WORD kMsgCutLosesObjects = 620;

// Commands 153, 154 and 155.
LONG CmdCut(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdCopy(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdPaste(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// The selection held and announced: 1 when held, 0 when nothing was (no
// selection, the clipboard busy, memory out, a Cut cancelled: *cancelled).
// The clipboard is emptied only once the new hold is made.
int CopySelectionToClipboard(bool cut, bool* cancelled);
// The frame window's WM_RENDERFORMAT, WM_RENDERALLFORMATS (also before the
// document closes) and WM_DESTROYCLIPBOARD.
void RenderClipboardFormat(UINT format);
void RenderAllClipboardFormats();
void ReleaseClipboardHold();

// A private block as the clipboard gives it (kind, length, paragraphs or
// frame sections) pasted at the caret; size is what the clipboard holds.
// Nothing is pasted from a block shorter than its header or of an unknown
// kind or frame version; a block whose text cannot be read shows 96.
BOOL PasteClipBlock(const BYTE* block, std::size_t size);
// CF_TEXT pasted at the caret.
BOOL PastePlainText(const BYTE* text, std::size_t size);

// What the engine asks of the clipboard commands (InstallShellHooks).
void InstallClipboardCommands();
