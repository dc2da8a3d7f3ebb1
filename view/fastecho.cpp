// The fast echo of typed characters: the caret's line formatted once in
// its own record and painted at once, without placing the lines after it;
// the reflow of the page follows when typing pauses or a command comes.
#include "view/fastecho.h"

#include "engine/charfont.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/typing.h"
#include "platform/user.h"
#include "view/caret.h"
#include "view/pagepaint.h"
#include "view/viewstate.h"

namespace {

constexpr BYTE kSegmentAlignMask = 0xE0;

LineRecord CopyOfLine(RecordHandle h) {
  LineRecord copy = *LockLine(h);
  UnlockLine(h, false);
  return copy;
}

// Right-aligned and centred segments move the text before the caret.
bool SegmentsLeftOrJustified(const LineRecord& line) {
  for (const TabSegment* s = &line.firstSegment; s; s = s->next ? Rec<TabSegment>(s->next) : nullptr) {
    BYTE align = BYTE(s->bits & kSegmentAlignMask);
    if (align == kSegmentRight || align == kSegmentCenter) return false;
  }
  return true;
}

// Keys typed into a line's first word (or a blank typed there) may let a
// word move back to the line before: that is the reflow's. The first line
// of a paragraph has no line before it to take text.
bool LineBeforeKeeps(const LineRecord& line, RecordHandle paragraph, WORD typedAt, WORD caret) {
  if (line.flagsA & kLineFirstOfParagraph) return true;
  ParagraphRecord* p = LockParagraph(paragraph);
  const BYTE* t = p ? LockTextBlock(p) : nullptr;
  bool blankBefore = false, blankTyped = false;
  if (t) {
    for (WORD i = line.start; i < typedAt && i < p->length; ++i) blankBefore |= t[i] == ' ';
    for (WORD i = typedAt; i < caret && i < p->length; ++i) blankTyped |= t[i] == ' ' || t[i] == '-';
    UnlockTextBlock(p);
  }
  if (p) UnlockParagraph(paragraph, false);
  return blankBefore && !blankTyped;
}

}  // namespace

bool FastEcho(WORD firstCharacter, int count) {
  if (!View.LayoutWindow || firstCharacter < 32 || count <= 0 || Typing.OvertypeMode) return false;
  if (DocumentText.CurrentStream != &DocumentText.MainTextHead || FlowRects.CurrentTfpList != &FlowRects.PageTfpList)
    return false;
  RecordHandle paragraph = Selection.CaretParagraph;
  if (paragraph == kNoRecord || Selection.CaretOffset < count) return false;
  // The line the keys went into, found by where they began.
  WORD typedAt = WORD(Selection.CaretOffset - count);
  RecordHandle h = PlacedLineOfPosition(paragraph, typedAt);
  HLOCAL rect = h == kNoRecord ? 0 : RectOfLine(h);
  if (!rect) return false;
  const LineRecord old = CopyOfLine(h);
  if ((old.flagsD & kLineAnchor) || !LineBeforeKeeps(old, paragraph, typedAt, Selection.CaretOffset)) return false;
  // The line before it, whose end state the line starts from.
  RecordHandle previous = old.previous;
  if (previous == kNoRecord && Shown.ShownPage > 1) {
    previous = Pagination.CurrentPageStart.mainLine;
    if (previous == kNoRecord || CopyOfLine(previous).paragraph == kNoRecord) return false;
  }
  if (previous != kNoRecord && (CopyOfLine(previous).endState.attributes & kRunItalic)) return false;
  // The line as the keys made it: only its length may change; a word that
  // wraps, a height that changes or a line that stops ending its
  // paragraph is the reflow's.
  LineRecord line{};
  UseColumnOfRect(rect);
  if (!FormatNextLine(previous, &line, old.frameWidth)) return false;
  bool fits = line.paragraph == old.paragraph && line.start == old.start && line.length == old.length + count &&
              line.height == old.height && line.descent == old.descent &&
              (line.flagsA & (kLineLastOfParagraph | kLineFirstOfParagraph)) ==
                  (old.flagsA & (kLineLastOfParagraph | kLineFirstOfParagraph)) &&
              line.flagsC == old.flagsC && !(line.endState.attributes & kRunItalic) && SegmentsLeftOrJustified(line);
  if (!fits) {
    FreeExtraSegments(&line);
    return false;
  }
  // The new line in the old record, where it stands in the chain.
  LineRecord* l = LockLine(h);
  FreeExtraSegments(l);
  line.next = old.next;
  line.previous = old.previous;
  line.top = old.top;
  line.frameWidth = old.frameWidth;
  line.footnoteNumber = old.footnoteNumber;
  line.flagsA = BYTE((line.flagsA & ~(kLineFirstOfRect | kLineLastOfRect | kLineSelected)) |
                     (old.flagsA & (kLineFirstOfRect | kLineLastOfRect | kLineSelected)));
  line.flagsB = BYTE((line.flagsB & ~(kLineSpaceBeforeCounted | kLineSpaceAfterCounted)) |
                     (old.flagsB & (kLineSpaceBeforeCounted | kLineSpaceAfterCounted)));
  // The record holds the line as the keys made it, so a paint draws it:
  // it is not marked echo-pending.
  *l = line;
  UnlockLine(h, true);
  // The paragraph's later lines hold the same text further on.
  if (!(old.flagsA & kLineLastOfParagraph) && old.next != kNoRecord)
    ShiftLineOffsets(old.next, count, WORD(old.start + old.length));
  // Painted now, only the line's own area.
  const Tfp* r = TfpOf(rect);
  RECT area = LineClientRect(&line, r->left, r->right - r->left);
  InvalidateRect(View.LayoutWindow, &area, TRUE);
  UpdateWindow(View.LayoutWindow);
  LocateCaret();
  RecomputeCaretPosition();
  UpdateTextCaret();
  return true;
}
