// A notation text spelt out for the style command's argument queue.
#include "engine/notationtransfer.h"

#include <cstdio>
#include <cstring>

// Writes a notation text with a leading bullet or number code spelt out as a marker counted from
// 1, so the third bullet code ends in "3>". Other text is copied unchanged, null gives an empty
// string, and the result is cut to fit size.
void EncodeNotationText(const char* text, char* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  if (!text) return;
  const BYTE code = BYTE(text[0]);
  char marker[8] = "";
  if (code >= kFirstBulletCode && code <= kLastBulletCode)
    std::snprintf(marker, sizeof marker, "<%c%d>", char(kNotationBulletMarker), code - kFirstBulletCode + 1);
  else if (code >= kFirstNumberCode && code <= kLastNumberCode)
    std::snprintf(marker, sizeof marker, "<%c%d>", kNotationNumberMarker, code - kFirstNumberCode + 1);
  const char* rest = marker[0] ? text + 1 : text;
  std::snprintf(out, std::size_t(size), "%s%s", marker, rest);
}
