// The panes of the frame window: the tiling of its client area, the status
// line and the small panes of the bottom row.
#include "shell/statusline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "docfile/docfile.h"
#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/strings.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "services/messages.h"
#include "services/paths.h"
#include "shell/panecmds.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "view/caret.h"
#include "view/viewstate.h"

// Works out the rectangles that tile the frame's client area, then creates, places and paints the
// status line and the small panes of the bottom row. ComputePaneLayout fills PaneLayout, and
// MoveStatusPanes applies it, so the computation has to come first. StatusPanes keeps the window
// handles, the display flags and the page and style last painted. Changes reach the screen by
// invalidation: the window procedures answer WM_PAINT by reading the current document, selection
// and settings, so callers pass no text.
PaneLayoutState PaneLayout;
StatusPanesState StatusPanes;

// Forgets state without releasing anything. Destroying the panes and unregistering the classes
// must come earlier, because both depend on the handles and flags cleared here.
void ResetStatusPanes() {
  StatusPanes = StatusPanesState{};
  PaneLayout = PaneLayoutState{};
}

namespace {

constexpr WORD kStrStatusClass = 726;
constexpr WORD kStrPageClass = 730;
constexpr WORD kStrPageFormat = 736;
constexpr WORD kStrInsert = 358;
constexpr WORD kStrTypeOver = 359;
constexpr WORD kStrCaps = 360;
constexpr WORD kStrColumn = 773;
constexpr WORD kStrLine = 774;
constexpr WORD kDisplayVerticalRuler = 0x0200;
constexpr WORD kDisplayStatusBar = 0x0400;
constexpr BYTE kStyleMark = 0xB7;
// 0x22 is the double quote, the same character ComputePaneLayout measures for the arrows' width;
// change the two together.
constexpr BYTE kArrowNext = 0x22;
constexpr BYTE kArrowPrevious = 0x21;

// Fixed x positions of the status line's fields.
constexpr int kStatusTypingX = 1;
// These positions are also the edges of the rectangles in InvalidateStatusBar, so a field that is
// moved here is still repainted correctly.
constexpr int kStatusColumnX = 45;
constexpr int kStatusLineX = 115;
constexpr int kStatusCapsX = 185;
constexpr int kStatusDirectoryX = 240;

bool StatusShown() { return (Shown.DisplayOptions & kDisplayStatusBar) != 0; }
bool VerticalRulerShown() { return (Shown.DisplayOptions & kDisplayVerticalRuler) != 0; }

int TextWidth(HDC dc, const char* text) {
  return LOWORD(GetTextExtent(dc, text, int(std::strlen(text))));
}

// When the system gives both colours the same value, the text is forced to contrast: white on
// white becomes black, any other pair gets white. This happens before the swap, so reversed panes
// stay readable too.
void ApplyPaneColours(HDC dc, bool reversed) {
  COLORREF back = GetSysColor(COLOR_WINDOWFRAME), text = GetSysColor(COLOR_CAPTIONTEXT);
  if (back == text) text = back == 0x00FFFFFF ? 0 : 0x00FFFFFF;
  if (reversed) std::swap(back, text);
  SetBkColor(dc, back);
  SetTextColor(dc, text);
}

// Drawing an empty string with ETO_OPAQUE fills the rectangle with the background colour, so no
// brush is needed. The colours stay set in the DC for the text drawn afterwards.
void FillPane(HDC dc, HWND hwnd, bool reversed) {
  RECT r;
  GetClientRect(hwnd, &r);
  ApplyPaneColours(dc, reversed);
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
}

void OutText(HDC dc, int x, const char* text) { TextOut(dc, x, 0, text, int(std::strlen(text))); }

// The label of the style the caret stands in: the mark when it is not an
// unchanged copy of the sheet's style, then its name.
void StyleLabel(char* out, int size) {
  out[0] = 0;
  HLOCAL h = Selection.ShownStyle;
  if (!h || !LocalSize(h)) return;
  const StyleRecord* s = Rec<StyleRecord>(h);
  // One byte longer than the record's field and zeroed, so a name that fills the field completely
  // still ends in a null.
  char name[sizeof s->name + 1] = {};
  std::memcpy(name, s->name, sizeof s->name);
  // The mark is left out only for a style that came from the sheet and has neither the changed nor
  // the differs flag; a style made in the document itself therefore carries it.
  bool unchanged = (s->flags & kStyleFromSheet) && !(s->flags & (kStyleChanged | kStyleDiffersFromSheet));
  std::snprintf(out, std::size_t(size), "%s%s", unchanged ? "" : "\xB7", name);
  static_cast<void>(kStyleMark);
}

void PaintStatusLine(HWND hwnd, HDC dc) {
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  char text[100], label[16];
  LoadResString(StatusPanes.Overtype ? kStrTypeOver : kStrInsert, text, sizeof text);
  OutText(dc, kStatusTypingX, text);
  // The low bit of GetKeyState is the toggle state, so this tests whether Caps Lock is on, not
  // whether the key is held down.
  if (GetKeyState(VK_CAPITAL) & 1) {
    LoadResString(kStrCaps, text, sizeof text);
    OutText(dc, kStatusCapsX, text);
  }
  // With a frame selected or the draft view active, the labels stay but their numbers are left
  // blank. Otherwise the numbers come from the window's own words, padded to three places: 7 is
  // drawn as "7" and two spaces, covering the digits of a longer number.
  bool numbers = !StatusPanes.FrameSelected && !StatusPanes.DraftActive;
  LoadResString(kStrColumn, label, sizeof label);
  if (numbers)
    std::snprintf(text, sizeof text, "%s %-3d", label, short(GetWindowWord(hwnd, kStatusWordColumn)));
  else
    std::snprintf(text, sizeof text, "%s  ", label);
  OutText(dc, kStatusColumnX, text);
  LoadResString(kStrLine, label, sizeof label);
  if (numbers)
    std::snprintf(text, sizeof text, "%s %-3d", label, short(GetWindowWord(hwnd, kStatusWordLine)));
  else
    std::snprintf(text, sizeof text, "%s  ", label);
  OutText(dc, kStatusLineX, text);
  char directory[kDosPathMax + 1] = "";
  if (DocumentFile.DocumentName[0]) {
    SplitPath(directory, DocumentFile.DocumentName, 2);
  } else {
    // An untitled document shows the configured document directory. It is upper-cased in this
    // copy, so the setting itself keeps its spelling.
    lstrcpyn(directory, Settings.DocumentPath, sizeof directory);
    AnsiUpper(directory);
  }
  if (directory[0]) OutText(dc, kStatusDirectoryX, directory);
}

// Serves the page number, the style name and both arrows, telling them apart by child id. The
// arrows are filled with the colours reversed.
void PaintPagePane(HWND hwnd, HDC dc) {
  int id = GetDlgCtrlID(hwnd);
  bool arrow = id == kPaneNextPage || id == kPanePreviousPage;
  FillPane(dc, hwnd, arrow);
  char text[40];
  if (id == kPaneStyleName) {
    // Remembered so that FollowCaretInPanes can tell whether the pane is out of date.
    StatusPanes.PaintedStyle = Selection.ShownStyle;
    StyleLabel(text, sizeof text);
    OutText(dc, 2, text);
  } else if (id == kPanePageNumber) {
    // Recorded even when no number is drawn below; otherwise the pane would be invalidated again
    // at each caret move while the page differs.
    StatusPanes.PaintedPage = Shown.ShownPage;
    if (LayoutViewShown() && !StatusPanes.DraftActive) {
      char format[20];
      // The resource text is itself the printf format, so it must contain one integer conversion
      // for the page.
      LoadResString(kStrPageFormat, format, sizeof format);
      std::snprintf(text, sizeof text, format, int(Shown.ShownPage));
      OutText(dc, 2, text);
    }
  } else if (arrow && StatusPanes.SymbolFont) {
    HGDIOBJ old = SelectObject(dc, StatusPanes.SymbolFont);
    char glyph[2] = {char(id == kPaneNextPage ? kArrowNext : kArrowPrevious), 0};
    int x = (PaneLayout.ArrowW - TextWidth(dc, glyph)) / 2;
    OutText(dc, x, glyph);
    SelectObject(dc, old);
  }
}

void Place(HWND hwnd, const PaneRect& r) {
  if (hwnd) SetWindowPos(hwnd, 0, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The frame's own child of that id when it has one (the program makes
// them all at start-up), else a new pane.
HWND CreatePane(WORD classString, DWORD style, int id, HWND frame, HINSTANCE instance) {
  if (HWND child = GetDlgItem(frame, id)) return child;
  // One flag stands for the whole set: once a pane is created here, DestroyStatusPanes destroys
  // every handle it holds. It stays false when all the panes were the frame's own.
  StatusPanes.OwnWindows = true;
  char name[32];
  LoadResString(classString, name, sizeof name);
  // Created one pixel in size and without WS_VISIBLE; CreateStatusPanes places the panes before it
  // shows them.
  return CreateWindow(name, "", WS_CHILD | style, 0, 0, 1, 1, frame, HMENU((id)), instance, nullptr);
}

}  // namespace

// Accepts a class that already exists if it has the same window procedure, and fails if the
// procedure is another one. ClassesRegistered becomes true only when a class was registered here,
// so classes found ready are not unregistered later.
BOOL RegisterStatusPaneClasses(HINSTANCE instance) {
  if (StatusPanes.ClassesRegistered) return TRUE;
  bool registered = false;
  struct {
    WORD name;
    WNDPROC proc;
    // The status line needs four 16-bit window words, 4 x 2 = 8 bytes: column, line, and the x
    // position of each number.
    int extra;
  } classes[] = {{kStrStatusClass, STATPROC, 8}, {kStrPageClass, HAVROPAGENOPROC, 0}};
  for (const auto& c : classes) {
    char name[32];
    LoadResString(c.name, name, sizeof name);
    WNDCLASS wc{};
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = c.extra;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    if (!RegisterClass(&wc)) {
      // The program's start-up registers the class with this procedure.
      WNDCLASS have{};
      if (GetClassInfo(instance, name, &have) && have.lpfnWndProc == wc.lpfnWndProc) continue;
      return FALSE;
    }
    registered = true;
  }
  StatusPanes.ClassesRegistered = registered;
  return TRUE;
}

// The panes must be destroyed first, since Windows refuses to unregister a class that still has
// windows.
void UnregisterStatusPaneClasses(HINSTANCE instance) {
  if (!StatusPanes.ClassesRegistered) return;
  for (WORD id : {kStrStatusClass, kStrPageClass}) {
    char name[32];
    LoadResString(id, name, sizeof name);
    UnregisterClass(name, instance);
  }
  StatusPanes.ClassesRegistered = false;
}

// Computes rectangles in the frame's client coordinates and moves no window. Order matters inside:
// the rulers and the vertical scroll bar are derived from the layout view, and the scroll bar in
// the bottom row from its neighbours.
void ComputePaneLayout(HWND frame, bool stylesBoxSize, bool facing) {
  PaneLayoutState& p = PaneLayout;
  RECT client;
  GetClientRect(frame, &client);
  HDC dc = GetDC(frame);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  p.RulerH = facing ? 0 : screenHeight <= 300 ? 20 : screenHeight <= 400 ? 24 : 34;
  // The vertical ruler is as wide as the tab ruler is high, in length.
  int mode = SetMapMode(dc, MM_TWIPS);
  // Pixels down become twips, then pixels across, so the ruler keeps its physical size where the
  // two resolutions differ. At 72 dots per inch down and 96 across, 24 pixels are 480 twips, which
  // make 32 pixels. The absolute values are needed because y grows upwards in MM_TWIPS.
  POINT length[2] = {{0, 0}, {0, p.RulerH}};
  DPtoLP(dc, length, 2);
  int twips = std::abs(length[1].y - length[0].y);
  POINT across[2] = {{0, 0}, {twips, 0}};
  LPtoDP(dc, across, 2);
  p.RulerW = std::abs(across[1].x - across[0].x);
  SetMapMode(dc, mode);
  char pageFormat[20];
  int pageChars = LoadResString(kStrPageFormat, pageFormat, sizeof pageFormat);
  ReleaseDC(frame, dc);

  p.ScrollW = GetSystemMetrics(SM_CXVSCROLL);
  p.IconW = StatusPanes.IconBarShown ? 31 : 0;
  // The row also holds the horizontal scroll bar, so it is never lower than the system's scroll
  // bar height.
  p.RowH = std::max<int>(tm.tmHeight + 2, GetSystemMetrics(SM_CYHSCROLL));
  p.PageW = pageChars * tm.tmAveCharWidth;
  int arrowGlyph = 8;
  if (StatusPanes.SymbolFont) {
    HDC sdc = GetDC(frame);
    HGDIOBJ old = SelectObject(sdc, StatusPanes.SymbolFont);
    arrowGlyph = TextWidth(sdc, "\"");
    SelectObject(sdc, old);
    ReleaseDC(frame, sdc);
  }
  p.ArrowW = arrowGlyph + 5;
  bool ruler = StatusPanes.TabRulerShown && !facing;
  bool vertical = VerticalRulerShown() && !facing;
  int rulerH = ruler ? p.RulerH : 0;
  int rulerW = vertical ? p.RulerW : 0;
  int rows = p.RowH + (StatusShown() ? p.RowH : 0);

  // The extra pixel pushes the scroll bar's outer edge off the client area. With a client width of
  // 640, a scroll bar of 17, an icon bar of 31 and a ruler of 34, the view starts at 65 and is 559
  // wide; the scroll bar runs from 624 to 641.
  p.LayoutView = {short(p.IconW + rulerW), short(rulerH), short(client.right - p.ScrollW + 1 - p.IconW - rulerW),
                  short(client.bottom - rulerH - rows)};
  p.TabRuler = {short(p.LayoutView.x - 1), -1, short(p.LayoutView.width + 2), short(p.RulerH + 1)};
  p.VerticalRuler = {short(StatusPanes.IconBarShown ? 30 : -1), short(rulerH - 1), short(p.RulerW + 1),
                     short(GetSystemMetrics(SM_CYFULLSCREEN))};
  p.DraftView = {short(p.IconW), 0, short(client.right - p.IconW - p.ScrollW + 1), short(client.bottom - rows)};
  // Computed even while the status line is hidden; in that case the views extend over this row.
  p.StatusLine = {short(client.left - 1), short(client.bottom - 2 * p.RowH), short(client.right + 2), short(p.RowH)};
  short row = short(client.bottom - p.RowH);
  p.StyleName = {short(client.left), row, short(15 * tm.tmAveCharWidth), short(p.RowH)};
  // The row is filled from the right, and the scroll bar takes what is left. In a width of 640
  // with a page pane of 56, arrows of 13 and a style pane of 120, the panes start at 584, 571 and
  // 558, leaving the scroll bar 438 pixels from 120.
  p.PageNumber = {short(client.right - p.PageW), row, short(p.PageW), short(p.RowH)};
  p.NextArrow = {short(p.PageNumber.x - p.ArrowW), row, short(p.ArrowW), short(p.RowH)};
  p.PreviousArrow = {short(p.PageNumber.x - 2 * p.ArrowW), row, short(p.ArrowW), short(p.RowH)};
  short scrollX = short(p.StyleName.x + p.StyleName.width);
  p.HorizontalScroll = {scrollX, row, short(p.PreviousArrow.x - scrollX), short(p.RowH)};
  p.VerticalScroll = {short(p.LayoutView.x + p.LayoutView.width), -1, short(p.ScrollW),
                      short(rulerH + p.LayoutView.height + 2)};
  // Without this flag the styles box keeps its earlier size and only its position is recalculated.
  if (stylesBoxSize) {
    int frameW = GetSystemMetrics(SM_CXFRAME), frameH = GetSystemMetrics(SM_CYFRAME);
    p.StylesW = 2 * frameW + 18 * tm.tmAveCharWidth + p.ScrollW;
    p.StylesH = GetSystemMetrics(SM_CYCAPTION) + 2 * frameH + 4 * (tm.tmHeight + tm.tmExternalLeading);
  }
  p.StylesBox = {short(client.right - p.StylesW - p.ScrollW + 2), short(rulerH - 1), short(p.StylesW),
                 short(p.StylesH)};
  // Facing pages halve the view last, after everything was derived from
  // the full width.
  if (facing) p.LayoutView.width = short(p.LayoutView.width / 2);
}

BOOL CreateStatusPanes(HWND frame, HINSTANCE instance, HFONT symbolFont) {
  if (!RegisterStatusPaneClasses(instance)) return FALSE;
  // Must be set before the layout is computed, which measures the arrow glyph in this font.
  StatusPanes.SymbolFont = symbolFont;
  ComputePaneLayout(frame, false, false);
  StatusPanes.StatusLine = CreatePane(kStrStatusClass, WS_BORDER, kPaneStatusLine, frame, instance);
  StatusPanes.PageNumber = CreatePane(kStrPageClass, WS_BORDER, kPanePageNumber, frame, instance);
  StatusPanes.NextArrow = CreatePane(kStrPageClass, 0, kPaneNextPage, frame, instance);
  StatusPanes.PreviousArrow = CreatePane(kStrPageClass, 0, kPanePreviousPage, frame, instance);
  StatusPanes.StyleName = CreatePane(kStrPageClass, WS_BORDER, kPaneStyleName, frame, instance);
  // If one pane is missing the whole set is given up, so callers never see a partial one.
  if (!StatusPanes.StatusLine || !StatusPanes.PageNumber || !StatusPanes.NextArrow || !StatusPanes.PreviousArrow || !StatusPanes.StyleName) {
    DestroyStatusPanes();
    return FALSE;
  }
  HDC dc = GetDC(StatusPanes.StatusLine);
  char text[16];
  LoadResString(kStrColumn, text, sizeof text);
  // Stores where the label ends: a label 50 pixels wide gives 45 + 50 = 95 for the column.
  SetWindowWord(StatusPanes.StatusLine, kStatusWordColumnX, WORD(TextWidth(dc, text) + kStatusColumnX));
  LoadResString(kStrLine, text, sizeof text);
  SetWindowWord(StatusPanes.StatusLine, kStatusWordLineX, WORD(TextWidth(dc, text) + kStatusLineX));
  ReleaseDC(StatusPanes.StatusLine, dc);
  MoveStatusPanes();
  // The caret's line and column indicator writes to it.
  View.StatusBar = StatusPanes.StatusLine;
  ShowWindow(StatusPanes.StatusLine, StatusShown() ? SW_SHOWNA : SW_HIDE);
  for (HWND h : {StatusPanes.PageNumber, StatusPanes.NextArrow, StatusPanes.PreviousArrow, StatusPanes.StyleName}) ShowWindow(h, SW_SHOWNA);
  return TRUE;
}

// Compares with what PaintPagePane last drew, so moving the caret within one page and style
// repaints nothing. The style is compared by handle; an edit that keeps the handle needs
// UpdatePagePanes.
void FollowCaretInPanes() {
  if (StatusPanes.PageNumber && StatusPanes.PaintedPage != Shown.ShownPage)
    InvalidateRect(StatusPanes.PageNumber, nullptr, TRUE);
  if (StatusPanes.StyleName && StatusPanes.PaintedStyle != Selection.ShownStyle)
    InvalidateRect(StatusPanes.StyleName, nullptr, TRUE);
}

void MoveStatusPanes() {
  Place(StatusPanes.StatusLine, PaneLayout.StatusLine);
  Place(StatusPanes.StyleName, PaneLayout.StyleName);
  Place(StatusPanes.PageNumber, PaneLayout.PageNumber);
  Place(StatusPanes.NextArrow, PaneLayout.NextArrow);
  Place(StatusPanes.PreviousArrow, PaneLayout.PreviousArrow);
}

void DestroyStatusPanes() {
  // Both links in View are cleared only if they still point here, so a status bar or hook set by
  // someone else survives.
  if (View.StatusBar == StatusPanes.StatusLine) View.StatusBar = 0;
  if (View.CaretPanesHook == FollowCaretInPanes) View.CaretPanesHook = nullptr;
  // The frame's own children go with the frame.
  for (HWND* h : {&StatusPanes.StatusLine, &StatusPanes.PageNumber, &StatusPanes.NextArrow, &StatusPanes.PreviousArrow, &StatusPanes.StyleName}) {
    if (*h && StatusPanes.OwnWindows) DestroyWindow(*h);
    *h = 0;
  }
  StatusPanes.OwnWindows = false;
}

// The flags can be combined. Backgrounds are erased with the repaint, so a shorter text leaves no
// remains of the longer one.
void InvalidateStatusBar(WORD flags) {
  HWND s = StatusPanes.StatusLine;
  if (!s) return;
  RECT client;
  GetClientRect(s, &client);
  if (flags & kStatusDirectory) {
    RECT r{kStatusDirectoryX, 0, client.right, client.bottom};
    InvalidateRect(s, &r, TRUE);
  }
  if (flags & kStatusCaps) {
    RECT r{kStatusCapsX, 0, kStatusDirectoryX, client.bottom};
    InvalidateRect(s, &r, TRUE);
  }
  if ((flags & kStatusTypingMode) && StatusShown()) {
    // Reaches as far as the line field, so the column field is repainted with the typing mode.
    RECT r{kStatusTypingX, 0, kStatusLineX, client.bottom};
    InvalidateRect(s, &r, TRUE);
  } else if ((flags & kStatusTypingMode) && StatusPanes.IconBarShown) {
    // The strip at the icon bar's foot shows the typing mode instead.
    if (HWND bar = GetDlgItem(GetParent(s), kChildIconBar)) {
      // The strip is one row high and ends where the bottom row begins: with that row at 463 and a
      // height of 17, it covers 446 to 463.
      RECT r{0, PaneLayout.StyleName.y - PaneLayout.RowH, 31, PaneLayout.StyleName.y};
      InvalidateRect(bar, &r, TRUE);
    }
  }
}

void UpdatePagePanes() {
  for (HWND h : {StatusPanes.PageNumber, StatusPanes.StyleName})
    if (h) InvalidateRect(h, nullptr, TRUE);
}

LRESULT STATPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    PaintStatusLine(hwnd, dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT HAVROPAGENOPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    PaintPagePane(hwnd, dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  // The child id tells ClickBottomRow which pane was hit, and the second argument whether it was a
  // double click.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    ClickBottomRow(WORD(GetDlgCtrlID(hwnd)), message == WM_LBUTTONDBLCLK);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
