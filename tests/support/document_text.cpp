// Native documents compared across saves.
#include "testsupport/document_text.h"

namespace testsupport {

std::string DocumentWithoutTimes(std::string s) {
  std::size_t a = s.find("\r\n[desc]\r\n"), b = s.find("\r\n[fopts]\r\n");
  if (a == std::string::npos || b == std::string::npos) return s;
  // "[desc]" and its strings (six line ends on), then the longs up to
  // "[fopts]".
  std::size_t longs = a + 2;
  for (int i = 0; i < 6 && longs < b; ++i) longs = s.find("\r\n", longs) + 2;
  if (longs < b + 2) s.erase(longs, b + 2 - longs);
  return s;
}

}  // namespace testsupport
