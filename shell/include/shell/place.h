// Previous Place: where the caret was before a jump, and the way back.
#pragma once

#include "engine/records.h"
#include "platform/types.h"

// The stream kinds a place can be in.
constexpr BYTE kPlaceMainText = 1;
constexpr BYTE kPlaceFootnote = 2;

// A place is kept by what survives edits: the paragraph's handle (checked
// live and in its stream's chain before use), its offset (held to the
// paragraph's length) and the stream by kind, never a pointer into it.
struct RememberedPlaceState {
  RecordHandle Paragraph = kNoRecord;
  WORD Offset = 0;
  BYTE Kind = 0;
};
extern RememberedPlaceState RememberedPlace;
void ResetRememberedPlace();

// The caret's place now.
void RememberCaretPlace();
// 1 when the caret is back at the remembered place; 0 (nothing moved)
// when the place is gone.
int ReturnToPreviousPlace();
// Moves the caret into the main text at paragraph and offset (held to the
// paragraph's end); remember keeps the caret's place first. 1 done.
int PlaceCaretInStream(RecordHandle paragraph, WORD offset, bool remember, BYTE kind);
// The selection taken off in the view that shows it.
void HideSelectionHighlight();
