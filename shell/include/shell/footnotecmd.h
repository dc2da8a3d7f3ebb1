// Edit > Footnotes: Insert Footnote (Return to Text while a footnote is
// edited), Edit Footnote, and the options the Footnote Options dialog
// hands on.
#pragma once

#include "platform/types.h"
#include "platform/window.h"

// Messages of our own for what Insert Footnote refuses.
constexpr WORD kMsgFootnoteListFull = 1985;
constexpr WORD kMsgFootnoteInFootnote = 1986;
constexpr WORD kStrFootnoteStyle = 297;

// 177: 1 inserted (editing goes to its text) or returned to the text, 0
// nothing done, below 0 a failure.
LONG CmdInsertFootnote(HINSTANCE, HWND, WORD, LPARAM, LONG);
// 188: from the main text into the footnote at the caret, or back.
LONG CmdEditFootnote(HINSTANCE, HWND, WORD, LPARAM, LONG);
// 171: pops the five values the dialog pushed (3, options, starting
// number, separator length, separator indent) and stores them.
LONG CmdFootnoteOptions(HINSTANCE, HWND, WORD, LPARAM, LONG);
BOOL FOOTOPTSPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
