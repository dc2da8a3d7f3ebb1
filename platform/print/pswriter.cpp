// The PostScript driver's output, written by hand so that PASSTHROUGH can
// put bytes into the page where they were sent. Fonts are embedded as
// Type 3 fonts made from the font files' outlines, with glyph names that
// say which character each glyph is.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "print/job.h"

namespace print {
namespace {

// Glyph names of the printable ASCII characters; others are uniXXXX.
constexpr const char* kAsciiNames[95] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one",
    "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less",
    "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
    "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
    "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i",
    "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft",
    "bar", "braceright", "asciitilde"};

// The range check keeps the index within the 95 names (0x7E - 0x20 = 94). Other characters get
// four hex digits, so 0xE9 becomes uni00E9.
std::string GlyphName(unsigned long c) {
  if (c >= 0x20 && c <= 0x7E) return kAsciiNames[c - 0x20];
  char buf[16];
  std::snprintf(buf, sizeof buf, "uni%04lX", c & 0xFFFF);
  return buf;
}

// Filled while pages are drawn and turned into a font definition only in End, when all the glyphs
// used are known.
struct FontUse {
  std::string name;  // /VLMF1 ...
  std::string path;
  int faceIndex = 0;
  std::map<std::string, unsigned> glyphs;  // glyph name -> glyph index
  std::map<int, std::string> encoding;     // byte -> glyph name
};

// The user pointer of the outline callbacks below. They keep last at the pen position because
// FreeType hands ConicTo only the control point and the end point, not the start.
struct OutlineWriter {
  std::ostringstream* out;
  FT_Vector last{0, 0};
};

// The operators m, l and c are the short names End defines in the prolog. Returning 0 lets
// FT_Outline_Decompose go on; any other value would stop it.
int MoveTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  *w->out << to->x << ' ' << to->y << " m\n";
  w->last = *to;
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  *w->out << to->x << ' ' << to->y << " l\n";
  w->last = *to;
  return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  // PostScript has only cubic curves, so the quadratic one is raised in degree: each cubic control
  // point lies two thirds of the way from an end point to c. From (0,0) by (30,60) to (60,0) gives
  // control points (20,40) and (40,40).
  double x1 = w->last.x + 2.0 / 3 * (c->x - w->last.x), y1 = w->last.y + 2.0 / 3 * (c->y - w->last.y);
  double x2 = to->x + 2.0 / 3 * (c->x - to->x), y2 = to->y + 2.0 / 3 * (c->y - to->y);
  *w->out << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << ' ' << to->x << ' ' << to->y << " c\n";
  w->last = *to;
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  *w->out << c1->x << ' ' << c1->y << ' ' << c2->x << ' ' << c2->y << ' ' << to->x << ' ' << to->y << " c\n";
  w->last = *to;
  return 0;
}

// Escapes are three octal digits long, so that a digit following in the text isn't taken for part
// of them: a newline and then "7" become \0127.
std::string PsString(const std::string& bytes) {
  std::string out = "(";
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

class PostScriptWriter : public Writer {
 public:
  // Only stores the job's settings; fd is first written to in End.
  bool Begin(int fd, const Paper& paper, const std::string& title, int copies) override {
    fd_ = fd;
    paper_ = paper;
    title_ = title;
    copies_ = copies;
    return true;
  }

  // Takes effect at any time before End, which is where the count is read.
  void SetCopies(int copies) override { copies_ = copies; }

  // Collects the page in body_ and writes nothing to fd, so it can't fail on output; a failed
  // write shows only in the result of End.
  bool Page(std::vector<PageOp>& ops) override {
    ++pages_;
    std::ostringstream& o = body_;
    // The page's save object is kept in userdict, not on the operand
    // stack: PostScript passed through (an EPS picture's epilogue) may
    // clear the stack.
    o << "%%Page: " << pages_ << ' ' << pages_ << "\n%%BeginPageSetup\nuserdict /VLMPAGE save put\n";
    // Turns points with y up into device pixels with y down, from the printable area's corner. At
    // 600 dpi a unit becomes 0.12 pt, and a paper 6600 pixels high moves the origin up 792 pt
    // before the flip.
    o << "72 " << paper_.dpi << " div dup scale 0 " << paper_.height << " translate 1 -1 scale "
      << paper_.offsetX << ' ' << paper_.offsetY << " translate\n%%EndPageSetup\n";
    for (const PageOp& op : ops) Draw(op);
    // The restore drops whatever state the ops left behind, while the marks already on the page
    // stay for showpage.
    o << "userdict /VLMPAGE get restore showpage\n";
    return true;
  }

  // The head is built last because it holds the page count and the fonts, both known only after
  // the last page. It still goes out before the body, whose findfont calls need the fonts defined.
  bool End() override {
    std::ostringstream head;
    double w = paper_.width * 72.0 / paper_.dpi, h = paper_.height * 72.0 / paper_.dpi;
    // The bounding box is rounded to whole points, while PageSize below keeps the fractions.
    head << "%!PS-Adobe-3.0\n%%Creator: Velmora\n%%Title: " << Clean(title_) << "\n%%Pages: " << pages_
         << "\n%%BoundingBox: 0 0 " << static_cast<int>(w + 0.5) << ' ' << static_cast<int>(h + 0.5)
         << "\n%%LanguageLevel: 2\n%%DocumentFonts:";
    for (auto& [key, f] : fonts_) head << ' ' << f.name;
    head << "\n%%EndComments\n%%BeginProlog\n/m {moveto} bind def /l {lineto} bind def /c {curveto} bind def\n";
    for (auto& [key, f] : fonts_) DefineFont(head, f);
    head << "%%EndProlog\n%%BeginSetup\n<< /PageSize [" << w << ' ' << h << "] >> setpagedevice\n";
    if (copies_ > 1) head << "/#copies " << copies_ << " def\n";
    head << "%%EndSetup\n";
    std::string all = head.str() + body_.str() + "%%Trailer\n%%EOF\n";
    return WriteAll(fd_, all.data(), all.size());
  }

 private:
  // The title stands in a one-line header comment: a line break in it would end the comment and
  // leave the rest to be run as PostScript.
  static std::string Clean(const std::string& s) {
    std::string out;
    for (char c : s) out += (c >= 32 && c < 127) ? c : '?';
    return out;
  }

  static void Color(std::ostringstream& o, std::uint32_t c) {
    o << ((c >> 16) & 255) / 255.0 << ' ' << ((c >> 8) & 255) / 255.0 << ' ' << (c & 255) / 255.0 << " setrgbcolor\n";
  }

  // The zero byte in the key keeps path and index apart, so "f1" with face 2 can't be taken for
  // "f" with face 12. The entry is inserted before the size is read, so the names start at VLMF1.
  // The reference stays good as fonts are added, since a std::map doesn't move its elements.
  FontUse& Use(const TextRun& t) {
    std::string key = t.path + '\0' + std::to_string(t.faceIndex);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    FontUse& f = fonts_[key];
    f.name = "VLMF" + std::to_string(fonts_.size());
    f.path = t.path;
    f.faceIndex = t.faceIndex;
    return f;
  }

  // Appends one op to body_ in device pixels. Fill leaves its colour set, so the other ops that
  // paint in a colour set their own.
  void Draw(const PageOp& op) {
    std::ostringstream& o = body_;
    switch (op.type) {
      case PageOp::Fill:
        Color(o, op.color);
        for (const RECT& r : op.rects) {
          o << r.left << ' ' << r.top << ' ' << r.right - r.left << ' ' << r.bottom - r.top << " rectfill\n";
        }
        break;
      case PageOp::Pattern: {
        // A coloured tiling pattern whose cell is the 8 x 8 device pixels:
        // one image mask a colour, since masks land on whole pixels where
        // filled squares would spread into their neighbours.
        o << "gsave << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8\n"
          << "/PaintProc { pop\n";
        // A set, so that a colour used by many pixels still gets a single mask.
        std::set<std::uint32_t> colors;
        for (int i = 0; i < 64; ++i) {
          if ((op.drawn >> i) & 1) colors.insert(op.pattern[static_cast<size_t>(i)]);
        }
        for (std::uint32_t color : colors) {
          Color(o, color);
          // The bits are a hex string inside the procedure, not read from currentfile as for
          // images, because PaintProc may run later and more than once. With true as the polarity,
          // 1 bits are painted and 0 bits leave the page as it is.
          o << "8 8 true [1 0 0 1 0 0] <";
          for (int y = 0; y < 8; ++y) {
            unsigned bits = 0;
            for (int x = 0; x < 8; ++x) {
              int i = y * 8 + x;
              // Bit i of drawn and entry i of pattern are the same pixel, row by row; the leftmost
              // pixel goes to the top bit, so x = 0 sets 0x80.
              if (((op.drawn >> i) & 1) && op.pattern[static_cast<size_t>(i)] == color) bits |= 0x80u >> x;
            }
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", bits);
            o << hex;
          }
          o << "> imagemask\n";
        }
        // The cell is anchored at org and not at a rectangle, so the tiles line up across all the
        // rectangles of the op.
        o << "} >> [1 0 0 1 " << op.org.x << ' ' << op.org.y << "] makepattern setpattern\n";
        for (const RECT& r : op.rects) {
          o << r.left << ' ' << r.top << ' ' << r.right - r.left << ' ' << r.bottom - r.top << " rectfill\n";
        }
        o << "grestore\n";
        break;
      }
      case PageOp::Image: {
        // Its pixels stretched over the box.
        int bw = op.box.right - op.box.left, bh = op.box.bottom - op.box.top;
        // The source may have its own width; without one it has a column for each pixel of the
        // box. The rows follow from the pixel count: 1200 pixels in 40 columns are 30 rows.
        int w = op.columns > 0 ? op.columns : bw;
        int h = w > 0 ? static_cast<int>(op.px.size() / static_cast<size_t>(w)) : 0;
        if (bw <= 0 || bh <= 0 || w <= 0 || h <= 0 || op.valid.size() < op.px.size()) break;
        // The scale makes the box a unit square and the image matrix maps that to w by h samples;
        // as y already runs down, the first row lands on top. The samples must follow directly,
        // since the filter reads them from the program text itself.
        o << "gsave " << op.box.left << ' ' << op.box.top << " translate " << bw << ' ' << bh << " scale\n"
          << w << ' ' << h << " 8 [" << w << " 0 0 " << h << " 0 0] currentfile /ASCIIHexDecode filter false 3 colorimage\n";
        static const char* kHex = "0123456789ABCDEF";
        std::string line;
        for (size_t k = 0; k < op.px.size(); ++k) {
          // This image carries no mask, so pixels that aren't valid are sent as white and cover
          // what lies under them.
          std::uint32_t p = op.valid[k] ? op.px[k] : 0xFFFFFF;
          for (int s : {16, 8, 0}) {
            line += kHex[(p >> (s + 4)) & 15];
            line += kHex[(p >> s) & 15];
          }
          // A pixel adds six digits, so a line is full after twelve; the hex filter skips the line
          // breaks.
          if (line.size() >= 72) {
            o << line << '\n';
            line.clear();
          }
        }
        // The ">" ends the filter's data, so that the interpreter picks up again at grestore.
        o << line << ">\ngrestore\n";
        break;
      }
      case PageOp::Text: {
        const TextRun& t = op.text;
        if (!t.scalable || t.bytes.empty()) break;
        FontUse& f = Use(t);
        std::string shown;
        // Needs an entry in glyphs and in chars for each byte.
        for (size_t i = 0; i < t.bytes.size(); ++i) {
          int b = static_cast<unsigned char>(t.bytes[i]);
          std::string name = t.glyphs[i] ? GlyphName(t.chars[i]) : ".notdef";
          auto enc = f.encoding.find(b);
          // Runs of the same face share one encoding, in which the first run to show a byte
          // settles its name. Glyph 0 is named .notdef and not added to glyphs, since DefineFont
          // writes that procedure itself.
          if (enc == f.encoding.end()) {
            f.encoding[b] = name;
            if (t.glyphs[i]) f.glyphs[name] = t.glyphs[i];
          }
          shown += static_cast<char>(b);
        }
        o << "gsave\n";
        o << '[';
        for (const RECT& r : t.clip) o << r.left << ' ' << r.top << ' ' << r.right - r.left << ' ' << r.bottom - r.top << ' ';
        // With no clip rectangles an empty one is written, so nothing of the run shows.
        if (t.clip.empty()) o << "0 0 0 0";
        o << "] rectclip\n";
        Color(o, t.color);
        // The escapement is in tenths of a degree, counter-clockwise. With y down a positive
        // rotate turns clockwise, hence the sign: 900 becomes -90.
        o << t.x << ' ' << t.baseline << " translate " << -t.escapement / 10.0 << " rotate\n";
        // The negative height stands the glyphs upright on a page whose y runs down. The slant
        // moves the top of the em right by a fifth of its height, 20 pixels at a ppem of 100.
        o << '/' << f.name << " findfont [" << t.xppem << " 0 " << (t.synthItalic ? 0.2 * t.ppem : 0) << ' ' << -t.ppem
          << " 0 0] makefont setfont\n";
        // Bold is made by showing the run a second time, boldShift pixels further along the
        // baseline.
        for (int pass = 0; pass < (t.synthBold ? 2 : 1); ++pass) {
          o << t.origins[0] + pass * t.boldShift << " 0 moveto " << PsString(shown) << " [";
          for (size_t i = 0; i < t.origins.size(); ++i) {
            // xshow takes one advance for each character in place of the font's own width. Origins
            // 0, 12, 20 give 12 8 0; the last has no successor and so gets 0.
            int next = i + 1 < t.origins.size() ? t.origins[i + 1] : t.origins[i];
            o << next - t.origins[i] << ' ';
          }
          o << "] xshow\n";
        }
        o << "grestore\n";
        break;
      }
      case PageOp::Mask: {
        // Here the box gives the mask's size in pixels as well, and valid holds w entries a row.
        int w = op.box.right - op.box.left, h = op.box.bottom - op.box.top;
        if (w <= 0 || h <= 0) break;
        o << "gsave\n";
        Color(o, op.color);
        o << op.box.left << ' ' << op.box.top << " translate " << w << ' ' << h << " scale\n"
          << w << ' ' << h << " true [" << w << " 0 0 " << h << " 0 0] currentfile /ASCIIHexDecode filter imagemask\n";
        static const char* kHex = "0123456789ABCDEF";
        std::string line;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; x += 8) {
            unsigned bits = 0;
            // Rows are padded to whole bytes, as imagemask expects: a width of 10 takes two bytes,
            // the last six bits staying 0.
            for (int b = 0; b < 8 && x + b < w; ++b)
              if (op.valid[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x + b)]) bits |= 0x80u >> b;
            line += kHex[bits >> 4];
            line += kHex[bits & 15];
            if (line.size() >= 72) {
              o << line << '\n';
              line.clear();
            }
          }
        }
        o << line << ">\ngrestore\n";
        break;
      }
      // The newlines around the bytes keep them from running into the tokens before and after.
      case PageOp::Raw:
        // Verbatim, where it was sent.
        o << "\n" << op.raw << "\n";
        break;
    }
  }

  // Run from End, once encoding and glyphs are complete. The face is opened again from its path
  // just for this.
  void DefineFont(std::ostringstream& o, const FontUse& f) {
    FT_Face face = nullptr;
    if (FT_New_Face(gdi::FontLibrary(), f.path.c_str(), f.faceIndex, &face) != 0) return;
    int upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    // The box's height is the font's ascent and descent, which is what
    // readers of the file take for the line's extent.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // usWinDescent counts downwards as a positive number, so it is negated, while FreeType's
    // descender is already negative. Both lines test usWinAscent, so that top and bottom come from
    // the same source.
    long bottom = os2 && os2->usWinAscent ? -static_cast<long>(os2->usWinDescent) : face->descender;
    long top = os2 && os2->usWinAscent ? static_cast<long>(os2->usWinAscent) : face->ascender;
    o << "%%BeginResource: font " << f.name << "\n/" << f.name << " 8 dict dup begin\n/FontType 3 def\n"
      << "/FontMatrix [" << 1.0 / upem << " 0 0 " << 1.0 / upem << " 0 0] def\n/FontBBox [" << face->bbox.xMin
      << ' ' << bottom << ' ' << face->bbox.xMax << ' ' << top << "] def\n"
      << "/Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for\n";
    for (auto& [code, name] : f.encoding) o << "Encoding " << code << " /" << name << " put\n";
    // One more than the glyphs used, for .notdef.
    o << "/CharProcs " << f.glyphs.size() + 1 << " dict def CharProcs begin\n/.notdef {0 0 setcharwidth} def\n";
    // The two zeros are the shift and delta, which leave the coordinates as they are in the font.
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    for (auto& [name, gid] : f.glyphs) {
      // Unscaled, so outline and advance are in font units, which FontMatrix divides by upem. A
      // glyph that won't load gets no procedure, and BuildGlyph then falls back to .notdef.
      if (FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) continue;
      FT_GlyphSlot g = face->glyph;
      FT_BBox box{0, 0, 0, 0};
      // The box of the control points is never smaller than the ink, as setcachedevice requires of
      // its box.
      if (g->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Get_CBox(&g->outline, &box);
      o << '/' << name << " {" << g->metrics.horiAdvance << " 0 " << box.xMin << ' ' << box.yMin << ' ' << box.xMax
        << ' ' << box.yMax << " setcachedevice\n";
      if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
        OutlineWriter w{&o};
        FT_Outline_Decompose(&g->outline, &funcs, &w);
        // No closepath is needed, since fill closes open contours itself.
        o << "fill";
      }
      o << "} bind def\n";
    }
    // BuildChar turns the code into a name through Encoding and hands it to BuildGlyph, which runs
    // the procedure of that name.
    o << "end\n/BuildGlyph {exch /CharProcs get exch 2 copy known not {pop /.notdef} if get exec} bind def\n"
      << "/BuildChar {1 index /Encoding get exch get 1 index /BuildGlyph get exec} bind def\n"
      << "end definefont pop\n%%EndResource\n";
    FT_Done_Face(face);
  }

  int fd_ = -1;
  Paper paper_;
  std::string title_;
  int copies_ = 1;
  int pages_ = 0;
  std::ostringstream body_;
  std::map<std::string, FontUse> fonts_;
};

}  // namespace

std::unique_ptr<Writer> NewPostScriptWriter() { return std::make_unique<PostScriptWriter>(); }

}  // namespace print
