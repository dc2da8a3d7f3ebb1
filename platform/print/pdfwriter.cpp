// The PDF driver's output, written by hand: each page's content in device
// pixels under one page matrix, deflated, written as the page ends; the
// fonts (pdffont.cpp) once the document ends.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "print/job.h"
#include "print/pdffile.h"
#include "print/pdffont.h"

namespace print {
namespace {

// zlib's level for every stream: on the licence prose level 1 is about
// twice as fast as the default 6 for a file some 15 % larger (see
// docs/platform/gdi.md).
constexpr int kDeflateLevel = 1;

// A colour component, 0..255, as a fraction of three decimals: enough to
// read back as the same byte.
const std::array<std::string, 256>& Components() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int v = 0; v < 256; ++v) {
      PutReal(t[static_cast<size_t>(v)], std::round(v * 1000.0 / 255.0) / 1000.0);
    }
    return t;
  }();
  return table;
}

void PutColor(std::string& out, std::uint32_t c) {
  const auto& k = Components();
  out += k[(c >> 16) & 255];
  out += ' ';
  out += k[(c >> 8) & 255];
  out += ' ';
  out += k[c & 255];
}

void PutRect(std::string& out, int left, int top, int width, int height) {
  PutInt(out, left);
  out += ' ';
  PutInt(out, top);
  out += ' ';
  PutInt(out, width);
  out += ' ';
  PutInt(out, height);
  out += " re\n";
}

void PutRects(std::string& out, const Rects& rects) {
  for (const RECT& r : rects) PutRect(out, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// A PDF text string: literal for plain ASCII, else UTF-16 with its mark.
std::string TextString(const std::string& ansi) {
  std::string utf8 = SingleByteToUtf8(ansi, CharSet::Ansi);
  bool plain = true;
  for (unsigned char c : utf8) plain = plain && c >= 0x20 && c < 0x7F;
  std::string out;
  if (plain) {
    out = "(";
    for (char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ')';
  }
  static const char* kHex = "0123456789ABCDEF";
  auto unit = [&](unsigned u) {
    for (int s = 12; s >= 0; s -= 4) out += kHex[(u >> s) & 0xF];
  };
  out = "<FEFF";
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    unsigned c = b;
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (n > 1) c = b & (0x3F >> (n - 1));
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (c > 0xFFFF) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out + '>';
}

class PdfWriter : public Writer {
 public:
  bool Begin(int fd, const Paper& paper, const std::string& title, int) override {
    paper_ = paper;
    if (paper.dpi <= 0 || !file_.Open(fd, kDeflateLevel)) return false;
    catalog_ = file_.Reserve();
    pages_ = file_.Reserve();
    fontsObject_ = file_.Reserve();
    info_ = title.empty() ? 0 : file_.Reserve();
    file_.Begin(catalog_);
    file_.Out() += "<< /Type /Catalog /Pages ";
    PutInt(file_.Out(), pages_);
    file_.Out() += " 0 R >>";
    file_.End();
    if (info_) {
      file_.Object(info_, "<< /Title " + TextString(title) + " >>");
    }
    // Device pixels, y down, from the paper's corner: the printable
    // area's offset in.
    scale_ = 72.0 / paper.dpi;
    heightPt_ = paper.height * scale_;
    matrix_.clear();
    PutReal(matrix_, scale_);
    matrix_ += " 0 0 ";
    PutReal(matrix_, -scale_);
    matrix_ += ' ';
    PutReal(matrix_, paper.offsetX * scale_);
    matrix_ += ' ';
    PutReal(matrix_, heightPt_ - paper.offsetY * scale_);
    mediaBox_ = " /MediaBox [0 0 ";
    PutReal(mediaBox_, paper.width * scale_);
    mediaBox_ += ' ';
    PutReal(mediaBox_, heightPt_);
    mediaBox_ += ']';
    return file_.Flush();
  }

  bool Page(std::vector<PageOp>& ops) override {
    content_.clear();
    xobjects_.clear();
    patterns_.clear();
    patternKeys_.clear();
    images_ = 0;
    color_ = kNoColor;
    content_ += matrix_;
    content_ += " cm\n";
    inText_ = false;
    textFont_ = -1;
    textScale_ = 100;
    for (const PageOp& op : ops) Draw(op);
    EndText();
    int contents = file_.Reserve(), page = file_.Reserve();
    file_.Stream(contents, "", content_, true);
    std::string& o = file_.Out();
    file_.Begin(page);
    o += "<< /Type /Page /Parent ";
    PutInt(o, pages_);
    o += " 0 R";
    o += mediaBox_;
    o += " /Contents ";
    PutInt(o, contents);
    o += " 0 R /Resources << /Font ";
    PutInt(o, fontsObject_);
    o += " 0 R";
    if (!xobjects_.empty()) o += " /XObject <<" + xobjects_ + " >>";
    if (!patterns_.empty()) o += " /Pattern <<" + patterns_ + " >>";
    o += " >> >>";
    file_.End();
    pageObjects_.push_back(page);
    // Written on as the buffer fills: a failed write fails this page or
    // a later one.
    return file_.ok();
  }

  bool End() override {
    fonts_.Write(file_, fontsObject_);
    std::string& o = file_.Out();
    file_.Begin(pages_);
    o += "<< /Type /Pages /Kids [";
    for (int p : pageObjects_) {
      PutInt(o, p);
      o += " 0 R ";
    }
    o += "] /Count ";
    PutInt(o, static_cast<long long>(pageObjects_.size()));
    o += " >>";
    file_.End();
    return file_.Finish(catalog_, info_);
  }

 private:
  static constexpr std::uint32_t kNoColor = 0xFFFFFFFFu;

  void SetColor(std::uint32_t c) {
    c &= 0xFFFFFF;
    if (c == color_) return;
    color_ = c;
    PutColor(content_, c);
    content_ += " rg\n";
  }

  // Names an image XObject of this page; its resource name.
  std::string AddXObject(int object) {
    std::string name = "/Im";
    PutInt(name, ++images_);
    xobjects_ += ' ' + name + ' ';
    PutInt(xobjects_, object);
    xobjects_ += " 0 R";
    return name;
  }

  // Puts the image's unit square on box (its first row on top).
  void PlaceImage(const RECT& box, const std::string& name) {
    content_ += "q ";
    PutInt(content_, box.right - box.left);
    content_ += " 0 0 ";
    PutInt(content_, box.top - box.bottom);
    content_ += ' ';
    PutInt(content_, box.left);
    content_ += ' ';
    PutInt(content_, box.bottom);
    content_ += " cm ";
    content_ += name;
    content_ += " Do Q\n";
  }

  void Draw(const PageOp& op) {
    if (op.type != PageOp::Text) EndText();
    switch (op.type) {
      case PageOp::Fill:
        if (op.rects.empty()) break;
        SetColor(op.color);
        PutRects(content_, op.rects);
        content_ += "f\n";
        break;
      case PageOp::Pattern:
        DrawPattern(op);
        break;
      case PageOp::Image:
        DrawImage(op);
        break;
      case PageOp::Mask:
        DrawMask(op);
        break;
      case PageOp::Text:
        DrawText(op.text);
        break;
      case PageOp::Raw:
        break;  // PostScript has no place in a PDF
    }
  }

  // A repeating 8 x 8 tile in device pixels, aligned to org, undrawn
  // pixels clear.
  void DrawPattern(const PageOp& op) {
    if (op.rects.empty()) return;
    std::string key(reinterpret_cast<const char*>(op.pattern.data()), sizeof op.pattern);
    key.append(reinterpret_cast<const char*>(&op.drawn), sizeof op.drawn);
    key.append(reinterpret_cast<const char*>(&op.org), sizeof op.org);
    size_t which = 0;
    while (which < patternKeys_.size() && patternKeys_[which] != key) ++which;
    if (which == patternKeys_.size()) {
      patternKeys_.push_back(key);
      // One stencil mask of the cell a colour: masks fall on whole
      // pixels, where filled squares would spread into their neighbours.
      std::string cell;
      std::uint64_t left = op.drawn;
      while (left) {
        int first = __builtin_ctzll(left);
        std::uint32_t c = op.pattern[static_cast<size_t>(first)] & 0xFFFFFF;
        std::array<unsigned char, 8> rows{};
        for (int k = first; k < 64; ++k) {
          if (((left >> k) & 1) && (op.pattern[static_cast<size_t>(k)] & 0xFFFFFF) == c) {
            rows[static_cast<size_t>(k / 8)] = static_cast<unsigned char>(rows[static_cast<size_t>(k / 8)] | (0x80 >> (k % 8)));
            left &= ~(std::uint64_t{1} << k);
          }
        }
        PutColor(cell, c);
        cell += " rg\nq 8 0 0 -8 0 8 cm\nBI /W 8 /H 8 /IM true /BPC 1 /D [1 0] /F /AHx ID\n";
        static const char* kHex = "0123456789ABCDEF";
        for (unsigned char r : rows) {
          cell += kHex[r >> 4];
          cell += kHex[r & 15];
        }
        cell += ">\nEI\nQ\n";
      }
      std::string d = " /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8"
                      " /Resources << >> /Matrix [";
      PutReal(d, scale_);
      d += " 0 0 ";
      PutReal(d, -scale_);
      d += ' ';
      PutReal(d, (op.org.x + paper_.offsetX) * scale_);
      d += ' ';
      PutReal(d, heightPt_ - (op.org.y + paper_.offsetY) * scale_);
      d += ']';
      int object = file_.Reserve();
      file_.Stream(object, d, cell, true);
      patterns_ += " /P";
      PutInt(patterns_, static_cast<long long>(which + 1));
      patterns_ += ' ';
      PutInt(patterns_, object);
      patterns_ += " 0 R";
    }
    content_ += "/Pattern cs /P";
    PutInt(content_, static_cast<long long>(which + 1));
    content_ += " scn\n";
    PutRects(content_, op.rects);
    content_ += "f\n";
    color_ = kNoColor;
  }

  static bool Sized(const PageOp& op, size_t& w, size_t& h) {
    if (op.box.right <= op.box.left || op.box.bottom <= op.box.top) return false;
    w = static_cast<size_t>(op.box.right - op.box.left);
    h = static_cast<size_t>(op.box.bottom - op.box.top);
    return op.valid.size() >= w * h;
  }

  // The pixels, with the invalid ones masked out, stretched over the box.
  void DrawImage(const PageOp& op) {
    if (op.box.right <= op.box.left || op.box.bottom <= op.box.top) return;
    size_t w = op.columns > 0 ? static_cast<size_t>(op.columns) : static_cast<size_t>(op.box.right - op.box.left);
    size_t h = op.px.size() / w;
    if (h == 0 || op.valid.size() < w * h) return;
    std::string rgb(w * h * 3, '\xFF'), alpha;
    bool masked = false;
    for (size_t k = 0; k < w * h; ++k) {
      if (!op.valid[k]) {
        masked = true;
        continue;
      }
      std::uint32_t c = op.px[k];
      rgb[3 * k] = static_cast<char>((c >> 16) & 255);
      rgb[3 * k + 1] = static_cast<char>((c >> 8) & 255);
      rgb[3 * k + 2] = static_cast<char>(c & 255);
    }
    std::string size = " /Width ";
    PutInt(size, static_cast<long long>(w));
    size += " /Height ";
    PutInt(size, static_cast<long long>(h));
    size += " /BitsPerComponent 8";
    int mask = 0;
    if (masked) {
      alpha.resize(w * h);
      for (size_t k = 0; k < w * h; ++k) alpha[k] = op.valid[k] ? '\xFF' : '\0';
      mask = file_.Reserve();
      file_.Stream(mask, " /Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + size, alpha, true);
    }
    std::string d = " /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB" + size;
    if (mask) {
      d += " /SMask ";
      PutInt(d, mask);
      d += " 0 R";
    }
    int object = file_.Reserve();
    file_.Stream(object, d, rgb, true);
    PlaceImage(op.box, AddXObject(object));
  }

  // The valid pixels of box in the colour: a stencil mask.
  void DrawMask(const PageOp& op) {
    size_t w = 0, h = 0;
    if (!Sized(op, w, h)) return;
    size_t pitch = (w + 7) / 8;
    std::string bits(pitch * h, '\0');
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x)
        if (op.valid[y * w + x]) bits[y * pitch + x / 8] = static_cast<char>(bits[y * pitch + x / 8] | (0x80 >> (x % 8)));
    std::string d = " /Type /XObject /Subtype /Image /ImageMask true /Decode [1 0] /BitsPerComponent 1 /Width ";
    PutInt(d, static_cast<long long>(w));
    d += " /Height ";
    PutInt(d, static_cast<long long>(h));
    int object = file_.Reserve();
    file_.Stream(object, d, bits, true);
    SetColor(op.color);
    PlaceImage(op.box, AddXObject(object));
  }

  // Whether the run's ink (the outlines' own boxes, unhinted) lies inside
  // its one clip rectangle, so that the clip changes nothing.
  bool Inside(const TextRun& t) const {
    if (t.clip.size() != 1 || t.escapement != 0) return false;
    // In ems (x from the run's origin): the slant moves a glyph's top
    // right and its bottom left.
    const double em = t.xppem, slant = t.synthItalic ? 0.2 * t.ppem / em : 0;
    double left = 1e300, right = -1e300, high = -1e300, low = 1e300;
    for (size_t i = 0; i < glyphs_.size(); ++i) {
      const PdfGlyph& g = glyphs_[i];
      if (g.font < 0 || g.box[0] > g.box[2]) continue;
      double o = t.origins[i] / em;
      left = std::min(left, o + g.box[0] + slant * g.box[1]);
      right = std::max(right, o + g.box[2] + slant * g.box[3]);
      low = std::min(low, double(g.box[1]));
      high = std::max(high, double(g.box[3]));
    }
    if (left > right) return true;  // no ink
    const RECT& r = t.clip.front();
    double x0 = t.x + em * left, x1 = t.x + em * right + (t.synthBold ? t.boldShift : 0);
    double y0 = t.baseline - t.ppem * high, y1 = t.baseline - t.ppem * low;
    return r.left <= x0 && x1 <= r.right && r.top <= y0 && y1 <= r.bottom;
  }

  void DrawText(const TextRun& t) {
    size_t n = std::min({t.glyphs.size(), t.origins.size(), t.chars.size()});
    if (!t.scalable || n == 0 || t.clip.empty() || t.xppem <= 0 || t.ppem <= 0) return;
    PdfFace* face = fonts_.Face(t.path, t.faceIndex);
    if (!face) return;  // nothing of it can be drawn
    if (t.bytes.size() < n) return;
    PdfSize* size = fonts_.Size(face, t.xppem, t.synthBold ? t.boldShift : 0, t.bytes, t.glyphs);
    glyphs_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (!fonts_.Glyph(face, size, t.glyphs[i], static_cast<unsigned char>(t.bytes[i]), t.chars[i], glyphs_[i]))
        glyphs_[i].font = -1;
    }
    // The glyphs, each at its origin: the font's own advance, corrected
    // where it falls short of the origin by an adjustment (thousandths of
    // the horizontal size, to two decimals; pen follows what the reader
    // will add up, so the roundings never pile up).
    run_.clear();
    run_.reserve(2 * n + 64);
    int font = -1;
    double pen = 0;
    bool open = false;    // a string of glyphs is open
    bool inStep = false;  // the pen stands at the last glyph's origin
    int firstFont = -1;
    const double unit = 1000.0 / t.xppem;
    for (size_t i = 0; i < n; ++i) {
      const PdfGlyph& g = glyphs_[i];
      if (g.font < 0) {
        inStep = false;
        continue;
      }
      if (g.font != font) {
        if (open) run_ += ')';
        open = false;
        if (font >= 0) {
          run_ += "]TJ\n";
          PutFont(run_, g.font, t.ppem);
        } else {
          firstFont = g.font;
        }
        run_ += '[';
        font = g.font;
      }
      // Where the last glyph's whole pixels bring the pen to the origin
      // (the common case) no adjustment can be due.
      bool due = !(i > 0 && inStep && t.origins[i] - t.origins[i - 1] == glyphs_[i - 1].pixels);
      long long adjust = due ? std::llround((pen - t.origins[i] * unit) * 100) : 0;
      inStep = g.pixels >= 0;
      if (adjust != 0) {
        if (open) run_ += ')';
        open = false;
        PutHundredths(run_, adjust);
        pen -= adjust / 100.0;
      }
      if (!open) run_ += '(';
      open = true;
      char c = static_cast<char>(g.code);
      if (c == '(' || c == ')' || c == '\\') {
        run_ += '\\';
        run_ += c;
      } else if (c == '\r' || c == '\n') {
        run_ += c == '\r' ? "\\r" : "\\n";
      } else {
        run_.push_back(c);
      }
      pen += g.width;
    }
    if (font < 0) return;
    if (open) run_ += ')';
    run_ += "]TJ\n";

    bool clip = !Inside(t);
    if (clip) {
      EndText();
      content_ += "q\n";
      PutRects(content_, t.clip);
      content_ += "W n\n";
    }
    SetColor(t.color);
    if (!inText_) {
      content_ += "BT\n";
      inText_ = true;
      lineKind_ = kNoLine;
    }
    // Horizontal size as a scale of the size.
    double scale = 100.0 * t.xppem / t.ppem;
    if (scale != textScale_) {
      PutReal(content_, scale);
      content_ += " Tz\n";
      textScale_ = scale;
    }
    for (int pass = 0; pass < (t.synthBold ? 2 : 1); ++pass) {
      if (firstFont != textFont_ || t.ppem != textSize_) {
        PutFont(content_, firstFont, t.ppem);
        content_ += '\n';
      }
      textSize_ = t.ppem;
      if (t.escapement == 0) {
        // Upright (or slanted): from line to line by whole pixels.
        int kind = t.synthItalic ? kSlanted : kUpright;
        int x = t.x + pass * t.boldShift;
        if (kind == lineKind_) {
          if (x != lineX_ || t.baseline != lineY_) {
            PutInt(content_, x - lineX_);
            content_ += ' ';
            PutInt(content_, lineY_ - t.baseline);
            content_ += " Td\n";
          }
        } else {
          content_ += kind == kSlanted ? "1 0 0.2 -1 " : "1 0 0 -1 ";
          PutInt(content_, x);
          content_ += ' ';
          PutInt(content_, t.baseline);
          content_ += " Tm\n";
          lineKind_ = kind;
        }
        lineX_ = x;
        lineY_ = t.baseline;
      } else {
        // Turned counter-clockwise on the page (y grows down).
        double angle = t.escapement * M_PI / 1800.0, cs = std::cos(angle), sn = std::sin(angle);
        double shear = t.synthItalic ? 0.2 : 0;
        for (double v : {cs, -sn, cs * shear - sn, -sn * shear - cs, t.x + pass * t.boldShift * cs, t.baseline - pass * t.boldShift * sn}) {
          PutReal(content_, v);
          content_ += ' ';
        }
        content_ += "Tm\n";
        lineKind_ = kNoLine;
      }
      content_ += run_;
      textFont_ = font;
    }
    if (clip) {
      EndText();
      content_ += "Q\n";
      color_ = kNoColor;
      textFont_ = -1;  // the text state goes with the clip
      textScale_ = 100;
    }
  }

  // "/F<font> size Tf".
  static void PutFont(std::string& out, int font, int size) {
    out += "/F";
    PutInt(out, font);
    out += ' ';
    PutInt(out, size);
    out += " Tf";
  }

  // Closes the text object the last runs shared.
  void EndText() {
    if (!inText_) return;
    content_ += "ET\n";
    inText_ = false;
  }

  Paper paper_;
  PdfFile file_;
  PdfFonts fonts_;
  int catalog_ = 0, pages_ = 0, fontsObject_ = 0, info_ = 0;
  double scale_ = 0.24, heightPt_ = 792;
  std::string matrix_, mediaBox_;
  std::vector<int> pageObjects_;
  // The page being written.
  std::string content_, xobjects_, patterns_;
  std::vector<std::string> patternKeys_;
  int images_ = 0;
  std::uint32_t color_ = kNoColor;
  // The text object runs share while nothing else is drawn between them:
  // its font, size, horizontal scale, and the line start of the last run.
  enum { kNoLine, kUpright, kSlanted };
  bool inText_ = false;
  int textFont_ = -1, textSize_ = 0;
  double textScale_ = 100;  // per cent
  int lineKind_ = kNoLine, lineX_ = 0, lineY_ = 0;
  // The run being written.
  std::vector<PdfGlyph> glyphs_;
  std::string run_;
};

}  // namespace

std::unique_ptr<Writer> NewPdfWriter() { return std::make_unique<PdfWriter>(); }

}  // namespace print
