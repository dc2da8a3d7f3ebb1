// Finding and realising fonts: fontconfig finds the host files of the
// built-in faces, FreeType gives metrics, widths and glyphs.
#include "gdi/fontface.h"

#include <fontconfig/fontconfig.h>
#include FT_BDF_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <strings.h>

#include "gdi/profile_read.h"
#include "platform/charset.h"

namespace gdi {
namespace {

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    return l;
  }();
  return lib;
}

enum class Role { Serif, Sans, Mono, Symbol, System, Fixed };

struct BuiltIn {
  const char* name;
  const char* hostFamily;
  int pitchFamily;
  int charset;
  Role role;
};

// The screen's faces: the names the system uses, on metric-compatible
// host families.
constexpr BuiltIn kScreenFaces[] = {
    {"System", "Liberation Sans", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, Role::System},
    {"Fixedsys", "DejaVu Sans Mono", FIXED_PITCH | FF_MODERN, ANSI_CHARSET, Role::Fixed},
    {"Tms Rmn", "Liberation Serif", VARIABLE_PITCH | FF_ROMAN, ANSI_CHARSET, Role::Serif},
    {"Helv", "Liberation Sans", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, Role::Sans},
    {"Courier", "Liberation Mono", FIXED_PITCH | FF_MODERN, ANSI_CHARSET, Role::Mono},
    {"Times New Roman", "Liberation Serif", VARIABLE_PITCH | FF_ROMAN, ANSI_CHARSET, Role::Serif},
    {"Arial", "Liberation Sans", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, Role::Sans},
    {"Courier New", "Liberation Mono", FIXED_PITCH | FF_MODERN, ANSI_CHARSET, Role::Mono},
    {"Symbol", "DejaVu Sans", VARIABLE_PITCH | FF_DECORATIVE, SYMBOL_CHARSET, Role::Symbol},
    // The PostScript printer's faces, as a type manager shows them on the
    // screen: a document formatted for that printer finds its own face
    // here instead of a stand-in.
    {"Times", "Liberation Serif", VARIABLE_PITCH | FF_ROMAN, ANSI_CHARSET, Role::Serif},
    {"Helvetica", "Liberation Sans", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, Role::Sans},
};

// A printer's own faces, as a PostScript printer has them.
constexpr BuiltIn kPrinterFaces[] = {
    {"Times", "Liberation Serif", VARIABLE_PITCH | FF_ROMAN, ANSI_CHARSET, Role::Serif},
    {"Helvetica", "Liberation Sans", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, Role::Sans},
    {"Courier", "Liberation Mono", FIXED_PITCH | FF_MODERN, ANSI_CHARSET, Role::Mono},
    {"Symbol", "DejaVu Sans", VARIABLE_PITCH | FF_DECORATIVE, SYMBOL_CHARSET, Role::Symbol},
};

// Names that stand for a face of some role when the device has no face of
// that name.
struct Alias {
  const char* name;
  Role role;
};
constexpr Alias kAliases[] = {
    {"Tms Rmn", Role::Serif},    {"Times", Role::Serif},     {"Times New Roman", Role::Serif},
    {"Times Roman", Role::Serif}, {"Roman", Role::Serif},     {"MS Serif", Role::Serif},
    {"Helv", Role::Sans},         {"Helvetica", Role::Sans},  {"Arial", Role::Sans},
    {"Swiss", Role::Sans},        {"MS Sans Serif", Role::Sans}, {"Courier", Role::Mono},
    {"Courier New", Role::Mono},  {"Modern", Role::Mono},     {"Terminal", Role::Mono},
    {"Symbol", Role::Symbol},     {"System", Role::System},   {"Fixedsys", Role::Fixed},
};

std::vector<FaceEntry>& PrivateFaces() {
  static std::vector<FaceEntry> faces;
  return faces;
}

FaceEntry FromBuiltIn(const BuiltIn& b, bool printer) {
  FaceEntry e;
  e.name = b.name;
  e.hostFamily = b.hostFamily;
  e.pitchFamily = b.pitchFamily;
  e.charset = b.charset;
  e.fontType = printer ? DEVICE_FONTTYPE_BIT : TRUETYPE_FONTTYPE_BIT;
  e.codes = b.role == Role::Symbol ? CodeMap::Symbol : CodeMap::Ansi;
  return e;
}

const BuiltIn* BuiltInFor(Role role, bool printer) {
  if (printer) {
    if (role == Role::System) role = Role::Sans;
    if (role == Role::Fixed) role = Role::Mono;
    for (const BuiltIn& b : kPrinterFaces) {
      if (b.role == role) return &b;
    }
    return &kPrinterFaces[1];
  }
  for (const BuiltIn& b : kScreenFaces) {
    if (b.role == role) return &b;
  }
  return &kScreenFaces[3];
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

Role RoleFromPitchFamily(int pitchFamily, int charset) {
  if (charset == SYMBOL_CHARSET) return Role::Symbol;
  int family = pitchFamily & 0xF0;
  if (family == FF_ROMAN) return Role::Serif;
  if (family == FF_MODERN || (pitchFamily & 3) == FIXED_PITCH) return Role::Mono;
  return Role::Sans;
}

// The host file of a built-in face in the wanted style, and whether the
// file has that style itself.
struct HostFile {
  std::string path;
  int index = 0;
  bool bold = false;
  bool italic = false;
};

HostFile FindHostFile(const std::string& family, bool bold, bool italic) {
  static std::map<std::string, HostFile> cache;
  std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  HostFile out;
  static bool ready = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);  // so that nothing fontconfig holds looks lost
    return true;
  }();
  if (ready) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    if (m) {
      FcChar8* file = nullptr;
      int index = 0, weight = 0, slant = 0;
      if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) out.path = reinterpret_cast<char*>(file);
      FcPatternGetInteger(m, FC_INDEX, 0, &index);
      FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(m, FC_SLANT, 0, &slant);
      out.index = index;
      out.bold = weight >= FC_WEIGHT_DEMIBOLD;
      out.italic = slant != FC_SLANT_ROMAN;
      FcPatternDestroy(m);
    }
    FcPatternDestroy(p);
  }
  cache[key] = out;
  return out;
}

// The Unicode character of each byte of the system's ANSI set.
const std::array<FT_ULong, 256>& AnsiToUnicode() {
  static std::array<FT_ULong, 256> table = [] {
    std::array<FT_ULong, 256> t{};
    for (int b = 0; b < 256; ++b) {
      char c = static_cast<char>(b);
      std::string u = SingleByteToUtf8(std::string_view(&c, 1), CharSet::Ansi);
      FT_ULong cp = 0;
      auto* s = reinterpret_cast<const unsigned char*>(u.data());
      if (u.size() == 1) cp = s[0];
      else if (u.size() == 2) cp = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
      else if (u.size() == 3) cp = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
      t[static_cast<size_t>(b)] = cp ? cp : static_cast<FT_ULong>(b);
    }
    return t;
  }();
  return table;
}

// The symbol set from 0x20 to 0xFE as its encoding defines it; 0 where it
// defines nothing (those codes stand for no character, and draw the face's
// missing glyph). The pieces of brackets,
// braces and the integral are Unicode's bracket pieces, the sans-serif
// marks the plain ones, the radical extender an overline, and the angle
// brackets the mathematical ones, which the host face has.
constexpr std::array<char16_t, 0xFF - 0x20> kSymbolSet = {
    u' ', u'!', u'∀', u'#', u'∃', u'%', u'&', u'∋', u'(', u')', u'∗', u'+', u',', u'−', u'.', u'/',  // 0x20
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',  // 0x30
    u'≅', u'Α', u'Β', u'Χ', u'Δ', u'Ε', u'Φ', u'Γ', u'Η', u'Ι', u'ϑ', u'Κ', u'Λ', u'Μ', u'Ν', u'Ο',  // 0x40
    u'Π', u'Θ', u'Ρ', u'Σ', u'Τ', u'Υ', u'ς', u'Ω', u'Ξ', u'Ψ', u'Ζ', u'[', u'∴', u']', u'⊥', u'_',  // 0x50
    u'‾', u'α', u'β', u'χ', u'δ', u'ε', u'φ', u'γ', u'η', u'ι', u'ϕ', u'κ', u'λ', u'μ', u'ν', u'ο',  // 0x60
    u'π', u'θ', u'ρ', u'σ', u'τ', u'υ', u'ϖ', u'ω', u'ξ', u'ψ', u'ζ', u'{', u'|', u'}', u'∼', 0,     // 0x70
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 0x80
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 0x90
    u'€', u'ϒ', u'′', u'≤', u'⁄', u'∞', u'ƒ', u'♣', u'♦', u'♥', u'♠', u'↔', u'←', u'↑', u'→', u'↓',  // 0xA0
    u'°', u'±', u'″', u'≥', u'×', u'∝', u'∂', u'•', u'÷', u'≠', u'≡', u'≈', u'…', u'⏐', u'⎯', u'↵',  // 0xB0
    u'ℵ', u'ℑ', u'ℜ', u'℘', u'⊗', u'⊕', u'∅', u'∩', u'∪', u'⊃', u'⊇', u'⊄', u'⊂', u'⊆', u'∈', u'∉',  // 0xC0
    u'∠', u'∇', u'®', u'©', u'™', u'∏', u'√', u'⋅', u'¬', u'∧', u'∨', u'⇔', u'⇐', u'⇑', u'⇒', u'⇓',  // 0xD0
    u'◊', u'⟨', u'®', u'©', u'™', u'∑', u'⎛', u'⎜', u'⎝', u'⎡', u'⎢', u'⎣', u'⎧', u'⎨', u'⎩', u'⎪',  // 0xE0
    0,    u'⟩', u'∫', u'⌠', u'⎮', u'⌡', u'⎞', u'⎟', u'⎠', u'⎤', u'⎥', u'⎦', u'⎫', u'⎬', u'⎭',        // 0xF0
};

// The character a code of the symbol set stands for; 0 for a code of the
// text range the set leaves undefined. Control codes read as ANSI's.
FT_ULong SymbolSetCharacter(BYTE b) {
  if (b >= 0x20 && b < 0xFF) return kSymbolSet[b - 0x20u];
  return AnsiToUnicode()[b];
}

// The face's symbol cmap made the one looked in, when it has one.
bool UseSymbolCmap(FT_Face face) {
  for (FT_Int k = 0; k < face->num_charmaps; ++k)
    if (face->charmaps[k]->encoding == FT_ENCODING_MS_SYMBOL) return FT_Set_Charmap(face, face->charmaps[k]) == 0;
  return false;
}

// A symbol-charset face takes its codes through its own symbol cmap (at
// 0xF000 up, or as they stand); failing that the built-in symbol face
// takes the set's characters. A code with no glyph there draws the face's
// missing glyph (0), never a letter of another set.
FT_UInt GlyphIndexOf(FT_Face face, CodeMap codes, bool symbolCharset, BYTE b) {
  if (codes == CodeMap::Symbol || symbolCharset) {
    if (UseSymbolCmap(face)) {
      FT_UInt g = FT_Get_Char_Index(face, 0xF000u + b);
      return g ? g : FT_Get_Char_Index(face, b);
    }
    if (codes == CodeMap::Symbol) {
      FT_ULong c = SymbolSetCharacter(b);
      return c ? FT_Get_Char_Index(face, c) : 0;
    }
    return FT_Get_Char_Index(face, b);
  }
  if (codes == CodeMap::Direct) {
    FT_UInt g = FT_Get_Char_Index(face, b);
    if (!g) g = FT_Get_Char_Index(face, 0xF000u + b);  // a symbol cmap
    if (!g) g = FT_Get_Char_Index(face, AnsiToUnicode()[b]);
    return g;
  }
  return FT_Get_Char_Index(face, AnsiToUnicode()[b]);
}

int Scaled(long units, int ppem, int upem) {
  if (upem <= 0) return 0;
  return RoundDiv(static_cast<std::int64_t>(units) * ppem, upem);
}

// A device length along y in pixels for a logical length.
int DeviceHeight(const DcState& s, int logical) {
  return std::abs(RoundDiv(static_cast<std::int64_t>(logical) * s.vpExt.y, s.winExt.y));
}

int DeviceWidth(const DcState& s, int logical) {
  return std::abs(RoundDiv(static_cast<std::int64_t>(logical) * s.vpExt.x, s.winExt.x));
}

// WIN.INI [FontSubstitutes] "Asked=Used": a name the device lacks is
// asked for as another (once, no chains).
std::string Substitute(const std::string& want, const std::vector<FaceEntry>& faces) {
  for (const FaceEntry& f : faces) {
    if (SameName(f.name, want.c_str())) return want;
  }
  for (auto& [asked, used] : WinIniSection("FontSubstitutes")) {
    if (SameName(asked, want.c_str()) && !used.empty()) return used.substr(0, used.find(','));
  }
  return want;
}

const FaceEntry* ChooseFace(const std::vector<FaceEntry>& faces, const LOGFONT& lf, bool printer,
                            FaceEntry& scratch) {
  std::string want(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  if (!want.empty()) want = Substitute(want, faces);
  bool bold = lf.lfWeight > 550;
  bool italic = lf.lfItalic != 0;
  if (!want.empty()) {
    // The face by name; among several of that name (a private family's
    // styles), the one whose charset, weight and slant come closest.
    const FaceEntry* best = nullptr;
    int bestScore = 1 << 30;
    for (const FaceEntry& f : faces) {
      if (!SameName(f.name, want.c_str())) continue;
      int score = 0;
      if (lf.lfCharSet != DEFAULT_CHARSET && f.charset != lf.lfCharSet) score += 65000;
      if ((f.weight > 550) != bold) score += 100;
      if (f.italic != italic) score += 10;
      if (score < bestScore) {
        bestScore = score;
        best = &f;
      }
    }
    if (best) return best;
    for (const Alias& a : kAliases) {
      if (SameName(want, a.name)) {
        scratch = FromBuiltIn(*BuiltInFor(a.role, printer), printer);
        return nullptr;
      }
    }
  }
  // Nothing of that name: a private face of the wanted charset, else the
  // device's face for the pitch and family.
  if (lf.lfCharSet != ANSI_CHARSET && lf.lfCharSet != DEFAULT_CHARSET && lf.lfCharSet != SYMBOL_CHARSET) {
    for (const FaceEntry& f : faces) {
      if (!f.file.empty() && f.charset == lf.lfCharSet) return &f;
    }
  }
  scratch = FromBuiltIn(*BuiltInFor(RoleFromPitchFamily(lf.lfPitchAndFamily, lf.lfCharSet), printer), printer);
  return nullptr;
}

struct CacheKey {
  std::string bytes;
  bool operator<(const CacheKey& o) const { return bytes < o.bytes; }
};

// Realised fonts, most recently used first.
struct RealCache {
  std::list<std::pair<std::string, std::unique_ptr<RealFont>>> items;
  static constexpr size_t kMax = 64;
};

RealCache& Cache() {
  static RealCache c;
  return c;
}

// Bumped whenever a realised font may have gone or matching may come out
// differently, so that the quick lookup below never hands out a stale one.
unsigned gGeneration = 1;

constexpr int kMaxPixelsPerEm = 4096;
// A printer's em: the largest size the program sets, 999 points, at the
// printers' 1440 dpi. Their text goes to paper as outlines; what is
// rasterised of it stays bound by the glyph box below.
constexpr int kMaxPrinterPixelsPerEm = 20480;

struct QuickEntry {
  LOGFONT lf;
  int dh, dw, ppiX, ppiY;
  bool printer;
  unsigned generation = 0;
  RealFont* font = nullptr;
};
std::array<QuickEntry, 8> gQuick{};
size_t gQuickNext = 0;

// No glyph is taken whose box is wider or taller than this many ems at the
// face's own size, an em counted as at least 16 pixels: a damaged file must
// not make every drawing of it convert gigapixel glyphs.
constexpr int kMaxGlyphEms = 16;

void Measure(RealFont& f) {
  FT_Face face = f.face;
  int em = std::clamp(f.ppem / f.scale, 16, kMaxPixelsPerEm);
  long limit = static_cast<long>(kMaxGlyphEms) * em;
  static const auto kRefused = std::make_shared<const Glyph>();
  int maxAdv = 0;
  for (int b = 0; b < 256; ++b) {
    FT_UInt g = GlyphIndexOf(face, f.entry.codes, f.entry.charset == SYMBOL_CHARSET, static_cast<BYTE>(b));
    f.glyphIndex[static_cast<size_t>(b)] = g;
    int adv = 0;
    if (f.designWidths) {
      // Unscaled, so in font units: each advance rounded once, from the
      // design width at the device's size.
      if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE) == 0) {
        int upem = face->units_per_EM;
        adv = Scaled(face->glyph->advance.x, f.xppem, upem);
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        if (Scaled(m.width, f.xppem, upem) > limit || Scaled(m.height, f.ppem, upem) > limit) {
          f.glyphs[static_cast<size_t>(b)] = kRefused;
        }
      }
    } else if (FT_Load_Glyph(face, g, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
      adv = static_cast<int>((face->glyph->advance.x + 32) >> 6) * f.scale;
      const FT_Glyph_Metrics& m = face->glyph->metrics;
      if ((m.width >> 6) > limit || (m.height >> 6) > limit) f.glyphs[static_cast<size_t>(b)] = kRefused;
    }
    if (f.synthBold) adv += f.boldShift;
    f.advance[static_cast<size_t>(b)] = adv;
    if (b >= 32) maxAdv = std::max(maxAdv, adv);
  }
  f.maxWidth = std::max(1, maxAdv);
}

// Whether pixel x of a row of a FreeType bitmap is ink. Rows hold 8 pixels
// a byte (mono), 4 (gray2), 2 (gray4) or 1 (gray), the leftmost in the high
// bits; a gray pixel is ink from half its scale up.
bool InkAt(const FT_Bitmap& bm, const unsigned char* row, int x) {
  switch (bm.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case FT_PIXEL_MODE_GRAY2:
      return ((row[x / 4] >> (6 - 2 * (x % 4))) & 3) >= 2;
    case FT_PIXEL_MODE_GRAY4:
      return ((row[x / 2] >> (4 - 4 * (x % 2))) & 15) >= 8;
    case FT_PIXEL_MODE_GRAY:
      return row[x] >= 128;
    default:
      return false;  // no other format is asked for
  }
}

// A glyph blown up by a whole factor: each row widened once, then copied.
Glyph ScaledGlyph(const Glyph& g, int k) {
  Glyph big;
  big.left = g.left * k;
  big.top = g.top * k;
  big.width = g.width * k;
  big.rows = g.rows * k;
  big.pitch = (big.width + 7) / 8;
  big.bits.assign(static_cast<size_t>(big.pitch) * big.rows, 0);
  if (big.bits.empty()) return big;  // a box of no width or no height
  for (int y = 0; y < g.rows; ++y) {
    BYTE* first = big.bits.data() + static_cast<std::ptrdiff_t>(y) * k * big.pitch;
    for (int x = 0; x < g.width; ++x) {
      if (!(g.bits[static_cast<size_t>(y * g.pitch + x / 8)] & (0x80 >> (x % 8)))) continue;
      for (int bx = x * k; bx < (x + 1) * k; ++bx) first[bx / 8] |= static_cast<BYTE>(0x80 >> (bx % 8));
    }
    for (int r = 1; r < k; ++r) {
      std::memcpy(first + static_cast<std::ptrdiff_t>(r) * big.pitch, first, static_cast<size_t>(big.pitch));
    }
  }
  return big;
}

std::unique_ptr<RealFont> Build(const FaceEntry& entry, const LOGFONT& lf, const Dc* dc) {
  auto f = std::make_unique<RealFont>();
  f->entry = entry;
  f->request = lf;
  bool bold = lf.lfWeight > 550;
  bool italic = lf.lfItalic != 0;
  std::string path = entry.file;
  int index = entry.index;
  bool fileBold = entry.weight > 550, fileItalic = entry.italic;
  if (path.empty()) {
    HostFile h = FindHostFile(entry.hostFamily, bold, italic);
    path = h.path;
    index = h.index;
    fileBold = h.bold;
    fileItalic = h.italic;
  }
  if (path.empty() || !Library() || FT_New_Face(Library(), path.c_str(), index, &f->face) != 0) {
    f->face = nullptr;
    return nullptr;
  }
  FT_Face face = f->face;
  if (!face->charmap && face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  f->synthBold = bold && !fileBold;
  f->synthItalic = italic && !fileItalic && FT_IS_SCALABLE(face);

  const Device& dev = dc->device;
  int ppiX = dev.logPixelsX > 0 ? dev.logPixelsX : 96;
  int ppiY = dev.logPixelsY > 0 ? dev.logPixelsY : 96;
  int requested = lf.lfHeight == 0 ? RoundDiv(12ll * ppiY, 72) : DeviceHeight(dc->s, lf.lfHeight);
  requested = std::max(1, requested);

  if (FT_IS_SCALABLE(face)) {
    int upem = face->units_per_EM;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    long winA = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
    long winD = os2 && os2->usWinAscent ? os2->usWinDescent : -face->descender;
    int ppem = lf.lfHeight < 0 ? requested
                               : std::max(1, RoundDiv(static_cast<std::int64_t>(requested) * upem, winA + winD));
    int xppem = RoundDiv(static_cast<std::int64_t>(ppem) * ppiX, ppiY);
    if (lf.lfWidth != 0 && os2 && os2->xAvgCharWidth > 0) {
      int wantAvg = std::max(1, DeviceWidth(dc->s, lf.lfWidth));
      xppem = std::max(1, RoundDiv(static_cast<std::int64_t>(wantAvg) * upem, os2->xAvgCharWidth));
    }
    // No face is realised beyond 4096 pixels an em on a screen (a printer's
    // em as above): a damaged request must not ask the rasteriser for
    // gigabyte glyphs.
    const int mostPerEm = dc->device.printerFaces ? kMaxPrinterPixelsPerEm : kMaxPixelsPerEm;
    ppem = std::min(ppem, mostPerEm);
    xppem = std::clamp(xppem, 1, mostPerEm);
    FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(ppem));
    f->ppem = ppem;
    f->xppem = xppem;
    f->ascent = Scaled(winA, ppem, upem);
    f->descent = Scaled(winD, ppem, upem);
    f->height = f->ascent + f->descent;
    f->internalLeading = std::max(0, f->height - ppem);
    if (hhea) {
      long gap = hhea->Line_Gap - ((winA + winD) - (hhea->Ascender - hhea->Descender));
      f->externalLeading = std::max(0, Scaled(gap, ppem, upem));
    }
    f->avgWidth = os2 && os2->xAvgCharWidth > 0 ? Scaled(os2->xAvgCharWidth, xppem, upem) : 0;
    f->weight = os2 && !f->synthBold ? os2->usWeightClass : (bold ? FW_BOLD : FW_NORMAL);
    f->underlinePos = std::max(1, -Scaled(face->underline_position, ppem, upem));
    f->underlineThickness = std::max(1, Scaled(face->underline_thickness, ppem, upem));
    f->strikePos = std::max(1, RoundDiv(static_cast<std::int64_t>(f->ascent - f->internalLeading), 3));
    f->kernTable = FT_HAS_KERNING(face);
    // A printer sets type by the font's design widths; hinting fits
    // glyphs to screen pixels and would move every letter on paper.
    f->designWidths = dc->device.printerFaces;
    if (f->designWidths) f->boldShift = std::max(1, RoundDiv(ppiX, 300));
  } else {
    // A bitmap face: the largest strike not above the request, else the
    // smallest one.
    int best = -1;
    for (int k = 0; k < face->num_fixed_sizes; ++k) {
      int h = face->available_sizes[k].height;
      if (h <= requested && (best < 0 || h > face->available_sizes[best].height)) best = k;
    }
    if (best < 0) {
      for (int k = 0; k < face->num_fixed_sizes; ++k) {
        if (best < 0 || face->available_sizes[k].height < face->available_sizes[best].height) best = k;
      }
    }
    if (best < 0 || FT_Select_Size(face, best) != 0) return nullptr;
    // Twice the largest strike or more: that strike scaled by a whole
    // factor, as raster fonts always were.
    int strike = std::max<int>(1, face->available_sizes[best].height);
    if (requested >= 2 * strike) f->scale = std::min(8, requested / strike);
    f->ascent = static_cast<int>(face->size->metrics.ascender >> 6) * f->scale;
    f->descent = static_cast<int>(-face->size->metrics.descender >> 6) * f->scale;
    f->height = f->ascent + f->descent;
    f->ppem = static_cast<int>((face->size->metrics.y_ppem)) * f->scale;
    f->internalLeading = std::max(0, f->height - f->ppem);
    f->weight = f->synthBold ? FW_BOLD : entry.weight;
    f->underlinePos = 1;
    f->strikePos = std::max(1, (f->ascent - f->internalLeading) / 3);
  }
  if (f->synthBold) f->overhang = f->boldShift;
  if (f->xppem == 0) f->xppem = f->ppem;
  f->path = path;
  f->faceIndex = index;
  Measure(*f);
  if (lf.lfEscapement % 3600 != 0 && FT_IS_SCALABLE(face)) {
    // Advances are measured upright; glyphs are drawn turned.
    double a = (lf.lfEscapement % 3600) * M_PI / 1800.0;
    FT_Matrix m{static_cast<FT_Fixed>(std::cos(a) * 65536), static_cast<FT_Fixed>(-std::sin(a) * 65536),
                static_cast<FT_Fixed>(std::sin(a) * 65536), static_cast<FT_Fixed>(std::cos(a) * 65536)};
    FT_Set_Transform(face, &m, nullptr);
  }
  if (f->avgWidth <= 0) f->avgWidth = f->advance['x'];
  if (f->synthBold && FT_IS_SCALABLE(face)) f->avgWidth += f->boldShift;
  f->avgWidth = std::max(1, f->avgWidth);
  f->height = std::max(1, f->height);
  return f;
}

RealFont* Lookup(const FaceEntry& entry, const LOGFONT& lf, const Dc* dc) {
  // Everything that decides the realisation: the face, the request and the
  // device's scale.
  const DcState& s = dc->s;
  int dh = lf.lfHeight == 0 ? 0 : DeviceHeight(s, lf.lfHeight);
  int dw = lf.lfWidth == 0 ? 0 : DeviceWidth(s, lf.lfWidth);
  // A printer's realisation measures by design widths: never the screen's
  // at the same resolution.
  std::string key = entry.name + '\0' + entry.file + '\0' + std::to_string(entry.index) + '\0' +
                    (dc->device.printerFaces ? "p," : "s,");
  key += std::to_string(dh) + ',' + std::to_string(dw) + ',' + std::to_string(lf.lfHeight < 0) + ',' +
         std::to_string(lf.lfWeight > 550) + ',' + std::to_string(lf.lfItalic != 0) + ',' +
         std::to_string(dc->device.logPixelsX) + ',' + std::to_string(dc->device.logPixelsY) + ',' +
         std::to_string(lf.lfUnderline) + std::to_string(lf.lfStrikeOut) + ',' + std::to_string(lf.lfEscapement);
  RealCache& c = Cache();
  for (auto it = c.items.begin(); it != c.items.end(); ++it) {
    if (it->first == key) {
      c.items.splice(c.items.begin(), c.items, it);
      return c.items.front().second.get();
    }
  }
  std::unique_ptr<RealFont> f = Build(entry, lf, dc);
  if (!f) return nullptr;
  f->request = lf;
  c.items.emplace_front(key, std::move(f));
  if (c.items.size() > RealCache::kMax) {
    c.items.pop_back();
    ++gGeneration;
  }
  return c.items.front().second.get();
}

// A number property of a bitmap font; properties the format does not know
// come as text.
bool BdfNumber(FT_Face face, const char* name, int& value) {
  BDF_PropertyRec prop;
  if (FT_Get_BDF_Property(face, name, &prop) != 0) return false;
  if (prop.type == BDF_PROPERTY_TYPE_INTEGER) {
    value = static_cast<int>(prop.u.integer);
    return true;
  }
  if (prop.type == BDF_PROPERTY_TYPE_CARDINAL) {
    value = static_cast<int>(prop.u.cardinal);
    return true;
  }
  if (prop.type == BDF_PROPERTY_TYPE_ATOM && prop.u.atom) {
    char* end = nullptr;
    long v = std::strtol(prop.u.atom, &end, 10);
    if (end == prop.u.atom || *end != 0) return false;
    value = static_cast<int>(v);
    return true;
  }
  return false;
}

}  // namespace

unsigned long UnicodeOf(const RealFont* f, BYTE b) {
  unsigned long u = 0;
  UnicodesOf(f, &b, 1, &u);
  return u;
}

void UnicodesOf(const RealFont* f, const BYTE* s, int n, unsigned long* out) {
  if (f->entry.codes == CodeMap::Symbol) {
    // A code the set leaves undefined stands for no character.
    for (int i = 0; i < n; ++i) out[i] = SymbolSetCharacter(s[i]) ? SymbolSetCharacter(s[i]) : 0xFFFDu;
    return;
  }
  const std::array<FT_ULong, 256>& ansi = AnsiToUnicode();
  for (int i = 0; i < n; ++i) out[i] = ansi[s[i]];
}

FT_Library FontLibrary() { return Library(); }

RealFont::~RealFont() {
  if (face) FT_Done_Face(face);
}

std::vector<FaceEntry> DeviceFaces(const Device& device) {
  std::vector<FaceEntry> out;
  if (device.printerFaces) {
    for (const BuiltIn& b : kPrinterFaces) out.push_back(FromBuiltIn(b, true));
  } else {
    for (const BuiltIn& b : kScreenFaces) out.push_back(FromBuiltIn(b, false));
  }
  for (const FaceEntry& f : PrivateFaces()) out.push_back(f);
  return out;
}

RealFont* RealiseLogFont(const LOGFONT& lf, const Dc* dc) {
  std::vector<FaceEntry> faces = DeviceFaces(dc->device);
  FaceEntry scratch;
  const FaceEntry* entry = ChooseFace(faces, lf, dc->device.printerFaces, scratch);
  RealFont* f = Lookup(entry ? *entry : scratch, lf, dc);
  if (f) return f;
  // The file could not be read: the device's default face.
  FaceEntry fallback = FromBuiltIn(*BuiltInFor(Role::Sans, dc->device.printerFaces), dc->device.printerFaces);
  f = Lookup(fallback, lf, dc);
  if (f) return f;
  static RealFont* empty = [] {
    auto* e = new RealFont;
    e->height = e->ascent = 1;
    e->entry.name = "System";
    return e;
  }();
  return empty;
}

RealFont* RealiseFont(const Dc* dc) {
  const LOGFONT* lf = FontLogFont(dc->s.font);
  if (!lf) lf = FontLogFont(Stock(SYSTEM_FONT));
  static const LOGFONT kNone{};
  if (!lf) lf = &kNone;
  // Measuring and drawing ask for the same font again and again.
  int dh = lf->lfHeight == 0 ? 0 : DeviceHeight(dc->s, lf->lfHeight);
  int dw = lf->lfWidth == 0 ? 0 : DeviceWidth(dc->s, lf->lfWidth);
  for (const QuickEntry& q : gQuick) {
    if (q.generation == gGeneration && q.font && q.dh == dh && q.dw == dw && q.ppiX == dc->device.logPixelsX &&
        q.ppiY == dc->device.logPixelsY && q.printer == dc->device.printerFaces &&
        std::memcmp(&q.lf, lf, sizeof *lf) == 0) {
      return q.font;
    }
  }
  RealFont* f = RealiseLogFont(*lf, dc);
  QuickEntry& q = gQuick[gQuickNext++ % gQuick.size()];
  q = QuickEntry{*lf, dh, dw, dc->device.logPixelsX, dc->device.logPixelsY, dc->device.printerFaces, gGeneration, f};
  return f;
}

const Glyph& GlyphOf(RealFont* f, BYTE c) {
  static const Glyph kEmpty;
  if (!f->face) return kEmpty;
  auto& slot = f->glyphs[c];
  if (slot) return *slot;
  for (size_t k = 0; k < f->glyphs.size(); ++k) {
    if (f->glyphs[k] && f->glyphIndex[k] == f->glyphIndex[c]) {
      slot = f->glyphs[k];
      return *slot;
    }
  }
  auto made = std::make_shared<Glyph>();
  slot = made;
  FT_Face face = f->face;
  if (FT_Load_Glyph(face, f->glyphIndex[c], FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return *slot;
  if (f->synthItalic && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Oblique(face->glyph);
  if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
    return *slot;
  }
  const FT_Bitmap& bm = face->glyph->bitmap;
  Glyph& g = *made;
  g.left = face->glyph->bitmap_left;
  g.top = face->glyph->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.rows = static_cast<int>(bm.rows);
  g.pitch = (g.width + 7) / 8;
  g.bits.assign(static_cast<size_t>(g.pitch) * g.rows, 0);
  // A glyph may come with its box and no bitmap (a BDF glyph without
  // BITMAP lines): it stays blank. Rows run downwards; a negative pitch
  // stores them from the bottom up.
  std::ptrdiff_t stride = std::abs(bm.pitch);
  for (int y = 0; bm.buffer && y < g.rows; ++y) {
    const unsigned char* src = bm.buffer + (bm.pitch >= 0 ? y : g.rows - 1 - y) * stride;
    for (int x = 0; x < g.width; ++x) {
      if (InkAt(bm, src, x)) g.bits[static_cast<size_t>(y * g.pitch + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  if (f->scale > 1) g = ScaledGlyph(g, f->scale);
  return g;
}

int KernBetween(RealFont* f, BYTE a, BYTE b) {
  if (!f->face || !f->kernTable) return 0;
  FT_Vector v{0, 0};
  if (f->designWidths) {
    if (FT_Get_Kerning(f->face, f->glyphIndex[a], f->glyphIndex[b], FT_KERNING_UNSCALED, &v) != 0) return 0;
    return Scaled(v.x, f->xppem, f->face->units_per_EM);
  }
  if (FT_Get_Kerning(f->face, f->glyphIndex[a], f->glyphIndex[b], FT_KERNING_DEFAULT, &v) != 0) return 0;
  return static_cast<int>(v.x >> 6);
}

int AddPrivateFontFile(const std::string& hostPath) {
  if (!Library()) return 0;
  for (const FaceEntry& f : PrivateFaces()) {
    if (f.file == hostPath) return 0;  // already added
  }
  FT_Face probe = nullptr;
  if (FT_New_Face(Library(), hostPath.c_str(), 0, &probe) != 0) return 0;
  long count = probe->num_faces;
  FT_Done_Face(probe);
  int added = 0;
  for (long i = 0; i < count && i < 64; ++i) {
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), hostPath.c_str(), i, &face) != 0) continue;
    if (!face->family_name || (!FT_IS_SCALABLE(face) && face->num_fixed_sizes == 0)) {
      FT_Done_Face(face);
      continue;
    }
    FaceEntry e;
    e.name = std::string(face->family_name).substr(0, LF_FACESIZE - 1);
    e.file = hostPath;
    e.index = static_cast<int>(i);
    e.bitmap = !FT_IS_SCALABLE(face);
    e.fontType = e.bitmap ? RASTER_FONTTYPE_BIT : TRUETYPE_FONTTYPE_BIT;
    e.codes = CodeMap::Direct;
    e.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
    e.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    e.pitchFamily = FT_IS_FIXED_WIDTH(face) ? FIXED_PITCH : VARIABLE_PITCH;
    e.charset = ANSI_CHARSET;
    for (FT_Int k = 0; k < face->num_charmaps; ++k) {
      if (face->charmaps[k]->encoding == FT_ENCODING_MS_SYMBOL) e.charset = SYMBOL_CHARSET;
    }
    // A bitmap font states its Windows character set and pitch and family
    // in its own properties.
    int value = 0;
    if (BdfNumber(face, "WINDOWS_CHARSET", value)) e.charset = value & 0xFF;
    if (BdfNumber(face, "WINDOWS_PITCH_FAMILY", value)) e.pitchFamily = value & 0xFF;
    for (int k = 0; k < face->num_fixed_sizes; ++k) e.strikes.push_back(face->available_sizes[k].height);
    FT_Done_Face(face);
    PrivateFaces().push_back(std::move(e));
    ++added;
    ++gGeneration;
  }
  return added;
}

bool RemovePrivateFontFile(const std::string& hostPath) {
  auto& faces = PrivateFaces();
  size_t before = faces.size();
  faces.erase(std::remove_if(faces.begin(), faces.end(), [&](const FaceEntry& f) { return f.file == hostPath; }),
              faces.end());
  if (faces.size() == before) return false;
  ++gGeneration;
  // Fonts realised from the file are forgotten; the next use finds another.
  auto& items = Cache().items;
  items.remove_if([&](const auto& it) { return it.second->entry.file == hostPath; });
  return true;
}

}  // namespace gdi
