// The example page of the page and frame layout dialogs.
#include "view/examplepage.h"

#include <algorithm>
#include <cstdlib>

#include "engine/linestyles.h"
#include "platform/user.h"
#include "view/framepaint.h"
#include "view/paintdecor.h"

namespace {

// PageDescription columnFlags: a line between the columns.
constexpr BYTE kLineBetweenColumns = 0x02;

// Null when there is no page or no column table; the loops below test for it and then draw
// nothing.
const ColumnEntry* Columns(const PageDescription* d) {
  return d && d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr;
}

void Fill(HDC hdc, int left, int top, int right, int bottom, HBRUSH brush) {
  RECT r{left, top, right, bottom};
  PatBltRect(hdc, &r, brush, PATCOPY);
}

// The columns of d from top to bottom (logical, y up); one narrower than a
// pixel is drawn a pixel wide in black.
void FillColumns(HDC hdc, const PageDescription* d, int top, int bottom, HBRUSH brush, int pixel) {
  const ColumnEntry* c = Columns(d);
  for (WORD i = 0; c && i < d->columnCount; ++i) {
    // With a pixel of 60 logical units, a column from 1000 to 1040 could vanish, so it is filled
    // from 1000 to 1060 instead.
    if (int(c[i].right) - int(c[i].left) < pixel)
      Fill(hdc, c[i].left, top, c[i].left + pixel, bottom, HBRUSH(GetStockObject(BLACK_BRUSH)));
    else
      Fill(hdc, c[i].left, top, c[i].right, bottom, brush);
  }
}

void LinesBetween(HDC hdc, const PageDescription* d, HBRUSH colour, int pixel) {
  const ColumnEntry* c = Columns(d);
  HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH));
  int top = -int(d->topMargin), bottom = int(d->bottomMargin) - int(d->height);
  for (WORD i = 0; c && i + 1 < d->columnCount; ++i) {
    int gap = int(c[i + 1].left) - int(c[i].right);
    // The line stands in the middle of the gap. With one column ending at 5000, the next starting
    // at 5720 and a pixel of 20, x is 5000 + 360 - 10 = 5350.
    int x = int(c[i].right) + gap / 2 - pixel / 2;
    // White strips on both sides keep the line apart from the grey columns where the gap is
    // narrow, so the columns must be painted first.
    Fill(hdc, x - pixel - 1, top, x - 1, bottom, white);
    Fill(hdc, x, top, x + pixel + 1, bottom, colour);
    Fill(hdc, x + pixel + 2, top, x + 2 * pixel + 2, bottom, white);
  }
}

// Left and top offsets count from 0, right and bottom ones from the page's far edges. Bit 0x01
// draws all four sides; 0x02, 0x04, 0x08 and 0x10 draw left, right, top and bottom. Each line is
// one pixel thick, inwards from its edge.
void Border(HDC hdc, const PageDescription* d, HBRUSH colour, int pixel) {
  int l = GetLeftBorderOffset(d->borderPosition, d->leftMargin, pixel);
  int t = GetTopBorderOffset(d->borderPosition, d->topMargin, pixel);
  int r = int(d->width) + GetRightBorderOffset(d->borderPosition, d->rightMargin, pixel);
  int b = -int(d->height) + GetBottomBorderOffset(d->borderPosition, d->bottomMargin, pixel);
  BYTE sides = d->borderSides;
  if (sides & (0x01 | 0x08)) Fill(hdc, l, t, r, t - pixel, colour);
  if (sides & (0x01 | 0x10)) Fill(hdc, l, b + pixel, r, b, colour);
  if (sides & (0x01 | 0x02)) Fill(hdc, l, t, l + pixel, b, colour);
  if (sides & (0x01 | 0x04)) Fill(hdc, r - pixel, t, r, b, colour);
}

}  // namespace

void PaintExamplePage(HDC hdc, const RECT& client, const ExamplePage& example) {
  HBRUSH background = example.background;
  HBRUSH ownBackground = background ? HBRUSH(0) : CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(hdc, &client, background ? background : ownBackground);
  if (ownBackground) DeleteObject(ownBackground);
  const PageDescription* d = example.page;
  if (!d) return;
  int saved = SaveDC(hdc);
  int width = std::max<int>(d->width, 1), height = std::max<int>(d->height, 1);
  SetMapMode(hdc, MM_ISOTROPIC);
  // In the isotropic mode the window extent has to be set before the viewport extent, which GDI
  // then shrinks to the page's proportions. The negative viewport height turns y upwards.
  SetWindowExt(hdc, width, height);
  SetViewportExt(hdc, std::max<int>(client.right - client.left, 1), -std::max<int>(client.bottom - client.top, 1));
  SetViewportOrg(hdc, client.left, client.top);
  POINT px[2] = {{0, 0}, {1, 1}};
  // Two neighbouring device points taken back to logical units give the size of a pixel: a page
  // 12240 wide shown across 204 pixels gives 60.
  DPtoLP(hdc, px, 2);
  int pixel = std::max(1, std::abs(int(px[1].x - px[0].x)));

  Rectangle(hdc, 0, 0, width, -height);
  HBRUSH grey = HBRUSH(GetStockObject(GRAY_BRUSH)), dark = HBRUSH(GetStockObject(DKGRAY_BRUSH));
  if (const PageDescription* h = example.header)
    FillColumns(hdc, h, -int(h->topMargin), int(h->bottomMargin) - int(h->height), dark, pixel);
  FillColumns(hdc, d, -int(d->topMargin), int(d->bottomMargin) - int(d->height), grey, pixel);
  if (const PageDescription* f = example.footer)
    FillColumns(hdc, f, int(d->bottomMargin) - int(d->height) - int(f->topMargin), int(f->bottomMargin) - int(d->height),
                dark, pixel);

  bool lines = d->columnCount > 1 && (d->columnFlags & kLineBetweenColumns);
  bool border = d->columnFlags & kPageBorderOn;
  if (lines || border) {
    int shade = 0;
    HBITMAP pattern = 0;
    HBRUSH colour = 0;
    // A colour reported as solid gets a plain brush. Otherwise shade chooses a patterned one,
    // which comes with a bitmap and is released through FreeShadeBrush.
    bool solid = FindColorShade(d->lineColor, &shade) != 0;
    if (solid)
      colour = CreateSolidBrush(d->lineColor);
    else
      CreateShadeBrush(shade, &colour, &pattern);
    if (lines) LinesBetween(hdc, d, colour, pixel);
    if (border) Border(hdc, d, colour, pixel);
    if (solid)
      DeleteObject(colour);
    else
      FreeShadeBrush(shade, colour, pattern);
  }
  RestoreDC(hdc, saved);
}

void RefreshExamplePage(HWND control, const ExamplePage& example) {
  if (!control) return;
  RECT pending{0, 0, 0, 0};
  // A control with an update pending gets a paint message anyway, so nothing is drawn here.
  if (GetUpdateRect(control, &pending, FALSE)) return;
  RECT client;
  GetClientRect(control, &client);
  HDC hdc = GetDC(control);
  if (!hdc) return;
  PaintExamplePage(hdc, client, example);
  ReleaseDC(control, hdc);
}
