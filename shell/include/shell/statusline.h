// The panes of the frame window: the tiling of its client area, the
// status line (typing mode, column, line, Caps, directory) and the small
// panes of the bottom row (style name, page number, page arrows).
#pragma once

#include "view/caret.h"  // the line and column indicator

#include "platform/window.h"

// Child ids and help contexts of the panes.
constexpr int kPaneStatusLine = 23;
constexpr int kPaneStyleName = 5;
constexpr int kPanePageNumber = 9;
constexpr int kPaneNextPage = 14;
constexpr int kPanePreviousPage = 15;

// Status line invalidation flags.
constexpr WORD kStatusTypingMode = 0x01;
constexpr WORD kStatusDirectory = 0x08;
constexpr WORD kStatusCaps = 0x10;

// Status line window words.
constexpr int kStatusWordLine = 0;
constexpr int kStatusWordColumn = 2;
constexpr int kStatusWordColumnX = 4;
constexpr int kStatusWordLineX = 6;

struct PaneRect {
  short x, y, width, height;
};

// The rectangles in the frame's client pixels, and the quantities they
// come from.
struct PaneLayoutState {
  PaneRect LayoutView{}, TabRuler{}, VerticalRuler{}, DraftView{}, StatusLine{}, StyleName{}, PageNumber{},
      NextArrow{}, PreviousArrow{}, HorizontalScroll{}, VerticalScroll{}, StylesBox{};
  int RulerH = 0, RulerW = 0, RowH = 0, PageW = 0, ArrowW = 0, ScrollW = 0, IconW = 0;
  int StylesW = 0, StylesH = 0;
};
extern PaneLayoutState PaneLayout;

// What the panes show and the windows they are.
struct StatusPanesState {
  bool IconBarShown = false;
  bool TabRulerShown = false;
  // Typing replaces the character at the caret.
  bool Overtype = false;
  // A frame (not text) is selected: no line and column numbers.
  bool FrameSelected = false;
  bool DraftActive = false;
  HWND StatusLine = 0;
  HWND StyleName = 0, PageNumber = 0, NextArrow = 0, PreviousArrow = 0;
  HFONT SymbolFont = 0;
  bool ClassesRegistered = false;
  // The panes were made here, not found on the frame.
  bool OwnWindows = false;
  // What the page-number and style-name panes last painted.
  WORD PaintedPage = 0;
  HLOCAL PaintedStyle = 0;
};
extern StatusPanesState StatusPanes;
void ResetStatusPanes();

// Registers VlmStatA and VlmPgNumberA once; FALSE when that failed.
BOOL RegisterStatusPaneClasses(HINSTANCE instance);
void UnregisterStatusPaneClasses(HINSTANCE instance);
// Recomputes PaneLayout from the frame's client size and its font; moves
// no window. With stylesBoxSize the styles box's size too; facing halves
// the layout view and drops the tab ruler.
void ComputePaneLayout(HWND frame, bool stylesBoxSize, bool facing);
// Creates the status line and the bottom row on the frame (hidden as the
// options say) and places them; symbolFont draws the page arrows.
BOOL CreateStatusPanes(HWND frame, HINSTANCE instance, HFONT symbolFont);
// Moves the status line and the bottom row to their rectangles.
void MoveStatusPanes();
void DestroyStatusPanes();

void InvalidateStatusBar(WORD flags);
// The page-number and style-name panes painted again (the shown page or
// the caret's style changed).
void UpdatePagePanes();
// The page-number and style-name panes painted again when the shown page
// or the caret's style is not what they show (the view calls it).
void FollowCaretInPanes();

LRESULT STATPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HAVROPAGENOPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
