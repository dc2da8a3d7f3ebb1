// vl_ascii.flt: the plain-text filter. Its export entries take the text
// in chunks of the export sequence and write lines ended by CR LF, in the
// character set the text options choose.
#include <cstring>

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

WORD ExportOpen(WORD* optionWord, const char* fileName, WORD* /*mainWindow*/, HGLOBAL buffer) {
  const BYTE* block = static_cast<const BYTE*>(GlobalLock(buffer));
  if (!block) return kUnable;
  Export = AsciiExport{};
  Export.options = ReadOptions(block);
  GlobalUnlock(buffer);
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
      out[n++] = ToFileSet(b);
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

const ModuleExport kExports[] = {
    VLM_EXPORT(14, nullptr, ExportOpen),
    VLM_EXPORT(15, nullptr, ExportPut),
    VLM_EXPORT(16, nullptr, ExportClose),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, nullptr);
