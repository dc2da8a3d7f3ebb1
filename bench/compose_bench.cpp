// Composes a plain-text document of 1.3 MB (the licence texts of the
// host, concatenated until they reach that size) on Letter pages with
// one-inch margins, from its first page to its last, on the formatting
// device named in WIN.INI, and reports the time and the pages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/paginate.h"
#include "engine/tfp.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "services/swapstore.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "services/messages.h"
#include "engine/formatdev.h"
#include "prose_document.h"

namespace fs = std::filesystem;

namespace {

// The document in the record pools and the formatting device open, for
// the length of one benchmark run.
using BenchDocument = bench_prose::LaidOutProse;

// From a new document's first page to its last.
void BM_ComposeDocumentToItsLastPage(benchmark::State& state) {
  BenchDocument doc(false);
  if (!doc.ready) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  int result = 0;
  for (auto _ : state) {
    FreeComposerState();
    result = FormatToPage(kComposeToEnd, false, false);
  }
  if (result != 2) state.SkipWithError("the document was not composed to its end");
  state.counters["pages"] = double(Shown.ShownPage);
  state.counters["characters"] = double(doc.prose.chars);
  state.SetLabel(std::string(FormatDevice.isInformationContext ? "printer " : "screen ") +
                 FormatDevice.printerName);
}

}  // namespace

BENCHMARK(BM_ComposeDocumentToItsLastPage)->Unit(benchmark::kMillisecond);
