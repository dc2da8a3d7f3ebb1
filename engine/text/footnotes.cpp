// Footnotes put into the main text: the list kept in the order of the
// codes, the footnote style, the numbers the references show.
#include "engine/footnotes.h"

#include <algorithm>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"

namespace {

bool IsFootnoteCodeAt(const BYTE* t, WORD a, WORD length) {
  return t[a] == kFieldCode && a + 1 < length && t[a + 1] == 'F';
}

}  // namespace

// Walks the main text from its head up to paragraph and counts the footnote codes there, so a code
// standing exactly at offset is not counted. If paragraph is not in the main text, the count
// covers all the paragraphs reached.
WORD CountFootnoteCodesBefore(RecordHandle paragraph, WORD offset) {
  WORD count = 0;
  for (RecordHandle q = DocumentText.MainTextHead; q != kNoRecord;) {
    ParagraphRecord* p = LockParagraph(q);
    if (!p) break;
    RecordHandle next = p->next;
    // Paragraphs without this flag are passed over without locking their text, so the flag must be
    // set wherever a footnote code is.
    if (p->flags & kParaSpecialCodes) {
      if (BYTE* t = LockTextBlock(p)) {
        WORD end = q == paragraph ? std::min(offset, p->length) : p->length;
        for (WORD a = 0; a < end && t[a];) {
          if (IsFootnoteCodeAt(t, a, p->length)) ++count;
          WORD step = StepOverCode(t, a, p->length);
          // A step that does not advance ends the scan of this paragraph, which would otherwise
          // loop forever.
          if (step <= a) break;
          a = step;
        }
        UnlockTextBlock(p);
      }
    }
    UnlockParagraph(q, false);
    if (q == paragraph) break;
    q = next;
  }
  return count;
}

// n counts from 1: with A and B in the list, n = 2 puts entry between them, 0 or 1 puts it first,
// and a number past the end appends it.
void InsertFootnoteAt(HLOCAL entry, WORD n) {
  HLOCAL* link = &Document.FootnoteList;
  for (WORD i = 1; i < n && *link; ++i) link = &Rec<FootnoteEntry>(*link)->next;
  Rec<FootnoteEntry>(entry)->next = *link;
  *link = entry;
  RecordHandle text = Rec<FootnoteEntry>(entry)->text;
  if (LayoutViewShown() && ViewHooks.recordLayoutChange && text != kNoRecord)
    ViewHooks.recordLayoutChange(text, 0, ParagraphLength(text), kKindFootnote);
}

WORD CountFootnotes() {
  WORD n = 0;
  // The bound stops the WORD count from wrapping to 0.
  for (HLOCAL f = Document.FootnoteList; f && n < 0xFFFF; f = Rec<FootnoteEntry>(f)->next) ++n;
  return n;
}

RecordHandle GetFootnoteLastParagraph(WORD n) {
  RecordHandle* stream = FootnoteStream(n);
  if (!stream || *stream == kNoRecord) return kNoRecord;
  RecordHandle last = *stream;
  for (RecordHandle p = NextParagraph(last); p != kNoRecord; p = NextParagraph(p)) last = p;
  return last;
}

WORD GetEditedFootnoteNumber() { return FootnoteOfStream(DocumentText.CurrentStream); }

// A start number outside 1 to kFootnoteStartLimit counts as 1; the stored value is left alone.
WORD FootnoteStartInForce() {
  WORD start = Document.FootnoteStartNumber;
  return start >= 1 && start <= kFootnoteStartLimit ? start : WORD(1);
}

// With start 3, footnote 5 shows 5 - 1 + 3 = 7; when numbers restart on each page and 4 footnotes
// came before, it shows 3. The result is at least 1.
DWORD FootnoteReferenceNumber(WORD n, DWORD footnotesBefore) {
  long shown = long(n) - 1 + long(FootnoteStartInForce());
  if (Document.FootnoteOptions & kFootnotesRestartEachPage) shown -= long(footnotesBefore);
  return DWORD(std::max(shown, 1L));
}

// Returns which options differ from the stored ones, so the comparisons must come before the
// assignments. A new start number is reported under the restart bit, and a new separator length or
// indent under the custom separator bit.
WORD SetFootnoteOptions(WORD options, WORD start, WORD length, WORD indent) {
  options &= kFootnotesAtEnd | kFootnotesRestartEachPage | kFootnoteCustomSeparator;
  WORD changed = WORD(options ^ Document.FootnoteOptions);
  if (start != Document.FootnoteStartNumber) changed |= kFootnotesRestartEachPage;
  if (length != Document.FootnoteSeparatorLength || indent != Document.FootnoteSeparatorIndent)
    changed |= kFootnoteCustomSeparator;
  Document.FootnoteOptions = options;
  Document.FootnoteStartNumber = start;
  Document.FootnoteSeparatorLength = length;
  Document.FootnoteSeparatorIndent = indent;
  return changed;
}
