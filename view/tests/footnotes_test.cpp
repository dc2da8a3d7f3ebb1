// The footnote area of the layout view: the page a footnote's text shows
// on, the part continued on the next page counting there; a click in the
// area edits the footnote whose line it lands on, and keys typed there
// lay the page out again at once.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/codes.h"
#include "engine/documenttext.h"
#include "engine/footarea.h"
#include "engine/linerec.h"
#include "engine/paginate.h"
#include "engine/reflow.h"
#include "engine/story.h"
#include "engine/tfp.h"
#include "engine/typing.h"
#include "engine/streams.h"
#include "platform/message.h"
#include "platform/user.h"
#include "record_states.h"
#include "view/input.h"
#include "view/layoutwnd.h"
#include "view/lookups.h"
#include "view/caret.h"
#include "view/mapping.h"
#include "view_page_fixture.h"

// Composes a document whose single long footnote splits over two pages, then checks lookup, mouse
// and typing against that split. The tests with a window turn page twips into client points, send
// real button messages and read the resulting global state: the current rectangle list, the
// current stream and the caret. A click in the footnote area switches that state away from the
// main text. The typing test compares the incrementally updated area with one composed from
// scratch.
class FootnotesTest : public ViewPageTest {
 protected:
  // A test may end with the footnote's stream and rectangles current, so both go back to the main
  // text before the footnotes are freed. The window goes first, while the state it paints from
  // still exists.
  void TearDown() override {
    if (frame) DestroyWindow(frame);
    EditMainTextStream();
    UsePageRects();
    FreeComposerState();
    FreeFootnotes();
    ViewPageTest::TearDown();
  }
  // Each word is five characters, so 13 words make a line of 65. The last space is dropped, which
  // means n and words must be at least 1.
  static std::string Lines(int n, int words = 13) {
    std::string t;
    for (int i = 0; i < words * n; ++i) t += "abcd ";
    t.pop_back();
    return t;
  }
  // A footnote of 60 lines referenced on page 1: 45 lines there, the rest
  // at the foot of page 2.
  void ComposeLongFootnote() {
    Layout({{1440, 10800}});
    Footnote(Lines(60));
    // Built from a character list because the zero bytes belong to the code; a plain C string
    // would end at the first.
    const std::string reference = {char(kFieldCode), 'F', 0, 0, 0};
    Text({Lines(1, 12) + reference, Lines(5)});
    ASSERT_GE(FormatToPage(2, false, true), 0);
    ASSERT_GE(FormatToPage(1, false, true), 0);
    // The split is the offset of the first character on page 2: 44 * 65 = 2860 of the note's 3899
    // characters.
    ASSERT_EQ(PageEntry(0)->footnoteOffset, 44 * 65);
  }
  HWND frame = 0;
};

TEST_F(FootnotesTest, AFootnotesTextIsFoundOnItsPageAndItsContinuationOnTheNext) {
  ComposeLongFootnote();
  RecordHandle note = *FootnoteStream(1);
  struct Case {
    WORD offset;
    WORD page;
  };
  // Offsets on both sides of the split: 43 * 65 begins the last line on page 1, 44 * 65 the first
  // on page 2.
  for (Case c : {Case{0, 1}, Case{43 * 65, 1}, Case{44 * 65, 2}, Case{55 * 65, 2}}) {
    WORD page = 0;
    EXPECT_TRUE(FindFootnotePage(note, c.offset, &page, 1)) << c.offset;
    EXPECT_EQ(page, c.page) << c.offset;
  }
  WORD page = 0;
  EXPECT_FALSE(FindFootnotePage(note, 0, &page, 7)) << "a footnote no page laid out";
}

TEST_F(FootnotesTest, AClickInTheFootnoteAreaEditsTheFootnoteOfItsLine) {
  ComposeLongFootnote();
  RECT client;
  frame = OpenLayoutWindow(700, 900, &client);
  SetZoom(kZoomFullPage);
  UpdateWindow(View.LayoutWindow);
  // The tenth footnote line, then the main text's line.
  POINT p = PageToClient(3000, 2070 + 10 * 274 + 100);
  SendMessage(View.LayoutWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
  SendMessage(View.LayoutWindow, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(FlowRects.CurrentTfpList, FootnoteRectsAddress());
  EXPECT_EQ(DocumentText.CurrentStream, FootnoteStream(1));
  EXPECT_EQ(Selection.CaretParagraph, *FootnoteStream(1));
  WORD page = 0;
  EXPECT_TRUE(FindFootnotePage(Selection.CaretParagraph, Selection.CaretOffset, &page, 1));
  EXPECT_EQ(page, 1) << "on the shown page's area";
  p = PageToClient(3000, 1500);
  SendMessage(View.LayoutWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
  SendMessage(View.LayoutWindow, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(FlowRects.CurrentTfpList, PageRectsAddress());
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  EXPECT_EQ(Selection.CaretParagraph, handles[0]);
}

TEST_F(FootnotesTest, KeysTypedInAFootnoteShowAtOnceAsAFreshCompositionLaysThemOut) {
  ComposeLongFootnote();
  RECT client;
  frame = OpenLayoutWindow(700, 900, &client);
  SetZoom(kZoomFullPage);
  UpdateWindow(View.LayoutWindow);
  ReflowHooks.pageRecomposed = [] {
    RecomputeCaretPosition();
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  };
  POINT p = PageToClient(3000, 2070 + 10 * 274 + 100);
  SendMessage(View.LayoutWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
  SendMessage(View.LayoutWindow, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  ASSERT_EQ(FlowRects.CurrentTfpList, FootnoteRectsAddress());
  // Enough to push a line of the footnote from page 1 to page 2.
  for (char c : Lines(1)) HandleTypedChar(BYTE(c), 1);
  // Queued keys go into the text before the reflow is flushed, so the layout read below includes
  // them.
  FlushTypingQueue();
  FlushReflow();
  EXPECT_EQ(FlowRects.CurrentTfpList, FootnoteRectsAddress());
  EXPECT_EQ(DocumentText.CurrentStream, FootnoteStream(1));
  auto areaLines = [] {
    std::vector<std::array<int, 3>> v;
    for (HLOCAL r = FlowRects.FootnoteTfpList; r; r = TfpOf(r)->next)
      for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
        const LineRecord* line = LockLine(l);
        v.push_back({line->start, line->length, line->top});
        // The walk ends at the rectangle's own last line, whatever that line's next holds. The
        // link is read before unlocking, while the record is still held.
        RecordHandle next = l == TfpOf(r)->lastLine ? kNoRecord : line->next;
        UnlockLine(l, false);
        l = next;
      }
    return v;
  };
  const auto shown = areaLines();
  const WORD splitShown = PageEntry(0)->footnoteOffset;
  EXPECT_NE(splitShown, 44 * 65) << "the footnote's split moved";
  {
    // The footnote is still being edited here, so the main text is made current for this block
    // only. Emptying the page table forces page 1 to be composed anew; matching starts, lengths
    // and tops then show that the typed update left nothing stale.
    MainTextContext context;
    TruncatePageTable(0);
    ASSERT_GE(FormatToPage(1, false, true), 0);
  }
  EXPECT_EQ(shown, areaLines());
  EXPECT_EQ(PageEntry(0)->footnoteOffset, splitShown);
  ReflowHooks = ReflowViewHooks{};
  ResetReflow();
}
