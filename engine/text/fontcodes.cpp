// Font-change codes over a range: the font choice put on the text, the
// codes inside merged with it or deleted, and the font the text outside
// had kept on either side.
#include "engine/fontcodes.h"

#include <cstring>

#include "engine/codetext.h"
#include "platform/strings.h"

namespace {

bool IsFontCode(const CodeText& t, WORD at) {
  return at + 1 < t.End() && t.b[at] == kBracketOpen && t.b[at + 1] == 'f';
}

WORD FontCodeLength(const CodeText& t, WORD at) { return BracketCodeLength(t.b.data(), at, t.Length()); }

// The font the code at at gives; false for the empty code (the style's).
bool ReadFontCode(const CodeText& t, WORD at, FontValues* font) {
  CodeScanState saved = CodeScan;
  WORD mask = 0;
  ApplyFontCode(t.b.data(), at, t.Length(), &mask, true);
  *font = CurrentFontChoice();
  CodeScan = saved;
  return mask & kMaskFont;
}

// The font of the last font-change code before at; false when none is
// in force there (none, or an empty code last).
bool FontAt(const CodeText& t, WORD at, FontValues* font) {
  bool inForce = false;
  for (WORD i = 0; i < at && i < t.End(); i = StepCodeText(t, i))
    if (IsFontCode(t, i)) inForce = ReadFontCode(t, i, font);
  return inForce;
}

void Fill(FontValues* font, const FontValues& from) {
  if (font->size < 0) font->size = from.size;
  if (!font->face[0] && from.face[0]) {
    std::memcpy(font->face, from.face, sizeof font->face);
    font->family = from.family;
  }
  if (font->color < 0) font->color = from.color;
}

bool Complete(const FontValues& font) { return font.size >= 0 && font.face[0] && font.color >= 0; }

// The code of font (null: the empty code) inserted at at; its length, 0
// when the insertion failed.
WORD InsertFont(CodeEditor& ed, CodeText& t, WORD at, const FontValues* font) {
  CodeScanState saved = CodeScan;
  if (font) SetFontChoice(*font);
  BYTE code[kFontCodeMax];
  WORD n = BuildFontCode(font != nullptr, code);
  CodeScan = saved;
  return ed.Insert(t, at, code, n) ? n : 0;
}

// The code at at replaced by choice with the code's values in its unset
// parts; the change of length.
int MergeAt(CodeEditor& ed, CodeText& t, WORD at, const FontValues& choice) {
  FontValues own;
  if (!ReadFontCode(t, at, &own)) own = FontValues{};
  FontValues merged = choice;
  Fill(&merged, own);
  WORD old = FontCodeLength(t, at);
  ed.Delete(t, at, old);
  WORD made = InsertFont(ed, t, at, &merged);
  return int(made) - int(old);
}

// Each font code from (sp, from) to (ep, *to): merged with choice, or
// deleted when choice is null.
bool ForEachFontCode(CodeEditor& ed, RecordHandle sp, WORD from, RecordHandle ep, WORD* to,
                     const FontValues* choice) {
  return ForEachRangeText(sp, from, ep, *to, [&](CodeText& t, WORD a, WORD b, bool, bool last) {
    for (WORD i = a; i < b && i < t.End() && !ed.failed;) {
      if (!IsFontCode(t, i)) {
        i = StepCodeText(t, i);
        continue;
      }
      if (choice) {
        int change = MergeAt(ed, t, i, *choice);
        b = WORD(b + change);
        i = StepCodeText(t, i);
      } else {
        WORD n = FontCodeLength(t, i);
        ed.Delete(t, i, n);
        b = WORD(b - n);
      }
    }
    if (last) *to = b;
    return !ed.failed;
  });
}

// Just after the paragraph's inline ruler code when it comes before at.
WORD AfterRulerCode(const CodeText& t, WORD at) {
  for (WORD i = 0; i < at && i < t.End(); i = StepCodeText(t, i))
    if (t.b[i] == kDataCode && i + 1 < t.End() && t.b[i + 1] == 'R') {
      WORD next = StepCodeText(t, i);
      return next <= at ? next : 0;
    }
  return 0;
}

}  // namespace

FontValues CurrentFontChoice() {
  FontValues f;
  f.size = CodeScan.ScanFontSize;
  f.family = CodeScan.ScanFontFamily;
  lstrcpyn(f.face, CodeScan.ScanFontFace, sizeof f.face);
  f.color = CodeScan.ScanFontColor;
  return f;
}

void SetFontChoice(const FontValues& font) {
  CodeScan.ScanFontSize = font.size;
  CodeScan.ScanFontFamily = font.family;
  lstrcpyn(CodeScan.ScanFontFace, font.face, sizeof CodeScan.ScanFontFace);
  CodeScan.ScanFontColor = font.color;
}

bool FontInForceAt(RecordHandle p, WORD at, FontValues* font) {
  CodeText t;
  return LoadCodeText(p, &t) && FontAt(t, at, font);
}

void MergeFontValues(const FontValues& font) {
  FontValues choice = CurrentFontChoice();
  Fill(&choice, font);
  SetFontChoice(choice);
}

bool ApplyFontToRange(FormatEdit& edit) {
  CodeEditor ed{edit};
  FormatRange& r = edit.range;
  FontValues choice = CurrentFontChoice();
  CodeText end;
  if (!LoadCodeText(r.endParagraph, &end)) return false;
  WORD e = std::min(r.end, end.End());
  // The text after the range keeps the font it had; the choice takes
  // that font's parts where it leaves them unset.
  FontValues after;
  bool restored = false;
  if (FontAt(end, e, &after) && CharacterAfter(end, e)) {
    if (!InsertFont(ed, end, e, &after)) return false;
    restored = true;
    Fill(&choice, after);
  }
  SetFontChoice(choice);
  if (edit.caretForm) {
    WORD n = InsertFont(ed, end, e, &choice);
    if (!n) return false;
    if (!restored && CharacterAfter(end, WORD(e + n)) && !InsertFont(ed, end, WORD(e + n), nullptr)) return false;
    r.start = r.end = WORD(e + n);
    if (edit.track) edit.tracked = r.start;
    return true;
  }
  if (!restored && CharacterAfter(end, e) && !InsertFont(ed, end, e, nullptr)) return false;
  const bool oneParagraph = r.startParagraph == r.endParagraph;
  CodeText start;
  if (oneParagraph) {
    start = end;
  } else if (!LoadCodeText(r.startParagraph, &start)) {
    return false;
  }
  WORD s = std::min(r.start, start.End());
  // The codes between the last character and the start are the range's.
  WORD at = CharacterEndBefore(start, s);
  if (at == 0) at = AfterRulerCode(start, s);
  WORD n = InsertFont(ed, start, at, &choice);
  if (!n) return false;
  WORD from = WORD(at + n);
  if (oneParagraph) e = WORD(e + n);
  if (!ForEachFontCode(ed, r.startParagraph, from, r.endParagraph, &e, Complete(choice) ? nullptr : &choice))
    return false;
  for (RecordHandle q = oneParagraph ? kNoRecord : NextParagraph(r.startParagraph); q != kNoRecord;
       q = NextParagraph(q)) {
    CodeText t;
    if (!LoadCodeText(q, &t)) break;
    WORD m = InsertFont(ed, t, CaretStopFrom(t, 0), &choice);
    if (!m) return false;
    if (q == r.endParagraph) {
      e = WORD(e + m);
      break;
    }
  }
  r.start = from;
  r.end = e;
  return true;
}

bool RemoveFontCodes(FormatEdit& edit) {
  CodeEditor ed{edit};
  FormatRange& r = edit.range;
  FontValues font;
  if (edit.caretForm) {
    CodeText t;
    if (!LoadCodeText(r.startParagraph, &t)) return false;
    WORD at = std::min(r.start, t.End());
    if (!FontAt(t, at, &font)) return true;
    WORD n = InsertFont(ed, t, at, nullptr);
    if (!n) return false;
    if (CharacterAfter(t, WORD(at + n)) && !InsertFont(ed, t, WORD(at + n), &font)) return false;
    r.start = r.end = WORD(at + n);
    if (edit.track) edit.tracked = r.start;
    return true;
  }
  const bool oneParagraph = r.startParagraph == r.endParagraph;
  CodeText end;
  if (!LoadCodeText(r.endParagraph, &end)) return false;
  WORD g = CaretStopFrom(end, std::min(r.end, end.End()));
  if (FontAt(end, g, &font) && CharacterAfter(end, g) && !InsertFont(ed, end, g, &font)) return false;
  CodeText start;
  if (oneParagraph) {
    start = end;
  } else if (!LoadCodeText(r.startParagraph, &start)) {
    return false;
  }
  WORD l = CharacterEndBefore(start, std::min(r.start, start.End()));
  if (FontAt(start, l, &font)) {
    WORD n = InsertFont(ed, start, l, nullptr);
    if (!n) return false;
    l = WORD(l + n);
    if (oneParagraph) g = WORD(g + n);
  }
  if (!ForEachFontCode(ed, r.startParagraph, l, r.endParagraph, &g, nullptr)) return false;
  r.start = l;
  r.end = g;
  return true;
}

bool DeleteFontCodes(FormatEdit& edit, RecordHandle sp, WORD from, RecordHandle ep, WORD* to) {
  CodeEditor ed{edit};
  return ForEachFontCode(ed, sp, from, ep, to, nullptr);
}

int MergeFontCodeAt(FormatEdit& edit, RecordHandle p, WORD at) {
  CodeEditor ed{edit};
  CodeText t;
  if (!LoadCodeText(p, &t) || !IsFontCode(t, at)) return 0;
  return MergeAt(ed, t, at, CurrentFontChoice());
}

bool MergeFontCodesInRange(FormatEdit& edit, RecordHandle sp, WORD from, RecordHandle ep, WORD* to) {
  CodeEditor ed{edit};
  FontValues choice = CurrentFontChoice();
  return ForEachFontCode(ed, sp, from, ep, to, &choice);
}

void FontChangeOperation(FormatEdit& edit, const void* request) {
  int how = *static_cast<const int*>(request);
  if (how == 2) {
    RemoveFontCodes(edit);
    return;
  }
  if (how != 1) return;
  if (!edit.caretForm) {
    // The codes that follow the selection's end are the range's.
    CodeText t;
    if (LoadCodeText(edit.range.endParagraph, &t))
      edit.range.end = CaretStopFrom(t, std::min(edit.range.end, t.End()));
  }
  ApplyFontToRange(edit);
}

int ApplyFontChange(int how) { return RunFormatOperation(&FontChangeOperation, &how); }
