// The in-place crop session shared by the bitmap and the metafile
// libraries: the host's Edit menu hooked by its texts, the keys and mouse
// messages that move the picture inside its frame, the origin's clamping,
// the off-screen crop image and the error box. Each library supplies what
// differs through a table of callbacks.
#pragma once

#include "picture/piclib.h"
#include "platform/gdi.h"

namespace pic {

struct CropImage {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  RECT key{};       // the picture rectangle's device position and size
  WORD rotation = 0;
  bool made = false;
};

struct CropSession {
  WORD copyId = 0xFFFF;
  WORD cutId = 0xFFFF;
  POINT last{-1, -1};  // x == -1: no drag
  HCURSOR previousCursor = 0;
  HWND mainWindow = 0;  // owner of the session's error boxes
  CropImage image;
  bool redrawing = false;
};

// What a library does differently. ctx is its locked object block.
struct CropOps {
  // Makes the crop image for the picture rectangle (device key given).
  bool (*makeImage)(void* ctx, HDC viewDc, const FrameInfo& info, CropImage& image);
  // Draws the picture at the origin into the view during a drag.
  void (*redraw)(void* ctx, HDC viewDc, const FrameInfo& info, CropSession& s);
  // Copies the picture to the clipboard; false when nothing was copied.
  bool (*copy)(void* ctx, HWND mainWindow, const FrameInfo& info);
  // The end of a drag (the metafile without an image paints itself).
  void (*buttonUp)(void* ctx, HDC viewDc, const FrameInfo& info, CropSession& s);
  // Applies a changed rotation (the bitmap library), or nullptr.
  void (*applyRotation)(void* ctx, const FrameInfo& info);
  std::int16_t* (*originX)(void* ctx);
  std::int16_t* (*originY)(void* ctx);  // y upward
  bool sizingCursorOnButton;            // the bitmap library shows it on presses
  WORD rotationKey;                     // rotation the image is for
};

void CropReset(CropSession& s);
void CropDeleteImage(CropSession& s);
// Session start: cursors, the Edit menu, the first crop image.
void CropOpen(HINSTANCE library, CropSession& s, const CropOps& ops, void* ctx, HWND mainWindow, HWND viewWindow,
              const FrameInfo& info);
void CropMessage(HINSTANCE library, CropSession& s, const CropOps& ops, void* ctx, const PictureMessageBlock& m,
                 FrameInfo info);
// The error box of a session: string id in the library's caption (5).
void CropError(HINSTANCE library, HWND owner, int stringId);
// The picture rectangle's position and size in device units of dc.
RECT DeviceRect(HDC dc, const FrameInfo& info);
// Fills the parts of the frame interior the picture placed at the origin
// does not cover.
void FillUncovered(HDC dc, const FrameInfo& info, int originX, int originY, COLORREF colour);
// Clamps the origin so that at least the picture's edge stays in the frame.
void ClampOrigin(const FrameInfo& info, std::int16_t* x, std::int16_t* y);
// A memory DC compatible with the view, with its mapping, holding a white
// bitmap of the picture rectangle's device size (compatible with the view).
bool MakeImageSurface(HDC viewDc, const FrameInfo& info, CropImage& image);

}  // namespace pic
