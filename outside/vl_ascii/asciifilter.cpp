// vl_ascii.flt: the plain-text filter. Its export entries take the text
// in chunks of the export sequence and write lines ended by CR LF, in the
// character set the text options choose; its import entries read a text
// file by lines or by joined lines and hand it over as import sequences.
#include <cstdint>
#include <cstring>
#include <vector>

#include "filterfile/wholefile.h"
#include "platform/charset.h"
#include "platform/dosfile.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/types.h"

namespace {

// Text options of the option block's '@' record.
constexpr WORD kParagraphMode = 0x02;
constexpr WORD kSevenBit = 0x04;
constexpr WORD kAnsiSet = 0x10;
constexpr WORD kStyleNames = 0x20;
// What the filter asks the exporter for.
constexpr WORD kWantsStyleNames = 0x0200;
constexpr WORD kOverwrite = 0xFFFF;
// Statuses.
constexpr WORD kOk = 0;
constexpr WORD kCannotOpen = 3;
constexpr WORD kFileExists = 5;
constexpr WORD kUnable = 1;
// Token kinds and the codes of the sequence.
constexpr WORD kMainText = 1;
constexpr BYTE kParagraphEnd = 2;
constexpr BYTE kPageBreak = 3;
constexpr BYTE kLineBreak = 18;
constexpr BYTE kStyleName = 19;
constexpr int kBufferBytes = 2049;

struct AsciiExport {
  HFILE file = HFILE_ERROR;
  HGLOBAL buffer = 0;
  WORD options = 0;
  bool inStyleName = false;
  // Each ANSI byte in the file's set, made once at open.
  BYTE fileSet[256] = {};
};
AsciiExport Export;

// The '@' record of the option block, 0 when there is none.
WORD ReadOptions(const BYTE* block) {
  for (int at = 0; at + 1 < kBufferBytes && block[at] != 0;) {
    BYTE length = block[at + 1];
    if (length == 0) break;
    if (block[at] == '@' && length >= 3 && at + 3 < kBufferBytes) return WORD(block[at + 2] | block[at + 3] << 8);
    at += 1 + length;
  }
  return 0;
}

BYTE ToFileSet(BYTE c) {
  if (c < 0x80 || (Export.options & kAnsiSet)) return c;
  char in = char(c), out = 0;
  AnsiToOemBuff(&in, &out, 1);
  return (Export.options & kSevenBit) ? BYTE(out & 0x7F) : BYTE(out);
}

void MakeFileSet() {
  for (int c = 0; c < 256; ++c) Export.fileSet[c] = ToFileSet(BYTE(c));
}

WORD ExportOpen(WORD* optionWord, const char* fileName, WORD* /*mainWindow*/, HGLOBAL buffer) {
  const BYTE* block = static_cast<const BYTE*>(GlobalLock(buffer));
  if (!block) return kUnable;
  Export = AsciiExport{};
  Export.options = ReadOptions(block);
  GlobalUnlock(buffer);
  MakeFileSet();
  int flags = OF_WRITE | DOS_OPEN_CREATE | DOS_OPEN_NOFOLLOW;
  flags |= *optionWord == kOverwrite ? DOS_OPEN_TRUNCATE : DOS_OPEN_EXCLUSIVE;
  HFILE f = DosOpen(fileName, flags);
  if (f == HFILE_ERROR) return DosGetLastError() == DOS_FILE_EXISTS ? kFileExists : kCannotOpen;
  Export.file = f;
  Export.buffer = buffer;
  *optionWord = (Export.options & kStyleNames) ? kWantsStyleNames : 0;
  return kOk;
}

WORD ExportPut(WORD kind, WORD count) {
  if (Export.file == HFILE_ERROR) return kUnable;
  if (kind != kMainText) return kOk;
  const BYTE* data = static_cast<const BYTE*>(GlobalLock(Export.buffer));
  if (!data) return kUnable;
  // Each byte of the chunk becomes at most four of the file.
  BYTE out[kBufferBytes * 4];
  int n = 0;
  bool paragraphs = Export.options & kParagraphMode;
  for (WORD i = 0; i < count && i < kBufferBytes; ++i) {
    BYTE b = data[i];
    if (b == kStyleName) {
      out[n++] = BYTE(Export.inStyleName ? '>' : '<');
      Export.inStyleName = !Export.inStyleName;
    } else if (b == kParagraphEnd || b == kPageBreak) {
      out[n++] = '\r';
      out[n++] = '\n';
      // A blank line keeps the paragraphs apart when lines are joined.
      if (paragraphs) {
        out[n++] = '\r';
        out[n++] = '\n';
      }
      if (b == kPageBreak) out[n++] = '\f';
    } else if (b == kLineBreak) {
      out[n++] = '\r';
      out[n++] = '\n';
    } else if (b == 160) {
      out[n++] = ' ';
    } else if (b == '\t' || b >= 32) {
      out[n++] = Export.fileSet[b];
    }
  }
  GlobalUnlock(Export.buffer);
  // A short write is a full disk: the export fails and its file is not used.
  return _lwrite(Export.file, out, UINT(n)) == UINT(n) ? kOk : kUnable;
}

void ExportClose() {
  if (Export.file != HFILE_ERROR) _lclose(Export.file);
  Export = AsciiExport{};
}

// ---- Import ----

constexpr WORD kNotText = 2;
constexpr WORD kCannotRead = 4;
constexpr WORD kEndOfFile = 3;
constexpr BYTE kTab = 9;
// A token's sequence stays well inside the block with its 0.
constexpr std::size_t kTokenBytes = 2000;
// The longest style name a paragraph may start with.
constexpr std::size_t kTagMax = 13;
// The first bytes looked at to tell a text file.
constexpr std::size_t kProbeBytes = 2048;

struct AsciiImport {
  bool open = false;
  HGLOBAL buffer = 0;
  std::vector<BYTE> sequence;
  std::size_t at = 0;
};
AsciiImport Import;

// Mostly characters, tabs and line ends: at most a fifth of the first
// bytes other control bytes.
bool LooksLikeText(const std::vector<BYTE>& bytes) {
  std::size_t n = bytes.size() < kProbeBytes ? bytes.size() : kProbeBytes, other = 0;
  for (std::size_t i = 0; i < n; ++i) {
    BYTE c = bytes[i];
    if (c < 32 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != 0x1A) ++other;
  }
  return other * 5 <= n;
}

// The file's bytes in the ANSI set: a UTF-8 file decoded ('?' for what the
// set lacks), any other as the options say.
std::vector<BYTE> ToAnsi(const std::vector<BYTE>& bytes, WORD options) {
  bool high = false, utf8 = true;
  Utf8Decoder d;
  char32_t code = 0;
  for (BYTE c : bytes) {
    high = high || c >= 0x80;
    if (FeedUtf8(d, c, &code) == Utf8Step::Bad) {
      utf8 = false;
      break;
    }
  }
  utf8 = utf8 && high && d.need == 0;
  std::vector<BYTE> out;
  out.reserve(bytes.size());
  if (utf8) {
    Utf8Decoder u;
    for (BYTE c : bytes) {
      Utf8Step step = FeedUtf8(u, c, &code);
      if (step != Utf8Step::Char) continue;
      int b = SingleByteOf(code, CharSet::Ansi);
      out.push_back(b >= 0 ? BYTE(b) : BYTE('?'));
    }
    return out;
  }
  for (BYTE c : bytes) {
    if (c < 0x80 || (options & kAnsiSet)) {
      out.push_back(c);
      continue;
    }
    if (options & kSevenBit) {
      out.push_back(BYTE(c & 0x7F));
      continue;
    }
    char in = char(c), o = 0;
    OemToAnsiBuff(&in, &o, 1);
    out.push_back(BYTE(o));
  }
  return out;
}

// The import sequence of the whole text. Line mode: every line end ends a
// paragraph. Paragraph mode: a blank line or a tab at a line start ends
// one, a single line end joins the lines with a blank. A form feed is a
// page break that ends its paragraph; "<name>" at a paragraph start names
// its style when the options say so.
std::vector<BYTE> ImportSequence(const std::vector<BYTE>& text, WORD options) {
  bool paragraphs = options & kParagraphMode;
  bool styles = options & kStyleNames;
  std::vector<BYTE> seq;
  seq.reserve(text.size() + text.size() / 16);
  int pending = 0;
  bool start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    BYTE c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++pending;
      continue;
    }
    if (c == '\f') {
      seq.push_back(kPageBreak);
      pending = 0;
      start = true;
      continue;
    }
    if (c < 32 && c != kTab) continue;
    if (pending) {
      if (!paragraphs || pending >= 2 || c == kTab) {
        seq.push_back(kParagraphEnd);
        start = true;
      } else {
        seq.push_back(' ');
      }
      pending = 0;
    }
    if (start && styles && c == '<') {
      std::size_t end = i + 1;
      while (end < text.size() && end - i - 1 <= kTagMax && text[end] >= 32 && text[end] != '>') ++end;
      if (end < text.size() && text[end] == '>' && end - i - 1 <= kTagMax) {
        seq.push_back(kStyleName);
        seq.insert(seq.end(), text.begin() + long(i) + 1, text.begin() + long(end));
        seq.push_back(kStyleName);
        i = end;
        start = false;
        continue;
      }
    }
    seq.push_back(c);
    start = false;
  }
  if (pending) seq.push_back(kParagraphEnd);
  return seq;
}

WORD ImportOpen(const char* fileName, WORD* /*mainWindow*/, HGLOBAL buffer) {
  const BYTE* block = static_cast<const BYTE*>(GlobalLock(buffer));
  if (!block) return kUnable;
  WORD options = ReadOptions(block);
  GlobalUnlock(buffer);
  Import = AsciiImport{};
  std::vector<BYTE> bytes;
  if (WORD status = ReadWholeFilterFile(fileName, SIZE_MAX, &bytes); status != kFilterFileRead) return status;
  if (!LooksLikeText(bytes)) return kNotText;
  Import.sequence = ImportSequence(ToAnsi(bytes, options), options);
  Import.buffer = buffer;
  Import.open = true;
  return kOk;
}

WORD ImportNext() {
  if (!Import.open) return kEndOfFile;
  if (Import.at >= Import.sequence.size()) return kEndOfFile;
  BYTE* data = static_cast<BYTE*>(GlobalLock(Import.buffer));
  if (!data) return kCannotRead;
  std::size_t n = 0;
  const std::vector<BYTE>& seq = Import.sequence;
  while (Import.at < seq.size() && n < kTokenBytes) {
    std::size_t unit = 1;
    // A style name goes whole into one token.
    if (seq[Import.at] == kStyleName) {
      while (Import.at + unit < seq.size() && seq[Import.at + unit] != kStyleName) ++unit;
      ++unit;
    }
    if (n + unit > kTokenBytes && n > 0) break;
    for (std::size_t k = 0; k < unit && Import.at < seq.size(); ++k) data[n++] = seq[Import.at++];
  }
  data[n] = 0;
  GlobalUnlock(Import.buffer);
  return kMainText;
}

void ImportClose() { Import = AsciiImport{}; }

const ModuleExport kExports[] = {
    VLM_EXPORT(11, nullptr, ImportOpen),
    VLM_EXPORT(12, nullptr, ImportNext),
    VLM_EXPORT(13, nullptr, ImportClose),
    VLM_EXPORT(14, nullptr, ExportOpen),
    VLM_EXPORT(15, nullptr, ExportPut),
    VLM_EXPORT(16, nullptr, ExportClose),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, nullptr);
