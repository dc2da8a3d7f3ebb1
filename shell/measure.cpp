// Measurement fields: conversion between twips and field text in the four
// units, the unit names and the unit button, spin steps of measurement and
// integer fields, the [intl] settings they follow, and short dates.
#include "shell/measure.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <span>

#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "services/messages.h"

// Converts lengths between twips and the decimal text of dialog fields, and uses that to validate
// fields and to spin them. A spin parses the field to twips, formats that value afresh, adds or
// subtracts the step as decimal text, parses the sum again and writes it, then restores the old
// text if validation refuses it. Intl is shared by the parsing, formatting and date code, so a
// text written under one decimal separator parses only while that separator is in force.
IntlState Intl;

namespace {

struct UnitRow {
  WORD twips;
  WORD nameString;
  const char* stepDigits;  // the spin step: whole digits, then two decimals
};
// By unit code - 1.
constexpr UnitRow kUnits[] = {
    {1440, 20, "005"},  // inches: 0.05
    {567, 19, "010"},   // centimeters: 0.10
    {240, 21, "100"},   // picas: 1.00
    {20, 65, "600"},    // points: 6.00
};
// Tested before each further digit is taken, so a whole part ends at 9999999 at most; times 100 in
// HundredthsOf, that still fits a 32-bit long.
constexpr long kWholeCeiling = 1000000;  // saturation of a typed whole part

bool IsUnit(BYTE unit) { return unit >= kUnitInches && unit <= kUnitPoints; }

// A named file is some other profile, so it is ignored. A null section doesn't say what changed
// and is taken as possibly [intl].
void IntlChanged(LPCSTR fileName, LPCSTR section) {
  if (fileName) return;
  if (!section || lstrcmpi(section, "intl") == 0) ReadIntlSettings();
}

struct IntlFollowState {
  // Stays false after a failed registration, so the next ReadIntlSettings tries again; once true,
  // the re-reads started by IntlChanged don't register it twice.
  bool Registered = false;
};
IntlFollowState IntlFollow;

// The unit of a measurement field: its fixed unit, or the one its unit
// button names; 0 when it names none.
BYTE UnitOfRecord(const FieldValidator* record) {
  // The unit member holds either a unit code or the button's window handle, and only this flag
  // tells which.
  if (record->flags & kValidateFixedUnit) return BYTE(record->unit);
  char name[32] = "";
  GetWindowText(HWND(record->unit), name, sizeof name);
  return ParseUnitName(name);
}

long HundredthsOf(LPCSTR text) {
  long whole = 0;
  int hundredths = 0;
  SplitDecimalText(text, &whole, &hundredths);
  return whole * 100 + hundredths;
}

void FormatHundredths(LPSTR out, long value) { FormatDecimal(out, value / 100, int(value % 100)); }

// The unit must be valid, as it indexes the table directly; SpinMeasure gets here only after
// ParseMeasure has accepted the unit. Inches give ".05" whatever the leading zero setting, points
// "6.00".
void StepText(LPSTR out, BYTE unit) {
  const char* d = kUnits[unit - 1].stepDigits;
  char whole[2] = {d[0], 0};
  char sep[2] = {Intl.Decimal, 0};
  // Inches and centimeters step by a fraction: no whole digit.
  wsprintf(std::span<char>(out, kMeasureTextMax), "%s%s%c%c", d[0] == '0' ? "" : whole, sep, d[1], d[2]);
}

}  // namespace

void ResetIntlSettings() { Intl = IntlState{}; }

void ReadIntlSettings() {
  IntlSettings settings{};
  GetIntlSettings(settings);
  char decimal = settings.sDecimal[0];
  // A missing, blank or digit separator would make the texts ambiguous.
  Intl.Decimal = (decimal == 0 || decimal == ' ' || std::isdigit(static_cast<unsigned char>(decimal))) ? '.' : decimal;
  Intl.LeadingZero = settings.iLzero == 1 ? 1 : 0;
  // An order outside 0 to 2 falls back to 0, which FormatShortDate writes month first.
  Intl.DateOrder = settings.iDate >= 0 && settings.iDate <= 2 ? settings.iDate : 0;
  lstrcpyn(Intl.DateSeparator, settings.sDate, sizeof Intl.DateSeparator);
  if (!IntlFollow.Registered) IntlFollow.Registered = RegisterProfileChange(IntlChanged) != FALSE;
}

WORD UnitFactor(BYTE unit) { return IsUnit(unit) ? kUnits[unit - 1].twips : 0; }

// Without the leading zero setting a zero whole part is left out, giving ".50" rather than "0.50".
// The out buffer must hold kMeasureTextMax characters.
void FormatDecimal(LPSTR out, long whole, int hundredths) {
  char number[16] = "";
  if (whole != 0 || Intl.LeadingZero == 1) wsprintf(std::span<char>(number), "%ld", whole);
  char sep[2] = {Intl.Decimal, 0};
  wsprintf(std::span<char>(out, kMeasureTextMax), "%s%s%02d", number, sep, hundredths);
}

LPSTR FormatMeasure(WORD twips, LPSTR out, BYTE unit) {
  WORD f = UnitFactor(unit);
  if (!f) {
    out[0] = 0;
    return out;
  }
  unsigned whole = twips / f;
  unsigned r = unsigned(twips % f) * 100;
  unsigned hundredths = r / f;
  // Rounds to the nearest hundredth, an exact half going down. 1439 twips in inches give 99 with
  // remainder 1340, above 720, so 100 hundredths, which the carry below turns into 1.00.
  if (r % f > f / 2u) ++hundredths;
  if (hundredths >= 100) {
    ++whole;
    hundredths = 0;
  }
  FormatDecimal(out, long(whole), int(hundredths));
  return out;
}

// Signs and blanks are refused, while digits may be missing on either side of the separator: "5."
// and ".5" both pass.
int IsDecimalText(LPCSTR text) {
  if (!text || !*text) return 0;
  const char* p = text;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (*p == Intl.Decimal) {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  return *p == 0 ? 1 : 0;
}

void SplitDecimalText(LPCSTR text, long* whole, int* hundredths) {
  long w = 0;
  const char* p = text;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    if (w < kWholeCeiling) w = w * 10 + (*p - '0');
  int h = 0;
  if (*p == Intl.Decimal) {
    ++p;
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      // A single decimal digit counts as tenths, so "1.5" gives 50. Digits after the second are
      // dropped without rounding.
      h = (*p - '0') * 10;
      ++p;
      if (std::isdigit(static_cast<unsigned char>(*p))) h += *p - '0';
    }
  }
  *whole = w;
  *hundredths = h;
}

WORD ParseMeasure(LPCSTR text, BYTE unit) {
  WORD f = UnitFactor(unit);
  if (!f || !IsDecimalText(text)) return kMeasureInvalid;
  long whole = 0;
  int hundredths = 0;
  SplitDecimalText(text, &whole, &hundredths);
  // Stop before the product can pass 32 bits: anything this big is too long.
  if (whole > long(kMeasureMax / f)) return kMeasureInvalid;
  long a = long(f) * whole;
  // The fraction of a twip is cut off: 0.69 inches is 993.6 and gives 993. Formatting and parsing
  // a value may therefore not return the same twips.
  long b = long(f) * hundredths / 100;
  if (a + b > kMeasureMax) return kMeasureInvalid;
  return WORD(a + b);
}

BYTE ParseUnitName(LPCSTR text) {
  char name[32];
  for (BYTE unit = kUnitInches; unit <= kUnitPoints; ++unit) {
    LoadResString(kUnits[unit - 1].nameString, name, sizeof name);
    // The match is exact, including case. An empty resource string is skipped, or it would match a
    // button without text.
    if (name[0] && std::strcmp(name, text) == 0) return unit;
  }
  return 0;
}

void LoadUnitName(LPSTR out, BYTE unit) {
  // For an invalid unit out is left as it was, so callers clear it first; otherwise it needs room
  // for 32 characters.
  if (IsUnit(unit)) LoadResString(kUnits[unit - 1].nameString, out, 32);
}

BYTE CycleUnit(BYTE unit) {
  switch (unit) {
    case kUnitInches: return kUnitCentimeters;
    case kUnitCentimeters: return kUnitPicas;
    case kUnitPicas: return kUnitPoints;
    default: return kUnitInches;
  }
}

void SetMeasureField(HWND dialog, WORD, int unitButtonId, int fieldId, BYTE unit, WORD twips) {
  char text[kMeasureTextMax];
  SetDlgItemText(dialog, fieldId, FormatMeasure(twips, text, unit));
  char name[32] = "";
  LoadUnitName(name, unit);
  // The button's text is also where the unit is kept: UnitOfRecord and SpinMeasure read it back by
  // name.
  SetDlgItemText(dialog, unitButtonId, name);
}

int ValidateMeasureField(FieldValidator* record, WORD) {
  BYTE unit = UnitOfRecord(record);
  if (!unit) return kFieldInvalid;
  char text[kMeasureTextMax * 2] = "";
  GetWindowText(record->field, text, sizeof text);
  return ParseMeasure(text, unit) == kMeasureInvalid ? kFieldInvalid : kFieldValid;
}

int ValidateMinimumMeasure(FieldValidator* record, WORD trigger) {
  if (ValidateMeasureField(record, trigger) != kFieldValid) return kFieldInvalid;
  char text[kMeasureTextMax * 2] = "";
  GetWindowText(record->field, text, sizeof text);
  // The minimum is compared in twips, whatever the unit shown. With a minimum of 720, "0.49"
  // inches gives 705 and fails, while "0.5" gives 720 and passes.
  return int(ParseMeasure(text, UnitOfRecord(record))) < record->minimum ? kFieldInvalid : kFieldValid;
}

FieldValidator* AddMeasureValidator(HWND dialog, int fieldId, int unitButtonId, BYTE fixedUnit) {
  FieldValidator* record = NewFieldValidator();
  if (!record) return nullptr;
  record->field = GetDlgItem(dialog, fieldId);
  record->validator = ValidateMeasureField;
  if (unitButtonId) {
    record->unit = GetDlgItem(dialog, unitButtonId);
  } else {
    // With no unit button the record carries the unit code itself, and the flag must be set so
    // that it isn't read as a window handle.
    record->flags = kValidateFixedUnit;
    record->unit = fixedUnit;
  }
  AddFieldValidator(record);
  return record;
}

int AddDecimalText(LPSTR text, LPCSTR step) {
  FormatHundredths(text, HundredthsOf(text) + HundredthsOf(step));
  return 1;
}

int SubtractDecimalText(LPSTR text, LPCSTR step) {
  long value = HundredthsOf(text) - HundredthsOf(step);
  // A step that would pass below zero is refused and text stays unchanged: ".03" less ".05"
  // returns 0.
  if (value < 0) return 0;
  FormatHundredths(text, value);
  return 1;
}

int SpinMeasure(HWND dialog, int unitButtonId, int fieldId, int direction) {
  HWND field = GetDlgItem(dialog, fieldId);
  FieldValidator* record = FindFieldValidator(dialog, fieldId);
  BYTE unit = 0;
  if (record) {
    unit = UnitOfRecord(record);
  } else {
    char name[32] = "";
    GetDlgItemText(dialog, unitButtonId, name, sizeof name);
    unit = ParseUnitName(name);
  }
  char old[kMeasureTextMax * 2] = "";
  GetWindowText(field, old, sizeof old);
  // An unknown unit, 0, also comes back as kMeasureInvalid, so the code below can rely on a valid
  // one.
  WORD value = ParseMeasure(old, unit);
  if (value == kMeasureInvalid) {
    MessageBeep(0);
    return 0;
  }
  if (direction == kSpinDown && value == 0) return 0;
  char text[kMeasureTextMax], step[kMeasureTextMax];
  // Stepping starts from the value in twips, not from what was typed: "0.07" points parses to 1
  // twip and becomes 0.05 before the step.
  FormatMeasure(value, text, unit);
  StepText(step, unit);
  if (direction == kSpinDown) {
    if (!SubtractDecimalText(text, step)) return 0;
  } else {
    AddDecimalText(text, step);
  }
  // Parsing the sum applies the upper limit. From 1440 twips in inches, "1.00" and ".05" make
  // "1.05", which is 1512.
  WORD stepped = ParseMeasure(text, unit);
  if (stepped == kMeasureInvalid) {
    MessageBeep(0);
    return 0;
  }
  SetWindowText(field, FormatMeasure(stepped, text, unit));
  int result = kFieldValid;
  // ValidateField is given the field's window, not a text, so the new text has to be in place
  // first and the old one is kept for putting back.
  ValidateField(field, &result, WORD(fieldId));
  if (result == kFieldInvalid) {
    MessageBeep(0);
    SetWindowText(field, old);
    return 0;
  }
  return 1;
}

int SpinInteger(HWND dialog, int fieldId, int step, int direction) {
  HWND field = GetDlgItem(dialog, fieldId);
  int result = kFieldValid;
  ValidateField(field, &result, WORD(fieldId));
  if (result == kFieldInvalid) {
    MessageBeep(0);
    return 0;
  }
  FieldValidator* record = FindFieldValidator(dialog, fieldId);
  int minimum = record ? record->minimum : 0;
  int maximum = record ? record->maximum : 32767;
  bool down = (direction & 0xFF) == kSpinDown;
  BOOL translated = FALSE;
  long current = long(GetDlgItemInt(dialog, fieldId, &translated, FALSE));
  long next = down ? current - step : current + step;
  if ((!down && next <= maximum) || (down && next >= minimum)) {
    SetDlgItemInt(dialog, fieldId, UINT(WORD(next)), FALSE);
    return 1;
  }
  // The maximum >= minimum test keeps the span positive, so the remainders below never divide by
  // zero.
  if (record && (record->flags & kValidateWraps) && maximum >= minimum) {
    // Round the range: as far past the end as the step went, from the other end.
    long span = long(maximum) - minimum + 1;
    // In a range of 1 to 12, 11 up by 3 gives next 14 and wraps to 2; 2 down by 5 gives next -3
    // and wraps to 9.
    long wrapped = down ? maximum - (minimum - next) + 1 : minimum + (next - maximum) - 1;
    // Brings a step longer than the whole range back inside it. Adding span before the second
    // remainder is needed because % keeps the sign of a negative value: in 1 to 3, 1 down by 5
    // first gives -1, then 2.
    wrapped = minimum + ((wrapped - minimum) % span + span) % span;
    SetDlgItemInt(dialog, fieldId, UINT(WORD(wrapped)), FALSE);
    return 1;
  }
  MessageBeep(0);
  return 0;
}

// The out buffer must hold 32 characters, and is made empty if the time can't be converted. Day
// and month aren't padded: with order 0 and "/" as separator, 5 March 1994 is "3/5/94" and the
// same day in 2001 "3/5/2001".
LPSTR FormatShortDate(LPSTR out, DWORD seconds) {
  std::tm tm{};
  if (!LocalTimeOf(seconds, tm)) {
    out[0] = 0;
    return out;
  }
  int month = tm.tm_mon + 1, day = tm.tm_mday;
  // Years since 1900 for the 1900s (two digits), the full year after.
  int year = tm.tm_year < 100 ? tm.tm_year : tm.tm_year + 1900;
  int a = month, b = day, c = year;
  if (Intl.DateOrder == 1) {
    a = day;
    b = month;
  } else if (Intl.DateOrder == 2) {
    a = year;
    b = month;
    c = day;
  }
  wsprintf(std::span<char>(out, 32), "%d%s%d%s%d", a, Intl.DateSeparator, b, Intl.DateSeparator, c);
  return out;
}
