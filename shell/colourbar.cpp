// The colour bars: twelve line and fill colours or eight text colours in
// cells of the bar's width divided by their number (at least a pixel), the
// chosen cell framed in a colour that shows on it.
#include "shell/colourbar.h"

#include <algorithm>

#include "engine/linestyles.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/window.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

struct Cells {
  int count, width, barWidth, height;
};

Cells Measure(HWND bar, int count) {
  RECT r{};
  GetClientRect(bar, &r);
  return {count, std::max<int>(r.right / count, 1), r.right, r.bottom};
}

COLORREF CellColour(int count, int cell) {
  return count == kLineColourCount ? LineColour(cell) : TextColour(cell);
}

// The frame that shows on a cell: on the greys of the 12-cell bar white
// on the dark ones and black on the light ones, elsewhere the inverse.
COLORREF FrameColour(int count, int cell) {
  if (count == kLineColourCount && cell >= 0 && cell <= 4) return cell <= 2 ? kWhite : kBlack;
  return CellColour(count, cell) ^ 0xFFFFFF;
}

RECT CellRect(const Cells& c, int cell) { return RECT{cell * c.width, 0, (cell + 1) * c.width, c.height}; }

// Inside the cell's left rule and the bar's frame.
RECT InnerRect(const Cells& c, int cell) {
  RECT r = CellRect(c, cell);
  return RECT{r.left + 1, 1, std::min<int>(r.right, c.barWidth - 1), c.height - 1};
}

void Frame(HDC dc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

void PaintCells(HDC dc, const Cells& c, int index) {
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  for (int cell = 0; cell < c.count; ++cell) {
    RECT r = CellRect(c, cell);
    FillDeviceColorOrShade(dc, r, CellColour(c.count, cell));
    RECT rule{r.left, r.top, r.left + 1, r.bottom};
    FillRect(dc, &rule, black);
  }
  RECT all{0, 0, c.barWidth, c.height};
  FrameRect(dc, &all, black);
  if (index >= 0 && index < c.count) Frame(dc, InnerRect(c, index), FrameColour(c.count, index));
}

// The old cell shown plain again (the 12-cell bar repaints its inside, the
// 8-cell bar frames it in its own colour), the new one framed.
void MoveSelection(HDC dc, const Cells& c, int* index, int newIndex) {
  newIndex = std::clamp(newIndex, 0, c.count - 1);
  if (*index >= 0 && *index < c.count) {
    RECT inner = InnerRect(c, *index);
    if (c.count == kLineColourCount) {
      FillDeviceColorOrShade(dc, inner, CellColour(c.count, *index));
    } else {
      Frame(dc, inner, CellColour(c.count, *index));
    }
  }
  Frame(dc, InnerRect(c, newIndex), FrameColour(c.count, newIndex));
  *index = newIndex;
}

void Reselect(HWND bar, int count, int* index, int newIndex) {
  Cells c = Measure(bar, count);
  HDC dc = GetDC(bar);
  if (!dc) {
    *index = std::clamp(newIndex, 0, count - 1);
    return;
  }
  MoveSelection(dc, c, index, newIndex);
  ReleaseDC(bar, dc);
}

bool HandleBar(HWND bar, int count, WORD notification, int* index) {
  if (notification == BN_PAINT) {
    PaintColorBar(bar, count, *index);
    return false;
  }
  if (notification != BN_CLICKED && notification != BN_DOUBLECLICKED) return false;
  POINT pt{};
  GetCursorPos(&pt);
  ScreenToClient(bar, &pt);
  Cells c = Measure(bar, count);
  if (pt.x < 0 || pt.x >= c.barWidth || pt.y < 0 || pt.y >= c.height) return false;
  Reselect(bar, count, index, std::min(pt.x / c.width, count - 1));
  return true;
}

void StepBar(HWND bar, int count, WORD key, int* index) {
  int step = key == VK_LEFT ? count - 1 : 1;
  int from = *index >= 0 && *index < count ? *index : 0;
  Reselect(bar, count, index, (from + step) % count);
}

}  // namespace

void PaintColorBar(HWND bar, int cells, int index) {
  // What the button itself would paint comes first, so that it does not
  // cover the cells later.
  ValidateRect(bar, nullptr);
  UpdateWindow(bar);
  if (HDC dc = GetDC(bar)) {
    PaintCells(dc, Measure(bar, cells), index);
    ReleaseDC(bar, dc);
  }
}

bool HandleFillColorBar(HWND bar, WORD notification, int* index) {
  return HandleBar(bar, kLineColourCount, notification, index);
}

bool HandleTextColorBar(HWND bar, WORD notification, int* index) {
  return HandleBar(bar, kTextColourCount, notification, index);
}

void StepFillColorBar(HWND bar, WORD key, int* index) { StepBar(bar, kLineColourCount, key, index); }

void StepTextColorBar(HWND bar, WORD key, int* index) { StepBar(bar, kTextColourCount, key, index); }

void SelectTextColorCell(HDC dc, int* index, int newIndex, int cellWidth, int height) {
  Cells c{kTextColourCount, std::max(cellWidth, 1), std::max(cellWidth, 1) * kTextColourCount, height};
  MoveSelection(dc, c, index, newIndex);
}
