// The hit test of the layout view and the caret placed from it.
#include "view/caret.h"

#include <algorithm>
#include <cstdint>

#include "engine/charfont.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/paginate.h"
#include "engine/pageframes.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "view/mapping.h"
#include "view/scroll.h"
#include "view/viewstate.h"

namespace {

HLOCAL EditedList() { return FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : FlowRects.PageTfpList; }

// The area a rectangle stands for: from its top less its adjustment down
// to its bottom less the adjustment of the rectangle below it.
void RectBand(HLOCAL list, HLOCAL h, int* top, int* bottom) {
  const Tfp* r = TfpOf(h);
  *top = r->top - r->topAdjust;
  HLOCAL below = FindFlowRectBelow(h, list);
  *bottom = r->bottom - (below ? TfpOf(below)->topAdjust : 0);
}

HLOCAL NearestRect(HLOCAL list, int y, int x) {
  HLOCAL best = 0;
  std::uint64_t bestDistance = 0;
  for (HLOCAL h = list; h; h = TfpOf(h)->next) {
    const Tfp* r = TfpOf(h);
    int top, bottom;
    RectBand(list, h, &top, &bottom);
    // 64-bit: at small zooms a distance goes far beyond 16 bits.
    std::int64_t dx = x < r->left ? x - r->left : x > r->right ? x - r->right : 0;
    std::int64_t dy = y < top ? y - top : y > bottom ? y - bottom : 0;
    std::uint64_t d = std::uint64_t(dx * dx) + std::uint64_t(dy * dy);
    if (!best || d < bestDistance) {
      best = h;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

RecordHandle NextLine(RecordHandle h) {
  const LineRecord* line = LockLine(h);
  RecordHandle next = line->next;
  UnlockLine(h, false);
  return next;
}

}  // namespace

RecordHandle FindLineAtY(HLOCAL rect, int y) {
  const Tfp* r = TfpOf(rect);
  for (RecordHandle h = r->firstLine; h != kNoRecord;) {
    const LineRecord* line = LockLine(h);
    int height = (line->flagsD & kLineAnchor) && line->descent == 0 ? 0 : line->height + LineExtraSpace(line);
    bool hit = line->top <= y && y <= line->top + height;
    RecordHandle next = line->next;
    UnlockLine(h, false);
    if (hit) return h;
    if (h == r->lastLine) break;
    h = next;
    if (h != kNoRecord) {
      const LineRecord* n = LockLine(h);
      bool newChain = n->flagsA & kLineFirstOfRect;
      UnlockLine(h, false);
      if (newChain) break;
    }
  }
  return kNoRecord;
}

PageHit HitTestPage(int y, int x) {
  PageHit hit;
  HLOCAL list = EditedList();
  HLOCAL rect = NearestRect(list, y, x);
  if (!rect) return hit;
  const Tfp* r = TfpOf(rect);
  int top, bottom;
  RectBand(list, rect, &top, &bottom);
  RecordHandle line = kNoRecord;
  int px = x;
  if (r->firstLine != kNoRecord && r->lastLine != kNoRecord) {
    line = y > bottom ? r->lastLine : y < top ? r->firstLine : FindLineAtY(rect, y);
    if (line == kNoRecord) {
      // Inside the band but beside the lines: the nearer end of them.
      const LineRecord* first = LockLine(r->firstLine);
      bool above = y < first->top;
      UnlockLine(r->firstLine, false);
      line = above ? r->firstLine : r->lastLine;
      px = above ? r->left : r->right;
    } else if (y > bottom) {
      px = r->right;
    } else if (y < top) {
      px = r->left;
    }
  } else if (HLOCAL earlier = PrevFrameWithLines(rect)) {
    rect = earlier;
    line = TfpOf(rect)->lastLine;
    px = TfpOf(rect)->right;
  } else if (HLOCAL later = NextFrameWithLines(rect)) {
    rect = later;
    line = TfpOf(rect)->firstLine;
    px = TfpOf(rect)->left;
  }
  r = TfpOf(rect);
  hit.rect = rect;
  if (line == kNoRecord) {
    hit.rect = list;
    hit.x = TfpOf(list)->left;
    hit.top = TfpOf(list)->top;
    return hit;
  }
  // The separator of the footnote area stands for the first footnote line.
  {
    const LineRecord* l = LockLine(line);
    bool separator = (l->flagsC & kLineFootnoteArea) && l->footnoteNumber == 0 && line != r->lastLine;
    UnlockLine(line, false);
    if (separator) line = NextLine(line);
  }
  const LineRecord* l = LockLine(line);
  int lineX = px < r->left || y < top ? 0 : px - r->left;
  WORD offset = l->start;
  LineXToOffset(l, lineX, &offset);
  hit.line = line;
  hit.paragraph = l->paragraph;
  hit.offset = offset;
  hit.top = LineTextTop(l);
  hit.x = LineOffsetToX(l, rect, offset);
  UnlockLine(line, false);
  return hit;
}

int SetCaretFromPoint(POINT client) {
  POINT page = ClientToPage(client.x, client.y);
  PageHit hit = HitTestPage(page.y, page.x);
  Caret.x = hit.x;
  Caret.y = hit.top;
  Caret.line = hit.line;
  Caret.rect = hit.rect;
  Caret.rememberedX = hit.x;
  Caret.page = Shown.ShownPage;
  if (hit.line == kNoRecord) {
    SetCaretFromDefaultStyle();
    Caret.hidden = true;
    return 1;
  }
  Selection.CaretParagraph = hit.paragraph;
  Selection.CaretOffset = hit.offset;
  Caret.hidden = false;
  UpdateTextCaret();
  return 1;
}

POINT CaretClientPoint() { return PageToClient(Caret.x, Caret.y); }

namespace {

int WantedCaretHeight() {
  int height = LineFormat.LineCaretHeight;
  return height > 0 ? height : std::max(PixelsToTwipsY(1), 1);
}

bool HasSelectionToShow() {
  return Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
         Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
}

}  // namespace

void CreateTextCaret(bool place) {
  if (View.CaretExists || !View.LayoutWindow) return;
  View.BorderWidth = std::max(GetSystemMetrics(SM_CXBORDER), 1);
  int width = std::max(PixelsToTwipsX(2 * View.BorderWidth), 1);
  View.CreatedCaretHeight = WantedCaretHeight();
  CreateCaret(View.LayoutWindow, 0, width, -View.CreatedCaretHeight);
  View.CaretExists = true;
  View.CaretShown = false;
  if (place) PlaceTextCaret(GetViewDC());
  ShowTextCaret();
}

void DestroyTextCaret() {
  if (!View.CaretExists) return;
  HideTextCaret();
  DestroyCaret();
  View.CaretExists = false;
}

void ShowTextCaret() {
  if (!View.CaretExists || View.CaretShown || HasSelectionToShow()) return;
  bool mainText = !FlowRects.CurrentTfpList || FlowRects.CurrentTfpList == &FlowRects.PageTfpList;
  if (Caret.line == kNoRecord && Shown.ShownPage != 1 && mainText) return;
  if (Caret.page != Shown.ShownPage) return;
  ShowCaret(View.LayoutWindow);
  View.CaretShown = true;
}

void HideTextCaret() {
  if (!View.CaretExists || !View.CaretShown) return;
  HideCaret(View.LayoutWindow);
  View.CaretShown = false;
}

void PlaceTextCaret(HDC hdc) {
  if (!View.CaretExists) return;
  if (WantedCaretHeight() != View.CreatedCaretHeight) {
    bool shown = View.CaretShown;
    DestroyTextCaret();
    CreateTextCaret(false);
    if (!shown) HideTextCaret();
  }
  ApplyScrollOrigin(hdc);
  // One border to the left of the caret's x, in the DC's logical units,
  // which are page twips with y up.
  POINT p = PageToClient(Caret.x, Caret.y + LineFormat.LineCaretDrop);
  POINT page = ClientToPage(p.x - View.BorderWidth, p.y);
  SetCaretPos(page.x, -page.y);
}

void UpdateTextCaret() {
  if (!View.CaretExists) return;
  PlaceTextCaret(GetViewDC());
  if (!View.CaretShown) ShowTextCaret();
}

void InstallViewHooks() {
  PageView.placeCaret = UpdateTextCaret;
  PageView.hideCaret = HideTextCaret;
  PageView.update = [] {
    if (View.LayoutWindow) UpdateWindow(View.LayoutWindow);
  };
  PageView.windowSize = [](int* width, int* height) {
    *width = WindowWidthTwips();
    *height = WindowHeightTwips();
  };
  PageView.origin = [](int* x, int* y) {
    *x = View.OriginX;
    *y = View.OriginY;
  };
  PageView.setOrigin = [](int x, int y) {
    View.OriginX = x;
    View.OriginY = y;
    if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  };
  InvalidatePageArea = [](int left, int top, int right, int bottom) {
    if (!View.LayoutWindow) return;
    POINT a = PageToClient(left, top), b = PageToClient(right, bottom);
    RECT r{a.x, a.y, std::max(b.x, a.x + 1), std::max(b.y, a.y + 1)};
    InvalidateRect(View.LayoutWindow, &r, TRUE);
  };
}
