// Bold over the whole of a 4 MB document (paragraphs of 50 to 699 random
// letters, the document of engine_edit.cpp), then its undo, each until the
// shown page is painted again, in a layout window of 1000 x 800 pixels.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "engine/attrcodes.h"
#include "engine/changes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "platform/user.h"
#include "prose_layout_window.h"
#include "view/caret.h"
#include "view/mapping.h"
#include "view/select.h"
#include "view/viewstate.h"

namespace {

// A layout window whose prose is replaced by a chain of random letters. Open builds and shows it,
// and last keeps the chain's end so that SelectAll need not walk thousands of paragraphs.
struct BoldView : bench_prose::ProseLayoutWindow {
  RecordHandle last = kNoRecord;
  bool Open(DWORD bytes) {
    if (!OpenDocument()) return false;
    // The prose gives way to the letters.
    DestroyParagraphChain(prose.head, false);
    // The fixed seed gives the same document on every run.
    std::mt19937 rng(1);
    RecordHandle prev = kNoRecord;
    std::string text;
    // The total includes each closing zero byte, and the loop ends with the first paragraph that
    // reaches the target, so the text can run over by up to 699 bytes.
    for (DWORD total = 0; total < bytes;) {
      text.assign(50 + rng() % 650, ' ');
      for (char& c : text) c = char('a' + rng() % 26);
      RecordHandle h = NewParagraph(WORD(text.size() + 1));
      if (h == kNoRecord) return false;
      ParagraphRecord* p = LockParagraph(h);
      SetParagraphLength(p, WORD(text.size() + 1));
      BYTE* t = LockTextBlock(p);
      std::copy(text.begin(), text.end(), t);
      t[text.size()] = 0;
      UnlockTextBlock(p);
      p->style = prose.style;
      p->next = kNoRecord;
      UnlockParagraph(h, true);
      // The first paragraph becomes the head; each later one is linked by locking its predecessor
      // again, so only one record is locked at a time.
      if (prev == kNoRecord) {
        prose.head = h;
      } else {
        ParagraphRecord* q = LockParagraph(prev);
        q->next = h;
        UnlockParagraph(prev, true);
      }
      prev = h;
      total += DWORD(text.size() + 1);
    }
    last = prev;
    DocumentText.MainTextHead = prose.head;
    CountDocumentBytes(prose.head);
    OpenWindow();
    InstallCaretHooks();
    InstallSelectionHooks();
    SetUndoDepth(4);
    // The first page is composed and painted here, before any timing starts.
    FormatToPage(1, false, true);
    SetZoom(kZoomStandard);
    UpdateWindow(View.LayoutWindow);
    return true;
  }
  void SelectAll() {
    TextPosition start{prose.head, 0}, end{last, WORD(ParagraphLength(last) - 1)};
    SetCaret(end);
    SetSelection(start, end, end);
  }
  // Runs before the base class's destructor, so the undo records and the selection are dropped
  // while the document is still there.
  ~BoldView() {
    SetUndoDepth(0);
    ResetSelection();
  }
};

void Bold(FormatEdit& e, const void*) { ToggleAttribute(e, 0x0004, 0); }

// Unlike a forced repaint, this paints only what the edit itself marked invalid.
void Repaint() {
  // What the edit asked of the view, then the page painted.
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  UpdateWindow(View.LayoutWindow);
}

// range(0): 0 times the bold, 1 its undo.
void BM_BoldWholeDocument(benchmark::State& state) {
  BoldView view;
  if (!view.Open(DWORD(4) << 20)) {
    state.SkipWithError("the document could not be made");
    return;
  }
  const bool undo = state.range(0);
  for (auto _ : state) {
    if (undo) {
      // Setting the bold and painting it are preparation here; only the replay and its repaint are
      // timed.
      state.PauseTiming();
      view.SelectAll();
      RunFormatOperation(&Bold, nullptr);
      Repaint();
      state.ResumeTiming();
      ReplayUndo();
      Repaint();
    } else {
      state.PauseTiming();
      view.SelectAll();
      state.ResumeTiming();
      RunFormatOperation(&Bold, nullptr);
      Repaint();
      // The undo brings back plain text for the next round, because Bold toggles and would
      // otherwise take the attribute off. The history is then discarded.
      state.PauseTiming();
      ReplayUndo();
      Repaint();
      DiscardUndo(true);
      state.ResumeTiming();
    }
  }
}

}  // namespace

// The view is local to the function, so each of the five repetitions builds its document anew and
// does one edit on it; only the aggregates are reported.
BENCHMARK(BM_BoldWholeDocument)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
