// Measurement fields: twips shown and typed in inches, centimeters, picas
// and points with the [intl] decimal separator, spin steps of measurement
// and integer fields, and short dates.
#pragma once

#include "platform/types.h"
#include "shell/dialogs.h"

constexpr BYTE kUnitInches = 1;
constexpr BYTE kUnitCentimeters = 2;
constexpr BYTE kUnitPicas = 3;
constexpr BYTE kUnitPoints = 4;
constexpr WORD kMeasureMax = 31680;  // 22 inches
constexpr WORD kMeasureInvalid = 0xFFFF;
// Room of a field's text: the largest value in points with a carry digit.
constexpr int kMeasureTextMax = 16;

// The [intl] settings the fields and dates follow.
struct IntlState {
  char Decimal = '.';
  int LeadingZero = 0;
  int DateOrder = 0;
  char DateSeparator[5] = "/";
};
extern IntlState Intl;
// Reads [intl] of WIN.INI; an empty, digit or blank separator is '.'.
// The first call also follows later writes of [intl].
void ReadIntlSettings();
void ResetIntlSettings();

// Twips per unit; 0 for a code that is no unit.
WORD UnitFactor(BYTE unit);
// The value with two decimals; "" for a code that is no unit.
LPSTR FormatMeasure(WORD twips, LPSTR out, BYTE unit);
// Twips, or kMeasureInvalid for bad text, a code that is no unit or a value
// over kMeasureMax.
WORD ParseMeasure(LPCSTR text, BYTE unit);
void FormatDecimal(LPSTR out, long whole, int hundredths);
int IsDecimalText(LPCSTR text);
// The whole part saturates (it is over any measure long before).
void SplitDecimalText(LPCSTR text, long* whole, int* hundredths);

// The unit code of a name; 0 when the text names none.
BYTE ParseUnitName(LPCSTR text);
void LoadUnitName(LPSTR out, BYTE unit);
BYTE CycleUnit(BYTE unit);

void SetMeasureField(HWND dialog, WORD ignored, int unitButtonId, int fieldId, BYTE unit, WORD twips);
int ValidateMeasureField(FieldValidator* record, WORD triggerId);
// A measurement of at least the record's minimum (twips).
int ValidateMinimumMeasure(FieldValidator* record, WORD triggerId);
// A measurement field of the dialog, by its unit button (unitButtonId) or a
// fixed unit (unitButtonId 0); null on out of memory.
FieldValidator* AddMeasureValidator(HWND dialog, int fieldId, int unitButtonId, BYTE fixedUnit);

constexpr int kSpinDown = 1;
constexpr int kSpinUp = 0;
// 1 when the field changed.
int SpinMeasure(HWND dialog, int unitButtonId, int fieldId, int direction);
int SpinInteger(HWND dialog, int fieldId, int step, int direction);

// Two decimal texts (kMeasureTextMax bytes of room in text) with two
// decimals each. 0 and text unchanged when the difference is below zero.
int AddDecimalText(LPSTR text, LPCSTR step);
int SubtractDecimalText(LPSTR text, LPCSTR step);

LPSTR FormatShortDate(LPSTR out, DWORD seconds);
