// The eight-cell text colour bar: painting its cells, the chosen cell's
// inverted frame, picks by the pointer and steps by the arrow keys.
#include "shell/colourbar.h"

#include <algorithm>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/window.h"
#include "view/draft.h"

namespace {

constexpr int kFrameWidth = 2;

int CellWidth(HWND bar, int* height) {
  RECT r{};
  GetClientRect(bar, &r);
  *height = r.bottom;
  return std::max<int>(r.right / kTextColourCount, 1);
}

void DrawCell(HDC dc, int cell, int cellWidth, int height, bool chosen) {
  RECT r{cell * cellWidth, 0, (cell + 1) * cellWidth, height};
  HBRUSH fill = CreateSolidBrush(DraftPaletteColour(cell));
  FillRect(dc, &r, fill);
  DeleteObject(fill);
  HBRUSH edge = CreateSolidBrush(RGB(0, 0, 0));
  FrameRect(dc, &r, edge);
  DeleteObject(edge);
  if (!chosen) return;
  // The frame inverted, so that it shows on every colour.
  for (int i = 1; i <= kFrameWidth; ++i) {
    RECT f{r.left + i, r.top + i, r.right - i, r.bottom - i};
    if (f.right <= f.left || f.bottom <= f.top) break;
    RECT sides[4] = {{f.left, f.top, f.right, f.top + 1},
                     {f.left, f.bottom - 1, f.right, f.bottom},
                     {f.left, f.top + 1, f.left + 1, f.bottom - 1},
                     {f.right - 1, f.top + 1, f.right, f.bottom - 1}};
    for (const RECT& s : sides) InvertRect(dc, &s);
  }
}

void Reselect(HWND bar, int* index, int newIndex) {
  int height = 0, width = CellWidth(bar, &height);
  HDC dc = GetDC(bar);
  if (!dc) {
    *index = newIndex;
    return;
  }
  SelectTextColorCell(dc, index, newIndex, width, height);
  ReleaseDC(bar, dc);
}

}  // namespace

void SelectTextColorCell(HDC dc, int* index, int newIndex, int cellWidth, int height) {
  newIndex = std::clamp(newIndex, 0, kTextColourCount - 1);
  if (*index >= 0 && *index < kTextColourCount) DrawCell(dc, *index, cellWidth, height, false);
  DrawCell(dc, newIndex, cellWidth, height, true);
  *index = newIndex;
}

bool HandleTextColorBar(HWND bar, WORD notification, int* index) {
  if (notification == BN_PAINT) {
    int height = 0, width = CellWidth(bar, &height);
    if (HDC dc = GetDC(bar)) {
      for (int cell = 0; cell < kTextColourCount; ++cell) DrawCell(dc, cell, width, height, cell == *index);
      ReleaseDC(bar, dc);
    }
    return false;
  }
  if (notification != BN_CLICKED && notification != BN_DOUBLECLICKED) return false;
  POINT pt{};
  GetCursorPos(&pt);
  ScreenToClient(bar, &pt);
  int height = 0, width = CellWidth(bar, &height);
  RECT r{};
  GetClientRect(bar, &r);
  if (pt.x < 0 || pt.x >= r.right || pt.y < 0 || pt.y >= r.bottom) return false;
  Reselect(bar, index, std::min(pt.x / width, kTextColourCount - 1));
  return true;
}

void StepTextColorBar(HWND bar, WORD key, int* index) {
  int step = key == VK_LEFT ? kTextColourCount - 1 : 1;
  Reselect(bar, index, ((*index < 0 ? 0 : *index) + step) % kTextColourCount);
}
