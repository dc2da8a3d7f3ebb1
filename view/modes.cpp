// The display modes of the views: the view-mode word and what a switch
// between layout and draft does to the layout view's page.
#include "view/modes.h"

#include "docfile/save.h"
#include "engine/caretplace.h"
#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/story.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/program.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "platform/window.h"
#include "view/caret.h"
#include "view/framepaint.h"
#include "view/draft.h"
#include "view/input.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/pichost.h"
#include "view/viewstate.h"

void DiscardFormattedPage(bool dropPageTable) {
  if (dropPageTable) TruncatePageTable(0);
  FreePageChains();
  if (Document.PageFrames || Document.AnchoredFrames) FreePageFrameRects();
  if (Document.LayoutList && FlowRects.CurrentPageLayout) FreeLayoutFrameRects();
  // Nothing may point into the lines freed.
  ForgetCaretLine();
}

namespace {

HWND MainWindow() { return View.LayoutWindow ? GetParent(View.LayoutWindow) : HWND(0); }

// Whether the save closed a picture edited in place.
bool PictureEditPaused = false;

void PausePictureEditForSave(bool resume) {
  if (!resume) {
    PictureEditPaused = (Shown.ViewMode & kViewModePictureEdit) != 0;
    if (PictureEditPaused) SetDisplayMode(kViewModeLayout);
    return;
  }
  if (PictureEditPaused) SetDisplayMode(kViewModePictureEdit);
  PictureEditPaused = false;
}

// The selected frame's picture opened in place; false (the view stays in
// layout mode) when its library cannot edit it.
bool EnterPictureEdit() {
  HLOCAL frame = FindSelectedFrame(nullptr);
  if (!frame || !BeginPictureEdit(frame, MainWindow(), View.LayoutWindow, GetViewDC())) return false;
  // Its handles in their editing form.
  InvalidateFrameArea(frame);
  return true;
}

void LeavePictureEdit() {
  SetViewModeFlag(kViewModePictureEdit, false);
  HLOCAL frame = FindSelectedFrame(nullptr);
  if (!frame) return;
  SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
  EndPictureEdit(frame, MainWindow(), View.LayoutWindow, GetViewDC());
  InvalidateFrameArea(frame);
}

// The caret the main text had when its editing was left, where one was kept.
void TakeSavedMainCaret() {
  if (View.SavedMainCaret.paragraph == kNoRecord) return;
  SetCaret(View.SavedMainCaret);
}

// Leaving Add a Frame with no frame made: the keyboard's frame selection
// ends and the main text's caret comes back.
void LeaveFramePlacement() {
  SetViewModeFlag(kViewModeFramePlacement, false);
  if (PageFrame.SelectedFrameCount) return;
  View.KeyboardFrameSelection = false;
  UpdateLineColumnIndicator();
  TakeSavedMainCaret();
  ReturnToMainText();
}

void EnterFramePlacement() {
  if (LayoutInput.clearHighlight) LayoutInput.clearHighlight();
  HideTextCaret();
  if (PageFrame.SelectedFrameCount & kHeaderFooterSelected) {
    // The header or footer being edited is let go: the caret kept for
    // the main text is the one it had.
    DeselectHeaderFooterFrame();
    TakeSavedMainCaret();
    CollapseSelectionOnCaret();
    UseMainTextContext();
  } else if (PageFrame.SelectedFrameCount && LayoutInput.deselectFrames) {
    LayoutInput.deselectFrames();
  }
  bool mainText = !FlowRects.CurrentTfpList || FlowRects.CurrentTfpList == &FlowRects.PageTfpList;
  if (mainText) View.SavedMainCaret = {Selection.CaretParagraph, Selection.CaretOffset};
  SetViewModeFlag(kViewModeFramePlacement, true);
  if (!View.KeyboardFrameSelection) {
    View.KeyboardFrameSelection = true;
    UpdateLineColumnIndicator();
  }
}

void LeaveDraft() {
  // A caret scrolled out of the draft rows: the text of their middle row
  // is shown.
  TextPosition shown = LeaveDraftView();
  CutPageTableAfterDraftEdits();
  ShowLayoutView();
  CreateTextCaret(false);
  ComposeToPosition(shown.paragraph, shown.offset, true);
  LocateCaret();
  // The navigation keys start from the placed position: the draft view's
  // moves left the one of before.
  RecomputeCaretPosition();
  CentreOnPosition(shown.paragraph, shown.offset, true);
  if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  UpdateTextCaret();
}

void EnterDraft() {
  if (LayoutInput.flushReflow) LayoutInput.flushReflow();
  TextPosition anchor{Selection.CaretParagraph, Selection.CaretOffset};
  if (View.LayoutWindow && !GetViewAnchor(&anchor.paragraph, &anchor.offset))
    anchor = {Selection.CaretParagraph, Selection.CaretOffset};
  DestroyTextCaret();
  DiscardFormattedPage(false);
  ForgetTextWontFit();
  ShowDraftView();
  EnterDraftView(anchor);
  // The draft view shows no frames: undo keeps only the levels after the
  // last one that changed a frame or a layout.
  DiscardUndo(false);
}

}  // namespace

void InstallModeHooks() { PictureEditPauseHook = &PausePictureEditForSave; }

void SetDisplayMode(WORD mode) {
  if (mode == kViewModeHelp) {
    SetViewModeFlag(kViewModeHelp, !(Shown.ViewMode & kViewModeHelp));
    HCURSOR help = View.LayoutWindow
                       ? LoadCursor(ProgramInstance(), MAKEINTRESOURCE(kCursorHelp))
                       : 0;
    if (help) SetCursor(help);
    return;
  }
  if ((mode == kViewModeDraft && Shown.ViewMode == kViewModeDraft) ||
      (mode == kViewModeLayout && Shown.ViewMode == kViewModeLayout) ||
      (mode == kViewModePictureEdit && (Shown.ViewMode & kViewModePictureEdit)) ||
      (mode == kViewModeFramePlacement && (Shown.ViewMode & kViewModeFramePlacement)))
    return;
  // The special state in force is left first.
  if (Shown.ViewMode & kViewModeFramePlacement) LeaveFramePlacement();
  if (Shown.ViewMode & kViewModePictureEdit) LeavePictureEdit();
  if ((Shown.ViewMode & kViewModeDraft) && mode != kViewModeDraft) LeaveDraft();
  switch (mode) {
    case kViewModeFramePlacement:
      EnterFramePlacement();
      break;
    case kViewModeDraft:
      EnterDraft();
      break;
    case kViewModePictureEdit:
      if (EnterPictureEdit()) SetViewModeFlag(kViewModePictureEdit, true);
      break;
    default:
      break;
  }
}
