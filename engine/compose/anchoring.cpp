// Frames anchored in the text: finding a frame's anchor code in the main
// text and detaching the frame from it.
#include "engine/anchoring.h"

#include <cstring>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/framelists.h"
#include "engine/pools.h"
#include "engine/streams.h"

namespace {

constexpr WORD kAnchorCodeBytes = 5;

// The offset of the frame's anchor code in one paragraph, or -1.
int AnchorCodeIn(RecordHandle p, HLOCAL frame) {
  int found = -1;
  ParagraphRecord* r = LockParagraph(p);
  if (!r) return -1;
  if (const BYTE* t = LockTextBlock(r)) {
    WORD length = r->length;
    for (WORD at = 0; at < length && found < 0;) {
      if (t[at] == kFieldCode && at + kAnchorCodeBytes <= length && t[at + 1] == 'A') {
        HLOCAL named = 0;
        std::memcpy(&named, t + at + 3, sizeof named);
        if (named == frame) found = at;
      }
      WORD next = StepOverCode(t, at, length);
      at = next > at ? next : WORD(at + 1);
    }
    UnlockTextBlock(r);
  }
  UnlockParagraph(p, false);
  return found;
}

void Keep(TextPosition* position, RecordHandle p, WORD at) {
  AdjustOffsetForEdit(p, at, position->paragraph, &position->offset, false, kAnchorCodeBytes);
}

}  // namespace

bool FindAnchorCode(HLOCAL frame, RecordHandle* paragraph, WORD* offset) {
  for (RecordHandle p = DocumentText.MainTextHead; p != kNoRecord; p = NextParagraph(p)) {
    int at = AnchorCodeIn(p, frame);
    if (at >= 0) {
      *paragraph = p;
      *offset = WORD(at);
      return true;
    }
  }
  return false;
}

int DetachAnchoredFrame(HLOCAL frame, bool undo) {
  RecordHandle p = kNoRecord;
  WORD at = 0;
  if (FindAnchorCode(frame, &p, &at)) {
    // The positions the deletion itself does not keep.
    TextPosition caret{Selection.CaretParagraph, Selection.CaretOffset};
    TextPosition start = Selection.SelectionStart, end = Selection.SelectionEnd,
                 moving = Selection.SelectionMovingEnd;
    DeleteText(p, at, WORD(at + kAnchorCodeBytes), kKindCodes, undo, true, true);
    UpdateSpecialCodeFlag(p);
    for (TextPosition* kept : {&caret, &start, &end, &moving, &FrameSelection.SavedCaret}) Keep(kept, p, at);
    Selection.CaretParagraph = caret.paragraph;
    Selection.CaretOffset = caret.offset;
    Selection.SelectionStart = start, Selection.SelectionEnd = end, Selection.SelectionMovingEnd = moving;
  }
  return UnlinkFloatingFrame(frame) ? 1 : 0;
}
