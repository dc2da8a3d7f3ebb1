// Frames on the page: which of a page layout's frames a page shows.
#pragma once

#include "platform/memory.h"
#include "platform/types.h"

// Whether the layout's frame is shown on page n.
bool FrameShownOnPage(HLOCAL frame, WORD page, HLOCAL layout);
