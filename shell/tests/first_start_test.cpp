// A newcomer's first start: the root laid out by the installer on first
// use, in which the real program starts without a message and prints; the
// shipped default template's tab stops under typed tabs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/documenttext.h"
#include "engine/linerec_frames.h"
#include "engine/paginate.h"
#include "engine/streams.h"
#include "first_start_fixture.h"

using namespace firststart;

// On first use the root is laid out by the installer itself, from the
// build's disks, in the data home; the real program, told nothing of
// where it is, starts there without a message and prints to the PDF
// printer's file. A root that is there is never laid out again.
TEST_F(Program, ANewcomersRootIsLaidOutOnceAsTheInstallerLaysItAndTheProgramPrintsThere) {
  fs::path data = dir / "data", home = dir / "home", laidOut = data / "velmora";
  fs::create_directories(home);
  std::string makeroot = Quoted(fs::path(VLM_SOURCE_DIR) / "tools" / "makeroot") + " " +
                         Quoted(fs::path(VLM_PROGRAM_DIR).parent_path()) + " " + Quoted(laidOut);
  int status = -1;
  std::string out = Shell(makeroot, status);
  ASSERT_EQ(status, 0) << out;
  // What the installer put there: its settings, the documents and the
  // shipped default template, byte for byte.
  std::string winIni = Slurp(laidOut / "WINDOWS" / "WIN.INI");
  EXPECT_NE(winIni.find("stypath=c:\\velmora\\styles"), std::string::npos) << winIni;
  EXPECT_NE(winIni.find("device=PDF Printer,VLMPDF,C:\\VELMORA\\DOCS\\PRINTED.PDF"), std::string::npos) << winIni;
  EXPECT_NE(winIni.find("PostScript Printer=VLMPS,"), std::string::npos) << winIni;
  EXPECT_EQ(Slurp(laidOut / "velmora" / "styles" / "default.sty"), Slurp(ShippedTemplate()));
  ASSERT_TRUE(fs::exists(laidOut / "velmora" / "docs" / "links.vlm"));

  std::string program = Quoted(fs::path(VLM_PROGRAM_DIR) / "velmora");
  std::string env = "env -u VELMORA_ROOT VELMORA_DISPLAY=headless HOME=" + Quoted(home) + " XDG_DATA_HOME=" + Quoted(data);
  out = Shell(env + " timeout 120 " + program + " /p " + Quoted(laidOut / "velmora" / "docs" / "links.vlm"), status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "") << "no message";
  fs::path pdf = laidOut / "velmora" / "docs" / "PRINTED.PDF";
  ASSERT_TRUE(fs::exists(pdf));
  int wait = 0;
  std::string text = RunProgram({"pdftotext", pdf.string(), "-"}, wait);
  if (WIFEXITED(wait) && WEXITSTATUS(wait) != 127) {
    EXPECT_NE(text.find("linked"), std::string::npos) << text;
  }

  // Kept as the user left it.
  std::ofstream(laidOut / "WINDOWS" / "WIN.INI", std::ios::app) << "[mine]\r\nkept=1\r\n";
  std::string changed = Slurp(laidOut / "WINDOWS" / "WIN.INI");
  out = Shell(makeroot, status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(Slurp(laidOut / "WINDOWS" / "WIN.INI"), changed);
  for (const auto& e : fs::directory_iterator(data)) EXPECT_EQ(e.path(), laidOut) << "nothing left beside the root";
}

// The shipped template gives the Standard layout stops every half inch: a
// typed tab lines up at the next one, and what follows stays on its line.
TEST_F(Newcomer, ATypedTabLinesUpAtTheNextHalfInchOfTheShippedTemplate) {
  struct Case {
    const char* keys;
    WORD before;  // the caret's offset before the last letter
    int x;        // its page x
  };
  // The column starts an inch in.
  const Case cases[] = {{"a\tb", 2, 1440 + 720}, {"a\t\tb", 3, 1440 + 1440}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_TRUE(Start(""));
    Pump();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_STREQ(Document.StyleSheetName, "default.sty");
    Type(c.keys);
    Tap(VK_LEFT);
    Pump();
    ASSERT_EQ(Selection.CaretOffset, c.before);
    EXPECT_EQ(Caret.x, c.x);
    RecordHandle first = kNoRecord, last = kNoRecord;
    HLOCAL rect = 0;
    FindLineOfPosition(Selection.CaretParagraph, 0, &first, &rect);
    FindLineOfPosition(Selection.CaretParagraph, c.before, &last, &rect);
    EXPECT_EQ(first, last) << "the letter after the tab stays on the line";
    MarkDocumentSaved();
    EndProgram();
  }
}
