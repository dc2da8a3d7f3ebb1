// Writing paragraphs in the body text form.
#include <algorithm>
#include <cstring>
#include <string>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/links.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/atoms.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/streams.h"

namespace {

// Paragraphs become lines of escaped text, with styles, toggles and objects spelled out between
// marks. WriteBodyText walks the main text and hands its paragraphs to WriteParagraph, which gets
// one-line objects from ObjectText and sends footnotes and notes through WriteTextChain, which
// calls WriteParagraph again. Finished lines leave through LineWriter and WriteOutput, which
// collects them in the buffer WriteBodyText lends through BodyWrite. A memory transfer in FieldIo
// bypasses that buffer, so the same paragraph code serves the clipboard. WriteParagraphText is a
// separate clipboard path that gives characters without codes.
constexpr std::size_t kWriteBufferBytes = 6144;
// The buffer of the body being written, while one is.
struct BodyWriteState {
  // Borrowed from WriteBodyText's local string, so it must be null again before that function
  // returns. Null sends lines straight to WriteRaw.
  std::string* WriteBuffer = nullptr;
};
BodyWriteState BodyWrite{};

// For buffered bytes, 0 means they were taken, not that they reached the stream; a failed write
// shows up as -1 at a later flush.
int WriteOutput(const std::string& bytes, Stream* stream) {
  if (BodyWrite.WriteBuffer && !FieldIo.FieldMemory) {
    // The flush comes before the append: with 6,100 bytes held and 50 arriving, 6,150 reaches the
    // limit, so the 6,100 are written and the 50 start the buffer anew.
    if (BodyWrite.WriteBuffer->size() + bytes.size() >= kWriteBufferBytes) {
      if (WriteRaw(stream, BodyWrite.WriteBuffer->data(), BodyWrite.WriteBuffer->size()) < 0) return -1;
      BodyWrite.WriteBuffer->clear();
    }
    *BodyWrite.WriteBuffer += bytes;
    return 0;
  }
  return WriteRaw(stream, bytes.data(), bytes.size());
}

WORD GetWord(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

// AppendEscaped leaves '>' and '[' as they are, so both are handled first. '>' is doubled because
// a single one closes an object or a footnote's text.
void AppendText(std::string& out, BYTE b, bool version3) {
  if (b == '>') {
    out += ">>";
  } else if (b == '[') {
    out += version3 ? "[" : "<[>";
  } else {
    AppendEscaped(out, b);
  }
}

// Contents of an object: the string escapes, '>' and '[' escaped too.
void AppendContents(std::string& out, const BYTE* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    BYTE b = p[i];
    if (b == '>') {
      // '^' is 0x5E, and reading a '*' escape takes off 0x20, which gives 0x3E, the '>' itself.
      out += "<*^>";
    } else if (b == '[') {
      out += "<[>";
    } else if (b == kFieldCode || b == kToggleCode || b == kDataCode || b == kBracketOpen ||
               b == kBracketClose) {
      continue;  // nested codes do not survive the text form
    } else {
      AppendEscaped(out, b);
    }
  }
}

// Version-3 files leave these toggles out.
bool Version3Toggle(BYTE attribute) {
  // Bold, italic, underline, superscript and subscript remain.
  return attribute == '!' || attribute == '"' || attribute == '#' || attribute == '(' ||
         attribute == ')';
}

struct LineWriter {
  Stream* stream;
  std::string line;
  // Stays set once a line has failed, so a caller can test it after several lines.
  bool failed = false;
  void End() {
    line += "\r\n";
    if (WriteOutput(line, stream) < 0) failed = true;
    line.clear();
  }
};

// One object of the text, as written.
std::string ObjectText(const BYTE* t, WORD at, WORD length, bool version3, WORD* used) {
  std::string o;
  BYTE c = t[at];
  // A length of 0 still gives the caller a step of 1, so its loop moves on. The step is set before
  // any return, so an object that yields an empty string is still stepped over.
  WORD n = CodeLength(t, at, length);
  *used = n ? n : 1;
  if (c == kFieldCode && at + 4 < length) {
    BYTE letter = t[at + 1];
    WORD ref = GetWord(t + at + 3);
    switch (letter) {
      case 'A': {
        if (version3) return "";
        // Frames are numbered by first appearance: handles 500, 700, 500 give 0, 1, 0. The table
        // carries over from paragraph to paragraph until WriteBodyText empties it.
        WORD number = 0;
        bool found = false;
        for (std::size_t i = 0; i < Loader.AnchoredFrameTable.size(); ++i)
          if (Loader.AnchoredFrameTable[i] == ref) number = WORD(i), found = true;
        if (!found) {
          number = WORD(Loader.AnchoredFrameTable.size());
          Loader.AnchoredFrameTable.push_back(ref);
        }
        return "<:A" + std::to_string(number) + ">";
      }
      case 'D':
      case 'r':
        if (version3 && letter == 'r') return "";
        o = "<:";
        o += char(letter);
        AppendContents(o, t + at + 2, 1);
        return o + ">";
      case 'O':
        if (version3) return "";
        o = "<:O";
        AppendContents(o, t + at + 2, 2);
        return o + ">";
      case 'S':
        // The value is a signed word in the code's fourth and fifth bytes: F0 00 gives <:S+240>,
        // FE FF gives <:S+-2>.
        if (t[at + 2] == '+') return "<:S+" + std::to_string(short(ref)) + ">";
        return "<:S->";
      case 'e': {
        if (version3) return "";
        // A mark whose link is gone is written closed.
        DdeLinkNames names;
        if (!ref || !GetLinkNames(ref, &names)) return "<:e>";
        std::string joined = JoinLinkMark(names);
        o = "<:e";
        AppendContents(o, reinterpret_cast<const BYTE*>(joined.data()), joined.size());
        return o + ">";
      }
      case 'p': {
        if (version3) return "<:p>";
        BYTE flags = t[at + 2];
        o = "<:p";
        if (ref) {
          // When a layout name follows, the flag byte goes out with its high bit set: flags 0x20
          // become 0xA0, which AppendEscaped spells </`>.
          BYTE f = BYTE(flags | 0x80);
          AppendContents(o, &f, 1);
          const char* name = Rec<PageLayout>(ref)->name;
          AppendContents(o, reinterpret_cast<const BYTE*>(name), std::strlen(name));
        } else if (flags) {
          AppendContents(o, &flags, 1);
        }
        return o + ">";
      }
      default:
        return "";
    }
  }
  if (c == kDataCode && at + 3 < length) {
    WORD count = GetWord(t + at + 2);
    if (t[at + 1] != 'R') return "";
    o = "<:R";
    // The count is in bytes, and both it and the text's length bound the walk. Words 1 and 300, a
    // count of 4, give <:R1,300>; an odd byte at the end is not written.
    for (WORD i = 0; i + 1 < count && at + 4 + i + 1 < length; i += 2) {
      if (i) o += ',';
      o += std::to_string(GetWord(t + at + 4 + i));
    }
    return o + ">";
  }
  if (c == kBracketOpen && at + 1 < length) {
    BYTE letter = t[at + 1];
    // Takes off the opening byte, the letter and the closing byte.
    WORD inner = n >= 3 ? WORD(n - 3) : 0;
    // An 'M' code that carries its empty closing code in its length.
    if (letter == 'M') {
      // The name stops at the first closing byte, so the empty code behind it is not copied as
      // contents; it is spelled out again at the end. The name City gives <:MCity><:M>.
      const BYTE* end = static_cast<const BYTE*>(std::memchr(t + at + 2, kBracketClose, inner + 1));
      WORD nameLength = end ? WORD(end - (t + at + 2)) : inner;
      if (Shown.MergeActive || nameLength == 0) return "";
      o = "<:M";
      AppendContents(o, t + at + 2, nameLength);
      return o + "><:M>";
    }
    // Version 3 keeps just the first byte of the contents: "10,0," becomes <:P1>.
    if (letter == 'P' && version3) {
      o = "<:P";
      AppendContents(o, t + at + 2, inner ? 1 : 0);
      return o + ">";
    }
    o = "<:";
    o += char(letter);
    AppendContents(o, t + at + 2, inner);
    return o + ">";
  }
  return "";
}

}  // namespace

// The name stays empty for a paragraph with neither a style atom nor a style, and WriteParagraph
// then writes no prefix. The size must be at least 1.
void GetParagraphStyleName(const ParagraphRecord* p, char* out, int size) {
  out[0] = 0;
  if (p->flags & kParaStyleAtom) {
    GetAtomName(ATOM(p->style), out, size < 14 ? size : 14);
  } else if (p->style) {
    lstrcpyn(out, Rec<StyleRecord>(p->style)->name, size);
  }
}

void ReportWriteError(const char* target) {
  char text[kMessageBufferBytes];
  // WriteRaw stores 28 for a short write when no earlier code stands. That value and 0 both lead
  // to the disk-full message; other codes name the target.
  if (FieldIo.LastFileError && FieldIo.LastFileError != 28) {
    FormatResString(kMsgWriteError, text, target);
    AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconExclamation, 1013);
  } else {
    ShowResMessage(App.FrameWindow, kMsgDiskFull, kMbIconExclamation, 1066);
  }
}

BOOL WriteTextChain(RecordHandle head, Stream* stream, bool version3) {
  for (RecordHandle h = head; h != kNoRecord;) {
    if (!WriteParagraph(h, stream, 0, version3)) return FALSE;
    ParagraphRecord* p = LockParagraph(h);
    if (!p) return FALSE;
    // Read under a fresh lock, because WriteParagraph has released its own by now.
    RecordHandle next = p->next;
    UnlockParagraph(h, false);
    h = next;
  }
  LineWriter w{stream, {}};
  // Closes the object that WriteParagraph opened; an empty chain still writes this line.
  w.line = ">";
  w.End();
  return !w.failed;
}

// The start offset skips bytes of the text, but the style prefix and alignment are written
// whatever it is. The record is read and unlocked before the first line goes out, so p must not be
// used in the loop.
BOOL WriteParagraph(RecordHandle paragraph, Stream* stream, WORD start, bool version3) {
  ParagraphRecord* p = LockParagraph(paragraph);
  if (!p) return FALSE;
  BYTE* t = LockTextBlock(p);
  if (!t) {
    UnlockParagraph(paragraph, false);
    return FALSE;
  }
  // The text is copied: footnote texts are written in between.
  WORD length = p->length ? p->length : 1;
  // The stored length counts the terminator, which is left off here; a stored length of 0 is read
  // as 1 and gives empty text.
  std::string text(reinterpret_cast<const char*>(t), length - 1);
  UnlockTextBlock(p);
  // On the clipboard a piece without its paragraph's end says so.
  const bool openEnd = FieldIo.FieldMemory && (p->state & kParaOpenEnd);
  char name[14];
  GetParagraphStyleName(p, name, sizeof name);
  bool prefix = name[0] && ((p->flags & kParaStyleAtom) || (p->style && p->style != DefaultStyle()));
  BYTE alignment = BYTE((p->state & kParaAlignMask) >> kParaAlignShift);
  const bool ownAlignment = alignment >= (kParaAlignLeft >> kParaAlignShift) &&
                            alignment <= (kParaAlignJustified >> kParaAlignShift);
  UnlockParagraph(paragraph, false);

  LineWriter w{stream, {}};
  const BYTE* b = reinterpret_cast<const BYTE*>(text.data());
  // Counts the terminator again for CodeLength and ObjectText. Reading that last byte is valid
  // because a std::string ends in a null.
  WORD n = WORD(text.size() + 1);
  if (prefix) {
    w.line = "@";
    for (const char* s = name; *s; ++s) {
      // A bare '@' would end the name early. '`' is 0x60, less 0x20 gives 0x40, which is '@'.
      if (*s == '@') w.line += "<*`>";
      else AppendEscaped(w.line, BYTE(*s));
    }
    w.line += '@';
    if (start >= text.size() && !ownAlignment) {
      // The prefix alone on its line ends an empty paragraph.
      w.End();
      return !w.failed;
    }
  } else if (start < text.size() && text[start] == '@' && !ownAlignment) {
    // The loop adds the text's own '@' after this one, so the paragraph starts with "@@" and does
    // not look like a style prefix. With an alignment the line starts with "<+" and needs no
    // doubling.
    w.line = "@";
  }
  if (ownAlignment) {
    w.line += "<+";
    // An alignment value of 2 gives 'A', so the line starts with <+A>.
    w.line += char('@' + alignment - 1);
    w.line += '>';
    if (start >= text.size()) w.End();
  }
  for (std::size_t i = start; i < text.size() && !w.failed;) {
    BYTE c = b[i];
    std::string item;
    WORD used = 1;
    bool multiLine = false;
    // Version 3 drops some toggles but still steps over both bytes. A toggle byte that ends the
    // text falls to the last branch and is written as a character.
    if (c == kToggleCode && i + 1 < text.size()) {
      used = 2;
      BYTE x = b[i + 1];
      if (!version3 || Version3Toggle(BYTE(x & 0x7F))) {
        item = (x & kToggleOff) ? "<-" : "<+";
        item += char(x & 0x7F);
        item += '>';
      }
    } else if (c == kFieldCode && i + 4 < text.size() && (b[i + 1] == 'F' || b[i + 1] == 'N')) {
      used = 5;
      multiLine = true;
    } else if (c == kFieldCode || c == kDataCode || c == kBracketOpen) {
      item = ObjectText(b, i, n, version3, &used);
    } else if (c == kBracketClose) {
      item = "<*<>";  // a stray closing byte
    } else {
      AppendText(item, c, version3);
    }
    if (multiLine) {
      BYTE letter = b[i + 1];
      WORD ref = GetWord(b + i + 3);
      if (version3) {
        i = WORD(i + used);
        continue;
      }
      // The opening "<:F" or "<:N" ends the current line, the object's paragraphs follow on lines
      // of their own, and the ">" from WriteTextChain closes it. The line must go out first,
      // because the chain writes to the same output through its own LineWriter.
      w.line += "<:";
      w.line += char(letter);
      RecordHandle head = kNoRecord;
      if (letter == 'F') {
        head = Rec<FootnoteEntry>(ref)->text;
      } else {
        w.line += std::to_string((unsigned long)Rec<NoteRecord>(ref)->date);
        head = Rec<NoteRecord>(ref)->text;
      }
      w.End();
      if (!WriteTextChain(head, stream, version3)) return FALSE;
      i = WORD(i + used);
      continue;
    }
    // Long objects are cut into lines as they go.
    for (char ch : item) {
      w.line += ch;
      // A line is ended at 502 bytes, 504 with its CR LF, even in the middle of an object.
      if (w.line.size() > 501) w.End();
    }
    i = WORD(i + used);
    // Lengths count written bytes, escapes included. A 66-byte line ending in a blank is cut after
    // that blank; one ending in a letter goes on to a later blank or to 257 bytes.
    bool blankEnd = !w.line.empty() && w.line.back() == ' ';
    if ((w.line.size() > 65 && blankEnd) || w.line.size() > 256) {
      // After a period, a second blank stays on the line.
      if (blankEnd && w.line.size() >= 2 && w.line[w.line.size() - 2] == '.' && i < text.size() &&
          b[i] == ' ') {
        w.line += ' ';
        ++i;
      }
      w.End();
    }
  }
  // The text "Hi" gives the line "Hi" and then an empty one; an empty paragraph without prefix or
  // alignment gives just the empty line.
  if (!w.line.empty()) w.End();
  if (openEnd) w.line = ">";
  w.End();  // the empty line (or the open end's ">") ends the paragraph
  if (w.failed) return FALSE;
  // The record was unlocked before writing, so it is locked anew. A clipboard copy keeps the
  // changed mark, as it writes nothing to the document's file.
  if (!FieldIo.FieldMemory && (p = LockParagraph(paragraph))) {
    p->flags &= BYTE(~kParaChanged);
    UnlockParagraph(paragraph, true);
  }
  return TRUE;
}

// The stream is closed on failure too, so the caller must not use or close it afterwards.
BOOL WriteBodyText(Stream* stream, bool version3) {
  std::string buffer;
  buffer.reserve(kWriteBufferBytes);
  BodyWrite.WriteBuffer = &buffer;
  BOOL ok = TRUE;
  // The walk runs with the main text as current stream; the caller's choice is put back even when
  // a paragraph failed.
  RecordHandle* saved = DocumentText.CurrentStream;
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord && ok; h = NextParagraph(h))
    ok = WriteParagraph(h, stream, 0, version3);
  DocumentText.CurrentStream = saved;
  BodyWrite.WriteBuffer = nullptr;
  // What is left in the buffer goes out before the close; after a failed paragraph it is dropped.
  if (ok && !buffer.empty() && WriteRaw(stream, buffer.data(), buffer.size()) < 0) ok = FALSE;
  if (CloseStream(stream) < 0) ok = FALSE;
  // Frame numbers hold for one body, so the next one starts at 0 again.
  Loader.AnchoredFrameTable.clear();
  return ok;
}

// Needs a memory transfer in force, which is why WriteRaw can be given a null stream below.
BOOL WriteParagraphText(RecordHandle paragraph, bool wrap) {
  if (!FieldIo.FieldMemory) return FALSE;
  ParagraphRecord* p = LockParagraph(paragraph);
  if (!p) return FALSE;
  BYTE* t = LockTextBlock(p);
  if (!t) {
    UnlockParagraph(paragraph, false);
    return FALSE;
  }
  WORD length = p->length ? p->length : 1;
  std::string text(reinterpret_cast<const char*>(t), length - 1);
  bool openEnd = p->state & kParaOpenEnd;
  UnlockTextBlock(p);
  UnlockParagraph(paragraph, false);
  // Characters only: codes as their display text, a page break as a form
  // feed; toggles, data codes and line breaks go.
  std::string plain;
  const BYTE* b = reinterpret_cast<const BYTE*>(text.data());
  WORD n = WORD(text.size() + 1);
  const std::size_t size = text.size();
  for (WORD i = 0; i < size;) {
    BYTE c = b[i];
    WORD used = 1;
    if (c == kFieldCode) {
      used = CodeLength(b, i, n);
      if (std::size_t(i) + 1 < size && b[i + 1] == 'p') {
        plain += '\f';
      } else if (std::size_t(i) + 4 < size) {
        // The characters are left in the shared CodeScan.CodeTextBuffer and their count is
        // returned, so they are copied before the next code is looked at.
        WORD shown = FieldCodeText(b + i + 1);
        plain.append(CodeScan.CodeTextBuffer, shown);
      }
    } else if (c == kBracketOpen) {
      WORD shown = BracketCodeText(b, i, n, &used);
      plain.append(CodeScan.CodeTextBuffer, shown);
    } else if (c == kToggleCode || c == kDataCode) {
      used = CodeLength(b, i, n);
    } else if (c != kLineBreak && c != kBracketClose) {
      plain += char(c);
    }
    // A code length of 0 counts as 1, or the loop would stand still.
    i = WORD(i + (used ? used : 1));
  }
  // Pieces cut after the first blank past 65 characters (with wrap) or
  // after 256, nothing between them.
  std::size_t start = 0;
  while (start < plain.size()) {
    std::size_t cut = std::min<std::size_t>(plain.size() - start, 256);
    if (wrap && plain.size() - start > 65) {
      std::size_t blank = plain.find(' ', start + 65);
      // With the first such blank 70 bytes past the start, the piece is 71 bytes and keeps the
      // blank. Without a blank, 300 bytes go out as 256 and 44.
      if (blank != std::string::npos && blank - start + 1 < cut) cut = blank - start + 1;
    }
    if (WriteRaw(nullptr, plain.data() + start, std::min<std::size_t>(cut, 486)) < 0) return FALSE;
    start += std::min<std::size_t>(cut, 486);
  }
  if (!openEnd && WriteRaw(nullptr, "\r\n", 2) < 0) return FALSE;
  return TRUE;
}
