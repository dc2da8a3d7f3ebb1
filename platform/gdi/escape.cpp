// Escape: what every DC answers, and the hand-over to the drivers.
#include <cstring>

#include "gdi/gdi_internal.h"

using namespace gdi;

int Escape(HDC hdc, int escape, int inSize, const void* in, void* out) {
  Dc* dc = DcGet(hdc);
  if (!dc) return -1;
  int result = 0;
  if (dc->ext && dc->ext->Escape(dc, escape, inSize, in, out, result)) return result;
  auto inWord = [&](int& v) {
    if (!in || inSize < 2) return false;
    WORD w;
    std::memcpy(&w, in, sizeof w);
    v = static_cast<std::int16_t>(w);
    return true;
  };
  switch (escape) {
    case QUERYESCSUPPORT: {
      int asked;
      if (!inWord(asked)) return 0;
      return asked == QUERYESCSUPPORT || asked == ENABLEPAIRKERNING ? 1 : 0;
    }
    case ENABLEPAIRKERNING: {
      // Takes the new state and returns the previous one.
      int wanted;
      if (!inWord(wanted)) return 0;
      int previous = dc->pairKerning ? 1 : 0;
      dc->pairKerning = wanted != 0;
      return previous;
    }
    default:
      return 0;  // not supported
  }
}
