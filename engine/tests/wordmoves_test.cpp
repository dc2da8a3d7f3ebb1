// Word, sentence and paragraph moves of the caret, case by case.
#include "engine/wordmoves.h"

#include <string>

#include "engine/streams.h"
#include "engine_fixture.h"

namespace {

// Tests build a short stream of paragraphs, set the caret directly, then check both what a move
// returns and where it leaves the caret. Positions are pairs of paragraph index in the chain and
// byte offset.
class WordMoves : public EditorTest {
 protected:
  // The index is not checked, so it must name a paragraph that Build made.
  void At(int paragraph, WORD offset) {
    Selection.CaretParagraph = Chain()[paragraph];
    Selection.CaretOffset = offset;
  }
  // An index of -1 means the caret's paragraph is not in the chain, which matches no expected
  // stop.
  std::pair<int, int> Where() {
    auto chain = Chain();
    for (size_t i = 0; i < chain.size(); ++i)
      if (chain[i] == Selection.CaretParagraph) return {int(i), Selection.CaretOffset};
    return {-1, Selection.CaretOffset};
  }
};

TEST_F(WordMoves, NextWordStopsAtPunctuationAndWordStarts) {
  struct Case {
    const char* text;
    WORD from;
    std::vector<int> stops;
  };
  // In the first case the comma at 4 is a stop of its own, while a leading run of commas is passed
  // in one move. Quotes go with their word, so the fifth case stops at 5 and 14. The last literal
  // is split because \x8ab would be read as one hex escape.
  const Case cases[] = {
      {"word, next", 0, {4, 6}},
      {",,, word", 0, {4}},
      {"two  blanks then", 0, {5, 12}},
      {"caf\xe9 au", 0, {5}},
      {"it's \"quoted\" x", 0, {5, 14}},
      {"a\x8a" "b c", 0, {1, 2, 4}},
  };
  for (const Case& c : cases) {
    Build({c.text, "second"});
    At(0, c.from);
    for (int stop : c.stops) {
      EXPECT_EQ(NextWord(), 1) << c.text;
      EXPECT_EQ(Where(), std::make_pair(0, stop)) << c.text;
    }
    CloseEngineDocument();
    ASSERT_TRUE(CreateDefaultRecords(true));
  }
}

TEST_F(WordMoves, NextWordAtAParagraphsEndGoesOnOrStops) {
  Build({"one last", "next para"});
  At(0, 4);
  EXPECT_EQ(NextWord(), 1);
  EXPECT_EQ(Where(), std::make_pair(1, 0));
  At(1, 5);
  // A return of 0 can still move the caret, here from 5 to the paragraph's end at 9.
  EXPECT_EQ(NextWord(), 0);
  EXPECT_EQ(Where(), std::make_pair(1, 9));
}

TEST_F(WordMoves, PrevWordWithinAndAcrossParagraphs) {
  Build({"alpha beta", "gamma, delta"});
  At(1, 12);
  std::vector<std::pair<int, int>> stops;
  // The limit is one above the five expected stops, so an extra stop fails the comparison and the
  // loop still ends.
  for (int i = 0; i < 6 && PrevWord(); ++i) stops.push_back(Where());
  EXPECT_EQ(stops, (std::vector<std::pair<int, int>>{{1, 7}, {1, 5}, {1, 0}, {0, 6}, {0, 0}}));
  // At the end of the last paragraph, with no word after it.
  Build({"x y"});
  At(0, 3);
  EXPECT_EQ(PrevWord(), 1);
  EXPECT_EQ(Where(), std::make_pair(0, 2));
}

TEST_F(WordMoves, SentencesEndAtAMarkThenABlank) {
  // The period in "e.g. " ends a sentence, giving 25; the one in "this.x" has no blank after it
  // and does not.
  Build({"He said \"Go.\"  Then e.g. this.x stays. End"});
  At(0, 0);
  EXPECT_EQ(NextSentence(false), 1);
  EXPECT_EQ(Where(), std::make_pair(0, 15));
  EXPECT_EQ(NextSentence(false), 1);
  EXPECT_EQ(Where(), std::make_pair(0, 25));
  EXPECT_EQ(NextSentence(false), 1);
  EXPECT_EQ(Where(), std::make_pair(0, 39));
  EXPECT_EQ(NextSentence(false), 0);
  EXPECT_EQ(PrevSentence(), 1);
  EXPECT_EQ(Where(), std::make_pair(0, 25));
  WORD start = 0, end = 0;
  At(0, 30);
  EXPECT_EQ(FindSentence(&start, &end), 1);
  EXPECT_EQ(start, 25);
  // The end is the next sentence's start, so the blank at 38 belongs to this one.
  EXPECT_EQ(end, 39);
  // In the blank after a period: the sentence it ended.
  At(0, 38);
  EXPECT_EQ(FindSentence(&start, &end), 1);
  EXPECT_EQ(start, 25);
  EXPECT_EQ(end, 39);
  // Only a period is looked for before the blanks: after a closing quote
  // the next sentence is meant.
  At(0, 14);
  EXPECT_EQ(FindSentence(&start, &end), 1);
  EXPECT_EQ(start, 15);
  EXPECT_EQ(end, 25);
}

TEST_F(WordMoves, ParagraphMovesStopAtTheStreamsEnds) {
  Build({"first words", "second"});
  At(0, 3);
  EXPECT_EQ(MoveToNextParagraphStart(), 1);
  EXPECT_EQ(Where(), std::make_pair(1, 0));
  EXPECT_EQ(MoveToNextParagraphStart(), 0);
  EXPECT_EQ(MoveToPrevParagraphEnd(), 1);
  // Offset 6 is where "words" starts, not the text's end at 11.
  EXPECT_EQ(Where(), std::make_pair(0, 6));
  At(0, 0);
  EXPECT_EQ(MoveToPrevParagraphEnd(), 0);
  EXPECT_EQ(PrevWord(), 0);
  EXPECT_EQ(PrevSentence(), 0);
}

}  // namespace
