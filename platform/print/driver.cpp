// The printer drivers: printer DCs and ICs, the job's escapes and the page
// list their drawing fills.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/print.h"
#include "print/hostqueue.h"
#include "print/job.h"
#include "print/writerthread.h"

namespace print {
namespace {

using namespace gdi;

// Turns drawing on a printer DC into the pages of a print job. CreatePrinter attaches a Job to the
// DC; escapes lead it from STARTDOC through NEWFRAME or NEXTBAND to ENDDOC, and the drawing in
// between is collected as a list of page operations. EndPage passes the list to a writer that
// fills a temporary file, and EndDoc renames that file to the output or gives it to the host's
// spooler. Success, abort and failure all finish in Discard. The recording driver takes the same
// path without writer or file and leaves a log.
FilePortHook gFilePortHook = nullptr;
RecordingBandHook gRecordingBandHook = nullptr;

// The numbers are what the profile and the escapes carry, and they are not positions: Manual Feed
// is 4 at index 2.
constexpr Bin kPostScriptBins[] = {{1, "Upper Tray"}, {2, "Lower Tray"}, {4, "Manual Feed"}};
constexpr Bin kPdfBins[] = {{1, "Default"}};

// Describes the printable area, not the sheet: both margins come off. Letter at 1440 dpi is 12240
// - 2 * 360 = 11520 units wide, and 11520 * 254 / 14400 gives 203 mm.
Device DeviceFor(Kind kind, const Paper& p) {
  Device d;
  d.technology = DT_RASPRINTER;
  d.horzRes = p.width - 2 * p.offsetX;
  d.vertRes = p.height - 2 * p.offsetY;
  d.horzSizeMm = static_cast<int>(d.horzRes * 254L / (p.dpi * 10L));
  d.vertSizeMm = static_cast<int>(d.vertRes * 254L / (p.dpi * 10L));
  d.bitsPixel = 24;
  d.planes = 1;
  d.numColors = 32767;
  d.logPixelsX = d.logPixelsY = p.dpi;
  d.rasterCaps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB;
  // Goes with NextBand, which cuts the page into strips for this kind alone.
  if (kind == Kind::Recording) d.rasterCaps |= RC_BANDING;
  d.textCaps = TC_OP_CHARACTER | TC_CP_STROKE | TC_SA_DOUBLE | TC_SA_INTEGER | TC_SA_CONTIN | TC_EA_DOUBLE |
               TC_IA_ABLE | TC_UA_ABLE | TC_SO_ABLE;
  d.printerFaces = true;
  return d;
}

// A file port's job file is hidden beside the output and names it and the
// process writing it: ".<output>.<pid>.vlmprintXXXXXX".
constexpr char kJobFileTag[] = ".vlmprint";
// The characters mkstemp puts in place of the X's; must match the template in OpenTemp.
constexpr std::size_t kJobFileUnique = 6;
// Up to this length the output's name, the process id and the tag fit together in the usual
// 255-byte limit for a file name. Longer outputs get a job file without their name, which
// RemoveStaleJobFiles does not look for.
constexpr std::size_t kLongestNamedOutput = 200;

std::string JobFilePrefix(const std::string& output) { return "." + output + "."; }

// Job files of this output left by a job whose process is gone (killed
// before ENDDOC) are removed; one of a process that still runs, of
// another user, or whose lock a writer holds stays.
void RemoveStaleJobFiles(const std::string& dir, const std::string& output) {
  if (output.empty() || output.size() > kLongestNamedOutput) return;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const std::string prefix = JobFilePrefix(output);
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = entry.substr(prefix.size());
    const std::size_t tag = rest.find(kJobFileTag);
    // What follows the prefix must be one to nine digits, the tag and six characters, and nothing
    // more: "1234.vlmprintAb12Cd" has the tag at 4 and a length of 4 + 9 + 6. Nine digits keep the
    // number within a process id's range.
    if (tag == 0 || tag == std::string::npos || rest.size() != tag + std::strlen(kJobFileTag) + kJobFileUnique ||
        tag > 9 || rest.find_first_not_of("0123456789") != tag)
      continue;
    const long pid = std::strtol(rest.substr(0, tag).c_str(), nullptr, 10);
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone says it is
    // gone; a refusal for lack of permission means it still runs.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    // A symbolic link is refused, and a FIFO cannot make the open wait. The checks that follow are
    // made on the opened file, not on its name.
    const int fd = ::openat(::dirfd(d), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    const bool own = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
    // OpenTemp holds the same lock while a job writes, so getting it here shows that no writer has
    // the file.
    if (own && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(::dirfd(d), entry.c_str(), 0);
    ::close(fd);
  }
  ::closedir(d);
}

// Gives 0 both for a stored zero and for input that is null or too short, so callers must look at
// ok. The copy makes no demand on alignment.
WORD InWord(const void* in, int inSize, bool& ok) {
  ok = in && inSize >= 2;
  if (!ok) return 0;
  WORD w;
  std::memcpy(&w, in, 2);
  return w;
}

// One printer DC's job, in two roles: the DC's extension, which answers escapes, and the sink its
// drawing goes to. A DC can print several documents in turn, so StartDoc and Discard reset what
// belongs to a single one, while copies, bin and the log carry on.
struct Job : DcExtension, VectorSink {
  Kind kind = Kind::PostScript;
  bool infoOnly = false;
  std::string device;
  std::string port;
  Paper paper;
  // True from a successful StartDoc until Discard, and for just that time the job counts among the
  // queued ones.
  bool started = false;
  std::vector<PageOp> page;
  std::vector<PageOp> spare;  // of a page written, to be used again
  ABORTPROC abort = nullptr;
  int copies = 1;
  int bin = 1;
  int lineCap = 0;
  int band = -1;  // the band handed out last, -1 before the first
  std::vector<std::string> log;
  // Null outside a job and for the recording driver; EndPage and EndDoc take its absence as
  // nothing to write, not as an error.
  std::unique_ptr<Writer> writer;
  int fd = -1;
  // While this is set, Discard removes the file, so it is cleared once the file has become the
  // output.
  std::string tempPath;
  std::string finalPath;
  std::string title;
  std::string spooler;  // set when the port is a host queue
  std::string queue;    // empty: the host's default one
  std::string failure;  // why STARTDOC failed

  // Destroyed in mid-job, it leaves neither a temporary file nor a raised job count.
  ~Job() override { Discard(); }

  // No sink is offered before STARTDOC, so nothing is added to a page that belongs to no document.
  VectorSink* Sink() override { return started ? this : nullptr; }

  // An operation of the page, made from one of a page written where
  // there is one: its lists' blocks are used again.
  PageOp& NewOp() {
    if (spare.empty()) return page.emplace_back();
    PageOp& op = page.emplace_back(std::move(spare.back()));
    spare.pop_back();
    // The reused operation still holds the data of an earlier page; whatever Clear missed would
    // turn up on this one.
    op.Clear();
    return op;
  }

  void FillRects(const Rects& rects, std::uint32_t color) override {
    if (kind == Kind::Recording) log.push_back("FILL");
    PageOp& op = NewOp();
    op.type = PageOp::Fill;
    op.rects = rects;
    op.color = color;
  }

  void PatternFill(const Rects& rects, const std::array<std::uint32_t, 64>& pattern, std::uint64_t drawn, int orgX,
                   int orgY) override {
    if (kind == Kind::Recording) log.push_back("FILL");
    PageOp& op = NewOp();
    op.type = PageOp::Pattern;
    op.rects = rects;
    op.pattern = pattern;
    op.drawn = drawn;
    // The pattern is 8 by 8, so only the origin's remainder matters. The mask gives it for
    // negative values too: -3 & 7 is 5.
    op.org = POINT{orgX & 7, orgY & 7};
  }

  void Image(const RECT& box, int columns, const std::vector<std::uint32_t>& px,
             const std::vector<std::uint8_t>& valid) override {
    if (kind == Kind::Recording) log.push_back("IMAGE");
    // A picture drawn in bands of rows (as the bitmap library draws one)
    // is one image on paper: a seam between two images shows in a reader.
    if (!page.empty()) {
      PageOp& last = page.back();
      // No column count means one sample per device unit, so the width of the box stands in for
      // it.
      int lastColumns = last.columns > 0 ? last.columns : last.box.right - last.box.left;
      int thisColumns = columns > 0 ? columns : box.right - box.left;
      // Joined only when the new band starts exactly where the last one ends, with the same sides
      // and column count. Only the page's latest operation is considered, so anything drawn in
      // between keeps its place in the stacking order.
      if (last.type == PageOp::Image && last.box.left == box.left && last.box.right == box.right &&
          last.box.bottom == box.top && lastColumns == thisColumns && last.px.size() == last.valid.size() &&
          px.size() == valid.size()) {
        last.columns = lastColumns;
        last.box.bottom = box.bottom;
        last.px.insert(last.px.end(), px.begin(), px.end());
        last.valid.insert(last.valid.end(), valid.begin(), valid.end());
        return;
      }
    }
    PageOp& op = NewOp();
    op.type = PageOp::Image;
    op.box = box;
    op.columns = columns;
    op.px = px;
    op.valid = valid;
  }

  void Text(RealFont* f, int x, int baseline, const std::vector<int>& origins, const BYTE* s, int n,
            std::uint32_t color, const Rects& clip) override {
    if (!f->face || !FT_IS_SCALABLE(f->face)) {
      GlyphMask(f, x, baseline, origins, s, n, color, clip);
      return;
    }
    if (kind == Kind::Recording)
      log.push_back("TEXT " + std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(n)));
    // The run copies what it needs from the font and keeps no pointer to it, so the page can be
    // written after f has changed, for PDF on another thread.
    PageOp& op = NewOp();
    op.type = PageOp::Text;
    TextRun& t = op.text;
    t.path = f->path;
    t.faceIndex = f->faceIndex;
    t.ppem = f->ppem;
    t.xppem = f->xppem;
    t.synthBold = f->synthBold;
    t.boldShift = f->boldShift;
    t.synthItalic = f->synthItalic;
    t.scalable = f->face && FT_IS_SCALABLE(f->face);
    t.x = x;
    t.baseline = baseline;
    // Tenths of a degree, reduced to less than one full turn.
    t.escapement = f->request.lfEscapement % 3600;
    t.origins = origins;
    t.bytes.assign(reinterpret_cast<const char*>(s), static_cast<size_t>(n));
    t.glyphs.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) t.glyphs[static_cast<size_t>(i)] = f->glyphIndex[s[i]];
    t.chars.resize(static_cast<size_t>(n));
    UnicodesOf(f, s, n, t.chars.data());
    t.color = color;
    t.clip = clip;
  }

  // A bitmap face has no outlines to embed: its glyphs go on paper as a
  // mask of device pixels, the same glyphs at the same places as on the
  // screen (scaled strikes and synthesised bold included), clipped.
  void GlyphMask(RealFont* f, int x, int baseline, const std::vector<int>& origins, const BYTE* s, int n,
                 std::uint32_t color, const Rects& clip) {
    struct Placed {
      const Glyph* g;
      int x, y;  // top-left pixel
    };
    // Two passes: the first places the glyphs and finds the box around them, the second paints
    // their bits into a mask of that size.
    std::vector<Placed> placed;
    // Tenths of a degree to radians: 900 becomes a right angle. The sine is subtracted below
    // because y grows downwards.
    double angle = (f->request.lfEscapement % 3600) * M_PI / 1800.0;
    // Inside out, so that the first glyph's edges replace it through min and max.
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < n; ++i) {
      const Glyph& g = GlyphOf(f, s[i]);
      if (g.width <= 0 || g.rows <= 0) continue;
      double o = origins[static_cast<size_t>(i)];
      // Unrotated text keeps its whole-number origins and skips the trigonometry and its rounding.
      int ox = angle == 0 ? x + origins[static_cast<size_t>(i)] : static_cast<int>(std::lround(x + o * std::cos(angle)));
      int oy = angle == 0 ? baseline : static_cast<int>(std::lround(baseline - o * std::sin(angle)));
      Placed p{&g, ox + g.left, oy - g.top};
      placed.push_back(p);
      box = RECT{std::min<int>(box.left, p.x), std::min<int>(box.top, p.y),
                 std::max<int>(box.right, p.x + g.width + (f->synthBold ? f->boldShift : 0)), std::max<int>(box.bottom, p.y + g.rows)};
    }
    RECT limit = RegionBox(clip);
    box = RECT{std::max(box.left, limit.left), std::max(box.top, limit.top), std::min(box.right, limit.right),
               std::min(box.bottom, limit.bottom)};
    if (placed.empty() || box.left >= box.right || box.top >= box.bottom) return;
    const long w = box.right - box.left, h = box.bottom - box.top;
    // Up to 67,108,864 pixels, with one byte for each in both the clip map and the mask; the limit
    // bounds that memory.
    if (w * h > (1L << 26)) return;  // beyond any page
    // The clip is painted into a map first, so each glyph pixel needs one lookup instead of a
    // search through the rectangles.
    std::vector<std::uint8_t> allowed(static_cast<size_t>(w * h), 0);
    for (const RECT& r : clip) {
      for (int y = std::max(r.top, box.top); y < std::min(r.bottom, box.bottom); ++y)
        for (int xx = std::max(r.left, box.left); xx < std::min(r.right, box.right); ++xx)
          allowed[static_cast<size_t>((y - box.top) * w + (xx - box.left))] = 1;
    }
    PageOp& op = NewOp();
    op.type = PageOp::Mask;
    op.box = box;
    op.color = color;
    op.valid.assign(allowed.size(), 0);
    for (const Placed& p : placed) {
      // Synthesised bold paints the same bits again, shifted right. Overlap does no harm, since a
      // cell is set and not added to.
      for (int pass = 0; pass < (f->synthBold ? 2 : 1); ++pass) {
        for (int row = 0; row < p.g->rows; ++row) {
          const BYTE* bits = p.g->bits.data() + static_cast<std::ptrdiff_t>(row) * p.g->pitch;
          int y = p.y + row;
          if (y < box.top || y >= box.bottom) continue;
          for (int col = 0; col < p.g->width; ++col) {
            int xx = p.x + col + pass * f->boldShift;
            // Rows are packed with the leftmost pixel in the high bit: column 10 is in byte 1
            // under the mask 0x20.
            if (xx < box.left || xx >= box.right || !(bits[col / 8] & (0x80 >> (col % 8)))) continue;
            size_t k = static_cast<size_t>((y - box.top) * w + (xx - box.left));
            op.valid[k] = allowed[k];
          }
        }
      }
    }
    log.push_back("GLYPHS " + f->entry.name + " " + std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(n)));
  }

  // Leaves no partial output behind.
  void Discard() {
    // Lowers the count only if StartDoc raised it; started is cleared below, so a second call does
    // not lower it again.
    if (started) JobLeftQueue();
    // The writer was given fd, so it is released before the descriptor is closed.
    writer.reset();
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    tempPath.clear();
    started = false;
    page.clear();
    spare.clear();
  }

  // On success fd and tempPath belong to the job until EndDoc or Discard deals with them.
  bool OpenTemp(const std::string& dir, const std::string& prefix = "") {
    std::string tmpl = dir + prefix + kJobFileTag + "XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    fd = ::mkstemp(name.data());  // exclusive, mode 0600
    if (fd < 0) {
      failure = "cannot create the job file in " + dir;
      return false;
    }
    tempPath = name.data();
    // Held while the job writes, so that no other job takes it for left.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return true;
  }

  // The port is tried as FILE:, whose name the hook supplies, then as a host queue. Any other name
  // ending in a colon is refused, and the rest is taken as a DOS path. Each refusal leaves its
  // reason in failure.
  bool OpenPort() {
    if (kind == Kind::Recording) return true;
    std::string dos = port;
    // EndDoc decides between spooling and renaming by whether this is empty.
    spooler.clear();
    if (strcasecmp(port.c_str(), "FILE:") == 0) {
      if (!gFilePortHook || !gFilePortHook(dos)) {
        failure = "no file name for FILE:";
        return false;
      }
    } else if (QueueOfPort(port, queue)) {
      // The job is written to a private file and handed to the host's
      // spooler at ENDDOC.
      spooler = FindSpooler();
      if (spooler.empty()) {
        failure = "port " + port + " is a host print queue, and no lp or lpr is installed";
        return false;
      }
      const char* tmp = std::getenv("TMPDIR");
      return OpenTemp(std::string(tmp && *tmp ? tmp : "/tmp") + "/");
    } else if (!port.empty() && port.back() == ':') {
      failure = "port " + port + " is neither a file nor a print queue";
      return false;
    }
    if (DosToHost(dos, finalPath) != DOS_OK) {
      failure = "port " + dos + " is not a file name";
      return false;
    }
    // The job file goes in the output's own directory, because rename works only within one file
    // system; the output then appears in one step, complete.
    const std::string dir = finalPath.substr(0, finalPath.find_last_of('/') + 1);
    const std::string output = finalPath.substr(dir.size());
    if (output.empty() || output.size() > kLongestNamedOutput) return OpenTemp(dir);
    RemoveStaleJobFiles(dir, output);
    return OpenTemp(dir, JobFilePrefix(output) + std::to_string(::getpid()));
  }

  bool StartDoc(const void* in, int inSize) {
    if (started) return false;
    failure.clear();
    title.clear();
    // The title need not end in a zero: it stops at the first one or at inSize.
    if (in && inSize > 0) title.assign(static_cast<const char*>(in), strnlen(static_cast<const char*>(in), static_cast<size_t>(inSize)));
    log.push_back("STARTDOC " + title);
    if (infoOnly) {
      failure = "an information context prints nothing";
      return false;
    }
    if (!OpenPort()) return false;
    if (kind != Kind::Recording) {
      // The PDF writer's pages (fonts, deflate, the file) are written
      // while the next page is drawn.
      writer = kind == Kind::PostScript ? NewPostScriptWriter() : WriteOnThread(NewPdfWriter());
      if (!writer->Begin(fd, paper, title, copies)) {
        failure = "cannot write the job file";
        Discard();
        return false;
      }
    }
    // Set only after everything has succeeded, so a Discard on the way here does not lower a count
    // that was never raised.
    started = true;
    band = -1;
    JobQueued();
    return true;
  }

  // Gives 1 for a page written, otherwise an SP_ code. An abort or a failed write ends the whole
  // job and not just the page, so later pages get SP_ERROR.
  int EndPage(HDC hdc) {
    if (!started) return SP_ERROR;
    log.push_back("NEWFRAME");
    // A zero from the program's abort procedure cancels the job, and is asked for before the page
    // is written.
    if (abort && !abort(hdc, 0)) {
      log.push_back("ABORTED");
      Discard();
      return SP_APPABORT;
    }
    bool ok = !writer || writer->Page(page);
    // The used operations become the spares NewOp draws on, and the spares left from before are
    // dropped. Swapping keeps the storage of both lists.
    spare.swap(page);
    page.clear();
    band = -1;
    if (!ok) {
      Discard();
      return SP_OUTOFDISK;
    }
    return 1;
  }

  // The order matters: the writer finishes, the file is closed, and only then is it spooled or
  // renamed, so an incomplete file is never passed on.
  int EndDoc() {
    log.push_back("ENDDOC");
    if (!started) return SP_ERROR;
    bool ok = true;
    if (writer) ok = writer->End();
    writer.reset();
    // Closing can report a write that failed late, so its result counts as well.
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    fd = -1;
    if (!spooler.empty()) {
      // The spooler has its copy once it returns; ours goes in Discard.
      if (ok && !SpoolFile(spooler, queue, title, tempPath)) ok = false;
    } else {
      if (ok && !tempPath.empty() && ::rename(tempPath.c_str(), finalPath.c_str()) != 0) ok = false;
      // With the name cleared Discard has nothing to remove; after a failure it still deletes the
      // job file.
      if (ok) tempPath.clear();
    }
    Discard();
    return ok ? 1 : SP_ERROR;
  }

  // Bands: one for the whole page unless the device bands, then four
  // strips; an empty rectangle ends the page.
  int NextBand(HDC hdc, void* out) {
    // Each call hands out the next strip. The one after the last gives an empty rectangle and ends
    // the page, and EndPage puts band back to -1 for the next page.
    if (!started || !out) return SP_ERROR;
    Dc* dc = DcGet(hdc);
    int bands = kind == Kind::Recording ? 4 : 1;
    ++band;
    RECT r{0, 0, 0, 0};
    if (band < bands) {
      int h = dc->device.vertRes;
      // Both edges come from the same formula, so strips meet without gap or overlap: a height of
      // 3150 is cut at 787, 1575 and 2362.
      r = RECT{0, h * band / bands, dc->device.horzRes, h * (band + 1) / bands};
    }
    std::memcpy(out, &r, sizeof r);
    log.push_back("NEXTBAND " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                  std::to_string(r.right) + "," + std::to_string(r.bottom));
    if (band >= bands) return EndPage(hdc);
    return 1;
  }

  const Bin* Bins(int& count) const {
    std::span<const Bin> bins = BinsOf(kind);
    count = static_cast<int>(bins.size());
    return bins.data();
  }

  // Kept by hand beside the switch in Escape: an escape added there must be listed here too, or
  // QUERYESCSUPPORT denies it.
  bool Supports(int escape) const {
    switch (escape) {
      case NEWFRAME: case ABORTDOC: case NEXTBAND: case FLUSHOUTPUT: case QUERYESCSUPPORT:
      case SETABORTPROC: case STARTDOC: case ENDDOC: case GETPHYSPAGESIZE: case GETPRINTINGOFFSET:
      case GETTECHNOLOGY: case SETLINECAP: case GETSETPAPERBINS: case ENUMPAPERBINS:
      case ENABLERELATIVEWIDTHS: case ENABLEPAIRKERNING:
        return true;
      case SETCOPYCOUNT: case PASSTHROUGH:
        return kind != Kind::Pdf;
      case BANDINFO:
        return kind == Kind::Recording;
      default:
        return false;
    }
  }

  // The return value says whether the job dealt with the escape; the answer itself is in result,
  // and is not set when this returns false.
  bool Escape(Dc* dc, int escape, int inSize, const void* in, void* out, int& result) override {
    HDC hdc = dc->handle;
    bool ok = false;
    switch (escape) {
      case QUERYESCSUPPORT: {
        int asked = static_cast<std::int16_t>(InWord(in, inSize, ok));
        result = ok && Supports(asked) ? 1 : 0;
        return true;
      }
      case STARTDOC:
        result = StartDoc(in, inSize) ? 1 : SP_ERROR;
        return true;
      case NEWFRAME:
        result = EndPage(hdc);
        return true;
      case NEXTBAND:
        result = NextBand(hdc, out);
        return true;
      case ENDDOC:
        result = EndDoc();
        return true;
      case ABORTDOC:
        log.push_back("ABORTDOC");
        Discard();
        result = 1;
        return true;
      case FLUSHOUTPUT:
        // The marks so far stay on the page until NEWFRAME: several small
        // pages are placed on one sheet this way.
        log.push_back("FLUSHOUTPUT");
        result = 1;
        return true;
      case SETABORTPROC:
        // The pointer is the procedure itself, not data to read, and SetAbortProc sends it with
        // size 0. Null takes the procedure away.
        abort = reinterpret_cast<ABORTPROC>(const_cast<void*>(in));
        result = 1;
        return true;
      case GETPHYSPAGESIZE:
      case GETPRINTINGOFFSET: {
        if (!out) {
          result = SP_ERROR;
          return true;
        }
        // The page size covers the whole sheet, unlike the DC's resolution: portrait Letter at
        // 1440 dpi answers 12240 by 15840, with an offset of 360 on both axes.
        POINT p = escape == GETPHYSPAGESIZE ? POINT{paper.width, paper.height} : POINT{paper.offsetX, paper.offsetY};
        std::memcpy(out, &p, sizeof p);
        result = 1;
        return true;
      }
      case SETCOPYCOUNT: {
        // Unhandled rather than failed, in line with Supports.
        if (kind == Kind::Pdf) return false;
        int n = static_cast<std::int16_t>(InWord(in, inSize, ok));
        if (!ok) {
          result = SP_ERROR;
          return true;
        }
        // Anything below 1 becomes 1 and anything above 999 becomes 999; out reports the count in
        // use.
        copies = n < 1 ? 1 : n > 999 ? 999 : n;
        // Set after STARTDOC as well: the file's copy count is written at
        // ENDDOC.
        if (writer) writer->SetCopies(copies);
        if (out) {
          WORD w = static_cast<WORD>(copies);
          std::memcpy(out, &w, 2);
        }
        log.push_back("SETCOPYCOUNT " + std::to_string(copies));
        result = 1;
        return true;
      }
      case PASSTHROUGH: {
        if (kind == Kind::Pdf) return false;
        WORD n = InWord(in, inSize, ok);
        // The leading word states how many bytes follow, and they must lie within the input after
        // those two.
        if (!ok || !started || n > inSize - 2) {
          result = SP_ERROR;
          return true;
        }
        PageOp& op = NewOp();
        op.type = PageOp::Raw;
        op.raw.assign(static_cast<const char*>(in) + 2, n);
        log.push_back("PASSTHROUGH " + std::to_string(n));
        result = n;
        return true;
      }
      case GETTECHNOLOGY: {
        const char* t = kind == Kind::PostScript ? "PostScript" : kind == Kind::Pdf ? "PDF" : "Recording";
        // Copied with its zero, so out needs 11 bytes for the longest name.
        if (out) std::memcpy(out, t, std::strlen(t) + 1);
        result = 1;
        return true;
      }
      case SETLINECAP: {
        int cap = static_cast<std::int16_t>(InWord(in, inSize, ok));
        // The previous cap is reported before the new one is taken, even when no new one was
        // given.
        if (out) {
          WORD w = static_cast<WORD>(lineCap);
          std::memcpy(out, &w, 2);
        }
        if (ok) lineCap = cap;
        result = ok ? 1 : SP_ERROR;
        return true;
      }
      case BANDINFO: {
        if (kind != Kind::Recording) return false;
        // Without a hook each band takes both text and graphics over the whole printable area.
        BANDINFOSTRUCT b{TRUE, TRUE, RECT{0, 0, dc->device.horzRes, dc->device.vertRes}};
        if (gRecordingBandHook) {
          BANDINFOSTRUCT asked{};
          if (in && inSize >= static_cast<int>(sizeof asked)) std::memcpy(&asked, in, sizeof asked);
          // The hook sees -1 as the band before the first NEXTBAND, and may change the answer or
          // leave the escape unhandled.
          if (!gRecordingBandHook(band, asked, b)) {
            log.push_back("BANDINFO unknown");
            return false;
          }
        }
        if (out) std::memcpy(out, &b, sizeof b);
        log.push_back(std::string("BANDINFO") + (b.fText ? " text" : "") + (b.fGraphics ? " graphics" : ""));
        result = 1;
        return true;
      }
      case GETSETPAPERBINS: {
        int count;
        const Bin* bins = Bins(count);
        if (in && inSize >= static_cast<int>(sizeof(PAPERBININFO))) {
          PAPERBININFO set;
          std::memcpy(&set, in, sizeof set);
          // A request to set has the high bit on top of the bin's number: 0x8002 asks for bin 2.
          // Without that bit the result is negative, matches no bin and leaves the choice as it
          // was.
          int wanted = static_cast<WORD>(set.binNumber) - 0x8000;
          for (int k = 0; k < count; ++k) {
            if (bins[k].number == wanted) bin = wanted;
          }
          log.push_back("SETBIN " + std::to_string(bin));
        }
        if (out) {
          PAPERBININFO info{static_cast<std::int16_t>(bin), static_cast<std::int16_t>(count), {0, 0, 0, 0}};
          std::memcpy(out, &info, sizeof info);
        }
        result = 1;
        return true;
      }
      case ENUMPAPERBINS: {
        int room = static_cast<std::int16_t>(InWord(in, inSize, ok));
        int count;
        const Bin* bins = Bins(count);
        if (!ok || !out || room < 0) {
          result = SP_ERROR;
          return true;
        }
        // Never more entries than the caller has room for.
        int n = room < count ? room : count;
        BYTE* o = static_cast<BYTE*>(out);
        for (int k = 0; k < n; ++k) {
          WORD w = static_cast<WORD>(bins[k].number);
          std::memcpy(o + 2 * k, &w, 2);
        }
        // The names start after room numbers, not after the n written: with room for 5 and three
        // bins, numbers fill bytes 0 to 5 and names begin at byte 10.
        for (int k = 0; k < n; ++k) {
          char name[kBinNameSize] = {};
          std::strncpy(name, bins[k].name, kBinNameSize - 1);
          std::memcpy(o + 2 * room + kBinNameSize * k, name, kBinNameSize);
        }
        result = 1;
        return true;
      }
      case ENABLERELATIVEWIDTHS:
        result = 1;
        return true;
      case ENABLEPAIRKERNING:
        return false;  // every DC's own answer
      default:
        result = 0;
        return true;
    }
  }
};

// Gives 0 for an unknown driver or a DEVMODE that MergeDevMode refuses. The profile's settings
// come first and initData goes over them; the device record and the job's paper are made from the
// same result, so escapes and drawing agree on the geometry.
HDC CreatePrinter(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData, bool infoOnly) {
  Kind kind;
  if (!KindOf(driver, kind)) return 0;
  std::string dev = device ? device : "";
  std::string prt = port ? port : "";
  Settings settings = ReadSettings(kind, dev, prt, nullptr);
  if (initData && !MergeDevMode(kind, initData, settings)) return 0;
  Paper paper = PaperOf(kind, settings);
  // An information context measures exactly as the printer prints: the
  // same device record.
  Dc* dc = DcNew(infoOnly ? DcKind::Info : DcKind::Printer, DeviceFor(kind, paper));
  if (!dc) return 0;
  // An information context answers the escapes that ask (technology,
  // bins, paper) as its printer does; it starts no job.
  auto* job = new Job;
  job->kind = kind;
  job->infoOnly = infoOnly;
  job->device = dev;
  job->port = prt;
  job->paper = paper;
  // The PDF driver makes no copies itself (SETCOPYCOUNT is not there).
  if (kind != Kind::Pdf) job->copies = settings.copies;
  job->bin = settings.source;
  // PrintStartDocFailure and PrintRecordedLog cast this back to a Job, so a printer DC must carry
  // no other extension.
  dc->ext = job;
  return dc->handle;
}

// The constructor runs during static initialisation, which puts the factory in place without a
// call from elsewhere.
struct Registration {
  Registration() { SetPrinterDCFactory(CreatePrinter); }
} gRegistration;

}  // namespace

bool KindOf(const char* driver, Kind& kind) {
  if (!driver) return false;
  std::string d = driver;
  // The suffix goes only when a name stands before it. On failure kind is left unset.
  if (d.size() > 4 && strcasecmp(d.c_str() + d.size() - 4, ".DRV") == 0) d.resize(d.size() - 4);
  if (strcasecmp(d.c_str(), kPostScriptDriver) == 0) kind = Kind::PostScript;
  else if (strcasecmp(d.c_str(), kPdfDriver) == 0) kind = Kind::Pdf;
  else if (strcasecmp(d.c_str(), kRecordingDriver) == 0) kind = Kind::Recording;
  else return false;
  return true;
}

std::span<const Bin> BinsOf(Kind kind) {
  if (kind == Kind::Pdf) return kPdfBins;
  // The recording driver shares the PostScript bins.
  return kPostScriptBins;
}

// NewOp hands out used operations, so a field added to PageOp has to be reset here as well.
void PageOp::Clear() {
  constexpr size_t kKeptBytes = 64 * 1024;
  auto empty = [](auto& list) {
    using Item = typename std::decay_t<decltype(list)>::value_type;
    // Measured by capacity, not by length: a list that once held a large picture gives its memory
    // back, while smaller blocks stay for reuse.
    if (list.capacity() * sizeof(Item) > kKeptBytes) {
      list = {};
    } else {
      list.clear();
    }
  };
  type = Fill;
  empty(rects);
  color = 0;
  box = RECT{};
  columns = 0;
  empty(px);
  empty(valid);
  TextRun& t = text;
  t.path.clear();
  t.faceIndex = t.ppem = t.xppem = 0;
  t.synthBold = t.synthItalic = false;
  t.boldShift = 1;
  t.scalable = true;
  t.x = t.baseline = t.escapement = 0;
  empty(t.origins);
  empty(t.glyphs);
  empty(t.chars);
  empty(t.bytes);
  t.color = 0;
  empty(t.clip);
  empty(raw);
  pattern.fill(0);
  drawn = 0;
  org = POINT{0, 0};
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  // A write may take only part of the data, so the loop goes on from where it stopped; a size of 0
  // succeeds at once.
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace print

int SetAbortProc(HDC hdc, ABORTPROC proc) {
  return Escape(hdc, SETABORTPROC, 0, reinterpret_cast<const void*>(proc), nullptr);
}

void PrintSetFilePortHook(FilePortHook hook) { print::gFilePortHook = hook; }
void PrintSetRecordingBandHook(RecordingBandHook hook) { print::gRecordingBandHook = hook; }

std::string PrintStartDocFailure(HDC hdc) {
  gdi::Dc* dc = gdi::DcGet(hdc);
  // Only a printer DC's extension is cast to a Job; every other DC, information contexts included,
  // gets an empty text.
  if (!dc || dc->kind != gdi::DcKind::Printer || !dc->ext) return {};
  return static_cast<print::Job*>(dc->ext)->failure;
}

std::vector<std::string> PrintRecordedLog(HDC hdc) {
  gdi::Dc* dc = gdi::DcGet(hdc);
  if (!dc || dc->kind != gdi::DcKind::Printer || !dc->ext) return {};
  // Returned as a copy, so it stays valid after the DC is gone.
  return static_cast<print::Job*>(dc->ext)->log;
}
