// Line lists of composed pages: navigation across rectangles and pages,
// positions, clearing and moving rectangles.
#include <string>
#include <vector>

#include "engine/footarea.h"
#include "engine/linerec_frames.h"
#include "pageflow_fixture.h"

namespace {

struct Step {
  RecordHandle line;
  HLOCAL rect;
  bool operator==(const Step&) const = default;
};

class FrameLines : public ComposeTest {
 protected:
  // Two columns of 20 Courier characters a line, 47 lines each: a
  // paragraph of "abcd " over three pages and a short one after it.
  void TwoColumns() {
    Layout({{1440, 4320}, {4600, 7480}});
    std::string text;
    for (int i = 0; i < 900; ++i) text += "abcd ";
    Text({text, "tail end"});
  }
  // The placed lines in list order with their rectangles.
  static std::vector<Step> Placed() {
    std::vector<Step> out;
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next)
      for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
        out.push_back({l, r});
        if (l == TfpOf(r)->lastLine) break;
        l = View(l).next;
      }
    return out;
  }
  static LineRecord View(RecordHandle h) {
    LineRecord copy = *LockLine(h);
    UnlockLine(h, false);
    return copy;
  }
};

}  // namespace

TEST_F(FrameLines, NavigationCrossesRectanglesAndReachesThePreviousPage) {
  TwoColumns();
  ASSERT_EQ(FormatToPage(2, false, false), 1);
  std::vector<Step> placed = Placed();
  ASSERT_GT(placed.size(), 47u);
  ASSERT_NE(placed.front().rect, placed.back().rect);

  std::vector<Step> forward;
  HLOCAL rect = 0;
  for (RecordHandle l = NextLineAcrossFrames(kNoRecord, &rect); l != kNoRecord; l = NextLineAcrossFrames(l, &rect))
    forward.push_back({l, rect});
  EXPECT_EQ(forward, placed);

  std::vector<Step> backward;
  rect = placed.back().rect;
  bool fromPrevious = false;
  RecordHandle l = placed.back().line;
  for (; l != kNoRecord && !fromPrevious; l = PrevLineAcrossFrames(l, &rect, &fromPrevious))
    backward.insert(backward.begin(), {l, rect});
  EXPECT_EQ(backward, placed);
  // Before the page's first line: the last line of page 1, which the
  // first line starts from and which leads back to it.
  ASSERT_TRUE(fromPrevious);
  EXPECT_EQ(l, Pagination.CurrentPageStart.mainLine);
  EXPECT_EQ(rect, HLOCAL(0));
  LineRecord saved = View(l), first = View(placed.front().line);
  EXPECT_EQ(saved.start + saved.length, first.start);
  EXPECT_EQ(RunStateSourceLine(placed.front().line), Pagination.CurrentPageStart.mainLine);
  EXPECT_EQ(RunStateSourceLine(placed[5].line), placed[4].line);
  rect = 0;
  EXPECT_EQ(NextLineAcrossFrames(Pagination.CurrentPageStart.mainLine, &rect), placed.front().line);
  EXPECT_EQ(rect, placed.front().rect);
  EXPECT_EQ(PrevLineAcrossFrames(Pagination.CurrentPageStart.mainLine, &rect, &fromPrevious), kNoRecord);

  // On page 1 nothing comes before the first line.
  ASSERT_EQ(FormatToPage(1, false, false), 1);
  placed = Placed();
  rect = placed.front().rect;
  EXPECT_EQ(PrevLineAcrossFrames(placed.front().line, &rect, &fromPrevious), kNoRecord);
  EXPECT_FALSE(fromPrevious);
  EXPECT_EQ(RunStateSourceLine(placed.front().line), kNoRecord);
  EXPECT_EQ(PrevFrameWithLines(FlowRects.PageTfpList), HLOCAL(0));
  EXPECT_EQ(NextFrameWithLines(FlowRects.PageTfpList), TfpOf(FlowRects.PageTfpList)->next);
}

TEST_F(FrameLines, PositionsAreFoundOnTheLineAndPageThatShowThem) {
  TwoColumns();
  ASSERT_EQ(FormatToPage(1, false, false), 1);
  std::vector<Step> placed = Placed();
  Selection.SelectionStart = Selection.SelectionEnd = {handles[0], 0};
  for (std::size_t i = 0; i < placed.size(); ++i) {
    LineRecord l = View(placed[i].line);
    for (WORD at : {l.start, WORD(l.start + 7)}) {
      RecordHandle found = kNoRecord;
      HLOCAL rect = 0;
      FindLineOfPosition(handles[0], at, &found, &rect);
      EXPECT_EQ(found, placed[i].line) << at;
      EXPECT_EQ(rect, placed[i].rect) << at;
    }
  }
  // Right after the page's last character: on the next page while text
  // follows and nothing is selected; with a selection, here.
  LineRecord last = View(placed.back().line);
  WORD end = WORD(last.start + last.length - 1);  // its trailing space is hidden
  RecordHandle found = 0;
  HLOCAL rect = 0;
  FindLineOfPosition(handles[0], end, &found, &rect);
  EXPECT_EQ(found, kNoRecord);
  Selection.SelectionEnd = {handles[0], WORD(end - 3)};
  FindLineOfPosition(handles[0], end, &found, &rect);
  EXPECT_EQ(found, placed.back().line);
  EXPECT_EQ(rect, placed.back().rect);
  // A position of a later page, and a paragraph not on the page.
  FindLineOfPosition(handles[0], WORD(end + 30), &found, &rect);
  EXPECT_EQ(found, kNoRecord);
  FindLineOfPosition(handles[1], 0, &found, &rect);
  EXPECT_EQ(found, kNoRecord);

  // The caret in page coordinates.
  const Tfp* second = TfpOf(placed.back().rect);
  int x = 0;
  EXPECT_EQ(LineStartPosition(placed.back().line, placed.back().rect, &x), last.start);
  EXPECT_EQ(x, second->left + OffsetXInLine(&last, last.start));
  EXPECT_EQ(LineOffsetToX(&last, placed.back().rect, WORD(last.start + 2)),
            second->left + OffsetXInLine(&last, WORD(last.start + 2)));
  LineEndPosition(placed.back().line, placed.back().rect, &x);
  EXPECT_GT(x, second->left);
  EXPECT_LE(x, second->right);

  // Text after lines: not after the document's end.
  ASSERT_EQ(FormatToPage(kComposeToEnd, false, false), 2);
  placed = Placed();
  EXPECT_FALSE(MoreTextAfterLine(placed.back().line));
  EXPECT_TRUE(MoreTextAfterLine(placed.front().line));
  EXPECT_TRUE(MoreTextAfterLine(kNoRecord));
  Selection.SelectionStart = Selection.SelectionEnd = {kNoRecord, 0};
}

TEST_F(FrameLines, ClearingAndMovingRectanglesKeepsTheListsWhole) {
  TwoColumns();
  ASSERT_EQ(FormatToPage(1, false, false), 1);
  HLOCAL first = FlowRects.PageTfpList, second = TfpOf(FlowRects.PageTfpList)->next;
  RecordHandle secondFirst = TfpOf(second)->firstLine;
  RecordHandle firstLast = TfpOf(first)->lastLine;
  static std::vector<std::vector<int>> invalidated;
  invalidated.clear();
  InvalidatePageArea = [](int l, int t, int r, int b) { invalidated.push_back({l, t, r, b}); };
  TfpOf(second)->flags |= kTfpRuleMove;
  ClearFrameLinesFrom(second, false, true, true);
  InvalidatePageArea = nullptr;
  const Tfp* s = TfpOf(second);
  EXPECT_EQ(s->firstLine, kNoRecord);
  EXPECT_EQ(s->lastLine, kNoRecord);
  EXPECT_FALSE(s->flags & kTfpRuleMove);
  EXPECT_EQ(Flow.ReusableLines, secondFirst);
  EXPECT_EQ(View(firstLast).next, kNoRecord);
  EXPECT_EQ(TfpOf(first)->lastLine, firstLast);
  EXPECT_EQ(invalidated, (std::vector<std::vector<int>>{{s->left, s->top, s->right, s->bottom}}));

  // Moving the first rectangle moves its lines.
  std::vector<Step> before = Placed();
  const Tfp* f = TfpOf(first);
  int left = f->left, top = f->top, lineTop = View(f->firstLine).top;
  MoveFlowRect(first, 100, 250);
  EXPECT_EQ(f->left, left + 100);
  EXPECT_EQ(f->top, top + 250);
  EXPECT_EQ(View(f->firstLine).top, lineTop + 250);
  EXPECT_EQ(Placed(), before);
  MoveFlowRect(first, -100, -250);

  // A rectangle below the first column: the first column's last line
  // reaching 100 twips past its bottom overlaps it by that much; a positive
  // adjustment of the one below follows the room the line leaves.
  HLOCAL below = InsertFlowRectAfter(first, f->left, f->bottom, f->right, short(f->bottom + 2000));
  ASSERT_TRUE(below);
  LineRecord* l = LockLine(firstLast);
  int bottomOfLine = l->top + l->height + LineExtraSpace(l);
  l->top = WORD(l->top + (f->bottom - bottomOfLine) + 100);
  UnlockLine(firstLast, true);
  EXPECT_EQ(ColumnTopOverlap(below), -100);
  EXPECT_EQ(ColumnTopOverlap(first), 0);
  TfpOf(below)->topAdjust = 50;
  UpdateColumnOverlaps();
  EXPECT_EQ(TfpOf(below)->topAdjust, -100);

  // Clearing from the first frees every line; a negative adjustment is
  // recomputed (nothing is left above to overlap).
  ClearFrameLinesFrom(first, true, false, false);
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) {
    EXPECT_EQ(TfpOf(h)->firstLine, kNoRecord);
    EXPECT_EQ(TfpOf(h)->topAdjust, 0);
  }
  DropReusableLines();
}

TEST_F(FrameLines, FootnoteLinesAreFormattedInTheirFootnoteAtTheAreasWidth) {
  Layout({{1440, 10800}});
  Text({"main text"});
  std::string note;
  for (int i = 0; i < 12; ++i) note += "note ";
  RecordHandle text = MakeParagraph(note);
  ParagraphRecord* p = LockParagraph(text);
  p->style = style;
  UnlockParagraph(text, true);
  HLOCAL entry = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FootnoteEntry));
  Rec<FootnoteEntry>(entry)->text = text;
  Document.FootnoteList = entry;
  // An area 20 Courier characters wide.
  HLOCAL area = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(Tfp));
  *TfpOf(area) = Tfp{kTfpMagic, 1440, 12000, 4320, 14400, 14400, 12000, 0, 0, 0, 1, 0, 0, 0, kNoRecord, kNoRecord};
  RecordHandle lines[3] = {NewLine(), NewLine(), NewLine()};
  RecordHandle* stream = DocumentText.CurrentStream;
  HLOCAL* list = FlowRects.CurrentTfpList;

  ASSERT_EQ(FormatFootnoteLine(kNoRecord, lines[0], 1, area), 1);
  ASSERT_EQ(FormatFootnoteLine(lines[0], lines[1], 1, area), 1);
  LineRecord a = View(lines[0]), b = View(lines[1]);
  EXPECT_EQ(a.paragraph, text);
  EXPECT_EQ(a.start, 0);
  EXPECT_EQ(a.length, 20);
  EXPECT_EQ(a.frameWidth, 2880);
  EXPECT_EQ(b.start, 20);
  for (const LineRecord& l : {a, b}) {
    EXPECT_TRUE(l.flagsC & kLineFootnoteArea);
    EXPECT_EQ(l.footnoteNumber, 1);
  }
  EXPECT_EQ(DocumentText.CurrentStream, stream);
  EXPECT_EQ(FlowRects.CurrentTfpList, list);
  // No such footnote: nothing is made.
  EXPECT_EQ(FormatFootnoteLine(kNoRecord, lines[2], 2, area), 0);

  Document.FootnoteList = 0;
  LocalFree(entry);
  LocalFree(area);
  for (RecordHandle h : lines) FreeLine(h);
  FreeParagraph(text);
}
