// The editing benchmarks' 4 MB document exported as plain text through
// vl_ascii.flt (the PC character set, CR LF line ends) into a file of the
// private root, replacing the last run's file. With VLM_BENCH_TEXT set
// the document's bytes are written there too, a line a paragraph, for
// bench/export_compare.sh to time iconv on the same bytes.
#include <benchmark/benchmark.h>

#include "chain_text.h"
#include "docfile/docfile.h"
#include "docfile/textexport.h"
#include "docfile/textimport.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "engine_start.h"
#include "platform/strings.h"
#include "random_paragraphs.h"

namespace {

void ExportFourMegabytes(benchmark::State& state) {
  DWORD total = 0;
  if (bench_random::StartWithRandomText(state, 4u << 20, 1, &total).empty()) return;
  bench_text::WriteChainText(DocumentText.MainTextHead);
  // The document's own file: replaced without the overwrite question.
  const char* target = "C:\\EXPORT.TXT";
  lstrcpyn(DocumentFile.DocumentName, target, sizeof DocumentFile.DocumentName);
  for (auto _ : state) {
    int r = ExportDocument(0, target, "vl_ascii.flt", WORD(kTextPcSet | kTextOptionsSave));
    if (r != 1) {
      state.SkipWithError("export failed");
      return;
    }
  }
  state.counters["bytes"] = double(total);
}
BENCHMARK(ExportFourMegabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
