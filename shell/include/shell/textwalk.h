// The document text walk as the user sees it: the "Checking ..." labels,
// the popup that names the kind of stream a walk looks through, and the
// stream's frame shown selected. The walk itself is the engine's
// (engine/textwalk.h).
#pragma once

#include "engine/textwalk.h"
#include "platform/types.h"

// Strings of the labels.
constexpr WORD kStrCheckingMainBody = 381;
constexpr WORD kStrCheckingFootnotes = 382;
constexpr WORD kStrCheckingRepeatingFrames = 383;
constexpr WORD kStrCheckingFloatingFrames = 385;
constexpr WORD kStrCheckingFixedFrames = 386;
// The popup's window class.
constexpr WORD kStrFindPopupClass = 722;

struct WalkPopupState {
  HWND Window = 0;
};
extern WalkPopupState WalkPopup;
void ResetWalkPopup();

// The label's string of a walk kind.
WORD WalkStatusString(WORD kind);
// The control's text set to the label of the current kind.
void ShowWalkStatus(HWND dialog, int control);
// The popup over the frame window naming the kind, repainted when the
// walk has left previousKind, and taken down.
void ShowWalkPopup();
void WalkPopupReaches(WORD previousKind);
void EndWalkPopup();
LRESULT FINDSTATPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// MarkStreamFrameSelected, with the frame's handles invalidated in the
// layout view unless it is a header or footer.
HLOCAL SelectStreamFrame(HLOCAL* previous);

// FoundText's results.
constexpr int kFoundShown = 1;
constexpr int kFoundNotShown = 3;
// The match in Search (Search.SearchParagraph, MatchStart to MatchEnd)
// selected in its stream, its page composed and shown, the dialog kept
// off it; the walk's saved stream becomes the match's. kFoundNotShown
// when the layout has no line for it (the caller searches on).
int ShowFoundText(HWND dialog, bool selectWord);
// The caret's line brought out from under the dialog: centred in the
// free band above or below it, else the dialog moved to the top or the
// bottom of the screen.
void KeepFoundTextVisible(HWND dialog);
