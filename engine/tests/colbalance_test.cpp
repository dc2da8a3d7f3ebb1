// Column balancing on pages composed on the printer: columns even out
// before a page break and at the end of the text, a kept line raises the
// bottom, and a reflow gives what composing afresh gives.
#include "engine/colbalance.h"

#include <random>

#include "engine/codes.h"
#include "engine/pagebreak.h"
#include "pageflow_fixture.h"

namespace {

class ColumnBalance : public ComposeTest {
 protected:
  // Two columns of 30 characters a line (six words), balanced.
  void SetUp() override {
    ComposeTest::SetUp();
    Layout({{1440, 5940}, {6300, 10800}});
    Rec<PageDescription>(Rec<PageLayout>(Document.LayoutList)->rightDescription)->columnFlags = kColumnsBalanced;
  }
  static std::string Lines(int n) {
    std::string t;
    for (int i = 0; i < 6 * n; ++i) t += "abcd ";
    t.pop_back();
    return t;
  }
  std::vector<int> LinesPerRect() const {
    std::vector<int> out(2, 0);
    for (const Placed& p : PageLines()) ++out[std::size_t(p.rect)];
    return out;
  }
};

const std::string kBreak = {char(kFieldCode), char(kPageBreakLetter), 0, 0, 0};

TEST_F(ColumnBalance, ColumnsBalanceBeforeAPageBreakAndAtTheTextsEnd) {
  Text({Lines(11) + kBreak, Lines(3)});
  ASSERT_EQ(FormatToPage(1, false, false), 1);
  EXPECT_EQ(LinesPerRect(), (std::vector<int>{6, 5}));
  EXPECT_TRUE(TfpOf(FlowRects.PageTfpList)->flags & kTfpBalanced);
  // Both columns end after the first one's sixth line.
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) EXPECT_EQ(TfpOf(h)->bottom, 1440 + 6 * 274);
  EXPECT_EQ(BalancedRuleBottom(14400, FlowRects.PageTfpList), 1440 + 6 * 274);
  // The page after the break: three lines, two and one.
  ASSERT_EQ(FormatToPage(2, false, false), 2);
  EXPECT_EQ(LinesPerRect(), (std::vector<int>{2, 1}));
  auto lines = PageLines();
  EXPECT_EQ(lines[2], (Placed{1, 1, 60, 29, 1440}));
}

TEST_F(ColumnBalance, ColumnEndOnAKeptLineRaisesTheBottom) {
  // The first paragraph's last line keeps with the second paragraph: the
  // balanced first column may not end on it.
  HLOCAL kept = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(StyleRecord));
  *Rec<StyleRecord>(kept) = Style();
  Rec<StyleRecord>(kept)->next = 0;
  Rec<StyleRecord>(kept)->breaks = 0x04 | 0x10;
  lstrcpyn(Rec<StyleRecord>(kept)->name, "Kept", 14);
  AddStyle(kept);
  Text({Lines(5), Lines(5)});
  ParagraphRecord* p = LockParagraph(handles[0]);
  p->style = kept;
  UnlockParagraph(handles[0], true);
  ASSERT_EQ(FormatToPage(1, false, false), 2);
  EXPECT_EQ(LinesPerRect(), (std::vector<int>{6, 4}));
  EXPECT_TRUE(ColumnEndsAcceptable());
}

TEST_F(ColumnBalance, EmptyChainBalancesAtTheTop) {
  Text({});
  ASSERT_EQ(FormatToPage(1, false, false), 2);
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) EXPECT_EQ(TfpOf(h)->bottom, 1440);
}

// An edit on the shown page reflowed from its line gives the page that
// composing it afresh gives, balanced chains recomposed whole.
TEST_F(ColumnBalance, ReflowFromAChangedLineEqualsComposingThePageAfresh) {
  UseFace("Times", 240);
  Document.FlowOptions = kFlowWidowOrphan;
  std::mt19937 rng(5);
  for (bool balanced : {false, true}) {
    SCOPED_TRACE(balanced);
    Rec<PageDescription>(Rec<PageLayout>(Document.LayoutList)->rightDescription)->columnFlags = balanced ? kColumnsBalanced : 0;
    std::vector<std::string> paragraphs;
    for (int p = 0; p < 30; ++p) {
      std::string t;
      for (int w = 0, words = 5 + int(rng() % 60); w < words; ++w) t += std::string(1 + rng() % 9, 'n') + " ";
      paragraphs.push_back(t);
    }
    Text(paragraphs);
    for (int round = 0; round < 30; ++round) {
      SCOPED_TRACE(round);
      FreeComposerState();
      ASSERT_GE(FormatToPage(1, false, false), 1);
      auto before = PageLines();
      // A paragraph that starts on the page, after its first.
      int p = before[std::size_t(rng() % before.size())].paragraph;
      if (p <= before.front().paragraph) p = before.front().paragraph + 1;
      WORD at = WORD(rng() % ParagraphLength(handles[std::size_t(p)]));
      if (rng() % 2) {
        std::string words(1 + rng() % 80, 'w');
        for (std::size_t i = 4; i < words.size(); i += 5) words[i] = ' ';
        ASSERT_TRUE(InsertText(handles[std::size_t(p)], at, reinterpret_cast<const BYTE*>(words.data()),
                               WORD(words.size()), 0, false, false, false));
      } else {
        WORD to = WORD(std::min<int>(at + 1 + int(rng() % 60), ParagraphLength(handles[std::size_t(p)]) - 1));
        if (to > at) DeleteText(handles[std::size_t(p)], at, to, 0, false, false, false);
      }
      FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
      FlowRects.CurrentPageDescription = &Pagination.PageDescriptionInForce;
      ASSERT_GE(ReflowFromPosition(handles[std::size_t(p)], at, handles[std::size_t(p)], 0), 1);
      auto incremental = PageLines();
      FreeComposerState();
      ASSERT_GE(FormatToPage(1, false, false), 1);
      EXPECT_EQ(incremental, PageLines());
    }
  }
}

}  // namespace
