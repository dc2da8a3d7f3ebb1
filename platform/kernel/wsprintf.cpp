// wvsprintf: the format directives over a list of arguments that are
// each a text or a number, written into a bounded buffer.
#include <algorithm>
#include <cstring>

#include "platform/strings.h"

namespace {

// Bounded output: characters beyond the room are dropped, the zero always
// fits.
struct Sink {
  char* out;
  std::size_t room;  // characters, without the zero
  // Never exceeds room, so out[n] is a valid place for the closing zero at the end.
  std::size_t n = 0;
  void Put(char c) {
    if (n < room) out[n++] = c;
  }
  void Put(const char* s, std::size_t len) {
    for (std::size_t i = 0; i < len; ++i) Put(s[i]);
  }
  void Pad(char c, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Put(c);
  }
};

// What was read between a percent sign and its type letter. A fresh one is made for each
// directive, so no flag carries over to the next.
struct Directive {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  bool isLong = false;
  std::size_t width = 0;
  // -1 means none was given, which differs from an explicit 0: zero padding applies only while
  // this is negative.
  int precision = -1;
};

// The digits of v in base, into buf (filled from the end); returns the start.
char* Digits(unsigned long long v, unsigned base, bool upper, char* end) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char* p = end;
  // Runs at least once, so that 0 still yields the digit "0".
  do {
    *--p = set[v % base];
    v /= base;
  } while (v);
  return p;
}

// Pads prefix and body together to the width, with the fill after, between or before them; left
// wins over zero padding. "%05d" of -42 has a prefix of 1 and a body of 2, so two zeros go between
// them: "-0042".
void PutField(Sink& sink, const Directive& field, const char* prefix, const char* body, std::size_t len, bool zeroPad) {
  std::size_t pre = std::strlen(prefix);
  std::size_t total = pre + len;
  std::size_t fill = field.width > total ? field.width - total : 0;
  if (field.left) {
    sink.Put(prefix, pre);
    sink.Put(body, len);
    sink.Pad(' ', fill);
  } else if (zeroPad) {
    sink.Put(prefix, pre);
    sink.Pad('0', fill);
    sink.Put(body, len);
  } else {
    sink.Pad(' ', fill);
    sink.Put(prefix, pre);
    sink.Put(body, len);
  }
}

// Cuts raw to 16 bits, or to 32 with the long flag, and splits it into a sign and a magnitude, so
// that Digits works on unsigned values only.
void PutNumber(Sink& sink, const Directive& field, char type, long long raw) {
  bool isSigned = type == 'd' || type == 'i';
  bool negative = false;
  unsigned long long magnitude;
  if (field.isLong) {
    if (isSigned) {
      auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
      negative = v < 0;
      // Widened before it is negated: -2147483648 has no positive counterpart in 32 bits.
      magnitude = static_cast<unsigned long long>(negative ? -static_cast<long long>(v) : static_cast<long long>(v));
    } else {
      magnitude = static_cast<std::uint32_t>(raw);
    }
  } else {
    if (isSigned) {
      auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw));
      negative = v < 0;
      magnitude = static_cast<unsigned long long>(negative ? -int(v) : int(v));
    } else {
      magnitude = static_cast<std::uint16_t>(raw);
    }
  }
  char buf[32];
  char* end = buf + sizeof buf;
  unsigned base = (type == 'x' || type == 'X') ? 16 : 10;
  char* start = Digits(magnitude, base, type == 'X', end);
  // With precision 0 a zero has no digits at all. A larger precision adds leading zeros, but no
  // further than the start of buf, so at most 32 digits come out.
  if (field.precision == 0 && magnitude == 0) start = end;
  while (field.precision > 0 && end - start < field.precision && start > buf) *--start = '0';
  const char* prefix = negative ? "-" : "";
  if (base == 16 && field.alternate && magnitude != 0) prefix = type == 'X' ? "0X" : "0x";
  PutField(sink, field, prefix, start, std::size_t(end - start), field.zero && field.precision < 0);
}

}  // namespace

int wvsprintf(std::span<char> out, LPCSTR format, std::span<const WsprintfArg> args) {
  if (out.empty()) return 0;
  // One place is kept for the zero; the empty buffer was turned away above, so the subtraction
  // cannot wrap.
  Sink sink{out.data(), std::min(out.size(), kWsprintfMax) - 1};
  std::size_t next = 0;
  const char* f = format ? format : "";
  while (*f) {
    if (*f != '%') {
      sink.Put(*f++);
      continue;
    }
    ++f;
    Directive field;
    // Flags come before the width: in "%05d" the 0 is a flag, in "%-10d" it is reached after the 1
    // and belongs to the width.
    for (;; ++f) {
      if (*f == '-') field.left = true;
      else if (*f == '0') field.zero = true;
      else if (*f == '#') field.alternate = true;
      else break;
    }
    // Clamped at each digit, so a long run of digits cannot overflow.
    for (; *f >= '0' && *f <= '9'; ++f) field.width = std::min<std::size_t>(field.width * 10 + std::size_t(*f - '0'), kWsprintfMax);
    if (*f == '.') {
      field.precision = 0;
      for (++f; *f >= '0' && *f <= '9'; ++f) field.precision = std::min(field.precision * 10 + (*f - '0'), int(kWsprintfMax));
    }
    if (*f == 'l' || *f == 'L') field.isLong = true, ++f;
    else if (*f == 'h' || *f == 'H') ++f;
    char type = *f;
    // The format ended inside a directive; stepping on would pass its terminator.
    if (type == '\0') break;
    ++f;
    switch (type) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'c': case 's': {
        const WsprintfArg* arg = next < args.size() ? &args[next] : nullptr;
        // Counted even when the argument is missing or of the wrong kind, so later directives keep
        // their own.
        ++next;
        if (!arg) break;
        if (type == 's') {
          if (!arg->isText) break;
          const char* s = arg->text ? arg->text : "(null)";
          std::size_t len = std::strlen(s);
          if (field.precision >= 0) len = std::min(len, std::size_t(field.precision));
          PutField(sink, field, "", s, len, false);
        } else if (arg->isText) {
          break;
        } else if (type == 'c') {
          char c = char(arg->value & 0xFF);
          PutField(sink, field, "", &c, 1, false);
        } else {
          PutNumber(sink, field, type, arg->value);
        }
        break;
      }
      default:
        // "%%", and any unknown type, stand for the character itself.
        sink.Put(type);
        break;
    }
  }
  out[sink.n] = '\0';
  return int(sink.n);
}
