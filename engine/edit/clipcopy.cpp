// The clipboard hold: the selection's text, a ruler or frames copied with
// records of their own and cleaned of what only the document can hold.
#include "engine/clipcopy.h"

#include <cstring>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/textdrop.h"
#include "engine/undolevels.h"
#include "platform/atoms.h"

// Builds copies of the selected text, of a ruler code or of the selected frames that are
// independent of the document, and keeps one such set in the HeldClipboard fields of Edit. The
// Hold functions return chains that belong to the caller, and SetClipboardHold takes them over
// after freeing the set held before. Text is stripped of codes that make no sense outside the
// document, and paragraphs naming records are copied deeply. The hook declared here starts out
// null.
void (*RenderHoldBeforeClose)() = nullptr;

namespace {

// Looks for a field code of kind F or N with its four following bytes inside the paragraph. A
// paragraph that cannot be locked counts as having none.
bool HoldsRecords(RecordHandle h) {
  bool found = false;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return false;
  if (BYTE* t = LockTextBlock(p)) {
    for (WORD a = 0; a < p->length && t[a] && !found; a = StepOverCode(t, a, p->length))
      found = t[a] == kFieldCode && a + 4 < p->length && (t[a + 1] == 'F' || t[a + 1] == 'N');
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return found;
}

RecordHandle NextOf(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return kNoRecord;
  RecordHandle next = p->next;
  UnlockParagraph(h, false);
  return next;
}

void SetNext(RecordHandle h, RecordHandle next) {
  if (ParagraphRecord* p = LockParagraph(h)) {
    p->next = next;
    UnlockParagraph(h, true);
  }
}

// A paragraph whose codes still name the document's records, freed
// without them.
void FreeShallow(RecordHandle h) {
  if (ParagraphRecord* p = LockParagraph(h)) {
    // The style atom is given up separately, while the record that names it can still be read.
    if (p->flags & kParaStyleAtom) DeleteAtom(p->style);
    UnlockParagraph(h, false);
  }
  FreeParagraph(h);
}

}  // namespace

// Drops the codes that cannot travel and returns how many of them were of kind A. The kept bytes
// are gathered first and written back only if something was dropped.
int StripUnclippableCodes(RecordHandle paragraph) {
  ParagraphRecord* p = LockParagraph(paragraph);
  if (!p) return 0;
  int anchors = 0;
  bool changed = false;
  if (BYTE* t = LockTextBlock(p)) {
    // Leaves out the terminating zero, which is added again on writing back.
    WORD n = p->length ? WORD(p->length - 1) : 0;
    std::vector<BYTE> kept;
    kept.reserve(n);
    for (WORD a = 0; a < n;) {
      WORD next = StepOverCode(t, a, n);
      // A step that stands still or runs past the end takes in the rest of the text, so the loop
      // always ends.
      if (next <= a || next > n) next = n;
      bool drop = false;
      if (t[a] == kFieldCode && a + 4 < n + 1) {
        BYTE l = a + 1 < n ? t[a + 1] : 0;
        if (l == 'A') {
          drop = true;
          ++anchors;
        } else if (l == 'e') {
          drop = true;
        } else if (l == 'p' && a + 4 < n) {
          // Only the break's kind travels: its layout is the document's.
          t[a + 2] &= 0x40;
          t[a + 3] = t[a + 4] = 0;
        }
      } else if (t[a] == kBracketOpen && Shown.MergeActive && a + 1 < n && t[a + 1] == 'M') {
        drop = true;
      }
      if (drop)
        changed = true;
      else
        kept.insert(kept.end(), t + a, t + next);
      a = next;
    }
    if (changed) {
      // The block is released before the length changes and locked again after, since the resized
      // text may lie elsewhere.
      UnlockTextBlock(p);
      // If all the text was dropped, the length is 1 and just the terminator remains.
      WORD length = WORD(kept.size() + 1);
      if (SetParagraphLength(p, length) && (t = LockTextBlock(p))) {
        if (!kept.empty()) std::memcpy(t, kept.data(), kept.size());
        t[length - 1] = 0;
        UnlockTextBlock(p);
      }
    } else {
      UnlockTextBlock(p);
    }
  }
  UnlockParagraph(paragraph, changed);
  if (changed) UpdateSpecialCodeFlag(paragraph);
  return anchors;
}

// On TRUE the caller owns *chain; on FALSE nothing is left allocated and *chain is kNoRecord.
BOOL HoldTextSelection(RecordHandle* chain, int* anchors) {
  *chain = kNoRecord;
  *anchors = 0;
  TextPosition s{}, e{};
  if (!OrderedSelection(&s, &e)) return FALSE;
  RecordHandle raw = kNoRecord;
  if (!CopySelectedText(s, e, false, &raw)) return FALSE;
  // Each piece cleaned; one that names footnotes or notes is copied again
  // deeply, so that the hold owns records of its own.
  RecordHandle head = kNoRecord, tail = kNoRecord;
  bool ok = true;
  for (RecordHandle q = raw; q != kNoRecord;) {
    RecordHandle next = NextOf(q);
    // Cuts the piece loose, so that copying or freeing it cannot touch the rest of the raw chain;
    // its follower was read just before.
    SetNext(q, kNoRecord);
    // After a failed copy the loop still runs on to free the remaining raw pieces.
    if (!ok) {
      FreeShallow(q);
      q = next;
      continue;
    }
    *anchors += StripUnclippableCodes(q);
    RecordHandle kept = q;
    // Asked after the stripping, so a code already dropped does not cause a deep copy.
    if (HoldsRecords(q)) {
      kept = CopyParagraph(q);
      FreeShallow(q);
      if (kept == kNoRecord) ok = false;
    }
    if (ok) {
      if (tail == kNoRecord)
        head = kept;
      else
        SetNext(tail, kept);
      tail = kept;
    }
    q = next;
  }
  if (!ok) {
    // The pieces linked so far own their records and are therefore freed deeply, unlike the raw
    // ones.
    FreeHeldText(head);
    return FALSE;
  }
  *chain = head;
  return TRUE;
}

RecordHandle HoldRulerCode(const BYTE* code, WORD length) {
  // The terminator counts toward the limit, so the longest code is one byte shorter than
  // kMaxParagraphLength.
  if (!length || length + 1 > kMaxParagraphLength) return kNoRecord;
  RecordHandle h = NewDefaultParagraph();
  if (h == kNoRecord) return kNoRecord;
  ParagraphRecord* p = LockParagraph(h);
  BYTE* t = p && SetParagraphLength(p, WORD(length + 1)) ? LockTextBlock(p) : nullptr;
  if (t) {
    std::memcpy(t, code, length);
    t[length] = 0;
    UnlockTextBlock(p);
    p->flags |= kParaSpecialCodes;
    p->state |= kParaOpenEnd | kParaModified;
  }
  if (p) UnlockParagraph(h, true);
  // The paragraph is unlocked before this point, so it can be freed when the text could not be
  // stored.
  if (!t) {
    FreeParagraph(h);
    return kNoRecord;
  }
  return h;
}

// Returns copies of the selected frames as one chain, page frames first, then those of the layout,
// then anchored ones. Zero means nothing was selected or a copy failed.
HLOCAL HoldSelectedFrames() {
  WORD page = 0;
  HLOCAL layout = 0;
  if (CountSelectedFrames(&page, &layout) <= 0) return 0;
  HLOCAL layoutFrames = layout ? Rec<PageLayout>(layout)->frames : HLOCAL(0);
  HLOCAL lists[3] = {Document.PageFrames, layoutFrames, Document.AnchoredFrames};
  HLOCAL first = 0, last = 0;
  for (HLOCAL list : lists) {
    for (HLOCAL f = list; f; f = Rec<FrameRecord>(f)->next) {
      DWORD flags = Rec<FrameRecord>(f)->flags;
      // A frame whose text is being edited ends the search of this list; the other lists are still
      // read.
      if (flags & kFrameTextEdited) break;
      if (!(flags & kFrameSelected)) continue;
      HLOCAL copy = DuplicateFrame(f);
      if (!copy) {
        // All or nothing: one failed copy gives up those already made.
        FreeHeldFrames(first);
        return 0;
      }
      FrameRecord& c = *Rec<FrameRecord>(copy);
      c.flags &= ~(kFrameFloating | kFrameTransient);
      c.next = 0;
      if (last)
        Rec<FrameRecord>(last)->next = copy;
      else
        first = copy;
      last = copy;
    }
  }
  return first;
}

void FreeHeldText(RecordHandle chain) { DestroyParagraphChain(chain, true); }

void FreeHeldFrames(HLOCAL frames) {
  while (frames) {
    HLOCAL next = Rec<FrameRecord>(frames)->next;
    Rec<FrameRecord>(frames)->next = 0;
    FreeFrame(frames);
    frames = next;
  }
}

// Takes ownership of chain and frames. They must not be the ones already held, because those are
// freed first.
void SetClipboardHold(BYTE kind, RecordHandle chain, HLOCAL frames) {
  FreeClipboardHold();
  Edit.HeldClipboardKind = kind;
  Edit.HeldClipboardChain = chain;
  Edit.HeldClipboardFrames = frames;
}

void FreeClipboardHold() {
  // Saved and put back at the end, so that freeing held copies does not make the document count as
  // modified.
  WORD modified = DocumentText.DocumentModified;
  FreeHeldText(Edit.HeldClipboardChain);
  FreeHeldFrames(Edit.HeldClipboardFrames);
  // Emptied fields let a second call find nothing to free.
  Edit.HeldClipboardChain = kNoRecord;
  Edit.HeldClipboardFrames = 0;
  Edit.HeldClipboardKind = kHoldNone;
  DocumentText.DocumentModified = modified;
}

void RestoreDocumentModified(WORD mark) { DocumentText.DocumentModified = mark; }
