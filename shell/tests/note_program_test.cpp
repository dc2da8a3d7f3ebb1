// Notes in the real program on the headless screen: a note added in the
// note window, stored by Escape, shown again by Go To, edited and
// removed with undo; stacks of notes; the window's text stored before a
// file command; notes longer than the edit control's default limit; a
// note with text from the argument queue; and what survives saving.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/notes.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/gotocmd.h"
#include "shell/notecmd.h"
#include "typed_document.h"

namespace {

namespace fs = std::filesystem;

class NoteProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // What is shown starts as a fresh process has it (an earlier test may
    // have left the draft view's mark).
    ResetShown();
    fs::create_directories(dir / "root" / "DOCS");
  }
  void StartTyping(const std::string& text) {
    ASSERT_TRUE(Start(""));
    Pump();
    SetFocus(Frame.Window);
    Type(text);
  }
  static int CountNotes() {
    int n = 0;
    for (HLOCAL h = Document.NoteList; h; h = Rec<NoteRecord>(h)->next) ++n;
    return n;
  }
  static int CountNoteCodes() {
    std::string t = TextOf(DocumentText.MainTextHead);
    int n = 0;
    for (std::size_t at = t.find("\x03N"); at != std::string::npos; at = t.find("\x03N", at + 1)) ++n;
    return n;
  }
  static std::string FirstNoteText() { return Document.NoteList ? NoteText(Document.NoteList) : "<none>"; }
  // Go To Next Note from the text's start.
  void GoToNote() {
    SetCaret(DocumentText.MainTextHead, 0);
    GoToSettings.Mode = kGoToNextItem;
    GoToSettings.ItemKind = kGoToNote;
    Command(kCmdGoToNext);
  }
  void Escape() {
    Tap(VK_ESCAPE);
    Pump();
  }
};

TEST_F(NoteProgram, ANoteIsAddedShownEditedAndRemovedAndUndoBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(StartTyping("hello world"));
  ASSERT_TRUE(CommandEnabled(kCmdInsertNote));
  ASSERT_EQ(Command(kCmdInsertNote), 1);
  ASSERT_TRUE(Frame.NoteWindow);
  EXPECT_TRUE(ShownNoteIsNew());
  EXPECT_EQ(CountNoteCodes(), 0) << "stored before Escape";
  Type("abc");
  EXPECT_EQ(ShownNoteText(), "abc");
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).substr(0, 11), "hello world") << "the keys went to the text";
  Escape();
  EXPECT_FALSE(Frame.NoteWindow);
  EXPECT_EQ(CountNotes(), 1);
  EXPECT_EQ(CountNoteCodes(), 1);
  EXPECT_EQ(FirstNoteText(), "abc");

  GoToNote();
  ASSERT_TRUE(Frame.NoteWindow) << "Go To did not show the note";
  EXPECT_FALSE(ShownNoteIsNew());
  EXPECT_EQ(ShownNoteText(), "abc");
  Type("d");
  Escape();
  EXPECT_EQ(FirstNoteText(), "dabc");
  EXPECT_EQ(CountNotes(), 1);

  // Removed from the caret, without the window; enabled only there.
  SetCaret(DocumentText.MainTextHead, 0);
  EXPECT_FALSE(CommandEnabled(kCmdRemoveNote));
  GoToNote();
  Escape();
  EXPECT_TRUE(CommandEnabled(kCmdRemoveNote));
  ASSERT_EQ(Command(kCmdRemoveNote), 1);
  EXPECT_EQ(CountNotes(), 0);
  EXPECT_EQ(CountNoteCodes(), 0);
  AltBackspace();
  EXPECT_EQ(CountNoteCodes(), 1);
  EXPECT_EQ(FirstNoteText(), "dabc");

  ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgainAs("C:\\DOCS\\NOTE.VLM"));
  LoadWholeBody();
  EXPECT_EQ(CountNoteCodes(), 1);
  EXPECT_EQ(FirstNoteText(), "dabc");
  MarkDocumentSaved();
}

TEST_F(NoteProgram, ANewNoteGoesInFrontOfTheStackAndRemovingItUnsavedShowsTheOneBehind) {
  ASSERT_NO_FATAL_FAILURE(StartTyping("text"));
  ASSERT_EQ(Command(kCmdInsertNote), 1);
  Type("one");
  // A second note at the same place: the first is stored and behind it.
  ASSERT_EQ(Command(kCmdInsertNote), 1);
  EXPECT_EQ(CountNotes(), 1);
  EXPECT_EQ(ShownNoteDepth(), 1);
  EXPECT_TRUE(ShownNoteIsNew());
  EXPECT_EQ(ShownNoteText(), "");
  // Removing the unsaved one only drops it from the window.
  ASSERT_EQ(Command(kCmdRemoveNote), 1);
  EXPECT_EQ(CountNotes(), 1);
  ASSERT_TRUE(Frame.NoteWindow);
  EXPECT_EQ(ShownNoteDepth(), 0);
  EXPECT_EQ(ShownNoteText(), "one");
  // The last of the stack removed: the window closes.
  ASSERT_EQ(Command(kCmdRemoveNote), 1);
  EXPECT_FALSE(Frame.NoteWindow);
  EXPECT_EQ(CountNotes(), 0);
  EXPECT_EQ(CountNoteCodes(), 0);

  // Escape in a new note never typed into: an empty note with its mark.
  ASSERT_EQ(Command(kCmdInsertNote), 1);
  Escape();
  EXPECT_EQ(CountNotes(), 1);
  EXPECT_EQ(CountNoteCodes(), 1);
  EXPECT_EQ(Rec<NoteRecord>(Document.NoteList)->text, kNoRecord);
  MarkDocumentSaved();
}

TEST_F(NoteProgram, TheOpenWindowsTextIsStoredBeforeTheDocumentIsSaved) {
  ASSERT_NO_FATAL_FAILURE(StartTyping("body"));
  ASSERT_EQ(SaveUnder("C:\\DOCS\\KEEP.VLM"), 1);
  Pump();
  ASSERT_EQ(Command(kCmdInsertNote), 1);
  Type("kept");
  ASSERT_TRUE(Frame.NoteWindow);
  Command(kCmdSave);
  EXPECT_EQ(FirstNoteText(), "kept");
  EXPECT_FALSE(DocumentText.DocumentModified) << "saved with the note";
  CloseNoteWindow(false);
  EndProgram();
  ASSERT_TRUE(Start("C:\\DOCS\\KEEP.VLM"));
  Pump();
  LoadWholeBody();
  EXPECT_EQ(FirstNoteText(), "kept");
}

TEST_F(NoteProgram, ALongNoteIsShownWholeAndOneTooLongForTheWindowIsKeptAsItIs) {
  ASSERT_NO_FATAL_FAILURE(StartTyping("x"));
  std::string long15(15000, 'q');
  ASSERT_TRUE(InsertNoteAt(DocumentText.MainTextHead, 1, long15, 0));
  GoToNote();
  ASSERT_TRUE(Frame.NoteWindow);
  EXPECT_EQ(ShownNoteText().size(), long15.size()) << "cut to the edit control's limit";
  Type("z");
  Escape();
  EXPECT_TRUE(FirstNoteText() == "z" + long15) << FirstNoteText().size() << " characters";

  // A note of a megabyte, in lines: stored and read whole, not shown.
  std::string line(98, 'm'), big;
  while (big.size() < (1u << 20)) big += line + "\r\n";
  big.resize(big.size() - 2);
  ASSERT_TRUE(RemoveNoteAt(DocumentText.MainTextHead, 1));
  ASSERT_TRUE(InsertNoteAt(DocumentText.MainTextHead, 1, big, 0));
  EXPECT_TRUE(FirstNoteText() == big);
  boxes.clear();
  GoToNote();
  EXPECT_FALSE(Frame.NoteWindow);
  EXPECT_TRUE(Shown("too long to show"));
  EXPECT_TRUE(FirstNoteText() == big) << FirstNoteText().size() << " characters";
  ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgainAs("C:\\DOCS\\BIGNOTE.VLM"));
  LoadWholeBody();
  EXPECT_TRUE(FirstNoteText() == big) << FirstNoteText().size() << " characters read back";
  MarkDocumentSaved();
}

TEST_F(NoteProgram, ANoteWithTextFromTheQueueTakesOneParagraphALineAndNoControlBytes) {
  ASSERT_NO_FATAL_FAILURE(StartTyping("abc"));
  PushArgString("first\r\nsec\x1bond\nthird");
  LONG r = Command(kCmdInsertNoteText);
  EXPECT_GT(r, 0);
  ASSERT_EQ(CountNotes(), 1);
  EXPECT_EQ(FirstNoteText(), "first\r\nsecond\r\nthird");
  int paragraphs = 0;
  for (RecordHandle p = Rec<NoteRecord>(Document.NoteList)->text; p != kNoRecord; p = NextParagraph(p)) ++paragraphs;
  EXPECT_EQ(paragraphs, 3);
  EXPECT_EQ(CountNoteCodes(), 1);
  // The code is looked for at the caret: text typed since leaves no stale
  // place to delete from.
  SetCaret(DocumentText.MainTextHead, 0);
  EXPECT_EQ(Command(kCmdRemoveNote), 0) << "no note at the text's start";
  EXPECT_EQ(CountNotes(), 1);
  MarkDocumentSaved();
}

TEST_F(NoteProgram, TheTitlesTimeAtMidnightOnTheTwelveHourClockIsTwelveAndTheMorningString) {
  // Only the clock's part: the date is FormatShortDate's.
  std::tm t{};
  t.tm_year = 100;
  t.tm_mon = 0;
  t.tm_mday = 1;
  t.tm_hour = 0;
  t.tm_min = 5;
  t.tm_isdst = -1;
  std::string title = NoteTitle(DWORD(std::mktime(&t)));
  EXPECT_NE(title.find("12:05 AM"), std::string::npos) << title;
}

}  // namespace
