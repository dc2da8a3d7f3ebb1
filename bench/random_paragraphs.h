// The editing benchmarks' document: paragraphs of 50 to 699 random
// lower-case letters in one style, linked as the main text until it holds
// the bytes asked for.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine_start.h"

namespace bench_random {

// The paragraphs in their order; empty when the document did not fit.
// total gets the bytes they hold.
inline std::vector<RecordHandle> RandomParagraphs(DWORD target, std::mt19937& rng, HLOCAL style, DWORD* total) {
  std::vector<RecordHandle> paragraphs;
  RecordHandle prev = kNoRecord;
  *total = 0;
  std::string text;
  while (*total < target) {
    text.assign(50 + rng() % 650, ' ');
    for (char& c : text) c = char('a' + rng() % 26);
    RecordHandle h = NewParagraph(WORD(text.size() + 1));
    if (h == kNoRecord) return {};
    ParagraphRecord* p = LockParagraph(h);
    SetParagraphLength(p, WORD(text.size() + 1));
    BYTE* t = LockTextBlock(p);
    std::copy(text.begin(), text.end(), t);
    t[text.size()] = 0;
    UnlockTextBlock(p);
    p->style = style;
    UnlockParagraph(h, true);
    LinkParagraphAfter(prev, h);
    prev = h;
    paragraphs.push_back(h);
    *total += DWORD(text.size() + 1);
  }
  return paragraphs;
}

// The engine started and the main text edited, made of the paragraphs of
// the seed given up to target bytes; empty, the benchmark skipped, when
// there is no swap store or the document does not fit.
inline std::vector<RecordHandle> StartWithRandomText(benchmark::State& state, DWORD target, unsigned seed,
                                                     DWORD* total) {
  *total = 0;
  if (!bench_engine::StartEngine()) {
    state.SkipWithError("no swap store");
    return {};
  }
  EditMainTextStream();
  std::mt19937 rng(seed);
  std::vector<RecordHandle> paragraphs = RandomParagraphs(target, rng, DefaultStyle(), total);
  if (paragraphs.empty()) state.SkipWithError("document does not fit");
  return paragraphs;
}

}  // namespace bench_random
