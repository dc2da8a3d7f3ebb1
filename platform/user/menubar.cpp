// The menu bar in a frame's non-client area: laid out and drawn after the
// window manager draws the frame, and the way into the menu by mouse and by
// keyboard (Alt, F10, Alt+mnemonic).

#include <algorithm>
#include <map>
#include <vector>

#include "platform/font.h"
#include "platform/gdi.h"
#include "user/menu_records.h"
#include "user/wm.h"

namespace {

std::map<HWND, WNDPROC> g_frames;
// The frame that saw Alt go down with no other key after it.
HWND g_altAlone = 0;
// The last key that went down, as the queue gave it out: a key between
// Alt's press and release may never reach the frame (an accelerator takes
// it), and then Alt was not pressed alone.
BYTE g_lastKeyDown = 0;
HHOOK g_keyHook = 0;

LRESULT KeyWatch(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && !(HIWORD(LPARAM_LONG(lParam)) & KF_UP)) g_lastKeyDown = BYTE(wParam);
  return CallNextHookEx(g_keyHook, code, wParam, lParam);
}

constexpr int kBarPad = 8;  // blank on either side of a title

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void StartBarTracking(HWND hwnd, int item, bool open, bool keyboard) {
  HMENU bar = GetMenu(hwnd);
  if (!bar) return;
  MenuTrackStart s{};
  s.owner = hwnd;
  s.bar = bar;
  s.barItem = item;
  s.openPopup = open;
  s.keyboard = keyboard;
  RunMenuTracking(s);
}

int BarItemWithMnemonic(HMENU bar, BYTE key) {
  MenuRecord* m = MenuFromHandle(bar);
  if (!m) return -1;
  if (key >= 'a' && key <= 'z') key = BYTE(key - 'a' + 'A');
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if (MenuMnemonic(m->items[i].text) == key) return int(i);
  return -1;
}

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto found = g_frames.find(hwnd);
  WNDPROC next = found != g_frames.end() ? found->second : DefWindowProc;
  switch (msg) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:  // a second click soon after the first is still a click
      if (wParam == HTMENU && GetMenu(hwnd)) {
        POINT pt = MAKEPOINT(lParam);
        int item = MenuBarItemAt(hwnd, pt);
        if (item >= 0) StartBarTracking(hwnd, item, true, false);
        return 0;
      }
      break;
    case WM_NCDESTROY: {
      // A window's menu goes with it.
      if (HMENU bar = GetMenu(hwnd)) DestroyMenu(bar);
      LRESULT r = CallWindowProc(next, hwnd, msg, wParam, lParam);
      g_frames.erase(hwnd);
      if (g_altAlone == hwnd) g_altAlone = 0;
      return r;
    }
    default:
      break;
  }
  LRESULT r = CallWindowProc(next, hwnd, msg, wParam, lParam);
  if (!IsWindow(hwnd)) return r;
  switch (msg) {
    case WM_NCPAINT:
    case WM_NCACTIVATE:
    case WM_SIZE:
      PaintMenuBar(hwnd);
      break;
    case WM_SYSKEYDOWN:
      if (wParam == VK_MENU) {
        if (!(HIWORD(LPARAM_LONG(lParam)) & KF_REPEAT)) g_altAlone = hwnd;
      } else {
        g_altAlone = 0;
        if (wParam == VK_F10 && GetMenu(hwnd)) StartBarTracking(hwnd, 0, false, true);
      }
      break;
    case WM_KEYDOWN:
      g_altAlone = 0;
      break;
    case WM_ACTIVATE:
      // Alt that went down before the active window changed was not
      // pressed alone in this one.
      if (g_altAlone == hwnd) g_altAlone = 0;
      break;
    case WM_SYSKEYUP:
      if (wParam == VK_MENU && g_altAlone == hwnd && g_lastKeyDown == VK_MENU) {
        g_altAlone = 0;
        if (GetMenu(hwnd)) StartBarTracking(hwnd, 0, false, true);
      }
      break;
    case WM_SYSCHAR: {
      g_altAlone = 0;
      HMENU bar = GetMenu(hwnd);
      int item = bar && wParam != VK_SPACE ? BarItemWithMnemonic(bar, BYTE(wParam)) : -1;
      if (item >= 0) {
        StartBarTracking(hwnd, item, true, true);
      } else if (wParam == VK_SPACE && (GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU)) {
        // Alt+Space opens the system menu under the frame's corner.
        RECT frame;
        GetWindowRect(hwnd, &frame);
        POINT at{frame.left + GetSystemMetrics(SM_CXFRAME),
                 frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION)};
        MenuTrackStart s{};
        s.owner = hwnd;
        s.popup = GetSystemMenu(hwnd, FALSE);
        s.at = at;
        s.barItem = -1;
        s.keyboard = true;
        RunMenuTracking(s);
      } else if (bar) {
        MessageBeep(0);
      }
      break;
    }
    default:
      break;
  }
  return r;
}

// Lays the titles out in lines from (left, top) that wrap before right: a
// title that does not fit where the line stands, or one that says
// MF_MENUBREAK or MF_MENUBARBREAK, starts a line. On each line the titles
// from the one whose text starts with "\b" stand at its right end. Returns
// the number of lines (one for an empty bar).
int LayOutTitles(MenuRecord* m, HWND owner, int left, int top, int right) {
  int lineHeight = GetSystemMetrics(SM_CYMENU);
  HDC dc = CreateCompatibleDC(0);
  std::size_t n = m->items.size(), rightFrom = n, lineStart = 0;
  int x = left, line = 0;
  auto alignLine = [&](std::size_t end) {
    std::size_t from = std::max(rightFrom, lineStart);
    if (from >= end) return;
    int shift = right - m->items[end - 1].rect.right;
    if (shift > 0)
      for (std::size_t k = from; k < end; ++k) OffsetRect(&m->items[k].rect, shift, 0);
  };
  for (std::size_t i = 0; i < n; ++i) {
    MenuItem& it = m->items[i];
    MenuText t = SplitMenuText(it.text);
    POINT picture{};
    int w = 0;
    if (it.flags & MF_SEPARATOR)
      w = 0;
    else if (PictureItemSize(owner, it, &picture))
      w = picture.x + ((it.flags & MF_BITMAP) ? 2 * kBarPad : 0);
    else
      w = LOWORD(GetTextExtent(dc, t.label.c_str(), int(t.label.size()))) + 2 * kBarPad;
    bool breaks = (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) || (x > left && x + w > right);
    if (i > 0 && breaks) {
      alignLine(i);
      ++line;
      x = left;
      lineStart = i;
    }
    if (t.right && rightFrom == n) rightFrom = i;
    int y = top + line * lineHeight;
    it.rect = {x, y, x + w, y + lineHeight - 1};
    x += w;
  }
  alignLine(n);
  DeleteDC(dc);
  return line + 1;
}

// The bar's height at a width, leaving the titles where they were laid out.
int HeightAt(MenuRecord* m, HWND owner, int width) {
  std::vector<RECT> kept;
  for (const MenuItem& it : m->items) kept.push_back(it.rect);
  int lines = LayOutTitles(m, owner, 0, 0, width);
  for (std::size_t i = 0; i < kept.size() && i < m->items.size(); ++i) m->items[i].rect = kept[i];
  return lines * GetSystemMetrics(SM_CYMENU);
}

}  // namespace

// The window manager asks this when it lays the frame out; the slot it
// leaves is the height kept here.
int MenuBarHeight(HMENU bar, int width) {
  MenuRecord* m = MenuFromHandle(bar);
  if (!m) return GetSystemMetrics(SM_CYMENU);
  m->slotHeight = HeightAt(m, m->window, width);
  return m->slotHeight;
}

RECT MenuBarRect(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  RECT r{};
  if (!w || !GetMenu(hwnd)) return r;
  int width = w->rect.right - w->rect.left;
  r.left = w->client.left;
  r.right = width - w->client.left;
  r.bottom = w->client.top - 1;
  MenuRecord* m = MenuFromHandle(GetMenu(hwnd));
  r.top = w->client.top - (m && m->slotHeight > 0 ? m->slotHeight : GetSystemMetrics(SM_CYMENU));
  return r;
}

void LayOutMenuBar(HWND hwnd) {
  MenuRecord* m = MenuFromHandle(GetMenu(hwnd));
  if (!m) return;
  RECT bar = MenuBarRect(hwnd);
  LayOutTitles(m, hwnd, bar.left, bar.top, bar.right);
}

int MenuBarItemAt(HWND hwnd, POINT screenPt) {
  MenuRecord* m = MenuFromHandle(GetMenu(hwnd));
  if (!m) return -1;
  LayOutMenuBar(hwnd);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  POINT p{screenPt.x - wr.left, screenPt.y - wr.top};
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if (!(m->items[i].flags & MF_SEPARATOR) && PtInRect(&m->items[i].rect, p)) return int(i);
  return -1;
}

void DrawMenuLabel(HDC dc, int x, int y, const MenuText& t, COLORREF color) {
  SetTextColor(dc, color);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, x, y, t.label.c_str(), int(t.label.size()));
  if (t.underline >= 0) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int before = LOWORD(GetTextExtent(dc, t.label.c_str(), t.underline));
    int width = LOWORD(GetTextExtent(dc, t.label.c_str() + t.underline, 1));
    HBRUSH b = CreateSolidBrush(color);
    RECT line{x + before, y + tm.tmAscent + 1, x + before + width, y + tm.tmAscent + 2};
    FillRect(dc, &line, b);
    DeleteObject(b);
  }
}

void PaintMenuBarSelected(HWND hwnd, int selected) {
  MenuRecord* m = MenuFromHandle(GetMenu(hwnd));
  if (!m || !IsWindowVisible(hwnd)) return;
  LayOutMenuBar(hwnd);
  RECT bar = MenuBarRect(hwnd);
  HDC dc = GetWindowDC(hwnd);
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_MENU));
  FillRect(dc, &bar, back);
  DeleteObject(back);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (it.flags & MF_SEPARATOR) continue;
    if (it.flags & (MF_BITMAP | MF_OWNERDRAW)) {
      RECT place = it.rect;
      if (it.flags & MF_BITMAP) place.left += kBarPad;
      DrawPictureItem(hwnd, GetMenu(hwnd), dc, it, place, int(i) == selected);
      continue;
    }
    MenuText t = SplitMenuText(it.text);
    COLORREF color = GetSysColor((it.flags & MF_GRAYED) ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
    if (int(i) == selected) {
      HBRUSH hi = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &it.rect, hi);
      DeleteObject(hi);
      if (!(it.flags & MF_GRAYED)) color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    int y = it.rect.top + (it.rect.bottom - it.rect.top - tm.tmHeight) / 2;
    DrawMenuLabel(dc, it.rect.left + kBarPad, y, t, color);
  }
  ReleaseDC(hwnd, dc);
}

void PaintMenuBar(HWND hwnd) { PaintMenuBarSelected(hwnd, -1); }

void AttachMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return;
  if (!g_keyHook) g_keyHook = SetWindowsHookEx(WH_KEYBOARD, KeyWatch, 0, 0);
  if (!g_frames.count(hwnd)) {
    WNDPROC old = SetWindowProc(hwnd, FrameProc);
    if (old) g_frames[hwnd] = old;
  }
  PaintMenuBar(hwnd);
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!GetMenu(hwnd)) return FALSE;
  // Titles added or changed may take another line: the frame follows.
  RECT bar = MenuBarRect(hwnd);
  MenuRecord* m = MenuFromHandle(GetMenu(hwnd));
  if (m && m->slotHeight != HeightAt(m, hwnd, bar.right - bar.left))
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  AttachMenuBar(hwnd);
  return TRUE;
}
