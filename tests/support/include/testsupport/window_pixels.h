// What a window shows, read back from its top-level window's image: the
// client area's pixels row by row, and the colour at a screen point.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/window.h"

namespace testsupport {

inline HWND TopLevelWindowOf(HWND hwnd) {
  HWND top = hwnd;
  while (GetParent(top) && (GetWindowLong(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
  return top;
}

// The client pixels of a window (0x00RRGGBB), as its top-level image holds
// them (or another image of the top-level window: what the screen shows).
inline std::vector<std::uint32_t> ClientPixels(HWND hwnd, cairo_surface_t* image = nullptr) {
  HWND top = TopLevelWindowOf(hwnd);
  if (!image) image = TopLevelImage(top);
  if (!image) return {};
  RECT tr, cr;
  GetWindowRect(top, &tr);
  GetClientRect(hwnd, &cr);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < cr.bottom; ++y)
    for (int x = 0; x < cr.right; ++x)
      out.push_back(reinterpret_cast<const std::uint32_t*>(data + (o.y - tr.top + y) * stride)[o.x - tr.left + x] &
                    0xFFFFFF);
  return out;
}

// The client pixels as the headless screen shows them
// (HeadlessKeepShownImages); empty when it shows nothing of the window.
inline std::vector<std::uint32_t> ShownClientPixels(HWND hwnd) {
  cairo_surface_t* shown = HeadlessShownImage(TopLevelWindowOf(hwnd));
  return shown ? ClientPixels(hwnd, shown) : std::vector<std::uint32_t>{};
}

// The colour at a screen point of a top-level window; 0xFFFFFFFF when it
// has no image.
inline COLORREF PixelAt(HWND top, POINT screen) {
  RECT frame;
  GetWindowRect(top, &frame);
  cairo_surface_t* s = TopLevelImage(top);
  if (!s) return 0xFFFFFFFF;
  cairo_surface_flush(s);
  int x = screen.x - frame.left, y = screen.y - frame.top;
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  std::uint32_t argb;
  std::memcpy(&argb, row + 4 * x, 4);
  return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

}  // namespace testsupport
