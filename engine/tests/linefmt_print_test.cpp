// The formatter's x positions against the glyphs the PostScript driver
// puts on paper: lines formatted on the printer's information context,
// printed a segment a call as the painter does, read back from the
// driver's output.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "charfont_fixture.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/streams.h"
#include "platform/print.h"
#include "platform/strings.h"

namespace {

std::string Run(const std::vector<std::string>& argv, int& status) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
  close(fds[0]);
  waitpid(pid, &status, 0);
  return out;
}

struct Word {
  std::string text;
  double x;
};

std::vector<Word> WordsOnPaper(const std::string& psFile, const std::string& pdfFile) {
  int status = 0;
  Run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdfFile, psFile}, status);
  EXPECT_EQ(status, 0);
  std::string html = Run({"pdftotext", "-bbox", pdfFile, "-"}, status);
  EXPECT_EQ(status, 0);
  std::vector<Word> words;
  std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>");
  for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) {
    std::string text = (*it)[2];
    for (auto [entity, ch] : {std::pair{"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
      for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::strlen(entity), ch);
    words.push_back(Word{text, std::stod((*it)[1])});
  }
  return words;
}

const std::string kText =
    "Every line on the screen is broken as it will print: widths come from the printer's own "
    "fonts, measured in twips, so that what the page shows is what the paper gets. Avoid "
    "Wavy Type, Tall Yellow Vases and AWAY TEAMS, whose pairs kern when kerning is on.";

class PrintedLines : public FontTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
        << "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n";
    ResetFormatDeviceHost();
    lstrcpyn(PrinterName, "PostScript Printer", sizeof PrinterName);
    DocumentOptions = 0;
    style = NewDefaultStyle();
    head = kNoRecord;
    savedStream = CurrentStream;
    CurrentStream = &head;
    CurrentColumn = FormatColumn{};
  }
  void TearDown() override {
    CurrentStream = savedStream;
    PrinterName[0] = 0;
    FontTest::TearDown();
  }
  RecordHandle head = kNoRecord;
  RecordHandle* savedStream = nullptr;
};

}  // namespace

TEST_F(PrintedLines, FormatterPositionsAreWhereThePostScriptDriverPutsTheWords) {
  struct Case {
    const char* face;
    BYTE alignment;
    bool kerning;
  } cases[] = {{"Times", 0x01, false}, {"Helvetica", 0x08, false}, {"Courier", 0x01, false},
               {"Times", 0x08, true},  {"Helvetica", 0x01, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + (c.kerning ? " kerned" : "") + (c.alignment == 0x08 ? " justified" : ""));
    DocumentOptions = c.kerning ? kDocKerning : 0;
    ASSERT_EQ(OpenFormatDevice(0), 1);
    ASSERT_EQ(FormatDevice.isInformationContext, 1);
    lstrcpyn(Style().face, c.face, 32);
    Style().alignment = c.alignment;
    ResetFontState();
    head = MakeParagraph(kText);
    ParagraphRecord* p = LockParagraph(head);
    p->style = style;
    UnlockParagraph(head, true);

    const WORD width = 5760;
    std::vector<LineRecord> lines;
    std::vector<RecordHandle> handles;
    RecordHandle previous = kNoRecord;
    while (true) {
      RecordHandle h = NewLine();
      handles.push_back(h);
      LineRecord* l = LockLine(h);
      int made = FormatNextLine(previous, l, width);
      LineRecord copy = *l;
      UnlockLine(h, true);
      if (!made) break;
      lines.push_back(copy);
      previous = h;
    }
    ASSERT_GT(lines.size(), 3u);

    // Where the formatter has each word, in points on the paper.
    HDC ic = FormatDevice.device;
    int dpi = GetDeviceCaps(ic, LOGPIXELSX);
    auto points = [&](int twips, POINT offset) {
      POINT pt{twips, 0};
      LPtoDP(ic, &pt, 1);
      return (pt.x + offset.x) * 72.0 / dpi;
    };
    struct Expected {
      std::string text;
      int x;
    };
    std::vector<Expected> expected;
    for (const LineRecord& l : lines) {
      std::string t = kText.substr(l.start, l.length);
      for (std::size_t i = 0; i < t.size();) {
        if (t[i] == ' ') {
          ++i;
          continue;
        }
        std::size_t e = t.find(' ', i);
        if (e == std::string::npos) e = t.size();
        expected.push_back({t.substr(i, e - i), OffsetXInLine(&l, WORD(l.start + i))});
        i = e;
      }
    }

    // The page, one segment a call as the painter draws it.
    std::string ps = (dir / "page.ps").string(), pdf = (dir / "page.pdf").string();
    std::string dosName;
    ASSERT_EQ(HostToDos(ps, dosName), DOS_OK);
    HDC dc = CreateDC(kPostScriptDriver, "PostScript Printer", dosName.c_str(), nullptr);
    ASSERT_NE(dc, 0);
    POINT offset{};
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Test", nullptr), 0);
    SetMapMode(dc, MM_TWIPS);
    SetBkMode(dc, TRANSPARENT);
    short kern = c.kerning ? 1 : 0;
    Escape(dc, ENABLEPAIRKERNING, sizeof kern, &kern, nullptr);
    HFONT font = CreateFont(-240, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, c.face);
    HGDIOBJ old = SelectObject(dc, font);
    int y = 1440;
    for (const LineRecord& l : lines) {
      int left, gap, spare;
      AlignSegment(&l, &l.firstSegment, &left, &gap, &spare);
      int hidden = ((l.flagsA & kLineHiddenSpace) ? 1 : 0) + ((l.flagsB & kLineSecondHiddenSpace) ? 1 : 0);
      std::string t = kText.substr(l.start, l.length - hidden);
      SetTextJustification(dc, spare, spare ? l.firstSegment.spaceCount : 0);
      TextOut(dc, left, -y, t.c_str(), int(t.size()));
      SetTextJustification(dc, 0, 0);
      y += l.height;
    }
    SelectObject(dc, old);
    DeleteObject(font);
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);

    std::vector<Word> paper = WordsOnPaper(ps, pdf);
    ASSERT_EQ(paper.size(), expected.size());
    for (std::size_t i = 0; i < paper.size(); ++i) {
      EXPECT_EQ(paper[i].text, expected[i].text);
      EXPECT_NEAR(paper[i].x, points(expected[i].x, offset), 0.6) << expected[i].text;
    }
    for (RecordHandle h : handles) FreeLine(h);
    FreeParagraph(head);
    head = kNoRecord;
    CloseFormatDevice();
  }
}
