// LISTBOX: a list of texts (or of owner-drawn items), sorted or in the
// order given, with one selection or many.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "user/dialog_records.h"

namespace {

// A window procedure for the list box class, with the state of each list kept in g_lists under its
// window handle. ListProc hands messages to handlers that change the items, selection, caret or
// top index and then call Redraw, which sets the scroll bar and repaints through WM_PAINT and
// DrawItems. Geometry rests on HeightOf, which knows fixed and measured heights, and on the top
// index, from which ItemRect and IndexAt count. User actions notify the parent, while selection
// messages from a program do not. Owner-drawn lists ask the parent to measure, compare and draw
// their items.
struct ListItem {
  std::string text;
  DWORD data = 0;
  bool selected = false;
  int height = 0;  // measured, in an LBS_OWNERDRAWVARIABLE list
};

// One list's state, made with these defaults when a message first looks it up and erased on
// WM_NCDESTROY. Indexes count from 0, and cur is -1 when there is none.
struct ListState {
  std::vector<ListItem> items;
  int cur = -1;  // the selection of a single-selection list; the caret of a multiple one
  int top = 0;
  // 0 means no height was set, and ItemHeight then measures the font. A value above 0 wins over
  // the font, even after WM_SETFONT.
  int itemHeight = 0;
  HFONT font = 0;
  bool focus = false;
  int anchor = -1;  // where an extended selection's range starts
  bool addMode = false;  // Shift+F8: the keys move the caret and leave the selection
  // LBS_USETABSTOPS, in dialog units: one stop repeated, or these stops.
  std::vector<int> tabs{32};
  // True makes the first stop an interval; false makes the stops single positions. NextTabStop
  // reads tabs.front(), so tabs must not become empty.
  bool tabsRepeat = true;
};

std::map<HWND, ListState> g_lists;

// The style is read from the window each time and not cached, so a change of style bits counts
// from the next message on.
DWORD StyleOf(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }
// True for extended lists as well, so code that treats them differently has to test Extended
// first.
bool Multi(HWND h) { return StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
bool Extended(HWND h) { return StyleOf(h) & LBS_EXTENDEDSEL; }

// An extended selection: the item alone, or with Shift the range from the
// anchor, or with Ctrl the item toggled (and the anchor moved to it).
void SelectExtended(HWND h, int i, bool shift, bool ctrl) {
  // The index must be valid, for it is used unchecked. Callers do the redraw and the notification.
  ListState& s = g_lists[h];
  if (ctrl && !shift) {
    s.items[std::size_t(i)].selected = !s.items[std::size_t(i)].selected;
    s.anchor = i;
  } else {
    // A plain click, or Shift with no anchor yet, starts a new range at the item itself; Shift
    // alone leaves the anchor, so the range can grow and shrink around it.
    if (!shift || s.anchor < 0) s.anchor = i;
    // With the anchor at 5 and Shift on item 2, items 2 to 5 are selected and the rest cleared.
    // With Ctrl as well, items outside the range keep their state.
    int lo = std::min(s.anchor, i), hi = std::max(s.anchor, i);
    for (int k = 0; k < int(s.items.size()); ++k)
      if (!ctrl || (k >= lo && k <= hi)) s.items[std::size_t(k)].selected = k >= lo && k <= hi;
  }
  s.cur = i;
}
bool OwnerDrawn(HWND h) { return StyleOf(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
bool Variable(HWND h) { return StyleOf(h) & LBS_OWNERDRAWVARIABLE; }
// Without strings the item is just the 32-bit value the program gave, and its text stays empty.
bool HasStrings(HWND h) { return !OwnerDrawn(h) || (StyleOf(h) & LBS_HASSTRINGS); }

void Notify(HWND h, WORD code) {
  // Running out of space is reported even to a parent that did not ask for notifications.
  if (!(StyleOf(h) & LBS_NOTIFY) && code != LBN_ERRSPACE) return;
  if (HWND parent = GetParent(h)) SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), CommandFromControl(h, code));
}

void SyncScrollBar(HWND h);

void Redraw(HWND h) {
  // The scroll bar is brought up to date even under LBS_NOREDRAW, which holds back just the
  // painting.
  SyncScrollBar(h);
  if (StyleOf(h) & LBS_NOREDRAW) return;
  // No erase is asked for, since DrawItems fills the whole client area itself. UpdateWindow then
  // paints at once rather than when the queue runs empty.
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
}

// Texts compare without regard to case, as the lists of the system sort.
int Compare(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // characters above 127 would be where char is signed.
    int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  // When one text begins the other the shorter sorts first: "Ab" against "abc" gives -1.
  return int(a.size()) - int(b.size());
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // An empty prefix matches any text.
  return text.size() >= prefix.size() && Compare(text.substr(0, prefix.size()), prefix) == 0;
}

int ItemHeight(HWND h) {
  ListState& s = g_lists[h];
  if (s.itemHeight > 0) return s.itemHeight;
  HDC dc = GetDC(h);
  // The list's font is selected for measuring and the old one put back before the DC is released.
  HGDIOBJ old = s.font ? SelectObject(dc, s.font) : 0;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  // At least 1, because Visible divides by this height.
  return std::max<int>(1, tm.tmHeight);
}

int HeightOf(HWND h, int i) {
  // 0 until the owner has measured the item, which Insert does just after adding it.
  if (Variable(h)) return g_lists[h].items[std::size_t(i)].height;
  return ItemHeight(h);
}

int ClientHeight(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return r.bottom;
}

// How many items from the top one fit whole (at least one).
int Visible(HWND h) {
  // A client area 100 high with items of 16 shows 100 / 16 = 6 whole items. Even an area lower
  // than one item counts as 1, so that paging still moves.
  if (!Variable(h)) return std::max(1, ClientHeight(h) / ItemHeight(h));
  ListState& s = g_lists[h];
  int y = 0, n = 0;
  for (int i = s.top; i < int(s.items.size()); ++i, ++n) {
    y += HeightOf(h, i);
    // An item that does not fit whole ends the count before it is added: heights 40, 40, 40 in an
    // area of 100 give 2.
    if (y > ClientHeight(h)) break;
  }
  return std::max(1, n);
}

// The greatest top index: the one that shows the last item at the bottom.
int LastTop(HWND h) {
  ListState& s = g_lists[h];
  int n = int(s.items.size());
  if (!Variable(h)) return std::max(0, n - Visible(h));
  // Walks up from the end while whole items still fit. With heights 30, 40, 50 and an area of 100,
  // 50 and 40 fit and 30 does not, so the answer is 1.
  int y = 0, i = n;
  while (i > 0 && y + HeightOf(h, i - 1) <= ClientHeight(h)) y += HeightOf(h, --i);
  // If the last item alone is taller than the area the walk does not start and i is still n; the
  // last item is then the greatest top.
  return std::min(i, std::max(0, n - 1));
}

// An item's rectangle in the client area as the list stands scrolled.
RECT ItemRect(HWND h, int i) {
  ListState& s = g_lists[h];
  RECT client;
  GetClientRect(h, &client);
  int y = 0;
  // One of these two loops runs at most: items below the top add their heights, items above it
  // give a negative y. An item that is scrolled out still gets a rectangle.
  for (int k = s.top; k < i; ++k) y += HeightOf(h, k);
  for (int k = i; k < s.top; ++k) y -= HeightOf(h, k);
  return {0, y, client.right, y + HeightOf(h, i)};
}

void EnsureVisible(HWND h, int i) {
  // Only moves the top index; the caller redraws afterwards.
  ListState& s = g_lists[h];
  if (i < s.top) s.top = i;
  if (Variable(h)) {
    while (s.top < i && ItemRect(h, i).bottom > ClientHeight(h)) ++s.top;
  } else {
    int n = Visible(h);
    // Scrolls just far enough to make the item the last whole one: with top 5, 6 visible and item
    // 12 the new top is 7, showing 7 to 12.
    if (i >= s.top + n) s.top = i - n + 1;
  }
  s.top = std::max(0, s.top);
}

// LBS_USETABSTOPS: a tab moves the pen to the next stop after it.
int NextTabStop(const ListState& s, int pen, int avgWidth, int spaceWidth) {
  if (s.tabsRepeat) {
    // Stops are in quarters of the average character width: the default 32 with a width of 8 gives
    // 32 * 8 / 4 = 64 pixels. The minimum of 1 keeps the division below from being by zero.
    int step = std::max(1, s.tabs.front() * avgWidth / 4);
    // Goes strictly past the pen: with a step of 64, a pen at 64 moves to 128, and so does one at
    // 70.
    return (pen / step + 1) * step;
  }
  // The first listed stop beyond the pen is taken, so the order of the list matters. Past the last
  // stop a tab is as wide as a space.
  for (int units : s.tabs)
    if (units * avgWidth / 4 > pen) return units * avgWidth / 4;
  return pen + spaceWidth;
}

void DrawTabbedText(HDC dc, int x, int y, const std::string& text, const ListState& s, int avg) {
  int space = LOWORD(GetTextExtent(dc, " ", 1));
  // The pen counts from x and not from the window's edge, so tab stops are measured from where the
  // text begins.
  int pen = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = text.find('\t', start);
    // Two tabs in a row give a piece of length 0, which draws nothing, but the second tab still
    // moves the pen on.
    int n = int((tab == std::string::npos ? text.size() : tab) - start);
    TextOut(dc, x + pen, y, text.c_str() + start, n);
    pen += LOWORD(GetTextExtent(dc, text.c_str() + start, n));
    if (tab == std::string::npos) break;
    pen = NextTabStop(s, pen, avg, space);
    start = tab + 1;
  }
}

// The list's own scroll bar shows the top index among the tops possible.
void SyncScrollBar(HWND h) {
  if (!(StyleOf(h) & WS_VSCROLL)) return;
  ListState& s = g_lists[h];
  // With last at 0 the whole list fits and the range becomes 0 to 0.
  int last = LastTop(h);
  BOOL show = !(StyleOf(h) & LBS_NOREDRAW);
  // The range is set without drawing so that the bar is drawn at most once, by the position call.
  SetScrollRange(h, SB_VERT, 0, last, FALSE);
  // The top index may lie beyond the last useful top after LB_SETTOPINDEX, so the position shown
  // is capped.
  SetScrollPos(h, SB_VERT, std::min(s.top, last), show);
}

void ScrollTo(HWND h, int top) {
  ListState& s = g_lists[h];
  // Callers may pass any number, such as a negative top from a page up near the start; the clamp
  // settles it.
  s.top = std::clamp(top, 0, LastTop(h));
  Redraw(h);
}

void DrawItems(HWND h, HDC dc) {
  ListState& s = g_lists[h];
  RECT client;
  GetClientRect(h, &client);
  HGDIOBJ oldFont = s.font ? SelectObject(dc, s.font) : 0;
  HBRUSH back = ControlColors(h, dc, CTLCOLOR_LISTBOX);
  FillRect(dc, &client, back);
  // Read after ControlColors, which works on this DC, and before the loop, which sets other text
  // colours for selected and disabled items.
  COLORREF text = GetTextColor(dc);
  int avg = (StyleOf(h) & LBS_USETABSTOPS) ? FontBaseUnits(s.font).x : 0;  // the tab stops' unit
  for (int i = s.top; i < int(s.items.size()); ++i) {
    RECT r = ItemRect(h, i);
    // An item that begins inside the area is drawn even if its lower part is cut off; the first
    // that begins below it ends the loop.
    if (r.top >= client.bottom) break;
    const ListItem& it = s.items[std::size_t(i)];
    // Lists with many selections keep a flag in each item; a single-selection list has just cur,
    // and its item flags are not used.
    bool selected = Multi(h) ? it.selected : i == s.cur;
    bool caret = s.focus && i == s.cur;
    if (OwnerDrawn(h)) {
      DRAWITEMSTRUCT d{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), UINT(i), ODA_DRAWENTIRE,
                       UINT((selected ? ODS_SELECTED : 0) | (caret ? ODS_FOCUS : 0) |
                            (IsWindowEnabled(h) ? 0 : ODS_DISABLED)),
                       h, dc, r, it.data};
      // The parent draws everything for the item, highlight and focus included, and so the drawing
      // below is skipped.
      SendMessage(GetParent(h), WM_DRAWITEM, WPARAM(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&d));
      continue;
    }
    if (selected) {
      HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &r, hb);
      DeleteObject(hb);
    }
    SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : IsWindowEnabled(h) ? text : GetSysColor(COLOR_GRAYTEXT));
    // Transparent, or the text would paint its own background over the highlight.
    int mode = SetBkMode(dc, TRANSPARENT);
    if (StyleOf(h) & LBS_USETABSTOPS)
      DrawTabbedText(dc, 2, r.top, it.text, s, avg);
    else
      TextOut(dc, 2, r.top, it.text.c_str(), int(it.text.size()));
    SetBkMode(dc, mode);
    if (caret) DrawFocusRect(dc, &r);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// The owner's order of an item of the list and a new one (-1, 0, 1).
int CompareOwnerItems(HWND h, int existing, DWORD newData) {
  // The new item has no index yet, so 0xFFFF stands in its place and the parent has to go by its
  // data.
  COMPAREITEMSTRUCT c{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), h, UINT(existing), g_lists[h].items[std::size_t(existing)].data,
                      UINT(0xFFFF), newData};
  // The answer is taken as a signed 16-bit number, so that 0xFFFF in the low word reads as -1.
  return std::int16_t(LOWORD(LPARAM_LONG(SendMessage(GetParent(h), WM_COMPAREITEM, WPARAM(c.CtlID), reinterpret_cast<LPARAM>(&c)))));
}

int Insert(HWND h, int at, LPARAM lParam) {
  ListState& s = g_lists[h];
  ListItem it;
  if (HasStrings(h)) {
    it.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
  } else {
    it.data = LPARAM_LONG(lParam);
  }
  // Indexes reach the handlers as signed 16-bit numbers; with at most 32767 items the greatest
  // index, 32766, still fits.
  if (s.items.size() >= 0x7FFF) {
    Notify(h, LBN_ERRSPACE);
    return LB_ERRSPACE;
  }
  // -1 from LB_INSERTSTRING, or an index past the end, means append.
  if (at < 0 || at > int(s.items.size())) at = int(s.items.size());
  s.items.insert(s.items.begin() + at, std::move(it));
  // The selection or caret stays on the same item: with cur at 3 an insertion at 3 or before makes
  // it 4. With no selection cur is -1, below any position, and does not change.
  if (s.cur >= at) ++s.cur;
  if (Variable(h)) {
    // Measured once it is in the list, so that the owner can read its text.
    RECT client;
    GetClientRect(h, &client);
    // The font's height is filled in beforehand, so a parent that leaves the field alone gives the
    // item that height.
    MEASUREITEMSTRUCT m{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), UINT(at), UINT(client.right), UINT(ItemHeight(h)),
                        s.items[std::size_t(at)].data};
    SendMessage(GetParent(h), WM_MEASUREITEM, WPARAM(m.CtlID), reinterpret_cast<LPARAM>(&m));
    // The parent may have destroyed the list while measuring, so the window is tested and the
    // state looked up anew instead of using the old reference.
    if (!IsWindow(h)) return LB_ERR;
    ListState& after = g_lists[h];
    // The parent may also have removed items meanwhile, hence the check of the index. Heights are
    // held to 1 to 255, the limits LB_SETITEMHEIGHT has too.
    if (at < int(after.items.size())) after.items[std::size_t(at)].height = std::clamp<int>(int(m.itemHeight), 1, 255);
  }
  Redraw(h);
  return at;
}

int Find(HWND h, int after, LPCSTR text, bool exact) {
  ListState& s = g_lists[h];
  int n = int(s.items.size());
  if (n == 0 || !text) return LB_ERR;
  std::string sought = text;
  // The search starts after the given item and goes round; -1 starts at the top.
  for (int k = 1; k <= n; ++k) {
    // The remainder makes the search go round. With 5 items and after at 3 the order is 4, 0, 1,
    // 2, 3, so the starting item itself is tried last; with -1 it is 0 to 4.
    int i = ((after < 0 ? -1 : after) + k) % n;
    const std::string& t = s.items[std::size_t(i)].text;
    if (exact ? Compare(t, sought) == 0 : StartsWith(t, sought)) return i;
  }
  return LB_ERR;
}

void Select(HWND h, int i, bool notify) {
  ListState& s = g_lists[h];
  if (i < 0 || i >= int(s.items.size())) return;
  // A single-selection list that already has this item does nothing, which also spares the parent
  // a second LBN_SELCHANGE. In a multiple list only the caret moves here, not the item flags.
  if (s.cur == i && !Multi(h)) return;
  s.cur = i;
  EnsureVisible(h, i);
  Redraw(h);
  if (notify) Notify(h, LBN_SELCHANGE);
}

int IndexAt(HWND h, POINT pt) {
  ListState& s = g_lists[h];
  if (pt.y < 0) return -1;
  int y = 0;
  for (int i = s.top; i < int(s.items.size()); ++i) {
    y += HeightOf(h, i);
    // Counts from the top item, so the point is in client coordinates. Below the last item the
    // answer is -1, and an item cut off at the bottom can still be hit.
    if (pt.y < y) return i;
  }
  return -1;
}

// An owner-drawn list of fixed height asks its parent for the height once.
LRESULT OnCreate(HWND h) {
  if (StyleOf(h) & LBS_OWNERDRAWFIXED) {
    // At creation no font has been set yet, so the height offered to the parent is that of the
    // DC's default font. Lists of variable height are measured item by item in Insert instead.
    MEASUREITEMSTRUCT m{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), 0, 0, UINT(ItemHeight(h)), 0};
    SendMessage(GetParent(h), WM_MEASUREITEM, WPARAM(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&m));
    g_lists[h].itemHeight = std::max<int>(1, m.itemHeight);
  }
  return 0;
}

// LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_DIR, LB_RESETCONTENT.
LRESULT OnChangeItems(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case LB_ADDSTRING: {
      ListState& s = g_lists[h];
      int at = int(s.items.size());
      if ((StyleOf(h) & LBS_SORT) && HasStrings(h)) {
        // Passing the items that compare as equal too puts a new text behind its equals, so these
        // stay in the order they were added.
        std::string t = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        at = 0;
        while (at < int(s.items.size()) && Compare(s.items[std::size_t(at)].text, t) <= 0) ++at;
      } else if (StyleOf(h) & LBS_SORT) {
        // The parent stands in for Compare here, called once for each item passed and once for the
        // item that stops the walk.
        at = 0;
        while (at < int(s.items.size()) && CompareOwnerItems(h, at, LPARAM_LONG(lParam)) <= 0) ++at;
      }
      return Insert(h, at, lParam);
    }
    case LB_INSERTSTRING:
      // The position is used as given, even in a list with LBS_SORT.
      return Insert(h, std::int16_t(wParam), lParam);
    case LB_DELETESTRING: {
      ListState& s = g_lists[h];
      int i = std::int16_t(wParam);
      if (i < 0 || i >= int(s.items.size())) return LB_ERR;
      s.items.erase(s.items.begin() + i);
      // Deleting the selected item leaves no selection; deleting one before it moves the index
      // down so that it still names the same item.
      if (s.cur == i) s.cur = -1;
      else if (s.cur > i) --s.cur;
      // Keeps the top on an item that exists, or at 0 when the list is now empty.
      s.top = std::min(s.top, std::max(0, int(s.items.size()) - 1));
      Redraw(h);
      return LRESULT(s.items.size());
    }
    case LB_DIR:
      return AddDirectoryEntries(h, reinterpret_cast<LPCSTR>(lParam), wParam);
    default: {  // LB_RESETCONTENT
      ListState& s = g_lists[h];
      s.items.clear();
      s.cur = -1;
      s.top = 0;
      Redraw(h);
      return 0;
    }
  }
}

// LB_GETTEXT, LB_GETTEXTLEN, LB_GETITEMDATA, LB_SETITEMDATA: one item's text
// (or, without strings, its data) and its data.
LRESULT OnItemContents(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
      ListState& s = g_lists[h];
      int i = std::int16_t(wParam);
      if (i < 0 || i >= int(s.items.size())) return LB_ERR;
      const ListItem& it = s.items[std::size_t(i)];
      if (!HasStrings(h)) {
        // Without strings the item's data is copied out as raw bytes, and the length reported is
        // the size of that value.
        if (msg == LB_GETTEXT && lParam) std::memcpy(reinterpret_cast<void*>(lParam), &it.data, sizeof it.data);
        return sizeof it.data;
      }
      // The terminator is copied but not counted in the answer, so a caller's buffer needs
      // LB_GETTEXTLEN plus one bytes.
      if (msg == LB_GETTEXT && lParam) std::memcpy(reinterpret_cast<char*>(lParam), it.text.c_str(), it.text.size() + 1);
      return LRESULT(it.text.size());
    }
    default: {  // LB_GETITEMDATA, LB_SETITEMDATA
      ListState& s = g_lists[h];
      int i = std::int16_t(wParam);
      if (i < 0 || i >= int(s.items.size())) return LB_ERR;
      if (msg == LB_SETITEMDATA) s.items[std::size_t(i)].data = LPARAM_LONG(lParam);
      return msg == LB_GETITEMDATA ? LRESULT(s.items[std::size_t(i)].data) : 0;
    }
  }
}

// LB_SETCURSEL, LB_GETCURSEL, LB_GETCARETINDEX, LB_SETCARETINDEX: the one
// selection, or the caret of a list with many.
LRESULT OnCurrent(HWND h, UINT msg, WPARAM wParam) {
  switch (msg) {
    case LB_SETCURSEL: {
      ListState& s = g_lists[h];
      if (Multi(h)) return LB_ERR;
      int i = std::int16_t(wParam);
      // An index out of range, -1 above all, is the way to clear the selection; LB_ERR comes back
      // although the clearing worked.
      if (i < 0 || i >= int(s.items.size())) {
        s.cur = -1;
        Redraw(h);
        return LB_ERR;
      }
      // No notification, since the program made the change itself; OnCurrent and LB_SELECTSTRING
      // both work this way.
      Select(h, i, false);
      return i;
    }
    case LB_GETCURSEL:
      return g_lists[h].cur;
    case LB_GETCARETINDEX:
      return g_lists[h].cur;
    default: {  // LB_SETCARETINDEX
      ListState& s = g_lists[h];
      int i = std::int16_t(wParam);
      if (i < 0 || i >= int(s.items.size())) return LB_ERR;
      // In a single-selection list caret and selection are the same, so setting the caret selects
      // the item.
      if (!Multi(h)) {
        Select(h, i, false);
        return 0;
      }
      s.cur = i;
      EnsureVisible(h, i);
      Redraw(h);
      return 0;
    }
  }
}

// LB_SETSEL, LB_GETSEL, LB_GETSELCOUNT, LB_GETSELITEMS: the selection of a
// list with many (LB_GETSEL answers for a single selection too).
LRESULT OnMultipleSelection(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case LB_SETSEL: {
      ListState& s = g_lists[h];
      if (!Multi(h)) return LB_ERR;
      // The index is in lParam here and wParam holds the new state, the other way round from the
      // messages that take their index in wParam.
      int i = std::int16_t(LOWORD(LPARAM_LONG(lParam)));
      // -1 sets or clears all items. The caret stays where it is in either case.
      if (i == -1) {
        for (ListItem& it : s.items) it.selected = wParam != 0;
      } else if (i >= 0 && i < int(s.items.size())) {
        s.items[std::size_t(i)].selected = wParam != 0;
      } else {
        return LB_ERR;
      }
      Redraw(h);
      return 0;
    }
    case LB_GETSEL: {
      ListState& s = g_lists[h];
      int i = std::int16_t(wParam);
      if (i < 0 || i >= int(s.items.size())) return LB_ERR;
      return Multi(h) ? s.items[std::size_t(i)].selected : i == s.cur;
    }
    case LB_GETSELCOUNT: {
      if (!Multi(h)) return LB_ERR;
      ListState& s = g_lists[h];
      return std::count_if(s.items.begin(), s.items.end(), [](const ListItem& it) { return it.selected; });
    }
    default: {  // LB_GETSELITEMS
      if (!Multi(h)) return LB_ERR;
      ListState& s = g_lists[h];
      auto* out = reinterpret_cast<std::int16_t*>(lParam);
      int n = 0;
      // wParam is the room in the caller's array, counted in 16-bit entries; the loop stops when
      // it is full. A null array gives just the count, up to that limit.
      for (int i = 0; i < int(s.items.size()) && n < int(wParam); ++i)
        if (s.items[std::size_t(i)].selected) {
          if (out) out[n] = std::int16_t(i);
          ++n;
        }
      return n;
    }
  }
}

// WM_VSCROLL, LB_GETTOPINDEX, LB_SETTOPINDEX.
LRESULT OnScroll(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VSCROLL: {
      ListState& s = g_lists[h];
      // Counted from the present top, so in a list of variable height a page differs from place to
      // place.
      int page = Visible(h);
      switch (wParam) {
        case SB_LINEUP: ScrollTo(h, s.top - 1); break;
        case SB_LINEDOWN: ScrollTo(h, s.top + 1); break;
        case SB_PAGEUP: ScrollTo(h, s.top - page); break;
        case SB_PAGEDOWN: ScrollTo(h, s.top + page); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: ScrollTo(h, std::int16_t(LOWORD(LPARAM_LONG(lParam)))); break;
        case SB_TOP: ScrollTo(h, 0); break;
        // The item count is past any possible top, and ScrollTo cuts it down to the last one.
        case SB_BOTTOM: ScrollTo(h, int(s.items.size())); break;
        default: break;
      }
      return 0;
    }
    case LB_GETTOPINDEX:
      return g_lists[h].top;
    default: {  // LB_SETTOPINDEX
      ListState& s = g_lists[h];
      int i = std::int16_t(wParam);
      // An empty list accepts 0, which is its top already. Unlike ScrollTo this takes any item as
      // top, so the area below the last item may stay empty.
      if (i < 0 || i >= std::max(1, int(s.items.size()))) return LB_ERR;
      s.top = i;
      Redraw(h);
      return 0;
    }
  }
}

// LB_GETITEMHEIGHT, LB_SETITEMHEIGHT: one item's height in a list of
// variable height, every item's otherwise.
LRESULT OnItemHeight(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListState& s = g_lists[h];
  int i = std::int16_t(wParam);
  // In a list of one height the index is not looked at, because HeightOf ignores it there.
  if (Variable(h) && (i < 0 || i >= int(s.items.size()))) return LB_ERR;
  if (msg == LB_GETITEMHEIGHT) return HeightOf(h, i);
  int height = LOWORD(LPARAM_LONG(lParam));
  if (height < 1 || height > 255) return LB_ERR;
  if (Variable(h))
    s.items[std::size_t(i)].height = height;
  else
    s.itemHeight = height;
  Redraw(h);
  return 0;
}

LRESULT OnSetTabStops(HWND h, WPARAM wParam, LPARAM lParam) {
  ListState& s = g_lists[h];
  if (!(StyleOf(h) & LBS_USETABSTOPS)) return FALSE;
  const auto* stops = reinterpret_cast<const std::int16_t*>(lParam);
  int count = std::int16_t(wParam);
  if (count < 0 || (count > 0 && !stops)) return FALSE;
  // No stops given means a stop every 2 units, half an average character.
  if (count == 0) {
    s.tabs = {2};
  } else {
    std::vector<int> tabs(stops, stops + count);
    // One stop that is not positive refuses the whole call, and the old stops stay, as the new
    // ones are built in a separate vector.
    if (std::any_of(tabs.begin(), tabs.end(), [](int u) { return u <= 0; })) return FALSE;
    s.tabs = std::move(tabs);
  }
  // A single stop is an interval, 20 giving 20, 40, 60 and so on; two or more are used once each.
  s.tabsRepeat = count <= 1;
  Redraw(h);
  return TRUE;
}

LRESULT OnPaint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  DrawItems(h, dc);
  EndPaint(h, &ps);
  return 0;
}

// WM_LBUTTONDOWN, WM_LBUTTONDBLCLK: the item under the mouse is selected
// (extended with Shift and Ctrl, toggled in a multiple list).
LRESULT OnButtonDown(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Focus comes first, so the parent hears LBN_SETFOCUS before the change of selection, and a
  // click below the last item still takes the focus.
  SetFocus(h);
  int i = IndexAt(h, MAKEPOINT(lParam));
  if (i < 0) return 0;
  ListState& s = g_lists[h];
  if (Extended(h)) {
    SelectExtended(h, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0);
    Redraw(h);
    Notify(h, LBN_SELCHANGE);
  } else if (Multi(h)) {
    s.items[std::size_t(i)].selected = !s.items[std::size_t(i)].selected;
    s.cur = i;
    Redraw(h);
    Notify(h, LBN_SELCHANGE);
  } else if (i != s.cur) {
    Select(h, i, true);
  }
  // The second press has already been handled as a selection above; LBN_DBLCLK follows it.
  if (msg == WM_LBUTTONDBLCLK) Notify(h, LBN_DBLCLK);
  return 0;
}

// The caret keys move the caret and, unless Ctrl or the add mode holds it,
// the selection; Space toggles or extends; Shift+F8 is the add mode.
LRESULT OnKeyDown(HWND h, WPARAM wParam) {
  ListState& s = g_lists[h];
  int n = int(s.items.size());
  if (n == 0) return 0;
  int page = Visible(h);
  // With no current item cur is -1: Down goes to 0, and so does Up through its lower bound.
  int to = s.cur;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0, shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (wParam) {
    case VK_UP: to = std::max(0, s.cur - 1); break;
    case VK_DOWN: to = std::min(n - 1, s.cur + 1); break;
    case VK_PRIOR: to = std::max(0, s.cur - page); break;
    case VK_NEXT: to = std::min(n - 1, s.cur + page); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_F8:
      // Shift+F8 turns the add mode on and off: the caret moves alone.
      if (Extended(h) && shift && !ctrl) s.addMode = !s.addMode;
      return 0;
    case VK_SPACE:
      if (Extended(h) && s.cur >= 0) {
        if ((ctrl || s.addMode) && !shift) {
          s.items[std::size_t(s.cur)].selected = !s.items[std::size_t(s.cur)].selected;
          // The toggled item becomes the anchor, as with Ctrl and the mouse, so a following Shift
          // starts its range here.
          s.anchor = s.cur;
        } else {
          SelectExtended(h, s.cur, shift, ctrl || s.addMode);
        }
        Redraw(h);
        Notify(h, LBN_SELCHANGE);
      } else if (Multi(h) && s.cur >= 0) {
        s.items[std::size_t(s.cur)].selected = !s.items[std::size_t(s.cur)].selected;
        Redraw(h);
        Notify(h, LBN_SELCHANGE);
      }
      return 0;
    default: return 0;
  }
  if (to < 0) to = 0;
  if (Extended(h) && (ctrl || s.addMode) && !shift) {
    // Ctrl (or the add mode) moves the caret and leaves the selection.
    s.cur = to;
    EnsureVisible(h, to);
    Redraw(h);
  } else if (Extended(h)) {
    // The arrows select as they move; with Shift they extend from the
    // anchor, keeping the rest too with Ctrl or in the add mode.
    SelectExtended(h, to, shift, shift && (ctrl || s.addMode));
    EnsureVisible(h, to);
    Redraw(h);
    Notify(h, LBN_SELCHANGE);
  } else if (Multi(h)) {
    // In a plain multiple list the keys move only the caret, so no notification goes out; Space is
    // what changes the selection.
    s.cur = to;
    EnsureVisible(h, to);
    Redraw(h);
  } else {
    // At either end of the list the target equals cur, so Select returns without telling the
    // parent.
    Select(h, to, true);
  }
  return 0;
}

// A typed letter selects the next item that starts with it.
LRESULT OnChar(HWND h, WPARAM wParam) {
  // Space and control characters are left out; Space has been dealt with in OnKeyDown already.
  if (wParam <= ' ' || !HasStrings(h)) return 0;
  char key[2] = {char(wParam), 0};
  // The search begins after the current item, so the same letter again steps on: with Apple,
  // Avocado, Bean and Apple current, 'a' finds Avocado and then, going round, Apple.
  int i = Find(h, g_lists[h].cur, key, false);
  if (i >= 0 && !Multi(h)) Select(h, i, true);
  return 0;
}

LRESULT OnFocusChange(HWND h, bool gained) {
  g_lists[h].focus = gained;
  // Painted anew because the focus rectangle appears or goes with the focus; the parent is told
  // afterwards.
  Redraw(h);
  Notify(h, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
  return 0;
}

LRESULT ListProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate(h);
    case WM_NCDESTROY:
      // This has to be the end of the state: a later lookup of the same handle would make a fresh,
      // empty entry.
      g_lists.erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE:
      // Tells a dialog to leave arrow keys and characters to the list instead of using them to
      // move between controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      // Only the handle is kept; the list does not delete the font, so it must outlive its use
      // here.
      g_lists[h].font = wParam;
      if (lParam) Redraw(h);
      return 0;
    case WM_GETFONT:
      return g_lists[h].font;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_DIR:
    case LB_RESETCONTENT:
      return OnChangeItems(h, msg, wParam, lParam);
    case LB_GETCOUNT:
      return LRESULT(g_lists[h].items.size());
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_GETITEMDATA:
    case LB_SETITEMDATA:
      return OnItemContents(h, msg, wParam, lParam);
    case LB_SETCURSEL:
    case LB_GETCURSEL:
    case LB_GETCARETINDEX:
    case LB_SETCARETINDEX:
      return OnCurrent(h, msg, wParam);
    case LB_SETSEL:
    case LB_GETSEL:
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
      return OnMultipleSelection(h, msg, wParam, lParam);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return Find(h, std::int16_t(wParam), reinterpret_cast<LPCSTR>(lParam), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      int i = Find(h, std::int16_t(wParam), reinterpret_cast<LPCSTR>(lParam), false);
      // In a multiple list the index found is returned but nothing is selected.
      if (i >= 0 && !Multi(h)) Select(h, i, false);
      return i;
    }
    case WM_VSCROLL:
    case LB_GETTOPINDEX:
    case LB_SETTOPINDEX:
      return OnScroll(h, msg, wParam, lParam);
    case LB_GETITEMRECT: {
      ListState& s = g_lists[h];
      int i = std::int16_t(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (i < 0 || i >= int(s.items.size()) || !r) return LB_ERR;
      *r = ItemRect(h, i);
      return 0;
    }
    case LB_GETITEMHEIGHT:
    case LB_SETITEMHEIGHT:
      return OnItemHeight(h, msg, wParam, lParam);
    case LB_SETTABSTOPS:
      return OnSetTabStops(h, wParam, lParam);
    case WM_PAINT:
      return OnPaint(h);
    case WM_ERASEBKGND:
      // Claims the background as erased, since DrawItems fills it; erasing here as well would
      // flicker.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return OnButtonDown(h, msg, wParam, lParam);
    case WM_KEYDOWN:
      return OnKeyDown(h, wParam);
    case WM_CHAR:
      return OnChar(h, wParam);
    case WM_SETFOCUS:
      return OnFocusChange(h, true);
    case WM_KILLFOCUS:
      return OnFocusChange(h, false);
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterListBoxClass() {
  WNDCLASS wc{};
  // A second call finds the class and leaves it as it is.
  if (GetClassInfo(0, "listbox", &wc)) return;
  // CS_DBLCLKS is what lets ResolveMouse send WM_LBUTTONDBLCLK to the client area; without it
  // LBN_DBLCLK would not come about.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = ListProc;
  wc.lpszClassName = "listbox";
  RegisterClass(&wc);
}
