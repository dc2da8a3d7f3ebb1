// Footnotes put into the main text and kept in the order of their codes:
// a footnote's number is its place in Document.FootnoteList, so the list
// follows the codes and renumbering is free.
#pragma once

#include "engine/records.h"
#include "platform/types.h"

// The most footnotes a document takes from Insert Footnote: their numbers,
// with a starting number of up to 9999, stay within four digits and a half.
constexpr WORD kFootnoteLimit = 9999;
constexpr WORD kFootnoteStartLimit = 9999;
// Document.FootnoteOptions: the separator line is FootnoteSeparatorLength
// long, else it spans the margins.
constexpr WORD kFootnoteCustomSeparator = 0x04;
// The longest separator line and its indent, in twips (22 inches).
constexpr WORD kFootnoteSeparatorLimit = 31680;

// Footnote codes of the main text before the position (not counting one
// at it); only paragraphs flagged as holding special codes are read.
WORD CountFootnoteCodesBefore(RecordHandle paragraph, WORD offset);
// Links the entry so that it becomes number n (1 the head; past the end
// appends).
void InsertFootnoteAt(HLOCAL entry, WORD n);
WORD CountFootnotes();
// The last paragraph of footnote n's text, kNoRecord when there is none.
RecordHandle GetFootnoteLastParagraph(WORD n);
// The number of the footnote whose text is being edited, 0 for any other.
WORD GetEditedFootnoteNumber();
// The starting number in force: one outside 1..9999 (a damaged file) is 1.
WORD FootnoteStartInForce();
// The number a footnote reference n (1-based) shows; footnotesBefore the
// footnotes of earlier pages, used when the numbers restart on each page.
DWORD FootnoteReferenceNumber(WORD n, DWORD footnotesBefore);
// The footnote options stored (option bits beyond the three dropped);
// what changed: kFootnotesAtEnd, kFootnotesRestartEachPage for the
// numbering (the bit or the starting number), kFootnoteCustomSeparator for
// the separator (the bit, its length or its indent).
WORD SetFootnoteOptions(WORD options, WORD start, WORD length, WORD indent);
