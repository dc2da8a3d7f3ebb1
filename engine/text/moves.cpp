// Moving a paragraph past its neighbour, and keeping overstrike codes
// balanced over a range.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/atoms.h"

namespace {

constexpr WORD kVirtualKeyUp = 38;
constexpr WORD kVirtualKeyDown = 40;

// A new paragraph with the same text, style, alignment and special-codes
// bit, linked after `after`.
RecordHandle CopyParagraphAfter(RecordHandle from, RecordHandle after) {
  WORD length = ParagraphLength(from);
  if (length == 0) return kNoRecord;
  RecordHandle h = NewParagraph(length);
  if (h == kNoRecord) return kNoRecord;
  ParagraphRecord* src = LockParagraph(from);
  ParagraphRecord* dst = LockParagraph(h);
  // The copy stays in memory while the source is read back.
  if (dst) dst->state |= kParaPinned;
  bool ok = src && dst && SetParagraphLength(dst, length);
  BYTE* s = ok ? LockTextBlock(src) : nullptr;
  BYTE* d = s ? LockTextBlock(dst) : nullptr;
  if (dst) dst->state &= BYTE(~kParaPinned);
  if (d) {
    std::memcpy(d, s, length);
    dst->state |= kParaModified;
    dst->flags |= kParaChanged;
    dst->style = src->style;
    dst->flags = BYTE((dst->flags & ~(kParaStyleAtom | kParaSpecialCodes)) |
                      (src->flags & (kParaStyleAtom | kParaSpecialCodes)));
    if (src->flags & kParaStyleAtom) {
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

// Positions of the codes 03 'O' in [from, to) of p, last first.
std::vector<WORD> OverstrikeCodes(RecordHandle p, WORD from, WORD to) {
  std::vector<WORD> found;
  ParagraphRecord* r = LockParagraph(p);
  if (!r) return found;
  if (BYTE* t = LockTextBlock(r)) {
    for (WORD a = from; a < std::min<WORD>(to, r->length) && t[a] != 0; a = StepOverCode(t, a, r->length))
      if (t[a] == kFieldCode && a + 1 < r->length && t[a + 1] == 'O') found.insert(found.begin(), a);
    UnlockTextBlock(r);
  }
  UnlockParagraph(p, false);
  return found;
}

bool InsertOverstrike(RecordHandle p, WORD at, bool on, BYTE c, bool undo, bool notify) {
  BYTE code[5] = {kFieldCode, 'O', BYTE(on ? '+' : '-'), BYTE(on ? c : 0), 0};
  return InsertText(p, at, code, 5, kKindCodes, notify, true, undo);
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
  RecordHandle upperCopy = CopyParagraphAfter(upper, lower);
  if (upperCopy == kNoRecord) return FALSE;
  RecordHandle lowerCopy = CopyParagraphAfter(lower, upper);
  if (lowerCopy == kNoRecord) {
    RemoveParagraph(upperCopy, lower, true, false, true, false);
    return FALSE;
  }
  WORD saved = DocumentText.EditFlags;
  DocumentText.EditFlags |= kEditKeepRemoved;
  RemoveParagraph(upper, kNoRecord, false, true, true, true);
  RemoveParagraph(lower, lowerCopy, true, true, true, true);
  DocumentText.EditFlags = saved;
  RecordHandle moved = p == upper ? upperCopy : lowerCopy;
  Edit.EditCaretParagraph = Selection.CaretParagraph = moved;
  Edit.EditCaretOffset = Selection.CaretOffset = offset;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {moved, offset};
  DocumentText.DocumentModified = 0x0101;
  EndEdit(1);
  return TRUE;
}

WORD RemoveOverstrike(RecordHandle sp, WORD* start, RecordHandle ep, WORD* end, WORD* tracked,
                      bool track, bool undo, bool notify) {
  WORD stop = CaretStopAtOrAfter(ep, *end);
  WORD epLength = ParagraphLength(ep);
  if (stop + 1 < epLength && (AttributeStateAt(0, stop, 0, ep) & kMaskOverstrike)) {
    BYTE c = CodeScan.ScanOverstrikeChar;
    if (InsertOverstrike(ep, *end, true, c, undo, notify) && track)
      AdjustOffsetForEdit(ep, *end, Selection.CaretParagraph, tracked, true, 5);
  }
  if (AttributeStateAt(0, *start, 0, sp) & kMaskOverstrike) {
    if (InsertOverstrike(sp, *start, false, 0, undo, notify)) {
      if (track) AdjustOffsetForEdit(sp, *start, Selection.CaretParagraph, tracked, true, 5);
      *start = WORD(*start + 5);
      if (sp == ep) *end = WORD(*end + 5);
    }
  }
  for (RecordHandle q = sp; q != kNoRecord; q = NextParagraph(q)) {
    WORD from = q == sp ? *start : 0;
    WORD to = q == ep ? *end : ParagraphLength(q);
    for (WORD at : OverstrikeCodes(q, from, to)) {
      DeleteText(q, at, WORD(at + 5), kKindCodes, undo, notify, true);
      if (track) AdjustOffsetForEdit(q, at, Selection.CaretParagraph, tracked, false, 5);
      if (q == ep) *end = WORD(*end - 5);
    }
    if (q == ep) break;
  }
  return *end;
}

WORD ApplyOverstrike(RecordHandle sp, WORD* start, RecordHandle ep, WORD* end, WORD* tracked,
                     bool track, bool undo, bool notify) {
  RemoveOverstrike(sp, start, ep, end, tracked, track, undo, notify);
  if (InsertOverstrike(sp, *start, true, EditSettings.OverstrikeCharChoice, undo, notify)) {
    if (track) AdjustOffsetForEdit(sp, *start, Selection.CaretParagraph, tracked, true, 5);
    if (sp == ep) *end = WORD(*end + 5);
  }
  WORD stop = CaretStopAtOrAfter(ep, *end);
  if (stop + 1 < ParagraphLength(ep) && InsertOverstrike(ep, *end, false, 0, undo, notify) && track)
    AdjustOffsetForEdit(ep, *end, Selection.CaretParagraph, tracked, true, 5);
  // Overstrike never carries over a paragraph boundary.
  if (sp != ep)
    for (RecordHandle q = NextParagraph(sp); q != kNoRecord; q = NextParagraph(q)) {
      WORD first = ParagraphStartOffset(q);
      if (InsertOverstrike(q, first, true, EditSettings.OverstrikeCharChoice, undo, notify) && q == ep)
        *end = WORD(*end + 5);
      if (q == ep) break;
    }
  return *end;
}
