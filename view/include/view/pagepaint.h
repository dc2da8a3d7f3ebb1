// Painting the shown page of the layout view: the workspace around the
// page, the paper and its margins, and the lines composition placed in
// the page's rectangles and its footnote area, in the screen fonts.
// The DC has the view mapping; its viewport origin carries the scroll
// (ApplyScrollOrigin), so logical coordinates are page twips with y up.
#pragma once

#include "engine/records.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "view/paintline.h"

// The background: workspace around the page, the page's shadow, the
// margins in the margin colour (Margins in Color) and the paper.
void EraseViewBackground(HDC hdc, const RECT& client);
// The shown page's text, column guides and rules, footnote area, page
// border, header and footer text and frames; only lines that meet the
// paint rectangle (client pixels) are drawn.
void PaintPage(HDC hdc, const RECT& paint);

// The selection's inversion of a line flagged selected, within the paint
// rectangle (client pixels); the selection fills it.
using InvertSelectedLineProc = void (*)(HDC hdc, RecordHandle line, HLOCAL rect, const RECT& paint);
struct PagePaintHookState {
  InvertSelectedLineProc invertSelectedLine = nullptr;
};
extern PagePaintHookState PagePaintHooks;

// The scale the lines of frames were last measured at on the screen.
struct PagePaintState {
  WORD measuredScale = 0;
  int measuredPixelsX = 0;
};
extern PagePaintState PagePainter;
void ResetPagePainter();
// The lines of one rectangle of a chain.
void PaintRectLines(HDC hdc, const RECT& paint, HLOCAL rect);
// Where a line is drawn in client pixels: the rectangle's width by the
// line's height and extra space, at least one pixel each way.
RECT LineClientRect(const LineRecord* line, int left, int width);

// The margin colour: "MarginColor" of the program's section when it holds
// three numbers 0..255, else three quarters of the way from the workspace
// colour (blue when it equals the paper) to the paper.
COLORREF MarginColor();
