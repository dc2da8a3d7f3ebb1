// Messages from the string table and their placeholders, the boxes, file
// extensions, number texts and the ordered readers of numbers in files.
#include <algorithm>
#include <cstdio>

#include "platform/program.h"
#include "platform/resource.h"
#include "sntw.h"

// Supplies the checker's small services: texts from the string table and their boxes, edits to
// path names, numbers as text, and 16- and 32-bit values read from files in a chosen byte order. A
// text goes from load_message through fill_template or straight to show_message, and a string that
// cannot be loaded is reported in a box and comes back empty. The file readers all come down to
// Byte, two bytes to a word and two words to a long, so a short file yields 255s and no error.
std::string load_message(int base, int offset) {
  int id = base + offset;
  char buffer[256];
  if (LoadString(ProgramInstance(), UINT(id), buffer, sizeof buffer) > 0) return buffer;
  char text[64];
  std::snprintf(text, sizeof text, "Error getting string id %d", id);
  show_message(text);
  return {};
}

std::string fill_template(std::string_view templ, std::string_view first, std::string_view second) {
  std::string out;
  for (char c : templ) {
    if (c == '@')
      out += first;
    else if (c == '#')
      out += second;
    else
      out += c;
    // Tested after each template character, so an inserted text may overshoot for a moment, but
    // the result never exceeds kTemplateMax.
    if (out.size() >= size_t(kTemplateMax)) {
      out.resize(kTemplateMax);
      break;
    }
  }
  return out;
}

void show_message(std::string_view text, std::string_view second) {
  tk_beep();
  tk_show_cursor();
  std::string box(text);
  box += ' ';
  box += second;
  tk_message(box.c_str());
}

void show_messages(int first, int second) { show_message(load_message(first), load_message(second)); }

bool ask_yes_no(std::string text) {
  size_t lf = text.find('\n');
  // Just the first line feed becomes a space; later ones stay.
  if (lf != std::string::npos) text[lf] = ' ';
  return tk_ask(text.c_str(), false) == 0;
}

bool ask_text(std::string_view prompt, std::string_view label, std::string& buffer, int length, bool lower) {
  std::string text = std::string(prompt) + "\n\n\n" + std::string(label);
  std::string answer = buffer;
  // On a cancelled box the caller's buffer keeps its old text.
  if (!tk_input(text.c_str(), answer, length)) return false;
  if (answer.size() > size_t(length)) answer.resize(size_t(length));
  if (lower)
    for (char& c : answer)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  buffer = answer;
  return true;
}

bool set_extension(std::string& path, std::string_view extension) {
  size_t slash = path.find_last_of("\\/");
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "a.b\c" keeps its whole length as stem and
  // gets the extension appended.
  size_t stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dot : path.size();
  // Checked before the path is touched, so a failure leaves it unchanged.
  if (stem + extension.size() > size_t(kNameMax)) return false;
  path.resize(stem);
  path += extension;
  return true;
}

std::string base_name(std::string_view path) {
  size_t at = path.find_last_of("\\/:");
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string number_text_base(long value, int base) {
  // A negative base asks for signed output; with base 10 a negative value prints as its unsigned
  // pattern.
  bool isSigned = base < 0;
  int b = isSigned ? -base : base;
  if (b < 2 || b > 36) return {};
  unsigned long magnitude;
  bool negative = false;
  if (isSigned && value < 0) {
    negative = true;
    // Negating in unsigned arithmetic also works for the lowest long, which has no positive
    // counterpart.
    magnitude = 0ul - static_cast<unsigned long>(value);
  } else {
    magnitude = static_cast<unsigned long>(value);
  }
  std::string digits;
  // Runs at least once, so zero gives "0"; digits come lowest first and are reversed below.
  do {
    digits += "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % unsigned(b)];
    magnitude /= unsigned(b);
  } while (magnitude);
  if (negative) digits += '-';
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string number_text(long value) { return number_text_base(value, -10); }

std::uint16_t swap_bytes(std::uint16_t value) { return std::uint16_t(value << 8 | value >> 8); }

bool needs_byte_swap() {
  const std::uint16_t probe = 1;
  return *reinterpret_cast<const unsigned char*>(&probe) != 1;
}

namespace {

// A byte of the file; at its end the bytes read as 255.
unsigned Byte(DosFILE* file) {
  int c = file ? DosFgetc(file) : DOS_EOF;
  return c == DOS_EOF ? 0xFFu : unsigned(c);
}

}  // namespace

std::uint16_t read_word_ordered(DosFILE* file, bool highFirst) {
  // Separate declarators fix the order of the two reads; inside one expression it would be
  // unspecified.
  unsigned a = Byte(file), b = Byte(file);
  return std::uint16_t(highFirst ? (a << 8 | b) : (b << 8 | a));
}

std::uint32_t read_long_ordered(DosFILE* file, bool highFirst) {
  std::uint32_t a = read_word_ordered(file, highFirst), b = read_word_ordered(file, highFirst);
  // Bytes 1, 2, 3, 4 give 0x01020304 high first and 0x04030201 low first.
  return highFirst ? (a << 16 | b) : (b << 16 | a);
}

std::uint16_t read_word_low_first(DosFILE* file) { return read_word_ordered(file, false); }
std::uint32_t read_long_low_first(DosFILE* file) { return read_long_ordered(file, false); }
std::uint16_t read_word_high_first(DosFILE* file) { return read_word_ordered(file, true); }
std::uint32_t read_long_high_first(DosFILE* file) { return read_long_ordered(file, true); }
std::uint16_t read_word(DosFILE* file) { return read_word_low_first(file); }
std::uint32_t read_long(DosFILE* file) { return read_long_low_first(file); }
