// The header band of a page: a click over a header shown on the page
// edits its text, over a header that begins on the second page it says
// so and stays in the main text; the page a header's edited text shows on;
// composing to a position after the page table was cut.
#include <gtest/gtest.h>

#include "engine/documenttext.h"
#include "engine/story.h"
#include "engine/streams.h"
#include "platform/message.h"
#include "platform/user.h"
#include "record_states.h"
#include "services/messages.h"
#include "tfp_fixture.h"
#include "view/caret.h"
#include "view/input.h"
#include "view/layoutwnd.h"
#include "view/lookups.h"
#include "view_page_fixture.h"

class BandsTest : public ViewPageTest {
 protected:
  void SetUp() override {
    ViewPageTest::SetUp();
    Layout({{1440, 10800}});
    std::vector<std::string> text;
    for (int p = 0; p < 20; ++p) {
      std::string t = "Body " + std::to_string(p);
      for (int w = 0; w < 40; ++w) t += " the lazy fox";
      text.push_back(t);
    }
    Text(text);
    // A header of the layout above the top margin.
    header = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
    FrameRecord* f = Rec<FrameRecord>(header);
    f->flags = kFrameHeader | kFrameText;
    f->left = 1440;
    f->top = 360;
    f->right = 10800;
    f->bottom = 1200;
    f->strings = kNoRecord;
    f->description = MakeDescription({{1440, 10800}}, 360, 0, 1200);
    Rec<PageDescription>(f->description)->width = 9360;
    f->text = MakeParagraph("Header text of the page");
    LockParagraph(f->text)->style = style;
    UnlockParagraph(f->text, true);
    Rec<PageLayout>(Document.LayoutList)->frames = header;
    LayoutInput = LayoutInputHooks{};
  }
  void TearDown() override {
    LayoutInput = LayoutInputHooks{};
    if (frame) DestroyWindow(frame);
    EditMainTextStream();
    UsePageRects();
    ForceSelectedFrameCount(0);
    FreeComposerState();
    FrameRecord* f = Rec<FrameRecord>(header);
    FreeFlowRects(&f->textAreas);
    FreePageDescription(f->description);
    FreeParagraphChain(f->text);
    Rec<PageLayout>(Document.LayoutList)->frames = 0;
    LocalFree(header);
    ViewPageTest::TearDown();
  }
  void Open() {
    RECT client;
    frame = OpenLayoutWindow(700, 900, &client);
    SetZoom(kZoomStandard);
    UpdateWindow(View.LayoutWindow);
  }
  void ClickAt(int x, int y) {
    POINT p = PageToClient(x, y);
    SendMessage(View.LayoutWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
    SendMessage(View.LayoutWindow, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  FrameRecord* Header() { return Rec<FrameRecord>(header); }
  HLOCAL header = 0;
  HWND frame = 0;
};

TEST_F(BandsTest, AClickInTheTopMarginOverTheHeaderEditsItsTextAndTheBodyBringsTheMainTextBack) {
  ASSERT_GE(FormatToPage(1, false, true), 0);
  ASSERT_GE(FormatPageFrames(), 0);
  Open();
  ClickAt(3000, 700);
  EXPECT_EQ(DocumentText.CurrentStream, &Header()->text);
  EXPECT_EQ(FlowRects.CurrentTfpList, &Header()->textAreas);
  EXPECT_TRUE(Header()->flags & kFrameSelected);
  EXPECT_TRUE(Header()->flags & kFrameTextEdited);
  EXPECT_EQ(PageFrame.SelectedFrameCount, 0x8000);
  EXPECT_EQ(Selection.CaretParagraph, Header()->text);
  EXPECT_TRUE(IsPointInFrame(header, PageToClient(1500, 400)));
  EXPECT_EQ(View.FrameHitCode, kFrameHitInside);
  EXPECT_FALSE(IsPointInFrame(header, PageToClient(1500, 1300)));
  EXPECT_FALSE(IsPointInFrame(header, PageToClient(1400, 400)));
  ClickAt(3000, 5000);
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  EXPECT_EQ(FlowRects.CurrentTfpList, PageRectsAddress());
  EXPECT_FALSE(Header()->flags & kFrameSelected);
  EXPECT_NE(Selection.CaretParagraph, Header()->text);
}

TEST_F(BandsTest, ASecondPageHeaderOnTheFirstPageSaysSoAndItsEditedTextShowsOnPageTwo) {
  Rec<PageLayout>(Document.LayoutList)->options |= kLayoutHeaderOnSecondPage;
  ASSERT_GE(FormatToPage(2, false, true), 0);
  ASSERT_GE(FormatToPage(1, false, true), 0);
  ASSERT_GE(FormatPageFrames(), 0);
  Open();
  int count = DefaultBox.MessageCount;
  ClickAt(3000, 700);
  EXPECT_EQ(DefaultBox.MessageCount, count + 1);
  EXPECT_STREQ(DefaultBox.LastMessage.text, "Header/Footer is a 2nd page Header/Footer. Please go to page 2 to edit it.");
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress()) << "the click went to the main text";
  EXPECT_FALSE(Header()->flags & kFrameSelected);
  // Its text edited while page 1 is shown: page 2 shows it.
  EditStream(&Header()->text);
  WORD page = 0;
  bool found = false;
  EXPECT_TRUE(FindLayoutFramePage(Document.LayoutList, &page, &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(FindEditedTextFrame(1), header);
  EditMainTextStream();
}

TEST_F(BandsTest, ComposingToAPositionAfterThePageTableWasCutWalksOnToItsPage) {
  ASSERT_GE(FormatToPage(kComposeToEnd, false, true), 0);
  WORD last = Shown.ShownPage;
  ASSERT_GE(last, 3);
  RecordHandle target = handles.back();
  WORD page = 0;
  ASSERT_TRUE(PageOfPosition(target, 5, &page));
  ASSERT_GE(FormatToPage(1, false, true), 0);
  // The table forgotten: the position's page is known no more, and the
  // walk must compose on from page 1 until the position has its line.
  TruncatePageTable(0);
  ComposeToPosition(target, 5, true);
  EXPECT_EQ(Shown.ShownPage, page);
  EXPECT_TRUE(HasLineOfPosition(target, 5));
}
