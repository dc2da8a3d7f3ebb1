// Frames on the page.
#include "engine/pageframes.h"

#include "engine/document.h"
#include "engine/tfp.h"

bool FrameShownOnPage(HLOCAL frame, WORD page, HLOCAL layout) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  const PageLayout* l = Rec<PageLayout>(layout);
  if (!f) return false;
  bool odd = page & 1;
  if (IsHeaderOrFooter(*f)) {
    if (l && (l->options & kLayoutOneDescription)) return true;
    return (f->flags & kFrameRightOnly) ? odd : !odd;
  }
  if (f->flags & kFrameLeftOnly) return !odd;
  if (f->flags & kFrameRightOnly) return odd;
  return true;
}
