// Printing: the drivers' escapes and banding, PostScript and PDF output
// read back (pdftotext), host queues (a stand-in lp), device modes and
// their dialog, and the spooler's notices.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/gdisurface.h"
#include "platform/print.h"
#include "print/job.h"
#include "print/writerthread.h"
#include "../../gdi/tests/win_ini_root.h"

namespace {

int Esc(HDC dc, int escape, WORD value, void* out = nullptr) {
  return Escape(dc, escape, sizeof value, &value, out);
}

// Runs a program with an argument vector; its standard output.
std::string RunProgram(const std::vector<std::string>& argv, int& status) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFd[1], 1);
    close(pipeFd[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipeFd[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(pipeFd[0]);
  waitpid(pid, &status, 0);
  return out;
}

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vpXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Dos(const std::string& name) {
    std::string dos;
    EXPECT_EQ(HostToDos(dir_ + "/" + name, dos), DOS_OK);
    return dos;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t Files() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  std::string dir_;
};

TEST(PrinterEscapes, RecordingPrinterBandsAndAnswersEveryEscape) {
  HDC dc = CreateDC(kRecordingDriver, "Test Printer", "LPT1:", nullptr);
  ASSERT_NE(dc, 0);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING);
  for (int e : {NEWFRAME, NEXTBAND, STARTDOC, ENDDOC, ABORTDOC, GETSETPAPERBINS, ENUMPAPERBINS, ENABLEPAIRKERNING,
                BANDINFO, PASSTHROUGH, SETCOPYCOUNT, GETPHYSPAGESIZE, GETPRINTINGOFFSET}) {
    EXPECT_EQ(Esc(dc, QUERYESCSUPPORT, static_cast<WORD>(e)), 1) << e;
  }
  EXPECT_EQ(Esc(dc, QUERYESCSUPPORT, 30), 0);  // no meaning here
  EXPECT_EQ(Esc(dc, ENABLEPAIRKERNING, 1), 0);  // the previous state
  EXPECT_EQ(Esc(dc, ENABLEPAIRKERNING, 0), 1);

  POINT size{}, offset{};
  EXPECT_GT(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 0);
  EXPECT_GT(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
  EXPECT_EQ(size.x, GetDeviceCaps(dc, HORZRES) + 2 * offset.x);
  EXPECT_EQ(size.y, GetDeviceCaps(dc, VERTRES) + 2 * offset.y);

  // Paper bins: get, set (bin + 0x8000), enumerate.
  PAPERBININFO bins{};
  EXPECT_EQ(Escape(dc, GETSETPAPERBINS, 0, nullptr, &bins), 1);
  EXPECT_EQ(bins.binNumber, 1);
  EXPECT_EQ(bins.numOfBins, 3);
  PAPERBININFO set{static_cast<std::int16_t>(0x8000 + 2), 0, {0, 0, 0, 0}};
  Escape(dc, GETSETPAPERBINS, sizeof set, &set, &bins);
  EXPECT_EQ(bins.binNumber, 2);
  BYTE list[2 * 3 + kBinNameSize * 3] = {};
  EXPECT_EQ(Esc(dc, ENUMPAPERBINS, 3, list), 1);
  WORD third;
  std::memcpy(&third, list + 4, 2);
  EXPECT_EQ(third, 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(list + 6 + kBinNameSize), "Lower Tray");

  WORD copies = 0;
  EXPECT_EQ(Esc(dc, SETCOPYCOUNT, 3, &copies), 1);  // the driver makes the copies
  EXPECT_EQ(copies, 3);

  const char job[] = "C:\\DOCS\\LETTER.DOC";
  EXPECT_GT(Escape(dc, STARTDOC, sizeof job, job, nullptr), 0);
  // The band loop: four strips, then an empty rectangle ends the page.
  std::vector<RECT> bands;
  for (int k = 0; k < 10; ++k) {
    RECT r{};
    ASSERT_GT(Escape(dc, NEXTBAND, 0, nullptr, &r), 0);
    if (r.left == r.right || r.top == r.bottom) break;
    BANDINFOSTRUCT info{};
    EXPECT_EQ(Escape(dc, BANDINFO, sizeof info, &info, &info), 1);
    bands.push_back(r);
  }
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_EQ(bands.front().top, 0);
  EXPECT_EQ(bands.back().bottom, GetDeviceCaps(dc, VERTRES));
  for (size_t k = 1; k < bands.size(); ++k) EXPECT_EQ(bands[k].top, bands[k - 1].bottom);
  EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  EXPECT_LT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);  // no job any more

  std::vector<std::string> log = PrintRecordedLog(dc);
  auto start = std::find(log.begin(), log.end(), "STARTDOC C:\\DOCS\\LETTER.DOC");
  ASSERT_NE(start, log.end());
  std::vector<std::string> recorded(start, log.end());
  int h = GetDeviceCaps(dc, VERTRES), w = GetDeviceCaps(dc, HORZRES);
  std::vector<std::string> want{"STARTDOC C:\\DOCS\\LETTER.DOC"};
  for (int k = 0; k < 4; ++k) {
    want.push_back("NEXTBAND 0," + std::to_string(h * k / 4) + "," + std::to_string(w) + "," +
                   std::to_string(h * (k + 1) / 4));
    want.push_back("BANDINFO text graphics");
  }
  want.insert(want.end(), {"NEXTBAND 0,0,0,0", "NEWFRAME", "ENDDOC"});
  EXPECT_EQ(recorded, want);
  DeleteDC(dc);
}

BOOL Refuse(HDC, int) { return FALSE; }

TEST_F(Printing, StartDocFailureAbortAndCancelLeaveNoOutput) {
  HDC bad = CreateDC(kPostScriptDriver, "PostScript Printer", Dos("nodir/out.ps").c_str(), nullptr);
  ASSERT_NE(bad, 0);
  EXPECT_EQ(Escape(bad, STARTDOC, 4, "Job", nullptr), SP_ERROR);
  DeleteDC(bad);
  {
    // A device port with no host spooler installed.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::filesystem::create_directory(dir_ + "/nobin");
    setenv("PATH", (dir_ + "/nobin").c_str(), 1);
    HDC device = CreateDC(kPostScriptDriver, "PostScript Printer", "LPT1:", nullptr);
    EXPECT_EQ(Escape(device, STARTDOC, 4, "Job", nullptr), SP_ERROR);  // no host queue
    EXPECT_NE(PrintStartDocFailure(device).find("no lp or lpr"), std::string::npos);
    DeleteDC(device);
    setenv("PATH", path.c_str(), 1);
    std::filesystem::remove(dir_ + "/nobin");
  }

  // FILE: asks the program; no answer, no job.
  HDC file = CreateDC(kPdfDriver, "Printer", "FILE:", nullptr);
  PrintSetFilePortHook(nullptr);
  EXPECT_EQ(Escape(file, STARTDOC, 4, "Job", nullptr), SP_ERROR);
  static std::string asked;
  asked = Dos("asked.pdf");
  PrintSetFilePortHook([](std::string& name) {
    name = asked;
    return true;
  });
  ASSERT_GT(Escape(file, STARTDOC, 4, "Job", nullptr), 0);
  EXPECT_GT(Escape(file, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(file, ENDDOC, 0, nullptr, nullptr), 0);
  PrintSetFilePortHook(nullptr);
  DeleteDC(file);
  EXPECT_EQ(Read("asked.pdf").rfind("%PDF-", 0), 0u);
  std::filesystem::remove(dir_ + "/asked.pdf");

  for (const char* driver : {kPostScriptDriver, kPdfDriver}) {
    HDC dc = CreateDC(driver, "Printer", Dos("out.prn").c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Job", nullptr), 0);
    Rectangle(dc, 10, 10, 300, 300);
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(dc, ABORTDOC, 0, nullptr, nullptr), 0);
    EXPECT_EQ(Files(), 0u) << driver;
    // An abort procedure that says stop ends the job at the page.
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Job", nullptr), 0);
    SetAbortProc(dc, Refuse);
    EXPECT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), SP_APPABORT);
    EXPECT_EQ(Files(), 0u) << driver;
    DeleteDC(dc);
  }
}

// A job whose process was killed before ENDDOC leaves its hidden job file
// beside the output; the next job to that output removes it, and never
// the job file of a job still being written.
TEST_F(Printing, TheNextJobToAnOutputRemovesTheJobFileAKilledJobLeft) {
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::string output = Dos("out.pdf");
  for (const char* other : {"out.pdf", "other.pdf"}) {
    SCOPED_TRACE(other);
    pid_t child = fork();
    if (child == 0) {
      HDC dc = CreateDC(kPdfDriver, "Printer", output.c_str(), nullptr);
      if (!dc || Escape(dc, STARTDOC, 4, "Job", nullptr) <= 0) _exit(1);
      Rectangle(dc, 10, 10, 300, 300);
      Escape(dc, NEWFRAME, 0, nullptr, nullptr);
      kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left = names();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".out.pdf.", 0), 0u) << left[0];
    // A job of this process to the output (or to another one) writes
    // beside it.
    HDC dc = CreateDC(kPdfDriver, "Printer", Dos(other).c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Job", nullptr), 0);
    const bool same = std::string(other) == "out.pdf";
    EXPECT_EQ(names().size(), same ? 1u : 2u) << "the killed job's file goes only with a job to its output";
    // A second job to the same output leaves the first one's file.
    HDC second = CreateDC(kPdfDriver, "Printer", Dos(other).c_str(), nullptr);
    ASSERT_GT(Escape(second, STARTDOC, 4, "Job", nullptr), 0);
    EXPECT_EQ(names().size(), same ? 2u : 3u);
    for (HDC job : {dc, second}) {
      EXPECT_GT(Escape(job, NEWFRAME, 0, nullptr, nullptr), 0);
      EXPECT_GT(Escape(job, ENDDOC, 0, nullptr, nullptr), 0);
      DeleteDC(job);
    }
    EXPECT_EQ(Read(other).rfind("%PDF-", 0), 0u);
    std::filesystem::remove(dir_ + "/" + other);
    for (const std::string& name : names()) std::filesystem::remove(dir_ + "/" + name);
  }
}

TEST_F(Printing, HostQueuesTakeTheFinishedJobThroughTheSpooler) {
  // A stand-in spooler: it keeps its arguments and the job file it was given.
  std::string bin = dir_ + "/bin", spool = dir_ + "/spool";
  std::filesystem::create_directory(bin);
  std::filesystem::create_directory(spool);
  auto spooler = [&](int exitCode) {
    std::ofstream lp(bin + "/lp");
    lp << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VLM_SPOOL/args\"\nfor a; do last=$a; done\n"
       << "/bin/cp \"$last\" \"$VLM_SPOOL/job\"\nexit " << exitCode << "\n";
    lp.close();
    std::filesystem::permissions(bin + "/lp", std::filesystem::perms::owner_all);
  };
  spooler(0);
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", bin.c_str(), 1);
  setenv("VLM_SPOOL", spool.c_str(), 1);
  setenv("TMPDIR", dir_.c_str(), 1);
  auto lines = [&](const std::string& name) {
    std::vector<std::string> out;
    std::ifstream in(spool + "/" + name);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  };
  auto jobFiles = [&] {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_)) n += e.path().filename().string().rfind(".vlmprint", 0) == 0;
    return n;
  };

  // A named queue; the title reaches it as one argument, untouched.
  const char title[] = "C:\\DOCS\\A B.DOC; rm -rf $HOME";
  HDC dc = CreateDC(kPostScriptDriver, "PostScript Printer", "laser:", nullptr);
  ASSERT_GT(Escape(dc, STARTDOC, sizeof title, title, nullptr), 0);
  TextOut(dc, 100, 100, "Queued", 6);
  EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  std::vector<std::string> args = lines("args");
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.end() - 1),
            (std::vector<std::string>{"-d", "laser", "-t", title}));
  EXPECT_EQ(Read("spool/job").rfind("%!PS", 0), 0u);
  EXPECT_EQ(jobFiles(), 0u);  // our copy is gone once the spooler has it

  // A device port is the default queue; a refusing spooler fails ENDDOC;
  // an aborted job never reaches it.
  std::filesystem::remove(spool + "/args");
  spooler(1);
  HDC lpt = CreateDC(kPdfDriver, "Printer", "LPT1:", nullptr);
  ASSERT_GT(Escape(lpt, STARTDOC, 4, "Job", nullptr), 0);
  EXPECT_GT(Escape(lpt, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Escape(lpt, ENDDOC, 0, nullptr, nullptr), SP_ERROR);
  EXPECT_EQ(lines("args"), (std::vector<std::string>{"-t", "Job", lines("args").back()}));
  std::filesystem::remove(spool + "/args");
  ASSERT_GT(Escape(lpt, STARTDOC, 4, "Job", nullptr), 0);
  EXPECT_GT(Escape(lpt, ABORTDOC, 0, nullptr, nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(spool + "/args"));
  EXPECT_EQ(jobFiles(), 0u);

  // Names that are no queue.
  for (const char* port : {"C:", "-d:", "a b:"}) {
    HDC bad = CreateDC(kPdfDriver, "Printer", port, nullptr);
    EXPECT_EQ(Escape(bad, STARTDOC, 4, "Job", nullptr), SP_ERROR) << port;
    EXPECT_FALSE(PrintStartDocFailure(bad).empty()) << port;
    DeleteDC(bad);
  }
  EXPECT_FALSE(std::filesystem::exists(spool + "/args"));
  DeleteDC(dc);
  DeleteDC(lpt);
  setenv("PATH", path.c_str(), 1);
  unsetenv("TMPDIR");
}

// A page rendered by Ghostscript at the printer's resolution: its pixels.
struct Raster {
  int width = 0, height = 0;
  int left = 0, top = 0;  // the page pixel at the raster's corner
  std::string rgb;
  std::uint32_t At(int x, int y) const {
    x -= left;
    y -= top;
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
    size_t k = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[k])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[k + 1])) << 8) |
           static_cast<unsigned char>(rgb[k + 2]);
  }
};
Raster ReadPpm(const std::string& ppm, const std::string& file);
Raster Render(const std::string& file) {
  int status = 0;
  std::string ppm = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r300",
                                "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-sOutputFile=-", file},
                               status);
  EXPECT_EQ(status, 0) << file;
  return ReadPpm(ppm, file);
}
// A part of a letter page at the printer's own resolution (a whole page
// of 1440 dpi would be half a gigabyte), in page pixels from the paper's
// corner.
Raster RenderArea(const std::string& file, int dpi, const RECT& area) {
  int status = 0;
  int w = area.right - area.left, h = area.bottom - area.top;
  // The page's corner goes that far left of the area and up from its foot.
  double x = -area.left * 72.0 / dpi, y = 792 - area.bottom * 72.0 / dpi;
  std::string ppm = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r" + std::to_string(dpi),
                                "-g" + std::to_string(w) + "x" + std::to_string(h), "-dFIXEDMEDIA", "-dTextAlphaBits=1",
                                "-dGraphicsAlphaBits=1", "-sOutputFile=-", "-c",
                                "<< /PageOffset [" + std::to_string(x) + " " + std::to_string(y) + "] >> setpagedevice",
                                "-f", file},
                               status);
  EXPECT_EQ(status, 0) << file;
  Raster r = ReadPpm(ppm, file);
  r.left = area.left;
  r.top = area.top;
  return r;
}
Raster ReadPpm(const std::string& ppm, const std::string& file) {
  Raster r;
  // The header: P6, width, height, maximum, each after blanks or comments.
  size_t at = 2;
  int values[3] = {0, 0, 0};
  for (int& v : values) {
    while (at < ppm.size() && (std::isspace(static_cast<unsigned char>(ppm[at])) || ppm[at] == '#')) {
      if (ppm[at] == '#') at = ppm.find('\n', at);
      else ++at;
    }
    while (at < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[at]))) v = v * 10 + (ppm[at++] - '0');
  }
  if (ppm.rfind("P6", 0) != 0 || values[2] != 255 || at >= ppm.size()) {
    ADD_FAILURE() << "not a PPM from " << file;
    return r;
  }
  r.width = values[0];
  r.height = values[1];
  int used = static_cast<int>(at);
  r.rgb = ppm.substr(static_cast<size_t>(used) + 1);
  if (r.rgb.size() < static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 3) r.width = r.height = 0;
  return r;
}

TEST_F(Printing, PatternBrushesGoOnPaperAsTheirPixels) {
  // A checkerboard in red and blue (a monochrome pattern takes the text
  // and background colours) and a hatch, on both drivers.
  WORD rows[8];
  for (int y = 0; y < 8; ++y) rows[y] = (y & 1) ? 0xAA : 0x55;
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH checker = CreatePatternBrush(bits);
  DeleteObject(bits);
  for (const char* driver : {kPostScriptDriver, kPdfDriver}) {
    std::string name = std::string("pattern.") + (driver == kPdfDriver ? "pdf" : "ps");
    HDC dc = CreateDC(driver, "Printer", Dos(name).c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Job", nullptr), 0);
    POINT offset{};
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    RECT box{300, 300, 400, 380};
    FillRect(dc, &box, checker);
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);

    Raster page = RenderArea(dir_ + "/" + name, dpi, RECT{offset.x + 250, offset.y + 250, offset.x + 450, offset.y + 430});
    ASSERT_EQ(page.width, 200) << driver;
    int agree = 0, total = 0;
    for (int y = 305; y < 375; ++y) {
      for (int x = 305; x < 395; ++x) {
        // Row 0 is 0x55: its 0 bits (text colour) at even x.
        std::uint32_t want = ((x + y) & 1) ? 0x0000FF : 0xFF0000;
        agree += page.At(x + offset.x, y + offset.y) == want;
        ++total;
      }
    }
    EXPECT_GE(agree * 100, total * 98) << driver << ": " << agree << " of " << total;
    EXPECT_EQ(page.At(299 + offset.x, 340 + offset.y), 0xFFFFFFu) << driver;  // only the box
    EXPECT_EQ(page.At(400 + offset.x, 340 + offset.y), 0xFFFFFFu) << driver;
  }
  DeleteObject(checker);
}

TEST_F(Printing, TurnedTextKeepsItsUnderlineOnPaper) {
  for (const char* driver : {kPostScriptDriver, kPdfDriver}) {
    std::string name = std::string("turned.") + (driver == kPdfDriver ? "pdf" : "ps");
    HDC dc = CreateDC(driver, "Printer", Dos(name).c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Job", nullptr), 0);
    POINT offset{};
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
    HFONT up = CreateFont(-60, 0, 900, 900, FW_NORMAL, 0, 1, 0, 0, 0, 0, 0, 0, "Helvetica");
    SelectObject(dc, up);
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 500, 900, "Up", 2);
    int w = LOWORD(GetTextExtent(dc, "Up", 2));
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(up);
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    // The underline: a black column right of the baseline (below the
    // turned text), as long as the text.
    Raster page = RenderArea(dir_ + "/" + name, dpi, RECT{offset.x + 400, offset.y + 700, offset.x + 600, offset.y + 1000});
    ASSERT_EQ(page.width, 200) << driver;
    int longest = 0;
    for (int x = 501; x < 520; ++x) {
      int run = 0;
      for (int y = 900 - w - 5; y <= 905; ++y) run += page.At(x + offset.x, y + offset.y) == 0;
      longest = std::max(longest, run);
    }
    EXPECT_GE(longest, w - 2) << driver;
    EXPECT_LE(longest, w + 2) << driver;
  }
}

// An information context answers what a program asks of its printer (the
// technology, the bins) and starts no job.
TEST_F(Printing, AnInformationContextAnswersTheQueriesAndStartsNoJob) {
  HDC ic = CreateIC(kPostScriptDriver, "Printer", Dos("ic.ps").c_str(), nullptr);
  ASSERT_NE(ic, 0);
  char technology[32] = "";
  EXPECT_EQ(Escape(ic, GETTECHNOLOGY, 0, nullptr, technology), 1);
  EXPECT_STREQ(technology, "PostScript");
  EXPECT_EQ(Esc(ic, QUERYESCSUPPORT, ENUMPAPERBINS), 1);
  PAPERBININFO bins{};
  EXPECT_EQ(Escape(ic, GETSETPAPERBINS, 0, nullptr, &bins), 1);
  EXPECT_EQ(bins.numOfBins, 3);
  BYTE list[2 * 3 + kBinNameSize * 3] = {};
  EXPECT_EQ(Esc(ic, ENUMPAPERBINS, 3, list), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(list + 6 + 2 * kBinNameSize), "Manual Feed");
  EXPECT_LT(Escape(ic, STARTDOC, 4, "Job", nullptr), 0);
  DeleteDC(ic);
  EXPECT_EQ(Files(), 0u);
}

// At the printer's resolution (1440 dpi) what covers most of the page
// still goes on it, without a buffer of the page's pixels: a picture
// stretched over it takes no more pixels than its bitmap has, and a shape
// as large as the page (some 130 million pixels) is drawn.
TEST_F(Printing, APageSizedPictureAndShapeGoOnPaperWithTheirOwnPixels) {
  HDC dc = CreateDC(kPdfDriver, "Printer", Dos("large.pdf").c_str(), nullptr);
  ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 1440);
  ASSERT_GT(Escape(dc, STARTDOC, 4, "Job", nullptr), 0);
  POINT offset{};
  Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
  SetMapMode(dc, MM_TWIPS);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateBitmap(64, 48, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  PatBlt(mem, 0, 0, 64, 48, WHITENESS);
  PatBlt(mem, 16, 12, 32, 24, BLACKNESS);
  // Seven by nine inches, an inch in from the paper's corner.
  EXPECT_TRUE(StretchBlt(dc, 1440 - 360, -(1440 - 360), 10080, -12960, mem, 0, 0, 64, 48, SRCCOPY));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  EXPECT_TRUE(Ellipse(dc, 1440 - 360, -(1440 - 360), 1440 - 360 + 10080, -(1440 - 360 + 12960)));
  EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  DeleteDC(dc);
  std::string pdf = Read("large.pdf");
  EXPECT_NE(pdf.find("/Width 64 /Height 48"), std::string::npos) << "the picture's own pixels";
  // At 72 dpi: the picture's black middle, and the ellipse's outline at
  // its left and top, on the paper an inch and a quarter in.
  Raster page = RenderArea(dir_ + "/large.pdf", 72, RECT{0, 0, 612, 792});
  ASSERT_EQ(page.width, 612);
  EXPECT_EQ(page.At(72 + 252, 72 + 324), 0u) << "the picture";
  EXPECT_EQ(page.At(72 + 10, 72 + 10), 0xFFFFFFu);
  int outline = 0;
  for (int x = 70; x <= 74; ++x) outline += page.At(x, 72 + 324) != 0xFFFFFFu;
  for (int y = 70; y <= 74; ++y) outline += page.At(72 + 252, y) != 0xFFFFFFu;
  EXPECT_GE(outline, 2) << "the ellipse";
}

// FLUSHOUTPUT keeps what is on the page: a second small page drawn after
// it lands on the same sheet. A copy count set after STARTDOC still makes
// the PostScript file's copies.
TEST_F(Printing, FlushOutputKeepsTheMarksAndCopiesSetDuringTheJobCount) {
  for (const char* driver : {kPostScriptDriver, kPdfDriver}) {
    std::string name = std::string("flush.") + (driver == kPdfDriver ? "pdf" : "ps");
    HDC dc = CreateDC(driver, "Printer", Dos(name).c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Job", nullptr), 0);
    WORD copies = 0;
    EXPECT_EQ(Esc(dc, SETCOPYCOUNT, 3, &copies), driver == kPdfDriver ? 0 : 1);
    RECT first{100, 100, 300, 300}, second{500, 100, 700, 300};
    FillRect(dc, &first, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_GT(Escape(dc, FLUSHOUTPUT, 0, nullptr, nullptr), 0);
    FillRect(dc, &second, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    POINT offset{};
    HDC ic = CreateIC(driver, "Printer", Dos(name).c_str(), nullptr);
    Escape(ic, GETPRINTINGOFFSET, 0, nullptr, &offset);
    int dpi = GetDeviceCaps(ic, LOGPIXELSX);
    DeleteDC(ic);
    Raster page = RenderArea(dir_ + "/" + name, dpi, RECT{offset.x, offset.y, offset.x + 800, offset.y + 400});
    ASSERT_EQ(page.width, 800) << driver;
    EXPECT_EQ(page.At(200 + offset.x, 200 + offset.y), 0) << driver;
    EXPECT_EQ(page.At(600 + offset.x, 200 + offset.y), 0) << driver;
    if (driver == kPostScriptDriver) {
      EXPECT_NE(Read(name).find("/#copies 3 def"), std::string::npos);
    }
  }
}

struct Word {
  std::string text;
  double x, y;
  double right = 0;
};

// Words with their boxes, as pdftotext finds them.
std::vector<Word> PdfWords(const std::string& pdf) {
  int status = 0;
  std::string html = RunProgram({"pdftotext", "-bbox", pdf, "-"}, status);
  EXPECT_EQ(status, 0) << pdf;
  std::vector<Word> words;
  std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) {
    words.push_back(Word{(*it)[4], std::stod((*it)[1]), std::stod((*it)[3]), std::stod((*it)[2])});
  }
  return words;
}

void PrintPage(HDC dc) {
  SetMapMode(dc, MM_TWIPS);
  HFONT f = CreateFont(-240, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Times");
  HGDIOBJ old = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 1440, -1440, "Hello printed world", 19);
  HFONT h = CreateFont(-200, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Helvetica");
  SelectObject(dc, h);
  TextOut(dc, 1440, -2880, "Second line AVATAR", 18);
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteObject(h);
  Rectangle(dc, 1440, -3600, 4320, -4320);
  // A picture: a bitmap blitted onto the page.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, 16, 16);
  HGDIOBJ oldBm = SelectObject(mem, bm);
  PatBlt(mem, 0, 0, 16, 16, WHITENESS);
  PatBlt(mem, 4, 4, 8, 8, BLACKNESS);
  StretchBlt(dc, 5000, -3600, 720, -720, mem, 0, 0, 16, 16, SRCCOPY);
  SelectObject(mem, oldBm);
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST_F(Printing, PostScriptAndPdfShowTheSameWordsWhereTheInformationContextMeasuredThem) {
  // Where the words must be, from the printer's information context.
  HDC ic = CreateIC(kPostScriptDriver, "PostScript Printer", "FILE:", nullptr);
  SetMapMode(ic, MM_TWIPS);
  HFONT f = CreateFont(-240, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Times");
  SelectObject(ic, f);
  int dpi = GetDeviceCaps(ic, LOGPIXELSX);
  POINT offset{dpi / 4, dpi / 4};  // the quarter inch no driver prints
  auto pointsX = [&](int twips) {
    POINT p{twips, 0};
    LPtoDP(ic, &p, 1);
    return (p.x + offset.x) * 72.0 / dpi;
  };
  std::map<std::string, double> expected{
      {"Hello", pointsX(1440)},
      {"printed", pointsX(1440 + LOWORD(GetTextExtent(ic, "Hello ", 6)))},
      {"world", pointsX(1440 + LOWORD(GetTextExtent(ic, "Hello printed ", 14)))},
  };
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteDC(ic);

  std::map<std::string, std::vector<Word>> found;
  for (const char* driver : {kPostScriptDriver, kPdfDriver}) {
    std::string file = std::string(driver) + ".out";
    HDC dc = CreateDC(driver, "Printer", Dos(file).c_str(), nullptr);
    ASSERT_NE(dc, 0);
    POINT off{};
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &off);
    EXPECT_EQ(off.x, offset.x);
    char tech[16] = {};
    Escape(dc, GETTECHNOLOGY, 0, nullptr, tech);
    ASSERT_GT(Escape(dc, STARTDOC, 5, "Page", nullptr), 0);
    PrintPage(dc);
    if (driver == std::string(kPostScriptDriver)) {
      EXPECT_STREQ(tech, "PostScript");
      const char raw[] = "\x0E\x00% raw section\n";
      EXPECT_EQ(Escape(dc, PASSTHROUGH, sizeof raw - 1, raw, nullptr), 14);
    } else {
      EXPECT_EQ(Esc(dc, QUERYESCSUPPORT, PASSTHROUGH), 0);
    }
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    std::string pdf = dir_ + "/" + file;
    if (driver == std::string(kPostScriptDriver)) {
      std::string ps = Read(file);
      EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
      EXPECT_NE(ps.find("\n% raw section\n"), std::string::npos);
      int status = 0;
      std::string text = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite", "-sOutputFile=-",
                              dir_ + "/" + file},
                             status);
      EXPECT_EQ(status, 0);
      EXPECT_NE(text.find("Hello printed world"), std::string::npos) << text;
      EXPECT_NE(text.find("Second line AVATAR"), std::string::npos) << text;
      pdf = dir_ + "/ps.pdf";
      RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf,
           dir_ + "/" + file},
          status);
      EXPECT_EQ(status, 0);
    }
    found[driver] = PdfWords(pdf);
  }
  const auto& ps = found[kPostScriptDriver];
  const auto& pdf = found[kPdfDriver];
  ASSERT_EQ(ps.size(), 6u);
  ASSERT_EQ(pdf.size(), 6u);
  for (size_t i = 0; i < ps.size(); ++i) {
    EXPECT_EQ(ps[i].text, pdf[i].text);
    EXPECT_NEAR(ps[i].x, pdf[i].x, 0.6) << ps[i].text;
    // The reader puts a word's lower edge at the font's descent as it reads
    // it from each file's font data, which differ by a few points.
    EXPECT_NEAR(ps[i].y, pdf[i].y, 3.5) << ps[i].text;
    auto want = expected.find(pdf[i].text);
    if (want != expected.end()) {
      EXPECT_NEAR(pdf[i].x, want->second, 0.6) << pdf[i].text;
    }
  }
}

TEST(PrinterMetrics, InformationContextMeasuresAsThePrinterPrints) {
  HDC ic = CreateIC(kPdfDriver, "Printer", "FILE:", nullptr);
  HDC dc = CreateDC(kPdfDriver, "Printer", "FILE:", nullptr);
  for (int cap : {HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY, TECHNOLOGY, TEXTCAPS}) {
    EXPECT_EQ(GetDeviceCaps(ic, cap), GetDeviceCaps(dc, cap)) << cap;
  }
  EXPECT_FALSE(GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING);
  HFONT f = CreateFont(-240, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tms Rmn");
  for (HDC h : {ic, dc}) {
    SetMapMode(h, MM_TWIPS);
    SelectObject(h, f);
  }
  TEXTMETRIC a{}, b{};
  GetTextMetrics(ic, &a);
  GetTextMetrics(dc, &b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(GetTextExtent(ic, "Line breaks agree", 17), GetTextExtent(dc, "Line breaks agree", 17));
  char face[40];
  GetTextFace(dc, sizeof face, face);
  EXPECT_STREQ(face, "Times");  // the printer's own face
  for (HDC h : {ic, dc}) SelectObject(h, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteDC(ic);
  DeleteDC(dc);
}

}  // namespace

namespace {

TEST(PrinterList, WinIniDeviceEntries) {
  WinIniRoot root(
      "[windows]\r\nload=\r\ndevice=PostScript Printer,VLMPS,FILE:\r\n\r\n[Devices]\r\n"
      "PostScript Printer=VLMPS,FILE:\r\nPDF Writer = VLMPDF, C:\\OUT.PDF\r\n; a comment\r\nbroken\r\n");
  PrinterEntry def;
  ASSERT_TRUE(PrintDefaultPrinter(def));
  EXPECT_EQ(def.device, "PostScript Printer");
  EXPECT_EQ(def.driver, "VLMPS");
  EXPECT_EQ(def.port, "FILE:");
  std::vector<PrinterEntry> all = PrintListPrinters();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].device, "PDF Writer");
  EXPECT_EQ(all[1].driver, "VLMPDF");
  EXPECT_EQ(all[1].port, "C:\\OUT.PDF");
  HDC dc = CreateDC(all[1].driver.c_str(), all[1].device.c_str(), all[1].port.c_str(), nullptr);
  EXPECT_NE(dc, 0);
  DeleteDC(dc);
}

}  // namespace

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/queue.h"

namespace {

// A WIN.INI of its own and the drivers' entries as a program finds them.
class DeviceModes : public ::testing::Test {
 protected:
  void SetUp() override {
    own_ = std::make_unique<WinIniRoot>("[devices]\r\nLaser=VLMPS,LPT1:\r\n");
    root_ = own_->path;
  }
  void TearDown() override { own_.reset(); }
  EXTDEVICEMODEPROC Ext(const char* driver) {
    HINSTANCE h = LoadLibrary(driver);
    EXPECT_FALSE(ModuleLoadFailed(h)) << driver;
    return GetProcAs<EXTDEVICEMODEPROC>(h, "ExtDeviceMode");
  }
  std::string Section(const char* section) {
    char buf[256] = {};
    GetProfileString(section, nullptr, "", buf, sizeof buf);
    std::string keys;
    for (const char* k = buf; *k; k += std::strlen(k) + 1) {
      char value[32] = {};
      GetProfileString(section, k, "", value, sizeof value);
      keys += std::string(k) + "=" + value + ";";
    }
    return keys;
  }
  std::unique_ptr<WinIniRoot> own_;
  std::string root_;
};

DEVMODE Wanted(DWORD fields, std::int16_t orientation, std::int16_t paper, std::int16_t copies, std::int16_t source) {
  DEVMODE dm{};
  std::strcpy(dm.dmDeviceName, "Laser");
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmFields = fields;
  dm.dmOrientation = orientation;
  dm.dmPaperSize = paper;
  dm.dmCopies = copies;
  dm.dmDefaultSource = source;
  return dm;
}

POINT PageSize(HDC dc) {
  POINT p{};
  Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &p);
  return p;
}

TEST_F(DeviceModes, SettingsAreReadMergedCopiedAndWrittenToTheProfile) {
  EXTDEVICEMODEPROC ext = Ext("VLMPS.DRV");
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext(0, 0, nullptr, "Laser", "LPT1:", nullptr, nullptr, 0), static_cast<int>(sizeof(DEVMODE)));
  DEVMODE out{};
  ASSERT_EQ(ext(0, 0, &out, "Laser", "LPT1:", nullptr, nullptr, DM_COPY), IDOK);
  EXPECT_STREQ(out.dmDeviceName, "Laser");
  EXPECT_EQ(out.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(out.dmCopies, 1);
  EXPECT_EQ(out.dmPaperWidth, 2159);  // 8.5 inches in tenths of a millimetre

  // Merged and copied only: the profile, and so a new DC, stay as they were.
  DEVMODE in = Wanted(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE, DMORIENT_LANDSCAPE, DMPAPER_A4,
                      3, 4);
  ASSERT_EQ(ext(0, 0, &out, "Laser", "LPT1:", &in, nullptr, DM_MODIFY | DM_COPY), IDOK);
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(out.dmCopies, 3);
  EXPECT_EQ(out.dmDefaultSource, 4);
  EXPECT_EQ(Section("Laser,LPT1:"), "");
  HDC dc = CreateDC("VLMPS", "Laser", "LPT1:", nullptr);
  EXPECT_EQ(PageSize(dc).x, 12240);  // 8.5 inches in the printer's units, twips
  DeleteDC(dc);

  // Written: CreateDC and CreateIC start from the profile.
  ASSERT_EQ(ext(0, 0, nullptr, "Laser", "LPT1:", &in, nullptr, DM_MODIFY | DM_UPDATE), IDOK);
  EXPECT_EQ(Section("Laser,LPT1:"), "Orientation=2;Paper Size=9;Paper Source=4;Copies=3;");
  dc = CreateDC("VLMPS", "Laser", "LPT1:", nullptr);
  HDC ic = CreateIC("VLMPS", "Laser", "LPT1:", nullptr);
  EXPECT_EQ(PageSize(dc).x, 16838);  // 297 by 210 millimetres
  EXPECT_EQ(PageSize(dc).y, 11906);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), GetDeviceCaps(dc, HORZRES));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 16838 - 720);
  PAPERBININFO bins{};
  Escape(dc, GETSETPAPERBINS, 0, nullptr, &bins);
  EXPECT_EQ(bins.binNumber, 4);
  WORD copies = 0;
  EXPECT_EQ(Esc(dc, SETCOPYCOUNT, 0, &copies), 1);  // clamped to 1; the set count comes back
  DeleteDC(dc);
  DeleteDC(ic);
  // A DEVMODE as init data goes over the profile's settings.
  DEVMODE portrait = Wanted(DM_ORIENTATION, DMORIENT_PORTRAIT, 0, 0, 0);
  dc = CreateDC("VLMPS", "Laser", "LPT1:", &portrait);
  EXPECT_EQ(PageSize(dc).x, 11906);
  DeleteDC(dc);

  // A private profile keeps its own section.
  std::ofstream(root_ + "/WINDOWS/PRINTERS.INI") << "";
  DEVMODE legal = Wanted(DM_PAPERSIZE, 0, DMPAPER_LEGAL, 0, 0);
  ASSERT_EQ(ext(0, 0, &out, "Laser", "LPT1:", &legal, "C:\\WINDOWS\\PRINTERS.INI", DM_MODIFY | DM_UPDATE | DM_COPY),
            IDOK);
  EXPECT_EQ(out.dmOrientation, DMORIENT_PORTRAIT);  // that profile had no orientation
  EXPECT_EQ(GetPrivateProfileInt("Laser,LPT1:", "Paper Size", 0, "C:\\WINDOWS\\PRINTERS.INI"), DMPAPER_LEGAL);
  EXPECT_EQ(GetProfileInt("Laser,LPT1:", "Paper Size", 0), DMPAPER_A4);
}

TEST_F(DeviceModes, ValuesThePrinterLacksAreRefusedAndChangeNothing) {
  EXTDEVICEMODEPROC ext = Ext("VLMPS.DRV");
  ASSERT_NE(ext, nullptr);
  struct Case {
    const char* what;
    DEVMODE dm;
  } cases[] = {
      {"orientation", Wanted(DM_ORIENTATION, 3, 0, 0, 0)},
      {"paper size", Wanted(DM_PAPERSIZE, 0, 77, 0, 0)},
      {"no copies", Wanted(DM_COPIES, 0, 0, 0, 0)},
      {"too many copies", Wanted(DM_COPIES, 0, 0, 1000, 0)},
      {"a bin it lacks", Wanted(DM_DEFAULTSOURCE, 0, 0, 0, 3)},
      {"short record", [] {
         DEVMODE d = Wanted(DM_ORIENTATION, DMORIENT_LANDSCAPE, 0, 0, 0);
         d.dmSize = 40;
         return d;
       }()},
      {"older record", [] {
         DEVMODE d = Wanted(DM_ORIENTATION, DMORIENT_LANDSCAPE, 0, 0, 0);
         d.dmSpecVersion = 0x0200;
         return d;
       }()},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ext(0, 0, nullptr, "Laser", "LPT1:", &c.dm, nullptr, DM_MODIFY | DM_UPDATE), -1) << c.what;
    EXPECT_EQ(CreateDC("VLMPS", "Laser", "LPT1:", &c.dm), 0) << c.what;
  }
  // A record that ends where its size says is read no further.
  DEVMODE shortOne = Wanted(DM_ORIENTATION, DMORIENT_LANDSCAPE, 0, 0, 0);
  shortOne.dmSize = 40;
  std::vector<BYTE> fortyBytes(40);
  std::memcpy(fortyBytes.data(), &shortOne, fortyBytes.size());
  EXPECT_EQ(ext(0, 0, nullptr, "Laser", "LPT1:", reinterpret_cast<const DEVMODE*>(fortyBytes.data()), nullptr,
                DM_MODIFY | DM_UPDATE),
            -1);
  EXPECT_EQ(Section("Laser,LPT1:"), "");
  DEVMODE out{};
  EXPECT_EQ(ext(0, 0, nullptr, "Laser", "LPT1:", nullptr, nullptr, DM_COPY), -1);  // nowhere to copy to
  EXPECT_EQ(ext(0, 0, &out, nullptr, "LPT1:", nullptr, nullptr, DM_COPY), -1);
  // Values in the profile that the printer lacks are passed over.
  WriteProfileString("Laser,LPT1:", "Paper Size", "12");
  WriteProfileString("Laser,LPT1:", "Copies", "-4");
  ASSERT_EQ(ext(0, 0, &out, "Laser", "LPT1:", nullptr, nullptr, DM_COPY), IDOK);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(out.dmCopies, 1);
  // The PDF driver makes no copies: it does not offer the field.
  EXTDEVICEMODEPROC pdf = Ext("vlmpdf.drv");
  ASSERT_NE(pdf, nullptr);
  ASSERT_EQ(pdf(0, 0, &out, "Writer", "C:\\OUT.PDF", nullptr, nullptr, DM_COPY), IDOK);
  EXPECT_FALSE(out.dmFields & DM_COPIES);
  EXPECT_TRUE(out.dmFields & DM_DEFAULTSOURCE);
}

// Steps run one a tick from a window-less timer, inside the dialog's loop.
struct DialogScript {
  static inline std::vector<std::function<void(HWND)>> steps;
  static inline size_t next = 0;
  static inline UINT timer = 0;
  static void Tick(HWND, UINT, UINT, DWORD) {
    if (next >= steps.size()) {
      KillTimer(0, timer);
      timer = 0;
      return;
    }
    steps[next++](GetActiveWindow());
  }
  static void Start(std::vector<std::function<void(HWND)>> s) {
    steps = std::move(s);
    next = 0;
    timer = SetTimer(0, 0, 2, Tick);
  }
};

TEST_F(DeviceModes, TheSetUpDialogShowsTheSettingsAndOkWritesThem) {
  HINSTANCE driver = LoadLibrary("VLMPS.DRV");
  auto ext = GetProcAs<EXTDEVICEMODEPROC>(driver, "EXTDEVICEMODE");
  auto setup = GetProcAs<DEVICEMODEPROC>(driver, "DEVICEMODE");
  ASSERT_NE(ext, nullptr);
  ASSERT_NE(setup, nullptr);
  std::string caption;
  UINT letterShown = 0;
  int copiesShown = 0;
  bool refusedBadCopies = false;
  DialogScript::Start({
      [&](HWND dlg) {
        char text[64] = {};
        GetWindowText(dlg, text, sizeof text);
        caption = text;
        letterShown = IsDlgButtonChecked(dlg, kSetupLetter);
        copiesShown = static_cast<int>(GetDlgItemInt(dlg, kSetupCopies, nullptr, FALSE));
        CheckRadioButton(dlg, kSetupLetter, kSetupA4, kSetupLegal);
        CheckRadioButton(dlg, kSetupPortrait, kSetupLandscape, kSetupLandscape);
        SendDlgItemMessage(dlg, kSetupSource, LB_SETCURSEL, 1, 0);
        SetDlgItemText(dlg, kSetupCopies, "0");
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
      },
      [&](HWND dlg) {
        refusedBadCopies = IsWindow(dlg) && GetDlgItem(dlg, kSetupCopies) != 0;
        SetDlgItemText(dlg, kSetupCopies, "2");
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
      },
  });
  DEVMODE out{};
  ASSERT_EQ(ext(0, driver, &out, "Laser", "LPT1:", nullptr, nullptr, DM_PROMPT | DM_COPY | DM_UPDATE), IDOK);
  EXPECT_EQ(caption, "Laser on LPT1:");
  EXPECT_EQ(letterShown, 1u);
  EXPECT_EQ(copiesShown, 1);
  EXPECT_TRUE(refusedBadCopies);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_LEGAL);
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmCopies, 2);
  EXPECT_EQ(out.dmDefaultSource, 2);
  EXPECT_EQ(Section("Laser,LPT1:"), "Orientation=2;Paper Size=5;Paper Source=2;Copies=2;");

  // The old entry: Cancel writes nothing and answers 0; the dialog showed
  // what the profile holds.
  UINT landscapeShown = 0;
  DialogScript::Start({[&](HWND dlg) {
    landscapeShown = IsDlgButtonChecked(dlg, kSetupLandscape);
    CheckRadioButton(dlg, kSetupPortrait, kSetupLandscape, kSetupPortrait);
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(setup(0, driver, "Laser", "LPT1:"), 0);
  EXPECT_EQ(landscapeShown, 1u);
  EXPECT_EQ(GetProfileInt("Laser,LPT1:", "Orientation", 0), DMORIENT_LANDSCAPE);
  DialogScript::Start({[&](HWND dlg) { PostMessage(dlg, WM_COMMAND, IDOK, 0); }});
  EXPECT_NE(setup(0, driver, "Laser", "LPT1:"), 0);
  FreeLibrary(driver);
}

std::vector<LPARAM> g_spoolerStatus;
LRESULT SpoolerWatcher(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SPOOLERSTATUS && wParam == PR_JOBSTATUS) g_spoolerStatus.push_back(lParam);
  return DefWindowProc(h, msg, wParam, lParam);
}

TEST(Spooler, WindowsHearOfEveryJobThatStartsAndEnds) {
  WNDCLASS wc{};
  wc.lpfnWndProc = SpoolerWatcher;
  wc.lpszClassName = "SpoolerWatcher";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND top = CreateWindow("SpoolerWatcher", "w", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
  ASSERT_NE(top, 0);
  auto pump = [] {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  };
  HDC a = CreateDC(kRecordingDriver, "A", "LPT1:", nullptr);
  HDC b = CreateDC(kRecordingDriver, "B", "LPT2:", nullptr);
  ASSERT_GT(Escape(a, STARTDOC, 2, "a", nullptr), 0);
  ASSERT_GT(Escape(b, STARTDOC, 2, "b", nullptr), 0);
  EXPECT_EQ(PrintJobsQueued(), 2);
  pump();
  Escape(a, ENDDOC, 0, nullptr, nullptr);
  Escape(b, ABORTDOC, 0, nullptr, nullptr);
  Escape(b, ENDDOC, 0, nullptr, nullptr);  // nothing left to end
  pump();
  EXPECT_EQ(g_spoolerStatus, (std::vector<LPARAM>{1, 2, 1, 0}));
  // A DC deleted inside its job takes the job with it.
  ASSERT_GT(Escape(a, STARTDOC, 2, "a", nullptr), 0);
  DeleteDC(a);
  pump();
  EXPECT_EQ(PrintJobsQueued(), 0);
  EXPECT_EQ(g_spoolerStatus.back(), 0);
  DeleteDC(b);
  DestroyWindow(top);
}

}  // namespace

namespace {

// A bitmap face of the program's kind: a 10-pixel strike, charset 38.
std::string WriteBitmapFont(const std::string& dir) {
  std::string path = dir + "/vlmtest.bdf";
  std::ofstream(path) << "STARTFONT 2.1\nFONT -vlm-VLMTest-Medium-R-Normal--10-100-75-75-C-60-ISO8859-1\n"
                         "SIZE 10 75 75\nFONTBOUNDINGBOX 6 10 0 -2\nSTARTPROPERTIES 8\nFAMILY_NAME \"VLMTest\"\n"
                         "WEIGHT_NAME \"Medium\"\nPIXEL_SIZE 10\nFONT_ASCENT 8\nFONT_DESCENT 2\n"
                         "CHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"1\"\nWINDOWS_CHARSET 38\nENDPROPERTIES\n"
                         "CHARS 3\n"
                         "STARTCHAR space\nENCODING 32\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n"
                         "STARTCHAR A\nENCODING 65\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 5 8 0 0\nBITMAP\n"
                         "20\n50\n88\n88\nF8\n88\n88\n88\nENDCHAR\n"
                         "STARTCHAR B\nENCODING 66\nSWIDTH 600 0\nDWIDTH 7 0\nBBX 5 8 0 -1\nBITMAP\n"
                         "F0\n88\n88\nF0\n88\n88\n88\nF0\nENDCHAR\nENDFONT\n";
  return path;
}

HFONT BitmapFace(int height, int weight) {
  LOGFONT lf{};
  lf.lfHeight = static_cast<std::int16_t>(height);
  lf.lfWeight = static_cast<std::int16_t>(weight);
  lf.lfCharSet = 38;
  lf.lfPitchAndFamily = 2;
  std::strcpy(lf.lfFaceName, "VLMTest");
  return CreateFontIndirect(&lf);
}

TEST_F(Printing, BitmapFacesPrintTheirGlyphsWhereTheInformationContextPutsThem) {
  std::string font = Dos("vlmtest.bdf");
  WriteBitmapFont(dir_);
  ASSERT_EQ(AddFontResource(font.c_str()), 1);
  const char text[] = "AB BAB";
  const int n = static_cast<int>(std::strlen(text));
  // 40 pixels: the 10-pixel strike four times over, on every device.
  for (int weight : {FW_NORMAL, FW_BOLD}) {
    HDC mem = CreateCompatibleDC(0);
    HBITMAP bm = CreateBitmap(300, 80, 1, 32, nullptr);
    SelectObject(mem, bm);
    PatBlt(mem, 0, 0, 300, 80, WHITENESS);
    HFONT screenFont = BitmapFace(-40, weight);
    SelectObject(mem, screenFont);
    SetBkMode(mem, TRANSPARENT);
    TextOut(mem, 20, 20, text, n);
    int screenWidth = LOWORD(GetTextExtent(mem, text, n));

    HDC ic = CreateIC(kPostScriptDriver, "Printer", "LPT1:", nullptr);
    HFONT icFont = BitmapFace(-40, weight);
    SelectObject(ic, icFont);
    char face[40] = {};
    GetTextFace(ic, sizeof face, face);
    EXPECT_STREQ(face, "VLMTest");
    EXPECT_EQ(LOWORD(GetTextExtent(ic, text, n)), screenWidth);
    EXPECT_EQ(screenWidth, (6 + 7 + 6 + 7 + 6 + 7) * 4 + (weight == FW_BOLD ? 7 : 0));

    for (const char* driver : {kPostScriptDriver, kPdfDriver, kRecordingDriver}) {
      bool file = driver != kRecordingDriver;
      std::string name = std::string("bitmap.") + (driver == kPdfDriver ? "pdf" : "ps");
      HDC dc = CreateDC(driver, "Printer", file ? Dos(name).c_str() : "LPT1:", nullptr);
      ASSERT_GT(Escape(dc, STARTDOC, 4, "Job", nullptr), 0);
      POINT offset{};
      Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
      HFONT printerFont = BitmapFace(-40, weight);
      SelectObject(dc, printerFont);
      SetBkMode(dc, TRANSPARENT);
      TextOut(dc, 300, 300, text, n);
      int dpi = GetDeviceCaps(dc, LOGPIXELSX);
      EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
      std::vector<std::string> log = PrintRecordedLog(dc);
      EXPECT_NE(std::find(log.begin(), log.end(), "GLYPHS VLMTest AB BAB"), log.end()) << driver;
      EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
      SelectObject(dc, GetStockObject(SYSTEM_FONT));
      DeleteDC(dc);
      DeleteObject(printerFont);
      if (!file) continue;

      // Pixel for pixel what the screen drew from the same strike.
      Raster page = RenderArea(dir_ + "/" + name, dpi, RECT{offset.x + 280, offset.y + 280, offset.x + 580, offset.y + 360});
      ASSERT_EQ(page.width, 300) << driver;
      int ink = 0, differ = 0;
      for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 300; ++x) {
          bool want = GetPixel(mem, x, y) == RGB(0, 0, 0);
          bool got = page.At(300 - 20 + offset.x + x, 300 - 20 + offset.y + y) == 0;
          ink += want;
          differ += want != got;
        }
      }
      EXPECT_GT(ink, 500) << driver;
      EXPECT_EQ(differ, 0) << driver << " weight " << weight;
    }
    SelectObject(ic, GetStockObject(SYSTEM_FONT));
    SelectObject(mem, GetStockObject(SYSTEM_FONT));
    DeleteDC(ic);
    DeleteDC(mem);
    DeleteObject(bm);
    DeleteObject(screenFont);
    DeleteObject(icFont);
  }
  RemoveFontResource(font.c_str());
}

}  // namespace

namespace {

// The file fontconfig gives for a family's regular face.
std::string HostFontFile(const std::string& family) {
  int status = 0;
  return RunProgram({"fc-match", "-f", "%{file}", family + ":style=Regular"}, status);
}

// The character an ANSI byte stands for.
FT_ULong AnsiChar(int b) {
  char c = static_cast<char>(b);
  std::string u = SingleByteToUtf8(std::string_view(&c, 1), CharSet::Ansi);
  auto* s = reinterpret_cast<const unsigned char*>(u.data());
  FT_ULong cp = 0;
  if (u.size() == 1) cp = s[0];
  else if (u.size() == 2) cp = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
  else if (u.size() == 3) cp = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
  return cp ? cp : static_cast<FT_ULong>(b);
}

// A font file read straight through FreeType: its design advances from
// hmtx, scaled by the test, and the hinted advances a screen shows.
class FontFile {
 public:
  explicit FontFile(const std::string& path) {
    if (FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~FontFile() {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }
  bool ok() const { return face_ != nullptr; }
  bool kerns() const { return FT_HAS_KERNING(face_); }
  FT_UInt Glyph(int b) const { return FT_Get_Char_Index(face_, AnsiChar(b)); }
  // In device units at an em of em units.
  double Advance(int b, int em) const {
    if (FT_Load_Glyph(face_, Glyph(b), FT_LOAD_NO_SCALE) != 0) return -1;
    return static_cast<double>(face_->glyph->advance.x) * em / face_->units_per_EM;
  }
  double Kern(int a, int b, int em) const {
    FT_Vector v{0, 0};
    FT_Get_Kerning(face_, Glyph(a), Glyph(b), FT_KERNING_UNSCALED, &v);
    return static_cast<double>(v.x) * em / face_->units_per_EM;
  }
  int Hinted(int b, int em) const {
    FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(em), static_cast<FT_UInt>(em));
    if (FT_Load_Glyph(face_, Glyph(b), FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return -1;
    return static_cast<int>((face_->glyph->advance.x + 32) >> 6);
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

struct HostFace {
  const char* name;
  const char* family;
};
constexpr HostFace kHostFaces[] = {
    {"Times New Roman", "Liberation Serif"}, {"Arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"}};

HFONT FontOf(const char* face, int height) {
  return CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

}  // namespace

TEST(PrinterMetrics, OutlineFacesMeasureByTheFontsOwnAdvances) {
  HDC ic = CreateIC(kPostScriptDriver, "PostScript Printer", "FILE:", nullptr);
  const int dpi = GetDeviceCaps(ic, LOGPIXELSX);
  ASSERT_EQ(dpi, 1440);  // a device unit is a twip
  for (const HostFace& c : kHostFaces) {
    FontFile font(HostFontFile(c.family));
    ASSERT_TRUE(font.ok()) << c.family;
    for (int points : {10, 12}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(points) + " pt");
      int em = (points * dpi + 36) / 72;  // the character height in device units
      HFONT f = FontOf(c.name, -em);
      HGDIOBJ old = SelectObject(ic, f);
      TEXTMETRIC tm{};
      GetTextMetrics(ic, &tm);
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, em);
      int widths[0x100 - 0x20];
      ASSERT_TRUE(GetCharWidth(ic, 0x20, 0xFF, widths));
      std::string all;
      int sum = 0;
      for (int b = 0x20; b <= 0xFF; ++b) {
        EXPECT_NEAR(widths[b - 0x20], font.Advance(b, em), 0.5) << "byte " << b;
        all += static_cast<char>(b);
        sum += widths[b - 0x20];
      }
      EXPECT_EQ(LOWORD(GetTextExtent(ic, all.data(), static_cast<int>(all.size()))), sum);
      if (font.kerns()) {
        int n = GetKerningPairs(ic, 0, nullptr);
        std::vector<KERNINGPAIR> pairs(static_cast<size_t>(n));
        GetKerningPairs(ic, n, pairs.data());
        for (const KERNINGPAIR& p : pairs) {
          EXPECT_NEAR(p.iKernAmount, font.Kern(p.wFirst, p.wSecond, em), 0.5) << p.wFirst << ' ' << p.wSecond;
        }
      }
      SelectObject(ic, old);
      DeleteObject(f);
    }
  }
  // In twips, as the formatter asks: 12 pt "i" and "m" are the font's
  // 66.7 and 186.7 twips to the nearest device unit, a twip.
  SetMapMode(ic, MM_TWIPS);
  HFONT f = FontOf("Times New Roman", -240);
  SelectObject(ic, f);
  int im[2];
  GetCharWidth(ic, 'i', 'i', &im[0]);
  GetCharWidth(ic, 'm', 'm', &im[1]);
  EXPECT_EQ(im[0], 67);
  EXPECT_EQ(im[1], 187);
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteDC(ic);
}

TEST_F(Printing, ProseOnThePdfPrinterStandsWhereItsWidthsPutIt) {
  const std::string prose = "Permission is hereby granted, free of charge, to any person obtaining a copy";
  HDC dc = CreateDC(kPdfDriver, "Printer", Dos("prose.pdf").c_str(), nullptr);
  ASSERT_NE(dc, 0);
  POINT off{};
  Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &off);
  ASSERT_GT(Escape(dc, STARTDOC, 5, "Prose", nullptr), 0);
  SetBkMode(dc, TRANSPARENT);
  struct Expected {
    std::string text;
    double left, right;  // points on the paper
  };
  std::vector<Expected> expected;
  // 12 pt prose half an inch in, an inch down, a line a third of an inch.
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  auto points = [&](int x) { return (x + off.x) * 72.0 / dpi; };
  int y = dpi;
  const int left = dpi / 2;
  for (const HostFace& c : kHostFaces) {
    HFONT f = FontOf(c.name, -(12 * dpi / 72));
    HGDIOBJ old = SelectObject(dc, f);
    TextOut(dc, left, y, prose.data(), static_cast<int>(prose.size()));
    for (size_t i = 0; i < prose.size();) {
      size_t e = prose.find(' ', i);
      if (e == std::string::npos) e = prose.size();
      expected.push_back({prose.substr(i, e - i), points(left + LOWORD(GetTextExtent(dc, prose.data(), int(i)))),
                          points(left + LOWORD(GetTextExtent(dc, prose.data(), int(e))))});
      i = e + 1;
    }
    SelectObject(dc, old);
    DeleteObject(f);
    y += dpi / 3;
  }
  ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  DeleteDC(dc);
  std::vector<Word> paper = PdfWords(dir_ + "/prose.pdf");
  ASSERT_EQ(paper.size(), expected.size());
  for (size_t i = 0; i < paper.size(); ++i) {
    EXPECT_EQ(paper[i].text, expected[i].text);
    // A word's right edge on paper is its last glyph's own advance on from
    // where the widths put that glyph. The file's font widths are whole
    // thousandths of an em, so a reader's positions drift along a line by
    // up to two device units.
    EXPECT_NEAR(paper[i].x, expected[i].left, 0.5) << paper[i].text;
    EXPECT_NEAR(paper[i].right, expected[i].right, 0.5) << paper[i].text;
  }
}

TEST_F(Printing, AFaceOfBothScreenAndPrinterKeepsItsHintedWidthsOnTheScreen) {
  // The same private file on a screen of the printer's resolution: only
  // the printer takes the design widths.
  std::string file = HostFontFile("Liberation Serif");
  std::filesystem::copy_file(file, dir_ + "/serif.ttf");
  std::string dos = Dos("serif.ttf");
  ASSERT_EQ(AddFontResource(dos.c_str()), 1);
  FontFile font(file);
  ASSERT_TRUE(font.ok());
  HDC before = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  int width = GetDeviceCaps(before, HORZRES), height = GetDeviceCaps(before, VERTRES);
  int ppi = GetDeviceCaps(before, LOGPIXELSY);
  DeleteDC(before);
  GdiSetScreenMetrics(width, height, 300);
  HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HDC printer = CreateIC(kPostScriptDriver, "PostScript Printer", "FILE:", nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 300);
  HFONT f = FontOf("Liberation Serif", -50);
  int m[2] = {};
  for (HDC dc : {screen, printer, screen}) {
    bool onPrinter = dc == printer;
    SCOPED_TRACE(onPrinter ? "printer" : "screen");
    SelectObject(dc, f);
    char face[40] = {};
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, "Liberation Serif");
    int widths[0x7F - 0x20];
    ASSERT_TRUE(GetCharWidth(dc, 0x20, 0x7E, widths));
    for (int b = 0x20; b < 0x7F; ++b) {
      if (onPrinter) {
        EXPECT_NEAR(widths[b - 0x20], font.Advance(b, 50), 0.5) << "byte " << b;
      }
      else EXPECT_EQ(widths[b - 0x20], font.Hinted(b, 50)) << "byte " << b;
    }
    m[onPrinter] = widths['m' - 0x20];
  }
  EXPECT_NE(m[0], m[1]);  // hinting narrows it on the screen
  for (HDC dc : {screen, printer}) {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteDC(dc);
  }
  DeleteObject(f);
  GdiSetScreenMetrics(width, height, ppi);
  EXPECT_TRUE(RemoveFontResource(dos.c_str()));
}

namespace {

// What the PDF reader says on its error stream of a file.
std::string ReaderComplaints(const std::string& pdf) {
  int status = 0;
  return RunProgram({"sh", "-c", "pdfinfo \"$0\" 2>&1 >/dev/null; pdftoppm -r 30 \"$0\" 2>&1 >/dev/null", pdf},
                    status);
}

bool Inked(const Raster& r, int x, int y) {
  std::uint32_t c = r.At(x, y);
  return ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) < 3 * 128;
}

// The PDF with its embedded TrueType font replaced by the whole font file
// (an update appended to the file); empty when it has no such font.
std::string WithWholeFont(const std::string& pdf, const std::string& fontFile) {
  std::smatch m;
  if (!std::regex_search(pdf, m, std::regex("/FontFile2 ([0-9]+) 0 R"))) return {};
  std::string object = m[1];
  std::smatch size, last;
  if (!std::regex_search(pdf, size, std::regex("/Size ([0-9]+)"))) return {};
  size_t at = pdf.rfind("startxref\n");
  if (at == std::string::npos) return {};
  std::string prev = pdf.substr(at + 10, pdf.find('\n', at + 10) - at - 10);
  std::ifstream in(fontFile, std::ios::binary);
  std::string font((std::istreambuf_iterator<char>(in)), {});
  std::string out = pdf;
  size_t offset = out.size();
  out += object + " 0 obj\n<< /Length1 " + std::to_string(font.size()) + " /Length " + std::to_string(font.size()) +
         " >>\nstream\n" + font + "\nendstream\nendobj\n";
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
  size_t xref = out.size();
  out += "xref\n" + object + " 1\n" + entry + "trailer\n<< /Size " + std::string(size[1]) +
         " /Root 1 0 R /Prev " + prev + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

struct TextCase {
  const char* what;
  const char* pattern;  // fontconfig's pattern of the font file
  const char* text;
  int escapement;
  bool bold, italic;  // the file is a regular face: synthesised
  // A table of the file said to run past its end: a file the PDF writer
  // cannot take as TrueType (FreeType, which never reads that table,
  // still draws it).
  bool damaged;
};

}  // namespace

// The same text on both printers: the PDF's embedded fonts (a TrueType
// subset, or outlines drawn as Type 3 glyphs for other faces) must look
// as the PostScript printer's outlines of the whole font file, at the same
// places, turned, slanted and emboldened alike, and read back as the words.
TEST_F(Printing, PdfTextLooksAsTheFontFilesOutlinesAndReadsBack) {
  const TextCase cases[] = {
      // Accented letters are composite glyphs: their parts must come along.
      {"TrueType", "Liberation Serif:style=Regular", "Àpre ñuñez wörld Œuvre", 0, false, false, false},
      {"TrueType bold, italic", "Liberation Serif:style=Regular", "Bold slanted text", 0, true, true, false},
      {"TrueType turned", "Liberation Serif:style=Regular", "Turned upward", 900, false, false, false},
      {"TrueType turned, bold, italic", "Liberation Serif:style=Regular", "At thirty degrees", 300, true, true, false},
      {"TrueType damaged", "Liberation Serif:style=Regular", "Drawn from its outlines", 0, false, false, true},
      {"CFF", "Nimbus Sans:style=Regular:fontformat=CFF", "Type three ñ text", 0, false, false, false},
      {"CFF turned, bold, italic", "Nimbus Sans:style=Regular:fontformat=CFF", "Leaning line", 450, true, true, false},
      {"Type 1", "Nimbus Roman:style=Regular:fontformat=Type 1", "Älter Text", 0, true, false, false},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    int status = 0;
    std::string host = RunProgram({"fc-match", "-f", "%{file}", c.pattern}, status);
    std::string ext = host.substr(host.find_last_of('.') + 1);
    if (host.empty() || (std::string(c.what).rfind("TrueType", 0) == 0) != (ext == "ttf")) {
      ADD_FAILURE() << "no font file for " << c.pattern << ": " << host;
      continue;
    }
    std::string file = std::string("face.") + ext;
    std::filesystem::copy_file(host, dir_ + "/" + file, std::filesystem::copy_options::overwrite_existing);
    if (c.damaged) {
      std::string font = Read(file);
      size_t tables = static_cast<size_t>(static_cast<unsigned char>(font[4]) << 8 | static_cast<unsigned char>(font[5]));
      size_t entry = 12;
      while (entry < 12 + 16 * tables && font.compare(entry, 4, "FFTM") != 0) entry += 16;
      ASSERT_LT(entry, 12 + 16 * tables) << "no FFTM table in " << host;
      font.replace(entry + 12, 4, "\x7F\xFF\xFF\xF0");
      std::ofstream(dir_ + "/" + file, std::ios::binary) << font;
      host = dir_ + "/" + file;
    }
    ASSERT_EQ(AddFontResource(Dos(file).c_str()), 1) << host;
    FT_Library lib = nullptr;
    FT_Face ft = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, host.c_str(), 0, &ft), 0);
    std::string family = ft->family_name;
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);

    for (const char* driver : {kPostScriptDriver, kPdfDriver}) {
      std::string name = std::string("text.") + (driver == kPdfDriver ? "pdf" : "ps");
      HDC dc = CreateDC(driver, "Printer", Dos(name).c_str(), nullptr);
      ASSERT_GT(Escape(dc, STARTDOC, 4, "Text", nullptr), 0);
      // Placed in 300ths of an inch, the resolution the pages are drawn at.
      const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
      HFONT f = CreateFont(-80 * dpi / 300, 0, c.escapement, c.escapement, c.bold ? FW_BOLD : FW_NORMAL, c.italic, 0, 0,
                           ANSI_CHARSET, 0, 0, 0, 0, family.c_str());
      SelectObject(dc, f);
      char face[LF_FACESIZE] = {};
      GetTextFace(dc, sizeof face, face);
      EXPECT_EQ(family, face);
      SetTextAlign(dc, TA_BASELINE);
      SetBkMode(dc, TRANSPARENT);
      std::string text;
      ASSERT_TRUE(Utf8ToSingleByte(c.text, CharSet::Ansi, text));
      TextOut(dc, 600 * dpi / 300, 1400 * dpi / 300, text.data(), static_cast<int>(text.size()));
      SelectObject(dc, GetStockObject(SYSTEM_FONT));
      DeleteObject(f);
      EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
      EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
      DeleteDC(dc);
    }
    EXPECT_EQ(ReaderComplaints(dir_ + "/text.pdf"), "");
    Raster ours = Render(dir_ + "/text.pdf"), outlines = Render(dir_ + "/text.ps");
    ASSERT_EQ(ours.width, outlines.width);
    ASSERT_EQ(ours.height, outlines.height);
    int ink = 0, differ = 0, astray = 0;
    for (int y = 1; y + 1 < ours.height; ++y) {
      for (int x = 1; x + 1 < ours.width; ++x) {
        bool a = Inked(ours, x, y), b = Inked(outlines, x, y);
        ink += b;
        differ += a != b;
        // Outlines are filled by any part of a pixel, glyphs of a
        // TrueType font by its centre: one more pixel round the edges.
        astray += (a && !b) || (b && !Inked(ours, x - 1, y) && !Inked(ours, x + 1, y) && !Inked(ours, x, y - 1) &&
                                !Inked(ours, x, y + 1) && !a);
      }
    }
    EXPECT_GT(ink, 3000);
    std::string pdf = Read("text.pdf");
    EXPECT_EQ(pdf.find("/FontFile2") != std::string::npos, ext == "ttf" && !c.damaged);
    if (ext == "ttf" && !c.damaged) {
      // A glyph a pixel off puts some 8 % astray.
      EXPECT_LE(astray * 20, ink) << astray << " of " << ink << " ink pixels astray";
      // The subset draws as the whole font file does.
      std::string whole = WithWholeFont(pdf, host);
      ASSERT_FALSE(whole.empty());
      std::ofstream(dir_ + "/whole.pdf", std::ios::binary) << whole;
      Raster full = Render(dir_ + "/whole.pdf");
      int changed = 0;
      for (int y = 0; y < full.height && full.width == ours.width; ++y)
        for (int x = 0; x < full.width; ++x) changed += Inked(full, x, y) != Inked(ours, x, y);
      EXPECT_EQ(changed, 0);
    } else {
      // Outlines drawn as outlines on both.
      EXPECT_LE(differ * 200, ink) << differ << " of " << ink << " ink pixels differ";
    }
    if (c.escapement == 0) {
      std::string words;
      for (const Word& w : PdfWords(dir_ + "/text.pdf")) words += (words.empty() ? "" : " ") + w.text;
      EXPECT_EQ(words, c.text);
    }
    EXPECT_TRUE(RemoveFontResource(Dos(file).c_str()));
  }
}

namespace {

// A page of noise, which does not compress: some 120 KB in the file.
std::vector<print::PageOp> NoisePage(std::uint32_t seed) {
  std::vector<print::PageOp> page(2);
  page[0].type = print::PageOp::Image;
  page[0].box = RECT{100, 100, 300, 300};
  for (int i = 0; i < 200 * 200; ++i) {
    seed = seed * 1103515245u + 12345u;
    page[0].px.push_back(seed >> 8);
  }
  page[0].valid.assign(page[0].px.size(), 1);
  page[1].type = print::PageOp::Fill;
  page[1].rects = {RECT{400, 400, 400 + int(seed % 300), 700}};
  page[1].color = seed & 0xFFFFFF;
  return page;
}

std::unique_ptr<print::Writer> NewPdfWriter(bool threaded) {
  return threaded ? print::WriteOnThread(print::NewPdfWriter()) : print::NewPdfWriter();
}

}  // namespace

// A disk that fills under the PDF file fails the job: at its start
// (nothing can be written) or at the page that no longer fits; a writer
// that writes behind the pages says so at a later page or at the end.
TEST(PdfOutput, ADiskThatFillsFailsTheJob) {
  struct Case {
    const char* what;
    const char* path;
    long limit;  // bytes a file may have; 0 for none
  };
  const std::string scratch = std::filesystem::temp_directory_path() / ("vlm-full-" + std::to_string(getpid()));
  for (bool threaded : {false, true}) {
    for (const Case& c : {Case{"full device", "/dev/full", 0}, Case{"file outgrowing its limit", scratch.c_str(), 65536}}) {
      SCOPED_TRACE(std::string(c.what) + (threaded ? ", written on a thread" : ""));
      // In a child: the limit is the process's own.
      pid_t pid = fork();
      if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        if (c.limit) {
          rlimit limit{static_cast<rlim_t>(c.limit), static_cast<rlim_t>(c.limit)};
          setrlimit(RLIMIT_FSIZE, &limit);
        }
        int fd = open(c.path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) _exit(9);
        auto writer = NewPdfWriter(threaded);
        if (!writer->Begin(fd, print::Paper{}, "Job", 1)) _exit(1);
        for (int k = 0; k < 4; ++k) {
          std::vector<print::PageOp> page = NoisePage(12345);
          if (!writer->Page(page)) _exit(2);
        }
        _exit(writer->End() ? 0 : 3);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      if (!c.limit || !threaded) {
        EXPECT_EQ(WEXITSTATUS(status), c.limit ? 2 : 1);
      } else {
        EXPECT_TRUE(WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3) << WEXITSTATUS(status);
      }
      std::filesystem::remove(scratch);
    }
  }
}

// Pages written on the writer's own thread make the same file as pages
// written as they come; a job dropped midway stops that thread.
TEST(PdfOutput, PagesWrittenOnTheirOwnThreadMakeTheSameFile) {
  const std::string base = std::filesystem::temp_directory_path() / ("vlm-pages-" + std::to_string(getpid()));
  auto write = [&](bool threaded, int pages, bool end) {
    const std::string path = base + (threaded ? "-thread" : "-direct");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    {
      auto writer = NewPdfWriter(threaded);
      EXPECT_TRUE(writer->Begin(fd, print::Paper{}, "Job", 1));
      for (int k = 0; k < pages; ++k) {
        std::vector<print::PageOp> page = NoisePage(std::uint32_t(k + 1));
        EXPECT_TRUE(writer->Page(page));
      }
      if (end) {
        EXPECT_TRUE(writer->End());
      }
    }
    close(fd);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
  };
  std::string direct = write(false, 7, true);
  EXPECT_GT(direct.size(), 7u * 100000);
  EXPECT_EQ(write(true, 7, true), direct);
  write(true, 5, false);  // dropped: the thread ends with its writer
}
