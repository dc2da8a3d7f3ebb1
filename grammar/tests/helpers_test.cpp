// Messages and their placeholders, extensions, number texts, the ordered
// readers; the character grid and the small-block allocator.
#include <cstring>

#include "checker_fixture.h"

TEST_F(Checker, TemplatesMessagesAndExtensions) {
  EXPECT_EQ(fill_template("no places", "x", "y"), "no places");
  EXPECT_EQ(fill_template("@ and @ in #", "REPORT.DOC", "C:\\"), "REPORT.DOC and REPORT.DOC in C:\\");
  // Three names of 150 characters would make 450; the filled text is cut at 200.
  EXPECT_EQ(fill_template("@@@", std::string(150, 'a')).size(), 200u);
  EXPECT_EQ(load_message(5716).substr(0, 14), "You have alrea");
  EXPECT_EQ(load_message(5999), "");
  EXPECT_TRUE(Shown("Error getting string id 5999"));

  // Only a dot after the last separator starts an extension, and only the last such dot counts.
  // The long names test the limit: 3 + 72 + 4 = 79 characters are accepted, 3 + 75 + 4 = 82 are
  // refused and the path stays as it was.
  struct Ext {
    std::string path, ext, result;
    bool ok;
  } cases[] = {
      {"C:\\DIR.X\\NAME", ".sum", "C:\\DIR.X\\NAME.sum", true},
      {"C:\\DIR\\NAME.DOC", ".gbk", "C:\\DIR\\NAME.gbk", true},
      {"C:/D/N.A.B", ".prf", "C:/D/N.A.prf", true},
      {"C:\\" + std::string(72, 'N') + ".DOC", ".$$g", "C:\\" + std::string(72, 'N') + ".$$g", true},
      {"C:\\" + std::string(75, 'N'), ".sum", "C:\\" + std::string(75, 'N'), false},  // 79 would pass
  };
  // Taken by value, since set_extension rewrites the path in place.
  for (Ext c : cases) {
    EXPECT_EQ(set_extension(c.path, c.ext), c.ok) << c.result;
    EXPECT_EQ(c.path, c.result);
  }
}

TEST_F(Checker, NumberTextsAndOrderedReaders) {
  EXPECT_EQ(number_text(-1234), "-1234");
  EXPECT_EQ(number_text_base(255, 16), "ff");
  EXPECT_EQ(number_text_base(-1, -16), "-1");
  EXPECT_EQ(number_text_base(5, 2), "101");
  // Bases whose magnitude lies outside 2 to 36 give an empty text.
  for (int bad : {0, 1, -1, 37, -37}) EXPECT_EQ(number_text_base(10, bad), "") << bad;
  EXPECT_EQ(swap_bytes(0x1234), 0x3412);
  EXPECT_FALSE(needs_byte_swap());

  // The two longs use up eight of the nine bytes, so the word has only 0x01 left as its low byte
  // and takes 255 as its high byte: 0xFF01.
  Put(C("N.BIN"), std::string("\x12\x34\x56\x78\x12\x34\x56\x78\x01", 9));
  DosFILE* f = DosFopen("C:\\N.BIN", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_long_high_first(f), 0x12345678u);
  EXPECT_EQ(read_long_low_first(f), 0x78563412u);
  EXPECT_EQ(read_word(f), 0xFF01) << "past the end the bytes read as 255";
  DosFclose(f);
}

TEST_F(Checker, TheGridOfTheScreenArea) {
  TkTextMetrics m{12, 3, 1};
  // 208 over 26 letters gives the column width of 8. The status area begins two rows of 19 above
  // the bottom: 480 - 38 = 442.
  compute_grid({0, 0, 640, 480}, 26 * 8, m, 9);
  EXPECT_EQ(Grid.rowHeight, 19);
  EXPECT_EQ(Grid.columnWidth, 8);
  EXPECT_EQ(Grid.lineHeight, 16);
  EXPECT_EQ(Grid.status.top, 480 - 38);
  // A larger screen gives the same grid, as the area used stops at 640 by 480.
  compute_grid({0, 0, 800, 600}, 26 * 8, m, 9);
  EXPECT_EQ(Grid.screen.right, 640);
  EXPECT_EQ(Grid.screen.bottom, 480);
  EXPECT_EQ(Grid.rowHeight, 19);
  // A font that measures nothing on a tiny screen still gives a grid.
  compute_grid({0, 0, 10, 10}, 0, TkTextMetrics{0, 0, 0}, 0);
  EXPECT_EQ(Grid.rowHeight, 1);
  EXPECT_EQ(Grid.columnWidth, 1);
  EXPECT_TRUE(Grid.lowResolution);
  // These values fit eight columns less, held between 10 and 100: 50 gives 42, 15 would give 7 and
  // is raised, 200 would give 192 and is cut.
  for (auto [columns, width] : {std::pair{50, 42}, {15, 10}, {200, 100}}) EXPECT_EQ(context_width(columns), width);
}

TEST_F(Checker, SmallBlocksAreAlignedAndLargeOnesStandAlone) {
  std::vector<char*> blocks;
  for (int i = 0; i < 100; ++i) {
    auto* p = static_cast<char*>(alloc_small(size_t(1 + i % 37)));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
    std::memset(p, i, size_t(1 + i % 37));
    blocks.push_back(p);
  }
  // Checked only after every block is filled, so that a later block reaching into an earlier one's
  // first byte would show.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(blocks[size_t(i)][0], char(i)) << "no block overlaps the next";
  std::memset(alloc_small(5000), 0, 5000);
}

TEST_F(Checker, AWindowTypeThatDoesNotExistIsFatal) {
  ASSERT_TRUE(Start({}));
  // The exit happens in the death test's child process, so this process still has its windows for
  // the next line.
  EXPECT_EXIT(build_window(5), ::testing::ExitedWithCode(0), "");
  EXPECT_NE(build_window(kProgressWindow), 0);
}

TEST_F(Checker, DocumentWindowsAreTitledByWhatTheyShowWithTheNameCut) {
  ASSERT_TRUE(Start({}));
  struct Case {
    int mode;
    const char* title;
  } cases[] = {{8, "Document Statistics for ABCDEFGH.DOC"},
               {9, "Comparison Charts for ABCDEFGH.DOC"},
               {11, "Document Summary for ABCDEFGH.DOC"},
               {18, "Count categories for ABCDEFGH.DOC"}};
  for (const Case& c : cases) {
    // Set before the window is built, because the title's wording follows the mode.
    Shell.displayMode = c.mode;
    TkWin w = build_window(kDocumentWindow, "ABCDEFGH.DOCUMENT");
    ASSERT_NE(w, 0);
    char title[80];
    GetWindowText(w, title, sizeof title);
    EXPECT_STREQ(title, c.title);
    tk_close_window(w);
  }
}
