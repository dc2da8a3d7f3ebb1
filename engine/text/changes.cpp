// Change tracking of the edit in progress, the special-codes flag and
// paragraph styles held as atoms.
#include "engine/changes.h"

#include <cstring>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/stylechanges.h"
#include "platform/atoms.h"
#include "platform/strings.h"

// Collects what an edit does to paragraph text and turns it into a caret and selection when the
// edit ends. Notices through NoteTextChange either widen one changed range in Edit or merely shift
// the saved positions, and NoteRangeDeletion replaces that range by the place of a deletion.
// EndEdit reads this state, sets Selection, runs the view hooks and empties the state again;
// without a preceding notice it does nothing. The rest keeps the special-codes flag of a paragraph
// current and swaps style handles for atoms of their names, so that a style can be freed while
// paragraphs still refer to it.
ViewChangeHooks ViewHooks{};
EditState Edit{};
ShownState Shown{};

void ResetEdit() { Edit = EditState{}; }

void ResetShown() { Shown = ShownState{}; }

namespace {

bool HasSelection() {
  return Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
         Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
}

// a comes before b: an earlier paragraph, or the same one at a smaller
// offset.
bool Before(RecordHandle ap, WORD ao, RecordHandle bp, WORD bo) {
  if (ap == bp) return ao < bo;
  return ParagraphPrecedesInChain(ap, bp);
}

// An end of the range that lies in another paragraph than p stays put, because AdjustOffsetForEdit
// compares the handles first.
void ShiftChangeRange(RecordHandle p, WORD from, WORD to, bool inserted) {
  WORD count = WORD(to - from);
  AdjustOffsetForEdit(p, from, Edit.ChangeStart.paragraph, &Edit.ChangeStart.offset, inserted, count);
  AdjustOffsetForEdit(p, from, Edit.ChangeEnd.paragraph, &Edit.ChangeEnd.offset, inserted, count);
}

// Works in three stages: the kind decides at which position the change counts, the earliest such
// position is kept for the caret, and the range is then either shifted or widened. Without extend
// a change can move the range but not enlarge it, apart from the new-paragraph case below.
void RecordChangeRange(RecordHandle p, WORD from, WORD to, bool inserted, WORD kind, bool extend) {
  // Nothing is recorded during a multi-step edit: flags, counts, caret position and range all stay
  // as they are, although NoteTextChange has already set EditPending.
  if (DocumentText.EditFlags & kEditMultiStep) return;
  if (Edit.FormatInProgress && !HasSelection()) return;
  RecordHandle point = p;
  WORD at = from;
  WORD end = to;
  switch (kind) {
    case kKindCodes:
    case kKindRuler:
    case kKindNote:
    case kKindFootnote:
    case kKindFrameAnchor:
      // EndEdit compares this flag with kEditTextInserted to tell whether only codes came in after
      // a deletion.
      if (inserted) DocumentText.EditFlags |= kEditCodesInserted;
      break;
    case kKindText:
    case kKindParagraph:
      if (inserted) {
        DocumentText.EditFlags |= kEditTextInserted;
        ++Edit.InsertNoticeCount;
      } else {
        ++Edit.DeleteNoticeCount;
      }
      if (kind == kKindParagraph) {
        if (inserted) {
          at = end = 0;
          // A new last paragraph counts as a change at the end of the one
          // before it.
          RecordHandle prev = NextParagraph(p) == kNoRecord ? PrevParagraph(p) : kNoRecord;
          if (prev != kNoRecord) {
            point = prev;
            // The length counts the terminator, so length - 1 is the terminator's offset: 5 in a
            // paragraph of length 6.
            at = end = WORD(ParagraphLength(prev) - 1);
          }
          // Of several new paragraphs the one furthest down the chain is kept; EndEdit uses it to
          // decide whether the selection takes in that paragraph's end.
          if (Edit.LastNewParagraph == kNoRecord || ParagraphPrecedesInChain(Edit.LastNewParagraph, p))
            Edit.LastNewParagraph = p;
        } else {
          // The notice carries the paragraph before the removed one.
          RecordHandle prev = from;
          if (prev != kNoRecord) {
            point = prev;
            at = end = WORD(ParagraphLength(prev) - 1);
          } else {
            // The removed paragraph had none before it, so the change counts at the present head
            // of the stream.
            point = *DocumentText.CurrentStream;
            at = end = 0;
            // The remembered caret must not keep naming the removed paragraph. Its old offset is
            // lowered to 0 by the comparison below.
            if (Edit.EditCaretParagraph == p) Edit.EditCaretParagraph = point;
          }
        }
      }
      break;
    case kKindStyle12:
    case kKindStyle:
      at = 0;
      end = ParagraphLength(p);
      break;
    default: return;
  }
  // An empty stream has no head, which leaves no position to record.
  if (point == kNoRecord) return;
  // The earliest change wins: notices at offsets 9 and then 4 of one paragraph leave the caret at
  // 4.
  if (Edit.EditCaretParagraph == kNoRecord || Before(point, at, Edit.EditCaretParagraph, Edit.EditCaretOffset)) {
    Edit.EditCaretParagraph = point;
    Edit.EditCaretOffset = at;
  }
  // When a selection is being formatted, the range is the selection itself and not just the places
  // where codes changed. It is copied at the first notice only; later notices find kEditRangeSet
  // and adjust the copy.
  if ((Edit.FormatInProgress && kind == kKindCodes) || (kind == kKindRuler && HasSelection())) {
    if (!(DocumentText.EditFlags & kEditRangeSet)) {
      Edit.ChangeStart = Selection.SelectionStart;
      Edit.ChangeEnd = Selection.SelectionEnd;
      DocumentText.EditFlags |= kEditRangeSet;
    }
    if (!inserted) {
      ShiftChangeRange(point, at, end, false);
      return;
    }
  }
  if (!(inserted && extend)) {
    // A new paragraph right behind a range that reaches its paragraph's terminator takes that
    // terminator into the range: with length 6 an end at 5 becomes 6.
    if (kind == kKindParagraph && inserted && (DocumentText.EditFlags & kEditRangeSet) &&
        Edit.ChangeEnd.paragraph != kNoRecord && NextParagraph(Edit.ChangeEnd.paragraph) == p &&
        Edit.ChangeEnd.offset + 1 >= ParagraphLength(Edit.ChangeEnd.paragraph)) {
      Edit.ChangeEnd = {Edit.ChangeEnd.paragraph, ParagraphLength(Edit.ChangeEnd.paragraph)};
      return;
    }
    if (kind == kKindCodes || !extend) {
      ShiftChangeRange(point, at, end, inserted);
      return;
    }
    // A deletion does not open a range, it only adjusts one that is already there.
    if (!(DocumentText.EditFlags & kEditRangeSet)) return;
  }
  // Widen the range to take the change.
  DocumentText.EditFlags |= kEditRangeSet;
  if (Edit.ChangeStart.paragraph == kNoRecord ||
      Before(point, at, Edit.ChangeStart.paragraph, Edit.ChangeStart.offset))
    Edit.ChangeStart = {point, at};
  if (Edit.ChangeEnd.paragraph == kNoRecord) {
    // An insertion ends behind its new bytes, a deletion at the point where the bytes were.
    Edit.ChangeEnd = {point, inserted ? end : at};
  } else if (Edit.ChangeEnd.paragraph == point) {
    WORD length = WORD(end - at);
    // An end behind the change moves along with the text: with 4..7 inserted an end at 10 goes to
    // 13, with 4..7 removed it goes to 7.
    if (Edit.ChangeEnd.offset > at && kind != kKindStyle12)
      Edit.ChangeEnd.offset = inserted ? WORD(Edit.ChangeEnd.offset + length)
                                  : WORD(Edit.ChangeEnd.offset >= length ? Edit.ChangeEnd.offset - length : at);
    else
      Edit.ChangeEnd.offset = inserted ? end : at;
  } else if (ParagraphPrecedesInChain(Edit.ChangeEnd.paragraph, point)) {
    Edit.ChangeEnd = {point, inserted ? end : at};
  }
}

// Accepts kNoRecord so that EndEdit can pass the head of an empty stream.
WORD FirstCaretStop(RecordHandle h) { return h == kNoRecord ? 0 : ParagraphStartOffset(h); }

}  // namespace

WORD NoteTextChange(RecordHandle p, WORD from, WORD to, bool inserted, WORD kind, bool extend,
                    bool trackRange) {
  // EndEdit returns at once unless this is set, so it is set for every notice, even one that
  // RecordChangeRange ignores.
  Edit.EditPending = true;
  if (trackRange)
    RecordChangeRange(p, from, to, inserted, kind, extend);
  else
    ShiftSavedPositions(p, from, to, inserted, kind);
  if (LayoutViewShown()) {
    // The hook gets kind and direction in one word: 0x8000 is added for an insertion.
    if (ViewHooks.recordLayoutChange)
      ViewHooks.recordLayoutChange(p, from, to, WORD(kind | (inserted ? 0x8000 : 0)));
  } else {
    // The draft view marks no pages stale: the page table no longer
    // matches the text.
    TextComposer.pageTableOutdated();
    if (ViewHooks.noteDraftTextChange) ViewHooks.noteDraftTextChange(p, inserted, kind);
  }
  return 0;
}

// Three bytes inserted at 5 move a saved 5 to 8 and leave 4 alone. Three bytes deleted at 5 move 9
// to 6 and 7 to 5, and leave 5 alone.
void AdjustOffsetForEdit(RecordHandle changed, WORD at, RecordHandle saved, WORD* savedOffset,
                         bool inserted, WORD count) {
  // Two unset positions would otherwise compare equal and be shifted.
  if (changed != saved || changed == kNoRecord) return;
  if (inserted) {
    if (*savedOffset >= at) *savedOffset = WORD(*savedOffset + count);
  } else if (*savedOffset >= at + count) {
    *savedOffset = WORD(*savedOffset - count);
  } else if (*savedOffset > at) {
    // Inside the deleted bytes: the range start.
    *savedOffset = at;
  }
}

void ShiftSavedPositions(RecordHandle p, WORD from, WORD to, bool inserted, WORD kind) {
  // Only kinds whose from and to are byte offsets may shift anything. For a removed paragraph,
  // from carries a handle, which would be misread as an offset.
  switch (kind) {
    case kKindText: case kKindCodes: case kKindRuler: case kKindNote: case kKindFootnote:
    case kKindFrameAnchor: break;
    default: return;
  }
  WORD count = WORD(to - from);
  AdjustOffsetForEdit(p, from, Selection.CaretParagraph, &Selection.CaretOffset, inserted, count);
  AdjustOffsetForEdit(p, from, Edit.EditCaretParagraph, &Edit.EditCaretOffset, inserted, count);
  AdjustOffsetForEdit(p, from, Edit.ChangeStart.paragraph, &Edit.ChangeStart.offset, inserted, count);
  AdjustOffsetForEdit(p, from, Edit.ChangeEnd.paragraph, &Edit.ChangeEnd.offset, inserted, count);
}

// Has to run while sp is still in the chain with its old length, since both its length and its
// predecessor are looked up here.
void NoteRangeDeletion(RecordHandle sp, WORD so, RecordHandle ep, WORD eo) {
  // What was collected before the deletion is dropped, so the range EndEdit selects is built from
  // what comes in afterwards.
  Edit.ChangeStart = Edit.ChangeEnd = {kNoRecord, 0};
  DocumentText.EditFlags &= WORD(~(kEditRangeSet | kEditCodesInserted | kEditTextInserted));
  // With several deletions in one edit, the one that starts in the earlier paragraph is kept as
  // long as that paragraph is alive.
  if (Edit.RangeDeletion.set && IsLiveParagraph(Edit.RangeDeletion.start.paragraph) &&
      ParagraphPrecedesInChain(Edit.RangeDeletion.start.paragraph, sp))
    return;
  Edit.RangeDeletion.set = true;
  Edit.RangeDeletion.start = {sp, so};
  Edit.RangeDeletion.end = {ep, eo};
  // The start paragraph survives if something of it stays: with so 0 and length 6, a deletion up
  // to 4 in the same paragraph leaves a rest, one up to 6 does not. If it goes, its predecessor is
  // remembered as the landmark, as sp itself will be dead.
  bool survives = so != 0 || (sp == ep && eo < ParagraphLength(sp));
  Edit.RangeDeletion.before = survives ? kInsideSurvivor : PrevParagraph(sp);
}

void RecordRangeForUndo(RecordHandle sp, WORD so, RecordHandle ep, WORD eo) {
  RecordUndo(kKindRange, sp, so, ep, eo, 0);
}

void RecordInsertedRange(RecordHandle sp, WORD so, RecordHandle ep, WORD eo) {
  if (sp == ep && so == eo) return;
  RecordRangeForUndo(sp, so, ep, eo);
  if (sp == ep) {
    NoteTextChange(sp, so, eo, true, kKindText, true, true);
  } else {
    // One-byte notices at both ends are enough to span the whole range: for text from offset 4 of
    // sp to 7 of ep, the notices 4..5 and 6..7 set the start to 4 and the end to 7.
    NoteTextChange(sp, so, WORD(so + 1), true, kKindText, true, true);
    // With eo 0 nothing lies in the last paragraph, and eo - 1 would wrap to 65535.
    if (eo > 0) NoteTextChange(ep, WORD(eo - 1), eo, true, kKindText, true, true);
  }
}

// A selectable range decides the caret first, then the place of a deletion, then the earliest
// change, and failing these the caret stays where it was.
void EndEdit(int argument) {
  if (!Edit.EditPending) return;
  // Cleared before the hooks run, so that an EndEdit reached from one of them returns at once.
  Edit.EditPending = false;
  RecordHandle caret = Edit.EditCaretParagraph;
  WORD caretOffset = Edit.EditCaretOffset;
  if (Edit.RangeDeletion.set) {
    RecordHandle before = Edit.RangeDeletion.before;
    if (before == kInsideSurvivor && IsLiveParagraph(Edit.RangeDeletion.start.paragraph)) {
      caret = Edit.RangeDeletion.start.paragraph;
      caretOffset = Edit.RangeDeletion.start.offset ? Edit.RangeDeletion.start.offset : FirstCaretStop(caret);
    } else if (before == kNoRecord || before == kInsideSurvivor || !IsLiveParagraph(before)) {
      // No live paragraph marks the spot, so the caret goes to the head of the stream.
      caret = *DocumentText.CurrentStream;
      caretOffset = FirstCaretStop(caret);
    } else if (RecordHandle next = NextParagraph(before); next != kNoRecord) {
      // Whatever now follows the remembered predecessor is the text that came after the deletion.
      caret = next;
      caretOffset = FirstCaretStop(next);
    } else {
      // The deletion reached the end of the chain; the caret goes in front of the predecessor's
      // terminator.
      caret = before;
      caretOffset = WORD(ParagraphLength(before) - 1);
    }
  } else if (caret == kNoRecord) {
    caret = Selection.CaretParagraph;
    caretOffset = Selection.CaretOffset;
  } else if (caretOffset == 0) {
    // Offset 0 can lie on codes that show nothing, where a caret has no place.
    caretOffset = FirstCaretStop(caret);
  }
  bool select = (DocumentText.EditFlags & kEditRangeSet) && Edit.ChangeStart.paragraph != kNoRecord &&
                Edit.ChangeEnd.paragraph != kNoRecord;
  // If only codes followed a deletion, there is no new text to select and the caret stays at the
  // cut.
  if (select && Edit.RangeDeletion.set && (DocumentText.EditFlags & kEditCodesInserted) &&
      !(DocumentText.EditFlags & kEditTextInserted))
    select = false;
  // Both counts must exceed one: two insertions with one deletion are still selected.
  if (select && Edit.InsertNoticeCount > 1 && Edit.DeleteNoticeCount > 1) select = false;
  if (select && Edit.ChangeStart.paragraph == Edit.ChangeEnd.paragraph &&
      Edit.ChangeStart.offset >= Edit.ChangeEnd.offset)
    select = false;
  if (select) {
    TextPosition start{Edit.ChangeStart.paragraph, CaretStopAtOrAfter(Edit.ChangeStart.paragraph, Edit.ChangeStart.offset)};
    TextPosition end = Edit.ChangeEnd;
    WORD endLength = ParagraphLength(end.paragraph);
    RecordHandle after = NextParagraph(end.paragraph);
    // In length 6, an end at 5 in the last new paragraph becomes 6 and takes in the paragraph end,
    // provided another paragraph follows. In the last paragraph of the chain an end at 6 is drawn
    // back to 5 instead.
    if (end.paragraph == Edit.LastNewParagraph && after != kNoRecord && end.offset + 1 == endLength)
      end.offset = endLength;
    else if (end.offset >= endLength && after == kNoRecord)
      end.offset = WORD(endLength - 1);
    if (end.offset > endLength) end.offset = endLength;
    Selection.SelectionStart = start;
    // Moving the start to a caret stop can carry it up to or past the end; the selection then
    // collapses onto the end.
    if (start.paragraph != end.paragraph || start.offset < end.offset) {
      Selection.SelectionEnd = Selection.SelectionMovingEnd = end;
    } else {
      Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = end;
    }
    caret = end.paragraph;
    caretOffset = end.offset;
  }
  if (caret != kNoRecord) {
    Selection.CaretParagraph = caret;
    Selection.CaretOffset = caretOffset;
  }
  // Without a range to select the selection collapses onto the caret: the
  // old moving end may name text the edit took away.
  if (!select) Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {Selection.CaretParagraph, Selection.CaretOffset};
  if (LayoutViewShown()) {
    if (DocumentText.CurrentStream == &DocumentText.MainTextHead) CountDocumentBytes(DocumentText.MainTextHead);
    if (ViewHooks.applyLayoutChange) ViewHooks.applyLayoutChange(argument);
  } else if (ViewHooks.refreshDraftView) {
    ViewHooks.refreshDraftView(argument);
  }
  // The next edit's first notice must find no range, counts or caret position from this one.
  Edit.LastNewParagraph = Edit.EditCaretParagraph = kNoRecord;
  Edit.EditCaretOffset = 0;
  Edit.ChangeStart = Edit.ChangeEnd = {kNoRecord, 0};
  Edit.InsertNoticeCount = Edit.DeleteNoticeCount = 0;
  DocumentText.EditFlags &= WORD(~(kEditRangeSet | kEditCodesInserted | kEditTextInserted));
  Edit.RangeDeletion = {};
}

// FindRulerCode skips its scan when this flag is clear, so the flag has to be renewed after codes
// are put in or taken out.
void UpdateSpecialCodeFlag(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return;
  bool special = false;
  if (BYTE* t = LockTextBlock(p)) {
    for (WORD a = 0; a < p->length && t[a] != 0 && !special; a = StepOverCode(t, a, p->length)) {
      // A code byte in the last place has no letter behind it to test.
      if (a + 1 >= p->length) break;
      BYTE l = t[a + 1];
      special = (t[a] == kFieldCode && (l == 'A' || l == 'F' || l == 'N' || l == 'e' || l == 'p')) ||
                (t[a] == kDataCode && l == 'R');
    }
    UnlockTextBlock(p);
  }
  bool was = p->flags & kParaSpecialCodes;
  if (special)
    p->flags |= kParaSpecialCodes;
  else
    p->flags &= BYTE(~kParaSpecialCodes);
  UnlockParagraph(h, special != was);
}

// The style field holds either a style handle or an atom, and kParaStyleAtom tells which. While no
// style has the atom's name, the default style is returned and the atom stays, so a later call can
// still resolve it.
HLOCAL ResolveStyleAtom(ParagraphRecord* p) {
  if (!(p->flags & kParaStyleAtom)) return p->style;
  char name[14];
  GetAtomName(p->style, name, sizeof name);
  HLOCAL style = FindStyle(name);
  if (!style) return DefaultStyle();
  // Gives back the reference StyleToAtom took for this paragraph with AddAtom; it must happen
  // before the field is overwritten.
  DeleteAtom(p->style);
  p->style = style;
  p->flags &= BYTE(~kParaStyleAtom);
  // ParagraphStyle unlocks the record as unchanged, so the change is marked here.
  MarkRecordChanged(p, kParagraphPool);
  return style;
}

HLOCAL ParagraphStyle(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return DefaultStyle();
  HLOCAL style = ResolveStyleAtom(p);
  UnlockParagraph(h, false);
  return style ? style : DefaultStyle();
}

namespace {

BOOL VisitChain(RecordHandle first, ParagraphVisitor visit, LPARAM arg) {
  for (RecordHandle q = first; q != kNoRecord;) {
    ParagraphRecord* p = LockParagraph(q);
    if (!p) return TRUE;
    // The link is read and the record unlocked before the visit, so the walk does not need q
    // afterwards.
    RecordHandle next = p->next;
    UnlockParagraph(q, false);
    // FALSE from the visitor ends the whole walk, while a paragraph that cannot be locked ends
    // only its chain.
    if (!visit(q, arg)) return FALSE;
    q = next;
  }
  return TRUE;
}

BOOL VisitFrames(HLOCAL frame, ParagraphVisitor visit, LPARAM arg) {
  for (; frame; frame = Rec<FrameRecord>(frame)->next) {
    const FrameRecord& f = *Rec<FrameRecord>(frame);
    if ((f.flags & kFrameText) && !VisitChain(f.text, visit, arg)) return FALSE;
  }
  return TRUE;
}

struct StyleToAtomsArg {
  // 0 converts paragraphs of every style.
  HLOCAL style;
};

BOOL StyleToAtom(RecordHandle h, LPARAM arg) {
  HLOCAL style = reinterpret_cast<StyleToAtomsArg*>(arg)->style;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return TRUE;
  bool changed = false;
  // A field that already holds an atom must not be read as a style handle.
  if (!(p->flags & kParaStyleAtom) && p->style && (style == 0 || p->style == style)) {
    // If no atom can be made, the paragraph keeps its handle.
    if (ATOM atom = AddAtom(Rec<StyleRecord>(p->style)->name)) {
      p->style = atom;
      p->flags |= kParaStyleAtom;
      changed = true;
    }
  }
  UnlockParagraph(h, changed);
  return TRUE;
}

}  // namespace

BOOL VisitAllParagraphs(ParagraphVisitor visit, LPARAM arg) {
  if (!VisitChain(DocumentText.MainTextHead, visit, arg)) return FALSE;
  if (!VisitChain(Edit.HeldClipboardChain, visit, arg)) return FALSE;
  if (!VisitFrames(Edit.HeldClipboardFrames, visit, arg)) return FALSE;
  if (!VisitFrames(Document.PageFrames, visit, arg) || !VisitFrames(Document.AnchoredFrames, visit, arg))
    return FALSE;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (!VisitFrames(Rec<PageLayout>(l)->frames, visit, arg)) return FALSE;
  for (HLOCAL f = Document.FootnoteList; f; f = Rec<FootnoteEntry>(f)->next)
    if (!VisitChain(Rec<FootnoteEntry>(f)->text, visit, arg)) return FALSE;
  // Notes and what undo levels own refer to styles as well: a style freed
  // under them would be read after it is gone.
  for (HLOCAL n = Document.NoteList; n; n = Rec<NoteRecord>(n)->next)
    if (!VisitChain(Rec<NoteRecord>(n)->text, visit, arg)) return FALSE;
  // The undo walker may be unset, in which case its paragraphs are passed over.
  if (WalkUndoParagraphs && !WalkUndoParagraphs(visit, arg)) return FALSE;
  return TRUE;
}

void StyleToAtoms(HLOCAL style) {
  StyleToAtomsArg arg{style};
  VisitAllParagraphs(StyleToAtom, reinterpret_cast<LPARAM>(&arg));
}

HLOCAL RemoveStyle(HLOCAL style) {
  HLOCAL next = 0;
  bool listed = false;
  for (HLOCAL s = Document.StyleList; s && !listed; s = Rec<StyleRecord>(s)->next)
    if (s == style) {
      listed = true;
      next = Rec<StyleRecord>(s)->next;
    }
  // An unlisted handle is refused before anything is read through it. The result 0 also stands for
  // a removed style that was last in the list.
  if (!listed) return 0;
  // Must come before UnlinkStyle, because StyleToAtom reads the name out of the style record.
  StyleToAtoms(style);
  // The styles box must not show a freed record.
  if (Selection.ShownStyle == style) SetShownStyle(0);
  // Nor may the style commands write into one.
  if (StyleChange.CurrentStyle == style) SetCurrentStyle(0);
  UnlinkStyle(style, true);
  return next;
}
