// The PDF writer's fonts. A TrueType face is embedded as CID fonts whose
// codes are the runs' own bytes, mapped to glyph ids by a character map of
// their own; its font file keeps every table a renderer needs, with the
// outlines of unused glyphs left empty. Any other face (CFF, Type 1)
// becomes Type 3 fonts drawn from FreeType's outlines, 256 glyphs a font.
// Every font maps its codes back to the characters the runs gave, so
// that the text reads back as text.
#include "print/pdffont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gdi/fontface.h"
#include "gdi/gdi_internal.h"

namespace print {

// ---- TrueType files ----

namespace {

using Bytes = std::vector<unsigned char>;

// The TrueType format is big-endian. Neither reader checks its range, so the caller must have
// proved that the bytes at the offset lie inside the file; ReadSfnt does that before the subset
// code runs.
unsigned U16(const Bytes& f, size_t at) { return static_cast<unsigned>(f[at] << 8 | f[at + 1]); }
std::uint32_t U32(const Bytes& f, size_t at) {
  return static_cast<std::uint32_t>(f[at]) << 24 | static_cast<std::uint32_t>(f[at + 1]) << 16 |
         static_cast<std::uint32_t>(f[at + 2]) << 8 | f[at + 3];
}
// The array of five is four characters and the terminator, so a tag of another length does not
// compile.
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return static_cast<std::uint32_t>(t[0]) << 24 | static_cast<std::uint32_t>(t[1]) << 16 |
         static_cast<std::uint32_t>(t[2]) << 8 | static_cast<std::uint32_t>(t[3]);
}

struct Table {
  size_t off = 0, len = 0;
  bool found = false;
};

// The tables a subset copies or rebuilds, in the order of their tags.
constexpr std::array<std::uint32_t, 9> kTags = {Tag("cvt "), Tag("fpgm"), Tag("glyf"), Tag("head"), Tag("hhea"),
                                                Tag("hmtx"), Tag("loca"), Tag("maxp"), Tag("prep")};
// Indexes into kTags and Sfnt::t; the two lists must keep the same order.
enum { kCvt, kFpgm, kGlyf, kHead, kHhea, kHmtx, kLoca, kMaxp, kPrep };

struct Sfnt {
  std::array<Table, kTags.size()> t{};
  unsigned numGlyphs = 0;
  bool longLoca = false;

  // The start of glyph g, counted from the glyph table. The short format stores half the offset,
  // so a stored 50 means byte 100. g may equal numGlyphs: that extra entry is the end of the last
  // glyph.
  size_t Loca(unsigned g, const Bytes& f) const {
    return longLoca ? U32(f, t[kLoca].off + 4 * g) : 2 * static_cast<size_t>(U16(f, t[kLoca].off + 2 * g));
  }
};

// Reads and checks the table directory of face index: every table inside
// the file, the ones a subset needs present and long enough, the glyph
// locations in order and inside the glyph table.
bool ReadSfnt(const Bytes& f, int index, Sfnt& s) {
  // Twelve bytes cover both a font's header and the collection fields read just below.
  if (f.size() < 12 || index < 0) return false;
  size_t base = 0;
  if (U32(f, 0) == Tag("ttcf")) {
    std::uint32_t count = U32(f, 8);
    // A collection's header is followed by one 4-byte offset a face; the whole list must fit
    // before the entry for index is read.
    if (static_cast<std::uint32_t>(index) >= count || 12 + 4 * static_cast<size_t>(count) > f.size()) return false;
    base = U32(f, 12 + 4 * static_cast<size_t>(index));
  } else if (index != 0) {
    return false;
  }
  // Compared by subtraction, after base itself is checked, so that a huge offset cannot wrap
  // around.
  if (base > f.size() || f.size() - base < 12) return false;
  std::uint32_t version = U32(f, base);
  // Only fonts with TrueType outlines pass. A CFF font carries another version tag, fails here and
  // ends up as Type 3.
  if (version != 0x00010000 && version != Tag("true")) return false;
  size_t tables = U16(f, base + 4);
  // Each directory entry takes 16 bytes. Dividing the room left keeps the test free of overflow.
  if ((f.size() - base - 12) / 16 < tables) return false;
  for (size_t i = 0; i < tables; ++i) {
    size_t at = base + 12 + 16 * i;
    std::uint32_t tag = U32(f, at);
    size_t off = U32(f, at + 8), len = U32(f, at + 12);
    // This rejects the face for any table that leaves the file, also one the subset would not
    // copy.
    if (off > f.size() || len > f.size() - off) return false;
    for (size_t k = 0; k < kTags.size(); ++k)
      if (kTags[k] == tag) s.t[k] = Table{off, len, true};
  }
  // The hinting tables (cvt, fpgm, prep) may be missing; the subset then goes without them.
  for (int k : {kGlyf, kHead, kHhea, kHmtx, kLoca, kMaxp})
    if (!s.t[static_cast<size_t>(k)].found) return false;
  // Long enough for the fields read from them: the location format at 50 in head, the metrics
  // count at 34 in hhea, the glyph count at 4 in maxp.
  if (s.t[kHead].len < 54 || s.t[kHhea].len < 36 || s.t[kMaxp].len < 6) return false;
  s.numGlyphs = U16(f, s.t[kMaxp].off + 4);
  unsigned format = U16(f, s.t[kHead].off + 50);
  if (s.numGlyphs == 0 || format > 1) return false;
  s.longLoca = format == 1;
  // There is one location more than there are glyphs, since glyph g ends where g + 1 starts.
  if (s.t[kLoca].len / (s.longLoca ? 4 : 2) < s.numGlyphs + 1u) return false;
  size_t last = 0;
  // Locations that never go down let SubsetTrueType take end - start as an unsigned length, and
  // the last check keeps its copies inside the glyph table.
  for (unsigned g = 0; g <= s.numGlyphs; ++g) {
    size_t at = s.Loca(g, f);
    if (at < last || at > s.t[kGlyf].len) return false;
    last = at;
  }
  // The metrics table starts with this many 4-byte entries of advance and bearing; further glyphs
  // share the last advance, so at least one is needed.
  unsigned metrics = U16(f, s.t[kHhea].off + 34);
  return metrics >= 1 && metrics <= s.numGlyphs && s.t[kHmtx].len / 4 >= metrics;
}

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}
// Overwrites four bytes that must exist already; it does not grow the string.
void Set32(std::string& out, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}
// The sum of big-endian 32-bit words, wrapping around, with a short tail filled up by zeros. The
// five bytes 00 00 00 01 80 give 1 + 0x80000000 = 0x80000001.
std::uint32_t CheckSum(std::string_view data) {
  std::uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k)
      word = word << 8 | (i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

}  // namespace

// Glyph ids stay as they were, so the widths, the character maps and the identity glyph mapping
// that Write puts out need no renumbering. keep is taken by value because it serves as the work
// list. An empty string means the file did not pass ReadSfnt.
std::string SubsetTrueType(const Bytes& f, int index, std::vector<unsigned> keep) {
  Sfnt s;
  if (!ReadSfnt(f, index, s)) return {};
  const size_t glyf = s.t[kGlyf].off;
  std::vector<char> kept(s.numGlyphs, 0);
  keep.push_back(0);  // .notdef stays
  while (!keep.empty()) {
    unsigned g = keep.back();
    keep.pop_back();
    // Skipping glyphs already kept handles duplicates and also ends the walk when composites refer
    // to each other in a circle.
    if (g >= s.numGlyphs || kept[g]) continue;
    kept[g] = 1;
    size_t start = glyf + s.Loca(g, f), end = glyf + s.Loca(g + 1, f);
    // A glyph's header is 10 bytes and starts with its contour count; a negative count marks a
    // composite. Blank and simple glyphs have no parts to follow.
    if (end - start < 10 || static_cast<std::int16_t>(U16(f, start)) >= 0) continue;
    // A composite glyph: each part's glyph id, past its arguments and its
    // transform.
    for (size_t p = start + 10; p + 4 <= end;) {
      // The flags tell the length of the entry: 4 bytes of flags and glyph id, 4 or 2 of
      // arguments, then 2, 4, 8 or no bytes of transform. Flags 0x29 make 4 + 4 + 2 = 10 bytes,
      // and the 0x20 in them says another part follows.
      unsigned flags = U16(f, p);
      keep.push_back(U16(f, p + 2));
      p += 4 + ((flags & 0x1) ? 4 : 2);
      if (flags & 0x8) p += 2;
      else if (flags & 0x40) p += 4;
      else if (flags & 0x80) p += 8;
      if (!(flags & 0x20)) break;
    }
  }
  std::string glyphs, loca;
  for (unsigned g = 0; g < s.numGlyphs; ++g) {
    // The offset goes in before the test, so a dropped glyph has the same offset as the next one,
    // which the format reads as an empty outline.
    Put32(loca, static_cast<std::uint32_t>(glyphs.size()));
    if (!kept[g]) continue;
    size_t start = s.Loca(g, f), end = s.Loca(g + 1, f);
    glyphs.append(reinterpret_cast<const char*>(f.data() + glyf + start), end - start);
    while (glyphs.size() % 4) glyphs += '\0';
  }
  // The extra location that closes the last glyph.
  Put32(loca, static_cast<std::uint32_t>(glyphs.size()));

  // The other tables are copied whole. That holds for the metrics and glyph count too, since the
  // glyph ids do not change.
  std::array<std::string, kTags.size()> data;
  for (size_t k = 0; k < kTags.size(); ++k) {
    if (s.t[k].found) data[k].assign(reinterpret_cast<const char*>(f.data() + s.t[k].off), s.t[k].len);
  }
  data[kGlyf] = std::move(glyphs);
  data[kLoca] = std::move(loca);
  // The field counts as zero in head's own checksum and in the whole file's, so it has to be
  // cleared before either is taken.
  Set32(data[kHead], 8, 0);     // checkSumAdjustment, set below
  // The new locations are written as 32-bit offsets whatever the source font used, and head must
  // say so.
  data[kHead][50] = 0;          // long glyph locations
  data[kHead][51] = 1;

  size_t count = 0;
  // Tables without bytes get no directory entry; the loop that writes the entries skips the same
  // ones.
  for (const std::string& d : data) count += !d.empty();
  // The header's search fields come from the largest power of two not above count. Nine tables
  // give power 8 and log 3, hence 128, 3 and 144 - 128 = 16.
  unsigned power = 1, log = 0;
  while (power * 2 <= count) power *= 2, ++log;
  std::string out;
  Put32(out, 0x00010000);
  Put16(out, static_cast<unsigned>(count));
  Put16(out, power * 16);
  Put16(out, log);
  Put16(out, static_cast<unsigned>(count) * 16 - power * 16);
  // Table data starts after the header and the directory: at 12 + 16 * 9 = 156 for nine tables.
  size_t at = 12 + 16 * count, headAt = 0;
  for (size_t k = 0; k < kTags.size(); ++k) {
    if (data[k].empty()) continue;
    Put32(out, kTags[k]);
    Put32(out, CheckSum(data[k]));
    Put32(out, static_cast<std::uint32_t>(at));
    Put32(out, static_cast<std::uint32_t>(data[k].size()));
    if (k == kHead) headAt = at;
    // A table of 5 bytes takes 8. This rounding must agree with the padding added below, or the
    // offsets in the directory would point to the wrong place.
    at += (data[k].size() + 3) & ~size_t{3};
  }
  for (const std::string& d : data) {
    out += d;
    while (out.size() % 4) out += '\0';
  }
  // The format wants this constant less the checksum of the finished file, so it comes last; any
  // later change to out would make it wrong.
  Set32(out, headAt + 8, 0xB1B0AFBAu - CheckSum(out));
  return out;
}

// ---- Faces and their glyphs ----

// The glyphs that bytes show in a CID font, and the characters they
// stand for: each run's bytes are its codes.
struct PdfEncoding {
  // Once a byte has a glyph it keeps it, because text already written with that byte depends on
  // it.
  std::array<std::uint32_t, 256> gid;  // kNoGlyph: unused
  std::array<unsigned long, 256> ch{};
  PdfEncoding() { gid.fill(kNoGlyph); }
  static constexpr std::uint32_t kNoGlyph = 0xFFFFFFFFu;
  // Whether every byte of a run shows its glyph here; if so, taken.
  bool Takes(const std::string& bytes, const std::vector<unsigned>& glyphs) {
    // Bytes without a glyph, or glyphs without a byte, are left out of the comparison.
    size_t n = std::min(bytes.size(), glyphs.size());
    for (size_t i = 0; i < n; ++i) {
      std::uint32_t g = gid[static_cast<unsigned char>(bytes[i])];
      // Nothing is stored in this pass, so a run that is refused leaves the encoding as it was.
      if (g != kNoGlyph && g != glyphs[i]) return false;
    }
    for (size_t i = 0; i < n; ++i) gid[static_cast<unsigned char>(bytes[i])] = glyphs[i];
    return true;
  }
};

// One Type 0 font of the output: a face at one pixel size and bold offset, under one encoding.
// Sizes need fonts of their own because the widths are rounded to device pixels and so differ from
// size to size.
struct PdfSize {
  PdfEncoding* encoding = nullptr;
  int xppem = 0;
  int bold = 0;  // a synthesised bold's second strike offset
  int font = 0;  // resource number
  std::vector<double> width;  // by glyph id; negative: not used at this size
  // In order of first use until Write sorts them by glyph id.
  std::vector<std::pair<unsigned, double>> widths;  // glyph id, width
  std::array<PdfGlyph, 256> byByte{};  // the glyph each byte shows, once known
  std::array<bool, 256> known{};
};

// A face that failed to open stays in the list with a null ft, which is how Face remembers the
// failure.
struct PdfFace {
  std::string path;
  int index = 0;
  FT_Face ft = nullptr;
  bool trueType = false;
  Bytes file;  // TrueType faces: the font file, for the subset
  int upem = 1000;
  struct Used {
    unsigned gid;
    unsigned long ch;
    PdfGlyph g;
  };
  // The plus one lets a zero-filled vector mean that no glyph is used yet.
  std::vector<int> slot;  // by glyph id: its place in used, plus one; 0 unused
  std::vector<Used> used;
  // Runs parallel to used: entry k belongs to used[k].
  std::vector<int> advance;  // font units, of the used glyphs (TrueType)
  std::vector<int> fonts;    // Type 3: resource numbers, one a 256 glyphs
  std::vector<std::unique_ptr<PdfEncoding>> encodings;  // TrueType
  std::vector<std::unique_ptr<PdfSize>> sizes;          // TrueType
  // Points at an object held by a unique_ptr in sizes, so it stays valid when that vector grows.
  PdfSize* last = nullptr;  // the size the last run took

  ~PdfFace() {
    if (ft) FT_Done_Face(ft);
  }
};

namespace {

// A larger file is read as empty, so ReadSfnt refuses it and the face is written as Type 3.
constexpr size_t kMaxFontFile = 64u << 20;

// Opened at its end so that the position gives the size. Every failure returns an empty result.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::streamoff size = in.tellg();
  if (size <= 0 || static_cast<size_t>(size) > kMaxFontFile) return {};
  Bytes out(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(out.data()), size)) return {};
  return out;
}

// A PostScript name fit for a PDF name, with the subset's tag.
std::string FontName(PdfFace& face, size_t number) {
  // FreeType may have no name to give, hence the null test and the fallback below.
  const char* ps = FT_Get_Postscript_Name(face.ft);
  std::string name;
  for (const char* c = ps ? ps : ""; *c && name.size() < 100; ++c) {
    unsigned char u = static_cast<unsigned char>(*c);
    // Keeps printable ASCII except the characters with a meaning in PDF syntax, which would end or
    // change the name.
    if (u > 32 && u < 127 && !std::strchr("()<>[]{}/%#", u)) name += *c;
  }
  if (name.empty()) name = "Font";
  std::string tag;
  // A hash of the path, shifted by the face's number and index, gives the tag. Its six letters are
  // base-26 digits, lowest first: 27 becomes BBAAAA. Write cuts the first six characters off the
  // name again for its character maps, so the length matters.
  std::uint32_t h = 2166136261u;
  for (char c : face.path) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  h += static_cast<std::uint32_t>(number * 7919 + static_cast<size_t>(face.index));
  for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
  return tag + '+' + name;
}

// Exactly the given number of digits, highest first; bits above them are dropped.
void PutHex(std::string& out, unsigned v, int digits) {
  static const char* kHex = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) out += kHex[(v >> (4 * i)) & 0xF];
}

void PutUnicodeHex(std::string& out, unsigned long c) {
  out += '<';
  // Characters beyond 16 bits become a UTF-16 surrogate pair. U+1F600 less 0x10000 is 0xF600,
  // which splits into 0x3D and 0x200 and gives <D83DDE00>.
  if (c > 0xFFFF && c <= 0x10FFFF) {
    c -= 0x10000;
    PutHex(out, static_cast<unsigned>(0xD800 + (c >> 10)), 4);
    PutHex(out, static_cast<unsigned>(0xDC00 + (c & 0x3FF)), 4);
  } else {
    PutHex(out, static_cast<unsigned>(c & 0xFFFF), 4);
  }
  out += '>';
}

// A character map's one-byte code entries, in blocks of at most 100 as
// the format allows: "<code> value" lines, each value put by put.
template <typename Value, typename Put>
void PutCMapEntries(std::string& out, const std::vector<std::pair<unsigned, Value>>& entries, std::string_view kind,
                    Put put) {
  // 250 entries make blocks of 100, 100 and 50; an empty list writes no block at all.
  for (size_t i = 0; i < entries.size(); i += 100) {
    size_t n = std::min<size_t>(100, entries.size() - i);
    PutInt(out, static_cast<long long>(n));
    out += " begin";
    out += kind;
    out += '\n';
    for (size_t k = i; k < i + n; ++k) {
      out += '<';
      // Two digits, to match the one-byte code space <00> to <FF> that both kinds of map declare.
      PutHex(out, entries[k].first, 2);
      out += "> ";
      put(entries[k].second);
      out += '\n';
    }
    out += "end";
    out += kind;
    out += '\n';
  }
}

// The map from codes back to characters.
std::string ToUnicode(const std::vector<std::pair<unsigned, unsigned long>>& codes) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n";
  out += "<00> <FF>\n";
  out += "endcodespacerange\n";
  PutCMapEntries(out, codes, "bfchar", [&](unsigned long c) { PutUnicodeHex(out, c); });
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// A character map from one-byte codes to CIDs (here glyph ids).
std::string ByteCMap(const std::string& name, const std::vector<std::pair<unsigned, unsigned>>& shown) {
  // The name must be the one Write puts in the stream's dictionary for the same map.
  std::string out =
      "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n/CMapName /" +
      name + " def\n/CMapType 1 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  PutCMapEntries(out, shown, "cidchar", [&](unsigned cid) { PutInt(out, cid); });
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

void PutBox(std::string& out, const FT_BBox& b, int upem) {
  out += '[';
  for (FT_Pos v : {b.xMin, b.yMin, b.xMax, b.yMax}) {
    // From font units to thousandths of an em: 1024 in a face of 2048 units becomes 500.
    PutInt(out, std::lround(static_cast<double>(v) * 1000.0 / upem));
    out += ' ';
  }
  // Replaces the space after the last number.
  out.back() = ']';
}

// The descriptor's entries shared by both kinds of font.
void PutMetrics(std::string& out, PdfFace& face) {
  // The ascender stands in where the font gives no cap height; the OS/2 table has that field from
  // version 2 on.
  int capHeight = static_cast<int>(face.ft->ascender);
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face.ft, FT_SFNT_OS2)); os2 && os2->version >= 2 && os2->sCapHeight > 0)
    capHeight = os2->sCapHeight;
  auto scaled = [&](long v) { return std::lround(static_cast<double>(v) * 1000.0 / face.upem); };
  out += " /ItalicAngle 0 /Ascent ";
  PutInt(out, scaled(face.ft->ascender));
  out += " /Descent ";
  PutInt(out, scaled(face.ft->descender));
  out += " /CapHeight ";
  PutInt(out, scaled(capHeight));
  out += " /StemV 80 /FontBBox ";
  PutBox(out, face.ft->bbox, face.upem);
}

// An outline as PDF path operators, in thousandths of an em.
struct PathOut {
  std::string* out;
  double scale;
  // The current point in font units. PathConic needs it, since FreeType's callbacks do not pass
  // the start of a curve.
  FT_Vector last{0, 0};
  void Point(const FT_Vector& p) {
    PutReal(*out, static_cast<double>(p.x) * scale);
    *out += ' ';
    PutReal(*out, static_cast<double>(p.y) * scale);
    *out += ' ';
  }
  void Point(double x, double y) {
    PutReal(*out, x * scale);
    *out += ' ';
    PutReal(*out, y * scale);
    *out += ' ';
  }
};

// The four callbacks for FT_Outline_Decompose. Returning 0 lets it go on; anything else would stop
// it.
int PathMove(const FT_Vector* to, void* user) {
  auto* p = static_cast<PathOut*>(user);
  p->Point(*to);
  *p->out += "m\n";
  p->last = *to;
  return 0;
}
int PathLine(const FT_Vector* to, void* user) {
  auto* p = static_cast<PathOut*>(user);
  p->Point(*to);
  *p->out += "l\n";
  p->last = *to;
  return 0;
}
int PathConic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* p = static_cast<PathOut*>(user);
  double lx = static_cast<double>(p->last.x), ly = static_cast<double>(p->last.y);
  double cx = static_cast<double>(c->x), cy = static_cast<double>(c->y);
  double tx = static_cast<double>(to->x), ty = static_cast<double>(to->y);
  // PDF has no quadratic curve, so it is raised to a cubic: each control point lies two thirds of
  // the way from an end point to the quadratic's. With 0, 30 and 60 on one axis the cubic has 0,
  // 20, 40 and 60.
  p->Point(lx + 2.0 / 3 * (cx - lx), ly + 2.0 / 3 * (cy - ly));
  p->Point(tx + 2.0 / 3 * (cx - tx), ty + 2.0 / 3 * (cy - ty));
  p->Point(*to);
  *p->out += "c\n";
  p->last = *to;
  return 0;
}
int PathCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* p = static_cast<PathOut*>(user);
  p->Point(*c1);
  p->Point(*c2);
  p->Point(*to);
  *p->out += "c\n";
  p->last = *to;
  return 0;
}

// Without scaling, outlines and advances come in font units, so no size has to be set on the face.
constexpr FT_Int32 kUnscaled = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// A Type 3 glyph's procedure: its advance and box, then its outline filled.
std::string GlyphProcedure(PdfFace& face, const PdfFace::Used& u) {
  std::string out;
  PutReal(out, u.g.width);
  out += " 0 ";
  // A blank glyph, or one that fails to load, becomes a procedure that advances and draws nothing.
  if (FT_Load_Glyph(face.ft, u.gid, kUnscaled) != 0 || face.ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE ||
      face.ft->glyph->outline.n_points == 0) {
    out += "0 0 0 0 d1\n";
    return out;
  }
  FT_Outline& outline = face.ft->glyph->outline;
  FT_BBox box;
  // The box around the control points, which contains the curves as well.
  FT_Outline_Get_CBox(&outline, &box);
  // The box rounded outwards: nothing of the glyph falls outside it.
  double scale = 1000.0 / face.upem;
  for (double v : {std::floor(static_cast<double>(box.xMin) * scale), std::floor(static_cast<double>(box.yMin) * scale),
                   std::ceil(static_cast<double>(box.xMax) * scale), std::ceil(static_cast<double>(box.yMax) * scale)}) {
    PutInt(out, static_cast<long long>(v));
    out += ' ';
  }
  // With d1 the glyph is a mere shape and takes the text's current colour.
  out += "d1\n";
  PathOut path{&out, 1000.0 / face.upem};
  FT_Outline_Funcs funcs{PathMove, PathLine, PathConic, PathCubic, 0, 0};
  FT_Outline_Decompose(&outline, &funcs, &path);
  // The outline's own fill rule picks the operator. Filling closes open subpaths, so the callbacks
  // need not write a closing operator.
  out += (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) ? "f*\n" : "f\n";
  return out;
}

void PutRef(std::string& out, int n) {
  PutInt(out, n);
  out += " 0 R";
}

}  // namespace

// A library of its own: the pages are written on a thread of their own
// while the GDI opens faces in the shared one.
PdfFonts::PdfFonts() {
  // With a null library, Face refuses every new face.
  if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
}

PdfFonts::~PdfFonts() {
  faces_.clear();  // their faces belong to the library
  if (library_) FT_Done_FreeType(library_);
}

PdfFace* PdfFonts::Face(const std::string& path, int index) {
  // A face that failed before is found here with a null ft and is not tried again.
  for (auto& f : faces_)
    if (f->path == path && f->index == index) return f->ft ? f.get() : nullptr;
  auto face = std::make_unique<PdfFace>();
  face->path = path;
  face->index = index;
  PdfFace* f = face.get();
  // Listed before it is opened, so that failures are remembered too. The raw pointer stays good
  // because the list holds unique_ptrs.
  faces_.push_back(std::move(face));
  if (!library_ || FT_New_Face(library_, path.c_str(), index, &f->ft) != 0) {
    f->ft = nullptr;
    return nullptr;
  }
  // A bitmap-only face has no outlines to embed.
  if (!FT_IS_SCALABLE(f->ft) || f->ft->num_glyphs <= 0) {
    FT_Done_Face(f->ft);
    f->ft = nullptr;
    return nullptr;
  }
  f->upem = f->ft->units_per_EM > 0 ? f->ft->units_per_EM : 1000;
  if (FT_IS_SFNT(f->ft)) {
    f->file = ReadFile(path);
    Sfnt s;
    // Both counts must agree: FreeType's sizes the slot table, the file's bounds the glyphs the
    // subset can keep.
    f->trueType = ReadSfnt(f->file, index, s) && s.numGlyphs == static_cast<unsigned>(f->ft->num_glyphs);
    if (!f->trueType) f->file.clear();
  }
  f->slot.assign(static_cast<size_t>(f->ft->num_glyphs), 0);
  return f;
}

// Finds or makes the font a run is shown in, claiming the run's codes in its encoding on the way;
// Glyph is then asked byte by byte with the result. Type 3 faces have no sizes and get null, which
// Glyph accepts.
PdfSize* PdfFonts::Size(PdfFace* face, int xppem, int bold, const std::string& bytes,
                        const std::vector<unsigned>& glyphs) {
  if (!face->trueType) return nullptr;
  auto fits = [&](PdfSize* s) {
    // Takes comes last because it claims codes when it succeeds; asked first, it would change the
    // encodings of sizes that do not match.
    return s->xppem == xppem && s->bold == bold && s->encoding->Takes(bytes, glyphs);
  };
  if (face->last && fits(face->last)) return face->last;
  for (auto& s : face->sizes)
    if (fits(s.get())) return face->last = s.get();
  // The first encoding that takes the run, else a new one.
  PdfEncoding* encoding = nullptr;
  // Sizes share encodings: the same text at two sizes makes two PdfSize entries but can do with
  // one character map.
  for (auto& e : face->encodings)
    if (e->Takes(bytes, glyphs)) {
      encoding = e.get();
      break;
    }
  if (!encoding) {
    face->encodings.push_back(std::make_unique<PdfEncoding>());
    encoding = face->encodings.back().get();
    // An encoding with no codes in use refuses no run.
    encoding->Takes(bytes, glyphs);
  }
  auto s = std::make_unique<PdfSize>();
  s->encoding = encoding;
  s->xppem = xppem;
  s->bold = bold;
  // Numbers come from the same counter as the Type 3 fonts, so they are unique across faces.
  s->font = ++resources_;
  s->width.assign(face->slot.size(), -1.0);
  face->sizes.push_back(std::move(s));
  return face->last = face->sizes.back().get();
}

bool PdfFonts::Glyph(PdfFace* face, PdfSize* size, unsigned gid, unsigned char byte, unsigned long ch, PdfGlyph& out) {
  if (size && size->known[byte]) {  // the size's encoding fixes the glyph
    out = size->byByte[byte];
    return true;
  }
  // Glyph ids beyond the face are refused before they index anything.
  if (gid >= face->slot.size()) return false;
  int& slot = face->slot[gid];
  // First use of the glyph in this face: measure it and enter it in used. A glyph that fails to
  // load is entered too, with advance 0, and is not loaded again.
  if (!slot) {
    PdfGlyph g;
    int advance = 0;
    if (FT_Load_Glyph(face->ft, gid, kUnscaled) == 0) {
      FT_GlyphSlot s = face->ft->glyph;
      advance = static_cast<int>(s->metrics.horiAdvance);
      // Thousandths of an em, rounded to a whole number: 1229 of 2048 units gives 600. The box
      // below is in whole ems instead.
      g.width = static_cast<double>(std::lround(static_cast<double>(advance) * 1000.0 / face->upem));
      if (s->format == FT_GLYPH_FORMAT_OUTLINE && s->outline.n_points > 0) {
        FT_BBox b;
        FT_Outline_Get_CBox(&s->outline, &b);
        double em = face->upem;
        g.box[0] = static_cast<float>(b.xMin / em);
        g.box[1] = static_cast<float>(b.yMin / em);
        g.box[2] = static_cast<float>(b.xMax / em);
        g.box[3] = static_cast<float>(b.yMax / em);
      }
    }
    size_t k = face->used.size();
    if (!face->trueType) {
      // Type 3 codes are one byte, so glyph 256 of a face opens its second font at code 0.
      if (k % 256 == 0) face->fonts.push_back(++resources_);
      g.font = face->fonts.back();
      g.code = static_cast<unsigned>(k % 256);
    }
    // For Type 3, the character of the first use is what the glyph reads back as.
    face->used.push_back(PdfFace::Used{gid, ch, g});
    face->advance.push_back(advance);
    slot = static_cast<int>(k + 1);
  }
  size_t k = static_cast<size_t>(slot - 1);
  out = face->used[k].g;
  if (size) {
    double& width = size->width[gid];
    if (width < 0) {
      // Whole device pixels, as the printer's metrics round them.
      int px = gdi::RoundDiv(static_cast<std::int64_t>(face->advance[k]) * size->xppem, face->upem) + size->bold;
      // The pixel advance back in thousandths of an em, to the six decimals PutReal writes. At 33
      // pixels an em, 1229 of 2048 units is 19.8, so 20 pixels, and the width is 606.060606.
      width = std::round(px * 1e9 / size->xppem) / 1e6;
      // Entered once a glyph, guarded by the negative mark in width; Write's width array relies on
      // there being no duplicates.
      size->widths.emplace_back(gid, width);
    }
    out.width = width;
    out.pixels = gdi::RoundDiv(static_cast<std::int64_t>(face->advance[k]) * size->xppem, face->upem) + size->bold;
    out.font = size->font;
    out.code = byte;
    // The first character given for a byte stays, for all sizes that share the encoding.
    if (!size->encoding->ch[byte]) size->encoding->ch[byte] = ch;
    size->byByte[byte] = out;
    size->known[byte] = true;
  }
  return true;
}

// To be called once, after the last Glyph call: it gives up the font files it has embedded, and
// glyphs used later would be missing. Objects that refer to each other get their numbers first and
// their bodies after.
void PdfFonts::Write(PdfFile& file, int fontsObject) {
  std::vector<std::pair<int, int>> named;  // resource number, object
  std::string d;
  size_t number = 0;
  for (auto& facePtr : faces_) {
    PdfFace& face = *facePtr;
    if (face.used.empty()) continue;
    if (face.trueType) {
      // One font program and descriptor; a character map and its way
      // back to the characters an encoding; a Type 0 font and its CID
      // font a size.
      int descriptor = file.Reserve(), program = file.Reserve();
      std::string name = FontName(face, number++);
      std::vector<unsigned> keep;
      // Composite parts need not be listed here; SubsetTrueType adds them.
      for (const PdfFace::Used& u : face.used) keep.push_back(u.gid);
      std::vector<std::pair<int, int>> maps;  // character map, ToUnicode
      for (auto& e : face.encodings) {
        // maps runs parallel to face.encodings, which the lookup by index for each size depends
        // on.
        int cmap = file.Reserve(), unicode = file.Reserve();
        maps.emplace_back(cmap, unicode);
        std::string cids, entries = " /Type /CMap /CMapName /" + name.substr(0, 6) + "-Bytes-";
        PutInt(entries, static_cast<long long>(maps.size()));
        entries += " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
        std::vector<std::pair<unsigned, unsigned long>> codes;
        std::vector<std::pair<unsigned, unsigned>> shown;
        for (unsigned b = 0; b < 256; ++b) {
          if (e->gid[b] == PdfEncoding::kNoGlyph) continue;
          shown.emplace_back(b, e->gid[b]);
          // A byte with no character known gets no entry in the way back.
          if (e->ch[b]) codes.emplace_back(b, e->ch[b]);
        }
        file.Stream(cmap, entries, ByteCMap(name.substr(0, 6) + "-Bytes-" + std::to_string(maps.size()), shown), true);
        file.Stream(unicode, "", ToUnicode(codes), true);
      }
      for (auto& size : face.sizes) {
        // A size that Glyph was never asked about has no widths and gets no font.
        if (size->widths.empty()) continue;
        size_t which = 0;
        while (face.encodings[which].get() != size->encoding) ++which;
        int type0 = file.Reserve(), cid = file.Reserve();
        named.emplace_back(size->font, type0);
        d = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding ";
        PutRef(d, maps[which].first);
        d += " /DescendantFonts [";
        PutRef(d, cid);
        d += "] /ToUnicode ";
        PutRef(d, maps[which].second);
        d += " >>";
        file.Object(type0, d);

        auto& widths = size->widths;
        // In order of glyph id, so that neighbours can share one array.
        std::sort(widths.begin(), widths.end());
        d = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /CIDToGIDMap /Identity"
            " /FontDescriptor ";
        PutRef(d, descriptor);
        d += " /DW 0 /W [";
        // Each stretch of consecutive ids becomes the first id and a list: glyphs 5, 6, 7 and 20
        // give "5 [a b c] 20 [d]".
        for (size_t i = 0; i < widths.size();) {
          size_t e = i + 1;
          while (e < widths.size() && widths[e].first == widths[e - 1].first + 1) ++e;
          PutInt(d, widths[i].first);
          d += " [";
          for (size_t k = i; k < e; ++k) {
            PutReal(d, widths[k].second);
            d += ' ';
          }
          d.back() = ']';
          d += ' ';
          i = e;
        }
        if (d.back() == ' ') d.pop_back();
        d += "] >>";
        file.Object(cid, d);
      }

      std::string programData = SubsetTrueType(face.file, face.index, keep);
      d = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4";
      PutMetrics(d, face);
      if (!programData.empty()) {  // else the reader takes a font of its own
        d += " /FontFile2 ";
        PutRef(d, program);
      }
      d += " >>";
      file.Object(descriptor, d);
      // Length1 is the size of the font program before it is deflated.
      d = " /Length1 ";
      PutInt(d, static_cast<long long>(programData.size()));
      // Written even when empty, because the object number has been reserved.
      file.Stream(program, d, programData, true);
      // Font files can be large, so each is let go as soon as its subset is written.
      face.file.clear();
      face.file.shrink_to_fit();
      continue;
    }
    // Type 3: a font a 256 glyphs, in the order they were first used.
    for (size_t sub = 0; sub < face.fonts.size(); ++sub) {
      // With 300 glyphs used, the first font takes 0 to 255 and the second 256 to 299, whose last
      // code is 43.
      size_t first = sub * 256, end = std::min(face.used.size(), first + 256);
      int font = file.Reserve(), unicode = file.Reserve();
      named.emplace_back(face.fonts[sub], font);
      std::vector<int> procs;
      for (size_t k = first; k < end; ++k) procs.push_back(file.Reserve());
      std::vector<std::pair<unsigned, unsigned long>> codes;
      // The matrix matches the thousandths of an em that GlyphProcedure and the widths use.
      d = "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox ";
      PutBox(d, face.ft->bbox, face.upem);
      d += " /Resources << >> /FirstChar 0 /LastChar ";
      PutInt(d, static_cast<long long>(end - first - 1));
      d += " /Widths [";
      for (size_t k = first; k < end; ++k) {
        PutReal(d, face.used[k].g.width);
        d += ' ';
      }
      d.back() = ']';
      d += " /Encoding << /Type /Encoding /Differences [0";
      // The names tie codes to procedures: code 3 is /g3 here and in CharProcs below, so both
      // loops must count alike.
      for (size_t k = first; k < end; ++k) {
        d += " /g";
        PutInt(d, static_cast<long long>(k - first));
      }
      d += "] >> /CharProcs <<";
      for (size_t k = first; k < end; ++k) {
        d += " /g";
        PutInt(d, static_cast<long long>(k - first));
        d += ' ';
        PutRef(d, procs[k - first]);
        codes.emplace_back(static_cast<unsigned>(k - first), face.used[k].ch);
      }
      d += " >> /ToUnicode ";
      PutRef(d, unicode);
      d += " >>";
      file.Object(font, d);
      for (size_t k = first; k < end; ++k) file.Stream(procs[k - first], "", GlyphProcedure(face, face.used[k]), true);
      file.Stream(unicode, "", ToUnicode(codes), true);
    }
  }
  // The dictionary lists the fonts by resource number rather than by face.
  std::sort(named.begin(), named.end());
  file.Begin(fontsObject);
  file.Out() += "<<";
  for (auto [resource, object] : named) {
    // The number after /F is the font number that Glyph handed out, so the page content must name
    // its fonts the same way.
    file.Out() += " /F";
    PutInt(file.Out(), resource);
    file.Out() += ' ';
    PutRef(file.Out(), object);
  }
  file.Out() += " >>";
  file.End();
}

}  // namespace print
