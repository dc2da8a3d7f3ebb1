// The crop session shared by the bitmap and metafile libraries.
#include "cropsession.h"

#include <algorithm>
#include <cstring>

#include "platform/menu.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "platform/window.h"

namespace pic {

namespace {

// Lets the user shift a picture inside its frame with the mouse or arrow keys, and copy or cut it
// from the host's menu. CropOpen resets the session, hooks the menu and prepares an off-screen
// image; CropMessage then changes the origin through the pointers CropOps gives, clamps it and
// redraws. The image is rebuilt when the picture's device rectangle or rotation changes. What
// differs between picture kinds stays behind CropOps.
constexpr int kStrEdit = 1, kStrCopy = 2, kStrCut = 3, kStrCaption = 5;
// Arrow-key steps in twips: a twentieth of an inch, or half an inch with Ctrl held.
constexpr int kStep = 72, kBigStep = 720;

// Finds the host's commands by comparing menu text with the library's own strings, so the two must
// match exactly. An item that is not found leaves its id at the 0xFFFF set by CropReset.
void HookEditMenu(HINSTANCE library, CropSession& s, HWND mainWindow) {
  char edit[80] = {}, copy[80] = {}, cut[80] = {};
  LoadString(library, kStrEdit, edit, sizeof edit);
  LoadString(library, kStrCopy, copy, sizeof copy);
  LoadString(library, kStrCut, cut, sizeof cut);
  HMENU bar = GetMenu(mainWindow);
  if (!bar) return;
  int count = GetMenuItemCount(bar);
  for (int i = 0; i < count; ++i) {
    char text[80] = {};
    GetMenuString(bar, static_cast<UINT>(i), text, 80, MF_BYPOSITION);
    if (std::strcmp(text, edit) != 0) continue;
    HMENU sub = GetSubMenu(bar, i);
    int items = GetMenuItemCount(sub);
    for (int j = 0; j < items; ++j) {
      char item[80] = {};
      GetMenuString(sub, static_cast<UINT>(j), item, 80, MF_BYPOSITION);
      UINT id = GetMenuItemID(sub, j);
      if (std::strcmp(item, copy) == 0) s.copyId = static_cast<WORD>(id);
      else if (std::strcmp(item, cut) == 0) s.cutId = static_cast<WORD>(id);
      else continue;
      EnableMenuItem(sub, id, MF_BYCOMMAND | MF_ENABLED);
    }
    return;
  }
}

HCURSOR SizingCursor() { return LoadCursor(0, MAKEINTRESOURCE(IDC_SIZE)); }

// The image is current when made for the picture's present device place
// and size (and rotation).
void EnsureImage(CropSession& s, const CropOps& ops, void* ctx, HDC viewDc, const FrameInfo& info) {
  RECT key = DeviceRect(viewDc, info);
  CropImage& im = s.image;
  if (im.made && std::memcmp(&im.key, &key, sizeof key) == 0 && im.rotation == info.rotation % 360) return;
  // Also run after a failed makeImage, so a half-built surface is released and the next call tries
  // again.
  CropDeleteImage(s);
  HCURSOR before = SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
  im.key = key;
  im.rotation = static_cast<WORD>(info.rotation % 360);
  im.made = ops.makeImage(ctx, viewDc, info, im);
  if (!im.made) {
    CropDeleteImage(s);
  } else {
    // Blitted from in device units.
    SetMapMode(im.dc, MM_TEXT);
    SetWindowOrg(im.dc, 0, 0);
    SetViewportOrg(im.dc, 0, 0);
  }
  SetCursor(before);
}

void Redraw(CropSession& s, const CropOps& ops, void* ctx, HWND viewWindow, FrameInfo info) {
  // The frame description arrives with the origin the caller had; the object's current origin
  // replaces it in this local copy.
  info.originX = *ops.originX(ctx);
  info.originY = *ops.originY(ctx);
  HDC dc = GetDC(viewWindow);
  if (!dc) return;
  // WM_MOUSEMOVE tests this flag so that a move arriving during a redraw does not start another.
  s.redrawing = true;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, info.interiorLeft, info.interiorTop, info.interiorRight, info.interiorBottom);
  ops.redraw(ctx, dc, info, s);
  RestoreDC(dc, saved);
  s.redrawing = false;
  ReleaseDC(viewWindow, dc);
}

// With y upward the bottom is the smaller value; points on the border count as outside.
bool Inside(const FrameInfo& info, POINT p) {
  return info.interiorLeft < p.x && p.x < info.interiorRight && info.interiorBottom < p.y && p.y < info.interiorTop;
}

}  // namespace

// An id of 0xFFFF means no menu command was found, and last.x of -1 means no drag is in progress.
void CropReset(CropSession& s) {
  CropDeleteImage(s);
  s.copyId = s.cutId = 0xFFFF;
  s.last = POINT{-1, -1};
  s.redrawing = false;
}

void CropDeleteImage(CropSession& s) {
  CropImage& im = s.image;
  if (im.dc) {
    // The bitmap has to be out of the context before it can be deleted. Each handle is tested, so
    // a partly built image is handled too.
    if (im.old) SelectObject(im.dc, im.old);
    DeleteDC(im.dc);
  }
  if (im.bitmap) DeleteObject(im.bitmap);
  im = CropImage{};
}

// The result holds left, top, width and height, not four edges. Device corners (200,50) and
// (20,170) give {20, 50, 180, 120}.
RECT DeviceRect(HDC dc, const FrameInfo& info) {
  POINT p[2] = {{info.pictureLeft, info.pictureTop}, {info.pictureRight, info.pictureBottom}};
  LPtoDP(dc, p, 2);
  return RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::abs(p[1].x - p[0].x),
              std::abs(p[1].y - p[0].y)};
}

// On failure the handles made so far stay in image for the caller to release, as EnsureImage does
// through CropDeleteImage.
bool MakeImageSurface(HDC viewDc, const FrameInfo& info, CropImage& image) {
  RECT key = DeviceRect(viewDc, info);
  if (key.right <= 0 || key.bottom <= 0) return false;
  image.dc = CreateCompatibleDC(viewDc);
  if (!image.dc) return false;
  image.bitmap = CreateCompatibleBitmap(viewDc, key.right, key.bottom);
  if (!image.bitmap) return false;
  image.old = SelectObject(image.dc, image.bitmap);
  // Cleared while the new context still maps one unit to one pixel, since the sizes are in device
  // units.
  PatBlt(image.dc, 0, 0, key.right, key.bottom, WHITENESS);
  SetMapMode(image.dc, GetMapMode(viewDc));
  DWORD we = GetWindowExt(viewDc), ve = GetViewportExt(viewDc), wo = GetWindowOrg(viewDc);
  // The mapping mode is set first because fixed modes ignore extents. The casts restore the sign
  // of the packed words: 0xFA60 becomes -1440, which keeps y upward.
  SetWindowExt(image.dc, static_cast<std::int16_t>(LOWORD(we)), static_cast<std::int16_t>(HIWORD(we)));
  SetViewportExt(image.dc, static_cast<std::int16_t>(LOWORD(ve)), static_cast<std::int16_t>(HIWORD(ve)));
  SetWindowOrg(image.dc, static_cast<std::int16_t>(LOWORD(wo)), static_cast<std::int16_t>(HIWORD(wo)));
  SetViewportOrg(image.dc, 0, 0);
  SetStretchBltMode(image.dc, COLORONCOLOR);
  return true;
}

// Limits the shift to the point where a picture starting at the frame's top left has just left it.
// A frame 900 wide and 600 high with a picture 1500 by 1000 allows x from -1500 to 900 and y from
// -600 to 1000.
void ClampOrigin(const FrameInfo& info, std::int16_t* x, std::int16_t* y) {
  int W = std::abs(info.interiorRight - info.interiorLeft), H = std::abs(info.interiorTop - info.interiorBottom);
  int w = std::abs(info.pictureRight - info.pictureLeft), h = std::abs(info.pictureTop - info.pictureBottom);
  *x = static_cast<std::int16_t>(std::clamp<int>(*x, -w, W));
  *y = static_cast<std::int16_t>(std::clamp<int>(*y, -H, h));
}

void FillUncovered(HDC dc, const FrameInfo& info, int ox, int oy, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  int fl = info.interiorLeft, ft = info.interiorTop, fr = info.interiorRight, fb = info.interiorBottom;
  int pl = info.pictureLeft + ox, pt = info.pictureTop + oy, pr = info.pictureRight + ox, pb = info.pictureBottom + oy;
  // Clamping the shifted picture to the frame makes uncovered bands empty or positive, and the
  // loop skips the empty ones. In a frame 900 wide, a picture of the same size moved right by 200
  // leaves just the left band, 0 to 200. The frame must have left <= right and bottom <= top for
  // std::clamp.
  pl = std::clamp(pl, fl, fr), pr = std::clamp(pr, fl, fr);
  pt = std::clamp(pt, fb, ft), pb = std::clamp(pb, fb, ft);
  // y upward: "above" is the band between the frame's top and the picture's.
  const RECT parts[] = {{fl, ft, fr, pt}, {fl, pb, fr, fb}, {fl, pt, pl, pb}, {pr, pt, fr, pb}};
  for (const RECT& r : parts)
    if (r.left < r.right && r.bottom < r.top) FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void CropError(HINSTANCE library, HWND owner, int stringId) {
  char text[80] = {}, caption[80] = {};
  LoadString(library, static_cast<UINT>(stringId), text, sizeof text);
  LoadString(library, kStrCaption, caption, sizeof caption);
  MessageBox(owner, text, caption, MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
}

void CropOpen(HINSTANCE library, CropSession& s, const CropOps& ops, void* ctx, HWND mainWindow, HWND viewWindow,
              const FrameInfo& info) {
  if (ops.applyRotation) ops.applyRotation(ctx, info);
  // Must precede the menu hook, which fills in the ids that this clears.
  CropReset(s);
  s.mainWindow = mainWindow;
  s.previousCursor = SetCursor(SizingCursor());
  HookEditMenu(library, s, mainWindow);
  HDC dc = GetDC(viewWindow);
  if (dc) {
    EnsureImage(s, ops, ctx, dc, info);
    ReleaseDC(viewWindow, dc);
  }
}

void CropMessage(HINSTANCE, CropSession& s, const CropOps& ops, void* ctx, const PictureMessageBlock& m,
                 FrameInfo info) {
  s.mainWindow = m.mainWindow;
  std::int16_t* ox = ops.originX(ctx);
  std::int16_t* oy = ops.originY(ctx);
  auto point = [&] {
    // The words are read as signed because a captured mouse can report positions left of or above
    // the window.
    POINT p{static_cast<std::int16_t>(LOWORD(m.lParam)), static_cast<std::int16_t>(HIWORD(m.lParam))};
    HDC dc = GetDC(m.viewWindow);
    if (dc) {
      DPtoLP(dc, &p, 1);
      ReleaseDC(m.viewWindow, dc);
    }
    return p;
  };
  auto ensure = [&] {
    HDC dc = GetDC(m.viewWindow);
    if (!dc) return;
    EnsureImage(s, ops, ctx, dc, info);
    ReleaseDC(m.viewWindow, dc);
  };
  switch (m.message) {
    case WM_KEYDOWN: {
      if (m.wParam == VK_DELETE) {
        // Ignores the key with Alt held (0x2000) or on its release (0x8000).
        if (HIWORD(m.lParam) & (0x2000 | 0x8000)) return;
        SetCursor(s.previousCursor);
        PostMessage(m.mainWindow, AM_REMOVE_PICTURE, 0, 0);
        return;
      }
      if (m.wParam != VK_LEFT && m.wParam != VK_UP && m.wParam != VK_RIGHT && m.wParam != VK_DOWN) return;
      if (GetKeyState(VK_SHIFT) & 0x8000) return;
      SetCursor(SizingCursor());
      ensure();
      int step = (GetKeyState(VK_CONTROL) & 0x8000) ? kBigStep : kStep;
      // The sum is made in int and limited before narrowing, so 32700 + 720 becomes 32767 and does
      // not wrap to a negative origin.
      int x = *ox, y = *oy;
      if (m.wParam == VK_LEFT) x -= step;
      else if (m.wParam == VK_RIGHT) x += step;
      else if (m.wParam == VK_UP) y += step;
      else y -= step;
      *ox = static_cast<std::int16_t>(std::clamp(x, -32768, 32767));
      *oy = static_cast<std::int16_t>(std::clamp(y, -32768, 32767));
      ClampOrigin(info, ox, oy);
      Redraw(s, ops, ctx, m.viewWindow, info);
      return;
    }
    case WM_COMMAND:
      // The 0xFFFF test keeps a command with that id from matching when no menu item was hooked.
      if (m.wParam == s.cutId && s.cutId != 0xFFFF) {
        // Removed only once it is safe on the clipboard.
        if (ops.copy(ctx, m.mainWindow, info)) PostMessage(m.mainWindow, AM_REMOVE_PICTURE, 0, 0);
      } else if (m.wParam == s.copyId && s.copyId != 0xFFFF) {
        ops.copy(ctx, m.mainWindow, info);
      }
      return;
    case WM_LBUTTONDOWN: {
      POINT p = point();
      if (Inside(info, p)) {
        if (ops.sizingCursorOnButton) SetCursor(SizingCursor());
        // Capture keeps the moves and the release coming when the pointer leaves the window during
        // a drag.
        SetCapture(m.mainWindow);
        s.last = p;
        if (ops.applyRotation) ops.applyRotation(ctx, info);
        ensure();
      } else if (s.last.x != -1 && ops.sizingCursorOnButton) {
        SetCursor(SizingCursor());
      }
      return;
    }
    case WM_MOUSEMOVE: {
      POINT p = point();
      if ((m.wParam & MK_LBUTTON) && s.last.x != -1) {
        if (ops.sizingCursorOnButton) SetCursor(SizingCursor());
        int x = *ox + p.x - s.last.x, y = *oy + p.y - s.last.y;
        *ox = static_cast<std::int16_t>(std::clamp(x, -32768, 32767));
        *oy = static_cast<std::int16_t>(std::clamp(y, -32768, 32767));
        // Follows the pointer even when the origin is clamped, so reversing direction moves the
        // picture at once.
        s.last = p;
        ClampOrigin(info, ox, oy);
        if (!s.redrawing) Redraw(s, ops, ctx, m.viewWindow, info);
      } else if (Inside(info, p)) {
        SetCursor(SizingCursor());
      }
      return;
    }
    case WM_LBUTTONUP:
      if (s.last.x != -1) {
        ReleaseCapture();
        s.last = POINT{-1, -1};
        if (ops.buttonUp) {
          // The passed description predates the drag, so buttonUp is given the origin the drag
          // ended with.
          info.originX = *ox;
          info.originY = *oy;
          HDC dc = GetDC(m.viewWindow);
          if (dc) {
            ops.buttonUp(ctx, dc, info, s);
            ReleaseDC(m.viewWindow, dc);
          }
        }
      }
      return;
    default: return;
  }
}

}  // namespace pic
