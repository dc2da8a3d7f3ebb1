// The page-break kind of a paragraph over damaged codes, and a reformat
// that keeps the text at the window's centre where it was.
#include <gtest/gtest.h>

#include "engine/paragraphs.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "platform/user.h"
#include "view/caret.h"
#include "view/layoutwnd.h"
#include "view/lookups.h"
#include "view/scroll.h"
#include "view_page_fixture.h"

// Checks two lookups on composed text: the page-break kind found by scanning a paragraph's codes,
// and the text position under a page point, used to show that a reformat doesn't shift the view.
class LookupsTest : public ViewPageTest {};

TEST_F(LookupsTest, PageBreakKindIsTheFirstCodesAndADamagedCodeEndsTheScan) {
  // The explicit length keeps the trailing zero bytes, which a plain C string would lose.
  const std::string breakTwo("\x03p\x02\x00\x00", 5), breakOne("\x03p\x01\x00\x00", 5);
  struct Case {
    std::string text;
    WORD kind;
  };
  // The kind sits in the top three bits, so 2 << 13 is 16384. A valid break after a damaged code
  // still gives 0, because the scan has stopped before it.
  for (const Case& c : {Case{"plain text", 0}, Case{"ab" + breakTwo + "cd" + breakOne, WORD(2 << 13)},
                        Case{breakOne, WORD(1 << 13)}, Case{"ab\x02+" + breakTwo, WORD(2 << 13)},
                        Case{"text\x03p\x02", 0}, Case{std::string("x\x04\xFF\xFF", 4) + breakOne, 0},
                        Case{"", 0}}) {
    RecordHandle h = MakeParagraph(c.text);
    EXPECT_EQ(GetPageBreakKind(h), c.kind) << c.text.size();
    FreeParagraph(h);
  }
}

TEST_F(LookupsTest, AReformatWithTheCaretOutOfSightKeepsTheTextAtTheWindowCentre) {
  ComposeProse();
  RECT client;
  HWND frame = OpenLayoutWindow(700, 600, &client);
  ASSERT_NE(View.LayoutWindow, 0);
  SetZoom(kZoomEnlarged);
  UpdateWindow(View.LayoutWindow);
  SetCaret(handles[0], 0);
  LocateCaret();
  VerticalScrollStep(SB_PAGEDOWN, 1);
  VerticalScrollStep(SB_PAGEDOWN, 1);
  POINT centre = ClientToPage(View.ClientWidth / 2, View.ClientHeight / 2);
  // HitTestPage takes y before x. Paragraph and offset are compared afterwards, not the line,
  // since a reformat may build new line records.
  PageHit before = HitTestPage(centre.y, centre.x);
  ASSERT_NE(before.line, kNoRecord);
  ASSERT_NE(before.paragraph, handles[0]) << "the caret's paragraph is out of sight";
  int originY = View.OriginY;
  ReformatAndRepaint();
  EXPECT_EQ(View.OriginY, originY);
  PageHit after = HitTestPage(centre.y, centre.x);
  EXPECT_EQ(after.paragraph, before.paragraph);
  EXPECT_EQ(after.offset, before.offset);
  EXPECT_EQ(Shown.ShownPage, 1);
  DestroyWindow(frame);
}
