// Changing text: inserting and deleting bytes, the codes that keep the
// text's look across edits, and deleting ranges with their objects.
#include <algorithm>
#include <cstring>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "engine/fontcodes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reports.h"
#include "engine/streams.h"
#include "platform/strings.h"

namespace {

constexpr WORD kModifiedBothBytes = 0x0101;
// Added to the undo kind for removed text; insertions pass the bare kind.
constexpr WORD kRecordOnly = 0x80;

// Toggle attributes in the order of their AttributeMask bits.
constexpr BYTE kToggleOrder[] = {33, 34, 35, 36, 38, 39, 41, 37, 43, 44, 45, 40};

// Codes store words low byte first.
WORD Word(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

struct ObjectQuestion {
  BYTE letter;
  EngineQuestion question;
};
// Each letter IsObjectLetter accepts needs an entry here, or ConfirmObjectDeletion would report
// the object as found without asking.
constexpr ObjectQuestion kObjectQuestions[] = {
    {'A', EngineQuestion::kDeletePicture},    {'F', EngineQuestion::kDeleteFootnote},
    {'N', EngineQuestion::kDeleteAnnotation}, {'e', EngineQuestion::kDeleteLink},
    {'p', EngineQuestion::kDeletePageBreak},
};

// Calls fn(p, offset, letter, linkId) for every object code of the range
// that lies in paragraphs with the special-codes flag; stops when fn
// returns false.
template <class Fn>
bool ForEachObjectCode(RecordHandle sp, WORD so, RecordHandle ep, WORD eo, Fn fn) {
  for (RecordHandle q = sp; q != kNoRecord; q = NextParagraph(q)) {
    // fn runs with the paragraph and its text locked, so a callback should only note what it finds
    // and leave edits until the walk has returned.
    ParagraphRecord* p = LockParagraph(q);
    if (!p) break;
    bool keepGoing = true;
    if (p->flags & kParaSpecialCodes) {
      if (BYTE* t = LockTextBlock(p)) {
        WORD from = q == sp ? so : 0;
        WORD to = q == ep ? std::min<WORD>(eo, p->length) : p->length;
        // Stepping code by code keeps a byte inside a code from being taken for the start of one.
        // The test on a + 4 passes only codes whose five bytes lie in the paragraph.
        for (WORD a = from; a < to && t[a] != 0 && keepGoing; a = StepOverCode(t, a, p->length))
          if (t[a] == kFieldCode && a + 4 < p->length)
            keepGoing = fn(q, a, t[a + 1], Word(t + a + 3));
        UnlockTextBlock(p);
      }
    }
    UnlockParagraph(q, false);
    if (!keepGoing) return false;
    if (q == ep) break;
  }
  return true;
}

bool IsObjectLetter(BYTE l) { return l == 'A' || l == 'F' || l == 'N' || l == 'e' || l == 'p'; }

}  // namespace

// Writes the font code from what CodeScan holds at the call, so the scan must come first. The
// opening form has three fields, size, family with face, and color; unknown ones are left empty
// but keep their commas, so a size of 240 alone gives 240,, as its content. The closing form is
// three bytes with no fields. out must hold kFontCodeMax bytes.
WORD BuildFontCode(bool on, BYTE* out) {
  WORD n = 0;
  out[n++] = kBracketOpen;
  out[n++] = 'f';
  if (on) {
    char buf[kFontCodeMax];
    int len = 0;
    if (CodeScan.ScanFontSize >= 0) len += wsprintf(std::span<char>(buf + len, sizeof buf - len), "%d", CodeScan.ScanFontSize);
    buf[len++] = ',';
    if (IsFontCodeFace(CodeScan.ScanFontFace)) {
      // Pitch and family bits only: the byte stays printable.
      buf[len++] = char((CodeScan.ScanFontFamily & 0x7F) + 32);
      for (const char* f = CodeScan.ScanFontFace; *f && f < CodeScan.ScanFontFace + sizeof CodeScan.ScanFontFace; ++f)
        buf[len++] = *f;
    }
    buf[len++] = ',';
    // A negative color means none. The low byte is written first, so 0x0000FF becomes 255,0,0.
    if (CodeScan.ScanFontColor >= 0)
      len += wsprintf(std::span<char>(buf + len, sizeof buf - len), "%d,%d,%d", int(CodeScan.ScanFontColor & 0xFF),
                      int((CodeScan.ScanFontColor >> 8) & 0xFF), int((CodeScan.ScanFontColor >> 16) & 0xFF));
    std::memcpy(out + n, buf, size_t(len));
    n = WORD(n + len);
  }
  out[n++] = kBracketClose;
  return n;
}

bool IsFontCodeFace(const char* face) {
  if (!face[0] || BYTE(face[0]) == 255) return false;
  // A comma or a control byte would split the code's fields or end it.
  for (const char* f = face; *f; ++f)
    if (*f == ',' || BYTE(*f) < 32) return false;
  return true;
}

BOOL InsertText(RecordHandle p, WORD offset, const BYTE* bytes, WORD n, WORD undoKind, bool notify,
                bool extra, bool undo) {
  if (n == 0) return TRUE;
  ParagraphRecord* r = LockParagraph(p);
  if (!r) return FALSE;
  WORD length = r->length;
  // An offset on or past the terminator is pulled back to it, so new bytes always land in front.
  // With a length of 5, offset 9 becomes 4.
  if (offset >= length) offset = WORD(length - 1);
  // Added as DWORD, because a WORD sum could wrap round and pass the test.
  if (DWORD(length) + n > kMaxParagraphLength) {
    UnlockParagraph(p, false);
    EngineReports.tell(EngineReport::kParagraphTooLong, {});
    return FALSE;
  }
  // The paragraph grows before its text is locked, so the move below has room. If the lock then
  // fails, the old length is put back.
  if (!SetParagraphLength(r, WORD(length + n))) {
    UnlockParagraph(p, true);
    return FALSE;
  }
  BYTE* t = LockTextBlock(r);
  if (!t) {
    SetParagraphLength(r, length);
    UnlockParagraph(p, true);
    return FALSE;
  }
  // The tail moved includes the terminator.
  std::memmove(t + offset + n, t + offset, length - offset);
  std::memcpy(t + offset, bytes, n);
  UnlockTextBlock(r);
  r->state |= kParaModified;
  r->flags |= kParaChanged;
  UnlockParagraph(p, true);
  DocumentText.DocumentModified = kModifiedBothBytes;
  // Recorded after the insertion as the range of the new bytes, with 0 removed.
  if (undo) RecordUndo(undoKind, p, offset, p, WORD(offset + n), 0);
  if (notify) NoteTextChange(p, offset, WORD(offset + n), true, undoKind, true, extra);
  DocumentText.TextChanged = true;
  return TRUE;
}

void DeleteText(RecordHandle p, WORD from, WORD to, WORD undoKind, bool undo, bool notify,
                bool extra) {
  if (from == to) return;
  if (from > to) std::swap(from, to);
  ParagraphRecord* r = LockParagraph(p);
  if (!r) return;
  WORD length = r->length;
  // The terminator stays.
  to = std::min<WORD>(to, WORD(length - 1));
  if (from >= to) {
    UnlockParagraph(p, false);
    return;
  }
  // Recorded while the bytes are still in the text; after the move they are gone.
  if (undo) RecordUndo(WORD(undoKind | kRecordOnly), p, from, p, to, WORD(to - from));
  BYTE* t = LockTextBlock(r);
  if (!t) {
    UnlockParagraph(p, false);
    return;
  }
  std::memmove(t + from, t + to, length - to);
  UnlockTextBlock(r);
  r->state |= kParaModified;
  r->flags |= kParaChanged;
  // Shortened only after the tail, terminator included, has moved down.
  SetParagraphLength(r, WORD(length - (to - from)));
  UnlockParagraph(p, true);
  DocumentText.DocumentModified = kModifiedBothBytes;
  // During a multi-step edit single deletions are not announced, except those of a ruler.
  if (notify && (!(DocumentText.EditFlags & kEditMultiStep) || undoKind == kKindRuler))
    NoteTextChange(p, from, to, false, undoKind, true, extra);
  DocumentText.TextChanged = true;
}

// Counts the bytes of the codes that turn off what is on at scanCount: 2 for a toggle, 3 for the
// closing font code, 5 each for overstrike and spacing. Two toggles and a font make 7.
WORD AttributeCodeBytes(RecordHandle source, WORD scanCount) {
  WORD mask = AttributeStateAt(0, scanCount, 0, source);
  WORD n = 0;
  for (BYTE a : kToggleOrder)
    if (mask & AttributeMaskBit(a)) n = WORD(n + 2);
  if (mask & kMaskFont) n = WORD(n + 3);
  if (mask & kMaskOverstrike) n = WORD(n + 5);
  if (mask & kMaskSpacing) n = WORD(n + 5);
  return n;
}

// Returns the bytes inserted, 0 on failure, so the caller can add the result to its running
// offset.
WORD InsertFontCode(RecordHandle p, WORD offset, bool on, bool notify, bool undo) {
  BYTE code[kFontCodeMax];
  WORD n = BuildFontCode(on, code);
  return InsertText(p, offset, code, n, kKindCodes, notify, true, undo) ? n : 0;
}

// Puts the attributes in force at scanCount in source into target as on or off codes, and returns
// the bytes that went in. Without all, just the toggle onlyChar is considered. A failed insertion
// is not counted, so the following toggle goes where it would have been.
WORD InsertAttributeCodes(BYTE onlyChar, bool all, bool undo, bool notify, bool on, WORD at,
                          RecordHandle target, WORD scanCount, RecordHandle source) {
  WORD mask = AttributeStateAt(0, scanCount, 0, source);
  BYTE overstrike = CodeScan.ScanOverstrikeChar;
  short spacing = CodeScan.ScanSpacing;
  WORD inserted = 0;
  WORD modified = DocumentText.DocumentModified;
  for (BYTE a : kToggleOrder) {
    if (!(mask & AttributeMaskBit(a)) || (!all && a != onlyChar)) continue;
    BYTE code[2] = {kToggleCode, BYTE(on ? a : a | kToggleOff)};
    if (InsertText(target, WORD(at + inserted), code, 2, kKindCodes, notify, true, undo))
      inserted = WORD(inserted + 2);
  }
  DocumentText.DocumentModified = modified;
  if (!all) return inserted;
  // Fixed from here on, so each later code goes in front of the one before. Read from the left the
  // text then has spacing, overstrike and font.
  WORD rest = WORD(at + inserted);
  if (mask & kMaskFont) inserted = WORD(inserted + InsertFontCode(target, rest, on, notify, undo));
  if (mask & kMaskOverstrike) {
    BYTE code[5] = {kFieldCode, 'O', BYTE(on ? '+' : '-'), BYTE(on ? overstrike : 0), 0};
    if (InsertText(target, rest, code, 5, kKindCodes, notify, true, undo)) inserted = WORD(inserted + 5);
  }
  if (mask & kMaskSpacing) {
    // Low byte first, sign kept: -20 is stored as EC FF.
    BYTE code[5] = {kFieldCode, 'S', BYTE(on ? '+' : '-'), BYTE(WORD(spacing) & 0xFF),
                    BYTE(WORD(spacing) >> 8)};
    if (InsertText(target, rest, code, 5, kKindCodes, notify, true, undo)) inserted = WORD(inserted + 5);
  }
  return inserted;
}

// Asks once for each kind of object in the range, however many there are, and stops at the first
// refusal. found is set even when the answer is no, so the caller can tell a refusal from a range
// without objects. The ruler is carried only after every answer was yes.
BOOL ConfirmObjectDeletion(RecordHandle sp, WORD so, RecordHandle ep, WORD eo, bool* found,
                           bool moveRuler) {
  *found = false;
  bool asked[std::size(kObjectQuestions)] = {};
  bool yes = ForEachObjectCode(sp, so, ep, eo, [&](RecordHandle, WORD, BYTE letter, WORD id) {
    if (!IsObjectLetter(letter)) return true;
    // A link mark counts only while its link is live.
    if (letter == 'e') {
      DdeLink* link = LockDdeLink(id);
      if (!link) return true;
      UnlockDdeLinkTable();
    }
    *found = true;
    for (size_t i = 0; i < std::size(kObjectQuestions); ++i) {
      if (kObjectQuestions[i].letter != letter || asked[i]) continue;
      asked[i] = true;
      return EngineReports.ask(kObjectQuestions[i].question);
    }
    return true;
  });
  if (!yes) return FALSE;
  if (moveRuler) CarryRangeRuler(sp, so, ep, eo);
  return TRUE;
}

// Removes the object first and its five-byte code after, since the object's id is read from the
// code. A letter not handled here returns FALSE with the text unchanged.
BOOL DeleteObjectCode(RecordHandle p, WORD offset, BYTE letter, bool notify, bool undo) {
  WORD ref = 0;
  if (ParagraphRecord* r = LockParagraph(p)) {
    if (BYTE* t = LockTextBlock(r)) {
      if (offset + 4 < r->length) ref = Word(t + offset + 3);
      UnlockTextBlock(r);
    }
    UnlockParagraph(p, false);
  }
  // When undo keeps the records, they are only taken off their lists and not freed.
  bool keep = UndoKeepsRecords(undo);
  WORD kind;
  switch (letter) {
    case 'A':
      // Only a frame still on the anchored list is this code's to free;
      // one freed with the document's frames is gone already.
      if (ref && UnlinkFloatingFrame(ref)) {
        // Nothing may count or name a selected frame that goes.
        if (Rec<FrameRecord>(ref)->flags & kFrameSelected) TextComposer.deselectFrame(ref);
        if (!keep) FreeFrame(ref);
      }
      kind = kKindFrameAnchor;
      break;
    case 'F':
      // Reported before the footnote and its code go, while the offset still points at the code.
      if (notify && LayoutViewShown() && ViewHooks.recordLayoutChange)
        ViewHooks.recordLayoutChange(p, offset, offset, kKindFootnoteRemoved);
      if (keep)
        UnlinkListEntry<FootnoteEntry>(&Document.FootnoteList, ref);
      else
        RemoveFootnote(ref);
      kind = kKindFootnote;
      break;
    case 'N':
      if (keep)
        UnlinkListEntry<NoteRecord>(&Document.NoteList, ref);
      else
        RemoveNote(ref);
      kind = kKindNote;
      break;
    case 'e':
      // A start mark ends the link's conversation and removes the link.
      if (ref) {
        DeactivateDdeLink(ref);
        RemoveDdeLink(ref);
      }
      kind = kKindCodes;
      break;
    case 'p': kind = kKindCodes; break;
    default: return FALSE;
  }
  DeleteText(p, offset, WORD(offset + 5), kind, undo, notify, true);
  // The code just removed may have been the paragraph's last special one.
  UpdateSpecialCodeFlag(p);
  return TRUE;
}

// so and eo are updated as codes go, so the caller can delete the remaining text with them. Link
// marks stay unless withLinks is set.
BOOL RemoveObjectsInRange(RecordHandle sp, WORD* so, RecordHandle ep, WORD* eo, bool notify,
                          bool undo, bool withLinks) {
  // Codes are deleted one at a time, each found afresh after the last.
  while (true) {
    RecordHandle where = kNoRecord;
    WORD at = 0;
    BYTE letter = 0;
    ForEachObjectCode(sp, *so, ep, *eo, [&](RecordHandle q, WORD a, BYTE l, WORD) {
      if (l == 'A' || l == 'F' || l == 'N' || l == 'p' || (withLinks && l == 'e')) {
        where = q;
        at = a;
        letter = l;
        return false;
      }
      return true;
    });
    if (where == kNoRecord) return TRUE;
    DeleteObjectCode(where, at, letter, notify, undo);
    // Both ends move by the five bytes removed. In one paragraph, a range from 2 to 20 with a code
    // at 6 becomes 2 to 15.
    AdjustOffsetForEdit(where, at, sp, so, false, 5);
    AdjustOffsetForEdit(where, at, ep, eo, false, 5);
  }
}

void DeleteTextKeepingRuler(RecordHandle p, WORD from, WORD to, bool del) {
  WORD ruler = FindRulerCode(p);
  WORD rulerLength = 0;
  // Only a ruler that starts inside the range needs the split; otherwise the range is handled as
  // one piece of text.
  if (ruler != kNoOffset && ruler >= from && ruler < to) {
    if (ParagraphRecord* r = LockParagraph(p)) {
      if (BYTE* t = LockTextBlock(r)) {
        rulerLength = CodeLength(t, ruler, r->length);
        UnlockTextBlock(r);
      }
      UnlockParagraph(p, false);
    }
  }
  if (rulerLength == 0) {
    if (del)
      DeleteText(p, from, to, kKindText, true, true, true);
    else
      RecordUndo(kKindText | kRecordOnly, p, from, p, to, WORD(to - from));
    return;
  }
  WORD before = WORD(ruler - from);
  // The min keeps this from going below zero when the ruler runs past the range. From 10 to 30
  // with a ruler of 8 bytes at 14, before is 4 and after is 30 - 14 - 8 = 8.
  WORD after = WORD(to - ruler - std::min<WORD>(rulerLength, WORD(to - ruler)));
  if (del) {
    // All three deletions start at from, because the text closes up each time: 10 to 14, then 10
    // to 18 for the ruler, then 10 to 18 for the rest. An empty piece does nothing.
    DeleteText(p, from, WORD(from + before), kKindText, true, true, true);
    // The ruler goes under its own kind, which DeleteText announces even during a multi-step edit.
    DeleteText(p, from, WORD(from + rulerLength), kKindRuler, true, true, true);
    DeleteText(p, from, WORD(from + after), kKindText, true, true, true);
    UpdateSpecialCodeFlag(p);
  } else {
    RecordUndo(kKindText | kRecordOnly, p, from, p, WORD(from + before), before);
    RecordUndo(kKindRuler | kRecordOnly, p, from, p, WORD(from + rulerLength), rulerLength);
    RecordUndo(kKindText | kRecordOnly, p, from, p, WORD(from + after), after);
  }
}

RecordHandle FindRangeRuler(RecordHandle sp, WORD so, RecordHandle ep, WORD eo) {
  RecordHandle found = kNoRecord;
  for (RecordHandle q = sp; q != kNoRecord; q = NextParagraph(q)) {
    WORD at = FindRulerCode(q);
    // No break here: a later ruler replaces an earlier one, so the last in the range is returned.
    if (at != kNoOffset && (q != sp || at >= so) && (q != ep || at < eo)) found = q;
    if (q == ep) break;
  }
  return found;
}

// Copies the range's last ruler to a paragraph that outlives the deletion. It must run before the
// text is deleted, while the ruler can still be read.
void CarryRangeRuler(RecordHandle sp, WORD so, RecordHandle ep, WORD eo) {
  RecordHandle holder = FindRangeRuler(sp, so, ep, eo);
  if (holder == kNoRecord) return;
  WORD epLength = ParagraphLength(ep);
  RecordHandle survivor;
  // A range inside one paragraph leaves that paragraph standing, unless it covers it from 0 to its
  // end.
  if (sp == ep && !(so == 0 && eo >= epLength))
    survivor = sp;
  else if (eo < epLength && sp == *DocumentText.CurrentStream)
    survivor = ep;
  else
    survivor = NextParagraph(ep);
  if (survivor == kNoRecord) return;
  BYTE code[kMaxParagraphLength];
  WORD at = FindRulerCode(holder);
  WORD n = CopyRulerBytes(holder, at, code, sizeof code);
  if (n == 0) return;
  bool rangeEndsHere = survivor == ep;
  if (holder == survivor) {
    // Inserted at eo, just behind the range, so the deletion to come leaves the copy. A ruler
    // already at or past eo needs no copy.
    if (at < eo) InsertText(survivor, eo, code, n, kKindRuler, true, true, true);
  } else if (FindRulerCode(survivor) == kNoOffset) {
    InsertText(survivor, rangeEndsHere ? eo : 0, code, n, kKindRuler, true, true, true);
    if (ParagraphRecord* r = LockParagraph(survivor)) {
      // InsertText does not set this flag.
      r->flags |= kParaSpecialCodes;
      UnlockParagraph(survivor, true);
    }
  } else {
    return;
  }
  if (LayoutViewShown()) EndEdit(0);
}
