// A set of pixels kept as non-overlapping rectangles: the update region of
// a window, exact to the pixel without needing a GDI region.
#pragma once

#include <vector>

#include "platform/types.h"

class RectSet {
 public:
  bool Empty() const { return rects_.empty(); }
  void Clear() { rects_.clear(); }
  void Add(const RECT& r);
  void Subtract(const RECT& r);
  void Intersect(const RECT& r);
  void Offset(int dx, int dy);
  bool Contains(int x, int y) const;
  RECT Bounds() const;
  const std::vector<RECT>& Rects() const { return rects_; }

 private:
  std::vector<RECT> rects_;
};

inline bool RectHasArea(const RECT& r) { return r.left < r.right && r.top < r.bottom; }
