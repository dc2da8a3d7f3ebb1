// A style changed as the style dialogs send it (311, 315, 319) in the
// layout view with page 1 shown, on the 4 MB document of the editing
// benchmark (11,221 paragraphs): a style used by 10,000 paragraphs, to
// the shown page laid out again; and a style used only by the last
// paragraph the page table reaches (the text runs past its 1169 pages),
// every page composed, to its first use found and the table cut. Medians
// of 5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "engine/changes.h"
#include "engine/charfont.h"
#include "engine/closing.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/formatdev.h"
#include "engine/hooks.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/stylechanges.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/user.h"
#include "platform/window.h"
#include "random_paragraphs.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/stylecmds.h"
#include "testsupport/private_root.h"
#include "view/layoutwnd.h"
#include "view/mapping.h"
#include "view/viewstate.h"

namespace {

// The document in a layout window of 1000 x 800 pixels, formatted for the
// PostScript printer; the first `changed` paragraphs in the style
// "Changed".
struct StyleDocument {
  std::optional<testsupport::PrivateRoot> root;
  HLOCAL layout = 0;
  HWND frame = 0;
  std::vector<RecordHandle> paragraphs;
  bool Open(std::size_t changed) {
    setenv("VELMORA_DISPLAY", "headless", 1);
    root.emplace("bench",
                 "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n");
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
    if (!LoadHookLibrary(0x4321)) return false;
    InstallEngineHooks();
    InitRecordPools();
    Document.DocumentOptions = 0;
    OpenFormatDevice(0);
    HLOCAL body = NewDefaultStyle();
    HLOCAL style = CopyStyleAs("Changed", body);
    SetCurrentStyle(0);
    DocumentText.MainTextHead = kNoRecord;
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    std::mt19937 rng(1);
    DWORD total = 0;
    paragraphs = bench_random::RandomParagraphs(DWORD(4) << 20, rng, body, &total);
    if (paragraphs.empty() || !style) return false;
    for (std::size_t i = 0; i < changed && i < paragraphs.size(); ++i) {
      RecordHandle h = paragraphs[i];
      ParagraphRecord* p = LockParagraph(h);
      p->style = style;
      UnlockParagraph(h, true);
    }
    CountDocumentBytes(DocumentText.MainTextHead);
    layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(layout)->options = kLayoutOneDescription;
    Rec<PageLayout>(layout)->rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
    Document.LayoutList = layout;
    InstallFormatHost();
    RegisterLayoutWindowClass(0);
    frame = CreateWindow("STATIC", "Bench", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 1000, 800, 0, 0, 0, nullptr);
    RECT client;
    GetClientRect(frame, &client);
    CreateLayoutWindow(frame, 0, 0, client.right, client.bottom);
    ShowLayoutView();
    return FormatToPage(1, true, true) >= 1;
  }
  ~StyleDocument() {
    if (frame) DestroyWindow(frame);
    ResetView();
    ResetFormatDeviceHost();
    FreeComposerState();
    if (layout) {
      FreePageDescription(Rec<PageLayout>(layout)->rightDescription);
      LocalFree(layout);
    }
    Document.LayoutList = 0;
    CloseEngineDocument();
    CloseFormatDevice();
    FreeHookLibrary();
  }
};

// 311, 315 and 319 as Modify & Create Styles sends them; the time taken.
double ChangeFont(int size) {
  auto start = std::chrono::steady_clock::now();
  PushArgString("Changed");
  CmdBeginStyleChange(0, 0, 0, 0, 1);
  PushArgString("Tms Rmn");
  PushArgInt(std::int16_t(size));
  PushArgLong(0);
  PushArgInt(0);
  CmdSetStyleFont(0, 0, 0, 0, 1);
  CmdApplyStyleChanges(0, 0, 0, 0, 1);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void StyleOfTenThousandParagraphs(benchmark::State& state) {
  StyleDocument doc;
  if (!doc.Open(10000)) {
    state.SkipWithError("no document");
    return;
  }
  int size = 240;
  std::vector<double> times;
  for (auto _ : state) {
    size = size == 240 ? 280 : 240;
    times.push_back(ChangeFont(size));
  }
  state.counters["median_ms"] = Median(times);
  state.counters["paragraphs"] = double(doc.paragraphs.size());
  state.counters["shown_page"] = double(Shown.ShownPage);
}

void StyleOfTheLastParagraph(benchmark::State& state) {
  StyleDocument doc;
  if (!doc.Open(0)) {
    state.SkipWithError("no document");
    return;
  }
  int composed = 0;
  for (WORD page = 1; composed != 2 && page < kMaxPageRecords; ++page) composed = FormatToPage(page, false, false);
  FormatToPage(1, true, true);
  // The text runs past the page table's 1169 pages: the style is the
  // last composed paragraph's, the page table's last page.
  {
    const PageRecord* last = PageEntry(WORD(Pagination.PageTableCount - 1));
    ParagraphRecord* p = last ? LockParagraph(last->mainParagraph) : nullptr;
    if (!p) {
      state.SkipWithError("no page table");
      return;
    }
    p->style = FindStyle("Changed");
    UnlockParagraph(last->mainParagraph, true);
  }
  std::vector<double> times;
  std::vector<PageRecord> table;
  for (WORD i = 0; i < Pagination.PageTableCount; ++i) table.push_back(*PageEntry(i));
  int size = 240;
  for (auto _ : state) {
    state.PauseTiming();
    SetPageTableCount(WORD(table.size()));
    std::memcpy(PageEntry(0), table.data(), table.size() * sizeof(PageRecord));
    size = size == 240 ? 280 : 240;
    state.ResumeTiming();
    times.push_back(ChangeFont(size));
  }
  state.counters["median_ms"] = Median(times);
  state.counters["pages"] = double(table.size());
  state.counters["table_after"] = double(Pagination.PageTableCount);
}

}  // namespace

BENCHMARK(StyleOfTenThousandParagraphs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StyleOfTheLastParagraph)->Unit(benchmark::kMillisecond)->Iterations(5);
