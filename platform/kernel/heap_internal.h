// Between the global and the local heap: a private local heap lives and
// dies with the global block it was made over.
#pragma once

#include "platform/types.h"

// Frees the private heap over segment and every block in it, if any.
void LocalHeapDropSegment(HGLOBAL segment);
