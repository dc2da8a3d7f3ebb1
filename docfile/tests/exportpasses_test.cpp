// Text export through a filter that records every chunk it is put: the
// passes in their order with their kinds, the style record's bytes, the
// codes each option asks for, and the chunk limits, huge rulers included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "docfile/textexport.h"
#include "docfile_fixture.h"
#include "engine/codes.h"
#include "engine/pagebreak.h"
#include "platform/strings.h"
#include "token_script.h"

namespace {

using namespace std::string_literals;

// One record the filter was put. The defaulted comparison lets a test check a whole vector of
// expected chunks with a single EXPECT_EQ, so order, kind and bytes must all match.
struct Chunk {
  WORD kind;
  std::string bytes;
  bool operator==(const Chunk&) const = default;
};

// Makes failed comparisons readable: a byte outside printable ASCII is shown as its decimal value,
// so a chunk of kind 1 holding "ab\x02" prints as 1:ab<2>.
std::ostream& operator<<(std::ostream& o, const Chunk& c) {
  o << c.kind << ":";
  for (unsigned char b : c.bytes) {
    if (b >= 32 && b < 127)
      o << b;
    else
      o << "<" << int(b) << ">";
  }
  return o;
}

using tokenscript::Word;

// Four bytes of paragraph text are built here when Word gives two and the field code goes before
// them; the braces make a character list, so a b2 of 0 is kept as a byte.
std::string Field(char letter, char b2, WORD ref) {
  return std::string{char(kFieldCode), letter, b2} + Word(ref);
}

// A text frame in the list, holding these paragraphs.
HLOCAL AddFrame(HLOCAL* list, DWORD flags, short left, short top, short right, short bottom,
                const std::vector<std::string>& texts) {
  // The frame is filled in first and looked up again through its handle after the paragraphs are
  // made, so no write relies on f staying valid across those allocations.
  HLOCAL h = NearAlloc(sizeof(FrameRecord));
  FrameRecord& f = *Rec<FrameRecord>(h);
  f = FrameRecord{};
  f.flags = kFrameText | flags;
  f.left = left, f.top = top, f.right = right, f.bottom = bottom;
  f.unit = 1;
  f.strings = kNoRecord;
  f.text = kNoRecord;
  RecordHandle last = kNoRecord;
  for (const std::string& t : texts) {
    RecordHandle p = MakeParagraph(t);
    ParagraphRecord* r = LockParagraph(p);
    r->style = WORD(DefaultStyle());
    UnlockParagraph(p, true);
    // The first paragraph becomes the frame's text and each later one is linked from the one
    // before it. With no texts the frame keeps kNoRecord.
    if (last == kNoRecord) {
      Rec<FrameRecord>(h)->text = p;
    } else {
      ParagraphRecord* q = LockParagraph(last);
      q->next = p;
      UnlockParagraph(last, true);
    }
    last = p;
  }
  // Height goes first, then width: a frame from 100,100 to 1540,820 passes 720 and 1440.
  HLOCAL d = NewPageDescription(WORD(bottom - top), WORD(right - left), 0, 0, 0, 0);
  Rec<FrameRecord>(h)->description = d;
  // Frames are pushed at the head, so the last one added is the first in the list.
  Rec<FrameRecord>(h)->next = *list;
  *list = h;
  return h;
}

class ExportPassesTest : public DocTest {
 protected:
  // The wants live in the process environment, so they are cleared here or they would carry over
  // into later tests.
  void TearDown() override {
    unsetenv("VLMTTOK_WANTS");
    DocTest::TearDown();
  }
  // The chunks the filter was put, exporting with these wants.
  std::vector<Chunk> Export(WORD wants, int* result = nullptr) {
    setenv("VLMTTOK_WANTS", std::to_string(wants).c_str(), 1);
    // A test may export several times to the same file; removing it first keeps an earlier
    // export's chunks from being taken for this one's.
    std::filesystem::remove(Host("REC.TOK"));
    int r = ExportDocument(1, Dos("REC.TOK").c_str(), "VLMTTOK.FLT", 0);
    if (result) *result = r;
    std::string bytes = ReadHost("REC.TOK");
    std::vector<Chunk> chunks;
    // Each record is a kind and a length, both low byte first, then that many bytes. 01 00 03 00
    // followed by "ab\x02" gives kind 1 and three bytes, and moves on by 7. The BYTE casts keep
    // values above 127 from turning negative before they are combined.
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
      WORD kind = WORD(BYTE(bytes[at]) | BYTE(bytes[at + 1]) << 8);
      std::size_t n = BYTE(bytes[at + 2]) | BYTE(bytes[at + 3]) << 8;
      chunks.push_back({kind, bytes.substr(at + 4, n)});
      at += 4 + n;
    }
    return chunks;
  }
  std::vector<WORD> Kinds(const std::vector<Chunk>& chunks) {
    std::vector<WORD> out;
    for (const Chunk& c : chunks) out.push_back(c.kind);
    return out;
  }
  // Returned by reference because AddFrame replaces the list's head. There must be a layout in
  // LayoutList first.
  HLOCAL& LayoutFrames() { return Rec<PageLayout>(Document.LayoutList)->frames; }
};

TEST_F(ExportPassesTest, EachPassComesInItsOrderWithItsKind) {
  AppendFootnote(MakeParagraph("note one"));
  AppendFootnote(MakeParagraph("note two"));
  HLOCAL first = Document.FootnoteList, second = Rec<FootnoteEntry>(first)->next;
  Build({"a" + Field('F', 0, WORD(first)) + "b" + Field('F', 0, WORD(second))});
  ASSERT_NE(Document.LayoutList, 0);
  // Layout frames: the footer, a text frame, the header (the list's head).
  AddFrame(&LayoutFrames(), kFrameFooter, 0, 0, 100, 50, {"foot"});
  AddFrame(&LayoutFrames(), 0, 0, 0, 300, 200, {"layout frame"});
  AddFrame(&LayoutFrames(), kFrameHeader, 0, 0, 100, 50, {"head"});
  AddFrame(&Document.PageFrames, 0, 100, 100, 1540, 820, {"on a page"});
  // Styles are counted rather than assumed, since each gives a chunk ahead of the rest. The other
  // nine are two notes, header, footer, main text, two frames and the two notes again.
  int styles = 0;
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) ++styles;
  ASSERT_GT(styles, 0);
  int result = 0;
  std::vector<Chunk> chunks = Export(0x2000 | 0x1000 | 0x0020 | 0x0040 | 0x0004 | 0x0100, &result);
  ASSERT_EQ(result, 1);
  ASSERT_EQ(chunks.size(), std::size_t(styles) + 9);
  for (int i = 0; i < styles; ++i) EXPECT_EQ(chunks[i].kind, 25) << i;
  std::vector<Chunk> rest(chunks.begin() + styles, chunks.end());
  const std::string mark = "\x11";
  EXPECT_EQ(rest, (std::vector<Chunk>{
                      {17, mark + "note one\x02"},
                      {17, mark + "note two\x02"},
                      {9, "head\x02"},
                      {13, "foot\x02"},
                      {1, "a" + mark + "b" + mark + "\x02"},
                      {22, "\x0D\x01" + Word(300) + Word(200) + "layout frame\x02"},
                      {22, "\x0D\x02" + Word(1440) + Word(720) + "on a page\x02"},
                      {17, mark + "note one\x02"},
                      {17, mark + "note two\x02"},
                  }));
  // Nothing asked for: the main text alone, without the marks.
  EXPECT_EQ(Export(0), (std::vector<Chunk>{{1, "ab\x02"}}));
}

TEST_F(ExportPassesTest, AStyleRecordIsBuiltFieldByFieldWithItsNameAtTheEnd) {
  Build({"x"});
  HLOCAL style = DefaultStyle();
  StyleRecord& s = *Rec<StyleRecord>(style);
  s.size = 0x1234;
  s.color = 0x00ABCDEF;
  lstrcpyn(s.face, "Courier", sizeof s.face);
  // Set to nonzero values on purpose: the zero bytes expected at offset 88 show that these fields
  // are not copied only if they hold something.
  s.counter = 77;
  s.restartPending = 1;
  lstrcpyn(s.currencySymbol, "EUR", sizeof s.currencySymbol);
  std::vector<Chunk> chunks = Export(0x2000);
  ASSERT_FALSE(chunks.empty());
  const std::string* record = nullptr;
  // The record is found by the name at offset 136. The kind is tested first because substr would
  // throw on a main text chunk shorter than that.
  for (const Chunk& c : chunks)
    if (c.kind == 25 && c.bytes.substr(136, std::strlen(s.name)) == s.name) record = &c.bytes;
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->size(), 150u);
  EXPECT_EQ(record->substr(0, 2), Word(0x1234));
  // The color is stored low byte first, and the s suffix keeps the final zero that a plain literal
  // would lose.
  EXPECT_EQ(record->substr(2, 4), "\xEF\xCD\xAB\x00"s);
  EXPECT_EQ(record->substr(8, 8), "Courier\0"s);
  // The numbering's working state stays out; so do the two bytes after
  // the currency symbol.
  EXPECT_EQ(record->substr(88, 3), std::string(3, '\0'));
  EXPECT_EQ(record->substr(130, 4), "EUR\0"s);
  EXPECT_EQ(record->substr(134, 2), std::string(2, '\0'));
  EXPECT_EQ(record->back(), '\0');
}

TEST_F(ExportPassesTest, TheCodesComeAsTheFilterAskedForThem) {
  // The length word says 9: one column, one stop, the pair 2 and 720 (0xD0, 2), then the odd byte
  // 'x'. The expected output has length 8 and drops the 'x'.
  const std::string ruler = {char(kDataCode), 'R', 9, 0, 1, 0, 1, 0, 2, 0, char(0xD0), 2, 'x'};
  const std::string page = {char(kBracketOpen), 'P', 'i', '0', ',', '0', ',', 'P', '.', ' ', char(kBracketClose)};
  AppendFootnote(MakeParagraph("in line"));
  HLOCAL footnote = Document.FootnoteList;
  struct Case {
    const char* what;
    WORD wants;
    std::string text;
    // Literals are split before a "b" because it is a hex digit and would be swallowed by the
    // escape; those with a zero byte inside need the s suffix.
    std::string expected;
  } cases[] = {
      {"overstrike on and off", 0x0002, "a" + Field('O', '+', '/') + "b" + Field('O', '-', '/'),
       "a\x0C/b\x0C\x00\x02"s},
      {"spacing on, off writes nothing", 0x0008, Field('S', '+', 280) + "s" + Field('S', '-', 0),
       "\x04" + Word(280) + "s\x02"},
      {"a date as its code", 0, Field('D', 'b', 0x2020), "\x06" "b\x02"},
      {"a page number as its code", 0, page, "\x07iP. \x00\x02"s},
      {"a page number as its text", 0x0800, page, "P. i\x02"},
      {"a damaged page number's long leading text cut as a field's is", 0,
       std::string{char(kBracketOpen), 'P', '1', '0', ',', '0', ','} + std::string(3000, 'L') + char(kBracketClose),
       "\x07" "1" + std::string(30, 'L') + "\0\x02"s},
      {"an inline ruler without its odd last byte", 0x0010, ruler + "t", "\x0B" + Word(8) + ruler.substr(4, 8) + "t\x02"},
      {"a ruler not asked for", 0, ruler + "t", "t\x02"},
      {"a footnote's text in line", 0x0080, "a" + Field('F', 0, WORD(footnote)) + "b", "a\x11in line\x02\x11" "b\x02"},
  };
  // Every case must come out as exactly one main text chunk, so a stray extra chunk fails it too.
  for (const Case& c : cases) {
    Build({c.text});
    EXPECT_EQ(Export(c.wants), (std::vector<Chunk>{{1, c.expected}})) << c.what;
  }
}

TEST_F(ExportPassesTest, AnAnchoredFrameGoesAsFrameChunksAndItsParagraphResumes) {
  // This frame has no paragraphs, so its anchor is still written with its size but no chunk of
  // kind 22 follows, unlike the full one.
  HLOCAL empty = AddFrame(&Document.AnchoredFrames, 0, 0, 0, 1440, 720, {});
  HLOCAL full = AddFrame(&Document.AnchoredFrames, 0, 0, 0, 2880, 1440, {"inside", "more"});
  Build({"one" + Field('A', 0, WORD(empty)) + "two" + Field('A', 0, WORD(full)) + "three"});
  const std::string name = "\x13" "Body Text\x13";
  // An anchor closes the text so far with \x02 and ends the chunk; what follows it opens a new
  // chunk that names the style again.
  const std::string anchor1 = "\x02\x0D\x03" + Word(1440) + Word(720);
  const std::string anchor2 = "\x02\x0D\x03" + Word(2880) + Word(1440);
  EXPECT_EQ(Export(0x0004 | 0x0200), (std::vector<Chunk>{
                                          {1, name + "one" + anchor1},
                                          {1, name + "two" + anchor2},
                                          {22, name + "inside\x02" + name + "more\x02"},
                                          {1, name + "three\x02"},
                                      }));
  // Without the frames asked for the anchors give nothing.
  EXPECT_EQ(Export(0x0200), (std::vector<Chunk>{{1, name + "onetwothree\x02"}}));
  // Inside a footnote written in line an anchor gives nothing either: one
  // descent at a time.
  AppendFootnote(MakeParagraph("x" + Field('A', 0, WORD(full)) + "y"));
  Build({"a" + Field('F', 0, WORD(Document.FootnoteList)) + "b"});
  EXPECT_EQ(Export(0x0004 | 0x0080), (std::vector<Chunk>{{1, "a\x11xy\x02\x11" "b\x02"}}));
}

TEST_F(ExportPassesTest, ChunkLimitsHoldAndARulerNoChunkCanHoldIsLeftOut) {
  // A ruler of eight columns of 255 stops: 8,178 bytes of data.
  std::string data = Word(8);
  // Each column takes 2 + 255 * 4 = 1,022 bytes, so eight of them and the leading word make 8,178.
  // The largest stop, 254 * 20 = 5,080, still fits a word.
  for (int c = 0; c < 8; ++c) {
    data += Word(255);
    for (int i = 0; i < 255; ++i) data += Word(1) + Word(WORD(i * 20));
  }
  std::string huge = std::string{char(kDataCode), 'R'} + Word(WORD(data.size())) + data;
  const std::string page = {char(kBracketOpen), 'P', '1', '0', ',', '0', ',', char(kBracketClose)};
  Build({huge + "after", std::string(1990, 'a') + page + "b"});
  int result = 0;
  // Rulers are asked for here, so the huge one is missing because of its size alone. The export
  // still succeeds and the text after it arrives.
  std::vector<Chunk> chunks = Export(0x0010, &result);
  ASSERT_EQ(result, 1);
  ASSERT_EQ(chunks.size(), 2u);
  // The page-number field does not start in a chunk of 1,984 bytes or more.
  EXPECT_EQ(chunks[0].bytes, "after\x02" + std::string(1990, 'a'));
  // The first chunk already holds 6 + 1,990 = 1,996 bytes, past the limit for starting a field, so
  // the page number opens the second. The digit 1 is written \x31 to keep it out of the escape
  // before it.
  EXPECT_EQ(chunks[1].bytes, "\x07\x31\x00" "b\x02"s);
}

}  // namespace
