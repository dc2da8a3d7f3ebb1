// Previous Place: where the caret was before a jump, and the way back.
#pragma once

#include "engine/records.h"
#include "platform/memory.h"
#include "platform/types.h"

// The stream kinds a place can be in.
constexpr BYTE kPlaceMainText = 1;
constexpr BYTE kPlaceFootnote = 2;
constexpr BYTE kPlaceFrameText = 4;

// A place is kept by what survives edits: the paragraph's handle (checked
// live and in its stream's chain before use), its offset (held to the
// paragraph's length) and the stream by kind and identity (the footnote's
// entry, the frame), each found again in the document's lists before use,
// never a pointer into them.
struct RememberedPlaceState {
  RecordHandle Paragraph = kNoRecord;
  WORD Offset = 0;
  BYTE Kind = 0;
  HLOCAL Owner = 0;  // the footnote entry or the frame
};
extern RememberedPlaceState RememberedPlace;
void ResetRememberedPlace();

// The caret's place now (Kind 0 when there is none to keep).
RememberedPlaceState PlaceOfCaret();
void RememberCaretPlace();
// 1 when the caret is back at the remembered place; 0 (nothing moved)
// when the place is gone.
int ReturnToPreviousPlace();
// Moves the caret into the main text at paragraph and offset (held to the
// paragraph's end); remember keeps the caret's place first. 1 done.
int PlaceCaretInStream(RecordHandle paragraph, WORD offset, bool remember, BYTE kind);
// Moves the caret into a footnote's text (frame 0, its number) or a
// frame's text at the position, which must be a caret stop of a paragraph
// of that stream: the stream becomes the edited one and its page is shown.
int PlaceCaretInOtherStream(RecordHandle* stream, HLOCAL frame, WORD footnote, RecordHandle paragraph, WORD offset);
// The selection taken off in the view that shows it.
void HideSelectionHighlight();
