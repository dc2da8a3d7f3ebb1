// Change Template with one queued change on a document of about 4 MB of
// text: the template read, every paragraph's style held by name, the
// change made and the style list built again. Before each run the
// paragraphs hold their styles by record again, as the view leaves them
// once it has shown the text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/templatestyles.h"
#include "engine/changes.h"
#include "engine/closing.h"
#include "engine/document.h"
#include "engine/hooks.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "engine_start.h"
#include "random_paragraphs.h"
#include "services/swapstore.h"
#include "testsupport/report_recorder.h"

namespace {

// The engine started, with the template directory the root's style
// sheets are looked for in.
bool StartEngine() {
  if (!bench_engine::StartEngine()) return false;
  std::filesystem::create_directories(std::filesystem::path(getenv("VELMORA_ROOT")) / "STY");
  return true;
}

void ChangeTemplate(benchmark::State& state) {
  if (!StartEngine()) {
    state.SkipWithError("no swap store");
    return;
  }
  WriteProfileString(kProgramSection, "stypath", "C:\\STY");
  if (!WriteStyleSheet("C:\\STY\\BENCH.STY", false)) {
    state.SkipWithError("no template");
    return;
  }
  std::mt19937 rng(1);
  DWORD total = 0;
  std::vector<RecordHandle> paragraphs = bench_random::RandomParagraphs(DWORD(4) << 20, rng, DefaultStyle(), &total);
  if (paragraphs.empty()) {
    state.SkipWithError("document does not fit");
    return;
  }
  // The document's own style, whose key the queued change sets.
  HLOCAL own = NearAlloc(sizeof(StyleRecord));
  *Rec<StyleRecord>(own) = *Rec<StyleRecord>(DefaultStyle());
  Rec<StyleRecord>(own)->flags = 0;
  lstrcpyn(Rec<StyleRecord>(own)->name, "Own", 14);
  AddStyle(own);
  BYTE key = 3;
  for (auto _ : state) {
    state.PauseTiming();
    for (RecordHandle p : paragraphs) ParagraphStyle(p);
    TemplateStyles.State = 0;
    key = key == 3 ? 4 : 3;
    QueueStyleOperation(kOpDocumentKey, key, "Own");
    state.ResumeTiming();
    StyleOperationsApplied applied;
    if (ApplyStyleOperations(&applied) != 1) state.SkipWithError("not applied");
  }
  state.counters["paragraphs"] = double(paragraphs.size());
  state.counters["text_MB"] = double(total) / (1 << 20);
  CloseEngineDocument();
}

}  // namespace

BENCHMARK(ChangeTemplate)->Unit(benchmark::kMillisecond)->Iterations(5);
