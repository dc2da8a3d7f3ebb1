// Find and sort over the editing benchmarks' 4 MB document: the text only
// read (a first letter found nowhere), a word that is not there (the pair
// pre-scan passes the paragraphs that hold its first two letters to the
// matcher), a pattern that starts with a wildcard (no pre-scan: every
// byte compared), Replace All of a word put in 10,000 paragraphs and its
// undo, and the sort of 10,000 paragraphs of words. With VLM_BENCH_TEXT set the texts
// are written there too (the document a line a paragraph, then the words)
// for bench/find_sort_compare.sh to time grep and sort on.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chain_text.h"
#include "engine/closing.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/changes.h"
#include "engine/findpattern.h"
#include "engine/findrun.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "engine/hooks.h"
#include "engine/paragraphs.h"
#include "engine/paragraphsort.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "engine_start.h"
#include "random_paragraphs.h"
#include "services/swapstore.h"
#include "testsupport/report_recorder.h"

namespace {

void Find(benchmark::State& state, const char* pattern, WORD options) {
  DWORD total = 0;
  if (bench_random::StartWithRandomText(state, 4u << 20, 1, &total).empty()) return;
  bench_text::WriteChainText(DocumentText.MainTextHead, ".find");
  FindReplace = FindReplaceSettings{};
  lstrcpyn(FindReplace.FindText, pattern, sizeof FindReplace.FindText);
  FindReplace.Options = options;
  CompilePattern();
  for (auto _ : state) {
    Search.SearchParagraph = DocumentText.MainTextHead;
    Search.SearchOffset = 0;
    WORD attributes = 0;
    BYTE* text = nullptr;
    ParagraphRecord* p = nullptr;
    int r = MatchInStream(0, &attributes, &text, &p);
    if (r == kMatchFound) ReleaseMatchParagraph(p);
    benchmark::DoNotOptimize(r);
  }
  state.counters["text_MB"] = double(total) / (1 << 20);
  FreePattern();
  CloseEngineDocument();
  CreateDefaultRecords(true);
}

void FindAbsentWord(benchmark::State& state) { Find(state, "absent7", 0); }
void FindLeadingWildcard(benchmark::State& state) { Find(state, "?qq7", 0); }
// What reading the text costs: a first letter found nowhere, so every
// paragraph is only locked and passed by the pre-scan.
void ReadTextOnly(benchmark::State& state) { Find(state, "Q7", kFindExactCase); }

// The 4 MB document with a word put at the start of its first count
// paragraphs; Replace All of it through the engine's run with undo
// recorded as one operation in one batch, as the command records it.
// range(0): the matches; range(1): 0 times the replacement, 1 its undo.
void ReplaceAllMatches(benchmark::State& state) {
  const int count = int(state.range(0));
  const bool timeUndo = state.range(1) != 0;
  DWORD total = 0;
  std::vector<RecordHandle> paragraphs = bench_random::StartWithRandomText(state, 4u << 20, 3, &total);
  if (paragraphs.empty()) return;
  if (int(paragraphs.size()) < count) {
    state.SkipWithError("document does not fit");
    return;
  }
  static const BYTE kWord[] = "zq7x ";
  for (int i = 0; i < count; ++i) InsertText(paragraphs[std::size_t(i)], 0, kWord, 5, 0, false, false, false);
  SetUndoDepth(4);
  FindReplaceSettings settings;
  lstrcpyn(settings.FindText, "zq7x", sizeof settings.FindText);
  lstrcpyn(settings.ReplaceText, "wombat", sizeof settings.ReplaceText);
  int replaced = 0, undone = 0;
  for (auto _ : state) {
    if (timeUndo) state.PauseTiming();
    TakeFindSettings(settings);
    CompilePattern();
    BeginUndoOperation();
    BeginUndoBatch();
    BeginSearchAt(DocumentText.MainTextHead, 0);
    replaced = 0;
    while (FindNextMatch(0, false) == kMatchFound)
      if (ReplaceMatchAndGoOn(true, true) == ReplaceStatus::kReplaced) ++replaced;
    EndUndoBatch();
    EndEdit(0);
    FreePattern();
    if (timeUndo) {
      state.ResumeTiming();
    } else {
      state.PauseTiming();
    }
    ReplayUndo();
    EndEdit(0);
    undone = ParagraphLength(paragraphs[0]) > 5 && ParagraphLength(paragraphs[std::size_t(count - 1)]) > 0;
    if (!timeUndo) {
      DiscardUndo(true);
      state.ResumeTiming();
    }
  }
  state.counters["replaced"] = replaced;
  // Whether the undo gave the first match back (1), or was given up (0).
  TakeFindSettings(settings);
  CompilePattern();
  BeginSearchAt(DocumentText.MainTextHead, 0);
  state.counters["undone"] = FindNextMatch(0, false) == kMatchFound && Search.SearchParagraph == paragraphs[0];
  benchmark::DoNotOptimize(undone);
  FreePattern();
  DiscardUndo(true);
  SetUndoDepth(0);
  ResetFindSettings();
  CloseEngineDocument();
  CreateDefaultRecords(true);
}

void SortTenThousandParagraphs(benchmark::State& state) {
  if (!bench_engine::StartEngine()) {
    state.SkipWithError("no swap store");
    return;
  }
  EditMainTextStream();
  std::mt19937 rng(2);
  RecordHandle prev = kNoRecord;
  for (int i = 0; i < 10000; ++i) {
    std::string word(3 + rng() % 10, ' ');
    for (char& c : word) c = char('a' + rng() % 26);
    RecordHandle h = NewParagraph(WORD(word.size() + 1));
    ParagraphRecord* p = LockParagraph(h);
    SetParagraphLength(p, WORD(word.size() + 1));
    BYTE* t = LockTextBlock(p);
    std::copy(word.begin(), word.end(), t);
    t[word.size()] = 0;
    UnlockTextBlock(p);
    p->style = DefaultStyle();
    UnlockParagraph(h, true);
    LinkParagraphAfter(prev, h);
    prev = h;
  }
  bench_text::WriteChainText(DocumentText.MainTextHead, ".sort");
  SortSettings settings;
  for (auto _ : state) {
    // Each round sorts the previous round's order the other way round.
    settings.options ^= kSortDescending;
    RecordHandle first = DocumentText.MainTextHead, last = first;
    for (RecordHandle h = first; h != kNoRecord; h = NextParagraph(h)) last = h;
    benchmark::DoNotOptimize(SortParagraphRange(first, last, settings, nullptr));
  }
  CloseEngineDocument();
  CreateDefaultRecords(true);
}

}  // namespace

BENCHMARK(ReadTextOnly)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(FindAbsentWord)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(FindLeadingWildcard)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReplaceAllMatches)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({1500, 0})
    ->Args({1500, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(SortTenThousandParagraphs)->Unit(benchmark::kMillisecond)->Iterations(20);
