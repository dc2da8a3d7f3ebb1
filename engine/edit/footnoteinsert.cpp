// A footnote put in at the caret, and the style its text takes.
#include "engine/footnoteinsert.h"

#include <algorithm>
#include <cstring>

#include "engine/changes.h"
#include "engine/charfont.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/errors.h"
#include "engine/footnotes.h"
#include "engine/linefmt.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/strings.h"

namespace {

// Puts a footnote into the main text in place of the selection: an entry in the footnote list,
// with a paragraph of its own, and a code at the caret that carries the entry's handle.
// GetFootnoteStyle finds or makes a style by name, and InsertFootnoteAtCaret hands the style it is
// given to MakeFootnoteEntry for the new paragraph. The entry joins the list before its code goes
// into the text, and is taken out again when the code cannot be inserted.
bool Precedes(TextPosition a, TextPosition b) {
  return a.paragraph == b.paragraph ? a.offset < b.offset : ParagraphPrecedes(a.paragraph, b.paragraph);
}

// No current stream counts as the main text.
bool InMainTextStream() {
  return !DocumentText.CurrentStream || DocumentText.CurrentStream == &DocumentText.MainTextHead;
}

}  // namespace

// Without memory for a copy the default style itself is returned and made stays false, so the
// caller must not take the result for a style of that name.
HLOCAL GetFootnoteStyle(const char* name, bool* made) {
  if (made) *made = false;
  if (HLOCAL found = FindStyle(name)) return found;
  HLOCAL base = DefaultStyle();
  HLOCAL copy = base ? NearAlloc(sizeof(StyleRecord)) : 0;
  if (!copy) return base;
  StyleRecord& s = *Rec<StyleRecord>(copy);
  s = *Rec<StyleRecord>(base);
  // The whole record was copied, its link to the next style included; the copy must not carry that
  // link.
  s.next = 0;
  lstrcpyn(s.name, name, sizeof s.name);
  s.functionKey = 0;
  s.flags = BYTE(s.flags & ~(kStyleFromSheet | kStyleDiffersFromSheet));
  std::memset(s.notationText, 0, sizeof s.notationText);
  s.notationText[0] = kNotationNumber;
  s.notationSpacing = 1;  // the number in the room the first line's indent gives
  s.notationOptions = kRunSuperscript;
  s.indentFirst = 720;
  s.alignment = BYTE(s.alignment & ~kStyleNoIndentFirst);
  if (made) *made = true;
  return AddStyle(copy);
}

// A paragraph passed in keeps its style; the style given goes only to one made here. On failure
// the entry is freed and 0 returned.
HLOCAL MakeFootnoteEntry(RecordHandle text, HLOCAL style) {
  HLOCAL entry = NearAlloc(sizeof(FootnoteEntry));
  if (!entry) {
    ReportOutOfMemory(sizeof(FootnoteEntry));
    return 0;
  }
  if (text == kNoRecord) {
    text = NewDefaultParagraph();
    if (text == kNoRecord) {
      LocalFree(entry);
      return 0;
    }
    if (style) {
      ParagraphRecord* p = LockParagraph(text);
      p->style = WORD(style);
      UnlockParagraph(text, true);
    }
  }
  Rec<FootnoteEntry>(entry)->text = text;
  Rec<FootnoteEntry>(entry)->next = 0;
  return entry;
}

InsertFootnoteResult InsertFootnoteAtCaret(HLOCAL style) {
  // Tested before the main text check, which would turn a footnote's stream away with the less
  // exact answer.
  if (FootnoteOfStream(DocumentText.CurrentStream)) return kFootnoteInFootnote;
  if (!InMainTextStream() || (FlowRects.CurrentTfpList && FlowRects.CurrentTfpList != &FlowRects.PageTfpList))
    return kFootnoteNotHere;
  if (CountFootnotes() >= kFootnoteLimit) return kFootnoteListFull;
  TextPosition a = Selection.SelectionStart, b = Selection.SelectionEnd;
  if (a.paragraph != kNoRecord && b.paragraph != kNoRecord && (a.paragraph != b.paragraph || a.offset != b.offset)) {
    // A selection may have been made towards the front, and the range is deleted from its earlier
    // end.
    if (Precedes(b, a)) std::swap(a, b);
    if (!DeleteRange(a.paragraph, a.offset, b.paragraph, b.offset)) return kFootnoteNotHere;
    Selection.CaretParagraph = a.paragraph;
    Selection.CaretOffset = a.offset;
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = a;
  }
  // This may change the caret, so its paragraph is read only afterwards.
  if ((Selection.CaretParagraph == kNoRecord || !IsLiveParagraph(Selection.CaretParagraph)) && !EnsureParagraph())
    return kFootnoteNoMemory;
  RecordHandle caret = Selection.CaretParagraph;
  WORD length = ParagraphLength(caret);
  // The code goes in before the paragraph's last byte at the latest: with length 8, offset 9
  // becomes 7.
  WORD at = std::min<WORD>(Selection.CaretOffset, length ? WORD(length - 1) : WORD(0));
  HLOCAL entry = MakeFootnoteEntry(kNoRecord, style);
  if (!entry) return kFootnoteNoMemory;
  // The list follows the order of the codes in the text: with two codes before the caret the entry
  // becomes the third.
  InsertFootnoteAt(entry, WORD(CountFootnoteCodesBefore(caret, at) + 1));
  // The handle is stored low byte first: 0x1A2C gives 2C, then 1A.
  BYTE code[5] = {kFieldCode, 'F', 0, BYTE(WORD(entry) & 0xFF), BYTE(WORD(entry) >> 8)};
  if (!InsertText(caret, at, code, sizeof code, kKindFootnote, true, true, true)) {
    RemoveFootnote(entry);
    return kFootnoteCodeFailed;
  }
  if (ParagraphRecord* p = LockParagraph(caret)) {
    // Scans for codes may pass over a paragraph without this flag, as the one for link marks does.
    p->flags |= kParaSpecialCodes;
    UnlockParagraph(caret, true);
  }
  DocumentText.DocumentModified = 1;
  WORD after = WORD(at + sizeof code);
  Selection.CaretParagraph = caret;
  Selection.CaretOffset = after;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {caret, after};
  // A pending edit keeps a caret of its own, which has to follow before EndEdit is called.
  if (Edit.EditPending) {
    Edit.EditCaretParagraph = caret;
    Edit.EditCaretOffset = after;
  }
  EndEdit(1);
  return kFootnoteInserted;
}
