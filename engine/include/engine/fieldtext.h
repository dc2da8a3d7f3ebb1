// The texts of fields: page numbers in their number styles, dates in
// their date styles, the leading pages that carry no number.
#pragma once

#include <ctime>
#include <string>

#include "platform/profile.h"
#include "platform/types.h"

// A start page or start number of a page-number field above this (or
// unreadable) is no setting: 0, not set.
constexpr long kPageFieldValueLimit = 9999;
// The longest leading text of a page-number field.
constexpr int kPageFieldLeadingMax = 30;
// The numbers styles a page-number field takes.
constexpr const char* kPageNumberStyles = "1IiAa";

// n in the style: 'I'/'i' roman, 'A'/'a' letters, any other decimal; the
// length written (out terminated within size).
int FormatNumberInStyle(BYTE style, char* out, int size, long n);
// Roman: 0 or less is empty.
int FormatRoman(long n, bool upper, char* out, int size);
// 1..26 a..z, 27..702 aa..zz, 703..18278 aaa..zzz, and on to four letters
// and more: letters only. 0 or less is empty.
int FormatLetters(long n, bool upper, char* out, int size);

// The leading text and the number of page: leading pages that carry no
// number (unnumbered; -1 unknown gives no text) are not counted, a page
// before the start page shows nothing, a start number counts from the
// start page (or from page 1).
int FormatPageNumberText(BYTE style, const char* leading, char* out, int size, long startPage, long startNumber,
                         long page, long unnumbered);

// A date style letter's text of the time (local calendar time) with the
// [intl] settings; *blanks grows by the blanks in the text (justification
// stretches them). Upper-case letters give the text in capitals; a letter
// outside a..j gives style a.
int FormatDateText(BYTE style, char* out, int size, WORD* blanks, std::time_t when, const IntlSettings& intl);
// The cycle a, b, B, c, C, d, D, e, E, f, F, g, h, i, I, j, J, a.
BYTE NextDateStyle(BYTE style);

// The bytes of a page-number field: ESC 'P', the style (one outside
// kPageNumberStyles is '1'), start page, ',', start number, ',', the
// leading text without control bytes (at most kPageFieldLeadingMax), FS.
// Start values outside 0..kPageFieldValueLimit are 0.
std::string BuildPageNumberField(BYTE style, const char* leading, long startPage, long startNumber);
