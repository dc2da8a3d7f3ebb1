// The checker started headless: its task window, menus and accelerators,
// the command line, and a document checked and saved through the menus.
#include <sys/stat.h>

#include <csignal>

#include "checker_fixture.h"
#include "platform/dospath.h"
#include "platform/menu.h"

namespace {

struct MenuState {
  int id;
  const char* text;
  bool enabled;
};

void ExpectMenus(const std::vector<MenuState>& states, const char* when) {
  for (const MenuState& m : states) {
    if (m.text) {
      EXPECT_EQ(tk_menu_text(m.id), m.text) << when << " " << m.id;
    }
    EXPECT_EQ(tk_menu_enabled(m.id), m.enabled) << when << " " << m.id;
  }
}

}  // namespace

TEST_F(Checker, StartsWithItsTaskWindowMenusAndTheStartScreenStates) {
  ASSERT_TRUE(Start({}));
  HWND task = tk_task_window();
  char title[32];
  GetWindowText(task, title, sizeof title);
  EXPECT_STREQ(title, "Syntelle");
  EXPECT_EQ(Shell.displayMode, 1);
  EXPECT_EQ(Preferences.checkerDir, "C:\\SNT\\");
  ExpectMenus({{258, "&Close", false},
               {268, "Print", false},
               {260, "Save &As...", true},
               {769, "&Full Interactive", true},
               {770, "&Mark Only, No Advice", true},
               {773, "Read &Only", true},
               {777, "Show Parts of Speech", false},
               {513, nullptr, false},
               {512, nullptr, true},
               {768, nullptr, true},
               {1280, nullptr, false}},
              "start screen");
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // Control+R tells the version; Alt+F6 with only the task window keeps it.
  SetFocus(task);
  InputKey(VK_CONTROL, TRUE);
  Tap('R');
  InputKey(VK_CONTROL, FALSE);
  tk_pump();
  EXPECT_TRUE(Shown("Syntelle version 1.0. Revised 12-5-90"));
  InputKey(VK_MENU, TRUE);
  Tap(VK_F6);
  InputKey(VK_MENU, FALSE);
  tk_pump();
  EXPECT_EQ(tk_focus_window(), task);

  // A highlighted item shows its hint in the status strip; Exit ends.
  SendMessage(task, WM_MENUSELECT, 769, MAKELPARAM(0, 0));
  EXPECT_EQ(Shell.statusText, 4769);
  Menu('F', 'X');
  EXPECT_FALSE(tk_running());
}

TEST_F(Checker, TheCommandLineSelectsTheDocumentAndItsSwitches) {
  Put(Doc("REPORT.DOC"), "text\r\n");
  struct Case {
    std::vector<std::string> args;
    bool start;
    const char* input;  // nullptr: none selected
    const char* box;    // a message the line gives, or nullptr
  } cases[] = {
      {{"/g"}, true, nullptr, nullptr},
      {{"-G"}, true, nullptr, nullptr},
      {{"-g"}, true, nullptr, nullptr},
      {{"-Q"}, false, nullptr, "Invalid start up command line switch. Ignored. /Q"},
      {{"-M", "-R", "-X"}, false, nullptr, nullptr},
      {{"MY.PRF"}, false, nullptr, nullptr},
      {{"-I"}, false, nullptr, nullptr},
      {{"C:\\DOCS\\REPORT.DOC"}, false, "C:\\DOCS\\REPORT.DOC", nullptr},
      // A relative name is the document of the directory current now,
      // before the checker's directory becomes the current one.
      {{"-I", "REPORT.DOC"}, false, "C:\\DOCS\\REPORT.DOC", nullptr},
      {{"-M", "-M", "-M", "-M", "-M", "-M", "-M", "-M", "-M", "-I", "C:\\DOCS\\REPORT.DOC"}, false, nullptr, nullptr},
      {{"-I", "C:\\DOCS\\" + std::string(70, 'A') + ".DOC"}, false, nullptr, "is longer than the 79 characters"},
  };
  ASSERT_EQ(DosChangeDirectory("C:\\DOCS"), DOS_OK);
  for (const Case& c : cases) {
    reset_shell();
    reset_preferences();
    boxes.clear();
    std::string tail;
    for (const std::string& a : c.args) tail += (a[0] == '-' ? "/" + a.substr(1) : a) + " ";
    ASSERT_TRUE(parse_command_line(tail)) << tail;
    EXPECT_EQ(Shell.startCheck, c.start) << tail;
    EXPECT_EQ(Shell.documentSelected, c.input != nullptr) << tail;
    if (c.input) {
      EXPECT_EQ(Shell.inputName, c.input) << tail;
    }
    if (c.box) {
      EXPECT_TRUE(Shown(c.box)) << tail << ": " << (boxes.empty() ? "" : boxes.front());
    } else {
      EXPECT_TRUE(boxes.empty()) << tail << ": " << boxes.front();
    }
  }
}

TEST_F(Checker, TheAboutBoxAndTheMarkingAndStatisticsRunsFromTheMenus) {
  const std::string text = "[doc]\r\n[edoc]\r\nAll is well.\r\n";
  Put(Doc("GOOD.VLM"), text);
  ASSERT_TRUE(Start({"-I", Doc("GOOD.VLM"), "-P", PrfFor(0)}));
  Menu('F', 'B');  // File, About
  EXPECT_TRUE(Shown("Syntelle"));
  EXPECT_TRUE(tk_running());

  // Statistics only writes nothing and leaves the check at its end.
  Menu('C', 'S');
  EXPECT_EQ(Shell.checkState, 1);
  EXPECT_EQ(Shell.progress, 0) << "the progress window is closed again";
  EXPECT_FALSE(HostExists(Doc("GOOD.$$g")));
  EXPECT_TRUE(tk_menu_enabled(1280));

  // Marking with advice sets the option and writes through the output.
  Menu('C', 'A');
  EXPECT_EQ(Preferences.prefs.options[kOptIncludeAdvice], 1);
  EXPECT_TRUE(HostExists(Doc("GOOD.$$g")));
  answers = {'Y'};
  Menu('F', 'X');
  EXPECT_TRUE(Shown("Save changes to"));
  EXPECT_FALSE(tk_running());
  EXPECT_EQ(Get(Doc("GOOD.VLM")), text);
  EXPECT_EQ(Get(Doc("GOOD.gbk")), text);
}

TEST_F(Checker, APreferenceFileAsTheFirstWordIsLoadedAtStartUp) {
  std::string b = Get(C("SNT/SNT.PRF"));
  b.replace(42, 8, std::string("Mine\0\0\0\0", 8));
  Put(C("SNT/MINE.PRF"), b);
  ASSERT_TRUE(Start({C("SNT/MINE.PRF")}));
  EXPECT_STREQ(Preferences.prefs.idMessage, "Mine");
  EXPECT_EQ(Preferences.prfName, "C:\\SNT\\MINE.PRF");
  EXPECT_FALSE(Shell.documentSelected) << "a .PRF argument is not the document";
}
