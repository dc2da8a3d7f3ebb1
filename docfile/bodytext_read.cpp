// Reading the body text form into paragraphs.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/links.h"
#include "engine/ddelinks.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "platform/atoms.h"
#include "services/messages.h"

namespace {

constexpr int kBodyLineBytes = 512;
struct BodyReadState {
  bool EndPending = false;
  // Depth of footnote and note text being read: objects of those kinds met
  // inside it are read and thrown away.
  int NoteDepth = 0;
};
BodyReadState BodyRead{};

// Bytes an escape "<*x>" must not produce: the text end and code bytes.
bool ForgesCode(BYTE b) {
  return b == 0 || b == kToggleCode || b == kFieldCode || b == kDataCode || b == kBracketOpen ||
         b == kBracketClose;
}

void PutWord(std::string& out, WORD w) {
  out += char(w & 0xFF);
  out += char(w >> 8);
}

struct LineReader {
  Stream* stream;
  std::string line;  // current line without its end
  std::size_t at = 0;
  bool eof = false;

  // The next raw line; false at the end of the input.
  bool Next() {
    char buffer[kBodyLineBytes];
    while (true) {
      int n = ReadRawLine(stream, buffer, sizeof buffer);
      if (n == 0) {
        eof = true;
        line.clear();
        at = 0;
        return false;
      }
      bool whole = buffer[n - 1] == '\n';
      while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) --n;
      // The end of a line longer than the buffer is no empty line.
      if (partial && n == 0 && whole) {
        partial = false;
        continue;
      }
      partial = !whole;
      line.assign(buffer, std::size_t(n));
      at = 0;
      return true;
    }
  }
  bool partial = false;
  // Makes n more bytes available from at, taking following lines; false
  // when the paragraph or the input ends first.
  bool Need(std::size_t n) {
    while (line.size() - at < n) {
      std::string rest = line.substr(at);
      if (!Next()) return false;
      if (line.empty()) {
        line = rest;  // the empty line ended the paragraph
        at = 0;
        endedByEmpty = true;
        return false;
      }
      line = rest + line;
    }
    return true;
  }
  bool endedByEmpty = false;
};

struct Decoder {
  LineReader& in;
  std::string text;
  bool special = false;
  bool clean = false;
  bool failed = false;   // memory or an unreadable object
  bool stopped = false;  // the paragraph ended inside an object
  bool openEnd = false;  // a clipboard piece ended by ">": no paragraph end
  BYTE alignment = 0;
};

// Contents of an object up to its '>' with the string escapes undone.
// False when the object is cut short or holds a bad escape.
bool ReadObjectContents(Decoder& d, std::string& out) {
  LineReader& in = d.in;
  while (true) {
    if (!in.Need(1)) {
      d.stopped = true;
      return false;
    }
    BYTE c = BYTE(in.line[in.at]);
    if (c == '>') {
      ++in.at;
      return true;
    }
    if (c != '<') {
      if (!ForgesCode(c)) out += char(c);
      ++in.at;
      continue;
    }
    if (!in.Need(2)) {
      d.stopped = true;
      return false;
    }
    BYTE kind = BYTE(in.line[in.at + 1]);
    if (kind == '<') {
      out += '<';
      in.at += 2;
      continue;
    }
    if (kind == '[') {
      if (!in.Need(3)) {
        d.stopped = true;
        return false;
      }
      out += '[';
      in.at += 3;
      continue;
    }
    if (kind != '*' && kind != '/' && kind != '\\') {
      ShowResMessage(App.FrameWindow, kMsgCannotOpenFile, kMbIconInformation, 1014);
      d.failed = true;
      return false;
    }
    if (!in.Need(4)) {
      d.stopped = true;
      return false;
    }
    BYTE x = BYTE(in.line[in.at + 2]);
    BYTE v = kind == '*' ? BYTE(x - 0x20) : kind == '/' ? BYTE(x + 0x40) : BYTE(x + 0x80);
    if (!ForgesCode(v)) out += char(v);
    in.at += 4;
  }
}

// Paragraphs of a multi-line object up to its line ">", as a chain.
// keep false: read and thrown away.
bool ReadNestedText(Decoder& d, RecordHandle* head, bool keep) {
  ++BodyRead.NoteDepth;
  RecordHandle first = kNoRecord, last = kNoRecord;
  bool ok = true;
  while (true) {
    RecordHandle p = ReadParagraph(d.in.stream);
    if (p == kEndOfText) break;
    if (p == kReadFailed) {
      ok = false;
      break;
    }
    if (!keep) {
      FreeParagraph(p);
      continue;
    }
    if (last == kNoRecord) {
      first = p;
    } else {
      ParagraphRecord* r = LockParagraph(last);
      r->next = p;
      UnlockParagraph(last, true);
    }
    last = p;
  }
  --BodyRead.NoteDepth;
  BodyRead.EndPending = false;
  if (!ok || !keep) {
    FreeParagraphChain(first);
    first = kNoRecord;
  }
  *head = first;
  // The paragraph goes on on the line after ">".
  d.in.line.clear();
  d.in.at = 0;
  return ok;
}

void PutField(std::string& out, BYTE letter, BYTE b2, WORD w) {
  out += char(kFieldCode);
  out += char(letter);
  out += char(b2);
  PutWord(out, w);
}

bool ParseRuler(const std::string& s, std::string& data) {
  std::vector<WORD> values;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = s.find(',', i);
    if (j == std::string::npos) j = s.size();
    values.push_back(WORD(ParseFieldNumber(s.substr(i, j - i).c_str())));
    i = j + 1;
  }
  if (values.empty()) return true;
  // Column count 1..8, each column's tab count at most 255 and matching
  // the values given.
  WORD columns = values[0];
  if (columns < 1 || columns > 8) return false;
  std::size_t k = 1;
  for (WORD c = 0; c < columns; ++c) {
    if (k >= values.size() || values[k] > 255) return false;
    k += 1 + std::size_t(values[k]) * 2;
  }
  if (k != values.size()) return false;
  for (WORD v : values) PutWord(data, v);
  return true;
}

// The object after "<:". False when reading must stop.
bool DecodeObject(Decoder& d) {
  LineReader& in = d.in;
  if (!in.Need(1)) {
    d.stopped = true;
    return true;
  }
  BYTE letter = BYTE(in.line[in.at++]);
  std::string& out = d.text;
  if (letter == 'F' || letter == 'N' || letter == 'H' || letter == 'h') {
    DWORD date = DWORD(std::time(nullptr));
    if (letter == 'N') {
      std::string rest = in.line.substr(in.at);
      if (!rest.empty()) date = ParseFieldNumber(rest.c_str());
    }
    bool keep = (letter == 'F' || letter == 'N') && BodyRead.NoteDepth == 0;
    RecordHandle head = kNoRecord;
    if (!ReadNestedText(d, &head, keep)) {
      d.failed = true;
      return false;
    }
    if (!keep) return true;
    if (FieldIo.FieldMemory && FieldIo.KeepPastedNotes) {
      HLOCAL record = letter == 'F' ? NearAlloc(sizeof(FootnoteEntry)) : NearAlloc(sizeof(NoteRecord));
      if (!record) {
        FreeParagraphChain(head);
        d.failed = true;
        return false;
      }
      if (letter == 'F')
        *Rec<FootnoteEntry>(record) = FootnoteEntry{head, 0};
      else
        *Rec<NoteRecord>(record) = NoteRecord{head, date, 0};
      PutField(out, letter, 0, WORD(record));
      d.special = true;
      return true;
    }
    if (FieldIo.FieldMemory) {
      FreeParagraphChain(head);
      return true;
    }
    if (letter == 'F') {
      WORD number = AppendFootnote(head);
      HLOCAL entry = Document.FootnoteList;
      for (WORD i = 1; entry && i < number; ++i) entry = Rec<FootnoteEntry>(entry)->next;
      if (!number || !entry) {
        FreeParagraphChain(head);
        d.failed = true;
        return false;
      }
      PutField(out, 'F', 0, WORD(entry));
      if (Residency.BodyLoading) ResolveFootnotePageEntries(number, head, Loader.PageEntryCursor);
    } else {
      HLOCAL note = AppendNote(head, date);
      if (!note) {
        FreeParagraphChain(head);
        d.failed = true;
        return false;
      }
      PutField(out, 'N', 0, WORD(note));
    }
    d.special = true;
    return true;
  }
  std::string contents;
  if (!ReadObjectContents(d, contents)) return !d.failed;
  switch (letter) {
    case 'A':
    case 't': {
      DWORD n = ParseFieldNumber(contents.c_str());
      if (n < Loader.AnchoredFrameTable.size() && Loader.AnchoredFrameTable[n]) {
        PutField(out, 'A', 0, WORD(Loader.AnchoredFrameTable[n]));
        // A frame has one anchor: a second code naming it is dropped, or
        // deleting both would free the frame twice.
        Loader.AnchoredFrameTable[n] = 0;
        d.special = true;
      }
      return true;
    }
    case 'D':
    case 'r':
      out += char(kFieldCode);
      out += char(letter);
      out += contents.empty() ? 'A' : contents[0];
      out += "  ";
      return true;
    case 'O':
      out += char(kFieldCode);
      out += 'O';
      out += contents.size() > 0 ? contents[0] : '-';
      out += contents.size() > 1 ? contents[1] : ' ';
      out += char(0);
      d.clean = true;
      return true;
    case 'S':
      if (!contents.empty() && contents[0] == '+') {
        std::string v = contents.substr(1);
        WORD value;
        if (v.size() == 2 && !(v[0] == '-' || (v[0] >= '0' && v[0] <= '9')))
          value = WORD(BYTE(v[0]) | (BYTE(v[1]) << 8));
        else
          value = WORD(ParseFieldNumber(v.c_str()));
        PutField(out, 'S', '+', value);
      } else {
        out += char(kFieldCode);
        out += "S-  ";
      }
      d.clean = true;
      return true;
    case 'e':
      // A start mark names its link; the closing mark has none.
      PutField(out, 'e', 0, contents.empty() ? 0 : AddLinkWithNames(kDdeTextLink, 0, SplitLinkMark(contents)));
      d.special = true;
      return true;
    case 'p': {
      BYTE flags = contents.empty() ? 0 : BYTE(contents[0]);
      HLOCAL layout = 0;
      if (flags & 0x80) {
        flags &= 0x7F;
        std::string name = contents.substr(1);
        for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
          if (name == Rec<PageLayout>(l)->name) layout = l;
      }
      PutField(out, 'p', flags, WORD(layout));
      d.special = true;
      return true;
    }
    case 'R': {
      std::string data;
      if (!ParseRuler(contents, data)) return true;  // a malformed ruler is dropped
      out += char(kDataCode);
      out += 'R';
      PutWord(out, WORD(data.size()));
      out += data;
      d.special = true;
      return true;
    }
    case 'P': {
      int commas = 0;
      for (char c : contents) commas += c == ',';
      if (commas < 2 && !contents.empty()) {
        std::string fixed(1, contents[0]);
        // A start of 1 is no start of its own (0, "not set").
        WORD start = Document.StartingPageNumber == 1 ? 0 : Document.StartingPageNumber;
        fixed += "0," + std::to_string(start) + ",";
        fixed += contents.substr(1);
        contents = fixed;
      }
      break;
    }
    case 'f':
      d.clean = true;
      break;
    case 'M':
    case '?':
      break;
    default:
      // A code byte for a letter would forge a code inside the bracket.
      if (ForgesCode(letter)) return true;
      contents.insert(contents.begin(), char(letter));
      letter = '?';
      break;
  }
  out += char(kBracketOpen);
  out += char(letter);
  out += contents;
  out += char(kBracketClose);
  return true;
}

// Decodes the rest of the current line and the lines after it up to the
// empty line that ends the paragraph.
void DecodeText(Decoder& d) {
  LineReader& in = d.in;
  std::string& out = d.text;
  while (true) {
    if (in.at >= in.line.size()) {
      if (in.endedByEmpty) return;
      if (!in.Next()) return;
      if (in.line.empty()) return;
      if (FieldIo.FieldMemory && in.line == ">") {
        d.openEnd = true;
        return;
      }
    }
    BYTE c = BYTE(in.line[in.at]);
    if (c == '>') {
      ++in.at;
      if (in.at < in.line.size() && in.line[in.at] == '>') ++in.at;
      out += '>';
      continue;
    }
    // Raw code bytes in a line are no text either.
    if (c != '<') {
      if (!ForgesCode(c)) out += char(c);
      ++in.at;
      continue;
    }
    if (!in.Need(2)) return;
    BYTE kind = BYTE(in.line[in.at + 1]);
    if (kind == '<') {
      out += '<';
      in.at += 2;
      continue;
    }
    if (kind == ':') {
      in.at += 2;
      if (!DecodeObject(d) || d.stopped) return;
      continue;
    }
    if (kind == '[') {
      if (!in.Need(3)) return;
      out += '[';
      in.at += 3;
      continue;
    }
    if (kind == '*' || kind == '/' || kind == '\\' || kind == '+' || kind == '-') {
      if (!in.Need(4)) return;
      BYTE x = BYTE(in.line[in.at + 2]);
      in.at += 4;
      if (kind == '*') {
        BYTE v = BYTE(x - 0x20);
        if (!ForgesCode(v)) out += char(v);
      } else if (kind == '/') {
        out += char(BYTE(x + 0x40));
      } else if (kind == '\\') {
        out += char(BYTE(x + 0x80));
      } else if (kind == '+' && x >= '@' && x <= 'C') {
        d.alignment = BYTE(x - '@' + 1);
        d.clean = true;
      } else if (AttributeMaskBit(BYTE(x & 0x7F))) {
        out += char(kToggleCode);
        out += char(kind == '-' ? (x | kToggleOff) : (x & 0x7F));
        d.clean = true;
      }
      continue;
    }
    // '<' followed by any other byte: both dropped.
    in.at += 2;
  }
}

// Clean-up of the codes that change the attribute state (toggles, 'O'
// and 'S' field codes, 'f' font codes), run by run; a run ends at a
// character, a tab or a visible code. Within a run a repeated switch-on
// drops the earlier one; a switch-off drops the switch-on before it in the
// run, and itself unless the attribute was on before the run; a switch-on
// at the very end after some text is dropped.
void CleanAttributeCodes(std::string& t) {
  struct Item {
    std::string bytes;
    int key;  // -1 for an invisible code that passes through
    bool on;
  };
  std::string out;
  std::vector<Item> run;
  std::vector<bool> on(512, false), before(512, false);
  auto flush = [&] {
    for (Item& i : run) out += i.bytes;
    run.clear();
  };
  const std::size_t size = t.size();
  for (std::size_t i = 0; i < size;) {
    BYTE c = BYTE(t[i]);
    std::size_t n = 1;
    int key = -1;
    bool switchOn = false;
    bool visible = true;
    if (c == kToggleCode && i + 1 < size) {
      n = 2;
      key = BYTE(t[i + 1]) & 0x7F;
      switchOn = !(BYTE(t[i + 1]) & kToggleOff);
      visible = false;
    } else if (c == kFieldCode && i + 4 < size) {
      n = 5;
      BYTE letter = BYTE(t[i + 1]);
      if (letter == 'O' || letter == 'S') {
        key = 256 + letter;
        switchOn = t[i + 2] == '+';
      }
      visible = letter == 'D' || letter == 'F' || letter == 'p' || letter == 'r';
    } else if (c == kDataCode && i + 3 < size) {
      n = std::min<std::size_t>(size - i, 4 + (BYTE(t[i + 2]) | (BYTE(t[i + 3]) << 8)));
      visible = false;
    } else if (c == kBracketOpen && i + 1 < size) {
      n = std::max<WORD>(1, BracketCodeLength(reinterpret_cast<const BYTE*>(t.data()), WORD(i), WORD(size + 1)));
      n = std::min(n, size - i);
      BYTE letter = BYTE(t[i + 1]);
      if (letter == 'f') {
        key = 256 + 'f';
        switchOn = n > 3;
      }
      visible = letter == 'M' || letter == 'P';
    }
    std::string bytes = t.substr(i, n);
    i += n;
    if (visible) {
      flush();
      out += bytes;
      before = on;
      continue;
    }
    if (key < 0) {
      run.push_back({bytes, -1, false});
      continue;
    }
    if (run.empty()) before = on;
    std::size_t earlier = run.size();
    for (std::size_t k = 0; k < run.size(); ++k)
      if (run[k].key == key) earlier = k;
    bool dropSelf = false;
    if (earlier < run.size() && run[earlier].on) {
      run.erase(run.begin() + std::ptrdiff_t(earlier));
      if (!switchOn && !before[std::size_t(key)]) dropSelf = true;
    }
    on[std::size_t(key)] = switchOn;
    if (!dropSelf) run.push_back({bytes, key, switchOn});
  }
  // A switch-on as the last thing, after a caret stop.
  while (!out.empty() && !run.empty() && run.back().key >= 0 && run.back().on) run.pop_back();
  flush();
  t = out;
}

}  // namespace

void ResetParagraphReader() {
  BodyRead.EndPending = false;
  BodyRead.NoteDepth = 0;
}

RecordHandle ReadParagraph(Stream* stream) {
  if (BodyRead.EndPending) {
    BodyRead.EndPending = false;
    return kEndOfText;
  }
  LineReader in;
  in.stream = stream;
  if (!in.Next()) return kEndOfText;
  if (in.line == ">") return kEndOfText;
  Decoder d{in, {}};
  WORD style = 0;
  BYTE styleFlags = 0;
  bool ended = false;
  if (in.line.size() >= 1 && in.line[0] == '@' && !(in.line.size() >= 2 && in.line[1] == '@')) {
    std::size_t close = in.line.find('@', 1);
    std::string raw = in.line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    char name[14];
    UnescapeInto(raw, name, sizeof name);
    // An empty name cannot be written back as a prefix: the default style.
    HLOCAL found = name[0] ? FindStyle(name) : DefaultStyle();
    if (found || !name[0]) {
      style = WORD(found);
    } else {
      style = AddAtom(name);
      styleFlags = kParaStyleAtom;
    }
    in.at = close == std::string::npos ? in.line.size() : close + 1;
    ended = in.at >= in.line.size();
  } else {
    style = WORD(DefaultStyle());
    if (in.line.size() >= 2 && in.line[0] == '@') in.at = 1;
  }
  if (!ended && !in.line.empty()) DecodeText(d);
  if (in.eof) BodyRead.EndPending = true;
  if (d.failed) {
    if (styleFlags) DeleteAtom(ATOM(style));
    return kReadFailed;
  }
  if (d.clean) CleanAttributeCodes(d.text);
  if (d.text.size() >= kMaxParagraphLength) d.text.resize(kMaxParagraphLength - 1);
  WORD length = WORD(d.text.size() + 1);
  RecordHandle h = NewParagraph(length);
  if (h == kNoRecord) {
    if (styleFlags) DeleteAtom(ATOM(style));
    return kReadFailed;
  }
  ParagraphRecord* p = LockParagraph(h);
  p->state |= kParaPinned;
  if (!SetParagraphLength(p, length)) {
    p->state &= BYTE(~kParaPinned);
    UnlockParagraph(h, true);
    FreeParagraph(h);
    return kReadFailed;
  }
  BYTE* t = LockTextBlock(p);
  if (!t) {
    p->state &= BYTE(~kParaPinned);
    UnlockParagraph(h, true);
    FreeParagraph(h);
    return kReadFailed;
  }
  std::memcpy(t, d.text.data(), d.text.size());
  t[d.text.size()] = 0;
  UnlockTextBlock(p);
  p->style = style;
  p->flags = BYTE((p->flags & ~(kParaChanged | kParaStyleAtom | kParaSpecialCodes)) | styleFlags |
                  (d.special ? kParaSpecialCodes : 0));
  p->state = BYTE((p->state & ~(kParaPinned | kParaAlignMask | kParaOpenEnd)) |
                  ((d.alignment & (kParaAlignMask >> kParaAlignShift)) << kParaAlignShift) |
                  (d.openEnd ? kParaOpenEnd : 0));
  p->next = kNoRecord;
  UnlockParagraph(h, true);
  if (d.stopped && !in.endedByEmpty && in.eof) BodyRead.EndPending = true;
  return h;
}

BOOL ReadFrameText(Stream* stream, RecordHandle* head) {
  RecordHandle first = kNoRecord, last = kNoRecord;
  while (true) {
    RecordHandle p = ReadParagraph(stream);
    if (p == kEndOfText) break;
    if (p == kReadFailed) {
      *head = first;
      return FALSE;
    }
    if (last == kNoRecord) {
      first = p;
    } else {
      ParagraphRecord* r = LockParagraph(last);
      r->next = p;
      UnlockParagraph(last, true);
    }
    last = p;
  }
  BodyRead.EndPending = false;
  *head = first;
  return TRUE;
}

bool IsTextEmpty(RecordHandle head) {
  if (head == kNoRecord) return true;
  ParagraphRecord* p = LockParagraph(head);
  if (!p) return true;
  bool empty = p->next == kNoRecord && p->length <= 1;
  UnlockParagraph(head, false);
  return empty;
}
