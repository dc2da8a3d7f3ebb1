// The layout view's own state: zoom, mapping, the kept view DC and the
// scroll origin. The view mode, the display options and the shown page
// are the engine's (Shown), the caret place is the composer's (Caret).
// Origins and sizes in twips are 32-bit: at small zooms on a wide window
// the centring origin and page points go far beyond 16 bits.
#pragma once

#include "platform/types.h"

// The zoom commands.
constexpr WORD kZoomFullPage = 201;
constexpr WORD kZoomWorking = 202;
constexpr WORD kZoomStandard = 203;
constexpr WORD kZoomEnlarged = 204;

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
  int ClientWidth = 0, ClientHeight = 0;
  // The system caret of the layout window: whether it exists and shows,
  // the height (twips) it was made with, the window border's pixels.
  bool CaretExists = false;
  bool CaretShown = false;
  int CreatedCaretHeight = 0;
  int BorderWidth = 1;
};
extern ViewState View;
// Forgets the DC and the window (for tests; the program keeps its DC for
// the whole run).
void ResetView();

// Reads "Display", "initview" and "viewlevel" of the program's section:
// the display options (default 2062), the start zoom and the Working level.
void LoadViewProfile();
