// The example page of the layout dialogs: a Letter page 80 twips a pixel
// (153 x 198 pixels) in a control a little wider than the page.
#include "view/examplepage.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/document.h"
#include "engine/linestyles.h"
#include "engine/pools.h"
#include "platform/memory.h"
#include "view/paintdecor.h"
#include "view_page_fixture.h"

namespace {

// Paints sample pages into an image and reads single pixels back to check where the page's parts
// land and in what colour. Each test describes its pages in twips, may then change flags, colours
// or border fields, paints, and probes points worked out at 80 twips a pixel (15840 / 198). The
// fixture owns the descriptions, so the tests hold plain pointers. A blue brush marks the control
// around the page.
constexpr int kWidth = 200, kHeight = 198;
constexpr COLORREF kBackground = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128), kDarkGrey = RGB(64, 64, 64),
                   kBlack = RGB(0, 0, 0);

// Each pair is a column's left and right edge in twips. The caller owns the returned handle and
// releases it with FreePageDescription.
HLOCAL Description(WORD height, WORD width, WORD left, WORD right, WORD top, WORD bottom,
                   const std::vector<std::pair<int, int>>& columns) {
  HLOCAL h = NewPageDescription(height, width, left, right, top, bottom);
  PageDescription& d = *Rec<PageDescription>(h);
  // The columns the description came with are freed first, or replacing their handle would leak
  // them. Array and count change together, since freeing takes both.
  FreeColumns(d.columns, d.columnCount);
  d.columns = NearAlloc(WORD(sizeof(ColumnEntry) * columns.size()));
  d.columnCount = WORD(columns.size());
  for (size_t i = 0; i < columns.size(); ++i)
    NearPtrAs<ColumnEntry>(d.columns)[i] = ColumnEntry{0, WORD(columns[i].first), WORD(columns[i].second), 0, 0};
  return h;
}

class ExamplePageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HLOCAL h : made) FreePageDescription(h);
    DeleteObject(background);
  }
  // The handle stays in made, so the returned pointer must not be freed by the test.
  PageDescription* Make(WORD height, WORD width, WORD left, WORD right, WORD top, WORD bottom,
                        const std::vector<std::pair<int, int>>& columns) {
    made.push_back(Description(height, width, left, right, top, bottom, columns));
    return Rec<PageDescription>(made.back());
  }
  PageDescription* Letter(const std::vector<std::pair<int, int>>& columns) {
    return Make(15840, 12240, 1440, 1440, 1440, 1440, columns);
  }
  // The mask drops the high byte for comparing with RGB values. Probe inside the image: a masked
  // CLR_INVALID would read as white.
  COLORREF At(const ScreenImage& image, int x, int y) { return GetPixel(image.dc, x, y) & 0xFFFFFF; }
  void Paint(ScreenImage& image, const ExamplePage& example) {
    ExamplePage e = example;
    e.background = background;
    RECT client{0, 0, image.width, image.height};
    PaintExamplePage(image.dc, client, e);
  }
  HBRUSH background = CreateSolidBrush(kBackground);
  std::vector<HLOCAL> made;
};

TEST_F(ExamplePageTest, ColumnsOfHeaderBodyAndFooterStandInTheirPlaces) {
  PageDescription* page = Letter({{1440, 6000}, {6240, 10800}});
  // Header and footer copies: 360-twip margins inside the page's 1440.
  PageDescription* header = Make(1440, 12240, 1440, 1440, 360, 360, {{1440, 10800}});
  PageDescription* footer = Make(1440, 12240, 1440, 1440, 360, 360, {{1440, 10800}});
  ScreenImage image(kWidth, kHeight);
  Paint(image, {page, header, footer});
  struct Probe {
    const char* what;
    int x, y;
    COLORREF colour;
  };
  // Pixels times 80 give twips: x 40 is 3200, inside the first column; x 76 is 6080, in the gap.
  // The header's text runs from 360 to 1080, so y 9 (720) hits it while y 2 (160) and y 15 (1200)
  // miss. The footer starts at pixel 180 and repeats this at 189 and 195.
  const Probe probes[] = {
      {"outline, top left", 0, 0, kBlack},
      {"outline, right edge", 152, 100, kBlack},
      {"beyond the page", 170, 100, kBackground},
      {"left margin", 10, 100, kWhite},
      {"first column", 40, 100, kGrey},
      {"gutter without a line", 76, 100, kWhite},
      {"second column", 100, 100, kGrey},
      {"header column", 40, 9, kDarkGrey},
      {"above the header's text", 40, 2, kWhite},
      {"between header and body", 40, 15, kWhite},
      {"footer column", 40, 189, kDarkGrey},
      {"below the footer's text", 40, 195, kWhite},
  };
  for (const Probe& p : probes) EXPECT_EQ(At(image, p.x, p.y), p.colour) << p.what;
}

TEST_F(ExamplePageTest, LineBetweenColumnsAndBorderInTheLineColour) {
  PageDescription* page = Letter({{1440, 6000}, {6240, 10800}});
  page->columnFlags |= 0x02 | kPageBorderOn;
  page->lineColor = RGB(255, 0, 0);
  page->borderSides = 0x01;
  page->borderPosition = 2;  // inside: the lines end at the margins
  ScreenImage image(kWidth, kHeight);
  Paint(image, {page});
  const COLORREF red = RGB(255, 0, 0);
  // The gap 6000..6240: the line a pixel wide at its middle, white strips
  // on both sides.
  EXPECT_EQ(At(image, 76, 100), red);
  // 6000 / 80 is 75 and 6240 / 80 is 78, so the gap is pixels 75 to 77.
  EXPECT_EQ(At(image, 75, 100), kWhite);
  EXPECT_EQ(At(image, 77, 100), kWhite);
  struct Probe {
    const char* what;
    int x, y;
    COLORREF colour;
  };
  // The margins at 1440 and 10800 fall on pixels 18 and 135. The left line takes the pixel before
  // the column, the right line the column's last pixel, 134.
  const Probe probes[] = {
      {"left side", 17, 100, red},  {"left of it", 16, 100, kWhite}, {"column right of it", 18, 100, kGrey},
      {"right side", 134, 100, red}, {"top side", 60, 17, red},      {"bottom side", 60, 179, red},
  };
  for (const Probe& p : probes) EXPECT_EQ(At(image, p.x, p.y), p.colour) << p.what;
  // One column: the line between is not drawn, the border still is.
  PageDescription* one = Letter({{1440, 10800}});
  one->columnFlags |= 0x02 | kPageBorderOn;
  one->lineColor = red;
  // Here the left side is drawn but not the right or top, so pixel 134 shows the column again.
  one->borderSides = 0x02;
  one->borderPosition = 2;
  ScreenImage single(kWidth, kHeight);
  Paint(single, {one});
  EXPECT_EQ(At(single, 76, 100), kGrey);
  EXPECT_EQ(At(single, 17, 100), red);
  EXPECT_EQ(At(single, 134, 100), kGrey);
  EXPECT_EQ(At(single, 60, 17), kWhite);
}

TEST_F(ExamplePageTest, AGreyLineColourPaintsAsItsShade) {
  PageDescription* page = Letter({{1440, 6000}, {6240, 10800}});
  page->columnFlags |= 0x02;
  int shade = 0;
  COLORREF grey = 0;
  // If several palette cells have this shade, the last one wins. Zero doubles as the mark for none
  // found, which the assertion catches.
  for (int cell = 0; cell < kLineColourCount; ++cell)
    if (FindColorShade(LineColour(cell), &shade) == 0 && shade == kShadeDarkGrey) grey = LineColour(cell);
  ASSERT_NE(grey, 0u);
  page->lineColor = grey;
  ScreenImage image(kWidth, kHeight);
  Paint(image, {page});
  EXPECT_EQ(At(image, 76, 100), kDarkGrey);
}

TEST_F(ExamplePageTest, AColumnNarrowerThanAPixelIsAPixelOfBlack) {
  // The first column is 20 twips, a quarter of a pixel, and must not vanish. The next starts at
  // 1700 / 80 = 21.25, so pixel 19 is in the gap.
  PageDescription* page = Letter({{1440, 1460}, {1700, 10800}});
  ScreenImage image(kWidth, kHeight);
  Paint(image, {page});
  EXPECT_EQ(At(image, 18, 100), kBlack);
  EXPECT_EQ(At(image, 19, 100), kWhite);
}

TEST_F(ExamplePageTest, APageWithoutWidthOrHeightStillMaps) {
  // A page of a bad file: no width, no height, margins past the page.
  for (auto [height, width] : {std::pair<WORD, WORD>{0, 0}, {0, 12240}, {15840, 0}}) {
    // With a zero extent the two 1440 margins exceed the page. Painting must still return and
    // leave the control's far corner as background.
    PageDescription* page = Make(height, width, 1440, 1440, 1440, 1440, {{1440, 10800}});
    ScreenImage image(kWidth, kHeight);
    Paint(image, {page});
    EXPECT_EQ(At(image, kWidth - 1, kHeight - 1), kBackground) << height << "x" << width;
  }
}

}  // namespace
