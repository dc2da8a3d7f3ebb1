// The Text menu's character commands: Normal, the basic toggles, the
// special effects and capitals, Overstrike with its dialog, and the
// paragraph alignment commands; and the hourglass frame the font and
// spacing commands share with them.
#pragma once

#include "engine/attrcodes.h"
#include "platform/types.h"

// The common frame of a formatting command (engine/attrcodes.h
// RunFormatOperation) under the hourglass: 1, or -6 without a paragraph.
int RunFormattingCommand(FormatOperation op, const void* request);

// 253: Normal over the selection or at the caret; -6 without a paragraph.
LONG CmdNormalText(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 254-257: Bold, Italic, Underline, Word Underline flipped.
LONG CmdToggleCharAttribute(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 259-262: Left, Center, Right, Justify; the same again is the style's.
LONG CmdAlign(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 270-272 and 278-282: the effect of the command flipped over the
// selection, the others kept.
LONG CmdDoubleUnderline(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSuperscript(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSubscript(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdCapitalization(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 283: pops what the Overstrike dialog pushed (0 off, 0x0400 on with the
// character it chose); -2 and the queue cleared when the pop fails.
LONG CmdOverstrike(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// Dialog 1026 "Overstrike": its one-character field.
constexpr int kIdOverstrikeChar = 5909;
BOOL CHARSPECIALEFFECTS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
