// Deep copies of paragraphs: a paragraph's text and style with copies of
// the footnotes and notes its codes own, and whole chains of them, for
// undo, paste and the copies of text frames.
#include <cstring>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/errors.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/atoms.h"

namespace {

// Copies paragraphs so that the result shares no footnote or note record with the original.
// CopyParagraph first duplicates the bytes, which leaves the codes naming the original's records;
// CopyEmbeddedTexts then copies each record and writes the new handle into the code. The records
// have text chains of their own, copied through CopyParagraphChain, so the functions call each
// other in turn. If a step fails, the copies made up to that point are freed and the caller gets
// kNoRecord.
WORD GetWord(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
// Low byte first, the order GetWord reads: 0x1234 is stored as 0x34 0x12.
void PutWord(BYTE* p, WORD w) {
  p[0] = BYTE(w);
  p[1] = BYTE(w >> 8);
}

// The footnote and note copies made for the codes before upTo.
void FreeCopiedEntries(RecordHandle h, WORD upTo) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return;
  if (BYTE* t = LockTextBlock(p)) {
    // upTo itself is excluded, because the code at the failing offset still names the original's
    // record.
    for (WORD a = 0; a < upTo && a < p->length && t[a]; a = StepOverCode(t, a, p->length)) {
      if (t[a] != kFieldCode || a + 4 >= p->length || (t[a + 1] != 'F' && t[a + 1] != 'N')) continue;
      HLOCAL ref = GetWord(t + a + 3);
      if (!ref) continue;
      // The chain's handle is fetched before the entry that holds it is freed.
      RecordHandle text = t[a + 1] == 'F' ? Rec<FootnoteEntry>(ref)->text : Rec<NoteRecord>(ref)->text;
      DestroyParagraphChain(text, true);
      LocalFree(ref);
    }
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
}

}  // namespace

// Works in place on a paragraph whose bytes are already a copy. On failure the codes before
// *failedOffset name new records, and the one there and those after it still name the original's.
BOOL CopyEmbeddedTexts(RecordHandle h, RecordHandle* failedParagraph, WORD* failedOffset) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return FALSE;
  if (!(p->flags & kParaSpecialCodes)) {
    UnlockParagraph(h, false);
    return TRUE;
  }
  BOOL ok = TRUE;
  // The text stays locked through the nested copies. They may evict blocks to make room, but a
  // locked text is passed over, so t remains valid.
  if (BYTE* t = LockTextBlock(p)) {
    for (WORD a = 0; a < p->length && t[a] && ok; a = StepOverCode(t, a, p->length)) {
      if (t[a] != kFieldCode || a + 4 >= p->length) continue;
      BYTE letter = t[a + 1];
      if (letter != 'F' && letter != 'N') continue;
      HLOCAL ref = GetWord(t + a + 3);
      if (!ref) continue;
      RecordHandle text = letter == 'F' ? Rec<FootnoteEntry>(ref)->text : Rec<NoteRecord>(ref)->text;
      RecordHandle copied = text == kNoRecord ? kNoRecord : CopyParagraphChain(text);
      HLOCAL entry = 0;
      // A record without text is copied as one without text; kNoRecord from the chain copy is a
      // failure only when there was text to copy.
      if (text == kNoRecord || copied != kNoRecord) {
        if (letter == 'F') {
          entry = NearAlloc(sizeof(FootnoteEntry));
          if (entry) *Rec<FootnoteEntry>(entry) = FootnoteEntry{copied, 0};
        } else {
          entry = NearAlloc(sizeof(NoteRecord));
          // The copy keeps the note's date, but it is not put on the document's note list here.
          if (entry) *Rec<NoteRecord>(entry) = NoteRecord{copied, Rec<NoteRecord>(ref)->date, 0};
        }
        if (!entry) ReportOutOfMemory(letter == 'F' ? sizeof(FootnoteEntry) : sizeof(NoteRecord));
      }
      if (!entry) {
        DestroyParagraphChain(copied, true);
        *failedParagraph = h;
        *failedOffset = a;
        ok = FALSE;
        break;
      }
      // The handle is replaced only once the new record is complete; that is what makes
      // *failedOffset a clean dividing line.
      PutWord(t + a + 3, entry);
      // The new handles exist only in memory, so the text has to be written before it can be
      // evicted.
      p->state |= kParaModified;
    }
    UnlockTextBlock(p);
  } else {
    ok = FALSE;
  }
  UnlockParagraph(h, true);
  return ok;
}

RecordHandle CopyParagraph(RecordHandle h) {
  ParagraphRecord* from = LockParagraph(h);
  if (!from) return kNoRecord;
  WORD length = from->length;
  // The new paragraph starts with the rounded block size as its length; SetParagraphLength below
  // gives it the exact one.
  RecordHandle q = NewParagraph(TextBlockSize(length));
  ParagraphRecord* to = q == kNoRecord ? nullptr : LockParagraph(q);
  bool ok = to && SetParagraphLength(to, length);
  BYTE* tf = ok ? LockTextBlock(from) : nullptr;
  BYTE* tt = tf ? LockTextBlock(to) : nullptr;
  if (tt) {
    std::memcpy(tt, tf, length);
    to->style = from->style;
    // Only the style and special-code bits describe the content; the source's other flag bits are
    // left behind.
    to->flags = BYTE(from->flags & (kParaStyleAtom | kParaSpecialCodes));
    if (from->flags & kParaStyleAtom) {
      char name[16];
      // The copy takes its own reference to the style atom, which the failure path below gives
      // back.
      if (GetAtomName(from->style, name, sizeof name)) AddAtom(name);
    }
    to->state = BYTE((to->state & ~(kParaAlignMask | kParaOpenEnd)) |
                     (from->state & (kParaAlignMask | kParaOpenEnd)) | kParaModified);
    to->next = kNoRecord;
    UnlockTextBlock(to);
  }
  if (tf) UnlockTextBlock(from);
  UnlockParagraph(h, false);
  if (to) UnlockParagraph(q, true);
  // tt is null if any earlier step failed, so this one test covers them all.
  if (!tt) {
    if (q != kNoRecord) FreeParagraph(q);
    return kNoRecord;
  }
  RecordHandle failed = kNoRecord;
  // If the text cannot be locked, CopyEmbeddedTexts sets no offset, and zero then makes the
  // cleanup free nothing.
  WORD failedAt = 0;
  if (!CopyEmbeddedTexts(q, &failed, &failedAt)) {
    // The copies made before the one that failed go; the codes from there
    // on still name the original's records and must not be followed.
    FreeCopiedEntries(q, failedAt);
    if (ParagraphRecord* p = LockParagraph(q)) {
      if (p->flags & kParaStyleAtom) DeleteAtom(p->style);
      UnlockParagraph(q, false);
    }
    FreeParagraph(q);
    return kNoRecord;
  }
  return q;
}

// Copies each paragraph and links the copies in the same order. An empty chain gives kNoRecord
// just as a failure does, so a caller that must know the difference checks first.
RecordHandle CopyParagraphChain(RecordHandle first) {
  RecordHandle head = kNoRecord, tail = kNoRecord;
  for (RecordHandle q = first; q != kNoRecord;) {
    ParagraphRecord* p = LockParagraph(q);
    if (!p) break;
    RecordHandle next = p->next;
    UnlockParagraph(q, false);
    RecordHandle copy = CopyParagraph(q);
    if (copy == kNoRecord) {
      // A partial chain is not returned: the copies made so far go, along with the footnotes and
      // notes they own.
      DestroyParagraphChain(head, true);
      return kNoRecord;
    }
    if (tail == kNoRecord) {
      head = copy;
    } else if (ParagraphRecord* t = LockParagraph(tail)) {
      // The link is set directly in the record, since the copies belong to no stream here.
      t->next = copy;
      UnlockParagraph(tail, true);
    }
    tail = copy;
    q = next;
  }
  return head;
}
