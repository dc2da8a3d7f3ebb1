// What the draft view's units share among themselves: a paragraph's text
// locked for one look, and the column rules of rows.
#pragma once

#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "view/draft.h"

struct DraftText {
  explicit DraftText(RecordHandle h) : handle(h) {
    // A row may still name a paragraph freed under it (a document closed).
    record = h == kNoRecord || !IsLiveParagraph(h) ? nullptr : LockParagraph(h);
    text = record ? LockTextBlock(record) : nullptr;
  }
  ~DraftText() {
    if (!record) return;
    if (text) UnlockTextBlock(record);
    UnlockParagraph(handle, false);
  }
  DraftText(const DraftText&) = delete;
  DraftText& operator=(const DraftText&) = delete;
  RecordHandle handle;
  ParagraphRecord* record = nullptr;
  BYTE* text = nullptr;
};

bool DraftSpaceBetweenParagraphs();
// The first-line indent of a row at offset (0 on continuation rows, and
// where it would leave no column).
int DraftRowIndent(WORD offset);
// The display columns of the item at at, and its bytes.
int DraftItemColumns(const BYTE* text, WORD at, WORD length, WORD* bytes);
bool DraftRowEndsParagraph(const DraftLineRow& row);
