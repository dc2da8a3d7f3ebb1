// Paragraph records and the memory of their text blocks.
#include "engine/paragraphs.h"

#include <algorithm>
#include <cstring>

#include "engine/errors.h"
#include "engine/pools.h"
#include "engine/reports.h"
#include "services/swapstore.h"
#include "platform/memory.h"

// Keeps paragraph texts in movable memory blocks within a budget, and moves the oldest ones to the
// swap store when room is needed. Residency holds the budget and the list of resident blocks,
// ordered from oldest to newest. LockTextBlock brings an evicted text back, and UnlockTextBlock
// must follow each successful lock, because pinned or locked texts are not evicted. The modified
// bit marks text that the swap copy lacks, so eviction writes such a text first and keeps it in
// memory if the write fails.
ResidencyState Residency{};

// Just empties the list; the blocks are not freed and the budget is not changed.
void ResetTextBlocks() { Residency.ResidentCount = 0; }

namespace {


// A pinned paragraph is in the middle of an operation and a locked one has a pointer to its text
// in use, so neither block may go.
bool Evictable(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return false;
  bool ok = !(p->state & kParaPinned) && !(p->flags & kParaTextLocked);
  UnlockParagraph(h, false);
  return ok;
}

// Gives -1 for a block that is resident but outside the list, which happens when EnterBlock could
// not make room.
int ListIndexOf(RecordHandle h) {
  for (int i = 0; i < Residency.ResidentCount; ++i)
    if (Residency.ResidentBlockList[i] == h) return i;
  return -1;
}

void RemoveFromList(RecordHandle h) {
  if (Residency.ClosingDocument) return;
  int i = ListIndexOf(h);
  if (i < 0) return;
  // Closing the gap keeps the order of age: taking B out of A B C leaves A C.
  std::copy(Residency.ResidentBlockList + i + 1, Residency.ResidentBlockList + Residency.ResidentCount, Residency.ResidentBlockList + i);
  --Residency.ResidentCount;
}

// Evicts the oldest evictable entry at or after *from. 1: one went (the
// walk resumes at the same index); 0: none left or the eviction failed.
bool EvictOldestFrom(int* from) {
  for (int i = *from; i < Residency.ResidentCount; ++i) {
    if (!Evictable(Residency.ResidentBlockList[i])) continue;
    *from = i;
    return EvictTextBlock(Residency.ResidentBlockList[i]);
  }
  *from = Residency.ResidentCount;
  return false;
}

void EnterBlock(RecordHandle h, bool atOldest) {
  int walk = 0;
  // Room is made before h is added, so h cannot be chosen to make way for itself.
  while (Residency.ResidentCount >= kMaxResidentBlocks)
    if (!EvictOldestFrom(&walk)) return;  // stays resident outside the list
  if (atOldest) {
    // The entries shift right by one within the same array, so the copy has to run from the back.
    std::copy_backward(Residency.ResidentBlockList, Residency.ResidentBlockList + Residency.ResidentCount,
                       Residency.ResidentBlockList + Residency.ResidentCount + 1);
    Residency.ResidentBlockList[0] = h;
  } else {
    Residency.ResidentBlockList[Residency.ResidentCount] = h;
  }
  ++Residency.ResidentCount;
}

// Charges the budget for the block plus a fixed overhead and evicts old texts until the charge
// fits and the allocation succeeds.
HGLOBAL AllocTextBlock(WORD bytes) {
  LONG cost = LONG(bytes) + kBlockOverhead;
  int walk = 0;
  while (true) {
    // The charge is made first and taken back if it does not fit: with 100 left and a cost of 150
    // the budget falls to -50, returns to 100, and one text is evicted before the next try.
    Residency.BlockBudget -= cost;
    if (Residency.BlockBudget >= 0) {
      if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes)) return h;
    }
    Residency.BlockBudget += cost;
    if (walk >= Residency.ResidentCount) break;
    // A text that could not be written stays where it is; the allocation
    // then goes on over budget instead of losing it.
    if (!EvictOldestFrom(&walk)) break;
  }
  // Last try, with the budget allowed to go negative; out of memory is reported only if the system
  // refuses the block.
  Residency.BlockBudget -= cost;
  if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes)) return h;
  Residency.BlockBudget += cost;
  EngineReports.tell(EngineReport::kOutOfMemory, {});
  return 0;
}

// Only the difference in size is charged. Growing from 64 to 96 bytes with 20 left gives 20 - 32 <
// 0, so texts are evicted first; shrinking gives budget back. The caller pins its paragraph so
// that this block is not among those evicted.
HGLOBAL ReallocTextBlock(HGLOBAL h, WORD bytes) {
  LONG change = LONG(bytes) - LONG(GlobalSize(h));
  int walk = 0;
  while (Residency.BlockBudget - change < 0 && walk < Residency.ResidentCount)
    if (!EvictOldestFrom(&walk)) break;
  Residency.BlockBudget -= change;
  if (GlobalReAlloc(h, bytes, GMEM_MOVEABLE)) return h;
  // On failure the old block is still valid at its old size, so the charge is undone.
  Residency.BlockBudget += change;
  return 0;
}

void FreeTextMemory(HGLOBAL h) {
  // The size has to be read before the block is freed.
  Residency.BlockBudget += LONG(GlobalSize(h)) + kBlockOverhead;
  GlobalFree(h);
}

void CheckMagic(const ParagraphRecord* p) {
  if (p->magic != kParagraphMagic) ReportInternalError(p);
}

// Writes a resident text to its swap copy, giving it a location first.
// False after reporting, with the text, its length and its state as they
// were.
bool WriteTextBlock(ParagraphRecord* p) {
  WORD err = 0;
  bool fresh = false;
  // A location once given is used again by later writes, until the text is resized or freed.
  if (p->swapLocation == kSwapNoLocation) {
    WORD loc = NewSwapLocation(p->length);
    if (loc == kSwapNoLocation) return false;
    p->swapLocation = loc;
    fresh = true;
  }
  const void* text = GlobalLock(p->text);
  // A text that cannot be locked counts as zero bytes written and takes the failure path.
  WORD written = text ? SwapWrite(p->swapLocation, p->length, text, &err) : 0;
  if (text) GlobalUnlock(p->text);
  if (written == p->length) {
    p->state &= BYTE(~kParaModified);
    MarkRecordChanged(p, kParagraphPool);
    return true;
  }
  if (err) ReportTempFileError(err);
  // Only a location taken in this call is given back; an older one stays with the paragraph.
  if (fresh) {
    SwapFreeLocation(p->swapLocation, p->length);
    p->swapLocation = kSwapNoLocation;
  }
  MarkRecordChanged(p, kParagraphPool);
  return false;
}

// Reads a text back from the swap store. When no block can be had the
// lock fails and the paragraph keeps its length and its swap copy.
bool LoadTextBlock(ParagraphRecord* p) {
  HGLOBAL block = AllocTextBlock(TextBlockSize(p->length));
  if (!block) return false;
  auto* text = static_cast<BYTE*>(GlobalLock(block));
  // A length of 1 is just the terminator, which eviction does not write out, so there is nothing
  // to read.
  if (p->length <= 1) {
    text[0] = 0;
  } else {
    WORD err = 0;
    WORD got = p->swapLocation == kSwapNoLocation ? 0 : SwapRead(p->swapLocation, p->length, text, &err);
    if (err) ReportTempFileError(err);
    if (got < p->length) {
      EngineReports.tell(EngineReport::kTempReadError, {});
      // The missing characters become '?': with length 10 and 4 bytes read, bytes 4 to 8 are
      // filled and byte 9 is left for the terminator.
      if (got < p->length - 1) std::memset(text + got, '?', p->length - 1 - got);
      p->flags |= kParaDamaged;
    }
  }
  // The damaged flag stays set, so the terminator is put back on later loads as well.
  if (p->flags & kParaDamaged) text[p->length - 1] = 0;
  GlobalUnlock(block);
  p->text = block;
  p->state |= kParaResident;
  MarkRecordChanged(p, kParagraphPool);
  RecordHandle h = HandleOfParagraphRecord(p);
  if (h != kNoRecord) EnterBlock(h, false);
  return true;
}

}  // namespace

// Creates a resident, unlinked paragraph whose length is the rounded block size, not textSize.
// Callers that need the exact length set it with SetParagraphLength, and the text bytes are theirs
// to fill.
RecordHandle NewParagraph(WORD textSize) {
  WORD size = TextBlockSize(textSize);
  RecordHandle h = AllocParagraphRecord();
  if (h == kNoRecord) {
    ReportOutOfMemory(15);
    return kNoRecord;
  }
  HGLOBAL block = AllocTextBlock(size);
  ParagraphRecord* p = block ? LockParagraph(h) : nullptr;
  if (!p) {
    if (block) FreeTextMemory(block);
    FreeParagraphRecord(h);
    return kNoRecord;
  }
  p->style = 0;
  p->text = block;
  p->length = size;
  // There is no swap copy yet, so the text counts as modified from the start.
  p->state = kParaResident | kParaModified;
  p->flags = kParaChanged;
  p->swapLocation = kSwapNoLocation;
  p->next = kNoRecord;
  p->lockCount = 0;
  UnlockParagraph(h, true);
  // While the body is loading, new texts enter at the oldest end and are the first to be evicted.
  EnterBlock(h, Residency.BodyLoading);
  return h;
}

RecordHandle FreeParagraph(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return 0;
  if (p->state & kParaResident) {
    // The entry has to leave the list before the record is freed, or a later eviction would come
    // upon a dead handle.
    RemoveFromList(h);
    if (p->text) FreeTextMemory(p->text);
    p->text = 0;
    p->state &= BYTE(~kParaResident);
  }
  if (p->swapLocation != kSwapNoLocation && !Residency.ClosingDocument)
    SwapFreeLocation(p->swapLocation, p->length);
  p->swapLocation = kSwapNoLocation;
  UnlockItem(h, kParagraphPool | kRecordChanged);
  FreeParagraphRecord(h);
  return h;
}

void FreeParagraphChain(RecordHandle first) {
  while (first != kNoRecord) {
    RecordHandle next = kNoRecord;
    if (ParagraphRecord* p = LockParagraph(first)) {
      // The link is read first, because freeing the paragraph gives up the record that holds it.
      next = p->next;
      UnlockParagraph(first, false);
    }
    FreeParagraph(first);
    first = next;
  }
}

// Returns the text, loading it if needed, or null when no memory can be had. Locks nest and are
// counted, so each one that succeeds needs its own UnlockTextBlock.
BYTE* LockTextBlock(ParagraphRecord* p) {
  CheckMagic(p);
  if (!(p->state & kParaResident)) {
    if (!LoadTextBlock(p)) return nullptr;
  } else if (!Residency.ClosingDocument) {
    // A block left outside a full list (every entry pinned, locked or
    // unwritable at the time) comes back under the budget when it is used.
    RecordHandle h = HandleOfParagraphRecord(p);
    if (h != kNoRecord && ListIndexOf(h) < 0 && !(p->flags & kParaTextLocked)) {
      // The pin is removed only if it was set here; a pin the caller placed must outlast this
      // call.
      bool pinnedHere = !(p->state & kParaPinned);
      p->state |= kParaPinned;
      EnterBlock(h, false);
      if (pinnedHere) p->state &= BYTE(~kParaPinned);
    }
  }
  auto* text = static_cast<BYTE*>(GlobalLock(p->text));
  // When the lock fails, the other texts are evicted and the heap compacted before one more try.
  // The pin keeps this text out of that eviction.
  if (!text) {
    bool pinnedHere = !(p->state & kParaPinned);
    p->state |= kParaPinned;
    EvictTextBlocks();
    if (pinnedHere) p->state &= BYTE(~kParaPinned);
    GlobalCompact(0xFFFFFFFF);
    text = static_cast<BYTE*>(GlobalLock(p->text));
  }
  if (text) {
    ++p->lockCount;
    p->flags |= kParaTextLocked;
  }
  return text;
}

void UnlockTextBlock(ParagraphRecord* p) {
  GlobalUnlock(p->text);
  if (p->lockCount > 0) --p->lockCount;
  // The text can be evicted again only when the last nested lock is gone.
  if (p->lockCount == 0) p->flags &= BYTE(~kParaTextLocked);
}

// Leaves the paragraph with the rounded size as its length; SetParagraphLength then stores the
// exact one.
BOOL ResizeTextBlock(ParagraphRecord* p, WORD length) {
  WORD size = TextBlockSize(length);
  if ((p->state & kParaResident) && TextBlockSize(p->length) == size) return TRUE;
  if (!(p->state & kParaResident) && !LoadTextBlock(p)) return FALSE;
  if (TextBlockSize(p->length) == size) return TRUE;
  bool pinnedHere = !(p->state & kParaPinned);
  p->state |= kParaPinned;
  bool ok = ReallocTextBlock(p->text, size) != 0;
  if (ok) {
    // The swap location is released with the old length, so this must come before the length
    // changes. The next write takes a new location.
    if (p->swapLocation != kSwapNoLocation && !Residency.ClosingDocument)
      SwapFreeLocation(p->swapLocation, p->length);
    p->swapLocation = kSwapNoLocation;
    p->length = size;
    p->state |= kParaModified;
    p->flags |= kParaChanged;
  }
  if (pinnedHere) p->state &= BYTE(~kParaPinned);
  MarkRecordChanged(p, kParagraphPool);
  return ok ? TRUE : FALSE;
}

BOOL SetParagraphLength(ParagraphRecord* p, WORD length) {
  bool ok;
  // The block is resized only when the length crosses a step. If the step were 16, going from 20
  // to 30 would stay in the same block, while 33 would need a larger one.
  if ((p->length - 1) / kTextStep != (length - 1) / kTextStep)
    ok = ResizeTextBlock(p, length);
  else
    ok = (p->state & kParaResident) || LoadTextBlock(p);
  if (!ok) {
    EngineReports.tell(EngineReport::kOutOfMemory, {});
    return FALSE;
  }
  if (p->length != length) {
    // The swap copy holds the old length: it is stale now.
    p->state |= kParaModified;
    p->flags |= kParaChanged;
  }
  p->length = length;
  MarkRecordChanged(p, kParagraphPool);
  return TRUE;
}

// Writes the modified texts in the list to the swap store but keeps them resident, and stops at
// the first write that fails.
void FlushTextBlocks() {
  for (int i = 0; i < Residency.ResidentCount; ++i) {
    RecordHandle h = Residency.ResidentBlockList[i];
    ParagraphRecord* p = LockParagraph(h);
    if (!p) continue;
    bool ok = true;
    if ((p->state & kParaResident) && (p->state & kParaModified) && p->length != 1)
      ok = WriteTextBlock(p);
    UnlockParagraph(h, true);
    // A short write leaves the text as it was, still resident.
    if (!ok) return;
  }
}

BOOL EvictTextBlocks() {
  int walk = 0;
  while (walk < Residency.ResidentCount)
    if (!EvictOldestFrom(&walk)) break;
  // One remaining block still counts as success, since the caller may have pinned its own.
  return Residency.ResidentCount < 2;
}

BOOL EvictTextBlock(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return FALSE;
  CheckMagic(p);
  // The write comes before the block is freed. A text of length 1 is skipped because loading
  // rebuilds its terminator.
  if ((p->state & kParaResident) && (p->state & kParaModified) && p->length != 1 &&
      !WriteTextBlock(p)) {
    // Kept resident and modified: nothing still in memory is lost.
    UnlockParagraph(h, true);
    return FALSE;
  }
  // An empty text needs no swap copy, so any location left from a longer text is given back.
  if (p->length == 1 && p->swapLocation != kSwapNoLocation) {
    if (!Residency.ClosingDocument) SwapFreeLocation(p->swapLocation, p->length);
    p->swapLocation = kSwapNoLocation;
  }
  RemoveFromList(h);
  if (p->text) FreeTextMemory(p->text);
  p->text = 0;
  p->state &= BYTE(~(kParaResident | kParaModified));
  UnlockParagraph(h, true);
  return TRUE;
}
