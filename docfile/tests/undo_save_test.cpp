// Edits undone to the last level leave a document that saves to the same
// bytes as before them: the text, the paragraphs' styles and alignment,
// and every record the file holds.
#include <random>
#include <string>

#include "docfile/save.h"
#include "platform/strings.h"
#include "docfile_fixture.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "engine/wordmoves.h"
#include "testsupport/document_text.h"

namespace {

// Makes random edits, undoes them level by level and compares the saved file with the one from
// before the edits. The undo depth is set to the number of edits in a round, so no level drops off
// before it is replayed, and it goes back to 0 afterwards.
class UndoSave : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    EditSettings.UndoDepth = 4;
    Undo = UndoState{};
  }
  void TearDown() override {
    DocTest::TearDown();
    EditSettings.UndoDepth = 0;
  }
  bool SaveAs(const std::string& file) {
    lstrcpyn(DocumentFile.SaveTargetName, Dos(file).c_str(), sizeof DocumentFile.SaveTargetName);
    return SaveDocument(false, false);
  }
};

TEST_F(UndoSave, EveryLevelUndoneSavesTheOriginalBytes) {
  // The fixed seed gives the same edits on each run, so a failing round can be repeated.
  std::mt19937 rng(5);
  int edited = 0;
  const char* words[] = {"one", "two.", "three,", "four", "five!", "six"};
  for (int round = 0; round < 12; ++round) {
    std::vector<std::string> texts;
    for (int i = 0; i < 6; ++i) {
      std::string t;
      for (int n = 2 + int(rng() % 12); n > 0; --n) t += std::string(words[rng() % 6]) + " ";
      texts.push_back(t);
    }
    Build(texts);
    ASSERT_TRUE(SaveAs("BEFORE.VLM"));
    // Dropped after the first save, so that the levels replayed later are those of this round's
    // edits.
    DiscardUndo(true);
    int levels = 0;
    for (int op = 0; op < 4; ++op) {
      BeginUndoOperation();
      std::vector<RecordHandle> chain = Chain();
      Selection.CaretParagraph = chain[rng() % chain.size()];
      Selection.CaretOffset = 0;
      for (int n = int(rng() % 6); n > 0; --n) NextWord();
      switch (rng() % 5) {
        case 0: for (char c : std::string("typed ")) HandleTypedChar(BYTE(c), 1); break;
        case 1: HandleTypedChar(8, 3); break;
        case 2: HandleTypedChar(13, 1); break;
        case 3:
          Typing.OvertypeMode = true;
          HandleTypedChar('Q', 2);
          Typing.OvertypeMode = false;
          break;
        default:
          // With six paragraphs this reaches from the second into the fifth, so the deletion
          // crosses paragraph ends.
          Selection.SelectionStart = {chain[1], 1};
          Selection.SelectionEnd = Selection.SelectionMovingEnd = {chain[chain.size() - 2], 2};
          DeleteForward(1);
          break;
      }
      // Typed characters wait in a queue; they must reach the text before the level is counted and
      // the next edit moves the caret.
      FlushTypingQueue();
      // An edit that leaves UndoNewLevel set is not counted, as there is no level of its own to
      // replay.
      if (!Undo.UndoNewLevel) ++levels;
    }
    ASSERT_TRUE(SaveAs("EDITED.VLM"));
    if (levels > 0) {
      EXPECT_NE(ReadHost("EDITED.VLM"), ReadHost("BEFORE.VLM")) << "round " << round;
      ++edited;
    }
    for (int i = 0; i < levels; ++i) ReplayUndo();
    ASSERT_TRUE(SaveAs("AFTER.VLM"));
    // The times in the files are left out, since the two saves happen at different moments.
    EXPECT_EQ(testsupport::DocumentWithoutTimes(ReadHost("AFTER.VLM")),
              testsupport::DocumentWithoutTimes(ReadHost("BEFORE.VLM")))
        << "round " << round;
    DiscardUndo(true);
  }
  // At least 9 of the 12 rounds must have made an edit, or the comparison would prove little.
  EXPECT_GT(edited, 8);
}

}  // namespace
