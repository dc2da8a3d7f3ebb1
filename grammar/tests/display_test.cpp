// The check window's display: the context in lines over the text ring, the
// tags of the parts-of-speech window and its rows, and the progress window
// drawn only when the whole percentage changes.
#include <string>
#include <vector>

#include "driver.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "sentence_fixture.h"
#include "stats.h"

namespace {

class DisplayTest : public SentenceFixture {
 protected:
  void SetUp() override {
    SentenceFixture::SetUp();
    reset_display();
  }
  // The ring holding text as read cells.
  static void FillRing(const std::string& text) {
    reset_ring();
    for (unsigned char c : text) append_cell(0, c);
  }
  static std::vector<std::string> Lines(int width) {
    Display.width = width;
    layout_context_lines(false, 0);
    std::vector<std::string> out;
    for (int n = 0; n < int(Display.lines.size()); ++n) out.push_back(context_line_text(n));
    return out;
  }
};

TEST_F(DisplayTest, TheContextIsBrokenBetweenWordsWithLongWordsCut) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"one two three four five six", 10, {"one two three ", "four five ", "six"}},
      // A word 9 past the width moves down; 8 past stays.
      {"abcdef ghijklmnopqr", 10, {"abcdef ", "ghijklmnop", "qr"}},
      {"abcdef ghijklmnopq", 10, {"abcdef ghijklmnopq"}},
      {std::string(90, 'x'), 60, {std::string(60, 'x'), std::string(30, 'x')}},
      // A paragraph end shows as the pilcrow that ends its line; layout
      // codes are blanks, hidden cells are left out.
      {"end.\n\nNext\ttab", 20, {"end.\xB6", "\xB6", "Next tab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FillRing(c.text);
    EXPECT_EQ(Lines(c.width), c.lines);
  }
  FillRing("ab");
  Ring.cells[std::size_t(ring_index(0))].flags = kHidden;
  EXPECT_EQ(Lines(10), std::vector<std::string>{"b"});
}

TEST_F(DisplayTest, TagsNameEachBitOrKindAndRowsAlwaysTakeAToken) {
  Open("Dogs run.\n\n");
  ASSERT_GT(tokenize_sentence(), 0);
  struct Case {
    int type;
    const char* tags;
  } cases[] = {{9, "<n,v>"}, {-16, "<art>"}, {-100, ""}, {16384, "<*>"}, {-50, "<>"}, {0, "<?>"}, {-111, "<end-of-paragraph>"},
               {2 | 256, "<plural-n,adj>"}};
  for (const Case& c : cases) {
    Sentence.tokens[0].type = std::int16_t(c.type);
    EXPECT_EQ(pos_tags_of_token(0), c.tags) << c.type;
  }
  // A number wider than a row takes a pair of rows of its own, cut.
  Open("We counted " + std::string(100, '7') + " stars and more stars tonight.\n\n");
  ASSERT_GT(tokenize_sentence(), 3);
  parse_sentence();
  std::vector<std::string> rows = pos_rows();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_LE(rows.size(), 11u);
  for (const std::string& r : rows) EXPECT_LE(r.size(), 71u);
  EXPECT_EQ(rows[2], std::string(71, '7'));
  EXPECT_EQ(rows[0].substr(0, 3), "we ");
}

// A point of the check window is a cell of the context; a double click
// takes the word, the word moves step over blanks.
TEST_F(DisplayTest, PointsWordsAndSelectionsOfTheContext) {
  Open("x\n\n");
  FillRing("one two three");
  Display.width = 60;
  Display.fit = 5;
  layout_context_lines(false, 0);
  reset_editor();
  EXPECT_EQ(context_cell_at(5 * Grid.columnWidth, 1), 4);
  EXPECT_EQ(context_cell_at(90 * Grid.columnWidth, 1), 13) << "past the line: its end";
  select_word_at(5);
  EXPECT_EQ(selection_text(), "two");
  EXPECT_EQ(Editor.caret, 4);
  EXPECT_EQ(word_move(0, +1), 4);
  EXPECT_EQ(word_move(9, -1), 8);
  EXPECT_EQ(word_move(8, -1), 4);
  EXPECT_TRUE(delete_selection());
  Display.changed = true;
  EXPECT_EQ(Lines(60), std::vector<std::string>{"one  three"});
  // A selection dragged backwards is put in order.
  context_mouse(kMousePress, 4 * Grid.columnWidth + Grid.columnWidth, 1);
  context_mouse(kMouseMove, 1 * Grid.columnWidth + Grid.columnWidth, 1);
  context_mouse(kMouseRelease, 1 * Grid.columnWidth + Grid.columnWidth, 1);
  EXPECT_EQ(selection_text(), "ne ");
  EXPECT_EQ(Editor.caret, 1);
}

}  // namespace

namespace {

// Marking a document with thousands of problems draws the progress window
// once for each whole percentage at most.
TEST_F(Checker, TheProgressIsDrawnOnlyWhenItsPercentageChanges) {
  std::string text;
  for (int k = 0; k < 400; ++k) text += "the the dog runs.. He ran,, far\n\n";
  Put(Doc("MANY.TXT"), text);
  ASSERT_TRUE(Start({"-I", Doc("MANY.TXT"), "-P", PrfFor(7)}));
  reset_display();
  Command(770);
  EXPECT_GT(DocumentTotals.problemsMarked, 1000u);
  EXPECT_GT(Display.progressDraws, 1);
  EXPECT_LE(Display.progressDraws, 101);
  abandon_document();  // the marked output waits for the save question
}

}  // namespace

namespace {

// The start screen names the files of the check, long names without
// their directory.
TEST_F(Checker, TheStartScreenNamesTheFilesOfTheCheck) {
  Put(Doc("REPORT.TXT"), "Text.\n");
  ASSERT_TRUE(Start({"-P", PrfFor(7)}));
  auto value = [](int row) {
    for (const PageText& t : start_screen_page().texts)
      if (t.row == row && t.col == 35) return t.text;
    return std::string("(none)");
  };
  EXPECT_EQ(value(17), "Not specified.");
  EXPECT_EQ(value(23), "Default.");
  tk_close();
  ASSERT_TRUE(Start({"-I", Doc("REPORT.TXT"), "-P", PrfFor(7)}));
  EXPECT_EQ(value(17), "REPORT.TXT");
  EXPECT_EQ(value(20), "REPORT.TXT");
  EXPECT_EQ(value(23), "REPORT.gbk");
}

}  // namespace

namespace {

// The colour set-up screen (display mode 17) takes the start screen's
// place: the screen in the background colour, each label in the colour it
// names, the status strip with the set-up keys.
TEST_F(Checker, TheColourSetUpScreenShowsEachLabelInItsColour) {
  ASSERT_TRUE(Start({"-P", PrfFor(7)}));
  TkWin task = tk_task_window();
  const ColorScheme& c = color_scheme_colors(color_scheme());
  ASSERT_NE(c.headings, c.text);
  int cw = Grid.columnWidth, rh = Grid.rowHeight;
  // Whether some pixel of a row's label strip has the colour.
  auto has = [&](int row, COLORREF colour) {
    HDC dc = GetDC(task);
    bool found = false;
    for (int y = row * rh; y < (row + 1) * rh && !found; ++y)
      for (int x = 15 * cw; x < 45 * cw && !found; ++x) found = GetPixel(dc, x, y) == colour;
    ReleaseDC(task, dc);
    return found;
  };
  auto pixel = [&](int x, int y) {
    HDC dc = GetDC(task);
    COLORREF p = GetPixel(dc, x, y);
    ReleaseDC(task, dc);
    return p;
  };
  tk_update_now(task);
  EXPECT_EQ(pixel(9 * cw, 8 * rh), c.headings) << "the start screen's box, drawn at start-up";
  set_status(17, true);
  tk_pump();
  EXPECT_EQ(Shell.statusText, 117);
  EXPECT_EQ(pixel(9 * cw, 8 * rh), c.background) << "no box in mode 17";
  EXPECT_EQ(pixel(15 * cw + 1, 5 * rh + 1), c.text) << "the background's label stands on the text colour";
  EXPECT_TRUE(has(5, c.background));
  EXPECT_TRUE(has(9, c.headings));
  EXPECT_FALSE(has(9, c.text));
  EXPECT_TRUE(has(13, c.text));
  EXPECT_FALSE(has(13, c.headings));
}

}  // namespace
