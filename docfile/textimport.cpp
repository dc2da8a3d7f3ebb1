// Plain-text import: the file read in 2048-byte chunks, each request of
// the background load making one paragraph, by lines or by joined lines,
// with an optional style name at the start of a line. A file in UTF-8 is
// converted to the ANSI set whatever the options say.
#include "docfile/textimport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "platform/atoms.h"
#include "platform/charset.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/strings.h"
#include "services/messages.h"

namespace {

// 0 reading; 1 the last, short chunk is in the buffer; 2 the file is
// exhausted.
enum ImportPhase : WORD { kPhaseReading = 0, kPhaseLastChunk = 1, kPhaseExhausted = 2 };

// How the bytes from 0x80 are read: undecided until the first one.
enum class Encoding { Undecided, Utf8, Bytes };

// How far past its first byte from 0x80 a file is looked at to tell
// UTF-8: what follows in the buffer and one read ahead, never more.
constexpr UINT kUtf8LookAhead = 4096;

constexpr int kEnd = -1;
constexpr int kFailed = -2;
// A paragraph's text with its terminator stays within the engine's
// maximum; a longer line goes on in the next paragraph.
constexpr std::size_t kMaxImportText = kMaxParagraphLength - 1;

struct TextImportState {
  bool running = false;
  WORD phase = kPhaseReading;
  HFILE file = HFILE_ERROR;
  std::array<BYTE, kImportChunkBytes> buffer{};
  WORD count = 0;
  WORD at = 0;
  WORD options = 0;
  // Paragraph mode: the leading spaces of the indented block, or the
  // spaces a paragraph ended before, which the next one starts with.
  WORD blockIndent = 0;
  // The file ended after the last chunk: the next request has no text.
  bool endReached = false;
  HLOCAL defaultStyle = 0;
  Encoding encoding = Encoding::Undecided;
};
TextImportState TextImport;

// A character of a UTF-8 file had no code in the ANSI set: the user is
// told once, when the load has ended.
bool LostCharacters = false;

void ShowImportMessage(WORD id, const char* name, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  if (name)
    FormatResString(id, text, name);
  else
    LoadResString(id, text, sizeof text);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

// 1 a chunk is in the buffer, kEnd the file is exhausted, kFailed a read
// error (reported; the import ended). Once the file is exhausted nothing
// is read again, so no refill can go on for ever.
int ReadImportChunk() {
  if (TextImport.phase != kPhaseReading) {
    TextImport.phase = kPhaseExhausted;
    TextImport.endReached = true;
    return kEnd;
  }
  UINT n = _lread(TextImport.file, TextImport.buffer.data(), kImportChunkBytes);
  if (n == kFileIoError) {
    ShowImportMessage(kMsgReadError, nullptr, kMbIconExclamation, 1039);
    EndTextImport();
    return kFailed;
  }
  TextImport.count = WORD(n);
  TextImport.at = 0;
  if (n == 0) {
    TextImport.phase = kPhaseExhausted;
    TextImport.endReached = true;
    return kEnd;
  }
  if (n < UINT(kImportChunkBytes)) TextImport.phase = kPhaseLastChunk;
  return 1;
}

// The byte at the read position, refilling the buffer: kEnd, kFailed.
int PeekByte() {
  if (!TextImport.running) return kFailed;
  if (TextImport.at >= TextImport.count) {
    int r = ReadImportChunk();
    if (r != 1) return r;
  }
  return TextImport.buffer[TextImport.at];
}

void TakeByte() { ++TextImport.at; }

// Skips a line feed at the read position.
int SkipLineFeed() {
  int c = PeekByte();
  if (c == '\n') TakeByte();
  return c == kFailed ? kFailed : 0;
}

BYTE Convert(int c) { return ConvertImportChar(BYTE(c), TextImport.options); }

// Whether the bytes from buffer[from] on are UTF-8: valid sequences up to
// the end of the file, or up to the end of what was looked at when the
// file goes on (a sequence cut there is taken as good). The look ahead
// reads past the buffer once and puts the file position back.
bool ReadsAsUtf8(WORD from) {
  Utf8Decoder d;
  char32_t c = 0;
  auto valid = [&](const BYTE* bytes, UINT n) {
    for (UINT i = 0; i < n; ++i)
      if (FeedUtf8(d, bytes[i], &c) == Utf8Step::Bad) return false;
    return true;
  };
  if (!valid(TextImport.buffer.data() + from, TextImport.count - from)) return false;
  if (TextImport.phase != kPhaseReading) return d.need == 0;
  std::array<BYTE, kUtf8LookAhead> ahead;
  LONG here = _llseek(TextImport.file, 0, 1);
  UINT n = here < 0 ? kFileIoError : _lread(TextImport.file, ahead.data(), kUtf8LookAhead);
  if (here >= 0) _llseek(TextImport.file, here, 0);
  // A read that fails is the next chunk's to report.
  if (n == kFileIoError) return true;
  return valid(ahead.data(), n) && (n == kUtf8LookAhead || d.need == 0);
}

// A byte from 0x80 on, just taken: in a UTF-8 file the character its
// sequence makes, as its ANSI code, or '?' for a character the set lacks
// and for a broken sequence; in any other file the byte converted as the
// options say.
BYTE TakeHighChar(int lead) {
  if (TextImport.encoding == Encoding::Undecided)
    TextImport.encoding = ReadsAsUtf8(WORD(TextImport.at - 1)) ? Encoding::Utf8 : Encoding::Bytes;
  if (TextImport.encoding == Encoding::Bytes) return Convert(lead);
  Utf8Decoder d;
  char32_t code = 0;
  Utf8Step step = FeedUtf8(d, BYTE(lead), &code);
  while (step == Utf8Step::More) {
    int c = PeekByte();
    if (c < 0) break;
    step = FeedUtf8(d, BYTE(c), &code);
    // A byte that breaks the sequence is read again as a byte of its own.
    if (step != Utf8Step::Bad) TakeByte();
  }
  int b = step == Utf8Step::Char ? SingleByteOf(code, CharSet::Ansi) : -1;
  if (b >= 0) return BYTE(b);
  LostCharacters = true;
  return '?';
}

// A byte that is neither plain text nor a line end, as it goes into the
// text.
BYTE ConvertTaken(int c) { return c >= 0x80 ? TakeHighChar(c) : Convert(c); }

// The paragraph's style from a tag at the read position: 0 and the style
// set, the number of characters placed when it was no tag, kFailed.
int ReadImportStyleTag(std::string& text, WORD* style, BYTE* styleFlags) {
  char opening = char(PeekByte());
  TakeByte();
  std::string name;
  for (;;) {
    int c = PeekByte();
    if (c == kFailed) return kFailed;
    // A tag cut by the end of the file is no tag: its text stays.
    if (c == kEnd) break;
    if (c == '>' || c == '@') {
      TakeByte();
      HLOCAL found = name.empty() ? DefaultStyle() : FindStyle(name.c_str());
      if (found || name.empty()) {
        *style = WORD(found);
      } else {
        *style = AddAtom(name.c_str());
        *styleFlags = kParaStyleAtom;
      }
      return 0;
    }
    if (c == '\t' || c == '\r' || c == '\n' || c == '\f' || int(name.size()) == kImportTagMax) break;
    TakeByte();
    BYTE b = (c < 0x20 || c >= 0x80) ? ConvertTaken(c) : BYTE(c);
    if (b >= 0x20) name += char(b);
  }
  text += opening;
  text += name;
  return int(text.size());
}

// Every line a paragraph: a carriage return ends it (not after a form
// feed), a line feed alone does not.
int ImportLineParagraph(std::string& text) {
  int previous = -1;
  for (;;) {
    if (text.size() >= kMaxImportText) return 1;
    int c = PeekByte();
    if (c == kFailed) return kFailed;
    if (c == kEnd) return text.empty() ? kEnd : 1;
    TakeByte();
    if ((c >= 0x20 && c <= 0x7F) || c == '\t') {
      text += char(c);
    } else if (c == '\r' && previous != '\f') {
      return SkipLineFeed() == kFailed ? kFailed : 1;
    } else {
      BYTE b = ConvertTaken(c);
      if (b >= 0x20) text += char(b);
    }
    previous = c;
  }
}

enum class LineEnd { None, ByReturn, ByLineFeed };

// Lines joined into paragraphs: blank lines, a change of indentation and a
// tab at a line start begin new ones; a hyphen at a line end is taken back.
int ImportJoinedParagraph(std::string& text) {
  int pending = TextImport.blockIndent;
  TextImport.blockIndent = 0;
  bool empty = true;
  LineEnd lineEnd = LineEnd::None;
  bool afterSpace = false, afterHyphen = false;
  auto write = [&](char c) {
    text += c;
    empty = false;
  };
  for (;;) {
    if (text.size() >= kMaxImportText) return 1;
    int c = PeekByte();
    if (c == kFailed) return kFailed;
    if (c == kEnd) return text.empty() ? kEnd : 1;
    if (c != ' ' && pending == 0 &&
        (lineEnd == LineEnd::ByLineFeed || (lineEnd == LineEnd::ByReturn && c != '\n')))
      TextImport.blockIndent = 0;
    if (c != ' ' && pending > 0) {
      if (pending == 1) {
        write(' ');
        afterSpace = true;
        TextImport.blockIndent = 0;
      } else if (pending != TextImport.blockIndent) {
        TextImport.blockIndent = WORD(pending);
        // The next paragraph starts with these spaces pending.
        if (!empty) return 1;
        write('\t');
        afterSpace = false;
      } else if (!afterSpace && !afterHyphen) {
        write(' ');
        afterSpace = true;
      } else {
        TakeByte();
        write(char(c));
        afterSpace = false;
      }
      pending = 0;
      afterHyphen = false;
      lineEnd = LineEnd::None;
      continue;
    }
    if (c == ' ') {
      TakeByte();
      if (empty || lineEnd != LineEnd::None || pending > 0) {
        ++pending;
      } else {
        write(' ');
        afterSpace = true;
        afterHyphen = false;
      }
    } else if (c == '-') {
      TakeByte();
      write('-');
      afterHyphen = true;
      afterSpace = false;
    } else if (c >= 0x21 && c <= 0x7F) {
      if (lineEnd == LineEnd::None) {
        TakeByte();
        write(char(c));
      } else if (afterHyphen) {
        TakeByte();
        if (!(c >= '0' && c <= '9') && !text.empty() && text.back() == '-') text.pop_back();
        write(char(c));
      } else if (afterSpace) {
        TakeByte();
        write(char(c));
      } else {
        // The line is joined to the one before: c comes again after it.
        write(' ');
      }
      afterSpace = afterHyphen = false;
      lineEnd = LineEnd::None;
    } else if (c == '\t' && lineEnd != LineEnd::None) {
      return 1;
    } else if (c == '\r') {
      TakeByte();
      if (lineEnd == LineEnd::ByReturn) return SkipLineFeed() == kFailed ? kFailed : 1;
      lineEnd = LineEnd::ByReturn;
    } else if (c == '\n') {
      TakeByte();
      if (lineEnd == LineEnd::ByLineFeed) return SkipLineFeed() == kFailed ? kFailed : 1;
      if (lineEnd == LineEnd::None) lineEnd = LineEnd::ByLineFeed;
    } else {
      TakeByte();
      BYTE b = ConvertTaken(c);
      if (b >= 0x20 || b == '\t') write(char(b));
      afterSpace = afterHyphen = false;
      lineEnd = LineEnd::None;
    }
  }
}

RecordHandle MakeImportedParagraph(const std::string& text, WORD style, BYTE styleFlags) {
  WORD length = WORD(text.size() + 1);
  RecordHandle h = NewParagraph(length);
  if (h == kNoRecord) return kReadFailed;
  ParagraphRecord* p = LockParagraph(h);
  p->state |= kParaPinned;
  BYTE* t = SetParagraphLength(p, length) ? LockTextBlock(p) : nullptr;
  if (!t) {
    p->state &= BYTE(~kParaPinned);
    UnlockParagraph(h, true);
    FreeParagraph(h);
    return kReadFailed;
  }
  std::memcpy(t, text.data(), text.size());
  t[text.size()] = 0;
  UnlockTextBlock(p);
  p->style = style;
  p->flags = BYTE((p->flags & ~(kParaChanged | kParaStyleAtom | kParaSpecialCodes)) | styleFlags);
  p->state &= BYTE(~(kParaPinned | kParaAlignMask));
  p->swapLocation = 0xFFFF;
  p->next = kNoRecord;
  UnlockParagraph(h, true);
  return h;
}

}  // namespace

BYTE ConvertImportChar(BYTE c, WORD options) {
  if (options & kTextAnsiSet) return c;
  if (options & kText7Bit) c &= 0x7F;
  char in = char(c), out = 0;
  OemToAnsiBuff(&in, &out, 1);
  return BYTE(out);
}

bool TextImportRunning() { return TextImport.running; }

void TellTextImportLosses() {
  if (!LostCharacters) return;
  LostCharacters = false;
  ShowImportMessage(kMsgCharactersReplaced, nullptr, kMbIconInformation, 1018);
}

void EndTextImport() {
  if (TextImport.file != HFILE_ERROR) _lclose(TextImport.file);
  TextImport = TextImportState{};
}

BOOL BeginTextImport(const char* name, WORD options) {
  EndTextImport();
  char oem[kDosPathMax + 1];
  lstrcpyn(oem, name, sizeof oem);
  AnsiToOem(oem, oem);
  // Only a regular file is read: a FIFO or a device never holds the open.
  TextImport.file = DosOpen(oem, OF_READ | DOS_OPEN_REGULAR);
  if (TextImport.file == HFILE_ERROR) {
    ShowImportMessage(kMsgCannotOpenText, name, kMbIconExclamation, 1138);
    EndTextImport();
    // Nothing of it was read: a Save must not replace it by an empty file.
    DocumentFile.DocumentName[0] = 0;
    return FALSE;
  }
  TextImport.running = true;
  TextImport.options = options;
  if (ReadImportChunk() != 1) {
    EndTextImport();
    return FALSE;
  }
  LostCharacters = false;
  // A byte-order mark says UTF-8 and is no text of the file.
  static constexpr BYTE kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
  if (TextImport.count >= 3 && std::memcmp(TextImport.buffer.data(), kByteOrderMark, 3) == 0) {
    TextImport.encoding = Encoding::Utf8;
    TextImport.at = 3;
  }
  const BYTE* first = TextImport.buffer.data();
  const BYTE* high = std::find_if(first + TextImport.at, first + TextImport.count, [](BYTE b) { return b >= 0x80; });
  if (TextImport.encoding == Encoding::Undecided && high != first + TextImport.count)
    TextImport.encoding = ReadsAsUtf8(WORD(high - first)) ? Encoding::Utf8 : Encoding::Bytes;
  // The characters of UTF-8 are text.
  int text = 0;
  for (WORD i = 0; i < TextImport.count; ++i) {
    BYTE b = TextImport.buffer[i];
    if ((b >= 0x20 && b <= 0x7F) || b == '\t' || b == '\r' || b == '\n' ||
        (b >= 0x80 && TextImport.encoding == Encoding::Utf8))
      ++text;
  }
  if (text >= TextImport.count * 8 / 10) return TRUE;
  ShowImportMessage(kMsgNotTextFile, nullptr, kMbIconInformation, 1018);
  EndTextImport();
  DocumentFile.DocumentName[0] = 0;
  return FALSE;
}

RecordHandle ImportNextParagraph() {
  if (TextImport.endReached || !TextImport.running) {
    TextImport.endReached = false;
    return kEndOfText;
  }
  Loader.ReaderFlags &= BYTE(~kReaderClean);
  std::string text;
  WORD style = 0;
  BYTE styleFlags = 0;
  bool tagged = false;
  if (TextImport.options & kTextStyleNames) {
    int c = PeekByte();
    if (c == kFailed) return kReadFailed;
    if (c == '<' || c == '@') {
      int r = ReadImportStyleTag(text, &style, &styleFlags);
      if (r == kFailed) return kReadFailed;
      tagged = r == 0;
    }
  }
  if (!tagged) {
    if (!TextImport.defaultStyle) TextImport.defaultStyle = DefaultStyle();
    style = WORD(TextImport.defaultStyle);
  }
  int r = (TextImport.options & kTextParagraphMode) ? ImportJoinedParagraph(text) : ImportLineParagraph(text);
  if (r == 1) return MakeImportedParagraph(text, style, styleFlags);
  if (styleFlags) DeleteAtom(ATOM(style));
  return r == kEnd ? kEndOfText : kReadFailed;
}
