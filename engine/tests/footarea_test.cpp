// The footnote area: footnotes on the page of their reference, continued on
// the next page or gathered on pages of their own, the columns shortened
// for them, their numbers, and reflows after edits against composing afresh.
#include "engine/footarea.h"

#include <random>

#include "engine/codes.h"
#include "engine/colbalance.h"
#include "pageflow_fixture.h"

namespace {

class FootnoteArea : public ComposeTest {
 protected:
  static std::string Lines(int n, int words = 13) {
    std::string t;
    for (int i = 0; i < words * n; ++i) t += "abcd ";
    t.pop_back();
    return t;
  }
};

const std::string kReference = {char(kFieldCode), 'F', 0, 0, 0};

TEST_F(FootnoteArea, FootnoteTooLongForItsPageContinuesAtTheFootOfTheNext) {
  Layout({{1440, 10800}});
  Footnote(Lines(60));
  Text({Lines(1, 12) + kReference, Lines(5)});
  ASSERT_EQ(FormatToPage(1, false, false), 1);
  // The reference line stays; the footnote fills the page up to it.
  auto main = PageLines();
  ASSERT_EQ(main.size(), 1u);
  auto area = AreaLines();
  ASSERT_EQ(area.size(), 46u);
  EXPECT_EQ(area[0], (std::array<int, 4>{0, 0, 0, 1970}));  // the separator, 100 twips
  for (int i = 0; i < 45; ++i) EXPECT_EQ(area[std::size_t(1 + i)], (std::array<int, 4>{1, i * 65, 65, 2070 + i * 274}));
  EXPECT_EQ(TfpOf(FlowRects.PageTfpList)->bottom, 1970);
  EXPECT_TRUE(TfpOf(FlowRects.PageTfpList)->flags & kTfpFootnoteCut);
  EXPECT_EQ(PageEntry(0)->footnotesLaidOut, 1);
  EXPECT_EQ(PageEntry(0)->footnoteOffset, 44 * 65);
  // Page 2: the rest of the footnote under a separator of its own, before
  // the main text's last page ends.
  ASSERT_EQ(FormatToPage(2, false, false), 2);
  EXPECT_EQ(PageLines().size(), 5u);
  area = AreaLines();
  ASSERT_EQ(area.size(), 16u);
  EXPECT_EQ(area[0], (std::array<int, 4>{0, 0, 0, 14400 - 100 - 15 * 274}));
  EXPECT_EQ(area[1], (std::array<int, 4>{1, 45 * 65, 65, 14400 - 15 * 274}));
  EXPECT_EQ(area.back()[1], 59 * 65);
}

TEST_F(FootnoteArea, FootnoteGoesOnTheReferencingPageAndShortensItsColumns) {
  Layout({{1440, 5940}, {6300, 10800}});
  Footnote(Lines(2));
  Footnote(Lines(1));
  // Two references in the second column.
  std::string text = Lines(60, 6);
  Text({text, Lines(2, 6) + kReference + " " + kReference, Lines(80, 6)});
  ASSERT_GE(FormatToPage(1, false, false), 1);
  auto area = AreaLines();
  // Separator, then both footnotes at the full text width (9360 twips).
  ASSERT_EQ(area.size(), 1u + 2u + 1u);
  EXPECT_EQ(area[1][0], 1);
  EXPECT_EQ(area.back()[0], 2);
  const int top = 14400 - 100 - 3 * 274;
  EXPECT_EQ(area[0][3], top);
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) EXPECT_LE(TfpOf(h)->bottom, top);
  for (const Placed& p : PageLines()) EXPECT_LE(p.top + 274, top);
  EXPECT_EQ(PageEntry(0)->footnotesLaidOut, 2);
  EXPECT_EQ(PageEntry(0)->footnotesReferenced, 2);
}

TEST_F(FootnoteArea, FootnoteFollowsItsReferenceMovedToTheNextPage) {
  Layout({{1440, 10800}});
  Footnote(Lines(1));
  HLOCAL kept = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(StyleRecord));
  *Rec<StyleRecord>(kept) = Style();
  Rec<StyleRecord>(kept)->next = 0;
  Rec<StyleRecord>(kept)->breaks = 0;  // kept together
  lstrcpyn(Rec<StyleRecord>(kept)->name, "Kept", 14);
  AddStyle(kept);
  // The referencing paragraph would start on page 1 and goes whole to page 2.
  std::string kept4 = Lines(4);
  kept4.insert(5, kReference);
  Text({Lines(44), kept4});
  ParagraphRecord* p = LockParagraph(handles[1]);
  p->style = kept;
  UnlockParagraph(handles[1], true);
  ASSERT_EQ(FormatToPage(1, false, false), 1);
  EXPECT_EQ(PageLines().size(), 44u);
  EXPECT_TRUE(AreaLines().empty());
  EXPECT_EQ(TfpOf(FlowRects.PageTfpList)->bottom, 14400);
  EXPECT_EQ(PageEntry(0)->footnotesLaidOut, 0);
  ASSERT_EQ(FormatToPage(2, false, false), 2);
  auto area = AreaLines();
  ASSERT_EQ(area.size(), 2u);
  EXPECT_EQ(area[1][0], 1);
}

TEST_F(FootnoteArea, GatheredFootnotesFollowTheTextOnPagesOfTheirOwn) {
  Layout({{1440, 10800}});
  Document.FootnoteOptions = kFootnotesAtEnd;
  Footnote(Lines(30));
  Footnote(Lines(30));
  Text({Lines(1, 12) + kReference + " " + Lines(60), Lines(1, 12) + kReference});
  auto pages = AllPages();
  // Two text pages without an area, then 60 footnote lines: 47 and 13.
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[1].size(), 62u - 47u);
  ASSERT_EQ(Pagination.PageTableCount, 4);
  EXPECT_EQ(PageEntry(1)->flags2 >> kPageKindShift, kPageOrdinary);
  EXPECT_EQ(PageEntry(2)->flags2 >> kPageKindShift, kPageFootnotesOnly);
  EXPECT_EQ(PageEntry(2)->footnotesLaidOut, 2);
  EXPECT_EQ(PageEntry(2)->footnoteOffset, 16 * 65);
  EXPECT_TRUE(PageEntry(3)->flags & kPageLast);
  ASSERT_EQ(FormatToPage(4, false, false), 2);
  EXPECT_TRUE(TfpOf(FlowRects.FootnoteTfpList)->flags & kTfpFootnoteOnly);
  int count = 0, last = 0;
  for (RecordHandle l = TfpOf(FlowRects.FootnoteTfpList)->firstLine; l != kNoRecord; ++count) {
    const LineRecord* line = LockLine(l);
    EXPECT_EQ(line->footnoteNumber, 2);
    EXPECT_EQ(line->top, 1440 + count * 274);
    last = line->start;
    RecordHandle next = line->next;
    bool end = l == TfpOf(FlowRects.FootnoteTfpList)->lastLine;
    UnlockLine(l, false);
    if (end) break;
    l = next;
  }
  EXPECT_EQ(count + 1, 13);
  EXPECT_EQ(last, 29 * 65);
  Document.FootnoteOptions = 0;
}

// Deleting the only reference of a page takes its footnote and the
// separator away, and the columns grow back.
TEST_F(FootnoteArea, DeletingTheOnlyReferenceEmptiesTheArea) {
  Layout({{1440, 5940}, {6300, 10800}});
  Footnote(Lines(3));
  Text({Lines(20, 6) + kReference + " " + Lines(100, 6)});
  ASSERT_GE(FormatToPage(1, false, false), 1);
  ASSERT_EQ(AreaLines().size(), 4u);
  WORD at = WORD(Lines(20, 6).size());
  DeleteText(handles[0], at, WORD(at + 5), 0, false, false, false);
  ASSERT_GE(ReflowFromPosition(handles[0], at, handles[0], 0), 1);
  EXPECT_TRUE(AreaLines().empty());
  EXPECT_EQ(TfpOf(FlowRects.FootnoteTfpList)->top, 14400);
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) EXPECT_EQ(TfpOf(h)->bottom, 14400);
  EXPECT_EQ(PageLines().size(), 2u * 47u);
  EXPECT_EQ(PageEntry(0)->footnotesLaidOut, 0);
}

// Edits of the main text and of footnote text on the shown page reflowed
// from the change give the page that composing it afresh gives.
TEST_F(FootnoteArea, ReflowAfterEditsEqualsComposingAfresh) {
  UseFace("Times", 240);
  Document.FlowOptions = kFlowWidowOrphan;
  std::mt19937 rng(31);
  auto words = [&](int n, char c) {
    std::string t;
    for (int w = 0; w < n; ++w) t += std::string(1 + rng() % 9, c) + " ";
    return t;
  };
  std::vector<std::string> paragraphs;
  for (int p = 0; p < 30; ++p) {
    std::string t = words(5 + int(rng() % 50), 'n');
    if (p % 2 == 0) {
      t.insert(t.size() / 2, kReference);
      Footnote(words(3 + int(rng() % 70), 'f'));
    }
    paragraphs.push_back(t);
  }
  Text(paragraphs);
  // The footnotes show their numbers, restarted on each page in every
  // other run of 40 rounds.
  HLOCAL noteStyle = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(StyleRecord));
  *Rec<StyleRecord>(noteStyle) = Style();
  Rec<StyleRecord>(noteStyle)->next = 0;
  lstrcpyn(Rec<StyleRecord>(noteStyle)->name, "Footnote", 14);
  lstrcpyn(Rec<StyleRecord>(noteStyle)->notationText, "\x1A", 31);
  Rec<StyleRecord>(noteStyle)->notationSpacing = 1;
  AddStyle(noteStyle);
  for (HLOCAL e = Document.FootnoteList; e; e = Rec<FootnoteEntry>(e)->next) {
    ParagraphRecord* p = LockParagraph(Rec<FootnoteEntry>(e)->text);
    p->style = noteStyle;
    UnlockParagraph(Rec<FootnoteEntry>(e)->text, true);
  }
  FlowRects.CurrentPageDescription = &Pagination.PageDescriptionInForce;
  for (int round = 0; round < 160; ++round) {
    SCOPED_TRACE(round);
    if (round % 40 == 0) {
      FreeComposerState();
      Document.FootnoteOptions = (round / 40) % 2 ? kFootnotesRestartEachPage : 0;
    }
    // One column, then two, whose pages are composed again whole.
    if (round % 80 == 0) {
      FreeComposerState();
      if (round)
        Layout({{1440, 5940}, {6300, 10800}});
      else
        Layout({{1440, 10800}});
    }
    ASSERT_GE(FormatToPage(2, false, true), 1);
    // A footnote laid out on the page, or a paragraph of the page.
    bool inFootnote = round % 2 && Pagination.CurrentPageEnd.footnotesLaidOut > Pagination.CurrentPageStart.footnotesLaidOut;
    RecordHandle edited = kNoRecord;
    if (inFootnote) {
      WORD n = WORD(Pagination.CurrentPageStart.footnotesLaidOut + 1 +
                    rng() % (Pagination.CurrentPageEnd.footnotesLaidOut - Pagination.CurrentPageStart.footnotesLaidOut));
      edited = *FootnoteStream(n);
    } else {
      auto lines = PageLines();
      edited = handles[std::size_t(lines[rng() % lines.size()].paragraph)];
    }
    WORD at = WORD(rng() % ParagraphLength(edited));
    std::string text = TextOf(edited);
    // Never into a reference code.
    for (std::size_t r = text.find(kReference); r != std::string::npos; r = text.find(kReference, r + 1))
      if (r < at && at < r + 5) at = WORD(r);
    if (rng() % 2) {
      std::string more = words(1 + int(rng() % 20), 'w');
      ASSERT_TRUE(InsertText(edited, at, reinterpret_cast<const BYTE*>(more.data()), WORD(more.size()), 0, false,
                             false, false));
    } else {
      WORD to = WORD(std::min<int>(at + 1 + int(rng() % 60), ParagraphLength(edited) - 1));
      for (std::size_t r = text.find(kReference); r != std::string::npos; r = text.find(kReference, r + 1))
        if (r < to && r + 5 > at) to = WORD(r > at ? r : at);
      if (to > at) DeleteText(edited, at, to, 0, false, false, false);
    }
    FlowRects.CurrentTfpList = inFootnote ? &FlowRects.FootnoteTfpList : &FlowRects.PageTfpList;
    DocumentText.CurrentStream = inFootnote ? FootnoteStream(FootnoteOfParagraph(edited)) : &DocumentText.MainTextHead;
    ASSERT_GE(ReflowFromPosition(edited, at, edited, 0), 1);
    FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    auto main = PageLines();
    auto area = AreaLines();
    auto end = std::pair{ParagraphIndex(PageEntry(1)->mainParagraph), int(PageEntry(1)->mainOffset)};
    auto laidOut = PageEntry(1)->footnotesLaidOut;
    ASSERT_GE(FormatToPage(2, false, true), 1);
    EXPECT_EQ(main, PageLines());
    EXPECT_EQ(area, AreaLines());
    EXPECT_EQ(end, (std::pair{ParagraphIndex(PageEntry(1)->mainParagraph), int(PageEntry(1)->mainOffset)}));
    EXPECT_EQ(laidOut, PageEntry(1)->footnotesLaidOut);
  }
  Document.FootnoteOptions = 0;
}

}  // namespace

namespace {

// x where the first footnote line of the shown page's area starts.
int FirstFootnoteLineX() {
  const Tfp* a = TfpOf(FlowRects.FootnoteTfpList);
  RecordHandle separator = a->firstLine;
  RecordHandle first = LockLine(separator)->next;
  UnlockLine(separator, false);
  const LineRecord* line = LockLine(first);
  int x = OffsetXInLine(line, line->start);
  UnlockLine(first, false);
  return x;
}

}  // namespace

TEST_F(FootnoteArea, NumbersRestartedOnEachPageLeaveOutTheFootnotesOfEarlierPages) {
  Layout({{1440, 10800}});
  // Footnotes numbered in a fixed space as wide as their number.
  HLOCAL noteStyle = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(StyleRecord));
  *Rec<StyleRecord>(noteStyle) = Style();
  Rec<StyleRecord>(noteStyle)->next = 0;
  lstrcpyn(Rec<StyleRecord>(noteStyle)->name, "Footnote", 14);
  lstrcpyn(Rec<StyleRecord>(noteStyle)->notationText, "\x1A", 31);
  Rec<StyleRecord>(noteStyle)->notationSpacing = 1;
  AddStyle(noteStyle);
  Footnote(Lines(1));
  Footnote(Lines(1));
  for (HLOCAL e = Document.FootnoteList; e; e = Rec<FootnoteEntry>(e)->next) {
    ParagraphRecord* p = LockParagraph(Rec<FootnoteEntry>(e)->text);
    p->style = noteStyle;
    UnlockParagraph(Rec<FootnoteEntry>(e)->text, true);
  }
  Text({Lines(1, 12) + kReference, Lines(50), Lines(1, 12) + kReference});
  WORD savedStart = Document.FootnoteStartNumber;
  Document.FootnoteStartNumber = 9;
  // Footnote 2 on page 2 is 10 counted on, 9 restarted after the one of page 1.
  struct {
    WORD options;
    int x;
    std::size_t areaLines;
    int firstLength;
  } cases[] = {{0, 2 * 144, 3, 60}, {kFootnotesRestartEachPage, 144, 2, 64}};
  for (auto& c : cases) {
    Document.FootnoteOptions = c.options;
    ASSERT_EQ(FormatToPage(1, false, true), 1);
    EXPECT_EQ(Pagination.FootnotesOnEarlierPages, 0);
    EXPECT_EQ(FirstFootnoteLineX(), 144);
    ASSERT_EQ(FormatToPage(2, false, true), 2);
    EXPECT_EQ(Pagination.FootnotesOnEarlierPages, 1);
    // The separator and footnote 2, whose first line holds 13 words after
    // one digit and 12 after two.
    ASSERT_EQ(AreaLines().size(), c.areaLines);
    EXPECT_EQ(AreaLines()[1][2], c.firstLength);
    EXPECT_EQ(AreaLines()[1][0], 2);
    EXPECT_EQ(FirstFootnoteLineX(), c.x) << c.options;
  }
  Document.FootnoteOptions = 0;
  Document.FootnoteStartNumber = savedStart;
}
