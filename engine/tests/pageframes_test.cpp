// Frames on composed pages: text frames flowing their own columns,
// headers, floating frames at their anchor lines keeping their margins,
// and the frames of a layout.
#include "engine/pageframes.h"

#include "engine/changes.h"
#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/pageflow.h"
#include "engine/stylechanges.h"
#include "engine/styleuse.h"
#include "pageflow_fixture.h"

namespace {

class FramesOnPage : public ComposeTest {
 protected:
  void TearDown() override {
    FreeComposerState();
    HLOCAL* layoutFrames = Document.LayoutList ? &Rec<PageLayout>(Document.LayoutList)->frames : nullptr;
    for (HLOCAL* list : {&Document.PageFrames, &Document.AnchoredFrames, layoutFrames})
      for (HLOCAL h = list ? *list : 0; h; h = Rec<FrameRecord>(h)->next) {
        FrameRecord* f = Rec<FrameRecord>(h);
        FreeFlowRects(&f->textAreas);
        if (f->description) FreePageDescription(f->description);
        FreeParagraphChain(f->text);
      }
    for (HLOCAL* list : {&Document.AnchoredFrames, layoutFrames})
      while (list && *list) {
        HLOCAL next = Rec<FrameRecord>(*list)->next;
        LocalFree(*list);
        *list = next;
      }
    ComposeTest::TearDown();
  }
  // Takes the frame off the page-frame list onto another list's head.
  static void MoveToList(HLOCAL frame, HLOCAL* list) {
    UnlinkListEntry<FrameRecord>(&Document.PageFrames, frame);
    Rec<FrameRecord>(frame)->next = *list;
    *list = frame;
  }
  // The paragraph that holds only the anchor code of a frame.
  static std::string AnchorCode(HLOCAL frame) {
    std::string code = "\x03" "A";
    code += '\0';
    code.append(reinterpret_cast<const char*>(&frame), sizeof frame);
    return code;
  }
  // A text frame with its own columns and one paragraph of text. Its
  // description holds the frame's bottom in its height, its top plus the
  // inner top margin in its top margin, its width, and inner margins: the
  // columns' distances from the frame's sides and the bottom one given.
  HLOCAL TextFrame(short l, short t, short r, short b, std::vector<std::pair<WORD, WORD>> columns,
                   const std::string& text, DWORD flags = kFrameWrapAround, WORD innerTop = 0,
                   WORD innerBottom = 0) {
    HLOCAL h = PlaceFrame(1, l, t, r, b, flags | kFrameText);
    WORD left = WORD(columns.front().first - l), right = WORD(r - columns.back().second);
    HLOCAL d = MakeDescription(std::move(columns), WORD(t + innerTop), innerBottom, WORD(b));
    PageDescription* pd = Rec<PageDescription>(d);
    pd->width = WORD(r - l);
    pd->leftMargin = left;
    pd->rightMargin = right;
    Rec<FrameRecord>(h)->description = d;
    RecordHandle p = MakeParagraph(text);
    LockParagraph(p)->style = style;
    UnlockParagraph(p, true);
    Rec<FrameRecord>(h)->text = p;
    return h;
  }
  static std::vector<std::array<int, 4>> FrameLines(HLOCAL frame) {
    std::vector<std::array<int, 4>> out;
    int index = 0;
    for (HLOCAL r = Rec<FrameRecord>(frame)->textAreas; r; r = TfpOf(r)->next, ++index)
      for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
        const LineRecord* line = LockLine(l);
        out.push_back({index, line->start, line->length, line->top});
        RecordHandle next = line->next;
        bool last = l == TfpOf(r)->lastLine;
        UnlockLine(l, false);
        if (last) break;
        l = next;
      }
    return out;
  }
};

std::string Words(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += "abcd ";
  t.pop_back();
  return t;
}

TEST_F(FramesOnPage, TextFramesFlowTheirOwnColumnsAndTheFrameAboveCutsThem) {
  Layout({{1440, 10800}});
  // Two balanced columns of 15 characters (2160 twips) inside the frame.
  HLOCAL first = TextFrame(2000, 3000, 7000, 9000, {{2200, 4360}, {4640, 6800}}, Words(15));
  Rec<PageDescription>(Rec<FrameRecord>(first)->description)->columnFlags = kColumnsBalanced;
  // A later frame lies above the first and cuts its second column's top.
  HLOCAL second = TextFrame(4500, 2500, 7000, 3548, {{4600, 6900}}, Words(2));
  Text({Words(200)});
  ASSERT_GE(FormatToPage(1, false, true), 1);
  auto lines = FrameLines(first);
  // Five lines of three words. The second column starts below the frame
  // above it, so the lowest common bottom leaves four lines in the first.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], (std::array<int, 4>{0, 0, 15, 3000}));
  EXPECT_EQ(lines[3], (std::array<int, 4>{0, 45, 15, 3000 + 3 * 274}));
  EXPECT_EQ(lines[4], (std::array<int, 4>{1, 60, 14, 3548}));
  for (HLOCAL r = Rec<FrameRecord>(first)->textAreas; r; r = TfpOf(r)->next) EXPECT_EQ(TfpOf(r)->bottom, 4096);
  EXPECT_EQ(FrameLines(second).size(), 1u);
  EXPECT_EQ(PageFrame.FramesOnPageCount, 2);
  // The main text goes round both frames.
  for (const Placed& p : PageLines()) {
    const bool besideFirst = p.top + 274 > 3000 && p.top < 9000;
    if (besideFirst) {
      EXPECT_NE(p.rect, 0);
    }
  }
}

TEST_F(FramesOnPage, FreeingATextFrameFreesEveryFlowRectangle) {
  Layout({{1440, 10800}});
  HLOCAL frame = TextFrame(2000, 3000, 7000, 9000, {{2200, 4360}, {4640, 6800}}, Words(200));
  Text({Words(20)});
  ASSERT_GE(FormatToPage(1, false, true), 1);
  std::vector<HLOCAL> rects;
  for (HLOCAL r = Rec<FrameRecord>(frame)->textAreas; r; r = TfpOf(r)->next) rects.push_back(r);
  ASSERT_EQ(rects.size(), 2u);
  ASSERT_NE(TfpOf(rects[1])->firstLine, kNoRecord);
  for (HLOCAL* link = &Document.PageFrames; *link; link = &Rec<FrameRecord>(*link)->next)
    if (*link == frame) {
      *link = Rec<FrameRecord>(frame)->next;
      break;
    }
  Rec<FrameRecord>(frame)->next = 0;
  FreeFrame(frame);
  for (HLOCAL r : rects) EXPECT_EQ(LocalSize(r), 0);
}

TEST_F(FramesOnPage, HeaderThatBeginsOnTheSecondPageLeavesTheFirstBare) {
  Layout({{1440, 10800}});
  Text({Words(1500)});
  HLOCAL header = TextFrame(1440, 360, 10800, 1200, {{1440, 10800}}, Words(4), kFrameHeader);
  HLOCAL footer = TextFrame(1440, 14600, 10800, 15400, {{1440, 10800}}, Words(4), kFrameFooter);
  PageLayout* layout = Rec<PageLayout>(Document.LayoutList);
  MoveToList(header, &layout->frames);
  MoveToList(footer, &layout->frames);
  struct Case {
    BYTE options;
    WORD page;
    bool header, footer;
  } cases[] = {
      {0, 1, true, true},
      {kLayoutHeaderOnSecondPage, 1, false, true},
      {kLayoutHeaderOnSecondPage, 2, true, true},
      {kLayoutFooterOnSecondPage, 1, true, false},
      {kLayoutHeaderOnSecondPage | kLayoutFooterOnSecondPage, 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    layout->options = BYTE(kLayoutOneDescription | c.options);
    ASSERT_GE(FormatToPage(c.page, false, true), 1);
    EXPECT_EQ(!FrameLines(header).empty(), c.header);
    EXPECT_EQ(!FrameLines(footer).empty(), c.footer);
  }
}

// An anchor line that does not fit below the flow stands at the foot of
// its rectangle, and the text goes on where the flow stood; the frame
// stands below its paragraph's rule above.
TEST_F(FramesOnPage, AnchorLineWithoutRoomStandsAtTheFootOfItsRectangle) {
  Layout({{1440, 10800}});
  HLOCAL frame = TextFrame(0, 0, 2880, 1000, {{0, 2880}}, Words(6), kFrameFloating);
  MoveToList(frame, &Document.AnchoredFrames);
  FrameRecord* f = Rec<FrameRecord>(frame);
  f->floatingWidth = 2880;
  f->floatingOffset = short(0x8000);
  HLOCAL ruled = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(StyleRecord));
  *Rec<StyleRecord>(ruled) = Style();
  Rec<StyleRecord>(ruled)->next = 0;
  lstrcpyn(Rec<StyleRecord>(ruled)->name, "Ruled", 14);
  AddStyle(ruled);
  // 46 lines leave 356 twips above the bottom, 14400.
  Text({Words(13 * 46), AnchorCode(frame), Words(13)});
  UpdateSpecialCodeFlag(handles[1]);
  const int flowY = 1440 + 46 * 274;
  ASSERT_GE(FormatToPage(1, false, true), 1);
  auto lines = PageLines();
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(lines[46], (Placed{0, 1, 0, 5, 14400 - 1000}));
  EXPECT_EQ(lines[47], (Placed{0, 2, 0, 64, flowY}));
  EXPECT_EQ(f->top, 14400 - 1000);
  // Reflowing after the anchor line resumes at the same place.
  for (RecordHandle l = TfpOf(FlowRects.PageTfpList)->firstLine; l != kNoRecord;) {
    const LineRecord* line = LockLine(l);
    bool anchor = line->paragraph == handles[1];
    RecordHandle next = line->next;
    UnlockLine(l, false);
    if (anchor) {
      ASSERT_TRUE(ResumeAfterLine(l));
      EXPECT_EQ(Flow.FlowY, flowY);
      break;
    }
    l = next;
  }
  // With a rule above, the anchor paragraph's line grows by its spacing
  // and the frame stands below it.
  Rec<StyleRecord>(ruled)->ruleFlags = 0x01;
  Rec<StyleRecord>(ruled)->ruleSpacingAbove = 200;
  Text({Words(26), AnchorCode(frame), Words(13)});
  ParagraphRecord* p = LockParagraph(handles[1]);
  p->style = ruled;
  UnlockParagraph(handles[1], true);
  UpdateSpecialCodeFlag(handles[1]);
  ASSERT_GE(FormatToPage(1, false, true), 1);
  lines = PageLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].top, 1440 + 2 * 274);
  EXPECT_EQ(f->top, 1440 + 2 * 274 + 200);
  EXPECT_EQ(lines[3].top, 1440 + 2 * 274);
}

// A floating frame stands at the line that anchors it, at its offset in
// the line's column and inside it; its text goes with it.
TEST_F(FramesOnPage, AnchoredFrameStandsAtItsAnchorLine) {
  Layout({{1440, 10800}});
  HLOCAL frame = TextFrame(0, 0, 2880, 1000, {{0, 2880}}, Words(6), kFrameFloating);
  MoveToList(frame, &Document.AnchoredFrames);
  Text({Words(26), AnchorCode(frame), Words(26)});
  UpdateSpecialCodeFlag(handles[1]);
  FrameRecord* f = Rec<FrameRecord>(frame);
  f->floatingWidth = 2880;
  struct Case {
    short offset;
    short left;
  } cases[] = {{720, 2160}, {9000, 7920}, {short(0x8000), 1440}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    f->floatingOffset = c.offset;
    ASSERT_GE(FormatToPage(1, false, true), 1);
    // The anchor line follows the first paragraph's two lines; the frame
    // stands over the text, so the next paragraph goes on where the flow
    // stood.
    auto lines = PageLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], (Placed{0, 1, 0, 5, 1440 + 2 * 274}));
    EXPECT_EQ(lines[3].top, 1440 + 2 * 274);
    EXPECT_EQ(f->top, 1440 + 2 * 274);
    EXPECT_EQ(f->bottom, f->top + 1000);
    EXPECT_EQ(f->left, c.left);
    EXPECT_EQ(f->right, c.left + 2880);
    EXPECT_TRUE(TfpOf(FlowRects.PageTfpList)->flags2 & kTfpFloatingPlaced);
    EXPECT_TRUE(IsFrameAnchoredOnPage(frame));
    EXPECT_EQ(GetFloatingFramePage(frame), 1);
    // The frame's text flows inside the frame where it now stands.
    ASSERT_TRUE(f->textAreas);
    EXPECT_EQ(TfpOf(f->textAreas)->left, c.left);
    EXPECT_EQ(FrameLines(frame), (std::vector<std::array<int, 4>>{{0, 0, 20, f->top}, {0, 20, 9, f->top + 274}}));
  }
  EXPECT_EQ(PageFrame.FramesOnPageCount, 1);
  // A frame the text wraps around keeps its height in the flow.
  f->flags |= kFrameWrapAround;
  ASSERT_GE(FormatToPage(1, false, true), 1);
  EXPECT_EQ(PageLines()[3].top, 1440 + 2 * 274 + 1000);
  f->flags &= ~kFrameWrapAround;
  // Seen from a later page the frame is on the page of its anchor.
  Text({Words(26 * 60), AnchorCode(frame)});
  UpdateSpecialCodeFlag(handles[1]);
  ASSERT_EQ(FormatToPage(kComposeToEnd, false, true), 2);
  WORD last = Shown.ShownPage;
  EXPECT_TRUE(IsFrameAnchoredOnPage(frame));
  ASSERT_GE(FormatToPage(1, false, true), 1);
  EXPECT_FALSE(IsFrameAnchoredOnPage(frame));
  EXPECT_EQ(GetFloatingFramePage(frame), last);
}

// Reflowed again and again between columns of other widths, a floating
// text frame keeps its inner margins: its description follows the frame
// (height its bottom, top margin its top plus the inner one, width its
// width), its columns take even shares of a change of width, and its text
// area stays inside the margins.
TEST_F(FramesOnPage, FloatingFrameKeepsItsMarginsOverAThousandReflows) {
  HLOCAL frame =
      TextFrame(0, 0, 2880, 1000, {{144, 1368}, {1512, 2736}}, Words(6), kFrameFloating, 144, 144);
  MoveToList(frame, &Document.AnchoredFrames);
  FrameRecord* f = Rec<FrameRecord>(frame);
  f->floatingWidth = 2880;
  f->floatingOffset = 720;
  Text({Words(26), AnchorCode(frame), Words(4)});
  UpdateSpecialCodeFlag(handles[1]);
  // Wide, narrower than the frame, and wide with the anchor a line lower.
  const std::vector<std::vector<std::pair<WORD, WORD>>> layouts = {
      {{1440, 10800}}, {{1440, 3000}, {3300, 10800}}, {{1440, 10000}}};
  for (int i = 0; i < 1000; ++i) {
    SCOPED_TRACE(i);
    Layout(layouts[i % 3]);
    ASSERT_GE(FormatToPage(1, false, true), 1);
    const PageDescription* d = Rec<PageDescription>(f->description);
    const int width = f->right - f->left;
    ASSERT_EQ(width, i % 3 == 1 ? 1560 : 2880);
    ASSERT_EQ(f->bottom - f->top, 1000);
    ASSERT_EQ(d->height, f->bottom);
    ASSERT_EQ(d->topMargin, f->top + 144);
    ASSERT_EQ(d->bottomMargin, 144);
    ASSERT_EQ(d->width, width);
    ASSERT_EQ(d->leftMargin, 144);
    ASSERT_EQ(d->rightMargin, 144);
    // 1320 twips narrower: each column 660 narrower, the gap kept.
    const ColumnEntry* c = NearPtrAs<ColumnEntry>(d->columns);
    const int each = width == 2880 ? 1224 : 564;
    ASSERT_EQ(c[0].left, f->left + 144);
    ASSERT_EQ(c[0].right, c[0].left + each);
    ASSERT_EQ(c[1].left, c[0].right + 144);
    ASSERT_EQ(c[1].right, c[1].left + each);
    ASSERT_TRUE(f->textAreas);
    const Tfp* area = TfpOf(f->textAreas);
    ASSERT_EQ(area->left, c[0].left);
    ASSERT_EQ(area->right, c[0].right);
    ASSERT_EQ(area->top, f->top + 144);
    ASSERT_EQ(area->bottom, f->bottom - 144);
  }
}

// A changed style used by one text frame of the page: that frame alone is
// laid out again (in the style's new size) and drawn again.
TEST_F(FramesOnPage, OnlyTheFramesWhoseTextUsesAChangedStyleAreLaidOutAgain) {
  Layout({{1440, 10800}});
  HLOCAL marked = CopyStyleAs("Marked", style);
  ASSERT_TRUE(marked);
  SetCurrentStyle(0);
  HLOCAL plain = TextFrame(2000, 3000, 7000, 6000, {{2000, 7000}}, Words(30));
  HLOCAL styled = TextFrame(2000, 7000, 7000, 10000, {{2000, 7000}}, Words(30));
  LockParagraph(Rec<FrameRecord>(styled)->text)->style = marked;
  UnlockParagraph(Rec<FrameRecord>(styled)->text, true);
  Text({Words(20)});
  ASSERT_GE(FormatToPage(1, false, true), 1);
  auto plainLines = FrameLines(plain);
  auto styledLines = FrameLines(styled);
  HLOCAL plainAreas = Rec<FrameRecord>(plain)->textAreas;
  Rec<StyleRecord>(marked)->size = 480;
  // As after every change of a style: no font realised for it stays.
  ResetFontState();
  static std::vector<HLOCAL> drawn;
  drawn.clear();
  auto saved = FrameHost.invalidateFrame;
  FrameHost.invalidateFrame = [](HLOCAL frame) { drawn.push_back(frame); };
  const HLOCAL list[] = {marked, 0};
  EXPECT_TRUE(ReformatFramesUsingStyles(list));
  FrameHost.invalidateFrame = saved;
  EXPECT_EQ(drawn, std::vector<HLOCAL>{styled});
  EXPECT_EQ(Rec<FrameRecord>(plain)->textAreas, plainAreas);
  EXPECT_EQ(FrameLines(plain), plainLines);
  auto relaid = FrameLines(styled);
  ASSERT_FALSE(relaid.empty());
  EXPECT_NE(relaid, styledLines);
  EXPECT_FALSE(FrameTextUsesStyles(plain, list));
  const HLOCAL none[] = {0};
  EXPECT_FALSE(ReformatFramesUsingStyles(none));
}

TEST_F(FramesOnPage, LayoutFramesShowOnTheirPages) {
  HLOCAL layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
  struct Case {
    DWORD flags;
    BYTE options;
    bool odd, even;
  } cases[] = {
      {kFrameHeader, kLayoutOneDescription, true, true}, {kFrameHeader, 0, false, true},
      {kFrameHeader | kFrameRightOnly, 0, true, false},  {kFrameRepeating, 0, true, true},
      {kFrameLeftOnly, 0, false, true},                  {kFrameRightOnly, 0, true, false},
  };
  for (const Case& c : cases) {
    Rec<PageLayout>(layout)->options = c.options;
    FrameRecord f{};
    f.flags = c.flags;
    HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
    *Rec<FrameRecord>(h) = f;
    EXPECT_EQ(FrameShownOnPage(h, 3, layout), c.odd) << c.flags;
    EXPECT_EQ(FrameShownOnPage(h, 4, layout), c.even) << c.flags;
    LocalFree(h);
  }
  LocalFree(layout);
}

}  // namespace

namespace {

// Every placed line of the pages in order, as one run of the text: the
// lines of a paragraph follow on without a gap and each paragraph starts
// where the last ended.
void ExpectTextRunsOn(const std::vector<std::vector<Placed>>& pages, const std::vector<std::string>& texts) {
  int paragraph = 0, at = 0;
  for (std::size_t n = 0; n < pages.size(); ++n)
    for (const Placed& p : pages[n]) {
      if (p.paragraph != paragraph) {
        EXPECT_EQ(at, int(texts[std::size_t(paragraph)].size())) << "paragraph " << paragraph << " cut on page " << n + 1;
        EXPECT_EQ(p.paragraph, paragraph + 1) << "page " << n + 1;
        paragraph = p.paragraph;
        at = 0;
      }
      EXPECT_EQ(p.start, at) << "paragraph " << paragraph << " on page " << n + 1;
      at = p.start + p.length;
    }
  EXPECT_EQ(paragraph, int(texts.size()) - 1);
}

}  // namespace

// A frame anchored in a paragraph with text before and after the anchor:
// wherever the page ends, the anchor's line and the text after it stand on
// a page, and the frame stands at its anchor's line there.
TEST_F(FramesOnPage, AFrameAnchoredInsideItsParagraphGoesWithItsLineToTheNextPage) {
  Layout({{1440, 10800}});
  HLOCAL frame = TextFrame(0, 0, 2880, 3800, {{0, 2880}}, Words(6), kFrameFloating | kFrameWrapAround);
  MoveToList(frame, &Document.AnchoredFrames);
  FrameRecord* f = Rec<FrameRecord>(frame);
  f->floatingWidth = 2880;
  f->floatingOffset = 720;
  for (int before : {1, 20, 33, 34, 35, 38, 40, 45, 46, 47}) {
    SCOPED_TRACE(before);
    Text({Words(13 * before), "text " + AnchorCode(frame) + "more words", Words(13 * 20)});
    UpdateSpecialCodeFlag(handles[1]);
    auto pages = AllPages(10);
    ExpectTextRunsOn(pages, texts);
    int anchorPage = 0;
    for (std::size_t n = 0; n < pages.size() && !anchorPage; ++n)
      for (const Placed& p : pages[n])
        if (p.paragraph == 1 && p.start == 5) anchorPage = int(n) + 1;
    ASSERT_GT(anchorPage, 0);
    ASSERT_GE(FormatToPage(WORD(anchorPage), false, true), 0);
    HLOCAL rect = 0;
    RecordHandle line = FindAnchorLine(frame, &rect);
    ASSERT_NE(line, kNoRecord);
    const LineRecord* l = LockLine(line);
    int top = l->top;
    UnlockLine(line, false);
    EXPECT_EQ(f->top, top);
    EXPECT_LE(f->bottom, 14400);
    // The text after the anchor goes on below the frame.
    for (const Placed& p : PageLines())
      if (p.paragraph == 1 && p.start > 5) {
        EXPECT_GE(p.top, f->bottom);
      }
  }
}

// An anchor line standing at its rectangle's foot for want of room, when
// a footnote referenced below it then cuts the rectangle: the line moves
// up to the new foot with its frame, and the text after it stays.
TEST_F(FramesOnPage, AnAnchorLineAtTheFootMovesUpWhenAFootnoteCutsTheRectangle) {
  Layout({{1440, 10800}});
  HLOCAL frame = TextFrame(0, 0, 2880, 3800, {{0, 2880}}, Words(6), kFrameFloating);
  MoveToList(frame, &Document.AnchoredFrames);
  FrameRecord* f = Rec<FrameRecord>(frame);
  f->floatingWidth = 2880;
  f->floatingOffset = 720;
  const std::string reference = {char(kFieldCode), 'F', 0, 0, 0};
  Footnote(Words(13 * 3));
  Text({Words(13 * 40), "text " + AnchorCode(frame) + "more words", Words(13) + reference, Words(13 * 5)});
  UpdateSpecialCodeFlag(handles[1]);
  UpdateSpecialCodeFlag(handles[2]);
  auto pages = AllPages(10);
  ExpectTextRunsOn(pages, texts);
  ASSERT_GE(FormatToPage(1, false, true), 1);
  RecordHandle line = FindAnchorLine(frame, nullptr);
  ASSERT_NE(line, kNoRecord);
  const LineRecord* l = LockLine(line);
  int top = l->top;
  UnlockLine(line, false);
  const int areaTop = TfpOf(FlowRects.PageTfpList)->bottom;
  ASSERT_LT(areaTop, 14400);
  EXPECT_EQ(f->top, top);
  EXPECT_EQ(f->bottom, areaTop);
  auto lines = PageLines();
  ASSERT_GE(lines.size(), 44u);
  EXPECT_EQ(lines[42], (Placed{0, 1, 10, 10, 1440 + 41 * 274}));
  EXPECT_EQ(lines[43].paragraph, 2);
}
