// Painting frames: background, text, picture (through the snapshot cache),
// border lines at their border position, and the eight selection handles;
// the hit test over a frame's handles. One painter for every DC: logical
// units are page twips with y up (x, -y), as the view's mapping and
// scroll origin give them.
#pragma once

#include <cstddef>

#include "engine/document.h"
#include "picture/piclib.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/types.h"

// FrameRecord flags: the frame has border lines.
constexpr DWORD kFrameBorder = 0x00010000;

// Every frame of the document: page frames, anchored frames, every
// layout's chain.
template <class Visit>
void ForEachFrame(Visit visit) {
  for (HLOCAL h = Document.PageFrames; h;) {
    HLOCAL next = Rec<FrameRecord>(h)->next;
    visit(h);
    h = next;
  }
  for (HLOCAL h = Document.AnchoredFrames; h;) {
    HLOCAL next = Rec<FrameRecord>(h)->next;
    visit(h);
    h = next;
  }
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    for (HLOCAL h = Rec<PageLayout>(l)->frames; h;) {
      HLOCAL next = Rec<FrameRecord>(h)->next;
      visit(h);
      h = next;
    }
}

// Border offsets in twips for border position 1..5 (middle, inside,
// outside, close to inside, close to outside), margin m and line
// thickness w. Top and right come negated (y grows upward; the right
// offset is measured back from the right edge).
int GetLeftBorderOffset(WORD position, WORD margin, int thickness);
int GetTopBorderOffset(WORD position, WORD margin, int thickness);
int GetBottomBorderOffset(WORD position, WORD margin, int thickness);
int GetRightBorderOffset(WORD position, WORD margin, int thickness);

// Inside the border lines (mode 1), and also inside the frame's margins
// (mode 2, where the picture goes): logical units of hdc, aligned to its
// device pixels, y up.
void GetFrameInteriorRect(HDC hdc, HLOCAL frame, RECT* rect, int mode);
// What a library is told of the frame on hdc.
FrameInfo FrameInfoOf(HLOCAL frame, HDC hdc);

// Every frame of the shown page (repeating frames of the layout, page
// frames, anchored frames), back to front, then the selected frames'
// handles: what the page painter calls after the page's text. paint is
// in client pixels.
void PaintPageFrames(HDC hdc, const RECT& paint);
// The page frames of the shown page; needsHandles is set when a selected
// frame (or its handle zone) met paint.
void DrawPageFrames(HDC hdc, const RECT& paint, bool* needsHandles);
int DrawFrame(HDC hdc, HLOCAL frame, const RECT& paint, bool* needsHandles);
// 1 when drawn or skipped, 0 when the picture could not be drawn.
int DrawFramePicture(HLOCAL frame, HDC hdc);
int BlitCachedSnapshot(HLOCAL frame, HDC hdc, const RECT& area);
// A picture that is not shown: the background, both diagonals and the
// source file's name (not a side file's) in 10-point "Helv", window
// colour on black, wrapped to the area's width, at most
// kPlaceholderTextMax characters.
constexpr std::size_t kPlaceholderTextMax = 127;
void DrawPicturePlaceholder(HDC hdc, HLOCAL frame);
void FillColorOrShade(HDC hdc, COLORREF color, const RECT& rect);

// A device-unit blit the snapshot code shares.
bool BlitDevice(HDC target, int x, int y, int width, int height, HDC source, DWORD rop);
// SRCCOPY for an opaque or coloured frame, SRCAND for a white transparent
// one (the page shows through the picture's white).
DWORD SnapshotRop(HLOCAL frame);

// The eight handles: top-left, top-middle, top-right, bottom-left,
// bottom-middle, bottom-right, left-middle, right-middle, each 8 x 8
// device pixels centred on its point; inverted (PATINVERT) or painted.
void DrawFrameHandles(HDC hdc, HLOCAL frame, bool invert);
// The handles of every selected frame of the shown page, inverted.
void DrawSelectedFrameHandles(HDC hdc);
void InvalidateFrameHandles(HLOCAL frame, HDC hdc);
// A device point (client pixels) against a selected frame: 1 top-left,
// 2 left middle, 3 bottom-left, 4 top middle, 5 bottom middle, 6
// top-right, 7 right middle, 8 bottom-right, 9 inside, 0 nothing; corners
// are tried first.
int HitTestFrame(HDC hdc, HLOCAL frame, POINT device);
bool IsPointInFrame(HDC hdc, HLOCAL frame, POINT device);

// A rectangle of page twips (y down) redrawn in the layout window: with
// its handles 4 pixels wider each way, one more pixel round, clipped to
// the client area. 1 when something was left to invalidate.
int InvalidateFrameRect(int left, int top, int right, int bottom, bool withHandles);
// The frame's rectangle with its handles.
void InvalidateFrameArea(HLOCAL frame);
// A frame whose picture cannot be kept becomes an empty text frame: the
// picture released, its snapshot and own temporary files gone, the link
// dropped.
void ReleaseFramePicture(HLOCAL frame);
// The engine's frame code releases pictures through these.
void InstallFramePictureHooks();
