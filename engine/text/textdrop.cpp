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
#include "engine/document.h"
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

WORD GetWord(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

// A pasted paragraph's text and look.
struct ChainPiece {
  RecordHandle paragraph = kNoRecord;
  std::vector<BYTE> text;  // without the terminating 0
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
    out->paragraph = h;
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

// The record a footnote or note code owns goes with its text.
void DestroyCodeRecord(BYTE letter, HLOCAL ref) {
  if (!ref) return;
  RecordHandle text = letter == 'F' ? Rec<FootnoteEntry>(ref)->text : Rec<NoteRecord>(ref)->text;
  DestroyParagraphChain(text, true);
  LocalFree(ref);
}

// What the target cannot hold taken out of a pasted text: footnotes and
// page breaks outside the main text, an inline ruler that does not start
// a paragraph.
void DropUnpastable(std::vector<BYTE>& text, bool dropNotes, bool dropRuler) {
  std::vector<BYTE> kept;
  kept.reserve(text.size());
  const BYTE* t = text.data();
  WORD n = WORD(text.size());
  for (WORD a = 0; a < n;) {
    WORD next = StepOverCode(t, a, n);
    if (next <= a || next > n) next = n;
    bool drop = false;
    if (t[a] == kFieldCode && a + 4 < n) {
      BYTE l = t[a + 1];
      if (dropNotes && (l == 'F' || l == 'p')) {
        drop = true;
        if (l == 'F') DestroyCodeRecord(l, GetWord(t + a + 3));
      }
    } else if (dropRuler && t[a] == kDataCode && a + 1 < n && t[a + 1] == 'R') {
      drop = true;
    }
    if (!drop) kept.insert(kept.end(), t + a, t + next);
    a = next;
  }
  text.swap(kept);
}

// The same for a whole paragraph linked as it is.
void DropUnpastableInPlace(RecordHandle h) {
  ChainPiece piece;
  if (!ReadChainPiece(h, &piece)) return;
  std::size_t before = piece.text.size();
  DropUnpastable(piece.text, true, false);
  if (piece.text.size() == before) return;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return;
  WORD length = WORD(piece.text.size() + 1);
  if (SetParagraphLength(p, length)) {
    if (BYTE* t = LockTextBlock(p)) {
      if (!piece.text.empty()) std::memcpy(t, piece.text.data(), piece.text.size());
      t[length - 1] = 0;
      UnlockTextBlock(p);
    }
  }
  UnlockParagraph(h, true);
  UpdateSpecialCodeFlag(h);
}

// Footnotes of the main text before a position, counted once for a paste.
WORD FootnotesBefore(RecordHandle paragraph, WORD offset) {
  WORD before = 0;
  for (RecordHandle q = DocumentText.MainTextHead; q != kNoRecord; q = NextParagraph(q)) {
    ParagraphRecord* p = LockParagraph(q);
    if (!p) break;
    if ((p->flags & kParaSpecialCodes) || q == paragraph) {
      if (BYTE* t = LockTextBlock(p)) {
        WORD end = q == paragraph ? offset : p->length;
        for (WORD a = 0; a < end && a < p->length && t[a]; a = StepOverCode(t, a, p->length))
          if (t[a] == kFieldCode && a + 1 < p->length && t[a + 1] == 'F') ++before;
        UnlockTextBlock(p);
      }
    }
    UnlockParagraph(q, false);
    if (q == paragraph) break;
  }
  return before;
}

// Where pasted footnotes and notes enter the document's lists: the next
// footnote takes the place after those before it.
struct NoteRegister {
  bool mainText = false;
  WORD footnotesBefore = 0;
  void Enter(BYTE letter, HLOCAL ref) {
    if (!ref) return;
    if (letter == 'N') {
      Rec<NoteRecord>(ref)->next = Document.NoteList;
      Document.NoteList = ref;
      return;
    }
    HLOCAL* link = &Document.FootnoteList;
    for (WORD i = 0; i < footnotesBefore && *link; ++i) link = &Rec<FootnoteEntry>(*link)->next;
    Rec<FootnoteEntry>(ref)->next = *link;
    *link = ref;
    ++footnotesBefore;
  }
  // The codes of a whole paragraph linked into the text.
  void EnterAll(RecordHandle h) {
    ParagraphRecord* p = LockParagraph(h);
    if (!p) return;
    if (p->flags & kParaSpecialCodes) {
      if (BYTE* t = LockTextBlock(p)) {
        for (WORD a = 0; a < p->length && t[a]; a = StepOverCode(t, a, p->length))
          if (t[a] == kFieldCode && a + 4 < p->length && (t[a + 1] == 'F' || t[a + 1] == 'N'))
            Enter(t[a + 1], GetWord(t + a + 3));
        UnlockTextBlock(p);
      }
    }
    UnlockParagraph(h, false);
  }
};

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

// The bytes inserted undoably at p, at: text as text, each footnote and
// note code by its own kind (so that undo takes its record out of the
// list again) and entered into the document's lists.
bool Insert(RecordHandle p, WORD at, const std::vector<BYTE>& bytes, NoteRegister* notes) {
  const BYTE* t = bytes.data();
  WORD n = WORD(bytes.size());
  WORD runStart = 0;
  WORD here = at;
  bool special = false;
  auto flush = [&](WORD upTo) {
    if (upTo <= runStart) return true;
    WORD count = WORD(upTo - runStart);
    if (!InsertText(p, here, t + runStart, count, kKindText, true, false, true)) return false;
    here = WORD(here + count);
    return true;
  };
  for (WORD a = 0; a < n;) {
    WORD next = StepOverCode(t, a, n);
    if (next <= a || next > n) next = n;
    if (t[a] == kFieldCode && a + 4 < n && (t[a + 1] == 'F' || t[a + 1] == 'N')) {
      if (!flush(a)) return false;
      WORD kind = t[a + 1] == 'F' ? kKindFootnote : kKindNote;
      if (!InsertText(p, here, t + a, 5, kind, true, false, true)) {
        DestroyCodeRecord(t[a + 1], GetWord(t + a + 3));
        return false;
      }
      notes->Enter(t[a + 1], GetWord(t + a + 3));
      here = WORD(here + 5);
      runStart = WORD(a + 5);
      special = true;
    } else if ((t[a] == kFieldCode || t[a] == kDataCode) && a + 1 < n) {
      special = true;
    }
    a = next;
  }
  if (!flush(n)) return false;
  if (special) UpdateSpecialCodeFlag(p);
  return true;
}

}  // namespace

BOOL CopySelectedText(TextPosition s, TextPosition e, bool refuseObjects, RecordHandle* chain) {
  *chain = kNoRecord;
  std::vector<Piece> pieces;
  for (RecordHandle q = s.paragraph;; q = NextParagraph(q)) {
    if (q == kNoRecord) return FALSE;
    Piece piece;
    WORD from = q == s.paragraph ? s.offset : 0;
    WORD to = q == e.paragraph ? e.offset : 0xFFFF;
    if (!ReadPiece(q, from, to, &piece) || (refuseObjects && HoldsObjects(piece))) return FALSE;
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
  *chain = first;
  return TRUE;
}

bool OrderedSelection(TextPosition* start, TextPosition* end) {
  TextPosition s = Selection.SelectionStart, e = Selection.SelectionEnd;
  if (s.paragraph == kNoRecord || e.paragraph == kNoRecord) return false;
  if (Before(e, s)) std::swap(s, e);
  if (s.paragraph == e.paragraph && s.offset == e.offset) return false;
  // An end at its paragraph's first caret stop takes the paragraph before
  // whole.
  if (e.paragraph != s.paragraph && e.offset <= ParagraphStartOffset(e.paragraph)) {
    RecordHandle previous = PrevParagraph(e.paragraph);
    if (previous != kNoRecord) e = {previous, ParagraphLength(previous)};
  }
  *start = s;
  *end = e;
  return true;
}

BOOL HoldSelectionForDrop(RecordHandle* chain, RecordHandle dropParagraph, WORD dropOffset, bool copy) {
  *chain = kNoRecord;
  TextPosition s{}, e{};
  if (dropParagraph == kNoRecord || !OrderedSelection(&s, &e)) return FALSE;
  TextPosition drop{dropParagraph, dropOffset};
  if (Before(s, drop) && Before(drop, e)) return FALSE;
  RecordHandle first = kNoRecord;
  if (!CopySelectedText(s, e, true, &first)) return FALSE;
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
  // The paragraphs pasted: the chain's own when owned, else copies with
  // footnotes and notes of their own.
  std::vector<RecordHandle> paragraphs;
  bool copyFailed = false;
  for (RecordHandle q = chain; q != kNoRecord;) {
    ParagraphRecord* p = LockParagraph(q);
    if (!p) break;
    RecordHandle next = p->next;
    UnlockParagraph(q, false);
    RecordHandle h = owned ? q : CopyParagraph(q);
    if (h == kNoRecord) {
      copyFailed = true;
      break;
    }
    paragraphs.push_back(h);
    q = next;
  }
  auto destroyFrom = [&](std::size_t i) {
    for (; i < paragraphs.size(); ++i) {
      if (ParagraphRecord* p = LockParagraph(paragraphs[i])) {
        p->next = kNoRecord;
        UnlockParagraph(paragraphs[i], true);
      }
      DestroyParagraphChain(paragraphs[i], true);
    }
  };
  if (copyFailed) {
    destroyFrom(0);
    EngineReports.tell(EngineReport::kPasteFailed, {});
    return FALSE;
  }
  if (paragraphs.empty()) return FALSE;
  TextPosition s = Selection.SelectionStart, e = Selection.SelectionEnd;
  if (s.paragraph != kNoRecord && e.paragraph != kNoRecord && !(s.paragraph == e.paragraph && s.offset == e.offset)) {
    if (Before(e, s)) std::swap(s, e);
    if (!DeleteRange(s.paragraph, s.offset, e.paragraph, e.offset)) {
      destroyFrom(0);
      return FALSE;
    }
    Selection.CaretParagraph = s.paragraph;
    Selection.CaretOffset = s.offset;
  }
  bool made = false;
  if (Selection.CaretParagraph == kNoRecord || !IsLiveParagraph(Selection.CaretParagraph)) {
    if (!EnsureParagraph()) {
      destroyFrom(0);
      EngineReports.tell(EngineReport::kPasteFailed, {});
      return FALSE;
    }
    made = true;
  }
  DocumentText.DocumentModified = 1;
  const bool mainText = DocumentText.CurrentStream == &DocumentText.MainTextHead;
  const bool inFootnote = FootnoteOfStream(DocumentText.CurrentStream) != 0;
  RecordHandle target = Selection.CaretParagraph;
  WORD length = ParagraphLength(target);
  WORD at = Selection.CaretOffset;
  if (length && at > length - 1) at = WORD(length - 1);
  const bool atStart = at <= ParagraphStartOffset(target);
  const bool atEnd = length <= 1 || at >= length - 1;
  const bool targetEmpty = made || length <= 1;
  NoteRegister notes;
  notes.mainText = mainText;
  if (mainText) notes.footnotesBefore = FootnotesBefore(target, at);
  // A merged piece: its footnotes and page breaks dropped outside the main
  // text, its ruler unless it starts the paragraph whole.
  auto readMerged = [&](std::size_t i, ChainPiece* piece, bool keepRuler) {
    if (!ReadChainPiece(paragraphs[i], piece)) return false;
    DropUnpastable(piece->text, !mainText, !keepRuler);
    return true;
  };
  ChainPiece head;
  if (!readMerged(0, &head, true)) {
    destroyFrom(0);
    EngineReports.tell(EngineReport::kPasteFailed, {});
    return FALSE;
  }
  // An inline ruler stays only where a whole paragraph starts one.
  if (at != 0 || head.openEnd) DropUnpastable(head.text, false, true);
  // The attributes in force at the caret are switched off around the
  // pasted text and on again after it.
  WORD off = at > 0 ? InsertAttributeCodes(0, true, true, true, false, at, target, at, target) : 0;
  WORD here = WORD(at + off);
  bool ok = Insert(target, here, head.text, &notes);
  here = WORD(here + head.text.size());
  WORD restore = here;
  if (ok && at > 0) {
    // The state before the caret, scanned before anything was pasted.
    InsertAttributeCodes(0, true, true, true, true, here, target, at, target);
  }
  // The merged piece's records now belong to the codes in the target.
  FreeParagraph(paragraphs[0]);
  std::size_t used = 1;
  if (ok && targetEmpty && !inFootnote) TakeStyle(target, head);
  WORD caretOffset = restore;
  RecordHandle caret = target;
  if (ok && !(paragraphs.size() == 1 && head.openEnd)) {
    RecordHandle tail = SplitParagraph(target, restore, true, true);
    ok = tail != kNoRecord;
    if (ok && !targetEmpty && !inFootnote) {
      if (atStart)
        TakeStyle(target, head);
      else if (atEnd)
        TakeStyle(tail, head);
    }
    RecordHandle previous = target, firstLinked = kNoRecord, lastLinked = kNoRecord;
    caret = tail;
    caretOffset = 0;
    for (; ok && used < paragraphs.size(); ++used) {
      RecordHandle h = paragraphs[used];
      ChainPiece piece;
      bool last = used + 1 == paragraphs.size();
      if (last && ReadChainPiece(h, &piece) && piece.openEnd) {
        DropUnpastable(piece.text, !mainText, true);
        ok = Insert(tail, 0, piece.text, &notes);
        FreeParagraph(h);
        if (piece.flags & kParaStyleAtom) DeleteAtom(piece.style);
        caretOffset = WORD(piece.text.size());
        ++used;
        break;
      }
      // A whole paragraph is linked as it stands, with its own style.
      if (!mainText) DropUnpastableInPlace(h);
      if (ParagraphRecord* p = LockParagraph(h)) {
        p->next = kNoRecord;
        p->state = BYTE((p->state & ~kParaOpenEnd) | kParaModified);
        UnlockParagraph(h, true);
      }
      LinkParagraphAfter(previous, h);
      notes.EnterAll(h);
      if (firstLinked == kNoRecord) firstLinked = h;
      lastLinked = h;
      previous = h;
    }
    if (firstLinked != kNoRecord) RecordInsertedRange(firstLinked, 0, lastLinked, ParagraphLength(lastLinked));
  }
  destroyFrom(used);
  // The merged piece's hold on its style atom, kept while styles were taken.
  if (head.flags & kParaStyleAtom) DeleteAtom(head.style);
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
