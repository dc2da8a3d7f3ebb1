// The scanners of paragraph codes: lengths of every kind, caret stops,
// display text, spacing and font values, and the attribute state and field
// texts of paragraphs in a new document.
#include <cstring>
#include <string>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/hooks.h"
#include "engine_fixture.h"
#include "platform/profile.h"

namespace {

// A record standing for a paragraph of these bytes (terminator included).
struct Text {
  explicit Text(std::string text) : bytes(std::move(text)) {
    record.length = WORD(this->bytes.size() + 1);
  }
  const BYTE* t() const { return reinterpret_cast<const BYTE*>(bytes.c_str()); }
  std::string bytes;
  ParagraphRecord record{};
};

// Bytes of a literal, zeros included.
template <size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}

const std::string kBold = "\x02!";
const std::string kItalic = "\x02\"";

}  // namespace

TEST(Codes, LengthsOfEveryKind) {
  Text t(B("\x02!" "\x03" "A\0\1\2" "\x04R\x03\0abc" "\x1b" "f240,\"Arial\x1c" "x"));
  EXPECT_EQ(CodeLength(t.t(), 0, t.record.length), 2);
  EXPECT_EQ(CodeLength(t.t(), 2, t.record.length), 5);
  EXPECT_EQ(CodeLength(t.t(), 7, t.record.length), 7);
  EXPECT_EQ(CodeLength(t.t(), 14, t.record.length), 13);
  EXPECT_EQ(CodeLength(t.t(), 27, t.record.length), 1);
  // A merge field followed by an empty one counts as one code; nesting
  // runs to the outer closing byte.
  Text m("\x1bMname\x1c\x1bM\x1c");
  EXPECT_EQ(BracketCodeLength(m.t(), 0, m.record.length), 10);
  Text nested("\x1b" "f1\x1b?x\x1cy\x1c" "z");
  EXPECT_EQ(BracketCodeLength(nested.t(), 0, nested.record.length), 9);
  // A code cut off by the end of the text stops at the terminator.
  Text cut("ab\x04R\xff\xff");
  EXPECT_EQ(StepOverCode(cut.t(), 2, cut.record.length), cut.record.length - 1);
}

TEST(Codes, CaretStops) {
  Text t("a" + kBold + "b");
  EXPECT_EQ(SkipToCaretStop(t.t(), &t.record, 0), 0);
  EXPECT_EQ(NextCaretStop(t.t(), &t.record, 0), 3);
  EXPECT_EQ(SkipToCaretStop(t.t(), &t.record, 1), 3);
  EXPECT_EQ(SkipToCaretStop(t.t(), &t.record, 4), 4);
  EXPECT_EQ(PrevCaretStop(t.t(), &t.record, kNoRecord, 3, 0), 0);
  EXPECT_EQ(PrevCaretStop(t.t(), &t.record, kNoRecord, 0, 0), kNoOffset);
  Text empty("");
  EXPECT_EQ(SkipToCaretStop(empty.t(), &empty.record, 0), 0);
  EXPECT_EQ(SkipToCaretStop(empty.t(), &empty.record, 1), kNoOffset);
  // A note and a toggle at the start are stepped over; a frame anchor and
  // a shown merge field are stops, an unknown bracket code is not.
  Text note(B("\x03N\0\1\2") + kItalic + "x");
  EXPECT_EQ(SkipToCaretStop(note.t(), &note.record, 0), 7);
  Text anchor(B("\x03" "A\0\1\2") + "\x1b?zz\x1c" "\x1bMf\x1c");
  EXPECT_EQ(SkipToCaretStop(anchor.t(), &anchor.record, 0), 0);
  EXPECT_EQ(NextCaretStop(anchor.t(), &anchor.record, 0), 10);
  Shown.MergeActive = true;
  EXPECT_EQ(NextCaretStop(anchor.t(), &anchor.record, 0), 14);
  Shown.MergeActive = false;
}

TEST(Codes, DisplayTextIsBoundedByItsBuffer) {
  std::string name(400, 'n');
  Text t("\x1bM" + name + "\x1c");
  WORD len = 0;
  WORD shown = BracketCodeText(t.t(), 0, t.record.length, &len);
  EXPECT_EQ(len, 403);
  EXPECT_EQ(shown, kCodeTextBytes - 1);
  EXPECT_EQ(CodeScan.CodeTextBuffer[0], '<');
  EXPECT_EQ(CodeScan.CodeTextBuffer[254], '>');
  EXPECT_EQ(std::strlen(CodeScan.CodeTextBuffer), 255u);
  // A page-number field with an overlong prefix is cut the same way (its
  // number asks the composer for the pages without one).
  InstallEngineHooks();
  Text page("\x1bPI1,1," + std::string(300, 'p') + "\x1c");
  Shown.ShownPageNumber = 14;
  EXPECT_EQ(BracketCodeText(page.t(), 0, page.record.length, &len), 255);
  Text shortPage("\x1bPI1,1,Page \x1c");
  EXPECT_EQ(BracketCodeText(shortPage.t(), 0, shortPage.record.length, &len), 8);
  EXPECT_STREQ(CodeScan.CodeTextBuffer, "Page XIV");
}

TEST(Codes, ScanValuesOfSpacingAndFonts) {
  WORD mask = 0;
  const BYTE a[] = {3, 'S', '+', 0x40, 0x01};
  const BYTE b[] = {3, 'S', '+', 0x50, 0x01};
  ApplyOverstrikeOrSpacing(a, &mask, true);
  EXPECT_EQ(CodeScan.ScanSpacing, 0x140);
  ApplyOverstrikeOrSpacing(b, &mask, false);
  EXPECT_EQ(CodeScan.ScanSpacing, -4);
  EXPECT_EQ(mask, kMaskSpacing);
  Text f("\x1b" "f240,\"Arial,1,2,3\x1c");
  ApplyFontCode(f.t(), 0, f.record.length, &mask, true);
  EXPECT_EQ(CodeScan.ScanFontSize, 240);
  EXPECT_STREQ(CodeScan.ScanFontFace, "Arial");
  EXPECT_EQ(CodeScan.ScanFontFamily, 2);
  EXPECT_EQ(CodeScan.ScanFontColor, 0x030201);
  Text g("\x1b" "f200,\"Arial\x1c");
  ApplyFontCode(g.t(), 0, g.record.length, &mask, false);
  EXPECT_EQ(CodeScan.ScanFontSize, -2);
  EXPECT_STREQ(CodeScan.ScanFontFace, "Arial");
  EXPECT_EQ(mask & kMaskFont, kMaskFont);
}

using ParagraphCodes = EngineTest;

TEST_F(ParagraphCodes, AttributeStateAndStartOffset) {
  RecordHandle h = MakeParagraph("a" + kBold + kItalic + "b\x02\xa1" "c");
  EXPECT_EQ(AttributeStateAt(0, 5, 0, h), 0x0004 | 0x0008);
  EXPECT_EQ(AttributeStateAt(0, 100, 0, h), 0x0008);
  EXPECT_EQ(AttributeStateAt(0, 3, 0, kNoRecord), 0);
  RecordHandle n = MakeParagraph(B("\x03N\0\1\2") + kItalic + "x");
  EXPECT_EQ(ParagraphStartOffset(n), 7);
  EXPECT_EQ(ParagraphStartOffset(MakeParagraph("")), 0);
}

TEST_F(ParagraphCodes, FieldTexts) {
  const BYTE anchor[] = {'A', 0, 0, 0};
  EXPECT_EQ(FieldCodeText(anchor), 7);
  EXPECT_STREQ(CodeScan.CodeTextBuffer, "<FRAME>");
  const BYTE pageBreak[] = {'p', 0, 0, 0};
  FieldCodeText(pageBreak);
  EXPECT_STREQ(CodeScan.CodeTextBuffer, "<PG BREAK>");
  // A footnote shows its number only while it is in the list.
  Document.FootnoteStartNumber = 3;
  AppendFootnote(MakeParagraph("first"));
  HLOCAL second = 0;
  AppendFootnote(MakeParagraph("second"));
  for (HLOCAL f = Document.FootnoteList; f; f = Rec<FootnoteEntry>(f)->next) second = f;
  BYTE footnote[] = {'F', 0, BYTE(second & 0xFF), BYTE(second >> 8)};
  EXPECT_EQ(FieldCodeText(footnote), 1);
  EXPECT_STREQ(CodeScan.CodeTextBuffer, "4");
  RemoveFootnote(second);
  EXPECT_EQ(FieldCodeText(footnote), 0);
  FreeDocumentRecords();
  Document.FootnoteStartNumber = 1;
}

TEST_F(ParagraphCodes, NewDocumentDefaults) {
  WriteProfileString("intl", "sDecimal", ",");
  WriteProfileString("intl", "sThousand", ".");
  WriteProfileString("intl", "iCurrency", "3");
  ASSERT_TRUE(CreateDefaultRecords(true));
  ASSERT_NE(Document.StyleList, 0);
  const StyleRecord& s = *Rec<StyleRecord>(Document.StyleList);
  EXPECT_EQ(s.next, 0);
  EXPECT_STREQ(s.name, "Body Text");
  EXPECT_STREQ(s.face, "Tms Rmn");
  EXPECT_EQ(s.size, 240);
  EXPECT_EQ(s.attributes, 0xC000);
  EXPECT_EQ(s.spacingFlags, 0x11);
  EXPECT_EQ(s.breaks, 0x04);
  EXPECT_EQ(s.numberFormatFlags, 24);
  EXPECT_EQ(s.decimalSeparator[0], ',');
  EXPECT_EQ(s.thousandsSeparator[0], '.');
  ASSERT_NE(Document.LayoutList, 0);
  const PageLayout& l = *Rec<PageLayout>(Document.LayoutList);
  EXPECT_STREQ(l.name, "Standard");
  EXPECT_EQ(l.next, 0);
  EXPECT_EQ(l.options, kLayoutOneDescription);
  EXPECT_EQ(l.leftDescription, 0);
  const PageDescription& d = *Rec<PageDescription>(l.rightDescription);
  EXPECT_EQ(d.width, 12240);
  EXPECT_EQ(d.height, 15840);
  EXPECT_EQ(Rec<ColumnEntry>(d.columns)->right, 10800);
  const FrameRecord& header = *Rec<FrameRecord>(l.frames);
  const FrameRecord& footer = *Rec<FrameRecord>(header.next);
  EXPECT_EQ(header.flags, 0x2BC0u);
  EXPECT_EQ(header.bottom, 1440);
  EXPECT_EQ(footer.flags, 0x33C0u);
  EXPECT_EQ(footer.top, 14400);
  EXPECT_EQ(footer.bottom, 15840);
  EXPECT_EQ(Rec<PageDescription>(footer.description)->topMargin, 14400);
  EXPECT_EQ(footer.next, 0);
  EXPECT_STREQ(Document.LineOptionsStyle, "Body Text");
  // Without force, what the document has stays.
  Document.LastSaveTime = 0;
  ASSERT_TRUE(CreateDefaultRecords(false));
  EXPECT_EQ(Rec<StyleRecord>(Document.StyleList)->next, 0);
  EXPECT_EQ(Rec<PageLayout>(Document.LayoutList)->next, 0);
  EXPECT_NE(Document.LastSaveTime, 0u);
  FreeDocumentRecords();
  EXPECT_EQ(Document.StyleList, 0);
  EXPECT_EQ(Document.LayoutList, 0);
}
