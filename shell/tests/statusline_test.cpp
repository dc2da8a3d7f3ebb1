// The panes on the program's frame window: their rectangles, the status
// line's fields fed from the caret with only the changed number repainted,
// the page number and style name of the bottom row, and a picture of them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/caretplace.h"
#include "engine/charfont.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "program_fixture.h"
#include "record_states.h"
#include "services/launcher.h"
#include "shell/statusline.h"

namespace {

std::string PngPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

class PaneTest : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ResetStatusPanes();
    char program[kDosPathMax + 1];
    GetProgramDirectory(program);
    AddFontResource((std::string(program) + "VLMSYM.BDF").c_str());  // once a process
  }
  void TearDown() override {
    DestroyStatusPanes();
    Pump();
    if (description) LocalFree(description);
    ForcePageDescriptionInForce(0);
    SetDisplayOptions(kDefaultDisplayOptions);
    UnregisterStatusPaneClasses(ProgramInstance());
    ResetStatusPanes();
    Program::TearDown();
  }
  void Host() {
    ASSERT_TRUE(Start(""));
    Pump();
    ASSERT_TRUE(CreateStatusPanes(Frame.Window, ProgramInstance(), Startup.SymbolFont));
    UpdateWindow(Frame.Window);
    Pump();
  }
  RECT Client() const {
    RECT r;
    GetClientRect(Frame.Window, &r);
    return r;
  }
  // The status line's invalid part after the change, its window validated
  // first.
  RECT InvalidAfter(void (*change)()) {
    UpdateWindow(::StatusPanes.StatusLine);
    change();
    RECT r{};
    GetUpdateRect(::StatusPanes.StatusLine, &r, FALSE);
    return r;
  }
  HLOCAL description = 0;
};

TEST_F(PaneTest, TheRectanglesTileTheClientByTheOptions) {
  Host();
  RECT c = Client();
  int row = PaneLayout.RowH;
  struct Case {
    WORD display;
    bool ruler, facing;
    int viewTop, viewHeight;
  };
  Case cases[] = {
      {kDefaultDisplayOptions | 0x0400, true, false, 34, int(c.bottom) - 34 - 2 * row},
      {kDefaultDisplayOptions & ~0x0400, true, false, 34, int(c.bottom) - 34 - row},
      {kDefaultDisplayOptions | 0x0400, false, false, 0, int(c.bottom) - 2 * row},
      {kDefaultDisplayOptions | 0x0400, true, true, 0, int(c.bottom) - 2 * row},
  };
  for (const Case& k : cases) {
    SetDisplayOptions(k.display);
    ::StatusPanes.TabRulerShown = k.ruler;
    ComputePaneLayout(Frame.Window, false, k.facing);
    EXPECT_EQ(PaneLayout.LayoutView.y, k.viewTop) << k.display << k.ruler << k.facing;
    EXPECT_EQ(PaneLayout.LayoutView.height, k.viewHeight) << k.display << k.ruler << k.facing;
    // The status line's place stays when it is hidden.
    EXPECT_EQ(PaneLayout.StatusLine.y, c.bottom - 2 * row);
    EXPECT_EQ(PaneLayout.PageNumber.x + PaneLayout.PageNumber.width, c.right);
    EXPECT_EQ(PaneLayout.NextArrow.x + PaneLayout.NextArrow.width, PaneLayout.PageNumber.x);
    EXPECT_EQ(PaneLayout.HorizontalScroll.x + PaneLayout.HorizontalScroll.width, PaneLayout.PreviousArrow.x);
    int full = int(c.right) - PaneLayout.ScrollW + 1 - PaneLayout.IconW;
    EXPECT_EQ(PaneLayout.LayoutView.width, k.facing ? full / 2 : full);
    // The ruler and the scroll bar keep the full width in facing mode.
    EXPECT_EQ(PaneLayout.TabRuler.width, full + 2);
  }
  // A 768-pixel screen: the ruler 34 pixels high, none in facing mode.
  EXPECT_EQ(PaneLayout.RulerH, 0);
  ComputePaneLayout(Frame.Window, false, false);
  EXPECT_EQ(PaneLayout.RulerH, 34);
}

TEST_F(PaneTest, TheIndicatorFollowsTheCaretAndRepaintsOnlyTheChangedNumber) {
  // The status line shown; start-up takes the profile's options again.
  SetDisplayOptions(kDefaultDisplayOptions | 0x0400);
  Host();
  SetDisplayOptions(kDefaultDisplayOptions | 0x0400);
  ShowWindow(::StatusPanes.StatusLine, SW_SHOW);
  description = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageDescription));
  PageDescription* d = Rec<PageDescription>(description);
  d->leftMargin = d->topMargin = 1440;
  ForcePageDescriptionInForce(description);
  TEXTMETRIC format = Fonts.FormatMetrics, screen = Fonts.ScreenMetrics;
  ForceIndicatorMetrics(240, 144);
  SetCaretPoint(1440 + 4 * 144 + 10, 1440 + 2 * 240);
  UpdateLineColumnIndicator();
  EXPECT_EQ(GetWindowWord(::StatusPanes.StatusLine, kStatusWordLine), 3);
  EXPECT_EQ(GetWindowWord(::StatusPanes.StatusLine, kStatusWordColumn), 5);
  // Left of the margin the caret's own place counts, never below 0.
  SetCaretPoint(100, 100);
  UpdateLineColumnIndicator();
  EXPECT_EQ(GetWindowWord(::StatusPanes.StatusLine, kStatusWordColumn), 1);
  EXPECT_EQ(GetWindowWord(::StatusPanes.StatusLine, kStatusWordLine), 1);

  // A column change repaints the column's number alone, the line's the
  // line's, and nothing when neither changed.
  RECT column = InvalidAfter([] { SetLineColumnIndicator(1, 12); });
  EXPECT_GE(column.left, 45);
  EXPECT_LE(column.right, 115);
  EXPECT_LE(column.right - column.left, 70);
  RECT line = InvalidAfter([] { SetLineColumnIndicator(40, 12); });
  EXPECT_GE(line.left, 115);
  EXPECT_LE(line.right, 185);
  RECT none = InvalidAfter([] { SetLineColumnIndicator(40, 12); });
  EXPECT_TRUE(IsRectEmpty(&none));
  RestoreFontMetrics(format, screen);
}

TEST_F(PaneTest, TheFrameWithItsStatusLineAndBottomRow) {
  SetDisplayOptions(kDefaultDisplayOptions | 0x0400);
  Host();
  ForceShownPage(12);
  SetLineColumnIndicator(7, 23);
  UpdatePagePanes();
  UpdateWindow(Frame.Window);
  Pump();
  // The page number and the arrows drawn: ink in the panes' colours.
  HDC dc = GetDC(::StatusPanes.NextArrow);
  RECT r;
  GetClientRect(::StatusPanes.NextArrow, &r);
  int ink = 0;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) ink += GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWFRAME);
  ReleaseDC(::StatusPanes.NextArrow, dc);
  // The symbol face's arrow: a wedge of 25 pixels.
  EXPECT_EQ(ink, 25);
  SaveWindowPng(Frame.Window, PngPath("panes_frame").c_str());
}

}  // namespace
