// Device-independent bitmaps from arbitrary bytes. An input is an
// operation byte, eight parameter bytes and a BMP file: its file header's
// offset parts the info header and colour table from the bits. The
// operations: SetDIBits, StretchDIBits, SetDIBitsToDevice, CreateDIBitmap
// (its bitmap then encoded in every format GetDIBits writes), and the BMP
// file loader behind LoadBitmap, on the whole file. See
// docs/platform/fuzzing.md for the layout of the bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "gdi/dib.h"
#include "platform/bitmap.h"
#include "platform/resource.h"
#include "platform/user.h"

namespace {

constexpr size_t kPrefix = 9;
constexpr size_t kFileHeader = 14;
// Bigger pictures only take longer.
constexpr long long kMaxPixels = 1 << 20;

const char* FuzzModule(HINSTANCE) { return "FUZZDIB.EXE"; }

HBITMAP LoadBitmapFrom(const std::uint8_t* file, size_t size) {
  ResourceRecord record{kResBitmap, nullptr, 1, nullptr, file, static_cast<DWORD>(size)};
  ResourceModuleImage image{"FUZZDIB.EXE", &record, 1};
  RegisterResourceModule(image);
  SetResourceModuleResolver(FuzzModule);
  HBITMAP b = LoadBitmap(0, MAKEINTRESOURCE(1));
  SetResourceModuleResolver(nullptr);
  UnregisterResourceModule(image);
  return b;
}

// Encodes a bitmap in each format, the run-length ones into a buffer
// of the size GetDIBits asks for.
void EncodeEveryWay(HDC dc, HBITMAP bm) {
  static constexpr struct {
    WORD bits;
    DWORD compression;
  } kFormats[] = {{1, BI_RGB}, {4, BI_RGB}, {8, BI_RGB}, {24, BI_RGB}, {4, BI_RLE4}, {8, BI_RLE8}};
  for (const auto& f : kFormats) {
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[256];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biBitCount = f.bits;
    info.h.biCompression = f.compression;
    BITMAP about{};
    GetObject(bm, sizeof about, &about);
    info.h.biWidth = about.bmWidth;
    info.h.biHeight = about.bmHeight;
    info.h.biPlanes = 1;
    auto* bi = reinterpret_cast<BITMAPINFO*>(&info);
    if (GetDIBits(dc, bm, 0, static_cast<UINT>(about.bmHeight), nullptr, bi, DIB_RGB_COLORS) <= 0) continue;
    std::vector<BYTE> bits(info.h.biSizeImage);
    if (bits.empty()) continue;
    GetDIBits(dc, bm, 0, static_cast<UINT>(about.bmHeight), bits.data(), bi, DIB_RGB_COLORS);
  }
}

// The seeds this target makes: a picture in every format and compression,
// with the older header too, and indices into the palette.
void WriteSeeds() {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(13, 7, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) SetPixel(mem, x, y, (x < 6) ? RGB(255, 0, 0) : RGB(x * 20, y * 30, 128));
  SelectObject(mem, old);
  static constexpr struct {
    WORD bits;
    DWORD compression;
    BYTE op;
  } kFormats[] = {{1, BI_RGB, 0},  {4, BI_RGB, 1},  {8, BI_RGB, 2},  {24, BI_RGB, 3},
                  {32, BI_RGB, 0}, {4, BI_RLE4, 1}, {8, BI_RLE8, 2}, {8, BI_RLE8, 3}};
  int n = 0;
  for (const auto& f : kFormats) {
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[256];
    } info{};
    info.h = {sizeof info.h, 13, 7, 1, f.bits, f.compression, 0, 0, 0, 0, 0};
    auto* bi = reinterpret_cast<BITMAPINFO*>(&info);
    GetDIBits(mem, bm, 0, 7, nullptr, bi, DIB_RGB_COLORS);
    std::vector<BYTE> bits(info.h.biSizeImage);
    GetDIBits(mem, bm, 0, 7, bits.data(), bi, DIB_RGB_COLORS);
    size_t table = f.bits <= 8 ? (size_t{1} << f.bits) * sizeof(RGBQUAD) : 0;
    for (BYTE variant : {0x00, 0x80, 0xA0}) {
      // The variants give the operation the colour table as palette
      // indices, into the fixed colours and into a palette of the DC.
      std::vector<std::uint8_t> seed = {static_cast<BYTE>(f.op | variant), 0, 7, 20, 16, 0, 0, 13, 7};
      DWORD off = static_cast<DWORD>(kFileHeader + sizeof info.h + table);
      DWORD total = static_cast<DWORD>(off + bits.size());
      std::uint8_t fh[kFileHeader] = {'B', 'M'};
      std::memcpy(fh + 2, &total, 4);
      std::memcpy(fh + 10, &off, 4);
      seed.insert(seed.end(), fh, fh + kFileHeader);
      auto* h = reinterpret_cast<const std::uint8_t*>(&info);
      seed.insert(seed.end(), h, h + sizeof info.h + table);
      seed.insert(seed.end(), bits.begin(), bits.end());
      fuzz::WriteSeed("made" + std::to_string(n++) + ".in", seed);
    }
  }
  // The older header: 12 bytes and a table of triples.
  std::vector<std::uint8_t> core = {3, 0, 0, 0, 0, 0, 0, 0, 0, 'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,
                                    12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 1, 0, 0, 0, 0, 255, 255, 255,
                                    0x40, 0, 0, 0, 0x80, 0, 0, 0};
  core[kPrefix + 10] = static_cast<std::uint8_t>(kFileHeader + 12 + 6);
  fuzz::WriteSeed("core.in", core);
  DeleteDC(mem);
  DeleteObject(bm);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Dir();
  if (fuzz::SeedDirectory()) {
    WriteSeeds();
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < kPrefix + kFileHeader) return 0;
  const std::uint8_t op = data[0];
  const std::uint8_t* p = data + 1;
  const std::uint8_t* file = data + kPrefix;
  size_t fileSize = size - kPrefix;
  fuzz::MemoryDc mem;
  if ((op & 7) >= 4) {
    if (HBITMAP b = LoadBitmapFrom(file, fileSize)) {
      EncodeEveryWay(mem.dc, b);
      DeleteObject(b);
    }
    return 0;
  }
  DWORD off;
  std::memcpy(&off, file + 10, 4);
  if (off < kFileHeader || off > fileSize) return 0;
  // Each part in a block of its own size, so that a read past it shows.
  std::vector<std::uint8_t> info(file + kFileHeader, file + off);
  UINT usage = (op & 0x80) ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  gdi::DibLayout layout;
  // The calls take no sizes: a caller gives the header, its table and the
  // bits it describes, and so does this target.
  if (!gdi::DibLayoutOf(reinterpret_cast<const BITMAPINFO*>(info.data()), usage, info.size(), layout)) return 0;
  if (static_cast<long long>(layout.width) * layout.height > kMaxPixels || layout.imageBytes > 4 * kMaxPixels) {
    return 0;
  }
  std::vector<std::uint8_t> bits(file + off, file + fileSize);
  bits.resize(static_cast<size_t>(layout.imageBytes));
  auto* bi = reinterpret_cast<const BITMAPINFO*>(info.data());
  UINT start = p[0], scans = p[1];
  // 0x20: palette indices index a palette of the DC's own, shorter than
  // most tables.
  HPALETTE palette = 0;
  if (op & 0x20) {
    struct {
      WORD version, count;
      PALETTEENTRY entries[5];
    } lp{0x300, 5, {{200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 220, 0}, {9, 9, 9, 0}, {250, 250, 0, 0}}};
    palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
    SelectPalette(mem.dc, palette, FALSE);
  }
  int x = static_cast<std::int8_t>(p[2]), y = static_cast<std::int8_t>(p[3]);
  int w = static_cast<std::int8_t>(p[4]), h = static_cast<std::int8_t>(p[5]);
  int sw = static_cast<std::int8_t>(p[6]), sh = static_cast<std::int8_t>(p[7]);
  switch (op & 3) {
    case 0: {
      HBITMAP bm = CreateBitmap(layout.width, layout.height, 1, 32, nullptr);
      SetDIBits(mem.dc, bm, start, scans, bits.data(), bi, usage);
      GdiLastRleReport();
      DeleteObject(bm);
      break;
    }
    case 1:
      StretchDIBits(mem.dc, x, y, w, h, start, scans, sw, sh, bits.data(), bi, usage,
                    (op & 0x40) ? SRCINVERT : SRCCOPY);
      break;
    case 2:
      SetDIBitsToDevice(mem.dc, x, y, static_cast<BYTE>(w), static_cast<BYTE>(h), sw, sh, start, scans,
                        bits.data(), bi, usage);
      break;
    default:
      if (HBITMAP bm = CreateDIBitmap(mem.dc, &bi->bmiHeader, CBM_INIT, bits.data(), bi, usage)) {
        EncodeEveryWay(mem.dc, bm);
        DeleteObject(bm);
      }
      break;
  }
  if (palette) {
    SelectPalette(mem.dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(palette);
  }
  return 0;
}
