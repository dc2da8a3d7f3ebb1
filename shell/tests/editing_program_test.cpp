// A randomized editing session in the real program on the headless
// screen, driven by keys and the mouse: typing, Backspace, Delete, Enter,
// overtype, selections by drag, Shift+click, double-click and Shift+keys
// cut by Delete, word and sentence moves, undo and redo by Alt+Backspace.
// After every step the text equals a plain model of the same edits and the
// shown page equals a fresh composition; after every round the edits are
// undone and the document saves to the bytes it was saved with before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/documenttext.h"
#include "engine/linefmt.h"
#include "engine/linerec_frames.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reflow.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "platform/display.h"
#include "record_states.h"
#include "shell/statusline.h"
#include "shell/stylesbox.h"
#include "platform/timever.h"
#include "platform/window.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/editroute.h"
#include "docfile/textimport.h"
#include "testsupport/document_text.h"
#include "testsupport/undo_model.h"
#include "view/caret.h"
#include "view/select.h"
#include "view/input.h"
#include "view/mapping.h"
#include "view/viewstate.h"

namespace {

using Doc = testsupport::EditedText;

using testsupport::UndoModel;

struct PlacedLine {
  int paragraph, start, length, top, height;
  bool operator==(const PlacedLine&) const = default;
};
void PrintTo(const PlacedLine& l, std::ostream* os) {
  *os << "{" << l.paragraph << ":" << l.start << "+" << l.length << " @" << l.top << "}";
}

// The text as one string, paragraphs ending in '\n', for range cuts.
std::string Flat(const Doc& d) {
  std::string s;
  for (const std::string& p : d) s += p + '\n';
  return s;
}
Doc Unflat(const std::string& s) {
  Doc d;
  std::string p;
  for (char c : s)
    if (c == '\n') {
      d.push_back(p);
      p.clear();
    } else {
      p += c;
    }
  return d;
}
size_t FlatOffset(const Doc& d, int paragraph, int offset) {
  size_t at = 0;
  for (int i = 0; i < paragraph; ++i) at += d[size_t(i)].size() + 1;
  return at + size_t(offset);
}

class EditingProgram : public Program {
 protected:
  void TearDown() override {
    ReleaseTickCountForTesting();
    ForceOvertypeMode(false);
    Program::TearDown();
  }
  std::string Host(const std::string& file) { return (dir / "root" / "DOCS" / file).string(); }
  // The file with the times of its creation and last save taken out (the
  // description's numbers of ten digits).
  static std::string WithoutSaveTimes(std::string bytes) {
    size_t desc = bytes.find("[desc]\r\n"), end = bytes.find("\r\n[", desc + 1);
    if (desc == std::string::npos || end == std::string::npos) return bytes;
    std::string out;
    for (size_t i = desc; i < end;) {
      size_t eol = bytes.find("\r\n", i);
      std::string line = bytes.substr(i, eol - i);
      bool time = line.size() == 11 && line[0] == '\t' && line.find_first_not_of("0123456789", 1) == std::string::npos;
      out += time ? std::string("\tT") : line;
      out += "\r\n";
      i = eol + 2;
    }
    return bytes.substr(0, desc) + out + bytes.substr(end + 2);
  }
  std::string Read(const std::string& file) { return testsupport::ReadHostFile(Host(file)); }
  std::pair<int, int> At(TextPosition p) { return {MainTextIndexOf(p.paragraph), p.offset}; }
  void Settle() {
    Pump();
    // Two ticks of the view's timer settle an echo; the steps they post
    // run in the queue.
    for (int t = 0; t < 2; ++t) SendMessage(View.LayoutWindow, WM_TIMER, kTypingPauseTimer, 0);
    Pump();
  }
  void Key(BYTE vk, bool down) {
    InputKey(vk, down);
    Pump();
  }
  void Press(BYTE vk) {
    Key(vk, true);
    Key(vk, false);
  }
  void WithKey(BYTE modifier, BYTE vk) {
    Key(modifier, true);
    Press(vk);
    Key(modifier, false);
  }
  void Later() {
    pointerTick += 5000;
    FixTickCountForTesting(pointerTick);
  }
  // The client point of a caret stop of the n-th line of the shown page.
  bool PointOfLine(int n, double within, POINT* out) {
    HLOCAL rect = 0;
    RecordHandle h = FirstPlacedLine(&rect);
    for (int i = 0; i < n && h != kNoRecord; ++i) h = NextLineAcrossFrames(h, &rect);
    if (h == kNoRecord || !rect) return false;
    const LineRecord* line = LockLine(h);
    WORD offset = WORD(line->start + WORD(double(line->length) * within));
    POINT p = PageToClient(TfpOf(rect)->left + OffsetXInLine(line, offset), line->top + line->height / 2);
    UnlockLine(h, false);
    RECT client{};
    GetClientRect(View.LayoutWindow, &client);
    if (p.x < 1 || p.y < 1 || p.x >= client.right - 1 || p.y >= client.bottom - 1) return false;
    *out = p;
    return true;
  }
  int ShownLineCount() {
    int n = 0;
    HLOCAL rect = 0;
    for (RecordHandle h = FirstPlacedLine(&rect); h != kNoRecord; h = NextLineAcrossFrames(h, &rect)) ++n;
    return n;
  }
  void MouseTo(POINT p) {
    ClientToScreen(View.LayoutWindow, &p);
    InputMouseMove(p.x, p.y);
    Pump();
  }
  void Click(POINT p) {
    Later();
    MouseTo(p);
    Button(true);
    Button(false);
  }
  std::vector<PlacedLine> ShownLines() {
    std::map<RecordHandle, int> index;
    int i = 0;
    for (RecordHandle h : MainTextChain()) index[h] = i++;
    std::vector<PlacedLine> out;
    HLOCAL rect = 0;
    for (RecordHandle h = FirstPlacedLine(&rect); h != kNoRecord; h = NextLineAcrossFrames(h, &rect)) {
      const LineRecord* line = LockLine(h);
      auto found = index.find(line->paragraph);
      out.push_back({found == index.end() ? -2 : found->second, line->start, line->length, line->top, line->height});
      UnlockLine(h, false);
    }
    return out;
  }
  // The shown page against composing it afresh from the first page.
  void ExpectFreshComposition(const std::string& step) {
    WORD page = ::Shown.ShownPage;
    ASSERT_NE(page, 0) << step;
    auto lines = ShownLines();
    FreeComposerState();
    ForceShownPage(0);
    ASSERT_GE(FormatToPage(page, false, true), 0) << step;
    ASSERT_EQ(::Shown.ShownPage, page) << step;
    EXPECT_EQ(lines, ShownLines()) << step << " on page " << page;
    LocateCaret();
    RecomputeCaretPosition();
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    Pump();
  }
};

// Opened and not yet clicked: Down goes from the first line to the next,
// not nowhere.
TEST_F(EditingProgram, DownRightAfterOpeningMovesToTheNextLine) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  Pump();
  SetFocus(Frame.Window);
  HLOCAL rect = 0;
  RecordHandle firstLine = FirstPlacedLine(&rect);
  ASSERT_NE(firstLine, kNoRecord);
  Press(VK_DOWN);
  Settle();
  EXPECT_EQ(Selection.CaretParagraph, DocumentText.MainTextHead);
  EXPECT_NE(Caret.line, kNoRecord);
  EXPECT_NE(Caret.line, firstLine) << "Down leaves the first line";
  RecordHandle second = Caret.line;
  Press(VK_DOWN);
  Settle();
  EXPECT_NE(Caret.line, second);
  EXPECT_NE(Selection.CaretParagraph, DocumentText.MainTextHead);
}

// Ctrl+right button moves the selection to the point and Shift+Ctrl
// copies it; a point inside the selection moves nothing and the selection
// stays; Undo takes a move back in one step. The page stays what a fresh
// composition makes of the text.
TEST_F(EditingProgram, CtrlRightButtonMovesOrCopiesTheSelection) {
  ASSERT_TRUE(Start(""));
  Pump();
  if (StylesBox.Shown) SendMessage(Frame.Window, WM_COMMAND, kCmdShowStylesBox, 0);
  SetFocus(Frame.Window);
  InputText("one two three");
  Settle();
  FinishPendingEdits();
  // From the line's start, count characters selected by Shift+Right.
  auto select = [&](int from, int count) {
    WithKey(VK_CONTROL, VK_HOME);
    for (int i = 0; i < from; ++i) Press(VK_RIGHT);
    Key(VK_SHIFT, true);
    for (int i = 0; i < count; ++i) Press(VK_RIGHT);
    Key(VK_SHIFT, false);
    Settle();
  };
  auto drop = [&](double within, bool copy) {
    POINT p{};
    ASSERT_TRUE(PointOfLine(0, within, &p));
    Later();
    MouseTo(p);
    Key(VK_CONTROL, true);
    if (copy) Key(VK_SHIFT, true);
    InputMouseButton(1, TRUE);
    InputMouseButton(1, FALSE);
    Pump();
    if (copy) Key(VK_SHIFT, false);
    Key(VK_CONTROL, false);
    Settle();
  };
  select(0, 4);
  drop(1.0, false);
  EXPECT_EQ(MainTextTexts(), Doc({"two threeone "}));
  EXPECT_TRUE(SelectionIsEmpty());
  ExpectFreshComposition("after the move");
  SendMessage(Frame.Window, WM_COMMAND, kCmdUndo, 0);
  Settle();
  EXPECT_EQ(MainTextTexts(), Doc({"one two three"}));
  ExpectFreshComposition("after the undo");
  // Inside the selection: nothing moves and the selection stays.
  select(0, 8);
  drop(0.2, false);
  EXPECT_EQ(MainTextTexts(), Doc({"one two three"}));
  EXPECT_FALSE(SelectionIsEmpty());
  // A copy to the line's start.
  select(8, 5);
  drop(0.0, true);
  EXPECT_EQ(MainTextTexts(), Doc({"threeone two three"}));
  ExpectFreshComposition("after the copy");
  MarkDocumentSaved();
}

TEST_F(EditingProgram, KeysAndTheMouseEditAsTheModelSaysAndUndoingAllSavesTheSameBytes) {
  ASSERT_TRUE(Start(""));
  Pump();
  // The styles box floats over the text: its caption would take a press
  // meant for a line under it (and a drag of it runs its own loop).
  if (StylesBox.Shown) SendMessage(Frame.Window, WM_COMMAND, kCmdShowStylesBox, 0);
  ASSERT_FALSE(StylesBox.Shown);
  SetFocus(Frame.Window);
  pointerTick = GetTickCount() + 10000;
  FixTickCountForTesting(pointerTick);
  SetUndoDepth(4);
  // A document of plain prose over two pages, saved as DOC.VLM.
  std::mt19937 rng(20261227);
  const char* words[] = {"alpha", "be", "gamma.", "delta,", "e", "zeta", "etaeta", "theta!", "io", "kappa"};
  std::string text;
  for (int p = 0; p < 22; ++p) {
    if (p) text += '\n';
    for (int w = 3 + int(rng() % 40); w > 0; --w) text += std::string(words[rng() % 10]) + (w > 1 ? " " : "");
  }
  Doc model = Unflat(text + '\n');
  InputText("x");
  Pump();
  FinishPendingEdits();
  RecordHandle head = DocumentText.MainTextHead;
  ASSERT_NE(head, kNoRecord);
  DeleteText(head, 0, WORD(ParagraphLength(head) - 1), 0, false, false, false);
  InsertText(head, 0, reinterpret_cast<const BYTE*>(model[0].data()), WORD(model[0].size()), 0, false, false, false);
  RecordHandle tail = head;
  for (size_t i = 1; i < model.size(); ++i) {
    WORD end = WORD(ParagraphLength(tail) - 1);
    InsertText(tail, end, reinterpret_cast<const BYTE*>(model[i].data()), WORD(model[i].size()), 0, false, false,
               false);
    SplitParagraph(tail, end, false, false);
    tail = NextParagraph(tail);
  }
  CountDocumentBytes(DocumentText.MainTextHead);
  ASSERT_EQ(MainTextTexts(), model);
  std::filesystem::create_directories(dir / "root" / "DOCS");
  ASSERT_GE(ShowCaretPage(1), 0);
  InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  Pump();
  // Ctrl+End composes every page: the file holds the whole page table.
  WithKey(VK_CONTROL, VK_END);
  Settle();
  PushArgString("C:\\DOCS\\DOC.VLM");
  PushArgInt(0);
  PushArgInt(std::int16_t(kTextPcSet));
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdSaveAs, 0, 1), 1);
  Pump();
  const std::string saved = WithoutSaveTimes(Read("DOC.VLM"));
  ASSERT_FALSE(saved.empty());
  DiscardUndo(true);
  WithKey(VK_CONTROL, VK_HOME);
  Settle();
  const Doc original = model;

  int steps = 0, undone = 0, rounds = 0, edits = 0;
  std::string trace;
  for (int round = 0; round < 20 && !HasFailure(); ++round) {
    UndoModel undo;
    int operations = 0;
    bool undoneInRound = false;
    for (int step = 0; step < 14 && !HasFailure(); ++step, ++steps) {
      Doc before = model;
      // The program starts a level where an operation begins (after a
      // move, a click, an undo): a key that edits without one joins it.
      const RecordHandle levelBefore = Undo.UndoLevels[0];
      auto [pi, off] = At({Selection.CaretParagraph, Selection.CaretOffset});
      ASSERT_GE(pi, 0);
      std::string what;
      bool operation = false;
      int choice = int(rng() % 100);
      // Four operations at most, and none after an undo (an edit then frees
      // the older levels): every round can be undone to its start.
      if ((operations >= 4 || undoneInRound) && choice < 60) choice = 60 + int(rng() % 25);
      if (choice < 16) {
        std::string typed;
        for (int n = 1 + int(rng() % 8); n > 0; --n) typed += "abcdefg hij"[rng() % 11];
        what = "type '" + typed + "'";
        InputText(typed.c_str());
        Settle();
        model[size_t(pi)].insert(size_t(off), typed);
        operation = true;
      } else if (choice < 24) {
        what = "backspace";
        Press(VK_BACK);
        Settle();
        if (off > 0) {
          model[size_t(pi)].erase(size_t(off - 1), 1);
          operation = true;
        } else if (pi > 0) {
          model[size_t(pi - 1)] += model[size_t(pi)];
          model.erase(model.begin() + pi);
          operation = true;
        }
      } else if (choice < 30) {
        what = "delete";
        Press(VK_DELETE);
        Settle();
        if (off < int(model[size_t(pi)].size())) {
          model[size_t(pi)].erase(size_t(off), 1);
          operation = true;
        } else if (pi + 1 < int(model.size())) {
          model[size_t(pi)] += model[size_t(pi + 1)];
          model.erase(model.begin() + pi + 1);
          operation = true;
        }
      } else if (choice < 36) {
        what = "enter";
        Press(VK_RETURN);
        Settle();
        model.insert(model.begin() + pi + 1, model[size_t(pi)].substr(size_t(off)));
        model[size_t(pi)].resize(size_t(off));
        operation = true;
      } else if (choice < 42) {
        std::string typed;
        for (int n = 1 + int(rng() % 4); n > 0; --n) typed += "XYZ"[rng() % 3];
        what = "overtype '" + typed + "'";
        Press(VK_INSERT);
        EXPECT_TRUE(Typing.OvertypeMode && StatusPanes.Overtype) << "Insert types over";
        InputText(typed.c_str());
        Settle();
        Press(VK_INSERT);
        EXPECT_FALSE(Typing.OvertypeMode || StatusPanes.Overtype) << "Insert again inserts";
        for (char c : typed) {
          if (off < int(model[size_t(pi)].size()))
            model[size_t(pi)][size_t(off)] = c;
          else
            model[size_t(pi)] += c;
          ++off;
        }
        operation = true;
      } else if (choice < 60) {
        // A selection by the mouse or Shift+keys, cut by Delete.
        int lines = ShownLineCount();
        POINT a{}, b{};
        int kind = int(rng() % 4);
        bool made = false;
        if (kind < 3 && lines > 0 && PointOfLine(int(rng() % lines), double(rng() % 100) / 100.0, &a)) {
          int second = int(rng() % lines);
          if (kind == 0 && PointOfLine(second, double(rng() % 100) / 100.0, &b)) {
            what = "drag";
            Later();
            MouseTo(a);
            Button(true);
            MouseTo(POINT{(a.x + b.x) / 2, (a.y + b.y) / 2});
            MouseTo(b);
            Button(false);
            made = true;
          } else if (kind == 1 && PointOfLine(second, double(rng() % 100) / 100.0, &b)) {
            what = "shift+click";
            Click(a);
            Key(VK_SHIFT, true);
            Click(b);
            Key(VK_SHIFT, false);
            made = true;
          } else if (kind == 2) {
            what = "double click";
            Later();
            MouseTo(a);
            Button(true);
            Button(false);
            Button(true);
            Button(false);
            made = true;
          }
        }
        if (!made) {
          what = "shift+right";
          Key(VK_SHIFT, true);
          for (int n = 1 + int(rng() % 12); n > 0; --n) Press(VK_RIGHT);
          Key(VK_SHIFT, false);
        }
        Settle();
        TextPosition s = Selection.SelectionStart, e = Selection.SelectionEnd;
        auto [sp, so] = At(s);
        auto [ep, eo] = At(e);
        if (sp > ep || (sp == ep && so > eo)) {
          std::swap(sp, ep);
          std::swap(so, eo);
        }
        ASSERT_GE(sp, 0) << what;
        bool empty = sp == ep && so == eo;
        bool lastMark = ep == int(model.size()) - 1 && eo > int(model[size_t(ep)].size());
        if (empty || lastMark) {
          // Nothing to cut: the caret put down where the selection began.
          Press(VK_LEFT);
          Settle();
        } else {
          what += " cut " + std::to_string(sp) + ":" + std::to_string(so) + "-" + std::to_string(ep) + ":" +
                  std::to_string(eo);
          Press(VK_DELETE);
          Settle();
          std::string flat = Flat(model);
          size_t from = FlatOffset(model, sp, so), to = FlatOffset(model, ep, eo);
          flat.erase(from, to - from);
          model = Unflat(flat);
          operation = true;
        }
      } else if (choice < 80) {
        int move = int(rng() % 6);
        what = "move " + std::to_string(move);
        switch (move) {
          case 0: WithKey(VK_CONTROL, VK_RIGHT); break;
          case 1: WithKey(VK_CONTROL, VK_LEFT); break;
          case 2: WithKey(VK_CONTROL, 190); break;
          case 3: WithKey(VK_CONTROL, 188); break;
          case 4: Press(VK_DOWN); break;
          default: {
            POINT p{};
            int lines = ShownLineCount();
            if (lines > 0 && PointOfLine(int(rng() % lines), double(rng() % 100) / 100.0, &p)) Click(p);
            break;
          }
        }
        Settle();
      } else {
        what = "undo";
        InputKey(VK_MENU, TRUE);
        Press(VK_BACK);
        InputKey(VK_MENU, FALSE);
        Settle();
        undo.Undo(&model);
        ++undone;
        undoneInRound = true;
      }
      if (operation && MainTextTexts() != before) {
        if (Undo.UndoLevels[0] != levelBefore || undo.levels.empty() || undo.levels[0].inverse) {
          undo.Record(before, model);
          ++operations;
        } else {
          undo.levels[0].post = model;
        }
        ++edits;
      }
      trace += " " + what;
      Doc now = MainTextTexts();
      ASSERT_TRUE(now == model) << trace << "\nround " << round << " step " << step << ": " << what << " at " << pi << ":"
                                << off << "\n  [" << Flat(now) << "]\n  [" << Flat(model) << "]";
      ExpectFreshComposition("round " + std::to_string(round) + " step " + std::to_string(step) + ": " + what);
    }
    // Every edit of the round undone: the text of the round's start, which
    // saves to the bytes saved before.
    int needed = -1;
    {
      UndoModel trial = undo;
      Doc d = model;
      for (int n = 0; n <= 8; ++n) {
        if (d == original) {
          needed = n;
          break;
        }
        trial.Undo(&d);
      }
    }
    ASSERT_GE(needed, 0) << "round " << round;
    for (int n = 0; n < needed; ++n) {
      InputKey(VK_MENU, TRUE);
      Press(VK_BACK);
      InputKey(VK_MENU, FALSE);
      Settle();
      undo.Undo(&model);
    }
    ASSERT_TRUE(MainTextTexts() == original) << "round " << round;
    ExpectFreshComposition("round " + std::to_string(round) + " undone");
    WithKey(VK_CONTROL, VK_END);
    Settle();
    ASSERT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSave, 0), 1) << "round " << round;
    Pump();
    EXPECT_TRUE(WithoutSaveTimes(Read("DOC.VLM")) == saved) << "round " << round << ": the saved file differs";
    DiscardUndo(true);
    ++rounds;
  }
  EXPECT_EQ(rounds, 20);
  EXPECT_GT(edits, 40);
  EXPECT_GT(undone, 5);
  MarkDocumentSaved();
}

}  // namespace
