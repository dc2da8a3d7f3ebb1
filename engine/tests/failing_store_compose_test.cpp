// Composing while the swap store fails at every n-th write: the user is
// told what the store reported, the composer stops or goes on without
// touching a record it could not have, and the paragraphs whose pages and
// text stayed in memory keep their text.
#include <random>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "pageflow_fixture.h"

namespace {

// Every n-th write of the swap store falls short as a full disk's would.
struct EveryNthWriteFails {
  explicit EveryNthWriteFails(int n) {
    every = n;
    count = failed = 0;
    saved = SwapStore.write;
    SwapStore.write = &Write;
  }
  ~EveryNthWriteFails() { SwapStore.write = saved; }
  static WORD Write(WORD id, WORD block, WORD bytes, const void* data, WORD* error) {
    if (++count % every == 0) {
      *error = kSwapDiskFull;
      ++failed;
      return 0;
    }
    return saved(id, block, bytes, data, error);
  }
  static inline TmpWriteProc saved = nullptr;
  static inline int every = 1, count = 0, failed = 0;
};

class FailingStore : public ComposeTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    savedBudget = Residency.BlockBudget;
    // Few pages and little text in memory: records and text go through the
    // store all the time.
    Residency.BlockBudget = 4000;
    for (RecordPool& pool : Store.RecordPools) {
      savedMost[&pool - Store.RecordPools] = pool.mostResident;
      pool.mostResident = pool.fewestResident;
    }
  }
  void TearDown() override {
    ComposeTest::TearDown();
    for (RecordPool& pool : Store.RecordPools) pool.mostResident = savedMost[&pool - Store.RecordPools];
    Residency.BlockBudget = savedBudget;
  }
  long savedBudget = 0;
  BYTE savedMost[2] = {};
};

TEST_P(FailingStore, ComposingToTheEndTellsTheUserAndKeepsWhatStayedInMemory) {
  UseFace("Times", 240);
  Layout({{1440, 5000}, {5300, 10800}});
  std::mt19937 rng(7);
  std::vector<std::string> paragraphs;
  for (int p = 0; p < 600; ++p) {
    std::string t;
    for (int w = 0, words = 5 + int(rng() % 40); w < words; ++w) t += std::string(1 + rng() % 9, char('a' + p % 26)) + " ";
    if (p % 7 == 0) {
      t.insert(t.size() / 2, std::string{char(kFieldCode), 'F', 0, 0, 0});
      Footnote("a note of paragraph " + std::to_string(p));
    }
    paragraphs.push_back(t);
  }
  Text(paragraphs);
  MessagesSince();
  // Every page, with the store failing.
  auto composeAll = [] {
    int r = 0;
    for (WORD n = 1; n < 400 && r != 2; ++n) {
      r = FormatToPage(n, false, false);
      if (r < 0 || Shown.ShownPage != n) return -1;
    }
    return r;
  };
  {
    EveryNthWriteFails failing(GetParam());
    EXPECT_EQ(composeAll(), 2);
    ASSERT_GT(failing.failed, 0);
    EXPECT_GT(MessagesSince(), 0);
    EXPECT_EQ(RecordedReports.LastReport, EngineReport::kTempFileError);
    EXPECT_EQ(RecordedReports.LastDetail.first, kSwapDiskFull);
  }
  // The records all stayed: every paragraph is there, and holds its text
  // unless writing its text failed (then it keeps what was written).
  int count = 0, damaged = 0;
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h), ++count) {
    ASSERT_LT(count, int(paragraphs.size()));
    const ParagraphRecord* p = LockParagraph(h);
    ASSERT_NE(p, nullptr);
    bool lost = p->flags & kParaDamaged;
    UnlockParagraph(h, false);
    std::string text = TextOf(h);
    if (lost) {
      ++damaged;
      EXPECT_EQ(paragraphs[count].substr(0, text.size()), text) << count;
    } else {
      EXPECT_EQ(paragraphs[count], text) << count;
    }
  }
  EXPECT_EQ(count, int(paragraphs.size()));
  EXPECT_LT(damaged, count);
  // With the store well again the document composes to its end untroubled.
  FreeComposerState();
  Shown.ShownPage = 0;
  EXPECT_EQ(composeAll(), 2);
  EXPECT_EQ(MessagesSince(), 0) << DefaultBox.LastMessage.text;
}

INSTANTIATE_TEST_SUITE_P(EveryNthWrite, FailingStore, ::testing::Values(1, 2, 3, 5, 8, 13, 40));

}  // namespace
