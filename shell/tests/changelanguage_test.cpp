// Change Language on a root the installer laid out from the build's disks:
// the shipped lexicons list the languages whose spelling dictionary is
// installed, and the dialog names those whose dictionary is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "first_start_fixture.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dospath.h"
#include "shell/spellopts.h"
#include "vlmspell/speller.h"

namespace {

namespace fs = std::filesystem;

std::string SelectedText(HWND d, int id) {
  LRESULT at = SendDlgItemMessage(d, id, LB_GETCURSEL, 0, 0);
  if (at < 0) return "";
  char text[64] = "";
  SendDlgItemMessage(d, id, LB_GETTEXT, WPARAM(at), LPARAM(text));
  return text;
}

// A hunspell dictionary of two words.
void WriteDictionary(const fs::path& dir, const std::string& locale) {
  fs::create_directories(dir);
  std::ofstream(dir / (locale + ".aff")) << "SET UTF-8\n";
  std::ofstream(dir / (locale + ".dic")) << "2\nword\ntext\n";
}

class ChangeLanguage : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // The installer's root in place of the fixture's.
    fs::path laid = dir / "laid";
    int status = -1;
    std::string out = firststart::Shell(firststart::Quoted(fs::path(VLM_SOURCE_DIR) / "tools" / "makeroot") + " " +
                                            firststart::Quoted(fs::path(VLM_PROGRAM_DIR).parent_path()) + " " +
                                            firststart::Quoted(laid),
                                        status);
    ASSERT_EQ(status, 0) << out;
    fs::remove_all(dir / "root");
    fs::rename(laid, dir / "root");
    DosDrivesInit();
    // The system's dictionaries: American and German only.
    savedSystem = SpellerSystemDirectory;
    systemDir = (dir / "hunspell").string();
    WriteDictionary(systemDir, "en_US");
    WriteDictionary(systemDir, "de_DE");
    SpellerSystemDirectory = systemDir.c_str();
  }
  void TearDown() override {
    SpellerSystemDirectory = savedSystem;
    ResetSpellOptions();
    Program::TearDown();
  }
  // The installed dictionary directory (host name).
  fs::path Dict() const { return dir / "root" / "velmora" / "dict"; }
  // Spell > Spelling, Language Options: the step sees Change Language.
  void InChangeLanguage(std::function<void(HWND)> look) {
    dialogSteps.push_back([](HWND options) {
      outerProc = SetWindowProc(options, &AnsweringOuter);
      SendMessage(options, WM_COMMAND, kIdLanguageOptions, 0);
      SendMessage(options, WM_COMMAND, IDCANCEL, 0);
    });
    dialogSteps.push_back(look);
    Command(kCmdSpelling);
    EXPECT_TRUE(dialogSteps.empty());
  }
  static inline WNDPROC outerProc = nullptr;
  static LRESULT AnsweringOuter(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE) return AnsweringFrameProc(h, message, wParam, lParam);
    return CallWindowProc(outerProc, h, message, wParam, lParam);
  }
  const char* savedSystem = nullptr;
  std::string systemDir;
};

TEST_F(ChangeLanguage, AFreshInstallationListsTheInstalledLanguagesAndNamesTheMissingOnes) {
  // One lexicon a language, naming its locale.
  std::set<std::string> lexicons;
  for (const auto& e : fs::directory_iterator(Dict())) {
    std::string n = e.path().filename().string();
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (n.size() == 12 && n.compare(4, 8, "AA51.LEX") == 0) lexicons.insert(n.substr(2, 2) + " " + firststart::Slurp(e.path()));
  }
  EXPECT_EQ(lexicons.size(), 16u);
  for (const char* lexicon : {"AM en_US\r\n", "GE de_DE\r\n", "ME en_US\r\n", "GR el_GR\r\n"})
    EXPECT_TRUE(lexicons.count(lexicon)) << lexicon;
  ASSERT_TRUE(Start(""));
  Pump();
  boxes.clear();
  // In the order of the lexicons' names.
  const std::vector<std::string> installed{"American", "German", "Legal", "Medical"};
  const std::string missing =
      "No dictionary is installed for: British, Canadian-French, Danish, Dutch, Finnish, French, Greek, Italian, "
      "Norwegian, Portuguese, Spanish, Swedish.";
  auto note = [](HWND d) {
    char text[256] = "";
    GetDlgItemText(d, kIdMissingLanguages, text, sizeof text);
    return std::string(text);
  };
  InChangeLanguage([&](HWND d) {
    char path[80] = "";
    GetDlgItemText(d, kIdLanguagePath, path, sizeof path);
    EXPECT_STREQ(path, "c:\\velmora\\dict");
    EXPECT_EQ(ListBoxTexts(d, kIdDefaultLanguage), installed);
    EXPECT_EQ(ListBoxTexts(d, kIdDocumentLanguage), installed);
    EXPECT_EQ(SelectedText(d, kIdDocumentLanguage), "American");
    EXPECT_EQ(note(d), missing);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  // A dictionary put beside the lexicons counts as installed; a path
  // without lexicons lists nothing and names nothing.
  WriteDictionary(Dict(), "fr_FR");
  InChangeLanguage([&](HWND d) {
    EXPECT_EQ(ListBoxTexts(d, kIdDefaultLanguage),
              (std::vector<std::string>{"American", "French", "German", "Legal", "Medical"}));
    EXPECT_EQ(note(d),
              "No dictionary is installed for: British, Canadian-French, Danish, Dutch, Finnish, Greek, Italian, "
              "Norwegian, Portuguese, Spanish, Swedish.");
    SetDlgItemText(d, kIdLanguagePath, "C:\\VELMORA\\DOCS");
    SendMessage(d, WM_COMMAND, kIdLanguagePath, MAKELPARAM(WORD(0), EN_KILLFOCUS));
    EXPECT_TRUE(ListBoxTexts(d, kIdDefaultLanguage).empty());
    EXPECT_EQ(note(d), "");
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
