// The texts of page-number and date fields in every style, and the
// Page Numbering command in the real program: the field it inserts shows
// the same text in the layout view and on paper, and a damaged field's
// 40-digit number is taken as no setting.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/fieldtext.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/print.h"
#include "platform/profile.h"
#include "printer_fixture.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "typed_document.h"

namespace {

namespace fs = std::filesystem;

// Besides returning the text, this checks that the count FormatPageNumberText returns equals the
// string's length, so every row of the table below tests both.
std::string PageText(BYTE style, const char* leading, long startPage, long startNumber, long page, long unnumbered) {
  char out[128];
  int n = FormatPageNumberText(style, leading, out, sizeof out, startPage, startNumber, page, unnumbered);
  EXPECT_EQ(n, int(std::strlen(out)));
  return out;
}

// With start page 3 and start number 10, page 4 shows 10 + (4 - 3) = 11, while page 2 lies before
// the start and shows nothing. Two unnumbered pages make page 3 show 1; -1 there hides the number.
// An unknown style such as 'x' falls back to digits. The literal holding "a" and "b" is split
// because "b" would otherwise be read as one more hex digit of the escape.
TEST(PageNumberText, EveryStyleAndTheStartValuesGiveTheNumberThePageShows) {
  struct Case {
    BYTE style;
    const char* leading;
    long startPage, startNumber, page, unnumbered;
    const char* text;
  } const cases[] = {
      {'1', "", 0, 0, 4, 0, "4"},
      {'1', "", 3, 10, 4, 0, "11"},
      {'1', "", 3, 0, 2, 0, ""},
      {'1', "", 0, 5, 1, 0, "5"},
      {'1', "", 0, 0, 3, 2, "1"},
      {'1', "", 0, 0, 3, -1, ""},
      {'I', "", 0, 0, 1994, 0, "MCMXCIV"},
      {'i', "p", 0, 0, 14, 0, "pxiv"},
      {'i', "", 0, 0, 0, 0, ""},
      {'A', "", 0, 0, 27, 0, "AA"},
      {'a', "", 0, 0, 28, 0, "ab"},
      {'a', "", 0, 0, 702, 0, "zz"},
      {'a', "", 0, 0, 703, 0, "aaa"},
      {'a', "", 0, 0, 18278, 0, "zzz"},
      {'a', "", 0, 0, 18279, 0, "aaaa"},
      {'x', "", 0, 0, 7, 0, "7"},
      // Start values a file cannot have mean "not set".
      {'1', "", 40000, 0, 2, 0, "2"},
      {'1', "", -3, -8, 2, 0, "2"},
      // Control bytes would end the field: they are dropped.
      {'1', "a\x1b" "b\x1c", 0, 0, 6, 0, "ab6"},
      {'1', "Page ", 0, 0, 6, 0, "Page 6"},
  };
  // Letters count without a zero: one letter reaches 26, two reach 26 + 676 = 702 ("zz"), three
  // reach 702 + 17576 = 18278 ("zzz"), so the rows on either side of these limits catch a carry
  // that is off by one.
  for (const Case& c : cases)
    EXPECT_EQ(PageText(c.style, c.leading, c.startPage, c.startNumber, c.page, c.unnumbered), c.text)
        << c.style << " page " << c.page;
  // Letters are letters however far they go.
  char out[32];
  // 475254 is the last four-letter number (18278 + 456976) and 475255 the first with five; two
  // thousand million needs seven letters, well within the 32 bytes.
  for (long n : {18279L, 475254L, 475255L, 2000000000L}) {
    int len = FormatLetters(n, false, out, sizeof out);
    ASSERT_GT(len, 0);
    for (int i = 0; i < len; ++i) EXPECT_TRUE(out[i] >= 'a' && out[i] <= 'z') << n;
  }
}

TEST(PageNumberText, TheFieldsBytesKeepAStyleAndTextThatCannotBreakTheCode) {
  // The field is the escape byte, P, the style, the start page, the start number and the leading
  // text, closed by 0x1c.
  EXPECT_EQ(BuildPageNumberField('I', "Page ", 3, 10), std::string("\x1bPI3,10,Page \x1c"));
  EXPECT_EQ(BuildPageNumberField(0, "", 0, 0), std::string("\x1bP10,0,\x1c"));
  // Each bad argument is replaced by itself: the unknown style becomes '1', both out-of-range
  // numbers become 0, and the control bytes drop out of the text.
  EXPECT_EQ(BuildPageNumberField('q', "x\x1by\x1c", 99999, -1), std::string("\x1bP10,0,xy\x1c"));
  // Forty letters are cut to thirty.
  EXPECT_EQ(BuildPageNumberField('a', std::string(40, 'w').c_str(), 1, 1), "\x1bPa1,1," + std::string(30, 'w') + "\x1c");
}

// Noon, with daylight saving left for mktime to work out, keeps a shift of an hour from moving the
// time to another day.
std::time_t LocalTime(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(DateText, EveryDateStyleInTheOrderTheSettingsGive) {
  IntlSettings us{0, 0, 0, "/", ":", "AM", "PM", ".", ",", "$", 0};
  IntlSettings dayFirst = us, yearFirst = us, zeros = us;
  dayFirst.iDate = 1;
  yearFirst.iDate = 2;
  zeros.iLzero = 1;
  std::time_t d1991 = LocalTime(1991, 12, 20), d2024 = LocalTime(2024, 3, 5);
  struct Case {
    BYTE style;
    std::time_t when;
    const IntlSettings* intl;
    const char* text;
    int blanks;
  } const cases[] = {
      {'a', d1991, &us, "12/20/91", 0},
      {'a', d2024, &us, "3/5/24", 0},
      {'a', d2024, &zeros, "03/05/24", 0},
      {'a', d1991, &yearFirst, "91/12/20", 0},
      {'a', d1991, &dayFirst, "20/12/91", 0},
      {'b', d1991, &us, "December 20, 1991", 2},
      {'B', d1991, &us, "DECEMBER 20, 1991", 2},
      {'c', d1991, &us, "20 December 1991", 2},
      {'d', d1991, &us, "Friday, December 20, 1991", 3},
      {'D', d1991, &us, "FRIDAY, DECEMBER 20, 1991", 3},
      {'e', d1991, &us, "December 20", 1},
      {'e', d1991, &dayFirst, "20 December", 1},
      {'f', d1991, &us, "Friday December 20", 2},
      {'f', d1991, &dayFirst, "Friday 20 December", 2},
      {'g', d1991, &us, "12/20", 0},
      {'g', d2024, &zeros, "03/05", 0},
      {'h', d1991, &us, "12/20/1991", 0},
      {'h', d2024, &dayFirst, "5/3/2024", 0},
      {'i', d1991, &us, "20. December", 1},
      {'j', d1991, &us, "20. December 1991", 2},
      {'J', d1991, &us, "20. DECEMBER 1991", 2},
      {'z', d1991, &us, "12/20/91", 0},
  };
  // The counter starts at 1 so that the check proves FormatDateText adds the blanks it writes to
  // the caller's count: "December 20, 1991" has two, giving 3.
  for (const Case& c : cases) {
    char out[64];
    WORD blanks = 1;
    int n = FormatDateText(c.style, out, sizeof out, &blanks, c.when, *c.intl);
    EXPECT_EQ(std::string(out, std::size_t(n)), c.text) << c.style;
    EXPECT_EQ(blanks, 1 + c.blanks) << c.style;
  }
}

TEST(DateText, TheStyleCycleVisitsEachStyleOnceAndComesBack) {
  std::string seen;
  BYTE s = 'a';
  // The limit of 40 ends the loop if the cycle never returns to 'a'.
  do {
    seen += char(s);
    s = NextDateStyle(s);
  } while (s != 'a' && seen.size() < 40);
  EXPECT_EQ(seen, "abBcCdDeEfFghiIjJ");
  EXPECT_EQ(NextDateStyle('q'), 'a');
  EXPECT_EQ(NextDateStyle(0), 'a');
}

class PageNumbering : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // What is shown starts as a fresh process has it (an earlier test may
    // have left the draft view's mark).
    ResetShown();
    // The folder "root" serves as drive C:, so these two must exist before the test saves into
    // C:\DOCS and prints into C:\OUT.
    fs::create_directories(dir / "root" / "DOCS");
    fs::create_directories(dir / "root" / "OUT");
  }
  // The shown text of the first bracket code of the main text.
  static std::string ShownFieldText() {
    std::string t = TextOf(DocumentText.MainTextHead);
    std::size_t at = t.find('\x1b');
    if (at == std::string::npos) return "<no field>";
    // The text is left in the shared CodeScan.CodeTextBuffer; returning a std::string copies it
    // before another call can change it.
    BracketCodeText(reinterpret_cast<const BYTE*>(t.data()), WORD(at), WORD(t.size()), nullptr);
    return CodeScan.CodeTextBuffer;
  }
};

TEST_F(PageNumbering, TheDialogsFieldShowsTheSameNumberInTheViewAndOnPaperAndItsStyleIsKept) {
  int status = 0;
  bool pdf = !RunProgram({"sh", "-c", "command -v pdftotext"}, status).empty();
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  Type("see ");
  // The step is queued before the command is sent, since the dialog is answered while Command is
  // still running.
  dialogSteps.push_back([](HWND dialog) {
    SendMessage(dialog, WM_COMMAND, 25451, 0);  // "I"
    SetDlgItemText(dialog, 25300, "Page\x1b ");
    CheckDlgButton(dialog, 25551, 1);
    SetDlgItemText(dialog, 25302, "12");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(Command(kCmdPageNumbering), 1);
  std::string t = TextOf(DocumentText.MainTextHead);
  // Four characters of "see " and the field's fourteen bytes; the escape typed into the dialog's
  // text is gone. Start number 12 on the first page gives the XII checked next.
  EXPECT_EQ(t.substr(0, 4 + 14), std::string("see \x1bPI0,12,Page \x1c"));
  EXPECT_EQ(ShownFieldText(), "Page XII");
  EXPECT_NE(WinIni().find("PageNumStyle=I"), std::string::npos);
  // Undo takes the field out again, and back.
  AltBackspace();
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).find('\x1b'), std::string::npos);
  AltBackspace();
  EXPECT_EQ(ShownFieldText(), "Page XII");
  // The date of the last save in style b at the text's start.
  TypeAtStart(std::string("\x03rb\0\0", 5) + " ");
  // The save comes before the date is read below, because the field shows the time of the last
  // save.
  ASSERT_EQ(SaveUnder("C:\\DOCS\\PAGES.VLM"), 1);
  Pump();
  const BYTE saved[] = {'r', 'b'};
  std::string savedDate(CodeScan.CodeTextBuffer, FieldCodeText(saved));
  EXPECT_NE(savedDate.find(','), std::string::npos) << savedDate;
  EndProgram();
  if (!pdf) GTEST_SKIP() << "poppler-utils missing";
  // This replaces the whole WIN.INI, so it must follow the PageNumStyle check, and it must precede
  // Start so that the printing run finds its printer.
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
      << "[windows]\ndevice=Printer One," << kPdfDriver << ",C:\\OUT\\PAGES.PDF\n[devices]\nPrinter One=" << kPdfDriver
      << ",C:\\OUT\\PAGES.PDF\n";
  ASSERT_TRUE(Start("/p C:\\DOCS\\PAGES.VLM"));
  // Pumping stops once Pump returns true; the limit keeps a print run that never ends from hanging
  // the test.
  for (int i = 0; i < 200 && !Pump(); ++i) {
  }
  EndProgram();
  std::string printed = RunProgram({"pdftotext", (dir / "root" / "OUT" / "PAGES.PDF").string(), "-"}, status);
  EXPECT_NE(printed.find("see Page XII"), std::string::npos) << printed;
  EXPECT_NE(printed.find(savedDate + " see"), std::string::npos) << savedDate << "\n" << printed;
}

TEST_F(PageNumbering, AFieldWhoseNumbersRunToFortyDigitsShowsThePlainPageNumber) {
  ASSERT_TRUE(Start(""));
  Pump();
  // Both numbers have forty digits (7 and 39 threes in the second), far more than a long holds.
  // Read as not set, they leave the page's own number after "No ".
  std::string field = "\x1bP1" + std::string(40, '9') + ",7" + std::string(39, '3') + ",No \x1c";
  TypeAtStart(field);
  EXPECT_EQ(ShownFieldText(), "No " + std::to_string(::Shown.ShownPageNumber));
  MarkDocumentSaved();
}

}  // namespace
