// Line records and their tab segments.
#include "engine/linerec.h"

#include <algorithm>
#include <cstring>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/linefmt.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"

// Creates, frees and queries line records, which live in a pool and are reached through handles.
// Code locks a record, works on it and unlocks it, passing true where it wrote to the record and
// false where it only read. The first tab segment is embedded in the record and further ones hang
// off it in the near heap, so they must be freed before the record goes back to the pool. Offset
// queries also lock the line's paragraph and its text, and release them in reverse order.
RecordHandle NewLine() {
  void* record = nullptr;
  RecordHandle h = AllocPoolRecord(kLinePool, &record);
  if (h == kNoRecord) return kNoRecord;
  auto* line = static_cast<LineRecord*>(record);
  std::memset(line, 0, sizeof *line);
  line->magic = kLineMagic;
  line->paragraph = line->next = line->previous = line->rulerParagraph = kNoRecord;
  line->endState.font = -1;
  UnlockLine(h, true);
  return h;
}

void FreeExtraSegments(LineRecord* line) {
  HLOCAL next = line->firstSegment.next;
  while (next) {
    // The link must be read before LocalFree, since it lies in the block being freed. A segment
    // that gives no pointer ends the walk.
    auto* s = NearPtrAs<TabSegment>(next);
    HLOCAL after = s ? s->next : 0;
    LocalFree(next);
    next = after;
  }
  line->firstSegment.next = 0;
}

void FreeLine(RecordHandle h) {
  LineRecord* line = LockLine(h);
  if (!line) return;
  FreeExtraSegments(line);
  ReleasePoolRecord(h, kLinePool, line);
}

// Frees from the head up to but not including stop, which becomes the new head. If stop isn't in
// the chain, the walk runs to its end.
void FreeLinesUntil(RecordHandle* head, RecordHandle stop) {
  RecordHandle h = *head;
  while (h != kNoRecord && h != stop) {
    LineRecord* line = LockLine(h);
    if (!line) break;
    RecordHandle next = line->next;
    // FreeLine locks the record itself, so this lock is dropped first, once the next handle is
    // copied out.
    UnlockLine(h, false);
    FreeLine(h);
    h = next;
  }
  *head = stop;
}

void FreeLineChain(RecordHandle* head) { FreeLinesUntil(head, kNoRecord); }

TabSegment* NextSegment(const TabSegment* s) { return s->next ? NearPtrAs<TabSegment>(s->next) : nullptr; }

int SegmentCount(const LineRecord* line) {
  int n = 0;
  for (const TabSegment* s = &line->firstSegment; s; s = NextSegment(s)) ++n;
  return n;
}

TabSegment* AppendTabSegment(LineRecord* line) {
  TabSegment* last = &line->firstSegment;
  while (TabSegment* n = NextSegment(last)) last = n;
  HLOCAL h = NearAlloc(sizeof(TabSegment));
  if (!h) return nullptr;
  auto* s = NearPtrAs<TabSegment>(h);
  std::memset(s, 0, sizeof *s);
  s->displayWidth = kNotMeasured;
  // Linked only once zeroed, so its own next of 0 ends the chain. When allocation fails the chain
  // is unchanged.
  last->next = h;
  return s;
}

void CloseTabSegment(TabSegment* s, int formatWidth, int spaces) {
  s->bits |= kSegmentInUse;
  // A negative width is clamped because WORD would wrap it: -5 would become 65531.
  s->formatWidth = WORD(formatWidth < 0 ? 0 : formatWidth);
  s->spaceCount = WORD(spaces);
  s->displayWidth = kNotMeasured;
}

WORD LineStartOffset(const LineRecord* line) {
  ParagraphRecord* para = LockParagraph(line->paragraph);
  if (!para) return line->start;
  WORD stop = line->start;
  if (BYTE* text = LockTextBlock(para)) {
    WORD s = SkipToCaretStop(text, para, line->start);
    if (s != kNoOffset) stop = s;
    UnlockTextBlock(para);
  }
  UnlockParagraph(line->paragraph, false);
  return stop;
}

// Steps back from the line's end to its last caret stop, then once more for each hidden space
// flagged, two at most. It never goes below the line's start, and returns the plain end when no
// stop lies in the line.
WORD LastCaretStopInLine(const LineRecord* line, const BYTE* text, const ParagraphRecord* para) {
  WORD end = WORD(line->start + line->length);
  WORD stop = PrevCaretStop(text, para, line->paragraph, end, line->start ? line->start : 0);
  if (stop == kNoOffset || stop < line->start) return end;
  int hidden = ((line->flagsA & kLineHiddenSpace) ? 1 : 0) + ((line->flagsB & kLineSecondHiddenSpace) ? 1 : 0);
  for (int i = 0; i < hidden; ++i) {
    WORD before = PrevCaretStop(text, para, line->paragraph, stop, line->start ? line->start : 0);
    if (before == kNoOffset || before < line->start) break;
    stop = before;
  }
  return stop;
}

WORD LineEndOffset(const LineRecord* line) {
  ParagraphRecord* para = LockParagraph(line->paragraph);
  WORD end = WORD(line->start + line->length);
  if (!para) return end;
  if (BYTE* text = LockTextBlock(para)) {
    WORD stop = LastCaretStopInLine(line, text, para);
    // An empty line or one ending in a page break ends at the stop itself; other lines end just
    // past the code there.
    if (line->length == 0 || (line->flagsC & kLinePageBreak))
      end = stop;
    else
      end = StepOverCode(text, stop, para->length);
    UnlockTextBlock(para);
  }
  UnlockParagraph(line->paragraph, false);
  return end;
}

bool HasTextAfterLine(RecordHandle h) {
  if (h == kNoRecord) return false;
  LineRecord* line = LockLine(h);
  if (!line) return false;
  bool last = line->flagsA & kLineLastOfParagraph;
  RecordHandle para = line->paragraph;
  UnlockLine(h, false);
  if (!last) return true;
  ParagraphRecord* p = LockParagraph(para);
  bool more = p && p->next != kNoRecord;
  if (p) UnlockParagraph(para, false);
  return more;
}

// Moves offsets at or above from by delta, up to and including the paragraph's last line. With
// from 50 and delta 3, a start of 40 stays and 60 becomes 63.
void ShiftLineOffsets(RecordHandle h, int delta, WORD from) {
  while (h != kNoRecord) {
    LineRecord* line = LockLine(h);
    if (!line) return;
    bool changed = false;
    if (line->start >= from) {
      line->start = WORD(line->start + delta);
      changed = true;
    }
    // The field is tested as an offset, with -1 for none. The WORD cast matters above 32767: 40000
    // is held as -25536 in a short.
    if (line->endState.font != -1 && WORD(line->endState.font) >= from) {
      line->endState.font = short(line->endState.font + delta);
      changed = true;
    }
    bool last = line->flagsA & kLineLastOfParagraph;
    RecordHandle next = line->next;
    UnlockLine(h, changed);
    if (last) return;
    h = next;
  }
}

int LineExtraSpace(const LineRecord* line) {
  const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(line->paragraph));
  if (!s) return 0;
  int extra = 0;
  if (line->flagsB & kLineSpaceBeforeCounted) extra += s->spaceAbove;
  if (line->flagsB & kLineSpaceAfterCounted) extra += s->spaceBelow;
  return extra;
}

int LineFullHeight(RecordHandle h) {
  LineRecord* line = LockLine(h);
  if (!line) return 0;
  int full = line->height + LineExtraSpace(line);
  UnlockLine(h, false);
  return full;
}

int LineOffsetToX(const LineRecord* line, int rectLeft, int rectRight, WORD offset) {
  ParagraphRecord* para = LockParagraph(line->paragraph);
  WORD length = para ? para->length : 0;
  if (para) UnlockParagraph(line->paragraph, false);
  constexpr int kParagraphEndGap = 85;
  // A zero length is excluded first, as length - 1 would be -1 and every offset would pass.
  if (length && offset >= length - 1 && (line->flagsA & kLineLastOfParagraph)) {
    int x = rectLeft + OffsetXInLine(line, WORD(length - 1)) + kParagraphEndGap;
    return std::min(x, rectRight);
  }
  return rectLeft + OffsetXInLine(line, offset);
}
