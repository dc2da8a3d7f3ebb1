// Copies of picture objects: what the engine's DuplicateFrame asks of the
// picture host (PictureCopy in engine/undolevels.h).
#pragma once

#include "platform/types.h"

// The picture let go by its library and its data in a file; FALSE while
// it is open for editing or when its data cannot be made.
BOOL PreparePictureCopy(HLOCAL frame);
// The copy (the source's record and strings copied) given a data block
// and data file of its own, and its own copy of a source file this
// instance made; the source's snapshot and library state are not its.
BOOL CopyPictureData(HLOCAL source, HLOCAL copy);
// With the clipboard open: the first of its formats that a picture
// type's library takes made the picture of an empty text frame (fitted,
// keeping its proportions, its data in a new file). 1; 0 when no format
// fits or the library fails, the frame then the empty text frame it was.
// Undo gives the text frame back.
int PastePictureIntoFrame(HLOCAL frame);
void InstallPictureCopyHooks();
