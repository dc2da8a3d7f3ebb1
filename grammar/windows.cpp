// The checker's character grid and the fixed areas of its task window, the
// windows it builds, the check window's set-up and the small-block
// allocator.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "driver.h"
#include "platform/window.h"
#include "sntw.h"

// Derives the checker's layout from the screen and the font's measures, keeps it in Grid, and
// builds the windows placed by it. compute_window_metrics has to run first: build_window and the
// two area functions read Grid, and open_check_window divides by its columnWidth, then refits
// problemText to the real client width. Apart from that, alloc_small carves small blocks out of
// shared chunks.
GridState Grid;

namespace {

// The left and top are in cells, the right and bottom already in pixels, so a screen edge can be
// passed unscaled.
RECT Cells(int left, int top, int right, int bottom) {
  return {left * Grid.columnWidth, top * Grid.rowHeight, right, bottom};
}

TkTools TextTools() {
  TkTools t;
  t.fontSize = Grid.lowResolution ? 12 : 10;
  return t;
}

}  // namespace

RECT status_strip(const RECT& client) {
  // Along the task window's own bottom edge, two rows high; where the
  // window is taller than the screen area, never over the start screen's
  // boxes and their shadow (rows 15 to 26), which it would hide.
  int row = Grid.rowHeight;
  // With rows of 19 pixels below is 501. A window 530 high would start its strip at 492, so the
  // strip moves to 501 and is 29 high; in one 480 high no full row is left under 501, and it stays
  // at 442.
  int top = client.bottom - 2 * row, below = 26 * row + row / 3 + 1;
  if (top < below && client.bottom - below >= row) top = below;
  return {client.left, top, client.right, client.bottom};
}

void compute_grid(const RECT& screenRect, int alphabetWidth, const TkTextMetrics& m, int wWidth) {
  RECT s = screenRect;
  s.right = std::min<int>(s.right, s.left + 640);
  s.bottom = std::min<int>(s.bottom, s.top + 480);
  Grid.screen = s;
  int height = s.bottom - s.top;
  Grid.lowResolution = height < 200;
  // A font that measures nothing or a tiny screen still gives a grid.
  Grid.rowHeight = std::max(1, height / 25);
  Grid.columnWidth = std::max(1, alphabetWidth / 26);
  Grid.lineHeight = std::max(1, m.ascent + m.descent + m.leading);
  Grid.wideWidth = std::max(1, wWidth);
  // 480 pixels in rows of 19 make 25 full rows; the one more covers the 5 pixels left over.
  Grid.rows = height / Grid.rowHeight + 1;
  int right = s.right, col = Grid.columnWidth, row = Grid.rowHeight;
  int width = context_width(std::max(0, (right - s.left) / col));
  Grid.problemText = {40 * col, row, (40 + width) * col, 9 * row};
  Grid.counters = {24 * col, 3 * row, 32 * col, 6 * row};
  Grid.status = status_strip(screenRect);
  Grid.documentPath = Cells(35, 4, right, 6 * row);
  Grid.wordProcessor = Cells(35, 7, right, 9 * row);
  Grid.inputDocument = Cells(35, 16, right, 24 * row);
  Grid.outputDocument = Cells(35, 19, right, 24 * row);
}

void compute_window_metrics() {
  TkWin task = tk_task_window();
  RECT screen = tk_screen_rect();
  // TextTools picks the font size by this flag, and the widths below are measured in that font, so
  // this order has to hold.
  Grid.lowResolution = screen.bottom - screen.top < 200;
  tk_set_tools(task, TextTools());
  compute_grid(screen, tk_text_width(task, "abcdefghijklmnopqrstuvwxyz"), tk_text_metrics(task),
               tk_text_width(task, "W"));
}

// 80 columns give 72; 12 give the floor of 10 and 200 the ceiling of 100.
int context_width(int columns) { return std::clamp(columns - 8, 10, 100); }

RECT check_area() {
  const RECT& s = Grid.screen;
  int frame = tk_metric(TK_METRIC_FRAME), bar = tk_metric(TK_METRIC_BAR);
  int middle = (s.top + s.bottom) / 2;
  return {s.left, s.top, s.right - bar * 5 / 2, middle - frame};
}

// Mirrors check_area across the middle: on a screen from 0 to 480 with a frame of 4, the check
// area ends at 236 and this one starts at 244.
RECT problem_area() {
  const RECT& s = Grid.screen;
  int frame = tk_metric(TK_METRIC_FRAME), bar = tk_metric(TK_METRIC_BAR);
  int middle = (s.top + s.bottom) / 2;
  return {s.left, middle + frame, s.right - bar * 5 / 2, s.bottom - frame};
}

TkWin build_window(int type, const char* documentTitle) {
  RECT r{};
  std::string title;
  int kind = TK_WIN_PLAIN;
  RECT check = check_area();
  switch (type) {
    case kCheckWindow:
      r = check;
      title = documentTitle ? documentTitle : "";
      kind = TK_WIN_VSCROLL;
      break;
    case kPartsWindow:
      r = check;
      OffsetRect(&r, 0, (check.bottom - check.top) / 4);
      title = "Parts of Speech";
      break;
    case kProgressWindow:
      r = {80, 40, 80 + 40 * Grid.columnWidth, 40 + 10 * Grid.rowHeight};
      title = "Progress";
      kind = TK_WIN_PROGRESS;
      break;
    case kClipboardWindow:
      r = check;
      r.top += 4 * Grid.rowHeight;
      r.bottom += 2 * Grid.rowHeight;
      title = "Clipboard";
      break;
    case kDocumentWindow: {
      r = Grid.screen;
      InflateRect(&r, -8, -4);
      int mode = Shell.displayMode;
      const char* format = mode == 8    ? "Document Statistics for %s"
                           : mode == 9  ? "Comparison Charts for %s"
                           : mode == 11 ? "Document Summary for %s"
                           : mode == 18 ? "Count categories for %s"
                                        : "%s";
      if (mode == 18) {
        r.right = r.left + (r.right - r.left) / 2 + 20;
        r.bottom = r.top + (r.bottom - r.top) / 2 + 20;
      }
      std::string name = documentTitle ? documentTitle : "";
      // The cut keeps the title inside text: the longest format adds 24 characters, so 36 and a
      // NUL at most.
      if (name.size() > 12) name.resize(12);
      char text[64];
      std::snprintf(text, sizeof text, format, name.c_str());
      title = text;
      break;
    }
    default: fatal_error(load_message(5017));
  }
  TkWin win = tk_create_window(r, title.c_str(), kind);
  if (!win) {
    show_message(load_message(5015));
    return 0;
  }
  tk_set_tools(win, TextTools());
  tk_invalidate(win);
  return win;
}

void open_check_window() {
  std::string title = Shell.outputNamed ? base_name(Shell.outputName) : Shell.inputName;
  Shell.check = build_window(kCheckWindow, title.c_str());
  // Without a window the problem text area, the caret and checkWindowOpen stay as they were.
  if (!Shell.check) return;
  RECT client = tk_client_rect(Shell.check);
  int width = context_width((client.right - client.left) / Grid.columnWidth);
  Grid.problemText.right = Grid.problemText.left + width * Grid.columnWidth;
  Shell.checkWindowOpen = true;
  reset_editor();
  tk_invalidate(Shell.task);
  Shell.overtype = false;
  tk_caret_create(Shell.check, 2, Grid.lineHeight);
  tk_caret_move(Shell.check, 0, 0);
  tk_caret_show(Shell.check, true);
}

namespace {

// Chunks are kept for the program's life: nothing carved is freed.
struct SmallBlockState {
  std::vector<std::unique_ptr<std::max_align_t[]>> chunks;
  std::max_align_t* chunk = nullptr;
  size_t chunkUsed = 0;
};
SmallBlockState SmallBlocks;
constexpr size_t kChunkBytes = 2000;
constexpr size_t kSmallMax = 512;

std::max_align_t* TakeBlock(size_t bytes) {
  // Rounds up to whole units, which keeps the block aligned for the basic types: with units of 16,
  // 600 bytes take 38.
  size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  auto* block = new (std::nothrow) std::max_align_t[units ? units : 1];
  if (!block) fatal_error(load_message(5016));
  SmallBlocks.chunks.emplace_back(block);
  return block;
}

}  // namespace

void* alloc_small(size_t size) {
  // A large block stands alone and leaves the current chunk in use for later small ones.
  if (size > kSmallMax) return TakeBlock(size);
  size_t aligned = (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
  // What is left of a chunk is given up once a block does not fit: at 1984 used, 16 bytes still go
  // in, while 32 start a new chunk.
  if (!SmallBlocks.chunk || SmallBlocks.chunkUsed + aligned > kChunkBytes) {
    SmallBlocks.chunk = TakeBlock(kChunkBytes);
    SmallBlocks.chunkUsed = 0;
  }
  void* p = reinterpret_cast<char*>(SmallBlocks.chunk) + SmallBlocks.chunkUsed;
  SmallBlocks.chunkUsed += aligned;
  return p;
}
