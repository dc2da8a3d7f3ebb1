// Column arithmetic of a page or frame description: the gutter between its
// columns, the columns laid out anew across the room between the margins,
// a new column count, and the tab stops that no longer fit a column. The
// bounds stand in twips from the description's left edge; sums are made in
// 32 bits, so that margins wider than the page (a file's) or stop positions
// near the 16-bit limit neither wrap nor pass as room.
#pragma once

#include "engine/document.h"

// The gutter of one column, and where the gaps differ.
constexpr int kDefaultGutter = 240;

enum class ColumnStatus {
  Done,
  // Memory ran out: the description is unchanged.
  NoMemory,
  // The page is too narrow for the columns even without margins: the
  // description is unchanged.
  NoRoom,
};

// 240 for one column, otherwise the gap between the first two columns;
// *uniform (when given) tells whether every gap equals it.
int UniformGutter(const PageDescription* d, bool* uniform);
// The gutter a relayout uses: the uniform gutter, or 240 when the gaps
// differ.
int LayoutGutter(const PageDescription* d);

// The width each of count columns gets between the margins with the
// gutter; below 1 when there is no room.
int ColumnWidthFor(int pageWidth, int leftMargin, int rightMargin, int gutter, int count);

// The description's columns laid out from the left margin, each the
// column width wide and the gutter apart; each column then drops the stops
// that no longer fit (rulerPixel: twips of a dialog ruler pixel). When the
// columns would get less than a twip each, the left and right margins are
// narrowed (evenly, kept inside the page) until they get one.
ColumnStatus RecomputeColumns(PageDescription* d, int gutter, int rulerPixel);

// Keeps the stops whose marker ends left of the column's right bound: a
// centre stop's marker reaches half of 7 ruler pixels past its position, a
// right stop's 7. The kept stops go into an array of exactly their number
// (none: no array). FALSE when memory runs out (the column unchanged).
BOOL DropTabsOutsideColumn(ColumnEntry* column, int rulerPixel);

// A new array of count columns (1..8) with the layout gutter; column i takes
// old column i's stops that still stand inside it. NoRoom when the columns
// would get less than a twip each.
ColumnStatus SetColumnCount(PageDescription* d, WORD count);

// New left and right margins: with a uniform gutter every column is laid
// out anew; otherwise only the first column's left bound follows the left
// margin and the last column's right bound the right one (the other bounds
// and so the unequal gaps kept), and a moved column drops the stops that no
// longer fit. Unchanged on failure.
ColumnStatus ApplySideMargins(PageDescription* d, WORD left, WORD right, int rulerPixel);
