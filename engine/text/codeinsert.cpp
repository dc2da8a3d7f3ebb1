// An inline code put at the caret by a command.
#include "engine/codeinsert.h"

#include <algorithm>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"

// Puts an inline code in place of the selection or at the caret, updates the paragraph's
// special-codes flag, sets the caret behind the code and ends the edit. It returns 1, -2 if
// deleting or inserting fails, or -6 if there is no paragraph to insert into.
int InsertCodeAtCaret(const BYTE* bytes, WORD n, WORD undoKind) {
  TextPosition a = Selection.SelectionStart, b = Selection.SelectionEnd;
  if (a.paragraph != kNoRecord && b.paragraph != kNoRecord && (a.paragraph != b.paragraph || a.offset != b.offset)) {
    bool reversed = a.paragraph == b.paragraph ? b.offset < a.offset : ParagraphPrecedes(b.paragraph, a.paragraph);
    if (reversed) std::swap(a, b);
    if (!DeleteRange(a.paragraph, a.offset, b.paragraph, b.offset)) return -2;
    Selection.CaretParagraph = a.paragraph;
    Selection.CaretOffset = a.offset;
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = a;
  }
  if ((Selection.CaretParagraph == kNoRecord || !IsLiveParagraph(Selection.CaretParagraph)) && !EnsureParagraph())
    return -6;
  RecordHandle caret = Selection.CaretParagraph;
  WORD length = ParagraphLength(caret);
  // The code must land before the terminator: in length 6, a caret at 9 is drawn back to 5.
  WORD at = std::min<WORD>(Selection.CaretOffset, length ? WORD(length - 1) : WORD(0));
  if (!InsertText(caret, at, bytes, n, undoKind, true, true, true)) {
    EndEdit(1);
    return -2;
  }
  UpdateSpecialCodeFlag(caret);
  DocumentText.DocumentModified = 1;
  WORD after = WORD(at + n);
  Selection.CaretParagraph = caret;
  Selection.CaretOffset = after;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {caret, after};
  // EndEdit prefers this position to the one in Selection, so both are set behind the code.
  if (Edit.EditPending) {
    Edit.EditCaretParagraph = caret;
    Edit.EditCaretOffset = after;
  }
  EndEdit(1);
  return 1;
}
