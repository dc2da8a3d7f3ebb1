// Editing all over documents of about 1 MB and 4 MB of text: time per edit
// and the process's peak memory while the document is built and edited.
// The peak should hardly grow with the document: text and records live in
// the swap store beyond small resident budgets.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/changes.h"
#include "engine/closing.h"
#include "engine/document.h"
#include "engine/hooks.h"
#include "testsupport/report_recorder.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "services/swapstore.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "engine_start.h"
#include "random_paragraphs.h"

namespace {

// The peak resident set since the last reset, in KB.
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

using bench_engine::StartEngine;

void CloseDocument() { CloseEngineDocument(); }

void EditAllOver(benchmark::State& state) {
  if (!StartEngine()) {
    state.SkipWithError("no swap store");
    return;
  }
  ResetPeak();
  const DWORD target = DWORD(state.range(0)) << 20;
  std::mt19937 rng(1);
  DWORD total = 0;
  std::vector<RecordHandle> paragraphs = bench_random::RandomParagraphs(target, rng, DefaultStyle(), &total);
  if (paragraphs.empty()) {
    state.SkipWithError("document does not fit");
    return;
  }
  const BYTE typed[] = "typed";
  for (auto _ : state) {
    RecordHandle p = paragraphs[rng() % paragraphs.size()];
    WORD length = ParagraphLength(p);
    WORD at = WORD(rng() % length);
    switch (rng() % 3) {
      case 0: InsertText(p, at, typed, 5, kKindText, true, true, true); break;
      case 1:
        if (length > 10) DeleteRange(p, WORD(at / 2), p, WORD(at / 2 + 4));
        break;
      case 2:
        if (RecordHandle q = SplitParagraph(p, at, true, true); q != kNoRecord)
          JoinParagraphs(p, q, true, true);
        break;
    }
    EndEdit(0);
  }
  state.counters["paragraphs"] = double(paragraphs.size());
  state.counters["text_MB"] = double(total) / (1 << 20);
  state.counters["peak_MB"] = double(PeakKilobytes()) / 1024;
  CloseDocument();
}

}  // namespace

BENCHMARK(EditAllOver)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->Iterations(20000);
