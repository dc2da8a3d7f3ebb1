// Page flow: whether the next line fits, the paragraph spacing that
// applies where it goes, overhang into a wider rectangle below.
#include "engine/pageflow.h"

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/flowrules.h"
#include "engine/footarea.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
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

bool FlowRectTakesNotationTab() {
  const Tfp* rect = Flow.CurrentFlowRect ? TfpOf(Flow.CurrentFlowRect) : nullptr;
  return rect && rect->magic == kTfpMagic && !(rect->flags2 & kTfpNoNotationTab);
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

namespace {

// Everything one PlaceLine call works on: the rectangle and the line being
// placed, the line before it, the room the line takes, and what PlaceLine
// answers when a phase gives the line up.
struct LinePlacement {
  Tfp* rect = nullptr;
  WORD width = 0;  // the rectangle's, which the line is formatted to
  bool invalidate = false;
  RecordHandle handle = kNoRecord;
  LineRecord* line = nullptr;
  bool replacing = false;  // the line is placed again where it stood
  LineRecord saved{};      // the replaced line as it was, to put back
  bool reused = false;     // a kept line of the same text, not formatted again
  RecordHandle previous = kNoRecord;
  const StyleRecord* style = nullptr;
  int total = 0;          // the line's height with the paragraph spacing it counts
  bool overlaid = false;  // it anchors a frame over the text: no room in the flow
  bool atFoot = false;    // placed at the rectangle's foot for want of room
  short status = PlaceDone;
};

// Gives the line up: the replaced line back as it was, any other freed.
bool GiveUpLine(LinePlacement& place, short status) {
  UndoPlaceLine(place.handle, place.line, &place.saved, place.replacing);
  place.status = status;
  return false;
}

// The record the line is built in: the line being replaced (saved, to be
// put back when it does not fit), a line kept from an earlier composition
// that starts where the text goes on, at the same width, or a new one.
// False when no record can be had.
bool TakeLineRecord(LinePlacement& place) {
  if (!place.replacing) {
    WORD width = WORD(place.rect->right - place.rect->left);
    place.handle = kNoRecord;
    if (Flow.ReusableLines != kNoRecord) place.handle = TakeReusableLine(width);
    if (place.handle != kNoRecord) {
      place.reused = true;
      place.line = LockLine(place.handle);
      place.line->flagsA &= BYTE(~(kLineFirstOfRect | kLineLastOfRect));
      place.line->flagsB &= BYTE(~(kLineSpaceBeforeCounted | kLineSpaceAfterCounted));
    } else {
      place.handle = NewLine();
      if (place.handle == kNoRecord) {
        place.status = PlaceFailed;
        return false;
      }
      place.line = LockLine(place.handle);
    }
  } else {
    place.saved = *place.line;
    place.line->flagsA &= BYTE(kLineFirstOfRect | kLineLastOfRect);
  }
  place.width = WORD(place.rect->right - place.rect->left);
  place.previous = Flow.LastPlacedLineHandle;
  return true;
}

// A kept line keeps its text: only its footnote numbers follow on from the
// line before. Any other line is formatted after the line before; in the
// footnote area the stream is the footnote whose text goes on, and a line
// there is marked with the footnote it belongs to. False at the end of the
// text, and when the line holds nothing and starts no paragraph (not one
// character fits the width: the text goes on in the next rectangle).
bool FormatPlacedLine(LinePlacement& place) {
  LineRecord* line = place.line;
  const RecordHandle previous = place.previous;
  if (place.reused) {
    WORD footnote = 0;
    if (previous != kNoRecord) {
      LineRecord* p = LockLine(previous);
      footnote = p->footnoteRefs ? WORD(p->footnoteNumber + p->footnoteRefs - 1) : p->footnoteNumber;
      UnlockLine(previous, false);
    }
    if (line->footnoteRefs) line->footnoteNumber = WORD(footnote + 1);
  } else {
    line->frameWidth = place.width;
    BYTE rectFlags = place.replacing ? line->flagsA : 0;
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
      if (!stream) return GiveUpLine(place, PlaceEndOfText);
      DocumentText.CurrentStream = stream;
    }
    UseColumnOfRect(Flow.CurrentFlowRect);
    int made = FormatNextLine(after, line, place.width);
    DocumentText.CurrentStream = savedStream;
    if (!made) return GiveUpLine(place, PlaceEndOfText);
    if (footnoteArea) {
      line->footnoteNumber = footnote;
      line->flagsC |= kLineFootnoteArea;
      if (footnote > Pagination.CurrentPageEnd.footnotesLaidOut) Pagination.CurrentPageEnd.footnotesLaidOut = footnote;
    }
    line->flagsA |= rectFlags;
  }
  line->frameWidth = place.width;
  line->previous = previous == Flow.PageStartLine ? kNoRecord : previous;
  if (line->length == 0 && !(line->flagsA & kLineFirstOfParagraph)) return GiveUpLine(place, PlaceNoRoom);
  place.style = StyleOfParagraph(line->paragraph);
  return true;
}

// The space after the paragraph that the line before ends counts only
// when this line follows in the same column (the rectangle continues one,
// or already holds lines), and only once. False when that space takes the
// room left: the line goes no further here.
bool CountSpaceAfterPrevious(LinePlacement& place) {
  const RecordHandle previous = place.previous;
  if (previous == kNoRecord || previous == Flow.PageStartLine ||
      !(ContinuesColumn(place.rect) || place.rect->firstLine != kNoRecord))
    return true;
  LineRecord* p = LockLine(previous);
  bool pending = (p->flagsA & kLineLastOfParagraph) && !(p->flagsB & kLineSpaceAfterCounted);
  const StyleRecord* ps = StyleOfParagraph(p->paragraph);
  int space = ps ? ps->spaceBelow : 0;
  UnlockLine(previous, false);
  if (pending && space && ApplyPendingSpaceAfter(space, previous) == PlaceNoRoom)
    return GiveUpLine(place, PlaceNoRoom);
  return true;
}

// The line stands at the flow's y. The room it takes is its height, with
// the space after its paragraph when it is the last line and asks for it,
// and the space before when it is the first line and the space shows: kept
// at any rectangle's top, or below a line of the same column or rectangle.
// False when negative spacing leaves the line less than no room.
bool MeasureLineRoom(LinePlacement& place) {
  LineRecord* line = place.line;
  const StyleRecord* style = place.style;
  line->top = WORD(Flow.FlowY);
  place.total = line->height;
  if ((line->flagsA & kLineLastOfParagraph) && (line->flagsB & kLineSpaceAfter) && style && style->spaceBelow) {
    place.total += style->spaceBelow;
    line->flagsB |= kLineSpaceAfterCounted;
    if (place.total < 0) return GiveUpLine(place, PlaceNoRoom);
  }
  if ((line->flagsA & kLineFirstOfParagraph) && style && style->spaceAbove &&
      ((line->flagsB & kLineKeepSpaceBefore) || ContinuesColumn(place.rect) ||
       RectHoldsOtherLines(place.rect, place.handle))) {
    place.total += style->spaceAbove;
    line->flagsB |= kLineSpaceBeforeCounted;
    if (place.total < 0) return GiveUpLine(place, PlaceNoRoom);
  }
  return true;
}

// Whether the line fits above the rectangle's foot (less the overhang
// allowed into a wider rectangle below). A line that only anchors a frame
// standing over the text takes no room in the flow; where it does not fit
// it stands at the rectangle's foot. Any other line that does not fit is
// given up, and may carry into a wider rectangle below.
bool FitLineInRect(LinePlacement& place) {
  const Tfp* rect = place.rect;
  place.overlaid = TakesNoFlowSpace(place.line);
  if (WORD(rect->bottom - Flow.OverhangAllowance) >= WORD(Flow.FlowY + place.total)) return true;
  if (place.overlaid && WORD(rect->bottom - rect->top) >= WORD(place.total)) {
    place.line->top = WORD(rect->bottom - place.total);
    place.atFoot = true;
    return true;
  }
  GiveUpLine(place, PlaceNoRoom);
  if (rect->next) place.status = CarryIntoRectBelow(place.width, place.total);
  return false;
}

// Whether the line the flow goes on after has left the chain.
bool LostLastPlacedLine() {
  RecordHandle last = Flow.LastPlacedLineHandle;
  return last != kNoRecord && last != Flow.PageStartLine && !RectOfLine(last);
}

// Every footnote a line of the page references stands in the footnote
// area before the line does: when some are missing the line is given up,
// their lines are laid out (never pushing the reference line itself off
// the page), and the line is placed again, or the flow moves to the
// rectangle the footnotes cut.
bool PlaceFootnotesFirst(LinePlacement& place) {
  LineRecord* line = place.line;
  if (!(FlowRects.CurrentTfpList == &FlowRects.PageTfpList && line->footnoteRefs && LineNeedsFootnotes(line))) return true;
  GiveUpLine(place, PlaceRetry);
  WORD ceiling = FlowRects.FootnoteCeiling;
  if (WORD(Flow.FlowY + place.total) > ceiling) ceiling = WORD(Flow.FlowY + place.total);
  if (AddFootnoteLines(ceiling, kNoRecord, place.invalidate) < 0) {
    place.status = PlaceFailed;
  } else if (LostLastPlacedLine()) {
    // The area cut lines the flow had passed (an anchor line standing at
    // the rectangle's old foot): the flow goes on after the last line kept.
    ResumeAfterLastPlacedLine();
    place.status = PlaceRetry;
  } else {
    place.status = MoveToFootnoteCutRect() ? PlaceFootnoteMove : PlaceRetry;
  }
  return false;
}

// A new or kept line goes after the rectangle's last. A replaced line
// keeps its place in the chain; when the line before was the last of this
// rectangle, this one becomes its last and leaves the next rectangle.
void LinkLineIntoRect(LinePlacement& place) {
  LineRecord* line = place.line;
  const RecordHandle previous = place.previous;
  if (!place.replacing) {
    AppendLineToRect(Flow.CurrentFlowRect, place.handle, line);
    return;
  }
  FreeExtraSegments(&place.saved);
  if (previous != kNoRecord && place.rect->firstLine != place.handle && RectOfLine(previous) == Flow.CurrentFlowRect) {
    LineRecord* p = LockLine(previous);
    if (p->flagsA & kLineLastOfRect) {
      p->flagsA &= BYTE(~kLineLastOfRect);
      line->flagsA |= kLineLastOfRect;
      place.rect->lastLine = place.handle;
      MoveLineUpFromNextRect(line, place.handle);
    }
    UnlockLine(previous, true);
    line->flagsA &= BYTE(~kLineFirstOfRect);
  }
}

// The flow goes on below the placed line (an overlaid line keeps it where
// it was and records what it overlaps); the frame the line anchors is
// placed; a line that ends with a page break ends a page's chain there.
short FinishPlacement(LinePlacement& place) {
  LineRecord* line = place.line;
  Flow.LastPlacedLineHandle = place.handle;
  Flow.LastPlacedRect = Flow.CurrentFlowRect;
  if (place.overlaid)
    SetAnchorUsedHeight(line, place.atFoot ? Flow.FlowY - line->top : 0);
  else
    Flow.FlowY += place.total;
  bool pageBreak = line->flagsC & kLineBreakAfter;
  HLOCAL anchored = AnchoredFrameOfLine(line);
  if (anchored) {
    place.rect->flags2 |= kTfpFloatingPlaced;
    PlaceFloatingFrame(anchored, line, Flow.CurrentFlowRect);
  }
  UnlockLine(place.handle, true);
  if (pageBreak && (FlowRects.CurrentTfpList == &FlowRects.PageTfpList || Flow.FootnoteOnlyChain)) return PlacePageBreak;
  return PlaceDone;
}

}  // namespace

short PlaceLine(RecordHandle handle, LineRecord* existing, bool invalidate) {
  LinePlacement place;
  place.rect = CheckedTfp(Flow.CurrentFlowRect);
  place.invalidate = invalidate;  // for the footnote lines; the layout view invalidates what it shows
  place.handle = handle;
  place.line = existing;
  place.replacing = existing != nullptr;
  if (!TakeLineRecord(place) || !FormatPlacedLine(place) || !CountSpaceAfterPrevious(place) ||
      !MeasureLineRoom(place) || !FitLineInRect(place) || !PlaceFootnotesFirst(place))
    return place.status;
  LinkLineIntoRect(place);
  return FinishPlacement(place);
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
  // A text frame keeps its columns in page twips and its inner margin in
  // leftMargin: its stops count from the column's own left bound.
  bool frameText = FlowRects.CurrentTfpList && FlowRects.CurrentTfpList != &FlowRects.PageTfpList &&
                   FlowRects.CurrentTfpList != &FlowRects.FootnoteTfpList;
  int bound = r->column == 1 && !frameText ? d->leftMargin : c.left;
  LineFormat.CurrentColumn.width = c.right - c.left;
  LineFormat.CurrentColumn.offset = r->left - bound;
  LineFormat.CurrentColumn.index = r->column - 1;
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
  HLOCAL cutRect = 0;
  for (HLOCAL h = fromRect; h; h = TfpOf(h)->next) {
    Tfp* r = CheckedTfp(h);
    // Where the flow enters a rectangle after the cut was set by lines
    // that are gone: a later flow sets it again, from what stands then.
    if (cutting) {
      if (r->topAdjust > 0)
        r->topAdjust = 0;
      else if (r->topAdjust < 0)
        r->topAdjust = short(ColumnTopOverlap(h));
    }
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
    if (!cutRect) cutRect = h;
    if (lastKept == kNoRecord) {
      r->firstLine = r->lastLine = kNoRecord;
      if (h == cutRect && r->topAdjust > 0) r->topAdjust = 0;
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
  if (cutRect) UpdateColumnOverlaps();
}
