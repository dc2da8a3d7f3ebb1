// Page descriptions with columns and frames on pages, as the composing
// tests build them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "engine/document.h"
#include "engine/tfp.h"

// A Letter page with one-inch margins and the columns given as
// (left, right) bounds.
inline HLOCAL MakeDescription(std::vector<std::pair<WORD, WORD>> columns, WORD top = 1440, WORD bottom = 1440,
                              WORD height = 15840) {
  HLOCAL d = NewPageDescription(height, 12240, 1440, 1440, top, bottom);
  PageDescription* pd = Rec<PageDescription>(d);
  LocalFree(pd->columns);
  pd->columns = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, WORD(sizeof(ColumnEntry) * columns.size()));
  pd->columnCount = WORD(columns.size());
  ColumnEntry* c = NearPtrAs<ColumnEntry>(pd->columns);
  for (std::size_t i = 0; i < columns.size(); ++i) c[i] = ColumnEntry{0, columns[i].first, columns[i].second, 0, 0};
  return d;
}

// A frame placed on a page, appended to Document.PageFrames (kept sorted by page
// by the callers).
inline HLOCAL PlaceFrame(WORD page, short l, short t, short r, short b, DWORD flags = kFrameWrapAround) {
  HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
  FrameRecord* f = Rec<FrameRecord>(h);
  f->page = page;
  f->flags = flags;
  f->left = l;
  f->top = t;
  f->right = r;
  f->bottom = b;
  f->text = kNoRecord;
  f->strings = kNoRecord;
  HLOCAL* link = &Document.PageFrames;
  while (*link) link = &Rec<FrameRecord>(*link)->next;
  *link = h;
  return h;
}

inline void FreePlacedFrames() {
  while (Document.PageFrames) {
    HLOCAL next = Rec<FrameRecord>(Document.PageFrames)->next;
    LocalFree(Document.PageFrames);
    Document.PageFrames = next;
  }
}

using Edges = std::array<int, 5>;  // left, top, right, bottom, column

inline std::vector<Edges> ChainEdges(HLOCAL list) {
  std::vector<Edges> out;
  for (HLOCAL h = list; h; h = TfpOf(h)->next) {
    const Tfp* t = TfpOf(h);
    out.push_back({t->left, t->top, t->right, t->bottom, t->column});
  }
  return out;
}
