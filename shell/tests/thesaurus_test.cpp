// Spell > Thesaurus in the program on the headless screen with the real
// thesaurus program over a small MyThes thesaurus of the test's own: the
// word at the caret looked up, a synonym put in its place, other words
// looked up and gone back through, and the words it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/selection.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "shell/dialogs.h"
#include "shell/helperlink.h"
#include "shell/thesaurus.h"
#include "textfile_fixture.h"
#include "vlmthes/thesaurus.h"

namespace {

// Entries of the thesaurus: a word and its meanings' lines.
const std::vector<std::pair<std::string, std::vector<std::string>>> kEntries = {
    {"home", {"(noun)|house|residence"}},
    {"house", {"(noun)|home|dwelling|abode", "(verb)|lodge|shelter"}},
    {"lodge", {"(noun)|cabin|chalet"}},
};

class Thesaurus : public TextFileProgram {
 protected:
  void SetUp() override {
    TextFileProgram::SetUp();
    WriteThesaurus();
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app)
        << "[Velmora]\ndictionary=C:\\DICT\n";
    ASSERT_TRUE(Start(""));
    Pump();
    boxes.clear();
  }
  void TearDown() override {
    if (ThesaurusLookup.Dialog) SendMessage(ThesaurusLookup.Dialog, WM_COMMAND, IDCANCEL, 0);
    Pump();
    TextFileProgram::TearDown();
  }
  void WriteThesaurus() {
    std::filesystem::path d = dir / "root" / "DICT";
    std::filesystem::create_directories(d);
    std::string dat = "UTF-8\n";
    std::string idx = "UTF-8\n" + std::to_string(kEntries.size()) + "\n";
    for (const auto& [word, meanings] : kEntries) {
      idx += word + "|" + std::to_string(dat.size()) + "\n";
      dat += word + "|" + std::to_string(meanings.size()) + "\n";
      for (const std::string& m : meanings) dat += m + "\n";
    }
    std::ofstream(d / "th_en_US_v2.idx", std::ios::binary) << idx;
    std::ofstream(d / "th_en_US_v2.dat", std::ios::binary) << dat;
  }
  void OpenText(const std::string& text) {
    OpenAsTextWith(Write("WORDS.TXT", text), kTextPcSet);
    LoadWholeBody();
    Pump();
  }
  static std::string Item(int id) {
    char text[200] = "";
    GetDlgItemText(ThesaurusLookup.Dialog, id, text, sizeof text);
    return text;
  }
  static std::vector<std::string> List(int id) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(ThesaurusLookup.Dialog, id);
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      char item[200] = "";
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(item));
      out.push_back(item);
    }
    return out;
  }
  void Press(int id) {
    HWND d = ThesaurusLookup.Dialog;
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(d, id), BN_CLICKED));
    Pump();
  }
  void Pick(int listId, const std::string& text) {
    HWND d = ThesaurusLookup.Dialog;
    HWND list = GetDlgItem(d, listId);
    LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str()));
    ASSERT_GE(at, 0) << text;
    SendMessage(list, LB_SETCURSEL, WPARAM(at), 0);
    SendMessage(d, WM_COMMAND, WPARAM(listId), MAKELPARAM(list, LBN_SELCHANGE));
    Pump();
  }
  void CaretAt(WORD offset) { SetCaretAndCollapse({DocumentText.MainTextHead, offset}); }
};

TEST_F(Thesaurus, AWordIsLookedUpReplacedAndTheLookupsWalkedBack) {
  OpenText("the house and lodge\r\n");
  // The caret just after "house", on the blank.
  CaretAt(9);
  EXPECT_EQ(Command(kCmdThesaurus), 1);
  ASSERT_NE(ThesaurusLookup.Dialog, 0);
  EXPECT_EQ(Dialogs.ModelessDialog, ThesaurusLookup.Dialog);
  EXPECT_EQ(Item(kIdThesLookedUp), "house");
  EXPECT_EQ(List(kIdThesVariations), (std::vector<std::string>{"home", "lodge"}));
  EXPECT_EQ(List(kIdThesSynonyms), (std::vector<std::string>{"home", "dwelling", "abode"}));
  EXPECT_EQ(Item(kIdThesReplaceWith), "home");
  ASSERT_FALSE(List(kIdThesMeaning).empty());
  EXPECT_NE(List(kIdThesMeaning).front().find("(noun)"), std::string::npos);

  // The second meaning, then a synonym of the first put in the word's place.
  Pick(kIdThesVariations, "lodge");
  EXPECT_EQ(List(kIdThesSynonyms), (std::vector<std::string>{"lodge", "shelter"}));
  Pick(kIdThesVariations, "home");
  Pick(kIdThesSynonyms, "dwelling");
  EXPECT_EQ(Item(kIdThesReplaceWith), "dwelling");
  Press(kIdThesReplace);
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"the dwelling and lodge"}));
  EXPECT_NE(ThesaurusLookup.Dialog, 0) << "the dialog stays";

  // Lookup of two more words, a refused one keeping the last; Previous back
  // through them; nothing more with the history empty.
  SetDlgItemText(ThesaurusLookup.Dialog, kIdThesReplaceWith, "lodge");
  Press(kIdThesLookup);
  EXPECT_EQ(Item(kIdThesLookedUp), "lodge");
  SetDlgItemText(ThesaurusLookup.Dialog, kIdThesReplaceWith, "home");
  Press(kIdThesLookup);
  EXPECT_EQ(Item(kIdThesLookedUp), "home");
  SetDlgItemText(ThesaurusLookup.Dialog, kIdThesReplaceWith, "zebra");
  Press(kIdThesLookup);
  EXPECT_TRUE(Shown("zebra is not in the thesaurus."));
  EXPECT_EQ(Item(kIdThesLookedUp), "home");
  Press(kIdThesPrevious);
  EXPECT_EQ(Item(kIdThesLookedUp), "lodge");
  Press(kIdThesPrevious);
  EXPECT_EQ(Item(kIdThesLookedUp), "house");
  Press(kIdThesPrevious);
  EXPECT_EQ(Item(kIdThesLookedUp), "house");

  // Thesaurus is not to be had again while its dialog is open: the lookup
  // it holds stays.
  EXPECT_FALSE(CommandEnabled(kCmdThesaurus));

  // Escape in the dialog is the dialog's: it closes, the program let go.
  SetFocus(GetDlgItem(ThesaurusLookup.Dialog, kIdThesVariations));
  Tap(VK_ESCAPE);
  Pump();
  EXPECT_EQ(ThesaurusLookup.Dialog, 0);
  EXPECT_EQ(Dialogs.ModelessDialog, 0);
  EXPECT_EQ(FindWindow(kThesaurusClass, nullptr), 0);
}

TEST_F(Thesaurus, WordsWithoutLettersOrNotThereAreToldAndLongOnesAreCut) {
  struct Case {
    std::string text;
    WORD caret;
    const char* told;
  };
  const Case cases[] = {
      {"1234 x\r\n", 2, "Choose a word to look up and try again."},
      {"don't go\r\n", 1, "dont is not in the thesaurus."},
      {std::string(60, 'q') + "\r\n", 3, nullptr},
  };
  for (const Case& c : cases) {
    MarkDocumentSaved();
    OpenText(c.text);
    boxes.clear();
    CaretAt(c.caret);
    Command(kCmdThesaurus);
    EXPECT_EQ(ThesaurusLookup.Dialog, 0) << c.text;
    if (c.told) {
      EXPECT_TRUE(Shown(c.told)) << c.text;
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], std::string(49, 'q') + " is not in the thesaurus.");
    }
    EXPECT_EQ(FindWindow(kThesaurusClass, nullptr), 0) << "let go: " << c.text;
  }
}

}  // namespace
