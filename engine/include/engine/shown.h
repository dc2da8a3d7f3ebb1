// What the views show, as far as the engine needs to know it: the view
// that is up, its display options, the page laid out in memory and what
// code texts show. Kept from one document to the next but for the page.
#pragma once

#include "platform/types.h"

// The view-mode word: the view shown and the special state of the
// layout view (more than one bit may be set: layout with frame placement).
constexpr WORD kViewModeLayout = 0x0001;
constexpr WORD kViewModeDraft = 0x0002;
constexpr WORD kViewModeFramePlacement = 0x0004;
constexpr WORD kViewModeHelp = 0x0200;
constexpr WORD kViewModePictureEdit = 0x2000;

// Display options.
constexpr WORD kDisplayColumnGuides = 0x0001;
constexpr WORD kDisplayMarginsInColor = 0x0002;
constexpr WORD kDisplayPictures = 0x0004;
constexpr WORD kDisplayMarks = 0x0040;
constexpr WORD kDisplayNotes = 0x0800;
// Set when Display As Printed is off: text is formatted for the screen.
constexpr WORD kDisplayForScreen = 0x1000;
// Margins in colour, pictures, draft tabs and returns, notes.
constexpr WORD kDefaultDisplayOptions = 2062;

struct ShownState {
  WORD ViewMode = kViewModeLayout;
  WORD DisplayOptions = kDefaultDisplayOptions;
  // The page laid out in memory.
  WORD ShownPage = 0;
  // The number page-number fields show.
  WORD ShownPageNumber = 1;
  // The draft view shows page-number fields as '#'.
  bool DraftViewActive = false;
  // A merge run shows merge fields as their data, not as their names.
  bool MergeActive = false;
};
extern ShownState Shown;
inline bool LayoutViewShown() { return (Shown.ViewMode & kViewModeLayout) != 0; }
inline bool DraftViewShown() { return (Shown.ViewMode & kViewModeDraft) != 0; }
void ResetShown();

// What the views change of it. The layout view shown (the draft view
// left): no page is laid out yet.
inline void ShowLayoutView() {
  Shown.ViewMode = WORD((Shown.ViewMode & ~kViewModeDraft) | kViewModeLayout);
  Shown.DraftViewActive = false;
  Shown.ShownPage = 0;
}
// The draft view shown (the layout view left).
inline void ShowDraftView() {
  Shown.ViewMode = WORD((Shown.ViewMode & ~kViewModeLayout) | kViewModeDraft);
  Shown.DraftViewActive = true;
}
// A special state of the layout view (frame placement, help, a picture
// edited in place) entered or left.
inline void SetViewModeFlag(WORD flag, bool on) {
  Shown.ViewMode = WORD(on ? Shown.ViewMode | flag : Shown.ViewMode & ~flag);
}
inline void SetDisplayOptions(WORD options) { Shown.DisplayOptions = options; }
// The view mode as one word (start-up's layout view).
inline void SetViewMode(WORD mode) { Shown.ViewMode = mode; }
