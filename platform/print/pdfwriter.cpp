// The PDF driver's output: cairo's PDF surface, text as text in the
// font files' own outlines.
#include <cairo-ft.h>
#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "print/job.h"

namespace print {
namespace {

cairo_status_t WriteToFd(void* closure, const unsigned char* data, unsigned int length) {
  return WriteAll(*static_cast<int*>(closure), data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void AppendUtf8(std::string& out, unsigned long c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

const cairo_user_data_key_t kFaceKey{};

class PdfWriter : public Writer {
 public:
  ~PdfWriter() override {
    if (surface_) cairo_surface_destroy(surface_);
    for (auto& [key, face] : faces_) cairo_font_face_destroy(face);
  }

  bool Begin(int fd, const Paper& paper, const std::string& title, int) override {
    fd_ = fd;
    paper_ = paper;
    double scale = 72.0 / paper.dpi;
    surface_ = cairo_pdf_surface_create_for_stream(WriteToFd, &fd_, paper.width * scale, paper.height * scale);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return false;
    if (!title.empty()) cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
    return true;
  }

  bool Page(const std::vector<PageOp>& ops) override {
    cairo_t* cr = cairo_create(surface_);
    cairo_scale(cr, 72.0 / paper_.dpi, 72.0 / paper_.dpi);
    cairo_translate(cr, paper_.offsetX, paper_.offsetY);
    for (const PageOp& op : ops) Draw(cr, op);
    cairo_show_page(cr);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return ok;
  }

  bool End() override {
    cairo_surface_finish(surface_);
    return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
  }

 private:
  static void SetColor(cairo_t* cr, std::uint32_t c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
  }

  cairo_font_face_t* FaceFor(const TextRun& t) {
    std::string key = t.path + '\0' + std::to_string(t.faceIndex);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(gdi::FontLibrary(), t.path.c_str(), t.faceIndex, &face) != 0) return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_font_face_set_user_data(cf, &kFaceKey, face, [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
    faces_[key] = cf;
    return cf;
  }

  // Whether the run's ink lies inside its one clip rectangle (device
  // space, the font already set on cr).
  static bool Inside(cairo_t* cr, const TextRun& t) {
    if (t.clip.size() != 1 || t.origins.empty() || t.escapement != 0) return false;
    std::vector<cairo_glyph_t> at;
    at.reserve(t.glyphs.size());
    for (size_t i = 0; i < t.glyphs.size(); ++i)
      at.push_back(cairo_glyph_t{t.glyphs[i], double(t.x + t.origins[i]), double(t.baseline)});
    cairo_text_extents_t e{};
    cairo_glyph_extents(cr, at.data(), static_cast<int>(at.size()), &e);
    const RECT& r = t.clip.front();
    // The outlines' own extents (hinting is off): ink inside the
    // rectangle looks the same clipped or not.
    double left = t.x + e.x_bearing, top = t.baseline + e.y_bearing;
    double right = left + e.width + (t.synthBold ? 1 : 0), bottom = top + e.height;
    if (e.width <= 0 || e.height <= 0) left = right = double(r.left), top = bottom = double(r.top);
    return r.left <= left && right <= r.right && r.top <= top && bottom <= r.bottom;
  }

  void Draw(cairo_t* cr, const PageOp& op) {
    switch (op.type) {
      case PageOp::Fill:
        for (const RECT& r : op.rects) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        SetColor(cr, op.color);
        cairo_fill(cr);
        break;
      case PageOp::Pattern: {
        // A repeating 8 x 8 tile in device pixels, undrawn pixels clear.
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(tile));
        int stride = cairo_image_surface_get_stride(tile) / 4;
        for (int i = 0; i < 64; ++i) {
          data[(i / 8) * stride + i % 8] = ((op.drawn >> i) & 1) ? (0xFF000000u | op.pattern[static_cast<size_t>(i)]) : 0;
        }
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, -op.org.x, -op.org.y);
        cairo_pattern_set_matrix(p, &m);
        for (const RECT& r : op.rects) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        cairo_surface_destroy(tile);
        break;
      }
      case PageOp::Image: {
        int w = op.box.right - op.box.left, h = op.box.bottom - op.box.top;
        if (w <= 0 || h <= 0) break;
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(img));
        int stride = cairo_image_surface_get_stride(img) / 4;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            size_t k = static_cast<size_t>(y) * w + x;
            data[y * stride + x] = op.valid[k] ? (0xFF000000u | op.px[k]) : 0;
          }
        }
        cairo_surface_mark_dirty(img);
        cairo_set_source_surface(cr, img, op.box.left, op.box.top);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_surface_destroy(img);
        break;
      }
      case PageOp::Text: {
        const TextRun& t = op.text;
        cairo_font_face_t* face = t.scalable ? FaceFor(t) : nullptr;
        if (!face) break;
        cairo_save(cr);
        cairo_set_font_face(cr, face);
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.xppem, 0, t.synthItalic ? -0.2 * t.ppem : 0, t.ppem, 0, 0);
        cairo_set_font_matrix(cr, &m);
        cairo_font_options_t* fo = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(cr, fo);
        cairo_font_options_destroy(fo);
        // A clip the run's ink lies inside clips nothing: left out, it
        // spares the page's stream a clip path a run.
        if (!Inside(cr, t)) {
          for (const RECT& r : t.clip) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
          cairo_clip(cr);
        }
        cairo_translate(cr, t.x, t.baseline);
        cairo_rotate(cr, -t.escapement * M_PI / 1800.0);
        SetColor(cr, t.color);
        std::string utf8;
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        for (size_t i = 0; i < t.bytes.size(); ++i) {
          size_t before = utf8.size();
          AppendUtf8(utf8, t.chars[i]);
          glyphs.push_back(cairo_glyph_t{t.glyphs[i], static_cast<double>(t.origins[i]), 0.0});
          clusters.push_back(cairo_text_cluster_t{static_cast<int>(utf8.size() - before), 1});
        }
        for (int pass = 0; pass < (t.synthBold ? 2 : 1); ++pass) {
          if (pass == 1) {
            for (auto& g : glyphs) g.x += 1;
          }
          cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                                 static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                                 static_cast<cairo_text_cluster_flags_t>(0));
        }
        cairo_restore(cr);
        break;
      }
      case PageOp::Mask: {
        int w = op.box.right - op.box.left, h = op.box.bottom - op.box.top;
        if (w <= 0 || h <= 0) break;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        unsigned char* data = cairo_image_surface_get_data(mask);
        int stride = cairo_image_surface_get_stride(mask);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            data[y * stride + x] = op.valid[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] ? 255 : 0;
        cairo_surface_mark_dirty(mask);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(mask);
        cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, -op.box.left, -op.box.top);
        cairo_pattern_set_matrix(p, &m);
        SetColor(cr, op.color);
        cairo_mask(cr, p);
        cairo_pattern_destroy(p);
        cairo_surface_destroy(mask);
        break;
      }
      case PageOp::Raw:
        break;  // PostScript has no place in a PDF
    }
  }

  int fd_ = -1;
  Paper paper_;
  cairo_surface_t* surface_ = nullptr;
  std::map<std::string, cairo_font_face_t*> faces_;
};

}  // namespace

std::unique_ptr<Writer> NewPdfWriter() { return std::make_unique<PdfWriter>(); }

}  // namespace print
