// The hard page break that Remove Page Break takes out in the draft view,
// which has no shown page to end: the one at or beside the caret, else the
// first one the screen shows.
#pragma once

#include "engine/records.h"
#include "platform/types.h"

// The break code looked for in the selection (or, with none, between the
// caret stops either side of the caret), then in the text the draft rows
// show; true with its paragraph and offset. False without a draft table
// or a caret paragraph.
bool FindDraftPageBreak(RecordHandle* paragraph, WORD* offset);
