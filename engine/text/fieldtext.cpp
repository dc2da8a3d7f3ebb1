// The texts of page-number and date fields.
#include "engine/fieldtext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/document.h"
#include "platform/strings.h"
#include "platform/timever.h"
#include "services/messages.h"

namespace {

// Turns page numbers and dates into display text, steps through the date styles and builds the
// stored code of a page-number field. The formatters assemble a string and hand it to Put, which
// cuts it to the caller's buffer and gives the length they return. Dates take their order and
// separator from the caller's IntlSettings and their month and day names from one table shared by
// later calls.
constexpr WORD kStrFirstMonth = 144;
// The months take ids 144 to 155, so the days follow directly at 156 to 162.
constexpr WORD kStrFirstDay = 156;

// The returned length leaves out the terminator and is at most size - 1; with no room at all, out
// is left untouched.
int Put(const std::string& text, char* out, int size) {
  if (size <= 0) return 0;
  int n = std::min<int>(int(text.size()), size - 1);
  std::memcpy(out, text.data(), std::size_t(n));
  out[n] = 0;
  return n;
}

// Month and day names, loaded once.
struct DateNames {
  bool loaded = false;
  char months[12][24]{};
  char days[7][24]{};
};
DateNames Names;

const DateNames& LoadedNames() {
  if (!Names.loaded) {
    for (int i = 0; i < 12; ++i) LoadResString(WORD(kStrFirstMonth + i), Names.months[i], sizeof Names.months[i]);
    for (int i = 0; i < 7; ++i) LoadResString(WORD(kStrFirstDay + i), Names.days[i], sizeof Names.days[i]);
    // An empty first month leaves the flag unset, so a failed load is tried again on the next
    // call.
    Names.loaded = Names.months[0][0] != 0;
  }
  return Names;
}

std::string Number(long v, bool twoDigits) {
  char b[24];
  std::snprintf(b, sizeof b, twoDigits ? "%02ld" : "%ld", v);
  return b;
}

// Day, month and year as numbers in the [intl] order.
std::string NumericDate(const std::tm& t, const IntlSettings& intl, bool fullYear, bool withYear) {
  bool zero = intl.iLzero != 0;
  std::string d = Number(t.tm_mday, zero), m = Number(t.tm_mon + 1, zero);
  std::string y = fullYear ? Number(1900L + t.tm_year, false) : Number((1900L + t.tm_year) % 100, zero);
  std::string s = intl.sDate;
  // Without a year, iDate 2 falls in with month first.
  if (!withYear) return intl.iDate == 1 ? d + s + m : m + s + d;
  if (intl.iDate == 1) return d + s + m + s + y;
  if (intl.iDate == 2) return y + s + m + s + d;
  return m + s + d + s + y;
}

}  // namespace

// Takes the largest value that still fits, with the subtractive pairs as entries of their own:
// 1994 gives m, cm, xc, iv. The size test in the loop keeps a huge n from growing the text far
// past what Put can keep.
int FormatRoman(long n, bool upper, char* out, int size) {
  static constexpr struct {
    long value;
    const char* text;
  } kRoman[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string text;
  for (const auto& r : kRoman)
    while (n >= r.value && int(text.size()) < size) {
      text += r.text;
      n -= r.value;
    }
  if (upper) std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(c - 'a' + 'A'); });
  return Put(text, out, size);
}

int FormatLetters(long n, bool upper, char* out, int size) {
  // Bijective base 26: a..z, aa..zz, aaa..zzz, aaaa...
  std::string text;
  char first = upper ? 'A' : 'a';
  while (n > 0) {
    // There is no zero digit, so n is lowered before each division: 28 becomes 27, giving b and
    // carrying 1, which becomes 0 and gives a, hence "ab".
    --n;
    text.insert(text.begin(), char(first + n % 26));
    n /= 26;
  }
  return Put(text, out, size);
}

int FormatNumberInStyle(BYTE style, char* out, int size, long n) {
  if (style == 'I' || style == 'i') return FormatRoman(n, style == 'I', out, size);
  if (style == 'A' || style == 'a') return FormatLetters(n, style == 'A', out, size);
  return Put(Number(std::max(n, 0L), false), out, size);
}

int FormatPageNumberText(BYTE style, const char* leading, char* out, int size, long startPage, long startNumber,
                         long page, long unnumbered) {
  // The early returns below must leave an empty string.
  if (size > 0) out[0] = 0;
  if (unnumbered < 0) return 0;
  if (startPage < 0 || startPage > kPageFieldValueLimit) startPage = 0;
  if (startNumber < 0 || startNumber > kPageFieldValueLimit) startNumber = 0;
  // Subtracted only where the result stays at least 1.
  if (unnumbered < page) page -= unnumbered;
  if (page < startPage) return 0;
  long number = page;
  // The start number belongs to the start page, or to page 1 if none is set: with start number 10,
  // page 5 shows 12 from start page 3, and 14 without one.
  if (startNumber) number = startPage ? page + startNumber - startPage : page + startNumber - 1;
  char digits[64];
  FormatNumberInStyle(style, digits, sizeof digits, number);
  std::string text;
  // The caller's buffer bounds a long leading text read from a file.
  for (const char* c = leading; c && *c && int(text.size()) < size; ++c)
    if (BYTE(*c) >= 32) text += *c;
  return Put(text + digits, out, size);
}


int FormatDateText(BYTE style, char* out, int size, WORD* blanks, std::time_t when, const IntlSettings& intl) {
  std::tm t{};
  if (!LocalTimeOf(DWORD(when), t)) t = std::tm{};
  const DateNames& names = LoadedNames();
  // The clamps keep the indexes inside the name tables whatever the time conversion returned.
  std::string month = names.months[std::clamp(t.tm_mon, 0, 11)], day = names.days[std::clamp(t.tm_wday, 0, 6)];
  std::string d = std::to_string(t.tm_mday), y = std::to_string(1900L + t.tm_year);
  bool dayFirst = intl.iDate == 1;
  BYTE lower = BYTE(style | 0x20);
  bool upper = style >= 'A' && style <= 'J';
  std::string text;
  switch (lower) {
    case 'b': text = month + " " + d + ", " + y; break;
    case 'c': text = d + " " + month + " " + y; break;
    case 'd': text = day + ", " + month + " " + d + ", " + y; break;
    case 'e': text = dayFirst ? d + " " + month : month + " " + d; break;
    case 'f': text = dayFirst ? day + " " + d + " " + month : day + " " + month + " " + d; break;
    case 'g': text = NumericDate(t, intl, false, false); break;
    case 'h': text = NumericDate(t, intl, true, true); break;
    case 'i': text = d + ". " + month; break;
    case 'j': text = d + ". " + month + " " + y; break;
    default: text = NumericDate(t, intl, false, true); break;
  }
  int n = Put(text, out, size);
  if (upper) AnsiUpperBuff(out, UINT(n));
  // Adds to the caller's count, so it must be initialised; only blanks that survived the cut are
  // counted.
  if (blanks) *blanks = WORD(*blanks + std::count(out, out + n, ' '));
  return n;
}

BYTE NextDateStyle(BYTE style) {
  // A, G and H are left out because upper case does not change numeric dates.
  static constexpr char kCycle[] = "abBcCdDeEfFghiIjJ";
  const char* at = std::strchr(kCycle, style);
  // Zero is tested first because strchr would find the terminator, and at[1] would then lie past
  // the array.
  if (!style || !at || !at[1]) return 'a';
  return BYTE(at[1]);
}

std::string BuildPageNumberField(BYTE style, const char* leading, long startPage, long startNumber) {
  if (!style || !std::strchr(kPageNumberStyles, style)) style = '1';
  auto setting = [](long v) { return v < 0 || v > kPageFieldValueLimit ? 0L : v; };
  std::string code;
  code += char(27);
  code += 'P';
  code += char(style);
  code += std::to_string(setting(startPage)) + "," + std::to_string(setting(startNumber)) + ",";
  int kept = 0;
  // Control characters are dropped so that the leading text cannot hold the 27 or 28 that frame
  // the code. It comes last, after the two numbers, and only kept characters count towards the
  // limit.
  for (const char* c = leading; c && *c && kept < kPageFieldLeadingMax; ++c)
    if (BYTE(*c) >= 32) {
      code += *c;
      ++kept;
    }
  code += char(28);
  return code;
}
