// Dragging text: the selection copied into a chain of unlinked
// paragraphs (each with its source's style, the attributes in force
// carried by codes at the chain's ends, a last piece that stops inside its
// paragraph open-ended), cut for a move with the drop position kept, and
// a chain pasted at the caret through the undoable primitives.
#include "engine/textdrop.h"

#include <cstring>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reports.h"
#include "engine/streams.h"
#include "engine/undo.h"
#include "engine/undolevels.h"
#include "engine/errors.h"
#include "platform/atoms.h"

namespace {

bool Before(TextPosition a, TextPosition b) {
  if (a.paragraph == b.paragraph) return a.offset < b.offset;
  return ParagraphPrecedes(a.paragraph, b.paragraph) != 0;
}

bool InStream(RecordHandle h) {
  if (!DocumentText.CurrentStream) return false;
  for (RecordHandle q = *DocumentText.CurrentStream; q != kNoRecord; q = NextParagraph(q))
    if (q == h) return true;
  return false;
}

struct Piece {
  std::vector<BYTE> text;  // without the terminating 0
  RecordHandle source = kNoRecord;
  bool openEnd = false;
};

// The bytes [from, to) of q; to past the text takes the paragraph's end.
bool ReadPiece(RecordHandle q, WORD from, WORD to, Piece* out) {
  ParagraphRecord* p = LockParagraph(q);
  if (!p) return false;
  BYTE* t = LockTextBlock(p);
  bool ok = t != nullptr;
  if (t) {
    WORD end = p->length ? WORD(p->length - 1) : 0;
    out->openEnd = to < p->length;
    if (to > end) to = end;
    if (from > to) from = to;
    out->text.assign(t + from, t + to);
    out->source = q;
    UnlockTextBlock(p);
  }
  UnlockParagraph(q, false);
  return ok;
}

// Codes that carry an object of the document: they cannot travel as
// plain bytes.
bool HoldsObjects(const Piece& piece) {
  const BYTE* t = piece.text.data();
  WORD n = WORD(piece.text.size());
  for (WORD a = 0; a < n; a = StepOverCode(t, a, n))
    if (t[a] == kFieldCode && a + 1 < n) {
      BYTE l = t[a + 1];
      if (l == 'A' || l == 'F' || l == 'N' || l == 'e' || l == 'p') return true;
    }
  return false;
}

// An unlinked paragraph holding the piece, with its source's style, flags
// and alignment.
RecordHandle MakePieceParagraph(const Piece& piece) {
  WORD length = WORD(piece.text.size() + 1);
  RecordHandle h = NewParagraph(TextBlockSize(length));
  if (h == kNoRecord) return kNoRecord;
  ParagraphRecord* to = LockParagraph(h);
  ParagraphRecord* from = to ? LockParagraph(piece.source) : nullptr;
  BYTE* t = from && SetParagraphLength(to, length) ? LockTextBlock(to) : nullptr;
  if (t) {
    if (!piece.text.empty()) std::memcpy(t, piece.text.data(), piece.text.size());
    t[length - 1] = 0;
    UnlockTextBlock(to);
    to->style = from->style;
    to->flags = BYTE(from->flags & (kParaStyleAtom | kParaSpecialCodes));
    if (from->flags & kParaStyleAtom) {
      char name[16];
      if (GetAtomName(from->style, name, sizeof name)) AddAtom(name);
    }
    to->state = BYTE((to->state & ~(kParaAlignMask | kParaOpenEnd)) | (from->state & kParaAlignMask) |
                     (piece.openEnd ? kParaOpenEnd : 0) | kParaModified);
    to->next = kNoRecord;
  }
  if (from) UnlockParagraph(piece.source, false);
  if (to) UnlockParagraph(h, true);
  if (!t) {
    FreeParagraph(h);
    return kNoRecord;
  }
  return h;
}

void LinkUnlinked(RecordHandle a, RecordHandle b) {
  if (ParagraphRecord* p = LockParagraph(a)) {
    p->next = b;
    UnlockParagraph(a, true);
  }
}

struct ChainPiece {
  std::vector<BYTE> text;
  WORD style = 0;
  BYTE flags = 0;
  BYTE align = 0;
  bool openEnd = false;
};

bool ReadChainPiece(RecordHandle h, ChainPiece* out) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return false;
  BYTE* t = LockTextBlock(p);
  if (t) {
    out->text.assign(t, t + (p->length ? p->length - 1 : 0));
    out->style = p->style;
    out->flags = BYTE(p->flags & kParaStyleAtom);
    out->align = BYTE(p->state & kParaAlignMask);
    out->openEnd = (p->state & kParaOpenEnd) != 0;
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return t != nullptr;
}

// The paragraph takes the piece's style and alignment, undoably.
void TakeStyle(RecordHandle h, const ChainPiece& piece) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return;
  RecordUndo(kKindStyle, h, 0, h, 0, p->style);
  RecordUndo(kKindStyle12, h, p->state & kParaAlignMask, h, 0, 0);
  if (p->flags & kParaStyleAtom) DeleteAtom(p->style);
  p->style = piece.style;
  p->flags = BYTE((p->flags & ~kParaStyleAtom) | piece.flags);
  if (piece.flags & kParaStyleAtom) {
    char name[16];
    if (GetAtomName(piece.style, name, sizeof name)) AddAtom(name);
  }
  p->state = BYTE((p->state & ~kParaAlignMask) | piece.align);
  UnlockParagraph(h, true);
}

bool Insert(RecordHandle p, WORD at, const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return true;
  return InsertText(p, at, bytes.data(), WORD(bytes.size()), kKindText, true, false, true) != 0;
}

}  // namespace

BOOL HoldSelectionForDrop(RecordHandle* chain, RecordHandle dropParagraph, WORD dropOffset, bool copy) {
  *chain = kNoRecord;
  TextPosition s = Selection.SelectionStart, e = Selection.SelectionEnd;
  if (s.paragraph == kNoRecord || e.paragraph == kNoRecord || dropParagraph == kNoRecord) return FALSE;
  if (Before(e, s)) std::swap(s, e);
  if (s.paragraph == e.paragraph && s.offset == e.offset) return FALSE;
  // An end at its paragraph's first caret stop takes the paragraph before
  // whole.
  if (e.paragraph != s.paragraph && e.offset <= ParagraphStartOffset(e.paragraph)) {
    RecordHandle previous = PrevParagraph(e.paragraph);
    if (previous != kNoRecord) e = {previous, ParagraphLength(previous)};
  }
  TextPosition drop{dropParagraph, dropOffset};
  if (Before(s, drop) && Before(drop, e)) return FALSE;
  std::vector<Piece> pieces;
  for (RecordHandle q = s.paragraph;; q = NextParagraph(q)) {
    if (q == kNoRecord) return FALSE;
    Piece piece;
    WORD from = q == s.paragraph ? s.offset : 0;
    WORD to = q == e.paragraph ? e.offset : 0xFFFF;
    if (!ReadPiece(q, from, to, &piece) || HoldsObjects(piece)) return FALSE;
    pieces.push_back(std::move(piece));
    if (q == e.paragraph) break;
  }
  RecordHandle first = kNoRecord, last = kNoRecord;
  for (const Piece& piece : pieces) {
    RecordHandle h = MakePieceParagraph(piece);
    if (h == kNoRecord) {
      FreeParagraphChain(first);
      ReportOutOfMemory(WORD(piece.text.size() + 1));
      return FALSE;
    }
    if (last == kNoRecord)
      first = h;
    else
      LinkUnlinked(last, h);
    last = h;
  }
  // The attributes in force at the start switched on at the chain's head,
  // and those in force at its end switched off there.
  InsertAttributeCodes(0, true, false, false, true, 0, first, s.offset, s.paragraph);
  WORD end = WORD(ParagraphLength(last) - 1);
  InsertAttributeCodes(0, true, false, false, false, end, last, end, last);
  BeginUndoOperation();
  if (!copy) {
    // The text after the drop position stays whole at its paragraph's end:
    // the position is found again from there.
    bool after = !Before(drop, s);
    WORD fromEnd = WORD(ParagraphLength(drop.paragraph) - drop.offset);
    if (!DeleteRange(s.paragraph, s.offset, e.paragraph, e.offset)) {
      FreeParagraphChain(first);
      return FALSE;
    }
    EndEdit(0);
    if (after) {
      RecordHandle holder = InStream(drop.paragraph) ? drop.paragraph : s.paragraph;
      WORD length = ParagraphLength(holder);
      drop = {holder, WORD(length > fromEnd ? length - fromEnd : 0)};
    }
  }
  Selection.CaretParagraph = drop.paragraph;
  Selection.CaretOffset = drop.offset;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = drop;
  *chain = first;
  return TRUE;
}

BOOL PasteParagraphs(RecordHandle chain, bool owned) {
  if (chain == kNoRecord) return FALSE;
  std::vector<ChainPiece> pieces;
  for (RecordHandle q = chain; q != kNoRecord;) {
    ChainPiece piece;
    if (!ReadChainPiece(q, &piece)) break;
    pieces.push_back(std::move(piece));
    ParagraphRecord* p = LockParagraph(q);
    RecordHandle next = p ? p->next : kNoRecord;
    if (p) UnlockParagraph(q, false);
    q = next;
  }
  if (owned) FreeParagraphChain(chain);
  if (pieces.empty()) return FALSE;
  TextPosition s = Selection.SelectionStart, e = Selection.SelectionEnd;
  if (s.paragraph != kNoRecord && e.paragraph != kNoRecord && !(s.paragraph == e.paragraph && s.offset == e.offset)) {
    if (Before(e, s)) std::swap(s, e);
    if (!DeleteRange(s.paragraph, s.offset, e.paragraph, e.offset)) return FALSE;
    Selection.CaretParagraph = s.paragraph;
    Selection.CaretOffset = s.offset;
  }
  if ((Selection.CaretParagraph == kNoRecord || !IsLiveParagraph(Selection.CaretParagraph)) && !EnsureParagraph()) {
    EngineReports.tell(EngineReport::kPasteFailed, {});
    return FALSE;
  }
  DocumentText.DocumentModified = 1;
  RecordHandle target = Selection.CaretParagraph;
  WORD length = ParagraphLength(target);
  WORD at = Selection.CaretOffset;
  if (length && at > length - 1) at = WORD(length - 1);
  const bool atStart = at <= ParagraphStartOffset(target);
  // The attributes in force at the caret are switched off around the
  // pasted text and on again after it.
  WORD off = at > 0 ? InsertAttributeCodes(0, true, true, true, false, at, target, at, target) : 0;
  WORD here = WORD(at + off);
  const ChainPiece& head = pieces.front();
  bool ok = Insert(target, here, head.text);
  here = WORD(here + head.text.size());
  WORD restore = here;
  if (ok && at > 0) {
    // The state before the caret, scanned before anything was pasted.
    InsertAttributeCodes(0, true, true, true, true, here, target, at, target);
  }
  RecordHandle previous = target;
  WORD caretOffset = restore;
  RecordHandle caret = target;
  if (ok && !(pieces.size() == 1 && head.openEnd)) {
    RecordHandle tail = SplitParagraph(target, restore, true, true);
    ok = tail != kNoRecord;
    if (ok && atStart) TakeStyle(target, head);
    for (std::size_t i = 1; ok && i < pieces.size(); ++i) {
      const ChainPiece& piece = pieces[i];
      if (i + 1 == pieces.size() && piece.openEnd) {
        ok = Insert(tail, 0, piece.text);
        caret = tail;
        caretOffset = WORD(piece.text.size());
        break;
      }
      RecordHandle q = InsertEmptyParagraph(previous, true, true, true);
      ok = q != kNoRecord && Insert(q, 0, piece.text);
      if (ok) TakeStyle(q, piece);
      previous = q;
      caret = tail;
      caretOffset = 0;
    }
    if (ok && pieces.size() == 1) {
      caret = tail;
      caretOffset = 0;
    }
  }
  if (!ok) {
    EngineReports.tell(EngineReport::kPasteFailed, {});
    EndEdit(1);
    return FALSE;
  }
  Selection.CaretParagraph = caret;
  Selection.CaretOffset = caretOffset;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {caret, caretOffset};
  if (Edit.EditPending) {
    Edit.EditCaretParagraph = caret;
    Edit.EditCaretOffset = caretOffset;
  }
  EndEdit(1);
  return TRUE;
}
