// Finding the page break Remove Page Break takes out in the draft view.
#include "view/draftpagebreak.h"

#include <algorithm>
#include <utility>

#include "engine/codes.h"
#include "engine/pagebreak.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "view/draft.h"

namespace {

// From (first, from) to (last, to) in text order; to is an end offset.
struct TextSpan {
  RecordHandle first;
  WORD from;
  RecordHandle last;
  WORD to;
};

// The first break code of a paragraph between two offsets, stepping over
// the other codes whole (a code's bytes are never read as text).
WORD BreakInParagraph(RecordHandle h, WORD from, WORD to) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return kNoOffset;
  WORD found = kNoOffset;
  if (const BYTE* t = LockTextBlock(p)) {
    WORD end = std::min<WORD>(to, p->length);
    for (WORD s = from; s < end && t[s] != 0;) {
      if (t[s] == kFieldCode && s + 1 < p->length && t[s + 1] == kPageBreakLetter) {
        found = s;
        break;
      }
      WORD next = StepOverCode(t, s, p->length);
      if (next <= s) break;
      s = next;
    }
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return found;
}

bool BreakInSpan(const TextSpan& span, RecordHandle* paragraph, WORD* offset) {
  for (RecordHandle h = span.first; h != kNoRecord; h = NextParagraph(h)) {
    WORD from = h == span.first ? span.from : 0;
    WORD to = h == span.last ? span.to : 0xFFFF;
    WORD at = BreakInParagraph(h, from, to);
    if (at != kNoOffset) {
      *paragraph = h;
      *offset = at;
      return true;
    }
    if (h == span.last) break;
  }
  return false;
}

// Within the caret paragraph, from the caret stop before the caret (its
// start when none) to the one after it (its end when none).
TextSpan AroundCaret() {
  RecordHandle h = Selection.CaretParagraph;
  WORD at = Selection.CaretOffset;
  TextSpan span{h, 0, h, 0xFFFF};
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return span;
  if (const BYTE* t = LockTextBlock(p)) {
    WORD before = PrevCaretStop(t, p, h, at, 0);
    WORD after = NextCaretStop(t, p, at);
    span.from = before == kNoOffset ? 0 : before;
    span.to = after == kNoOffset ? p->length : after;
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return span;
}

// The text the rows show: from the first row to the end of the last valid
// row that is not a blank separator.
bool ShownSpan(TextSpan* span) {
  const DraftLineRow* rows = DraftRows();
  if (!(rows[0].flags & kRowValid) || rows[0].paragraph == kNoRecord) return false;
  span->first = rows[0].paragraph;
  span->from = rows[0].offset;
  span->last = span->first;
  span->to = span->from;
  for (int i = 0; i < Draft.RowCount; ++i) {
    const DraftLineRow& r = rows[i];
    if (!(r.flags & kRowValid)) break;
    if (r.flags & kRowSeparator) continue;
    span->last = r.paragraph;
    span->to = WORD(r.offset + r.length);
  }
  return true;
}

}  // namespace

bool FindDraftPageBreak(RecordHandle* paragraph, WORD* offset) {
  if (!DraftTableReady() || Selection.CaretParagraph == kNoRecord) return false;
  const DraftLineRow* rows = DraftRows();
  if (!rows || !(rows[0].flags & kRowValid)) return false;
  TextPosition a = Selection.SelectionStart, b = Selection.SelectionEnd;
  bool selected = a.paragraph != kNoRecord && b.paragraph != kNoRecord &&
                  (a.paragraph != b.paragraph || a.offset != b.offset);
  if (selected && (a.paragraph == b.paragraph ? a.offset > b.offset : ParagraphPrecedes(b.paragraph, a.paragraph)))
    std::swap(a, b);
  TextSpan first = selected ? TextSpan{a.paragraph, a.offset, b.paragraph, b.offset} : AroundCaret();
  if (BreakInSpan(first, paragraph, offset)) return true;
  TextSpan shown{};
  return ShownSpan(&shown) && BreakInSpan(shown, paragraph, offset);
}
