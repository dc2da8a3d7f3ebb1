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

Grid g_grid;

namespace {

RECT Cells(int left, int top, int right, int bottom) {
  return {left * g_grid.columnWidth, top * g_grid.rowHeight, right, bottom};
}

TkTools TextTools() {
  TkTools t;
  t.fontSize = g_grid.lowResolution ? 12 : 10;
  return t;
}

}  // namespace

RECT status_strip(const RECT& client) {
  // Along the task window's own bottom edge, two rows high; where the
  // window is taller than the screen area, never over the start screen's
  // boxes and their shadow (rows 15 to 26), which it would hide.
  int row = g_grid.rowHeight;
  int top = client.bottom - 2 * row, below = 26 * row + row / 3 + 1;
  if (top < below && client.bottom - below >= row) top = below;
  return {client.left, top, client.right, client.bottom};
}

void compute_grid(const RECT& screenRect, int alphabetWidth, const TkTextMetrics& m, int wWidth) {
  RECT s = screenRect;
  s.right = std::min<int>(s.right, s.left + 640);
  s.bottom = std::min<int>(s.bottom, s.top + 480);
  g_grid.screen = s;
  int height = s.bottom - s.top;
  g_grid.lowResolution = height < 200;
  // A font that measures nothing or a tiny screen still gives a grid.
  g_grid.rowHeight = std::max(1, height / 25);
  g_grid.columnWidth = std::max(1, alphabetWidth / 26);
  g_grid.lineHeight = std::max(1, m.ascent + m.descent + m.leading);
  g_grid.wideWidth = std::max(1, wWidth);
  g_grid.rows = height / g_grid.rowHeight + 1;
  int right = s.right, col = g_grid.columnWidth, row = g_grid.rowHeight;
  int width = context_width(std::max(0, (right - s.left) / col));
  g_grid.problemText = {40 * col, row, (40 + width) * col, 9 * row};
  g_grid.counters = {24 * col, 3 * row, 32 * col, 6 * row};
  g_grid.status = status_strip(screenRect);
  g_grid.documentPath = Cells(35, 4, right, 6 * row);
  g_grid.wordProcessor = Cells(35, 7, right, 9 * row);
  g_grid.inputDocument = Cells(35, 16, right, 24 * row);
  g_grid.outputDocument = Cells(35, 19, right, 24 * row);
}

void compute_window_metrics() {
  TkWin task = tk_task_window();
  RECT screen = tk_screen_rect();
  g_grid.lowResolution = screen.bottom - screen.top < 200;
  tk_set_tools(task, TextTools());
  compute_grid(screen, tk_text_width(task, "abcdefghijklmnopqrstuvwxyz"), tk_text_metrics(task),
               tk_text_width(task, "W"));
}

int context_width(int columns) { return std::clamp(columns - 8, 10, 100); }

RECT check_area() {
  const RECT& s = g_grid.screen;
  int frame = tk_metric(TK_METRIC_FRAME), bar = tk_metric(TK_METRIC_BAR);
  int middle = (s.top + s.bottom) / 2;
  return {s.left, s.top, s.right - bar * 5 / 2, middle - frame};
}

RECT problem_area() {
  const RECT& s = g_grid.screen;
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
      r = {80, 40, 80 + 40 * g_grid.columnWidth, 40 + 10 * g_grid.rowHeight};
      title = "Progress";
      kind = TK_WIN_PROGRESS;
      break;
    case kClipboardWindow:
      r = check;
      r.top += 4 * g_grid.rowHeight;
      r.bottom += 2 * g_grid.rowHeight;
      title = "Clipboard";
      break;
    case kDocumentWindow: {
      r = g_grid.screen;
      InflateRect(&r, -8, -4);
      int mode = g_shell.displayMode;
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
  std::string title = g_shell.outputNamed ? base_name(g_shell.outputName) : g_shell.inputName;
  g_shell.check = build_window(kCheckWindow, title.c_str());
  if (!g_shell.check) return;
  RECT client = tk_client_rect(g_shell.check);
  int width = context_width((client.right - client.left) / g_grid.columnWidth);
  g_grid.problemText.right = g_grid.problemText.left + width * g_grid.columnWidth;
  g_shell.checkWindowOpen = true;
  g_editor.reset();
  tk_invalidate(g_shell.task);
  g_shell.overtype = false;
  tk_caret_create(g_shell.check, 2, g_grid.lineHeight);
  tk_caret_move(g_shell.check, 0, 0);
  tk_caret_show(g_shell.check, true);
}

namespace {

// Chunks are kept for the program's life: nothing carved is freed.
std::vector<std::unique_ptr<std::max_align_t[]>> g_chunks;
std::max_align_t* g_chunk = nullptr;
size_t g_chunkUsed = 0;
constexpr size_t kChunkBytes = 2000;
constexpr size_t kSmallMax = 512;

std::max_align_t* TakeBlock(size_t bytes) {
  size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  auto* block = new (std::nothrow) std::max_align_t[units ? units : 1];
  if (!block) fatal_error(load_message(5016));
  g_chunks.emplace_back(block);
  return block;
}

}  // namespace

void* alloc_small(size_t size) {
  if (size > kSmallMax) return TakeBlock(size);
  size_t aligned = (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
  if (!g_chunk || g_chunkUsed + aligned > kChunkBytes) {
    g_chunk = TakeBlock(kChunkBytes);
    g_chunkUsed = 0;
  }
  void* p = reinterpret_cast<char*>(g_chunk) + g_chunkUsed;
  g_chunkUsed += aligned;
  return p;
}
