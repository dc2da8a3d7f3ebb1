// Text files opened through File > Open with ASCII File checked, in the
// program on the headless screen: a UTF-8 file's accents arrive in the
// system's character set whichever set the options name, and what the set
// lacks is told once.
#include <gtest/gtest.h>

#include "shell/filedlg.h"
#include "shell/startup.h"
#include "textfile_fixture.h"

namespace {

class TextFiles : public TextFileProgram {
 protected:
  void SetUp() override {
    TextFileProgram::SetUp();
    ASSERT_TRUE(Start(""));
    Pump();
    boxes.clear();
  }
  // File > Open from its keys: the name put in the field, Alt+A for ASCII
  // File, Enter.
  void OpenAsText(const std::string& name, WORD textOptions) {
    Settings.DefOptions2 = WORD((Settings.DefOptions2 & ~kTextOptionBits) | textOptions);
    dialogSteps.push_back([name](HWND dialog) {
      SetDlgItemText(dialog, kIdOpenName, name.c_str());
      InputKey(VK_MENU, TRUE);
      Tap('A');
      InputKey(VK_MENU, FALSE);
      Tap(VK_RETURN);
    });
    SetFocus(Frame.Window);
    CtrlKey('O');
    Pump();
    EXPECT_TRUE(dialogSteps.empty());
    LoadWholeBody();
    Pump();
  }
};

constexpr const char* kReplaced =
    "Some characters of the file have no equivalent in this character set and were replaced by '?'.";

TEST_F(TextFiles, AUtf8FileOpensWithItsAccentsWhicheverSetTheOptionsName) {
  std::string name = Write("CAFE.TXT",
                           "Today's menu, written down for everybody who comes in to read:\r\n"
                           "Caf\xC3\xA9 M\xC3\xBCller\xE2\x80\x99s cr\xC3\xA8me br\xC3\xBBl\xC3\xA9""e\r\n"
                           "Na\xC3\xAFve fa\xC3\xA7""ade \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC""5\r\n");
  const std::vector<std::string> cp1252 = {"Today's menu, written down for everybody who comes in to read:",
                                           "Caf\xE9 M\xFCller\x92s cr\xE8me br\xFBl\xE9""e",
                                           "Na\xEFve fa\xE7""ade \x97 \x93quoted\x94 \x80""5"};
  for (WORD set : {kTextPcSet, kTextAnsiSet, kText7Bit}) {
    SCOPED_TRACE(set);
    boxes.clear();
    OpenAsText(name, set);
    EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\CAFE.TXT");
    EXPECT_EQ(MainTextTexts(), cp1252);
    EXPECT_EQ(Told(), std::vector<std::string>{});
  }
}

TEST_F(TextFiles, CharactersTheSetLacksBecomeQuestionMarksAndAreToldOnce) {
  std::string name = Write("GREEK.TXT",
                           "Greek \xCE\xB1\xCE\xB2\xCE\xB3 \xC3\xA9t\xC3\xA9\r\n"
                           "a snowman \xE2\x98\x83\r\n"
                           "and a clef \xF0\x9D\x84\x9E\r\n");
  OpenAsText(name, kTextPcSet);
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"Greek ??? \xE9t\xE9", "a snowman ?", "and a clef ?"}));
  EXPECT_EQ(Told(), std::vector<std::string>{kReplaced});
  // A file in the PC set keeps the PC conversion.
  boxes.clear();
  OpenAsText(Write("PC.TXT", "Caf\x82 M\x81ller\r\n"), kTextPcSet);
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"Caf\xE9 M\xFCller"}));
  EXPECT_EQ(Told(), std::vector<std::string>{});
}

}  // namespace
