// Tracking a menu: popups as windows of their own, the mouse and the
// keyboard inside the menu, and the notifications the owner hears. The
// loop is the platform's one modal loop, so timers and posted messages go
// on while a menu is open.

#include <vector>

#include "platform/display.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "user/menu_records.h"
#include "user/wm.h"

namespace {

// Runs one menu at a time, from WM_INITMENU to the command posted when it closes. RunMenuTracking
// keeps a Tracker on its stack and points g_track at it; helpers such as SelectInPopup and Pick
// use that pointer without testing it, so they may run only in between. The modal loop hands
// messages to TrackTake, which passes them to Key, Char or Mouse, and these move the selection,
// open and close popups, or pick an item. Pick stores the command and sets done, TrackDone reports
// done to the loop, and RunMenuTracking then closes the popups before it posts the command.
constexpr const char* kPopupClass = "VlmMenuPopup";
constexpr int kCheckColumn = 16;  // room for the check mark before the text
constexpr int kRightPad = 16;
constexpr int kAccelGap = 24;
constexpr int kSeparatorHeight = 8;

// One open popup. sel is the position of its selected item, -1 while none is selected, as just
// after OpenPopup.
struct Level {
  HMENU menu;
  HWND wnd;
  int sel;
};

// The state of the menu being tracked. popups is a stack: index 0 is the outermost popup and
// back() the innermost, the one the keyboard acts on. With a bar, popups may be empty while barSel
// still names the selected title; bar is 0 for a popup tracked alone.
struct Tracker {
  HWND owner = 0;
  HMENU bar = 0;
  int barSel = -1;
  std::vector<Level> popups;
  bool done = false;
  UINT picked = 0;
  bool system = false;
  bool keyboard = false;
};

// Set only while RunMenuTracking runs, and also the guard against a second menu: a window
// procedure called from inside the menu that tries to start another is turned away.
Tracker* g_track = nullptr;

bool Selectable(const MenuItem& it) { return !(it.flags & MF_SEPARATOR); }

HDC MeasureDC() { return GetWindowDC(g_track && g_track->owner ? g_track->owner : GetDesktopWindow()); }

// Lays out a popup's items in its client coordinates; returns the size.
POINT LayOutPopup(HMENU menu) {
  MenuRecord* m = MenuFromHandle(menu);
  if (!m) return {0, 0};
  HDC dc = MeasureDC();
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int itemHeight = tm.tmHeight + 3;
  // Columns: each break starts one; a column is as wide as its widest item.
  struct Column {
    // The column holds the items from first up to, but not including, last.
    std::size_t first, last;
    int label, accel;
  };
  std::vector<Column> columns{{0, 0, 0, 0}};
  std::vector<int> heights(m->items.size(), itemHeight);
  HWND owner = g_track ? g_track->owner : 0;
  // The first pass only measures, because no item's width is known until the widest label and
  // accelerator of its column are. The second pass places the rectangles.
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    // A break on the first item is ignored, or the popup would begin with an empty column. The
    // reference c is taken after the push_back, which may move the columns in memory.
    if (i > 0 && (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK))) columns.push_back({i, i, 0, 0});
    Column& c = columns.back();
    c.last = i + 1;
    if (it.flags & MF_SEPARATOR) heights[i] = kSeparatorHeight;
    POINT picture{};
    if (PictureItemSize(owner, it, &picture)) {
      c.label = std::max<int>(c.label, picture.x);
      heights[i] = picture.y;
      continue;
    }
    MenuText t = SplitMenuText(it.text);
    c.label = std::max<int>(c.label, LOWORD(GetTextExtent(dc, t.label.c_str(), int(t.label.size()))));
    if (!t.accel.empty())
      c.accel = std::max<int>(c.accel, LOWORD(GetTextExtent(dc, t.accel.c_str(), int(t.accel.size()))));
  }
  ReleaseDC(0, dc);
  // Starting at 1 leaves a pixel for the frame PaintPopup draws, and the extra 1 in the returned
  // size does so on the far sides. With a text height of 13, three text items are 16 high each and
  // end at y = 49, so the popup is 50 high; a label of 60 and an accelerator of 40 give a column
  // of 16 + 60 + 24 + 40 + 16 = 156 and a popup 158 wide.
  int x = 1, height = 0;
  for (const Column& c : columns) {
    int width = kCheckColumn + c.label + (c.accel ? kAccelGap + c.accel : 0) + kRightPad;
    int y = 1;
    for (std::size_t i = c.first; i < c.last; ++i) {
      int h = heights[i];
      m->items[i].rect = {x, y, x + width, y + h};
      y += h;
    }
    // Columns may differ in height; the popup takes the tallest.
    height = std::max(height, y + 1);
    x += width;
  }
  return {x + 1, height};
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void PaintPopup(HWND hwnd, HDC dc) {
  if (!g_track) return;
  const Level* level = nullptr;
  // WM_PAINT brings only the window, so its level is looked up by handle. Without a level the
  // popup gets its background and frame but no items.
  for (const Level& l : g_track->popups)
    if (l.wnd == hwnd) level = &l;
  MenuRecord* m = level ? MenuFromHandle(level->menu) : nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  Fill(dc, client, GetSysColor(COLOR_MENU));
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &client, frame);
  DeleteObject(frame);
  if (!m) return;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (it.flags & MF_SEPARATOR) {
      int y = (it.rect.top + it.rect.bottom) / 2;
      Fill(dc, {it.rect.left, y, it.rect.right, y + 1}, GetSysColor(COLOR_MENUTEXT));
      continue;
    }
    bool selected = int(i) == level->sel;
    bool grayed = it.flags & MF_GRAYED;
    if (it.flags & MF_OWNERDRAW) {
      DrawPictureItem(g_track->owner, level->menu, dc, it, it.rect, selected);
      continue;
    }
    COLORREF text = GetSysColor(grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
    // A selected bitmap is inverted by DrawPictureItem, so it gets no highlight behind it. A
    // grayed text item is highlighted too but keeps its gray text.
    if (selected && !(it.flags & MF_BITMAP)) {
      Fill(dc, it.rect, GetSysColor(COLOR_HIGHLIGHT));
      if (!grayed) text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    int y = it.rect.top + (it.rect.bottom - it.rect.top - tm.tmHeight) / 2;
    MenuText t = SplitMenuText(it.text);
    if (it.flags & MF_BITMAP) {
      RECT place = it.rect;
      place.left += kCheckColumn;
      DrawPictureItem(g_track->owner, level->menu, dc, it, place, selected);
    } else {
      DrawMenuLabel(dc, it.rect.left + kCheckColumn, y, t, text);
    }
    if (!t.accel.empty()) {
      int w = LOWORD(GetTextExtent(dc, t.accel.c_str(), int(t.accel.size())));
      // An underline of -1 keeps DrawMenuLabel from drawing a mnemonic line under the accelerator.
      MenuText accel{t.accel, "", -1, false};
      // The accelerator column is aligned to the right of the popup.
      DrawMenuLabel(dc, it.rect.right - kRightPad - w, y, accel, text);
    }
    if (it.flags & MF_CHECKED) {
      // A check mark: two strokes in the column before the text.
      int cx = it.rect.left + 4, cy = (it.rect.top + it.rect.bottom) / 2;
      POINT p[] = {{cx, cy}, {cx + 3, cy + 3}, {cx + 8, cy - 3}};
      HPEN pen = CreatePen(PS_SOLID, 2, text);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, p[0].x, p[0].y, nullptr);
      LineTo(dc, p[1].x, p[1].y);
      LineTo(dc, p[2].x, p[2].y);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    if (it.flags & MF_POPUP) {
      int ax = it.rect.right - 8, ay = (it.rect.top + it.rect.bottom) / 2;
      // The arrow of a popup item, drawn as four strips one pixel wide whose heights shrink from 7
      // to 5, 3 and 1, so it points right. It lies inside the kRightPad blank, clear of the
      // accelerator.
      for (int k = 0; k < 4; ++k) Fill(dc, {ax + k, ay - 3 + k, ax + k + 1, ay + 4 - k}, text);
    }
  }
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintPopup(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // PaintPopup fills the whole client area itself; erasing first would only make the popup
      // flicker at each change of selection.
      return 1;
    case WM_MOUSEACTIVATE:
      // A click in a popup must not take the activation from the owner, which stays the active
      // window while its menu is open.
      return MA_NOACTIVATE;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RegisterPopupClass() {
  WNDCLASS wc{};
  // OpenPopup calls this for every popup, so a class that is already registered is left alone.
  if (GetClassInfo(0, kPopupClass, &wc)) return;
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = PopupProc;
  wc.lpszClassName = kPopupClass;
  RegisterClass(&wc);
}

// Tells the owner which item is selected, with WM_MENUSELECT. An item that opens a popup is named
// by the popup's handle, any other by its command. An index of -1 sends nothing.
void Notify(HMENU menu, int index) {
  MenuItem* it = index >= 0 ? FindMenuItem(menu, UINT(index), MF_BYPOSITION) : nullptr;
  if (!it) return;
  WPARAM w = (it->flags & MF_POPUP) ? WPARAM(it->popup) : WPARAM(it->id);
  UINT flags = (it->flags & 0xFFFF) | MF_HILITE | (MenuFromHandle(menu)->system ? MF_SYSMENU : 0);
  SendMessage(g_track->owner, WM_MENUSELECT, w, MAKELPARAM(WORD(flags), menu));
}

// Paints at once instead of waiting for the queue to run dry, so the highlight keeps up with the
// mouse and the keys.
void Repaint(HWND wnd) {
  InvalidateRect(wnd, nullptr, FALSE);
  UpdateWindow(wnd);
}

int FirstSelectable(HMENU menu) {
  MenuRecord* m = MenuFromHandle(menu);
  if (!m) return -1;
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if (Selectable(m->items[i])) return int(i);
  return -1;
}

void SelectInPopup(std::size_t level, int index) {
  Level& l = g_track->popups[level];
  // Mouse calls this for every move over an item; without this test each move would repaint the
  // popup and send the owner another WM_MENUSELECT.
  if (l.sel == index) return;
  l.sel = index;
  Repaint(l.wnd);
  Notify(l.menu, index);
}

// Closes the popups at this level and deeper, innermost first: 0 closes them all, and size() - 1
// only the last. A Level reference into the part that is closed is dead afterwards.
void ClosePopupsFrom(std::size_t level) {
  while (g_track->popups.size() > level) {
    DestroyWindow(g_track->popups.back().wnd);
    g_track->popups.pop_back();
  }
}

// Opens a popup at a screen point; indexInParent and system go with
// WM_INITMENUPOPUP.
void OpenPopup(HMENU menu, POINT at, int indexInParent, bool system, bool selectFirst) {
  if (!MenuFromHandle(menu)) return;
  // The owner may add, gray or remove items in answer to WM_INITMENUPOPUP, so it is sent before
  // the layout measures them.
  SendMessage(g_track->owner, WM_INITMENUPOPUP, menu, MAKELPARAM(WORD(indexInParent), system ? 1 : 0));
  // The message ran the owner's code, which may have destroyed this menu, so the handle is looked
  // up again.
  if (g_track->done || !MenuFromHandle(menu)) return;
  POINT size = LayOutPopup(menu);
  // Shifts the popup so that it stays on the screen: on a screen 640 wide, a popup 158 wide asked
  // for at x = 600 opens at 482. If it is larger than the screen, the outer max keeps its left or
  // top edge visible.
  at.x = std::max(0, std::min(at.x, ScreenWidth() - size.x));
  at.y = std::max(0, std::min(at.y, ScreenHeight() - size.y));
  RegisterPopupClass();
  HWND wnd = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP, at.x, at.y, size.x, size.y, g_track->owner,
                            0, 0, nullptr);
  if (!wnd) return;
  // The level goes on the stack before the window is shown, since PaintPopup finds the items
  // through it.
  g_track->popups.push_back({menu, wnd, -1});
  ShowWindow(wnd, SW_SHOWNA);
  UpdateWindow(wnd);
  if (selectFirst) SelectInPopup(g_track->popups.size() - 1, FirstSelectable(menu));
}

RECT ItemScreenRect(HWND wnd, const MenuItem& it) {
  RECT r = it.rect;
  POINT o{0, 0};
  ClientToScreen(wnd, &o);
  OffsetRect(&r, o.x, o.y);
  return r;
}

void OpenSubOf(std::size_t level, bool selectFirst) {
  // A copy, not a reference: OpenPopup adds to the vector, which may move its elements.
  Level l = g_track->popups[level];
  MenuItem* it = FindMenuItem(l.menu, UINT(l.sel), MF_BYPOSITION);
  if (!it || !(it->flags & MF_POPUP) || (it->flags & MF_GRAYED)) return;
  // The popup of this item is already open; reopening it on every mouse move would make it flicker
  // and lose its own selection.
  if (g_track->popups.size() > level + 1 && g_track->popups[level + 1].menu == it->popup) return;
  ClosePopupsFrom(level + 1);
  RECT r = ItemScreenRect(l.wnd, *it);
  // The new popup overlaps its parent by 4 pixels. Starting one pixel above the item cancels the
  // popup's top frame line, so its first item stands level with the item that opened it.
  OpenPopup(it->popup, {r.right - 4, r.top - 1}, l.sel, false, selectFirst);
}

// Moves the selection to a title of the bar, closing whatever popup was open, and opens the
// title's popup if asked. An index out of range, such as -1, changes nothing.
void SelectBar(int index, bool open, bool selectFirst) {
  Tracker& t = *g_track;
  MenuRecord* bar = MenuFromHandle(t.bar);
  if (!bar || index < 0 || index >= int(bar->items.size())) return;
  ClosePopupsFrom(0);
  t.barSel = index;
  PaintMenuBarSelected(t.owner, index);
  Notify(t.bar, index);
  const MenuItem& it = bar->items[std::size_t(index)];
  if (open && (it.flags & MF_POPUP) && !(it.flags & MF_GRAYED)) {
    RECT wr;
    GetWindowRect(t.owner, &wr);
    // Titles are laid out in window coordinates, so adding the window's corner gives the screen
    // point just below the title.
    OpenPopup(it.popup, {wr.left + it.rect.left, wr.top + it.rect.bottom + 1}, index, false, selectFirst);
  }
}

void Pick(const MenuItem& it, bool system) {
  // An item that cannot be chosen leaves the menu open, whether it was reached by mouse, Enter or
  // mnemonic.
  if (it.flags & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR)) return;
  g_track->picked = it.id;
  g_track->system = system;
  g_track->done = true;
}

// Acts on an item of the innermost level as Enter or its mnemonic does.
void Choose(int index) {
  Tracker& t = *g_track;
  if (t.popups.empty()) {
    MenuItem* it = FindMenuItem(t.bar, UINT(index), MF_BYPOSITION);
    if (!it) return;
    if (it->flags & MF_POPUP) {
      SelectBar(index, true, true);
    } else {
      Pick(*it, false);
    }
    return;
  }
  std::size_t level = t.popups.size() - 1;
  SelectInPopup(level, index);
  MenuItem* it = FindMenuItem(t.popups[level].menu, UINT(index), MF_BYPOSITION);
  if (!it) return;
  if (it->flags & MF_POPUP) {
    OpenSubOf(level, true);
  } else {
    Pick(*it, MenuFromHandle(t.popups[level].menu)->system);
  }
}

// The next selectable item in direction dir, wrapping at the ends and passing over separators. In
// a menu of five items, going down from 4 gives (4 + 1 + 5) % 5 = 0. From -1, nothing selected,
// down starts at 0 and up at 4. When every item is a separator, from comes back unchanged.
int Step(HMENU menu, int from, int dir) {
  MenuRecord* m = MenuFromHandle(menu);
  if (!m || m->items.empty()) return -1;
  int n = int(m->items.size());
  int i = from;
  for (int k = 0; k < n; ++k) {
    i = ((i < 0 ? (dir > 0 ? -1 : 0) : i) + dir + n) % n;
    if (Selectable(m->items[std::size_t(i)])) return i;
  }
  return from;
}

// The keys that move in the menu; false for any other key, whose
// character then counts (a mnemonic).
bool Key(BYTE vk) {
  Tracker& t = *g_track;
  bool inPopup = !t.popups.empty();
  switch (vk) {
    case VK_ESCAPE:
      // Escape goes back one step: it closes the innermost popup, and under a bar the title stays
      // selected once its popup has gone. A popup tracked alone, or a bar with no popup open, ends
      // the menu.
      if (inPopup && (t.popups.size() > 1 || t.bar)) {
        ClosePopupsFrom(t.popups.size() - 1);
      } else {
        t.done = true;
      }
      break;
    case VK_MENU:
    case VK_F10:
      t.done = true;
      break;
    case VK_LEFT:
      if (t.popups.size() > 1) {
        ClosePopupsFrom(t.popups.size() - 1);
      } else if (t.bar) {
        // Passing inPopup as open carries the state along: with a popup down the next title's
        // popup opens too, otherwise only the selection on the bar moves.
        SelectBar(Step(t.bar, t.barSel, -1), inPopup, true);
      }
      break;
    case VK_RIGHT: {
      if (inPopup) {
        const Level& l = t.popups.back();
        MenuItem* it = FindMenuItem(l.menu, UINT(std::max(l.sel, 0)), MF_BYPOSITION);
        // Right enters the popup of the selected item; on any other item it goes on to the next
        // title of the bar.
        if (l.sel >= 0 && it && (it->flags & MF_POPUP)) {
          OpenSubOf(t.popups.size() - 1, true);
          break;
        }
      }
      if (t.bar) SelectBar(Step(t.bar, t.barSel, 1), inPopup, true);
      break;
    }
    case VK_UP:
    case VK_DOWN:
      if (inPopup) {
        const Level& l = t.popups.back();
        SelectInPopup(t.popups.size() - 1, Step(l.menu, l.sel, vk == VK_DOWN ? 1 : -1));
      } else if (t.bar && t.barSel >= 0) {
        // With only the bar selected, Up and Down both open the popup of the selected title.
        SelectBar(t.barSel, true, true);
      }
      break;
    case VK_RETURN:
      if (inPopup) {
        if (t.popups.back().sel >= 0) Choose(t.popups.back().sel);
      } else if (t.barSel >= 0) {
        Choose(t.barSel);
      }
      break;
    default:
      return false;
  }
  return true;
}

void Char(BYTE ch) {
  Tracker& t = *g_track;
  HMENU menu = t.popups.empty() ? t.bar : t.popups.back().menu;
  MenuRecord* m = MenuFromHandle(menu);
  if (!m) return;
  BYTE key = ch;
  // Mnemonics are compared in upper case. The second test does the same for accented letters, as
  // 0xE4 to 0xC4, and leaves out 0xF7, which is a sign and not a letter in Latin-1.
  if (key >= 'a' && key <= 'z') key = BYTE(key - 'a' + 'A');
  if (key >= 0xE0 && key <= 0xFE && key != 0xF7) key = BYTE(key - 0x20);
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    if (MenuMnemonic(m->items[i].text) == key) {
      Choose(int(i));
      return;
    }
  }
  // The owner may know the key (WM_MENUCHAR): 2 chooses an item, 1 closes.
  LRESULT r = SendMessage(t.owner, WM_MENUCHAR, ch, MAKELPARAM(WORD(t.popups.empty() ? 0 : MF_POPUP), menu));
  DWORD answer = LPARAM_LONG(r);
  // The high word of the answer is the action and the low word the item's position: 0x00020003
  // chooses item 3.
  if (HIWORD(answer) == 2) {
    Choose(LOWORD(answer));
  } else if (HIWORD(answer) == 1) {
    t.done = true;
  } else {
    MessageBeep(0);
  }
}

// The level and item under a screen point: level -1 is the bar; false when
// the point is outside the menu.
bool HitTest(POINT pt, int& level, int& item) {
  Tracker& t = *g_track;
  // The innermost popup is tried first because it lies over its parents where they overlap, and
  // the bar comes last for the same reason.
  for (int k = int(t.popups.size()) - 1; k >= 0; --k) {
    RECT wr;
    GetWindowRect(t.popups[std::size_t(k)].wnd, &wr);
    if (!PtInRect(&wr, pt)) continue;
    level = k;
    // A point on the frame or on a separator is inside the menu but on no item. The result is
    // still true, so a click there does not close the menu.
    item = -1;
    MenuRecord* m = MenuFromHandle(t.popups[std::size_t(k)].menu);
    for (std::size_t i = 0; m && i < m->items.size(); ++i) {
      RECT r = ItemScreenRect(t.popups[std::size_t(k)].wnd, m->items[i]);
      if (Selectable(m->items[i]) && PtInRect(&r, pt)) item = int(i);
    }
    return true;
  }
  if (t.bar) {
    item = MenuBarItemAt(t.owner, pt);
    level = -1;
    return item >= 0;
  }
  return false;
}

void Mouse(UINT msg, POINT pt) {
  Tracker& t = *g_track;
  int level = 0, item = -1;
  bool inside = HitTest(pt, level, item);
  bool down = msg == WM_LBUTTONDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_NCRBUTTONDOWN;
  bool up = msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP || msg == WM_RBUTTONUP || msg == WM_NCRBUTTONUP;
  bool buttonHeld = (GetKeyState(VK_LBUTTON) & 0x8000) || (GetKeyState(VK_RBUTTON) & 0x8000);
  if (!inside) {
    if (down) t.done = true;
    return;
  }
  if (level < 0) {
    if (down && item == t.barSel && !t.popups.empty()) {
      // Pressing the title whose popup is open acts as a toggle.
      t.done = true;  // a click on the open title closes the menu
    } else if (item != t.barSel && (down || !t.popups.empty() || buttonHeld)) {
      SelectBar(item, true, false);
    } else if (down && t.popups.empty()) {
      SelectBar(item, true, false);
    }
    return;
  }
  if (item < 0) return;
  // Keeps the popup directly under this level for now, since the item under the mouse may be the
  // one that opened it. With three levels open and the mouse in level 0, level 2 closes here;
  // level 1 stays if it belongs to the item and closes below if the item is a plain command.
  ClosePopupsFrom(std::size_t(level) + 2);
  SelectInPopup(std::size_t(level), item);
  MenuItem* it = FindMenuItem(t.popups[std::size_t(level)].menu, UINT(item), MF_BYPOSITION);
  if (!it) return;
  if (it->flags & MF_POPUP) {
    OpenSubOf(std::size_t(level), false);
  } else {
    ClosePopupsFrom(std::size_t(level) + 1);
    // A command is picked on release, not on press, so the user can press on a title, drag down to
    // an item and let go.
    if (up) Pick(*it, MenuFromHandle(t.popups[std::size_t(level)].menu)->system);
  }
}

// Before the loop waits, the owner hears that the menu is idle (the
// innermost popup open in lParam), so it can do background work.
BOOL TrackDone(void*) {
  Tracker& t = *g_track;
  MSG m;
  if (!t.done && !PeekMessage(&m, 0, 0, 0, PM_NOREMOVE) && IsWindow(t.owner))
    SendMessage(t.owner, WM_ENTERIDLE, WPARAM(MSGF_MENU), LPARAM(t.popups.empty() ? 0 : t.popups.back().wnd));
  return t.done;
}

// TRUE means the menu has used the message up; FALSE leaves it to the modal loop, as timers and
// painting need.
BOOL TrackTake(MSG* msg, void*) {
  Tracker& t = *g_track;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Only keys that Key does not use are translated. Their character comes back as WM_CHAR or
      // WM_SYSCHAR and goes to Char; translating Escape or Enter as well would send Char a
      // character no item answers to.
      if (!Key(BYTE(msg->wParam))) TranslateMessage(msg);
      return TRUE;
    case WM_CHAR:
    case WM_SYSCHAR:
      Char(BYTE(msg->wParam));
      return TRUE;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Releases are kept from the owner, whose frame procedure takes the release of a lone Alt as
      // the start of a menu.
      return TRUE;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
      // The second press of a quick pair arrives as a double click, which Mouse does not know; as
      // a button press it counts like the first. The message's pt is used because it is in screen
      // coordinates for client and non-client messages alike.
      Mouse(msg->message == WM_LBUTTONDBLCLK || msg->message == WM_NCLBUTTONDBLCLK ? UINT(WM_LBUTTONDOWN)
                                                                                     : msg->message,
            msg->pt);
      return TRUE;
    default:
      (void)t;
      return FALSE;
  }
}

}  // namespace

// Tells this file's popups from other windows by their class; false for a handle that has no
// window.
bool NeverActivated(HWND top) {
  Window* w = WindowFromHandle(top);
  return w && w->cls && w->cls->name == kPopupClass;
}

// Returns once the menu has closed, with the command picked or 0. It also returns 0 at once when a
// menu is already being tracked or the owner is not a window.
UINT RunMenuTracking(const MenuTrackStart& start) {
  if (g_track || !IsWindow(start.owner)) return 0;
  Tracker t;
  t.owner = start.owner;
  t.bar = start.bar;
  t.keyboard = start.keyboard;
  g_track = &t;
  SendMessage(start.owner, WM_INITMENU, start.bar ? start.bar : start.popup, 0);
  // The menu takes the mouse after the owner has heard of it: an owner
  // that lets go of a capture of its own there lets go of that one only.
  SetCapture(start.owner);
  if (start.bar) {
    SelectBar(start.barItem, start.openPopup, start.keyboard);
  } else {
    // The popup is measured here only to align it: with x = 300 and a width of 158, centering
    // gives 221 and right alignment 142. OpenPopup measures again, since WM_INITMENUPOPUP may
    // change the items.
    POINT size = LayOutPopup(start.popup);
    POINT at = start.at;
    if (start.tpmFlags & TPM_CENTERALIGN) at.x -= size.x / 2;
    if (start.tpmFlags & TPM_RIGHTALIGN) at.x -= size.x;
    OpenPopup(start.popup, at, 0, MenuFromHandle(start.popup)->system, start.keyboard);
  }
  // Without a bar and with no popup opened there is nothing on the screen to act on, so the loop
  // is not entered.
  if (!t.done && (t.bar || !t.popups.empty())) RunModalLoop({MSGF_MENU, TrackDone, TrackTake, nullptr});
  ClosePopupsFrom(0);
  // The owner may have been destroyed by something that ran during the loop; the result is still
  // returned, but nothing is painted or sent.
  if (IsWindow(t.owner)) {
    if (t.bar) PaintMenuBar(t.owner);
    // A capture held before the menu opened is not given back: the menu
    // took the mouse, and the press that held it has long been let go.
    if (GetCapture() == t.owner) ReleaseCapture();
    // Flags of 0xFFFF with no menu are the standard sign that the menu has closed, which lets the
    // owner clear a help line it showed for the last item.
    SendMessage(t.owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    // The command comes after the menu has gone, as a message of its own.
    if (t.picked) PostMessage(t.owner, t.system ? WM_SYSCOMMAND : WM_COMMAND, WPARAM(t.picked), CommandFromMenu());
  }
  // Cleared last: closing the popups still needs it, and it keeps the owner from starting another
  // menu while it handles the messages above. It must not outlive t.
  g_track = nullptr;
  return t.picked;
}

// TRUE says that the menu was tracked, not that something was picked; the choice reaches the owner
// as a posted message. No item is selected at the start, as keyboard stays false.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  MenuRecord* m = MenuFromHandle(menu);
  if (!m || !IsWindow(owner) || g_track) return FALSE;
  MenuTrackStart s{};
  s.owner = owner;
  s.popup = menu;
  s.at = {x, y};
  s.tpmFlags = flags;
  s.barItem = -1;
  RunMenuTracking(s);
  return TRUE;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT idItem, UINT flags) {
  MenuItem* it = FindMenuItem(menu, idItem, flags & MF_BYPOSITION);
  if (!it) return FALSE;
  // The highlight bit is replaced by the caller's, so a call without MF_HILITE removes it.
  it->flags = (it->flags & ~MF_HILITE) | (flags & MF_HILITE);
  if (menu == GetMenu(hwnd)) {
    int index = -1;
    FindMenuItem(menu, idItem, flags & MF_BYPOSITION, nullptr, &index);
    // The bar is drawn from the position passed in, not from the items' MF_HILITE bits, so
    // removing the highlight means drawing with -1.
    PaintMenuBarSelected(hwnd, (flags & MF_HILITE) ? index : -1);
  }
  return TRUE;
}
