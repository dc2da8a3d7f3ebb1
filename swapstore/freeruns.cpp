// The free space of a swap file: up to 100 runs of free blocks, sorted by
// first block, handed out first fit.
#include <algorithm>

#include "swapfile.h"

namespace {

void RemoveRun(SwapFile& f, int i) {
  std::copy(f.runs.begin() + i + 1, f.runs.begin() + f.runCount, f.runs.begin() + i);
  --f.runCount;
}

bool IsTailRun(const FreeRun& r) { return DWORD(r.first) + r.count == kTailEnd; }

}  // namespace

WORD TMP_ALLOCLOCATION(WORD id, WORD blocks, WORD* error) {
  WORD scratch;
  if (!error) error = &scratch;
  *error = 0;
  SwapFile* f = FindSwapFile(id);
  if (!f) {
    *error = 1;
    return kSwapNoLocation;
  }
  // Blocks at or past the size limit cannot be written any more.
  WORD limitBlock = WORD(f->sizeLimit / kSwapBlockBytes);
  int i = 0;
  while (true) {
    if (i >= f->runCount) {
      *error = 1;
      return kSwapNoLocation;
    }
    FreeRun& r = f->runs[i];
    if (r.first >= limitBlock) return kSwapNoLocation;
    if (r.count >= blocks) {
      WORD first = r.first;
      r.first = WORD(r.first + blocks);
      r.count = WORD(r.count - blocks);
      if (r.count == 0) RemoveRun(*f, i);
      return first;
    }
    if (i + 1 < f->runCount && DWORD(r.first) + r.count == f->runs[i + 1].first) {
      r.count = WORD(r.count + f->runs[i + 1].count);
      RemoveRun(*f, i + 1);
      continue;
    }
    ++i;
  }
}

void TMP_FREELOCATION(WORD id, WORD firstBlock, WORD bytes) {
  SwapFile* f = FindSwapFile(id);
  if (!f) return;
  WORD count = WORD(WORD(bytes + 127) >> 7);
  if (count == 0) return;
  int i = 0;
  while (i < f->runCount && f->runs[i].first < firstBlock) ++i;
  if (i < f->runCount && DWORD(firstBlock) + count == f->runs[i].first) {
    f->runs[i].first = firstBlock;
    f->runs[i].count = WORD(f->runs[i].count + count);
    return;
  }
  if (i > 0 && DWORD(f->runs[i - 1].first) + f->runs[i - 1].count == firstBlock) {
    f->runs[i - 1].count = WORD(f->runs[i - 1].count + count);
    return;
  }
  if (f->runCount < kMaxFreeRuns) {
    std::copy_backward(f->runs.begin() + i, f->runs.begin() + f->runCount,
                       f->runs.begin() + f->runCount + 1);
    f->runs[i] = {firstBlock, count};
    ++f->runCount;
    return;
  }
  // The table is full: the freed blocks may take the place of a smaller
  // run; otherwise they stay out of use until the next clear.
  if (i < f->runCount && (f->runs[i].count < count || firstBlock == 0) &&
      !IsTailRun(f->runs[i]))
    f->runs[i] = {firstBlock, count};
}
