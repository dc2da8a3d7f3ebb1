// The layout view's own state: zoom, mapping, the kept view DC and the
// scroll origin. The view mode, the display options and the shown page
// are the engine's (Shown), the caret place is the composer's (Caret).
// Origins and sizes in twips are 32-bit: at small zooms on a wide window
// the centring origin and page points go far beyond 16 bits.
#pragma once

#include "engine/records.h"
#include "engine/streams.h"
#include "platform/types.h"
#include "view/commandids.h"

// The status bar's display option.
constexpr WORD kDisplayStatusBarShown = 0x0400;

// A zoom is the command that sets it.
constexpr WORD kZoomFullPage = kCmdFullPage;
constexpr WORD kZoomWorking = kCmdWorkingView;
constexpr WORD kZoomStandard = kCmdStandardView;
constexpr WORD kZoomEnlarged = kCmdEnlargedView;

constexpr WORD kStandardScale = 1440;
constexpr WORD kEnlargedScale = 720;
constexpr int kWorkingLevelMin = 10;
constexpr int kWorkingLevelMax = 400;
constexpr int kDefaultWorkingLevel = 91;
// Full Page leaves this many pixels around the page.
constexpr int kFullPageBorder = 20;
// The font-quality limit when text is measured on the formatting device.
constexpr WORD kDeviceQualityLimit = 620;

struct ViewState {
  WORD ZoomCommand = kZoomStandard;
  WORD PreviousZoomCommand = kZoomStandard;
  // Logical twips shown per screen inch (1440 = 100 %).
  WORD Scale = kStandardScale;
  WORD WorkingLevel = kDefaultWorkingLevel;
  // LOGPIXELSX/Y of the view DC, 0 until read.
  int PixelsPerInchX = 0;
  int PixelsPerInchY = 0;
  WORD FontQualityLimit = 0;
  HWND LayoutWindow = 0;
  HDC ViewDC = 0;
  bool MappingSet = false;
  // The page point at the window's top-left (negative when the page is
  // centred in a larger window), and the origin the window shows now.
  int OriginX = 0, OriginY = 0;
  int PaintedOriginX = 0, PaintedOriginY = 0;
  // The wanted origin in device units.
  int DeviceOriginX = 0, DeviceOriginY = 0;
  // A print job paints: the device origin is the job's printing offset as
  // it stands, not one made from a scroll origin.
  bool PrintOrigin = false;
  int ClientWidth = 0, ClientHeight = 0;
  // The system caret of the layout window: whether it exists and shows,
  // the height (twips) it was made with, the window border's pixels.
  bool CaretExists = false;
  bool CaretShown = false;
  int CreatedCaretHeight = 0;
  int BorderWidth = 1;
  // Where the caret stands on its line: the caret position, or the end of
  // the page's last line while the position lies beyond the shown page.
  TextPosition PlacedPosition{kNoRecord, 0};

  // The frame window's scroll bars (controls it owns and sets here), the
  // line-scroll multiplier it keeps from how long an arrow is held (1, 2,
  // 4, 8), the thumb and the page-count estimate behind it.
  HWND VerticalScrollBar = 0, HorizontalScrollBar = 0;
  int LineScrollMultiplier = 1;
  int VerticalThumb = 0;
  // The position last given to the bar, -1 to force the next one.
  int LastThumb = -1;
  int EstimatedPageCount = 1;
  // The shown page the estimate was made for, -1 to estimate again.
  int EstimatePage = -1;
  // The horizontal bar's range as last given; unset forces a new one.
  bool HorizontalRangeSet = false;
  int HorizontalRangeMax = 0;
  int LastHorizontalPosition = 0x7FFFFFFF;

  // Input: the left button pressed in the window and not released, where
  // it went down, the keyboard frame selection (Add a Frame without a
  // mouse), the typing-pause countdown (timer ticks) and the main text's
  // caret kept while another story is edited.
  bool ButtonDown = false;
  POINT PressPoint{0, 0};
  bool KeyboardFrameSelection = false;
  int TypingPause = 0;
  TextPosition SavedMainCaret{kNoRecord, 0};
  // Where the last frame hit test found the point (9: inside).
  int FrameHitCode = 0;
  // The auto-scroll's pacing timer runs.
  bool AutoScrollTimer = false;
  // Frames changed for undo: the layout must be composed again at the
  // edit's end (read by whoever ends the edit).
  bool ReformatPending = false;
  // The status bar (set by the frame window) and the line and column it
  // shows.
  HWND StatusBar = 0;
  int IndicatorLine = 0, IndicatorColumn = 0;
  // The frame's panes told that the caret or the shown page may have
  // moved (the page number and the style name follow; the shell fills it).
  void (*CaretPanesHook)() = nullptr;
};
extern ViewState View;
// The icon bar's refresh of one command's icon, filled by the shell while
// the icon bar is up: a zoom that leaves or enters Full Page asks it for
// Full Page/Current View (201), whose glyph shows the zoom.
struct ViewIconHookRecord {
  void (*refreshIcon)(WORD command) = nullptr;
};
extern ViewIconHookRecord ViewIconHook;
void RefreshZoomIcon();
// Forgets the DC and the window (for tests; the program keeps its DC for
// the whole run).
void ResetView();

// Reads "Display", "initview" and "viewlevel" of the program's section:
// the display options (default 2062), the start zoom and the Working level.
void LoadViewProfile();
