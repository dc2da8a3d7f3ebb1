// An inline code typed in by a command: put at the caret, a selection
// replaced, with undo and change notices, the caret after it.
#pragma once

#include "engine/records.h"
#include "platform/types.h"

// 1 inserted, -6 no caret paragraph could be made, -2 the code did not go
// in (the paragraph is full; nothing changed but a selection deleted).
int InsertCodeAtCaret(const BYTE* bytes, WORD n, WORD undoKind);
