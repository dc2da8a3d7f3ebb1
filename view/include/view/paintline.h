// Painting one formatted line: its runs fitted to the display widths,
// justification, underlines, overstrike, tab leaders and marks, code
// marks, the paragraph's notation and rules; and the paragraph numbers
// notations show. Logical units of the DC: page twips, y up.
#pragma once

#include "engine/records.h"
#include "platform/gdi.h"
#include "platform/memory.h"

// One line of the rectangle whose left edge is at left (page twips), the
// rectangle width wide. 1.
int PaintLine(RecordHandle line, int left, HDC hdc, int width);

// The text cell top (logical, y up) of the font selected in hdc for a run
// of the line whose top (logical) is y.
int RunTextY(const LineRecord* line, int y, HLOCAL style, bool superscript, bool subscript, HDC hdc);
// A justification that gives every break the same whole number of pixels
// less: for text formatted on a printer wider than the screen shows it.
void SetRoundedJustification(HDC hdc, int extra, int breaks);
// Fills a logical rectangle in the DC's text colour, black shown grey.
void FillTextColorRect(HDC hdc, int left, int top, int right, int bottom);
// Two lines under a run of width from x; y is the run's cell top.
void DrawDoubleUnderline(HDC hdc, int x, int y, int width);
// The tab leader or (kind 0) the tab mark from a segment's text end to the
// next segment's start; y is the cell top.
constexpr int kTabMark = 0;
void DrawTabLeader(HDC hdc, int lineX, int textEnd, int nextStart, int y, int kind, bool thisEmpty, bool nextEmpty);
// A notation text at (x, cell top y): text, glyph bullets and numbers
// (paragraph -1: every number shows number). The width drawn.
int DrawNotation(HDC hdc, int x, int y, const char* notation, RecordHandle paragraph, HLOCAL style, WORD number);
bool HasBulletGlyph(const char* notation);

// The number a paragraph of the edited stream shows at a numbering level;
// 1 when the stream is empty, 0 when the paragraph is not in it.
WORD ParagraphNumber(RecordHandle paragraph, BYTE level);
// Connects the engine's numbering hook to ParagraphNumber.
void InstallPaintHooks();
