// EDIT: a text field, single-line or multi-line (CR LF between lines),
// with a selection, a limit, the modify flag, one level of undo and the
// clipboard commands.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "user/dialog_records.h"

namespace {

// EM_LIMITTEXT with 0 also goes back to this value.
constexpr std::size_t kDefaultLimit = 30000;

// All positions are byte offsets into text, and a CR LF counts as two. selStart is the fixed end
// of the selection and may lie after selEnd, so code that needs them in order goes through Lo and
// Hi.
struct EditState {
  std::string text;
  std::size_t selStart = 0, selEnd = 0;  // selEnd is where the caret is
  std::size_t limit = kDefaultLimit;
  bool modified = false;
  // Says whether the undo fields below hold anything usable; clearing it leaves undoText in place
  // but out of reach.
  bool canUndo = false;
  // A copy of the whole text before the last change, with the selection it had then.
  std::string undoText;
  std::size_t undoStart = 0, undoEnd = 0;
  HFONT font = 0;
  // Paint shows the selection and the caret only while this is set.
  bool focus = false;
  int scrollX = 0;            // pixels of the lines scrolled off to the left
  std::size_t topLine = 0;    // first line shown of a multi-line field
};

// Entries are made on first use and erased at WM_NCDESTROY. A map keeps references to an entry
// valid while other fields come and go, which the methods holding an EditState& rely on.
std::map<HWND, EditState> g_edits;

EditState& StateOf(HWND h) { return g_edits[h]; }
DWORD StyleOf(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }

void Notify(HWND h, WORD code) {
  // SendMessage returns only after the parent has handled the notice, so the parent may already
  // read or change the field in between.
  if (HWND parent = GetParent(h)) SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), CommandFromControl(h, code));
}

void KeepCaretVisible(HWND h);

void Redraw(HWND h) {
  // Scrolling comes first, because Paint draws from scrollX and topLine. The background needs no
  // erasing, as Paint fills the whole client area itself.
  KeepCaretVisible(h);
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
}

std::size_t Lo(const EditState& e) { return std::min(e.selStart, e.selEnd); }
std::size_t Hi(const EditState& e) { return std::max(e.selStart, e.selEnd); }

// Replaces the selection as typing does: the old text is kept for undo,
// the limit holds (EN_MAXTEXT when it cuts), EN_UPDATE and EN_CHANGE follow.
void Replace(HWND h, std::string insert, bool keepUndo = true) {
  EditState& e = StateOf(h);
  DWORD style = StyleOf(h);
  if (!(style & ES_MULTILINE)) {
    std::erase(insert, '\r');
    std::erase(insert, '\n');
  }
  if (style & ES_UPPERCASE)
    for (char& c : insert) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (style & ES_LOWERCASE)
    for (char& c : insert) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::size_t lo = Lo(e), hi = Hi(e);
  // What the limit leaves once the selection is gone: with 10 bytes of text, 4 of them selected,
  // and a limit of 8, room is 8 - 6 = 2. The inner min keeps the subtraction from wrapping when
  // EM_LIMITTEXT has set a limit below the present length.
  std::size_t room = e.limit - std::min(e.limit, e.text.size() - (hi - lo));
  if (insert.size() > room) {
    insert.resize(room);
    Notify(h, EN_MAXTEXT);
    // Nothing to insert and nothing to delete leaves the undo state and the modify flag alone.
    // With a selection the call goes on, and the selection is deleted even if no new text fits.
    if (insert.empty() && lo == hi) return;
  }
  if (keepUndo) {
    // Must be taken before the text changes. Each call overwrites the last copy, so after typing
    // "abc" an undo takes back only the "c".
    e.undoText = e.text;
    e.undoStart = e.selStart;
    e.undoEnd = e.selEnd;
    e.canUndo = true;
  }
  e.text.replace(lo, hi - lo, insert);
  e.selStart = e.selEnd = lo + insert.size();
  e.modified = true;
  // EN_UPDATE goes out before the new text is drawn and EN_CHANGE after it; both find the new text
  // already in place.
  Notify(h, EN_UPDATE);
  Redraw(h);
  Notify(h, EN_CHANGE);
}

// Where each line starts: lines end at CR LF (a single-line field has none).
std::vector<std::size_t> LineStarts(const std::string& t) {
  // Holds at least the 0, so even an empty text has one line. "ab\r\ncd" gives {0, 4}, and
  // "ab\r\n" also gives {0, 4}, the second line being empty. A lone CR or LF starts no line.
  std::vector<std::size_t> starts{0};
  for (std::size_t p = t.find("\r\n"); p != std::string::npos; p = t.find("\r\n", p + 2)) starts.push_back(p + 2);
  return starts;
}

std::size_t LineOf(const std::vector<std::size_t>& starts, std::size_t at) {
  return std::size_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
}

std::size_t LineEnd(const std::string& t, const std::vector<std::size_t>& starts, std::size_t line) {
  // The 2 leaves out the CR LF before the next line's start; the last line runs to the end of the
  // text.
  return line + 1 < starts.size() ? starts[line + 1] - 2 : t.size();
}

std::string Selected(const EditState& e) { return e.text.substr(Lo(e), Hi(e) - Lo(e)); }

void Copy(HWND h) {
  EditState& e = StateOf(h);
  // A password must not reach the clipboard in clear, and an empty selection leaves the clipboard
  // as it is.
  if (Lo(e) == Hi(e) || (StyleOf(h) & ES_PASSWORD)) return;
  std::string s = Selected(e);
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(s.size() + 1));
  if (!g) return;
  std::memcpy(GlobalLock(g), s.c_str(), s.size() + 1);
  GlobalUnlock(g);
  if (OpenClipboard(h)) {
    EmptyClipboard();
    // Once SetClipboardData succeeds the block belongs to the clipboard and must not be freed
    // here; it is still ours only when that call or OpenClipboard fails.
    if (!SetClipboardData(CF_TEXT, g)) GlobalFree(g);
    CloseClipboard();
  } else {
    GlobalFree(g);
  }
}

void Paste(HWND h) {
  if (!OpenClipboard(h)) return;
  std::string s;
  if (HGLOBAL g = GetClipboardData(CF_TEXT)) {
    const char* p = static_cast<const char*>(GlobalLock(g));
    // The block may lack a terminating zero, so its size bounds the search for one.
    if (p) s.assign(p, strnlen(p, GlobalSize(g)));
    GlobalUnlock(g);
  }
  // Closed before Replace, whose notices run the parent's code while the clipboard would otherwise
  // still be held open.
  CloseClipboard();
  if (!s.empty()) Replace(h, s);
}

int TextWidth(HDC dc, const std::string& s) { return LOWORD(GetTextExtent(dc, s.c_str(), int(s.size()))); }

std::string Shown(HWND h, const std::string& s) {
  // One star for each byte, so offsets into the text also fit the string shown, and widths match
  // what Paint draws.
  return (StyleOf(h) & ES_PASSWORD) ? std::string(s.size(), '*') : s;
}

// A DC of the field with its font selected, for measuring; the font's
// metrics in tm.
class MeasuringDC {
 public:
  explicit MeasuringDC(HWND h) : h_(h), dc_(GetDC(h)) {
    HFONT font = StateOf(h).font;
    // With no font set, the DC keeps its own, just as in Paint, so measured and drawn positions
    // agree.
    old_ = font ? SelectObject(dc_, font) : 0;
    GetTextMetrics(dc_, &tm);
  }
  ~MeasuringDC() {
    // The field's font must be out of the DC before the DC is released.
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(h_, dc_);
  }
  // A copy would release the same DC a second time.
  MeasuringDC(const MeasuringDC&) = delete;
  MeasuringDC& operator=(const MeasuringDC&) = delete;
  HDC dc() const { return dc_; }
  TEXTMETRIC tm{};

 private:
  HWND h_;
  HDC dc_;
  HGDIOBJ old_;
};

// Whole lines the client area shows (at least one).
int RowsShown(const RECT& client, const TEXTMETRIC& tm) {
  // The 1 is the top margin where Paint starts its first line: a client height of 49 with lines of
  // 16 gives 48 / 16 = 3 rows. A partly visible line does not count.
  return tm.tmHeight > 0 ? std::max(1, (int(client.bottom) - 1) / tm.tmHeight) : 1;
}

// The width of the caret's line up to the caret.
int CaretX(HWND h, HDC dc, const std::vector<std::size_t>& starts, std::size_t line) {
  const EditState& e = StateOf(h);
  // The width returned includes neither the left margin nor the scrolling; callers add what they
  // need.
  std::size_t caret = std::min(e.selEnd, e.text.size());
  return TextWidth(dc, Shown(h, e.text.substr(starts[line], caret - starts[line])));
}

// Scrolls so that the caret stays inside the client area: sideways by
// pixels, a multi-line field also by whole lines.
void KeepCaretVisible(HWND h) {
  EditState& e = StateOf(h);
  RECT r;
  GetClientRect(h, &r);
  std::vector<std::size_t> starts = LineStarts(e.text);
  std::size_t line = LineOf(starts, std::min(e.selEnd, e.text.size()));
  MeasuringDC m(h);
  int caretX = CaretX(h, m.dc(), starts, line);
  // The 4 covers the 2-pixel left margin Paint uses and as much on the right.
  int width = std::max(1, int(r.right) - 4);
  // Going left, the view jumps so that the caret stands a third of the way in and some text before
  // it shows: caretX 50 with width 90 gives scrollX 20. Going right, it moves just far enough:
  // caretX 250 gives 160.
  if (caretX < e.scrollX) e.scrollX = std::max(0, caretX - width / 3);
  else if (caretX > e.scrollX + width) e.scrollX = caretX - width;
  if (!(StyleOf(h) & ES_MULTILINE)) return;
  std::size_t rows = std::size_t(RowsShown(r, m.tm));
  // The text may have lost lines since the last scroll, so topLine is first brought back to a line
  // that exists.
  e.topLine = std::min(e.topLine, starts.size() - 1);
  if (line < e.topLine) e.topLine = line;
  else if (line >= e.topLine + rows) e.topLine = line - rows + 1;
}

void Paint(HWND h) {
  EditState& e = StateOf(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  HGDIOBJ oldFont = e.font ? SelectObject(dc, e.font) : 0;
  HBRUSH back = ControlColors(h, dc, CTLCOLOR_EDIT);
  FillRect(dc, &r, back);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  COLORREF text = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  SetBkMode(dc, TRANSPARENT);
  // Lines of a multi-line field end at CR LF; a single line is one.
  bool multi = StyleOf(h) & ES_MULTILINE;
  std::vector<std::size_t> starts = LineStarts(e.text);
  std::size_t start = starts[std::min(e.topLine, starts.size() - 1)];
  int y = 1;
  // The test is <= because an empty last line starts exactly at the end of the text and still
  // needs its caret drawn.
  while (start <= e.text.size() && y < r.bottom) {
    std::size_t end = multi ? e.text.find("\r\n", start) : std::string::npos;
    if (end == std::string::npos) end = e.text.size();
    std::string line = Shown(h, e.text.substr(start, end - start));
    int x = 2 - e.scrollX;
    // The selection is drawn in the highlight colours.
    std::size_t lo = std::clamp(Lo(e), start, end) - start, hi = std::clamp(Hi(e), start, end) - start;
    // The whole line is drawn in the normal colour first; the selected part is then painted over
    // it at its measured place.
    SetTextColor(dc, text);
    TextOut(dc, x, y, line.c_str(), int(line.size()));
    if (e.focus && hi > lo) {
      int x0 = x + TextWidth(dc, line.substr(0, lo)), x1 = x + TextWidth(dc, line.substr(0, hi));
      RECT sel{x0, y, x1, y + tm.tmHeight};
      HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &sel, hb);
      DeleteObject(hb);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      std::string part = line.substr(lo, hi - lo);
      TextOut(dc, x0, y, part.c_str(), int(part.size()));
    }
    // The caret is a bar one pixel wide drawn with the text, shown only while nothing is selected.
    // Offsets from the line's start up to and including its end belong to this line, so a caret
    // after the last letter stays on it.
    if (e.focus && e.selEnd >= start && e.selEnd <= end && Lo(e) == Hi(e)) {
      int cx = x + TextWidth(dc, line.substr(0, e.selEnd - start));
      RECT caret{cx, y, cx + 1, y + tm.tmHeight};
      HBRUSH cb = CreateSolidBrush(text);
      FillRect(dc, &caret, cb);
      DeleteObject(cb);
    }
    y += tm.tmHeight;
    // Ends the loop after the last line; otherwise the next start skips the CR LF. For "ab\r\n"
    // the second pass begins at 4, the text's size, and draws the empty line.
    if (end == e.text.size()) break;
    start = end + 2;
  }
  // The field's font is taken out before EndPaint gives up the DC.
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(h, &ps);
}

// The position on a line nearest to x (text coordinates, margin included).
std::size_t PositionInLine(HWND h, HDC dc, const std::vector<std::size_t>& starts, std::size_t lineNo, int x) {
  EditState& e = StateOf(h);
  std::size_t start = starts[lineNo];
  std::string line = Shown(h, e.text.substr(start, LineEnd(e.text, starts, lineNo) - start));
  std::size_t pos = 0;
  // A character is passed once x lies beyond its middle. With letters 8 pixels wide the first
  // middle is at 2 + 8 - 4 = 6, so x = 5 gives position 0 and x = 7 gives position 1. An x past
  // the line stops at its end, before the CR LF.
  while (pos < line.size() && 2 + TextWidth(dc, line.substr(0, pos + 1)) - TextWidth(dc, line.substr(pos, 1)) / 2 < x)
    ++pos;
  return start + pos;
}

// The position a point of the client area falls on.
std::size_t PositionAt(HWND h, POINT pt) {
  EditState& e = StateOf(h);
  MeasuringDC m(h);
  bool multi = StyleOf(h) & ES_MULTILINE;
  std::vector<std::size_t> starts = LineStarts(e.text);
  // A drag can leave the client area: a point above it counts as the top line shown, and one below
  // the text is cut to the last line on the next step.
  std::size_t lineNo = multi && m.tm.tmHeight ? e.topLine + std::size_t(std::max(0, (pt.y - 1) / m.tm.tmHeight)) : 0;
  lineNo = std::min(lineNo, starts.size() - 1);
  // Adding scrollX turns the window's x into the text's x that PositionInLine expects.
  return PositionInLine(h, m.dc(), starts, lineNo, pt.x + e.scrollX);
}

// Up and Down (by a line or a page) keep the caret's x as far as the
// line it lands on allows.
std::size_t PositionLinesAway(HWND h, long delta, bool byPage) {
  EditState& e = StateOf(h);
  RECT r;
  GetClientRect(h, &r);
  MeasuringDC m(h);
  std::vector<std::size_t> starts = LineStarts(e.text);
  std::size_t line = LineOf(starts, std::min(e.selEnd, e.text.size()));
  // The 2 is the margin that PositionInLine counts in. x is measured afresh from the present line
  // at each move, so crossing a short line brings the caret left for good.
  int x = 2 + CaretX(h, m.dc(), starts, line);
  if (byPage) delta *= RowsShown(r, m.tm);
  long target = std::clamp(long(line) + delta, 0L, long(starts.size()) - 1);
  return PositionInLine(h, m.dc(), starts, std::size_t(target), x);
}

void MoveCaret(HWND h, std::size_t to, bool extend) {
  EditState& e = StateOf(h);
  // Callers may pass a position past the end, as VK_RIGHT does with selEnd + 1; it is cut here.
  // When extending, selStart stays put as the other end of the selection.
  e.selEnd = std::min(to, e.text.size());
  if (!extend) e.selStart = e.selEnd;
  Redraw(h);
}

LRESULT OnCreate(HWND h, const CREATESTRUCT* cs) {
  EditState& e = StateOf(h);
  e.text = cs && cs->lpszName ? cs->lpszName : "";
  if (!(StyleOf(h) & ES_MULTILINE)) {
    // A single-line field keeps no line breaks however its text arrives; OnSetText and Replace
    // filter in the same way.
    std::erase(e.text, '\r');
    std::erase(e.text, '\n');
  }
  return 0;
}

LRESULT OnSetText(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState& e = StateOf(h);
  e.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
  if (!(StyleOf(h) & ES_MULTILINE)) {
    std::erase(e.text, '\r');
    std::erase(e.text, '\n');
  }
  if (e.text.size() > e.limit) e.text.resize(e.limit);
  e.selStart = e.selEnd = 0;
  e.modified = false;
  // The saved text belongs to the contents just replaced, so undo cannot bring back what was there
  // before WM_SETTEXT.
  e.canUndo = false;
  // Passes on the stored text, after the filtering and the cut, rather than the caller's string.
  DefWindowProc(h, msg, wParam, LPARAM(e.text.c_str()));
  Notify(h, EN_UPDATE);
  Redraw(h);
  Notify(h, EN_CHANGE);
  return TRUE;
}

LRESULT OnGetText(HWND h, WPARAM wParam, LPARAM lParam) {
  EditState& e = StateOf(h);
  auto* buf = reinterpret_cast<char*>(lParam);
  // A size of 0 must stop here, as wParam - 1 would wrap round to a huge count.
  if (!buf || wParam == 0) return 0;
  // The size includes the terminating zero, the result does not: with wParam 5, "abcdefgh" is
  // copied as "abcd" and 4 is returned.
  std::size_t n = std::min<std::size_t>(e.text.size(), wParam - 1u);
  std::memcpy(buf, e.text.data(), n);
  buf[n] = '\0';
  return LRESULT(n);
}

LRESULT OnSetSelection(HWND h, LPARAM lParam) {
  EditState& e = StateOf(h);
  std::size_t a = LOWORD(LPARAM_LONG(lParam)), b = HIWORD(LPARAM_LONG(lParam));
  // The two ends may come in either order; the caret ends up at the higher one.
  if (b < a) std::swap(a, b);
  e.selStart = std::min(a, e.text.size());
  e.selEnd = std::min(b, e.text.size());
  Redraw(h);
  return TRUE;
}

LRESULT OnUndo(HWND h) {
  EditState& e = StateOf(h);
  if (!e.canUndo) return FALSE;
  // Undo undoes itself: the text now becomes the next undo.
  std::swap(e.text, e.undoText);
  std::swap(e.selStart, e.undoStart);
  std::swap(e.selEnd, e.undoEnd);
  // The swapped positions are held within the text they now belong to.
  e.selStart = std::min(e.selStart, e.text.size());
  e.selEnd = std::min(e.selEnd, e.text.size());
  e.modified = true;
  Notify(h, EN_UPDATE);
  Redraw(h);
  Notify(h, EN_CHANGE);
  return TRUE;
}

// EM_GETLINECOUNT, EM_LINEINDEX, EM_LINEFROMCHAR, EM_LINELENGTH, EM_GETLINE.
LRESULT OnLineQuery(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case EM_GETLINECOUNT:
      return LRESULT(LineStarts(StateOf(h).text).size());
    case EM_LINEINDEX: {
      // -1 (0xFFFF in the 16-bit wParam) is the caret's line.
      EditState& e = StateOf(h);
      std::vector<std::size_t> starts = LineStarts(e.text);
      // A line number past the end is answered with -1 by the return below, while EM_GETLINE
      // answers 0 for it.
      std::size_t line = wParam == 0xFFFF ? LineOf(starts, e.selEnd) : wParam;
      return line < starts.size() ? LRESULT(starts[line]) : LRESULT(-1);
    }
    case EM_LINEFROMCHAR: {
      EditState& e = StateOf(h);
      // Here 0xFFFF means the line where the selection starts, not the caret's line as in
      // EM_LINEINDEX. Other positions are cut to the end of the text.
      std::size_t at = wParam == 0xFFFF ? Lo(e) : std::min<std::size_t>(wParam, e.text.size());
      return LRESULT(LineOf(LineStarts(e.text), at));
    }
    case EM_LINELENGTH: {
      EditState& e = StateOf(h);
      std::vector<std::size_t> starts = LineStarts(e.text);
      std::size_t at = wParam == 0xFFFF ? Lo(e) : std::min<std::size_t>(wParam, e.text.size());
      std::size_t line = LineOf(starts, at);
      // The length is without the CR LF, so an empty line gives 0.
      return LRESULT(LineEnd(e.text, starts, line) - starts[line]);
    }
    default: {  // EM_GETLINE
      // The buffer's first WORD gives its size; the line is copied without
      // a terminating zero.
      EditState& e = StateOf(h);
      auto* buf = reinterpret_cast<char*>(lParam);
      if (!buf) return 0;
      WORD size = 0;
      // The size must be read before the line is copied over it. memcpy also works when the
      // caller's buffer is not aligned for a WORD.
      std::memcpy(&size, buf, sizeof size);
      std::vector<std::size_t> starts = LineStarts(e.text);
      if (wParam >= starts.size()) return 0;
      std::size_t from = starts[wParam];
      std::size_t n = std::min<std::size_t>(LineEnd(e.text, starts, wParam) - from, size);
      std::memcpy(buf, e.text.data() + from, n);
      return LRESULT(n);
    }
  }
}

// WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR; a read-only field only copies.
LRESULT OnClipboardCommand(HWND h, UINT msg) {
  switch (msg) {
    case WM_CUT:
      if (StyleOf(h) & ES_READONLY) return 0;
      Copy(h);
      if (Lo(StateOf(h)) != Hi(StateOf(h))) Replace(h, "");
      return 0;
    case WM_COPY:
      Copy(h);
      return 0;
    case WM_PASTE:
      if (!(StyleOf(h) & ES_READONLY)) Paste(h);
      return 0;
    default:  // WM_CLEAR
      if (!(StyleOf(h) & ES_READONLY) && Lo(StateOf(h)) != Hi(StateOf(h))) Replace(h, "");
      return 0;
  }
}

LRESULT OnChar(HWND h, WPARAM wParam) {
  if (StyleOf(h) & ES_READONLY) return 0;
  BYTE ch = BYTE(wParam);
  EditState& e = StateOf(h);
  if (ch == VK_BACK) {
    if (Lo(e) == Hi(e) && Lo(e) > 0) {
      // A line break goes as a whole: at the start of a line Backspace selects both CR and LF,
      // since half a pair would no longer count as a break.
      std::size_t back = (Lo(e) >= 2 && e.text.compare(Lo(e) - 2, 2, "\r\n") == 0) ? 2 : 1;
      e.selStart = Lo(e) - back;
      e.selEnd = Hi(e);
    }
    if (Lo(e) != Hi(e)) Replace(h, "");
  } else if (ch == '\r' && (StyleOf(h) & ES_MULTILINE)) {
    // Enter inserts the pair that LineStarts looks for. In a single-line field it does nothing, as
    // control characters below 0x20 match no branch.
    Replace(h, "\r\n");
  } else if (ch >= 0x20) {
    Replace(h, std::string(1, char(ch)));
  }
  return 0;
}

// The caret keys (Shift extends the selection), Delete, and the Shift and
// Ctrl forms of Delete and Insert for the clipboard.
LRESULT OnKeyDown(HWND h, WPARAM wParam) {
  EditState& e = StateOf(h);
  bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  switch (wParam) {
    case VK_LEFT: MoveCaret(h, e.selEnd > 0 ? e.selEnd - 1 : 0, shift); break;
    case VK_RIGHT: MoveCaret(h, e.selEnd + 1, shift); break;
    case VK_HOME: MoveCaret(h, 0, shift); break;
    case VK_END: MoveCaret(h, e.text.size(), shift); break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
      if (!(StyleOf(h) & ES_MULTILINE)) break;
      // The step is one line up or down; for the page keys PositionLinesAway multiplies it by the
      // rows shown.
      MoveCaret(h, PositionLinesAway(h, (wParam == VK_UP || wParam == VK_PRIOR) ? -1 : 1,
                                     wParam == VK_PRIOR || wParam == VK_NEXT), shift);
      break;
    case VK_DELETE:
      if (StyleOf(h) & ES_READONLY) break;
      if (shift) {
        // Sent as a message rather than called, so a window procedure put in front of this one
        // sees the cut as well.
        SendMessage(h, WM_CUT, 0, 0);
        break;
      }
      // With nothing selected, the character after the caret is selected first, or both halves of
      // a CR LF, and then deleted like any selection.
      if (Lo(e) == Hi(e) && Hi(e) < e.text.size()) {
        std::size_t at = Lo(e);
        e.selStart = at;
        e.selEnd = at + ((e.text.compare(at, 2, "\r\n") == 0) ? 2 : 1);
      }
      if (Lo(e) != Hi(e)) Replace(h, "");
      break;
    case VK_INSERT:
      if (shift) SendMessage(h, WM_PASTE, 0, 0);
      if (GetKeyState(VK_CONTROL) & 0x8000) SendMessage(h, WM_COPY, 0, 0);
      break;
    default: break;
  }
  return 0;
}

// WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP: a press places the caret
// (Shift extends) and a drag with the capture extends the selection.
LRESULT OnMouse(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      SetFocus(h);
      // With the capture the moves and the release still arrive when the mouse leaves the field,
      // and WM_MOUSEMOVE takes holding it as the sign of a drag.
      SetCapture(h);
      MoveCaret(h, PositionAt(h, MAKEPOINT(lParam)), (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == h) MoveCaret(h, PositionAt(h, MAKEPOINT(lParam)), true);
      return 0;
    default:  // WM_LBUTTONUP
      if (GetCapture() == h) ReleaseCapture();
      return 0;
  }
}

LRESULT OnFocusChange(HWND h, bool gained) {
  // Set before the redraw, since Paint decides from it whether to show the caret and the
  // selection.
  StateOf(h).focus = gained;
  Redraw(h);
  Notify(h, gained ? EN_SETFOCUS : EN_KILLFOCUS);
  return 0;
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate(h, reinterpret_cast<CREATESTRUCT*>(lParam));
    case WM_NCDESTROY:
      // Done at the last message of the window's life; a later StateOf for the same handle would
      // start an empty entry.
      g_edits.erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE: {
      // IsDialogMessage reads these: arrows and letters go to the field, while Tab, Enter and
      // Escape still serve the dialog. A multi-line field takes those keys too.
      UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      return (StyleOf(h) & ES_MULTILINE) ? code | DLGC_WANTALLKEYS : code;
    }
    case WM_SETTEXT:
      return OnSetText(h, msg, wParam, lParam);
    case WM_GETTEXT:
      return OnGetText(h, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return LRESULT(StateOf(h).text.size());
    case WM_SETFONT:
      // Only the handle is kept, and the field never deletes it, so the font has to outlive its
      // use here.
      StateOf(h).font = wParam;
      if (lParam) Redraw(h);
      return 0;
    case WM_GETFONT:
      return StateOf(h).font;
    case EM_GETSEL: {
      EditState& e = StateOf(h);
      // The start goes in the low word and the end in the high word, in order whichever way the
      // selection was made.
      return LRESULT(MAKELONG(WORD(Lo(e)), WORD(Hi(e))));
    }
    case EM_SETSEL:
      return OnSetSelection(h, lParam);
    case EM_REPLACESEL:
      Replace(h, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
      return 0;
    case EM_LIMITTEXT:
      // Text already longer than the new limit is not cut; the limit counts at the next insertion
      // or WM_SETTEXT.
      StateOf(h).limit = wParam ? wParam : kDefaultLimit;
      return 0;
    case EM_GETMODIFY:
      return StateOf(h).modified;
    case EM_SETMODIFY:
      StateOf(h).modified = wParam != 0;
      return 0;
    case EM_CANUNDO:
      return StateOf(h).canUndo;
    case EM_EMPTYUNDOBUFFER:
      StateOf(h).canUndo = false;
      return 0;
    case EM_UNDO:
    case WM_UNDO:
      return OnUndo(h);
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINEFROMCHAR:
    case EM_LINELENGTH:
    case EM_GETLINE:
      return OnLineQuery(h, msg, wParam, lParam);
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      return OnClipboardCommand(h, msg);
    case WM_CHAR:
      return OnChar(h, wParam);
    case WM_KEYDOWN:
      return OnKeyDown(h, wParam);
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      return OnMouse(h, msg, wParam, lParam);
    case WM_SETFOCUS:
      return OnFocusChange(h, true);
    case WM_KILLFOCUS:
      return OnFocusChange(h, false);
    case WM_PAINT:
      Paint(h);
      return 0;
    case WM_ERASEBKGND:
      // Nonzero says the background is dealt with; Paint fills it together with the text, which
      // avoids a flash of empty field.
      return 1;
    case WM_ENABLE:
      // The text colour depends on whether the window is enabled, so the change has to be drawn.
      Redraw(h);
      return 0;
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterEditClass() {
  WNDCLASS wc{};
  // Returns when the class already exists, so calling this again does no harm.
  if (GetClassInfo(0, "edit", &wc)) return;
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = EditProc;
  wc.lpszClassName = "edit";
  RegisterClass(&wc);
}
