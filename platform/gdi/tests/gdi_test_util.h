// A window-like surface with a DC on it, and pixel comparisons.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdisurface.h"

// Gives tests a cairo image surface with a DC drawing on it, filled with one colour at
// construction. Drawing goes through the DC; At and Block then read the surface itself, in surface
// pixels that ignore the DC's origin and mapping.
struct TestSurface {
  cairo_surface_t* surface;
  HDC dc;
  TestSurface(int width, int height, int originX = 0, int originY = 0, COLORREF fill = RGB(255, 255, 255))
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
        dc(GdiCreateSurfaceDC(surface, originX, originY, nullptr, 0)) {
    // DC coordinates that cover the whole surface: with origin (10, 5) on 100 x 50 they run from
    // (-10, -5) to (90, 45).
    RECT all{-originX, -originY, width - originX, height - originY};
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  ~TestSurface() {
    GdiDeleteSurfaceDC(dc);
    cairo_surface_destroy(surface);
  }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  std::uint32_t At(int x, int y) const {
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // The stride counts bytes, so the row is found before the cast; the mask drops RGB24's
    // undefined top byte.
    return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
  }
  // The pixels of a w x h block whose top-left is surface pixel (x, y).
  std::vector<std::uint32_t> Block(int x, int y, int w, int h) const {
    std::vector<std::uint32_t> out;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) out.push_back(At(x + i, y + j));
    return out;
  }
};

// COLORREF keeps red in its low byte, At's pixels keep blue there: RGB(200, 0, 0) is 0x0000C8 and
// becomes 0xC80000.
constexpr std::uint32_t Px(COLORREF c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}
