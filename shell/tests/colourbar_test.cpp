// The colour bars on the headless screen, as the dialogs have them: user
// buttons painted on their BN_PAINT, clicked with the mouse and stepped by
// the arrow keys; what they show read back from the screen.
#include "shell/colourbar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/linestyles.h"
#include "engine_fixture.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/window.h"
#include "testsupport/window_pixels.h"

namespace {

// The identifiers must stay consecutive: Bar takes kTextBar from them to place a bar, so the text
// bar sits at y 10 and the fill bar at y 50, clear of each other at 20 pixels high.
constexpr int kFillBar = 25591, kTextBar = 25590;
constexpr int kHeight = 20;

// The chosen cells, as the dialogs keep them.
int g_fill = 0, g_text = 0;

// Each bar's notifications arrive here as WM_COMMAND, with the identifier in wParam and the code
// and control packed in lParam. The handler gets the address of g_fill or g_text, so a test sets
// the chosen cell by writing that variable before a repaint and reads a click's result from it
// afterwards.
LRESULT OwnerProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && (wParam == kFillBar || wParam == kTextBar)) {
    WORD code = CommandNotification(lParam);
    HWND bar = CommandControl(lParam);
    if (wParam == kFillBar)
      HandleFillColorBar(bar, code, &g_fill);
    else
      HandleTextColorBar(bar, code, &g_text);
    return 0;
  }
  return DefWindowProc(h, message, wParam, lParam);
}

// 0x00RRGGBB as the screen holds it, from a COLORREF.
std::uint32_t Shown(COLORREF c) { return (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c); }

class ColourBars : public EngineRoot {
 protected:
  void SetUp() override {
    EngineRoot::SetUp();
    // The chosen cells are globals that outlive a test, so each test starts them at cell 0.
    g_fill = g_text = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = ProgramInstance();
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "ColourBarOwner";
    RegisterClass(&wc);
    owner = CreateWindow("ColourBarOwner", "Bars", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, 0, 0, ProgramInstance(),
                         nullptr);
  }
  void TearDown() override {
    // The window goes before its class, since UnregisterClass fails while a window of the class
    // still exists. Its child bars go with it.
    DestroyWindow(owner);
    UnregisterClass("ColourBarOwner", ProgramInstance());
    EngineRoot::TearDown();
  }
  HWND Bar(int id, int width) {
    // A case reusing an identifier with another width replaces the earlier bar, which would
    // otherwise lie in the same place.
    if (HWND old = GetDlgItem(owner, id)) DestroyWindow(old);
    HWND bar = CreateWindow("button", "", WS_CHILD | WS_VISIBLE | BS_USERBUTTON, 10, 10 + (id - kTextBar) * 40, width,
                            kHeight, owner, HMENU(id), ProgramInstance(), nullptr);
    Pump();
    return bar;
  }
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  static void Repaint(HWND bar) {
    // Writing g_fill or g_text redraws nothing by itself, so the whole bar is invalidated and
    // painted at once.
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    Pump();
  }
  static void Click(HWND bar, int x) {
    // x counts from the bar's left edge, halfway down its height; the injected mouse input takes
    // screen coordinates.
    POINT at{x, kHeight / 2};
    ClientToScreen(bar, &at);
    InputMouseMove(at.x, at.y);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
    Pump();
  }
  // Pixels lie row by row, so (25, 1) in a bar 120 wide is element 145. Nothing is bounds checked:
  // width must be that of the captured bar.
  static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int width, int x, int y) {
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
  HWND owner = 0;
};

TEST_F(ColourBars, CellsShowTheirColoursAndTheChosenOneAFrameThatShowsOnIt) {
  constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0;
  struct Case {
    int cells, chosen;
    std::uint32_t frame;
  };
  // The cell count also selects the bar, kLineColourCount meaning the fill bar. On a saturated
  // colour the frame is the inverse: yellow FFFF00 gives 0000FF.
  const Case cases[] = {
      {12, 0, kWhite}, {12, 2, kWhite}, {12, 3, kBlack}, {12, 4, kBlack}, {12, 6, 0x00FFFF},  // red's inverse
      {12, 11, 0x00FF00},                                                                     // magenta's
      {8, 0, kWhite},  {8, 1, kBlack},  {8, 3, 0x0000FF},                                     // yellow's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cells << " cells, " << c.chosen << " chosen");
    // At ten pixels a cell, cell 6 has its black rule at x 60, its frame at 61 and its middle at
    // 65.
    int width = c.cells * 10;
    HWND bar = Bar(c.cells == kLineColourCount ? kFillBar : kTextBar, width);
    (c.cells == kLineColourCount ? g_fill : g_text) = c.chosen;
    Repaint(bar);
    std::vector<std::uint32_t> px = testsupport::ClientPixels(bar);
    // Stops here on a wrong size, because At would read outside the vector.
    ASSERT_EQ(px.size(), std::size_t(width * kHeight));
    for (int cell = 0; cell < c.cells; ++cell) {
      COLORREF colour = c.cells == kLineColourCount ? LineColour(cell) : TextColour(cell);
      int shade = 0;
      // A result of 0 marks a grey, with its index left in shade; for other colours shade isn't
      // used.
      bool grey = FindColorShade(colour, &shade) == 0;
      const std::uint32_t kShades[] = {0, 0, 0xC0C0C0, 0x808080, 0x404040};
      std::uint32_t inside = At(px, width, cell * 10 + 5, 10);
      // One pixel may fall on or between dots, so black ones are counted over 7 columns by 16
      // rows, inside the rule and the frame: 1 to 39 of 112 must be ink.
      if (grey && shade == kShadeDots) {
        int ink = 0;
        for (int y = 2; y < 18; ++y)
          for (int x = cell * 10 + 2; x < cell * 10 + 9; ++x) ink += At(px, width, x, y) == kBlack;
        EXPECT_GT(ink, 0) << "dots in cell " << cell;
        EXPECT_LT(ink, 40) << "sparse dots in cell " << cell;
      } else {
        EXPECT_EQ(inside, grey ? kShades[shade] : Shown(colour)) << "cell " << cell;
      }
      EXPECT_EQ(At(px, width, cell * 10, 10), kBlack) << "rule left of cell " << cell;
      // One pixel inside the cell: the frame of the chosen one only.
      if (!grey || shade != kShadeDots) {
        std::uint32_t edge = At(px, width, cell * 10 + 5, 1);
        EXPECT_EQ(edge, cell == c.chosen ? c.frame : inside) << "frame of cell " << cell;
      }
    }
    // The left side of the frame is checked for a dotted cell too, which the loop's edge check
    // skips.
    EXPECT_EQ(At(px, width, c.chosen * 10 + 1, 10), c.frame);
    EXPECT_EQ(At(px, width, 5, 0), kBlack) << "the bar's frame";
    EXPECT_EQ(At(px, width, width - 1, 10), kBlack) << "the bar's frame";
  }
}

TEST_F(ColourBars, AClickPicksTheCellUnderThePointerAndPastTheLastCellTheLast) {
  struct Case {
    int id, width, x, picked;
  };
  const Case cases[] = {
      // Narrower than a pixel a cell: a pixel each, no fault.
      {kFillBar, 10, 0, 0}, {kFillBar, 10, 9, 9},
      // Two pixels a cell, six pixels past the last.
      {kFillBar, 30, 1, 0}, {kFillBar, 30, 23, 11}, {kFillBar, 30, 28, 11}, {kFillBar, 120, 65, 6},
      {kTextBar, 4, 3, 3},  {kTextBar, 20, 18, 7},  {kTextBar, 80, 25, 2},
  };
  // The expected cell is x divided by the whole pixels per cell, at least one, held to the last
  // cell. For 30 pixels and 12 cells that is 2 each, so x 23 gives 11, and x 28 would give 14 but
  // stays at 11.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " wide, at " << c.x);
    HWND bar = Bar(c.id, c.width);
    int& chosen = c.id == kFillBar ? g_fill : g_text;
    // No case expects cell 5, so a click that changes nothing fails.
    chosen = 5;
    Repaint(bar);
    Click(bar, c.x);
    EXPECT_EQ(chosen, c.picked);
  }
  // The cell left is shown plain again, the new one framed.
  HWND bar = Bar(kFillBar, 120);
  g_fill = 6;
  Repaint(bar);
  Click(bar, 25);
  EXPECT_EQ(g_fill, 2);
  // No Repaint comes before this capture, so the pixels show what the click itself redrew.
  std::vector<std::uint32_t> px = testsupport::ClientPixels(bar);
  EXPECT_EQ(At(px, 120, 65, 1), Shown(LineColour(6)));
  EXPECT_EQ(At(px, 120, 25, 1), 0xFFFFFFu);
}

// The step functions are called directly with a local index, so the result doesn't pass through
// OwnerProc's globals. Wrapping depends on the bar: right from 11 gives 0 on the fill bar, from 7
// on the text bar.
TEST_F(ColourBars, LeftStepsBackAnyOtherArrowForwardWrappingRound) {
  struct Case {
    int id, from;
    WORD key;
    int to;
  };
  const Case cases[] = {
      {kFillBar, 0, VK_LEFT, 11}, {kFillBar, 11, VK_RIGHT, 0}, {kFillBar, 4, VK_UP, 5}, {kFillBar, 4, VK_LEFT, 3},
      {kTextBar, 0, VK_LEFT, 7},  {kTextBar, 7, VK_RIGHT, 0},  {kTextBar, 7, VK_DOWN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " from " << c.from << " key " << c.key);
    HWND bar = Bar(c.id, 120);
    int index = c.from;
    if (c.id == kFillBar)
      StepFillColorBar(bar, c.key, &index);
    else
      StepTextColorBar(bar, c.key, &index);
    EXPECT_EQ(index, c.to);
  }
}

}  // namespace
