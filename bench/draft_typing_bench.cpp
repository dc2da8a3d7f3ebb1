// The draft view over 4 MB of prose in a 1000 x 800 window on the headless
// screen: a key typed in the middle of the document, from the character
// message to the text changed, the rows laid out again and the changed
// rows painted (median and 99th percentile of 2000 keys); a Down key with
// its row repaint; a whole screen laid out and painted; the thumb dragged
// to the middle of the document.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/changes.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "platform/window.h"
#include "prose_document.h"
#include "view/draft.h"

namespace {

struct DraftDocument {
  bench_prose::ProseDocument prose;
  HWND frame = 0;
  bool ready = false;
  DraftDocument() {
    if (!prose.Open(false, 4 * 1024 * 1024)) return;
    DocumentText.MainTextHead = prose.head;
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    CountDocumentBytes(prose.head);
    EditSettings.UndoDepth = 4;
    Shown.ViewMode = kViewModeDraft;
    Shown.DraftViewActive = true;
    InstallDraftHooks();
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = HAVROTYPINGPROC;
    wc.lpszClassName = "VlmDraftA";
    RegisterClass(&wc);
    frame = CreateWindow("STATIC", "Bench", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 1000, 800, 0, 0, 0, nullptr);
    RECT client;
    GetClientRect(frame, &client);
    CreateWindow("VlmDraftA", "", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom, frame, 0, 0, nullptr);
    // The caret in the middle of the middle paragraph.
    RecordHandle p = prose.head;
    for (std::size_t i = 0; i < prose.paragraphs / 2; ++i) p = NextParagraph(p);
    Selection.CaretParagraph = p;
    Selection.CaretOffset = WORD(ParagraphLength(p) / 2);
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {p, Selection.CaretOffset};
    ready = SetupDraftView(true, p, Selection.CaretOffset) == 1;
  }
  ~DraftDocument() {
    if (frame) DestroyWindow(frame);
    ResetDraft();
    DiscardUndo(true);
    Shown.ViewMode = kViewModeLayout;
    Shown.DraftViewActive = false;
    ViewHooks = ViewChangeHooks{};
    TypingHooks = TypingViewHooks{};
    EditSettings.UndoDepth = 0;
    prose.Close();
  }
};

void Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

template <class Fn>
void Measure(benchmark::State& state, int count, Fn fn) {
  DraftDocument doc;
  if (!doc.ready) {
    state.SkipWithError("the draft view could not be set up");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      fn(i);
      times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      Pump();
    }
  }
  state.counters["median_us"] = Percentile(times, 0.5);
  state.counters["p99_us"] = Percentile(times, 0.99);
  state.counters["rows"] = Draft.RowCount;
  state.counters["columns"] = Draft.CharsPerRow;
  state.counters["document_bytes"] = double(DocumentText.DocumentLength);
}

void BM_DraftKeyToRows(benchmark::State& state) {
  Measure(state, 2000, [](int key) {
    HandleTypedChar(BYTE("etaoin shrdlu"[key % 13]), 1);
    FlushTypingQueue();
  });
}

void BM_DraftDownKey(benchmark::State& state) {
  Measure(state, 1000, [](int) { HandleDraftKeyDown(VK_DOWN, 1, false); });
}

void BM_DraftWholeScreen(benchmark::State& state) {
  Measure(state, 200, [](int) { RedrawDraftView(true); });
}

void BM_DraftThumbToMiddle(benchmark::State& state) {
  Measure(state, 50, [](int i) { DraftVerticalScroll(SB_THUMBPOSITION, i % 2 ? 16000 : 100); });
}

}  // namespace

BENCHMARK(BM_DraftKeyToRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraftDownKey)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraftWholeScreen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraftThumbToMiddle)->Iterations(1)->Unit(benchmark::kMillisecond);
