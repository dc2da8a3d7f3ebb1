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
#include "engine/swapstore.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "shell/messages.h"
#include "view/formatdev.h"
#include "licence_prose.h"

namespace fs = std::filesystem;

namespace {

// The document in the record pools and the formatting device open, for
// the length of one benchmark run.
struct Document {
  fs::path dir;
  HLOCAL style = 0;
  RecordHandle head = kNoRecord;
  HLOCAL layout = 0;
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
    MainTextHead = head;
    CurrentStream = &MainTextHead;
    layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(layout)->options = kLayoutOneDescription;
    Rec<PageLayout>(layout)->rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
    LayoutList = layout;
    ready = true;
  }
  ~Document() {
    if (ready) {
      FreeComposerState();
      FreePageDescription(Rec<PageLayout>(layout)->rightDescription);
      LocalFree(layout);
      LayoutList = 0;
      CloseFormatDevice();
      FreeParagraphChain(MainTextHead);
      MainTextHead = kNoRecord;
      FreeStyles();
      ResetRecordPools();
      FreeHookLibrary();
    }
    fs::remove_all(dir);
  }
};

// From a new document's first page to its last.
void BM_ComposeDocumentToItsLastPage(benchmark::State& state) {
  Document doc(false);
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
  state.counters["pages"] = double(ShownPage);
  state.counters["characters"] = double(doc.chars);
  state.SetLabel(std::string(FormatDevice.isInformationContext ? "printer " : "screen ") +
                 FormatDevice.printerName);
}

}  // namespace

BENCHMARK(BM_ComposeDocumentToItsLastPage)->Unit(benchmark::kMillisecond);
