// Previous Place. The place is checked again before every return: its
// stream (the main text, a footnote's entry, a frame) must still be in the
// document, its paragraph live and in that stream's chain, and its offset
// is held to what the paragraph holds now and moved to a caret stop, so
// edits in between never make the return read past the text.
#include "shell/place.h"

#include "engine/caretplace.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/footarea.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/user.h"
#include "view/caret.h"
#include "view/draft.h"
#include "view/input.h"
#include "view/lookups.h"
#include "view/scroll.h"
#include "view/select.h"
#include "view/viewstate.h"

RememberedPlaceState RememberedPlace;

void ResetRememberedPlace() { RememberedPlace = RememberedPlaceState{}; }

namespace {

bool EditingMainText() {
  return DocumentText.CurrentStream == nullptr || DocumentText.CurrentStream == &DocumentText.MainTextHead;
}

bool InChain(RecordHandle head, RecordHandle paragraph) {
  for (RecordHandle h = head; h != kNoRecord; h = NextParagraph(h))
    if (h == paragraph) return true;
  return false;
}

bool InMainText(RecordHandle paragraph) { return InChain(DocumentText.MainTextHead, paragraph); }

// The footnote entry whose text is the stream, with its number; 0 none.
HLOCAL FootnoteEntryOf(const RecordHandle* stream, WORD* number) {
  WORD n = 1;
  for (HLOCAL f = Document.FootnoteList; f; f = Rec<FootnoteEntry>(f)->next, ++n)
    if (&Rec<FootnoteEntry>(f)->text == stream) {
      *number = n;
      return f;
    }
  return 0;
}

bool InFrameList(HLOCAL list, HLOCAL frame) {
  for (HLOCAL h = list; h; h = Rec<FrameRecord>(h)->next)
    if (h == frame) return true;
  return false;
}

// The frame is still one of the document's.
bool IsDocumentFrame(HLOCAL frame) {
  if (!frame) return false;
  if (InFrameList(Document.PageFrames, frame) || InFrameList(Document.AnchoredFrames, frame)) return true;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (InFrameList(Rec<PageLayout>(l)->frames, frame)) return true;
  return false;
}

// The text frame whose text is edited and selected now; 0 none.
HLOCAL EditedSelectedFrame() {
  if (!PageFrame.SelectedFrameCount) return 0;
  HLOCAL frame = FindEditedTextFrame(Shown.ShownPage);
  if (!frame) return 0;
  DWORD flags = Rec<FrameRecord>(frame)->flags;
  return (flags & kFrameSelected) && (flags & kFrameTextEdited) ? frame : 0;
}

// The terminator is the last place a caret can stand.
WORD LastOffset(RecordHandle paragraph) {
  ParagraphRecord* p = LockParagraph(paragraph);
  WORD length = p ? p->length : 0;
  UnlockParagraph(paragraph, false);
  return length > 0 ? WORD(length - 1) : 0;
}

}  // namespace

RememberedPlaceState PlaceOfCaret() {
  RememberedPlaceState place{Selection.CaretParagraph, Selection.CaretOffset, 0, 0};
  if (Selection.CaretParagraph == kNoRecord) return place;
  if (EditingMainText()) {
    place.Kind = kPlaceMainText;
  } else if (WORD n = 0; HLOCAL entry = FootnoteEntryOf(DocumentText.CurrentStream, &n)) {
    place.Kind = kPlaceFootnote;
    place.Owner = entry;
  } else if (HLOCAL frame = EditedSelectedFrame()) {
    place.Kind = kPlaceFrameText;
    place.Owner = frame;
  }
  return place;
}

void RememberCaretPlace() {
  RememberedPlaceState place = PlaceOfCaret();
  if (place.Kind) RememberedPlace = place;
}

void HideSelectionHighlight() {
  const TextPosition& a = Selection.SelectionStart;
  const TextPosition& b = Selection.SelectionEnd;
  if (a.paragraph == b.paragraph && a.offset == b.offset) return;
  if (LayoutViewShown() && View.LayoutWindow) {
    ClearSelectionHighlight(false);
  } else if (DraftViewShown()) {
    ClearDraftSelection();
  } else {
    // No view shows it: its ends on the caret, the moving end as it was.
    TextPosition caret{Selection.CaretParagraph, Selection.CaretOffset};
    SetSelection(caret, caret, Selection.SelectionMovingEnd);
  }
}

int PlaceCaretInStream(RecordHandle paragraph, WORD offset, bool remember, BYTE kind) {
  if (kind != kPlaceMainText || !IsLiveParagraph(paragraph) || !InMainText(paragraph)) return 0;
  if (remember) RememberCaretPlace();
  EditMainTextStream();
  HideSelectionHighlight();
  WORD last = LastOffset(paragraph);
  if (offset > last) offset = last;
  SetCaretShowingStyle(paragraph, offset);
  // The selection's ends on the caret; the moving end stays as it was.
  SetSelection({paragraph, offset}, {paragraph, offset}, Selection.SelectionMovingEnd);
  // Its page is looked up afresh: the one the caret was on is not it.
  SetCaretPage(0);
  if (LayoutViewShown() && View.LayoutWindow)
    BringCaretIntoView();
  else if (DraftViewShown())
    RefreshDraftView(1);
  return 1;
}

int PlaceCaretInOtherStream(RecordHandle* stream, HLOCAL frame, WORD footnote, RecordHandle paragraph, WORD offset) {
  EditStreamAt(stream, frame, paragraph, offset);
  WORD page = 0;
  if (footnote) {
    if (!FindFootnotePage(paragraph, offset, &page, footnote)) page = 0;
  } else {
    page = EditedFramePage();
  }
  if (page && page != Shown.ShownPage) FormatToPage(page, false, true);
  RecomputeCaretPosition();
  if (View.LayoutWindow) {
    ShowCaretScrolled(true);
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  }
  return 1;
}

int ReturnToPreviousPlace() {
  if (DocumentText.MainTextHead == kNoRecord) return 0;
  const RememberedPlaceState place = RememberedPlace;
  // The stream is found again by its identity; a footnote or frame that
  // has gone since refuses the return.
  RecordHandle* stream = nullptr;
  const RecordHandle* head = &DocumentText.MainTextHead;
  WORD footnote = 0;
  HLOCAL frame = 0;
  switch (place.Kind) {
    case kPlaceMainText: break;
    case kPlaceFootnote:
      for (HLOCAL f = Document.FootnoteList; f && !stream; f = Rec<FootnoteEntry>(f)->next)
        if (f == place.Owner) stream = &Rec<FootnoteEntry>(f)->text;
      if (stream) FootnoteEntryOf(stream, &footnote);
      break;
    case kPlaceFrameText:
      if (IsDocumentFrame(place.Owner) && (Rec<FrameRecord>(place.Owner)->flags & kFrameText)) {
        frame = place.Owner;
        stream = &Rec<FrameRecord>(frame)->text;
      }
      break;
    default: break;
  }
  if (stream) head = stream;
  if (place.Kind != kPlaceMainText && (!stream || !LayoutViewShown())) return 0;
  RecordHandle paragraph = place.Paragraph;
  if (!IsLiveParagraph(paragraph) || !IsLiveParagraph(*head) || !InChain(*head, paragraph)) return 0;
  // The paragraph may have shrunk or changed since: its offset is held to
  // what it holds now and moved to a caret stop.
  WORD last = LastOffset(paragraph);
  WORD offset = place.Offset > last ? last : place.Offset;
  offset = CaretStopAtOrAfter(paragraph, offset);
  if (offset > last) offset = last;
  if (place.Kind == kPlaceMainText) {
    DeselectAllFrames();
    DeselectHeaderFooterFrame();
    UseMainTextContext();
    return PlaceCaretInStream(paragraph, offset, false, kPlaceMainText);
  }
  return PlaceCaretInOtherStream(stream, frame, footnote, paragraph, offset);
}
