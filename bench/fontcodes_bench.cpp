// A font put on the whole of a document of about 1 MB of text (the
// generator of engine_edit.cpp): one code at the start of every paragraph,
// in one undo level; and double spacing over the same selection.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/attrcodes.h"
#include "engine/changes.h"
#include "engine/closing.h"
#include "engine/document.h"
#include "engine/fontcodes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/spacingcodes.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/strings.h"

#include "engine_start.h"
#include "random_paragraphs.h"

namespace {

using bench_engine::StartEngine;

// The main text of about megabytes MB, everything selected; its
// paragraph count.
size_t BuildSelectedDocument(int megabytes) {
  std::mt19937 rng(1);
  DWORD total = 0;
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  DocumentText.MainTextHead = kNoRecord;
  std::vector<RecordHandle> paragraphs = bench_random::RandomParagraphs(DWORD(megabytes) << 20, rng, DefaultStyle(), &total);
  if (paragraphs.empty()) return 0;
  size_t count = paragraphs.size();
  RecordHandle prev = paragraphs.back();
  TextPosition start{DocumentText.MainTextHead, 0}, end{prev, WORD(ParagraphLength(prev) - 1)};
  Selection.SelectionStart = start;
  Selection.SelectionEnd = Selection.SelectionMovingEnd = end;
  Selection.CaretParagraph = end.paragraph;
  Selection.CaretOffset = end.offset;
  return count;
}

void Run(benchmark::State& state, bool font) {
  if (!StartEngine()) {
    state.SkipWithError("no swap store");
    return;
  }
  SetUndoDepth(4);
  size_t paragraphs = 0;
  int levels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    paragraphs = BuildSelectedDocument(int(state.range(0)));
    DiscardUndo(true);
    FontValues f;
    f.size = 280;
    f.family = 0x22;
    lstrcpyn(f.face, "Arial", sizeof f.face);
    f.color = 0x0000FF;
    SetFontChoice(f);
    state.ResumeTiming();
    if (font)
      ApplyFontChange(1);
    else
      ApplyLineSpacing(kSpacingCodeDouble);
    state.PauseTiming();
    levels = 0;
    for (RecordHandle level : Undo.UndoLevels) levels += level != kNoRecord;
    CloseEngineDocument();
    CreateDefaultRecords(true);
    state.ResumeTiming();
  }
  state.counters["paragraphs"] = double(paragraphs);
  // The whole change is one level of undo.
  state.counters["undo_levels"] = levels;
}

void FontOverEverything(benchmark::State& state) { Run(state, true); }
void DoubleSpacingOverEverything(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(FontOverEverything)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DoubleSpacingOverEverything)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
