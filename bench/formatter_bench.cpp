// Breaks a plain-text document of 1.3 MB (the licence texts of the host,
// concatenated until they reach that size) into lines on the formatting
// device named in WIN.INI and reports characters per second.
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
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/swapstore.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "shell/messages.h"
#include "view/formatdev.h"
#include "licence_prose.h"

namespace fs = std::filesystem;

namespace {

constexpr WORD kColumnWidth = 9360;  // 6.5 inches

// The document in the record pools and the formatting device open, for
// the length of one benchmark run.
struct Document {
  fs::path dir;
  HLOCAL style = 0;
  RecordHandle head = kNoRecord;
  std::size_t chars = 0;
  std::size_t paragraphs = 0;
  bool ready = false;

  explicit Document(bool kerning) {
    // The host's temporary directory, before TEMP names the private one.
    static const fs::path base = fs::temp_directory_path();
    dir = base / ("vlm-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "root" / "WINDOWS");
    fs::create_directories(dir / "temp");
    setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
    setenv("TEMP", (dir / "temp").c_str(), 1);
    setenv("VELMORA_DISPLAY", "headless", 1);
    std::ofstream(dir / "root" / "WINDOWS" / "WIN.INI")
        << "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n";
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
    if (!LoadHookLibrary(0x4321)) return;
    InitRecordPools();
    DocumentOptions = kerning ? kDocKerning : 0;
    OpenFormatDevice(0);
    style = NewDefaultStyle();
    RecordHandle tail = kNoRecord;
    for (const std::string& text : bench_prose::LoadParagraphs()) {
      RecordHandle h = NewParagraph(WORD(text.size() + 1));
      ParagraphRecord* p = LockParagraph(h);
      SetParagraphLength(p, WORD(text.size() + 1));
      std::memcpy(LockTextBlock(p), text.c_str(), text.size() + 1);
      UnlockTextBlock(p);
      p->style = style;
      UnlockParagraph(h, true);
      if (tail != kNoRecord) {
        ParagraphRecord* t = LockParagraph(tail);
        t->next = h;
        UnlockParagraph(tail, true);
      } else {
        head = h;
      }
      tail = h;
      chars += text.size();
      ++paragraphs;
    }
    CurrentStream = &head;
    ready = true;
  }
  ~Document() {
    if (ready) {
      CloseFormatDevice();
      FreeParagraphChain(head);
      FreeStyles();
      ResetRecordPools();
      FreeHookLibrary();
    }
    fs::remove_all(dir);
  }
};

// Every line of the document, two line records taking turns.
long BreakIntoLines() {
  RecordHandle lines[2] = {NewLine(), NewLine()};
  long count = 0;
  RecordHandle previous = kNoRecord;
  for (int i = 0;; i ^= 1) {
    LineRecord* line = LockLine(lines[i]);
    int made = FormatNextLine(previous, line, kColumnWidth);
    UnlockLine(lines[i], true);
    if (!made) break;
    ++count;
    previous = lines[i];
  }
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
  for (auto _ : state) lines = BreakIntoLines();
  state.SetItemsProcessed(state.iterations() * long(doc.chars));
  state.counters["chars_per_second"] =
      benchmark::Counter(double(doc.chars) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["characters"] = double(doc.chars);
  state.counters["lines"] = double(lines);
  state.SetLabel(std::string(FormatDevice.isInformationContext ? "printer " : "screen ") +
                 FormatDevice.printerName);
}

}  // namespace

BENCHMARK(BM_BreakDocumentIntoLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
