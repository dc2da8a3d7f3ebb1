// A picture frame's scaling fields, and the mark a changed repeating
// frame leaves on its layout.
#include "engine/picturescale.h"

#include "engine/document.h"
#include "platform/memory.h"

namespace {

constexpr WORD kPercentMode = 0x04;

}  // namespace

void SetPictureScaling(HLOCAL frame, const PictureScaling& s) {
  FrameRecord& f = *Rec<FrameRecord>(frame);
  f.scaling = s.mode;
  f.scalingUnit = s.unit;
  f.percentage = (s.mode & kPercentMode) ? s.percent : 100;
  f.pictureLeft = 0;
  f.pictureTop = 0;
  f.pictureRight = s.width;
  f.pictureBottom = short(-s.height);
  f.rotation = s.rotation;
}

void MarkFrameLayoutChanged(HLOCAL frame, HLOCAL layout) {
  if (!frame || !layout || !(Rec<FrameRecord>(frame)->flags & kFrameRepeating)) return;
  Rec<PageLayout>(layout)->pageSize &= kLayoutSizeMask;
}
