// View > Facing Pages in the real program on the headless screen: a second
// layout window beside the halved one shows the right-hand page of the
// pair, the main window the page before; Page Down and Page Up in its
// dialog turn both; closing it gives back the single view. Each window's
// pixels equal those of the main window painting that page afresh at the
// same size.
#include <gtest/gtest.h>

#include <map>

#include "engine/documenttext.h"
#include "engine/pagebreak.h"
#include "engine/paginate.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "program_fixture.h"
#include "shell/document.h"
#include "shell/facingcmd.h"
#include "shell/panecmds.h"
#include "shell/panes.h"
#include "shell/statusline.h"
#include "shell/stylesbox.h"
#include "typed_document.h"
#include "view/caret.h"
#include "view/facing.h"
#include "view/mapping.h"
#include "view/select.h"

namespace {

constexpr LONG kShowOnly = 2, kHideOnly = 3;

std::string PngPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

// Every pixel of a window's client area, copied out as 32-bit pixels.
std::vector<COLORREF> ClientPixels(HWND w) {
  RECT client;
  GetClientRect(w, &client);
  HDC dc = GetDC(w);
  SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetViewportOrg(dc, 0, 0);
  SetWindowOrg(dc, 0, 0);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateBitmap(client.right, client.bottom, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  std::vector<DWORD> raw(std::size_t(client.right) * std::size_t(client.bottom));
  GetBitmapBits(bitmap, LONG(raw.size() * 4), raw.data());
  DeleteObject(bitmap);
  DeleteDC(memory);
  RestoreDC(dc, -1);
  ReleaseDC(w, dc);
  std::vector<COLORREF> out;
  out.reserve(raw.size());
  for (DWORD v : raw) out.push_back(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
  return out;
}

std::size_t Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

std::size_t NotPaper(const std::vector<COLORREF>& a) {
  std::size_t n = 0;
  for (COLORREF c : a) n += c != GetSysColor(COLOR_WINDOW);
  return n;
}

RECT RectInFrame(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  MapWindowPoints(0, Frame.Window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class FacingPages : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ResetDocumentLife();
    ASSERT_TRUE(Start(""));
    Pump();
    // Four pages, each of its own words, split by hard page breaks.
    TypeAtStart("First page words Second page text Third page lines Fourth page end");
    RecordHandle head = DocumentText.MainTextHead;
    for (WORD at : {WORD(51), WORD(34), WORD(17)}) {
      SetCaret(head, at);
      ASSERT_EQ(InsertPageBreakCode(0, 0), 1);
    }
    std::filesystem::create_directories(dir / "root" / "DOCS");
    ASSERT_EQ(SaveUnder("C:\\DOCS\\FACING.VLM"), 1);
    PushArgString("C:\\DOCS\\FACING.VLM");
    PushArgInt(1);
    PushArgInt(0);
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
    Pump();
    LoadWholeBody();
    if (::Shown.ShownPage != 1) FormatToPage(1, true, true);
    ASSERT_EQ(::Shown.ShownPage, 1);
    layout = PaneWindow(kChildLayoutView);
    ASSERT_NE(layout, HWND(0));
  }
  void TearDown() override {
    MarkDocumentSaved();
    Program::TearDown();
  }
  // The page shown in the main window as a single view, at the facing
  // windows' size and whole: a paint of its own.
  std::vector<COLORREF> FreshPaint(WORD page) {
    ComputePaneLayout(Frame.Window, false, true);
    const PaneRect& r = PaneLayout.LayoutView;
    SetWindowPos(layout, 0, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    FormatToPage(page, false, true);
    LocateCaret();
    FitPageView();
    DestroyTextCaret();
    InvalidateRect(layout, nullptr, TRUE);
    UpdateWindow(layout);
    return ClientPixels(layout);
  }
  HWND layout = 0;
};

TEST_F(FacingPages, ShowsThePairTurnsItAndGivesBackTheSingleView) {
  CmdShowTabRuler(Startup.Instance, Frame.Window, 0, 0, kShowOnly);
  CmdShowStylesBox(Startup.Instance, Frame.Window, 0, 0, kShowOnly);
  Pump();
  RECT before = RectInFrame(layout);
  WORD zoom = View.ZoomCommand, scale = View.Scale;
  bool caret = View.CaretExists;

  std::map<WORD, std::vector<COLORREF>> shown;
  HWND second = 0;
  auto press = [](BYTE key) {
    return [key](HWND d) {
      SetFocus(GetDlgItem(d, kIdFacingNext));
      Tap(key);
    };
  };
  dialogSteps = {
      [&](HWND d) {
        second = FacingView.Window;
        ASSERT_NE(second, HWND(0));
        EXPECT_EQ(GetDlgCtrlID(second), kFacingWindowId);
        EXPECT_TRUE(IsWindowVisible(second));
        EXPECT_FALSE(IsWindowVisible(PaneWindow(kChildTabRuler)));
        EXPECT_FALSE(StylesBox.Shown);
        // The halves side by side.
        RECT left = RectInFrame(layout), right = RectInFrame(second);
        EXPECT_EQ(left.right, right.left);
        EXPECT_EQ(left.right - left.left, right.right - right.left);
        EXPECT_EQ(left.bottom - left.top, right.bottom - right.top);
        EXPECT_EQ(FacingView.PartnerPage, 1);
        // No page before page 1: the left window is empty paper.
        EXPECT_EQ(NotPaper(ClientPixels(layout)), 0u);
        shown[1] = ClientPixels(second);
        press(VK_NEXT)(d);
      },
      [&](HWND d) {
        EXPECT_EQ(FacingView.PartnerPage, 3);
        shown[2] = ClientPixels(layout);
        shown[3] = ClientPixels(second);
        SaveWindowPng(Frame.Window, PngPath("facing_pages").c_str());
        press(VK_NEXT)(d);
      },
      [&](HWND d) {
        // Page 4 ends the text: it stands on the left, the empty page after
        // it on the right.
        EXPECT_EQ(FacingView.PartnerPage, 5);
        EXPECT_EQ(FacingView.PageLimit, 4);
        shown[4] = ClientPixels(layout);
        shown[5] = ClientPixels(second);
        press(VK_NEXT)(d);
      },
      [&](HWND d) {
        EXPECT_EQ(FacingView.PartnerPage, 5) << "the last pair stays";
        press(VK_PRIOR)(d);
      },
      [&](HWND d) {
        EXPECT_EQ(FacingView.PartnerPage, 3);
        EXPECT_EQ(Differing(ClientPixels(layout), shown[2]), 0u);
        EXPECT_EQ(Differing(ClientPixels(second), shown[3]), 0u);
        press(VK_PRIOR)(d);
      },
      [&](HWND d) {
        EXPECT_EQ(FacingView.PartnerPage, 1);
        press(VK_PRIOR)(d);
      },
      [&](HWND) { EXPECT_EQ(FacingView.PartnerPage, 1) << "no pair before the first"; },
  };
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdFacingPages, 0), 1);
  Pump();
  EXPECT_TRUE(dialogSteps.empty());

  // The single view again, as it was.
  EXPECT_EQ(FacingView.Window, HWND(0));
  EXPECT_FALSE(IsWindow(second));
  RECT after = RectInFrame(layout);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(View.ZoomCommand, zoom);
  EXPECT_EQ(View.Scale, scale);
  EXPECT_EQ(::Shown.ShownPage, 1);
  EXPECT_EQ(View.CaretExists, caret);
  EXPECT_TRUE(StatusPanes.TabRulerShown);
  EXPECT_TRUE(IsWindowVisible(PaneWindow(kChildTabRuler)));
  EXPECT_TRUE(StylesBox.Shown);

  // Each page as the facing windows showed it is the page painted afresh.
  CmdShowTabRuler(Startup.Instance, Frame.Window, 0, 0, kHideOnly);
  CmdShowStylesBox(Startup.Instance, Frame.Window, 0, 0, kHideOnly);
  Pump();
  for (WORD page : {WORD(1), WORD(2), WORD(3), WORD(4), WORD(5)}) {
    ASSERT_EQ(shown.count(page), 1u) << page;
    std::vector<COLORREF> fresh = FreshPaint(page);
    EXPECT_GT(NotPaper(fresh), 0u) << "page " << page << " is drawn";
    EXPECT_EQ(Differing(fresh, shown[page]), 0u) << "page " << page;
  }
  LayoutPanes();
}

TEST_F(FacingPages, OnAnOddPageWithASelectionItIsTheRightHandOneAndBothStayAfter) {
  FormatToPage(3, true, true);
  ASSERT_EQ(::Shown.ShownPage, 3);
  Pump();
  // A word selected on page 3, as a double-click selects it.
  DoubleClickSelect(CaretClientPoint());
  Pump();
  TextPosition start = Selection.SelectionStart, end = Selection.SelectionEnd;
  ASSERT_FALSE(SelectionIsEmpty());
  dialogSteps = {
      [&](HWND) {
        EXPECT_EQ(FacingView.PartnerPage, 3);
        EXPECT_GT(NotPaper(ClientPixels(layout)), 0u) << "page 2 on the left";
        EXPECT_GT(NotPaper(ClientPixels(FacingView.Window)), 0u) << "page 3 on the right";
        Tap(VK_NEXT);
      },
      [&](HWND) {
        EXPECT_EQ(FacingView.PartnerPage, 5);
        Tap(VK_PRIOR);
      },
  };
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdFacingPages, 0), 1);
  Pump();
  EXPECT_EQ(::Shown.ShownPage, 3);
  EXPECT_EQ(Caret.page, 3);
  EXPECT_EQ(FacingView.Window, HWND(0));
  EXPECT_EQ(Selection.SelectionStart.paragraph, start.paragraph);
  EXPECT_EQ(Selection.SelectionStart.offset, start.offset);
  EXPECT_EQ(Selection.SelectionEnd.paragraph, end.paragraph);
  EXPECT_EQ(Selection.SelectionEnd.offset, end.offset);
}

// The sample's pages: a picture frame on page 3, text in faces too small
// for themselves on the halves.
class FacingPagesOfTheSample : public Program {};

TEST_F(FacingPagesOfTheSample, TheSingleViewAfterwardsPaintsAsBefore) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  Pump();
  HWND layout = PaneWindow(kChildLayoutView);
  InvalidateRect(layout, nullptr, TRUE);
  UpdateWindow(layout);
  std::vector<COLORREF> before = ClientPixels(layout);
  // Pages 2 and 3, then 1 again.
  dialogSteps = {
      [](HWND) { Tap(VK_NEXT); },
      [](HWND) { Tap(VK_PRIOR); },
      [](HWND) { EXPECT_EQ(FacingView.PartnerPage, 1); },
  };
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdFacingPages, 0), 1);
  Pump();
  InvalidateRect(layout, nullptr, TRUE);
  UpdateWindow(layout);
  EXPECT_EQ(Differing(before, ClientPixels(layout)), 0u);
}

}  // namespace
