// Column arithmetic of page and frame descriptions: gutter, relayout of the
// columns between the margins, column count, stops that no longer fit.
#include "engine/pagecolumns.h"

#include <algorithm>
#include <vector>

#include "engine/pools.h"
#include "platform/memory.h"

namespace {

// Lays out the columns of a page description between its margins and keeps each column's tab stops
// in step. Stop positions are relative to their column's left edge, so moving a column leaves them
// valid and only a change of width can push them out. The functions that change columns first
// compute edges and build new stop arrays, and then replace the old ones, so a failure leaves the
// description as it was. The gutter isn't stored: it is read back from the gaps between columns.
constexpr int kMaxColumnCount = 8;
// A right stop's ruler marker is this many ruler pixels wide, a centre
// stop's reaches half of it past the stop.
constexpr int kMarkerPixels = 7;

ColumnEntry* Columns(const PageDescription* d) { return d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr; }
TabStop* Tabs(const ColumnEntry& c) { return c.tabs ? NearPtrAs<TabStop>(c.tabs) : nullptr; }

// With a ruler pixel of 15, a right stop needs 105 units and a centre stop 52, as the halving
// comes last and truncates.
int MarkerAllowance(WORD type, int rulerPixel) {
  switch (type & kTabKindBits) {
    case kTabTypeCenter: return kMarkerPixels * rulerPixel / 2;
    case kTabTypeRight: return kMarkerPixels * rulerPixel;
    default: return 0;
  }
}

// The stops of column that keep(stop) accepts, in a new array (0 for none,
// *count their number). FALSE when memory runs out.
template <class Keep>
BOOL KeptStops(const ColumnEntry& column, Keep keep, HLOCAL* array, WORD* count) {
  *array = 0;
  *count = 0;
  const TabStop* t = Tabs(column);
  WORD n = 0;
  // Counts first so that the array is allocated at its exact size; keep must therefore give the
  // same answers in the second pass.
  for (WORD k = 0; t && k < column.tabCount; ++k)
    if (keep(t[k])) ++n;
  // No stops left is a success with a 0 handle, so callers must test the result and not the
  // handle.
  if (!n) return TRUE;
  HLOCAL h = NearAlloc(WORD(sizeof(TabStop) * n));
  if (!h) return FALSE;
  TabStop* out = NearPtrAs<TabStop>(h);
  WORD m = 0;
  for (WORD k = 0; k < column.tabCount; ++k)
    if (keep(t[k])) out[m++] = t[k];
  *array = h;
  *count = n;
  return TRUE;
}

// The test is strict: in a column from 1000 to 3000 with a ruler pixel of 15, a right stop at 1894
// fits (2999) and one at 1895 doesn't.
auto FitsColumn(int left, int right, int rulerPixel) {
  return [=](const TabStop& s) { return left + int(s.position) + MarkerAllowance(s.type, rulerPixel) < right; };
}

// Narrows the margins evenly until count columns of at least a twip fit;
// false when even no margins leave that room.
bool MakeRoom(int width, int gutter, int count, int* left, int* right) {
  int need = gutter * (count - 1) + count;
  int deficit = need - (width - *left - *right);
  if (deficit <= 0) return true;
  if (*left + *right < deficit) return false;
  // Half the deficit comes from the left, the rest from the right, and what the right can't give
  // falls back on the left. With margins 300 and 10 and a deficit of 100, the right gives 10 and
  // the left 90. The check above keeps both from going negative.
  int fromLeft = std::min(*left, deficit / 2);
  int fromRight = std::min(*right, deficit - fromLeft);
  fromLeft = deficit - fromRight;
  *left -= fromLeft;
  *right -= fromRight;
  return true;
}

}  // namespace

// Returns the first gap, or the default below two columns. Later gaps are compared only when the
// caller passes uniform; two columns always count as uniform.
int UniformGutter(const PageDescription* d, bool* uniform) {
  if (uniform) *uniform = true;
  const ColumnEntry* c = Columns(d);
  if (!c || d->columnCount < 2) return kDefaultGutter;
  int gap = int(c[1].left) - int(c[0].right);
  for (WORD i = 2; uniform && i < d->columnCount; ++i)
    if (int(c[i].left) - int(c[i - 1].right) != gap) *uniform = false;
  return gap;
}

int LayoutGutter(const PageDescription* d) {
  bool uniform = false;
  int gap = UniformGutter(d, &uniform);
  return uniform ? gap : kDefaultGutter;
}

// A page of 12240 with margins of 1440, a gutter of 720 and two columns leaves 8640, so 4320 each.
// A room of -1 for two columns gives -1, where plain division would give 0.
int ColumnWidthFor(int pageWidth, int leftMargin, int rightMargin, int gutter, int count) {
  if (count < 1) return 0;
  int room = gutter * (1 - count) + pageWidth - rightMargin - leftMargin;
  // Rounded towards minus infinity, so that no room never reads as a twip.
  return room >= 0 ? room / count : -((-room + count - 1) / count);
}

// Gives all columns one width, narrowing the margins if needed. MakeRoom guarantees a width of at
// least 1 here.
ColumnStatus RecomputeColumns(PageDescription* d, int gutter, int rulerPixel) {
  ColumnEntry* c = Columns(d);
  int n = d->columnCount;
  if (!c || n < 1) return ColumnStatus::Done;
  int left = d->leftMargin, right = d->rightMargin;
  if (!MakeRoom(d->width, gutter, n, &left, &right)) return ColumnStatus::NoRoom;
  int w = ColumnWidthFor(d->width, left, right, gutter, n);
  // The stops are sorted out first, so that running out of memory leaves
  // every column as it was.
  std::vector<int> lefts(size_t(n), 0);
  std::vector<HLOCAL> kept(size_t(n), 0);
  std::vector<WORD> keptCount(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    lefts[size_t(i)] = i == 0 ? left : lefts[size_t(i - 1)] + w + gutter;
    int l = lefts[size_t(i)];
    if (KeptStops(c[i], FitsColumn(l, l + w, rulerPixel), &kept[size_t(i)], &keptCount[size_t(i)])) continue;
    // Entries not reached, and the one that failed, are still 0 and are skipped.
    for (HLOCAL h : kept)
      if (h) LocalFree(h);
    return ColumnStatus::NoMemory;
  }
  // Nothing can fail from here on, so margins, edges and stops change together.
  d->leftMargin = WORD(left);
  d->rightMargin = WORD(right);
  for (int i = 0; i < n; ++i) {
    c[i].left = WORD(lefts[size_t(i)]);
    c[i].right = WORD(lefts[size_t(i)] + w);
    if (c[i].tabs) LocalFree(c[i].tabs);
    c[i].tabs = kept[size_t(i)];
    c[i].tabCount = keptCount[size_t(i)];
  }
  return ColumnStatus::Done;
}

BOOL DropTabsOutsideColumn(ColumnEntry* column, int rulerPixel) {
  HLOCAL kept = 0;
  WORD count = 0;
  if (!KeptStops(*column, FitsColumn(column->left, column->right, rulerPixel), &kept, &count)) return FALSE;
  if (column->tabs) LocalFree(column->tabs);
  column->tabs = kept;
  column->tabCount = count;
  return TRUE;
}

ColumnStatus SetColumnCount(PageDescription* d, WORD count) {
  if (count < 1 || count > kMaxColumnCount) return ColumnStatus::NoRoom;
  int g = LayoutGutter(d);
  int w = ColumnWidthFor(d->width, d->leftMargin, d->rightMargin, g, count);
  if (w < 1) return ColumnStatus::NoRoom;
  HLOCAL array = NearAlloc(WORD(sizeof(ColumnEntry) * count));
  if (!array) return ColumnStatus::NoMemory;
  ColumnEntry* fresh = NearPtrAs<ColumnEntry>(array);
  const ColumnEntry* old = Columns(d);
  WORD oldCount = old ? d->columnCount : 0;
  for (int i = 0; i < count; ++i) {
    int l = i == 0 ? int(d->leftMargin) : int(fresh[i - 1].right) + g;
    fresh[i] = ColumnEntry{0, WORD(l), WORD(l + w), 0, 0};
    if (i >= oldCount) continue;
    // The left edge cancels out, so a stop stays if its position is below the new width; marker
    // size isn't considered here.
    auto inside = [l, w](const TabStop& s) { return int(s.position) + l < l + w; };
    if (KeptStops(old[i], inside, &fresh[i].tabs, &fresh[i].tabCount)) continue;
    // Only the i entries before this one have been completed.
    FreeColumns(array, WORD(i));
    return ColumnStatus::NoMemory;
  }
  // The old columns can go only now, since their stops were read throughout the loop.
  FreeColumns(d->columns, oldCount);
  d->columns = array;
  d->columnCount = count;
  return ColumnStatus::Done;
}

ColumnStatus ApplySideMargins(PageDescription* d, WORD left, WORD right, int rulerPixel) {
  bool uniform = false;
  int gutter = UniformGutter(d, &uniform);
  ColumnEntry* c = Columns(d);
  if (uniform || !c) {
    WORD oldLeft = d->leftMargin, oldRight = d->rightMargin;
    // RecomputeColumns reads the margins from the description, so they are set beforehand and put
    // back if it fails.
    d->leftMargin = left;
    d->rightMargin = right;
    ColumnStatus status = RecomputeColumns(d, gutter, rulerPixel);
    if (status != ColumnStatus::Done) d->leftMargin = oldLeft, d->rightMargin = oldRight;
    return status;
  }
  // Uneven gaps need at least three columns, so first and last are different entries. Only they
  // change, and the inner columns stay put.
  WORD lastIndex = WORD(d->columnCount - 1);
  bool moveLeft = left != d->leftMargin, moveRight = right != d->rightMargin;
  ColumnEntry first = c[0], last = c[lastIndex];
  first.left = left;
  // Clamped at 0 because a right margin wider than the page would wrap around in a WORD.
  last.right = WORD(std::max(0, int(d->width) - int(right)));
  if ((moveLeft && first.left >= c[0].right) || (moveRight && last.left >= last.right)) return ColumnStatus::NoRoom;
  // Both moved columns are sorted out before either changes.
  HLOCAL firstTabs = 0, lastTabs = 0;
  WORD firstCount = 0, lastCount = 0;
  if (moveLeft && !KeptStops(first, FitsColumn(first.left, first.right, rulerPixel), &firstTabs, &firstCount))
    return ColumnStatus::NoMemory;
  if (moveRight && !KeptStops(last, FitsColumn(last.left, last.right, rulerPixel), &lastTabs, &lastCount)) {
    // The first column's new stops aren't installed yet, so they must be released here.
    if (firstTabs) LocalFree(firstTabs);
    return ColumnStatus::NoMemory;
  }
  auto install = [](ColumnEntry& column, HLOCAL tabs, WORD count) {
    if (column.tabs) LocalFree(column.tabs);
    column.tabs = tabs;
    column.tabCount = count;
  };
  d->leftMargin = left;
  d->rightMargin = right;
  if (moveLeft) {
    c[0].left = first.left;
    install(c[0], firstTabs, firstCount);
  }
  if (moveRight) {
    c[lastIndex].right = last.right;
    install(c[lastIndex], lastTabs, lastCount);
  }
  return ColumnStatus::Done;
}
