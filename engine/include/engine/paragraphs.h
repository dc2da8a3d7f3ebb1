// Paragraphs: a pooled record and a private text block, the blocks kept
// resident within a budget and paged to the swap store beyond it.
#pragma once

#include "engine/records.h"

constexpr int kMaxResidentBlocks = 80;
constexpr LONG kInitialBlockBudget = 0x8000;
// What a resident block costs beyond its size.
constexpr LONG kBlockOverhead = 32;

// Bytes of text that may still become resident; below 0 after forced
// allocations. Never reset.
extern LONG BlockBudget;
// Paragraphs whose text is resident, oldest first.
extern RecordHandle ResidentBlockList[kMaxResidentBlocks];
extern int ResidentCount;
// Forgets the resident list once every paragraph is gone, as a document's
// close leaves it (the budget follows the blocks themselves).
void ResetTextBlocks();
// A document body is being loaded in the background: its text is the
// first to leave memory.
extern bool BodyLoading;
// The document is being closed: the swap store is cleared as a whole.
extern bool ClosingDocument;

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
