// Character attributes switched on and off over a range with the toggle
// codes kept well formed, the direct alignment of paragraphs, and the
// common frame of the formatting commands.
#include "engine/attrcodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/codetext.h"
#include "engine/documenttext.h"
#include "engine/fontcodes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/spacingcodes.h"
#include "engine/streams.h"
#include "engine/undo.h"
#include "engine/undolevels.h"

namespace {

constexpr BYTE kFirstToggle = 33;
constexpr BYTE kLastToggle = 45;
constexpr BYTE kStrikethrough = 37;

// What switching an attribute on switches off over the same range;
// strikethrough takes overstrike off.
struct Exclusion {
  BYTE on;
  BYTE off[3];
  bool overstrike;
};
constexpr Exclusion kExclusions[] = {
    {35, {36, 41, 0}, false},  {36, {35, 41, 0}, false},  {41, {35, 36, 0}, false},
    {38, {39, 0, 0}, false},   {39, {38, 0, 0}, false},   {40, {43, 44, 45}, false},
    {43, {44, 45, 40}, false}, {44, {43, 45, 40}, false}, {45, {43, 44, 40}, false},
    {kStrikethrough, {0, 0, 0}, true},
};

// The order in which an effect command's changes are made.
constexpr WORD kEffectOrder[] = {0x0040, 0x0080, 0x0200, 0x0800, 0x1000, 0x2000, 0x4000, 0x0100};

// Whether a character (a caret stop other than the terminator) stands in
// [from, to).
bool CharacterIn(const CodeText& t, WORD from, WORD to) {
  WORD s = CaretStopFrom(t, from);
  return s < to && s < t.End();
}

// The codes handled here: a toggle attribute (33..45), or overstrike,
// whose five-byte field codes carry their character.
constexpr BYTE kOverstrike = 'O';
constexpr WORD kOverstrikeCodeBytes = 5;

WORD CodeBytes(BYTE attribute) { return attribute == kOverstrike ? kOverstrikeCodeBytes : 2; }

bool ToggleAt(const CodeText& t, WORD at, BYTE attribute, bool* on) {
  if (attribute == kOverstrike) {
    if (at + kOverstrikeCodeBytes > t.End() || t.b[at] != kFieldCode || t.b[at + 1] != 'O') return false;
    *on = t.b[at + 2] == '+';
    return true;
  }
  if (at + 1 >= t.End() || t.b[at] != kToggleCode || (t.b[at + 1] & 0x7F) != attribute) return false;
  *on = !(t.b[at + 1] & kToggleOff);
  return true;
}

// The attribute of the code at at when it is one of first..last (or
// overstrike, when first is it), else 0.
BYTE CodeOfSet(const CodeText& t, WORD at, BYTE first, BYTE last) {
  if (first == kOverstrike) return t.b[at] == kFieldCode && at + 1 < t.End() && t.b[at + 1] == 'O' ? kOverstrike : 0;
  if (t.b[at] != kToggleCode || at + 1 >= t.End()) return 0;
  BYTE a = BYTE(t.b[at + 1] & 0x7F);
  return a >= first && a <= last && AttributeMaskBit(a) ? a : 0;
}

// The attributes of a set, in order.
template <class Fn>
void ForEachOfSet(BYTE first, BYTE last, Fn fn) {
  if (first == kOverstrike) {
    fn(kOverstrike);
    return;
  }
  for (BYTE a = first; a <= last; ++a)
    if (AttributeMaskBit(a)) fn(a);
}

// The code that switches the attribute on (overstrike with c) or off.
WORD MakeCode(BYTE attribute, bool on, BYTE c, BYTE* out) {
  if (attribute == kOverstrike) {
    const BYTE code[kOverstrikeCodeBytes] = {kFieldCode, 'O', BYTE(on ? '+' : '-'), BYTE(on ? c : 0), 0};
    std::memcpy(out, code, sizeof code);
    return kOverstrikeCodeBytes;
  }
  out[0] = kToggleCode;
  out[1] = BYTE(on ? attribute : attribute | kToggleOff);
  return 2;
}

// The overstrike character of the last overstrike code before at.
BYTE OverstrikeCharBefore(const CodeText& t, WORD at) {
  BYTE c = 0;
  bool on;
  for (WORD i = 0; i < at && i < t.End(); i = StepCodeText(t, i))
    if (ToggleAt(t, i, kOverstrike, &on) && on) c = t.b[i + 3];
  return c;
}

// The attribute's nesting level after the codes of [0, at).
int LevelAt(const CodeText& t, WORD at, BYTE attribute) {
  int level = 0;
  for (WORD i = 0; i < at && i < t.End(); i = StepCodeText(t, i)) {
    bool on;
    if (ToggleAt(t, i, attribute, &on)) level = on ? level + 1 : std::max(0, level - 1);
  }
  return level;
}

// Inserts and deletes codes through the undoable primitives, the mirror
// and the tracked offset kept in step.
// Walks the paragraphs of the range; fn(paragraph, first, last) returns
// false to stop.
template <class Fn>
void ForEachRangeParagraph(const FormatRange& r, Fn fn) {
  for (RecordHandle q = r.startParagraph; q != kNoRecord; q = NextParagraph(q)) {
    bool last = q == r.endParagraph;
    if (!fn(q, q == r.startParagraph, last) || last) break;
  }
}

// Deletes the further on codes and every off code of the attribute in
// [from, *to) of the paragraph, counting its codes from the paragraph's
// start; then drops an off code inserted at *to when the attribute went
// on past the range anyway.
void RemoveRedundantToggles(CodeEditor& ed, CodeText& t, WORD from, WORD* to, BYTE attribute, bool offInserted,
                            bool onAfterRange) {
  const WORD n = CodeBytes(attribute);
  int level = LevelAt(t, from, attribute);
  for (WORD i = from; i < *to && i < t.End();) {
    bool on;
    if (ToggleAt(t, i, attribute, &on)) {
      if (on && level == 0) {
        level = 1;
        i = WORD(i + n);
        continue;
      }
      ed.Delete(t, i, n);
      *to = WORD(*to - n);
      continue;
    }
    i = StepCodeText(t, i);
  }
  if (!offInserted) return;
  // The first code of the attribute after the range decides.
  for (WORD i = WORD(*to + n); i < t.End(); i = StepCodeText(t, i)) {
    bool on;
    if (ToggleAt(t, i, attribute, &on)) {
      if (!on) ed.Delete(t, *to, n);
      return;
    }
  }
  if (onAfterRange) ed.Delete(t, *to, n);
}

// The attribute (overstrike with c) switched on over the range.
bool ApplyCodes(FormatEdit& e, BYTE attribute, BYTE c) {
  CodeEditor ed{e};
  FormatRange& r = e.range;
  BYTE on[kOverstrikeCodeBytes * 2];
  const WORD n = MakeCode(attribute, true, c, on);
  MakeCode(attribute, false, 0, on + n);
  const BYTE* off = on + n;
  if (e.caretForm) {
    // On and off at the caret, the caret between them: what is typed there
    // has the attribute. At the paragraph's end the off code is not needed.
    CodeText t;
    if (!LoadCodeText(r.startParagraph, &t)) return false;
    WORD at = std::min(r.start, t.End());
    if (!ed.Insert(t, at, on, WORD(CharacterAfter(t, at) ? 2 * n : n))) return false;
    if (e.track) e.tracked = WORD(at + n);
    r.start = r.end = WORD(at + n);
    return true;
  }
  ForEachRangeParagraph(r, [&](RecordHandle q, bool first, bool last) {
    CodeText t;
    if (!LoadCodeText(q, &t)) return false;
    WORD from = first ? std::min(r.start, t.End()) : CaretStopFrom(t, 0);
    WORD to = last ? std::min(r.end, t.End()) : t.End();
    // A paragraph of which no character is selected keeps its codes.
    if (!CharacterIn(t, from, to)) return true;
    bool onAfterRange = last && LevelAt(t, to, attribute) > 0;
    if (!ed.Insert(t, from, on, n)) return false;
    to = WORD(to + n);
    bool offInserted = last && CharacterAfter(t, to);
    if (offInserted && !ed.Insert(t, to, off, n)) return false;
    RemoveRedundantToggles(ed, t, from, &to, attribute, offInserted, onAfterRange);
    if (first) r.start = from;
    if (last) r.end = to;
    return !ed.failed;
  });
  return !ed.failed;
}

// The attributes first..last (or overstrike) switched off over the range,
// reopened after it where the text there had them.
bool ClearCodes(FormatEdit& e, BYTE first, BYTE last) {
  if (e.caretForm) return true;
  CodeEditor ed{e};
  FormatRange& r = e.range;
  ForEachRangeParagraph(r, [&](RecordHandle q, bool firstParagraph, bool lastParagraph) {
    CodeText t;
    if (!LoadCodeText(q, &t)) return false;
    WORD s = firstParagraph ? std::min(r.start, t.End()) : 0;
    WORD end = lastParagraph ? std::min(r.end, t.End()) : t.End();
    if (!CharacterIn(t, s, end)) return true;
    WORD lastEnd = CharacterEndBefore(t, s);
    // The codes between the end and the next character go with the range.
    WORD next = CaretStopFrom(t, end);
    bool wantedAfter[128] = {};
    int level[128] = {};
    const BYTE reopenChar = OverstrikeCharBefore(t, next);
    ForEachOfSet(first, last, [&](BYTE a) {
      wantedAfter[a] = next < t.End() && LevelAt(t, next, a) > 0;
      level[a] = LevelAt(t, lastEnd, a);
    });
    // Codes between the last character and s format nothing before s: the
    // on codes go, and an off code that closes nothing.
    for (WORD i = lastEnd; i < s;) {
      bool on;
      BYTE a = CodeOfSet(t, i, first, last);
      if (a && ToggleAt(t, i, a, &on)) {
        if (on || level[a] == 0) {
          WORD n = CodeBytes(a);
          ed.Delete(t, i, n);
          s = WORD(s - n);
          end = WORD(end - n);
          next = WORD(next - n);
          continue;
        }
        --level[a];
      }
      i = StepCodeText(t, i);
    }
    // Closed at s where they are on.
    bool ok = true;
    ForEachOfSet(first, last, [&](BYTE a) {
      if (!ok || level[a] <= 0) return;
      BYTE off[kOverstrikeCodeBytes];
      WORD n = MakeCode(a, false, 0, off);
      if (!ed.Insert(t, s, off, n)) {
        ok = false;
        return;
      }
      s = WORD(s + n);
      end = WORD(end + n);
      next = WORD(next + n);
    });
    if (!ok) return false;
    // Every code of theirs inside the range goes, and the off codes that
    // follow its end before the next character.
    for (WORD i = s; i < next && i < t.End();) {
      bool on;
      BYTE a = CodeOfSet(t, i, first, last);
      if (a && ToggleAt(t, i, a, &on) && (i < end || !on)) {
        WORD n = CodeBytes(a);
        ed.Delete(t, i, n);
        if (i < end) end = WORD(end - n);
        next = WORD(next - n);
        continue;
      }
      i = StepCodeText(t, i);
    }
    // Reopened after the range and the codes that close there, where the
    // text there had them.
    ForEachOfSet(first, last, [&](BYTE a) {
      if (!ok || !wantedAfter[a] || LevelAt(t, next, a) > 0) return;
      BYTE on[kOverstrikeCodeBytes];
      WORD n = MakeCode(a, true, reopenChar, on);
      if (!ed.Insert(t, next, on, n)) {
        ok = false;
        return;
      }
      next = WORD(next + n);
    });
    if (firstParagraph) r.start = s;
    if (lastParagraph) r.end = end;
    return ok;
  });
  return !ed.failed;
}

void RemoveOverstrikeOver(FormatEdit& e) {
  if (!e.caretForm) ClearCodes(e, kOverstrike, kOverstrike);
}

// The attribute closed at the caret and, when text follows, opened again
// after it (overstrike with the character it had), the caret between.
bool CloseAtCaret(FormatEdit& e, BYTE attribute) {
  FormatRange& r = e.range;
  CodeText t;
  if (!LoadCodeText(r.startParagraph, &t)) return false;
  WORD at = std::min(r.start, t.End());
  if (LevelAt(t, at, attribute) <= 0) return true;
  BYTE codes[kOverstrikeCodeBytes * 2];
  WORD closed = MakeCode(attribute, false, 0, codes);
  WORD n = closed;
  if (CharacterAfter(t, at)) n = WORD(n + MakeCode(attribute, true, OverstrikeCharBefore(t, at), codes + closed));
  CodeEditor ed{e};
  if (!ed.Insert(t, at, codes, n)) return false;
  if (e.track) e.tracked = WORD(at + closed);
  r.start = r.end = WORD(at + closed);
  return true;
}

}  // namespace

void AdjustOffsetAfterEdit(RecordHandle p, WORD at, WORD count, WORD* tracked, bool deletion) {
  AdjustOffsetForEdit(p, at, Selection.CaretParagraph, tracked, !deletion, count);
}

bool GetSelectionRange(FormatRange* range) {
  TextPosition a = Selection.SelectionStart, b = Selection.SelectionEnd;
  if ((a.paragraph == b.paragraph && a.offset == b.offset) || a.paragraph == kNoRecord || b.paragraph == kNoRecord)
    return false;
  if (a.paragraph == b.paragraph ? a.offset > b.offset : !ParagraphPrecedes(a.paragraph, b.paragraph)) std::swap(a, b);
  WORD aLength = ParagraphLength(a.paragraph), bLength = ParagraphLength(b.paragraph);
  if (aLength == 0 || bLength == 0) return false;
  a.offset = CaretStopAtOrAfter(a.paragraph, std::min<WORD>(a.offset, WORD(aLength - 1)));
  b.offset = std::min<WORD>(b.offset, WORD(bLength - 1));
  if (b.paragraph != a.paragraph && b.offset <= ParagraphStartOffset(b.paragraph)) {
    RecordHandle before = PrevParagraph(b.paragraph);
    if (before != kNoRecord) b = {before, WORD(ParagraphLength(before) - 1)};
  }
  *range = {a.paragraph, a.offset, b.paragraph, b.offset};
  return true;
}

int RunFormatOperation(FormatOperation op, const void* request) {
  DocumentText.TextChanged = false;
  BeginUndoOperation();
  if (Selection.CaretParagraph == kNoRecord && !EnsureParagraph()) return -6;
  Edit.FormatInProgress = true;
  FormatEdit e;
  if (!GetSelectionRange(&e.range)) {
    RecordHandle p = Selection.CaretParagraph;
    WORD at = std::min<WORD>(Selection.CaretOffset, WORD(std::max<WORD>(ParagraphLength(p), 1) - 1));
    e.range = {p, at, p, at};
    e.caretForm = true;
    e.tracked = at;
  } else {
    e.tracked = Selection.CaretOffset;
  }
  op(e, request);
  Edit.FormatInProgress = false;
  if (DocumentText.TextChanged) {
    Edit.EditCaretParagraph = Selection.CaretParagraph;
    Edit.EditCaretOffset = e.tracked;
    EndEdit(1);
  }
  StartNewUndoLevel();
  return 1;
}

BYTE AttributeOfMaskBit(WORD bit) {
  for (BYTE a = kFirstToggle; a <= kLastToggle; ++a)
    if (bit && AttributeMaskBit(a) == bit) return a;
  return 0;
}

bool ApplyAttributeToRange(FormatEdit& e, BYTE attribute) {
  if (!ApplyCodes(e, attribute, 0)) return false;
  for (const Exclusion& x : kExclusions) {
    if (x.on != attribute) continue;
    for (BYTE other : x.off)
      if (other && !ClearAttributesInRange(e, other, other)) return false;
    if (x.overstrike) RemoveOverstrikeOver(e);
  }
  return true;
}

bool ClearAttributesInRange(FormatEdit& e, BYTE first, BYTE last) {
  return first >= kFirstToggle && last <= kLastToggle && ClearCodes(e, first, last);
}

bool RemoveOverstrikeFromRange(FormatEdit& e) {
  return e.caretForm ? CloseAtCaret(e, kOverstrike) : ClearCodes(e, kOverstrike, kOverstrike);
}

bool ApplyOverstrikeToRange(FormatEdit& e, BYTE c) {
  return RemoveOverstrikeFromRange(e) && ApplyCodes(e, kOverstrike, c);
}

bool ClearAttributes(FormatEdit& e, BYTE first, BYTE last) {
  if (!e.caretForm) return ClearAttributesInRange(e, first, last);
  FormatRange& r = e.range;
  CodeText t;
  if (!LoadCodeText(r.startParagraph, &t)) return false;
  WORD at = std::min(r.start, t.End());
  bool follows = CharacterAfter(t, at);
  WORD closed = 0;
  if (first == last) return CloseAtCaret(e, first);
  {
    // Every attribute, font, overstrike and spacing in force closed before
    // the caret and opened again after it.
    if (follows)
      InsertAttributeCodes(0, true, e.undo, e.notify, true, at, r.startParagraph, at, r.startParagraph);
    closed = InsertAttributeCodes(0, true, e.undo, e.notify, false, at, r.startParagraph, at, r.startParagraph);
  }
  if (e.track) e.tracked = WORD(at + closed);
  r.start = r.end = WORD(at + closed);
  return true;
}

bool MakeRangeNormal(FormatEdit& e) {
  bool ok = ClearAttributes(e, kFirstToggle, kLastToggle);
  if (ok && !e.caretForm) {
    RemoveOverstrikeOver(e);
    ok = RemoveFontCodes(e);
    if (ok) {
      // The spacing goes from just after the last character before the
      // range, as Revert to Style takes it; the range's paragraphs stay.
      FormatEdit spacing = e;
      CodeText t;
      if (LoadCodeText(e.range.startParagraph, &t))
        spacing.range.start = CharacterEndBefore(t, std::min(e.range.start, t.End()));
      ok = RemoveSpacingCodes(spacing);
      e.tracked = spacing.tracked;
    }
  }
  SetParagraphAlignment(e.range.startParagraph, e.range.endParagraph, 0, e.notify, e.undo);
  return ok;
}

bool ToggleAttribute(FormatEdit& e, WORD bit, WORD selectionAttributes) {
  BYTE attribute = AttributeOfMaskBit(bit);
  if (!attribute) return false;
  if (selectionAttributes & bit) return ClearAttributes(e, attribute, attribute);
  if (!e.caretForm) {
    // Codes at the end of the selection stay outside it.
    CodeText t;
    FormatRange& r = e.range;
    if (LoadCodeText(r.endParagraph, &t)) {
      WORD end = CharacterEndBefore(t, std::min(r.end, t.End()));
      if (end > 0 && (r.endParagraph != r.startParagraph || end > r.start)) r.end = end;
    }
  }
  return ApplyAttributeToRange(e, attribute);
}

void ApplyEffectChanges(FormatEdit& e, const EffectRequest& request) {
  for (WORD bit : kEffectOrder)
    if ((request.selection ^ request.requested) & bit) ToggleAttribute(e, bit, request.selection);
  bool had = request.selection & kMaskOverstrike, wanted = request.requested & kMaskOverstrike;
  if (had == wanted && request.scannedOverstrike == request.overstrikeChoice) return;
  if (!wanted) {
    RemoveOverstrikeFromRange(e);
    return;
  }
  SetOverstrikeCharChoice(request.overstrikeChoice);
  if (ApplyOverstrikeToRange(e, request.overstrikeChoice)) ClearAttributesInRange(e, kStrikethrough, kStrikethrough);
}

void SetOverstrikeCharChoice(BYTE c) { EditSettings.OverstrikeCharChoice = c; }

void SetParagraphAlignment(RecordHandle first, RecordHandle last, BYTE bits, bool notify, bool undo) {
  bits &= kParaAlignMask;
  bool selection = Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
                   Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
  for (RecordHandle q = first; q != kNoRecord; q = NextParagraph(q)) {
    ParagraphRecord* p = LockParagraph(q);
    if (!p) break;
    BYTE old = BYTE(p->state & kParaAlignMask);
    if (old != bits) {
      if (undo) RecordUndo(kKindStyle12, q, old, q, 0, 0);
      p->state = BYTE((p->state & ~kParaAlignMask) | bits | kParaModified);
      p->flags |= kParaChanged;
      UnlockParagraph(q, true);
      DocumentText.TextChanged = true;
      // Without a selection the change moves neither caret nor selection.
      if (notify) NoteTextChange(q, 0, 0, true, kKindStyle12, true, selection);
    } else {
      UnlockParagraph(q, false);
    }
    if (q == last) break;
  }
}

int ApplyParagraphAlignment(BYTE wanted, BYTE selectionAlignment) {
  if (Selection.CaretParagraph == kNoRecord && !EnsureParagraph()) return -6;
  BeginUndoOperation();
  BYTE bits = selectionAlignment == wanted ? 0 : wanted;
  TextPosition a = Selection.SelectionStart, b = Selection.SelectionEnd;
  RecordHandle first = Selection.CaretParagraph, last = first;
  if ((a.paragraph != b.paragraph || a.offset != b.offset) && a.paragraph != kNoRecord && b.paragraph != kNoRecord) {
    if (a.paragraph == b.paragraph ? a.offset > b.offset : !ParagraphPrecedes(a.paragraph, b.paragraph))
      std::swap(a, b);
    first = a.paragraph;
    last = b.paragraph;
    if (last != first && b.offset <= ParagraphStartOffset(last)) last = PrevParagraph(last);
  }
  RecordHandle caret = Selection.CaretParagraph;
  WORD caretOffset = Selection.CaretOffset;
  SetParagraphAlignment(first, last, bits, true, true);
  Edit.EditCaretParagraph = caret;
  Edit.EditCaretOffset = caretOffset;
  EndEdit(1);
  StartNewUndoLevel();
  MarkDocumentModified();
  return 1;
}
