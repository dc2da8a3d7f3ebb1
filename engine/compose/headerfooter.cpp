// The frame selection of a header's or footer's text edited.
#include "engine/headerfooter.h"

#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/linerec_frames.h"
#include "engine/pageframes.h"
#include "engine/tfp.h"

// Keeps the selected and text-edited flags of header and footer frames in step with
// PageFrame.SelectedFrameCount, which holds kHeaderFooterSelected as a marker instead of a count.
// Entering a frame first clears both flags on the layout's other headers and footers, and writes
// the marker only if the frame was not yet selected.
void EnterHeaderFooterText(HLOCAL frame, HLOCAL layout) {
  bool selected = Rec<FrameRecord>(frame)->flags & kFrameSelected;
  for (HLOCAL h = Rec<PageLayout>(layout)->frames; h; h = Rec<FrameRecord>(h)->next) {
    FrameRecord* other = Rec<FrameRecord>(h);
    if (h != frame && IsHeaderOrFooter(*other)) other->flags &= ~(kFrameSelected | kFrameTextEdited);
  }
  Rec<FrameRecord>(frame)->flags |= kFrameSelected | kFrameTextEdited;
  if (!selected) PageFrame.SelectedFrameCount = kHeaderFooterSelected;
}

void MarkHeaderFooterEdited(HLOCAL frame) {
  Rec<FrameRecord>(frame)->flags |= kFrameSelected | kFrameTextEdited;
  PageFrame.SelectedFrameCount = kHeaderFooterSelected;
}

void LeaveHeaderFooterText() {
  // Without the marker the selection belongs to something else and stays untouched.
  if (PageFrame.SelectedFrameCount != kHeaderFooterSelected) return;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    for (HLOCAL h = Rec<PageLayout>(l)->frames; h; h = Rec<FrameRecord>(h)->next) {
      FrameRecord* f = Rec<FrameRecord>(h);
      if (!IsHeaderOrFooter(*f) || !(f->flags & kFrameSelected)) continue;
      f->flags &= ~(kFrameSelected | kFrameTextEdited);
      if (InvalidatePageArea) InvalidatePageArea(f->left, f->top, f->right, f->bottom);
    }
  PageFrame.SelectedFrameCount = 0;
}
