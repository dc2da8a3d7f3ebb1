// The prose document (the licence texts repeated to 4 MB, as the typing
// benchmark's long document) composed justified on landscape Letter pages
// from its first page to its last, once without hyphenation and
// once with its style hyphenating through the real hyphenation program on
// the system's en_US patterns (/usr/share/hyphen), side by side in one
// run. The counters give the words asked, the breaks the program gave and
// the milliseconds spent in the hook (program and atoms included).
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/document.h"
#include "engine/linefmt.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "platform/profile.h"
#include "prose_document.h"
#include "shell/helperlink.h"
#include "shell/hyphenate.h"
#include "vlmhyph/hyphenator.h"

namespace {

constexpr std::size_t kLongDocumentBytes = 4 * 1024 * 1024;

long Asked = 0, Broken = 0;
long long HookNs = 0;  // time spent in the hook

// The shell's hook, counted.
WORD CountedHyphenation(RecordHandle paragraph, WORD wordStart, WORD wordEnd, int room, WORD* breakAt) {
  ++Asked;
  auto start = std::chrono::steady_clock::now();
  WORD r = HyphenateOverflow(paragraph, wordStart, wordEnd, room, breakAt);
  HookNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  if (r) ++Broken;
  return r;
}

void Compose(benchmark::State& state, bool hyphenate) {
  bench_prose::LaidOutProse doc(false, kLongDocumentBytes);
  if (!doc.ready) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  StyleRecord* style = Rec<StyleRecord>(doc.prose.style);
  style->alignment = BYTE((style->alignment & ~0x0F) | kStyleAlignJustify);
  if (hyphenate) style->paragraphFlags |= kStyleHyphenate;
  // A new document's zone.
  Document.HyphenationZone = 5;
  if (hyphenate) {
    ResetHelperLink();
    RegisterHelperPrograms();
    // The patterns of the system: none beside the program.
    WriteProfileString(kProgramSection, "dictionary", "C:\\");
    SetDocumentLanguage(1);
    if (!ConnectHyphenator()) {
      state.SkipWithError("the hyphenation program or its en_US patterns are missing");
      return;
    }
    HyphenateOverflowWord = &CountedHyphenation;
  }
  int result = 0;
  for (auto _ : state) {
    FreeComposerState();
    Asked = Broken = 0;
    HookNs = 0;
    result = FormatToPage(kComposeToEnd, false, false);
  }
  if (result != 2) state.SkipWithError("the document was not composed to its end");
  state.counters["pages"] = double(Shown.ShownPage);
  state.counters["asked"] = double(Asked);
  state.counters["hyphenated"] = double(Broken);
  state.counters["hookms"] = double(HookNs) / 1e6;
  if (hyphenate) {
    DisconnectHyphenator();
    CloseHyphenator();
    ResetHelperLink();
  }
}

void BM_ComposeJustified(benchmark::State& state) { Compose(state, false); }
void BM_ComposeJustifiedHyphenated(benchmark::State& state) { Compose(state, true); }

}  // namespace

BENCHMARK(BM_ComposeJustified)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ComposeJustifiedHyphenated)->Unit(benchmark::kMillisecond)->Iterations(5);
