// A frame drawn into the white space below a column's text, on pages of
// prose with footnotes: the page equals the page composed afresh with the
// frame there, and no line of main text reaches into the footnotes.
#include <random>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/framecreate.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "pageflow_fixture.h"

namespace {

// Each seed drives one generator through all layouts, texts and frame positions, so a failing seed
// and round can be run again exactly.
class FrameIntoWhiteSpace : public ComposeTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    ResetFrameDefaults();
    ResetFrameSelection();
    PageFrame.SelectedFrameCount = 0;
  }
  void TearDown() override {
    FreeFrames();
    ComposeTest::TearDown();
  }
  // Main text stands above its page's footnotes.
  static void ExpectNoLineInTheFootnoteArea() {
    // An area without lines sets no limit, so there is nothing to compare.
    if (!FlowRects.FootnoteTfpList || TfpOf(FlowRects.FootnoteTfpList)->firstLine == kNoRecord) return;
    int top = TfpOf(FlowRects.FootnoteTfpList)->top;
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next)
      for (RecordHandle h = TfpOf(r)->firstLine; h != kNoRecord;) {
        const LineRecord* line = LockLine(h);
        int bottom = line->top + line->height;
        RecordHandle next = line->next;
        UnlockLine(h, false);
        EXPECT_LE(bottom, top);
        // The walk ends at this rectangle's own last line, even where the chain of lines goes on;
        // next is read before the line is unlocked.
        if (h == TfpOf(r)->lastLine) break;
        h = next;
      }
  }
  static void FreeFrames() {
    // The head is read anew each turn because unlinking takes it off the list, which must happen
    // before its memory is freed.
    while (Document.PageFrames) {
      HLOCAL h = Document.PageFrames;
      UnlinkPageFrame(h);
      FreeFrame(h);
    }
    PageFrame.SelectedFrameCount = 0;
  }
};

TEST_P(FrameIntoWhiteSpace, LeavesThePageAsComposingItAfreshDoes) {
  std::mt19937 rng(GetParam());
  UseFace("Times", 240);
  Style().spaceBelow = 100;
  Document.FlowOptions = kFlowWidowOrphan;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    if (rng() % 2)
      Layout({{1440, 5000}, {5300, 10800}});
    else
      Layout({{1440, 10800}});
    std::vector<std::string> paragraphs;
    FreeComposerState();
    FreeFootnotes();
    FreeFrames();
    for (int p = 0, n = 3 + int(rng() % 30); p < n; ++p) {
      std::string t;
      for (int w = 0, words = 10 + int(rng() % 70); w < words; ++w) t += std::string(1 + rng() % 9, 'm') + " ";
      if (rng() % 3 == 0) {
        // Reference and footnote are added in the same turn, so the nth reference in the text
        // belongs to the nth footnote.
        t.insert(t.size() / 2, std::string{char(kFieldCode), 'F', 0, 0, 0});
        std::string note;
        for (int w = 0, words = 5 + int(rng() % 60); w < words; ++w) note += "note ";
        Footnote(note);
      }
      paragraphs.push_back(t);
    }
    Text(paragraphs);
    Shown.ShownPage = 0;
    int r = 0;
    WORD last = 0;
    while (r != 2 && last < 20) r = FormatToPage(++last, false, false);
    ASSERT_EQ(r, 2);
    // A page, and below the lowest line of one of its columns, above its
    // footnotes.
    WORD page = WORD(1 + rng() % last);
    ASSERT_GE(FormatToPage(page, false, false), 1);
    // A column that no rectangle has leaves left at 12240 and right at 0, and the round is skipped
    // below.
    BYTE column = BYTE(1 + rng() % 2);
    int low = 1440, left = 12240, right = 0;
    for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) {
      const Tfp* rect = TfpOf(h);
      if (rect->column != column) continue;
      left = std::min<int>(left, rect->left), right = std::max<int>(right, rect->right);
      if (rect->lastLine == kNoRecord) continue;
      const LineRecord* line = LockLine(rect->lastLine);
      // The 100 matches the spaceBelow set on the style.
      low = std::max(low, line->top + line->height + 100);
      UnlockLine(rect->lastLine, false);
    }
    int floor = FlowRects.FootnoteTfpList ? TfpOf(FlowRects.FootnoteTfpList)->top : 14400;
    // At least 400 twips keep the modulus below at 100 or more: with low 14000 and floor 14400, t
    // is 14000 to 14099 and b at least t + 200, never past the floor.
    if (right <= left || floor - low < 400) continue;
    short t = short(low + rng() % (floor - low - 300));
    short b = short(std::min<int>(floor, t + 200 + rng() % 3000));
    short l = short(left - 300 + int(rng() % (right - left))), w = short(300 + rng() % 6000);
    // Heights are negated because the rectangle is given with y upwards.
    ASSERT_EQ(CreateFrameFromRect(l, -t, std::min(12240, l + w), -b), 1);
    // Taken before the page is composed again, which replaces these lines.
    auto drawn = PageLines();
    auto drawnArea = AreaLines();
    ExpectNoLineInTheFootnoteArea();
    // FreeFrames emptied the list this round, so its head is the new frame.
    Rec<FrameRecord>(Document.PageFrames)->flags &= ~kFrameSelected;
    ASSERT_GE(FormatToPage(page, false, true), 1);
    EXPECT_EQ(drawn, PageLines()) << "frame " << l << " " << t << " " << l + w << " " << b << " page " << page;
    EXPECT_EQ(drawnArea, AreaLines());
    ExpectNoLineInTheFootnoteArea();
  }
}

// The range leaves out its end: seeds 1 to 16.
INSTANTIATE_TEST_SUITE_P(Seeds, FrameIntoWhiteSpace, ::testing::Range(1u, 17u));

}  // namespace
