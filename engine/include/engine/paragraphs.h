// Paragraphs: a pooled record and a private text block, the blocks kept
// resident within a budget and paged to the swap store beyond it.
#pragma once

#include "engine/records.h"

constexpr int kMaxResidentBlocks = 80;
constexpr LONG kInitialBlockBudget = 0x8000;
// What a resident block costs beyond its size.
constexpr LONG kBlockOverhead = 32;

// Which paragraphs' text is in memory, and what the swap store must know
// of the document's state.
struct ResidencyState {
  // Bytes of text that may still become resident; below 0 after forced
  // allocations. Follows the blocks themselves: no reset touches it.
  LONG BlockBudget = kInitialBlockBudget;
  // Paragraphs whose text is resident, oldest first.
  RecordHandle ResidentBlockList[kMaxResidentBlocks] = {};
  int ResidentCount = 0;
  // A document body is being loaded in the background: its text is the
  // first to leave memory.
  bool BodyLoading = false;
  // The document is being closed: the swap store is cleared as a whole.
  bool ClosingDocument = false;
};
extern ResidencyState Residency;
// Forgets the resident list once every paragraph is gone, as a document's
// close leaves it (the budget follows the blocks themselves).
void ResetTextBlocks();

// The size of the block that holds length bytes: 128-byte steps.
constexpr WORD TextBlockSize(WORD length) {
  return length == 0 ? kTextStep : WORD((DWORD(length) + kTextStep - 1) & ~DWORD(kTextStep - 1));
}

RecordHandle NewParagraph(WORD textSize);
RecordHandle FreeParagraph(RecordHandle h);
void FreeParagraphChain(RecordHandle first);

// Every text access is a pair of these, made while the record is locked.
BYTE* LockTextBlock(ParagraphRecord* para);
void UnlockTextBlock(ParagraphRecord* para);

BOOL SetParagraphLength(ParagraphRecord* para, WORD length);
BOOL ResizeTextBlock(ParagraphRecord* para, WORD length);

void FlushTextBlocks();
BOOL EvictTextBlocks();
BOOL EvictTextBlock(RecordHandle h);
