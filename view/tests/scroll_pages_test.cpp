// Scrolling the layout window across the pages of a document with the
// scroll bars' messages: page and line steps over page ends, the whole
// page in the window, the thumb, the multiplier, the horizontal bar and
// the page-count estimate; after every step the window shows what a fresh
// paint shows.
#include <gtest/gtest.h>

#include "engine/selection.h"
#include "engine/streams.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/user.h"
#include "record_states.h"
#include "view/caret.h"
#include "view/layoutwnd.h"
#include "view/lookups.h"
#include "view/scroll.h"
#include "view_page_fixture.h"

// Sends scroll bar messages to a layout window over about thirty paragraphs of prose and checks
// the page shown, the view's origin and the pixels after them. A test composes its text first, may
// then have the pages counted, and opens the window last, which leaves the view at the top of the
// document. Counting the pages also completes the pagination, so a test that skips it meets the
// estimates by bytes instead of exact page shares. Page, origin and composer state are shared
// globals, so page measures have to be read again after a step that may change the page.
class ScrollPagesTest : public ViewPageTest {
 protected:
  // The window is destroyed before the base fixture's teardown. A test that stopped before Open
  // still has frame 0 and skips this.
  void TearDown() override {
    if (frame) DestroyWindow(frame);
    ViewPageTest::TearDown();
  }
  // A document of a few pages of prose, page 1 composed, counted.
  void ComposePages(int paragraphs) {
    Layout({{1440, 10800}});
    std::vector<std::string> text;
    for (int p = 0; p < paragraphs; ++p) {
      std::string t = "Paragraph " + std::to_string(p) + ":";
      // Every sixth word is the short one: 7 times " Quill" (42 bytes) and 33 times " the lazy
      // fox" (429 bytes), so with its heading a paragraph has 483 or 484 bytes.
      for (int w = 0; w < 40; ++w) t += w % 6 ? " the lazy fox" : " Quill";
      text.push_back(t);
    }
    Text(text);
    CountDocumentBytes(DocumentText.MainTextHead);
    ASSERT_GE(FormatToPage(1, false, false), 0);
  }
  // The page count, composed through to the end and back to page 1.
  WORD CountPages() {
    FormatToPage(kLastPage, false, true);
    // Read before the way back, since composing to page 1 changes ShownPage.
    WORD last = Shown.ShownPage;
    FormatToPage(1, false, true);
    return last;
  }
  // Needs a composed page. A zoom keeps the point at the window's centre, so the view is sent back
  // to the top after it; the tests count their steps from there.
  void Open(int width, int height, WORD zoom) {
    frame = OpenLayoutWindow(width, height, &client);
    ASSERT_NE(View.LayoutWindow, 0);
    layout = View.LayoutWindow;
    SetZoom(zoom);
    Scroll(SB_TOP);
  }
  // The code travels in wParam and the thumb position in the low word of lParam. UpdateWindow
  // paints at once, so that pixels and scroll bars are up to date when the caller checks them.
  void Scroll(WORD code, int position = 0) {
    SendMessage(layout, WM_VSCROLL, code, MAKELPARAM(WORD(position), 0));
    UpdateWindow(layout);
  }
  // The window's pixels equal those of a fresh paint at the same origin.
  void ExpectFreshPaint(const std::string& what) {
    // The scrolled pixels have to be taken before the invalidation; afterwards both readings would
    // come from the same full paint and agree whatever the scrolling did.
    std::vector<DWORD> shown = Pixels();
    InvalidateRect(layout, nullptr, TRUE);
    UpdateWindow(layout);
    EXPECT_TRUE(shown == Pixels()) << what << " on page " << Shown.ShownPage << " at " << View.OriginY;
  }
  // Copies the frame window's client area, in which the layout window lies. A client rectangle
  // starts at 0,0, so right and bottom serve as width and height.
  std::vector<DWORD> Pixels() {
    HDC source = GetDC(frame);
    ScreenImage image(client.right, client.bottom);
    BitBlt(image.dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    ReleaseDC(frame, source);
    return image.Pixels();
  }
  // Height of the page shown at the moment of the call, so it is asked again after a step across a
  // page end.
  int PageHeight() { return ShownPageDescription()->height; }
  HWND frame = 0, layout = 0;
  RECT client{};
};

TEST_F(ScrollPagesTest, PageDownOnAPagesLastScreenGoesToTheNextPagesTopAndPageUpComesBackToItsBottom) {
  ComposePages(30);
  WORD pages = CountPages();
  ASSERT_GE(pages, 3);
  Open(700, 900, kZoomStandard);
  Scroll(SB_PAGEUP);
  EXPECT_EQ(Shown.ShownPage, 1) << "page 1's top: nothing before it";
  EXPECT_EQ(View.OriginY, 0);
  // One counter bounds both loops below, up to 20 for the page steps and 60 for both together, so
  // a scroll that gets stuck ends in a failed check and not in an endless loop.
  int window = WindowHeightTwips(), steps = 0;
  int lastOnPageOne = 0;
  while (Shown.ShownPage == 1 && steps++ < 20) {
    // Kept before the step, so after the loop it holds the origin from which the view left page 1.
    lastOnPageOne = View.OriginY;
    Scroll(SB_PAGEDOWN);
    EXPECT_LE(View.OriginY, PageHeight() - window) << steps;
    ExpectFreshPaint("page down");
  }
  ASSERT_EQ(Shown.ShownPage, 2);
  // One twip of slack is allowed for the last origin on page 1.
  EXPECT_GE(lastOnPageOne, PageHeight() - window - 1) << "the last screen of page 1 was shown";
  EXPECT_EQ(View.OriginY, 0) << "the next page's top";
  Scroll(SB_PAGEUP);
  EXPECT_EQ(Shown.ShownPage, 1);
  EXPECT_EQ(View.OriginY, PageHeight() - window) << "the previous page's bottom";
  ExpectFreshPaint("page up");
  // Line steps cross the page end the same way.
  while (Shown.ShownPage == 1 && steps++ < 60) Scroll(SB_LINEDOWN);
  EXPECT_EQ(Shown.ShownPage, 2);
  EXPECT_EQ(View.OriginY, 0);
  Scroll(SB_LINEUP);
  EXPECT_EQ(Shown.ShownPage, 1);
  ExpectFreshPaint("line up");
}

TEST_F(ScrollPagesTest, WithTheWholePageInTheWindowEveryStepChangesThePage) {
  ComposePages(30);
  WORD pages = CountPages();
  Open(700, 900, kZoomFullPage);
  // The precondition of this test: with no part of the page outside the window there is nothing to
  // scroll within it.
  ASSERT_GE(WindowHeightTwips(), PageHeight());
  for (WORD code : {SB_LINEDOWN, SB_PAGEDOWN}) {
    WORD before = Shown.ShownPage;
    Scroll(code);
    EXPECT_EQ(Shown.ShownPage, before + 1) << code;
    // The origin is negative when the page is smaller than the window. With a window of 16000
    // twips and a page of 15000 it is -500, half of the spare height above the page.
    EXPECT_EQ(View.OriginY, -((WindowHeightTwips() - PageHeight()) / 2)) << "centred";
    ExpectFreshPaint("whole page");
  }
  Scroll(SB_LINEUP);
  EXPECT_EQ(Shown.ShownPage, 2);
  Scroll(SB_BOTTOM);
  EXPECT_EQ(Shown.ShownPage, pages);
  Scroll(SB_LINEDOWN);
  EXPECT_EQ(Shown.ShownPage, pages) << "nothing after the last page";
  Scroll(SB_TOP);
  EXPECT_EQ(Shown.ShownPage, 1);
}

TEST_F(ScrollPagesTest, TheThumbAtItsEndShowsTheLastPagesBottomAndInBetweenItsShareOfThePages) {
  ComposePages(30);
  WORD pages = CountPages();
  Open(700, 900, kZoomStandard);
  Scroll(SB_THUMBPOSITION, kThumbRange);
  EXPECT_EQ(Shown.ShownPage, pages);
  EXPECT_EQ(View.OriginY, PageHeight() - WindowHeightTwips());
  ExpectFreshPaint("thumb at the end");
  // The whole document composed: each page an equal share of 0..2000.
  ASSERT_TRUE(IsPaginationComplete());
  // With 5 pages a share is 2000 / 5 = 400, and the position sent next is 400 + 200 = 600, the
  // middle of page 2's share.
  int share = kThumbRange / pages;
  Scroll(SB_THUMBPOSITION, share + share / 2);
  EXPECT_EQ(Shown.ShownPage, 2);
  int rest = PageHeight() - WindowHeightTwips();
  EXPECT_EQ(View.OriginY, share / 2 * rest / share) << "halfway down page 2";
  // Compared with the formula and not with the position sent, as both divisions round down: with a
  // share of 400 and a rest of 7001, position 600 gives origin 3500, which gives thumb 599.
  EXPECT_EQ(ComputeScrollThumb(), share + View.OriginY * share / rest);
  ExpectFreshPaint("thumb in page 2");
  Scroll(SB_TOP);
  EXPECT_EQ(Shown.ShownPage, 1);
  EXPECT_EQ(View.OriginY, 0);
  // Tracking moves nothing; only the release of the thumb does.
  Scroll(SB_THUMBTRACK, kThumbRange);
  EXPECT_EQ(Shown.ShownPage, 1);
}

TEST_F(ScrollPagesTest, ThumbBeforeThePagesAreKnownFindsThePageOfItsByteOffset) {
  ComposePages(30);
  Open(700, 900, kZoomStandard);
  // The pages are left uncounted on purpose; with complete pagination the thumb would go by page
  // shares.
  ASSERT_FALSE(IsPaginationComplete());
  // Three quarters into the text: the page that holds that paragraph.
  Scroll(SB_THUMBPOSITION, 1500);
  DWORD start = 0;
  // Position 1500 of 2000 is three quarters of the range, hence the same fraction of the
  // document's length here.
  RecordHandle target = FindParagraphAtOffset(DocumentText.MainTextHead, DocumentText.DocumentLength * 3 / 4, &start);
  EXPECT_GT(Shown.ShownPage, 1);
  EXPECT_TRUE(HasLineOfPosition(target, 0)) << "the thumb's paragraph starts on the page shown";
  EXPECT_GE(View.EstimatedPageCount, Shown.ShownPage);
  ExpectFreshPaint("thumb by bytes");
}

TEST_F(ScrollPagesTest, TheMultiplierStretchesVerticalLinesOnlyAndHorizontalStepsStayAt240) {
  ComposePages(30);
  Open(500, 700, kZoomEnlarged);
  View.LineScrollMultiplier = 8;
  int y = View.OriginY;
  Scroll(SB_LINEDOWN);
  // Eight lines of 240 twips make 1920 in one step.
  EXPECT_EQ(View.OriginY, y + 8 * 240);
  ExpectFreshPaint("eight lines");
  // The horizontal steps below need a page wider than the window.
  ASSERT_LT(WindowWidthTwips(), ShownPageDescription()->width);
  int x = View.OriginX;
  SendMessage(layout, WM_HSCROLL, SB_LINERIGHT, 0);
  UpdateWindow(layout);
  EXPECT_EQ(View.OriginX, x + 240);
  ExpectFreshPaint("a column right");
  SendMessage(layout, WM_HSCROLL, SB_RIGHT, 0);
  UpdateWindow(layout);
  EXPECT_EQ(View.OriginX, ShownPageDescription()->width - WindowWidthTwips() - 1);
  ExpectFreshPaint("the right edge");
  SendMessage(layout, WM_HSCROLL, SB_LEFT, 0);
  UpdateWindow(layout);
  EXPECT_EQ(View.OriginX, 0);
  ExpectFreshPaint("the left edge");
}

TEST_F(ScrollPagesTest, ThePageCountIsEstimatedFromTheBytesOfThePagesComposed) {
  ComposePages(30);
  // Page 1 alone composed: the table holds its end.
  ForcePageTableCount(std::min<WORD>(Pagination.PageTableCount, 1));
  RecordHandle paragraph;
  WORD offset;
  ASSERT_TRUE(PageEndPosition(0, &paragraph, &offset));
  // Bytes on page 1: the paragraphs before the one where it ends, plus the offset in that one.
  // With 14510 bytes in all and 4000 on the page, the estimate is 14510 / 4000 + 1 = 4.
  DWORD perPage = ChainLengthBetween(DocumentText.MainTextHead, paragraph) + offset;
  int expected = int(DocumentText.DocumentLength / perPage + 1);
  EXPECT_EQ(EstimatePageCount(), expected);
  WORD pages = CountPages();
  EXPECT_EQ(EstimatePageCount(), pages) << "all pages known";
}

TEST_F(ScrollPagesTest, TheCaretBroughtIntoViewShowsItsPageAndStandsInTheWindow) {
  ComposePages(30);
  Open(700, 600, kZoomStandard);
  InstallViewHooks();
  CreateTextCaret(false);
  SetCaret(handles[25], 10);
  LocateCaret();
  // On page 1 the caret would need no change of page, and the test would prove nothing about it.
  ASSERT_NE(Caret.page, 1);
  BringCaretIntoView();
  EXPECT_EQ(Shown.ShownPage, Caret.page);
  ASSERT_NE(Caret.line, kNoRecord);
  POINT p = CaretClientPoint();
  EXPECT_GE(p.y, 0);
  EXPECT_LT(p.y, View.ClientHeight);
  EXPECT_TRUE(View.CaretShown);
  ExpectFreshPaint("the caret's page");
  DestroyTextCaret();
}

TEST_F(ScrollPagesTest, ThePaintGivesTheFrameWindowsBarsTheirRangeAndPositions) {
  ComposePages(30);
  WORD pages = CountPages();
  Open(500, 700, kZoomEnlarged);
  HWND vertical = CreateWindow("ScrollBar", "", WS_CHILD | SBS_VERT, 0, 0, 16, 100, frame, 0, 0, nullptr);
  HWND horizontal = CreateWindow("ScrollBar", "", WS_CHILD | SBS_HORZ, 0, 0, 100, 16, frame, 0, 0, nullptr);
  View.VerticalScrollBar = vertical;
  View.HorizontalScrollBar = horizontal;
  ResetScrollOrigin();
  int low = 0, high = 0;
  GetScrollRange(vertical, SB_CTL, &low, &high);
  EXPECT_EQ(high, kThumbRange);
  // Ten units past page 1's share, so just inside the share of page 2.
  Scroll(SB_THUMBPOSITION, kThumbRange / pages + 10);
  EXPECT_EQ(Shown.ShownPage, 2);
  EXPECT_EQ(GetScrollPos(vertical, SB_CTL), ComputeScrollThumb());
  EXPECT_GE(GetScrollPos(vertical, SB_CTL), kThumbRange / pages);
  Scroll(SB_PAGEDOWN);
  EXPECT_EQ(GetScrollPos(vertical, SB_CTL), ComputeScrollThumb()) << "the thumb follows the origin";
  int width = ShownPageDescription()->width, window = WindowWidthTwips();
  ASSERT_LT(window, width);
  GetScrollRange(horizontal, SB_CTL, &low, &high);
  EXPECT_EQ(low, 0);
  // The horizontal range is in pixels, from the same largest origin that SB_RIGHT goes to.
  EXPECT_EQ(high, RoundToPixelsX(width - window - 1));
  SendMessage(layout, WM_HSCROLL, SB_PAGERIGHT, 0);
  UpdateWindow(layout);
  EXPECT_EQ(GetScrollPos(horizontal, SB_CTL), View.OriginX);
  // The bars are children of the frame and are destroyed with it, while View lives on; it must not
  // keep their handles.
  View.VerticalScrollBar = View.HorizontalScrollBar = 0;
}
