// The document reader: each byte of the document becomes a cell of the
// text ring, text or hidden code, by the class the word processor's table
// gives it; codes that stand for something the checker must see add a
// substitute cell that is never written.
#include <algorithm>
#include <array>
#include <cstring>

#include "sntw.h"

namespace {

// What the reader remembers between calls. Bytes in pushed come back last in, first out, ahead of
// the file. lineEnds starts at 2 so that an '@' as the first byte already counts as standing at a
// paragraph's start.
struct ReaderState {
  std::array<int, 20> pushed{};
  int pushedCount = 0;
  std::uint8_t last = 0;   // the last character appended
  int lineEnds = 2;        // line ends in a row just before; the body starts a paragraph
};
ReaderState Reader;

const WordProcessorRecord& Wp() { return Preferences.prefs.wp; }
int Format() { return Wp().format(); }
// The byte is masked for the lookup only; the cell still gets the byte as it was read.
int ClassOf(int b) { return Preferences.prefs.classes[size_t(b & Wp().charMask)]; }

// Every cell the reader makes passes here. A substitute is no byte of the document, so it leaves
// last and lineEnds alone. Hidden bytes do count. '\r' neither adds nor resets, so "\r\n\r\n"
// makes two line ends.
void Append(std::uint8_t flags, int b) {
  auto c = std::uint8_t(b);
  append_cell(flags, c);
  if (flags & kSubstitute) return;
  Reader.last = c;
  if (c == '\n')
    ++Reader.lineEnds;
  else if (c != '\r')
    Reader.lineEnds = 0;
}
void Text(int b) { Append(0, b); }
// A text cell that is also the character the checker gets.
int TextChar(int b) {
  Text(b);
  return b;
}
void Hidden(int b) { Append(kHidden, b); }

// The substitute and the n cells before it are joined.
int Substitute(int x, int n, std::uint8_t extra = 0) {
  Append(std::uint8_t(kSubstitute | extra), x);
  // An n of 0 still joins the substitute itself. The limit keeps the walk on cells the ring still
  // holds, since a flush during a long code may have sent its first cells out.
  n = std::min(n + 1, Ring.count);
  for (int k = 0; k < n; ++k) Ring.cells[size_t(ring_index(Ring.count - 1 - k))].flags |= kJoined;
  return x;
}

// A character of class 9 for codes that part words: the blank if it has that class, else the
// lowest byte that has it, else the blank after all.
int Separator() {
  const CharacterClassTable& t = Preferences.prefs.classes;
  if (t[' '] == 9) return ' ';
  for (int b = 0; b < 256; ++b)
    if (t[size_t(b)] == 9) return b;
  return ' ';
}

// The lowest byte of class 7, or 0 when the table has none.
int ParagraphMark() {
  const CharacterClassTable& t = Preferences.prefs.classes;
  for (int b = 0; b < 256; ++b)
    if (t[size_t(b)] == 7) return b;
  return 0;
}

// Hidden bytes up to and including one that test says ends the run.
template <typename End>
void HideUntil(End end) {
  // The byte that ends the run is hidden before it is tested, so it belongs to the code. The end
  // of the input ends the run as well.
  for (int b; (b = read_raw_byte()) >= 0;) {
    Hidden(b);
    if (end(b)) return;
  }
}

// Lengths often come from the document itself, so the end of the input simply stops the count, and
// zero or less hides nothing.
void HideCount(long n) {
  for (long i = 0; i < n; ++i) {
    int b = read_raw_byte();
    if (b < 0) return;
    Hidden(b);
  }
}

// Low byte first, both bytes hidden: 0x34 0x12 gives 0x1234. Input that ends early gives 0, or the
// low byte alone.
int Word16() {
  int lo = read_raw_byte();
  if (lo < 0) return 0;
  Hidden(lo);
  int hi = read_raw_byte();
  if (hi < 0) return lo;
  Hidden(hi);
  return lo | hi << 8;
}

// ---- The native format ------------------------------------------------------

// Inside a code the escapes are units: only other angle brackets count.
void HideNativeCode() {
  // The caller has already hidden the opening '<', so one level is open. In "<a<b>c>" the inner
  // '<' makes it 2, the first '>' 1 and the last 0.
  int depth = 1;
  while (depth > 0) {
    int b = read_raw_byte();
    if (b < 0) return;
    Hidden(b);
    if (b == '>') {
      int n = read_raw_byte();
      if (n == '>') {
        Hidden(n);
        continue;
      }
      // The byte after a closing bracket may be text, so it goes back to be read again.
      if (n >= 0) push_back_byte(n);
      --depth;
    } else if (b == '<') {
      int n = read_raw_byte();
      if (n < 0) return;
      Hidden(n);
      if (n == '<') continue;
      if (n == '*' || n == '/' || n == '\\' || n == '[') {
        // "<*x>", "</x>", "<\x>", "<[>": the x and the closing byte.
        if (n != '[') {
          int x = read_raw_byte();
          if (x < 0) return;
          Hidden(x);
        }
        int close = read_raw_byte();
        if (close < 0) return;
        Hidden(close);
        if (close != '>') depth += close == '<' ? 1 : 0;
        continue;
      }
      ++depth;
      // "<>" opens and closes at once, so the level just added is taken off again.
      if (n == '>') --depth;
    }
  }
}

// Reads what follows a '<'. Escapes give the checker one character, the reverse of what EscapeFor
// writes; every other code is hidden to its matching '>' and gives -2.
int NativeAngle() {
  Hidden('<');
  int n = read_raw_byte();
  if (n < 0) return -2;
  if (n == '<') {
    // Of "<<" the second bracket is the visible text cell, so it needs no substitute.
    Append(kJoined, n);
    return n;
  }
  if (n == '\\' || n == '/' || n == '*') {
    Hidden(n);
    int x = read_raw_byte();
    if (x < 0) return -2;
    Hidden(x);
    int close = read_raw_byte();
    if (close < 0) return -2;
    // With no '>' in this place it is an ordinary code. The byte goes back first because it may
    // itself be a bracket that HideNativeCode has to count.
    if (close != '>') {
      push_back_byte(close);
      HideNativeCode();
      return -2;
    }
    Hidden(close);
    // "<\i>" is 105 + 128 = 233, or 0xE9.
    if (n == '\\') return Substitute((x + 128) & 0xFF, 3);
    if (n == '/') {
      // "</`>" is 96 + 64 = 160, which the checker gets as a separator.
      int c = (x + 0x40) & 0xFF;
      return c == 160 ? Substitute(Separator(), 3) : Substitute(c, 3);
    }
    // "<*x>" stands for x less 32: '*' (42) gives 10 and '7' (55) gives 23. Other values stay
    // hidden and give no character.
    int control = (x - 0x20) & 0xFF;
    if (control == 10) return Substitute(Separator(), 3);  // a line break
    if (control == 23) {                                   // an optional hyphen: the word goes on
      // The four cells of the code are joined and nothing is returned, so the checker gets the
      // letters on both sides as neighbours.
      for (int k = 0; k < 4; ++k) Ring.cells[size_t(ring_index(Ring.count - 1 - k))].flags |= kJoined;
    }
    return -2;
  }
  if (n == '[') {
    Hidden(n);
    int close = read_raw_byte();
    if (close == '>') {
      Hidden(close);
      return Substitute('[', 2);
    }
    if (close >= 0) push_back_byte(close);
    HideNativeCode();
    return -2;
  }
  Hidden(n);
  if (n != '>') HideNativeCode();
  return -2;
}

// A style name "@name@" at a paragraph's start, on its line; "@@" is "@".
int NativeAt() {
  // lineEnds below 2 means there was no empty line just before, so the '@' is plain text.
  if (Reader.lineEnds < 2) {
    Text('@');
    return '@';
  }
  int n = read_raw_byte();
  if (n == '@') {
    Hidden('@');
    Append(kJoined, n);
    return n;
  }
  // At most 19 bytes are read ahead, which fits the 20 places of pushed, so all of them can be
  // given back.
  std::array<int, 19> ahead{};
  int count = 0;
  if (n >= 0) ahead[size_t(count++)] = n;
  bool closed = n == '@';
  // A line end stops the search: a name has to close on the line where it began.
  while (!closed && count > 0 && ahead[size_t(count - 1)] != '\n' && ahead[size_t(count - 1)] != '\r' &&
         count < int(ahead.size())) {
    int b = read_raw_byte();
    if (b < 0) break;
    ahead[size_t(count++)] = b;
    closed = b == '@';
  }
  if (closed) {
    // Hiding the name also sets lineEnds to 0, so a further '@' on the same line is text.
    Hidden('@');
    for (int i = 0; i < count; ++i) Hidden(ahead[size_t(i)]);
    return -2;
  }
  // Given back last byte first, because the store is last in, first out; they are then read in
  // their old order.
  for (int i = count - 1; i >= 0; --i) push_back_byte(ahead[size_t(i)]);
  Text('@');
  return '@';
}

int Native(int b) {
  switch (b) {
    case '\r': {
      // After a blank, the '\r' and its '\n' are hidden and the checker gets the '\n'. Otherwise
      // the '\r' is a text cell the checker is not given, and the next byte is read on its own.
      if (Reader.last != ' ') {
        Text(b);
        return -2;
      }
      Hidden(b);
      int n = read_raw_byte();
      if (n == '\n') {
        Hidden(n);
        return n;
      }
      if (n >= 0) push_back_byte(n);
      return -2;
    }
    case '<': return NativeAngle();
    case '>': {
      int n = read_raw_byte();
      if (n == '>') {
        Hidden(b);
        Append(kJoined, n);
        return n;
      }
      Hidden(b);
      if (n >= 0) Text(n);
      return -2;
    }
    case '@': return NativeAt();
    default: Text(b); return b;
  }
}

// ---- RTF --------------------------------------------------------------------------

// Hidden to the end of the group; escapes and \binN data are not braces.
void HideRtfGroup(int depth) {
  // depth is the number of groups still open, so a caller that passes 0 hides nothing.
  while (depth > 0) {
    int b = read_raw_byte();
    if (b < 0) return;
    Hidden(b);
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      --depth;
    } else if (b == '\\') {
      int n = read_raw_byte();
      if (n < 0) return;
      Hidden(n);
      // The byte after a backslash is taken together with it, so "\{" and "\}" never reach the
      // brace count. Only a 'b' can begin \bin.
      if (n != 'b') continue;
      // \binN: N raw bytes follow.
      char word[4] = {'b', 0, 0, 0};
      int i = 1, c;
      while (i < 3 && (c = read_raw_byte()) >= 0) {
        Hidden(c);
        word[i++] = char(c);
        if (c < 'a' || c > 'z') break;
      }
      if (std::strncmp(word, "bin", 3) != 0) continue;
      long count = 0;
      while ((c = read_raw_byte()) >= '0' && c <= '9') {
        Hidden(c);
        // The cap keeps a long row of digits from overflowing.
        count = std::min(count * 10 + (c - '0'), 100'000'000L);
      }
      if (c >= 0) {
        // One blank after the number belongs to the control word and not to the data. In "\bin3
        // a}b}" the three bytes are "a}b", and only the last brace closes the group. Any other
        // byte goes back as the first of the data.
        if (c == ' ')
          Hidden(c);
        else
          push_back_byte(c);
      }
      HideCount(count);
    }
  }
}

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Rtf has hidden the backslash already. The word ends as a destination whose whole group is
// hidden, as a substitute for the checker, or as a hidden code with its parameter. After the
// letters, d holds the next byte, which is not yet in the ring.
int RtfControlWord(int first) {
  char word[10] = {};
  int length = 0, cells = 2;  // the backslash and the first letter
  word[length++] = char(first);
  Hidden(first);
  int d;
  while ((d = read_raw_byte()) >= 0 && IsLetter(d)) {
    Hidden(d);
    ++cells;
    // Only nine letters are kept for comparing, but cells counts them all, because joining needs
    // the true length.
    if (length < 9) word[length++] = char(d);
  }
  std::string_view w(word, size_t(length));
  static constexpr const char* kDestinations[] = {"stylesheet", "fonttbl", "colortbl", "pict",    "footnote",
                                                  "annotation", "header",  "headerl",  "headerf", "footerl",
                                                  "footerr",    "footerf", "footer",   "info"};
  if (!IsDigit(d)) {
    for (const char* dest : kDestinations) {
      size_t n = std::strlen(dest);
      // Nine letters at most are compared, so "stylesheet" is found from "styleshee". A word that
      // merely begins with a listed name matches too, which is how "headerr" is caught by
      // "header".
      if (w.size() >= std::min<size_t>(n, 9) && std::strncmp(word, dest, std::min<size_t>(n, 9)) == 0) {
        if (d < 0) return -2;
        Hidden(d);
        // One level for the group the word stands in, changed by the byte just read: "{\info}"
        // gives 0 and ends there, "{\fonttbl{" gives 2.
        int depth = 1 + (d == '{') - (d == '}');
        HideRtfGroup(depth);
        return -2;
      }
    }
  }
  // Deals with the byte after the word. A backslash begins the next control and goes back;
  // anything else is hidden, and counted only when the substitute comes after it and must be
  // joined across it.
  auto delimiter = [&](bool beforeSubstitute) {
    if (d < 0) return;
    if (d == '\\') {
      push_back_byte(d);
    } else {
      Hidden(d);
      if (beforeSubstitute) ++cells;
    }
  };
  // The substitute goes in before the delimiter, right behind the word: "\tab" is 4 cells.
  if (w == "tab" || ((w == "cell" || w == "row") && d == ' ')) {
    int s = Substitute(Separator(), cells);
    delimiter(false);
    return s;
  }
  // Here the delimiter goes in first and is joined as well: "\par " is 5 cells.
  if (w == "par" || w == "sect") {
    delimiter(true);
    return Substitute(ParagraphMark(), cells);
  }
  long parameter = 0;
  bool hasParameter = false;
  // A minus is hidden but its sign is not kept, and without a digit after it there is no
  // parameter.
  if (d == '-' || IsDigit(d)) {
    Hidden(d);
    if (IsDigit(d)) {
      parameter = d - '0';
      hasParameter = true;
    }
    while ((d = read_raw_byte()) >= 0 && IsDigit(d)) {
      Hidden(d);
      parameter = std::min(parameter * 10 + (d - '0'), 100'000'000L);
      hasParameter = true;
    }
  }
  delimiter(false);
  // The counted bytes begin after the delimiter, so this has to follow the call above.
  if (w == "bin" && hasParameter) HideCount(parameter);
  return -2;
}

int Rtf(int b) {
  if (b == '{' || b == '}') {
    Hidden(b);
    return -2;
  }
  if (b != '\\') {
    return TextChar(b);
  }
  Hidden(b);
  int n = read_raw_byte();
  if (n < 0) return -2;
  if (n == '\\' || n == '{' || n == '}' || n == ':') {
    Append(kJoined, n);
    return n;
  }
  if (IsLetter(n)) return RtfControlWord(n);
  switch (n) {
    // The group that "\*" stands in is hidden to its closing brace.
    case '*':
      Hidden(n);
      HideRtfGroup(1);
      return -2;
    case '~': Hidden(n); return Substitute(Separator(), 2);
    case '_': Hidden(n); return Substitute('-', 2);
    // No character is returned for the hyphen itself: the next byte is joined on and returned, so
    // the word goes on. A backslash goes back to be read as its own control.
    case '-': {
      Hidden(n);
      int c = read_raw_byte();
      if (c < 0) return -2;
      if (c == '\\') {
        push_back_byte(c);
        return -2;
      }
      Append(kJoined, c);
      return c;
    }
    case '\r':
    case '\n': Hidden(n); return Substitute(ParagraphMark(), 2);
    case '\'': {
      Hidden(n);
      int h1 = read_raw_byte();
      if (h1 < 0) return -2;
      Hidden(h1);
      int h2 = read_raw_byte();
      if (h2 < 0) return -2;
      Hidden(h2);
      // "\'d2" is 13 * 16 + 2 = 210 and gives a plain double quote. The result is used only once
      // both digits have proved to be hexadecimal.
      int v = HexValue(h1) * 16 + HexValue(h2);
      if (HexValue(h1) < 0 || HexValue(h2) < 0) return -2;
      if (v == 0xD2 || v == 0xD3) return Substitute('"', 4);
      if (v == 0xD4 || v == 0xD5) return Substitute('\'', 4);
      return -2;
    }
    default: Hidden(n); return -2;
  }
}

// ---- Other formats ---------------------------------------------------------------------

int FormatCode(int b) {
  switch (Format()) {
    case 7:
      if (b == '\\') {
        Hidden(b);
        int n = read_raw_byte();
        if (n < 0) return -2;
        if (n == '<' || n == '>' || n == '=') {
          Hidden(n);
          return -2;
        }
        return TextChar(n);
      }
      // In format 7 a byte other than the backslash is treated as in format 351.
      [[fallthrough]];
    case 351: {
      if (b != '\r') break;
      Hidden(b);
      int n = read_raw_byte();
      if (n < 0) return -2;
      // A '\r' followed by byte 7 parts words; with any other byte after it, that byte is the text
      // and the '\r' stays hidden.
      if (n == 7) {
        Hidden(n);
        return Substitute(Separator(), 0);
      }
      Append(n == '\n' ? kLineEnd : 0, n);
      return n;
    }
    case 27:
      Hidden(b);
      return b >= 169 && b <= 172 ? Substitute('-', 1) : Substitute(Separator(), 1);
    case 31:
      Hidden(b);
      HideCount(2);
      return -2;
    case 41: {
      Hidden(b);
      std::array<int, 19> got{};
      int count = 0;
      for (int c; count < 19 && (c = read_raw_byte()) >= 0;) {
        Hidden(c);
        if (c == 0) {
          // A zero right after the code byte ends the text. Otherwise up to 19 bytes are collected
          // as far as the next zero, and one sequence alone gives the checker a '\r'.
          if (count == 0) {
            Ring.endState = 1;
            return -1;
          }
          break;
        }
        got[size_t(count++)] = c;
      }
      if (count == 4 && got[0] == 0x81 && got[1] == 0x01 && got[2] == 'A' && got[3] == 0x81)
        return Substitute('\r', count + 1);
      return -2;
    }
    case 311:
    case 312:
      Hidden(b);
      HideCount(1);
      return -2;
    default: break;
  }
  return TextChar(b);
}

int AttributePair(int b) {
  int f = Format();
  if (f == 8 || f == 16 || f == 17 || f == 301 || f == 302) {
    Hidden(b);
    int n = read_raw_byte();
    if (n < 0) return -2;
    Hidden(n);
    // The high bit is normally dropped, so 0xC1 gives 'A'. Formats 16 and 301 keep it when the
    // second byte has bit 0x40.
    bool keep = (f == 16 || f == 301) && (n & 0x40);
    return Substitute(keep ? b : (b & 0x7F), 2);
  }
  if (f == 36 || f == 305) {
    Hidden(b);
    int n = read_raw_byte();
    if (n < 0) return -2;
    Hidden(n);
    int joined = 2;
    // Here bit 0x40 announces a third byte, and bit 0x08 keeps the high bit of the character.
    if (n & 0x40) {
      HideCount(1);
      joined = 3;
    }
    return Substitute((n & 0x08) ? b : (b & 0x7F), joined);
  }
  return TextChar(b);
}

bool LineStartClass(int c) { return c == 2 || c == 4 || c == 6 || c == 8; }

int AngleCode(int b) {
  if (b == '@') {
    if (!LineStartClass(ClassOf(Reader.last))) {
      return TextChar(b);
    }
    Hidden(b);
    int n = 0;
    // The run ends at '=' or after 31 bytes, so a missing '=' cannot hide the rest of the
    // document.
    HideUntil([&](int c) { return c == '=' || ++n >= 31; });
    return -2;
  }
  if (b != '<') {
    return TextChar(b);
  }
  Hidden(b);
  int n = read_raw_byte();
  if (n < 0) return -2;
  Hidden(n);
  if (n == '+' || n == 'N' || n == '_' || n == '|' || n == '~') {
    HideCount(1);
    return Substitute(Separator(), 0);
  }
  if (IsDigit(n)) {
    HideUntil([](int c) { return c == '>'; });
    // The ring shows 249 while the checker is given a blank.
    Substitute(249, 0);
    return ' ';
  }
  if (n == '<' || n == '>') return Substitute(n, 2);
  HideUntil([](int c) { return c == '>'; });
  return -2;
}

int ThreeLetterCode(int b) {
  Hidden(b);
  int cells = 1;
  char letters[3] = {};
  // Four bytes follow the first one; the letters are the last three of them.
  for (int i = 0; i < 4; ++i) {
    int c = read_raw_byte();
    if (c < 0) return -2;
    Hidden(c);
    ++cells;
    if (i > 0) letters[i - 1] = char(c);
  }
  std::string_view code(letters, 3);
  bool footnote = code == "FTN" || code == "FNT";
  int ch = ' ';
  if (code == "HNL") ch = 129;
  else if (code == "SNL") ch = 130;
  else if (code == "HHC") ch = '-';
  else if (code == "UCS") {
    int u = read_raw_byte();
    if (u < 0) return -2;
    Hidden(u);
    ++cells;
    int v = read_raw_byte();
    if (v < 0) return -2;
    Hidden(v);
    ++cells;
    // Two characters follow "UCS": "E9" gives 14 * 16 + 9 = 233, "D2" and "D3" a double quote,
    // "D4" and "D5" a single one. Outside the 'D' row a character that is no hexadecimal digit
    // counts as 0.
    if (u == 'D')
      ch = (v == '2' || v == '3') ? '"' : (v == '4' || v == '5') ? '\'' : ((v + 208) & 0xFF);
    else
      ch = (std::max(0, HexValue(u)) * 16 + std::max(0, HexValue(v))) & 0xFF;
  }
  int depth = 1;
  bool ended = !footnote;
  // Byte 27 opens a level and byte 30 closes one. A footnote runs on past level 0 until an "EFT"
  // or "EFN" code has been seen and closed; other codes end at level 0.
  while (depth > 0 || !ended) {
    int c = read_raw_byte();
    if (c < 0) break;
    Hidden(c);
    ++cells;
    if (c == 30) {
      // Inside a footnote a byte 30 may come with no level open, and the level must not fall below
      // 0.
      if (depth > 0) --depth;
      if (depth == 0 && ended) break;
    } else if (c == 27) {
      char nested[3] = {};
      for (int i = 0; i < 4; ++i) {
        int x = read_raw_byte();
        if (x < 0) break;
        Hidden(x);
        ++cells;
        if (i > 0) nested[i - 1] = char(x);
      }
      std::string_view n(nested, 3);
      if (n == "EFT" || n == "EFN") ended = true;
      ++depth;
    }
  }
  if (footnote) return -2;
  return Substitute(ch, cells);
}

int MultiByteCode(int b) {
  Hidden(b);
  // The counts given to Substitute include the code byte: 1 + 3 and 1 + 8.
  if (b == 192) {
    HideCount(3);
    return Substitute('~', 4);
  }
  if (b < 194) {
    HideCount(8);
    return Substitute(Separator(), 9);
  }
  HideCount(1);
  // Word16 hides the length itself, then as many bytes as it says are hidden.
  HideCount(Word16());
  return -2;
}

int CodeTo127(int b) {
  Hidden(b);
  int kind = read_raw_byte();
  if (kind < 0) return -2;
  Hidden(kind);
  HideUntil([](int c) { return c == 127; });
  if (kind == 1) {
    Ring.endState = 1;
    return -1;
  }
  if (kind == 2 || kind == 16) return Substitute(' ', 3);
  if (kind == 3) return Substitute('\r', 3);
  return -2;
}

int HeaderCode(int b) {
  Hidden(b);
  long n = Word16();
  int first = read_raw_byte();
  if (first < 0) return -2;
  Hidden(first);
  if (first != 0) {
    // The byte in first is already one of the n.
    HideCount(std::max(0L, n - 1));
    return -2;
  }
  int flag = read_raw_byte();
  if (flag < 0) return -2;
  Hidden(flag);
  if (flag > 84) {
    // Both settings are needed before byte 26 ends the text: Step looks at the class first and
    // then at ctrlZEnds. They are changed in the preferences themselves, so they outlast this
    // code.
    Preferences.prefs.wp.ctrlZEnds = 1;
    Preferences.prefs.classes[26] = 26;
  }
  HideCount(11);
  // Taken right after the eleven bytes: for format 29, copy_document_tail writes the length of the
  // output at this offset.
  Ring.lengthFieldOffset = Ring.inputPosition;
  // The two bytes read singly and the eleven make 13 of the n.
  HideCount(std::max(0L, n - 13));
  return -2;
}

int NestedAngle(int b) {
  if (b != '<') {
    return TextChar(b);
  }
  Hidden(b);
  int n = read_raw_byte();
  if (n < 0) return -2;
  if (n == '<') {
    Hidden(n);
    return Substitute('<', 1);
  }
  // The byte may be a bracket, so the loop below has to count it.
  push_back_byte(n);
  for (;;) {
    // The code up to its matching '>', nesting counted.
    int depth = 1;
    char tail[2] = {};
    while (depth > 0) {
      int c = read_raw_byte();
      if (c < 0) return -2;
      Hidden(c);
      if (c == '<') ++depth;
      if (c == '>') {
        if (--depth == 0) break;
      }
      tail[0] = tail[1];
      tail[1] = char(c);
    }
    // tail holds the last two bytes before the closing '>'. A code that ends in "F6" goes on with
    // the next one, so "<aF6><b>" is hidden as a whole.
    if (tail[0] != 'F' || tail[1] != '6') return -2;
    int next = read_raw_byte();
    if (next < 0) return -2;
    Hidden(next);
    if (next != '<') return -2;
  }
}

int DotCommand(int b) {
  if (Format() != 350) {
    return TextChar(b);
  }
  int x = read_raw_byte();
  int y = x >= 0 ? read_raw_byte() : -1;
  // strchr also finds the zero that ends its string, so a zero byte has to be ruled out
  // separately.
  if (x >= 0 && std::strchr("CDFGILcdi", x) && x != 0 && y == '.') {
    Hidden(b);
    Hidden(x);
    Hidden(y);
    // 'I' and 'i' are complete with their second dot. The others run to a ';', a byte 12, or a
    // '\r' and the byte after it.
    if (x != 'I' && x != 'i') {
      for (int c; (c = read_raw_byte()) >= 0;) {
        Hidden(c);
        if (c == 12 || c == ';') break;
        if (c == '\r') {
          HideCount(1);
          break;
        }
      }
    }
    return -2;
  }
  // y goes back before x, so that x is read first.
  if (y >= 0) push_back_byte(y);
  if (x >= 0) push_back_byte(x);
  return TextChar(b);
}

// One byte of the document: the character for the checker, -2 to go on,
// -1 at the end of the text.
int Step(int b) {
  int cls = ClassOf(b);
  switch (cls) {
    case 12:
      Hidden(b);
      Ring.endState = 1;
      return -1;
    case 13: {
      Hidden(b);
      // The bytes of these classes that follow become text cells without reaching the checker. The
      // first byte of another class goes back to be read in the normal way.
      for (int n; (n = read_raw_byte()) >= 0;) {
        int c = ClassOf(n);
        if ((c >= 1 && c <= 6) || c == 8) {
          Text(n);
          continue;
        }
        push_back_byte(n);
        break;
      }
      return -2;
    }
    case 15:
      // Everything from this byte to its next occurrence is kept as text, but the checker gets a
      // single separator for all of it.
      Text(b);
      for (int n; (n = read_raw_byte()) >= 0;) {
        Text(n);
        if (n == b) break;
      }
      return Substitute(Separator(), 0);
    case 16: {
      Hidden(b);
      int n = read_raw_byte();
      if (n < 0) return -2;
      Hidden(n);
      if (ClassOf(n) == 16) return Substitute(Separator(), 2);
      if (ClassOf(n) != 17) HideUntil([](int c) { return ClassOf(c) == 17; });
      return -2;
    }
    case 17:
    case 25: Hidden(b); return -2;
    case 18: {
      const WordProcessorRecord& wp = Wp();
      // Taken before the code byte is hidden, because Append replaces Reader.last.
      int lastClass = ClassOf(Reader.last);
      Hidden(b);
      if (!(wp.fixedCodesAtLineStart && !(lastClass == 2 || lastClass == 4 || lastClass == 6 || lastClass == 7 ||
                                           lastClass == 8))) {
        // The length includes the code byte, hence the count from 1. A length of 0 allows up to
        // 512, and a byte of one of the classes below ends the code sooner.
        int n = wp.fixedCodeLength ? wp.fixedCodeLength : 512;
        for (int i = 1; i < n; ++i) {
          int c = read_raw_byte();
          if (c < 0) break;
          Hidden(c);
          int k = ClassOf(c);
          if ((k >= 1 && k <= 3) || (k >= 5 && k <= 8)) break;
        }
      }
      return Substitute(Separator(), 0);
    }
    case 20:
      Hidden(b);
      HideUntil([b](int c) { return c == b; });
      return -2;
    case 22: {
      Hidden(b);
      int kind = read_raw_byte();
      if (kind < 0) return -2;
      Hidden(kind);
      if (kind == 17 || kind == 19) HideCount(1);
      // Runs to a byte 255 and the one after it. Each byte before that gets a substitute in the
      // ring, while the checker is given nothing.
      if (kind == 35) {
        for (int c; (c = read_raw_byte()) >= 0;) {
          Hidden(c);
          if (c == 255) {
            HideCount(1);
            break;
          }
          Substitute(219, 1);
        }
      }
      return -2;
    }
    case 23: return Format() == 45 ? Native(b) : TextChar(b);
    case 26:
      if (Wp().ctrlZEnds) {
        // The byte is kept in endByte and not in the ring; copy_document_tail writes it after the
        // text.
        Ring.endState = 26;
        Ring.endByte = std::uint8_t(b);
        return -1;
      }
      return TextChar(b);
    case 27: return FormatCode(b);
    case 29: return AttributePair(b);
    case 30: {
      Hidden(b);
      int count = read_raw_byte();
      if (count < 0) return -2;
      Hidden(count);
      // The count includes the code byte and itself: 5 leaves three more to hide.
      HideCount(std::max(0, count - 2));
      return -2;
    }
    case 31: {
      Hidden(b);
      // The data is framed: the code byte, a 16-bit length, that many bytes, and the code byte
      // again.
      HideCount(Word16());
      int close = read_raw_byte();
      if (close < 0) return -2;
      Hidden(close);
      if (close != b) {
        show_messages(5771, 5772);
        return close;
      }
      return -2;
    }
    case 32: return AngleCode(b);
    case 33: return ThreeLetterCode(b);
    case 34: return MultiByteCode(b);
    case 35: return CodeTo127(b);
    case 36: return HeaderCode(b);
    case 37: return NestedAngle(b);
    case 38: return Rtf(b);
    case 46: return DotCommand(b);
    default: return TextChar(b);
  }
}

}  // namespace

void reset_reader() { Reader = ReaderState{}; }

int read_raw_byte() {
  if (Reader.pushedCount > 0) {
    int b = Reader.pushed[size_t(Reader.pushedCount - 1)];
    // A negative value stays on the store, so once the end has been pushed back every further read
    // gives it again.
    if (b >= 0) --Reader.pushedCount;
    return b;
  }
  if (!CheckFiles.input) return -1;
  // The limit is the end of the text, which may come before the end of the file.
  if (Ring.inputPosition >= Ring.inputLimit) {
    Ring.endState = 1;
    return -1;
  }
  int c = DosFgetc(CheckFiles.input);
  if (c == DOS_EOF) return -1;
  // Only bytes from the file move the position; bytes given back were counted when first read.
  ++Ring.inputPosition;
  return c;
}

void push_back_byte(int b) {
  if (Reader.pushedCount >= int(Reader.pushed.size())) fatal_error(load_message(5773));
  // Nothing may be put on top of a pushed-back end, or reading would start again after it.
  if (Reader.pushedCount > 0 && Reader.pushed[size_t(Reader.pushedCount - 1)] < 0) return;
  Reader.pushed[size_t(Reader.pushedCount++)] = b;
}

// Bytes read but not yet in the ring, then the rest of the file.
int take_rest_byte() {
  // Bytes read ahead but not used come first, or the output would lose them. Negative values are
  // dropped, and inputLimit is not looked at, since what follows the text is wanted here.
  while (Reader.pushedCount > 0) {
    int b = Reader.pushed[size_t(--Reader.pushedCount)];
    if (b >= 0) return b;
  }
  if (!CheckFiles.input) return -1;
  int c = DosFgetc(CheckFiles.input);
  if (c == DOS_EOF) return -1;
  ++Ring.inputPosition;
  return c;
}

int read_text_char() {
  if (Ring.endState != 0) return -1;
  for (;;) {
    int b = read_raw_byte();
    if (b < 0) {
      // -1 records that the input ran out with no other reason set; a reason already given is
      // kept.
      if (Ring.endState == 0) Ring.endState = -1;
      return -1;
    }
    int c = Step(b);
    if (c != -2) return c;
    // A code may meet the end of the text inside itself and still return -2.
    if (Ring.endState != 0) return -1;
  }
}

void set_ignore_block_class() {
  CharacterClassTable& t = Preferences.prefs.classes;
  // Old holders of class 15 are cleared first, so one character at most has it afterwards. An
  // option of 0 sets none.
  for (auto& c : t)
    if (c == 15) c = 64;
  std::uint8_t ignore = Preferences.prefs.options[kOptIgnoreBlock];
  if (ignore) t[ignore] = 15;
}
