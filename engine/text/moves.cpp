// Moving a paragraph past its neighbour, and overstrike over a range
// (through the attribute codes' operations).
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/attrcodes.h"
#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/atoms.h"

namespace {

// Swaps a paragraph with its neighbour by copying both into the opposite order and removing the
// originals, and adapts the overstrike operations to callers that keep their own offsets. A move
// needs the caret paragraph to hold the whole selection. The copies are linked in before anything
// is removed, so a failed copy leaves both originals in place; the caret then goes to the copy of
// its paragraph at the same offset. The overstrike functions pack their arguments into a
// FormatEdit, run the operation and hand the changed offsets back.
constexpr WORD kVirtualKeyUp = 38;
constexpr WORD kVirtualKeyDown = 40;

// A new paragraph with the same text, style, alignment and special-codes
// bit, linked after `after`.
RecordHandle CopyParagraphAfter(RecordHandle from, RecordHandle after) {
  // The length counts the terminator, so an empty paragraph has length 1 and zero means there is
  // nothing to copy.
  WORD length = ParagraphLength(from);
  if (length == 0) return kNoRecord;
  RecordHandle h = NewParagraph(length);
  if (h == kNoRecord) return kNoRecord;
  ParagraphRecord* src = LockParagraph(from);
  ParagraphRecord* dst = LockParagraph(h);
  // The copy stays in memory while the source is read back.
  if (dst) dst->state |= kParaPinned;
  // NewParagraph sets the length to the rounded block size; this brings it back to the source's
  // exact length.
  bool ok = src && dst && SetParagraphLength(dst, length);
  BYTE* s = ok ? LockTextBlock(src) : nullptr;
  BYTE* d = s ? LockTextBlock(dst) : nullptr;
  if (dst) dst->state &= BYTE(~kParaPinned);
  // d is set only when both records, the length and both text locks succeeded, so it stands for
  // the whole chain here and at the cleanup below.
  if (d) {
    // The bytes are taken as they are, so a note code in the copy names the same record as the
    // code in the source.
    std::memcpy(d, s, length);
    dst->state |= kParaModified;
    dst->flags |= kParaChanged;
    dst->style = src->style;
    // Just these two bits come from the source; the copy's lock and change bits must stay its own.
    dst->flags = BYTE((dst->flags & ~(kParaStyleAtom | kParaSpecialCodes)) |
                      (src->flags & (kParaStyleAtom | kParaSpecialCodes)));
    if (src->flags & kParaStyleAtom) {
      // Adding the name again raises the atom's count, so each paragraph holds its own reference
      // to the style.
      char name[16];
      if (GetAtomName(src->style, name, sizeof name)) AddAtom(name);
    }
    dst->state = BYTE((dst->state & ~kParaAlignMask) | (src->state & kParaAlignMask));
    UnlockTextBlock(dst);
  }
  if (s) UnlockTextBlock(src);
  if (dst) UnlockParagraph(h, true);
  if (src) UnlockParagraph(from, false);
  if (!d) {
    FreeParagraph(h);
    return kNoRecord;
  }
  LinkParagraphAfter(after, h);
  NoteTextChange(h, 0, 0, true, kKindParagraph, true, true);
  RecordUndo(kKindParagraph, h, 0, h, 0, 0);
  return h;
}

}  // namespace

BOOL MoveParagraphUpDown(WORD key) {
  if (Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph) return FALSE;
  RecordHandle p = Selection.CaretParagraph;
  if (p == kNoRecord) return FALSE;
  RecordHandle upper, lower;
  if (key == kVirtualKeyUp) {
    upper = PrevParagraph(p);
    lower = p;
  } else if (key == kVirtualKeyDown) {
    upper = p;
    lower = NextParagraph(p);
  } else {
    return FALSE;
  }
  if (upper == kNoRecord || lower == kNoRecord) return FALSE;
  WORD offset = Selection.CaretOffset;
  // With A above B, copying A after B gives A B A', and copying B after A gives A B' B A'.
  // Removing A and B leaves B' A'.
  RecordHandle upperCopy = CopyParagraphAfter(upper, lower);
  if (upperCopy == kNoRecord) return FALSE;
  RecordHandle lowerCopy = CopyParagraphAfter(lower, upper);
  if (lowerCopy == kNoRecord) {
    // The first copy is already linked into the text, so it has to be removed as a paragraph, not
    // just freed.
    RemoveParagraph(upperCopy, lower, true, false, true, false);
    return FALSE;
  }
  // The flag applies to the two removals below; the caller's flags are put back afterwards.
  WORD saved = DocumentText.EditFlags;
  DocumentText.EditFlags |= kEditKeepRemoved;
  RemoveParagraph(upper, kNoRecord, false, true, true, true);
  RemoveParagraph(lower, lowerCopy, true, true, true, true);
  DocumentText.EditFlags = saved;
  // The caret follows its own text: moving B up makes p the lower one, so the caret lands in B'.
  RecordHandle moved = p == upper ? upperCopy : lowerCopy;
  Edit.EditCaretParagraph = Selection.CaretParagraph = moved;
  Edit.EditCaretOffset = Selection.CaretOffset = offset;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {moved, offset};
  DocumentText.DocumentModified = 0x0101;
  EndEdit(1);
  return TRUE;
}

namespace {

// The overstrike operations of an edit that tracks its own offsets.
template <class Op>
WORD OverstrikeOver(RecordHandle sp, WORD* start, RecordHandle ep, WORD* end, WORD* tracked, bool track, bool undo,
                    bool notify, Op op) {
  FormatEdit e;
  e.range = {sp, *start, ep, *end};
  e.tracked = *tracked;
  e.track = track;
  e.undo = undo;
  e.notify = notify;
  op(e);
  *start = e.range.start;
  *end = e.range.end;
  // Without tracking the caller's offset stays untouched; start and end are written back in either
  // case.
  if (track) *tracked = e.tracked;
  return *end;
}

}  // namespace

WORD RemoveOverstrike(RecordHandle sp, WORD* start, RecordHandle ep, WORD* end, WORD* tracked,
                      bool track, bool undo, bool notify) {
  return OverstrikeOver(sp, start, ep, end, tracked, track, undo, notify,
                        [](FormatEdit& e) { RemoveOverstrikeFromRange(e); });
}

WORD ApplyOverstrike(RecordHandle sp, WORD* start, RecordHandle ep, WORD* end, WORD* tracked,
                     bool track, bool undo, bool notify) {
  // The overstrike character is read from the settings when the operation runs, not passed in by
  // the caller.
  return OverstrikeOver(sp, start, ep, end, tracked, track, undo, notify,
                        [](FormatEdit& e) { ApplyOverstrikeToRange(e, EditSettings.OverstrikeCharChoice); });
}
