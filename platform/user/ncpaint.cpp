// The non-client area in the classic look: frame, caption bar with its
// buttons, the menu-bar slot and the window scroll bars, drawn straight
// into the retained image; the title in the system font through GDI.
#include <cairo.h>

#include <algorithm>
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

// Draws a window's frame with cairo into the image of its top-level window, then the title with
// GDI over it. DrawNonClient works from the outside in: border, caption and its buttons, menu
// slot, scroll bars, each step starting where the last one ended. A clip keeps the cairo drawing
// out of the client area. Metrics and colours are read on each call, so a changed system colour
// shows at the next paint.
void SetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// Empty or negative sizes draw nothing, so callers can pass computed sizes unchecked.
void Fill(cairo_t* cr, int x, int y, int w, int h, COLORREF c) {
  if (w <= 0 || h <= 0) return;
  SetColor(cr, c);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// A raised button face with a white top-left and a grey bottom-right edge.
void Button(cairo_t* cr, int x, int y, int w, int h) {
  Fill(cr, x, y, w, h, GetSysColor(COLOR_BTNFACE));
  Fill(cr, x, y, w - 1, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  Fill(cr, x, y, 1, h - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  // Drawn after the highlight, which stops one pixel short, so the top-right and bottom-left
  // corners are shadow.
  Fill(cr, x, y + h - 1, w, 1, GetSysColor(COLOR_BTNSHADOW));
  Fill(cr, x + w - 1, y, 1, h, GetSysColor(COLOR_BTNSHADOW));
}

// The size is half the base and the whole height: 4 gives an arrow 8 wide and 4 high.
void Triangle(cairo_t* cr, double cx, double cy, double size, int dir) {
  // dir: 0 up, 1 down, 2 left, 3 right
  SetColor(cr, GetSysColor(COLOR_BTNTEXT));
  double s = size;
  switch (dir) {
    case 0: cairo_move_to(cr, cx - s, cy + s / 2); cairo_line_to(cr, cx + s, cy + s / 2); cairo_line_to(cr, cx, cy - s / 2); break;
    case 1: cairo_move_to(cr, cx - s, cy - s / 2); cairo_line_to(cr, cx + s, cy - s / 2); cairo_line_to(cr, cx, cy + s / 2); break;
    case 2: cairo_move_to(cr, cx + s / 2, cy - s); cairo_line_to(cr, cx + s / 2, cy + s); cairo_line_to(cr, cx - s / 2, cy); break;
    default: cairo_move_to(cr, cx - s / 2, cy - s); cairo_line_to(cr, cx - s / 2, cy + s); cairo_line_to(cr, cx + s / 2, cy); break;
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A value of 0 or more forces the look; a negative one asks the window state. A child looks active
// when its top-level window is the active one.
bool IsActiveLook(const Window* w, int active) {
  if (active >= 0) return active != 0;
  HWND top = TopLevelOf(w->hwnd);
  return top && top == GetActiveWindow();
}

// A window's own scroll bar from (x, y), length long: the trough, the arrow
// buttons at its ends and the thumb.
void PaintScrollBar(cairo_t* cr, HWND hwnd, int bar, int x, int y, int length) {
  int sb = GetSystemMetrics(SM_CXVSCROLL);
  bool vert = bar == SB_VERT;
  // A box from `along` on the bar, `size` long and the bar's width across.
  auto box = [&](int along, int size) {
    if (vert) Button(cr, x, y + along, sb, size);
    else Button(cr, x + along, y, size, sb);
  };
  Fill(cr, x, y, vert ? sb : length, vert ? length : sb, GetSysColor(COLOR_SCROLLBAR));
  int firstArrow = vert ? 0 : 2;  // up or left; the second points down or right
  box(0, sb);
  Triangle(cr, x + sb / 2.0, y + sb / 2.0, 4, firstArrow);
  box(length - sb, sb);
  Triangle(cr, vert ? x + sb / 2.0 : x + length - sb / 2.0, vert ? y + length - sb / 2.0 : y + sb / 2.0, 4,
           firstArrow + 1);
  ScrollBarLayout l = WindowScrollBarLayout(hwnd, bar);
  // A negative thumbStart means there is no thumb to draw.
  if (l.thumbStart >= 0) box(l.thumbStart, l.thumb);
}

}  // namespace

void DrawNonClient(HWND hwnd, int active) {
  Window* w = WindowFromHandle(hwnd);
  POINT off{};
  cairo_surface_t* image = w ? RetainedImage(hwnd, &off) : nullptr;
  if (!image || !IsShownOnScreen(w)) return;
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  if (EqualRect(&w->client, &w->rect) || width <= 0 || height <= 0) return;
  cairo_surface_flush(image);
  cairo_t* cr = cairo_create(image);
  // From here (0, 0) is the window's own top-left corner, also for a child drawn into its parent's
  // image.
  cairo_translate(cr, off.x, off.y);
  // Only the frame: the client area is the window's own.
  cairo_rectangle(cr, 0, 0, width, height);
  // Two nested rectangles under the even-odd rule leave just the ring between them. The winding
  // rule is put back once the clip is made.
  cairo_rectangle(cr, w->client.left, w->client.top, w->client.right - w->client.left, w->client.bottom - w->client.top);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);

  bool activeLook = IsActiveLook(w, active);
  COLORREF frameLine = GetSysColor(COLOR_WINDOWFRAME);
  int inset = 0;
  if (w->style & WS_THICKFRAME) {
    inset = GetSystemMetrics(SM_CXFRAME);
    Fill(cr, 0, 0, width, height, GetSysColor(activeLook ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
  } else if ((w->style & WS_CAPTION) == WS_DLGFRAME || (w->exStyle & WS_EX_DLGMODALFRAME)) {
    inset = GetSystemMetrics(SM_CXDLGFRAME);
    Fill(cr, 0, 0, width, height, GetSysColor(activeLook ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  } else if (w->style & (WS_BORDER | WS_DLGFRAME)) {
    inset = GetSystemMetrics(SM_CXBORDER);
  }
  if (inset > 0) {
    SetColor(cr, frameLine);
    // The half-pixel offset centres the line on pixels: at width 100 it runs from 0.5 to 99.5 and
    // covers columns 0 and 99.
    cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  int inner = inset;
  RECT title{0, 0, 0, 0};
  int innerW = width - 2 * inner;
  int y = inner;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    // 20 - 1 = 19 rows: 18 for the bar and its buttons, and the last for the line beneath.
    int ch = GetSystemMetrics(SM_CYCAPTION) - 1;
    Fill(cr, inner, y, innerW, ch, GetSysColor(activeLook ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    Fill(cr, inner, y + ch - 1, innerW, 1, frameLine);
    int button = GetSystemMetrics(SM_CXSIZE);
    // Each button takes its width from one end, and what remains is the title's. At width 200 and
    // inset 4, with all three buttons, left goes from 4 to 22 and right from 196 to 160.
    int left = inner, right = inner + innerW;
    if (w->style & WS_SYSMENU) {
      Button(cr, left, y, button, ch - 1);
      Fill(cr, left + 3, y + ch / 2 - 1, button - 6, 2, GetSysColor(COLOR_BTNTEXT));
      left += button;
    }
    if (w->style & WS_MAXIMIZEBOX) {
      right -= button;
      Button(cr, right, y, button, ch - 1);
      // A maximized window shows the down arrow here instead of the up arrow.
      Triangle(cr, right + button / 2.0, y + ch / 2.0, 4, (w->style & WS_MAXIMIZE) ? 1 : 0);
    }
    if (w->style & WS_MINIMIZEBOX) {
      right -= button;
      Button(cr, right, y, button, ch - 1);
      Triangle(cr, right + button / 2.0, y + ch / 2.0, 4, 1);
    }
    title = {left, y, right, y + ch - 1};
    y += ch;
  }
  if (!(w->style & WS_CHILD) && w->menu) {
    int mh = w->client.top - y;  // the bar's lines, as many as its titles need
    Fill(cr, inner, y, innerW, mh - 1, GetSysColor(COLOR_MENU));
    Fill(cr, inner, y + mh - 1, innerW, 1, frameLine);
  }
  // Both bars start one pixel inside the client area; the clip hides that overlap, so 16 of the 17
  // pixels show.
  if (w->style & WS_VSCROLL)
    PaintScrollBar(cr, hwnd, SB_VERT, w->client.right - 1, w->client.top, w->client.bottom - w->client.top);
  if (w->style & WS_HSCROLL)
    PaintScrollBar(cr, hwnd, SB_HORZ, w->client.left, w->client.bottom - 1, w->client.right - w->client.left);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(image);
  // The title waits until the cairo context is gone, as GDI draws on the same image. Without a
  // caption the rectangle is still empty and this is skipped.
  if (!IsRectEmpty(&title) && !w->text.empty()) {
    HDC hdc = GetWindowDC(hwnd);
    if (hdc) {
      HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
      SetBkMode(hdc, TRANSPARENT);
      SetTextColor(hdc, GetSysColor(activeLook ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      // Keeps a long title off the buttons on either side.
      IntersectClipRect(hdc, title.left, title.top, title.right, title.bottom);
      int n = int(std::min<std::size_t>(w->text.size(), 255));
      DWORD ext = GetTextExtent(hdc, w->text.c_str(), n);
      // Centred, but text wider than the gap starts at its left edge: a gap of 138 from 22 and
      // text of 100 give 22 + 19 = 41.
      int tx = title.left + std::max(0, (title.right - title.left - int(LOWORD(ext))) / 2);
      int ty = title.top + std::max(0, (title.bottom - title.top - int(HIWORD(ext))) / 2);
      TextOut(hdc, tx, ty, w->text.c_str(), n);
      // The DC gets its old font back before release.
      SelectObject(hdc, oldFont);
      ReleaseDC(hwnd, hdc);
    }
  }
  ScreenPixelsChanged(TopLevelOf(hwnd), WindowScreenRect(w));
}
