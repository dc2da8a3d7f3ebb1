// The typing queue: characters the frame window hands on, applied at once
// or on AM_TYPING_FLUSH, straight into the caret paragraph with their own
// undo records and no change notices; the views then update through their
// typing paths. What the keys meet that the user must hear of or decide is
// left as a stop for the frame window or the view to tell.
#include "engine/typing.h"

#include <algorithm>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reflow.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "engine/wordmoves.h"

// Turns typed characters into edits of the caret paragraph. TypeChar puts each accepted key in the
// queue in Typing, and ApplyTypingQueue, run at once or by a later flush, settles the selection,
// lets ApplyQueuedKeys edit the text and then tells the view in use. Since TypeChar empties the
// queue before an immediate key and again after it, a Backspace or Enter is alone in the queue.
// Delete without a selection steps over the next item and goes the same way as a Backspace. The
// editing code works on the shared Selection and DocumentText, so the caret must be in place
// before keys are applied.
TypingState Typing{};
TypingViewHooks TypingHooks{};

// Queued keys are dropped here without being applied. The hooks live in an object of their own and
// stay installed.
void ResetTyping() {
  TypingState kept = Typing;
  Typing = TypingState{};
  // The mode and the option are the session's.
  Typing.OvertypeMode = kept.OvertypeMode;
  Typing.TypingReplacesSelection = kept.TypingReplacesSelection;
}

namespace {

constexpr WORD kBackspace = 8;
constexpr WORD kEnter = 13;

// Compares the two ends for difference, not for order, so a selection made backwards counts too.
// Code that needs the earlier end has to sort them itself.
bool HasSelection() {
  return Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
         Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
}

// The caret stays where it is and the ends come to it, so callers place the caret first.
void CollapseSelection() {
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {
      Selection.CaretParagraph, Selection.CaretOffset};
}

// Backspace and Enter must not wait among other keys, because ApplyQueuedKeys decides by the first
// key of the queue. An optional hyphen is not listed and may therefore sit anywhere in a queued
// run.
bool IsImmediate(WORD c) { return c == ' ' || c == kBackspace || c == kEnter || c == kTab || c == kLineBreak; }

// A paragraph's text locked for one look.
struct Locked {
  // Ends with both locks held or with record null, so callers need to test record alone.
  explicit Locked(RecordHandle h) : handle(h) {
    record = h == kNoRecord ? nullptr : LockParagraph(h);
    text = record ? LockTextBlock(record) : nullptr;
    if (record && !text) {
      UnlockParagraph(h, false);
      record = nullptr;
    }
  }
  // Keep these objects in a narrow block: the locks go at its end, before the editing calls that
  // follow lock the same paragraph again.
  ~Locked() {
    if (!record) return;
    UnlockTextBlock(record);
    UnlockParagraph(handle, false);
  }
  // A copy would release the same locks a second time.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  // Needs a record that is not null. The bound keeps the look at the second byte inside the
  // paragraph.
  bool IsObjectRef(WORD at) const {
    return at + 1 < record->length && text[at] == kFieldCode && (text[at + 1] == 'F' || text[at + 1] == 'A');
  }
  RecordHandle handle;
  ParagraphRecord* record = nullptr;
  BYTE* text = nullptr;
};

// Stops at zero, as the unsigned count would otherwise wrap: 3 less 5 gives 0.
void LowerDocumentLength(DWORD n) {
  DocumentText.DocumentLength = DocumentText.DocumentLength > n ? DocumentText.DocumentLength - n : 0;
}

// Inserts every queued key at the caret: one resize, one undo record.
WORD InsertTypedText(const TypedKey* keys, int count) {
  // Zeroes say that nothing was replaced. That matters when OvertypeChar comes here at a
  // paragraph's end, having already set OvertypeReplaced to 1.
  Typing.OvertypeReplaced = 0;
  Typing.OvertypeShownLength = 0;
  std::vector<BYTE> bytes;
  // Repeats are written out: the keys a three times and b once become the four bytes aaab.
  for (int i = 0; i < count; ++i) bytes.insert(bytes.end(), keys[i].repeat, BYTE(keys[i].character));
  if (bytes.empty()) return 0;
  RecordHandle p = Selection.CaretParagraph;
  WORD at = Selection.CaretOffset;
  // Checked before any edit, so a run that does not fit is refused whole and not cut to the room
  // left.
  if (DWORD(ParagraphLength(p)) + bytes.size() > kMaxParagraphLength) {
    DocumentText.EditFlags &= WORD(~kEditMultiStep);
    Typing.Stop = kTypingParagraphFull;
    return 0;
  }
  WORD n = WORD(bytes.size());
  if (!InsertText(p, at, bytes.data(), n, kKindText, false, false, true)) return 0;
  DocumentText.DocumentLength += n;
  Selection.CaretOffset = WORD(at + n);
  return n;
}

// The codes between the caret and the item overtyped move behind it, so
// that the new character takes the attributes in force at the caret.
void MoveCodesBehind(RecordHandle p, WORD caret, WORD* item, WORD itemLength) {
  // All codes are found first, at their offsets before any move; the edits come after the lock is
  // released. The item's new offset goes back to the caller through the pointer.
  std::vector<std::pair<WORD, WORD>> codes;  // offset, length
  {
    Locked t(p);
    if (!t.record) return;
    for (WORD a = caret; a < *item && a < t.record->length;) {
      WORD next = StepOverCode(t.text, a, t.record->length);
      BYTE b = t.text[a];
      BYTE l = a + 1 < t.record->length ? t.text[a + 1] : 0;
      bool moves = (b == kToggleCode && (l & ~kToggleOff) >= 33 && (l & ~kToggleOff) <= 45) ||
                   (b == kFieldCode && (l == 'S' || l == 'O')) || (b == kBracketOpen && l == 'f');
      if (moves && next > a) codes.push_back({a, WORD(next - a)});
      // A step that does not advance ends the walk, which would otherwise never finish.
      if (next <= a) break;
      a = next;
    }
  }
  // Example: codes of 2 bytes at 10 and 3 bytes at 12, with a one-byte item at 15. The first
  // leaves, the item falls to 13 and the code goes in at 14. The second is now at 10; it leaves,
  // the item falls to 10 and the code goes in at 13, behind the first. The codes so keep their
  // order.
  WORD moved = 0;
  WORD removedBefore = 0;
  for (auto [offset, length] : codes) {
    WORD at = WORD(offset - removedBefore);
    // Sized to the code itself: a font code may be long.
    std::vector<BYTE> code(length);
    {
      Locked t(p);
      if (!t.record || DWORD(at) + length > t.record->length) return;
      std::copy(t.text + at, t.text + at + length, code.begin());
    }
    DeleteText(p, at, WORD(at + length), kKindCodes, true, false, false);
    *item = WORD(*item - length);
    WORD to = WORD(*item + itemLength + moved);
    if (!InsertText(p, to, code.data(), length, kKindCodes, false, false, true)) return;
    moved = WORD(moved + length);
    removedBefore = WORD(removedBefore + length);
    DocumentText.EditFlags |= kEditCodesOvertyped;
  }
}

// Returns 1 with the caret in the new paragraph, or 0 with the flag set and the caret unmoved. The
// flag is not cleared here, so the caller sets it to false beforehand.
WORD SplitAtCaret(bool* failed) {
  RecordHandle p = Selection.CaretParagraph;
  WORD caret = Selection.CaretOffset;
  WORD next = kNoOffset;
  {
    Locked t(p);
    if (!t.record) {
      *failed = true;
      return 0;
    }
    WORD s = SkipToCaretStop(t.text, t.record, caret);
    // Codes with nothing but the terminator after them count as the paragraph's end.
    next = s == kNoOffset || t.text[s] == 0 ? kNoOffset : s;
  }
  if (next == kNoOffset) {
    // At the paragraph's end: a new paragraph with the attributes in force.
    RecordHandle q = InsertEmptyParagraph(p, true, true, true);
    if (q == kNoRecord) {
      *failed = true;
      return 0;
    }
    if (ParagraphRecord* from = LockParagraph(p)) {
      BYTE alignment = from->state & kParaAlignMask;
      UnlockParagraph(p, false);
      if (ParagraphRecord* to = LockParagraph(q)) {
        // Just the alignment bits are carried over; the new paragraph keeps its other state bits.
        to->state = BYTE((to->state & ~kParaAlignMask) | alignment);
        UnlockParagraph(q, true);
      }
    }
    InsertAttributeCodes(0, true, true, false, true, 0, q, caret, p);
    SetCaretParagraph(q, true);
    Selection.CaretOffset = ParagraphStartOffset(q);
    return 1;
  }
  RecordHandle q = SplitParagraph(p, caret, true, false);
  if (q == kNoRecord) {
    *failed = true;
    return 0;
  }
  SetCaretParagraph(q, true);
  Selection.CaretOffset = ParagraphStartOffset(q);
  return 1;
}

// What a run did: count is the splits, deletions or characters applied, and zero leaves the views
// untouched. With reformat set, echoing the characters is not enough.
struct Applied {
  int count = 0;
  bool reformat = false;
};

Applied ApplyQueuedKeys() {
  Applied result;
  if (Typing.TypingQueueEnd == 0) return result;
  DocumentText.EditFlags |= kEditMultiStep;
  WORD length = ParagraphLength(Selection.CaretParagraph);
  // The length includes the terminator, so in a paragraph of length 8 the caret goes no further
  // than 7.
  if (length > 0) Selection.CaretOffset = std::min<WORD>(Selection.CaretOffset, WORD(length - 1));
  const TypedKey& first = Typing.TypingQueue[0];
  if (first.character == kBackspace) {
    result.count = BackspaceChars(first.repeat, &result.reformat);
  } else if (first.character == kEnter) {
    bool failed = false;
    for (WORD i = 0; i < first.repeat && !failed; ++i) {
      RecordHandle p = Selection.CaretParagraph;
      DWORD before = ParagraphLength(p);
      if (!SplitAtCaret(&failed)) break;
      ++result.count;
      // The growth is measured, since a split can add codes besides a terminator. Without codes,
      // 11 bytes split after the fifth become 6 and 6, and the document grows by 1.
      DWORD after = DWORD(ParagraphLength(p)) + ParagraphLength(Selection.CaretParagraph);
      if (after > before) DocumentText.DocumentLength += after - before;
    }
    if (failed) result.count = 0;
    result.reformat = true;
  } else {
    // Cleared before the run, so that afterwards the flag speaks of these keys alone.
    DocumentText.EditFlags &= WORD(~kEditCodesOvertyped);
    if (Typing.OvertypeMode) {
      // One character at a time, because each replacement starts from the caret the one before it
      // left.
      for (int i = 0; i < Typing.TypingQueueEnd; ++i)
        for (WORD r = 0; r < Typing.TypingQueue[i].repeat; ++r)
          result.count += OvertypeChar(BYTE(Typing.TypingQueue[i].character), &result.reformat);
    } else {
      result.count = InsertTypedText(Typing.TypingQueue, Typing.TypingQueueEnd);
    }
    for (int i = 0; i < Typing.TypingQueueEnd; ++i) {
      WORD c = Typing.TypingQueue[i].character;
      // A blank is echoed like a letter; a tab, a line break and an
      // optional hyphen need the line formatted.
      if (c == kTab || c == kLineBreak || c == kOptionalHyphen) result.reformat = true;
    }
  }
  DocumentText.EditFlags &= WORD(~kEditMultiStep);
  return result;
}

// Does not check for room: TypeChar applies the queue as soon as it reaches kTypingQueueSize.
void Enqueue(WORD character, WORD repeat) {
  Typing.TypingQueue[Typing.TypingQueueEnd++] = {character, repeat};
  Typing.TypingPending = true;
}

}  // namespace

// Returns 1 when the paragraph was joined to the one before it and the caret moved to the seam,
// else 0.
int BackspaceAtParagraphStart(RecordHandle p) {
  if (*DocumentText.CurrentStream == kNoRecord) return 0;
  RecordHandle prev = PrevParagraph(p);
  if (prev == kNoRecord) return 0;
  WORD length = ParagraphLength(p);
  // True when the start offset falls on the terminator, as with length 6 and start 5.
  if (length > 1 && ParagraphStartOffset(p) + 1 >= length) {
    // Shows nothing but codes: only its inline ruler is kept.
    WORD ruler = FindRulerCode(p);
    WORD rulerLength = 0;
    if (ruler != kNoOffset) {
      Locked t(p);
      if (t.record) rulerLength = CodeLength(t.text, ruler, t.record->length);
    } else {
      ruler = 0;
    }
    WORD end = WORD(ParagraphLength(p) - 1);
    // The bytes behind the ruler go first, since cutting those ahead of it would shift its offset.
    // With a 4-byte ruler at 3 in a paragraph of length 10, 7 to 9 goes and then 0 to 3, leaving
    // the ruler and the terminator.
    if (end > ruler + rulerLength) DeleteText(p, WORD(ruler + rulerLength), end, kKindCodes, true, false, false);
    if (ruler > 0) DeleteText(p, 0, ruler, kKindCodes, true, false, false);
  }
  WORD offset = JoinParagraphs(prev, p, true, true);
  // The join is judged by its outcome: if the paragraph still lives right after the previous one,
  // nothing was joined and the caret stays.
  if (IsLiveParagraph(p) && NextParagraph(prev) == p) return 0;
  SetCaretParagraph(prev, true);
  Selection.CaretOffset = offset;
  return 1;
}

// Removes up to count items before the caret and returns how many went, a join counting as one.
// Each pass reads the caret again, as the one before moved it.
int BackspaceChars(int count, bool* reformat) {
  int done = 0;
  for (int i = 0; i < count; ++i) {
    RecordHandle p = Selection.CaretParagraph;
    WORD caret = Selection.CaretOffset;
    WORD position = kNoOffset;
    WORD elementLength = 1;
    bool plain = false;
    bool pageBreak = false;
    {
      Locked t(p);
      if (!t.record) break;
      WORD first = SkipToCaretStop(t.text, t.record, 0);
      // A caret with nothing but codes before it is at the paragraph's start; position then stays
      // kNoOffset and the join below is tried.
      if (first != kNoOffset && caret > first && t.text[first] != 0) {
        position = PrevCaretStop(t.text, t.record, p, caret, 0);
        // Footnote references and frame anchors are never deleted here.
        while (position != kNoOffset && t.IsObjectRef(position)) {
          *reformat = true;
          position = position > first ? PrevCaretStop(t.text, t.record, p, position, 0) : kNoOffset;
        }
      }
      if (position != kNoOffset) {
        BYTE b = t.text[position];
        BYTE l = position + 1 < t.record->length ? t.text[position + 1] : 0;
        if (b == kFieldCode && (l == 'D' || l == 'r' || l == 'p')) {
          elementLength = 5;
          pageBreak = l == 'p';
        } else if (b == kBracketOpen) {
          elementLength = CodeLength(t.text, position, t.record->length);
        } else if (b != kTab && b != kLineBreak && b != ' ') {
          plain = true;
        }
      }
    }
    if (position == kNoOffset) {
      // The first paragraph of the stream has none before it to join.
      if (p == *DocumentText.CurrentStream) break;
      RecordHandle prev = PrevParagraph(p);
      DWORD before = DWORD(ParagraphLength(prev)) + ParagraphLength(p);
      if (BackspaceAtParagraphStart(p)) {
        // What the join really took: a terminator, less the codes it added.
        DWORD after = ParagraphLength(prev);
        if (after < before)
          LowerDocumentLength(before - after);
        else
          DocumentText.DocumentLength += after - before;
        ++done;
        *reformat = true;
      }
      // A join ends the run, whatever is left of the count. With one letter before the caret and a
      // repeat of 4, the letter goes, the paragraphs join and the other two are dropped.
      break;
    }
    // A page break goes only when the user confirmed it.
    if (pageBreak && !Typing.PageBreakConfirmed) {
      Typing.Stop = kTypingPageBreak;
      // The page break itself is among those left: stopped at the third of 5, i is 2 and 3 remain.
      Typing.BackspacesLeft = WORD(count - i);
      break;
    }
    // A confirmation covers one item and is used up even if that item is no page break.
    Typing.PageBreakConfirmed = false;
    if (!plain || !LayoutViewShown()) *reformat = true;
    WORD before = ParagraphLength(p);
    DeleteText(p, position, WORD(position + elementLength), kKindText, true, true, true);
    // Measured, not taken from elementLength, so a deletion that removed nothing ends the run
    // uncounted.
    WORD removed = WORD(before - ParagraphLength(p));
    if (removed == 0) break;
    LowerDocumentLength(removed);
    Selection.CaretOffset = position;
    ++done;
  }
  // Cleared here too, so that a run that broke off early leaves no confirmation for a later key.
  Typing.PageBreakConfirmed = false;
  return done;
}

// Replaces the next item after the caret and returns 1, or 0 if nothing was done. An item may be a
// code of several bytes; object references are stepped over.
int OvertypeChar(BYTE character, bool* reformat) {
  Typing.OvertypeReplaced = 1;
  RecordHandle p = Selection.CaretParagraph;
  WORD caret = Selection.CaretOffset;
  WORD item = kNoOffset;
  WORD itemLength = 1;
  bool atEnd = false;
  {
    Locked t(p);
    if (!t.record) return 0;
    item = SkipToCaretStop(t.text, t.record, caret);
    while (item != kNoOffset && t.IsObjectRef(item))
      item = SkipToCaretStop(t.text, t.record, StepOverCode(t.text, item, t.record->length));
    atEnd = item == kNoOffset || t.text[item] == 0;
  }
  if (atEnd) {
    // Nothing to replace at the paragraph's end: the key is inserted.
    TypedKey key{character, 1};
    return InsertTypedText(&key, 1) ? 1 : 0;
  }
  if (item > caret) {
    WORD length = 1;
    {
      Locked t(p);
      if (!t.record) return 0;
      BYTE b = t.text[item];
      BYTE l = item + 1 < t.record->length ? t.text[item + 1] : 0;
      if (b == kFieldCode && (l == 'D' || l == 'r' || l == 'p'))
        length = 5;
      else if (b == kBracketOpen)
        length = std::max<WORD>(CodeLength(t.text, item, t.record->length), 1);
    }
    MoveCodesBehind(p, caret, &item, length);
  }
  BYTE old = 0;
  {
    // Locked and read afresh, because moving the codes may have changed the item's offset.
    Locked t(p);
    if (!t.record) return 0;
    BYTE b = t.text[item];
    BYTE l = item + 1 < t.record->length ? t.text[item + 1] : 0;
    if (b == kFieldCode && (l == 'D' || l == 'r' || l == 'p')) {
      itemLength = 5;
      // The length of the text the code shows, not of its bytes, held to 255 to fit a BYTE.
      Typing.OvertypeShownLength = BYTE(std::min<WORD>(FieldCodeText(t.text + item + 1), 255));
    } else if (b == kBracketOpen) {
      WORD n = 0;
      Typing.OvertypeShownLength = BYTE(std::min<WORD>(BracketCodeText(t.text, item, t.record->length, &n), 255));
      itemLength = std::max<WORD>(n, 1);
    } else {
      Typing.OvertypeShownLength = 1;
    }
    Typing.OvertypeReplaced = BYTE(std::min<WORD>(itemLength, 255));
    old = b;
  }
  if (itemLength == 1) {
    if (old == ' ' || old == kTab || old == kLineBreak) *reformat = true;
  } else {
    // One byte of the item is kept to be written over. A 5-byte code at 20 loses 20 to 24, and the
    // new character takes the byte left at 20.
    DeleteText(p, item, WORD(item + itemLength - 1), kKindText, true, false, false);
    LowerDocumentLength(WORD(itemLength - 1));
    *reformat = true;
  }
  // The byte left is recorded as deleted, then the character as inserted.
  RecordUndo(kKindText | kUndoRemoving, p, item, p, WORD(item + 1), 1);
  RecordUndo(kKindText, p, item, p, WORD(item + 1), 0);
  // Written after the undo records, which are given offsets and no bytes: the old character must
  // still be in the text when its removal is recorded. The write goes past the editing calls, so
  // the modified marks are set by hand.
  if (ParagraphRecord* r = LockParagraph(p)) {
    if (BYTE* t = LockTextBlock(r)) {
      if (item + 1 < r->length) t[item] = character;
      r->state |= kParaModified;
      r->flags |= kParaChanged;
      UnlockTextBlock(r);
    }
    UnlockParagraph(p, true);
  }
  DocumentText.DocumentModified = 0x0101;
  DocumentText.TextChanged = true;
  Selection.CaretOffset = WORD(item + 1);
  return 1;
}

int ApplyTypingQueue() {
  Typing.TypingPending = false;
  if (Typing.TypingQueueEnd == 0) return 0;
  if (HasSelection()) {
    if (Typing.TypingReplacesSelection) {
      // With a selection DeleteForward takes its range branch and queues no key, so it does not
      // come back into this function.
      if (!DeleteForward(1)) {
        Typing.TypingQueueEnd = 0;
        return 0;
      }
    } else {
      CollapseSelection();
    }
    if (LayoutViewShown() && TypingHooks.showCaret) TypingHooks.showCaret();
  }
  if (Selection.CaretParagraph == kNoRecord && !EnsureParagraph()) {
    Typing.TypingQueueEnd = 0;
    return 0;
  }
  WORD firstCharacter = Typing.TypingQueue[0].character;
  // Kept from before the edits, as the caret will have moved when the reflow is told where typing
  // began.
  RecordHandle typedParagraph = Selection.CaretParagraph;
  WORD typedOffset = Selection.CaretOffset;
  Applied applied = ApplyQueuedKeys();
  Typing.TypingQueueEnd = 0;
  CollapseSelection();
  if (applied.count) {
    if (LayoutViewShown()) {
      // The keys' edits send no change notices: the reflow hears of them here.
      RecordTypedChange(typedParagraph, typedOffset,
                        firstCharacter == kEnter || Selection.CaretParagraph != typedParagraph);
      ReflowAfterTyping(firstCharacter, applied.count, applied.reformat);
    } else if (TypingHooks.applyDraftTyping)
      TypingHooks.applyDraftTyping(firstCharacter, applied.count);
  }
  return applied.count;
}

// Takes back the posted flush, then applies what waits; use it before work that needs the typed
// text in place.
int FlushTypingQueue() {
  if (Typing.TypingPending && TypingHooks.removeTypingFlush) TypingHooks.removeTypingFlush();
  return ApplyTypingQueue();
}

namespace {

// HandleTypedChar with what it applied: Delete reports the Backspace.
int TypeChar(WORD c, WORD repeat) {
  // Refused keys leave before the document is marked as modified.
  if (!TypesText(c)) return 0;
  DocumentText.DocumentModified |= 0x0001;
  // A repeat of 0 counts as one keystroke.
  repeat = std::clamp<WORD>(repeat, 1, kMaxTypingRepeat);
  int applied = 0;
  if (Typing.TypingPending && TypingHooks.removeTypingFlush) TypingHooks.removeTypingFlush();
  // Keeps the order of typing: after a and b, a blank first has that run applied and is then
  // queued alone.
  if (IsImmediate(c) && Typing.TypingQueueEnd > 0) applied += ApplyTypingQueue();
  Enqueue(c, repeat);
  // Overtyping applies every key at once: a queued run would replace only
  // its first character.
  if (IsImmediate(c) || Typing.OvertypeMode || Typing.TypingQueueEnd >= kTypingQueueSize)
    return applied + ApplyTypingQueue();
  // The flush posted for an earlier key was withdrawn above, so one is posted anew for the longer
  // run.
  if (TypingHooks.postTypingFlush) TypingHooks.postTypingFlush();
  return applied;
}

}  // namespace

bool TypesText(WORD c) {
  return c >= 32 || c == kBackspace || c == kTab || c == kEnter || c == kLineBreak || c == kOptionalHyphen;
}

void HandleTypedChar(WORD character, WORD repeat) { TypeChar(character, repeat); }

// Reading clears the stop, so it is told once and the caller must hold on to the result.
TypingStop TakeTypingStop() {
  auto stop = TypingStop(Typing.Stop);
  Typing.Stop = kTypingNoStop;
  return stop;
}

// Deletes nothing itself; the next Backspace applied uses it up.
void ConfirmPageBreakDeletion() { Typing.PageBreakConfirmed = true; }

void ToggleOvertype() {
  // Keys already queued are applied in the mode they were typed in.
  FlushTypingQueue();
  Typing.OvertypeMode = !Typing.OvertypeMode;
  Typing.OvertypeReplaced = 1;
}

// Deletes the selection, or else puts the caret behind the next item and types a Backspace: with
// the caret at 4 before a letter, it moves to 5 and the letter at 4 goes. At the paragraph's end
// the caret moves to the start of the next one, so the Backspace joins the two. Returns 0 when
// nothing was deleted.
int DeleteForward(int endEditArgument) {
  if (Selection.CaretParagraph == kNoRecord) return 0;
  if (HasSelection()) {
    TextPosition a = Selection.SelectionStart, b = Selection.SelectionEnd;
    // The ends may be in either order, and offsets compare only within one paragraph; otherwise
    // the order of the paragraphs decides.
    if (a.paragraph == b.paragraph ? a.offset > b.offset : ParagraphPrecedes(b.paragraph, a.paragraph))
      std::swap(a, b);
    BOOL ok = DeleteRange(a.paragraph, a.offset, b.paragraph, b.offset);
    if (ok) EndEdit(endEditArgument);
    return ok;
  }
  RecordHandle savedParagraph = Selection.CaretParagraph;
  WORD savedOffset = Selection.CaretOffset;
  WORD past = kNoOffset;
  {
    Locked t(Selection.CaretParagraph);
    if (!t.record) return 0;
    WORD s = SkipToCaretStop(t.text, t.record, Selection.CaretOffset);
    // BackspaceChars does not delete these references, so the item to delete is sought beyond
    // them.
    while (s != kNoOffset && t.text[s] != 0 && t.IsObjectRef(s))
      s = SkipToCaretStop(t.text, t.record, StepOverCode(t.text, s, t.record->length));
    if (s != kNoOffset && t.text[s] != 0) past = NextCaretStop(t.text, t.record, s);
    // No caret stop follows the last item, so the terminator's offset serves as the place behind
    // it.
    if (past == kNoOffset && s != kNoOffset && t.text[s] != 0) past = WORD(t.record->length - 1);
  }
  if (past != kNoOffset) {
    Selection.CaretOffset = past;
  } else if (!MoveToNextParagraphStart()) {
    return 0;
  }
  CollapseSelection();
  if (TypingHooks.showCaret) TypingHooks.showCaret();
  int done = TypeChar(kBackspace, 1);
  // Nothing was removed, so the step forward is taken back.
  if (done == 0) {
    SetCaretParagraph(savedParagraph, true);
    Selection.CaretOffset = savedOffset;
    CollapseSelection();
  }
  return done;
}

void DeleteWordBackwards() {
  DocumentText.DocumentModified |= 0x0001;
  // Waiting keys must be in the text before the word is looked for.
  FlushTypingQueue();
  if (HasSelection()) {
    TextPosition a = Selection.SelectionStart, b = Selection.SelectionEnd;
    if (a.paragraph == b.paragraph ? a.offset > b.offset : ParagraphPrecedes(b.paragraph, a.paragraph))
      std::swap(a, b);
    // A selection is not deleted here: it shrinks to its earlier end, and the word before that
    // point goes.
    SetCaretParagraph(a.paragraph, true);
    Selection.CaretOffset = a.offset;
  }
  CollapseSelection();
  TextPosition anchor{Selection.CaretParagraph, Selection.CaretOffset};
  if (PrevWord()) {
    // PrevWord has moved the caret to the word's start, and the range from there to the anchor
    // becomes the selection DeleteForward removes.
    Selection.SelectionStart = Selection.SelectionMovingEnd = {Selection.CaretParagraph, Selection.CaretOffset};
    Selection.SelectionEnd = anchor;
    if (HasSelection()) DeleteForward(1);
  }
  BeginUndoOperation();
}

void EscapeToMainText() {
  FlushReflow();
  CollapseSelection();
  // CurrentStream points at the variable holding a story's first paragraph, so comparing addresses
  // tells whether the main text is already being edited.
  if (DocumentText.CurrentStream != &DocumentText.MainTextHead) {
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    if (TypingHooks.showCaret) TypingHooks.showCaret();
  }
  BeginUndoOperation();
}
