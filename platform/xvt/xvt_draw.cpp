// The toolkit's drawing-tool sets and drawing: each call draws into the
// window's update DC while an update event is handled, else into a DC of
// its own, with the window's tool set selected.
#include <string>

#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/window.h"
#include "platform/xvt.h"
#include "xvt/xvt_internal.h"

using xvt::g_state;

namespace {

// The font is made on first use because its height depends on the DC's resolution. It is then kept
// in the window's state, which owns it, until tk_set_tools drops it.
HFONT FontOf(HDC dc, xvt::WindowState& w) {
  if (w.font) return w.font;
  const TkTools& t = w.tools;
  // Points become pixels, rounded by adding half of 72: 10 points at 96 dots per inch give -(960 +
  // 36) / 72 = -13. The negative sign asks for character height rather than cell height.
  int height = -(t.fontSize * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72;
  w.font = CreateFont(height, 0, 0, 0, (t.fontStyle & TK_FONT_BOLD) ? 700 : 400, (t.fontStyle & TK_FONT_ITALIC) != 0,
                      (t.fontStyle & TK_FONT_UNDERLINE) != 0, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, t.fixedPitch ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS),
                      t.fixedPitch ? "Courier" : "Helv");
  return w.font;
}

// A DC of the window with its tool set in it, for the length of one call.
class ToolDc {
 public:
  // When the window is unknown or gone, or no print job runs, dc() stays 0, and the drawing calls
  // must test it before they draw.
  explicit ToolDc(TkWin win) : win_(win) {
    if (win == TK_PRINTER) {
      if (!g_state.printDc) return;
      state_ = &g_state.windows[TK_PRINTER];
      dc_ = g_state.printDc;
    } else {
      auto it = g_state.windows.find(win);
      if (!win || it == g_state.windows.end() || !IsWindow(win)) return;
      state_ = &it->second;
      // Zero outside an update event; a DC is then fetched below and marked as owned.
      dc_ = state_->paintDc;
    }
    if (!dc_) {
      dc_ = GetDC(win);
      own_ = true;
    }
    if (!dc_) return;
    // Saved before anything is selected, so that the destructor can bring back the old objects and
    // settings in one step.
    saved_ = SaveDC(dc_);
    const TkTools& t = state_->tools;
    pen_ = CreatePen(0, t.penWidth, t.pen);
    brush_ = CreateSolidBrush(t.brush);
    SelectObject(dc_, pen_);
    SelectObject(dc_, brush_);
    SelectObject(dc_, FontOf(dc_, *state_));
    SetTextColor(dc_, t.fore);
    SetBkColor(dc_, t.back);
    // These modes affect lines and shapes, not text. Drawing the same shape twice in either XOR or
    // invert mode restores what was there.
    SetROP2(dc_, t.mode == TK_DRAW_XOR ? R2_XORPEN : t.mode == TK_DRAW_INVERT ? R2_NOT : R2_COPYPEN);
  }
  ~ToolDc() {
    if (!dc_) return;
    // This must come before the deletes, because a pen or brush still selected in a DC must not be
    // deleted. The font is left alone since the window's state keeps it.
    RestoreDC(dc_, saved_);
    DeleteObject(pen_);
    DeleteObject(brush_);
    // Only a DC fetched here is released; the update event's and the print job's DC go on being
    // used by later calls.
    if (own_) ReleaseDC(win_, dc_);
  }
  HDC dc() const { return dc_; }
  xvt::WindowState* state() const { return state_; }

 private:
  TkWin win_;
  xvt::WindowState* state_ = nullptr;
  HDC dc_ = 0;
  bool own_ = false;
  int saved_ = 0;
  HPEN pen_ = 0;
  HBRUSH brush_ = 0;
};

// A negative count means the whole zero-terminated text.
int Count(const char* text, int count) { return count < 0 ? int(std::char_traits<char>::length(text)) : count; }

}  // namespace

// The cached font belongs to the old tools, so it is deleted and the next drawing call makes a new
// one. Unknown windows are ignored.
void tk_set_tools(TkWin win, const TkTools& tools) {
  auto it = g_state.windows.find(win);
  if (it == g_state.windows.end()) return;
  if (it->second.font) DeleteObject(it->second.font);
  it->second.font = 0;
  it->second.tools = tools;
}

TkTools tk_get_tools(TkWin win) {
  auto it = g_state.windows.find(win);
  return it == g_state.windows.end() ? TkTools{} : it->second.tools;
}

void tk_draw_text(TkWin win, int x, int y, const char* text, int count) {
  ToolDc d(win);
  if (d.dc() && text) TextOut(d.dc(), x, y, text, Count(text, count));
}

int tk_text_width(TkWin win, const char* text, int count) {
  ToolDc d(win);
  if (!d.dc() || !text) return 0;
  // The extent packs the width in the low word and the height in the high word.
  return LOWORD(GetTextExtent(d.dc(), text, Count(text, count)));
}

TkTextMetrics tk_text_metrics(TkWin win) {
  ToolDc d(win);
  TEXTMETRIC tm{};
  if (!d.dc() || !GetTextMetrics(d.dc(), &tm)) return {0, 0, 0};
  return {tm.tmAscent, tm.tmDescent, tm.tmExternalLeading};
}

// The position lives in the window's state because each ToolDc restores its DC and may release it,
// which would lose a position set there.
void tk_move_to(TkWin win, int x, int y) {
  auto it = g_state.windows.find(win);
  if (it != g_state.windows.end()) it->second.pen = {x, y};
}

void tk_line_to(TkWin win, int x, int y) {
  ToolDc d(win);
  if (!d.dc()) return;
  // A reference into the state, so the assignment at the end moves the stored pen and successive
  // calls draw a connected line.
  POINT& at = d.state()->pen;
  MoveTo(d.dc(), at.x, at.y);
  LineTo(d.dc(), x, y);
  at = {x, y};
}

void tk_draw_rect(TkWin win, const RECT& r) {
  ToolDc d(win);
  // Outlined with the pen and filled with the brush; the right and bottom edges lie outside the
  // figure.
  if (d.dc()) Rectangle(d.dc(), r.left, r.top, r.right, r.bottom);
}

void tk_draw_round_rect(TkWin win, const RECT& r, int ellipse) {
  ToolDc d(win);
  if (d.dc()) RoundRect(d.dc(), r.left, r.top, r.right, r.bottom, ellipse, ellipse);
}

void tk_invert_rect(TkWin win, const RECT& r) {
  ToolDc d(win);
  if (d.dc()) InvertRect(d.dc(), &r);
}

// Fills without an outline, and the drawing mode has no effect on it, unlike tk_draw_rect.
void tk_fill_rect(TkWin win, const RECT& r) {
  ToolDc d(win);
  if (!d.dc()) return;
  HBRUSH b = CreateSolidBrush(d.state()->tools.brush);
  FillRect(d.dc(), &r, b);
  DeleteObject(b);
}
