// Previous Place. The place is checked again before every return: its
// paragraph must still be live and in the main text's chain, and its
// offset is held to what the paragraph holds now and moved to a caret
// stop, so edits in between never make the return read past the text.
#include "shell/place.h"

#include "engine/codes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "view/lookups.h"
#include "view/select.h"
#include "view/viewstate.h"

RememberedPlaceState RememberedPlace;

void ResetRememberedPlace() { RememberedPlace = RememberedPlaceState{}; }

namespace {

bool EditingMainText() {
  return DocumentText.CurrentStream == nullptr || DocumentText.CurrentStream == &DocumentText.MainTextHead;
}

bool InMainText(RecordHandle paragraph) {
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h))
    if (h == paragraph) return true;
  return false;
}

// The terminator is the last place a caret can stand.
WORD LastOffset(RecordHandle paragraph) {
  ParagraphRecord* p = LockParagraph(paragraph);
  WORD length = p ? p->length : 0;
  UnlockParagraph(paragraph, false);
  return length > 0 ? WORD(length - 1) : 0;
}

}  // namespace

void RememberCaretPlace() {
  if (Selection.CaretParagraph == kNoRecord || !EditingMainText()) return;
  RememberedPlace.Paragraph = Selection.CaretParagraph;
  RememberedPlace.Offset = Selection.CaretOffset;
  RememberedPlace.Kind = kPlaceMainText;
}

void HideSelectionHighlight() {
  const TextPosition& a = Selection.SelectionStart;
  const TextPosition& b = Selection.SelectionEnd;
  if (a.paragraph == b.paragraph && a.offset == b.offset) return;
  if (LayoutViewShown() && View.LayoutWindow) {
    ClearSelectionHighlight(false);
  } else {
    Selection.SelectionStart = Selection.SelectionEnd = {Selection.CaretParagraph, Selection.CaretOffset};
  }
}

int PlaceCaretInStream(RecordHandle paragraph, WORD offset, bool remember, BYTE kind) {
  if (kind != kPlaceMainText || !IsLiveParagraph(paragraph) || !InMainText(paragraph)) return 0;
  if (remember) RememberCaretPlace();
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  HideSelectionHighlight();
  WORD last = LastOffset(paragraph);
  if (offset > last) offset = last;
  SetCaretParagraph(paragraph, true);
  Selection.CaretOffset = offset;
  Selection.SelectionStart = Selection.SelectionEnd = {paragraph, offset};
  // Its page is looked up afresh: the one the caret was on is not it.
  Caret.page = 0;
  if (LayoutViewShown() && View.LayoutWindow) BringCaretIntoView();
  return 1;
}

int ReturnToPreviousPlace() {
  if (DocumentText.MainTextHead == kNoRecord) return 0;
  RecordHandle paragraph = RememberedPlace.Paragraph;
  if (RememberedPlace.Kind != kPlaceMainText || !IsLiveParagraph(paragraph) || !InMainText(paragraph)) return 0;
  // The paragraph may have shrunk or changed since: its offset is held to
  // what it holds now and moved to a caret stop.
  WORD last = LastOffset(paragraph);
  WORD offset = RememberedPlace.Offset > last ? last : RememberedPlace.Offset;
  offset = CaretStopAtOrAfter(paragraph, offset);
  if (offset > last) offset = last;
  return PlaceCaretInStream(paragraph, offset, false, kPlaceMainText);
}
