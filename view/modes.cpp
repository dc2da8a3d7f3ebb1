// The display modes of the views: the view-mode word and what a switch
// between layout and draft does to the layout view's page.
#include "view/modes.h"

#include "engine/document.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/user.h"
#include "view/caret.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/viewstate.h"

void DiscardFormattedPage(bool dropPageTable) {
  if (dropPageTable) TruncatePageTable(0);
  FreeFlowRects(&FlowRects.PageTfpList);
  FreeFlowRects(&FlowRects.FootnoteTfpList);
  if (Document.PageFrames || Document.AnchoredFrames) FreePageFrameRects();
  if (Document.LayoutList && FlowRects.CurrentPageLayout) FreeLayoutFrameRects();
  // Nothing may point into the lines freed.
  Caret.line = kNoRecord;
  Caret.rect = 0;
}

namespace {

void LeaveDraft() {
  Shown.ViewMode &= WORD(~kViewModeDraft);
  Shown.DraftViewActive = false;
  Shown.ShownPage = 0;
  Shown.ViewMode |= kViewModeLayout;
  CreateTextCaret(false);
  ComposeToPosition(Selection.CaretParagraph, Selection.CaretOffset, true);
  LocateCaret();
  CentreOnPosition(Selection.CaretParagraph, Selection.CaretOffset, true);
  if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  UpdateTextCaret();
}

void EnterDraft() {
  DestroyTextCaret();
  DiscardFormattedPage(false);
  Shown.ViewMode &= WORD(~kViewModeLayout);
  Pagination.TextWontFit = false;
  Shown.ViewMode |= kViewModeDraft;
  Shown.DraftViewActive = true;
}

}  // namespace

void SetDisplayMode(WORD mode) {
  if (mode == kViewModeHelp) {
    Shown.ViewMode ^= kViewModeHelp;
    return;
  }
  if ((mode == kViewModeDraft && Shown.ViewMode == kViewModeDraft) ||
      (mode == kViewModeLayout && Shown.ViewMode == kViewModeLayout) ||
      (mode == kViewModePictureEdit && (Shown.ViewMode & kViewModePictureEdit)) ||
      (mode == kViewModeFramePlacement && (Shown.ViewMode & kViewModeFramePlacement)))
    return;
  // The special state in force is left first.
  if (Shown.ViewMode & kViewModeFramePlacement) Shown.ViewMode &= WORD(~kViewModeFramePlacement);
  if (Shown.ViewMode & kViewModePictureEdit) Shown.ViewMode &= WORD(~kViewModePictureEdit);
  if ((Shown.ViewMode & kViewModeDraft) && mode != kViewModeDraft) LeaveDraft();
  switch (mode) {
    case kViewModeFramePlacement:
      HideTextCaret();
      Shown.ViewMode |= kViewModeFramePlacement;
      break;
    case kViewModeDraft:
      EnterDraft();
      break;
    case kViewModePictureEdit:
      Shown.ViewMode |= kViewModePictureEdit;
      break;
    default:
      break;
  }
}
