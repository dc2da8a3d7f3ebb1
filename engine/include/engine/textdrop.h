// Dragging text and the clipboard's text: the selection held as a chain
// of unlinked paragraphs (for a drop at a position, copied or cut from the
// text, or for the clipboard), and a chain of paragraphs pasted at the
// caret.
#pragma once

#include "engine/records.h"
#include "engine/streams.h"

constexpr WORD kMsgPasteFailed = 96;

// The selection as a chain for a drop at the position: copied with copy,
// else cut. 0 (nothing changed) when the position lies inside the
// selection, when the selection is empty or holds frame anchors, notes,
// footnotes, page breaks or links, or memory runs out. After a cut the
// caret stands at the drop position as the cut left it.
BOOL HoldSelectionForDrop(RecordHandle* chain, RecordHandle dropParagraph, WORD dropOffset, bool copy);
// The selection in text order, its end moved from a later paragraph's
// first caret stop to the end of the paragraph before; false when empty.
bool OrderedSelection(TextPosition* start, TextPosition* end);
// [start, end) copied into a chain of unlinked paragraphs, each with its
// source's style and alignment, the attributes in force switched on at the
// head and off at the end, a last piece that stops inside its paragraph
// open-ended. The codes still name the document's records. refuseObjects:
// 0 when a piece holds frame anchors, notes, footnotes, page breaks or
// links. 0 when memory runs out (reported).
BOOL CopySelectedText(TextPosition start, TextPosition end, bool refuseObjects, RecordHandle* chain);
// Inserts the chain at the caret, replacing the selection: the first
// piece merged into the caret paragraph, whole paragraphs after it, an
// open-ended last piece merged into what follows the caret. Footnotes and
// notes in it enter the document's lists (footnotes numbered by their
// place); outside the main text footnotes and page breaks are dropped; an
// inline ruler stays only where a whole paragraph is pasted at a
// paragraph's start; an empty target takes the pasted style. owned: the
// chain is consumed, else copies are pasted and the chain stays the
// caller's. 0 on failure (reported).
BOOL PasteParagraphs(RecordHandle chain, bool owned);
