// Dragging text: the selection held as a chain of unlinked paragraphs for
// a drop at a position (copied, or cut from the text), and a chain of
// paragraphs pasted at the caret.
#pragma once

#include "engine/records.h"

constexpr WORD kMsgPasteFailed = 96;

// The selection as a chain for a drop at the position: copied with copy,
// else cut. 0 (nothing changed) when the position lies inside the
// selection, when the selection is empty or holds frame anchors, notes,
// footnotes, page breaks or links, or memory runs out. After a cut the
// caret stands at the drop position as the cut left it.
BOOL HoldSelectionForDrop(RecordHandle* chain, RecordHandle dropParagraph, WORD dropOffset, bool copy);
// Inserts the chain at the caret, replacing the selection: the first
// piece merged into the caret paragraph, whole paragraphs after it, an
// open-ended last piece merged into what follows the caret. owned: the
// chain is consumed (else it stays the caller's). 0 on failure (reported).
BOOL PasteParagraphs(RecordHandle chain, bool owned);
