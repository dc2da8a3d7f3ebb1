#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/print.h"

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
    want.push_back("BANDINFO");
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
  HDC device = CreateDC(kPostScriptDriver, "PostScript Printer", "LPT1:", nullptr);
  EXPECT_EQ(Escape(device, STARTDOC, 4, "Job", nullptr), SP_ERROR);  // no host queue
  DeleteDC(device);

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

struct Word {
  std::string text;
  double x, y;
};

// Words with their boxes, as pdftotext finds them.
std::vector<Word> PdfWords(const std::string& pdf) {
  int status = 0;
  std::string html = RunProgram({"pdftotext", "-bbox", pdf, "-"}, status);
  EXPECT_EQ(status, 0) << pdf;
  std::vector<Word> words;
  std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) {
    words.push_back(Word{(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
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
  POINT offset{75, 75};
  int dpi = GetDeviceCaps(ic, LOGPIXELSX);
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
  char tmpl[] = "/tmp/vwXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string root = tmpl;
  std::filesystem::create_directories(root + "/WINDOWS");
  {
    std::ofstream ini(root + "/WINDOWS/WIN.INI");
    ini << "[windows]\r\nload=\r\ndevice=PostScript Printer,VLMPS,FILE:\r\n\r\n[Devices]\r\n"
           "PostScript Printer=VLMPS,FILE:\r\nPDF Writer = VLMPDF, C:\\OUT.PDF\r\n; a comment\r\nbroken\r\n";
  }
  setenv("VELMORA_ROOT", root.c_str(), 1);
  DosDrivesInit();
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
  std::filesystem::remove_all(root);
}

}  // namespace
