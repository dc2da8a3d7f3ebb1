// A program's own cursors, icons and bitmaps, made from its resources:
// a BMP file through GDI's DIB calls, a PNG file through cairo. A cursor
// or an icon keeps its pixels (with their alpha: a BMP is opaque) for the
// screen, and draws through GDI as a mask and a colour image.
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gdi/dib.h"
#include "platform/bitmap.h"
#include "platform/gdi.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  POINT hot{};
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, not premultiplied, top row first
};

// A resource is loaded once: the same name gives the same handle.
std::map<std::string, HANDLE> g_loaded;
std::vector<std::unique_ptr<Picture>> g_pictures;

std::string CacheKey(char kind, HINSTANCE inst, LPCSTR name) {
  const char* module = ResourceModuleKey(inst);
  std::string key = std::string(1, kind) + (module ? module : "?") + "/";
  auto id = reinterpret_cast<std::uintptr_t>(name);
  if (id <= 0xFFFF) return key + "#" + std::to_string(id);
  std::string n(name);
  for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
  return key + n;
}

// A BMP file: the file header, then an info header and colour table, the
// bits at the offset the file header gives. Everything is checked against
// the file's length; the header is copied out so that it is aligned.
struct BmpFile {
  std::vector<std::uint32_t> info;  // BITMAPINFO and its colour table
  const BYTE* bits = nullptr;
  gdi::DibLayout layout;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

bool ParseBmp(std::span<const BYTE> file, BmpFile& out) {
  constexpr std::size_t kFileHeader = 14;
  if (file.size() < kFileHeader + sizeof(BITMAPINFOHEADER) || file[0] != 'B' || file[1] != 'M') return false;
  DWORD offBits;
  std::memcpy(&offBits, file.data() + 10, 4);
  // The longest info header and colour table GDI takes: 4096 + 256 entries.
  std::size_t rest = file.size() - kFileHeader;
  std::size_t copied = std::min<std::size_t>(rest, 4096 + 256 * sizeof(RGBQUAD));
  out.info.assign((copied + 3) / 4, 0);
  std::memcpy(out.info.data(), file.data() + kFileHeader, copied);
  if (!gdi::DibLayoutOf(out.Info(), DIB_RGB_COLORS, copied, out.layout)) return false;
  if (offBits < kFileHeader + out.layout.headerBytes || offBits > file.size() ||
      file.size() - offBits < std::size_t(out.layout.imageBytes))
    return false;
  out.bits = file.data() + offBits;
  return true;
}

// A 32-bit top-down DIB header of the given size.
BITMAPINFO Dib32(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

HBITMAP BitmapFromBmp(const BmpFile& bmp) {
  HDC screen = GetDC(0);
  HBITMAP b = CreateDIBitmap(screen, &bmp.Info()->bmiHeader, CBM_INIT, bmp.bits, bmp.Info(), DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  return b;
}

bool DecodeBmp(std::span<const BYTE> file, Picture& p) {
  BmpFile bmp;
  if (!ParseBmp(file, bmp)) return false;
  HBITMAP b = BitmapFromBmp(bmp);
  if (!b) return false;
  p.width = bmp.layout.width;
  p.height = bmp.layout.height;
  p.argb.assign(std::size_t(p.width) * std::size_t(p.height), 0);
  BITMAPINFO bi = Dib32(p.width, p.height);
  HDC screen = GetDC(0);
  int rows = GetDIBits(screen, b, 0, UINT(p.height), p.argb.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  DeleteObject(b);
  if (rows != p.height) return false;
  for (std::uint32_t& px : p.argb) px = 0xFF000000u | (px & 0xFFFFFFu);
  return true;
}

struct PngReader {
  std::span<const BYTE> bytes;
  std::size_t at = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes.data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

bool DecodePng(std::span<const BYTE> file, Picture& p) {
  static constexpr BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
  PngReader reader{file};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
  p.width = cairo_image_surface_get_width(s);
  p.height = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  p.argb.resize(std::size_t(p.width) * std::size_t(p.height));
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      std::uint32_t px = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride)[x];
      std::uint32_t a = alpha ? px >> 24 : 0xFF;
      auto unmul = [a](std::uint32_t c) { return a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
      p.argb[std::size_t(y) * p.width + x] =
          (a << 24) | (unmul((px >> 16) & 0xFF) << 16) | (unmul((px >> 8) & 0xFF) << 8) | unmul(px & 0xFF);
    }
  }
  cairo_surface_destroy(s);
  return p.width > 0 && p.height > 0;
}

HANDLE MakePicture(HandleKind kind, std::span<const BYTE> file, POINT hot) {
  auto p = std::make_unique<Picture>();
  if (!DecodePng(file, *p) && !DecodeBmp(file, *p)) return 0;
  p->hot = hot;
  HANDLE h = HandleAlloc(kind, p.get());
  if (h) g_pictures.push_back(std::move(p));
  return h;
}

const Picture* PictureOf(HANDLE h) {
  if (auto* p = HandleObject<Picture>(h, HandleKind::Icon)) return p;
  if (SystemCursorId(h)) return nullptr;  // the system cursors are the screen's own
  return HandleObject<Picture>(h, HandleKind::Cursor);
}

}  // namespace

HCURSOR LoadCursorResource(HINSTANCE inst, LPCSTR name) {
  std::string key = CacheKey('C', inst, name);
  if (auto it = g_loaded.find(key); it != g_loaded.end()) return it->second;
  CursorResource res{};
  if (!GetCursorResource(inst, name, res)) return 0;
  HCURSOR h = MakePicture(HandleKind::Cursor, res.image, res.hotSpot);
  if (h) g_loaded[key] = h;
  return h;
}

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
  std::string key = CacheKey('I', inst, name);
  if (auto it = g_loaded.find(key); it != g_loaded.end()) return it->second;
  std::span<const BYTE> file = GetIconResource(inst, name);
  if (file.empty()) return 0;
  HICON h = MakePicture(HandleKind::Icon, file, {0, 0});
  if (h) g_loaded[key] = h;
  return h;
}

HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name) {
  // A new bitmap every time: the caller selects it and deletes it.
  BmpFile bmp;
  if (!ParseBmp(GetBitmapResource(inst, name), bmp)) return 0;
  return BitmapFromBmp(bmp);
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  const Picture* p = PictureOf(icon);
  if (!p || !hdc) return FALSE;
  // The mask keeps the pixels under the transparent part (alpha below
  // half) and clears the rest; the colour image, black where transparent,
  // is then put in with XOR.
  int w = p->width, h = p->height;
  std::vector<std::uint32_t> color(p->argb.size());
  long maskStride = ((w + 31) / 32) * 4;
  std::vector<BYTE> mask(std::size_t(maskStride) * std::size_t(h), 0);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      std::uint32_t px = p->argb[std::size_t(row) * w + col];
      bool clear = (px >> 24) < 0x80;
      color[std::size_t(row) * w + col] = clear ? 0 : (px & 0xFFFFFFu);
      if (clear) mask[std::size_t(row) * maskStride + col / 8] |= BYTE(0x80 >> (col % 8));
    }
  }
  struct MonoInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } mi{};
  mi.header = Dib32(w, h).bmiHeader;
  mi.header.biBitCount = 1;
  mi.colors[1] = {255, 255, 255, 0};
  BITMAPINFO ci = Dib32(w, h);
  StretchDIBits(hdc, x, y, w, h, 0, 0, w, h, mask.data(), reinterpret_cast<const BITMAPINFO*>(&mi), DIB_RGB_COLORS,
                SRCAND);
  StretchDIBits(hdc, x, y, w, h, 0, 0, w, h, color.data(), &ci, DIB_RGB_COLORS, SRCINVERT);
  return TRUE;
}

bool GetPicturePixels(HANDLE cursorOrIcon, PicturePixels* out) {
  const Picture* p = PictureOf(cursorOrIcon);
  if (!p || !out) return false;
  *out = {p->width, p->height, p->hot, p->argb.data()};
  return true;
}
