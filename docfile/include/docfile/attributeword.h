// The attribute word of the filters' token streams: which bit stands for
// which character attribute, as the toggle code the document writes it.
#pragma once

#include <cstddef>

#include "platform/types.h"

// Each bit with its toggle code (the on form) and the bits that switching
// it on clears (one underline style ends another), in the order the
// toggles are written.
struct AttributeBit {
  WORD bit;
  BYTE code;
  WORD clears;
};
inline constexpr AttributeBit kAttributeBits[] = {
    {0x0001, 33, 0},      {0x0002, 34, 0},      {0x0004, 35, 0x0108}, {0x0020, 38, 0x0040}, {0x0040, 39, 0},
    {0x0008, 36, 0x0100}, {0x0010, 37, 0},      {0x0080, 40, 0x0E00}, {0x0100, 41, 0},      {0x0200, 43, 0x0C00},
    {0x0400, 44, 0x0800}, {0x0800, 45, 0},      {0x1000, 42, 0},
};

// The bit of a toggle code, on or off form (bit 7), 0 for a code that is
// no attribute.
constexpr WORD AttributeBitOf(BYTE code) {
  for (const AttributeBit& a : kAttributeBits)
    if (a.code == (code & 0x7F)) return a.bit;
  return 0;
}
