// Go To (Ctrl+G) and Go To Next (Ctrl+H): a page by number, the first or
// the last page, or the next item of a kind after the caret.
#pragma once

#include "platform/types.h"
#include "platform/window.h"
#include "shell/textwalk.h"

constexpr WORD kGoToPageNumber = 1;
constexpr WORD kGoToFirstPage = 2;
constexpr WORD kGoToLastPage = 3;
constexpr WORD kGoToNextItem = 4;

// The item kinds, in the order of the dialog's list.
constexpr BYTE kGoToFrame = 0;
constexpr BYTE kGoToHeader = 1;
constexpr BYTE kGoToFooter = 2;
constexpr BYTE kGoToTabRuler = 4;
constexpr BYTE kGoToRulerMark = 5;
constexpr BYTE kGoToFootnoteMark = 6;
constexpr BYTE kGoToFootnoteText = 7;
constexpr BYTE kGoToPageBreak = 8;
constexpr BYTE kGoToNote = 9;
constexpr BYTE kGoToMergeVariable = 13;
constexpr int kGoToKinds = 10;
// List index -> kind.
constexpr BYTE kGoToKindOfIndex[kGoToKinds] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 13};

constexpr int kIdGoToPageField = 25300;
constexpr int kIdGoToList = 25775;
constexpr WORD kMsgCannotGoThere = 329;
constexpr WORD kMsgNoMatch = 330;

struct GoToSettingsState {
  WORD Mode = kGoToPageNumber;
  WORD PageNumber = 2;
  BYTE ItemKind = 0;
};
extern GoToSettingsState GoToSettings;
// Mode and page back to their defaults (every open or new); the kind stays.
void ResetGoToPage();

// The list index of a kind; -1 for a value that is no kind.
int GoToIndexOfKind(BYTE kind);
bool GoToKindReachable(BYTE kind);

BOOL GOTODIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LONG CmdGoTo(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdGoToNext(HINSTANCE, HWND, WORD, LPARAM, LONG);
// The popup of the search (FINDSTATPROC) is the text walk's.
