// The frame window's child windows: their classes, their creation in a
// fixed z-order, which of them show, and where they stand when the frame
// window is sized.
#pragma once

#include <array>

#include "platform/types.h"
#include "platform/window.h"

// Child ids of the frame window.
constexpr WORD kChildLayoutView = 1;
constexpr WORD kChildIconBar = 2;
constexpr WORD kChildDraftView = 3;
constexpr WORD kChildStylesList = 4;
constexpr WORD kChildStyleName = 5;
constexpr WORD kChildVerticalScroll = 6;
constexpr WORD kChildHorizontalScroll = 7;
constexpr WORD kChildFiller = 8;
constexpr WORD kChildPageNumber = 9;
constexpr WORD kChildNextPage = 14;
constexpr WORD kChildPreviousPage = 15;
constexpr WORD kChildStylesBox = 16;
constexpr WORD kChildTabRuler = 17;
constexpr WORD kChildVerticalRuler = 18;
constexpr WORD kChildStatusLine = 23;
constexpr int kChildIdLimit = 24;

struct PanesState {
  // The child windows by id (0: none of that id).
  std::array<HWND, kChildIdLimit> Window{};
  // The classes of the children are registered (by this process).
  bool ClassesRegistered = false;
  // The styles box's size was worked out (once, at the first layout).
  bool StylesBoxSized = false;
  // The scroll bars' own procedures under the subclass, the tick of the
  // last press on one and the line step it gives (1, 2, 4, 8).
  WNDPROC VerticalScrollProc = nullptr, HorizontalScrollProc = nullptr;
  DWORD ScrollPressTick = 0;
  int ScrollStep = 1;
  bool ScrollHeld = false;
};
extern PanesState Panes;
void ResetPanes();

inline HWND PaneWindow(WORD id) { return id < kChildIdLimit ? Panes.Window[id] : HWND(0); }

// The classes of the child windows (the layout view's is the view's own).
BOOL RegisterPaneClasses(HINSTANCE instance);
void UnregisterPaneClasses(HINSTANCE instance);
// Every child window, hidden, in its fixed z-order; FALSE when one could
// not be made.
BOOL CreateChildWindows(HWND frame);
// The panes of the view mode shown, placed in the frame's client area.
void ShowPanes();
// The panes moved to the frame's client area as it is now.
void LayoutPanes();
// Hides the panes that follow the sizing (not the views, the rulers or the
// icon bar).
void HidePanes();
// The frame hosts its panes: the rulers, the scroll bars (subclassed to
// time a held arrow), the status line and the bottom row; FALSE when the
// panes could not be had.
BOOL HostPanes(HWND frame);
// The panes forgotten at shut-down (their windows went with the frame).
void ReleasePanes();
// The square where the two rulers meet, halftoned when both are shown.
bool RulerCornerShown();
void PaintRulerCorner(HDC dc);
// The narrowest the frame may be sized: two scroll thumbs and the bottom
// row's panes.
int MinimumTrackWidth();
// The line step a scroll arrow held for heldMs gives (more than 1.5, 2.5,
// 3.5 s: 2, 4, 8; else the step as it is); TakeScrollStep applies it to
// the press of now, 1 when no bar is held.
int ScrollStepAfter(DWORD heldMs, int step);
int TakeScrollStep();
