// Edit fields: typing up to the limit, the clipboard commands, focus
// notices, the lines of multi-line fields, scrolling and caret movement.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "dialog_fixture.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/memory.h"

namespace {

// Sends keys and messages to edit fields and reads back their text, selection and notifications.
// Typed input is queued, so it has to be drained before a result is read, while SendMessage takes
// effect at once. Positions are character offsets in which a line break counts as two, CR and LF.
// A selection is packed with its start in the low word and its end in the high word, equal when
// there is just a caret. SetUp leaves the focus in edit_, so typing goes there until a test moves
// it.
class EditTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    char tmpl[] = "/tmp/vlmeditXXXXXX";
    // mkdtemp writes the name it chose over the X characters, so tmpl must be a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    run_ = tmpl;
    setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);  // a clipboard of this test's own
    RegisterControlClasses();
    parent_ = Top();
    edit_ = CreateWindow("edit", "Hello", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 20,
                         parent_, HMENU(20), 0, nullptr);
    ASSERT_NE(edit_, 0);
    SetFocus(edit_);
    Settle();
  }
  void TearDown() override {
    WindowTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(run_, ec);
  }
  std::string Text() {
    char buf[200] = {};
    GetWindowText(edit_, buf, sizeof buf);
    return buf;
  }
  std::vector<WORD> Notifications() {
    std::vector<WORD> out;
    for (const Received& r : ReceivedOf(parent_, WM_COMMAND))
      if (r.wParam == 20 && CommandControl(r.lParam) == edit_) out.push_back(CommandNotification(r.lParam));
    return out;
  }
  void Keys(const char* text) {
    InputText(text);
    Drain();
  }
  std::string run_;
  HWND parent_ = 0, edit_ = 0;
};

}  // namespace

TEST_F(EditTest, TypingReplacesTheSelectionUpToTheLimitAndNotifies) {
  SendMessage(edit_, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  EXPECT_EQ(LPARAM_LONG(SendMessage(edit_, EM_GETSEL, 0, 0)), MAKELONG(0, 5)) << "0x7FFF selects all";
  EXPECT_FALSE(SendMessage(edit_, EM_GETMODIFY, 0, 0));
  // The limit applies to the text after the selection is gone: the five selected letters make way
  // and three new ones fit.
  SendMessage(edit_, EM_LIMITTEXT, 3, 0);
  Keys("abcd");
  EXPECT_EQ(Text(), "abc");
  EXPECT_TRUE(SendMessage(edit_, EM_GETMODIFY, 0, 0));
  auto n = Notifications();
  // Three letters that fit give EN_UPDATE and EN_CHANGE, six codes, and the fourth adds
  // EN_MAXTEXT.
  ASSERT_GE(n.size(), 7u);
  EXPECT_EQ(std::vector<WORD>(n.begin(), n.begin() + 2), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(n.back(), EN_MAXTEXT) << "the fourth letter did not fit";
  SendMessage(edit_, EM_SETMODIFY, FALSE, 0);
  EXPECT_FALSE(SendMessage(edit_, EM_GETMODIFY, 0, 0));

  // Backspace, then undo brings it back, and undo again undoes the undo.
  TapKey(VK_BACK);
  Drain();
  EXPECT_EQ(Text(), "ab");
  EXPECT_TRUE(SendMessage(edit_, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(), "abc");
  EXPECT_TRUE(SendMessage(edit_, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(), "ab");
  SetWindowText(edit_, "reset");
  EXPECT_FALSE(SendMessage(edit_, EM_CANUNDO, 0, 0)) << "a new text cannot be undone";
  EXPECT_FALSE(SendMessage(edit_, EM_GETMODIFY, 0, 0));
}

TEST_F(EditTest, CutCopyAndPasteGoThroughTheClipboardAsAnsiText) {
  SetWindowText(edit_, "Caf\xe9 au lait");
  SendMessage(edit_, EM_SETSEL, 0, MAKELPARAM(0, 4));
  SendMessage(edit_, WM_CUT, 0, 0);
  EXPECT_EQ(Text(), " au lait");
  ASSERT_TRUE(OpenClipboard(parent_));
  // The handle stays the clipboard's, so it is locked and unlocked but not freed.
  HGLOBAL g = GetClipboardData(CF_TEXT);
  ASSERT_NE(g, 0);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(g)), "Caf\xe9");
  GlobalUnlock(g);
  CloseClipboard();
  // 8 is the length of what is left, " au lait", so the paste goes at the end.
  SendMessage(edit_, EM_SETSEL, 0, MAKELPARAM(8, 8));
  SendMessage(edit_, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), " au laitCaf\xe9");
  // Shift+Ins and Ctrl+Ins, as the keyboard gives them.
  SendMessage(edit_, EM_SETSEL, 0, MAKELPARAM(1, 3));
  InputKey(VK_CONTROL, TRUE);
  TapKey(VK_INSERT);
  InputKey(VK_CONTROL, FALSE);
  Drain();
  // Ctrl+Ins has copied the "au" at 1 to 3; with the caret at 0, Shift+Ins puts it before the
  // leading blank, so the text starts with "au au lait".
  SendMessage(edit_, EM_SETSEL, 0, MAKELPARAM(0, 0));
  InputKey(VK_SHIFT, TRUE);
  TapKey(VK_INSERT);
  InputKey(VK_SHIFT, FALSE);
  Drain();
  EXPECT_EQ(Text(), "au au laitCaf\xe9");
  SendMessage(edit_, EM_SETSEL, 0, MAKELPARAM(0, 3));
  SendMessage(edit_, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(), "au laitCaf\xe9");
}

TEST_F(EditTest, FocusChangesAreReportedAndMultiLineFieldsKeepLineBreaks) {
  HWND other = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 10, 40, 200, 60,
                            parent_, HMENU(21), 0, nullptr);
  SetFocus(other);
  auto n = Notifications();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back(), EN_KILLFOCUS);
  EXPECT_EQ(SendMessage(other, WM_GETDLGCODE, 0, 0) & 0x04, 0x04) << "a multi-line field wants every key";
  EXPECT_EQ(SendMessage(edit_, WM_GETDLGCODE, 0, 0) & 0x04, 0);
  InputText("one");
  TapKey(VK_RETURN);
  InputText("two");
  Drain();
  char buf[40] = {};
  GetWindowText(other, buf, sizeof buf);
  EXPECT_STREQ(buf, "one\r\ntwo");
  EXPECT_EQ(SendMessage(other, EM_GETLINECOUNT, 0, 0), 2);
  SetWindowText(edit_, "no\r\nbreaks");
  EXPECT_EQ(Text(), "nobreaks") << "a single line has none";
  SaveWindowPng(parent_, PngPath("dialog_edit_fields").c_str());
}

TEST_F(EditTest, LinesOfAMultiLineFieldAreFoundByNumberAndByPosition) {
  HWND m = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 40, 200, 60, parent_, HMENU(21), 0,
                        nullptr);
  // "first" fills offsets 0 to 4 and its break 5 and 6; the empty line starts at 7, and "third
  // line" at 9, with the text ending at 19.
  SetWindowText(m, "first\r\n\r\nthird line");
  EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT, 0, 0), 3);
  struct Case {
    WPARAM line;
    LONG index;
  };
  for (Case c : {Case{0, 0}, Case{1, 7}, Case{2, 9}, Case{3, -1}})
    EXPECT_EQ(LONG(LPARAM_LONG(SendMessage(m, EM_LINEINDEX, c.line, 0))), c.index) << "line " << c.line;
  struct AtCase {
    WPARAM at;
    LRESULT line, length;
  };
  // A position on the CR LF belongs to the line it ends; the empty line has length 0.
  for (AtCase c : {AtCase{0, 0, 5}, AtCase{5, 0, 5}, AtCase{7, 1, 0}, AtCase{9, 2, 10}, AtCase{19, 2, 10}}) {
    EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, c.at, 0), c.line) << "at " << c.at;
    EXPECT_EQ(SendMessage(m, EM_LINELENGTH, c.at, 0), c.length) << "at " << c.at;
  }
  SendMessage(m, EM_SETSEL, 0, MAKELPARAM(12, 12));
  // In 16 bits, -1 is 0xFFFF. The caret at 12 is in the third line, which starts at 9.
  EXPECT_EQ(SendMessage(m, EM_LINEINDEX, WPARAM(0xFFFF), 0), 9) << "-1 is the caret's line";
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, WPARAM(0xFFFF), 0), 2);

  // EM_GETLINE copies at most the size in the buffer's first word, with no zero after it.
  char buf[16];
  // Filled with x so that a byte the call did not write can be told from one it did: five letters
  // and then an x.
  std::memset(buf, 'x', sizeof buf);
  WORD size = 5;
  std::memcpy(buf, &size, sizeof size);
  EXPECT_EQ(SendMessage(m, EM_GETLINE, 2, LPARAM(buf)), 5);
  EXPECT_EQ(std::string(buf, 6), "thirdx");
  // The size has to be stored again, because the copied text has overwritten the first word.
  std::memcpy(buf, &size, sizeof size);
  EXPECT_EQ(SendMessage(m, EM_GETLINE, 1, LPARAM(buf)), 0);
  EXPECT_EQ(SendMessage(m, EM_GETLINE, 3, LPARAM(buf)), 0) << "no such line";
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(edit_, EM_LINELENGTH, 0, 0), 5);
}

TEST_F(EditTest, FieldsScrollSoThatTheCaretStaysInView) {
  // A click at the left edge finds the first character shown.
  auto firstShown = [](HWND h, int y) {
    // A press at x 3 puts the caret by the character shown there, and EM_GETSEL then tells its
    // offset. The release ends the press so that no drag goes on.
    SendMessage(h, WM_LBUTTONDOWN, 0, MAKELPARAM(3, y));
    SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(3, y));
    return LOWORD(LPARAM_LONG(SendMessage(h, EM_GETSEL, 0, 0)));
  };
  std::string longText;
  // 80 characters are more than fit into 200 pixels, so End has to scroll.
  for (int i = 0; i < 8; ++i) longText += "0123456789";
  SetWindowText(edit_, longText.c_str());
  TapKey(VK_END);
  Drain();
  EXPECT_GT(firstShown(edit_, 5), 20) << "the end of a long line scrolled into view";
  TapKey(VK_HOME);
  Drain();
  EXPECT_EQ(firstShown(edit_, 5), 0) << "and back to its start";

  HWND m = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 10, 40, 200, 40, parent_,
                        HMENU(21), 0, nullptr);
  // One letter and a break make three positions, so line n starts at 3n. The field is 40 pixels
  // high, too low to show the eight lines at once.
  SetWindowText(m, "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh");
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, firstShown(m, 2), 0), 0);
  // 0x7FFF lies past the end, so the caret goes to the end of the text and the field scrolls to
  // show it.
  SendMessage(m, EM_SETSEL, 0, MAKELPARAM(0x7FFF, 0x7FFF));
  WORD top = firstShown(m, 2);
  EXPECT_GT(SendMessage(m, EM_LINEFROMCHAR, top, 0), 3) << "the last line scrolled into view";
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, firstShown(m, 37), 0), 7) << "and stands at the bottom";
}

TEST_F(EditTest, UpAndDownMoveByLinesKeepingTheCaretsColumnAsFarAsTheLineAllows) {
  HWND m = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 40, 200, 40, parent_, HMENU(21), 0,
                        nullptr);
  // The lines start at 0, 8 and 18 and the text ends at 20. One repeated letter makes equal
  // columns equally wide, whatever the font. From 4, Down gives 8 + 4 = 12, and then 18 + 2 = 20,
  // since the last line has two letters.
  SetWindowText(m, "aaaaaa\r\naaaaaaaa\r\naa");
  SetFocus(m);
  auto sel = [m] {
    Drain();
    DWORD s = DWORD(SendMessage(m, EM_GETSEL, 0, 0));
    return std::pair{LOWORD(s), HIWORD(s)};
  };
  using Sel = std::pair<WORD, WORD>;
  SendMessage(m, EM_SETSEL, 0, MAKELPARAM(4, 4));
  TapKey(VK_DOWN);
  EXPECT_EQ(sel(), (Sel{12, 12})) << "same column on a longer line";
  TapKey(VK_DOWN);
  EXPECT_EQ(sel(), (Sel{20, 20})) << "the end of a shorter line";
  TapKey(VK_DOWN);
  EXPECT_EQ(sel(), (Sel{20, 20})) << "nothing below the last line";
  InputKey(VK_SHIFT, TRUE);
  TapKey(VK_UP);
  InputKey(VK_SHIFT, FALSE);
  // The short line held the caret at column 2, and Up keeps that and not the 4 it began with: 8 +
  // 2 = 10. The other end of the selection stays at 20.
  EXPECT_EQ(sel(), (Sel{10, 20})) << "Shift extends the selection";
  TapKey(VK_PRIOR);
  EXPECT_EQ(sel(), (Sel{2, 2})) << "a page up stops at the first line";

  SetWindowText(m, "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh");
  SendMessage(m, EM_SETSEL, 0, MAKELPARAM(0, 0));
  TapKey(VK_NEXT);
  LRESULT line = SendMessage(m, EM_LINEFROMCHAR, sel().second, 0);
  EXPECT_GT(line, 0);
  EXPECT_LT(line, 7) << "a page is the lines the field shows";
  TapKey(VK_PRIOR);
  EXPECT_EQ(sel(), (Sel{0, 0}));

  // The keys below go to the focused field, so the focus returns to edit_ first.
  SetFocus(edit_);
  SetWindowText(edit_, "single");
  SendMessage(edit_, EM_SETSEL, 0, MAKELPARAM(3, 3));
  TapKey(VK_UP);
  TapKey(VK_DOWN);
  Drain();
  EXPECT_EQ(SendMessage(edit_, EM_GETSEL, 0, 0), MAKELONG(3, 3)) << "a single line has no lines to move to";
}
