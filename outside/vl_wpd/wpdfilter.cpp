// vl_wpd.flt: the import filter for older word-processor files (the
// formats libwpd reads). The file is parsed whole at open; its text, the
// character attributes of its spans, tabs, line breaks and page-number
// fields become import sequences handed over a token at a time: the main
// text, then each footnote's or endnote's text (both are footnotes here),
// then the first header and the first footer. Comments, further headers
// and footers, and notes inside notes or headers are left out; table
// cells end with a tab and rows with a paragraph end.
#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libwpd/libwpd.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "filterfile/wholefile.h"
#include "platform/charset.h"
#include "platform/dosfile.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/types.h"

namespace {

// Statuses of the open.
constexpr WORD kOk = 0;
constexpr WORD kNotThisType = 2;
constexpr WORD kCannotRead = 4;
// Token kinds.
constexpr WORD kMainText = 1;
constexpr WORD kEndOfFile = 3;
constexpr WORD kFailed = 4;
constexpr WORD kHeaderText = 9;
constexpr WORD kFooterText = 13;
constexpr WORD kFootnoteText = 17;
// Bytes of the import sequence.
constexpr BYTE kParagraphEnd = 2;
constexpr BYTE kPageBreak = 3;
constexpr BYTE kAttributes = 5;
constexpr BYTE kPageNumber = 7;
constexpr BYTE kTab = 9;
constexpr BYTE kFootnoteMark = 17;  // and the file's footnote number
constexpr BYTE kLineBreak = 18;
// Attribute-word bits.
constexpr WORD kBold = 0x0001;
constexpr WORD kItalic = 0x0002;
constexpr WORD kUnderline = 0x0004;
constexpr WORD kStrike = 0x0010;
constexpr WORD kSuperscript = 0x0020;
constexpr WORD kSubscript = 0x0040;
constexpr WORD kSmallCaps = 0x0080;
constexpr WORD kDoubleUnderline = 0x0100;
// A token's bytes: with a footnote's mark before them and the closing 0
// they stay inside the 2,048 bytes of the exchange block, whatever the
// file holds.
constexpr std::size_t kTokenBytes = 2000;
constexpr std::size_t kBlockBytes = 2048;
static_assert(3 + kTokenBytes + 1 <= kBlockBytes);
// A footnote's number is a word: notes past the last number are left out.
constexpr std::size_t kFootnotesMax = 0xFFFF;
// Files larger than this are not read.
constexpr std::size_t kFileMax = std::size_t(64) << 20;

bool Is(const librevenge::RVNGPropertyList& p, const char* name, const char* value) {
  const librevenge::RVNGProperty* v = p[name];
  return v && std::strcmp(v->getStr().cstr(), value) == 0;
}

bool Set(const librevenge::RVNGPropertyList& p, const char* name) {
  const librevenge::RVNGProperty* v = p[name];
  return v && std::strcmp(v->getStr().cstr(), "none") != 0;
}

// One import sequence and the attribute word in force at its end.
struct Sequence {
  std::vector<BYTE> bytes;
  WORD attributes = 0;
};

// The document's content as import sequences: the main text with a mark
// where each note stands, the notes' texts in the order of their marks,
// the first header and the first footer.
class SequenceWriter : public librevenge::RVNGTextInterface {
 public:
  Sequence main;
  // A deque: a note being filled stays where it is when the next comes.
  std::deque<Sequence> notes;
  Sequence header, footer;

  void setDocumentMetaData(const librevenge::RVNGPropertyList&) override {}
  void startDocument(const librevenge::RVNGPropertyList&) override {}
  void endDocument() override {}
  void definePageStyle(const librevenge::RVNGPropertyList&) override {}
  void defineEmbeddedFont(const librevenge::RVNGPropertyList&) override {}
  // A page span after the first starts on a new page.
  void openPageSpan(const librevenge::RVNGPropertyList&) override {
    if (spans_++ > 0 && !main.bytes.empty() && main.bytes.back() == kParagraphEnd) main.bytes.back() = kPageBreak;
  }
  void closePageSpan() override {}
  // Every page span repeats the headers in force: the first is the one.
  void openHeader(const librevenge::RVNGPropertyList&) override {
    Enter(to_ == &main && !headerTaken_ ? &header : nullptr);
    if (to_) headerTaken_ = true;
  }
  void closeHeader() override { Leave(); }
  void openFooter(const librevenge::RVNGPropertyList&) override {
    Enter(to_ == &main && !footerTaken_ ? &footer : nullptr);
    if (to_) footerTaken_ = true;
  }
  void closeFooter() override { Leave(); }
  void defineParagraphStyle(const librevenge::RVNGPropertyList&) override {}
  // Only the main text has pages to break.
  void openParagraph(const librevenge::RVNGPropertyList& p) override {
    if (to_ == &main && Is(p, "fo:break-before", "page") && !main.bytes.empty() && main.bytes.back() == kParagraphEnd)
      main.bytes.back() = kPageBreak;
  }
  void closeParagraph() override { Put(kParagraphEnd); }
  void defineCharacterStyle(const librevenge::RVNGPropertyList&) override {}
  void openSpan(const librevenge::RVNGPropertyList& p) override {
    WORD word = 0;
    if (Is(p, "fo:font-weight", "bold")) word |= kBold;
    if (Is(p, "fo:font-style", "italic")) word |= kItalic;
    if (Is(p, "style:text-underline-type", "double"))
      word |= kDoubleUnderline;
    else if (Set(p, "style:text-underline-type") || Set(p, "style:text-underline-style"))
      word |= kUnderline;
    if (Set(p, "style:text-line-through-type") || Set(p, "style:text-line-through-style")) word |= kStrike;
    if (const librevenge::RVNGProperty* v = p["style:text-position"]) {
      std::string s = v->getStr().cstr();
      if (s.rfind("super", 0) == 0) word |= kSuperscript;
      if (s.rfind("sub", 0) == 0) word |= kSubscript;
    }
    if (Is(p, "fo:font-variant", "small-caps")) word |= kSmallCaps;
    Attributes(word);
  }
  void closeSpan() override { Attributes(0); }
  void openLink(const librevenge::RVNGPropertyList&) override {}
  void closeLink() override {}
  void defineSectionStyle(const librevenge::RVNGPropertyList&) override {}
  void openSection(const librevenge::RVNGPropertyList&) override {}
  void closeSection() override {}
  void insertTab() override { Put(kTab); }
  void insertSpace() override { Put(' '); }
  void insertText(const librevenge::RVNGString& text) override {
    if (!to_) return;
    Utf8Decoder d;
    char32_t code = 0;
    for (const char* c = text.cstr(); *c; ++c) {
      if (FeedUtf8(d, static_cast<unsigned char>(*c), &code) != Utf8Step::Char) continue;
      if (code < 32) continue;
      int b = SingleByteOf(code, CharSet::Ansi);
      to_->bytes.push_back(b >= 32 ? BYTE(b) : BYTE('?'));
    }
  }
  void insertLineBreak() override { Put(kLineBreak); }
  void insertField(const librevenge::RVNGPropertyList& p) override {
    if (Is(p, "librevenge:field-type", "text:page-number")) Put(kPageNumber);
  }
  void openOrderedListLevel(const librevenge::RVNGPropertyList&) override {}
  void openUnorderedListLevel(const librevenge::RVNGPropertyList&) override {}
  void closeOrderedListLevel() override {}
  void closeUnorderedListLevel() override {}
  void openListElement(const librevenge::RVNGPropertyList&) override {}
  void closeListElement() override { Put(kParagraphEnd); }
  void openFootnote(const librevenge::RVNGPropertyList&) override { OpenNote(); }
  void closeFootnote() override { Leave(); }
  void openEndnote(const librevenge::RVNGPropertyList&) override { OpenNote(); }
  void closeEndnote() override { Leave(); }
  void openComment(const librevenge::RVNGPropertyList&) override { Enter(nullptr); }
  void closeComment() override { Leave(); }
  void openTextBox(const librevenge::RVNGPropertyList&) override {}
  void closeTextBox() override {}
  void openTable(const librevenge::RVNGPropertyList&) override {}
  void openTableRow(const librevenge::RVNGPropertyList&) override {}
  void closeTableRow() override { Put(kParagraphEnd); }
  void openTableCell(const librevenge::RVNGPropertyList&) override {}
  // A cell's paragraphs run on in its row.
  void closeTableCell() override {
    if (to_ && !to_->bytes.empty() && to_->bytes.back() == kParagraphEnd) to_->bytes.pop_back();
    Put(kTab);
  }
  void insertCoveredTableCell(const librevenge::RVNGPropertyList&) override {}
  void closeTable() override {}
  void openFrame(const librevenge::RVNGPropertyList&) override {}
  void closeFrame() override {}
  void insertBinaryObject(const librevenge::RVNGPropertyList&) override {}
  void insertEquation(const librevenge::RVNGPropertyList&) override {}
  void openGroup(const librevenge::RVNGPropertyList&) override {}
  void closeGroup() override {}
  void defineGraphicStyle(const librevenge::RVNGPropertyList&) override {}
  void drawRectangle(const librevenge::RVNGPropertyList&) override {}
  void drawEllipse(const librevenge::RVNGPropertyList&) override {}
  void drawPolygon(const librevenge::RVNGPropertyList&) override {}
  void drawPolyline(const librevenge::RVNGPropertyList&) override {}
  void drawPath(const librevenge::RVNGPropertyList&) override {}
  void drawConnector(const librevenge::RVNGPropertyList&) override {}

 private:
  void Put(BYTE b) {
    if (to_) to_->bytes.push_back(b);
  }
  void Attributes(WORD word) {
    if (!to_ || word == to_->attributes) return;
    to_->attributes = word;
    to_->bytes.insert(to_->bytes.end(), {kAttributes, BYTE(word & 0xFF), BYTE(word >> 8)});
  }
  // The content that follows goes to s, or nowhere when s is null, until
  // the matching Leave.
  void Enter(Sequence* s) {
    outer_.push_back(to_);
    to_ = s;
  }
  // A header's, footer's or note's last paragraph end closes nothing.
  void Leave() {
    if (outer_.empty()) return;
    if (to_ && to_ != &main && !to_->bytes.empty() && to_->bytes.back() == kParagraphEnd) to_->bytes.pop_back();
    to_ = outer_.back();
    outer_.pop_back();
  }
  // A note of the main text: its mark, numbered in file order, where it
  // stands; its text a sequence of its own.
  void OpenNote() {
    if (to_ != &main || notes.size() >= kFootnotesMax) {
      Enter(nullptr);
      return;
    }
    notes.emplace_back();
    WORD n = WORD(notes.size());
    main.bytes.insert(main.bytes.end(), {kFootnoteMark, BYTE(n & 0xFF), BYTE(n >> 8)});
    Enter(&notes.back());
  }
  Sequence* to_ = &main;
  std::vector<Sequence*> outer_;
  bool headerTaken_ = false, footerTaken_ = false;
  int spans_ = 0;
};

// A sequence handed over as tokens of one kind; a footnote's tokens each
// open with its mark, naming the note they go on.
struct Part {
  WORD kind = kMainText;
  WORD note = 0;
  std::vector<BYTE> bytes;
};

struct WpdImport {
  bool open = false;
  HGLOBAL buffer = 0;
  std::vector<Part> parts;
  std::size_t part = 0, at = 0;
};
WpdImport Import;

// The bytes of the code at the start of seq[at...]: never cut in two.
std::size_t UnitLength(const std::vector<BYTE>& seq, std::size_t at) {
  return seq[at] == kAttributes || seq[at] == kFootnoteMark ? 3 : 1;
}

// The marks in the main text come before any note's text, so every
// note's number names a footnote the import already has.
std::vector<Part> PartsOf(SequenceWriter& w) {
  std::vector<Part> parts;
  auto add = [&](WORD kind, WORD note, Sequence& s) {
    if (!s.bytes.empty()) parts.push_back({kind, note, std::move(s.bytes)});
  };
  add(kMainText, 0, w.main);
  for (std::size_t i = 0; i < w.notes.size(); ++i) add(kFootnoteText, WORD(i + 1), w.notes[i]);
  add(kHeaderText, 0, w.header);
  add(kFooterText, 0, w.footer);
  return parts;
}

WORD ImportOpen(const char* fileName, WORD* /*mainWindow*/, HGLOBAL buffer) {
  Import = WpdImport{};
  std::vector<BYTE> bytes;
  if (WORD status = ReadWholeFilterFile(fileName, kFileMax, &bytes); status != kFilterFileRead) return status;
  if (bytes.empty()) return kNotThisType;
  librevenge::RVNGStringStream input(bytes.data(), unsigned(bytes.size()));
  if (libwpd::WPDocument::isFileFormatSupported(&input) != libwpd::WPD_CONFIDENCE_EXCELLENT) return kNotThisType;
  SequenceWriter writer;
  input.seek(0, librevenge::RVNG_SEEK_SET);
  libwpd::WPDResult result = libwpd::WPDocument::parse(&input, &writer, nullptr);
  if (result == libwpd::WPD_FILE_ACCESS_ERROR) return kCannotRead;
  if (result != libwpd::WPD_OK) return kNotThisType;
  Import.parts = PartsOf(writer);
  Import.buffer = buffer;
  Import.open = true;
  return kOk;
}

WORD ImportNext() {
  if (!Import.open || Import.part >= Import.parts.size()) return kEndOfFile;
  BYTE* data = static_cast<BYTE*>(GlobalLock(Import.buffer));
  if (!data) return kFailed;
  const Part& part = Import.parts[Import.part];
  const std::vector<BYTE>& seq = part.bytes;
  std::size_t n = 0;
  if (part.kind == kFootnoteText) {
    data[n++] = kFootnoteMark;
    data[n++] = BYTE(part.note & 0xFF);
    data[n++] = BYTE(part.note >> 8);
  }
  std::size_t room = n + kTokenBytes;
  while (Import.at < seq.size()) {
    std::size_t unit = UnitLength(seq, Import.at);
    if (n + unit > room || Import.at + unit > seq.size()) break;
    for (std::size_t k = 0; k < unit; ++k) data[n++] = seq[Import.at++];
  }
  // A code cut by the end of the sequence is left out.
  if (Import.at < seq.size() && Import.at + UnitLength(seq, Import.at) > seq.size()) Import.at = seq.size();
  data[n] = 0;
  GlobalUnlock(Import.buffer);
  WORD kind = part.kind;
  if (Import.at >= seq.size()) {
    ++Import.part;
    Import.at = 0;
  }
  return kind;
}

void ImportClose() { Import = WpdImport{}; }

const ModuleExport kExports[] = {
    VLM_EXPORT(11, nullptr, ImportOpen),
    VLM_EXPORT(12, nullptr, ImportNext),
    VLM_EXPORT(13, nullptr, ImportClose),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, nullptr);
