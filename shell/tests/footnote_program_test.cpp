// Footnotes in the real program on the headless screen: one inserted at
// the caret and typed into, the way back to the text, the numbers
// following the codes when an earlier one goes and comes back by undo,
// what Insert Footnote refuses, the options stored, the document saved
// and read back, and the footnote printed at its page's foot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/footnoteinsert.h"
#include "engine/footnotes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/dialog.h"
#include "platform/print.h"
#include "platform/window.h"
#include "printer_fixture.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "typed_document.h"
#include "view/draft.h"
#include "view/viewcmds.h"

namespace {

namespace fs = std::filesystem;

class FootnoteProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // What is shown starts as a fresh process has it (an earlier test may
    // have left the draft view's mark).
    ResetShown();
    fs::create_directories(dir / "root" / "DOCS");
    fs::create_directories(dir / "root" / "OUT");
  }
  void StartTyping() {
    ASSERT_TRUE(Start(""));
    Pump();
    SetFocus(Frame.Window);
  }
  static bool InFootnoteArea() { return FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList; }
  // The text of footnote n up to its terminator, "<none>" when it has none.
  static std::string FootnoteText(WORD n) {
    RecordHandle* stream = FootnoteStream(n);
    if (!stream || *stream == kNoRecord) return "<none>";
    std::string t = TextOf(*stream);
    return t.substr(0, t.find('\0'));
  }
  static std::string MainText() {
    std::string t = TextOf(DocumentText.MainTextHead);
    return t.substr(0, t.size() && t.back() == '\0' ? t.size() - 1 : t.size());
  }
  static std::string Code() { return std::string("\x03") + "F"; }
  // The main text with each footnote code written as [F].
  static std::string Marked() {
    std::string t = MainText(), out;
    for (std::size_t i = 0; i < t.size();) {
      if (t.compare(i, 2, Code()) == 0) {
        out += "[F]";
        i += 5;
      } else {
        out += t[i++];
      }
    }
    return out;
  }
};

TEST_F(FootnoteProgram, InsertedAtTheCaretTypedIntoThenTheTextGoesOnAfterItsMarkAndSurvivesSaving) {
  ASSERT_NO_FATAL_FAILURE(StartTyping());
  Type("one two");
  for (int i = 0; i < 4; ++i) Tap(VK_LEFT);
  Pump();
  EXPECT_TRUE(CommandEnabled(kCmdInsertFootnote));
  EXPECT_EQ(Command(kCmdInsertFootnote), 1);
  ASSERT_TRUE(InFootnoteArea()) << "editing did not move into the footnote";
  Type("first note");
  EXPECT_EQ(FootnoteText(1), "first note");
  // Its paragraph is in the footnote style, made for the document.
  RecordHandle* text = FootnoteStream(1);
  ASSERT_TRUE(text);
  HLOCAL style = ParagraphStyle(*text);
  ASSERT_TRUE(style);
  EXPECT_STREQ(Rec<StyleRecord>(style)->name, "Footnote");
  EXPECT_EQ(Rec<StyleRecord>(style)->notationText[0], 26);
  // Insert Footnote in a footnote's text is Return to Text.
  EXPECT_EQ(Command(kCmdInsertFootnote), 1);
  EXPECT_FALSE(InFootnoteArea());
  Type(" more");
  EXPECT_EQ(Marked(), "one[F] more two");
  // Edit Footnote goes back in from the mark at the caret, and out again.
  EXPECT_EQ(Command(kCmdEditFootnote), -2) << "no mark in the caret's word";
  for (int i = 0; i < 5; ++i) Tap(VK_LEFT);
  Pump();
  EXPECT_EQ(Command(kCmdEditFootnote), 1);
  EXPECT_TRUE(InFootnoteArea());
  EXPECT_EQ(Selection.CaretParagraph, *FootnoteStream(1));
  EXPECT_EQ(Command(kCmdEditFootnote), 1);
  EXPECT_FALSE(InFootnoteArea());

  ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgainAs("C:\\DOCS\\FOOT.VLM"));
  LoadWholeBody();
  EXPECT_EQ(Marked(), "one[F] more two");
  EXPECT_EQ(FootnoteText(1), "first note");
  EXPECT_EQ(FootnoteText(2), "<none>");
  MarkDocumentSaved();
}

// In the draft view the footnote's text is shown from the first row once
// it is entered (by Insert Footnote, and by Edit Footnote, which changes
// no text), and Return to Text shows the caret's paragraph there again.
TEST_F(FootnoteProgram, InTheDraftViewTheEditedFootnoteIsTheFirstRowAndReturningShowsTheMainText) {
  ASSERT_NO_FATAL_FAILURE(StartTyping());
  Type("one two");
  SendMessage(Frame.Window, WM_COMMAND, kCmdDraftMode, 0);
  Pump();
  ASSERT_TRUE(DraftViewShown());
  for (int i = 0; i < 4; ++i) Tap(VK_LEFT);
  Pump();
  auto firstRow = [] {
    const DraftLineRow* rows = DraftRows();
    return rows ? rows[FirstDraftTextSlot()].paragraph : kNoRecord;
  };
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  ASSERT_TRUE(InFootnoteArea());
  Type("first note");
  EXPECT_EQ(FootnoteText(1), "first note");
  EXPECT_EQ(firstRow(), *FootnoteStream(1));
  EXPECT_EQ(Command(kCmdInsertFootnote), 1) << "Return to Text";
  EXPECT_FALSE(InFootnoteArea());
  EXPECT_EQ(firstRow(), DocumentText.MainTextHead);
  Type(" more");
  EXPECT_EQ(Marked(), "one[F] more two");
  for (int i = 0; i < 5; ++i) Tap(VK_LEFT);
  Pump();
  ASSERT_EQ(Command(kCmdEditFootnote), 1);
  EXPECT_TRUE(InFootnoteArea());
  EXPECT_EQ(firstRow(), *FootnoteStream(1));
  Type("the ");
  EXPECT_EQ(FootnoteText(1), "the first note");
  ASSERT_EQ(Command(kCmdEditFootnote), 1);
  EXPECT_EQ(firstRow(), DocumentText.MainTextHead);
  MarkDocumentSaved();
}

TEST_F(FootnoteProgram, AFootnoteBeforeOthersTakesNumberOneAndDeletingItRenumbersUntilUndoBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(StartTyping());
  Type("alpha beta");
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  Type("back");
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  Tap(VK_HOME);
  Pump();
  for (int i = 0; i < 5; ++i) Tap(VK_RIGHT);
  Pump();
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  Type("front");
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  EXPECT_EQ(Marked(), "alpha[F] beta[F]");
  EXPECT_EQ(FootnoteText(1), "front");
  EXPECT_EQ(FootnoteText(2), "back");
  EXPECT_EQ(CountFootnotes(), 2);

  // The first mark deleted with the letter before it, the question
  // answered Yes.
  DefaultBox.MessageAnswer = kIdYes;
  RecordHandle p = DocumentText.MainTextHead;
  SetSelection({p, 4}, {p, 10}, {p, 10});
  Tap(VK_DELETE);
  Pump();
  EXPECT_EQ(Marked(), "alph beta[F]");
  EXPECT_EQ(CountFootnotes(), 1);
  EXPECT_EQ(FootnoteText(1), "back");
  AltBackspace();
  EXPECT_EQ(Marked(), "alpha[F] beta[F]");
  EXPECT_EQ(FootnoteText(1), "front");
  EXPECT_EQ(FootnoteText(2), "back");
  MarkDocumentSaved();
}

TEST_F(FootnoteProgram, UndoOfTheInsertionWhileItsTextIsEditedLeavesAWayBackToALiveParagraph) {
  ASSERT_NO_FATAL_FAILURE(StartTyping());
  Type("alpha\rbeta");
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  ASSERT_TRUE(InFootnoteArea());
  AltBackspace();
  EXPECT_EQ(CountFootnotes(), 0);
  if (InFootnoteArea()) Command(kCmdInsertFootnote);
  EXPECT_FALSE(InFootnoteArea());
  EXPECT_EQ(CountFootnotes(), 0);
  ASSERT_NE(Selection.CaretParagraph, kNoRecord);
  EXPECT_TRUE(IsLiveParagraph(Selection.CaretParagraph));
  Type("x");
  MarkDocumentSaved();
}

TEST_F(FootnoteProgram, AFullListAndAFootnoteInsideAFootnoteAreRefusedWithAMessageAndTheTextKept) {
  ASSERT_NO_FATAL_FAILURE(StartTyping());
  Type("text");
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  Type("inner");
  // The footnote's text edited alone (not through the footnote area).
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  EditStream(FootnoteStream(1));
  EXPECT_EQ(Command(kCmdInsertFootnote), 0);
  EXPECT_TRUE(Shown("cannot hold another footnote"));
  EXPECT_EQ(FootnoteText(1), "inner");
  EXPECT_EQ(CountFootnotes(), 1);
  EditMainTextStream();
  UseMainTextContext();
  SetCaretAndCollapse({DocumentText.MainTextHead, 0});

  // As many footnotes as the list takes: its limit, or what the records'
  // heap holds first.
  WORD made = CountFootnotes();
  while (made < kFootnoteLimit && AppendFootnote(kNoRecord)) ++made;
  std::string before = MainText();
  boxes.clear();
  EXPECT_LE(Command(kCmdInsertFootnote), 0);
  EXPECT_FALSE(boxes.empty()) << "refused without a word";
  if (made == kFootnoteLimit) {
    EXPECT_TRUE(Shown("at most 9999 footnotes"));
  }
  EXPECT_EQ(CountFootnotes(), made);
  EXPECT_EQ(MainText(), before);
  EXPECT_FALSE(InFootnoteArea());
  MarkDocumentSaved();
}

TEST_F(FootnoteProgram, OptionsAreStoredOnlyWithinTheirRanges) {
  ASSERT_NO_FATAL_FAILURE(StartTyping());
  struct Case {
    std::int16_t options, start, length, indent;
    bool taken;
  };
  const Case cases[] = {
      {kFootnotesRestartEachPage, 5, 0, 720, true},
      {kFootnoteCustomSeparator, 9999, 2880, 0, true},
      {0, 0, 0, 0, false},
      {0, 10000, 0, 0, false},
      {0, 1, -1, 0, false},
      {0, 1, 0, 31681, false},
  };
  for (const Case& c : cases) {
    SetFootnoteOptions(kFootnotesAtEnd, 7, 0, 0);
    for (std::int16_t v : {std::int16_t(3), c.options, c.start, c.length, c.indent}) PushArgInt(v);
    LONG r = RunCommandHandler(Startup.Instance, Frame.Window, kCmdFootnoteOptions, 0, 1);
    ClearArgQueue();
    EXPECT_EQ(r, c.taken ? 1 : 0) << c.start;
    EXPECT_EQ(Document.FootnoteStartNumber, c.taken ? WORD(c.start) : WORD(7)) << c.start;
    EXPECT_EQ(Document.FootnoteOptions, c.taken ? WORD(c.options) : kFootnotesAtEnd) << c.start;
  }
  // A start read from a damaged file counts as 1; numbers do not wrap.
  SetFootnoteOptions(0, 0, 0, 0);
  EXPECT_EQ(FootnoteReferenceNumber(3, 0), 3u);
  SetFootnoteOptions(0, 40000, 0, 0);
  EXPECT_EQ(FootnoteReferenceNumber(3, 0), 3u);
  SetFootnoteOptions(0, 9999, 0, 0);
  EXPECT_EQ(FootnoteReferenceNumber(9999, 0), 19997u);
  // Restarted on each page: the footnotes of earlier pages do not count.
  SetFootnoteOptions(kFootnotesRestartEachPage, 5, 0, 0);
  EXPECT_EQ(FootnoteReferenceNumber(4, 3), 5u);
  SetFootnoteOptions(0, 1, 0, 0);
  MarkDocumentSaved();
}

TEST_F(FootnoteProgram, TheOptionsDialogRefusesANumberOutOfRangeAndGatherAtEndDisablesTheSeparator) {
  ASSERT_NO_FATAL_FAILURE(StartTyping());
  SetFootnoteOptions(0, 1, 0, 0);
  static bool separatorEnabled = true;
  dialogSteps.push_back([](HWND dialog) {
    CheckDlgButton(dialog, 25550, 1);
    SendMessage(dialog, WM_COMMAND, 25550, 0);
    separatorEnabled = IsWindowEnabled(GetDlgItem(dialog, 25301)) || IsWindowEnabled(GetDlgItem(dialog, 25551));
    SetDlgItemText(dialog, 25300, "10000");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  dialogSteps.push_back([](HWND dialog) {
    SetDlgItemText(dialog, 25300, "5");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Command(kCmdFootnoteOptions), 1);
  EXPECT_FALSE(separatorEnabled);
  EXPECT_EQ(Document.FootnoteOptions, kFootnotesAtEnd);
  EXPECT_EQ(Document.FootnoteStartNumber, 5);
  MarkDocumentSaved();
}

// Printed: the footnote's text below the text that references it, at
// the page's foot.
TEST_F(FootnoteProgram, AFootnoteInsertedInTheProgramPrintsAtItsPagesFoot) {
  int status = 0;
  if (RunProgram({"sh", "-c", "command -v pdftotext"}, status).empty()) GTEST_SKIP() << "poppler-utils missing";
  ASSERT_NO_FATAL_FAILURE(StartTyping());
  Type("alpha");
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  Type("zebra");
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  Type(" omega");
  ASSERT_EQ(SaveUnder("C:\\DOCS\\FOOT.VLM"), 1);
  Pump();
  EndProgram();
  std::string host = (dir / "root" / "WINDOWS" / "WIN.INI").string();
  std::ofstream(host) << "[windows]\ndevice=Printer One," << kPdfDriver << ",C:\\OUT\\FOOT.PDF\n[devices]\nPrinter One="
                      << kPdfDriver << ",C:\\OUT\\FOOT.PDF\n";
  ASSERT_TRUE(Start("/p C:\\DOCS\\FOOT.VLM"));
  for (int i = 0; i < 200 && !Pump(); ++i) {
  }
  EndProgram();
  std::string html = RunProgram({"pdftotext", "-bbox", (dir / "root" / "OUT" / "FOOT.PDF").string(), "-"}, status);
  std::regex word("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  double alpha = -1, zebra = -1, height = 0;
  std::smatch page;
  if (std::regex_search(html, page, std::regex("<page width=\"[0-9.]+\" height=\"([0-9.]+)\""))) height = std::stod(page[1]);
  for (std::sregex_iterator it(html.begin(), html.end(), word), e; it != e; ++it) {
    std::string w = (*it)[2];
    if (w.rfind("alpha", 0) == 0) alpha = std::stod((*it)[1]);
    if (w.find("zebra") != std::string::npos) zebra = std::stod((*it)[1]);
  }
  ASSERT_GT(alpha, 0) << html;
  ASSERT_GT(zebra, 0) << html;
  ASSERT_GT(height, 0);
  EXPECT_GT(zebra, height * 0.7) << "the footnote is not at the page's foot";
  EXPECT_LT(alpha, height * 0.3);
}

}  // namespace
