// The draft view in the real program on the headless screen: every sample
// document switched to draft shows rows that match its text at the
// window's width and at very narrow and very wide ones; keys typed and
// moved by there edit the document, and switching back and forth keeps
// the caret and the selection.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../view/tests/draft_rows_check.h"
#include "engine/documenttext.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "view/lookups.h"
#include "platform/display.h"
#include "platform/strings.h"
#include "program_fixture.h"
#include "shell/draftopts.h"
#include "typed_document.h"
#include "shell/document.h"
#include "shell/panes.h"
#include "view/draft.h"
#include "view/viewcmds.h"
#include "view/viewstate.h"

namespace {

class DraftProgram : public Program {
 protected:
  void ToDraft() {
    SendMessage(Frame.Window, WM_COMMAND, kCmdDraftMode, 0);
    Pump();
  }
  void ToLayout() {
    SendMessage(Frame.Window, WM_COMMAND, kCmdLayoutMode, 0);
    Pump();
  }
  void Key(BYTE vk) {
    Tap(vk);
    Pump();
  }
  static std::string Png(const std::string& name) {
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
  }
};

TEST_F(DraftProgram, EverySampleShowsRowsThatMatchItsText) {
  for (const char* name : {"full.vlm", "links.vlm", "old3.vlm"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Start(Sample(name)));
    EXPECT_FALSE(Pump());
    ToDraft();
    ASSERT_TRUE(DraftViewShown());
    ASSERT_TRUE(Draft.Window);
    EXPECT_TRUE(IsWindowVisible(Draft.Window));
    EXPECT_FALSE(IsWindowVisible(View.LayoutWindow));
    ASSERT_TRUE(DraftTableReady());
    EXPECT_GE(FirstDraftTextSlot(), 0);
    SaveWindowPng(Frame.Window, Png(std::string("draft_sample_") + name).c_str());
    int shown = Draft.CharsPerRow;
    for (WORD options : {0, 0x08, 0x18, 0x20}) {
      WORD saved = ::Shown.DisplayOptions;
      SetDisplayOptions(WORD((saved & ~0x38) | options));
      Draft.FirstLineIndent = (options & 0x10) ? kDraftIndentColumns : 0;
      for (int width : {shown, 1, 2, 3, 6, 5000}) {
        Draft.CharsPerRow = width;
        EXPECT_GT(draftcheck::CheckStreamRows(std::string(name) + " width " + std::to_string(width)), 0);
      }
      Draft.CharsPerRow = shown;
      SetDisplayOptions(saved);
    }
    // The table the program laid out is the one a fresh layout gives.
    DraftLineRow* rows = DraftRows();
    std::vector<DraftLineRow> before(rows, rows + Draft.RowCount);
    LayoutDraftRows(rows[0].paragraph, rows[0].offset, false, 0, Draft.RowCount, false);
    for (int i = 0; i < Draft.RowCount; ++i) {
      EXPECT_EQ(before[i].paragraph, rows[i].paragraph) << i;
      EXPECT_EQ(before[i].offset, rows[i].offset) << i;
      EXPECT_EQ(before[i].length, rows[i].length) << i;
    }
    ToLayout();
    EXPECT_TRUE(LayoutViewShown());
    EndProgram();
  }
}

TEST_F(DraftProgram, TypingAndMovingInDraftThenBackToLayout) {
  ASSERT_TRUE(Start(""));
  EXPECT_FALSE(Pump());
  SetFocus(Frame.Window);
  Type("first words");
  ToDraft();
  ASSERT_TRUE(DraftTableReady());
  // The caret came across: it stands after what was typed.
  EXPECT_EQ(Selection.CaretOffset, 11);
  Type(" and more\rsecond paragraph typed in draft");
  RecordHandle first = DocumentText.MainTextHead;
  RecordHandle second = NextParagraph(first);
  ASSERT_NE(second, kNoRecord);
  EXPECT_EQ(TextOf(first), "first words and more");
  EXPECT_EQ(TextOf(second), "second paragraph typed in draft");
  EXPECT_EQ(FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset), Draft.CaretRow);
  // Moving: Home, Right twice, Up; then a typed letter lands there.
  Key(VK_HOME);
  EXPECT_EQ(Selection.CaretOffset, 0);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_UP);
  EXPECT_EQ(Selection.CaretParagraph, first);
  EXPECT_EQ(Selection.CaretOffset, 2);
  Type("x");
  EXPECT_EQ(TextOf(first), "fixrst words and more");
  // Ctrl+Down to the paragraph's end, then to the next one's; Backspace
  // at its start joins the two.
  InputKey(VK_CONTROL, TRUE);
  Key(VK_DOWN);
  EXPECT_EQ(Selection.CaretParagraph, first);
  EXPECT_EQ(Selection.CaretOffset, ParagraphLength(first) - 1);
  Key(VK_DOWN);
  InputKey(VK_CONTROL, FALSE);
  Pump();
  Key(VK_HOME);
  EXPECT_EQ(Selection.CaretParagraph, second);
  Type("\b");
  EXPECT_EQ(NextParagraph(first), kNoRecord);
  EXPECT_EQ(TextOf(first), "fixrst words and moresecond paragraph typed in draft");
  // A selection made in draft is there in layout, and back again.
  InputKey(VK_SHIFT, TRUE);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  TextPosition start = Selection.SelectionStart, end = Selection.SelectionEnd;
  EXPECT_EQ(end.offset - start.offset, 3);
  SaveWindowPng(Frame.Window, Png("draft_program_typed").c_str());
  ToLayout();
  ASSERT_TRUE(LayoutViewShown());
  EXPECT_FALSE(IsWindowVisible(Draft.Window));
  EXPECT_EQ(Selection.SelectionStart.offset, start.offset);
  EXPECT_EQ(Selection.SelectionEnd.offset, end.offset);
  EXPECT_EQ(Selection.CaretParagraph, first);
  ToDraft();
  EXPECT_EQ(Selection.SelectionStart.offset, start.offset);
  EXPECT_EQ(Selection.SelectionEnd.offset, end.offset);
  EXPECT_GE(FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset), 0);
  // Ctrl+M from the accelerator toggles back.
  SendMessage(Frame.Window, WM_COMMAND, kCmdDraftMode, MAKELONG(0, 1));
  Pump();
  EXPECT_TRUE(LayoutViewShown());
  MarkDocumentSaved();
}

// Pages composed in layout, text changed and paragraphs removed in draft:
// back in layout no page entry names a paragraph the draft view took
// away, the pages before the change are kept, and the caret's page shows.
TEST_F(DraftProgram, PageTableAfterDraftEdits) {
  ASSERT_TRUE(Start(""));
  EXPECT_FALSE(Pump());
  SetFocus(Frame.Window);
  for (int p = 0; p < 120; ++p) {
    for (char c : std::string("paragraph of a few words to fill the pages ")) HandleTypedChar(BYTE(c), 1);
    HandleTypedChar(13, 1);
    FlushTypingQueue();
  }
  Pump();
  // Every page composed.
  InputKey(VK_CONTROL, TRUE);
  Key(VK_END);
  InputKey(VK_CONTROL, FALSE);
  Pump();
  WORD pages = Pagination.PageTableCount;
  ASSERT_GE(pages, 3);
  auto entriesInChain = [] {
    for (WORD i = 0; i < Pagination.PageTableCount; ++i) {
      bool found = false;
      for (RecordHandle q = DocumentText.MainTextHead; q != kNoRecord && !found; q = NextParagraph(q))
        found = q == PageEntry(i)->mainParagraph;
      if (!found) return false;
    }
    return true;
  };
  // A letter typed near the end: the pages before it are kept.
  ToDraft();
  Key(VK_UP);
  Type("x");
  ToLayout();
  EXPECT_TRUE(entriesInChain());
  EXPECT_GE(Pagination.PageTableCount, pages - 1);
  // Paragraphs removed near the start.
  ToDraft();
  InputKey(VK_CONTROL, TRUE);
  Key(VK_HOME);
  InputKey(VK_CONTROL, FALSE);
  Key(VK_DOWN);
  InputKey(VK_SHIFT, TRUE);
  for (int i = 0; i < 80; ++i) Key(VK_DOWN);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  Key(VK_DELETE);
  ToLayout();
  EXPECT_TRUE(entriesInChain());
  EXPECT_EQ(Caret.page, ::Shown.ShownPage);
  MarkDocumentSaved();
}

// Another document opened while draft shows: its rows, none of the old.
TEST_F(DraftProgram, OpeningAnotherDocumentInDraft) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  EXPECT_FALSE(Pump());
  ToDraft();
  ASSERT_TRUE(DraftTableReady());
  Key(VK_DOWN);
  Key(VK_DOWN);
  lstrcpyn(DocumentLife.FileNameBuffer, Sample("links.vlm").c_str(), sizeof DocumentLife.FileNameBuffer);
  ASSERT_EQ(CloseDocument(false), 1);
  OpenDocument(false, false, false, "");
  Pump();
  ASSERT_TRUE(DraftViewShown());
  DraftLineRow* rows = DraftRows();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows[0].paragraph, DocumentText.MainTextHead);
  EXPECT_EQ(rows[0].offset, 0);
  for (int i = 0; i < Draft.RowCount && (rows[i].flags & kRowValid); ++i) {
    bool inChain = false;
    for (RecordHandle q = DocumentText.MainTextHead; q != kNoRecord && !inChain; q = NextParagraph(q))
      inChain = q == rows[i].paragraph;
    EXPECT_TRUE(inChain) << i;
  }
  EXPECT_GE(FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset), 0);
  EXPECT_GT(draftcheck::CheckStreamRows("links.vlm"), 0);
  SaveWindowPng(Frame.Window, Png("draft_opened").c_str());
}

// Random typing, Backspace, Enter and character moves in the program,
// the view switched between layout and draft at random steps, against a
// plain model of the text and the caret.
TEST_F(DraftProgram, RandomEditingWhileSwitchingViews) {
  ASSERT_TRUE(Start(""));
  EXPECT_FALSE(Pump());
  SetFocus(Frame.Window);
  std::vector<std::string> model{""};
  int p = 0, o = 0;
  unsigned seed = unsigned(std::getenv("DRAFT_SEED") ? std::atoi(std::getenv("DRAFT_SEED")) : 7);
  std::string previous;
  TextPosition layoutAnchor{kNoRecord, 0};
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  int steps = std::getenv("DRAFT_STEPS") ? std::atoi(std::getenv("DRAFT_STEPS")) : 600;
  for (int step = 0; step < steps; ++step) {
    unsigned choice = next() % 20;
    std::string what;
    bool boundary = false;
    if (choice < 9) {
      char c = next() % 5 == 0 ? ' ' : char('a' + next() % 26);
      what = std::string("type ") + c;
      Tap(c == ' ' ? VK_SPACE : BYTE(c - 'a' + 'A'));
      model[std::size_t(p)].insert(std::size_t(o++), 1, c);
    } else if (choice == 9) {
      what = "enter";
      Tap(VK_RETURN);
      model.insert(model.begin() + p + 1, model[std::size_t(p)].substr(std::size_t(o)));
      model[std::size_t(p)].erase(std::size_t(o));
      ++p;
      o = 0;
    } else if (choice == 10) {
      what = "backspace";
      Tap(VK_BACK);
      if (o > 0) {
        model[std::size_t(p)].erase(std::size_t(--o), 1);
      } else if (p > 0) {
        o = int(model[std::size_t(p - 1)].size());
        model[std::size_t(p - 1)] += model[std::size_t(p)];
        model.erase(model.begin() + p--);
      }
    } else if (choice < 13) {
      what = "left";
      boundary = o == 0;
      Tap(VK_LEFT);
      if (o > 0)
        --o;
      else if (p > 0)
        o = int(model[std::size_t(--p)].size());
    } else if (choice < 15) {
      what = "right";
      boundary = o == int(model[std::size_t(p)].size());
      Tap(VK_RIGHT);
      if (o < int(model[std::size_t(p)].size()))
        ++o;
      else if (p + 1 < int(model.size()))
        ++p, o = 0;
    } else if (choice == 15) {
      what = DraftViewShown() ? "to layout" : "to draft";
      SendMessage(Frame.Window, WM_COMMAND, DraftViewShown() ? kCmdLayoutMode : kCmdDraftMode, 0);
    } else {
      continue;
    }
    Pump();
    if ((what == "left" || what == "right") && boundary && !DraftViewShown()) {
      // The layout view's moves between paragraphs (across its pages) are
      // its own: the model follows them there.
      int index = 0;
      for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h), ++index)
        if (h == Selection.CaretParagraph) p = index;
      o = Selection.CaretOffset;
    }
    std::string where = "step " + std::to_string(step) + " " + what + (DraftViewShown() ? " in draft" : " in layout");
    // A new document has no paragraph until something is typed.
    if (DocumentText.MainTextHead == kNoRecord && model.size() == 1 && model[0].empty()) continue;
    int index = 0, caretIndex = -1;
    for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h), ++index) {
      ASSERT_LT(index, int(model.size())) << where;
      ASSERT_EQ(TextOf(h), model[std::size_t(index)]) << where << ": paragraph " << index;
      if (h == Selection.CaretParagraph) caretIndex = index;
    }
    ASSERT_EQ(index, int(model.size())) << where;
    ASSERT_EQ(caretIndex, p) << where << " previous " << previous << " offset " << Selection.CaretOffset << " model " << model[std::size_t(p)] << "/" << model[std::size_t(caretIndex)];
    ASSERT_EQ(Selection.CaretOffset, o) << where << " in \"" << model[std::size_t(p)] << "\" of " << model.size() << " previous " << previous;
    previous = where;
    if (DraftViewShown()) {
      ASSERT_TRUE(DraftTableReady()) << where;
      // Entering draft shows the layout view's anchor: the caret when the
      // window showed it, else the text at the window's centre.
      bool entered = choice == 15;
      TextPosition shown = entered ? layoutAnchor : TextPosition{Selection.CaretParagraph, Selection.CaretOffset};
      if (shown.paragraph == kNoRecord) shown = {Selection.CaretParagraph, Selection.CaretOffset};
      ASSERT_GE(FindDraftLine(shown.paragraph, shown.offset), 0) << where;
      if (entered && FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset) < 0) {
        // Typing there brings the caret's row in.
        Tap(VK_SPACE);
        Tap(VK_BACK);
        Pump();
        ASSERT_GE(FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset), 0) << where << ": typed";
      }
    } else {
      GetViewAnchor(&layoutAnchor.paragraph, &layoutAnchor.offset);
    }
  }
  MarkDocumentSaved();
}

// Entering draft stops the layout view's reflow timer and leaving starts
// it again (a dialog in draft leaves it stopped); the draft caret goes
// with the frame's focus and comes back on the caret's row.
TEST_F(DraftProgram, SwitchingStopsTheReflowTimerAndTheCaretFollowsTheFocus) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  EXPECT_FALSE(Pump());
  SetFocus(Frame.Window);
  EXPECT_TRUE(Frame.ReflowTimerRunning);
  ToDraft();
  ASSERT_TRUE(DraftTableReady());
  EXPECT_FALSE(Frame.ReflowTimerRunning);
  // Right after opening, Down starts from the first caret stop.
  Key(VK_DOWN);
  EXPECT_NE(Selection.CaretParagraph, kNoRecord);
  Key(VK_END);
  ASSERT_TRUE(Draft.CaretState & 0x01);
  HWND other = CreateWindow("button", "elsewhere", WS_POPUP | WS_VISIBLE, 0, 0, 80, 20, 0, 0, 0, nullptr);
  SetFocus(other);
  Pump();
  EXPECT_EQ(Draft.CaretState, 0);
  POINT at{};
  EXPECT_FALSE(GetCaretPos(&at));
  Draft.CaretX = Draft.CaretY = -1;
  SetFocus(Frame.Window);
  Pump();
  EXPECT_TRUE(Draft.CaretState & 0x01);
  ASSERT_TRUE(GetCaretPos(&at));
  int row = FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset);
  ASSERT_GE(row, 0);
  EXPECT_EQ(at.y, DraftRows()[row].y);
  EXPECT_EQ(at.x, Draft.CaretX);
  EXPECT_GT(at.x, Draft.LeftMargin);
  DestroyWindow(other);
  dialogSteps.push_back([](HWND d) { SendMessage(d, WM_COMMAND, IDCANCEL, 0); });
  SendMessage(Frame.Window, WM_COMMAND, kCmdDraftOptions, 0);
  Pump();
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_FALSE(Frame.ReflowTimerRunning);
  ToLayout();
  EXPECT_TRUE(Frame.ReflowTimerRunning);
}

// A document opened in draft is read paragraph by paragraph after the
// first rows show: when the reading ends the scroll bar's range is the
// whole text's.
TEST_F(DraftProgram, TheScrollBarTakesTheWholeLengthWhenLoadingEnds) {
  ASSERT_TRUE(Start(""));
  EXPECT_FALSE(Pump());
  std::string text;
  std::vector<WORD> starts;
  for (int i = 0; i < 80; ++i) {
    if (i) starts.push_back(WORD(text.size()));
    text += "Paragraph " + std::to_string(i) + " of a document long enough to load in steps.";
  }
  TypeAtStart(text);
  for (auto at = starts.rbegin(); at != starts.rend(); ++at)
    ASSERT_NE(SplitParagraph(DocumentText.MainTextHead, *at, false, false), kNoRecord);
  std::filesystem::create_directories(dir / "root" / "DOCS");
  ASSERT_EQ(SaveUnder("C:\\DOCS\\LONG.VLM"), 1);
  Pump();
  ToDraft();
  ASSERT_TRUE(DraftTableReady());
  lstrcpyn(DocumentLife.FileNameBuffer, "C:\\DOCS\\LONG.VLM", sizeof DocumentLife.FileNameBuffer);
  ASSERT_EQ(CloseDocument(false), 1);
  OpenDocument(false, false, false, "");
  Pump();
  ASSERT_FALSE(Residency.BodyLoading);
  DWORD total = DocumentText.DocumentLength;
  EXPECT_EQ(total, ChainLength(DocumentText.MainTextHead));
  EXPECT_GT(total, DWORD(text.size()));
  int low = -1, high = -1;
  GetScrollRange(View.VerticalScrollBar, SB_CTL, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, int(total / (total / 0x7FFF + 1)));
  MarkDocumentSaved();
}

// Ctrl+right button moves the selection to the point, Shift+Ctrl copies
// it; a point inside the selection moves nothing and puts the caret
// there; Undo takes a move back in one step.
TEST_F(DraftProgram, CtrlRightButtonMovesOrCopiesTheSelection) {
  ASSERT_TRUE(Start(""));
  EXPECT_FALSE(Pump());
  SetFocus(Frame.Window);
  ToDraft();
  ASSERT_TRUE(DraftTableReady());
  // The selection from a column of a row to another, by Shift+Right.
  auto select = [&](int row, int from, int count) {
    CtrlKey(VK_HOME);
    Pump();
    for (int i = 0; i < row; ++i) Key(VK_DOWN);
    Key(VK_HOME);
    for (int i = 0; i < from; ++i) Key(VK_RIGHT);
    InputKey(VK_SHIFT, TRUE);
    for (int i = 0; i < count; ++i) Key(VK_RIGHT);
    InputKey(VK_SHIFT, FALSE);
    Pump();
  };
  auto drop = [&](int slot, int column, bool copy) {
    const DraftLineRow& r = DraftRows()[slot];
    POINT at{DraftColumnX(r, column) + 1, r.y + Draft.TextHeight / 2};
    ClientToScreen(Draft.Window, &at);
    InputMouseMove(at.x, at.y);
    InputKey(VK_CONTROL, TRUE);
    if (copy) InputKey(VK_SHIFT, TRUE);
    InputMouseButton(1, TRUE);
    InputMouseButton(1, FALSE);
    if (copy) InputKey(VK_SHIFT, FALSE);
    InputKey(VK_CONTROL, FALSE);
    Pump();
  };
  auto texts = [] {
    std::vector<std::string> out;
    for (RecordHandle q = DocumentText.MainTextHead; q != kNoRecord; q = NextParagraph(q)) out.push_back(TextOf(q));
    return out;
  };
  using Texts = std::vector<std::string>;
  Type("one two three");
  select(0, 0, 4);
  drop(0, 13, false);
  EXPECT_EQ(texts(), Texts({"two threeone "}));
  EXPECT_TRUE(Selection.SelectionStart.paragraph == Selection.SelectionEnd.paragraph &&
              Selection.SelectionStart.offset == Selection.SelectionEnd.offset);
  EXPECT_GE(FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset), 0);
  SendMessage(Frame.Window, WM_COMMAND, kCmdUndo, 0);
  Pump();
  EXPECT_EQ(texts(), Texts({"one two three"}));
  // Before the selection.
  select(0, 8, 5);
  drop(0, 0, false);
  EXPECT_EQ(texts(), Texts({"threeone two "}));
  // Inside it: nothing moves, the caret goes to the point.
  select(0, 0, 8);
  drop(0, 4, false);
  EXPECT_EQ(texts(), Texts({"threeone two "}));
  EXPECT_EQ(Selection.CaretOffset, 4);
  EXPECT_TRUE(Selection.SelectionStart.offset == Selection.SelectionEnd.offset);
  // A copy.
  select(0, 5, 3);
  drop(0, 13, true);
  EXPECT_EQ(texts(), Texts({"threeone two one"}));
  // Across a paragraph's end: the end of one paragraph and the start of
  // the next, moved to the end of the text.
  Key(VK_END);
  Type("\rsecond line");
  select(0, 9, 15);
  ASSERT_EQ(Selection.SelectionEnd.offset, 7);
  drop(1, 11, false);
  EXPECT_EQ(texts(), Texts({"threeone linetwo one", "second "}));
  EXPECT_GT(draftcheck::CheckStreamRows("after the drops"), 0);
  MarkDocumentSaved();
}

}  // namespace
