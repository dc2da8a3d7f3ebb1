// The frame window hosting its panes in the real program on the headless
// screen: every pane in its rectangle and following a resize, the status
// line and page number following the caret, the tab ruler shown and
// hidden by its command, stops set and dragged on it by the mouse and
// written as the paragraph's ruler code or into the page layout, the
// bottom row's arrows, and a picture of the whole frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/codes.h"
#include "engine/framerecords.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "program_fixture.h"
#include "shell/helplink.h"
#include "shell/iconbar.h"
#include "shell/panecmds.h"
#include "shell/panes.h"
#include "shell/statusline.h"
#include "view/caret.h"
#include "view/mapping.h"
#include "view/tabruler.h"
#include "view/viewstate.h"
#include "vlmhelp/helpviewer.h"

namespace {

std::string PngPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

RECT InFrame(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(Frame.Window, &a);
  ScreenToClient(Frame.Window, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

void ExpectAt(WORD id, const PaneRect& p) {
  HWND w = PaneWindow(id);
  ASSERT_TRUE(w) << id;
  RECT r = InFrame(w);
  EXPECT_EQ(r.left, p.x) << "pane " << id;
  EXPECT_EQ(r.top, p.y) << "pane " << id;
  EXPECT_EQ(r.right - r.left, p.width) << "pane " << id;
  EXPECT_EQ(r.bottom - r.top, p.height) << "pane " << id;
}

class HostedPanes : public Program {
 protected:
  // The program with the tab ruler (DefOptions 0x10), and the status line
  // and vertical ruler as the display options say.
  void StartWith(WORD display, const std::string& tail = "") {
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app)
        << "[Velmora]\nDefOptions=" << (79 | 0x10) << "\nDisplay=" << display << "\n";
    ASSERT_TRUE(Start(tail));
    Pump();
    SetFocus(Frame.Window);
    UpdateWindow(Frame.Window);
    Pump();
  }
  // The screen point on the tab ruler's base line over a page x.
  static POINT OnRuler(int pageX) {
    HWND ruler = PaneWindow(kChildTabRuler);
    RECT c;
    GetClientRect(ruler, &c);
    POINT p{PageToClient(pageX, 0).x, 0};
    MapWindowPoints(View.LayoutWindow, ruler, &p, 1);
    p.y = c.bottom / 2 - 2;
    ClientToScreen(ruler, &p);
    return p;
  }
  void Press(POINT at) {
    InputMouseMove(at.x, at.y);
    InputMouseButton(0, TRUE);
    Pump();
    InputMouseButton(0, FALSE);
    Pump();
  }
  void Drag(POINT from, POINT to) {
    InputMouseMove(from.x, from.y);
    InputMouseButton(0, TRUE);
    Pump();
    InputMouseMove((from.x + to.x) / 2, to.y);
    Pump();
    InputMouseMove(to.x, to.y);
    Pump();
    InputMouseButton(0, FALSE);
    Pump();
  }
  static const PageDescription* Layout() { return Rec<PageDescription>(Pagination.PageDescriptionInForce); }
  static const ColumnEntry& FirstColumn() { return NearPtrAs<ColumnEntry>(Layout()->columns)[0]; }
  static std::vector<BYTE> RulerCode(RecordHandle h) {
    std::vector<BYTE> out;
    WORD at = FindRulerCode(h);
    if (at == kNoOffset) return out;
    out.resize(600);
    out.resize(CopyRulerBytes(h, at, out.data(), WORD(out.size())));
    return out;
  }
  // The caret's x at the end of its line, as the line is laid out now.
  int EndOfLineX() {
    Tap(VK_HOME);
    Pump();
    Tap(VK_END);
    Pump();
    return Caret.x;
  }
  static void Save(const char* name) {
    UpdateWindow(Frame.Window);
    SaveWindowPng(Frame.Window, PngPath(name).c_str());
  }
};

TEST_F(HostedPanes, EveryPaneStandsInItsRectangleAndFollowsTheFramesSize) {
  StartWith(kDefaultDisplayOptions | 0x0600);
  for (int pass = 0; pass < 2; ++pass) {
    const PaneLayoutState& p = PaneLayout;
    ASSERT_GT(p.RulerH, 0);
    ExpectAt(kChildLayoutView, p.LayoutView);
    ExpectAt(kChildTabRuler, p.TabRuler);
    ExpectAt(kChildVerticalRuler, p.VerticalRuler);
    ExpectAt(kChildVerticalScroll, p.VerticalScroll);
    ExpectAt(kChildHorizontalScroll, p.HorizontalScroll);
    ExpectAt(kChildStatusLine, p.StatusLine);
    ExpectAt(kChildStyleName, p.StyleName);
    ExpectAt(kChildPageNumber, p.PageNumber);
    ExpectAt(kChildNextPage, p.NextArrow);
    ExpectAt(kChildPreviousPage, p.PreviousArrow);
    for (WORD id : {kChildLayoutView, kChildTabRuler, kChildVerticalRuler, kChildVerticalScroll,
                    kChildHorizontalScroll, kChildStatusLine, kChildStyleName, kChildPageNumber, kChildNextPage,
                    kChildPreviousPage})
      EXPECT_TRUE(IsWindowVisible(PaneWindow(id))) << id;
    // Beside the tab ruler and under it: the view starts where both end.
    EXPECT_EQ(p.LayoutView.y, p.RulerH);
    EXPECT_EQ(p.LayoutView.x, p.IconW + p.RulerW);
    RECT client;
    GetClientRect(Frame.Window, &client);
    EXPECT_EQ(p.LayoutView.y + p.LayoutView.height, client.bottom - 2 * p.RowH);
    // The corner where the rulers meet is halftoned: light and dark both.
    HDC dc = GetDC(Frame.Window);
    EXPECT_NE(GetPixel(dc, p.IconW + 1, 0), GetPixel(dc, p.IconW + 2, 0));
    ReleaseDC(Frame.Window, dc);
    if (pass == 0) {
      Save("frame_panes");
      RECT w;
      GetWindowRect(Frame.Window, &w);
      MoveWindow(Frame.Window, w.left, w.top, 520, 380, TRUE);
      Pump();
      UpdateWindow(Frame.Window);
      Pump();
      GetClientRect(Frame.Window, &client);
      ASSERT_LT(client.right, 520);
    }
  }
  // The frame cannot be made narrower than its bottom row needs.
  MINMAXINFO info{};
  SendMessage(Frame.Window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 2 * GetSystemMetrics(SM_CXHTHUMB) + PaneLayout.StyleName.width +
                                       PaneLayout.PageNumber.width + 2 * PaneLayout.ArrowW);
}

TEST_F(HostedPanes, WithoutTheStatusLineTheViewReachesTheBottomRow) {
  StartWith(kDefaultDisplayOptions & ~0x0600);
  RECT client;
  GetClientRect(Frame.Window, &client);
  EXPECT_FALSE(IsWindowVisible(PaneWindow(kChildStatusLine)));
  EXPECT_FALSE(IsWindowVisible(PaneWindow(kChildVerticalRuler)));
  EXPECT_EQ(PaneLayout.LayoutView.y + PaneLayout.LayoutView.height, client.bottom - PaneLayout.RowH);
  EXPECT_EQ(PaneLayout.LayoutView.x, PaneLayout.IconW);
  ExpectAt(kChildLayoutView, PaneLayout.LayoutView);
}

TEST_F(HostedPanes, TheStatusLineFollowsTheCaret) {
  StartWith(kDefaultDisplayOptions | 0x0400);
  HWND status = PaneWindow(kChildStatusLine);
  ASSERT_EQ(View.StatusBar, status);
  Type("one\rtwo\rthree");
  UpdateWindow(Frame.Window);
  Pump();
  int line = short(GetWindowWord(status, kStatusWordLine));
  int column = short(GetWindowWord(status, kStatusWordColumn));
  EXPECT_EQ(line, 3);
  EXPECT_GT(column, 1);
  Tap(VK_UP);
  Pump();
  EXPECT_EQ(short(GetWindowWord(status, kStatusWordLine)), 2);
  Save("frame_status_line");
}

TEST_F(HostedPanes, TheNextPageArrowTurnsThePageAndThePageNumberFollows) {
  StartWith(kDefaultDisplayOptions);
  // Three pages of short paragraphs, the caret back at the start.
  for (int i = 0; i < 120; ++i) Type("line\r");
  CtrlKey(VK_HOME);
  UpdateWindow(Frame.Window);
  Pump();
  ASSERT_EQ(::Shown.ShownPage, 1);
  EXPECT_EQ(StatusPanes.PaintedPage, ::Shown.ShownPage);
  // The next-page arrow is Page Down: the view goes a screen on; the
  // previous-page arrow brings it back.
  auto press = [&](const PaneRect& r) {
    POINT at{r.x + 2, r.y + 2};
    ClientToScreen(Frame.Window, &at);
    Press(at);
    UpdateWindow(Frame.Window);
    Pump();
  };
  int top = View.OriginY;
  press(PaneLayout.NextArrow);
  int next = View.OriginY;
  EXPECT_NE(next, top);
  press(PaneLayout.PreviousArrow);
  EXPECT_EQ(View.OriginY, top);
  // On until the next page shows: the page number follows.
  for (int i = 0; i < 12 && ::Shown.ShownPage == 1; ++i) press(PaneLayout.NextArrow);
  EXPECT_EQ(::Shown.ShownPage, 2);
  EXPECT_EQ(StatusPanes.PaintedPage, 2);
}

TEST_F(HostedPanes, TheTabRulerCommandHidesAndShowsItAndSwapsTheMenuText) {
  StartWith(kDefaultDisplayOptions);
  HWND ruler = PaneWindow(kChildTabRuler);
  ASSERT_TRUE(IsWindowVisible(ruler));
  int top = PaneLayout.LayoutView.y;
  SendMessage(Frame.Window, WM_COMMAND, kCmdShowTabRuler, 0);
  Pump();
  EXPECT_FALSE(IsWindowVisible(ruler));
  EXPECT_FALSE(::StatusPanes.TabRulerShown);
  EXPECT_EQ(PaneLayout.LayoutView.y, 0);
  EXPECT_EQ(InFrame(View.LayoutWindow).top, 0);
  EXPECT_EQ(Settings.DefOptions & 0x10, 0);
  EXPECT_EQ(CmdShowTabRuler(0, Frame.Window, kCmdShowTabRuler, 0, 3), 3);  // hide only
  EXPECT_FALSE(IsWindowVisible(ruler));
  SendMessage(Frame.Window, WM_COMMAND, kCmdShowTabRuler, 0);
  Pump();
  EXPECT_TRUE(IsWindowVisible(ruler));
  EXPECT_EQ(PaneLayout.LayoutView.y, top);
  EXPECT_EQ(InFrame(View.LayoutWindow).top, top);
}

TEST_F(HostedPanes, StopsSetAndDraggedOnTheRulerAreWrittenAsTheParagraphsCodeAndReflowTheLine) {
  StartWith(kDefaultDisplayOptions);
  Type("name\tplace");
  RecordHandle paragraph = DocumentText.MainTextHead;
  // Format > Tab Ruler > Insert: the paragraph gets its own ruler.
  SendMessage(Frame.Window, WM_COMMAND, kCmdInsertTabRuler, 0);
  Pump();
  ASSERT_FALSE(RulerCode(paragraph).empty());
  ASSERT_EQ(RulerState.Source, paragraph);
  int left = FirstColumn().left;

  // A press on the ruler two inches into the column, "l" a left stop
  // there, Enter commits.
  Press(OnRuler(left + 2880));
  ASSERT_TRUE(RulerState.EditActive);
  int at = RulerState.CursorX;
  Type("l");
  Tap(VK_RETURN);
  Pump();
  EXPECT_FALSE(RulerState.EditActive);
  std::vector<BYTE> code = RulerCode(paragraph);
  // One column, one stop: its kind and its place from the column's left.
  ASSERT_EQ(code.size(), 4u + 2 + 2 + 4);
  EXPECT_EQ(code[0], kDataCode);
  EXPECT_EQ(code[1], 'R');
  EXPECT_EQ(code[2] | code[3] << 8, 8);
  EXPECT_EQ(code[4] | code[5] << 8, 1);
  EXPECT_EQ(code[6] | code[7] << 8, 1);
  EXPECT_EQ(code[8] | code[9] << 8, kTabTypeLeft);
  EXPECT_EQ(code[10] | code[11] << 8, at - left);
  EXPECT_EQ(FirstColumn().tabCount, 0);  // the page layout keeps its own
  int before = EndOfLineX();
  Save("frame_ruler_stop");

  // The stop dragged an inch right: the text after the tab follows it.
  int inch = PageToClient(1440, 0).x - PageToClient(0, 0).x;
  POINT from = OnRuler(at);
  from.x -= 3;
  Drag(from, POINT{from.x + inch, from.y});
  ASSERT_TRUE(RulerState.EditActive);
  Save("frame_ruler_dragging");
  int moved = RulerState.CursorX;
  // The pointer moved an inch from 3 pixels left of the stop, where the
  // press put the cursor on the stop itself.
  int pixel = 1440 / inch;
  EXPECT_NEAR(moved - at, 1440 - 3 * pixel, pixel + 1);
  // Any command commits the edit first.
  SendMessage(Frame.Window, WM_COMMAND, kCmdShowTabRuler, 0);
  Pump();
  EXPECT_FALSE(RulerState.EditActive);
  EXPECT_FALSE(IsWindowVisible(PaneWindow(kChildTabRuler)));
  SendMessage(Frame.Window, WM_COMMAND, kCmdShowTabRuler, 0);
  Pump();
  code = RulerCode(paragraph);
  ASSERT_EQ(code.size(), 12u);
  EXPECT_EQ(code[10] | code[11] << 8, moved - left);
  EXPECT_EQ(FindRulerCode(paragraph), 0);
  EXPECT_EQ(TextOf(paragraph).substr(code.size(), 11), "name\tplace");
  EXPECT_EQ(EndOfLineX() - before, moved - at);
}

TEST_F(HostedPanes, TheRulerOfAnEditedTextFrameShowsAndTakesTheFramesOwnStops) {
  StartWith(kDefaultDisplayOptions | 0x0200);
  Type("page text");
  std::vector<std::pair<WORD, WORD>> layoutStops;
  for (WORD k = 0; k < FirstColumn().tabCount; ++k)
    layoutStops.push_back({NearPtrAs<TabStop>(FirstColumn().tabs)[k].type, NearPtrAs<TabStop>(FirstColumn().tabs)[k].position});
  // A frame drawn with Add a Frame, its text entered by a double-click.
  pointerTick = GetTickCount() + 10000;
  SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, 0);
  Pump();
  MouseTo(3000, 3000, 500);
  Button(true);
  MouseTo(5000, 4000, 500);
  MouseTo(7000, 5000, 500);
  Button(false);
  HLOCAL frame = Document.PageFrames;
  ASSERT_NE(frame, HLOCAL(0));
  MouseTo(5000, 4000, 500);
  Button(true);
  Button(false);
  MouseTo(5000, 4000, 10);
  Button(true);
  Button(false);
  ASSERT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameTextEdited);
  Type("a\tb");
  ASSERT_NE(Rec<FrameRecord>(frame)->text, kNoRecord);
  RefreshRulers(false);
  const FrameRecord* f = Rec<FrameRecord>(frame);
  ASSERT_EQ(ShownRulerGeometry(), Rec<PageDescription>(f->description));
  const ColumnEntry& column = NearPtrAs<ColumnEntry>(Rec<PageDescription>(f->description)->columns)[0];
  ASSERT_GE(column.left, f->left);
  ASSERT_EQ(column.tabCount, 0);
  // Left of the frame the ruler is halftone, over it the window colour.
  HWND ruler = PaneWindow(kChildTabRuler);
  UpdateWindow(ruler);
  HDC dc = GetDC(ruler);
  POINT outside = OnRuler(f->left - 300), inside = OnRuler(column.left + 300);
  ScreenToClient(ruler, &outside);
  ScreenToClient(ruler, &inside);
  int dark = 0;
  for (int dx = 0; dx < 4; ++dx) dark += GetPixel(dc, outside.x + dx, 2) == RGB(0, 0, 0);
  EXPECT_EQ(dark, 2);
  EXPECT_EQ(GetPixel(dc, inside.x, 2), GetSysColor(COLOR_WINDOW));
  ReleaseDC(ruler, dc);
  // The vertical ruler: halftone above the frame's top, not inside it.
  HWND vertical = PaneWindow(kChildVerticalRuler);
  ASSERT_TRUE(IsWindowVisible(vertical));
  UpdateWindow(vertical);
  auto verticalAt = [&](int pageY) {
    POINT p = PageToClient(0, pageY);
    MapWindowPoints(View.LayoutWindow, vertical, &p, 1);
    return p.y;
  };
  dc = GetDC(vertical);
  int above = verticalAt(f->top - 300), within = verticalAt((f->top + f->bottom) / 2);
  dark = 0;
  for (int dy = 0; dy < 4; ++dy) dark += GetPixel(dc, 1, above + dy) == RGB(0, 0, 0);
  EXPECT_EQ(dark, 2);
  EXPECT_EQ(GetPixel(dc, 1, within), GetSysColor(COLOR_WINDOW));
  ReleaseDC(vertical, dc);
  Save("frame_text_ruler");

  // The text after the tab stands where the default stops put it.
  int before = EndOfLineX();
  ASSERT_LT(before, column.left + 1440);
  // A press an inch into the frame's column, "l", Enter: the frame's stop.
  Press(OnRuler(column.left + 1440));
  ASSERT_TRUE(RulerState.EditActive);
  int at = RulerState.CursorX;
  Type("l");
  Tap(VK_RETURN);
  Pump();
  EXPECT_FALSE(RulerState.EditActive);
  f = Rec<FrameRecord>(frame);
  const ColumnEntry& edited = NearPtrAs<ColumnEntry>(Rec<PageDescription>(f->description)->columns)[0];
  ASSERT_EQ(edited.tabCount, 1);
  EXPECT_EQ(NearPtrAs<TabStop>(edited.tabs)[0].type, kTabTypeLeft);
  EXPECT_EQ(NearPtrAs<TabStop>(edited.tabs)[0].position, at - edited.left);
  // The frame's text laid out again: "b" now follows the new stop.
  EXPECT_GT(EndOfLineX(), at);
  // The page layout keeps its own.
  std::vector<std::pair<WORD, WORD>> after;
  for (WORD k = 0; k < FirstColumn().tabCount; ++k)
    after.push_back({NearPtrAs<TabStop>(FirstColumn().tabs)[k].type, NearPtrAs<TabStop>(FirstColumn().tabs)[k].position});
  EXPECT_EQ(after, layoutStops);
  // Back in the main text the page layout's ruler shows again.
  MouseTo(1800, 1800, 500);
  Button(true);
  Button(false);
  RefreshRulers(false);
  EXPECT_EQ(ShownRulerGeometry(), Layout());
  ReleaseTickCountForTesting();
}

TEST_F(HostedPanes, InHelpModeTheRulersAndTheIconBarAskForTheirHelp) {
  StartWith(kDefaultDisplayOptions | 0x0200);
  ResetHelpLink();
  auto helpMode = [&] {
    SetFocus(Frame.Window);
    InputKey(VK_SHIFT, TRUE);
    Tap(VK_F1);
    InputKey(VK_SHIFT, FALSE);
    Pump();
    ASSERT_TRUE(::Shown.ViewMode & kViewModeHelp);
    HelpViewer.Context = 0;
  };
  auto clickIn = [&](HWND window, POINT client) {
    ClientToScreen(window, &client);
    Press(client);
  };
  // The tab ruler: no edit, its help.
  helpMode();
  int stops = FirstColumn().tabCount;
  Press(OnRuler(FirstColumn().left + 2880));
  EXPECT_FALSE(RulerState.EditActive);
  EXPECT_EQ(FirstColumn().tabCount, stops);
  EXPECT_EQ(HelpViewer.Context, kRulerHelpContext);
  EXPECT_FALSE(::Shown.ViewMode & kViewModeHelp);
  // The vertical ruler.
  helpMode();
  HWND vertical = PaneWindow(kChildVerticalRuler);
  RECT r;
  GetClientRect(vertical, &r);
  clickIn(vertical, POINT{r.right / 2, r.bottom / 2});
  EXPECT_EQ(HelpViewer.Context, kRulerHelpContext);
  // The icon bar below its buttons: the bar's own help.
  helpMode();
  HWND bar = PaneWindow(kChildIconBar);
  GetClientRect(bar, &r);
  clickIn(bar, POINT{r.right / 2, IconSlotRect(kIconSlotCount - 1).bottom + 10});
  EXPECT_EQ(HelpViewer.Context, 2);
  EXPECT_FALSE(::Shown.ViewMode & kViewModeHelp);
}

TEST_F(HostedPanes, AStopDraggedWithoutAnInlineRulerGoesIntoThePageLayout) {
  StartWith(kDefaultDisplayOptions);
  Type("name\tplace");
  RecordHandle paragraph = DocumentText.MainTextHead;
  int left = FirstColumn().left;
  WORD stops = FirstColumn().tabCount;
  Press(OnRuler(left + 4000));
  int at = RulerState.CursorX;
  Type("r");
  Tap(VK_RETURN);
  Pump();
  EXPECT_TRUE(RulerCode(paragraph).empty());
  ASSERT_EQ(FirstColumn().tabCount, stops + 1);
  bool found = false;
  for (WORD k = 0; k < FirstColumn().tabCount; ++k) {
    const TabStop& t = NearPtrAs<TabStop>(FirstColumn().tabs)[k];
    if (t.position == at - left) found = (t.type & 0x0F) == kTabTypeRight;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(DocumentText.DocumentModified, 1);
}

}  // namespace

namespace {

TEST(ScrollStep, AnArrowHeldLongerScrollsFurtherAndAPressStartsAgain) {
  struct Case {
    DWORD held;
    int step, expected;
  } cases[] = {{0, 1, 1},    {1500, 1, 1}, {1501, 1, 2}, {2500, 1, 2}, {2501, 1, 4},
               {3500, 2, 4}, {3501, 1, 8}, {1500, 4, 4}, {100000, 1, 8}};
  for (const Case& c : cases) EXPECT_EQ(ScrollStepAfter(c.held, c.step), c.expected) << c.held;
  // No bar held (the wheel, a scroll sent by the program): step 1 however
  // long ago the last press was.
  Panes.ScrollHeld = false;
  Panes.ScrollPressTick = 0;
  Panes.ScrollStep = 8;
  EXPECT_EQ(TakeScrollStep(), 1);
}

}  // namespace
