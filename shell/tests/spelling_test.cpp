// Spell > Spelling in the program on the headless screen with the real
// spelling program over a small hunspell dictionary of the test's own:
// each stop of the check, the buttons, the user dictionary kept across a
// restart, and a spelling program that is missing, refuses or misbehaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/document.h"
#include "engine/linefmt.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "helpermsg/protocol.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/program.h"
#include "platform/window.h"
#include "scripted_helper.h"
#include "shell/helperlink.h"
#include "shell/options.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "shell/stylesbox.h"
#include "shell/spellcheck.h"
#include "shell/spellopts.h"
#include "textfile_fixture.h"
#include "view/mapping.h"
#include "view/select.h"
#include "view/viewstate.h"
#include "vlmspell/speller.h"

namespace {

// Twenty words, the affix file naming the encoding and the letters to try.
constexpr const char* kAffix = "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ\n";
constexpr const char* kWords[] = {"the", "cat", "sat", "on",    "mat", "dog",  "ran", "a",  "house", "big",
                                  "small", "red", "word", "is", "in",  "and",  "it",  "was", "to",   "text"};

// What the dialog showed at a stop.
struct Stop {
  std::string word;
  std::vector<std::string> alternatives;
  bool skipAllEnabled = true;
  bool listEnabled = false;
};

class Spelling : public TextFileProgram {
 protected:
  void SetUp() override {
    TextFileProgram::SetUp();
    WriteDictionary("en_US");
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app)
        << "[Velmora]\ndictionary=C:\\DICT\n";
    ASSERT_TRUE(Start(""));
    Pump();
    boxes.clear();
    stops.clear();
  }
  void TearDown() override {
    ResetSpellOptions();
    TextFileProgram::TearDown();
  }
  std::filesystem::path Dict() const { return dir / "root" / "DICT"; }
  void WriteDictionary(const std::string& locale) {
    std::filesystem::create_directories(Dict());
    std::ofstream(Dict() / "en_US.aff") << kAffix;
    std::ofstream dic(Dict() / "en_US.dic");
    dic << std::size(kWords) << "\n";
    for (const char* w : kWords) dic << w << "\n";
    std::ofstream(Dict() / "VEAMAA51.LEX") << locale << "\n";
    std::ofstream(Dict() / "veAMac51.lex") << "Velmora Zanzibar\n";
  }
  void OpenText(const std::string& text) {
    OpenAsTextWith(Write("CHECK.TXT", text), kTextPcSet);
    LoadWholeBody();
    Pump();
  }
  // What the dialog shows now.
  static Stop Look(HWND dialog) {
    Stop s;
    char text[80] = "";
    GetDlgItemText(dialog, kIdSpellWord, text, sizeof text);
    s.word = text;
    HWND list = GetDlgItem(dialog, kIdSpellAlternatives);
    LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char item[80] = "";
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(item));
      s.alternatives.push_back(item);
    }
    s.skipAllEnabled = IsWindowEnabled(GetDlgItem(dialog, kIdSpellSkipAll)) != 0;
    s.listEnabled = IsWindowEnabled(list) != 0;
    return s;
  }
  static void Press(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(dialog, id), BN_CLICKED));
  }
  // The stop recorded, then the action of a person at the dialog.
  void AtStop(std::function<void(HWND)> act) {
    dialogSteps.push_back([this, act](HWND dialog) {
      stops.push_back(Look(dialog));
      act(dialog);
    });
  }
  // Spell > Spelling, Check Spelling from the document's beginning.
  void CheckFromStart() {
    dialogSteps.insert(dialogSteps.begin(), [](HWND options) {
      CheckDlgButton(options, kIdProofFromStart, 1);
      Press(options, IDOK);
    });
    Command(kCmdSpelling);
    Pump();
  }
  std::string UserDictionary() const { return testsupport::ReadHostFile((Dict() / "VEAMAB51.LEX").string()); }
  std::vector<Stop> stops;
};

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST_F(Spelling, EachStopOfTheCheckAndWhatItsButtonsDo) {
  OpenText(
      "the cat, sat on (teh) mat.\r\n"
      "the dog ran the the house\r\n"
      "Velmora is big teh\r\n"
      "a a word a b a\r\n"
      "zorp and zorp\r\n"
      "Zanzibar Zanzibar\r\n");
  // Punctuation around a word is no part of it. teh: the alternative
  // chosen and Replace All; the second "the": the
  // field emptied and Replace; "a a": Skip; zorp: Add; Zanzibar twice
  // (always accepted): Skip All, which a repeat greys, is left alone.
  AtStop([](HWND d) {
    HWND list = GetDlgItem(d, kIdSpellAlternatives);
    LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("the"));
    ASSERT_GE(at, 0);
    SendMessage(list, LB_SETCURSEL, WPARAM(at), 0);
    SendMessage(d, WM_COMMAND, kIdSpellAlternatives, MAKELPARAM(list, LBN_SELCHANGE));
    Press(d, kIdSpellReplaceAll);
  });
  AtStop([](HWND d) {
    SetDlgItemText(d, kIdSpellReplaceWith, "");
    Press(d, kIdSpellReplace);
  });
  AtStop([](HWND d) { Press(d, kIdSpellSkip); });
  AtStop([](HWND d) { Press(d, kIdSpellAdd); });
  AtStop([](HWND d) { Press(d, kIdSpellSkip); });
  CheckFromStart();
  EXPECT_TRUE(dialogSteps.empty()) << "every stop came";
  ASSERT_EQ(stops.size(), 5u);
  struct Expected {
    const char* word;
    bool skipAll;
  };
  const Expected expected[] = {{"teh", true}, {"the", false}, {"a", false}, {"zorp", true}, {"Zanzibar", false}};
  for (std::size_t i = 0; i < stops.size(); ++i) {
    EXPECT_EQ(stops[i].word, expected[i].word) << "stop " << i;
    EXPECT_EQ(stops[i].skipAllEnabled, expected[i].skipAll) << "stop " << i;
  }
  EXPECT_TRUE(Has(stops[0].alternatives, "the"));
  EXPECT_TRUE(stops[0].listEnabled);
  EXPECT_FALSE(stops[1].listEnabled) << "a repeat has no alternatives";
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(),
                       std::string("The word immediately before this one was spelled exactly the same.")),
            3);
  // The replacements made; the second "teh" through the Replace All list
  // without a stop; the added word accepted from then on.
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"the cat, sat on (the) mat.", "the dog ran the house",
                                                        "Velmora is big the", "a a word a b a", "zorp and zorp",
                                                        "Zanzibar Zanzibar"}));
  EXPECT_TRUE(Shown("Spell check complete.  Word count: 26."));
  EXPECT_EQ(UserDictionary(), "zorp\r\n");
}

// A word added stays known after the program ends and starts again; the
// user dictionary is the plain file Edit Dictionary opens, one word a line.
TEST_F(Spelling, AWordAddedSurvivesARestartAndTheUserDictionaryOpensAsText) {
  std::ofstream(Dict() / "VEAMAB51.LEX", std::ios::binary) << "zorp\r\nblix\r\n";
  EndProgram();
  ASSERT_TRUE(Start(""));
  Pump();
  boxes.clear();
  OpenText("zorp blix quux\r\n");
  AtStop([](HWND d) { Press(d, kIdSpellSkip); });
  CheckFromStart();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].word, "quux");
  MarkDocumentSaved();
  EXPECT_EQ(Command(kCmdEditDictionary), 1);
  LoadWholeBody();
  Pump();
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"zorp", "blix"}));
}

// Only the selection is checked, and nothing after it.
TEST_F(Spelling, ASelectionIsCheckedToItsEndOnly) {
  OpenText("teh cat qqq\r\nzzz\r\n");
  RecordHandle first = DocumentText.MainTextHead;
  SetSelection({first, 0}, {first, 7}, {first, 7});
  SetCaret(first, 7);
  AtStop([](HWND d) { Press(d, kIdSpellSkip); });
  Command(kCmdSpelling);
  Pump();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].word, "teh");
  EXPECT_TRUE(Shown("Spell check complete.  Word count: 2."));
}

// The word shown is highlighted on the screen and stays in sight: a
// dialog over its line is moved off it when no scroll frees the line (the
// first line of the first page).
TEST_F(Spelling, TheWordShownIsHighlightedAndTheDialogKeepsOffIt) {
  OpenText("cat teh\r\n");
  ASSERT_TRUE(LayoutViewShown());
  RECT line{}, box{};
  WORD shownStart = 0, shownEnd = 0;
  AtStop([&](HWND d) {
    shownStart = Highlight.shownStart.offset;
    shownEnd = Highlight.shownEnd.offset;
    POINT top = PageToClient(Caret.x, Caret.y), bottom = PageToClient(Caret.x, Caret.y + LineFormat.LineCaretHeight);
    ClientToScreen(View.LayoutWindow, &top);
    ClientToScreen(View.LayoutWindow, &bottom);
    line = RECT{0, top.y, 10000, bottom.y};
    GetWindowRect(d, &box);
    Press(d, kIdSpellSkip);
  });
  CheckFromStart();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(shownStart, 4);
  EXPECT_EQ(shownEnd, 7);
  EXPECT_TRUE(Highlight.shownStart.paragraph == Highlight.shownEnd.paragraph &&
              Highlight.shownStart.offset == Highlight.shownEnd.offset)
      << "Skip takes the highlight off";
  ASSERT_LT(line.top, line.bottom);
  RECT both{};
  EXPECT_FALSE(IntersectRect(&both, &line, &box)) << "line " << line.top << ".." << line.bottom << ", dialog "
                                                   << box.top << ".." << box.bottom;
}

// With the speed option a whole-document check runs in draft mode and the
// layout comes back at its end; a selection is checked where it is shown,
// and a check begun in draft stays there. A shown styles box is hidden
// for the check and shown again after it.
TEST_F(Spelling, TheCheckRunsInDraftByTheSpeedOptionAndHidesTheStylesBoxForItsLength) {
  struct Case {
    const char* name;
    bool speed;
    bool selection;
    bool startInDraft;
    bool draftDuring;
    bool draftAfter;
  };
  const Case cases[] = {
      {"speed option, the whole document", true, false, false, true, false},
      {"no speed option", false, false, false, false, false},
      {"speed option, a selection", true, true, false, false, false},
      {"speed option, begun in draft", true, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenText("the cat teh mat\r\n");
    Settings.DefOptions1 = WORD(c.speed ? Settings.DefOptions1 | kOptSpellInDraft : Settings.DefOptions1 & ~kOptSpellInDraft);
    if (c.startInDraft) Command(kCmdDraftMode);
    ASSERT_EQ(DraftViewShown(), c.startInDraft);
    if (!StylesBox.Shown) Command(kCmdShowStylesBox);
    ASSERT_TRUE(StylesBox.Shown);
    HWND box = PaneWindow(kChildStylesBox);
    ASSERT_TRUE(IsWindowVisible(box));
    if (c.selection) {
      RecordHandle first = DocumentText.MainTextHead;
      SetSelection({first, 0}, {first, 12}, {first, 12});
      SetCaret(first, 12);
    }
    bool draftAtStop = false, boxAtStop = true;
    AtStop([&](HWND d) {
      draftAtStop = DraftViewShown();
      boxAtStop = IsWindowVisible(box) != 0;
      Press(d, IDCANCEL);
    });
    if (c.selection) {
      Command(kCmdSpelling);
      Pump();
    } else {
      CheckFromStart();
    }
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].word, "teh");
    EXPECT_EQ(draftAtStop, c.draftDuring);
    EXPECT_FALSE(boxAtStop) << "hidden for the check";
    EXPECT_EQ(DraftViewShown(), c.draftAfter);
    EXPECT_EQ(LayoutViewShown(), !c.draftAfter);
    EXPECT_TRUE(StylesBox.Shown && IsWindowVisible(box)) << "shown again";
    if (DraftViewShown()) Command(kCmdLayoutMode);
    stops.clear();
    MarkDocumentSaved();
  }
}

// The spelling program that cannot be had: the check never starts, the
// document stays as it was.
TEST_F(Spelling, AMissingProgramOrDictionaryIsToldAndTheDocumentIsKept) {
  OpenText("teh cat\r\n");
  std::vector<std::string> before = MainTextTexts();
  // No dictionary for the locale the lexicon names.
  CloseSpeller();
  std::ofstream(Dict() / "VEAMAA51.LEX") << "xx_XX\n";
  CheckFromStart();
  EXPECT_TRUE(Shown("Cannot find the spelling dictionary."));
  boxes.clear();
  // A program that will not start.
  RegisterStandInProgram(kSpellerProgram, [](HINSTANCE, LPCSTR, int) -> BOOL { return FALSE; });
  CloseSpeller();
  CheckFromStart();
  EXPECT_TRUE(Shown("Cannot load the spelling program."));
  EXPECT_EQ(MainTextTexts(), before);
  EXPECT_FALSE(SpellSession.Active);
  RegisterSpeller();
}

// A spelling program of the test's own that answers garbage: a block
// filled to its end without a NUL, an error extent past the word, a
// count of alternatives it never had; then one that goes away mid-check.
struct RogueState {
  HINSTANCE task = 0;
  bool dies = false;
  int checks = 0;
};
RogueState Rogue;

LRESULT RogueProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  char* block = reinterpret_cast<char*>(lParam);
  switch (message) {
    case HM_REGISTER:
    case HM_OPEN_DICTIONARY: return 1;
    case HM_CHECK_WORD:
      if (Rogue.dies) {
        if (++Rogue.checks == 1) return 0;
        DestroyWindow(hwnd);
        return 0;
      }
      return LRESULT(MAKELONG(WORD(kSpellMisspelt), 0xFFFF));
    case HM_ERROR_EXTENT: return LRESULT(MAKELONG(500, 400));
    case HM_FIND_ALTERNATIVES: PostMessage(HWND(wParam), HM_ALTERNATIVES_READY, 5000, 0); return 0;
    case HM_GET_ITEM:
    case HM_LOOKUP_REPLACEMENT:
      std::memset(block, 'x', kSpellBlockBytes);
      return 1;
    case WM_DESTROY: StandInExit(Rogue.task, 0); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

BOOL RogueEntry(HINSTANCE task, LPCSTR, int) {
  return StartScriptedHelper(task, kSpellerClass, RogueProc, &Rogue.task);
}

TEST_F(Spelling, AProgramAnsweringGarbageOrGoingAwayEndsTheCheckCleanly) {
  OpenText("alpha beta gamma\r\n");
  std::vector<std::string> before = MainTextTexts();
  CloseSpeller();
  Rogue = RogueState{};
  RegisterStandInProgram(kSpellerProgram, &RogueEntry);
  // The first word a replacement from the list it claims (65 x's, cut to
  // a word); the replacement, claimed again, is shown rather than replaced
  // for ever: Cancel there.
  AtStop([](HWND d) { Press(d, IDCANCEL); });
  CheckFromStart();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].word, std::string(63, 'x'));
  EXPECT_EQ(stops[0].alternatives.size(), 100u) << "the count claimed is cut to the list's limit";
  for (const std::string& a : stops[0].alternatives) EXPECT_EQ(a, std::string(65, 'x'));
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{std::string(65, 'x') + " beta gamma"}));
  if (HWND w = FindWindow(kSpellerClass, nullptr)) DestroyWindow(w);
  UnregisterClass(kSpellerClass, Rogue.task);

  // One that goes away at the second word.
  MarkDocumentSaved();
  OpenText("alpha beta gamma\r\n");
  Rogue = RogueState{};
  Rogue.dies = true;
  RegisterStandInProgram(kSpellerProgram, &RogueEntry);
  dialogSteps.clear();
  stops.clear();
  boxes.clear();
  CheckFromStart();
  EXPECT_TRUE(Shown("Cannot load the spelling program."));
  EXPECT_EQ(MainTextTexts(), before);
  EXPECT_FALSE(SpellSession.Active);
  if (HWND w = FindWindow(kSpellerClass, nullptr)) DestroyWindow(w);
  UnregisterClass(kSpellerClass, Rogue.task);
  RegisterSpeller();
}

}  // namespace
