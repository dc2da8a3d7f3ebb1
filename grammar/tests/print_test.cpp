// Print on the real checker: the check screen with the problem and the
// parts of speech printed to a PDF file and read back with pdftotext; a
// missing printer is "Unable to print".
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "checker_fixture.h"
#include "driver.h"
#include "platform/timever.h"

namespace {

// The text of a PDF file as pdftotext lays it out; empty on failure.
std::string PdfText(const std::string& pdf) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    // In the child the pipe takes the place of standard output, after which both original
    // descriptors can go.
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execlp("pdftotext", "pdftotext", "-layout", pdf.c_str(), "-", static_cast<char*>(nullptr));
    // Reached only if pdftotext could not be started. _exit skips the exit handlers and buffers
    // inherited from the test process, and 127 makes the caller return an empty string.
    _exit(127);
  }
  // While the parent held its own writing end open, read would never report the end of the output.
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
  close(fds[0]);
  int status = 0;
  // The child is waited for after the pipe is drained. Waiting first could hang both, with the
  // child blocked on a full pipe.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

class Print : public Checker {
 protected:
  void Printer(const std::string& winIni) {
    std::filesystem::create_directories(dir / "root" / "WINDOWS");
    Put(C("WINDOWS/WIN.INI"), winIni);
  }
  // Pumps the queue after posting, so the click is handled before this returns.
  void Click(int id) {
    PostMessage(Advice.dialog, WM_COMMAND, WPARAM(id), 0);
    tk_pump();
  }
  // Clicks button 1 through the remaining problems until the check leaves state 0 or its dialog is
  // gone.
  void Finish() {
    while (Advice.dialog && Shell.checkState == 0) Click(1);
    abandon_document();
  }
};

TEST_F(Print, TheCheckScreenAndThePartsOfSpeechArePrinted) {
  // The device line gives printer, driver and port; the port is a path here, and the PDF appears
  // there.
  Printer("[windows]\r\ndevice=PDF Writer,VLMPDF,C:\\OUT.PDF\r\n");
  Put(Doc("NOTE.TXT"), "the dog runs. The cat sleeps.\n\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.TXT"), "-P", PrfFor(7), "-G"}));
  ASSERT_EQ(Shell.checkState, 0);
  refresh_menus();
  EXPECT_EQ(tk_menu_text(268), "Print Error");
  EXPECT_TRUE(tk_menu_enabled(268));
  Command(777);
  ASSERT_NE(Shell.parts, 0);
  int top = Display.top;
  int columnWidth = Grid.columnWidth;
  // The clock is held still, so that the two prints compared below cannot differ by the time.
  FixTimeForTesting(1'800'000'000);
  Command(268);
  EXPECT_FALSE(Shown("Unable to print"));
  EXPECT_EQ(Grid.columnWidth, columnWidth) << "the screen's grid comes back";
  EXPECT_EQ(Display.top, top);
  std::string text = PdfText(C("OUT.PDF"));
  ASSERT_FALSE(text.empty());
  struct Part {
    const char* text;
  } parts[] = {{"CONTEXT"}, {"C:\\DOCS\\NOTE.TXT"}, {"the dog runs."}, {"RULE CLASS:"}, {"Capitalization"},
               {"Use capital letter for first word of sentence."}, {"PARTS OF SPEECH"}, {"<art>"}};
  // Each search starts where the part before was found, which checks the order as well. A missing
  // part leaves the position alone, so the later ones are still looked for.
  std::size_t at = 0;
  for (const Part& p : parts) {
    std::size_t found = text.find(p.text, at);
    EXPECT_NE(found, std::string::npos) << p.text << " in order in:\n" << text;
    if (found != std::string::npos) at = found;
  }
  // The same screen printed once more is the same page.
  Put(C("OUT.PDF"), "");
  // The file was emptied just before, so equal text can only come from this second print.
  Command(268);
  EXPECT_EQ(PdfText(C("OUT.PDF")), text);
  ReleaseTimeForTesting();
  Finish();
}

// The statistics window shown is printed as it is drawn.
TEST_F(Print, TheStatisticsShownArePrinted) {
  Printer("[windows]\r\ndevice=PDF Writer,VLMPDF,C:\\STATS.PDF\r\n");
  Put(Doc("NOTE.TXT"), "The dog runs. The cat sleeps in the sun.\n\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.TXT"), "-P", PrfFor(7)}));
  Command(772);
  ASSERT_EQ(Shell.checkState, 1);
  if (!Shell.statistics) Command(1282);
  ASSERT_NE(Shell.statistics, 0);
  ASSERT_EQ(Shell.displayMode, 8);
  refresh_menus();
  EXPECT_EQ(tk_menu_text(268), "Print Statistics");
  Command(268);
  EXPECT_FALSE(Shown("Unable to print"));
  std::string text = PdfText(C("STATS.PDF"));
  EXPECT_NE(text.find("READABILITY STATISTICS"), std::string::npos) << text;
  EXPECT_NE(text.find("Flesch Reading Ease:"), std::string::npos) << text;
}

TEST_F(Print, WithoutAPrinterPrintSaysSoAndTheCheckGoesOn) {
  // Without a device line there is no default printer to open.
  Printer("[windows]\r\n");
  Put(Doc("NOTE.TXT"), "the dog runs.\n\n");
  ASSERT_TRUE(Start({"-I", Doc("NOTE.TXT"), "-P", PrfFor(7), "-G"}));
  Command(268);
  EXPECT_TRUE(Shown("Unable to print"));
  // The failed print must leave the check at the same problem, still running.
  EXPECT_EQ(Shell.checkState, 0);
  EXPECT_NE(Shell.check, 0);
  Finish();
}

}  // namespace
