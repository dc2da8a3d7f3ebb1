// The files of one check (input, output, backup, temporary, summary and
// printer), opening and finishing a document, its headers by format, and
// the text ring through which every byte passes from the reader to the
// output, with the marks and advice the checker inserts.
#include <algorithm>
#include <cstring>

#include "platform/dosfile.h"
#include "platform/dosio.h"
#include "platform/dospath.h"
#include "platform/tempfile.h"
#include "sntw.h"

TextRing g_ring;
DocumentState g_doc;

namespace {

int Format() { return g_prefs.prefs.wp.format(); }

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
  if (g_doc.output && DosFputc(b, g_doc.output) == DOS_EOF) fatal_error(load_message(5732));
}

void WriteBytes(const std::uint8_t* p, size_t n) {
  if (g_doc.output && n && DosFwrite(p, 1, n, g_doc.output) != n) fatal_error(load_message(5732));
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
  if (format >= 350 && format <= 353) {
    // The word family's header reader comes with its converter.
    show_messages(5794, 5795);
    return false;
  }
  // The header length of the record, no more than the file holds.
  std::int64_t length = std::min<std::int64_t>(g_prefs.prefs.wp.header_length(), g_ring.inputSize);
  for (std::int64_t i = 0; i < length; ++i)
    if (CopyHeaderByte() < 0) {
      show_message(load_message(5731));
      return false;
    }
  return true;
}

// The output named, created only once nothing speaks against it.
int OpenOutput() {
  g_doc.backupMode = !g_shell.outputNamed;
  if (g_doc.backupMode) {
    g_doc.backupName = WithExtension(g_doc.inputName, ".gbk");
    if (g_doc.backupName.empty() || SameFile(g_doc.backupName, g_doc.inputName)) {
      show_message(load_message(5715));
      return -2;
    }
    if (DosExists(g_doc.backupName) && tk_ask(load_message(5716).c_str(), false) != 0) return -3;
    g_doc.outputName = WithExtension(g_doc.inputName, ".$$g");
  } else {
    g_doc.outputName = Qualified(g_shell.outputName);
  }
  if (g_doc.outputName.empty() || SameFile(g_doc.outputName, g_doc.inputName) ||
      (!g_doc.backupName.empty() && SameFile(g_doc.outputName, g_doc.backupName))) {
    show_message(load_message(5717));
    return -2;
  }
  if (DosExists(g_doc.outputName)) {
    if (tk_ask(fill_template(load_message(5718), g_doc.outputName).c_str(), false) != 0) return -2;
    if (DosDelete(g_doc.outputName) != DOS_OK) {
      show_message(load_message(5719));
      return -2;
    }
  }
  g_doc.output = DosFopen(g_doc.outputName, "wbx");
  if (!g_doc.output) {
    show_message(load_message(5719));
    return -2;
  }
  g_doc.outputCreated = true;
  return 0;
}

void CloseFiles() {
  if (g_doc.input) DosFclose(g_doc.input);
  g_doc.input = nullptr;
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

int ring_index(int k) { return (g_ring.start + k) % kRingSize; }

int percent_read() {
  std::int64_t size = std::max<std::int64_t>(1, g_ring.inputSize);
  std::int64_t p = g_ring.inputPosition * 100 / size;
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
  g_doc.reset();
  g_doc.inputName = Qualified(g_shell.inputName);
  g_doc.input = DosFopen(g_doc.inputName, "rb");
  if (!g_doc.input) return -1;
  int format = Format();
  if (format == 41 && write) {
    show_messages(5713, 5714);
    write = false;
  }
  if (format > 200 && !(format >= 350 && format <= 353)) {
    // Formats that come through a converter: none is installed.
    show_message(load_message(5765));
    CloseFiles();
    return -2;
  }
  g_doc.writing = write;
  if (write) {
    int r = OpenOutput();
    if (r != 0) {
      CloseFiles();
      return r;
    }
  }
  g_ring.reset();
  reset_reader();
  g_ring.inputSize = std::max<LONG>(1, DosFsize(g_doc.input));
  // Named only: the converters would create it.
  std::string dir = write ? g_doc.outputName : g_doc.inputName;
  size_t cut = dir.find_last_of("\\/:");
  dir.resize(cut == std::string::npos ? 0 : cut + 1);
  std::string temp = dir + "snXXXXXX";
  if (temp.size() > size_t(kNameMax) || !DosMktemp(temp.data())) fatal_error(load_message(5720));
  set_extension(temp, ".$g$");
  g_doc.tempName = temp;
  g_doc.open = true;
  if (!ReadDocumentHeader()) {
    abandon_document();
    return -3;
  }
  return 0;
}

void flush_ring(int n) {
  n = std::min(n, g_ring.count);
  bool revision = g_prefs.prefs.wp.revisionProtocol;
  int k = 0;
  while (k < n) {
    const RingCell& cell = g_ring.cells[size_t(ring_index(k))];
    if (revision && g_doc.output && !(cell.flags & kSubstitute) && (cell.flags & (kDeleted | kInserted))) {
      std::uint8_t kind = cell.flags & kDeleted ? kDeleted : kInserted;
      int run = 0;
      std::uint8_t chars[127];
      while (k + run < n && run < 127) {
        const RingCell& c = g_ring.cells[size_t(ring_index(k + run))];
        if ((c.flags & kSubstitute) || !(c.flags & kind) || (kind == kInserted && (c.flags & kDeleted))) break;
        chars[run++] = c.ch;
      }
      std::uint8_t frame[3] = {254, std::uint8_t(kind == kDeleted ? -run : run), 254};
      WriteBytes(frame, 3);
      if (kind == kInserted) WriteBytes(chars, size_t(run));
      g_ring.written += std::uint32_t(run);
      k += run;
      continue;
    }
    if (!(cell.flags & kSubstitute)) {
      if (revision && cell.ch == 254) {
        const std::uint8_t escaped[3] = {254, 0, 254};
        WriteBytes(escaped, 3);
      } else {
        WriteByte(cell.ch);
      }
      ++g_ring.written;
    }
    ++k;
  }
  g_ring.start = ring_index(n);
  g_ring.count -= n;
}

void append_cell(std::uint8_t flags, std::uint8_t ch) {
  if (g_ring.count >= kRingSize) flush_ring(256);
  g_ring.cells[size_t(ring_index(g_ring.count))] = {flags, ch};
  ++g_ring.count;
}

bool insert_cell(std::uint8_t ch, int position, bool hidden) {
  if (position < 0 || position > g_ring.count) return false;
  if (g_ring.count >= kRingSize) {
    // Only cells before the insertion point may go out.
    int n = std::min(256, position);
    if (n == 0) return false;
    flush_ring(n);
    position -= n;
  }
  for (int k = g_ring.count; k > position; --k)
    g_ring.cells[size_t(ring_index(k))] = g_ring.cells[size_t(ring_index(k - 1))];
  g_ring.cells[size_t(ring_index(position))] = {std::uint8_t(kInserted | (hidden ? kHidden : 0)), ch};
  ++g_ring.count;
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
    // Every byte of the escape hidden and joined but the character it
    // stands for, which the checker sees.
    size_t shown = escape.size() == 2 ? 1 : 2;
    if (format == 170) shown = escape.size() == 2 ? 1 : 3;
    for (size_t i = 0; i < escape.size(); ++i) {
      if (!insert_cell(std::uint8_t(escape[i]), position, i != shown)) return false;
      g_ring.cells[size_t(ring_index(position))].flags |= kJoined;
      ++position;
    }
  }
  return true;
}

void mark_problem(int position, std::string_view advice) {
  auto cellAt = [](int k) -> RingCell& { return g_ring.cells[size_t(ring_index(k))]; };
  if (position < 0) position = g_ring.count - 1 - g_ring.pushedCount;
  if (position < 0 || position >= g_ring.count) return;
  auto printable = [&](int k) {
    const RingCell& c = cellAt(k);
    return c.ch >= 32 && c.ch <= 126 && !(c.flags & (kHidden | kJoined));
  };
  if (!(cellAt(position).ch >= 32 && cellAt(position).ch <= 126)) {
    int found = -1;
    if (position > 0 && printable(position - 1))
      found = position - 1;
    else if (position + 1 < g_ring.count && printable(position + 1))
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
  const WordProcessorRecord& wp = g_prefs.prefs.wp;
  std::uint8_t marking = g_prefs.prefs.options[kOptMarkingChar];
  if (wp.markByReplacing && position > 0 && cellAt(position - 1).ch == ' ') {
    cellAt(position - 1).ch = marking;
    cellAt(position - 1).flags |= kInserted;
    return;
  }
  std::string block;
  int format = Format();
  bool codes = !(format == 27 || format == 39 || format >= 170);
  if (g_prefs.prefs.options[kOptIncludeAdvice]) {
    // The code strings and the frame are the format's own bytes; only the
    // advice is escaped.
    std::string head, tail;
    if (codes) head = std::string(wp.first_code());
    head += '[';
    if (marking) head += char(marking);
    if (format == 170 || (format >= 201 && format <= 299)) head += '*';
    if (format >= 350 && format <= 353) head += char(31);
    if (format == 39) head += "\xC3\x0C\xC3";
    if (format == 39) tail += "\xC4\x0C\xC4";
    if (marking) tail += char(marking);
    tail += ']';
    if (codes) tail += std::string(wp.first_code());
    for (unsigned char c : head)
      if (!insert_cell(c, position++, false)) return;
    size_t before = size_t(g_ring.count);
    if (!insert_text(std::string(advice), position)) return;
    position += int(size_t(g_ring.count) - before);
    for (unsigned char c : tail)
      if (!insert_cell(c, position++, false)) return;
  } else if (marking) {
    insert_cell(marking, position, false);
  }
}

int next_checked_char() {
  if (g_ring.pushedCount > 0) return g_ring.pushed[size_t(--g_ring.pushedCount)];
  return read_text_char();
}

void push_back_char(int c) {
  if (g_ring.pushedCount >= int(g_ring.pushed.size())) fatal_error(load_message(5723));
  g_ring.pushed[size_t(g_ring.pushedCount++)] = c;
}

void read_through_document() {
  while (g_doc.open && next_checked_char() >= 0) {
  }
}

bool open_summary_outputs() {
  const std::uint8_t* o = g_prefs.prefs.options;
  bool ok = true;
  if ((o[kOptStatisticsSummary] || o[kOptErrorsToSummary]) && !g_doc.summary) {
    std::string name = WithExtension(g_doc.writing ? g_doc.outputName : g_doc.inputName, ".sum");
    if (g_doc.backupMode) name = WithExtension(g_doc.inputName, ".sum");
    // The summary never takes the place of the document, its output or
    // its backup.
    bool clash = name.empty() || SameFile(name, g_doc.inputName) ||
                 (!g_doc.outputName.empty() && SameFile(name, g_doc.outputName)) ||
                 (!g_doc.backupName.empty() && SameFile(name, g_doc.backupName));
    g_doc.summary = clash ? nullptr : DosFopen(name, "w");
    if (!g_doc.summary) {
      show_messages(5707, 5708);
      ok = false;
    } else {
      g_doc.summaryName = name;
    }
  }
  if (o[kOptPrintErrors] && !g_doc.printer) {
    show_messages(5709, 5710);
    g_doc.printer = DosFopen("PRN", "w");
    if (!g_doc.printer) {
      show_messages(5711, 5712);
      ok = false;
    }
  }
  return ok;
}

void close_summary_outputs() {
  if (g_doc.summary) DosFclose(g_doc.summary);
  if (g_doc.printer) DosFclose(g_doc.printer);
  g_doc.summary = g_doc.printer = nullptr;
}

int finish_document() {
  if (!g_doc.open) return -1;
  if (!g_doc.output) {
    CloseFiles();
    g_doc.open = false;
    g_doc.finished = true;
    return 0;
  }
  flush_ring(g_ring.count);
  // The tail after the text: a ^Z that ended it, then every byte left.
  if (g_ring.endState == 26) WriteByte(26);
  for (int c; (c = take_rest_byte()) >= 0;) WriteByte(std::uint8_t(c));
  CloseFiles();
  int closed = DosFclose(g_doc.output);
  g_doc.output = nullptr;
  if (closed != 0) {
    // A short output never replaces the document.
    fatal_error(load_message(5732));
  }
  dosio::KeepPermissions(g_doc.inputName, g_doc.outputName);
  g_doc.open = false;
  g_doc.finished = true;
  if (g_doc.backupMode) {
    if (DosExists(g_doc.backupName)) DosDelete(g_doc.backupName);
    if (DosRename(g_doc.inputName, g_doc.backupName) != DOS_OK) {
      show_message(fill_template(load_message(5701), g_doc.inputName, g_doc.backupName),
                   fill_template(load_message(5702), g_doc.outputName));
      end_checker(0);
    }
    if (DosRename(g_doc.outputName, g_doc.inputName) != DOS_OK) {
      // The document goes back under its own name before anything is said.
      bool restored = DosRename(g_doc.backupName, g_doc.inputName) == DOS_OK;
      show_message(fill_template(load_message(5701), g_doc.outputName, g_doc.inputName),
                   fill_template(load_message(restored ? 5703 : 5702), restored ? g_doc.inputName : g_doc.outputName));
      end_checker(0);
    }
  }
  g_doc.outputCreated = false;
  return 0;
}

void abandon_document() {
  if (!g_doc.open && !g_doc.input && !g_doc.output) return;
  CloseFiles();
  if (g_doc.output) DosFclose(g_doc.output);
  g_doc.output = nullptr;
  if (g_doc.outputCreated && !g_doc.finished) DosDelete(g_doc.outputName);
  g_doc.outputCreated = false;
  g_doc.open = false;
}
