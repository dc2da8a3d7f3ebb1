// Breaks a plain-text document of 1.3 MB (the licence texts of the host,
// concatenated until they reach that size) into lines on the formatting
// device named in WIN.INI and reports characters per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

constexpr WORD kColumnWidth = 9360;  // 6.5 inches

// The document in the record pools and the formatting device open, for
// the length of one benchmark run.
struct Document {
  bench_prose::ProseDocument prose;
  std::size_t chars = 0;
  bool ready = false;

  explicit Document(bool kerning) {
    if (!prose.Open(kerning)) return;
    chars = prose.chars;
    DocumentText.CurrentStream = &prose.head;
    ready = true;
  }
  ~Document() {
    if (ready) prose.Close();
  }
};

// Every line of the document, two line records taking turns; *breaks
// gets a checksum of where the lines break, so that a change that should
// only be faster can show that no break moved.
long BreakIntoLines(std::uint32_t* breaks) {
  RecordHandle lines[2] = {NewLine(), NewLine()};
  long count = 0;
  std::uint32_t sum = 2166136261u;
  auto mix = [&sum](std::uint32_t v) { sum = (sum ^ v) * 16777619u; };
  RecordHandle previous = kNoRecord;
  for (int i = 0;; i ^= 1) {
    LineRecord* line = LockLine(lines[i]);
    int made = FormatNextLine(previous, line, kColumnWidth);
    if (made) {
      mix(line->start);
      mix(line->length);
      mix(line->height);
      mix(std::uint32_t(line->flagsA) << 8 | line->flagsB);
      for (const TabSegment* s = &line->firstSegment; s; s = NextSegment(s)) mix(s->formatWidth);
    }
    UnlockLine(lines[i], true);
    if (!made) break;
    ++count;
    previous = lines[i];
  }
  *breaks = sum;
  FreeLine(lines[0]);
  FreeLine(lines[1]);
  return count;
}

void BM_BreakDocumentIntoLines(benchmark::State& state) {
  // Argument 1: pair kerning on (widths measured on the device).
  Document doc(state.range(0) != 0);
  if (!doc.ready) {
    state.SkipWithError("the swap store library cannot be loaded");
    return;
  }
  long lines = 0;
  std::uint32_t breaks = 0;
  for (auto _ : state) lines = BreakIntoLines(&breaks);
  state.SetItemsProcessed(state.iterations() * long(doc.chars));
  state.counters["chars_per_second"] =
      benchmark::Counter(double(doc.chars) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["characters"] = double(doc.chars);
  state.counters["lines"] = double(lines);
  state.counters["breaks"] = double(breaks);
  state.SetLabel(std::string(FormatDevice.isInformationContext ? "printer " : "screen ") +
                 FormatDevice.printerName);
}

}  // namespace

BENCHMARK(BM_BreakDocumentIntoLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
