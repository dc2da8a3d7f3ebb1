// The line styles (strokes and gaps), the colour tables of the dialogs'
// colour bars with the four greys that are painted as shades, their
// brushes, and the border lines drawn in them. One unit for every painter
// and dialog: the column rules, the frame and page borders, the paragraph
// rules and the colour bars. Logical units of the DC: page twips, y up.
#pragma once

#include "platform/gdi.h"

// Styles 1 to 12; any other value is a plain thickness of its value less
// one (0 gives -1, drawn a pixel thick like every stroke).
constexpr int kLineStyleCount = 12;
// The thickness of a line style in twips: strokes and gaps together.
int LineStyleWidth(BYTE style);

// The twelve line and fill colours and the eight text colours, in the
// order of their colour bars' cells.
constexpr int kLineColourCount = 12;
constexpr int kTextColourCount = 8;
// A cell's colour; a cell out of range is black.
COLORREF LineColour(int cell);
COLORREF TextColour(int cell);
// The cell of a colour, 0 when the table has no such colour.
int LineColourCell(COLORREF colour);
int TextColourCell(COLORREF colour);

// Shades: 0 white, 1 sparse dots (a pattern), 2 light grey, 3 grey, 4 dark
// grey, 5 black.
constexpr int kShadeWhite = 0, kShadeDots = 1, kShadeLightGrey = 2, kShadeGrey = 3, kShadeDarkGrey = 4,
              kShadeBlack = 5;
// 0 and the shade when the colour is one of the four grey cells (painted
// as that shade), 1 for any other colour (painted solid).
int FindColorShade(COLORREF colour, int* shade);
// The shade's brush; only the dots make objects (the pattern bitmap and
// its brush), which FreeShadeBrush deletes. Stock brushes are never
// deleted.
void CreateShadeBrush(int shade, HBRUSH* brush, HBITMAP* bitmap);
void FreeShadeBrush(int shade, HBRUSH brush, HBITMAP bitmap);
// The brush of one stroke: a solid brush of the colour (solid), or the
// shade's; a light shade (dots, light grey) on a stroke thinner than two
// device pixels across the line (vertical: measured in x) becomes grey so
// that it stays visible, and *shade says which was taken.
HBRUSH StrokeBrush(HDC hdc, bool solid, COLORREF colour, int* shade, HBITMAP* bitmap, bool vertical, int thickness);
// Lets go of what StrokeBrush made.
void FreeStrokeBrush(bool solid, int shade, HBRUSH brush, HBITMAP bitmap);
// PatBlt of the rectangle (logical units) with the brush selected for the
// call.
void PatBltRect(HDC hdc, const RECT* rect, HBRUSH brush, DWORD rop);
// Fills a device rectangle with the colour: a grey cell with its shade
// (the pattern aligned to the rectangle, black as its ink), any other
// colour solid.
void FillDeviceColorOrShade(HDC hdc, const RECT& device, COLORREF colour);

// A vertical border line at x from yFrom to yTo with its strokes stacked
// rightwards; the x past its strokes. Without paint it only measures.
// join without reverse exchanges the thick-thin styles 11 and 12 (the
// thick stroke goes to the other side); with join, trimStart and trimEnd
// shorten the strokes at that end where a neighbouring side's strokes
// run, so that corners join. brush: one brush for every stroke, or 0 to
// choose each stroke's from the colour.
int DrawVerticalBorder(HDC hdc, int x, int yFrom, int yTo, BYTE style, COLORREF colour, bool join, bool reverse,
                       bool paint, bool trimStart, bool trimEnd, HBRUSH brush = 0);
// A horizontal border line at y from xFrom to xTo with its strokes stacked
// downwards (y decreasing); the y past its strokes.
int DrawHorizontalBorder(HDC hdc, int xFrom, int xTo, int y, BYTE style, COLORREF colour, bool join, bool reverse,
                         bool paint, bool trimStart, bool trimEnd, HBRUSH brush = 0);

// Border sides bits of frames and page descriptions.
constexpr WORD kBorderAll = 0x01, kBorderLeft = 0x02, kBorderRight = 0x04, kBorderTop = 0x08,
               kBorderBottom = 0x10;
// A box's lines: left and top where their outer edges lie, right and
// bottom where their inner edges lie (logical, y up), each side drawn when
// its bit (or all) is set. The left and top sides stack their strokes
// from the outside in, the right and bottom ones from the inside out, all
// joined: the thick stroke of style 11 lies outside on every side, that of
// style 12 inside, and the inner strokes stop where the neighbouring
// side's run. Every position is first put on a device pixel.
void DrawBorderBox(HDC hdc, int left, int top, int right, int bottom, WORD sides, BYTE style, COLORREF colour);
