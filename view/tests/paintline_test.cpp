// The line painter's marks and decorations against the same text painted
// without them: what a code, a leader, a notation, a rule or a border
// draws stands where it belongs and nowhere else; the condensed
// justification gives every blank the same whole pixels; paragraph
// numbers follow their levels and reset flags.
#include "view/paintline.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/footarea.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/story.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/handles.h"
#include "view/paintdecor.h"
#include "view_page_fixture.h"
#include "engine/shown.h"
#include "record_states.h"

namespace {

const std::string kReference = {char(kFieldCode), 'F', 0, 0, 0};

struct Shot {
  std::vector<DWORD> pixels;
  bool Ink(int x, int y) const {
    if (x < 0 || y < 0 || x >= 1000 || y >= 1200) return false;
    return (pixels[std::size_t(y) * 1000 + x] & 0xFFFFFF) != 0xFFFFFF &&
           (pixels[std::size_t(y) * 1000 + x] & 0xFFFFFF) != (GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
  }
};

}  // namespace

class LinePaintTest : public ViewPageTest {
 protected:
  void SetUp() override {
    ViewPageTest::SetUp();
    InstallPaintHooks();
    SetDisplayOptions(WORD(Shown.DisplayOptions & ~kDisplayMarginsInColor));
  }
  void TearDown() override {
    ParagraphNumberOf = nullptr;
    HyphenateOverflowWord = nullptr;
    ResetPagePainter();
    ViewPageTest::TearDown();
  }
  void Compose(const std::vector<std::string>& paragraphs) {
    Layout({{1440, 10800}});
    Text(paragraphs);
    ASSERT_GE(FormatToPage(1, false, false), 0);
  }
  Shot Paint(WORD zoom = kZoomStandard) {
    ScreenImage view(kClientWidth, kClientHeight);
    Zoom(view.dc, zoom);
    PaintView(view.dc);
    return Shot{view.Pixels()};
  }
  // A style like the document's with a notation text and a numbering
  // level, in the style list.
  HLOCAL NotationStyle(const char* name, const char* notation, BYTE level, BYTE reset = 0) {
    HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(StyleRecord));
    StyleRecord* s = Rec<StyleRecord>(h);
    *s = Style();
    s->next = 0;
    lstrcpyn(s->name, name, 14);
    lstrcpyn(s->notationText, notation, 31);
    s->numberingLevel = level;
    s->numberingReset = reset;
    s->notationSpacing = 1;
    return AddStyle(h);
  }
  void SetParagraphStyle(RecordHandle h, HLOCAL to) {
    LockParagraph(h)->style = to;
    UnlockParagraph(h, true);
  }
  // Every paragraph of the text and the footnotes back in the fixture's
  // style.
  void ResetParagraphStyles() {
    for (RecordHandle h : handles) SetParagraphStyle(h, style);
    for (HLOCAL e = Document.FootnoteList; e; e = Rec<FootnoteEntry>(e)->next)
      SetParagraphStyle(Rec<FootnoteEntry>(e)->text, style);
  }
  // The main-text lines of the page, in order.
  std::vector<LineRecord> Lines() {
    std::vector<LineRecord> out;
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next)
      for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
        const LineRecord* line = LockLine(l);
        out.push_back(*line);
        RecordHandle next = line->next;
        UnlockLine(l, false);
        if (l == TfpOf(r)->lastLine) break;
        l = next;
      }
    return out;
  }
  RECT Area(const LineRecord& l) { return LineClientRect(&l, 1440, 10800 - 1440); }
  // Client x of a line's offset.
  int XOf(const LineRecord& l, WORD offset) { return PageToClient(1440 + OffsetXInLine(&l, offset), 0).x; }
  int BaselineY(const LineRecord& l) { return PageToClient(0, l.top + l.height - l.descent).y; }
  // Pixels that differ between two shots inside r.
  static std::vector<POINT> Differing(const Shot& a, const Shot& b, RECT r) {
    std::vector<POINT> out;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, 1200); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, 1000); ++x)
        if (a.pixels[std::size_t(y) * 1000 + x] != b.pixels[std::size_t(y) * 1000 + x]) out.push_back({x, y});
    return out;
  }
};

// Word underline, double underline and overstrike change only what they
// are about: under the words (never under the blanks) below the baseline,
// two separate rows, and the struck run's own width.
TEST_F(LinePaintTest, UnderlinesAndOverstrikeDrawOnlyOverTheirRuns) {
  const std::string text = "alpha beta gamma delta";
  struct Case {
    const char* name;
    std::string on, off;
  };
  for (const Case& c : {Case{"word underline", "\x02$", "\x02\xA4"}, Case{"double underline", "\x02)", "\x02\xA9"},
                        Case{"overstrike", "\x03O+/x", "\x03O-xx"}}) {
    SCOPED_TRACE(c.name);
    Compose({text});
    Shot plain = Paint();
    Compose({c.on + text + c.off});
    Shot marked = Paint();
    std::vector<LineRecord> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    const LineRecord& l = lines[0];
    std::vector<POINT> d = Differing(plain, marked, Area(l));
    ASSERT_FALSE(d.empty());
    int base = BaselineY(l);
    WORD first = WORD(c.on.size());
    int runLeft = XOf(l, first), runRight = XOf(l, WORD(first + text.size()));
    for (POINT p : d) {
      EXPECT_GE(p.x, runLeft - 1);
      EXPECT_LE(p.x, runRight + 1);
    }
    if (std::string(c.name) == "overstrike") continue;
    std::vector<int> rows;
    for (POINT p : d) {
      EXPECT_GE(p.y, base) << "under the baseline";
      rows.push_back(p.y);
      // The blank after "alpha": no underline there.
      if (std::string(c.name) == "word underline") {
        int blankLeft = XOf(l, WORD(first + 5)) + 2, blankRight = XOf(l, WORD(first + 6)) - 2;
        EXPECT_FALSE(p.x > blankLeft && p.x < blankRight) << "blank underlined at " << p.x;
      }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (std::string(c.name) == "double underline") {
      // Two lines with a gap between them.
      bool gap = false;
      for (std::size_t i = 1; i < rows.size(); ++i) gap |= rows[i] > rows[i - 1] + 1;
      EXPECT_TRUE(gap) << rows.size() << " rows";
    }
  }
}

// A tab's leader fills the span from the text before it to the text after
// it, on the baseline's rows; without a leader nothing shows there, unless
// Marks is on: then the tab mark does.
TEST_F(LinePaintTest, TabLeadersAndTabMarksFillOnlyTheTabsSpan) {
  struct Case {
    WORD leader;
    bool marks;
    bool drawn;
  };
  Compose({"Name\tPlace"});
  SetDisplayOptions(WORD(Shown.DisplayOptions & WORD(~kDisplayMarks)));
  Shot none = Paint();
  for (Case c : {Case{kTabLeaderDots, false, true}, Case{kTabLeaderHyphens, false, true},
                 Case{kTabLeaderUnderline, false, true}, Case{0, true, true}, Case{0, false, false}}) {
    SCOPED_TRACE(testing::Message() << "leader " << c.leader << " marks " << c.marks);
    Layout({{1440, 10800}});
    ColumnTabs(1, {TabStop{WORD(kTabTypeLeft | c.leader), 4320, 0}});
    Text({"Name\tPlace"});
    ASSERT_GE(FormatToPage(1, false, false), 0);
    SetDisplayOptions(WORD(c.marks ? Shown.DisplayOptions | kDisplayMarks : Shown.DisplayOptions & ~kDisplayMarks));
    Shot shot = Paint();
    std::vector<LineRecord> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(SegmentCount(&lines[0]), 2);
    int nameEnd = XOf(lines[0], 4), placeStart = PageToClient(1440 + 4320, 0).x;
    // The reference painting has its tab at the default stops: compare
    // only the span, and the text before it.
    Shot plain = none;
    if (!c.drawn) {
      // Against itself: nothing but text in the span.
      for (int y = Area(lines[0]).top; y < Area(lines[0]).bottom; ++y)
        for (int x = nameEnd + 4; x < placeStart - 2; ++x) EXPECT_FALSE(shot.Ink(x, y)) << x << "," << y;
      continue;
    }
    int inSpan = 0;
    for (int y = Area(lines[0]).top; y < Area(lines[0]).bottom; ++y)
      for (int x = nameEnd; x < placeStart; ++x) inSpan += shot.Ink(x, y);
    EXPECT_GT(inSpan, 3);
    // The text before the tab is where it was.
    RECT before{Area(lines[0]).left, Area(lines[0]).top, nameEnd - 1, Area(lines[0]).bottom};
    EXPECT_TRUE(Differing(plain, shot, before).empty());
  }
  SetDisplayOptions(WORD(Shown.DisplayOptions & WORD(~kDisplayMarks)));
}

// Condensed text on the screen: every blank gives up the same whole number
// of pixels, whatever the extra's remainder.
TEST_F(LinePaintTest, RoundedJustificationTakesTheSamePixelsFromEveryBlank) {
  Compose({"x"});
  ScreenImage view(kClientWidth, kClientHeight);
  Zoom(view.dc, kZoomStandard);
  RECT all{0, 0, kClientWidth, kClientHeight};
  for (int extra : {-37, -100, -151, -7}) {
    SCOPED_TRACE(extra);
    SetMapMode(view.dc, MM_TEXT);
    SetViewportOrg(view.dc, 0, 0);
    FillRect(view.dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SetViewMapping(view.dc);
    ApplyScrollOrigin(view.dc);
    RunState run;
    RunStateFromStyle(style, &run);
    SelectRunFont(run, handles[0], view.dc, style);
    SetTextAlign(view.dc, TA_BASELINE);
    SetRoundedJustification(view.dc, extra, 4);
    TextOut(view.dc, 1440, -2880, "l l l l l", 9);
    SetTextJustification(view.dc, 0, 0);
    std::vector<DWORD> px = view.Pixels();
    int y = PageToClient(0, 2880).y - 3;
    std::vector<int> starts;
    for (int x = 1; x < kClientWidth; ++x)
      if ((px[std::size_t(y) * kClientWidth + x] & 0xFFFFFF) != 0xFFFFFF &&
          (px[std::size_t(y) * kClientWidth + x - 1] & 0xFFFFFF) == 0xFFFFFF)
        starts.push_back(x);
    ASSERT_EQ(starts.size(), 5u);
    for (std::size_t i = 2; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], starts[1] - starts[0]);
  }
  // No breaks: nothing to spread, nothing divided.
  SetRoundedJustification(view.dc, -50, 0);
  SelectObject(view.dc, GetStockObject(SYSTEM_FONT));
  ResetFontState();
}

// Numbered paragraphs count within their level, start again after a
// paragraph of a lower level when their style asks, and the notation shows
// the number left of the text.
TEST_F(LinePaintTest, ParagraphNumbersFollowLevelsAndResetFlags) {
  HLOCAL numbered = NotationStyle("Numbered", "\x1A.", 2, 0x02);
  Rec<StyleRecord>(numbered)->indentFirst = 720;
  HLOCAL heading = NotationStyle("Heading", "", 1);
  Layout({{1440, 10800}});
  Text({"one", "two", "three", "Head", "four", "five", "body"});
  const HLOCAL styles[] = {numbered, numbered, numbered, heading, numbered, numbered, style};
  for (std::size_t i = 0; i < handles.size(); ++i) SetParagraphStyle(handles[i], styles[i]);
  const WORD want[] = {1, 2, 3, 0, 1, 2};
  for (std::size_t i = 0; i < 6; ++i)
    if (styles[i] == numbered) {
      EXPECT_EQ(ParagraphNumber(handles[i], 2), want[i]) << i;
    }
  // Without the reset flag the count runs on over the heading.
  Rec<StyleRecord>(numbered)->numberingReset = 0;
  EXPECT_EQ(ParagraphNumber(handles[4], 2), 4);
  // A paragraph not in the edited stream has no number.
  RecordHandle stray = MakeParagraph("stray");
  SetParagraphStyle(stray, numbered);
  EXPECT_EQ(ParagraphNumber(stray, 2), 0);
  FreeParagraph(stray);

  // The notation's ink stands left of each numbered paragraph's text.
  ASSERT_GE(FormatToPage(1, false, false), 0);
  Shot shot = Paint();
  std::vector<LineRecord> lines = Lines();
  ASSERT_EQ(lines.size(), 7u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    RECT r = Area(lines[i]);
    int textLeft = XOf(lines[i], 0);
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < textLeft - 1; ++x) ink += shot.Ink(x, y);
    EXPECT_EQ(ink > 0, styles[i] == numbered) << i;
  }
  ResetParagraphStyles();
  RemoveStyle(numbered);
  RemoveStyle(heading);
}

// A rule below the paragraph runs across the margins' length inside its
// last line's area; a page border of every side stands on the page's
// edges when placed outside.
TEST_F(LinePaintTest, ParagraphRulesAndThePageBorderStandWhereTheyArePlaced) {
  Style().ruleFlags = kRuleBelow | kRuleMarginLength;
  Style().ruleStyleBelow = 3;
  Style().ruleSpacingBelow = 120;
  Style().ruleColor = 0;
  Compose({"first paragraph", "second paragraph"});
  Shot shot = Paint();
  std::vector<LineRecord> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const LineRecord& l : lines) {
    RECT r = Area(l);
    // A row inked from the left bound to the right bound, below the text.
    int full = 0;
    for (int y = BaselineY(l); y < r.bottom; ++y) {
      int ink = 0;
      for (int x = r.left; x < r.right; ++x) ink += shot.Ink(x, y);
      full += ink >= (r.right - r.left) - 1;
    }
    EXPECT_GE(full, 1) << "rule below the line at " << l.top;
  }
  Style().ruleFlags = 0;

  PageDescription* d = Rec<PageDescription>(Pagination.PageDescriptionInForce);
  // The sides and style alone are every new page's: the border is off.
  d->borderSides = 0x01;
  d->borderStyle = 3;
  EXPECT_FALSE(Paint(kZoomFullPage).Ink(PageToClient(d->width / 2, 0).x, PageToClient(0, 0).y));
  d->columnFlags |= kPageBorderOn;
  d->borderPosition = 3;
  d->lineColor = 0;
  Shot bordered = Paint(kZoomFullPage);
  POINT topLeft = PageToClient(0, 0), bottomRight = PageToClient(d->width, d->height);
  EXPECT_TRUE(bordered.Ink((topLeft.x + bottomRight.x) / 2, topLeft.y)) << "top";
  EXPECT_TRUE(bordered.Ink((topLeft.x + bottomRight.x) / 2, bottomRight.y - 1)) << "bottom";
  EXPECT_TRUE(bordered.Ink(topLeft.x, (topLeft.y + bottomRight.y) / 2)) << "left";
  EXPECT_TRUE(bordered.Ink(bottomRight.x - 1, (topLeft.y + bottomRight.y) / 2)) << "right";
  EXPECT_FALSE(bordered.Ink(topLeft.x + 40, (topLeft.y + bottomRight.y) / 2)) << "inside the border";
  d->columnFlags &= BYTE(~kPageBorderOn);
}

// The footnote area: the separator above its lines, the footnote's number
// before its text, and the main text's stream in force again afterwards.
TEST_F(LinePaintTest, FootnoteAreaShowsItsSeparatorAndRestoresTheEditedStream) {
  HLOCAL noteStyle = NotationStyle("Footnote", "\x1A", 0);
  Footnote("the footnote's text");
  SetParagraphStyle(Rec<FootnoteEntry>(Document.FootnoteList)->text, noteStyle);
  UsePageDescriptionInForce();
  Compose({"main text" + kReference + " goes on"});
  ASSERT_NE(FlowRects.FootnoteTfpList, HLOCAL(0));
  const Tfp* area = TfpOf(FlowRects.FootnoteTfpList);
  ASSERT_NE(area->firstLine, area->lastLine);
  for (WORD options : {WORD(0), kFootnotesAtEnd}) {
    ForceFootnoteOptions(options);
    RecordHandle* before = DocumentText.CurrentStream;
    Shot shot = Paint();
    EXPECT_EQ(DocumentText.CurrentStream, before);
    POINT left = PageToClient(area->left + 200, area->top), right = PageToClient(area->right - 200, area->top);
    int ink = 0;
    for (int x = left.x; x < right.x; ++x) ink += shot.Ink(x, left.y) || shot.Ink(x, left.y - 1);
    if (options & kFootnotesAtEnd)
      EXPECT_EQ(ink, 0) << "no separator";
    else
      EXPECT_GE(ink, right.x - left.x - 1) << "the separator";
    // The footnote's line: its number and text.
    const LineRecord* second = LockLine(TfpOf(FlowRects.FootnoteTfpList)->lastLine);
    RECT r = LineClientRect(second, area->left, area->right - area->left);
    UnlockLine(TfpOf(FlowRects.FootnoteTfpList)->lastLine, false);
    int text = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) text += shot.Ink(x, y);
    EXPECT_GT(text, 20);
  }
  ForceFootnoteOptions(0);

  // A justified line with references still ends where its record says:
  // the numbers' widths come out of its blanks. Indented on both sides, so
  // that text running on would show before the line's clip.
  Style().alignment = kStyleAlignJustify | kStyleIndentBothSides;
  Style().indentAll = 1440;
  std::string prose = "words" + kReference + " and" + kReference + kReference;
  for (int w = 0; w < 40; ++w) prose += " justified words";
  Footnote("second");
  Footnote("third");
  for (HLOCAL e = Document.FootnoteList; e; e = Rec<FootnoteEntry>(e)->next)
    SetParagraphStyle(Rec<FootnoteEntry>(e)->text, noteStyle);
  Compose({prose});
  Shot justified = Paint();
  std::vector<LineRecord> lines = Lines();
  ASSERT_GT(lines.size(), 1u);
  ASSERT_GT(lines[0].footnoteRefs, 0);
  int left, gap, spare;
  AlignSegment(&lines[0], &lines[0].firstSegment, &left, &gap, &spare);
  int endX = PageToClient(1440 + left + lines[0].firstSegment.formatWidth + spare, 0).x;
  RECT r = Area(lines[0]);
  int inkRight = -1;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (justified.Ink(x, y)) inkRight = std::max(inkRight, x);
  EXPECT_LE(inkRight, endX + 1);
  EXPECT_GE(inkRight, endX - 12);
  Style().alignment = kStyleAlignLeft;
  Style().indentAll = 0;
  ResetParagraphStyles();
  RemoveStyle(noteStyle);
}

// A brush for greeked black text is grey, and a coloured one its colour.
TEST_F(LinePaintTest, GreekedBarsOfBlackTextAreGrey) {
  ScreenImage view(100, 100);
  RECT all{0, 0, 100, 100};
  FillRect(view.dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  SetTextColor(view.dc, RGB(0, 0, 0));
  FillTextColorRect(view.dc, 10, 10, 20, 20);
  SetTextColor(view.dc, RGB(255, 0, 0));
  FillTextColorRect(view.dc, 50, 50, 60, 60);
  COLORREF grey = GetPixel(view.dc, 15, 15);
  EXPECT_NE(grey, RGB(0, 0, 0));
  EXPECT_NE(grey, RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(view.dc, 55, 55), RGB(255, 0, 0));
}

// A page of every decoration for a person to look at, at each zoom:
// numbered paragraphs, underlines, overstrike, a dotted leader, a rule
// below, a note and an inline ruler's marks, a footnote with its
// separator, a page border.
TEST_F(LinePaintTest, TheDecoratedPageAsAPersonSeesIt) {
  HLOCAL numbered = NotationStyle("Numbered", "\x1A.", 1);
  Rec<StyleRecord>(numbered)->indentFirst = 720;
  Rec<StyleRecord>(numbered)->ruleFlags = kRuleBelow | kRuleTextLength;
  Rec<StyleRecord>(numbered)->ruleStyleBelow = 8;
  Rec<StyleRecord>(numbered)->ruleSpacingBelow = 160;
  HLOCAL noteStyle = NotationStyle("Footnote", "\x1A", 0);
  Footnote("A footnote under the separator.");
  SetParagraphStyle(Rec<FootnoteEntry>(Document.FootnoteList)->text, noteStyle);
  UsePageDescriptionInForce();
  Layout({{1440, 10800}});
  ColumnTabs(1, {TabStop{WORD(kTabTypeLeft | kTabLeaderDots), 7200, 0}});
  Style().alignment = kStyleAlignJustify;
  std::string prose;
  for (int w = 0; w < 40; ++w) prose += w % 6 ? "justified words " : "and ";
  const std::string note = {char(kFieldCode), 'N', 0, 0, 0};
  const std::string ruler = {char(kDataCode), 'R', 2, 0, 0, 0};
  Text({"Contents\tpage 1", "First numbered paragraph with \x02$word underline\x02\xA4 and \x02)double\x02\xA9.",
        "Second numbered, \x03O+/xstruck through\x03O-xx, a note" + note + " and a reference" + kReference + ".",
        ruler + prose});
  for (int i : {1, 2}) SetParagraphStyle(handles[std::size_t(i)], numbered);
  ASSERT_GE(FormatToPage(1, false, false), 0);
  PageDescription* d = Rec<PageDescription>(Pagination.PageDescriptionInForce);
  d->columnFlags |= kPageBorderOn;
  d->borderSides = 0x01;
  d->borderStyle = 9;
  d->borderPosition = 1;
  d->lineColor = 0;
  SetDisplayOptions(WORD(Shown.DisplayOptions | kDisplayMarks | kDisplayMarginsInColor));
  RECT client;
  HWND frame = OpenLayoutWindow(900, 1000, &client);
  ASSERT_NE(View.LayoutWindow, 0);
  for (const ZoomCase& zoom : kZoomCases) {
    SetZoom(zoom.command);
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    UpdateWindow(View.LayoutWindow);
    EXPECT_TRUE(SaveWindowPng(frame, PngPath(std::string("decorated_page_") + zoom.name).c_str()));
  }
  DestroyWindow(frame);
  d->columnFlags &= BYTE(~kPageBorderOn);
  SetDisplayOptions(WORD(Shown.DisplayOptions & WORD(~kDisplayMarks)));
  ResetParagraphStyles();
  RemoveStyle(numbered);
  RemoveStyle(noteStyle);
}

// Header and footer text is painted inside its frame in the margins; the
// main text's stream is in force again after the paint.
TEST_F(LinePaintTest, HeaderAndFooterTextStandsInItsFrames) {
  Layout({{1440, 10800}});
  Text({"the body of the page"});
  struct Band {
    DWORD kind;
    short top, bottom;
  };
  std::vector<HLOCAL> frames;
  PageLayout* layout = Rec<PageLayout>(Document.LayoutList);
  for (Band b : {Band{kFrameHeader, 360, 1200}, Band{kFrameFooter, 14600, 15400}}) {
    HLOCAL h = PlaceFrame(1, 1440, b.top, 10800, b.bottom, b.kind | kFrameText);
    UnlinkPageFrame(h);
    HLOCAL d = MakeDescription({{1440, 10800}}, WORD(b.top), 0, WORD(b.bottom));
    Rec<PageDescription>(d)->width = 9360;
    Rec<FrameRecord>(h)->description = d;
    RecordHandle p = MakeParagraph(b.kind == kFrameHeader ? "Header text" : "Footer text");
    LockParagraph(p)->style = style;
    UnlockParagraph(p, true);
    Rec<FrameRecord>(h)->text = p;
    Rec<FrameRecord>(h)->next = layout->frames;
    layout->frames = h;
    frames.push_back(h);
  }
  ASSERT_GE(FormatToPage(1, false, true), 1);
  RecordHandle* before = DocumentText.CurrentStream;
  Shot shot = Paint(kZoomFullPage);
  EXPECT_EQ(DocumentText.CurrentStream, before);
  for (HLOCAL h : frames) {
    const FrameRecord* f = Rec<FrameRecord>(h);
    POINT a = PageToClient(f->left, f->top), b = PageToClient(f->right, f->bottom);
    int inside = 0;
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x) inside += shot.Ink(x, y);
    EXPECT_GT(inside, 10) << (f->flags & kFrameHeader ? "header" : "footer");
  }
  // Nothing in the top margin outside the header's frame.
  const FrameRecord* header = Rec<FrameRecord>(frames.front());
  POINT pageTop = PageToClient(1440, 0), headerTop = PageToClient(1440, header->top);
  for (int y = pageTop.y + 1; y < headerTop.y - 1; ++y)
    for (int x = pageTop.x; x < PageToClient(10800, 0).x; ++x) EXPECT_FALSE(shot.Ink(x, y)) << x << "," << y;
  // At another zoom the header's line is measured on the screen again,
  // not painted with the widths of the last.
  RecordHandle headerLine = TfpOf(header->textAreas)->firstLine;
  for (WORD zoom : {kZoomEnlarged, kZoomWorking}) {
    ScreenImage view(kClientWidth, kClientHeight);
    Zoom(view.dc, zoom);
    // A zoom keeps the window's centre: back to the top, where the header is.
    View.OriginX = View.OriginY = 0;
    ApplyScrollOrigin(view.dc);
    PaintView(view.dc);
    LineRecord fresh = *LockLine(headerLine);
    UnlockLine(headerLine, false);
    WORD painted = fresh.firstSegment.displayWidth;
    fresh.firstSegment.displayWidth = kNotMeasured;
    MeasureLineForDevice(&fresh, view.dc);
    EXPECT_EQ(painted, fresh.firstSegment.displayWidth) << zoom;
  }
  FreeComposerState();
  for (HLOCAL h : frames) {
    FrameRecord* f = Rec<FrameRecord>(h);
    FreeFlowRects(&f->textAreas);
    FreePageDescription(f->description);
    FreeParagraphChain(f->text);
  }
  while (layout->frames) {
    HLOCAL next = Rec<FrameRecord>(layout->frames)->next;
    LocalFree(layout->frames);
    layout->frames = next;
  }
}

// A line record that runs past its paragraph's text (stale, or damaged)
// paints what the text has and reads nothing beyond it.
TEST_F(LinePaintTest, ALineRunningPastItsTextPaintsWhatIsThere) {
  Compose({"short text here", "more"});
  Shot before = Paint();
  RecordHandle first = TfpOf(FlowRects.PageTfpList)->firstLine;
  LineRecord* l = LockLine(first);
  WORD length = l->length;
  l->length = 0xFF00;
  l->firstSegment.displayWidth = kNotMeasured;
  UnlockLine(first, true);
  Shot after = Paint();
  std::vector<LineRecord> lines = Lines();
  EXPECT_TRUE(Differing(before, after, Area(lines[1])).empty()) << "the next line untouched";
  l = LockLine(first);
  l->length = length;
  l->start = 0xF000;
  UnlockLine(first, true);
  Shot none = Paint();
  int ink = 0;
  RECT r = Area(lines[0]);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ink += none.Ink(x, y);
  EXPECT_EQ(ink, 0);
  l = LockLine(first);
  l->start = 0;
  UnlockLine(first, true);
}

// Code marks on the screen: a note shows a yellow box only with Notes, a
// page break and an inline ruler their boxes only with Marks; none
// changes the text around.
TEST_F(LinePaintTest, CodeMarksShowOnlyWithTheirDisplayOption) {
  const std::string note = {char(kFieldCode), 'N', 0, 0, 0};
  const std::string pageBreak = {char(kFieldCode), 'p', 0, 0, 0};
  const std::string ruler = {char(kDataCode), 'R', 2, 0, 0, 0};
  struct Case {
    std::string code;
    WORD option;
    bool yellow;
  };
  for (const Case& c :
       {Case{note, kDisplayNotes, true}, Case{pageBreak, kDisplayMarks, false}, Case{ruler, kDisplayMarks, false}}) {
    SCOPED_TRACE(c.option);
    // One paragraph: with Marks no paragraph mark ends the document's last.
    Compose({"before " + c.code + "after"});
    SetDisplayOptions(WORD(Shown.DisplayOptions & ~(kDisplayNotes | kDisplayMarks)));
    Shot off = Paint();
    SetDisplayOptions(WORD(Shown.DisplayOptions | c.option));
    Shot on = Paint();
    std::vector<LineRecord> lines = Lines();
    int x0 = XOf(lines[0], 7);
    std::vector<POINT> d = Differing(off, on, Area(lines[0]));
    ASSERT_FALSE(d.empty());
    int yellow = 0;
    for (POINT p : d) {
      EXPECT_NEAR(p.x, x0, 8) << "the box is centred on the code's place";
      yellow += (on.pixels[std::size_t(p.y) * 1000 + p.x] & 0xFFFFFF) == 0xFFFF00;
    }
    EXPECT_EQ(yellow > 0, c.yellow);
  }
  SetDisplayOptions(kDefaultDisplayOptions);
}

// A notation of two number codes shows the paragraph's numbers at levels 1
// and 2 with reset flag 0x08, and twice its style's own level without it.
TEST_F(LinePaintTest, NotationNumberCodesAskForTheirLevels) {
  static std::vector<int> asked;
  ParagraphNumberOf = [](RecordHandle, BYTE level) -> WORD {
    asked.push_back(level);
    return WORD(level * 10);
  };
  Compose({"text"});
  ScreenImage view(kClientWidth, kClientHeight);
  Zoom(view.dc, kZoomStandard);
  lstrcpyn(Style().notationText, "\x1A.\x1A", 31);
  Style().numberingLevel = 3;
  struct Case {
    BYTE reset;
    std::vector<int> levels;
  };
  for (const Case& c : {Case{0x08, {1, 2}}, Case{0, {3, 3}}}) {
    asked.clear();
    Style().numberingReset = c.reset;
    int w = DrawNotation(view.dc, 0, 0, Style().notationText, handles[0], style, 0);
    EXPECT_EQ(asked, c.levels);
    EXPECT_GT(w, 0);
  }
  // Paragraph -1: every number code shows the number given.
  asked.clear();
  DrawNotation(view.dc, 0, 0, Style().notationText, kNoRecord, style, 7);
  EXPECT_TRUE(asked.empty());
  Style().notationText[0] = 0;
  Style().numberingLevel = 0;
  Style().numberingReset = 0;
  SelectObject(view.dc, GetStockObject(SYSTEM_FONT));
  ResetFontState();
}

// Every pen, brush, font, bitmap and region a paint makes goes again: a
// page of every decoration painted many times holds the handle counts.
TEST_F(LinePaintTest, RepeatedPaintsOfEveryDecorationLeakNoHandles) {
  const std::string note = {char(kFieldCode), 'N', 0, 0, 0};
  Style().ruleFlags = kRuleBelow | kRuleMarginLength;
  Style().ruleStyleBelow = 10;
  Style().ruleSpacingBelow = 160;
  Style().ruleColor = 0x191919;
  lstrcpyn(Style().notationText, "\x10 \x14 \x15 \x17 \x19 \x1A", 31);
  Layout({{1440, 10800}});
  ColumnTabs(1, {TabStop{WORD(kTabTypeLeft | kTabLeaderUnderline), 4320, 0}});
  Text({"a\tb \x02$word\x02\xA4 \x02)double\x02\xA9 \x03O+/xover\x03O-xx" + note});
  ASSERT_GE(FormatToPage(1, false, false), 0);
  PageDescription* d = Rec<PageDescription>(Pagination.PageDescriptionInForce);
  d->columnFlags |= kPageBorderOn;
  d->borderStyle = 11;
  d->lineColor = 0x7F7F7F;
  SetDisplayOptions(WORD(Shown.DisplayOptions | kDisplayMarks | kDisplayColumnGuides | kDisplayNotes));
  ScreenImage view(kClientWidth, kClientHeight);
  Zoom(view.dc, kZoomStandard);
  PaintView(view.dc);
  PaintView(view.dc);
  const HandleKind kinds[] = {HandleKind::Pen, HandleKind::Brush, HandleKind::Font, HandleKind::Bitmap,
                              HandleKind::Region};
  std::vector<int> before;
  for (HandleKind k : kinds) before.push_back(HandleCount(k));
  for (int i = 0; i < 200; ++i) PaintView(view.dc);
  for (std::size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(HandleCount(kinds[i]), before[i]) << i;
  d->columnFlags &= BYTE(~kPageBorderOn);
  Style().ruleFlags = 0;
  Style().notationText[0] = 0;
  SetDisplayOptions(kDefaultDisplayOptions);
}

// Small capitals: capitals at full size, lower-case letters as reduced
// capitals, and the line still ends where its record says.
TEST_F(LinePaintTest, SmallCapitalsShowCapitalsTallerAndFitTheLine) {
  Style().alignment = kStyleAlignJustify | kStyleIndentBothSides;
  Style().indentAll = 1440;
  std::string text = "\x02(";
  for (int w = 0; w < 30; ++w) text += "Small capitals ";
  Compose({text});
  Shot shot = Paint();
  std::vector<LineRecord> lines = Lines();
  ASSERT_GT(lines.size(), 1u);
  const LineRecord& l = lines[0];
  RECT r = Area(l);
  // Ink rows of the glyph at an offset.
  auto inkHeight = [&](WORD offset) {
    int x0 = XOf(l, offset), x1 = XOf(l, WORD(offset + 1));
    int top = r.bottom, bottom = r.top;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = x0; x < x1; ++x)
        if (shot.Ink(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    return bottom - top;
  };
  // 'S' at full size, 'M' (an 'm' shown reduced) lower.
  EXPECT_GT(inkHeight(2), inkHeight(3) + 1);
  int left, gap, spare;
  AlignSegment(&l, &l.firstSegment, &left, &gap, &spare);
  int endX = PageToClient(1440 + left + l.firstSegment.formatWidth + spare, 0).x;
  int inkRight = -1;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (shot.Ink(x, y)) inkRight = std::max(inkRight, x);
  EXPECT_LE(inkRight, endX + 2 + (l.firstSegment.spaceCount + 1) / 2);
  EXPECT_GE(inkRight, endX - 12);
  Style().alignment = kStyleAlignLeft;
  Style().indentAll = 0;
}

// On a later page the numbers start from the counters composition brought
// to the page's start, and equal those of a count from the first
// paragraph, restarts included.
TEST_F(LinePaintTest, ParagraphNumbersOnALaterPageContinueFromThePageStart) {
  HLOCAL numbered = NotationStyle("Numbered", "\x1A.", 2, 0x02);
  HLOCAL heading = NotationStyle("Heading", "\x1A", 1);
  Layout({{1440, 10800}});
  std::vector<std::string> paragraphs;
  std::vector<HLOCAL> styles;
  std::vector<WORD> want;
  WORD count = 0;
  for (int i = 0; i < 150; ++i) {
    bool head = i % 17 == 0;
    paragraphs.push_back(head ? "Heading" : "numbered paragraph " + std::to_string(i));
    styles.push_back(head ? heading : numbered);
    count = head ? 0 : WORD(count + 1);
    want.push_back(count);
  }
  Text(paragraphs);
  for (std::size_t i = 0; i < handles.size(); ++i) SetParagraphStyle(handles[i], styles[i]);
  ASSERT_GE(FormatToPage(1, false, false), 0);
  ASSERT_GE(FormatToPage(2, false, false), 0);
  ASSERT_EQ(Shown.ShownPage, 2);
  ASSERT_NE(Pagination.CurrentPageStart.mainLine, kNoRecord);
  int checked = 0;
  for (const LineRecord& l : Lines()) {
    std::size_t i = std::size_t(ParagraphIndex(l.paragraph));
    if (styles[i] != numbered) continue;
    EXPECT_EQ(ParagraphNumber(l.paragraph, 2), want[i]) << i;
    ++checked;
  }
  EXPECT_GT(checked, 20);
  // A paragraph before the page: counted from the first paragraph.
  EXPECT_EQ(ParagraphNumber(handles[5], 2), want[5]);
  ResetParagraphStyles();
  RemoveStyle(numbered);
  RemoveStyle(heading);
}

// A hyphenated line shows its hyphen at its end, where its record ends
// it: the hyphen, which the screen widths leave out, comes out of the
// blanks.
TEST_F(LinePaintTest, AHyphenatedLineEndsWithItsHyphenWhereItsRecordSays) {
  HyphenateOverflowWord = [](RecordHandle, WORD wordStart, WORD wordEnd, int, WORD* breakAt) -> WORD {
    if (wordEnd - wordStart <= 6) return 0;
    *breakAt = WORD(wordStart + 6);
    return 1;
  };
  Style().paragraphFlags |= kStyleHyphenate;
  Style().alignment = kStyleAlignLeft | kStyleIndentBothSides;
  Style().indentAll = 1440;
  ForceDocumentLanguage(1);
  std::string text;
  for (int w = 0; w < 40; ++w) text += "a few words and internationalisation ";
  Compose({text});
  Shot shot = Paint();
  int hyphenated = 0;
  for (const LineRecord& l : Lines()) {
    if (!(l.flagsA & kLineHyphen)) continue;
    RECT r = Area(l);
    if (r.bottom > kClientHeight) continue;
    ++hyphenated;
    int left, gap, spare;
    AlignSegment(&l, &l.firstSegment, &left, &gap, &spare);
    int endX = PageToClient(1440 + left + l.firstSegment.formatWidth + spare, 0).x;
    int inkRight = -1;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (shot.Ink(x, y)) inkRight = std::max(inkRight, x);
    EXPECT_LE(inkRight, endX + 2 + (l.firstSegment.spaceCount + 1) / 2) << l.top;
    // The hyphen's ink stands inside its cell, short of the cell's end.
    EXPECT_GE(inkRight, endX - 8) << l.top;
    // The last cell holds a hyphen: ink on a few middle rows only.
    int rows = 0, base = BaselineY(l);
    for (int y = r.top; y < r.bottom; ++y) {
      bool any = false;
      for (int x = inkRight - 4; x <= inkRight; ++x) any |= shot.Ink(x, y);
      if (any) {
        ++rows;
        EXPECT_LT(y, base - 1) << "above the baseline";
      }
    }
    EXPECT_GE(rows, 1);
    EXPECT_LE(rows, 3) << l.top;
  }
  EXPECT_GT(hyphenated, 3);
  HyphenateOverflowWord = nullptr;
  Style().paragraphFlags &= BYTE(~kStyleHyphenate);
  Style().alignment = kStyleAlignLeft;
  Style().indentAll = 0;
}

// Text after a right tab ends at its stop, after a centred tab it straddles
// it, after a left tab it starts there: the ink of the tabbed word, not
// only the line record, stands where the stop says.
TEST_F(LinePaintTest, TabbedTextStandsAtItsStopByTheStopsKind) {
  struct Case {
    WORD type;
    const char* name;
  };
  for (Case c : {Case{kTabTypeLeft, "left"}, Case{kTabTypeRight, "right"}, Case{kTabTypeCenter, "centre"}}) {
    SCOPED_TRACE(c.name);
    Layout({{1440, 10800}});
    ColumnTabs(1, {TabStop{c.type, 5760, 0}});
    Text({"Name\tPlaceholder"});
    ASSERT_GE(FormatToPage(1, false, false), 0);
    SetDisplayOptions(WORD(Shown.DisplayOptions & WORD(~kDisplayMarks)));
    Shot shot = Paint();
    std::vector<LineRecord> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    RECT area = Area(lines[0]);
    int stop = PageToClient(1440 + 5760, 0).x;
    // The tabbed word's ink: right of the first word's end.
    int from = XOf(lines[0], 4) + 2, first = -1, last = -1;
    for (int x = from; x < area.right; ++x)
      for (int y = area.top; y < area.bottom; ++y)
        if (shot.Ink(x, y)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    ASSERT_GE(first, 0);
    switch (c.type) {
      case kTabTypeLeft:
        EXPECT_NEAR(first, stop, 3);
        break;
      case kTabTypeRight:
        EXPECT_NEAR(last, stop, 3);
        EXPECT_LT(first, stop - 20);
        break;
      default:
        EXPECT_NEAR((first + last) / 2, stop, 4);
        break;
    }
  }
}
