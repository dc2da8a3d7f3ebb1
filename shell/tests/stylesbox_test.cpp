// The styles box in the real program on the headless screen: its entries
// byte for byte, a style applied by a click in the list, by Enter (the
// arrow keys apply nothing) and by its function key, the selection's
// paragraphs restyled with undo, the box shown and hidden by Ctrl+X, and
// a picture of the frame with it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "program_fixture.h"
#include "shell/helplink.h"
#include "shell/panes.h"
#include "shell/statusline.h"
#include "shell/stylesbox.h"
#include "view/viewstate.h"
#include "vlmhelp/helpviewer.h"

namespace {

std::string PngPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

std::string NameOf(HLOCAL style) {
  if (!style) return "";
  const StyleRecord* s = Rec<StyleRecord>(style);
  return std::string(s->name, strnlen(s->name, sizeof s->name));
}

TEST(StylesBoxEntries, AreTheKeyTheMarkAndTheNameByteForByte) {
  struct Case {
    const char* name;
    BYTE key;
    bool mark;
    const char* entry;
  } cases[] = {{"Body Text", 2, false, "F2  Body Text    "},
               {"Heading", 12, false, "F12 Heading      "},
               {"Local", 0, true, "   \xB7Local        "}};
  for (const Case& c : cases) {
    char entry[32];
    FormatStylesBoxEntry(entry, sizeof entry, c.name, c.key, c.mark);
    EXPECT_STREQ(entry, c.entry);
    EXPECT_STREQ(GetEntryStyleName(entry), c.name);
    char label[32];
    FormatStyleLabel(label, sizeof label, c.name, c.mark);
    EXPECT_EQ(std::string(label), (c.mark ? std::string("\xB7") : std::string()) + c.name);
  }
}

class StylesBoxProgram : public Program {
 protected:
  // An untitled document of two paragraphs in Body Text, the caret in
  // the second, with Heading (F12) and Local beside it.
  void StartOn(const std::string& tail) {
    ASSERT_TRUE(Start(tail));
    Pump();
    SetFocus(Frame.Window);
    list = PaneWindow(kChildStylesList);
    ASSERT_TRUE(list);
    Type("first one\rsecond");
    for (auto [name, key] : {std::pair<const char*, BYTE>{"Local", 0}, {"Heading", 12}, {"Body Text", 2}}) {
      HLOCAL style = NewDefaultStyle();
      ASSERT_TRUE(style);
      std::memset(Rec<StyleRecord>(style)->name, 0, sizeof(StyleRecord::name));
      std::memcpy(Rec<StyleRecord>(style)->name, name, std::strlen(name));
      Rec<StyleRecord>(style)->functionKey = key;
      Rec<StyleRecord>(style)->flags = key ? kStyleFromSheet : 0;
      AddStyle(style);
    }
    for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) {
      ParagraphRecord* p = LockParagraph(h);
      p->style = WORD(FindStyle("Body Text"));
      p->flags &= BYTE(~kParaStyleAtom);
      UnlockParagraph(h, true);
    }
    FillStylesBox();
    UpdateWindow(Frame.Window);
    Pump();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[64] = "";
      SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // A click on the list's entry.
  void ClickEntry(int index) {
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    POINT p{r.left + 10, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    InputMouseMove(p.x, p.y);
    InputMouseButton(0, TRUE);
    Pump();
    InputMouseButton(0, FALSE);
    Pump();
  }
  static int StyleCount() {
    int n = 0;
    for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) ++n;
    return n;
  }
  // A style of the document other than the caret paragraph's, 0 if none.
  static HLOCAL OtherStyle() {
    HLOCAL caret = ParagraphStyle(Selection.CaretParagraph);
    for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next)
      if (h != caret) return h;
    return 0;
  }
  HWND list = 0;
};

TEST_F(StylesBoxProgram, ListsTheDocumentsStylesAndAClickAppliesOneWithUndo) {
  StartOn("");
  // DefOptions 79 shows the box.
  EXPECT_TRUE(IsWindowVisible(PaneWindow(kChildStylesBox)));
  std::vector<std::string> entries = Entries();
  ASSERT_EQ(int(entries.size()), StyleCount());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], "F2  Body Text    ");
  EXPECT_EQ(entries[1], "F12 Heading      ");
  EXPECT_EQ(entries[2], "   \xB7Local        ");
  // The default style shown and selected; the caption the template's name.
  EXPECT_EQ(NameOf(Selection.ShownStyle), "Body Text");
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  SaveWindowPng(Frame.Window, PngPath("frame_styles_box").c_str());

  HLOCAL other = FindStyle("Local");
  ASSERT_TRUE(other);
  int index = FindStylesBoxEntry(NameOf(other).c_str());
  ASSERT_NE(index, int(SendMessage(list, LB_GETCURSEL, 0, 0)));
  RecordHandle caret = Selection.CaretParagraph;
  ASSERT_NE(caret, kNoRecord);
  MarkDocumentSaved();
  ClickEntry(index);
  EXPECT_EQ(ParagraphStyle(caret), other);
  EXPECT_EQ(Selection.ShownStyle, other);
  EXPECT_EQ(DocumentText.DocumentModified, 1);
  EXPECT_NE(Undo.UndoLevels[Undo.UndoCurrentLevel], kNoRecord);
  // The focus back in the text; the style-name pane shows the style.
  EXPECT_EQ(GetFocus(), Frame.Window);
  UpdateWindow(Frame.Window);
  Pump();
  EXPECT_EQ(StatusPanes.PaintedStyle, other);
}

TEST_F(StylesBoxProgram, ArrowKeysInTheListApplyNothingAndEnterAppliesTheEntry) {
  StartOn("");
  RecordHandle caret = Selection.CaretParagraph;
  HLOCAL before = ParagraphStyle(caret);
  // Ctrl+Y: the focus in the list.
  CtrlKey('Y');
  Pump();
  ASSERT_EQ(GetFocus(), list);
  // Down through the list to an entry of another style: nothing applied
  // on the way.
  int count = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  SendMessage(list, LB_SETCURSEL, 0, 0);
  for (int i = 0; i < count && GetSelectedStylesBoxStyle() == before; ++i) {
    Tap(VK_DOWN);
    Pump();
    EXPECT_EQ(ParagraphStyle(caret), before);
  }
  ASSERT_NE(GetSelectedStylesBoxStyle(), before);
  Tap(VK_RETURN);
  Pump();
  EXPECT_EQ(ParagraphStyle(caret), GetSelectedStylesBoxStyle());
  EXPECT_NE(ParagraphStyle(caret), before);
}

TEST_F(StylesBoxProgram, AStylesFunctionKeyAppliesItAndTheSameStyleRecordsNothing) {
  StartOn("");
  RecordHandle caret = Selection.CaretParagraph;
  HLOCAL other = OtherStyle();
  ASSERT_TRUE(other);
  // Only the style keyed 5 answers F5.
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) Rec<StyleRecord>(h)->functionKey = 0;
  Rec<StyleRecord>(other)->functionKey = 5;
  Tap(VK_F4);
  Pump();
  EXPECT_NE(ParagraphStyle(caret), other);
  Tap(VK_F5);
  Pump();
  EXPECT_EQ(ParagraphStyle(caret), other);
  // Again: no change, no undo, the document as it was.
  MarkDocumentSaved();
  RecordHandle level = Undo.UndoLevels[Undo.UndoCurrentLevel];
  Tap(VK_F5);
  Pump();
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  EXPECT_EQ(Undo.UndoLevels[Undo.UndoCurrentLevel], level);
}

TEST_F(StylesBoxProgram, ASelectionEndingAtTheNextParagraphsStartRestylesTheFirstOnly) {
  StartOn("");
  Type("\rthird");
  RecordHandle p1 = DocumentText.MainTextHead, p2 = NextParagraph(p1), p3 = NextParagraph(p2);
  ASSERT_NE(p3, kNoRecord);
  HLOCAL local = FindStyle("Local");
  ASSERT_TRUE(local);
  HLOCAL body = ParagraphStyle(p1);
  SetSelection({p1, 5}, {p2, 0}, Selection.SelectionMovingEnd);
  ApplyStyleToParagraphs(local);
  EXPECT_EQ(ParagraphStyle(p1), local);
  EXPECT_EQ(ParagraphStyle(p2), body);
  // Into the third: the three.
  SetSelection({p1, 0}, {p3, 2}, Selection.SelectionMovingEnd);
  ApplyStyleToParagraphs(local);
  EXPECT_EQ(ParagraphStyle(p2), local);
  EXPECT_EQ(ParagraphStyle(p3), local);
}

TEST_F(StylesBoxProgram, CtrlXHidesAndShowsTheBoxAndATallBoxShowsItsFirstEntry) {
  StartOn("");
  HWND box = PaneWindow(kChildStylesBox);
  ASSERT_TRUE(IsWindowVisible(box));
  CtrlKey('X');
  Pump();
  EXPECT_FALSE(IsWindowVisible(box));
  EXPECT_FALSE(StylesBox.Shown);
  CtrlKey('X');
  Pump();
  EXPECT_TRUE(IsWindowVisible(box));
  // A double-click on the style-name pane hides it, another shows it.
  for (bool shown : {false, true}) {
    POINT at{PaneLayout.StyleName.x + 5, PaneLayout.StyleName.y + 3};
    ClientToScreen(Frame.Window, &at);
    InputMouseMove(at.x, at.y);
    for (int i = 0; i < 2; ++i) {
      InputMouseButton(0, TRUE);
      InputMouseButton(0, FALSE);
    }
    Pump();
    EXPECT_EQ(IsWindowVisible(box), shown);
  }
  // Taller than its entries: the list from its first.
  SendMessage(list, LB_SETTOPINDEX, WPARAM(SendMessage(list, LB_GETCOUNT, 0, 0) - 1), 0);
  RECT r;
  GetWindowRect(box, &r);
  SetWindowPos(box, 0, 0, 0, r.right - r.left, 400, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  // Cut to whole lines, and kept so when the frame lays out its panes.
  GetWindowRect(box, &r);
  EXPECT_EQ(r.bottom - r.top, PaneLayout.StylesH);
  EXPECT_LE(PaneLayout.StylesH, 400);
  HDC dc = GetDC(Frame.Window);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  ReleaseDC(Frame.Window, dc);
  EXPECT_EQ(PaneLayout.StylesH % tm.tmHeight, 0);
  LayoutPanes();
  RECT after;
  GetWindowRect(box, &after);
  EXPECT_EQ(after.bottom - after.top, r.bottom - r.top);
  EXPECT_EQ(after.right - after.left, r.right - r.left);
}

TEST_F(StylesBoxProgram, ADoubleClickOnAnEntryAsksForModifyStyles) {
  StartOn("");
  Frame.LastCommand = 0;
  int index = FindStylesBoxEntry("Heading");
  ClickEntry(index);
  ClickEntry(index);
  // Posted to the frame window, which ends it as its row stands.
  Pump();
  EXPECT_EQ(Frame.LastCommand, kCmdModifyStyles);
  EXPECT_EQ(NameOf(ParagraphStyle(Selection.CaretParagraph)), "Heading");
  EXPECT_EQ(Frame.CommandDepth, 0);
}

TEST_F(StylesBoxProgram, InHelpModeAClickOnAnEntryAsksForTheBoxsHelpAndAppliesNothing) {
  StartOn("");
  ResetHelpLink();
  HLOCAL before = ParagraphStyle(Selection.CaretParagraph);
  InputKey(VK_SHIFT, TRUE);
  Tap(VK_F1);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  ASSERT_TRUE(::Shown.ViewMode & kViewModeHelp);
  int index = FindStylesBoxEntry("Local");
  ASSERT_NE(index, int(SendMessage(list, LB_GETCURSEL, 0, 0)));
  HelpViewer.Context = 0;
  int requests = HelpViewer.Requests;
  ClickEntry(index);
  EXPECT_EQ(HelpViewer.Requests, requests + 1);
  EXPECT_EQ(HelpViewer.Context, 4);
  EXPECT_EQ(ParagraphStyle(Selection.CaretParagraph), before);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), FindStylesBoxEntry(NameOf(before).c_str()));
  EXPECT_FALSE(::Shown.ViewMode & kViewModeHelp);
}

}  // namespace
