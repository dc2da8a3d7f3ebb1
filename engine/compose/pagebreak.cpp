// Hard page breaks.
#include "engine/pagebreak.h"

#include <cstring>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/linerec.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/undolevels.h"

// Finds, inserts and removes the page break code kept in a paragraph's text: two marker bytes, a
// kind byte and a two-byte layout handle, low byte first. A code is recognised only when it lies
// wholly within the paragraph and both marker bytes match, and removal relies on that check before
// it deletes anything. Insertion and removal both refresh the paragraph's special-code flag after
// changing the text, and insertion then moves the caret past the break.
bool ReadPageBreakCode(RecordHandle paragraph, WORD offset, BYTE* kind, HLOCAL* layout) {
  ParagraphRecord* p = LockParagraph(paragraph);
  if (!p) return false;
  bool found = false;
  if (WORD(offset + kPageBreakCodeBytes) <= p->length) {
    const BYTE* t = LockTextBlock(p);
    if (t && t[offset] == kFieldCode && t[offset + 1] == kPageBreakLetter) {
      found = true;
      if (kind) *kind = t[offset + 2];
      WORD l;
      std::memcpy(&l, t + offset + 3, sizeof l);
      if (layout) *layout = l;
    }
    if (t) UnlockTextBlock(p);
  }
  UnlockParagraph(paragraph, false);
  return found;
}

WORD PageBreakOffsetOfLine(const LineRecord* line) {
  if (!(line->flagsC & kLinePageBreak)) return kNoOffset;
  // The code ends the line, within its length.
  WORD end = WORD(line->start + line->length);
  // The length test keeps the subtraction from reaching back before the line. With a five-byte
  // code, a line starting at 40 with length 12 is read at offset 47.
  if (line->length >= kPageBreakCodeBytes && ReadPageBreakCode(line->paragraph, WORD(end - kPageBreakCodeBytes),
                                                                 nullptr, nullptr))
    return WORD(end - kPageBreakCodeBytes);
  return kNoOffset;
}

bool PageBreakOfLine(const LineRecord* line, BYTE* kind, HLOCAL* layout) {
  WORD at = PageBreakOffsetOfLine(line);
  return at != kNoOffset && ReadPageBreakCode(line->paragraph, at, kind, layout);
}

int InsertPageBreakCode(BYTE kind, HLOCAL layout) {
  RecordHandle para = Selection.CaretParagraph;
  WORD at = Selection.CaretOffset;
  if (para == kNoRecord) return -2;
  // A break typed at the start of a paragraph ends the paragraph before.
  ParagraphRecord* p = LockParagraph(para);
  const BYTE* t = LockTextBlock(p);
  WORD firstStop = SkipToCaretStop(t, p, 0);
  UnlockTextBlock(p);
  UnlockParagraph(para, false);
  RecordHandle before = PrevParagraph(para);
  if (at <= firstStop && before != kNoRecord) {
    para = before;
    // One before the length puts the code ahead of the paragraph's closing position, so it becomes
    // the last thing in that paragraph.
    at = WORD(ParagraphLength(para) - 1);
  }
  const BYTE code[kPageBreakCodeBytes] = {kFieldCode, kPageBreakLetter, kind, BYTE(layout & 0xFF), BYTE(layout >> 8)};
  // Stays set over the insertion and the empty paragraph that may follow it; both ways out from
  // here clear it.
  DocumentText.EditFlags |= kEditMultiStep;
  if (!InsertText(para, at, code, kPageBreakCodeBytes, kKindCodes, true, false, true)) {
    DocumentText.EditFlags &= WORD(~kEditMultiStep);
    return -2;
  }
  UpdateSpecialCodeFlag(para);
  p = LockParagraph(para);
  t = LockTextBlock(p);
  WORD after = NextCaretStop(t, p, at);
  WORD end = WORD(p->length - 1);
  UnlockTextBlock(p);
  UnlockParagraph(para, false);
  // Text after the break in the same paragraph takes the caret. A break at the paragraph's end
  // sends it to the next paragraph, made here if there is none; if that fails, the caret stays
  // where it was.
  if (after != kNoOffset && after < end) {
    Selection.CaretParagraph = para;
    Selection.CaretOffset = after;
  } else {
    RecordHandle next = NextParagraph(para);
    if (next == kNoRecord) next = InsertEmptyParagraph(para, true, true, true);
    if (next != kNoRecord) {
      Selection.CaretParagraph = next;
      ParagraphRecord* n = LockParagraph(next);
      const BYTE* nt = LockTextBlock(n);
      Selection.CaretOffset = SkipToCaretStop(nt, n, 0);
      if (Selection.CaretOffset == kNoOffset) Selection.CaretOffset = 0;
      UnlockTextBlock(n);
      UnlockParagraph(next, false);
    }
  }
  Edit.EditCaretParagraph = Selection.CaretParagraph;
  Edit.EditCaretOffset = Selection.CaretOffset;
  DocumentText.EditFlags &= WORD(~kEditMultiStep);
  return 1;
}

int RemovePageBreakCode(RecordHandle paragraph, WORD offset) {
  // Checked before an undo level is opened, so a wrong offset changes nothing.
  if (!ReadPageBreakCode(paragraph, offset, nullptr, nullptr)) return -2;
  // The break is an undo step of its own.
  StartNewUndoLevel();
  DeleteText(paragraph, offset, WORD(offset + kPageBreakCodeBytes), kKindCodes, true, true, false);
  UpdateSpecialCodeFlag(paragraph);
  EndEdit(1);
  // Keeps later edits out of the removal's step.
  StartNewUndoLevel();
  return 1;
}

int CanRemovePageBreak() {
  if (!LayoutViewShown() || Pagination.CurrentPageEnd.mainLine == kNoRecord) return 0;
  const LineRecord* l = LockLine(Pagination.CurrentPageEnd.mainLine);
  int can = l->paragraph != kNoRecord && (l->flagsC & kLinePageBreak);
  UnlockLine(Pagination.CurrentPageEnd.mainLine, false);
  return can;
}

int RemoveShownPageEndBreak() {
  if (!CanRemovePageBreak()) return -2;
  const LineRecord* l = LockLine(Pagination.CurrentPageEnd.mainLine);
  RecordHandle para = l->paragraph;
  // The flag on the line does not prove that a code ends it, so this can still find none and
  // answer -2.
  WORD at = PageBreakOffsetOfLine(l);
  UnlockLine(Pagination.CurrentPageEnd.mainLine, false);
  return at == kNoOffset ? -2 : RemovePageBreakCode(para, at);
}
