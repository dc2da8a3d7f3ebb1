// The footnote area: footnote text at the foot of the page that
// references it, growing upward and shortening the columns above it.
#pragma once

#include "engine/document.h"
#include "engine/records.h"
#include "platform/memory.h"

constexpr WORD kFootnoteSeparatorHeight = 100;

// Whether a line's footnotes still have to be laid out before it is
// placed (the referenced counter grows by one when they do).
bool LineNeedsFootnotes(const LineRecord* line);
// Lays out the next footnote (previous -1) or continues one after an
// area line, up to the ceiling. 0, -1 when no line record can be had.
int AddFootnoteLines(WORD ceiling, RecordHandle previous, bool invalidate);
// The next line of footnote number's text after previous, for the
// footnote area's rectangle tfp (the edited stream and the chain are the
// footnote's and the area's for the call); the line is marked as a line of
// the footnote area with the footnote's number. 1 when a line was made.
int FormatFootnoteLine(RecordHandle previous, RecordHandle line, WORD number, HLOCAL tfp);
int AddFootnoteSeparator(HLOCAL area, WORD ceiling);
// The text still owed from earlier pages, into a new area.
int LayOutCarriedFootnotes(HLOCAL area, WORD ceiling);
void FitColumnsToFootnoteArea(bool invalidate);
void DropLinesBelowFootnoteArea(HLOCAL rect, bool invalidate);
void PositionFootnoteLines();
// The flow moves to the main-text rectangle the area cut: 1 when it did.
int MoveToFootnoteCutRect();
// At a full page, after the flow rules: the footnotes that no line left
// on the page references go back, with their room, to the page of their
// reference.
void TrimFootnotesToPage();
// The last footnote the main-text lines of the chain reference, or the
// page start's count when none does.
WORD LastReferencedFootnote(HLOCAL chain);
// The first main-text line of the page whose references reach footnote
// number; -1 when none does.
RecordHandle FindFootnoteReferenceLine(WORD number, HLOCAL* rect);
// Frees the area's lines of footnote number and later ones (the separator
// too when nothing else stays); the counters and the page's footnote line
// follow what stays, the columns take the room back.
void CutFootnotesFrom(WORD number);
// Reflow after an edit of footnote text on the shown page: the footnotes
// from the edited one on are laid out again, with the main text from the
// line that references it. -1 failure, 2 the text ended on the page, 1
// otherwise.
int ReflowFootnoteText(RecordHandle paragraph, WORD offset);
// Whether a reflow of the page's text must compose the page again from
// its start: a full area may have split a footnote whose reference stays
// above the change, and on a page of several columns a footnote
// referenced in a later column cuts the columns before it.
bool FootnotesNeedWholePage();
