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

FlowState Flow{};

void ResetFlow() { Flow = FlowState{}; }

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
  HLOCAL nextRect = CheckedTfp(Flow.CurrentFlowRect)->next;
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
  if (Flow.ReusableLines == kNoRecord) return kNoRecord;
  RecordHandle para = kNoRecord;
  WORD start = 0;
  if (Flow.LastPlacedLineHandle == kNoRecord) {
    para = DocumentText.CurrentStream ? *DocumentText.CurrentStream : kNoRecord;
  } else {
    LineRecord* prev = LockLine(Flow.LastPlacedLineHandle);
    bool anchor = prev->flagsD & kLineAnchor;
    if (prev->flagsA & kLineLastOfParagraph) {
      para = NextParagraph(prev->paragraph);
    } else {
      para = prev->paragraph;
      start = WORD(prev->start + prev->length);
    }
    UnlockLine(Flow.LastPlacedLineHandle, false);
    if (anchor) return kNoRecord;
  }
  if (para == kNoRecord) return kNoRecord;
  // The first reusable line of the paragraph.
  RecordHandle h = Flow.ReusableLines;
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
      FreeLinesUntil(&Flow.ReusableLines, h);
      return kNoRecord;
    }
    if (s > start) return kNoRecord;
    if (s == start) {
      FreeLinesUntil(&Flow.ReusableLines, h);
      if (unusable) return kNoRecord;
      Flow.ReusableLines = next;
      return h;
    }
    h = next;
  }
  return kNoRecord;
}

short CarryIntoRectBelow(int width, int height) {
  Tfp* current = CheckedTfp(Flow.CurrentFlowRect);
  HLOCAL belowH = FindFlowRectBelow(Flow.CurrentFlowRect, Flow.CurrentFlowRect);
  if (!belowH) return PlaceNoRoom;
  Tfp* below = CheckedTfp(belowH);
  if (below->right - below->left > width) {
    int allowance = current->bottom - Flow.FlowY - height;
    Flow.OverhangAllowance = allowance;
    if (below->topAdjust <= 0 && below->bottom - below->top >= -allowance) {
      if (allowance < below->topAdjust) below->topAdjust = short(allowance);
      return PlaceRetry;
    }
    Flow.OverhangAllowance = 0;
    return PlaceNoRoom;
  }
  int d = current->bottom - Flow.FlowY;
  if (below->topAdjust >= 0 && below->topAdjust < d)
    for (HLOCAL h = belowH; h; h = FindFlowRectBelow(Flow.CurrentFlowRect, h)) CheckedTfp(h)->topAdjust = short(d);
  return PlaceNoRoom;
}

short ApplyPendingSpaceAfter(int space, RecordHandle previous) {
  LineRecord* prev = LockLine(previous);
  prev->flagsB |= kLineSpaceAfterCounted;
  HLOCAL rectH = Flow.LastPlacedRect ? Flow.LastPlacedRect : Flow.CurrentFlowRect;
  Tfp* r = CheckedTfp(rectH);
  int end = prev->top + prev->height + LineExtraSpace(prev);
  if (WORD(end) <= WORD(r->bottom)) {
    UnlockLine(previous, true);
    if (rectH == Flow.CurrentFlowRect) Flow.FlowY += space;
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
    Flow.FlowY += space;
  }
  UnlockLine(previous, true);
  Flow.OverhangAllowance = 0;
  return PlaceNoRoom;
}

short PlaceLine(RecordHandle handle, LineRecord* existing, bool invalidate) {
  (void)invalidate;  // the layout view invalidates what it shows
  Tfp* rect = CheckedTfp(Flow.CurrentFlowRect);
  const bool replacing = existing != nullptr;
  LineRecord saved{};
  LineRecord* line = existing;
  bool reused = false;
  if (!replacing) {
    WORD width = WORD(rect->right - rect->left);
    handle = kNoRecord;
    if (Flow.ReusableLines != kNoRecord) handle = TakeReusableLine(width);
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
  RecordHandle previous = Flow.LastPlacedLineHandle;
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
    RecordHandle* savedStream = DocumentText.CurrentStream;
    RecordHandle after = previous;
    WORD footnote = 0;
    const bool footnoteArea = FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList;
    if (footnoteArea) {
      footnote = WORD(Pagination.CurrentPageEnd.footnotesLaidOut + 1);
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
      DocumentText.CurrentStream = stream;
    }
    UseColumnOfRect(Flow.CurrentFlowRect);
    int made = FormatNextLine(after, line, width);
    DocumentText.CurrentStream = savedStream;
    if (!made) {
      UndoPlaceLine(handle, line, &saved, replacing);
      return PlaceEndOfText;
    }
    if (footnoteArea) {
      line->footnoteNumber = footnote;
      line->flagsC |= kLineFootnoteArea;
      if (footnote > Pagination.CurrentPageEnd.footnotesLaidOut) Pagination.CurrentPageEnd.footnotesLaidOut = footnote;
    }
    line->flagsA |= rectFlags;
  }
  line->frameWidth = width;
  line->previous = previous == Flow.PageStartLine ? kNoRecord : previous;
  if (line->length == 0 && !(line->flagsA & kLineFirstOfParagraph)) {
    UndoPlaceLine(handle, line, &saved, replacing);
    return PlaceNoRoom;
  }
  const StyleRecord* style = StyleOfParagraph(line->paragraph);
  // Space after a paragraph that counts only when the next line follows
  // in the same column.
  if (previous != kNoRecord && previous != Flow.PageStartLine && (ContinuesColumn(rect) || rect->firstLine != kNoRecord)) {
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
  line->top = WORD(Flow.FlowY);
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
  if (!(WORD(rect->bottom - Flow.OverhangAllowance) >= WORD(Flow.FlowY + total))) {
    if (overlaid && WORD(rect->bottom - rect->top) >= WORD(total)) {
      line->top = WORD(rect->bottom - total);
      atFoot = true;
    } else {
      UndoPlaceLine(handle, line, &saved, replacing);
      return rect->next ? CarryIntoRectBelow(width, total) : short(PlaceNoRoom);
    }
  }
  // Every footnote the line references is in the area before the line.
  if (FlowRects.CurrentTfpList == &FlowRects.PageTfpList && line->footnoteRefs && LineNeedsFootnotes(line)) {
    UndoPlaceLine(handle, line, &saved, replacing);
    // The footnote never pushes its own reference line off the page.
    WORD ceiling = FlowRects.FootnoteCeiling;
    if (WORD(Flow.FlowY + total) > ceiling) ceiling = WORD(Flow.FlowY + total);
    if (AddFootnoteLines(ceiling, kNoRecord, invalidate) < 0) return PlaceFailed;
    return MoveToFootnoteCutRect() ? PlaceFootnoteMove : PlaceRetry;
  }
  if (!replacing) {
    AppendLineToRect(Flow.CurrentFlowRect, handle, line);
  } else {
    FreeExtraSegments(&saved);
    if (previous != kNoRecord && rect->firstLine != handle && RectOfLine(previous) == Flow.CurrentFlowRect) {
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
  Flow.LastPlacedLineHandle = handle;
  Flow.LastPlacedRect = Flow.CurrentFlowRect;
  if (overlaid)
    SetAnchorUsedHeight(line, atFoot ? Flow.FlowY - line->top : 0);
  else
    Flow.FlowY += total;
  bool pageBreak = line->flagsC & kLineBreakAfter;
  HLOCAL anchored = AnchoredFrameOfLine(line);
  if (anchored) {
    rect->flags2 |= kTfpFloatingPlaced;
    PlaceFloatingFrame(anchored, line, Flow.CurrentFlowRect);
  }
  UnlockLine(handle, true);
  if (pageBreak && (FlowRects.CurrentTfpList == &FlowRects.PageTfpList || Flow.FootnoteOnlyChain)) return PlacePageBreak;
  return PlaceDone;
}

short FillRect(bool invalidate) {
  for (;;) {
    const Tfp* rect = CheckedTfp(Flow.CurrentFlowRect);
    if (Flow.FlowY >= rect->bottom) return PlaceNoRoom;
    short s = PlaceLine(kNoRecord, nullptr, invalidate);
    if (s == PlaceRetry) continue;
    if (s != PlaceDone) return s;
    rect = CheckedTfp(Flow.CurrentFlowRect);
    if (rect->firstLine == Flow.LastPlacedLineHandle && rect->column > 1) {
      HLOCAL before = rect->previous;
      while (before && TfpOf(before)->lastLine == kNoRecord) before = TfpOf(before)->previous;
      if (before && TfpOf(before)->column != rect->column) ApplyColumnStartRules(invalidate);
    }
  }
}

short FillRects(bool invalidate) {
  Flow.AppendingLines = true;
  while (Flow.CurrentFlowRect) {
    Flow.OverhangAllowance = 0;
    short s = FillRect(invalidate);
    if (s != PlaceNoRoom) return s;
    HLOCAL next = CheckedTfp(Flow.CurrentFlowRect)->next;
    if (!next) break;
    Flow.CurrentFlowRect = next;
    Flow.FlowY = TfpOf(next)->top - TfpOf(next)->topAdjust;
  }
  bool more = Flow.LastPlacedLineHandle != kNoRecord ? HasTextAfterLine(Flow.LastPlacedLineHandle)
                                               : DocumentText.CurrentStream && *DocumentText.CurrentStream != kNoRecord;
  return more ? kChainFull : short(PlaceEndOfText);
}

HLOCAL RectOfLine(RecordHandle line) {
  if (line == kNoRecord || !FlowRects.CurrentTfpList) return 0;
  for (HLOCAL h = *FlowRects.CurrentTfpList; h; h = TfpOf(h)->next) {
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
  for (HLOCAL h = FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : 0; h; h = TfpOf(h)->next) last = h;
  for (HLOCAL h = last; h; h = TfpOf(h)->previous)
    if (CheckedTfp(h)->lastLine != kNoRecord) {
      if (rect) *rect = h;
      return TfpOf(h)->lastLine;
    }
  if (rect) *rect = 0;
  return kNoRecord;
}

RecordHandle FirstPlacedLine(HLOCAL* rect) {
  for (HLOCAL h = FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : 0; h; h = TfpOf(h)->next)
    if (CheckedTfp(h)->firstLine != kNoRecord) {
      if (rect) *rect = h;
      return TfpOf(h)->firstLine;
    }
  if (rect) *rect = 0;
  return kNoRecord;
}

void UseColumnOfRect(HLOCAL rect) {
  LineFormat.CurrentColumn = FormatColumn{};
  const Tfp* r = rect ? TfpOf(rect) : nullptr;
  HLOCAL dh = FlowRects.CurrentPageDescription ? *FlowRects.CurrentPageDescription : 0;
  const PageDescription* d = dh ? Rec<PageDescription>(dh) : nullptr;
  if (!r || !d || !d->columns || r->column < 1 || r->column > d->columnCount) return;
  const ColumnEntry& c = NearPtrAs<ColumnEntry>(d->columns)[r->column - 1];
  int bound = r->column == 1 ? d->leftMargin : c.left;
  LineFormat.CurrentColumn.width = c.right - c.left;
  LineFormat.CurrentColumn.offset = r->left - bound;
  if (c.tabs && c.tabCount) LineFormat.CurrentColumn.tabs = std::span<const TabStop>(NearPtrAs<TabStop>(c.tabs), c.tabCount);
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
    HLOCAL first = FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : 0;
    Flow.LastPlacedRect = 0;
    Flow.LastPlacedLineHandle = FlowRects.CurrentTfpList == &FlowRects.PageTfpList ? Flow.PageStartLine : kNoRecord;
    Flow.CurrentFlowRect = first;
    if (first) Flow.FlowY = TfpOf(first)->top - TfpOf(first)->topAdjust;
    return;
  }
  Flow.LastPlacedLineHandle = last;
  Flow.LastPlacedRect = rect;
  Flow.CurrentFlowRect = rect;
  LineRecord* l = LockLine(last);
  Flow.FlowY = LineFlowEnd(l);
  UnlockLine(last, false);
}

RecordHandle PlacedLineOfPosition(RecordHandle paragraph, WORD offset) {
  for (HLOCAL h = FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : 0; h; h = TfpOf(h)->next)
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
  Flow.CurrentFlowRect = rect;
  Flow.FlowY = LineFlowEnd(l);
  UnlockLine(line, false);
  Flow.LastPlacedLineHandle = line;
  Flow.LastPlacedRect = rect;
  Flow.OverhangAllowance = 0;
  return true;
}

void StartFlow(HLOCAL list, RecordHandle after) {
  Flow.CurrentFlowRect = list;
  Flow.FlowY = list ? TfpOf(list)->top - TfpOf(list)->topAdjust : 0;
  Flow.OverhangAllowance = 0;
  Flow.LastPlacedLineHandle = after;
  Flow.LastPlacedRect = 0;
}

void DropReusableLines() { FreeLineChain(&Flow.ReusableLines); }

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
  *tail = Flow.ReusableLines;
  Flow.ReusableLines = kept;
}
