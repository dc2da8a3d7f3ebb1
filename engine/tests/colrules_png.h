// Renders the composed page (its rectangles, its lines as boxes, the
// footnote area and the column rules) on a memory DC at one pixel per 20
// twips, so that a failing layout test can leave a picture of the page.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/colrules.h"
#include "engine/linerec.h"
#include "engine/pools.h"
#include "engine/tfp.h"
#include "platform/gdi.h"

// Draws the composed page that FlowRects holds into a bitmap on a memory DC, then lets a test
// probe it or write it to a PNG. The constructor clears the bitmap while the DC still works in
// pixels and sets the page mapping afterwards, so later calls take page twips. Page has to come
// before Dark or Save, which only read back the pixels it left. The object holds its DC and bitmap
// until the destructor gives them back.
struct PageImage {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  int width = 0, height = 0;
  static constexpr int kTwipsPerPixel = 20;

  PageImage(int pageWidth, int pageHeight) : width(pageWidth / kTwipsPerPixel), height(pageHeight / kTwipsPerPixel) {
    dc = CreateCompatibleDC(0);
    bitmap = CreateCompatibleBitmap(dc, width, height);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    // Page twips, y up, as the views draw.
    SetMapMode(dc, MM_ANISOTROPIC);
    // The negative height turns y upwards with the page's top at 0, so callers negate their
    // distances from the top. On a 12240 by 15840 page, (4460, -3000) falls on pixel (223, 150).
    SetWindowExt(dc, pageWidth, -pageHeight);
    SetViewportExt(dc, width, height);
  }
  ~PageImage() {
    // A bitmap cannot be deleted while a DC holds it, so the first one goes back in.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Box(int l, int t, int r, int b, COLORREF color) {
    // Width 0 gives a one-pixel outline under the scaled mapping, and the null brush keeps a box
    // from painting over what lies inside.
    HPEN pen = CreatePen(PS_SOLID, 0, color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, l, -t, r, -b);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  void Chain(HLOCAL chain, COLORREF rectColor, COLORREF lineColor) {
    for (HLOCAL h = chain; h; h = TfpOf(h)->next) {
      const Tfp* r = TfpOf(h);
      Box(r->left, r->top, r->right, r->bottom, rectColor);
      for (RecordHandle l = r->firstLine; l != kNoRecord;) {
        const LineRecord* line = LockLine(l);
        Box(r->left, line->top, r->left + line->frameWidth, line->top + line->height, lineColor);
        RecordHandle next = line->next;
        bool last = l == r->lastLine;
        UnlockLine(l, false);
        if (last) break;
        l = next;
      }
    }
  }
  // The page as composed: main text blue, footnotes green, rules black.
  void Page(HLOCAL description) {
    Chain(FlowRects.PageTfpList, RGB(0, 0, 255), RGB(150, 150, 255));
    Chain(FlowRects.FootnoteTfpList, RGB(0, 160, 0), RGB(120, 220, 120));
    DrawColumnRules(dc, description, 0, false);
  }
  // Whether the pixel at page twips (x, y) is dark.
  bool Dark(int x, int y) {
    // Each chain colour has a component of 160 or more, so the box outlines do not count as dark,
    // while black rules do.
    COLORREF c = GetPixel(dc, x, -y);
    return GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80;
  }
  // A PNG of stored (uncompressed) deflate blocks.
  bool Save(const std::string& path) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
      raw.push_back(0);
      for (int x = 0; x < width; ++x) {
        // GetPixel takes logical points, so the pixel is mapped back to twips first.
        POINT p{x, y};
        DPtoLP(dc, &p, 1);
        COLORREF c = GetPixel(dc, p.x, p.y);
        raw.insert(raw.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
      }
    }
    std::vector<uint8_t> z{0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
      a = (a + v) % 65521;
      b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits. A 612 by 792 image makes 792 * (1 + 3 * 612) = 1454904
    // bytes, so 23 blocks.
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
      std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
      z.push_back(at + n == raw.size());
      z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
      z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    }
    uint32_t adler = (b << 16) | a;
    z.insert(z.end(), {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
    std::ofstream out(path, std::ios::binary);
    out.write("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
      auto be = [&](uint32_t v) {
        char c[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        out.write(c, 4);
      };
      be(uint32_t(data.size()));
      // The CRC covers the type and the data but not the length before them.
      std::vector<uint8_t> crcd(type, type + 4);
      crcd.insert(crcd.end(), data.begin(), data.end());
      uint32_t crc = 0xFFFFFFFF;
      for (uint8_t v : crcd) {
        crc ^= v;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
      }
      out.write(reinterpret_cast<const char*>(crcd.data()), long(crcd.size()));
      be(~crc);
    };
    std::vector<uint8_t> header{uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                                uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                                8, 2, 0, 0, 0};
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", {});
    return bool(out);
  }
};
