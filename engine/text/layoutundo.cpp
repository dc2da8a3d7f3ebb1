// Undo of a page layout's change: its state as bytes, and those bytes put
// back into the layout's own description records.
#include "engine/layoutundo.h"

#include <cstring>

#include "engine/document.h"
#include "engine/pools.h"
#include "engine/undo.h"

namespace {

// What the bytes begin with: the layout's own words, and whether a left
// page description follows the right one.
struct LayoutStateHead {
  BYTE pageSize;
  BYTE options;
  BYTE hasLeft;
};

void Append(std::vector<BYTE>* out, const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  out->insert(out->end(), b, b + n);
}

// A description, its column entries (their stop tables as counts), then
// every column's stops.
void AppendDescription(HLOCAL h, std::vector<BYTE>* out) {
  const PageDescription* d = Rec<PageDescription>(h);
  const ColumnEntry* c = d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr;
  PageDescription head = *d;
  head.columns = 0;
  if (!c) head.columnCount = 0;
  Append(out, &head, sizeof head);
  for (WORD i = 0; i < head.columnCount; ++i) {
    ColumnEntry e = c[i];
    if (!e.tabs) e.tabCount = 0;
    e.tabs = 0;
    Append(out, &e, sizeof e);
  }
  for (WORD i = 0; i < head.columnCount; ++i)
    if (c[i].tabs && c[i].tabCount) Append(out, NearPtrAs<BYTE>(c[i].tabs), sizeof(TabStop) * c[i].tabCount);
}

// One description read at *at into a new columns table of its own; false
// when the bytes run short or memory runs out (nothing left behind).
bool ReadDescription(const BYTE* data, WORD length, DWORD* at, PageDescription* out) {
  if (*at + sizeof(PageDescription) > length) return false;
  std::memcpy(out, data + *at, sizeof *out);
  *at += sizeof *out;
  out->columns = 0;
  const WORD count = out->columnCount;
  if (!count) return true;
  if (*at + DWORD(count) * sizeof(ColumnEntry) > length) return false;
  HLOCAL table = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, WORD(count * sizeof(ColumnEntry)));
  if (!table) return false;
  ColumnEntry* c = NearPtrAs<ColumnEntry>(table);
  std::memcpy(c, data + *at, count * sizeof(ColumnEntry));
  *at += DWORD(count) * sizeof(ColumnEntry);
  for (WORD i = 0; i < count; ++i) c[i].tabs = 0;
  for (WORD i = 0; i < count; ++i) {
    if (!c[i].tabCount) continue;
    DWORD bytes = DWORD(c[i].tabCount) * sizeof(TabStop);
    HLOCAL tabs = *at + bytes <= length && bytes < 0xFFF0 ? LocalAlloc(LMEM_FIXED, WORD(bytes)) : 0;
    if (!tabs) {
      for (WORD j = i; j < count; ++j) c[j].tabCount = 0;
      FreeColumns(table, count);
      return false;
    }
    std::memcpy(NearPtrAs<BYTE>(tabs), data + *at, bytes);
    *at += bytes;
    c[i].tabs = tabs;
  }
  out->columns = table;
  return true;
}

// The read fields go into the record in place; its old columns are freed.
void PutDescription(HLOCAL h, const PageDescription& read) {
  PageDescription* d = Rec<PageDescription>(h);
  FreeColumns(d->columns, d->columnCount);
  *d = read;
}

}  // namespace

bool IsDocumentLayout(HLOCAL layout) {
  for (HLOCAL l = Document.LayoutList; layout && l; l = Rec<PageLayout>(l)->next)
    if (l == layout) return true;
  return false;
}

void RecordLayoutChange(HLOCAL layout) {
  if (!IsDocumentLayout(layout) || !Rec<PageLayout>(layout)->rightDescription) return;
  RecordUndo(kUndoLayoutChanged, layout, 0, 0, 0, 0);
}

void LayoutStateBytes(HLOCAL layout, std::vector<BYTE>* data) {
  data->clear();
  if (!IsDocumentLayout(layout)) return;
  const PageLayout* l = Rec<PageLayout>(layout);
  if (!l->rightDescription) return;
  LayoutStateHead head{l->pageSize, l->options, BYTE(l->leftDescription ? 1 : 0)};
  Append(data, &head, sizeof head);
  AppendDescription(l->rightDescription, data);
  if (l->leftDescription) AppendDescription(l->leftDescription, data);
}

bool PutLayoutStateBack(HLOCAL layout, const BYTE* data, WORD length) {
  if (!IsDocumentLayout(layout) || length < sizeof(LayoutStateHead) || !Rec<PageLayout>(layout)->rightDescription)
    return false;
  LayoutStateHead head;
  std::memcpy(&head, data, sizeof head);
  DWORD at = sizeof head;
  PageDescription right{}, left{};
  if (!ReadDescription(data, length, &at, &right)) return false;
  HLOCAL newLeft = 0;
  // What was read is let go; the layout stays as it was.
  auto giveUp = [&] {
    if (newLeft) LocalFree(newLeft);
    FreeColumns(right.columns, right.columnCount);
    FreeColumns(left.columns, left.columnCount);
    return false;
  };
  if (head.hasLeft) {
    bool made = !Rec<PageLayout>(layout)->leftDescription;
    if (made && !(newLeft = NearAlloc(sizeof(PageDescription)))) return giveUp();
    if (!ReadDescription(data, length, &at, &left)) return giveUp();
  }
  if (at != length) return giveUp();
  PageLayout* l = Rec<PageLayout>(layout);
  l->pageSize = head.pageSize;
  l->options = head.options;
  PutDescription(l->rightDescription, right);
  if (head.hasLeft) {
    if (newLeft) {
      *Rec<PageDescription>(newLeft) = PageDescription{};
      l->leftDescription = newLeft;
    }
    PutDescription(l->leftDescription, left);
  } else if (l->leftDescription) {
    FreePageDescription(l->leftDescription);
    l->leftDescription = 0;
  }
  return true;
}
