// The facing-pages view: the pair arithmetic, the second layout window and
// the painting of both windows while the view is up.
#include "view/facing.h"

#include <utility>

#include "engine/charfont.h"
#include "engine/dcwrap.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "platform/user.h"
#include "view/layoutwnd.h"
#include "view/mapping.h"
#include "view/pagepaint.h"
#include "view/viewstate.h"

FacingViewState FacingView;

void ResetFacingView() { FacingView = FacingViewState{}; }

WORD FacingPartnerOf(WORD page) { return page % 2 ? page : WORD(page + 1); }

WORD FacingNextPartner(WORD partner, WORD limit) {
  int next = partner + 2;
  if (next > limit) next = limit % 2 ? limit : limit + 1;
  return WORD(next);
}

WORD FacingPreviousPartner(WORD partner) { return partner > 2 ? WORD(partner - 2) : partner; }

HWND CreateFacingWindow(HWND parent, int x, int y, int width, int height) {
  HWND hwnd = CreateWindow(kLayoutWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width, height,
                           parent, HMENU(kFacingWindowId), 0, nullptr);
  FacingView.Window = hwnd;
  return hwnd;
}

void DestroyFacingWindow() {
  HWND hwnd = std::exchange(FacingView.Window, HWND(0));
  if (hwnd) DestroyWindow(hwnd);
}

namespace {

// The window's page made the shown one; false when it has no page of its
// own (composition ended before it, or failed). The last page of the text
// lowers the limit.
bool ShowFacingPage(WORD page) {
  if (page == 0) return false;
  if (page != Shown.ShownPage || !FlowRects.PageTfpList) {
    if (FormatToPage(page, false, true) < 0) return false;
  }
  if ((Pagination.CurrentPageEnd.flags & kPageLast) && Shown.ShownPage < FacingView.PageLimit)
    FacingView.PageLimit = Shown.ShownPage;
  return Shown.ShownPage == page && FlowRects.PageTfpList;
}

void FillPaper(HDC hdc, const RECT& client) {
  int saved = SaveDC(hdc);
  SetMapMode(hdc, MM_TEXT);
  SetViewportOrg(hdc, 0, 0);
  HBRUSH paper = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(hdc, &client, paper);
  RestoreDC(hdc, saved);
  DeleteObject(paper);
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
}

}  // namespace

void PaintFacingWindow(HWND hwnd) {
  if (FacingView.Painting) {
    // Composing this window's page now would free the lines the other
    // window is painting.
    ValidateRect(hwnd, nullptr);
    FacingView.PaintAfter = hwnd;
    return;
  }
  bool main = hwnd != FacingView.Window;
  WORD page = main ? WORD(FacingView.PartnerPage - 1) : FacingView.PartnerPage;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc || DeviceContexts.PrintingDC) {
    EndPaint(hwnd, &ps);
    return;
  }
  // The update rectangle is in the DC's logical units as BeginPaint found
  // them.
  RECT paint = ps.rcPaint;
  LPtoDP(dc, reinterpret_cast<POINT*>(&paint), 2);
  if (paint.top > paint.bottom) std::swap(paint.top, paint.bottom);
  if (paint.left > paint.right) std::swap(paint.left, paint.right);
  RECT client;
  GetClientRect(hwnd, &client);
  FacingView.Painting = hwnd;
  bool shown = ShowFacingPage(page);
  // What the font state believes selected is in the other window's DC.
  ResetFontState();
  if (shown) {
    FitPageZoom(client.right, client.bottom);
    SetViewMapping(dc);
    CenterPageInWindow(client.right, client.bottom, dc);
    EraseViewBackground(dc, client);
    PaintPage(dc, paint);
  } else {
    FillPaper(dc, client);
  }
  ResetFontState();
  // The other window paints next: no font of ours stays selected here,
  // so the one it replaces can go.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  EndPaint(hwnd, &ps);
  // Composing the page may have asked for this window again: it is whole.
  ValidateRect(hwnd, nullptr);
  FacingView.Painting = 0;
  if (HWND later = std::exchange(FacingView.PaintAfter, HWND(0))) InvalidateRect(later, nullptr, TRUE);
}
