// Notes in the real program on the headless screen: a note added in the
// note window, stored by Escape, shown again by Go To, edited and
// removed with undo; stacks of notes; the window's text stored before a
// file command; notes longer than the edit control's default limit; a
// note with text from the argument queue; and what survives saving.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/notes.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/linefmt.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/memory.h"
#include "platform/timever.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/gotocmd.h"
#include "shell/notecmd.h"
#include "shell/panes.h"
#include "testsupport/scoped_env.h"
#include "typed_document.h"
#include "view/caret.h"
#include "view/mapping.h"
#include "vlmhelp/helpviewer.h"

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
  // A press and release at a point of the note window's client area.
  void ClickInNote(POINT p) {
    if (!pointerTick) pointerTick = GetTickCount() + 10000;
    pointerTick += 500;
    FixTickCountForTesting(pointerTick);
    ClientToScreen(Frame.NoteWindow, &p);
    InputMouseMove(p.x, p.y);
    Pump();
    Button(true);
    Button(false);
  }
  void WithKey(BYTE modifier, BYTE vk) {
    InputKey(modifier, TRUE);
    Tap(vk);
    InputKey(modifier, FALSE);
    Pump();
  }
  static HWND NoteEdit() { return GetDlgItem(Frame.NoteWindow, kNoteEditId); }
  static std::string ClipboardText() {
    if (!OpenClipboard(0)) return "<busy>";
    std::string out = "<none>";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      out = static_cast<const char*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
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

// The window stands below the mark's line with the pointer glyph in its
// top strip, starting at the mark; a press on a stacked tab stores the
// shown note and shows the one behind it, and the next press the other.
TEST_F(NoteProgram, TheWindowPointsAtItsMarkAndAPressOnAStackedTabShowsTheNoteBehind) {
  ASSERT_NO_FATAL_FAILURE(StartTyping("text"));
  ASSERT_EQ(Command(kCmdInsertNote), 1);
  Type("one");
  ASSERT_EQ(Command(kCmdInsertNote), 1);
  Type("two");
  ASSERT_EQ(ShownNoteDepth(), 1);
  UpdateWindow(Frame.NoteWindow);

  RECT client{}, placed{};
  GetClientRect(Frame.NoteWindow, &client);
  GetWindowRect(Frame.NoteWindow, &placed);
  POINT mark = PageToClient(Caret.x, Caret.y);
  ClientToScreen(PaneWindow(kChildLayoutView), &mark);
  ASSERT_GT(placed.top, mark.y) << "the window stands below the mark's line";
  const int markX = mark.x - placed.left;
  HDC dc = GetDC(Frame.NoteWindow);
  auto dark = [&](int x, int y) {
    COLORREF c = GetPixel(dc, x, y);
    return GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128;
  };
  int leftmost = -1, count = 0;
  for (int x = 0; x < client.right; ++x)
    for (int y = 0; y < 10; ++y)
      if (dark(x, y)) {
        if (leftmost < 0) leftmost = x;
        ++count;
      }
  ReleaseDC(Frame.NoteWindow, dc);
  EXPECT_GT(count, 21) << "the pointer glyph in the top strip";
  EXPECT_NEAR(leftmost, markX, 1) << "the pointer starts at the mark";

  // The tab behind the front note: right of its rectangle, halfway down.
  POINT tab{client.right - 4, client.bottom / 2};
  ClickInNote(tab);
  EXPECT_EQ(CountNotes(), 2) << "the new note was stored";
  EXPECT_FALSE(ShownNoteIsNew());
  EXPECT_EQ(ShownNoteDepth(), 1);
  const std::string first = ShownNoteText();
  ClickInNote(tab);
  const std::string second = ShownNoteText();
  EXPECT_EQ((std::set<std::string>{first, second}), (std::set<std::string>{"one", "two"}));
  // The tab is the whole corner of the note behind that shows: its strip
  // below the front note too, painted in the note's colour and pressed
  // there as well.
  UpdateWindow(Frame.NoteWindow);
  POINT below{client.right / 2, client.bottom - 2};
  dc = GetDC(Frame.NoteWindow);
  EXPECT_EQ(GetPixel(dc, below.x, below.y), GetPixel(dc, client.right / 2, client.bottom / 2))
      << "the strip below has the note's colour";
  ReleaseDC(Frame.NoteWindow, dc);
  ClickInNote(below);
  EXPECT_EQ(ShownNoteText(), first);
  Escape();
  EXPECT_EQ(CountNotes(), 2);
  EXPECT_EQ(CountNoteCodes(), 2);
  MarkDocumentSaved();
}

// With notes shown, a click on a note's mark opens the note; a click
// elsewhere in the text does not.
TEST_F(NoteProgram, AClickOnANotesMarkShowsTheNote) {
  ASSERT_NO_FATAL_FAILURE(StartTyping("hello world"));
  const WORD shown = ::Shown.DisplayOptions;
  SetDisplayOptions(WORD(shown | kDisplayNotes));
  SetCaret(DocumentText.MainTextHead, 5);
  PushArgString("a remark");
  ASSERT_GT(Command(kCmdInsertNoteText), 0);
  InvalidateRect(PaneWindow(kChildLayoutView), nullptr, TRUE);
  Pump();
  // Where the mark stands: the caret's place at its code.
  SetCaret(DocumentText.MainTextHead, 5);
  RecomputeCaretPosition();
  const int x = Caret.x, y = Caret.y + 60;
  SetCaret(DocumentText.MainTextHead, 0);
  RecomputeCaretPosition();
  const int start = Caret.x;
  Click(start + 20, y);
  EXPECT_FALSE(Frame.NoteWindow) << "a click in the text away from the mark";
  Click(x, y);
  ASSERT_TRUE(Frame.NoteWindow) << "the click on the mark did not show its note";
  EXPECT_FALSE(ShownNoteIsNew());
  EXPECT_EQ(ShownNoteText(), "a remark");
  Escape();
  EXPECT_FALSE(Frame.NoteWindow);
  EXPECT_EQ(CountNotes(), 1);
  SetDisplayOptions(shown);
  MarkDocumentSaved();
}

// Alt and a letter in the note open the menu: Edit, Notes, Insert Note
// by their keys put a new note in front of the one shown.
TEST_F(NoteProgram, TheMenuKeysInTheNoteOpenTheMenu) {
  ASSERT_NO_FATAL_FAILURE(StartTyping("text"));
  ASSERT_EQ(Command(kCmdInsertNote), 1);
  Type("one");
  // Queued at once: the menu's tracking reads them as a person's keys.
  InputKey(VK_MENU, TRUE);
  Tap('E');
  InputKey(VK_MENU, FALSE);
  Tap('N');
  Tap('I');
  Pump();
  ASSERT_TRUE(Frame.NoteWindow);
  EXPECT_EQ(ShownNoteDepth(), 1) << "the menu's Insert Note";
  EXPECT_EQ(ShownNoteText(), "");
  EXPECT_EQ(FirstNoteText(), "one");
  Escape();
  MarkDocumentSaved();
}

// Shift+F1 in the note puts the program in help mode: keys type nothing
// there and F1 asks for the note's help.
TEST_F(NoteProgram, InHelpModeTheNoteTakesNoKeysAndF1AsksForItsHelp) {
  ASSERT_NO_FATAL_FAILURE(StartTyping("text"));
  ASSERT_EQ(Command(kCmdInsertNote), 1);
  Type("ab");
  WithKey(VK_SHIFT, VK_F1);
  ASSERT_TRUE(::Shown.ViewMode & kViewModeHelp);
  Type("cd");
  EXPECT_EQ(ShownNoteText(), "ab");
  Tap(VK_F1);
  Pump();
  EXPECT_EQ(HelpViewer.Context, 161);
  EXPECT_FALSE(::Shown.ViewMode & kViewModeHelp);
  // The help program took the focus; back in the note, keys type again.
  SetFocus(NoteEdit());
  Type("e");
  EXPECT_EQ(ShownNoteText(), "abe");
  Escape();
  EXPECT_EQ(FirstNoteText(), "abe");
  MarkDocumentSaved();
}

// Cut, Copy and Paste by their keys while the note window is open work on
// the note's text, not the document's.
TEST_F(NoteProgram, CutCopyAndPasteByTheirKeysWorkInTheNotesText) {
  fs::path run = dir / "run";
  fs::create_directories(run);
  ::chmod(run.c_str(), 0700);
  testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", run.c_str());
  ASSERT_NO_FATAL_FAILURE(StartTyping("text"));
  ASSERT_EQ(Command(kCmdInsertNote), 1);
  Type("abc def");
  SendMessage(NoteEdit(), EM_SETSEL, 0, MAKELPARAM(0, 3));
  WithKey(VK_CONTROL, VK_INSERT);
  EXPECT_EQ(ClipboardText(), "abc");
  SendMessage(NoteEdit(), EM_SETSEL, 0, MAKELPARAM(4, 7));
  WithKey(VK_SHIFT, VK_DELETE);
  EXPECT_EQ(ShownNoteText(), "abc ");
  EXPECT_EQ(ClipboardText(), "def");
  SendMessage(NoteEdit(), EM_SETSEL, 0, MAKELPARAM(0, 0));
  WithKey(VK_SHIFT, VK_INSERT);
  EXPECT_EQ(ShownNoteText(), "defabc ");
  EXPECT_EQ(TextOf(DocumentText.MainTextHead).find("abc"), std::string::npos) << "nothing went into the document";
  Escape();
  EXPECT_EQ(FirstNoteText(), "defabc ");
  MarkDocumentSaved();
  EndProgram();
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
