// How a picture sits in its frame as Graphics Scaling sets it: the sizing
// mode, the unit its sizes were given in, the percentage, the picture
// rectangle and the rotation.
#pragma once

#include "platform/types.h"

struct PictureScaling {
  WORD mode;      // kScaleOriginal.. with kScaleKeepProportions, kScaleInvert, kScaleMerge
  BYTE unit;      // the measurement unit the sizes were shown in
  WORD percent;   // 1..999, kept only in the percentage mode
  short width;    // twips, at least 1
  short height;
  WORD rotation;  // degrees, 0..359
};

// The scaling stored in a picture frame: the percentage is 100 in every
// mode but percentage, the picture rectangle (0, 0, width, -height).
void SetPictureScaling(HLOCAL frame, const PictureScaling& scaling);
// A repeating frame changed: its layout (from FindSelectedFrame) is no
// longer the unchanged copy of the style sheet's. Other frames: nothing.
void MarkFrameLayoutChanged(HLOCAL frame, HLOCAL layout);
