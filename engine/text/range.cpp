// Deleting a range of text that may span paragraphs: the remainders are
// joined, the codes in force on either side are kept, and the objects
// whose codes lie in the range go with it.
#include <algorithm>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"

namespace {

// Deletes a range in three parts: the tail of the first paragraph, the whole paragraphs between,
// and the head of the last, then joins what remains. The objects are confirmed and removed first,
// since that may change the offsets the later steps use. A stream whose whole content is deleted
// keeps its first paragraph, emptied. Afterwards the selection collapses to its end.
constexpr WORD kModifiedBothBytes = 0x0101;

// The mark is a field code with the letter 'e' at the very start, in a paragraph longer than five
// bytes.
bool StartsWithLinkMark(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return false;
  bool result = false;
  if (BYTE* t = LockTextBlock(p)) {
    result = p->length > 5 && t[0] == kFieldCode && t[1] == 'e';
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return result;
}

void RemoveKept(RecordHandle p) {
  WORD saved = DocumentText.EditFlags;
  // The flag is set just for this removal, and the caller's flags are put back after it.
  DocumentText.EditFlags |= kEditKeepRemoved;
  RemoveParagraph(p, kNoRecord, false, true, true, true);
  DocumentText.EditFlags = saved;
}

// Everything but the terminator goes.
void EmptyParagraph(RecordHandle p) {
  WORD length = ParagraphLength(p);
  // For length 8 this deletes offsets 0 to 7 and leaves byte 7, the terminator.
  if (length > 1) DeleteTextKeepingRuler(p, 0, WORD(length - 1), true);
}

}  // namespace

BOOL DeleteRange(RecordHandle sp, WORD so, RecordHandle ep, WORD eo) {
  if (sp == kNoRecord || ep == kNoRecord) return FALSE;
  // Offset 5 is just behind a leading link mark, so the start moves back to take the mark along.
  if (so == 5 && StartsWithLinkMark(sp)) so = 0;
  // A start beyond the first paragraph's text means the deletion begins with the next one; inside
  // a single paragraph nothing is left to delete.
  if (so >= ParagraphLength(sp)) {
    if (sp == ep) return FALSE;
    sp = NextParagraph(sp);
    so = 0;
  }
  bool found = false;
  // A replayed undo asks nothing, and found then stays false, so the object removal below is
  // skipped too.
  if (!DocumentText.UndoReplaying && !ConfirmObjectDeletion(sp, so, ep, eo, &found, true)) return FALSE;
  NoteRangeDeletion(sp, so, ep, eo);
  // The offsets go by address so that they can follow the text as the object codes disappear.
  if (found) RemoveObjectsInRange(sp, &so, ep, &eo, true, true, true);

  if (sp == ep) {
    if (so > eo) std::swap(so, eo);
    WORD length = ParagraphLength(sp);
    if (eo < length) {
      if (!DocumentText.UndoReplaying) {
        // The codes at the end go in first, because they do not shift the start. Those at the
        // start then move both offsets: with so 4, eo 9 and n 2, the range becomes 6 to 11.
        InsertAttributeCodes(0, true, true, true, true, eo, sp, eo, sp);
        WORD n = InsertAttributeCodes(0, true, true, true, false, so, sp, so, sp);
        so = WORD(so + n);
        eo = WORD(eo + n);
      }
      DeleteTextKeepingRuler(sp, so, eo, true);
    } else if (so > 0) {
      // The range includes the paragraph's end, so the rest of the text goes and the next
      // paragraph is joined on.
      if (so < length - 1) DeleteTextKeepingRuler(sp, so, WORD(length - 1), true);
      JoinParagraphs(sp, NextParagraph(sp), true, true);
    } else if (sp == *DocumentText.CurrentStream && NextParagraph(sp) == kNoRecord) {
      // The stream keeps its one paragraph, emptied.
      EmptyParagraph(sp);
    } else {
      RemoveKept(sp);
    }
  } else {
    bool join = false;
    bool spKept = false;
    // The neighbours and the last paragraph's length are read now, before removals change the
    // links.
    RecordHandle spNext = NextParagraph(sp);
    WORD epLength = ParagraphLength(ep);
    bool epLast = NextParagraph(ep) == kNoRecord;
    if (so > 0) {
      WORD length = ParagraphLength(sp);
      if (so < length - 1) DeleteTextKeepingRuler(sp, so, WORD(length - 1), true);
      // A join needs something to join: either text left in the last paragraph or a paragraph
      // after it.
      join = eo < epLength || !epLast;
    } else if (sp == *DocumentText.CurrentStream && eo + 1 >= epLength && epLast) {
      EmptyParagraph(sp);
      spKept = true;
    } else {
      RemoveKept(sp);
    }
    WORD saved = DocumentText.EditFlags;
    DocumentText.EditFlags |= kEditKeepRemoved;
    for (RecordHandle q = spNext; q != kNoRecord && q != ep;) {
      // The successor is fetched before q is removed, since q's link is of no use afterwards.
      RecordHandle next = NextParagraph(q);
      RemoveParagraph(q, kNoRecord, false, true, true, true);
      q = next;
    }
    DocumentText.EditFlags = saved;
    bool epRemoved = false;
    RecordHandle afterEp = NextParagraph(ep);
    // The last paragraph goes when the range passes its terminator, or reaches it while the
    // emptied first one stays: for length 6 that is eo 6, or eo 5 with spKept.
    if (eo >= epLength || (spKept && eo + 1 >= epLength)) {
      RemoveKept(ep);
      epRemoved = true;
    } else if (eo > 0) {
      if (!DocumentText.UndoReplaying) {
        // The codes are inserted at eo and the deletion stops there, so they end up at the front
        // of the remaining text.
        WORD n = InsertAttributeCodes(0, true, true, true, true, eo, ep, eo, ep);
        (void)n;
      }
      DeleteTextKeepingRuler(ep, 0, eo, true);
    }
    // With so at 0 nothing of the first paragraph remains to join, and the last one's remainder
    // stands as its own paragraph.
    if (so > 0 && join && !epRemoved)
      JoinParagraphs(sp, ep, true, true);
    else if (so > 0 && epRemoved && afterEp != kNoRecord)
      JoinParagraphs(sp, afterEp, true, true);
  }
  // The deleted text can no longer be selected, so the start and the moving end both take the
  // place of the selection's end.
  Selection.SelectionStart = Selection.SelectionMovingEnd = Selection.SelectionEnd;
  DocumentText.DocumentModified = kModifiedBothBytes;
  return TRUE;
}
