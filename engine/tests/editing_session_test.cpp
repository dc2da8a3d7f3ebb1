// A randomized editing session in the layout view: typing, Backspace,
// Delete, Enter, overtype, selections cut, word and sentence moves and
// undo and redo to four levels. After every step the text equals a plain
// model of the same edits, and the page table and every line of the shown
// page equal a fresh composition of the same text.
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "engine/changes.h"
#include "engine/hooks.h"
#include "engine/reflow.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "engine/wordmoves.h"
#include "pageflow_fixture.h"
#include "testsupport/undo_model.h"

namespace {

using Doc = testsupport::EditedText;

using testsupport::UndoModel;

// Feeds seeded random edits to the engine and holds the result against two references: strings
// edited in parallel, and the same page composed from nothing. Typed keys and reflow may lag
// behind the text, so both tests settle them before they compare. Lines and page ends are copied
// into plain records that name paragraphs by index, which lets them outlive the composer's own
// state. One test runs a long session per seed with checks after its steps; the other makes up to
// four undo levels and takes them back.
struct PlacedLine {
  int paragraph, start, length, top, height;
  bool operator==(const PlacedLine&) const = default;
};
void PrintTo(const PlacedLine& l, std::ostream* os) {
  *os << "{" << l.paragraph << ":" << l.start << "+" << l.length << " @" << l.top << " h" << l.height << "}";
}
// A page table entry reduced to values, so that a table kept up to date by edits can be compared
// with a fresh one.
struct PageEnd {
  int paragraph, offset, length;
  BYTE flags, flags2;
  bool operator==(const PageEnd&) const = default;
};

class EditingSession : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    // Four levels are enough for the four operations a round of the second test makes.
    EditSettings.UndoDepth = 4;
    Undo = UndoState{};
    // Saved before InstallEngineHooks, so that TearDown can put back what was there before the
    // test.
    savedHooks = ViewHooks;
    InstallEngineHooks();
    ReflowHooks = ReflowViewHooks{};
    // The lambda captures nothing, so the flag it returns has to be a static member. The random
    // session flips it at each step.
    ReflowHooks.fastEcho = [](WORD, int) { return echo; };
    Shown.ViewMode = kViewModeLayout;
    Layout({{1440, 10800}}, 1440, 1440);
  }
  void TearDown() override {
    DiscardUndo(true);
    // Composed lines refer to paragraphs by handle, so they are freed ahead of the chain. The head
    // is then cleared so that nothing follows a freed handle.
    FreeComposerState();
    FreeParagraphChain(DocumentText.MainTextHead);
    DocumentText.MainTextHead = kNoRecord;
    handles.clear();
    ViewHooks = savedHooks;
    ReflowHooks = ReflowViewHooks{};
    ResetReflow();
    ResetTyping();
    EditSettings.UndoDepth = 0;
    ComposeTest::TearDown();
  }

  std::vector<PlacedLine> ShownLines() {
    std::map<RecordHandle, int> index;
    int i = 0;
    for (RecordHandle h : MainTextChain()) index[h] = i++;
    std::vector<PlacedLine> out;
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next) {
      for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
        const LineRecord* line = LockLine(l);
        // A line whose paragraph is no longer in the main text gets index -2, which shows up as a
        // difference instead of a failed lookup.
        auto found = index.find(line->paragraph);
        out.push_back({found == index.end() ? -2 : found->second, line->start, line->length, line->top,
                       line->height});
        // The link and the end test are read while the line is locked. The walk stops at the
        // rectangle's last line even if that line has a successor.
        RecordHandle next = line->next;
        bool last = l == TfpOf(r)->lastLine;
        UnlockLine(l, false);
        if (last) break;
        l = next;
      }
    }
    return out;
  }
  std::vector<PageEnd> Table() {
    std::vector<PageEnd> out;
    for (WORD i = 0; i < Pagination.PageTableCount; ++i) {
      const PageRecord* e = PageEntry(i);
      // The stale bit is masked out: an entry that is merely marked stale still compares equal to
      // a fresh one with the same contents.
      out.push_back({MainTextIndexOf(e->mainParagraph), e->mainOffset, e->mainLength, e->flags,
                     BYTE(e->flags2 & ~kPageStale)});
    }
    return out;
  }
  // The shown page and the table against composing the same page afresh.
  void ExpectFreshComposition(const std::string& step) {
    WORD page = Shown.ShownPage;
    if (page == 0) return;
    // Both copies are taken first, because the fresh composition below replaces the lines and the
    // table they come from.
    auto lines = ShownLines();
    auto table = Table();
    FreeComposerState();
    // Cleared so that the check after FormatToPage proves that the composition itself set the page
    // again.
    Shown.ShownPage = 0;
    ASSERT_GE(FormatToPage(page, false, true), 0) << step;
    ASSERT_EQ(Shown.ShownPage, page) << step;
    auto freshTable = Table();
    EXPECT_EQ(lines, ShownLines()) << step << " on page " << page;
    // The two tables may differ in length, so only their common entries are compared. The last
    // check then asks for at least page - 2 entries: with page 5 shown, three or more.
    size_t common = std::min(table.size(), freshTable.size());
    for (size_t i = 0; i < common; ++i) EXPECT_EQ(table[i], freshTable[i]) << step << " table entry " << i;
    EXPECT_GE(table.size() + 1, size_t(page - 1)) << step;
    // The composition made new lines, so the caret is located again before the next step uses it.
    LocateCaret();
  }
  std::pair<int, int> CaretAt() { return {MainTextIndexOf(Selection.CaretParagraph), Selection.CaretOffset}; }
  void PutCaret(int paragraph, int offset) {
    Selection.CaretParagraph = MainTextChain()[paragraph];
    Selection.CaretOffset = WORD(offset);
    // Collapses the selection onto the caret, or the next edit would act on the range left from
    // before.
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {
        Selection.CaretParagraph, Selection.CaretOffset};
  }
  // Typed keys reach the text at once, or after two timer ticks when the
  // view echoed them, or before the next command.
  void SettleTyping(std::mt19937& rng) {
    FlushTypingQueue();
    // Picks one of the two ways to catch up, by timer or by flush; the caller's checks expect the
    // same lines from either.
    if (rng() % 2) {
      ReflowTimerTick();
      ReflowTimerTick();
      // The frame window's queue runs the steps posted for the lines after
      // the caret's, one line each.
      for (int steps = 0; (Reflow.ReflowFlags & kReflowStepQueued) && steps < 10000; ++steps) ReflowStep();
    } else {
      FlushReflow();
    }
  }

  static inline bool echo = false;
  ViewChangeHooks savedHooks{};
};

// Where two texts part, for a failure message.
std::string Difference(const Doc& a, const Doc& b) {
  std::string out = "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size());
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
    if (x != y) return out + "; paragraph " + std::to_string(i) + ":\n  [" + x + "]\n  [" + y + "]";
  }
  return out;
}

// Gives n words with single blanks between them, or an empty string for n = 0. Some words end in
// sentence marks, so that sentence moves find places to stop.
std::string Words(std::mt19937& rng, int n) {
  static const char* kWords[] = {"alpha", "be", "gamma.", "delta,", "e", "zeta", "etaetaeta", "theta!",
                                 "io", "kappa", "lambda?", "mu"};
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += kWords[rng() % std::size(kWords)];
  }
  return s;
}

// The parameter is the seed, so a failing session can be run again step by step.
class RandomSession : public EditingSession, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomSession, EditsMatchTheModelAndAFreshComposition) {
  std::mt19937 rng(GetParam());
  Doc model;
  // Paragraphs of 3 to 42 words, forty of them, so that the text runs over more than one page.
  for (int i = 0; i < 40; ++i) model.push_back(Words(rng, 3 + int(rng() % 40)));
  Text(model);
  // Sets the byte count that the edits must then keep right; it is compared with the chain's real
  // length after the steps.
  CountDocumentBytes(DocumentText.MainTextHead);
  const Doc original = model;
  ASSERT_GE(FormatToPage(2, false, true), 0);
  PutCaret(12, 0);
  ASSERT_GE(ShowCaretPage(Shown.ShownPage), 0);
  UndoModel undo;
  int undone = 0;
  std::set<WORD> shownPages;
  size_t pagesSeen = 0;
  // Edits whose lines were placed again without composing the pages.
  int placedOnly = 0;
  for (int step = 0; step < 600; ++step) {
    Doc before = model;
    // Taken before the edit, to tell afterwards whether it placed lines and whether it recomposed.
    const DWORD placedBefore = Reflow.LinesPlaced, composedBefore = Reflow.Recompositions;
    // An undo leaves what it brought back selected, up to the paragraph
    // mark: the caret is put down at its place, as a click would.
    if (Selection.CaretOffset + 1 > ParagraphLength(Selection.CaretParagraph))
      Selection.CaretOffset = WORD(ParagraphLength(Selection.CaretParagraph) - 1);
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {
        Selection.CaretParagraph, Selection.CaretOffset};
    auto [pi, off] = CaretAt();
    ASSERT_GE(pi, 0) << step;
    int textLength = int(model[pi].size());
    // The caret may stand at the text's end, just before the paragraph mark, so off equal to the
    // length is valid.
    ASSERT_LE(off, textLength) << step;
    BeginUndoOperation();
    echo = rng() % 2;
    std::string what;
    // Out of 100: 25 typing, 10 Backspace, 8 Delete, 7 Enter, 7 overtype, 10 cuts, 13 moves and 20
    // undos.
    int choice = int(rng() % 100);
    if (choice < 25) {
      std::string typed;
      for (int n = 1 + int(rng() % 12); n > 0; --n) typed += "abcdefgh ij"[rng() % 11];
      what = "type '" + typed + "'";
      for (char c : typed) HandleTypedChar(BYTE(c), 1);
      SettleTyping(rng);
      model[pi].insert(size_t(off), typed);
    } else if (choice < 35) {
      int n = 1 + int(rng() % 3);
      what = "backspace x" + std::to_string(n);
      for (int i = 0; i < n; ++i) {
        // The caret is read before each key, since a Backspace at a paragraph's start moves it
        // into the paragraph before. At the very start of the text the model stays as it is.
        auto [p, o] = CaretAt();
        HandleTypedChar(8, 1);
        if (o > 0) {
          model[p].erase(size_t(o - 1), 1);
        } else if (p > 0) {
          model[p - 1] += model[p];
          model.erase(model.begin() + p);
        }
      }
      SettleTyping(rng);
    } else if (choice < 43) {
      what = "delete";
      int r = DeleteForward(1);
      what += " gave " + std::to_string(r) + " caret " + std::to_string(CaretAt().second) + " sel " +
              std::to_string(Selection.SelectionStart.offset) + "-" + std::to_string(Selection.SelectionEnd.offset);
      SettleTyping(rng);
      // At the text's end Delete takes the paragraph mark and joins the next paragraph on. The
      // last paragraph has nothing to join, so the model is left alone.
      if (off < textLength) {
        model[pi].erase(size_t(off), 1);
      } else if (pi + 1 < int(model.size())) {
        model[pi] += model[pi + 1];
        model.erase(model.begin() + pi + 1);
      }
    } else if (choice < 50) {
      what = "enter";
      HandleTypedChar(13, 1);
      SettleTyping(rng);
      // The tail is copied out before the paragraph is cut short. "hello" split at 2 gives "he"
      // and "llo".
      model.insert(model.begin() + pi + 1, model[pi].substr(size_t(off)));
      model[pi].resize(size_t(off));
    } else if (choice < 57) {
      std::string typed;
      for (int n = 1 + int(rng() % 4); n > 0; --n) typed += "XYZ"[rng() % 3];
      WORD repeat = WORD(1 + rng() % 3);
      what = "overtype '" + typed + "' x" + std::to_string(repeat);
      Typing.OvertypeMode = true;
      for (char c : typed) HandleTypedChar(BYTE(c), repeat);
      Typing.OvertypeMode = false;
      SettleTyping(rng);
      // Spells out the repeats, so that "XY" twice becomes "XXYY". Past the paragraph's end the
      // keys are appended rather than replacing the mark: over "abc" from 2 this gives "abXXYY".
      std::string keys;
      for (char c : typed) keys += std::string(repeat, c);
      for (char c : keys) {
        if (off < int(model[pi].size()))
          model[pi][size_t(off)] = c;
        else
          model[pi] += c;
        ++off;
      }
    } else if (choice < 67) {
      // A selection cut by Delete, within text (not a paragraph mark).
      int a = int(rng() % model.size());
      // The cut reaches at most two paragraphs on. Its end in another paragraph stays short of
      // that paragraph's end, and an empty one is given up for an empty selection at the start
      // point, handled next.
      int b = std::min<int>(int(model.size()) - 1, a + int(rng() % 3));
      int ao = int(rng() % (model[a].size() + 1));
      int bo = b == a ? ao + int(rng() % (model[a].size() - ao + 1)) : int(rng() % std::max<size_t>(model[b].size(), 1));
      if (b != a && model[b].empty()) b = a, bo = ao;
      // An empty selection would make Delete take the character after it.
      if (a == b && ao == bo) {
        // Nothing is left to widen over at the paragraph's end, so the step is dropped with text
        // and model unchanged.
        if (ao == int(model[a].size())) continue;
        ++bo;
      }
      what = "cut " + std::to_string(a) + ":" + std::to_string(ao) + "-" + std::to_string(b) + ":" + std::to_string(bo);
      auto chain = MainTextChain();
      Selection.SelectionStart = {chain[a], WORD(ao)};
      Selection.SelectionEnd = Selection.SelectionMovingEnd = {chain[b], WORD(bo)};
      Selection.CaretParagraph = chain[b];
      Selection.CaretOffset = WORD(bo);
      bool any = a != b || ao != bo;
      DeleteForward(1);
      if (any) {
        // Joined before the erase, which removes paragraph b. Cutting "hello" from 2 to "world" at
        // 1 leaves "heorld".
        std::string joined = model[a].substr(0, size_t(ao)) + model[b].substr(size_t(bo));
        model.erase(model.begin() + a + 1, model.begin() + b + 1);
        model[a] = joined;
      }
      Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {
          Selection.CaretParagraph, Selection.CaretOffset};
    } else if (choice < 80) {
      int move = int(rng() % 5);
      what = "move " + std::to_string(move);
      switch (move) {
        case 0: NextWord(); break;
        case 1: PrevWord(); break;
        case 2: NextSentence(true); break;
        case 3: PrevSentence(); break;
        // Jumps to the start of a random paragraph, which may lie on another page than the one
        // shown.
        default: PutCaret(int(rng() % model.size()), 0); break;
      }
    } else {
      what = "undo";
      // Reflow still waiting is finished before the replay changes the text under it.
      FlushReflow();
      ReplayUndo();
      undo.Undo(&model);
      ++undone;
    }
    // Only a step that opened a level is recorded, so moves and edits without effect leave the
    // model's levels in line with the engine's.
    if (what != "undo" && !Undo.UndoNewLevel) undo.Record(before, model);
    Doc now = MainTextTexts();
    ASSERT_TRUE(now == model) << "step " << step << ": " << what << " at " << pi << ":" << off << "; "
                              << Difference(now, model) << "\nbefore: " << Difference(before, model);
    // Stops at the first bad step, since later ones would only report its consequences.
    if (HasFailure()) break;
    // Typing keeps the count of the text's bytes without counting afresh.
    EXPECT_EQ(DocumentText.DocumentLength, ChainLength(DocumentText.MainTextHead)) << "step " << step << ": " << what;
    shownPages.insert(Shown.ShownPage);
    pagesSeen = shownPages.size();
    // Lines were placed while the count of recompositions stood still, so the edit was absorbed
    // without composing the page.
    if (Reflow.LinesPlaced > placedBefore && Reflow.Recompositions == composedBefore) ++placedOnly;
    ExpectFreshComposition("step " + std::to_string(step) + ": " + what);
    if (HasFailure()) break;
  }
  // About 120 undos are expected from 600 steps, so 50 leaves ample room for the luck of a seed.
  EXPECT_GT(undone, 50);
  EXPECT_GT(pagesSeen, 1u);
  // Most edits keep their page: the lines take them without composing.
  EXPECT_GT(placedOnly, 100);
  (void)original;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSession, ::testing::Values(20261227u, 3u, 11u));

// Words, some bold or italic: splits, joins and range deletions then
// insert the codes that keep the look, and undo must take them out again.
std::string StyledWords(std::mt19937& rng, int n) {
  // Each closing code is its opening code plus 0x80: 0x21 and 0xa1, 0x22 and 0xa2. One case puts
  // the blank after the closing code, the other inside the run.
  std::string s;
  for (int i = 0; i < n; ++i) {
    std::string w = Words(rng, 1 + int(rng() % 3));
    switch (rng() % 5) {
      case 0: s += "\x02!" + w + "\x02\xa1 "; break;
      case 1: s += "\x02\"" + w + " \x02\xa2"; break;
      default: s += w + " "; break;
    }
  }
  return s;
}

// Four operations from a known text, then undone: the paragraphs equal
// the original byte for byte, styles and alignment included.
TEST_F(EditingSession, UndoingEveryLevelGivesTheOriginalBack) {
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    Doc start;
    for (int i = 0; i < 8; ++i) start.push_back(StyledWords(rng, 1 + int(rng() % 9)));
    Text(start);
    DiscardUndo(true);
    // The text comparison does not see style or alignment, so they are noted for each paragraph
    // here.
    std::vector<std::pair<HLOCAL, BYTE>> looks;
    for (RecordHandle h : MainTextChain()) {
      ParagraphRecord r = Snapshot(h);
      looks.push_back({r.style, BYTE(r.state & kParaAlignMask)});
    }
    ASSERT_GE(FormatToPage(1, false, true), 0);
    std::string trace;
    // The start comes first, followed by the text after each operation that made a level.
    std::vector<Doc> states{start};
    for (int op = 0; op < 4; ++op) {
      BeginUndoOperation();
      auto chain = MainTextChain();
      PutCaret(int(rng() % chain.size()), 0);
      for (int n = int(rng() % 8); n > 0; --n) NextWord();
      // Kind 3 has no case of its own and falls to the default, the cut across paragraphs.
      int kind = int(rng() % 6);
      trace += " op" + std::to_string(kind) + "@" + std::to_string(MainTextIndexOf(Selection.CaretParagraph)) + ":" +
               std::to_string(Selection.CaretOffset);
      switch (kind) {
        case 0: for (char c : std::string("new words")) HandleTypedChar(BYTE(c), 1); break;
        case 1: for (int i = 0; i < 3; ++i) HandleTypedChar(8, 1); break;
        case 2: HandleTypedChar(13, 2); break;
        case 4:
          Typing.OvertypeMode = true;
          for (char c : std::string("over")) HandleTypedChar(BYTE(c), 2);
          Typing.OvertypeMode = false;
          break;
        case 5:
          for (int i = 0; i < 3; ++i) DeleteForward(1);
          break;
        default:
          Selection.SelectionStart = {chain[0], 2};
          // With eight paragraphs the cut runs from the first into the fifth, joining what is left
          // of both.
          Selection.SelectionEnd = Selection.SelectionMovingEnd = {chain[chain.size() / 2], 1};
          DeleteForward(1);
          break;
      }
      // Queued keys must be in the text before its state is kept.
      FlushTypingQueue();
      FlushReflow();
      // An operation that changed nothing made no level.
      if (!Undo.UndoNewLevel) states.push_back(MainTextTexts());
    }
    int levels = int(states.size()) - 1;
    for (int i = 0; i < levels; ++i) {
      ReplayUndo();
      Doc now = MainTextTexts();
      // With four levels the first undo must give states[3] and the last states[0].
      EXPECT_TRUE(now == states[levels - 1 - i]) << "round " << round << trace << " undo " << i << ": "
                                        << Difference(now, states[levels - 1 - i]);
    }
    Doc now = MainTextTexts();
    ASSERT_TRUE(now == start) << "round " << round << ": " << Difference(now, start);
    auto chain = MainTextChain();
    // The texts were just found equal, so the paragraph count matches and the index stays within
    // looks.
    for (size_t i = 0; i < chain.size(); ++i) {
      ParagraphRecord r = Snapshot(chain[i]);
      EXPECT_EQ(r.style, looks[i].first) << round;
      EXPECT_EQ(r.state & kParaAlignMask, looks[i].second) << round;
    }
    ExpectFreshComposition("round " + std::to_string(round));
    // Lines are freed before their paragraphs, and the undo levels are dropped so that the next
    // round counts only its own.
    FreeComposerState();
    FreeParagraphChain(DocumentText.MainTextHead);
    DocumentText.MainTextHead = kNoRecord;
    handles.clear();
    DiscardUndo(true);
  }
}

}  // namespace
