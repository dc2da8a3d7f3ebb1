// Font objects: the logical font a program asks for.
#include <cstring>

#include "gdi/fontface.h"
#include "gdi/gdi_internal.h"
#include "platform/font.h"

namespace gdi {

// Keeps each logical font as a heap object behind a handle and never opens a font file itself.
// Stock and program-made fonts both pass through NewFont, which records which kind they are.
// RealiseFont later reads the stored request through FontLogFont and matches it to a real face.
struct Font {
  LOGFONT lf;
  bool stock = false;
};

namespace {

HFONT NewFont(const LOGFONT& lf, bool stock) { return NewObjectHandle(HandleKind::Font, Font{lf, stock}); }

LOGFONT StockLogFont(int index) {
  LOGFONT lf{};
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  const char* face = "System";
  switch (index) {
    case OEM_FIXED_FONT:
      face = "Terminal";
      lf.lfCharSet = OEM_CHARSET;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      lf.lfHeight = 12;
      break;
    case ANSI_FIXED_FONT:
      face = "Courier";
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      lf.lfHeight = 12;
      break;
    case ANSI_VAR_FONT:
      face = "Helv";
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      lf.lfHeight = 12;
      break;
    case SYSTEM_FIXED_FONT:
      face = "Fixedsys";
      // Positive heights ask for the whole cell, ascent plus descent; a negative one would set the
      // em instead.
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      lf.lfHeight = 16;
      break;
    // Any index not listed above also ends up here.
    default:  // SYSTEM_FONT, DEVICE_DEFAULT_FONT
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      lf.lfWeight = FW_BOLD;
      lf.lfHeight = 16;
      break;
  }
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

}  // namespace

HFONT MakeStockFont(int index) { return NewFont(StockLogFont(index), true); }

bool FontIsStock(HFONT font) {
  const Font* f = HandleObject<Font>(font, HandleKind::Font);
  return f && f->stock;
}

BOOL FontDelete(HFONT font) {
  Font* f = HandleObject<Font>(font, HandleKind::Font);
  if (!f) return FALSE;
  // The handle goes first, so it never refers to a deleted object.
  HandleFree(font, HandleKind::Font);
  delete f;
  return TRUE;
}

int FontGetObject(HFONT font, int size, void* buffer) {
  const Font* f = HandleObject<Font>(font, HandleKind::Font);
  if (!f) return 0;
  // A null buffer asks for the size needed, whatever size was passed.
  if (!buffer) return sizeof(LOGFONT);
  // Copies at most the caller's size: 10 gives the first 10 bytes and returns 10.
  int n = size < static_cast<int>(sizeof(LOGFONT)) ? size : static_cast<int>(sizeof(LOGFONT));
  if (n <= 0) return 0;
  std::memcpy(buffer, &f->lf, static_cast<size_t>(n));
  return n;
}

const LOGFONT* FontLogFont(HFONT h) {
  const Font* f = HandleObject<Font>(h, HandleKind::Font);
  // Points into the font object, so it is valid only until FontDelete; RealiseFont takes null as a
  // cue to use the system font.
  return f ? &f->lf : nullptr;
}

}  // namespace gdi

using namespace gdi;

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return 0;
  LOGFONT lf = *font;
  // The caller's name may fill the array with no terminator.
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return NewFont(lf, false);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, LPCSTR face) {
  LOGFONT lf{};
  // Keeps the low 16 bits, so 65535 becomes -1.
  lf.lfHeight = static_cast<std::int16_t>(height);
  lf.lfWidth = static_cast<std::int16_t>(width);
  lf.lfEscapement = static_cast<std::int16_t>(escapement);
  lf.lfOrientation = static_cast<std::int16_t>(orientation);
  lf.lfWeight = static_cast<std::int16_t>(weight);
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  // With no name, matching goes by charset, pitch and family.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}
