// A paragraph chain's text written for the compare scripts, which time
// the system's own tools on the same bytes: a line a paragraph, into the
// file VLM_BENCH_TEXT names (with the suffix given), when it is set.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"

namespace bench_text {

inline void WriteChainText(RecordHandle head, const char* suffix = "") {
  const char* name = std::getenv("VLM_BENCH_TEXT");
  if (!name) return;
  std::ofstream out(std::string(name) + suffix, std::ios::binary);
  for (RecordHandle h = head; h != kNoRecord; h = NextParagraph(h)) {
    ParagraphRecord* p = LockParagraph(h);
    if (!p) break;
    if (BYTE* t = LockTextBlock(p)) {
      out.write(reinterpret_cast<const char*>(t), p->length ? p->length - 1 : 0);
      UnlockTextBlock(p);
    }
    UnlockParagraph(h, false);
    out.put('\n');
  }
}

}  // namespace bench_text
