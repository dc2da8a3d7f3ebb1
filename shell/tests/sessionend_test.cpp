// The end of the host's session reaching the program on the headless
// screen, each in a process of its own: with nobody to answer, a changed
// document is kept in a copy beside it and the program ends; an end that
// comes while a box is up ends the program from inside that box; and an
// end that does not wait for the save prompt's answer keeps the changes
// as well.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/queue.h"
#include "platform/strings.h"
#include "shell/startup.h"
#include "testsupport/private_root.h"
#include "textfile_fixture.h"

namespace {

namespace fs = std::filesystem;

class SessionEndDeathTest : public TextFileProgram {
 protected:
  void SetUp() override {
    TextFileProgram::SetUp();
    // The picture registry the opened document makes is cached beside the
    // program: in a directory of this test's own, not the build's.
    UseProgramDirectoryOfItsOwn();
    // A default template, so that opening asks nothing.
    fs::copy_file(fs::path(VLM_SOURCE_DIR) / "samples" / "docs" / "full.sty", dir / "root" / "DEFAULT.STY");
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app) << "[Velmora]\nstypath=c:\\\n";
    doc = Sample("old3.vlm");
    original = Read("old3.vlm");
  }
  std::string Read(const std::string& file) const {
    return testsupport::ReadHostFile((dir / "root" / "DOCS" / file).string());
  }
  // The copy the program kept, found as the DOS names find it.
  std::string Kept() const {
    for (const auto& e : fs::directory_iterator(dir / "root" / "DOCS"))
      if (lstrcmpi(e.path().filename().c_str(), "~OLD3.VLM") == 0) return testsupport::ReadHostFile(e.path().string());
    return "";
  }
  // The document open and changed, as typing changes it.
  void Change() {
    if (!Start(doc)) _exit(3);
    Pump();
    LoadWholeBody();
    SetFocus(Frame.Window);
    Type("zq ");
    if (!DocumentText.DocumentModified) _exit(3);
  }
  std::string doc, original;
};

constexpr int kGoesOn = 4;
constexpr const char* kKeptMessage = "the changes to C:\\\\DOCS\\\\old3\\.VLM are kept in C:\\\\DOCS\\\\~old3\\.VLM";

TEST_F(SessionEndDeathTest, SigtermWithNobodyToAnswerKeepsAChangedDocumentInACopy) {
  EXPECT_EXIT(
      {
        // The program's own boxes, which nobody sees on this screen.
        ShowMessageBox = &ShowProgramMessageBox;
        Change();
        EnableSessionEndSignals();
        kill(getpid(), SIGTERM);
        Pump();
        _exit(kGoesOn);
      },
      ::testing::ExitedWithCode(0), kKeptMessage);
  EXPECT_EQ(Read("old3.vlm"), original);
  std::string kept = Kept();
  EXPECT_EQ(kept.rfind("[ver]", 0), 0u);
  EXPECT_NE(kept.find("zq "), std::string::npos);
}

TEST_F(SessionEndDeathTest, AnEndThatDoesNotWaitForTheSavePromptKeepsTheChanges) {
  EXPECT_EXIT(
      {
        Change();
        // The prompt is up when the session insists: its loop ends
        // unanswered, and the end cannot be refused.
        ShowMessageBox = [](HWND, LPCSTR, LPCSTR, WORD) {
          RequestSessionEnd();
          MSG m;
          PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
          return 0;
        };
        RequestSessionEnd();
        Pump();
        _exit(kGoesOn);
      },
      ::testing::ExitedWithCode(0), kKeptMessage);
  EXPECT_EQ(Read("old3.vlm"), original);
  EXPECT_NE(Kept().find("zq "), std::string::npos);
}

TEST_F(SessionEndDeathTest, AnEndWhileAMessageBoxIsUpEndsTheProgramThere) {
  std::string lines;
  for (int n = 0; n < 60000; ++n) lines += "line " + std::to_string(n) + "\r\n";
  std::string big = Write("BIG.TXT", lines);
  EXPECT_EXIT(
      {
        ShowMessageBox = &ShowProgramMessageBox;
        if (!Start("")) _exit(3);
        Pump();
        // The box that says the file does not fit is up: the session ends.
        dialogSteps.push_back([](HWND) {
          EnableSessionEndSignals();
          kill(getpid(), SIGTERM);
        });
        OpenAsTextWith(big, kTextPcSet);
        _exit(kGoesOn);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
