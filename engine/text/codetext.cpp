// A paragraph's bytes mirrored while a formatting command moves codes in
// it, and the caret-stop questions its range rules ask.
#include "engine/codetext.h"

#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"

// Takes a private copy of the bytes, terminator included, and lets go of both locks. False means
// no usable text; on true the copy holds at least one byte, which the functions below count on.
bool LoadCodeText(RecordHandle h, CodeText* t) {
  t->h = h;
  t->b.clear();
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return false;
  BYTE* bytes = LockTextBlock(p);
  if (bytes && p->length > 0) t->b.assign(bytes, bytes + p->length);
  if (bytes) UnlockTextBlock(p);
  UnlockParagraph(h, false);
  if (t->b.empty()) return false;
  // A damaged text without its terminator is read as ending there.
  t->b.back() = 0;
  return true;
}

// The max with at + 1 guarantees progress, so the loops below end even if StepOverCode stays put.
WORD StepCodeText(const CodeText& t, WORD at) {
  return std::max<WORD>(WORD(at + 1), StepOverCode(t.b.data(), at, t.Length()));
}

WORD CaretStopFrom(const CodeText& t, WORD at) {
  if (at >= t.End()) return t.End();
  ParagraphRecord r{};
  r.length = t.Length();
  WORD s = SkipToCaretStop(t.b.data(), &r, at);
  return s == kNoOffset ? t.End() : s;
}

bool CharacterAfter(const CodeText& t, WORD at) { return CaretStopFrom(t, at) < t.End(); }

// Returns the end of the last whole character that fits before at, or 0. With one-byte characters
// at 0, 1 and 2 and at = 2, the result is 2.
WORD CharacterEndBefore(const CodeText& t, WORD at) {
  WORD end = 0;
  for (WORD s = CaretStopFrom(t, 0); s < at && s < t.End(); s = CaretStopFrom(t, StepCodeText(t, s))) {
    WORD next = StepCodeText(t, s);
    if (next > at) break;
    end = next;
  }
  return end;
}

WORD CaretStopBefore(const CodeText& t, WORD at) {
  WORD before = kNoOffset;
  for (WORD s = CaretStopFrom(t, 0); s < at && s < t.End(); s = CaretStopFrom(t, StepCodeText(t, s))) before = s;
  return before;
}

// One failure latches: later insertions are refused too. The mirror changes only after the
// paragraph has, so their offsets stay equal.
bool CodeEditor::Insert(CodeText& t, WORD at, const BYTE* code, WORD n) {
  if (failed) return false;
  if (!InsertText(t.h, at, code, n, kKindCodes, edit.notify, true, edit.undo)) {
    failed = true;
    return false;
  }
  t.b.insert(t.b.begin() + at, code, code + n);
  if (edit.track) AdjustOffsetAfterEdit(t.h, at, n, &edit.tracked, false);
  return true;
}

// The range must end before the terminator, where DeleteText stops but the mirror's erase would
// not.
void CodeEditor::Delete(CodeText& t, WORD at, WORD n) {
  DeleteText(t.h, at, WORD(at + n), kKindCodes, edit.undo, edit.notify, true);
  t.b.erase(t.b.begin() + at, t.b.begin() + at + n);
  if (edit.track) AdjustOffsetAfterEdit(t.h, at, n, &edit.tracked, true);
}
