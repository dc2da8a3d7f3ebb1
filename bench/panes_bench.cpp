// The panes around the text in the real program on the headless screen:
// the frame resized (every pane placed anew), the tab ruler painted whole
// and a stop dragged one step on it, a drag step on the layout dialogs'
// ruler, the styles box filled with 300 styles, a style given to 5000
// paragraphs, and the icon bar painted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "docfile/docfile.h"
#include "engine/document.h"
#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "shell/dialogruler.h"
#include "shell/panes.h"
#include "running_program.h"
#include "shell/stylesbox.h"
#include "view/mapping.h"
#include "view/tabruler.h"

namespace {

using bench_program::Pump;

// The program started on a command tail for the length of a benchmark.
class Running : public bench_program::Running {
 public:
  // Each benchmark holds this as a local, so the destructor also runs on the early returns after
  // SkipWithError. With the defaults it gets an empty command tail and no document size.
  explicit Running(const std::string& tail = "", std::size_t documentBytes = 0)
      : bench_program::Running("bench-panes",
                               "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript "
                               "Printer=VLMPS,FILE:\n[Velmora]\nDefOptions=95\nDisplay=3598\n",
                               tail, documentBytes) {}
};

void BM_FrameResizedPlacesEveryPane(benchmark::State& state) {
  Running program;
  if (!program.ok()) return state.SkipWithError("the program did not start");
  int n = 0;
  for (auto _ : state) {
    // The width goes 900, 940, 900 and so on at a fixed height. Asking for the size the frame
    // already has would send no WM_SIZE, and there would be nothing to place.
    SetWindowPos(Frame.Window, 0, 0, 0, 900 + (n++ & 1) * 40, 640, SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
  }
}
BENCHMARK(BM_FrameResizedPlacesEveryPane)->Unit(benchmark::kMicrosecond);

void BM_TabRulerPaintedWhole(benchmark::State& state) {
  Running program;
  if (!program.ok()) return state.SkipWithError("the program did not start");
  SetWindowPos(Frame.Window, 0, 0, 0, 1300, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  HWND ruler = PaneWindow(kChildTabRuler);
  for (auto _ : state) {
    InvalidateRect(ruler, nullptr, TRUE);
    // InvalidateRect only marks the area. UpdateWindow sends WM_PAINT straight to the window, past
    // the queue, so the painting is finished within the pass being timed.
    UpdateWindow(ruler);
  }
  RECT c;
  GetClientRect(ruler, &c);
  // A client rectangle starts at 0, so its right edge is the width painted.
  state.counters["pixels"] = double(c.right);
}
BENCHMARK(BM_TabRulerPaintedWhole)->Unit(benchmark::kMicrosecond);

// One move of a dragged stop: the stop drawn away and anew, the cursor
// line moved.
void BM_TabRulerDragStep(benchmark::State& state) {
  Running program;
  if (!program.ok()) return state.SkipWithError("the program did not start");
  HWND ruler = PaneWindow(kChildTabRuler);
  const PageDescription* d = ShownRulerGeometry();
  const ColumnEntry& c = NearPtrAs<ColumnEntry>(d->columns)[0];
  // 2880 twips is two inches to the right of the first column's left edge. The result is in the
  // layout view's client coordinates, and the next call turns it into the ruler's.
  POINT p = PageToClient(c.left + 2880, 0);
  MapWindowPoints(View.LayoutWindow, ruler, &p, 1);
  RECT client;
  GetClientRect(ruler, &client);
  LPARAM at = MAKELPARAM(WORD(p.x), WORD(client.bottom / 2 - 2));
  // The click and the typed 'l' come first so that there is a stop at this point; the second
  // press, at the same place, takes hold of it. Dragging shows whether that worked. Without the
  // test the loop could time mouse moves that drag nothing.
  SendMessage(ruler, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessage(ruler, WM_LBUTTONUP, 0, at);
  SendMessage(ruler, WM_CHAR, 'l', 0);
  SendMessage(ruler, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (!RulerState.Dragging) return state.SkipWithError("no stop to drag");
  int n = 0;
  for (auto _ : state) {
    // The position switches between x and x + 4 pixels, so from the second pass on every move
    // really shifts the stop.
    int x = p.x + ((n++ & 1) ? 4 : 0);
    SendMessage(ruler, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(client.bottom / 2)));
    UpdateWindow(ruler);
  }
  SendMessage(ruler, WM_LBUTTONUP, 0, at);
  CancelRulerEdit();
}
BENCHMARK(BM_TabRulerDragStep)->Unit(benchmark::kMicrosecond);

// One move of a dragged tab on the layout dialogs' ruler.
void BM_DialogRulerDragStep(benchmark::State& state) {
  Running program;
  if (!program.ok()) return state.SkipWithError("the program did not start");
  HWND holder = CreateWindow("STATIC", "Layout", WS_POPUP | WS_VISIBLE, 0, 0, 700, 80, 0, 0, ProgramInstance(), nullptr);
  char rulerClass[32] = "VlmRulerA";
  HWND ruler = CreateWindow(rulerClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 640, 30, holder, HMENU(kDialogRulerId),
                            ProgramInstance(), nullptr);
  // Letter paper, 11 by 8.5 inches in twips, with margins of one inch. The ruler works on this
  // description, so on both ways out it is freed only after the window is destroyed.
  HLOCAL description = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
  PrepareDialogRuler(ruler, description);
  // Pixel is the number of twips to a pixel: at 15, two inches come to x = 192.
  LPARAM at = MAKELPARAM(WORD(2880 / DialogRuler.Pixel), 15);
  SendMessage(ruler, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (!DialogRuler.Dragging) {
    // Destroying the holder destroys the ruler too, as its child window.
    DestroyWindow(holder);
    FreePageDescription(description);
    return state.SkipWithError("no tab to drag");
  }
  int n = 0;
  for (auto _ : state) {
    int x = 2880 / DialogRuler.Pixel + ((n++ & 1) ? 4 : 0);
    SendMessage(ruler, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(x), 15));
  }
  SendMessage(ruler, WM_LBUTTONUP, 0, at);
  DestroyWindow(holder);
  FreePageDescription(description);
  ResetDialogRuler();
}
BENCHMARK(BM_DialogRulerDragStep)->Unit(benchmark::kMicrosecond);

void BM_StylesBoxFilledWith300Styles(benchmark::State& state) {
  Running program;
  if (!program.ok()) return state.SkipWithError("the program did not start");
  for (int i = 0; i < 300; ++i) {
    HLOCAL s = NewDefaultStyle();
    if (!s) return state.SkipWithError("no room for the styles");
    // The number is padded to three digits, so the names run from Style 000 to Style 299 and no
    // two are alike.
    std::snprintf(Rec<StyleRecord>(s)->name, sizeof Rec<StyleRecord>(s)->name, "Style %03d", i);
    AddStyle(s);
  }
  // Adding the styles is not timed. From the second pass on, the box being filled already holds
  // the list.
  for (auto _ : state) FillStylesBox();
}
BENCHMARK(BM_StylesBoxFilledWith300Styles)->Unit(benchmark::kMillisecond);

// A style given to 5000 paragraphs and taken back: an undo record each and
// the shown page laid out again.
void BM_StyleGivenTo5000Paragraphs(benchmark::State& state) {
  // 1,900,000 bytes, reckoned at about 380 for a paragraph. The number of paragraphs really found
  // is counted below and reported.
  Running program("", 5000 * 380);
  if (!program.ok()) return state.SkipWithError("the program did not start");
  RecordHandle last = DocumentText.MainTextHead;
  int count = 0;
  // last trails one step behind h, so when h reaches kNoRecord it holds the final paragraph, which
  // the selection needs as its end.
  for (RecordHandle h = last; h != kNoRecord; h = NextParagraph(h), ++count) last = h;
  HLOCAL other = NewDefaultStyle();
  std::snprintf(Rec<StyleRecord>(other)->name, sizeof Rec<StyleRecord>(other)->name, "Other");
  // The handle AddStyle returns is the one used from here on, not the one passed in.
  other = AddStyle(other);
  HLOCAL body = DefaultStyle();
  int n = 0;
  for (auto _ : state) {
    // The selection is set again on each pass, from the start of the first paragraph to the end of
    // the last, so that every pass covers the same text whatever the one before left selected.
    Selection.SelectionStart.paragraph = DocumentText.MainTextHead;
    Selection.SelectionStart.offset = 0;
    Selection.SelectionEnd.paragraph = last;
    Selection.SelectionEnd.offset = ParagraphLength(last);
    // The first pass gives the new style, the second the default one, and so on. Giving the same
    // style twice would leave no change to make.
    ApplyStyleToParagraphs((n++ & 1) ? body : other);
  }
  state.counters["paragraphs"] = count;
}
BENCHMARK(BM_StyleGivenTo5000Paragraphs)->Unit(benchmark::kMillisecond);

void BM_IconBarPainted(benchmark::State& state) {
  Running program;
  if (!program.ok()) return state.SkipWithError("the program did not start");
  HWND bar = PaneWindow(kChildIconBar);
  for (auto _ : state) {
    // The frame is not resized first, as it is for the tab ruler, so the bar is painted at the
    // width it has after start-up.
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
  }
}
BENCHMARK(BM_IconBarPainted)->Unit(benchmark::kMicrosecond);

}  // namespace
