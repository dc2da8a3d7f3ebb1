// The form in which the style dialog hands a notation text to the style
// command: a record's code byte spelt out as a marker between "<" and ">",
// which DecodeNotationText (engine/stylechanges.h) turns back into it.
#pragma once

#include "platform/types.h"

// The markers of the spelt-out codes: 0xB7 and a glyph bullet's number
// (1..10 for codes 16..25), "#" and the paragraph number's form (1..5 for
// codes 26..30).
constexpr BYTE kNotationBulletMarker = 0xB7;
constexpr char kNotationNumberMarker = '#';
constexpr BYTE kFirstBulletCode = 16, kLastBulletCode = 25;
constexpr BYTE kFirstNumberCode = 26, kLastNumberCode = 30;

// A record's notation text in the transfer form: plain text as it is, a
// leading code byte spelt out and the separator after it as it is; out
// holds at most size - 1 characters and its zero.
void EncodeNotationText(const char* text, char* out, int size);
