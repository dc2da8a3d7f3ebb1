// A document at its limits. A swap store with no room left, on the real
// store: the texts that cannot go out stay, the document-memory message
// comes once while the store stays full, and again only once it had room
// and filled up anew. A full paragraph pool: no paragraph is given the
// handle the readers answer a failure with.
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine_fixture.h"

namespace {

class SwapFull : public EngineTest {};

TEST_F(SwapFull, AFullStoreIsToldOnceUntilItHadRoomAgain) {
  WORD error = 0;
  WORD all = SwapAllocLocation(0xFFFF, &error);
  ASSERT_NE(all, kSwapNoLocation);
  EXPECT_FALSE(SwapStoreHasRoom(1));
  std::vector<RecordHandle> paragraphs;
  for (int i = 0; i < 6; ++i) paragraphs.push_back(MakeParagraph(std::string(300, char('a' + i))));
  MessagesSince();
  for (RecordHandle h : paragraphs) EXPECT_FALSE(EvictTextBlock(h));
  EXPECT_EQ(MessagesSince(), 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kDocumentFull) << DefaultBox.LastMessage.text << "/" << DefaultBox.LastMessage.helpContext;
  // Three blocks given back: one text of 301 bytes goes out, the next one
  // finds the store full again and says so.
  SwapFreeLocation(all, 3 * kSwapBlockBytes);
  EXPECT_TRUE(SwapStoreHasRoom(3));
  EXPECT_FALSE(SwapStoreHasRoom(4));
  EXPECT_TRUE(EvictTextBlock(paragraphs[0]));
  EXPECT_FALSE(EvictTextBlock(paragraphs[1]));
  EXPECT_FALSE(EvictTextBlock(paragraphs[2]));
  EXPECT_EQ(MessagesSince(), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TextOf(paragraphs[std::size_t(i)]), std::string(300, char('a' + i)));
}

TEST_F(SwapFull, TheParagraphPoolIsFullBeforeTheFailureHandle) {
  int made = 0;
  for (RecordHandle h; (h = AllocParagraphRecord()) != kNoRecord; ++made) ASSERT_NE(h, kLastPoolHandle) << made;
  EXPECT_EQ(made, 512 * 128 - 2);
  EXPECT_EQ(AllocParagraphRecord(), kNoRecord);
}

}  // namespace
