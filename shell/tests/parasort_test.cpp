// The paragraph sort as a command in the real program: its settings from
// the argument queue (kept for the next sort), the range from the
// selection or the whole text, and the question about rulers answered No.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/documenttext.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "shell/argqueue.h"
#include "shell/parasort.h"
#include "textfile_fixture.h"

namespace {

class ParagraphSortCommand : public TextFileProgram {
 protected:
  void SetUp() override {
    TextFileProgram::SetUp();
    ASSERT_TRUE(Start(""));
    Pump();
    ResetSortCommandSettings();
    ClearArgQueue();
    OpenAsTextWith(Write("FRUIT.TXT", "pear\r\napple\r\nfig\r\ndate\r\n\r\n"), kTextPcSet);
    LoadWholeBody();
    Pump();
    ASSERT_EQ(MainTextTexts(), (std::vector<std::string>{"pear", "apple", "fig", "date", ""}));
  }
  void TearDown() override {
    ResetSortCommandSettings();
    ClearArgQueue();
    TextFileProgram::TearDown();
  }
};

TEST_F(ParagraphSortCommand, TheWholeTextSortsAndAnEmptyLastParagraphStaysLast) {
  EXPECT_EQ(SortParagraphs(), kSortDone);
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"apple", "date", "fig", "pear", ""}));
  EXPECT_EQ(Selection.CaretParagraph, DocumentText.MainTextHead);
}

TEST_F(ParagraphSortCommand, SettingsComeFromTheQueueAndAreKeptForTheNextSort) {
  for (std::int16_t v : {std::int16_t(1), std::int16_t(0), std::int16_t(0), std::int16_t(1), std::int16_t('\t'),
                         std::int16_t(kSortDictionaryOptions | kSortDescending)})
    ASSERT_EQ(PushArgInt(v), 1);
  EXPECT_EQ(SortParagraphs(), kSortDone);
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"pear", "fig", "date", "apple", ""}));
  std::int16_t left = 0;
  EXPECT_EQ(PopArgInt(&left), 0) << "all six taken";
  // With the queue empty the settings stay: descending again.
  EXPECT_EQ(SortParagraphs(), kSortDone);
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"pear", "fig", "date", "apple", ""}));
}

TEST_F(ParagraphSortCommand, OnlyTheSelectedParagraphsMove) {
  std::vector<RecordHandle> chain = MainTextChain();
  // From "apple" to the start of "date": "date" is left out.
  SetSelection({chain[1], 2}, {chain[3], 0}, {chain[3], 0});
  EXPECT_EQ(SortParagraphs(), kSortDone);
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"pear", "apple", "fig", "date", ""}));
  chain = MainTextChain();
  SetSelection({chain[0], 0}, {chain[2], 1}, {chain[2], 1});
  EXPECT_EQ(SortParagraphs(), kSortDone);
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"apple", "fig", "pear", "date", ""}));
}

}  // namespace
