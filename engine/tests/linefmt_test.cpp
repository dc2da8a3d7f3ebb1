// The line formatter on the formatting device: where lines break, hidden
// spaces, alignment, tabs, spacing and indents, fonts changing inside a
// line, hyphenation, anchors, notations and footnote references.
#include <cstring>
#include <string>
#include <vector>

#include "charfont_fixture.h"
#include "engine/codes.h"
#include "engine/footarea.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/pagebreak.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/strings.h"

namespace {

// Fixture for the line formatter. A test edits Style(), puts a paragraph into a private stream
// with Paragraph(), and formats it with Lines(), which gives back copies of the line records and
// leaves their handles in lines for TearDown to free. Since the paragraph refers to the fixture's
// style by handle, a style changed afterwards takes effect when Lines() is called again, with no
// new paragraph. Expected widths come from TextWidth(), measured on the formatting device itself.
class Formatter : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    head = kNoRecord;
    savedStream = DocumentText.CurrentStream;
    // CurrentStream points at a member of this fixture, so TearDown has to put the saved pointer
    // back before the object goes; otherwise the global would dangle into the next test.
    DocumentText.CurrentStream = &head;
    LineFormat.CurrentColumn = FormatColumn{};
  }
  void TearDown() override {
    for (RecordHandle h : lines) FreeLine(h);
    lines.clear();
    DocumentText.CurrentStream = savedStream;
    // Tests point the column at tab stop arrays that are their own locals, so the column is
    // emptied here to keep no pointer to them.
    LineFormat.CurrentColumn = FormatColumn{};
    FontTest::TearDown();
  }
  // A stream of one paragraph in the default style.
  RecordHandle Paragraph(const std::string& text) {
    RecordHandle h = MakeParagraph(text);
    ParagraphRecord* p = LockParagraph(h);
    // MakeParagraph knows nothing of the fixture's style; giving it here is what makes edits
    // through Style() reach the formatter.
    p->style = style;
    UnlockParagraph(h, true);
    head = h;
    return h;
  }
  // Every line of the stream at the width.
  std::vector<LineRecord> Lines(WORD width) { return FormatEveryLine(width, lines); }
  // Selects the format font for a run at offset 0 in the fixture's style, with no codes applied,
  // and takes the low word of the extent, which is the width. The whole string is measured in one
  // call, so pair kerning counts when it is on.
  int TextWidth(const std::string& s) {
    RunState r = Run(0);
    SelectFormatFont(&r, kNoRecord, nullptr, style);
    EnsureFormatFontSelected();
    return LOWORD(GetTextExtent(FormatDevice.device, s.c_str(), int(s.size())));
  }
  // Every caret stop of the line maps to an x and back.
  void ExpectRoundTrip(const LineRecord& line, const std::string& text) {
    ParagraphRecord* p = LockParagraph(line.paragraph);
    const BYTE* t = LockTextBlock(p);
    std::vector<WORD> stops;
    WORD end = LineEndOffset(&line);
    // The loop stops short of the line's end, because the caret stops of the paragraph run on into
    // the next line; the end offset is added by hand as the last stop.
    for (WORD at = SkipToCaretStop(t, p, line.start); at != kNoOffset && at < end; at = NextCaretStop(t, p, at))
      stops.push_back(at);
    stops.push_back(end);
    UnlockTextBlock(p);
    UnlockParagraph(line.paragraph, false);
    // Starting at -1 makes the first stop, even at x 0, differ from the one before, so it too is
    // mapped back.
    int previousX = -1;
    for (WORD stop : stops) {
      int x = OffsetXInLine(&line, stop);
      EXPECT_GE(x, previousX) << "offset " << stop << " of \"" << text << "\"";
      WORD back = 0;
      int bx = LineXToOffset(&line, x, &back);
      // Stops may share an x, as where something between them takes no width, and an x can map
      // back to just one offset. With stops at 0, 120 and 120, the first two are mapped back and
      // the third is only checked not to go left.
      if (x != previousX) {
        EXPECT_EQ(back, stop) << "x " << x << " of \"" << text << "\"";
        EXPECT_EQ(bx, x);
      }
      previousX = x;
    }
  }
  RecordHandle head;
  RecordHandle* savedStream = nullptr;
  std::vector<RecordHandle> lines;
};

const std::string kProse =
    "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. "
    "How vexingly quick daft zebras jump! Sphinx of black quartz, judge my vow.";

}  // namespace

TEST_F(Formatter, ParagraphsBreakAtTheLastWordThatFits) {
  Paragraph(kProse);
  const WORD width = 2880;
  std::vector<LineRecord> ls = Lines(width);
  ASSERT_GT(ls.size(), 2u);
  // The end of the lines so far. Each line has to start exactly there and the last has to reach
  // the end of the text, so that no character is lost or formatted twice; the spaces at a break
  // therefore belong to the line before it.
  WORD covered = 0;
  for (std::size_t i = 0; i < ls.size(); ++i) {
    const LineRecord& l = ls[i];
    EXPECT_EQ(l.start, covered);
    covered = WORD(l.start + l.length);
    std::string text = kProse.substr(l.start, l.length);
    std::string shown = text;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    // Only the text without its trailing spaces must fit, since spaces at a break may hang over
    // the edge.
    EXPECT_LE(TextWidth(shown), width) << shown;
    if (i + 1 < ls.size()) {
      // The next line's first word would not have fitted.
      std::string next = kProse.substr(ls[i + 1].start, ls[i + 1].length);
      std::string word = next.substr(0, next.find(' '));
      // The line's trailing spaces stay in this sum, because they would stand between its last
      // word and the next one if both were on the line.
      EXPECT_GT(TextWidth(text + word), width) << text << "|" << word;
    }
    EXPECT_EQ(bool(l.flagsA & kLineFirstOfParagraph), i == 0);
    EXPECT_EQ(bool(l.flagsA & kLineLastOfParagraph), i + 1 == ls.size());
    EXPECT_TRUE(l.flagsB & kLinePlain);
    EXPECT_GT(l.height, l.descent);
    ExpectRoundTrip(l, text);
  }
  EXPECT_EQ(covered, kProse.size());
}

TEST_F(Formatter, SpacesAfterABreakAreHidden) {
  struct {
    const char* text;
    int hidden;
  } cases[] = {{"Alpha beta.  Gammadelta", 2}, {"Alpha beta Gammadelta", 1}, {"Alpha beta.   Gammadelta", 0}};
  for (auto& c : cases) {
    Paragraph(c.text);
    // Room for the words before the gap, three spaces and 10 units more, so that in each case the
    // break falls after the spaces and not within them.
    int width = TextWidth("Alpha beta.") + TextWidth("   ") + 10;
    std::vector<LineRecord> ls = Lines(WORD(width));
    ASSERT_EQ(ls.size(), 2u) << c.text;
    // The two hidden spaces are kept as separate bits in different flag bytes, so a line can
    // record at most two. The last case shows that a run of three spaces is not hidden in part:
    // neither bit is set.
    int hidden = ((ls[0].flagsA & kLineHiddenSpace) ? 1 : 0) + ((ls[0].flagsB & kLineSecondHiddenSpace) ? 1 : 0);
    EXPECT_EQ(hidden, c.hidden) << c.text;
    EXPECT_EQ(std::string(c.text).substr(ls[1].start, 5), "Gamma");
  }
}

TEST_F(Formatter, AlignmentPlacesTheText) {
  Paragraph("short line");
  const WORD width = 5000;
  // The style's alignment bit and the segment bits it has to turn into.
  struct {
    BYTE style;
    BYTE bits;
  } cases[] = {{0x01, kSegmentLeft}, {0x02, kSegmentRight}, {0x04, kSegmentCenter}, {0x08, kSegmentJustified}};
  for (auto c : cases) {
    Style().alignment = c.style;
    std::vector<LineRecord> ls = Lines(width);
    ASSERT_EQ(ls.size(), 1u);
    EXPECT_EQ(ls[0].firstSegment.bits & kSegmentAlignMask, c.bits);
    int left, gap, spare;
    // AlignSegment gives the left offset, and for justified text the spare width to spread over
    // the spaces. For text 800 wide in 5000, right alignment gives a left of 4200 and centring
    // gives 2100.
    AlignSegment(&ls[0], &ls[0].firstSegment, &left, &gap, &spare);
    int w = ls[0].firstSegment.formatWidth;
    EXPECT_EQ(w, TextWidth("short line"));
    // A justified last line is set left.
    int expected = c.bits == kSegmentRight ? width - w : c.bits == kSegmentCenter ? (width - w) / 2 : 0;
    EXPECT_EQ(left, expected);
    // Also zero in the justified case, since the paragraph's only line is its last and is not
    // stretched.
    EXPECT_EQ(spare, 0);
    ExpectRoundTrip(ls[0], "short line");
  }
  // Justified lines that are not the last spread the spare over spaces.
  Style().alignment = 0x08;
  Paragraph(kProse);
  std::vector<LineRecord> ls = Lines(3000);
  int left, gap, spare;
  AlignSegment(&ls[0], &ls[0].firstSegment, &left, &gap, &spare);
  EXPECT_GT(spare, 0);
  // The spare has to be used up completely: the end of the stretched line lands on the right edge
  // itself, with nothing lost to rounding.
  EXPECT_EQ(OffsetXInLine(&ls[0], LineEndOffset(&ls[0])), 3000);
  ExpectRoundTrip(ls[0], kProse);
}

TEST_F(Formatter, TabsAlignTheirSegments) {
  // The low bits of the first field choose the alignment: 1 left, 2 centre, 3 right, 4 decimal.
  // The 0x8000 added to the first stop has to come out as leader 2 in its segment. The second
  // field is the position.
  const TabStop stops[] = {{1 | 0x8000, 1440, 0}, {3, 2880, 0}, {2, 4320, 0}, {4, 5760, 0}, {3, 7000, 0}};
  LineFormat.CurrentColumn = FormatColumn{stops, 7200};
  std::string text = "a\tleft\tright\tcentred\t12.5\tedge";
  Paragraph(text);
  std::vector<LineRecord> ls = Lines(7200);
  ASSERT_EQ(ls.size(), 1u);
  std::vector<const TabSegment*> segs;
  for (const TabSegment* s = &ls[0].firstSegment; s; s = NextSegment(s)) segs.push_back(s);
  // Five tabs cut the line into six segments; segment 0 is the text before the first tab, so
  // segment n belongs to stop n - 1.
  ASSERT_EQ(segs.size(), 6u);
  EXPECT_EQ(segs[1]->x, 1440);
  EXPECT_EQ(segs[1]->leader, 2);
  // A segment's x is its left edge after alignment, so a right stop is checked where the segment
  // ends and a centre stop at its middle.
  EXPECT_EQ(segs[2]->x + segs[2]->formatWidth, 2880);
  EXPECT_EQ(segs[3]->x + segs[3]->formatWidth / 2, 4320 + 0);
  // The decimal point of 12.5 stands at the stop.
  WORD point = WORD(text.find("12.5") + 2);
  EXPECT_EQ(OffsetXInLine(&ls[0], point), 5760);
  // A right stop within 280 twips of the edge moves to the edge.
  EXPECT_EQ(segs[5]->x + segs[5]->formatWidth, 7200);
  EXPECT_EQ(segs[2]->bits & kSegmentAlignMask, kSegmentRight);
  EXPECT_EQ(segs[3]->bits & kSegmentAlignMask, kSegmentCenter);
  EXPECT_FALSE(ls[0].flagsB & kLinePlain);
  ExpectRoundTrip(ls[0], text);

  // Decimal alignment at a closing parenthesis and at a trailing minus.
  for (const char* number : {"(12)", "12-"}) {
    // Four tabs with nothing between them lead to the fourth stop, the decimal one at 5760.
    std::string t = std::string("\t\t\t\t") + number;
    Paragraph(t);
    ls = Lines(7200);
    WORD at = WORD(t.find(number[0] == '(' ? ')' : '-'));
    EXPECT_EQ(OffsetXInLine(&ls[0], at), 5760) << number;
  }
}

TEST_F(Formatter, LineSpacingAndIndents) {
  Paragraph("Spacing");
  std::vector<LineRecord> single = Lines(5000);
  int h = single[0].height, d = single[0].descent;
  struct {
    BYTE flags;
    short custom;
    // Half of the height that spacing adds or takes away goes to the descent. With a height of 280
    // and a descent of 60, one and a half lines give 420 and 130, and a custom height of 240 gives
    // a descent of 40. The descent never falls below zero.
    int height, descent;
  } cases[] = {{0x02, 0, h + h / 2, d + h / 4}, {0x04, 0, 2 * h, d + h / 2},
               {0x08, short(h - 40), h - 40, std::max(0, d - 20)}, {0x08, short(h + 60), h + 60, d + 30}};
  for (auto c : cases) {
    Style().spacingFlags = c.flags;
    Style().customLineSpacing = c.custom;
    ResetFontState();
    std::vector<LineRecord> ls = Lines(5000);
    EXPECT_EQ(ls[0].height, c.height) << int(c.flags) << " " << c.custom;
    EXPECT_EQ(ls[0].descent, c.descent) << int(c.flags) << " " << c.custom;
  }
  Style().spacingFlags = 0x11;
  Style().indentAll = 300;
  Style().indentFirst = 200;
  Style().indentRest = -100;
  Paragraph(kProse);
  std::vector<LineRecord> ls = Lines(4000);
  ASSERT_GT(ls.size(), 1u);
  // indentAll applies to all lines and the other two are added to it: 300 + 200 on the first line,
  // 300 - 100 on those that follow. An indent for the following lines may be negative.
  EXPECT_EQ(ls[0].firstSegment.x, 500);
  EXPECT_EQ(ls[1].firstSegment.x, 200);
  // An indent as wide as the line leaves no room.
  Style().indentAll = 5000;
  ls = Lines(4000);
  // Even with no room at all the formatter still returns a line, but one that takes no text.
  ASSERT_FALSE(ls.empty());
  EXPECT_EQ(ls[0].length, 0);
}

TEST_F(Formatter, CodesChangeFontsInsideALine) {
  // An attribute is switched on by byte 2 and a character, and off by the same character with its
  // high bit set: '!' is 0x21 and ends with 0xA1. A font change stands between 0x1b and 0x1c, and
  // an empty one goes back to the style's font. The literal is split because a hex escape would
  // take a following f or b as another digit.
  std::string text = "plain \x02!bold\x02\xA1 \x02&sup\x02\xA6 \x1b" "f480,BHelv\x1c" "big\x1b" "f\x1c end";
  Paragraph(text);
  std::vector<LineRecord> ls = Lines(9000);
  ASSERT_EQ(ls.size(), 1u);
  std::vector<LineRecord> plain;
  Paragraph("plain");
  plain = Lines(9000);
  // The 24-point font makes the line taller.
  EXPECT_GT(ls[0].height, plain[0].height * 3 / 2);
  EXPECT_FALSE(ls[0].flagsB & kLinePlain);
  // The empty font code and the switched-off attributes must leave nothing behind: font -1 means
  // the style's own, and the next line starts from this state.
  EXPECT_EQ(ls[0].endState.font, -1);
  EXPECT_EQ(ls[0].endState.attributes & kRunFontBits, 0);
  // Bold text is wider than plain.
  WORD b0 = WORD(text.find("bold")), b1 = WORD(b0 + 4);
  Paragraph(text);
  ls = Lines(9000);
  int bold = OffsetXInLine(&ls[0], b1) - OffsetXInLine(&ls[0], b0);
  EXPECT_GT(bold, TextWidth("bold"));
  ExpectRoundTrip(ls[0], text);
}

TEST_F(Formatter, BreaksInsideTheLineAndOverlongWords) {
  const char bytes[] = "one\ntwo \x03p\x00\x00\x00three";
  // The length is given because the page break code holds zero bytes, at which a string built from
  // the pointer alone would end.
  std::string text(bytes, sizeof bytes - 1);
  Paragraph(text);
  std::vector<LineRecord> ls = Lines(9000);
  ASSERT_EQ(ls.size(), 3u);
  EXPECT_TRUE(ls[0].flagsC & kLineEndsWithLineBreak);
  // The newline counts in the length of the line it ends: three letters and the break.
  EXPECT_EQ(ls[0].length, 4);
  EXPECT_TRUE(ls[1].flagsC & kLinePageBreak);
  EXPECT_TRUE(ls[1].flagsC & kLineBreakAfter);

  // A word wider than the line breaks at the last character that fits;
  // no hyphenation helper is connected.
  ASSERT_EQ(HyphenateOverflowWord, nullptr);
  std::string word = "Incomprehensibilities";
  Paragraph(word);
  // Five units more than eight letters need, too few for a ninth, so the break must come after
  // exactly eight.
  int width = TextWidth("Incompre") + 5;
  ls = Lines(WORD(width));
  ASSERT_GT(ls.size(), 1u);
  EXPECT_EQ(ls[0].length, 8);
  EXPECT_FALSE(ls[0].flagsA & kLineHyphen);
}

TEST_F(Formatter, OffsetsShiftAfterAnEdit) {
  Paragraph(kProse);
  Lines(2000);
  ASSERT_GT(lines.size(), 3u);
  // Chain the lines as page flow would.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // Lines() returns separate records, but ShiftLineOffsets follows the next handles, so without
    // the chain the second line would not be reached.
    LineRecord* l = LockLine(lines[i]);
    l->next = lines[i + 1];
    UnlockLine(lines[i], true);
  }
  LineRecord* second = LockLine(lines[1]);
  WORD start2 = second->start;
  UnlockLine(lines[1], false);
  // As after three characters typed at the start of the second line: lines that start at or after
  // the given offset move by 3, and the first line, which starts before it, stays at 0.
  ShiftLineOffsets(lines[0], 3, start2);
  LineRecord* first = LockLine(lines[0]);
  EXPECT_EQ(first->start, 0);
  UnlockLine(lines[0], false);
  second = LockLine(lines[1]);
  EXPECT_EQ(second->start, start2 + 3);
  UnlockLine(lines[1], false);
  EXPECT_TRUE(HasTextAfterLine(lines[0]));
}

TEST_F(Formatter, AnInlineRulerGovernsTheTabs) {
  // The column's own stop is at 4000, so a segment at 2000 proves that the ruler has replaced it.
  const TabStop column[] = {{1, 4000, 0}};
  LineFormat.CurrentColumn = FormatColumn{column, 9000};
  // 'R' with one column of one left stop at 2000 twips.
  const char ruler[] = "\x04R\x08\x00\x01\x00\x01\x00\x01\x00\xD0\x07" "a\tb";
  // Numbers in the ruler are words with the low byte first: a length of 8 for what follows, one
  // column, one stop, alignment 1 and position 0x07D0, which is 2000. The text is a separate
  // literal so that its a is not read as a hex digit of the escape before it.
  std::string text(ruler, sizeof ruler - 1);
  RecordHandle h = Paragraph(text);
  ParagraphRecord* p = LockParagraph(h);
  p->flags |= kParaSpecialCodes;
  UnlockParagraph(h, true);
  std::vector<LineRecord> ls = Lines(9000);
  ASSERT_EQ(ls.size(), 1u);
  EXPECT_EQ(ls[0].rulerParagraph, h);
  ASSERT_NE(NextSegment(&ls[0].firstSegment), nullptr);
  EXPECT_EQ(NextSegment(&ls[0].firstSegment)->x, 2000);

  // A damaged count reads no further than the paragraph.
  text[2] = '\xFF';
  text[3] = '\x7F';
  h = Paragraph(text);
  p = LockParagraph(h);
  p->flags |= kParaSpecialCodes;
  UnlockParagraph(h, true);
  ls = Lines(9000);
  ASSERT_FALSE(ls.empty());
}

// An inline ruler holds stops for each column: a line in the second
// column takes the second column's, and a column past the ruler's count
// has none.
TEST_F(Formatter, AnInlineRulersStopsAreTheLinesOwnColumns) {
  // Two columns: a left stop at 2000 twips in the first, at 3000 in the
  // second.
  const char ruler[] = "\x04R\x0E\x00\x02\x00\x01\x00\x01\x00\xD0\x07\x01\x00\x01\x00\xB8\x0B" "a\tb";
  // The length word is 14: the column count of 2, then for each column a stop count of 1, an
  // alignment and a position. The positions are 0x07D0, or 2000, and 0x0BB8, or 3000, so the
  // second column's stops are found only by stepping over the first's.
  std::string text(ruler, sizeof ruler - 1);
  struct Case {
    int column;
    int stop;  // 0: no stop, the line ends at the tab
  };
  for (Case c : {Case{0, 2000}, Case{1, 3000}, Case{2, 0}}) {
    SCOPED_TRACE(c.column);
    // The column has no stops of its own, so a stop that is found can only come from the ruler.
    // Column indexes start at 0, which puts index 2 past the ruler's two columns.
    LineFormat.CurrentColumn = FormatColumn{{}, 9000, 0, c.column};
    RecordHandle h = Paragraph(text);
    ParagraphRecord* p = LockParagraph(h);
    p->flags |= kParaSpecialCodes;
    UnlockParagraph(h, true);
    std::vector<LineRecord> ls = Lines(9000);
    ASSERT_FALSE(ls.empty());
    const TabSegment* tabbed = NextSegment(&ls[0].firstSegment);
    if (c.stop) {
      ASSERT_NE(tabbed, nullptr);
      EXPECT_EQ(tabbed->x, c.stop);
    } else {
      EXPECT_EQ(tabbed, nullptr);
    }
    // The handles are also dropped from the list once freed, or TearDown would free them a second
    // time.
    for (RecordHandle l : lines) FreeLine(l);
    lines.clear();
  }
}

TEST_F(Formatter, KernedLinesAreMeasuredOnTheDevice) {
  Document.DocumentOptions = kDocKerning;
  ApplyPairKerning();
  // Without this check the test would pass with kerning off and prove nothing about kerned widths.
  ASSERT_TRUE(Fonts.FontFlags & kFontKernOn);
  Paragraph(kProse);
  std::vector<LineRecord> ls = Lines(2880);
  ASSERT_GT(ls.size(), 2u);
  for (const LineRecord& l : ls) {
    std::string shown = kProse.substr(l.start, l.length);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    // With kerning the width of a line is not the sum of its characters' widths, so the line is
    // measured here as one string, kerned pairs included.
    EXPECT_LE(TextWidth(shown), 2880) << shown;
    ExpectRoundTrip(l, shown);
  }
}

TEST_F(Formatter, FirstLineBoldAndFieldsInTheText) {
  Style().attributes = WORD(Style().attributes | 0x1000);
  Paragraph(kProse);
  std::vector<LineRecord> ls = Lines(2880);
  ASSERT_GT(ls.size(), 2u);
  // Bold on the first line only: the same text takes more room there.
  EXPECT_TRUE(ls[0].endState.attributes & kRunBold);
  EXPECT_FALSE(ls[1].endState.attributes & kRunBold);
  Style().attributes = WORD(Style().attributes & ~0x1000);

  // A date field is measured with its text; a footnote reference counts.
  const char bytes[] = "on \x03" "D" "a\x00\x00 and\x03" "F\x00\x00\x00";
  std::string text(bytes, sizeof bytes - 1);
  Paragraph(text);
  ls = Lines(9000);
  ASSERT_EQ(ls.size(), 1u);
  // The date field fills offsets 3 to 7: its lead byte, two letters and two zero bytes. The
  // distance from 3 to 8 is thus the width of the date shown in its place.
  EXPECT_GT(OffsetXInLine(&ls[0], 8), OffsetXInLine(&ls[0], 3) + TextWidth("1"));
  EXPECT_EQ(ls[0].footnoteRefs, 1);
  EXPECT_EQ(ls[0].footnoteNumber, 1);
  EXPECT_TRUE(ls[0].flagsC & kLineDecorations);
}

TEST_F(Formatter, AFaceThatMatchesNothingShowsTheRealisedFace) {
  lstrcpyn(Style().face, "Nonesuch", 32);
  Style().attributes = 0x8000;  // a fixed-pitch face was meant
  Paragraph("text");
  std::vector<LineRecord> ls = Lines(9000);
  ASSERT_EQ(ls.size(), 1u);
  EXPECT_STRNE(Fonts.FormatFace, "Nonesuch");
  EXPECT_STRNE(Fonts.FormatFace, "");
  // The low bit of tmPitchAndFamily is set for a variable-pitch font, contrary to what its Windows
  // name suggests, so a fixed-pitch face has it clear.
  EXPECT_FALSE(Fonts.FormatMetrics.tmPitchAndFamily & 1) << Fonts.FormatFace;
}

TEST_F(Formatter, DisplayWidthsAreMeasuredOnTheScreen) {
  Style().alignment = 0x02;
  Paragraph(kProse);
  std::vector<LineRecord> ls = Lines(4000);
  ASSERT_GT(ls.size(), 1u);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // Makes one logical unit a twip, with y going up, so that widths measured on the screen can be
  // compared with format widths directly.
  SetMapMode(screen, MM_ANISOTROPIC);
  SetWindowExt(screen, 1440, -1440);
  SetViewportExt(screen, GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY));
  LineRecord l = ls[0];
  MeasureLineForDevice(&l, screen);
  ASSERT_NE(l.firstSegment.displayWidth, kNotMeasured);
  // Screen glyphs are fitted to whole pixels, so the two widths agree only roughly; a tenth is
  // allowed.
  EXPECT_NEAR(l.firstSegment.displayWidth, l.firstSegment.formatWidth, l.firstSegment.formatWidth / 10);
  // Right-aligned text ends at the right edge in display widths too: its
  // spaces take the difference to the format width.
  int left, gap, spare;
  AlignSegmentForDisplay(&l, &l.firstSegment, &left, &gap, &spare);
  ASSERT_GT(l.firstSegment.spaceCount, 0);
  // If the format width is 3600 and the screen gives 3550, the text still starts at 400 and the 50
  // missing units go to the spaces, which brings its end to 4000.
  EXPECT_EQ(left + l.firstSegment.displayWidth + spare, 4000);
  EXPECT_EQ(l.firstSegment.displayWidth + spare, l.firstSegment.formatWidth);
  // On the formatting device the display widths are the format widths.
  LineRecord f = ls[1];
  MeasureLineForDevice(&f, FormatDevice.device);
  EXPECT_EQ(f.firstSegment.displayWidth, f.firstSegment.formatWidth);
  // GDI cannot delete a font while it is selected in a device context, so a stock font takes its
  // place before the context goes.
  SelectObject(screen, GetStockObject(SYSTEM_FONT));
  DeleteDC(screen);
}

namespace {

// A stand-in for the hyphenation helper, in tests only: a break point six
// characters into the word.
WORD SixLetters(RecordHandle, WORD wordStart, WORD wordEnd, int, WORD* breakAt) {
  // A word of six characters or fewer is refused with 0. For a longer one the break offset is
  // counted from the start of the paragraph, like the word offsets passed in, and not from the
  // start of the word.
  if (wordEnd - wordStart <= 6) return 0;
  *breakAt = WORD(wordStart + 6);
  return 1;
}

// Connects the helper for a scope. The destructor also runs when a failed ASSERT leaves the test
// early, so other tests still find no helper connected, as one of them asserts.
struct ConnectedHyphenator {
  ConnectedHyphenator() { HyphenateOverflowWord = SixLetters; }
  ~ConnectedHyphenator() { HyphenateOverflowWord = nullptr; }
};

}  // namespace

TEST_F(Formatter, AConnectedHyphenatorBreaksTheOverflowingWord) {
  std::string text = "Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
  Paragraph(text);
  // Room for ten letters, so that six and a hyphen fit easily and a line longer than six shows a
  // break made without the helper.
  int width = TextWidth("Abcdefghij");
  // The style does not hyphenate: no hyphen even with a helper.
  ConnectedHyphenator helper;
  std::vector<LineRecord> ls = Lines(WORD(width));
  for (const LineRecord& l : ls) EXPECT_FALSE(l.flagsA & kLineHyphen);

  // This bit turns hyphenation on in the style; the helper alone is not enough, as the lines above
  // show.
  Style().paragraphFlags |= 0x01;
  Document.DocumentLanguage = 1;
  ls = Lines(WORD(width));
  ASSERT_GT(ls.size(), 3u);
  EXPECT_TRUE(ls[0].flagsA & kLineHyphen);
  EXPECT_EQ(ls[0].length, 6);
  // The hyphen is not part of the text: the offset after the sixth letter is placed at the
  // letters' width, before the hyphen.
  EXPECT_EQ(OffsetXInLine(&ls[0], 6), TextWidth("Abcdef"));
  EXPECT_FALSE(ls[0].flagsB & kLinePlain);
  EXPECT_TRUE(ls[1].flagsA & kLineHyphen);
  // Not a third hyphenated line in a row for this language: the word
  // breaks at the last character that fits instead.
  EXPECT_FALSE(ls[2].flagsA & kLineHyphen);
  EXPECT_GT(ls[2].length, 6);
  // This language allows a third hyphenated line in a row, so the limit depends on the document's
  // language and is not fixed.
  Document.DocumentLanguage = 7;
  ls = Lines(WORD(width));
  EXPECT_TRUE(ls[2].flagsA & kLineHyphen);
  Document.DocumentLanguage = 1;
}

TEST_F(Formatter, TheCaretAtAParagraphEndStandsApart) {
  Paragraph("end");
  std::vector<LineRecord> ls = Lines(5000);
  ASSERT_EQ(ls.size(), 1u);
  int last = OffsetXInLine(&ls[0], 3);
  // The line's x is moved by the rectangle's left edge, and at the paragraph's end 85 units more
  // are added: with text 300 wide the caret stands at 1385. Offsets inside the line get no such
  // addition.
  EXPECT_EQ(LineOffsetToX(&ls[0], 1000, 6000, 3), 1000 + last + 85);
  EXPECT_EQ(LineOffsetToX(&ls[0], 1000, 6000, 1), 1000 + OffsetXInLine(&ls[0], 1));
  // Never beyond the rectangle.
  EXPECT_EQ(LineOffsetToX(&ls[0], 1000, 1000 + last + 20, 3), 1000 + last + 20);
}

TEST_F(Formatter, APageBreakCodeEndsItsLineAndCountsInItsLength) {
  const std::string code = {char(kFieldCode), char(kPageBreakLetter), 0, 0, 0};
  // The code stands after a word, after a space, alone at the start, behind text that wraps at the
  // narrow widths, and at the very end of the paragraph.
  for (const std::string& text : {"one two" + code + "three", "one two " + code + "three", code + "x",
                                  "aaaa bbbb cccc dddd eeee ffff gggg" + code + "zz", "abc" + code}) {
    for (int width : {600, 1200, 9000}) {
      Paragraph(text);
      int breaks = 0;
      for (const LineRecord& l : Lines(WORD(width))) {
        if (!(l.flagsC & kLinePageBreak)) continue;
        ++breaks;
        // The code has to be the last bytes of its line. For the first text at width 9000 the line
        // starts at 0 and is 12 long, so the five-byte code is read at offset 7.
        EXPECT_TRUE(ReadPageBreakCode(head, WORD(l.start + l.length - kPageBreakCodeBytes), nullptr, nullptr))
            << width << ": line at " << l.start << " of " << l.length;
      }
      // Exactly one line at any width: the code is neither split between two lines nor counted on
      // both.
      EXPECT_EQ(breaks, 1) << width;
    }
  }
}

TEST_F(Formatter, ARectangleNarrowerThanACharacterTakesNothing) {
  Paragraph("Wide words");
  for (WORD width : {WORD(1), WORD(TextWidth("W") - 1)}) {
    std::vector<LineRecord> ls = Lines(width);
    ASSERT_FALSE(ls.empty());
    // Empty and no first line: page flow gives it up and moves on.
    EXPECT_EQ(ls[0].length, 0);
    EXPECT_FALSE(ls[0].flagsA & kLineFirstOfParagraph);
  }
  // The exact boundary: one unit less takes nothing, while a width equal to the character's takes
  // that character.
  std::vector<LineRecord> ls = Lines(WORD(TextWidth("W")));
  ASSERT_FALSE(ls.empty());
  EXPECT_EQ(ls[0].length, 1);
}

TEST_F(Formatter, KeepsAndBreaksFollowTheStylesOfTheParagraphAndTheNext) {
  RecordHandle second = MakeParagraph(kProse);
  HLOCAL nextStyle = NearAlloc(sizeof(StyleRecord));
  ASSERT_TRUE(nextStyle);
  *Rec<StyleRecord>(nextStyle) = Style();
  ParagraphRecord* p = LockParagraph(second);
  p->style = nextStyle;
  UnlockParagraph(second, true);
  // Each case pairs the paragraph's own break bits with those of the next paragraph's style.
  // Without 0x04 the lines inside are kept together. The last line is tied to the next paragraph
  // by its own 0x10 or the next style's 0x08, and breaks after itself for its own 0x02 or the next
  // style's 0x01. In the last case a break and a keep meet, and the break wins.
  struct {
    WORD own, next;
    BYTE inside, last;  // flags C of a line within and of the last line
  } cases[] = {
      {0x04, 0x00, 0, 0},
      {0x00, 0x00, kLineKeepWithNext | kLineKeepChain, 0},
      {0x04 | 0x10, 0x00, 0, kLineKeepWithNext | kLineKeepChain},
      {0x04, 0x08, 0, kLineKeepWithNext | kLineKeepChain},
      {0x04, 0x01, 0, kLineBreakAfter},
      {0x04 | 0x02, 0x08, 0, kLineBreakAfter},
  };
  for (auto& c : cases) {
    RecordHandle first = Paragraph(kProse);
    LinkParagraphAfter(first, second);
    Style().breaks = c.own;
    Rec<StyleRecord>(nextStyle)->breaks = c.next;
    std::vector<LineRecord> ls = Lines(2880);
    std::size_t end = 0;
    while (end < ls.size() && !(ls[end].flagsA & kLineLastOfParagraph)) ++end;
    ASSERT_GT(end, 0u);
    ASSERT_LT(end, ls.size());
    constexpr BYTE kBits = kLineKeepWithNext | kLineKeepChain | kLineBreakAfter;
    EXPECT_EQ(ls[0].flagsC & kBits, c.inside) << c.own << "/" << c.next;
    EXPECT_EQ(ls[end].flagsC & kBits, c.last) << c.own << "/" << c.next;
  }
  // The last paragraph of the stream has no next style to follow.
  Paragraph(kProse);
  Style().breaks = 0x04;
  std::vector<LineRecord> ls = Lines(2880);
  ASSERT_FALSE(ls.empty());
  EXPECT_EQ(ls.back().flagsC & (kLineKeepWithNext | kLineBreakAfter), 0);
  LocalFree(nextStyle);
}

TEST_F(Formatter, ALineHoldingOnlyAnAnchorIsAsHighAsItsFrame) {
  HLOCAL frame = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
  FrameRecord* f = Rec<FrameRecord>(frame);
  f->left = 0, f->top = 1000, f->right = 2000, f->bottom = 2440;
  // The anchor code carries the frame's handle in its last two bytes, low byte first. It is built
  // from a list of characters because it contains a zero byte.
  std::string code = {char(kFieldCode), 'A', 0, char(frame & 0xFF), char(frame >> 8)};
  struct {
    DWORD flags;
    // The height is the frame's, 2440 - 1000 = 1440. With either flag the whole of it lies below
    // the baseline, and without them it all lies above.
    int descent;
  } cases[] = {{0, 0}, {kFrameWrapAround, 1440}, {kFrameNoTextBeside, 1440}};
  for (auto& c : cases) {
    f->flags = c.flags;
    Paragraph(code);
    std::vector<LineRecord> ls = Lines(5000);
    ASSERT_EQ(ls.size(), 1u);
    EXPECT_TRUE(ls[0].flagsD & kLineAnchor);
    EXPECT_EQ(ls[0].height, 1440);
    EXPECT_EQ(ls[0].descent, c.descent) << c.flags;
  }
  // Beside text the anchor goes on to a line of its own.
  Paragraph("text " + code);
  std::vector<LineRecord> ls = Lines(5000);
  ASSERT_EQ(ls.size(), 2u);
  EXPECT_EQ(ls[1].start, 5);
  EXPECT_EQ(ls[1].height, 1440);
  // Text after it: the anchor still has its line, which stands for the
  // frame, and the text goes on on the next.
  Paragraph("text " + code + "more words");
  ls = Lines(5000);
  ASSERT_EQ(ls.size(), 3u);
  EXPECT_EQ(ls[1].start, 5);
  EXPECT_EQ(ls[1].length, 5);
  EXPECT_TRUE(ls[1].flagsD & kLineAnchor);
  EXPECT_EQ(ls[1].height, 1440);
  EXPECT_EQ(ls[2].start, 10);
  EXPECT_FALSE(ls[2].flagsD & kLineAnchor);
  LocalFree(frame);
}

TEST_F(Formatter, NotationsAreMeasuredInTheNotationFont) {
  Style().notationOptions = kRunSuperscript;
  // Has to come before the metrics are read and before the widths in the table are computed, since
  // both use whatever font is current.
  SelectNotationFont(style);
  int a = Fonts.FormatMetrics.tmAscent;
  auto width = [](const char* s) {
    // The overhang a synthesised font adds to a measured run is taken off, so that widths of
    // separate runs can be added up.
    return TextRunWidth(FormatDevice.device, s, int(std::strlen(s))) - Fonts.FormatMetrics.tmOverhang;
  };
  // Stands in for the hook that numbers paragraphs. The byte 0x1A in a notation is replaced by
  // this 12 when a paragraph is given, and by the number passed to MeasureNotation, here 3, when
  // there is none.
  ParagraphNumberOf = [](RecordHandle, BYTE) -> WORD { return 12; };
  RecordHandle para = Paragraph("text");
  struct {
    const char* notation;
    RecordHandle paragraph;
    int width;
    bool glyph;
  } cases[] = {
      {"\x10", para, a / 4, true},       {"\x13", para, a / 2, true},
      {"\x14", para, a, true},           {"\x16", para, 3 * a / 4, true},
      {"\x19", para, Fonts.FormatMetrics.tmAveCharWidth, true},
      {"(a) ", para, width("(a) "), false}, {"\x1A.", para, width("12") + width("."), false},
      {"\x1A - ", kNoRecord, width("3") + width(" - "), false},
  };
  for (auto& c : cases) {
    bool glyph = false;
    EXPECT_EQ(MeasureNotation(c.notation, c.paragraph, style, 3, &glyph), c.width) << c.notation;
    EXPECT_EQ(glyph, c.glyph) << c.notation;
  }
  ParagraphNumberOf = nullptr;
  bool glyph = false;
  // With no hook connected and 0 passed, the number is shown as 1.
  EXPECT_EQ(MeasureNotation("\x1A", para, style, 0, &glyph), width("1"));
  // The notation font is the style's with the notation's attributes:
  // superscript text is smaller.
  Style().notationOptions = 0;
  SelectNotationFont(style);
  int full = width("(a) ");
  Style().notationOptions = kRunSuperscript;
  SelectNotationFont(style);
  EXPECT_LT(width("(a) "), full);
}

TEST_F(Formatter, AFootnoteReferenceTakesTheWidthOfItsNumber) {
  HLOCAL noteStyle = NearAlloc(sizeof(StyleRecord));
  ASSERT_TRUE(noteStyle);
  *Rec<StyleRecord>(noteStyle) = Style();
  lstrcpyn(Rec<StyleRecord>(noteStyle)->notationText, "\x1A", sizeof Style().notationText);
  RecordHandle note = MakeParagraph("the note");
  ParagraphRecord* p = LockParagraph(note);
  p->style = noteStyle;
  UnlockParagraph(note, true);
  HLOCAL entry = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FootnoteEntry));
  Rec<FootnoteEntry>(entry)->text = note;
  Document.FootnoteList = entry;
  WORD savedStart = Document.FootnoteStartNumber;
  // The note's style shows only its number, so the reference to the first note is as wide as this
  // start number.
  Document.FootnoteStartNumber = 7;

  const std::string text = std::string("ab") + char(kFieldCode) + "F\x01\x00\x00" + "cd";
  Paragraph(text);
  std::vector<LineRecord> ls = Lines(9000);
  ASSERT_EQ(ls.size(), 1u);
  EXPECT_EQ(ls[0].footnoteRefs, 1);
  EXPECT_EQ(OffsetXInLine(&ls[0], 7) - OffsetXInLine(&ls[0], 2), TextWidth("7"));
  // Numbering that restarts on each page leaves out the footnotes of the
  // pages before; without the option they count on.
  struct {
    WORD options, start, earlier;
    const char* shown;
  } cases[] = {{0, 12, 5, "12"}, {kFootnotesRestartEachPage, 12, 5, "7"}, {kFootnotesRestartEachPage, 1, 0, "1"}};
  WORD savedOptions = Document.FootnoteOptions;
  for (auto& c : cases) {
    Document.FootnoteOptions = c.options;
    Document.FootnoteStartNumber = c.start;
    Pagination.FootnotesOnEarlierPages = c.earlier;
    ResetFontState();
    std::vector<LineRecord> again = Lines(9000);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(OffsetXInLine(&again[0], 7) - OffsetXInLine(&again[0], 2), TextWidth(c.shown)) << c.shown;
  }
  Document.FootnoteOptions = savedOptions;
  Pagination.FootnotesOnEarlierPages = 0;

  Document.FootnoteStartNumber = savedStart;
  // The document lets go of the entry before its memory is freed.
  Document.FootnoteList = 0;
  LocalFree(entry);
  LocalFree(noteStyle);
}

TEST_F(Formatter, AParagraphsFirstLineStartsPastItsNotation) {
  static constexpr TabStop stops[] = {{1, 1440, 0}};
  HLOCAL rect = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(Tfp));
  ASSERT_TRUE(rect);
  Rec<Tfp>(rect)->magic = kTfpMagic;
  lstrcpyn(Style().notationText, "#.", sizeof Style().notationText);
  SelectNotationFont(style);
  // The cases below are built from this width, so the notation font has to be selected before it
  // is measured.
  const int w = MeasureNotation("#.", kNoRecord, style, 0, nullptr);
  ASSERT_GT(w, 0);
  // With a fixed space the text starts at the notation's width or at the first-line indent,
  // whichever is larger. With a tab it goes to the next stop, or for a hanging indent to the
  // indent of the following lines. Outside a rectangle, or in one that forbids the tab, it follows
  // the notation directly. A tab that finds no stop leaves the notation alone on its line.
  struct {
    const char* what;
    BYTE spacing;         // 0: a tab follows the notation
    short first, rest;    // first-line and following-lines indents
    bool hanging, inRect, noTabRect, withStops;
    int textX;            // where the first line's text starts; -1 the notation stands alone
    bool tabFirst = false;  // the text starts with a tab
  } cases[] = {
      {"fixed space", 1, 0, 0, false, true, false, true, w},
      {"fixed space within the indent", 1, 2000, 0, false, true, false, true, 2000},
      {"indent narrower than the notation", 1, short(w / 2), 0, false, true, false, true, w},
      {"tab to the stop", 0, 0, 0, false, true, false, true, 1440},
      {"tab without a rectangle", 0, 0, 0, false, false, false, true, w},
      {"rectangle without the tab", 0, 0, 0, false, true, true, true, w},
      {"hanging indent", 0, 0, 900, true, true, false, false, 900},
      {"no stop: the notation alone", 0, 0, 0, false, true, false, false, -1},
      {"no stop: the notation alone with the text's tab", 0, 0, 0, false, true, false, false, -1, true},
  };
  const std::string text = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu";
  for (auto& c : cases) {
    Style().notationSpacing = c.spacing;
    Style().indentFirst = c.first;
    Style().indentRest = c.rest;
    Style().paragraphFlags = BYTE(c.hanging ? 0x02 : 0);
    Rec<Tfp>(rect)->flags2 = c.noTabRect ? kTfpNoNotationTab : 0;
    Flow.CurrentFlowRect = c.inRect ? rect : 0;
    LineFormat.CurrentColumn = c.withStops ? FormatColumn{stops, 5000} : FormatColumn{};
    Paragraph(c.tabFirst ? "\t" + text : text);
    std::vector<LineRecord> ls = Lines(5000);
    ASSERT_GE(ls.size(), 2u) << c.what;
    EXPECT_TRUE(ls[0].flagsA & kLineFirstOfParagraph) << c.what;
    EXPECT_FALSE(ls[1].flagsA & kLineFirstOfParagraph) << c.what;
    if (c.textX < 0) {
      // The text's own leading tab is used up on the notation's line, so the next line starts at
      // the text after it.
      EXPECT_EQ(ls[0].length, c.tabFirst ? 1 : 0) << c.what;
      EXPECT_EQ(ls[1].start, ls[0].length) << c.what;
    } else {
      EXPECT_EQ(OffsetXInLine(&ls[0], 0), c.textX) << c.what;
      int left, gap, spare;
      const TabSegment* last = &ls[0].firstSegment;
      while (NextSegment(last)) last = NextSegment(last);
      AlignSegment(&ls[0], last, &left, &gap, &spare);
      // The notation takes room from the first line: the text moved right must still end within
      // the width.
      EXPECT_LE(left + last->formatWidth, 5000) << c.what;
      // Passing the text without a leading tab is right here, since the one case with such a tab
      // has a negative textX and takes the other branch.
      ExpectRoundTrip(ls[0], text);
    }
    // The following lines know nothing of the notation.
    EXPECT_EQ(OffsetXInLine(&ls[1], ls[1].start), c.rest) << c.what;
    // Lines and paragraph are freed in each round, and the list and head are reset so that nothing
    // later works with the old handles.
    for (RecordHandle h : lines) FreeLine(h);
    lines.clear();
    FreeParagraph(head);
    head = kNoRecord;
  }
  // Nor does a paragraph whose style has none.
  Style().notationText[0] = 0;
  Style().indentRest = 0;
  Paragraph(text);
  EXPECT_EQ(OffsetXInLine(&Lines(5000)[0], 0), 0);
  // The global must not keep the handle of a rectangle that is freed on the next line.
  Flow.CurrentFlowRect = 0;
  LocalFree(rect);
}
