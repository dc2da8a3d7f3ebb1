// Random typing and moving in the draft view against a plain model of the
// text (paragraphs of strings, a caret): after every step the document's
// text and caret equal the model's, the caret stands on a shown row, the
// table equals a fresh layout from its first row, and now and then the
// window's pixels equal a fresh paint.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "draft_fixture.h"
#include "engine/changes.h"
#include "engine/paragraphs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "engine_fixture.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "platform/window.h"
#include "view/draft.h"

namespace {

// The expected result of each edit, worked out on plain strings with no wrapping or rows. The
// random test applies every step to the view and to this model, then compares the two. The caret
// is paragraph index p and offset o, with o from 0 to the paragraph's size inclusive. There must
// be at least one paragraph, and no operation here removes the last one.
struct Model {
  std::vector<std::string> paragraphs;
  int p = 0;
  int o = 0;
  void Type(char c) {
    paragraphs[p].insert(std::size_t(o), 1, c);
    ++o;
  }
  // Splits at the caret: "abcd" with o = 1 becomes "a" and "bcd", with the caret at the start of
  // "bcd".
  void Enter() {
    std::string tail = paragraphs[p].substr(std::size_t(o));
    paragraphs[p].erase(std::size_t(o));
    paragraphs.insert(paragraphs.begin() + p + 1, tail);
    ++p;
    o = 0;
  }
  void Backspace() {
    if (o > 0) {
      paragraphs[p].erase(std::size_t(o - 1), 1);
      --o;
    } else if (p > 0) {
      // The caret lands on the seam, so the size is taken before the append: "ab" and "cd" join to
      // "abcd" with o = 2. At the start of the text nothing happens.
      o = int(paragraphs[p - 1].size());
      paragraphs[p - 1] += paragraphs[p];
      paragraphs.erase(paragraphs.begin() + p);
      --p;
    }
  }
  // At a paragraph's end this pulls the next one up and leaves the caret where it is; at the end
  // of the text it does nothing.
  void Delete() {
    if (o < int(paragraphs[p].size())) {
      paragraphs[p].erase(std::size_t(o), 1);
    } else if (p + 1 < int(paragraphs.size())) {
      paragraphs[p] += paragraphs[p + 1];
      paragraphs.erase(paragraphs.begin() + p + 1);
    }
  }
  void Left() {
    if (o > 0)
      --o;
    else if (p > 0)
      o = int(paragraphs[--p].size());
  }
  void Right() {
    if (o < int(paragraphs[p].size()))
      ++o;
    else if (p + 1 < int(paragraphs.size()))
      ++p, o = 0;
  }
};

class DraftRandom : public DraftWindowTest {
 protected:
  // Hides the base class's Open. The text is built first because the view is set up from its head.
  void Open(const Model& model, int width, int height) {
    Text(model.paragraphs);
    DraftWindowTest::Open(width, height);
    ASSERT_TRUE(ready);
  }
  // The document's text and caret as the model's.
  void Expect(const Model& model, const std::string& step) {
    RecordHandle h = DocumentText.MainTextHead;
    // Stays -1 if the caret's paragraph is not in the chain, which then fails against model.p.
    int index = 0, caretIndex = -1;
    for (; h != kNoRecord; h = NextParagraph(h), ++index) {
      ASSERT_LT(index, int(model.paragraphs.size())) << step;
      ASSERT_EQ(TextOf(h), model.paragraphs[std::size_t(index)]) << step << ": paragraph " << index;
      if (h == Selection.CaretParagraph) caretIndex = index;
    }
    ASSERT_EQ(index, int(model.paragraphs.size())) << step;
    ASSERT_EQ(caretIndex, model.p) << step;
    ASSERT_EQ(Selection.CaretOffset, model.o) << step;
    ASSERT_GE(FindDraftLine(Selection.CaretParagraph, Selection.CaretOffset), 0) << step;
    DraftLineRow* rows = DraftRows();
    // The table is laid out again in place, so the rows kept up by editing are copied first. The
    // fresh layout starts at the same paragraph, offset and separator state as row 0, which keeps
    // the scroll position out of the comparison.
    std::vector<DraftLineRow> now(rows, rows + Draft.RowCount);
    LayoutDraftRows(rows[0].paragraph, rows[0].offset, (rows[0].flags & kRowSeparator) != 0, 0, Draft.RowCount,
                    false);
    for (int i = 0; i < Draft.RowCount; ++i) {
      ASSERT_EQ(now[i].flags & kRowValid, rows[i].flags & kRowValid) << step << ": slot " << i;
      // Slots that are invalid in both tables have nothing further to compare.
      if (!(rows[i].flags & kRowValid)) continue;
      ASSERT_EQ(now[i].paragraph, rows[i].paragraph) << step << ": slot " << i;
      ASSERT_EQ(now[i].offset, rows[i].offset) << step << ": slot " << i;
      ASSERT_EQ(now[i].length, rows[i].length) << step << ": slot " << i;
    }
    // Puts the edited table back, so that later steps build on it and errors that add up are not
    // wiped out by the fresh layout.
    std::copy(now.begin(), now.end(), rows);
  }
  // The model's caret from the document's (after moves the model does not
  // predict: rows, pages, row ends).
  void Follow(Model* model) {
    int index = 0;
    for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h), ++index)
      if (h == Selection.CaretParagraph) model->p = index;
    model->o = Selection.CaretOffset;
  }
};

TEST_F(DraftRandom, TypingAndMovingAgainstAPlainModel) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Fixed seeds make a failing step repeatable from the seed and step number in its message.
    std::mt19937 random(seed);
    Model model;
    for (int i = 0; i < 12; ++i) {
      std::string s;
      // From 0 to 13 words of 1 to 9 equal letters, so empty paragraphs occur too.
      int words = int(random() % 14);
      for (int w = 0; w < words; ++w) s += std::string(w ? " " : "") + std::string(1 + random() % 9, char('a' + w % 26));
      model.paragraphs.push_back(s);
    }
    WORD options[] = {0, kDraftSpaceBetweenParagraphs, kDraftFirstLineIndent};
    // Clears bits 3 to 5 and sets one choice: seed 1 gets space between paragraphs, seed 2 the
    // first line indent, seed 3 neither.
    SetDisplayOptions(WORD((kDefaultDisplayOptions & ~0x38) | options[seed % 3]));
    // Client widths of 108, 148 and 188 pixels for seeds 1 to 3, so each seed wraps differently.
    Open(model, 8 * (8 + int(seed) * 5) + 4, 12 * 16);
    for (int step = 0; step < 600; ++step) {
      // Of 20 equal chances, 7 type a character, 1 each goes to Enter, Backspace and Delete, 2
      // each to Left and Right, and 6 to the row and page keys.
      int choice = int(random() % 20);
      std::string what;
      if (choice < 7) {
        char c = random() % 4 == 0 ? ' ' : char('a' + random() % 26);
        what = std::string("type ") + c;
        HandleTypedChar(BYTE(c), 1);
        model.Type(c);
      } else if (choice == 7) {
        what = "enter";
        HandleTypedChar(13, 1);
        model.Enter();
      } else if (choice == 8) {
        what = "backspace";
        HandleTypedChar(8, 1);
        model.Backspace();
      } else if (choice == 9) {
        what = "delete";
        FlushTypingQueue();
        HandleDraftKeyDown(VK_DELETE, 1, false);
        model.Delete();
      } else if (choice < 12) {
        what = "left";
        FlushTypingQueue();
        HandleDraftKeyDown(VK_LEFT, 1, false);
        model.Left();
      } else if (choice < 14) {
        what = "right";
        FlushTypingQueue();
        HandleDraftKeyDown(VK_RIGHT, 1, false);
        model.Right();
      } else {
        const BYTE keys[] = {VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT};
        BYTE key = keys[random() % 6];
        what = "key " + std::to_string(key);
        FlushTypingQueue();
        HandleDraftKeyDown(key, 1 + int(random() % 3), false);
        Follow(&model);
      }
      // Typed characters may still be queued, and Expect reads the document itself.
      FlushTypingQueue();
      Pump();
      Expect(model, "step " + std::to_string(step) + " " + what);
      // A fatal assertion inside Expect returns only from Expect, so the test has to stop itself.
      if (::testing::Test::HasFatalFailure()) return;
      // Steps 49, 99 and so on to 599: twelve pixel comparisons per seed.
      if (step % 50 == 49) {
        std::vector<uint32_t> shown = Pixels();
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        Pump();
        ASSERT_TRUE(shown == Pixels()) << "step " << step;
      }
    }
    // Each seed needs a new window and text within one SetUp. The window goes before its
    // paragraphs, and frame = 0 keeps TearDown from destroying it again.
    DestroyWindow(frame);
    frame = 0;
    Pump();
    ResetDraft();
    FreeParagraphChain(DocumentText.MainTextHead);
    ResetDocumentText();
    ResetSelection();
  }
}

}  // namespace
