// Crop editing on the headless screen: a main window with the host's Edit
// menu and a layout view with its own twips DC, driven through LIBOPEN,
// LIBMESSAGE and LIBCLOSE of both editing libraries.
#include <algorithm>

#include "picture_host.h"
#include "platform/clipboard.h"
#include "platform/metafile.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/display.h"
#include "platform/user.h"
#include "platform/window.h"

namespace {

using host::Canvas;

// Drives a crop session as a host would and judges it by what can be seen from outside: the origin
// that the size call reports, the clipboard, a posted removal request and the view's pixels. The
// fixture runs its tests once for each library in a table, with a main window, a child view and an
// activated picture made anew each time. A session has to be opened before messages take effect
// and is closed before the picture is terminated. The last test stands apart, since it checks the
// extents in the metafile library's clipboard header.
constexpr WORD kCopyId = 101, kCutId = 102;
const std::string kShapes = std::string(VLM_SOURCE_DIR) + "/platform/gdi/tests/fixtures/shapes.wmf";

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

std::vector<BYTE> BitmapFile() {
  // 60 x 40, 24 bits: the left half red, the right half blue.
  std::vector<BYTE> f = {'H', 'V', 60, 0, 40, 0, 180, 0, 1, 24, 0, 0, 0, 0, 3, 10};
  // A row takes 60 x 3 = 180 bytes, an even number, so no padding follows it.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      bool left = x < 30;
      // The bytes of a pixel go blue, green, red, so 0, 0, 255 is red and 255, 0, 0 is blue.
      f.push_back(left ? 0 : 255);
      f.push_back(0);
      f.push_back(left ? 255 : 0);
    }
  return f;
}

// The clipboard format also tells the tests which library they run against, where the expected
// results differ.
struct Kind {
  const char* library;
  std::vector<BYTE> (*file)();
  UINT clipboardFormat;
};
// The table holds a pointer to this function, so the fixture file is read in SetUp and not while
// statics are initialised.
std::vector<BYTE> MetafileFile() { return host::ReadFile(kShapes); }
const Kind kKinds[] = {{"VLMPAINT.DLL", BitmapFile, CF_BITMAP}, {"VLMWMF.DLL", MetafileFile, CF_METAFILEPICT}};

class Crop : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded());
    ASSERT_NE(lib.open, nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "PicMain";
    RegisterClass(&wc);
    // With a DC of its own the view keeps the twips mapping set below. A common DC would come back
    // with default mapping at the next GetDC, and both the library's drawing and the pixel checks
    // would be off.
    wc.style = CS_OWNDC;
    wc.lpszClassName = "PicView";
    RegisterClass(&wc);
    main = CreateWindow("PicMain", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    view = CreateWindow("PicView", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, main, HMENU(1), 0, nullptr);
    ASSERT_NE(view, 0);
    Canvas::Twips(GetDC(view));
    host::g_stream.path = root.Work("pic.raz");
    host::WriteFile(host::g_stream.path, GetParam().file());
    data = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_EQ(lib.activate(data, kSourceStream, &host::kProcs), kPicOk);
    // Frame interior 120 x 80 pixels at (20, 20) of the view.
    info = host::Frame(20, 20, 120, 80);
    // Green occurs nowhere in the bitmap, so a green pixel proves that the uncovered part of the
    // frame was painted.
    info.background = RGB(0, 200, 0);
  }
  // The picture is terminated while its handle still exists. Destroying the main window takes the
  // child view with it, which has to happen before the classes can be unregistered. Draining the
  // queue keeps a posted message from reaching the next test.
  void TearDown() override {
    lib.terminate(data);
    GlobalFree(data);
    DestroyWindow(main);
    UnregisterClass("PicMain", 0);
    UnregisterClass("PicView", 0);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
  // The items start greyed so that a test can see the session enable them. Edit is the second
  // popup, the position 1 that the menu test looks up.
  void MenuWith(const char* editTitle) {
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), edit = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 100, "&Open");
    AppendMenu(edit, MF_STRING | MF_GRAYED, kCutId, "Cu&t\tShift+Del");
    AppendMenu(edit, MF_STRING | MF_GRAYED, kCopyId, "&Copy\tCtrl+Ins");
    AppendMenu(bar, MF_POPUP, file, "&File");
    AppendMenu(bar, MF_POPUP, edit, editTitle);
    SetMenu(main, bar);
  }
  DWORD Send(UINT msg, WORD wParam, DWORD lParam) {
    return lib.message(data, PictureMessageBlock{main, view, static_cast<WORD>(msg), wParam, lParam}, info);
  }
  // Takes the message out of the queue, so one request answers true once. The filter names the
  // same message at both ends and leaves other messages queued.
  bool RemovePosted() {
    MSG m;
    return PeekMessage(&m, main, AM_REMOVE_PICTURE, AM_REMOVE_PICTURE, PM_REMOVE);
  }
  // The size call packs x in the low word and y in the high word. The casts bring back the sign:
  // -72 is stored as 0xFFB8 and would otherwise read as 65464.
  std::pair<int, int> Origin() {
    RECT r;
    DWORD o = 0;
    lib.size(data, 0, &r, &o);
    return {static_cast<std::int16_t>(LOWORD(o)), static_cast<std::int16_t>(HIWORD(o))};
  }
  // Also gives false when the clipboard cannot be opened, so a test must close it before asking.
  bool ClipboardHas(UINT format) {
    if (!OpenClipboard(0)) return false;
    bool has = IsClipboardFormatAvailable(format);
    CloseClipboard();
    return has;
  }
  // The whole table is read and written back so that other keys keep their state. A modifier stays
  // down until the test releases it.
  void Key(BYTE vk, bool down) {
    BYTE state[256];
    GetKeyboardState(state);
    state[vk] = down ? 0x80 : 0;
    SetKeyboardState(state);
  }
  host::Root root;
  host::Library lib{GetParam().library};
  HWND main = 0, view = 0;
  HGLOBAL data = 0;
  FrameInfo info{};
};

TEST_P(Crop, EditMenuCopiesAndCuts) {
  MenuWith("&Edit");
  ASSERT_EQ(lib.open(data, main, view, info), kPicOk);
  EXPECT_EQ(lib.open(data, main, view, info), kPicWrongState);
  HMENU edit = GetSubMenu(GetMenu(main), 1);
  EXPECT_FALSE(GetMenuState(edit, kCopyId, MF_BYCOMMAND) & MF_GRAYED) << "enabled at open";
  EXPECT_FALSE(GetMenuState(edit, kCutId, MF_BYCOMMAND) & MF_GRAYED);
  // The copy replaces what the clipboard held.
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 4);
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  Send(WM_COMMAND, kCopyId, 0);
  EXPECT_TRUE(ClipboardHas(GetParam().clipboardFormat));
  EXPECT_FALSE(ClipboardHas(CF_TEXT));
  EXPECT_FALSE(RemovePosted());
  // Cut: the clipboard holds the picture, then the host is asked to take
  // it out of the frame.
  ASSERT_TRUE(OpenClipboard(0));
  // Emptied again, so that a picture found after the cut comes from the cut and not from the copy
  // before it.
  EmptyClipboard();
  CloseClipboard();
  Send(WM_COMMAND, kCutId, 0);
  EXPECT_TRUE(ClipboardHas(GetParam().clipboardFormat));
  EXPECT_TRUE(RemovePosted());
  EXPECT_EQ(lib.close(data, main, view, info), kPicOk);
  EXPECT_EQ(lib.close(data, main, view, info), kPicWrongState);
  EXPECT_FALSE(GetMenuState(edit, kCopyId, MF_BYCOMMAND) & MF_GRAYED) << "left as they are";
}

TEST_P(Crop, WithoutTheExactEditTitleNothingIsHooked) {
  // The title lacks the ampersand. The menu texts are compared exactly, so no command ids are
  // learned and both commands pass by without effect.
  MenuWith("Edit");
  ASSERT_EQ(lib.open(data, main, view, info), kPicOk);
  Send(WM_COMMAND, kCopyId, 0);
  Send(WM_COMMAND, kCutId, 0);
  EXPECT_FALSE(ClipboardHas(GetParam().clipboardFormat));
  EXPECT_FALSE(RemovePosted());
  lib.close(data, main, view, info);
}

// A cut whose copy fails keeps the picture.
TEST_P(Crop, CutThatCannotCopyKeepsThePicture) {
  MenuWith("&Edit");
  ASSERT_EQ(lib.open(data, main, view, info), kPicOk);
  // A second window holds the clipboard open, which makes the library's own attempt to open it
  // fail.
  HWND other = CreateWindow("PicMain", "other", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0, nullptr);
  ASSERT_TRUE(OpenClipboard(other));
  // The bitmap library says so in a box; the key answers it.
  if (GetParam().clipboardFormat == CF_BITMAP) {
    // The key is queued before the command goes out, because the box is modal and Send would not
    // return until it was answered.
    InputKey(VK_RETURN, TRUE);
    InputKey(VK_RETURN, FALSE);
  }
  Send(WM_COMMAND, kCutId, 0);
  CloseClipboard();
  EXPECT_FALSE(RemovePosted());
  EXPECT_FALSE(ClipboardHas(GetParam().clipboardFormat));
  DestroyWindow(other);
  lib.close(data, main, view, info);
}

TEST_P(Crop, KeysMoveThePicture) {
  ASSERT_EQ(lib.open(data, main, view, info), kPicOk);
  EXPECT_EQ(lib.message(data, PictureMessageBlock{main, view, WM_KEYDOWN, VK_RIGHT, 0}, info), 0u);
  Send(WM_KEYDOWN, VK_DOWN, 0);
  // An arrow moves the picture 72 twips, and y counts upward, so Down gives -72.
  EXPECT_EQ(Origin(), std::make_pair(72, -72));
  Key(VK_CONTROL, true);
  Send(WM_KEYDOWN, VK_LEFT, 0);
  Key(VK_CONTROL, false);
  // Control makes the step ten times as long: 72 - 720 = -648.
  EXPECT_EQ(Origin(), std::make_pair(72 - 720, -72));
  Key(VK_SHIFT, true);
  Send(WM_KEYDOWN, VK_UP, 0);
  Key(VK_SHIFT, false);
  EXPECT_EQ(Origin(), std::make_pair(72 - 720, -72)) << "Shift with an arrow does nothing";
  // Delete asks for the removal, unless the context or transition bit is set.
  Send(WM_KEYDOWN, VK_DELETE, 0x20000000);
  Send(WM_KEYDOWN, VK_DELETE, 0x80000000);
  EXPECT_FALSE(RemovePosted());
  // The 1 is a repeat count, with neither of the two refusing bits set.
  Send(WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_TRUE(RemovePosted());
  lib.close(data, main, view, info);
  // Closed: messages are ignored.
  Send(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(Origin(), std::make_pair(72 - 720, -72));
}

// Dragging moves the picture on the screen as it goes, and stops when the
// picture's left edge reaches the frame's right edge.
TEST_P(Crop, DragMovesAndStopsAtTheEdge) {
  ASSERT_EQ(lib.open(data, main, view, info), kPicOk);
  HDC dc = GetDC(view);
  // Turns view pixels into the DC's twips, 15 to a pixel with y upward: (25, 30) is read at (375,
  // -450). The mask leaves just the three colour bytes.
  auto pixelAt = [&](int px, int py) { return GetPixel(dc, px * 15, -py * 15) & 0xFFFFFF; };
  Send(WM_LBUTTONDOWN, 0, MAKELONG(50, 50));
  Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(80, 50));
  // Mouse positions are pixels and the origin is twips, so 80 - 50 = 30 pixels become 450.
  EXPECT_EQ(Origin(), std::make_pair(30 * 15, 0));
  if (GetParam().clipboardFormat == CF_BITMAP) {
    // The frame colour where the picture was, the picture moved right.
    EXPECT_EQ(pixelAt(25, 30), RGB(0, 200, 0));
    // The picture's left edge went from pixel 20 to pixel 50. Pixel 55 lies inside it, while 25
    // and 45 lie in the strip it left.
    EXPECT_EQ(pixelAt(55, 30), RGB(255, 0, 0));
    EXPECT_EQ(pixelAt(45, 30), RGB(0, 200, 0));
  } else {
    EXPECT_EQ(pixelAt(25, 30), RGB(255, 255, 255));
  }
  Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(1000, 50));
  // The pointer asks for 950 pixels, but the origin stops at the interior's width, 120 pixels or
  // 1800 twips.
  EXPECT_EQ(Origin(), std::make_pair(120 * 15, 0));
  Send(WM_LBUTTONUP, 0, MAKELONG(1000, 50));
  // The button flag is still set in this message, so the drag must have ended by the session's own
  // state.
  Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(20, 50));
  EXPECT_EQ(Origin(), std::make_pair(120 * 15, 0)) << "no drag after the button is up";
  ReleaseDC(view, dc);
  lib.close(data, main, view, info);
}

INSTANTIATE_TEST_SUITE_P(Libraries, Crop, ::testing::ValuesIn(kKinds),
                         [](const auto& p) { return std::string(p.param.clipboardFormat == CF_BITMAP ? "Paint" : "Wmf"); });

// The metafile copy gives hundredths of a millimetre that fit the header.
TEST(CropWmf, CopiedExtentsStayWithinTheHeader) {
  host::Root root;
  host::Library lib("VLMWMF.DLL");
  ASSERT_TRUE(lib.Loaded());
  host::g_stream.path = root.Work("pic.raz");
  host::WriteFile(host::g_stream.path, host::ReadFile(kShapes));
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_EQ(lib.activate(data, kSourceStream, &host::kProcs), kPicOk);
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "PicMain2";
  RegisterClass(&wc);
  HWND main = CreateWindow("PicMain2", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0, 0, nullptr);
  HMENU bar = CreateMenu(), edit = CreatePopupMenu();
  AppendMenu(edit, MF_STRING, kCopyId, "&Copy\tCtrl+Ins");
  AppendMenu(bar, MF_POPUP, edit, "&Edit");
  SetMenu(main, bar);
  // Twips become hundredths of a millimetre by 2540 / 1440, so 144 gives 254. A width of 30000
  // would give 52916, beyond a signed 16-bit field, and is held at 32767.
  const struct {
    int width, height, xExt, yExt;
  } kCases[] = {{1440, 720, 2540, 1270}, {30000, 144, 32767, 254}};
  for (const auto& k : kCases) {
    FrameInfo f = host::Frame(0, 0, 100, 100);
    f.pictureRight = static_cast<std::int16_t>(k.width);
    // The bottom is negative because y counts upward from the picture's top.
    f.pictureBottom = static_cast<std::int16_t>(-k.height);
    ASSERT_EQ(lib.open(data, main, main, f), kPicOk);
    lib.message(data, PictureMessageBlock{main, main, WM_COMMAND, kCopyId, 0}, f);
    lib.close(data, main, main, f);
    ASSERT_TRUE(OpenClipboard(0));
    // The handle still belongs to the clipboard, so it is read before the clipboard is closed and
    // unlocked but not freed.
    HGLOBAL h = GetClipboardData(CF_METAFILEPICT);
    ASSERT_NE(h, 0);
    auto* p = static_cast<METAFILEPICT*>(GlobalLock(h));
    EXPECT_EQ(p->mm, MM_ANISOTROPIC);
    EXPECT_EQ(p->xExt, k.xExt);
    EXPECT_EQ(p->yExt, k.yExt);
    EXPECT_TRUE(PlayMetaFile(CreateCompatibleDC(0), p->hMF));
    GlobalUnlock(h);
    CloseClipboard();
  }
  lib.terminate(data);
  GlobalFree(data);
  DestroyWindow(main);
  UnregisterClass("PicMain2", 0);
}

}  // namespace
