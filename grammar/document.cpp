// The files of one check (input, output, backup, temporary, summary and
// printer), opening and finishing a document, its headers by format, and
// the text ring through which every byte passes from the reader to the
// output, with the marks and advice the checker inserts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dosfile.h"
#include "platform/dosio.h"
#include "platform/dospath.h"
#include "platform/tempfile.h"
#include "sntw.h"

TextRing Ring;
void reset_ring() { Ring = TextRing{}; }
CheckFilesState CheckFiles;
void reset_check_files() { CheckFiles = CheckFilesState{}; }

namespace {

int Format() { return Preferences.prefs.wp.format(); }

std::string Qualified(const std::string& name) {
  std::string full;
  return DosFullPath(name, full) == DOS_OK ? full : name;
}

bool SameName(const std::string& a, const std::string& b) {
  std::string x = Qualified(a), y = Qualified(b);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if ((x[i] | 0x20) != (y[i] | 0x20) && x[i] != y[i]) return false;
  return true;
}

// Another spelling, or a link, of the same file is the same file.
bool SameFile(const std::string& a, const std::string& b) { return SameName(a, b) || DosSameFile(a, b); }

std::string WithExtension(std::string name, std::string_view ext) {
  if (!set_extension(name, ext)) return {};
  return name;
}

void WriteByte(std::uint8_t b) {
  if (CheckFiles.output && DosFputc(b, CheckFiles.output) == DOS_EOF) fatal_error(load_message(5732));
}

void WriteBytes(const std::uint8_t* p, size_t n) {
  if (CheckFiles.output && n && DosFwrite(p, 1, n, CheckFiles.output) != n) fatal_error(load_message(5732));
}

// Header bytes go to the output as they are.
int CopyHeaderByte() {
  int c = read_raw_byte();
  if (c >= 0) WriteByte(std::uint8_t(c));
  return c;
}

bool CopyUntil(std::string_view marker) {
  size_t matched = 0;
  while (matched < marker.size()) {
    int c = CopyHeaderByte();
    if (c < 0) return false;
    if (std::uint8_t(c) == std::uint8_t(marker[matched]))
      ++matched;
    else
      matched = std::uint8_t(c) == std::uint8_t(marker[0]) ? 1 : 0;
  }
  return true;
}

std::uint32_t Long(const std::uint8_t* h, size_t at) {
  return std::uint32_t(h[at]) | std::uint32_t(h[at + 1]) << 8 | std::uint32_t(h[at + 2]) << 16 |
         std::uint32_t(h[at + 3]) << 24;
}

// The word family: the first two bytes give the kind, fields of the
// header the text's start and end; the header is not copied here.
bool ReadWordHeader(int format) {
  std::uint8_t h[128];
  std::fill(std::begin(h), std::end(h), std::uint8_t(0));
  if (DosFseek(CheckFiles.input, 0, 0) != 0) return false;
  size_t got = DosFread(h, 1, sizeof h, CheckFiles.input);
  int kind = 0;
  std::uint32_t start = 128, end = 0;
  bool hasFlags = false, flagsHighFirst = false;
  if (h[0] == 0x31 && h[1] == 0xBE) {
    kind = 353;
    end = Long(h, 14);
  } else if (h[0] == 0x9B && h[1] == 0xA5) {
    kind = 351;
    start = Long(h, 24);
    end = start + Long(h, 52);
    hasFlags = true;
  } else if (h[0] == 0xFE && (h[1] == 0x34 || h[1] == 0x37)) {
    kind = 352;
    bool first = h[1] == 0x34;
    start = Long(h, first ? 120 : 20);
    end = start + Long(h, first ? 14 : 36);
    hasFlags = flagsHighFirst = true;
  } else if (h[0] == 0x01 && h[1] == 0xFE && Preferences.prefs.classes[255] == '@') {
    kind = 350;
    start = Long(h, 34);
    end = Long(h, 38);
  }
  if (got < 2 || !(kind == format || (format == 350 && kind == 353))) {
    show_messages(5794, 5795);
    return false;
  }
  if (hasFlags) {
    int flags = flagsHighFirst ? (h[10] << 8 | h[11]) : (h[11] << 8 | h[10]);
    if (flags & 4) {
      show_messages(5788, 5789);
      return false;
    }
  }
  // The text lies within the file.
  std::int64_t size = DosFsize(CheckFiles.input);
  if (start > end || std::int64_t(end) > size || DosFseek(CheckFiles.input, LONG(start), 0) != 0) {
    show_message(load_message(5731));
    return false;
  }
  Ring.inputPosition = start;
  Ring.inputLimit = end;
  Ring.inputSize = std::max<std::int64_t>(1, end);
  return true;
}

bool ReadDocumentHeader() {
  int format = Format();
  if (format == 45) {
    if (!CopyUntil("\n[edoc]")) {
      show_message(load_message(5781));
      return false;
    }
    return true;
  }
  if (format == 30) {
    if (!CopyUntil("\x7F\x76\x7F")) {
      show_message(load_message(5725));
      return false;
    }
    return true;
  }
  if (format == 39) {
    std::uint8_t head[14];
    for (int i = 0; i < 14; ++i) {
      int c = CopyHeaderByte();
      if (c < 0) {
        show_message(load_message(5731));
        return false;
      }
      head[i] = std::uint8_t(c);
    }
    if (head[8] != 1 || head[9] != 10) {
      show_messages(5727, 5728);
      return false;
    }
    if (head[12] || head[13]) {
      show_messages(5729, 5730);
      return false;
    }
    std::int64_t offset = head[4] | head[5] << 8 | head[6] << 16 | std::int64_t(head[7]) << 24;
    for (std::int64_t i = 14; i < offset; ++i)
      if (CopyHeaderByte() < 0) {
        show_message(load_message(5731));
        return false;
      }
    return true;
  }
  if (format >= 350 && format <= 353) return ReadWordHeader(format);
  // The header length of the record, no more than the file holds.
  std::int64_t length = std::min<std::int64_t>(Preferences.prefs.wp.header_length(), Ring.inputSize);
  for (std::int64_t i = 0; i < length; ++i)
    if (CopyHeaderByte() < 0) {
      show_message(load_message(5731));
      return false;
    }
  return true;
}

// The output named, created only once nothing speaks against it.
int OpenOutput() {
  CheckFiles.backupMode = !Shell.outputNamed;
  if (CheckFiles.backupMode) {
    CheckFiles.backupName = WithExtension(CheckFiles.inputName, ".gbk");
    if (CheckFiles.backupName.empty() || SameFile(CheckFiles.backupName, CheckFiles.inputName)) {
      show_message(load_message(5715));
      return -2;
    }
    if (DosExists(CheckFiles.backupName) && tk_ask(load_message(5716).c_str(), false) != 0) return -3;
    CheckFiles.outputName = WithExtension(CheckFiles.inputName, ".$$g");
  } else {
    CheckFiles.outputName = Qualified(Shell.outputName);
  }
  if (CheckFiles.outputName.empty() || SameFile(CheckFiles.outputName, CheckFiles.inputName) ||
      (!CheckFiles.backupName.empty() && SameFile(CheckFiles.outputName, CheckFiles.backupName))) {
    show_message(load_message(5717));
    return -2;
  }
  if (DosExists(CheckFiles.outputName)) {
    // In backup mode the output's name is the checker's own, never one the
    // user gave: a file there is what a run that did not end left, and it
    // is replaced without a question.
    if (!CheckFiles.backupMode && tk_ask(fill_template(load_message(5718), CheckFiles.outputName).c_str(), false) != 0)
      return -2;
    if (DosDelete(CheckFiles.outputName) != DOS_OK) {
      show_message(load_message(5719));
      return -2;
    }
  }
  CheckFiles.output = DosFopen(CheckFiles.outputName, "wbx");
  if (!CheckFiles.output) {
    show_message(load_message(5719));
    return -2;
  }
  CheckFiles.outputCreated = true;
  // Every way out deletes an unfinished output, an exit from below too
  // (the display going away ends the process through exit).
  static const bool atExit = std::atexit([] { abandon_document(); }) == 0;
  (void)atExit;
  return 0;
}

void CloseFiles() {
  if (CheckFiles.input) DosFclose(CheckFiles.input);
  CheckFiles.input = nullptr;
  close_summary_outputs();
}

// The escapes a format needs for text the checker writes into it: each
// byte of the escape but the one standing for the character is hidden.
std::string EscapeFor(std::uint8_t c, int format) {
  if (format == 45) {
    char e[4] = {'<', 0, 0, '>'};
    if (c == '<') return "<<";
    if (c == '>') return ">>";
    if (c == '[') return "<[>";
    if (c >= 0x01 && c <= 0x1F && c != '\t') {
      e[1] = '*';
      e[2] = char(c + 0x20);
    } else if (c >= 0x80 && c <= 0xBF) {
      e[1] = '/';
      e[2] = char(c - 0x40);
    } else if (c >= 0xC0) {
      e[1] = '\\';
      e[2] = char(c - 0x80);
    } else {
      return std::string(1, char(c));
    }
    return std::string(e, 4);
  }
  if (format == 170) {
    if (c == '{' || c == '}' || c == '\\') return std::string("\\") + char(c);
    if (c >= 0x80) {
      static const char kHex[] = "0123456789abcdef";
      return std::string("\\'") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  return std::string(1, char(c));
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) { return SameFile(a, b); }

int ring_index(int k) { return (Ring.start + k) % kRingSize; }

int percent_read() {
  std::int64_t size = std::max<std::int64_t>(1, Ring.inputSize);
  std::int64_t p = Ring.inputPosition * 100 / size;
  return int(std::clamp<std::int64_t>(p, 0, 100));
}

bool check_document_file(const std::string& name, bool& writable) {
  DosFILE* f = DosFopen(name, "rb");
  if (!f) return false;
  DosFclose(f);
  WORD attributes = 0;
  writable = DosGetFileAttributes(name, &attributes) == DOS_OK && !(attributes & DOS_ATTR_READONLY);
  if (writable) {
    DosFILE* w = DosFopen(name, "r+b");
    writable = w != nullptr;
    if (w) DosFclose(w);
  }
  return true;
}

int open_document(bool write) {
  abandon_document();
  reset_check_files();
  CheckFiles.inputName = Qualified(Shell.inputName);
  CheckFiles.input = DosFopen(CheckFiles.inputName, "rb");
  if (!CheckFiles.input) return -1;
  int format = Format();
  if (format == 41 && write) {
    show_messages(5713, 5714);
    write = false;
  }
  if (format >= 350 && format <= 353 && write) {
    // Their output holds the text alone, which the converter builds back
    // into the document: without it nothing is written.
    show_message(load_message(5765));
    CloseFiles();
    return -2;
  }
  if (format > 200 && !(format >= 350 && format <= 353)) {
    // Formats that come through a converter: none is installed.
    show_message(load_message(5765));
    CloseFiles();
    return -2;
  }
  CheckFiles.writing = write;
  if (write) {
    int r = OpenOutput();
    if (r != 0) {
      CloseFiles();
      return r;
    }
  }
  reset_ring();
  reset_reader();
  Ring.inputSize = std::max<LONG>(1, DosFsize(CheckFiles.input));
  // Named only: the converters would create it.
  std::string dir = write ? CheckFiles.outputName : CheckFiles.inputName;
  size_t cut = dir.find_last_of("\\/:");
  dir.resize(cut == std::string::npos ? 0 : cut + 1);
  std::string temp = dir + "snXXXXXX";
  if (temp.size() > size_t(kNameMax) || !DosMktemp(temp.data())) fatal_error(load_message(5720));
  set_extension(temp, ".$g$");
  CheckFiles.tempName = temp;
  CheckFiles.open = true;
  if (!ReadDocumentHeader()) {
    abandon_document();
    return -3;
  }
  return 0;
}

void flush_ring(int n) {
  n = std::min(n, Ring.count);
  bool revision = Preferences.prefs.wp.revisionProtocol;
  // The bytes of a flush go out in one write.
  static std::array<std::uint8_t, 3 * kRingSize> out;
  size_t used = 0;
  int k = 0;
  while (k < n) {
    const RingCell& cell = Ring.cells[size_t(ring_index(k))];
    if (revision && CheckFiles.output && !(cell.flags & kSubstitute) && (cell.flags & (kDeleted | kInserted))) {
      std::uint8_t kind = cell.flags & kDeleted ? kDeleted : kInserted;
      int run = 0;
      std::uint8_t chars[127];
      while (k + run < n && run < 127) {
        const RingCell& c = Ring.cells[size_t(ring_index(k + run))];
        if ((c.flags & kSubstitute) || !(c.flags & kind) || (kind == kInserted && (c.flags & kDeleted))) break;
        chars[run++] = c.ch;
      }
      out[used++] = 254;
      out[used++] = std::uint8_t(kind == kDeleted ? -run : run);
      out[used++] = 254;
      if (kind == kInserted)
        for (int i = 0; i < run; ++i) out[used++] = chars[i];
      Ring.written += std::uint32_t(run);
      k += run;
      continue;
    }
    if (!(cell.flags & kSubstitute)) {
      if (revision && cell.ch == 254) {
        out[used++] = 254;
        out[used++] = 0;
        out[used++] = 254;
      } else {
        out[used++] = cell.ch;
      }
      ++Ring.written;
    }
    ++k;
  }
  WriteBytes(out.data(), used);
  Ring.start = ring_index(n);
  Ring.count -= n;
  Ring.flushedCells += n;
}

void append_cell(std::uint8_t flags, std::uint8_t ch) {
  if (Ring.count >= kRingSize) flush_ring(256);
  Ring.cells[size_t(ring_index(Ring.count))] = {flags, ch};
  ++Ring.count;
}

bool insert_cell(std::uint8_t ch, int position, bool hidden) {
  if (position < 0 || position > Ring.count) return false;
  if (Ring.count >= kRingSize) {
    // Only cells before the insertion point may go out.
    int n = std::min(256, position);
    if (n == 0) return false;
    flush_ring(n);
    position -= n;
  }
  for (int k = Ring.count; k > position; --k)
    Ring.cells[size_t(ring_index(k))] = Ring.cells[size_t(ring_index(k - 1))];
  Ring.cells[size_t(ring_index(position))] = {std::uint8_t(kInserted | (hidden ? kHidden : 0)), ch};
  ++Ring.count;
  return true;
}

bool insert_text(const std::string& text, int position) {
  int format = Format();
  for (unsigned char c : text) {
    std::string escape = EscapeFor(c, format);
    if (escape.size() == 1) {
      if (!insert_cell(c, position++, false)) return false;
      continue;
    }
    // The cells the reader makes of the escape: of two bytes, the
    // character after a hidden byte ("<<", "\{"); of more ("<[>",
    // "<\i>", "\'e9"), every byte hidden and the character as a
    // substitute after them, which is shown and never written. All joined.
    bool two = escape.size() == 2;
    for (size_t i = 0; i < escape.size(); ++i) {
      if (!insert_cell(std::uint8_t(escape[i]), position, !two || i == 0)) return false;
      Ring.cells[size_t(ring_index(position))].flags |= kJoined;
      ++position;
    }
    if (!two) {
      if (!insert_cell(c, position, false)) return false;
      Ring.cells[size_t(ring_index(position))].flags |= kJoined | kSubstitute;
      ++position;
    }
  }
  return true;
}

int text_cells(std::string_view text) {
  int format = Format(), cells = 0;
  for (unsigned char c : text) {
    size_t n = EscapeFor(c, format).size();
    cells += int(n > 2 ? n + 1 : n);
  }
  return cells;
}

void mark_problem(int position, std::string_view advice) {
  auto cellAt = [](int k) -> RingCell& { return Ring.cells[size_t(ring_index(k))]; };
  if (position < 0) position = Ring.count - 1 - Ring.pushedCount;
  if (position < 0 || position >= Ring.count) return;
  auto printable = [&](int k) {
    const RingCell& c = cellAt(k);
    return c.ch >= 32 && c.ch <= 126 && !(c.flags & (kHidden | kJoined));
  };
  // Never inside a code: a hidden or joined cell moves the mark as a
  // code byte does.
  if (!printable(position)) {
    int found = -1;
    if (position > 0 && printable(position - 1))
      found = position - 1;
    else if (position + 1 < Ring.count && printable(position + 1))
      found = position + 1;
    else
      for (int k = position - 1; k >= 0 && k >= position - 19; --k)
        if (printable(k)) {
          found = k;
          break;
        }
    if (found < 0) return;
    position = found;
  }
  const WordProcessorRecord& wp = Preferences.prefs.wp;
  std::uint8_t marking = Preferences.prefs.options[kOptMarkingChar];
  if (wp.markByReplacing && position > 0 && cellAt(position - 1).ch == ' ') {
    cellAt(position - 1).ch = marking;
    cellAt(position - 1).flags |= kInserted;
    return;
  }
  std::string block;
  int format = Format();
  bool codes = !(format == 27 || format == 39 || format >= 170);
  // The whole block goes in at once: a flush in the middle of it would
  // move the cells under the positions. Room is made before the mark;
  // with none to make, nothing is marked.
  int need = 1;
  if (Preferences.prefs.options[kOptIncludeAdvice]) {
    need = 2 * int(sizeof wp.codeStrings) + 16;
    need += text_cells(advice);
  }
  if (kRingSize - Ring.count < need) {
    int n = std::min(position, need - (kRingSize - Ring.count));
    if (n > 0) flush_ring(n);
    position -= n;
    if (kRingSize - Ring.count < need) return;
  }
  if (Preferences.prefs.options[kOptIncludeAdvice]) {
    // The code strings and the frame are the format's own bytes; only the
    // advice is escaped.
    std::string codeHead, head, tail, codeTail, rawHead, rawTail;
    if (codes) codeHead = codeTail = std::string(wp.first_code());
    head += '[';
    if (marking) head += char(marking);
    if (format == 170 || (format >= 201 && format <= 299)) head += '*';
    if (format >= 350 && format <= 353) rawHead = "\x1F";
    if (format == 39) rawHead = "\xC3\x0C\xC3";
    if (format == 39) rawTail = "\xC4\x0C\xC4";
    if (marking) tail += char(marking);
    tail += ']';
    // The code strings and the format's marker bytes are its own; the
    // frame and the advice are text, written in the format's escapes.
    auto raw = [&](const std::string& bytes, bool hidden) {
      for (unsigned char c : bytes)
        if (!insert_cell(c, position++, hidden)) return false;
      return true;
    };
    auto text = [&](const std::string& t) {
      int before = Ring.count;
      if (!insert_text(t, position)) return false;
      position += Ring.count - before;
      return true;
    };
    if (!raw(codeHead, false) || !text(head) || !raw(rawHead, format == 39) || !text(std::string(advice)) ||
        !raw(rawTail, true) || !text(tail) || !raw(codeTail, false))
      return;
  } else if (marking) {
    insert_cell(marking, position, false);
  }
}

bool prepare_context(int n) {
  bool wrote = false;
  if (kRingSize - Ring.count < n) {
    flush_ring(256);
    wrote = true;
  }
  // From cell 0 on.
  std::rotate(Ring.cells.begin(), Ring.cells.begin() + Ring.start, Ring.cells.begin() + kRingSize);
  Ring.start = 0;
  RingCell* c = Ring.cells.data();
  const int count = Ring.count;
  const CharacterClassTable& classes = Preferences.prefs.classes;
  const WordProcessorRecord& wp = Preferences.prefs.wp;
  for (int k = 0; k + 1 < count; ++k)
    if (classes[size_t(c[k].ch & wp.charMask)] == 13) c[k].flags |= kJoined;
  // The code strings, one after another, ended by an empty one.
  std::vector<std::string_view> codes;
  for (size_t at = 0; at < sizeof wp.codeStrings && wp.codeStrings[at];) {
    size_t len = strnlen(wp.codeStrings + at, sizeof wp.codeStrings - at);
    codes.emplace_back(wp.codeStrings + at, len);
    at += len + 1;
  }
  for (std::string_view code : codes) {
    int l = int(code.size());
    for (int k = 0; k < count; ++k) {
      if (c[k].ch != std::uint8_t(code.back())) continue;
      c[k].flags |= kLineEnd;
      for (int j = 1; j < l && k - j >= 0; ++j) c[k - j].flags |= kJoined;
      for (int j = l; j < 2 * l - 1 && k - j >= 0; ++j) c[k - j].flags |= kHidden;
    }
  }
  int lead = 0;
  while (lead < Ring.count && (c[lead].flags & (kHidden | kJoined))) ++lead;
  if (lead > 0) {
    flush_ring(lead);
    std::rotate(Ring.cells.begin(), Ring.cells.begin() + Ring.start, Ring.cells.begin() + kRingSize);
    Ring.start = 0;
    wrote = true;
  }
  auto park = [&] {
    Ring.cells[size_t(--Ring.parking)] = c[--Ring.count];
  };
  while (Ring.count > 0 && (c[Ring.count - 1].flags & kHidden) && Ring.parking > Ring.count) park();
  if (Ring.count >= 3 && Ring.parking > Ring.count) {
    std::uint8_t last = c[Ring.count - 1].ch, before = c[Ring.count - 2].ch;
    bool word = last >= 33 && last <= 126 && before < 33;
    bool code = !codes.empty() && last == std::uint8_t(codes.front().front()) && wp.codeStrings[1];
    if (word || code) {
      park();
      while (Ring.count > 0 && (c[Ring.count - 1].flags & kHidden) && Ring.parking > Ring.count) park();
    }
  }
  return wrote;
}

void give_back_parked() {
  if (Ring.start != 0) fatal_error(load_message(5724));
  while (Ring.parking < kRingSize) {
    RingCell cell = Ring.cells[size_t(Ring.parking++)];
    Ring.cells[size_t(Ring.count++)] = cell;
  }
}

int next_checked_char() {
  if (Ring.pushedCount > 0) return Ring.pushed[size_t(--Ring.pushedCount)];
  return read_text_char();
}

void push_back_char(int c) {
  if (Ring.pushedCount >= int(Ring.pushed.size())) fatal_error(load_message(5723));
  Ring.pushed[size_t(Ring.pushedCount++)] = c;
}

void read_through_document() {
  while (CheckFiles.open && next_checked_char() >= 0) {
  }
}

namespace {

// Words joined into lines shorter than 70 columns, the first after its
// label, the others under it.
std::string Wrapped(std::string_view label, const std::vector<std::string>& words) {
  std::string out(label), line(label);
  std::string indent(label.size(), ' ');
  bool first = true;
  for (const std::string& w : words) {
    if (!first && line.size() + 1 + w.size() >= 70) {
      out += "\n" + indent;
      line = indent;
      first = true;
    }
    if (!first) {
      out += ' ';
      line += ' ';
    }
    out += w;
    line += w;
    first = false;
  }
  return out + "\n";
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = text.find(' ', start);
    words.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    at = end == std::string_view::npos ? text.size() : end;
  }
  return words;
}

// The text before the current position, from about its sixth blank: codes
// and other bytes that do not print are one blank.
std::string ContextBefore() {
  int position = Ring.count - 1 - Ring.pushedCount;
  int from = position, blanks = 0;
  while (from > 0 && blanks < 6) {
    --from;
    if (Ring.cells[size_t(ring_index(from))].ch == ' ') ++blanks;
  }
  std::string text;
  for (int k = from; k <= position && k >= 0; ++k) {
    const RingCell& c = Ring.cells[size_t(ring_index(k))];
    bool shown = !(c.flags & kHidden) && c.ch > 32 && c.ch <= 126;
    char ch = shown ? char(c.ch) : ' ';
    if (ch == ' ' && (text.empty() || text.back() == ' ')) continue;
    text += ch;
  }
  if (text.size() > 67) text.erase(0, text.size() - 67);
  return text;
}

void Report(DosFILE* f, const std::string& text) {
  if (f && DosFputs(text.c_str(), f) == DOS_EOF) fatal_error(load_message(5732));
}

}  // namespace

void write_error_report(std::span<const std::string> tokens, std::string_view className, std::string_view advice) {
  const std::uint8_t* o = Preferences.prefs.options;
  DosFILE* summary = o[kOptErrorsToSummary] ? CheckFiles.summary : nullptr;
  DosFILE* printer = o[kOptPrintErrors] ? CheckFiles.printer : nullptr;
  if (!summary && !printer) return;
  std::string text = std::string(68, '=') + "\n\n";
  if (tokens.empty())
    text += "Check:    " + ContextBefore() + "\n";
  else
    text += Wrapped("Check:    ", std::vector<std::string>(tokens.begin(), tokens.end()));
  text += "\nRule Class: " + std::string(className) + "\n\n";
  text += Wrapped("Advice:   ", Words(advice)) + "\n";
  Report(summary, text);
  Report(printer, text);
}

bool open_summary_outputs() {
  const std::uint8_t* o = Preferences.prefs.options;
  bool ok = true;
  if ((o[kOptStatisticsSummary] || o[kOptErrorsToSummary]) && !CheckFiles.summary) {
    std::string name = WithExtension(CheckFiles.writing ? CheckFiles.outputName : CheckFiles.inputName, ".sum");
    if (CheckFiles.backupMode) name = WithExtension(CheckFiles.inputName, ".sum");
    // The summary never takes the place of the document, its output or
    // its backup.
    bool clash = name.empty() || SameFile(name, CheckFiles.inputName) ||
                 (!CheckFiles.outputName.empty() && SameFile(name, CheckFiles.outputName)) ||
                 (!CheckFiles.backupName.empty() && SameFile(name, CheckFiles.backupName));
    CheckFiles.summary = clash ? nullptr : DosFopen(name, "w");
    if (!CheckFiles.summary) {
      show_messages(5707, 5708);
      ok = false;
    } else {
      CheckFiles.summaryName = name;
    }
  }
  if (o[kOptPrintErrors] && !CheckFiles.printer) {
    show_messages(5709, 5710);
    CheckFiles.printer = DosFopen("PRN", "w");
    if (!CheckFiles.printer) {
      show_messages(5711, 5712);
      ok = false;
    }
  }
  return ok;
}

void close_summary_outputs() {
  if (CheckFiles.summary) DosFclose(CheckFiles.summary);
  if (CheckFiles.printer) DosFclose(CheckFiles.printer);
  CheckFiles.summary = CheckFiles.printer = nullptr;
}

namespace {

void PadTo128() {
  while (CheckFiles.output && DosFtell(CheckFiles.output) % 128 != 0) WriteByte(26);
}

// The input's ^Z bytes after the text are passed over; the first other
// byte is kept for the copy.
int SkipCtrlZ() {
  int c;
  while ((c = take_rest_byte()) == 26) {
  }
  return c;
}

}  // namespace

void copy_document_tail() {
  int format = Format();
  int pending = -1;  // a byte taken from the input and not yet written
  if (Ring.endState == 26) {
    // The byte that ended the text, whichever the table gave the class.
    WriteByte(Ring.endByte);
    if (format == 33) {
      int c = take_rest_byte();
      if (c == 26) {
        for (; c >= 0; c = take_rest_byte()) {
          WriteByte(std::uint8_t(c));
          if (c == '\n') break;
        }
        PadTo128();
        pending = SkipCtrlZ();
        if (Ring.inputPosition % 128 == 2) WriteByte(26);
      } else {
        pending = c;
      }
    } else if (format == 19 || format == 29) {
      PadTo128();
      pending = SkipCtrlZ();
      if (format == 29 && Ring.lengthFieldOffset >= 0 && CheckFiles.output) {
        DosFflush(CheckFiles.output);
        LONG length = DosFtell(CheckFiles.output);
        std::uint8_t field[4] = {std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16),
                                 std::uint8_t(length >> 24)};
        if (DosFseek(CheckFiles.output, LONG(Ring.lengthFieldOffset), 0) != 0) fatal_error(load_message(5732));
        WriteBytes(field, 4);
        if (DosFseek(CheckFiles.output, 0, 2) != 0) fatal_error(load_message(5732));
        WriteByte(26);
      }
    }
  }
  if (pending >= 0) WriteByte(std::uint8_t(pending));
  for (int c; (c = take_rest_byte()) >= 0;) WriteByte(std::uint8_t(c));
}

int finish_document() {
  if (!CheckFiles.open) return -1;
  if (!CheckFiles.output) {
    CloseFiles();
    CheckFiles.open = false;
    CheckFiles.finished = true;
    return 0;
  }
  flush_ring(Ring.count);
  copy_document_tail();
  CloseFiles();
  int closed = DosFclose(CheckFiles.output);
  CheckFiles.output = nullptr;
  if (closed != 0) {
    // A short output never replaces the document.
    fatal_error(load_message(5732));
  }
  dosio::KeepPermissions(CheckFiles.inputName, CheckFiles.outputName);
  CheckFiles.open = false;
  CheckFiles.finished = true;
  if (CheckFiles.backupMode) {
    if (DosExists(CheckFiles.backupName)) DosDelete(CheckFiles.backupName);
    if (DosRename(CheckFiles.inputName, CheckFiles.backupName) != DOS_OK) {
      show_message(fill_template(load_message(5701), CheckFiles.inputName, CheckFiles.backupName),
                   fill_template(load_message(5702), CheckFiles.outputName));
      end_checker(0);
    }
    if (DosRename(CheckFiles.outputName, CheckFiles.inputName) != DOS_OK) {
      // The document goes back under its own name before anything is said.
      bool restored = DosRename(CheckFiles.backupName, CheckFiles.inputName) == DOS_OK;
      show_message(fill_template(load_message(5701), CheckFiles.outputName, CheckFiles.inputName),
                   fill_template(load_message(restored ? 5703 : 5702), restored ? CheckFiles.inputName : CheckFiles.outputName));
      end_checker(0);
    }
  }
  CheckFiles.outputCreated = false;
  return 0;
}

void abandon_document() {
  if (!CheckFiles.open && !CheckFiles.input && !CheckFiles.output) return;
  CloseFiles();
  if (CheckFiles.output) DosFclose(CheckFiles.output);
  CheckFiles.output = nullptr;
  if (CheckFiles.outputCreated && !CheckFiles.finished) DosDelete(CheckFiles.outputName);
  CheckFiles.outputCreated = false;
  CheckFiles.open = false;
}

namespace {

// A character the reader gave and the cells it came from.
struct Unit {
  int ch;
  std::int64_t first, end;  // absolute cell numbers, end exclusive
};

bool Matches(const std::vector<Unit>& units, size_t at, std::string_view pattern, int wildcard) {
  if (at + pattern.size() > units.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i)
    if (int(i) != wildcard && units[at + i].ch != std::uint8_t(pattern[i])) return false;
  return true;
}

// Takes cells [first, end) out of the ring, or marks them deleted under
// the revision protocol.
void DropCells(std::int64_t first, std::int64_t end) {
  std::int64_t from = first - Ring.flushedCells, to = end - Ring.flushedCells;
  if (from < 0 || to > Ring.count || from >= to) return;
  if (Preferences.prefs.wp.revisionProtocol) {
    for (std::int64_t k = from; k < to; ++k) {
      RingCell& c = Ring.cells[size_t(ring_index(int(k)))];
      if (!(c.flags & kSubstitute)) c.flags = std::uint8_t((c.flags & ~kInserted) | kDeleted);
    }
    return;
  }
  int n = int(to - from);
  for (int k = int(from); k + n < Ring.count; ++k)
    Ring.cells[size_t(ring_index(k))] = Ring.cells[size_t(ring_index(k + n))];
  Ring.count -= n;
  Ring.flushedCells += n;  // the cells after them keep their numbers
}

}  // namespace

void remove_advice() {
  const WordProcessorRecord& wp = Preferences.prefs.wp;
  int format = Format();
  std::string mark(1, char(Preferences.prefs.options[kOptMarkingChar]));
  if (!mark[0]) mark.clear();
  bool group = format == 27 || format == 39 || format >= 170;
  std::string code = group ? std::string() : std::string(wp.first_code().substr(0, 9));
  std::string start = code + "[" + mark, finish = mark + "]" + code;
  int wildcard = -1;
  if (group) {
    if (format >= 350 && format <= 353) start += '\x1F';
    else if (format == 170 || (format >= 201 && format <= 299)) start += '*';
    else if (format == 39) start += '\xC3';
    else {
      start += '?';
      wildcard = int(start.size()) - 1;
    }
  }
  // A candidate longer than the longest block the checker writes is text.
  const size_t longest = 2 * code.size() + 4 + 254;
  std::vector<Unit> units;
  bool inBlock = false;
  for (;;) {
    std::int64_t before = Ring.flushedCells + Ring.count;
    int c = read_text_char();
    if (c < 0) break;
    units.push_back({c, before, Ring.flushedCells + Ring.count});
    if (!inBlock) {
      if (units.size() > start.size()) units.erase(units.begin());
      inBlock = Matches(units, 0, start, wildcard);
      continue;
    }
    if (units.size() >= start.size() + finish.size() &&
        Matches(units, units.size() - finish.size(), finish, -1)) {
      DropCells(units.front().first, units.back().end);
      units.clear();
      inBlock = false;
    } else if (units.size() > longest) {
      units.clear();
      inBlock = false;
    }
  }
}
