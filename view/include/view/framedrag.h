// Picking, moving and resizing frames in the layout view: the frame under
// a point, the drag of its outline (XOR, dotted) by its handles or as a
// whole with the click slop, and the outline applied on release; the
// rubber band of Add a Frame; the layout window's frame input hooks.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/types.h"

struct FrameDragState {
  // The frame the last pick found; the part of it the press hit (0..9,
  // as HitTestFrame gives them).
  HLOCAL PickedFrame = 0;
  int DragHitCode = 0;
  // 0x01 a drag is under way, 0x02 the press was on a frame already
  // selected, 0x04 the picked frame is anchored in the text.
  BYTE DragFlags = 0;
  // The press in page twips (y up) and in device units, and its time.
  POINT PressPoint{0, 0};
  POINT PressDevice{0, 0};
  DWORD PressTime = 0;
  bool ClickSlop = false;
  // Add a Frame's rubber band (page twips, y up) while it is drawn.
  bool Banding = false;
  RECT Band{0, 0, 0, 0};
};
extern FrameDragState FrameDrag;
void ResetFrameDrag();

constexpr DWORD kClickSlopMilliseconds = 150;
constexpr int kClickSlopUnits = 250;

// The topmost frame under a device point of the shown page (page frames
// front to back, repeating frames, anchored frames), or with cycle the
// one behind the selected frame there. 1 when a frame was picked.
int PickFrameAtPoint(HDC hdc, POINT device, bool cycle);
// The press on the picked frame: the frames that move with it selected
// and outlined. extend: Shift without Ctrl or Alt.
void BeginFrameDrag(HDC hdc, POINT device, DWORD time, bool extend);
// A move with the button down: the outlines follow, held to the page.
void TrackFrameDrag(HDC hdc, POINT device, DWORD time);
// The release: a click leaves every frame as it was; otherwise each
// outline becomes its frame's rectangle and the page is laid out again.
// 1 when frames moved or changed size.
int EndFrameDrag(HDC hdc, POINT device, DWORD time);
// The picked frame and the drag forgotten when their frame goes.
void ForgetDraggedFrame(HLOCAL frame);
// A drag's pointer beyond the window (client point): the view scrolls a
// step of 240 twips toward it, on the same page; not up or down for a
// left or right edge, nor sideways for a top or bottom edge (frame
// placement scrolls both ways). true when the view scrolled.
bool CheckAutoScroll(POINT client);
constexpr int kAutoScrollStep = 240;

// Add a Frame: the press starts the band at a point of the page (0 off
// the page, when frame placement ends); moves take its second corner,
// held to the page; the release erases it and gives its rectangle (left,
// top, right, bottom in page twips, y up). 0 when no band was drawn.
int BeginFrameRubberBand(HDC hdc, POINT device);
void TrackFrameRubberBand(HDC hdc, POINT device);
int EndFrameRubberBand(HDC hdc, POINT device, RECT* band);

// A double-click on the picked frame: it alone is selected; a picture its
// library can edit is opened in place (display mode 8192), a text frame's
// text is edited with the caret at the point (message 123 when none of it
// is laid out). 1 when the frame is a text frame.
int EditPickedFrame(HLOCAL frame, POINT client);

// The layout window's mouse reaches the frame code through these
// (LayoutInput's frame hooks, on the view's own DC and the message time).
void InstallFrameInputHooks();
