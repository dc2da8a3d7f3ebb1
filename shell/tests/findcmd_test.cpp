// Find & Replace in the real program on the headless screen: the dialog
// filled and pressed as a person would, the search stepped by Find Next in
// its progress dialog over the main text, a frame, a footnote and the
// header; each match's stream and place checked. Replace All's results
// against the texts expected, and undone byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/findrun.h"
#include "engine/footarea.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/paginate.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "program_fixture.h"
#include "shell/findcmd.h"
#include "shell/options.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "shell/stylesbox.h"
#include "shell/textwalk.h"
#include "testsupport/document_text.h"
#include "typed_document.h"
#include "view/lookups.h"
#include "view/modes.h"
#include "view/pichost.h"
#include "view/draft.h"
#include "view/viewcmds.h"

namespace {

// The dialog's boxes a case checks; the others are cleared.
struct Boxes {
  bool wholeWord = false;
  bool exactCase = false;
  bool backwards = false;
  bool replaceExactCase = false;
  bool fromStart = true;
  bool associated = true;
};

struct Found {
  const RecordHandle* stream;
  RecordHandle paragraph;
  WORD start, end;
  bool operator==(const Found&) const = default;
};

void FillFindDialog(HWND d, const std::string& find, const std::string& replace, const Boxes& b) {
  SetDlgItemText(d, kIdFindText, find.c_str());
  SetDlgItemText(d, kIdReplaceText, replace.c_str());
  CheckDlgButton(d, kIdFindWholeWord, b.wholeWord);
  CheckDlgButton(d, kIdFindExactCase, b.exactCase);
  CheckDlgButton(d, kIdFindBackwards, b.backwards);
  CheckDlgButton(d, kIdReplaceExactCase, b.replaceExactCase);
  CheckDlgButton(d, kIdFromStart, b.fromStart);
  CheckDlgButton(d, kIdAssociatedText, b.associated);
}

class FindReplaceProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ResetFindSettings();
    ResetFindRun();
  }
  void TearDown() override {
    dialogSteps.clear();
    ResetFindSettings();
    ResetFindRun();
    MarkDocumentSaved();
    Program::TearDown();
  }
  // Edit > Find & Replace with the texts, Find pressed, then Find Next
  // in the progress dialog until the search ends: every match as it was
  // selected.
  std::vector<Found> FindEach(const std::string& find, const Boxes& choices) {
    std::vector<Found> found;
    dialogSteps.push_back([=](HWND d) {
      FillFindDialog(d, find, "", choices);
      SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    for (int i = 0; i < 40; ++i)
      dialogSteps.push_back([&found](HWND d) {
        if (!GetDlgItem(d, kIdProgressStatus)) {
          SendMessage(d, WM_COMMAND, IDCANCEL, 0);
          return;
        }
        const TextPosition& s = Selection.SelectionStart;
        const TextPosition& e = Selection.SelectionEnd;
        found.push_back({DocumentText.CurrentStream, s.paragraph, s.offset, e.offset});
        SendMessage(d, WM_COMMAND, IDOK, 0);
      });
    Command(kCmdFindReplace);
    Pump();
    dialogSteps.clear();
    return found;
  }
  // Replace All through the dialog's button.
  void ReplaceAll(const std::string& find, const std::string& replace, const Boxes& choices = {}) {
    dialogSteps.push_back([=](HWND d) {
      FillFindDialog(d, find, replace, choices);
      SendMessage(d, WM_COMMAND, kIdReplaceAllButton, 0);
    });
    Command(kCmdFindReplace);
    Pump();
    dialogSteps.clear();
  }
  static std::vector<std::string> MainTexts() {
    std::vector<std::string> out;
    for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) out.push_back(TextOf(h));
    return out;
  }
};

// ---- Find over every stream -------------------------------------------------------

class FindOverStreams : public FindReplaceProgram {
 protected:
  void SetUp() override {
    FindReplaceProgram::SetUp();
    ASSERT_TRUE(Start(Sample("full.vlm")));
    Pump();
    LoadWholeBody();
    // A first paragraph of our own.
    RecordHandle rest = SplitParagraph(DocumentText.MainTextHead, 0, false, false);
    ASSERT_NE(rest, kNoRecord);
    main = DocumentText.MainTextHead;
    Insert(main, "The Quokka sat; quokkas run.");
    // A frame on the first page.
    for (short v : {short(1800), short(-3000), short(5000), short(-5000)}) PushArgInt(v);
    ASSERT_EQ(Command(kCmdCreateFrame), 1);
    frame = Document.PageFrames;
    RecordHandle h = MakeParagraph("Frame quokka here");
    ParagraphRecord* p = LockParagraph(h);
    p->style = DefaultStyle();
    p->next = kNoRecord;
    UnlockParagraph(h, true);
    Rec<FrameRecord>(frame)->text = h;
    DeselectAllFrames();
    // The first footnote, and a header of the first page's layout.
    footnote = FootnoteStream(1);
    ASSERT_TRUE(footnote && *footnote != kNoRecord);
    Insert(*footnote, "quokka note ");
    HLOCAL model = 0;
    for (HLOCAL l = Document.LayoutList; l && !model; l = Rec<PageLayout>(l)->next)
      for (HLOCAL f = Rec<PageLayout>(l)->frames; f && !model; f = Rec<FrameRecord>(f)->next)
        if (Rec<FrameRecord>(f)->flags & kFrameHeader) model = f;
    ASSERT_NE(model, HLOCAL(0));
    HLOCAL layout = 0, description = 0;
    ASSERT_NE(LayoutOfPage(1, &layout, &description, true), 0);
    ASSERT_NE(layout, HLOCAL(0));
    header = CopyFrame(model, true);
    ASSERT_NE(header, HLOCAL(0));
    RecordHandle t = MakeParagraph("Head QUOKKA ");
    ParagraphRecord* q = LockParagraph(t);
    q->style = DefaultStyle();
    q->next = kNoRecord;
    UnlockParagraph(t, true);
    Rec<FrameRecord>(header)->text = t;
    Rec<FrameRecord>(header)->next = Rec<PageLayout>(layout)->frames;
    Rec<PageLayout>(layout)->frames = header;
    // The page composed again with every stream's new text.
    TruncatePageTable(0);
    FormatToPage(1, true, true);
    ReformatAndRepaint();
    if (::Shown.ShownPage != 1) FormatToPage(1, true, true);
    SetCaret(main, 0);
  }
  void TearDown() override {
    FindReplaceProgram::TearDown();
    std::filesystem::remove(std::filesystem::path(VLM_PROGRAM_DIR) / kRegistryCacheName);
  }
  static void Insert(RecordHandle h, const std::string& text) {
    InsertText(h, 0, reinterpret_cast<const BYTE*>(text.data()), WORD(text.size()), 0, false, false, false);
  }
  Found InMain(WORD start, WORD end) const { return {MainTextStreamAddress(), main, start, end}; }
  Found InFrame(WORD start, WORD end) const {
    return {&Rec<FrameRecord>(frame)->text, Rec<FrameRecord>(frame)->text, start, end};
  }
  Found InFootnote(WORD start, WORD end) const { return {footnote, *footnote, start, end}; }
  Found InHeader(WORD start, WORD end) const {
    return {&Rec<FrameRecord>(header)->text, Rec<FrameRecord>(header)->text, start, end};
  }
  RecordHandle main = kNoRecord;
  HLOCAL frame = 0, header = 0;
  RecordHandle* footnote = nullptr;
};

TEST_F(FindOverStreams, EachPatternIsFoundInEveryStreamInTheWalksOrder) {
  struct Case {
    const char* find;
    Boxes boxes;
    std::vector<Found> expected;
  };
  const Case cases[] = {
      {"quokka",
       {},
       {InMain(4, 10), InMain(16, 22), InFrame(6, 12), InFootnote(0, 6), InHeader(5, 11)}},
      {"quokka", {.wholeWord = true}, {InMain(4, 10), InFrame(6, 12), InFootnote(0, 6), InHeader(5, 11)}},
      {"Quokka", {.exactCase = true}, {InMain(4, 10)}},
      {"quokka?", {}, {InMain(4, 11), InMain(16, 23), InFrame(6, 13), InFootnote(0, 7), InHeader(5, 12)}},
      {"q*a", {}, {InMain(4, 10), InMain(16, 22), InFrame(6, 12), InFootnote(0, 6), InHeader(5, 11)}},
      {"zz<*>q", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.find);
    SetCaret(main, 0);
    boxes.clear();
    std::vector<Found> found = FindEach(c.find, c.boxes);
    EXPECT_EQ(found.size(), c.expected.size());
    for (std::size_t i = 0; i < found.size() && i < c.expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(found[i].stream, c.expected[i].stream);
      EXPECT_EQ(found[i].paragraph, c.expected[i].paragraph);
      EXPECT_EQ(found[i].start, c.expected[i].start);
      EXPECT_EQ(found[i].end, c.expected[i].end);
    }
    // The end of the document is reached and told.
    EXPECT_TRUE(Shown("Find & Replace results: " + std::to_string(c.expected.size()) + " found, 0 replaced."));
    EXPECT_FALSE(FindRun.Running);
  }
}

// The draft view walks the same streams in the same order: the match in a
// frame, a footnote or a header becomes the edited stream there too.
TEST_F(FindOverStreams, TheDraftViewWalksEveryStreamToo) {
  Command(kCmdDraftMode);
  ASSERT_TRUE(DraftViewShown());
  SetCaret(main, 0);
  // Each match on a row the draft view shows.
  std::vector<bool> shown;
  dialogSteps.push_back([](HWND d) {
    FillFindDialog(d, "quokka", "", {.wholeWord = true});
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  std::vector<Found> found;
  for (int i = 0; i < 10; ++i)
    dialogSteps.push_back([&](HWND d) {
      if (!GetDlgItem(d, kIdProgressStatus)) {
        SendMessage(d, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      const TextPosition& s = Selection.SelectionStart;
      found.push_back({DocumentText.CurrentStream, s.paragraph, s.offset, Selection.SelectionEnd.offset});
      shown.push_back(FindDraftLine(s.paragraph, s.offset) >= 0);
      SendMessage(d, WM_COMMAND, IDOK, 0);
    });
  Command(kCmdFindReplace);
  Pump();
  dialogSteps.clear();
  std::vector<Found> expected{InMain(4, 10), InFrame(6, 12), InFootnote(0, 6), InHeader(5, 11)};
  EXPECT_EQ(found, expected);
  EXPECT_EQ(shown, std::vector<bool>(4, true));
  EXPECT_TRUE(Shown("Find & Replace results: 4 found, 0 replaced."));
  EXPECT_TRUE(DraftViewShown());
}

TEST_F(FindOverStreams, BackwardsFromTheEndOfAParagraphStaysInTheMainText) {
  SetCaret(main, 28);
  std::vector<Found> found = FindEach("quokka", {.backwards = true, .fromStart = false, .associated = false});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], InMain(16, 22));
  EXPECT_EQ(found[1], InMain(4, 10));
}

TEST_F(FindOverStreams, AParagraphMarkIsMatchedAndTheDialogRemembersItsTexts) {
  std::vector<Found> found = FindEach("run." + std::string(1, char(kDisplayMark)), {});
  ASSERT_GE(found.size(), 1u);
  EXPECT_EQ(found[0].paragraph, main);
  EXPECT_EQ(found[0].start, 24);
  // The dialog again: the texts and choices kept, style mode never.
  dialogSteps.push_back([](HWND d) {
    char text[64] = "";
    GetDlgItemText(d, kIdFindText, text, sizeof text);
    EXPECT_EQ(std::string(text), "run." + std::string(1, char(kDisplayMark)));
    EXPECT_TRUE(IsDlgButtonChecked(d, kIdFromStart));
    EXPECT_FALSE(IsDlgButtonChecked(d, kIdStyleMode));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  Command(kCmdFindReplace);
  dialogSteps.clear();
}

TEST_F(FindOverStreams, ReplaceAndFindNextReplacesTheSelectedMatchOnlyAndIsUndone) {
  const std::string before = TextOf(main);
  int steps = 0;
  dialogSteps.push_back([](HWND d) {
    FillFindDialog(d, "quokka", "wallaby", {});
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  // The first match: Replace & Find Next; the second shown: Cancel.
  dialogSteps.push_back([&steps](HWND d) {
    ++steps;
    SendMessage(d, WM_COMMAND, kIdReplaceAndFindNext, 0);
  });
  dialogSteps.push_back([&steps, this](HWND d) {
    ++steps;
    EXPECT_EQ(Selection.SelectionStart.paragraph, main);
    EXPECT_EQ(Selection.SelectionStart.offset, 17) << "the next match, after the replacement";
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  Command(kCmdFindReplace);
  Pump();
  dialogSteps.clear();
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(TextOf(main), "The Wallaby sat; quokkas run.");
  EXPECT_TRUE(Shown("Find & Replace results: 2 found, 1 replaced."));
  Command(kCmdUndo);
  EXPECT_EQ(TextOf(main), before);
}

// A replacement ending in a mark splits the paragraphs of every stream it
// reaches, the header's and the frame's too; one undo joins them again.
TEST_F(FindOverStreams, ReplaceAllSplitsTheTextOfEveryStreamAndOneUndoJoinsIt) {
  RecordHandle headerText = Rec<FrameRecord>(header)->text;
  RecordHandle frameText = Rec<FrameRecord>(frame)->text;
  const std::string headerBefore = TextOf(headerText), frameBefore = TextOf(frameText);
  ReplaceAll("quokka", "wombat" + std::string(1, char(kDisplayMark)), {.wholeWord = true});
  EXPECT_TRUE(Shown("Find & Replace results: 4 found, 4 replaced.")) << testing::PrintToString(boxes);
  EXPECT_EQ(TextOf(main), "The Wombat");
  EXPECT_EQ(TextOf(NextParagraph(main)), " sat; quokkas run.");
  EXPECT_EQ(TextOf(headerText), "Head WOMBAT");
  ASSERT_NE(NextParagraph(headerText), kNoRecord);
  EXPECT_EQ(TextOf(NextParagraph(headerText)), " ");
  EXPECT_EQ(TextOf(frameText), "Frame wombat");
  EXPECT_EQ(TextOf(NextParagraph(frameText)), " here");
  Command(kCmdUndo);
  EXPECT_EQ(TextOf(main), "The Quokka sat; quokkas run.");
  EXPECT_EQ(TextOf(headerText), headerBefore);
  EXPECT_EQ(NextParagraph(headerText), kNoRecord);
  EXPECT_EQ(TextOf(frameText), frameBefore);
}

// ---- Replace --------------------------------------------------------------------

class ReplaceProgram : public FindReplaceProgram {
 protected:
  void SetUp() override {
    FindReplaceProgram::SetUp();
    ASSERT_TRUE(Start(""));
    Pump();
    std::filesystem::create_directories(dir / "root" / "DOCS");
  }
  // The main text made of these paragraphs.
  void Type(const std::vector<std::string>& paragraphs) {
    TypeAtStart(paragraphs[0]);
    RecordHandle h = DocumentText.MainTextHead;
    WORD length = ParagraphLength(h);
    // The typed text is the first paragraph's start: what followed goes.
    if (length > paragraphs[0].size() + 1) DeleteText(h, WORD(paragraphs[0].size()), WORD(length - 1), 0, false, false, false);
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
      RecordHandle next = SplitParagraph(h, ParagraphLength(h) - 1, false, false);
      InsertText(next, 0, reinterpret_cast<const BYTE*>(paragraphs[i].data()), WORD(paragraphs[i].size()), 0,
                 false, false, false);
      h = next;
    }
    ReformatAndRepaint();
    SetCaret(DocumentText.MainTextHead, 0);
  }
  std::string SavedBytes(const std::string& dosName, const std::string& hostName) {
    EXPECT_EQ(SaveUnder(dosName), 1);
    Pump();
    return testsupport::DocumentWithoutTimes(testsupport::ReadHostFile((dir / "root" / "DOCS" / hostName).string()));
  }
};

const std::string kMark(1, char(kDisplayMark));

TEST_F(ReplaceProgram, ReplaceAllGivesTheTextsExpectedAndOneUndoGivesTheFileBack) {
  struct Case {
    const char* why;
    std::vector<std::string> text;
    std::string find, replace;
    Boxes boxes;
    std::vector<std::string> expected;
  };
  const std::string run(99, 'a');
  const Case cases[] = {
      {"a mark found and not replaced joins", {"the end", "next"}, "end" + kMark, "end", {}, {"the endnext"}},
      {"a mark replaced splits", {"axb"}, "x", "x" + kMark, {}, {"ax", "b"}},
      {"case follows the match", {"Hello HELLO hello"}, "hello", "world", {}, {"World WORLD world"}},
      {"exact case as typed", {"Hello HELLO"}, "hello", "wOrld", {.replaceExactCase = true}, {"wOrld wOrld"}},
      {"a run carried over", {"abbc"}, "a*c", "x*y", {}, {"xbby"}},
      {"one character carried over", {"cat"}, "?at", "?og", {}, {"cog"}},
      {"a long run is never cut", {"h" + run}, "h*", "*x", {}, {run + "x"}},
      {"every mark: all joined", {"a", "b", "c"}, kMark, "", {}, {"abc"}},
      {"only wildcards", {"ab cd"}, "*", "x", {}, {"x x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Type(c.text);
    ASSERT_EQ(MainTexts(), c.text);
    const std::string n = std::to_string(&c - cases);
    std::string before = SavedBytes("C:\\DOCS\\BEFORE" + n + ".VLM", "BEFORE" + n + ".VLM");
    boxes.clear();
    ReplaceAll(c.find, c.replace, c.boxes);
    EXPECT_EQ(MainTexts(), c.expected);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Find & Replace results:"), std::string::npos) << boxes.back();
    // One undo: the text, and the file saved from it, as before.
    Command(kCmdUndo);
    EXPECT_EQ(MainTexts(), c.text);
    EXPECT_EQ(SavedBytes("C:\\DOCS\\AFTER" + n + ".VLM", "AFTER" + n + ".VLM"), before);
    // The next case starts from a fresh document.
    MarkDocumentSaved();
    Command(kCmdNew);
    Pump();
  }
}

// Thousands of matches, far past what the undo levels hold record by
// record: one undo gives the saved file back byte for byte, the next
// makes the replacement again.
TEST_F(ReplaceProgram, ReplaceAllOfTenThousandMatchesIsUndoneAndRedone) {
  struct Case {
    const char* why;
    int paragraphs;
    std::string text, find, replace;
  };
  const Case cases[] = {
      {"a word in every paragraph", 10000, "the cat sat", "cat", "wombat"},
      {"every mark but the last joined, past a level's 64 KB", 2000, "cat", "t" + kMark, "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Type(std::vector<std::string>(std::size_t(c.paragraphs), c.text));
    const std::vector<std::string> text = MainTexts();
    const std::string n = std::to_string(&c - cases);
    std::string before = SavedBytes("C:\\DOCS\\MANY" + n + ".VLM", "MANY" + n + ".VLM");
    boxes.clear();
    ReplaceAll(c.find, c.replace);
    const int matches = c.find.back() == kMark[0] ? c.paragraphs - 1 : c.paragraphs;
    const std::string count = std::to_string(matches);
    EXPECT_TRUE(Shown("Find & Replace results: " + count + " found, " + count + " replaced."))
        << testing::PrintToString(boxes);
    EXPECT_FALSE(Shown("Unable to save enough information to undo later."));
    const std::vector<std::string> replaced = MainTexts();
    ASSERT_NE(replaced, text);
    Command(kCmdUndo);
    EXPECT_EQ(MainTexts(), text);
    EXPECT_EQ(SavedBytes("C:\\DOCS\\UNDONE" + n + ".VLM", "UNDONE" + n + ".VLM"), before);
    Command(kCmdUndo);
    EXPECT_EQ(MainTexts(), replaced);
    EXPECT_FALSE(Shown("Unable to save enough information to undo later."));
    MarkDocumentSaved();
    Command(kCmdNew);
    Pump();
  }
}

// With "Find & Replace in Draft Mode" on, the progress dialog searches in
// the draft view and the layout view is back at its end; the styles box
// is hidden while the dialog is up either way, and shown again after;
// Cancel has the focus.
TEST_F(ReplaceProgram, TheProgressDialogSearchesInDraftWhenAskedAndHidesTheStylesBox) {
  Type({"one cat", "two cat"});
  const WORD options = Settings.DefOptions1;
  struct PutBack {
    WORD options;
    ~PutBack() {
      Settings.DefOptions1 = options;
      SetDisplayMode(kViewModeLayout);
    }
  } putBack{options};
  struct Case {
    bool draftOption, startInDraft, draftWhileUp;
  };
  const Case cases[] = {{false, false, false}, {true, false, true}, {true, true, true}, {false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.draftOption << ", from draft " << c.startInDraft);
    Settings.DefOptions1 = c.draftOption ? WORD(options | kOptReplaceInDraft) : WORD(options & ~kOptReplaceInDraft);
    SetDisplayMode(c.startInDraft ? kViewModeDraft : kViewModeLayout);
    if (!StylesBox.Shown) Command(kCmdShowStylesBox);
    ASSERT_TRUE(StylesBox.Shown);
    bool draftWhileUp = !c.draftWhileUp, boxWhileUp = true, stepped = false, cancelFocused = false;
    dialogSteps.push_back([](HWND d) {
      FillFindDialog(d, "cat", "", {});
      SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    dialogSteps.push_back([&](HWND d) {
      stepped = GetDlgItem(d, kIdProgressStatus) != 0;
      draftWhileUp = DraftViewShown();
      boxWhileUp = StylesBox.Shown || IsWindowVisible(PaneWindow(kChildStylesBox));
      cancelFocused = GetFocus() == GetDlgItem(d, IDCANCEL);
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    Command(kCmdFindReplace);
    Pump();
    dialogSteps.clear();
    ASSERT_TRUE(stepped);
    EXPECT_EQ(draftWhileUp, c.draftWhileUp);
    EXPECT_FALSE(boxWhileUp);
    EXPECT_TRUE(cancelFocused) << "Enter in the dialog must not replace";
    EXPECT_EQ(DraftViewShown(), c.startInDraft);
    EXPECT_TRUE(StylesBox.Shown);
    EXPECT_TRUE(IsWindowVisible(PaneWindow(kChildStylesBox)));
  }
}

// The fields' own keys: Ctrl+Tab and Ctrl+Enter type the pattern's tab
// and mark; a function key puts the name of its style, and from then on
// those two type nothing; Tab moves on to the next field.
TEST_F(ReplaceProgram, TheFieldsKeysTypeTheTabTheMarkAndStyleNames) {
  Type({"text"});
  HLOCAL style = Document.StyleList;
  ASSERT_NE(style, HLOCAL(0));
  for (HLOCAL h = style; h; h = Rec<StyleRecord>(h)->next) Rec<StyleRecord>(h)->functionKey = 0;
  Rec<StyleRecord>(style)->functionKey = 3;
  char name[sizeof(StyleRecord::name) + 1] = "";
  std::memcpy(name, Rec<StyleRecord>(style)->name, sizeof(StyleRecord::name));
  auto text = [](HWND d, int id) {
    char t[64] = "";
    GetDlgItemText(d, id, t, sizeof t);
    return std::string(t);
  };
  std::vector<std::string> seen;
  bool focusMoved = false;
  dialogSteps.push_back([&](HWND d) {
    SetDlgItemText(d, kIdFindText, "");
    Tap(BYTE('A'));
    CtrlKey(VK_TAB);
    CtrlKey(VK_RETURN);
  });
  dialogSteps.push_back([&](HWND d) {
    seen.push_back(text(d, kIdFindText));
    Tap(VK_F3);
    CtrlKey(VK_TAB);
    CtrlKey(VK_RETURN);
  });
  dialogSteps.push_back([&](HWND d) {
    seen.push_back(text(d, kIdFindText));
    Tap(VK_TAB);
  });
  dialogSteps.push_back([&](HWND d) {
    focusMoved = GetFocus() == GetDlgItem(d, kIdReplaceText);
    EXPECT_FALSE(IsDlgButtonChecked(d, kIdStyleMode)) << "the box stays as it was";
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  Command(kCmdFindReplace);
  Pump();
  dialogSteps.clear();
  const std::string typed = std::string("a") + char(kDisplayTab) + char(kDisplayMark);
  EXPECT_EQ(seen, (std::vector<std::string>{typed, name}));
  EXPECT_TRUE(focusMoved);
  EXPECT_EQ(MainTexts(), std::vector<std::string>{"text"});
}

TEST_F(ReplaceProgram, NoMatchReportsNoneAndLeavesNothingToUndo) {
  Type({"plain words"});
  ReplaceAll("zebra", "horse");
  EXPECT_TRUE(Shown("Find & Replace results: 0 found, 0 replaced."));
  EXPECT_EQ(MainTexts(), std::vector<std::string>{"plain words"});
  EXPECT_EQ(Undo.UndoLevels[Undo.UndoCurrentLevel], kNoRecord);
}

// A match holding a bold's end but not its start: the text after it keeps
// its look, and so does the replacement.
TEST_F(ReplaceProgram, ToggleCodesInsideTheMatchStayPaired) {
  Type({std::string("re") + char(kToggleCode) + "!d" + char(kToggleCode) + char('!' | kToggleOff) + " fox jumps"});
  ReplaceAll("d fox", "cat");
  RecordHandle h = DocumentText.MainTextHead;
  std::string text = TextOf(h);
  std::size_t cat = text.find("cat");
  ASSERT_NE(cat, std::string::npos) << testing::PrintToString(text);
  EXPECT_EQ(AttributeStateAt(0, int(cat), 0, h) & 0x0004, 0) << "the replacement is not bold";
  EXPECT_EQ(AttributeStateAt(0, int(text.size()), 0, h) & 0x0004, 0) << "nor what follows";
  EXPECT_EQ(AttributeStateAt(0, 2, 0, h), 0);
}

// The Attributes dialog's sets as they come on the queue: only the bold
// word found (its bold run going on after it), and the replacement made
// bold inside a pair of its own.
TEST_F(ReplaceProgram, AttributeSetsChooseTheMatchesAndDressTheReplacement) {
  const std::string bold = std::string(1, char(kToggleCode)) + "!";
  const std::string plain = std::string(1, char(kToggleCode)) + char('!' | kToggleOff);
  Type({"cat " + bold + "cat " + plain + "cat"});
  auto replaceAll = [](WORD findSet, WORD replaceSet, const char* find, const char* replace) {
    PushArgInt(std::int16_t(findSet));
    PushArgInt(std::int16_t(replaceSet));
    PushArgInt(std::int16_t(kFindFromStart | kFindReplaceAll | kReplaceExactCase));
    PushArgString(find);
    PushArgString(replace);
    return RunCommandHandler(Startup.Instance, Frame.Window, kCmdReplaceAll, 0, 1);
  };
  EXPECT_EQ(replaceAll(0x0004, 0, "cat", "dog"), -7);
  EXPECT_TRUE(Shown("Find & Replace results: 1 found, 1 replaced."));
  EXPECT_EQ(MainTexts(), std::vector<std::string>{"cat " + bold + "dog " + plain + "cat"});
  EXPECT_EQ(replaceAll(0, 0x0004, "cat", "emu"), -7);
  RecordHandle h = DocumentText.MainTextHead;
  std::string text = TextOf(h);
  EXPECT_EQ(text, bold + "emu" + plain + " " + bold + "dog " + plain + bold + "emu" + plain);
  // Each pair closed: plain after the first replacement and at the end.
  EXPECT_EQ(AttributeStateAt(0, int(text.find(' ')), 0, h) & 0x0004, 0);
  EXPECT_EQ(AttributeStateAt(0, int(text.size()), 0, h) & 0x0004, 0);
}

TEST_F(ReplaceProgram, TheDialogRefusesWhatCannotBeSearched) {
  Type({"text"});
  struct Case {
    std::string find, replace, message;
  };
  const Case cases[] = {{"", "x", "No Find text entered."},
                        {"a*", "**", "Unmatched wildcard in replace string."},
                        {"a", "?", "Unmatched wildcard in replace string."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.find + "/" + c.replace);
    boxes.clear();
    dialogSteps.push_back([&](HWND d) {
      FillFindDialog(d, c.find, c.replace, {});
      SendMessage(d, WM_COMMAND, kIdReplaceAllButton, 0);
      EXPECT_TRUE(IsWindow(d)) << "the dialog stays";
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(Command(kCmdFindReplace), 0);
    dialogSteps.clear();
    EXPECT_TRUE(Shown(c.message));
    EXPECT_EQ(MainTexts(), std::vector<std::string>{"text"});
  }
}

// Items on the queue are untrusted: a find text far past the field's
// limit, a paragraph that cannot take the result, and a replacement that
// splits a header's text all end with the document whole.
TEST_F(ReplaceProgram, BadInputEndsWithTheDocumentWhole) {
  Type({"short text", std::string(kMaxParagraphLength - 20, 'b') + " tail"});
  const std::string longFind(1000, 'q');
  PushArgInt(0);
  PushArgInt(0);
  PushArgInt(std::int16_t(kFindFromStart | kFindReplaceAll));
  PushArgString(longFind.c_str());
  PushArgString("x");
  EXPECT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdReplaceAll, 0, 1), -7);
  EXPECT_TRUE(Shown("Find & Replace results: 0 found, 0 replaced."));
  // The long paragraph cannot take a replacement 40 characters long: told
  // once, nothing of it changed, the short one replaced.
  boxes.clear();
  ReplaceAll("t", std::string(40, 'z'));
  EXPECT_TRUE(Shown("Maximum paragraph size encountered."));
  std::vector<std::string> texts = MainTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], std::string(kMaxParagraphLength - 20, 'b') + " tail");
  EXPECT_EQ(texts[0].find('t'), std::string::npos) << texts[0];
}

// Every mark replaced by nothing while one join would pass the paragraph
// limit: that join is left, told once, and the run ends.
TEST_F(ReplaceProgram, AJoinPastTheParagraphLimitIsLeftAndTheRunEnds) {
  const std::string big(kMaxParagraphLength - 30, 'b');
  Type({"a", big, std::string(40, 'c'), "d"});
  ReplaceAll(kMark, "");
  std::vector<std::string> texts = MainTexts();
  EXPECT_EQ(texts, (std::vector<std::string>{"a" + big, std::string(40, 'c') + "d"}));
  int told = 0;
  for (const std::string& b : boxes) told += b == "Maximum paragraph size encountered.";
  EXPECT_EQ(told, 1);
}

}  // namespace
