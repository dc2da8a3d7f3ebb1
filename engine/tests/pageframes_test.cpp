#include "engine/pageframes.h"

#include "engine/document.h"
#include "pageflow_fixture.h"

namespace {

class FramesOnPage : public ComposeTest {
 protected:
  void TearDown() override {
    for (HLOCAL h = PageFrames; h; h = Rec<FrameRecord>(h)->next) {
      FrameRecord* f = Rec<FrameRecord>(h);
      FreeFlowRects(&f->textAreas);
      if (f->description) FreePageDescription(f->description);
      FreeParagraphChain(f->text);
    }
    ComposeTest::TearDown();
  }
  // A text frame with its own columns and one paragraph of text.
  HLOCAL TextFrame(short l, short t, short r, short b, std::vector<std::pair<WORD, WORD>> columns,
                   const std::string& text, DWORD flags = kFrameWrapAround) {
    HLOCAL h = PlaceFrame(1, l, t, r, b, flags | kFrameText);
    HLOCAL d = MakeDescription(std::move(columns), WORD(t), WORD(15840 - b));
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
  EXPECT_EQ(FramesOnPageCount, 2);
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
  for (HLOCAL* link = &PageFrames; *link; link = &Rec<FrameRecord>(*link)->next)
    if (*link == frame) {
      *link = Rec<FrameRecord>(frame)->next;
      break;
    }
  Rec<FrameRecord>(frame)->next = 0;
  FreeFrame(frame);
  for (HLOCAL r : rects) EXPECT_EQ(LocalSize(r), 0);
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
