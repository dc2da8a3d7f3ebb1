// Changes to a style as the style dialogs hand them over: the style being
// changed and the blocks written into it, the notation text decoded, a
// style copied under a new name or over another, and the list of the
// styles whose users wait to be laid out again.
#include "engine/stylechanges.h"

#include <cstring>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/errors.h"
#include "engine/notationtransfer.h"
#include "engine/pools.h"
#include "platform/strings.h"

StyleChangeState StyleChange;

void ResetStyleChange() { StyleChange = StyleChangeState{}; }

namespace {

constexpr BYTE kBulletMarker = kNotationBulletMarker;
constexpr char kNumberMarker = kNotationNumberMarker;
// Past every code's number: a longer run of digits saturates here.
constexpr unsigned kNotationNumberCap = 99999;

// Compares handles without opening the one asked about, so a handle to a style that is gone can be
// tested.
bool Listed(HLOCAL style) {
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next)
    if (s == style) return true;
  return false;
}

StyleRecord* Current() { return StyleChange.CurrentStyle ? Rec<StyleRecord>(StyleChange.CurrentStyle) : nullptr; }

// The code byte of a marker and its number; 0 when the number names none.
BYTE NotationCode(char marker, unsigned n) {
  // Bullets 1 to 10 give the bytes 16 to 25. Numbers 1 to 5 give 26 to 30, and 6 to 10 give 21 to
  // 25, the same bytes as the bullets of those numbers.
  if (BYTE(marker) == kBulletMarker) return n >= 1 && n <= 10 ? BYTE(15 + n) : 0;
  if (n >= 1 && n <= 5) return BYTE(25 + n);
  if (n >= 6 && n <= 10) return BYTE(15 + n);
  return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A handle that is not in the list becomes 0, and the setters below then return false and write
// nothing.
void SetCurrentStyle(HLOCAL style) { StyleChange.CurrentStyle = style && Listed(style) ? style : 0; }

// Comes before the setters: it picks the style they write into and marks it for TakeChangedStyles,
// which they do not do themselves. An unknown name leaves the current style as it was.
bool BeginStyleChange(const char* name) {
  HLOCAL style = FindStyle(name);
  if (!style) return false;
  StyleRecord& s = *Rec<StyleRecord>(style);
  StyleChange.CurrentStyle = style;
  s.flags |= kStyleChanged;
  if (s.flags & kStyleFromSheet) s.flags = BYTE((s.flags & ~kStyleFromSheet) | kStyleDiffersFromSheet);
  MarkDocumentModified();
  return true;
}

bool SetStyleBreaks(WORD breaks) {
  StyleRecord* s = Current();
  if (!s) return false;
  s->breaks = breaks;
  return true;
}

bool SetStyleAlignment(const StyleAlignmentBlock& block) {
  StyleRecord* s = Current();
  if (!s) return false;
  // One word carries two fields: 0x0203 gives alignment 3 and paragraph flags 2.
  s->alignment = LOBYTE(block.alignmentWord);
  s->paragraphFlags = HIBYTE(block.alignmentWord);
  s->indentAll = block.indentAll;
  s->indentFirst = block.indentFirst;
  s->indentRest = block.indentRest;
  return true;
}

bool SetStyleUnit(StyleUnitField field, BYTE unit) {
  StyleRecord* s = Current();
  if (!s) return false;
  switch (field) {
    case StyleUnitField::Indent: s->indentUnit = unit; break;
    case StyleUnitField::RuleLength: s->ruleLengthUnit = unit; break;
    case StyleUnitField::CustomSpacing: s->customSpacingUnit = unit; break;
    case StyleUnitField::ParagraphSpacing: s->paragraphSpacingUnit = unit; break;
    case StyleUnitField::Notation: s->spaceUnit = unit; break;
  }
  return true;
}

bool SetStyleLines(const StyleLinesBlock& block) {
  StyleRecord* s = Current();
  if (!s) return false;
  s->ruleFlags = block.flags;
  s->ruleStyleAbove = block.styleAbove;
  s->ruleSpacingAbove = block.spacingAbove;
  s->ruleStyleBelow = block.styleBelow;
  s->ruleSpacingBelow = block.spacingBelow;
  s->ruleLength = block.length;
  s->ruleColor = block.color;
  return true;
}

bool SetStyleFont(const StyleFontBlock& block) {
  StyleRecord* s = Current();
  if (!s) return false;
  // Clearing the whole field leaves no remains of a longer name behind the new one; lstrcpyn cuts
  // a name that does not fit and ends it with a zero.
  std::memset(s->face, 0, sizeof s->face);
  lstrcpyn(s->face, block.face ? block.face : "", sizeof s->face);
  s->size = block.size;
  s->color = block.color;
  s->attributes = block.attributes;
  return true;
}

bool SetStyleSpacing(const StyleSpacingBlock& block) {
  StyleRecord* s = Current();
  if (!s) return false;
  s->spacingFlags = block.flags;
  s->customLineSpacing = block.customSpacing;
  s->spaceAbove = block.spaceAbove;
  s->spaceBelow = block.spaceBelow;
  s->tightness = block.tightness;
  return true;
}

bool SetStyleNotations(const StyleNotationBlock& block) {
  StyleRecord* s = Current();
  if (!s) return false;
  char text[sizeof s->notationText] = {};
  DecodeNotationText(block.text ? block.text : "", text, sizeof text);
  std::memcpy(s->notationText, text, sizeof text);
  s->notationSpacing = block.spacing;
  // SetStyleAlignment writes this field too, so the later of the two calls decides.
  s->indentFirst = block.indentFirst;
  s->notationOptions = block.attributes;
  s->numberingLevel = block.level;
  s->numberingReset = block.reset;
  return true;
}

void DecodeNotationText(const char* text, char* out, int size) {
  if (size <= 0) return;
  int n = 0;
  auto put = [&](char c) {
    // Characters beyond the room are dropped, and the last byte is kept for the closing zero.
    if (n < size - 1) out[n++] = c;
  };
  for (const char* p = text; *p;) {
    bool marker = p[0] == '<' && (BYTE(p[1]) == kBulletMarker || p[1] == kNumberMarker);
    if (!marker) {
      put(*p++);
      continue;
    }
    const char* digits = p + 2;
    const char* end = digits;
    unsigned number = 0;
    for (; IsDigit(*end); ++end) {
      number = number * 10 + unsigned(*end - '0');
      // Capping at each digit keeps a long run from wrapping round to a valid number.
      if (number > kNotationNumberCap) number = kNotationNumberCap;
    }
    // A marker without digits is plain text: its two characters are copied and decoding goes on
    // after them.
    if (end == digits) {
      put(p[0]);
      put(p[1]);
      p = digits;
      continue;
    }
    // The number marker with 3 becomes the single byte 28. A closing '>' is swallowed if present
    // but not required.
    if (BYTE code = NotationCode(p[1], number)) {
      put(char(code));
      p = *end == '>' ? end + 1 : end;
      continue;
    }
    // A number that names no code, such as 11, is copied as written; a '>' after it follows in the
    // next round as ordinary text.
    for (; p < end; ++p) put(*p);
  }
  out[n] = 0;
}

HLOCAL CopyStyleAs(const char* name, HLOCAL source) {
  if (!source) return 0;
  HLOCAL h = NearAlloc(sizeof(StyleRecord));
  if (!h) {
    ReportOutOfMemory(sizeof(StyleRecord));
    return 0;
  }
  StyleRecord& s = *Rec<StyleRecord>(h);
  std::memcpy(&s, Rec<StyleRecord>(source), sizeof s);
  // The copied link would tie the new record into the source's place in the list; AddStyle does
  // the linking.
  s.next = 0;
  std::memset(s.name, 0, sizeof s.name);
  lstrcpyn(s.name, name, sizeof s.name);
  // No key: the list gives the first free one.
  s.functionKey = 0;
  s.flags &= BYTE(~(kStyleFromSheet | kStyleDiffersFromSheet));
  HLOCAL added = AddStyle(h);
  StyleChange.CurrentStyle = added;
  return added;
}

// Takes over the source's look, while name, function key and list link stay the target's, so the
// list keeps its order and the style is still found by its name.
void OverwriteStyle(HLOCAL target, HLOCAL source) {
  if (!source || !target || source == target) return;
  StyleRecord& t = *Rec<StyleRecord>(target);
  StyleRecord kept;
  std::memcpy(&kept, &t, sizeof kept);
  std::memcpy(&t, Rec<StyleRecord>(source), sizeof t);
  std::memcpy(t.name, kept.name, sizeof t.name);
  t.functionKey = kept.functionKey;
  t.next = kept.next;
  // Its paragraphs now look like the source's: they are laid out again
  // even when the dialog hands over no block after the copy.
  t.flags = BYTE((kept.flags & ~kStyleFromSheet) | kStyleChanged);
  StyleChange.CurrentStyle = target;
}

WORD CountChangedStyles() {
  WORD n = 0;
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next)
    if (Rec<StyleRecord>(s)->flags & kStyleChanged) ++n;
  return n;
}

// Returns a zero-ended list of handles in a block that the caller must free, or 0 when no style
// has changed. Taking a style clears its mark, so a second call does not return it again.
HLOCAL TakeChangedStyles() {
  WORD n = CountChangedStyles();
  if (!n) return 0;
  HLOCAL block = NearAlloc(WORD((n + 1) * sizeof(HLOCAL)));
  // The marks are still set here, so a failed allocation loses nothing and a later call can
  // collect the same styles.
  if (!block) return 0;
  HLOCAL* list = Rec<HLOCAL>(block);
  WORD at = 0;
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next) {
    StyleRecord& r = *Rec<StyleRecord>(s);
    if (!(r.flags & kStyleChanged)) continue;
    r.flags &= BYTE(~kStyleChanged);
    list[at++] = s;
  }
  list[at] = 0;
  return block;
}
