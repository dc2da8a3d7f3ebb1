// Page flow: whether the next line fits, the paragraph spacing that
// applies where it goes, overhang into a wider rectangle below.
#include "engine/pageflow.h"

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/flowrules.h"
#include "engine/footarea.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/pageframes.h"
#include "engine/paragraphs.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/streams.h"

HLOCAL CurrentFlowRect = 0;
int FlowY = 0;
int OverhangAllowance = 0;
RecordHandle LastPlacedLineHandle = kNoRecord;
HLOCAL LastPlacedRect = 0;
RecordHandle ReusableLines = kNoRecord;
bool AppendingLines = true;
RecordHandle PageStartLine = kNoRecord;
bool FootnoteOnlyChain = false;

namespace {

const StyleRecord* StyleOfParagraph(RecordHandle para) { return Rec<StyleRecord>(ParagraphStyle(para)); }

bool RectHoldsOtherLines(const Tfp* r, RecordHandle self) {
  return r->firstLine != kNoRecord && !(r->firstLine == self && r->lastLine == self);
}

void UndoPlaceLine(RecordHandle handle, LineRecord* line, const LineRecord* saved, bool replacing) {
  if (replacing) {
    FreeExtraSegments(line);
    *line = *saved;
    UnlockLine(handle, true);
  } else {
    UnlockLine(handle, false);
    FreeLine(handle);
  }
}

}  // namespace

bool ContinuesColumn(const Tfp* rect) {
  return rect->previous && TfpOf(rect->previous)->column == rect->column;
}

RecordHandle LastLineBeforeRect(HLOCAL rect) {
  for (HLOCAL h = CheckedTfp(rect)->previous; h; h = TfpOf(h)->previous)
    if (CheckedTfp(h)->lastLine != kNoRecord) return TfpOf(h)->lastLine;
  return kNoRecord;
}

void AppendLineToRect(HLOCAL rect, RecordHandle handle, LineRecord* line) {
  Tfp* r = CheckedTfp(rect);
  line->next = kNoRecord;
  if (r->firstLine == kNoRecord) {
    r->firstLine = r->lastLine = handle;
    RecordHandle before = LastLineBeforeRect(rect);
    line->previous = before == kNoRecord ? line->previous : before;
    if (before != kNoRecord) {
      LineRecord* b = LockLine(before);
      b->next = handle;
      UnlockLine(before, true);
    }
    line->flagsA |= kLineFirstOfRect | kLineLastOfRect;
    return;
  }
  LineRecord* last = LockLine(r->lastLine);
  last->next = handle;
  last->flagsA &= BYTE(~kLineLastOfRect);
  UnlockLine(r->lastLine, true);
  line->previous = r->lastLine;
  r->lastLine = handle;
  line->flagsA |= kLineLastOfRect;
}

void MoveLineUpFromNextRect(LineRecord* line, RecordHandle handle) {
  HLOCAL nextRect = CheckedTfp(CurrentFlowRect)->next;
  if (!nextRect) return;
  Tfp* n = CheckedTfp(nextRect);
  if (n->firstLine != handle) return;
  RecordHandle successor = line->next;
  if (n->lastLine == handle || successor == kNoRecord) {
    n->firstLine = n->lastLine = kNoRecord;
  } else {
    n->firstLine = successor;
    LineRecord* s = LockLine(successor);
    s->flagsA |= kLineFirstOfRect;
    UnlockLine(successor, true);
  }
  n->topAdjust = short(n->topAdjust - (line->height + LineExtraSpace(line)));
}

RecordHandle TakeReusableLine(WORD width) {
  if (ReusableLines == kNoRecord) return kNoRecord;
  RecordHandle para = kNoRecord;
  WORD start = 0;
  if (LastPlacedLineHandle == kNoRecord) {
    para = CurrentStream ? *CurrentStream : kNoRecord;
  } else {
    LineRecord* prev = LockLine(LastPlacedLineHandle);
    bool anchor = prev->flagsD & kLineAnchor;
    if (prev->flagsA & kLineLastOfParagraph) {
      para = NextParagraph(prev->paragraph);
    } else {
      para = prev->paragraph;
      start = WORD(prev->start + prev->length);
    }
    UnlockLine(LastPlacedLineHandle, false);
    if (anchor) return kNoRecord;
  }
  if (para == kNoRecord) return kNoRecord;
  // The first reusable line of the paragraph.
  RecordHandle h = ReusableLines;
  while (h != kNoRecord) {
    LineRecord* l = LockLine(h);
    RecordHandle p = l->paragraph, next = l->next;
    UnlockLine(h, false);
    if (p == para) break;
    h = next;
  }
  if (h == kNoRecord) return kNoRecord;
  {
    LineRecord* l = LockLine(h);
    bool tooLong = start == 0 && l->length > WORD(ParagraphLength(para) - 1);
    UnlockLine(h, false);
    if (tooLong) return kNoRecord;
  }
  for (; h != kNoRecord;) {
    LineRecord* l = LockLine(h);
    RecordHandle p = l->paragraph, next = l->next;
    WORD s = l->start;
    bool unusable = (l->length == 0 && s == 0 && !(l->flagsA & kLineLastOfParagraph)) || l->frameWidth != width ||
                    l->firstSegment.next || (l->flagsD & kLineAnchor);
    UnlockLine(h, false);
    if (p != para) {
      FreeLinesUntil(&ReusableLines, h);
      return kNoRecord;
    }
    if (s > start) return kNoRecord;
    if (s == start) {
      FreeLinesUntil(&ReusableLines, h);
      if (unusable) return kNoRecord;
      ReusableLines = next;
      return h;
    }
    h = next;
  }
  return kNoRecord;
}

short CarryIntoRectBelow(int width, int height) {
  Tfp* current = CheckedTfp(CurrentFlowRect);
  HLOCAL belowH = FindFlowRectBelow(CurrentFlowRect, CurrentFlowRect);
  if (!belowH) return PlaceNoRoom;
  Tfp* below = CheckedTfp(belowH);
  if (below->right - below->left > width) {
    int allowance = current->bottom - FlowY - height;
    OverhangAllowance = allowance;
    if (below->topAdjust <= 0 && below->bottom - below->top >= -allowance) {
      if (allowance < below->topAdjust) below->topAdjust = short(allowance);
      return PlaceRetry;
    }
    OverhangAllowance = 0;
    return PlaceNoRoom;
  }
  int d = current->bottom - FlowY;
  if (below->topAdjust >= 0 && below->topAdjust < d)
    for (HLOCAL h = belowH; h; h = FindFlowRectBelow(CurrentFlowRect, h)) CheckedTfp(h)->topAdjust = short(d);
  return PlaceNoRoom;
}

short ApplyPendingSpaceAfter(int space, RecordHandle previous) {
  LineRecord* prev = LockLine(previous);
  prev->flagsB |= kLineSpaceAfterCounted;
  HLOCAL rectH = LastPlacedRect ? LastPlacedRect : CurrentFlowRect;
  Tfp* r = CheckedTfp(rectH);
  int end = prev->top + prev->height + LineExtraSpace(prev);
  if (WORD(end) <= WORD(r->bottom)) {
    UnlockLine(previous, true);
    if (rectH == CurrentFlowRect) FlowY += space;
    return PlaceRetry;
  }
  int o = r->bottom - end;
  HLOCAL belowH = FindFlowRectBelow(rectH, rectH);
  Tfp* below = belowH ? CheckedTfp(belowH) : nullptr;
  if (!below || below->topAdjust > 0 || below->bottom - below->top < -o) {
    prev->flagsB &= BYTE(~kLineSpaceAfterCounted);
  } else {
    for (HLOCAL h = belowH; h; h = FindFlowRectBelow(rectH, h))
      if (o < CheckedTfp(h)->topAdjust) TfpOf(h)->topAdjust = short(o);
    FlowY += space;
  }
  UnlockLine(previous, true);
  OverhangAllowance = 0;
  return PlaceNoRoom;
}

short PlaceLine(RecordHandle handle, LineRecord* existing, bool invalidate) {
  (void)invalidate;  // the layout view invalidates what it shows
  Tfp* rect = CheckedTfp(CurrentFlowRect);
  const bool replacing = existing != nullptr;
  LineRecord saved{};
  LineRecord* line = existing;
  bool reused = false;
  if (!replacing) {
    WORD width = WORD(rect->right - rect->left);
    handle = kNoRecord;
    if (ReusableLines != kNoRecord) handle = TakeReusableLine(width);
    if (handle != kNoRecord) {
      reused = true;
      line = LockLine(handle);
      line->flagsA &= BYTE(~(kLineFirstOfRect | kLineLastOfRect));
      line->flagsB &= BYTE(~(kLineSpaceBeforeCounted | kLineSpaceAfterCounted));
    } else {
      handle = NewLine();
      if (handle == kNoRecord) return PlaceFailed;
      line = LockLine(handle);
    }
  } else {
    saved = *line;
    line->flagsA &= BYTE(kLineFirstOfRect | kLineLastOfRect);
  }
  WORD width = WORD(rect->right - rect->left);
  RecordHandle previous = LastPlacedLineHandle;
  if (reused) {
    // Renumber its footnotes after the line before.
    WORD footnote = 0;
    if (previous != kNoRecord) {
      LineRecord* p = LockLine(previous);
      footnote = p->footnoteRefs ? WORD(p->footnoteNumber + p->footnoteRefs - 1) : p->footnoteNumber;
      UnlockLine(previous, false);
    }
    if (line->footnoteRefs) line->footnoteNumber = WORD(footnote + 1);
  } else {
    line->frameWidth = width;
    BYTE rectFlags = replacing ? line->flagsA : 0;
    // In the footnote area the stream is the footnote whose text goes on.
    RecordHandle* savedStream = CurrentStream;
    RecordHandle after = previous;
    WORD footnote = 0;
    const bool footnoteArea = CurrentTfpList == &FootnoteTfpList;
    if (footnoteArea) {
      footnote = WORD(CurrentPageEnd.footnotesLaidOut + 1);
      after = kNoRecord;
      if (previous != kNoRecord) {
        const LineRecord* p = LockLine(previous);
        bool ended = (p->flagsA & kLineLastOfParagraph) && NextParagraph(p->paragraph) == kNoRecord;
        bool textLine = p->paragraph != kNoRecord;
        footnote = textLine ? WORD(p->footnoteNumber + (ended ? 1 : 0)) : footnote;
        if (textLine && !ended) after = previous;
        UnlockLine(previous, false);
      }
      RecordHandle* stream = FootnoteStream(footnote);
      if (!stream) {
        UndoPlaceLine(handle, line, &saved, replacing);
        return PlaceEndOfText;
      }
      CurrentStream = stream;
    }
    UseColumnOfRect(CurrentFlowRect);
    int made = FormatNextLine(after, line, width);
    CurrentStream = savedStream;
    if (!made) {
      UndoPlaceLine(handle, line, &saved, replacing);
      return PlaceEndOfText;
    }
    if (footnoteArea) {
      line->footnoteNumber = footnote;
      line->flagsC |= kLineFootnoteArea;
      if (footnote > CurrentPageEnd.footnotesLaidOut) CurrentPageEnd.footnotesLaidOut = footnote;
    }
    line->flagsA |= rectFlags;
  }
  line->frameWidth = width;
  line->previous = previous == PageStartLine ? kNoRecord : previous;
  if (line->length == 0 && !(line->flagsA & kLineFirstOfParagraph)) {
    UndoPlaceLine(handle, line, &saved, replacing);
    return PlaceNoRoom;
  }
  const StyleRecord* style = StyleOfParagraph(line->paragraph);
  // Space after a paragraph that counts only when the next line follows
  // in the same column.
  if (previous != kNoRecord && previous != PageStartLine && (ContinuesColumn(rect) || rect->firstLine != kNoRecord)) {
    LineRecord* p = LockLine(previous);
    bool pending = (p->flagsA & kLineLastOfParagraph) && !(p->flagsB & kLineSpaceAfterCounted);
    const StyleRecord* ps = StyleOfParagraph(p->paragraph);
    int space = ps ? ps->spaceBelow : 0;
    UnlockLine(previous, false);
    if (pending && space) {
      short s = ApplyPendingSpaceAfter(space, previous);
      if (s == PlaceNoRoom) {
        UndoPlaceLine(handle, line, &saved, replacing);
        return PlaceNoRoom;
      }
    }
  }
  line->top = WORD(FlowY);
  int total = line->height;
  if ((line->flagsA & kLineLastOfParagraph) && (line->flagsB & kLineSpaceAfter) && style && style->spaceBelow) {
    total += style->spaceBelow;
    line->flagsB |= kLineSpaceAfterCounted;
    if (total < 0) {
      UndoPlaceLine(handle, line, &saved, replacing);
      return PlaceNoRoom;
    }
  }
  if ((line->flagsA & kLineFirstOfParagraph) && style && style->spaceAbove &&
      ((line->flagsB & kLineKeepSpaceBefore) || ContinuesColumn(rect) || RectHoldsOtherLines(rect, handle))) {
    total += style->spaceAbove;
    line->flagsB |= kLineSpaceBeforeCounted;
    if (total < 0) {
      UndoPlaceLine(handle, line, &saved, replacing);
      return PlaceNoRoom;
    }
  }
  // A line that only anchors a frame standing over the text takes no room
  // in the flow; where it does not fit it stands at the rectangle's foot.
  const bool overlaid = TakesNoFlowSpace(line);
  bool atFoot = false;
  if (!(WORD(rect->bottom - OverhangAllowance) >= WORD(FlowY + total))) {
    if (overlaid && WORD(rect->bottom - rect->top) >= WORD(total)) {
      line->top = WORD(rect->bottom - total);
      atFoot = true;
    } else {
      UndoPlaceLine(handle, line, &saved, replacing);
      return rect->next ? CarryIntoRectBelow(width, total) : short(PlaceNoRoom);
    }
  }
  // Every footnote the line references is in the area before the line.
  if (CurrentTfpList == &PageTfpList && line->footnoteRefs && LineNeedsFootnotes(line)) {
    UndoPlaceLine(handle, line, &saved, replacing);
    // The footnote never pushes its own reference line off the page.
    WORD ceiling = FootnoteCeiling;
    if (WORD(FlowY + total) > ceiling) ceiling = WORD(FlowY + total);
    if (AddFootnoteLines(ceiling, kNoRecord, invalidate) < 0) return PlaceFailed;
    return MoveToFootnoteCutRect() ? PlaceFootnoteMove : PlaceRetry;
  }
  if (!replacing) {
    AppendLineToRect(CurrentFlowRect, handle, line);
  } else {
    FreeExtraSegments(&saved);
    if (previous != kNoRecord && rect->firstLine != handle && RectOfLine(previous) == CurrentFlowRect) {
      LineRecord* p = LockLine(previous);
      if (p->flagsA & kLineLastOfRect) {
        p->flagsA &= BYTE(~kLineLastOfRect);
        line->flagsA |= kLineLastOfRect;
        rect->lastLine = handle;
        MoveLineUpFromNextRect(line, handle);
      }
      UnlockLine(previous, true);
      line->flagsA &= BYTE(~kLineFirstOfRect);
    }
  }
  LastPlacedLineHandle = handle;
  LastPlacedRect = CurrentFlowRect;
  if (overlaid)
    SetAnchorUsedHeight(line, atFoot ? FlowY - line->top : 0);
  else
    FlowY += total;
  bool pageBreak = line->flagsC & kLineBreakAfter;
  HLOCAL anchored = AnchoredFrameOfLine(line);
  if (anchored) {
    rect->flags2 |= kTfpFloatingPlaced;
    PlaceFloatingFrame(anchored, line, CurrentFlowRect);
  }
  UnlockLine(handle, true);
  if (pageBreak && (CurrentTfpList == &PageTfpList || FootnoteOnlyChain)) return PlacePageBreak;
  return PlaceDone;
}

short FillRect(bool invalidate) {
  for (;;) {
    const Tfp* rect = CheckedTfp(CurrentFlowRect);
    if (FlowY >= rect->bottom) return PlaceNoRoom;
    short s = PlaceLine(kNoRecord, nullptr, invalidate);
    if (s == PlaceRetry) continue;
    if (s != PlaceDone) return s;
    rect = CheckedTfp(CurrentFlowRect);
    if (rect->firstLine == LastPlacedLineHandle && rect->column > 1) {
      HLOCAL before = rect->previous;
      while (before && TfpOf(before)->lastLine == kNoRecord) before = TfpOf(before)->previous;
      if (before && TfpOf(before)->column != rect->column) ApplyColumnStartRules(invalidate);
    }
  }
}

short FillRects(bool invalidate) {
  AppendingLines = true;
  while (CurrentFlowRect) {
    OverhangAllowance = 0;
    short s = FillRect(invalidate);
    if (s != PlaceNoRoom) return s;
    HLOCAL next = CheckedTfp(CurrentFlowRect)->next;
    if (!next) break;
    CurrentFlowRect = next;
    FlowY = TfpOf(next)->top - TfpOf(next)->topAdjust;
  }
  bool more = LastPlacedLineHandle != kNoRecord ? HasTextAfterLine(LastPlacedLineHandle)
                                               : CurrentStream && *CurrentStream != kNoRecord;
  return more ? kChainFull : short(PlaceEndOfText);
}

HLOCAL RectOfLine(RecordHandle line) {
  if (line == kNoRecord || !CurrentTfpList) return 0;
  for (HLOCAL h = *CurrentTfpList; h; h = TfpOf(h)->next) {
    const Tfp* r = CheckedTfp(h);
    for (RecordHandle l = r->firstLine; l != kNoRecord;) {
      if (l == line) return h;
      if (l == r->lastLine) break;
      LineRecord* rec = LockLine(l);
      RecordHandle next = rec->next;
      UnlockLine(l, false);
      l = next;
    }
  }
  return 0;
}

RecordHandle LastPlacedLine(HLOCAL* rect) {
  HLOCAL last = 0;
  for (HLOCAL h = CurrentTfpList ? *CurrentTfpList : 0; h; h = TfpOf(h)->next) last = h;
  for (HLOCAL h = last; h; h = TfpOf(h)->previous)
    if (CheckedTfp(h)->lastLine != kNoRecord) {
      if (rect) *rect = h;
      return TfpOf(h)->lastLine;
    }
  if (rect) *rect = 0;
  return kNoRecord;
}

RecordHandle FirstPlacedLine(HLOCAL* rect) {
  for (HLOCAL h = CurrentTfpList ? *CurrentTfpList : 0; h; h = TfpOf(h)->next)
    if (CheckedTfp(h)->firstLine != kNoRecord) {
      if (rect) *rect = h;
      return TfpOf(h)->firstLine;
    }
  if (rect) *rect = 0;
  return kNoRecord;
}

void UseColumnOfRect(HLOCAL rect) {
  CurrentColumn = FormatColumn{};
  const Tfp* r = rect ? TfpOf(rect) : nullptr;
  HLOCAL dh = CurrentPageDescription ? *CurrentPageDescription : 0;
  const PageDescription* d = dh ? Rec<PageDescription>(dh) : nullptr;
  if (!r || !d || !d->columns || r->column < 1 || r->column > d->columnCount) return;
  const ColumnEntry& c = NearPtrAs<ColumnEntry>(d->columns)[r->column - 1];
  int bound = r->column == 1 ? d->leftMargin : c.left;
  CurrentColumn.width = c.right - c.left;
  CurrentColumn.offset = r->left - bound;
  if (c.tabs && c.tabCount) CurrentColumn.tabs = std::span<const TabStop>(NearPtrAs<TabStop>(c.tabs), c.tabCount);
}

bool TakesNoFlowSpace(const LineRecord* line) { return (line->flagsD & kLineAnchor) && line->descent == 0; }

WORD AnchorUsedHeight(const LineRecord* line) { return line->firstSegment.formatWidth; }

void SetAnchorUsedHeight(LineRecord* line, int height) { line->firstSegment.formatWidth = WORD(std::max(height, 0)); }

int LineFlowEnd(const LineRecord* line) {
  if (TakesNoFlowSpace(line)) return line->top + AnchorUsedHeight(line);
  return line->top + line->height + LineExtraSpace(line);
}

void ResumeAfterLastPlacedLine() {
  HLOCAL rect = 0;
  RecordHandle last = LastPlacedLine(&rect);
  if (last == kNoRecord) {
    HLOCAL first = CurrentTfpList ? *CurrentTfpList : 0;
    LastPlacedRect = 0;
    LastPlacedLineHandle = CurrentTfpList == &PageTfpList ? PageStartLine : kNoRecord;
    CurrentFlowRect = first;
    if (first) FlowY = TfpOf(first)->top - TfpOf(first)->topAdjust;
    return;
  }
  LastPlacedLineHandle = last;
  LastPlacedRect = rect;
  CurrentFlowRect = rect;
  LineRecord* l = LockLine(last);
  FlowY = LineFlowEnd(l);
  UnlockLine(last, false);
}

RecordHandle PlacedLineOfPosition(RecordHandle paragraph, WORD offset) {
  for (HLOCAL h = CurrentTfpList ? *CurrentTfpList : 0; h; h = TfpOf(h)->next)
    for (RecordHandle l = CheckedTfp(h)->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      bool holds = line->paragraph == paragraph && offset >= line->start &&
                   (offset < line->start + line->length || (line->flagsA & kLineLastOfParagraph));
      RecordHandle next = line->next;
      UnlockLine(l, false);
      if (holds) return l;
      if (l == TfpOf(h)->lastLine) break;
      l = next;
    }
  return kNoRecord;
}

bool ResumeAfterLine(RecordHandle line) {
  HLOCAL rect = RectOfLine(line);
  if (!rect) return false;
  const LineRecord* l = LockLine(line);
  CurrentFlowRect = rect;
  FlowY = LineFlowEnd(l);
  UnlockLine(line, false);
  LastPlacedLineHandle = line;
  LastPlacedRect = rect;
  OverhangAllowance = 0;
  return true;
}

void StartFlow(HLOCAL list, RecordHandle after) {
  CurrentFlowRect = list;
  FlowY = list ? TfpOf(list)->top - TfpOf(list)->topAdjust : 0;
  OverhangAllowance = 0;
  LastPlacedLineHandle = after;
  LastPlacedRect = 0;
}

void DropReusableLines() { FreeLineChain(&ReusableLines); }

void TruncateFrameLines(HLOCAL fromRect, RecordHandle line) {
  // The lines from line on, in chain order.
  RecordHandle kept = kNoRecord, *tail = &kept;
  bool cutting = false;
  for (HLOCAL h = fromRect; h; h = TfpOf(h)->next) {
    Tfp* r = CheckedTfp(h);
    if (r->firstLine == kNoRecord) continue;
    RecordHandle l = r->firstLine, lastKept = kNoRecord;
    for (;;) {
      LineRecord* rec = LockLine(l);
      RecordHandle next = rec->next;
      bool last = l == r->lastLine;
      if (l == line) cutting = true;
      if (cutting) {
        rec->flagsA &= BYTE(~(kLineFirstOfRect | kLineLastOfRect));
        *tail = l;
        tail = &rec->next;
      } else {
        lastKept = l;
      }
      UnlockLine(l, true);
      if (last) break;
      l = next;
    }
    if (!cutting) continue;
    if (lastKept == kNoRecord) {
      r->firstLine = r->lastLine = kNoRecord;
    } else {
      r->lastLine = lastKept;
      LineRecord* rec = LockLine(lastKept);
      rec->flagsA |= kLineLastOfRect;
      rec->next = kNoRecord;
      UnlockLine(lastKept, true);
    }
  }
  *tail = ReusableLines;
  ReusableLines = kept;
}
