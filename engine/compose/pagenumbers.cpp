// The pages that carry no page number, as the page table records them.
#include "engine/pagenumbers.h"

#include "engine/paginate.h"

namespace {

// The page kind of a page that carries no page number.
constexpr BYTE kPageUnnumbered = 2;

}  // namespace

long LeadingUnnumberedPages() {
  long count = 0;
  for (WORD i = 0; const PageRecord* p = PageEntry(i); ++i) {
    if (((p->flags2 & kPageKindMask) >> kPageKindShift) != kPageUnnumbered) break;
    ++count;
  }
  return count;
}
