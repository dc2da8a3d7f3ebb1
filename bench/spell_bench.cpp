// Spelling the 1.3 MB licence prose with nobody at the dialog: every word
// the spelling program rejects is counted and passed over, through the
// real check step and the real spelling program on the system's en_US
// hunspell dictionary (loaded in each run, as hunspell -l loads it). With
// VLM_BENCH_TEXT set the text is written there too (a line a paragraph)
// for bench/spell_compare.sh to time hunspell -l on.
#include <benchmark/benchmark.h>

#include "chain_text.h"
#include "engine/documenttext.h"
#include "engine/findpattern.h"
#include "engine/textwalk.h"
#include "engine/streams.h"
#include "platform/profile.h"
#include "prose_document.h"
#include "shell/helperlink.h"
#include "shell/spellcheck.h"
#include "vlmspell/speller.h"

namespace {

void SpellLicenceProse(benchmark::State& state) {
  bench_prose::ProseDocument prose;
  if (!prose.Open(false)) {
    state.SkipWithError("no swap store");
    return;
  }
  DocumentText.MainTextHead = prose.head;
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  bench_text::WriteChainText(prose.head);
  RegisterHelperPrograms();
  long unknown = 0, words = 0, asked = 0;
  for (auto _ : state) {
    if (!StartSpellSession()) {
      state.SkipWithError("the spelling program or its dictionary is missing");
      break;
    }
    SetSearchPosition(prose.head, 0);
    unknown = 0;
    for (;;) {
      int r = SpellCheckStep(0);
      if (r != kSpellStepError) break;
      ++unknown;
      SpellSession.ErrorCode = 0;
    }
    words = long(SpellSession.WordCount);
    asked = Speller.WordsChecked;
    EndSpellSession();
    // The next run loads the dictionary again and asks every word afresh.
    CloseSpeller();
  }
  state.counters["words"] = double(words);
  state.counters["unknown"] = double(unknown);
  state.counters["asked"] = double(asked);
  prose.Close();
}
BENCHMARK(SpellLicenceProse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
