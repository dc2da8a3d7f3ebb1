// Walking text streams and the paragraph primitives: creating, linking,
// splitting, joining and removing paragraphs.
#include "engine/streams.h"

#include <algorithm>
#include <cstring>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/errors.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reports.h"
#include "platform/atoms.h"

// CurrentStream points at the head handle of the stream being edited, here a field of the same
// object. Changing the head through it relinks that stream, and the primitives below dereference
// it without a null test.
DocumentTextState DocumentText{.CurrentStream = &DocumentText.MainTextHead};
SelectionState Selection{};
EditSettingsState EditSettings{};
LoadNextParagraphProc LoadNextParagraph = nullptr;

void ResetDocumentText() {
  DocumentText = DocumentTextState{};
  // The assignment above replaced the pointer along with the rest, so it is aimed at the main text
  // again before a primitive can use it.
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
}

void ResetSelection() { Selection = SelectionState{}; }

void ResetEditSettings() { EditSettings = EditSettingsState{}; }

namespace {

constexpr WORD kModifiedBothBytes = 0x0101;

// The notice kind of a paragraph added or removed, 0 for none.
WORD ParagraphNoticeKind() {
  // Outside a multi-step edit each paragraph change is announced; within one, it is announced just
  // while the draft view is shown.
  if (!(DocumentText.EditFlags & kEditMultiStep)) return kKindParagraph;
  return DraftViewShown() ? kKindParagraphDraft : 0;
}

// Another reference to a paragraph's style: an atom gets one more count.
void ShareStyle(const ParagraphRecord* from, ParagraphRecord* to) {
  // The atom flag travels with the style, since ReleaseStyleAtom relies on it to know whether a
  // count must be given back. An atom that the target already holds is not released here:
  // JoinParagraphs does that before calling.
  to->style = from->style;
  to->flags = BYTE((to->flags & ~kParaStyleAtom) | (from->flags & kParaStyleAtom));
  if (from->flags & kParaStyleAtom) {
    char name[16];
    if (GetAtomName(from->style, name, sizeof name)) AddAtom(name);
  }
}

// Gives back the count that ShareStyle took. It reads the record, so it has to run before
// FreeParagraph.
void ReleaseStyleAtom(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return;
  if (p->flags & kParaStyleAtom) DeleteAtom(p->style);
  UnlockParagraph(h, false);
}

// Positions that named a paragraph that is going away move to the end of
// the paragraph before it, or to the start of the stream's new head.
void MovePositionsOff(RecordHandle gone, RecordHandle prev) {
  // Without a predecessor the head is used, so the paragraph must already be unlinked; otherwise
  // positions would move to the very paragraph that is going away. In an emptied stream they
  // become kNoRecord with offset 0.
  RecordHandle to = prev != kNoRecord ? prev : *DocumentText.CurrentStream;
  WORD offset = prev != kNoRecord ? WORD(ParagraphLength(prev) - 1) : 0;
  auto move = [&](RecordHandle& para, WORD& off) {
    if (para == gone) {
      para = to;
      off = offset;
    }
  };
  move(Selection.CaretParagraph, Selection.CaretOffset);
  move(Selection.SelectionStart.paragraph, Selection.SelectionStart.offset);
  move(Selection.SelectionEnd.paragraph, Selection.SelectionEnd.offset);
  move(Selection.SelectionMovingEnd.paragraph, Selection.SelectionMovingEnd.offset);
  move(Edit.EditCaretParagraph, Edit.EditCaretOffset);
  move(Edit.ChangeStart.paragraph, Edit.ChangeStart.offset);
  move(Edit.ChangeEnd.paragraph, Edit.ChangeEnd.offset);
  if (Edit.LastNewParagraph == gone) Edit.LastNewParagraph = kNoRecord;
  // This field names the paragraph before the deleted range, so it steps back to the predecessor,
  // even when that is kNoRecord.
  if (Edit.RangeDeletion.set && Edit.RangeDeletion.before == gone) Edit.RangeDeletion.before = prev;
}

}  // namespace

// The length counts the closing zero byte, so an empty paragraph has length 1. Zero means the
// record could not be locked, and callers take it as failure.
WORD ParagraphLength(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return 0;
  WORD n = p->length;
  UnlockParagraph(h, false);
  return n;
}

namespace {

// Pulls in one more paragraph of a loading body. The loader links what it
// read with the same primitives, which must not load again meanwhile.
bool LoadOneMore() {
  static bool loading = false;
  if (!Residency.BodyLoading || !LoadNextParagraph || loading) return false;
  loading = true;
  bool loaded = LoadNextParagraph();
  loading = false;
  return loaded;
}

}  // namespace

// Passing null asks for the stream's head. When the link is empty and a paragraph gets loaded, the
// link is read again, because loading may have filled it in.
RecordHandle NextParagraphOf(const ParagraphRecord* p) {
  RecordHandle next = p ? p->next : *DocumentText.CurrentStream;
  if (next == kNoRecord && LoadOneMore()) next = p ? p->next : *DocumentText.CurrentStream;
  return next;
}

RecordHandle NextParagraph(RecordHandle h) {
  if (h == kNoRecord) return NextParagraphOf(nullptr);
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return kNoRecord;
  RecordHandle next = p->next;
  // The record is unlocked before more text is loaded and locked afresh afterwards to read the new
  // link.
  UnlockParagraph(h, false);
  if (next == kNoRecord && LoadOneMore()) {
    if ((p = LockParagraph(h))) {
      next = p->next;
      UnlockParagraph(h, false);
    }
  }
  return next;
}

namespace {

// Walks a chain from first, calling fn(handle, record) for each paragraph
// until it returns false or stop is met. Consecutive paragraphs on one
// pool page are reached under one lock of that page.
template <class Fn>
void WalkChain(RecordHandle first, RecordHandle stop, Fn fn) {
  RecordHandle q = first;
  while (q != kNoRecord && q != stop) {
    RecordHandle locked = q;
    ParagraphRecord* p = LockParagraph(locked);
    if (!p) return;
    // The low seven bits of a handle are its slot and the rest its page. Handle 0x0185 is slot 5
    // of page 3; 0x0187 is on the same page and is reached from slot0, while 0x0205 lies on page 4
    // and needs a new lock.
    ParagraphRecord* slot0 = p - (locked & 0x7F);
    bool more = true;
    while (more) {
      more = fn(q, *p);
      // The link is read after the callback, straight from the record: unlike NextParagraph, this
      // walk does not load more of the body.
      q = p->next;
      if (!more || q == kNoRecord || q == stop || (q >> 7) != (locked >> 7) ||
          (q & 0x7F) >= Store.RecordPools[kParagraphPool].recordsPerPage)
        break;
      p = slot0 + (q & 0x7F);
      // Slots reached by arithmetic bypass LockParagraph, so their magic is tested here.
      if (p->magic != kParagraphMagic) ReportInternalError(p);
    }
    UnlockParagraph(locked, false);
    if (!more) return;
  }
}

}  // namespace

// Paragraphs are linked forward only. A predecessor on the same page is tried first, and failing
// that the stream is walked from its head. The result kNoRecord means either the head or a
// paragraph that was not found; RemoveParagraph tells the two apart.
RecordHandle PrevParagraph(RecordHandle h) {
  if (h == kNoRecord || h == *DocumentText.CurrentStream) return kNoRecord;
  RecordHandle onPage = PredecessorOnPage(h);
  if (onPage != kNoRecord) return onPage;
  RecordHandle found = kNoRecord;
  WalkChain(*DocumentText.CurrentStream, kNoRecord, [&](RecordHandle q, const ParagraphRecord& p) {
    if (p.next != h) return true;
    found = q;
    return false;
  });
  return found;
}

// Direct neighbours are settled without a walk. Otherwise the first of the two met from the
// stream's head precedes, and the answer is FALSE when neither is met.
BOOL ParagraphPrecedes(RecordHandle a, RecordHandle b) {
  if (a == b || a == kNoRecord || b == kNoRecord) return FALSE;
  if (NextParagraph(a) == b) return TRUE;
  if (NextParagraph(b) == a) return FALSE;
  for (RecordHandle q = *DocumentText.CurrentStream; q != kNoRecord; q = NextParagraph(q)) {
    if (q == a) return TRUE;
    if (q == b) return FALSE;
  }
  return FALSE;
}

// Both paragraphs must belong to one chain, as reaching the chain's end from one is taken as proof
// that the other comes before it. With a at place 500 and b at 503, the walk from a meets b in the
// third round.
BOOL ParagraphPrecedesInChain(RecordHandle a, RecordHandle b) {
  if (a == b || a == kNoRecord || b == kNoRecord) return FALSE;
  // Three walks a step at a time: from the stream's head (the first of
  // the two met comes first), from a (meeting b, or the chain's end
  // without it) and from b. Notices of one edit lie near each other or
  // near an end of the range, so one of the walks ends at once.
  RecordHandle head = *DocumentText.CurrentStream, fromA = a, fromB = b;
  for (;;) {
    if (head != kNoRecord) {
      if (head == a) return TRUE;
      if (head == b) return FALSE;
      head = NextParagraph(head);
    }
    fromA = NextParagraph(fromA);
    if (fromA == b) return TRUE;
    if (fromA == kNoRecord) return FALSE;
    fromB = NextParagraph(fromB);
    if (fromB == a) return FALSE;
    if (fromB == kNoRecord) return TRUE;
  }
}

// Counts a but not b, closing zero bytes included. Equal handles give 0, and when b is not met the
// sum runs to the end of the chain.
DWORD ChainLengthBetween(RecordHandle a, RecordHandle b) {
  DWORD total = 0;
  WalkChain(a, b, [&](RecordHandle, const ParagraphRecord& p) {
    total += p.length;
    return true;
  });
  return total;
}

DWORD ChainLength(RecordHandle first) { return ChainLengthBetween(first, kNoRecord); }

RecordHandle FindParagraphAtOffset(RecordHandle first, DWORD offset, DWORD* start) {
  DWORD at = 0;
  RecordHandle found = kNoRecord;
  WalkChain(first, kNoRecord, [&](RecordHandle q, const ParagraphRecord& p) {
    // An offset on a boundary belongs to the earlier paragraph: with lengths 5 and 4, offset 5
    // finds the first with start 0, and offset 6 the second with start 5. Past the end the result
    // is kNoRecord and the start is left unset.
    if (offset <= at + p.length) {
      found = q;
      if (start) *start = at;
      return false;
    }
    at += p.length;
    return true;
  });
  return found;
}

void CountDocumentBytes(RecordHandle first) { DocumentText.DocumentLength = ChainLength(first); }

void SetStreamHead(RecordHandle h) {
  *DocumentText.CurrentStream = h;
  if (h == kNoRecord) Selection.CaretParagraph = kNoRecord;
}

void ShowParagraphStyle(RecordHandle h) {
  HLOCAL style = h == kNoRecord ? DefaultStyle() : ParagraphStyle(h);
  if (style != Selection.ShownStyle) Selection.ShownStyle = style;
}

void SetCaretParagraph(RecordHandle h, bool showStyle) {
  if (h == Selection.CaretParagraph) return;
  Selection.CaretParagraph = h;
  if (showStyle) ShowParagraphStyle(h);
}

// Also moves the caret when the stream already has text: to the start offset of the first
// paragraph.
BOOL EnsureParagraph() {
  if (*DocumentText.CurrentStream == kNoRecord) {
    RecordHandle h = NewDefaultParagraph();
    if (h == kNoRecord) return FALSE;
    *DocumentText.CurrentStream = h;
    Selection.CaretParagraph = h;
    Selection.CaretOffset = 0;
    return TRUE;
  }
  SetCaretParagraph(*DocumentText.CurrentStream, true);
  Selection.CaretOffset = ParagraphStartOffset(*DocumentText.CurrentStream);
  return TRUE;
}

// The result holds a single zero byte and is in no stream yet; the caller has to link it.
RecordHandle NewDefaultParagraph() {
  HLOCAL style = DefaultStyle();
  RecordHandle h = NewParagraph(128);
  if (h == kNoRecord) return kNoRecord;
  ParagraphRecord* p = LockParagraph(h);
  SetParagraphLength(p, 1);
  if (BYTE* t = LockTextBlock(p)) {
    t[0] = 0;
    UnlockTextBlock(p);
  }
  p->style = style;
  p->next = kNoRecord;
  UnlockParagraph(h, true);
  return h;
}

// The new paragraph takes over the style of the one before it. With link false it stays outside
// the stream, and the caller must place it.
RecordHandle InsertEmptyParagraph(RecordHandle prev, bool undo, bool notify, bool link) {
  RecordHandle h = NewDefaultParagraph();
  if (h == kNoRecord) return kNoRecord;
  if (prev != kNoRecord) {
    ParagraphRecord* from = LockParagraph(prev);
    ParagraphRecord* to = LockParagraph(h);
    if (from && to) ShareStyle(from, to);
    if (to) UnlockParagraph(h, true);
    if (from) UnlockParagraph(prev, false);
  }
  if (link) LinkParagraphAfter(prev, h);
  WORD kind = ParagraphNoticeKind();
  if (notify && kind) NoteTextChange(h, 0, 0, true, kind, true, true);
  if (undo) RecordUndo(kKindParagraph, h, 0, h, 0, 0);
  return h;
}

void LinkParagraphAfter(RecordHandle a, RecordHandle b) {
  ParagraphRecord* pb = LockParagraph(b);
  if (!pb) return;
  if (a == kNoRecord) {
    pb->next = *DocumentText.CurrentStream;
    *DocumentText.CurrentStream = b;
  } else if (ParagraphRecord* pa = LockParagraph(a)) {
    // Going through NextParagraphOf matters while a body is loading: if a is the last paragraph
    // read so far, the next one is fetched first, and b goes between the two.
    pb->next = NextParagraphOf(pa);
    pa->next = b;
    UnlockParagraph(a, true);
  }
  UnlockParagraph(b, true);
}

// The caller vouches that prev is the direct predecessor; it is not checked, and a wrong one would
// drop the paragraphs between them from the stream.
void UnlinkParagraph(RecordHandle prev, RecordHandle p) {
  ParagraphRecord* pp = LockParagraph(p);
  if (!pp) return;
  RecordHandle next = pp->next;
  pp->next = kNoRecord;
  UnlockParagraph(p, true);
  if (prev == kNoRecord) {
    *DocumentText.CurrentStream = next;
  } else if (ParagraphRecord* pr = LockParagraph(prev)) {
    pr->next = next;
    UnlockParagraph(prev, true);
  }
}

void RemoveParagraph(RecordHandle p, RecordHandle prev, bool prevKnown, bool recordContents,
                     bool notify, bool undo) {
  if (!prevKnown) prev = PrevParagraph(p);
  // No predecessor is acceptable for the head alone; any other paragraph is not in this stream,
  // and nothing is done.
  if (prev == kNoRecord && *DocumentText.CurrentStream != p) return;
  WORD length = ParagraphLength(p);
  if (recordContents && undo && length > 1 && !(DocumentText.EditFlags & kEditKeepRemoved))
    DeleteTextKeepingRuler(p, 0, WORD(length - 1), false);
  // When undo keeps records, the paragraph leaves the stream but is not freed, so its text and its
  // style's atom count live on for the undo entry that names it.
  bool keep = (DocumentText.EditFlags & kEditKeepRemoved) && UndoKeepsRecords(undo);
  BYTE alignment = 0;
  if (ParagraphRecord* r = LockParagraph(p)) {
    alignment = r->state & kParaAlignMask;
    UnlockParagraph(p, false);
  }
  // Order matters from here: unlinking settles the new head for the positions, and the notice and
  // undo entry name the paragraph while its record still exists.
  UnlinkParagraph(prev, p);
  MovePositionsOff(p, prev);
  WORD kind = ParagraphNoticeKind();
  if (notify && kind) NoteTextChange(p, prev, 0, false, kind, true, true);
  if (keep) {
    RecordUndo(kKindParagraphKept, prev, 0, p, alignment, 0);
    return;
  }
  if (undo) RecordUndo(kKindParagraphRemoved, prev, 0, p, alignment, 0);
  ReleaseStyleAtom(p);
  FreeParagraph(p);
  DocumentText.DocumentModified = kModifiedBothBytes;
}

RecordHandle SplitParagraph(RecordHandle p, WORD offset, bool undo, bool notify) {
  WORD length = ParagraphLength(p);
  if (length == 0) return kNoRecord;
  // At least the closing zero goes to the new paragraph. With length 11 and offset 4, the tail is
  // 7 bytes and the old paragraph keeps 5: its four bytes and a zero of its own.
  offset = std::min<WORD>(offset, WORD(length - 1));
  WORD tail = WORD(length - offset);
  RecordHandle q = NewParagraph(WORD(tail + kTextStep));
  if (q == kNoRecord) return kNoRecord;
  ParagraphRecord* pp = LockParagraph(p);
  ParagraphRecord* pq = LockParagraph(q);
  if (!pp || !pq) {
    if (pq) UnlockParagraph(q, true);
    if (pp) UnlockParagraph(p, false);
    FreeParagraph(q);
    return kNoRecord;
  }
  pq->state |= kParaPinned;
  bool ok = SetParagraphLength(pq, tail);
  BYTE* from = ok ? LockTextBlock(pp) : nullptr;
  BYTE* to = from ? LockTextBlock(pq) : nullptr;
  if (!to) {
    if (from) UnlockTextBlock(pp);
    pq->state &= BYTE(~kParaPinned);
    UnlockParagraph(q, true);
    UnlockParagraph(p, false);
    // Up to this point the old paragraph is untouched, so giving up means freeing the new one and
    // nothing more.
    FreeParagraph(q);
    return kNoRecord;
  }
  // The copy must precede the zero written below, which overwrites the first byte of the tail.
  std::memcpy(to, from + offset, tail);
  from[offset] = 0;
  UnlockTextBlock(pq);
  UnlockTextBlock(pp);
  pq->state &= BYTE(~kParaPinned);
  pq->state |= kParaModified;
  pq->flags |= kParaChanged;
  if (undo) {
    RecordUndo(kKindParagraph, q, 0, q, 0, 0);
    RecordUndo(kKindSplitJoin, q, 0, p, offset, tail);
  }
  SetParagraphLength(pp, WORD(offset + 1));
  pp->state |= kParaModified;
  pp->flags |= kParaChanged;
  ShareStyle(pp, pq);
  pq->state = BYTE((pq->state & ~kParaAlignMask) | (pp->state & kParaAlignMask));
  pq->next = pp->next;
  pp->next = q;
  UnlockParagraph(q, true);
  UnlockParagraph(p, true);
  DocumentText.DocumentModified = kModifiedBothBytes;
  WORD kind = ParagraphNoticeKind();
  if (notify && kind) NoteTextChange(q, 0, 0, true, kind, true, true);
  InsertAttributeCodes(0, true, undo, notify, true, 0, q, offset, p);
  // A special code may have moved over with the tail, so the flag is worked out afresh for both
  // halves.
  UpdateSpecialCodeFlag(p);
  UpdateSpecialCodeFlag(q);
  return q;
}

namespace {

bool HasCaretStopBeforeEnd(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return false;
  bool result = false;
  if (BYTE* t = LockTextBlock(p)) {
    WORD a = SkipToCaretStop(t, p, 0);
    // A stop on the closing zero does not count: with length 6 that byte is at 5, so a stop at 4
    // gives true and one at 5 false.
    result = a != kNoOffset && a + 1 < p->length;
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return result;
}

}  // namespace

// Returns the number of bytes copied, cut to the room given, or 0 when there is no ruler or the
// text cannot be locked.
WORD CopyRulerBytes(RecordHandle h, WORD at, BYTE* out, WORD room) {
  if (at == kNoOffset) return 0;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return 0;
  WORD n = 0;
  if (BYTE* t = LockTextBlock(p)) {
    n = std::min<WORD>(CodeLength(t, at, p->length), room);
    std::memcpy(out, t + at, n);
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return n;
}

namespace {

void DeleteRuler(RecordHandle h, bool undo, bool notify) {
  WORD at = FindRulerCode(h);
  if (at == kNoOffset) return;
  ParagraphRecord* p = LockParagraph(h);
  WORD n = 0;
  if (p) {
    if (BYTE* t = LockTextBlock(p)) {
      n = CodeLength(t, at, p->length);
      UnlockTextBlock(p);
    }
    UnlockParagraph(h, false);
  }
  DeleteText(h, at, WORD(at + n), kKindRuler, undo, notify, true);
  // The ruler may have been the last special code, so the flag is recomputed rather than cleared.
  UpdateSpecialCodeFlag(h);
}

void InsertRuler(RecordHandle h, WORD at, const BYTE* code, WORD n, bool undo, bool notify) {
  InsertText(h, at, code, n, kKindRuler, notify, true, undo);
  if (ParagraphRecord* p = LockParagraph(h)) {
    p->flags |= kParaSpecialCodes;
    UnlockParagraph(h, true);
  }
}

}  // namespace

// Appends b's text to a and removes b. Returns the offset where b's text begins, for the caret;
// the unchanged caret offset when the join is refused at the start; and 0 when memory or a lock
// fails later.
WORD JoinParagraphs(RecordHandle a, RecordHandle b, bool notify, bool undo) {
  if (b == kNoRecord) return Selection.CaretOffset;
  WORD aLength = ParagraphLength(a);
  WORD bLength = ParagraphLength(b);
  if (aLength == 0 || bLength == 0) return Selection.CaretOffset;
  // The off-codes inserted at a's end count: the joined text must stay
  // within the limit, or nothing is done at all.
  WORD codes = AttributeCodeBytes(a, WORD(aLength - 1));
  // One closing zero disappears in the join: lengths 100 and 50 with 3 bytes of codes give 152.
  // The sum is made in DWORD so that it cannot wrap at 16 bits.
  if (DWORD(aLength) + codes + bLength - 1 > kMaxParagraphLength) {
    EngineReports.tell(EngineReport::kParagraphTooLong, {});
    return Selection.CaretOffset;
  }
  InsertAttributeCodes(0, true, undo, notify, false, WORD(aLength - 1), a, WORD(aLength - 1), a);
  aLength = ParagraphLength(a);
  if (!HasCaretStopBeforeEnd(a)) {
    // a shows nothing: the joined paragraph takes b's style.
    ParagraphRecord* pa = LockParagraph(a);
    ParagraphRecord* pb = LockParagraph(b);
    if (pa && pb) {
      if (undo) RecordUndo(kKindStyle, a, 0, a, 0, pa->style);
      // Its alignment goes too: undo must bring it back with the style.
      if (undo) RecordUndo(kKindStyle12, a, pa->state & kParaAlignMask, a, 0, 0);
      // The old style's count is given back before ShareStyle overwrites the handle. ShareStyle
      // then takes a count of its own, because b's is released when b is removed.
      if (pa->flags & kParaStyleAtom) DeleteAtom(pa->style);
      ShareStyle(pb, pa);
      pa->state = BYTE((pa->state & ~kParaAlignMask) | (pb->state & kParaAlignMask));
    }
    if (pb) UnlockParagraph(b, false);
    if (pa) UnlockParagraph(a, true);
    // b's ruler arrives with its text, so a's is deleted when both have one.
    if (FindRulerCode(a) != kNoOffset && FindRulerCode(b) != kNoOffset) DeleteRuler(a, undo, notify);
  } else if (WORD at = FindRulerCode(b); at != kNoOffset) {
    // b's ruler moves on to the paragraph after it; a keeps its own tabs.
    RecordHandle after = NextParagraph(b);
    BYTE code[kMaxParagraphLength];
    // The bytes are saved before the ruler is deleted. If the following paragraph has its own
    // ruler, or there is none, they are dropped.
    WORD n = CopyRulerBytes(b, at, code, sizeof code);
    DeleteRuler(b, undo, notify);
    if (after != kNoRecord && FindRulerCode(after) == kNoOffset)
      InsertRuler(after, 0, code, n, undo, notify);
  }
  // The ruler changes above may have altered both lengths, so they are read again.
  aLength = ParagraphLength(a);
  bLength = ParagraphLength(b);
  ParagraphRecord* pa = LockParagraph(a);
  if (!pa) return 0;
  if (!SetParagraphLength(pa, WORD(aLength + bLength - 1))) {
    UnlockParagraph(a, true);
    return 0;
  }
  ParagraphRecord* pb = LockParagraph(b);
  BYTE* ta = LockTextBlock(pa);
  BYTE* tb = pb && ta ? LockTextBlock(pb) : nullptr;
  if (tb) {
    // Starts on a's closing zero, and b's own zero ends the result: lengths 6 and 4 put b at
    // offset 5 and make 9 bytes.
    std::memcpy(ta + aLength - 1, tb, bLength);
    pa->flags |= pb->flags & kParaSpecialCodes;
    tb[0] = 0;
    UnlockTextBlock(pb);
    // With b cut to its closing zero, RemoveParagraph finds no contents to record, and the moved
    // text is not entered for undo a second time.
    SetParagraphLength(pb, 1);
  }
  if (ta) UnlockTextBlock(pa);
  pa->state |= kParaModified;
  pa->flags |= kParaChanged;
  if (pb) UnlockParagraph(b, true);
  UnlockParagraph(a, true);
  if (!tb) {
    // Nothing could be copied: a keeps its old length.
    if ((pa = LockParagraph(a))) {
      SetParagraphLength(pa, aLength);
      UnlockParagraph(a, true);
    }
    return 0;
  }
  if (undo) RecordUndo(kKindSplitJoin, a, WORD(aLength - 1), b, 0, bLength);
  DocumentText.DocumentModified = kModifiedBothBytes;
  // b follows a in the usual case; otherwise its predecessor is looked for.
  bool adjacent = NextParagraph(a) == b;
  RemoveParagraph(b, adjacent ? a : kNoRecord, adjacent, true, notify, undo);
  WORD join = WORD(aLength - 1);
  // Codes at the front of a may push its start offset past the joint, so the later of the two is
  // returned.
  return std::max(join, ParagraphStartOffset(a));
}

// Frees the paragraphs without undo, notices or relinking; the head that named the chain still
// holds the old handle and is the caller's to reset.
void DestroyParagraphChain(RecordHandle first, bool withLinks) {
  while (first != kNoRecord) {
    // The chain's own links: it need not be the edited stream.
    ParagraphRecord* p = LockParagraph(first);
    if (!p) return;
    RecordHandle next = p->next;
    bool special = p->flags & kParaSpecialCodes;
    WORD length = p->length;
    UnlockParagraph(first, false);
    if (special) {
      WORD from = 0, to = length;
      // Objects are found through the paragraph's text, so they go before the record is freed.
      RemoveObjectsInRange(first, &from, first, &to, false, false, withLinks);
    }
    ReleaseStyleAtom(first);
    FreeParagraph(first);
    first = next;
  }
}
