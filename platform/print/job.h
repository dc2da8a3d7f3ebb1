// A printer DC's job: the page being drawn as a list of operations, and
// the writers that turn pages into a file.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gdi/fontface.h"
#include "gdi/gdi_internal.h"

namespace print {

using gdi::Rects;

struct TextRun {
  std::string path;  // font file and face
  int faceIndex = 0;
  int ppem = 0;
  int xppem = 0;
  bool synthBold = false;
  int boldShift = 1;  // the second strike's offset, device pixels
  bool synthItalic = false;
  bool scalable = true;
  int x = 0;
  int baseline = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  std::vector<int> origins;
  std::vector<unsigned> glyphs;      // glyph index of each byte
  std::vector<unsigned long> chars;  // the character each byte stands for
  std::string bytes;
  std::uint32_t color = 0;
  Rects clip;
};

struct PageOp {
  // Mask: the pixels of box whose valid byte is set take color (the
  // glyphs of a bitmap face, at device pixels).
  enum Type { Fill, Image, Text, Raw, Pattern, Mask } type = Fill;
  Rects rects;
  std::uint32_t color = 0;
  RECT box{};
  // Image: pixels a row of px (0: box's width); its rows fill box.
  int columns = 0;
  std::vector<std::uint32_t> px;
  std::vector<std::uint8_t> valid;
  TextRun text;
  std::string raw;
  // Pattern: rects, the 8 x 8 pixels (drawn bits set where they paint),
  // aligned so that pattern pixel (0, 0) falls on device pixel org.
  std::array<std::uint32_t, 64> pattern{};
  std::uint64_t drawn = 0;
  POINT org{0, 0};

  // Back to a fresh operation's values (every field above), keeping the
  // blocks of its lists for the next one (but not a picture's worth).
  void Clear();
};

// Paper and printable area, in device pixels.
struct Paper {
  int dpi = 300;
  int width = 2550;
  int height = 3300;
  int offsetX = 0;
  int offsetY = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual bool Begin(int fd, const Paper& paper, const std::string& title, int copies) = 0;
  // The page's operations. A writer may take them, leaving in ops those
  // of a page it wrote before (or none); what ops holds afterwards is the
  // caller's, to clear or to use again.
  virtual bool Page(std::vector<PageOp>& ops) = 0;
  virtual bool End() = 0;
  // The copies a driver makes, set during the job.
  virtual void SetCopies(int copies) { (void)copies; }
};

enum class Kind { PostScript, Pdf, Recording };

// The driver a WIN.INI name ("VLMPS", "vlmps.drv") stands for.
bool KindOf(const char* driver, Kind& kind);

struct Bin {
  int number;
  const char* name;
};
// The paper bins the driver has.
std::span<const Bin> BinsOf(Kind kind);

// What a printer's set-up holds, as DEVMODE codes.
struct Settings {
  int orientation = 1;  // DMORIENT_
  int paperSize = 1;    // DMPAPER_
  int copies = 1;
  int source = 1;  // bin
};

// The settings of a device on a port: its defaults (A4 when the device name
// says so), then what the profile section "Device,Port" of WIN.INI
// (profile NULL) or of that private file holds, where the values are ones
// the driver has.
Settings ReadSettings(Kind kind, const std::string& device, const std::string& port, const char* profile);
// Merges the fields a DEVMODE sets; false, with settings unchanged, for a
// record that is not a DEVMODE or a value the driver does not have.
bool MergeDevMode(Kind kind, const void* devMode, Settings& settings);
// Paper and printable area of the settings on the driver's device.
Paper PaperOf(Kind kind, const Settings& settings);
// The device's resolution: 1440 (a twip) for the PostScript and PDF
// drivers, 300 for the recording driver.
int DotsPerInch(Kind kind);

// The spooler's count of jobs, with WM_SPOOLERSTATUS on every change.
void JobQueued();
void JobLeftQueue();

std::unique_ptr<Writer> NewPostScriptWriter();
std::unique_ptr<Writer> NewPdfWriter();

// Writes all of data to fd; false on a short write.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace print
