// Adding, subtracting and intersecting rectangles in a set kept as
// non-overlapping rectangles.
#include "user/rectset.h"

#include <algorithm>

namespace {

// Appends the parts of a that lie outside b.
void AppendDifference(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT i{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // No overlap, so a survives whole.
  if (!RectHasArea(i)) {
    out.push_back(a);
    return;
  }
  // The bands above and below take a's full width and the side pieces only the height of the
  // overlap, so no two pieces share a pixel. Cutting {3,3,6,6} from {0,0,10,10} leaves {0,0,10,3},
  // {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
  if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
}

}  // namespace

void RectSet::Add(const RECT& r) {
  if (!RectHasArea(r)) return;
  // Cutting r out first keeps the set free of overlaps; adding the same rectangle twice leaves the
  // area unchanged.
  Subtract(r);
  rects_.push_back(r);
}

void RectSet::Subtract(const RECT& r) {
  if (!RectHasArea(r)) return;
  std::vector<RECT> out;
  out.reserve(rects_.size() + 4);
  for (const RECT& a : rects_) AppendDifference(a, r, out);
  rects_.swap(out);
}

void RectSet::Intersect(const RECT& r) {
  // Unlike Add and Subtract, which ignore an r without area, this empties the set for one.
  std::vector<RECT> out;
  for (const RECT& a : rects_) {
    RECT i{std::max(a.left, r.left), std::max(a.top, r.top), std::min(a.right, r.right), std::min(a.bottom, r.bottom)};
    if (RectHasArea(i)) out.push_back(i);
  }
  rects_.swap(out);
}

void RectSet::Offset(int dx, int dy) {
  for (RECT& a : rects_) {
    a.left += dx;
    a.right += dx;
    a.top += dy;
    a.bottom += dy;
  }
}

bool RectSet::Contains(int x, int y) const {
  for (const RECT& a : rects_)
    if (x >= a.left && x < a.right && y >= a.top && y < a.bottom) return true;
  return false;
}

RECT RectSet::Bounds() const {
  if (rects_.empty()) return {0, 0, 0, 0};
  // Starting from a member, not from zeros, keeps the origin from being drawn into the bounds.
  RECT b = rects_.front();
  for (const RECT& a : rects_) {
    b.left = std::min(b.left, a.left);
    b.top = std::min(b.top, a.top);
    b.right = std::max(b.right, a.right);
    b.bottom = std::max(b.bottom, a.bottom);
  }
  return b;
}
