// The menu bar wrapping to more lines, bitmap and owner-drawn items, and
// the title an accelerator flashes.
#include "dialog_fixture.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/menu.h"
#include "platform/resource.h"

namespace {

const char* const kTitles[] = {"&One", "&Two", "T&hree", "&Four"};

// A bar of four titles, each with a popup of one item (id 500 + title).
HMENU FourTitles() {
  HMENU bar = CreateMenu();
  for (int i = 0; i < 4; ++i) {
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, UINT(500 + i), "&Item");
    AppendMenu(bar, MF_POPUP, popup, kTitles[i]);
  }
  return bar;
}

// The width a bar title takes: its label and a blank either side.
int TitleWidth(HWND frame, const char* title) {
  std::string label;
  for (const char* p = title; *p; ++p)
    if (*p != '&') label += *p;
  HDC dc = GetWindowDC(frame);
  int w = LOWORD(GetTextExtent(dc, label.c_str(), int(label.size()))) + 16;
  ReleaseDC(frame, dc);
  return w;
}

int ClientTop(HWND frame) {
  POINT o{0, 0};
  ClientToScreen(frame, &o);
  RECT wr;
  GetWindowRect(frame, &wr);
  return o.y - wr.top;
}

HBITMAP RedBitmap(int w, int h) {
  HDC screen = GetDC(0);
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bm);
  RECT r{0, 0, w, h};
  HBRUSH red = CreateSolidBrush(0x000000FF);
  FillRect(mem, &r, red);
  DeleteObject(red);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(0, screen);
  return bm;
}

}  // namespace

TEST_F(WindowTest, AMenuBarWrapsToAnotherLineThatTheMouseAndTheKeysReach) {
  HWND frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 620, 320});
  HMENU bar = FourTitles();
  ASSERT_TRUE(SetMenu(frame, bar));
  int cy = GetSystemMetrics(SM_CYMENU), fx = GetSystemMetrics(SM_CXFRAME);
  int oneLine = ClientTop(frame);
  // Narrow enough that the third title does not fit after the first two.
  int width = 2 * fx + TitleWidth(frame, kTitles[0]) + TitleWidth(frame, kTitles[1]) + TitleWidth(frame, kTitles[2]) - 1;
  SetWindowPos(frame, 0, 0, 0, width, 300, SWP_NOMOVE | SWP_NOZORDER);
  SetFocus(frame);
  Settle();
  EXPECT_EQ(ClientTop(frame), oneLine + cy) << "the frame leaves the bar a second line";
  RECT wr;
  GetWindowRect(frame, &wr);
  int lineTwo = wr.top + ClientTop(frame) - cy;  // screen y of the second line's top
  // The second line shows the menu's colour, not the client area's.
  EXPECT_EQ(PixelOf(frame, width - fx - 3, lineTwo - wr.top + cy / 2), GetSysColor(COLOR_MENU));
  SaveWindowPng(frame, PngPath("menu_bar_wrapped").c_str());

  // A click on "Three", first on the second line, opens its popup under that line.
  RECT popupRect{};
  InputScript script;
  script.Start({[&] {
                  HWND p = FindWindow("VlmMenuPopup", nullptr);
                  ASSERT_NE(p, 0);
                  GetWindowRect(p, &popupRect);
                },
                [] { TapKey(VK_ESCAPE); }, [] { TapKey(VK_ESCAPE); }});
  ClickAt({wr.left + fx + 5, lineTwo + cy / 2});
  Drain();
  ASSERT_TRUE(script.finished());
  auto popups = ReceivedOf(frame, WM_INITMENUPOPUP);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(LOWORD(LPARAM_LONG(popups[0].lParam)), 2);
  EXPECT_GE(popupRect.top, lineTwo + cy - 1);
  EXPECT_EQ(popupRect.left, wr.left + fx);

  // The keys walk on from the first line to the second: Alt, Right x3, Enter on Item.
  g_received.clear();
  InputScript keys;  // a script of its own: the first may still hold its timer
  keys.Start({[] { TapKey(VK_RIGHT); }, [] { TapKey(VK_RIGHT); }, [] { TapKey(VK_RIGHT); }, [] { TapKey(VK_DOWN); },
                [] { TapKey(VK_RETURN); }});
  TapKey(VK_MENU);
  Drain();
  ASSERT_TRUE(keys.finished());
  auto cmds = ReceivedOf(frame, WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].wParam, 503) << "the fourth title's item";

  // Wide again, one line; titles added and DrawMenuBar: two lines again.
  SetWindowPos(frame, 0, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(ClientTop(frame), oneLine);
  for (int i = 0; i < 12; ++i) AppendMenu(bar, MF_STRING, UINT(600 + i), "&Another");
  DrawMenuBar(frame);
  EXPECT_GE(ClientTop(frame), oneLine + cy);
  RECT client;
  GetClientRect(frame, &client);
  EXPECT_EQ(client.bottom, 300 - ClientTop(frame) - fx);
}

TEST_F(WindowTest, BitmapAndOwnerDrawnMenuItemsAreSizedAndDrawnAsTheirOwnerSays) {
  HWND frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 420, 320});
  HBITMAP red = RedBitmap(30, 12);
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_BITMAP, 701, reinterpret_cast<LPCSTR>(std::uintptr_t(red)));
  AppendMenu(popup, MF_OWNERDRAW, 702, reinterpret_cast<LPCSTR>(std::uintptr_t(0xABCD)));
  AppendMenu(bar, MF_POPUP, popup, "&Pictures");
  AppendMenu(bar, MF_BITMAP, 703, reinterpret_cast<LPCSTR>(std::uintptr_t(red)));
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  g_handlers[frame] = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_MEASUREITEM) {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      measured.push_back(*m);
      m->itemWidth = 50;
      m->itemHeight = 25;
      return TRUE;
    }
    if (msg == WM_DRAWITEM) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      drawn.push_back(*d);
      HBRUSH b = CreateSolidBrush((d->itemState & ODS_SELECTED) ? 0x00FF0000 : 0x0000FF00);
      FillRect(d->hDC, &d->rcItem, b);
      DeleteObject(b);
      return TRUE;
    }
    return DefWindowProc(h, msg, wParam, lParam);
  };
  ASSERT_TRUE(SetMenu(frame, bar));
  SetFocus(frame);
  Settle();
  // The bitmap title stands after "Pictures", its pixels red in the bar.
  int cy = GetSystemMetrics(SM_CYMENU), fx = GetSystemMetrics(SM_CXFRAME);
  int barTop = ClientTop(frame) - cy;
  int bitmapX = fx + TitleWidth(frame, "&Pictures") + 8;
  EXPECT_EQ(PixelOf(frame, bitmapX + 5, barTop + 5), 0x000000FFu);

  struct Seen {
    COLORREF bitmap, owner;
    int height;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    HWND p = FindWindow("VlmMenuPopup", nullptr);
    ASSERT_NE(p, 0);
    RECT r;
    GetWindowRect(p, &r);
    // Rows: 1 of frame, 12 of bitmap, 25 of the owner's item.
    seen.push_back({PixelOf(p, 16 + 5, 1 + 6), PixelOf(p, 30, 1 + 12 + 12), int(r.bottom - r.top)});
  };
  InputScript script;
  script.Start({look, [] { TapKey(VK_DOWN); }, look, [] { TapKey(VK_DOWN); }, look,
                [] { SaveScreenPng(PngPath("menu_picture_items").c_str()); }, [] { TapKey(VK_RETURN); }});
  InputKey(VK_MENU, TRUE);
  TapKey('P');
  InputKey(VK_MENU, FALSE);
  Drain();
  ASSERT_TRUE(script.finished());
  ASSERT_EQ(measured.size(), 1u) << "the owner is asked once";
  EXPECT_EQ(measured[0].CtlType, ODT_MENU);
  EXPECT_EQ(measured[0].itemID, 702u);
  EXPECT_EQ(measured[0].itemData, 0xABCDu);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].height, 1 + 12 + 25 + 1);
  // Alt+P opens on the first item: the bitmap shows inverted (red becomes cyan).
  EXPECT_EQ(seen[0].bitmap, 0x00FFFF00u);
  EXPECT_EQ(seen[0].owner, 0x0000FF00u);
  EXPECT_EQ(seen[1].bitmap, 0x000000FFu);
  EXPECT_EQ(seen[1].owner, 0x00FF0000u) << "the owner draws its item selected";
  EXPECT_EQ(seen[2].bitmap, 0x00FFFF00u) << "Down goes round to the bitmap";
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().CtlType, ODT_MENU);
  EXPECT_EQ(drawn.back().itemID, 702u);
  EXPECT_EQ(drawn.back().hwndItem, HWND(popup));
  EXPECT_EQ(drawn.back().rcItem.bottom - drawn.back().rcItem.top, 25);
  EXPECT_EQ(drawn.back().itemData, 0xABCDu);
  auto cmds = ReceivedOf(frame, WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].wParam, 701);
  DestroyWindow(frame);
  DeleteObject(red);
}

TEST_F(WindowTest, AnAcceleratorFlashesItsPopupsTitleUnlessItSaysNoInvert) {
  HWND frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 420, 320});
  HMENU bar = LoadMenu(0, MAKEINTRESOURCE(100));
  ASSERT_TRUE(SetMenu(frame, bar));
  HACCEL accel = LoadAccelerators(0, MAKEINTRESOURCE(200));
  int titleX = GetSystemMetrics(SM_CXFRAME) + 2;
  std::vector<COLORREF> during;
  g_handlers[frame] = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_COMMAND) during.push_back(PixelOf(frame, titleX, ClientTop(frame) - GetSystemMetrics(SM_CYMENU) + 2));
    return DefWindowProc(h, msg, wParam, lParam);
  };
  SetFocus(frame);
  Settle();
  for (BYTE key : {VK_F6, VK_F5}) {
    TapKey(key);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (TranslateAccelerator(frame, accel, &m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0], GetSysColor(COLOR_HIGHLIGHT)) << "F6 (102 in File) flashes File";
  EXPECT_EQ(during[1], GetSysColor(COLOR_MENU)) << "F5 says NOINVERT";
  EXPECT_EQ(PixelOf(frame, titleX, ClientTop(frame) - GetSystemMetrics(SM_CYMENU) + 2), GetSysColor(COLOR_MENU))
      << "the title is plain again after the command";
}
