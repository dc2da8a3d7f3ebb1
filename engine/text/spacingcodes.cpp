// Line spacing set and removed over a range: the spacing codes opened,
// closed and reopened so that the text outside the range keeps its
// spacing and the text inside has the one asked for.
#include "engine/spacingcodes.h"

#include "engine/codes.h"
#include "engine/codetext.h"

namespace {

// The length test comes first, so the bytes of a code cut short by the end of the text are not
// read.
bool IsSpacingCode(const CodeText& t, WORD at) {
  return at + kSpacingCodeBytes <= t.End() && t.b[at] == kFieldCode && t.b[at + 1] == 'S';
}

// The value is stored low byte first, as SpacingAt reads it back: 300 is 0x012C and gives the
// bytes 2C 01. The buffer must have room for kSpacingCodeBytes.
WORD MakeSpacingCode(bool open, short value, BYTE* out) {
  out[0] = kFieldCode;
  out[1] = 'S';
  out[2] = BYTE(open ? '+' : '-');
  out[3] = BYTE(WORD(value) & 0xFF);
  out[4] = BYTE(WORD(value) >> 8);
  return kSpacingCodeBytes;
}

// The spacing of the last open run before at; none after a closing code.
struct SpacingInForce {
  bool open = false;
  short value = 0;
};
// Walks from the paragraph's start code by code, so a byte inside another code is not taken for a
// spacing code. Codes do not nest: the last one before the position wins, and one that starts at
// the position itself does not count.
SpacingInForce SpacingAt(const CodeText& t, WORD at) {
  SpacingInForce s;
  for (WORD i = 0; i < at && i < t.End(); i = StepCodeText(t, i))
    if (IsSpacingCode(t, i)) {
      s.open = t.b[i + 2] == '+';
      s.value = s.open ? short(WORD(t.b[i + 3] | (t.b[i + 4] << 8))) : 0;
    }
  return s;
}

bool InsertSpacingCode(CodeEditor& ed, CodeText& t, WORD at, bool open, short value) {
  BYTE code[kSpacingCodeBytes];
  return ed.Insert(t, at, code, MakeSpacingCode(open, value, code));
}

// Deletes the spacing codes of [from, *to) of t.
void DeleteSpacingIn(CodeEditor& ed, CodeText& t, WORD from, WORD* to) {
  // After a deletion the index stays put, because the following text has slid into its place; the
  // end moves back by the same amount to keep naming the same character.
  for (WORD i = from; i < *to && i < t.End();) {
    if (IsSpacingCode(t, i)) {
      ed.Delete(t, i, kSpacingCodeBytes);
      *to = WORD(*to - kSpacingCodeBytes);
      continue;
    }
    i = StepCodeText(t, i);
  }
}

bool DeleteSpacingOver(CodeEditor& ed, RecordHandle sp, WORD from, RecordHandle ep, WORD* to) {
  // The end offset shrinks with the deletions in its own paragraph, so it is handed back from the
  // last paragraph alone.
  return ForEachRangeText(sp, from, ep, *to, [&](CodeText& t, WORD a, WORD b, bool, bool last) {
    DeleteSpacingIn(ed, t, a, &b);
    if (last) *to = b;
    return true;
  });
}

}  // namespace

bool DeleteSpacingCodes(FormatEdit& edit, RecordHandle sp, WORD from, RecordHandle ep, WORD* to) {
  CodeEditor ed{edit};
  return DeleteSpacingOver(ed, sp, from, ep, to);
}

// Works from the end of the range to its start, so that an insertion does not shift an offset
// still to be used, except where both ends share a paragraph and the end is corrected by hand.
bool SetSpacingOnRange(FormatEdit& edit, short value) {
  CodeEditor ed{edit};
  FormatRange& r = edit.range;
  CodeText end;
  if (!LoadCodeText(r.endParagraph, &end)) return false;
  WORD e = std::min(r.end, end.End());
  // The text after the range keeps the spacing it had.
  SpacingInForce after = SpacingAt(end, e);
  bool restored = false;
  if (after.open && CharacterAfter(end, e)) {
    if (!InsertSpacingCode(ed, end, e, true, after.value)) return false;
    restored = true;
  }
  if (edit.caretForm) {
    bool follows = CharacterAfter(end, e);
    if (!InsertSpacingCode(ed, end, e, true, value)) return false;
    // The caret goes between the two codes: with e at 10 and codes of 5 bytes, the opening code
    // takes 10 to 14 and the closing one starts at 15, where the caret is put.
    if (!restored && follows && !InsertSpacingCode(ed, end, WORD(e + kSpacingCodeBytes), false, value)) return false;
    r.start = r.end = WORD(e + kSpacingCodeBytes);
    if (edit.track) edit.tracked = r.start;
    CodeScan.ScanSpacing = value;
    return true;
  }
  if (!restored && e < end.End() && !InsertSpacingCode(ed, end, e, false, value)) return false;
  CodeText start;
  if (r.startParagraph == r.endParagraph) {
    // Taken after the insertions at the end, so that both views of the one paragraph agree.
    start = end;
  } else if (!LoadCodeText(r.startParagraph, &start)) {
    return false;
  }
  WORD s = std::min(r.start, start.End());
  if (!InsertSpacingCode(ed, start, s, true, value)) return false;
  s = WORD(s + kSpacingCodeBytes);
  if (r.startParagraph == r.endParagraph) e = WORD(e + kSpacingCodeBytes);
  // The range now begins past the new opening code and stops before the code at its end, so those
  // two survive and the older ones between them go.
  DeleteSpacingOver(ed, r.startParagraph, s, r.endParagraph, &e);
  // Every paragraph starts with the style's spacing.
  for (RecordHandle q = NextParagraph(r.startParagraph); q != kNoRecord && r.startParagraph != r.endParagraph;
       q = NextParagraph(q)) {
    CodeText t;
    if (!LoadCodeText(q, &t)) break;
    // Must follow the deletion above, which would otherwise remove these codes as well.
    if (!InsertSpacingCode(ed, t, 0, true, value)) return false;
    if (q == r.endParagraph) {
      e = WORD(e + kSpacingCodeBytes);
      break;
    }
  }
  r.start = s;
  r.end = e;
  CodeScan.ScanSpacing = value;
  return true;
}

bool RemoveSpacingCodes(FormatEdit& edit) {
  CodeEditor ed{edit};
  FormatRange& r = edit.range;
  CodeText start;
  if (!LoadCodeText(r.startParagraph, &start)) return false;
  WORD s = std::min(r.start, start.End());
  // A run on before the start is closed there.
  SpacingInForce before = SpacingAt(start, s);
  WORD stopBefore = CaretStopBefore(start, s);
  // The run is closed at the start just when it was already open at the caret stop before it. A
  // run opened after that stop covers no earlier text, so it needs no closing code.
  bool close = before.open && stopBefore != kNoOffset && SpacingAt(start, stopBefore).open;
  CodeText end;
  if (r.endParagraph == r.startParagraph) {
    end = start;
  } else if (!LoadCodeText(r.endParagraph, &end)) {
    return false;
  }
  // Moved on to a caret stop so that codes lying between the selection's end and the next stop are
  // deleted too.
  WORD g = CaretStopFrom(end, std::min(r.end, end.End()));
  SpacingInForce after = SpacingAt(end, g);
  if (after.open && g < end.End() && !InsertSpacingCode(ed, end, g, true, after.value)) return false;
  if (r.endParagraph == r.startParagraph) start = end;
  if (close) {
    if (!InsertSpacingCode(ed, start, s, false, before.value)) return false;
    s = WORD(s + kSpacingCodeBytes);
    // In a single paragraph the closing code pushes the end along as well: s 4 and g 12 become 9
    // and 17 with codes of 5 bytes.
    if (r.endParagraph == r.startParagraph) g = WORD(g + kSpacingCodeBytes);
  }
  r.start = s;
  if (edit.caretForm) {
    r.end = s;
    if (edit.track) edit.tracked = s;
  } else {
    DeleteSpacingOver(ed, r.startParagraph, s, r.endParagraph, &g);
    r.end = std::max(s, std::min(r.end, g));
  }
  CodeScan.ScanSpacing = 0;
  return true;
}

// A value of zero asks for removal; any other value is set over the range.
void LineSpacingOperation(FormatEdit& edit, const void* request) {
  short value = *static_cast<const short*>(request);
  if (value) {
    SetSpacingOnRange(edit, value);
    return;
  }
  if (!edit.caretForm) {
    // The codes between the last character and the selection go too.
    CodeText t;
    if (LoadCodeText(edit.range.startParagraph, &t))
      edit.range.start = CharacterEndBefore(t, std::min(edit.range.start, t.End()));
  }
  RemoveSpacingCodes(edit);
}

int ApplyLineSpacing(short value) { return RunFormatOperation(&LineSpacingOperation, &value); }
