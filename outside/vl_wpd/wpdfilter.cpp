// vl_wpd.flt: the import filter for older word-processor files (the
// formats libwpd reads). The file is parsed whole at open; its text, the
// character attributes of its spans, tabs, line breaks and page-number
// fields become import sequences handed over a token at a time. Headers,
// footers, notes and comments have no place in the sequence and are left
// out; table cells end with a tab and rows with a paragraph end.
#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libwpd/libwpd.h>

#include <cstring>
#include <string>
#include <vector>

#include "filterfile/wholefile.h"
#include "platform/charset.h"
#include "platform/dosfile.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/types.h"

namespace {

// Statuses.
constexpr WORD kOk = 0;
constexpr WORD kNotThisType = 2;
constexpr WORD kCannotRead = 4;
constexpr WORD kEndOfFile = 3;
constexpr WORD kMainText = 1;
// Bytes of the import sequence.
constexpr BYTE kParagraphEnd = 2;
constexpr BYTE kPageBreak = 3;
constexpr BYTE kAttributes = 5;
constexpr BYTE kPageNumber = 7;
constexpr BYTE kTab = 9;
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
constexpr std::size_t kTokenBytes = 2000;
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

// The document's content as the import sequence.
class SequenceWriter : public librevenge::RVNGTextInterface {
 public:
  std::vector<BYTE> sequence;

  void setDocumentMetaData(const librevenge::RVNGPropertyList&) override {}
  void startDocument(const librevenge::RVNGPropertyList&) override {}
  void endDocument() override {}
  void definePageStyle(const librevenge::RVNGPropertyList&) override {}
  void defineEmbeddedFont(const librevenge::RVNGPropertyList&) override {}
  // A page span after the first starts on a new page.
  void openPageSpan(const librevenge::RVNGPropertyList&) override {
    if (spans_++ > 0 && !sequence.empty() && sequence.back() == kParagraphEnd) sequence.back() = kPageBreak;
  }
  void closePageSpan() override {}
  void openHeader(const librevenge::RVNGPropertyList&) override { ++hidden_; }
  void closeHeader() override { --hidden_; }
  void openFooter(const librevenge::RVNGPropertyList&) override { ++hidden_; }
  void closeFooter() override { --hidden_; }
  void defineParagraphStyle(const librevenge::RVNGPropertyList&) override {}
  void openParagraph(const librevenge::RVNGPropertyList& p) override {
    if (Is(p, "fo:break-before", "page") && !sequence.empty() && sequence.back() == kParagraphEnd)
      sequence.back() = kPageBreak;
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
    if (hidden_) return;
    Utf8Decoder d;
    char32_t code = 0;
    for (const char* c = text.cstr(); *c; ++c) {
      if (FeedUtf8(d, static_cast<unsigned char>(*c), &code) != Utf8Step::Char) continue;
      if (code < 32) continue;
      int b = SingleByteOf(code, CharSet::Ansi);
      sequence.push_back(b >= 32 ? BYTE(b) : BYTE('?'));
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
  void openFootnote(const librevenge::RVNGPropertyList&) override { ++hidden_; }
  void closeFootnote() override { --hidden_; }
  void openEndnote(const librevenge::RVNGPropertyList&) override { ++hidden_; }
  void closeEndnote() override { --hidden_; }
  void openComment(const librevenge::RVNGPropertyList&) override { ++hidden_; }
  void closeComment() override { --hidden_; }
  void openTextBox(const librevenge::RVNGPropertyList&) override {}
  void closeTextBox() override {}
  void openTable(const librevenge::RVNGPropertyList&) override {}
  void openTableRow(const librevenge::RVNGPropertyList&) override {}
  void closeTableRow() override { Put(kParagraphEnd); }
  void openTableCell(const librevenge::RVNGPropertyList&) override {}
  // A cell's paragraphs run on in its row.
  void closeTableCell() override {
    if (!sequence.empty() && sequence.back() == kParagraphEnd) sequence.pop_back();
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
    if (!hidden_) sequence.push_back(b);
  }
  void Attributes(WORD word) {
    if (hidden_ || word == attributes_) return;
    attributes_ = word;
    sequence.insert(sequence.end(), {kAttributes, BYTE(word & 0xFF), BYTE(word >> 8)});
  }
  int hidden_ = 0;
  int spans_ = 0;
  WORD attributes_ = 0;
};

struct WpdImport {
  bool open = false;
  HGLOBAL buffer = 0;
  std::vector<BYTE> sequence;
  std::size_t at = 0;
};
WpdImport Import;

// The bytes of the code at the start of seq[at...]: never cut in two.
std::size_t UnitLength(const std::vector<BYTE>& seq, std::size_t at) {
  return seq[at] == kAttributes ? 3 : 1;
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
  Import.sequence = std::move(writer.sequence);
  Import.buffer = buffer;
  Import.open = true;
  return kOk;
}

WORD ImportNext() {
  if (!Import.open || Import.at >= Import.sequence.size()) return kEndOfFile;
  BYTE* data = static_cast<BYTE*>(GlobalLock(Import.buffer));
  if (!data) return 4;
  const std::vector<BYTE>& seq = Import.sequence;
  std::size_t n = 0;
  while (Import.at < seq.size()) {
    std::size_t unit = UnitLength(seq, Import.at);
    if (n + unit > kTokenBytes || Import.at + unit > seq.size()) break;
    for (std::size_t k = 0; k < unit; ++k) data[n++] = seq[Import.at++];
  }
  // A code cut by the end of the sequence is left out.
  if (Import.at < seq.size() && Import.at + UnitLength(seq, Import.at) > seq.size()) Import.at = seq.size();
  data[n] = 0;
  GlobalUnlock(Import.buffer);
  return kMainText;
}

void ImportClose() { Import = WpdImport{}; }

const ModuleExport kExports[] = {
    VLM_EXPORT(11, nullptr, ImportOpen),
    VLM_EXPORT(12, nullptr, ImportNext),
    VLM_EXPORT(13, nullptr, ImportClose),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, nullptr);
