// The footnote area.
#include "engine/footarea.h"

#include <algorithm>

#include "engine/changes.h"
#include "engine/colbalance.h"
#include "engine/document.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"

namespace {

// Builds the footnote area at the foot of a page and takes it down again. Lines are appended at
// the end of the list while the area's top rises, the page's columns are cut at that top, main
// text below it is dropped, and the footnote lines are then positioned from the top down. The
// counts and the footnote line in CurrentPageEnd have to follow the list; trimming and cutting set
// them back, starting from CurrentPageStart, and return the room to the columns. Text that did not
// fit is taken up through LayOutCarriedFootnotes.
void AppendToArea(Tfp* area, RecordHandle h, LineRecord* line) {
  line->next = kNoRecord;
  if (area->firstLine == kNoRecord) {
    area->firstLine = area->lastLine = h;
    line->previous = kNoRecord;
    line->flagsA |= kLineFirstOfRect | kLineLastOfRect;
    return;
  }
  LineRecord* last = LockLine(area->lastLine);
  last->next = h;
  last->flagsA &= BYTE(~kLineLastOfRect);
  UnlockLine(area->lastLine, true);
  line->previous = area->lastLine;
  line->flagsA = BYTE((line->flagsA & ~kLineFirstOfRect) | kLineLastOfRect);
  area->lastLine = h;
}

// The page state's footnote line follows the area's last line.
void NoteFootnoteEnd(const Tfp* area) {
  RecordHandle last = area->lastLine;
  if (last == kNoRecord || Pagination.CurrentPageEnd.footnoteLine == kNoRecord) return;
  const LineRecord* l = LockLine(last);
  LineRecord copy = *l;
  UnlockLine(last, false);
  if (copy.paragraph == kNoRecord) return;  // only the separator
  // The extra segments belong to the area's line, so the copy drops its link to them, and it
  // stands outside the line chain. The record in CurrentPageEnd keeps its handle; its contents are
  // replaced.
  copy.firstSegment.next = 0;
  copy.next = copy.previous = kNoRecord;
  LineRecord* d = LockLine(Pagination.CurrentPageEnd.footnoteLine);
  FreeExtraSegments(d);
  *d = copy;
  UnlockLine(Pagination.CurrentPageEnd.footnoteLine, true);
}

// Gives the space a line takes beyond its own height, from its paragraph's style. In a call that
// made the separator, space above is left out unless kLineKeepSpaceBefore is set.
int SpaceOf(const LineRecord* line, bool separatorMadeNow) {
  const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(line->paragraph));
  if (!s) return 0;
  int extra = 0;
  if ((line->flagsA & kLineLastOfParagraph) && (line->flagsB & kLineSpaceAfter)) extra += s->spaceBelow;
  if ((line->flagsA & kLineFirstOfParagraph) && ((line->flagsB & kLineKeepSpaceBefore) || !separatorMadeNow))
    extra += s->spaceAbove;
  return extra;
}

}  // namespace

// Has a side effect: a call that gets past the checks counts one more footnote as referenced. A
// line with number 4 and three references reaches to 6, so it can take three calls. The count goes
// up even when the area is full, which leaves the footnote referenced but not laid out, the state
// LayOutCarriedFootnotes looks for.
bool LineNeedsFootnotes(const LineRecord* line) {
  if (Document.FootnoteOptions & kFootnotesAtEnd) return false;
  if (!line->footnoteRefs) return false;
  WORD last = WORD(line->footnoteNumber + line->footnoteRefs - 1);
  if (Pagination.CurrentPageEnd.footnotesReferenced >= last || Pagination.CurrentPageEnd.footnotesLaidOut >= last) return false;
  ++Pagination.CurrentPageEnd.footnotesReferenced;
  const Tfp* area = TfpOf(FlowRects.FootnoteTfpList);
  return area && !(area->flags & kTfpFootnoteFull);
}

// No room is not an error: the result is 0 with kTfpFootnoteFull set, so the caller has to check
// the flag; -1 means no line record could be had. A missing paragraph is what marks a line as the
// separator elsewhere here.
int AddFootnoteSeparator(HLOCAL areaH, WORD ceiling) {
  Tfp* area = CheckedTfp(areaH);
  if (WORD(area->top - kFootnoteSeparatorHeight) < ceiling) {
    area->flags |= kTfpFootnoteFull;
    return 0;
  }
  RecordHandle h = NewLine();
  if (h == kNoRecord) return -1;
  LineRecord* l = LockLine(h);
  l->paragraph = kNoRecord;
  l->rulerParagraph = kNoRecord;
  l->height = kFootnoteSeparatorHeight;
  l->flagsC = kLineFootnoteArea | kLineDecorations;
  AppendToArea(area, h, l);
  UnlockLine(h, true);
  area->top = short(area->top - kFootnoteSeparatorHeight);
  return 0;
}

int FormatFootnoteLine(RecordHandle previous, RecordHandle handle, WORD number, HLOCAL tfp) {
  RecordHandle* stream = FootnoteStream(number);
  LineRecord* line = LockLine(handle);
  if (!stream || !line || !tfp) {
    if (line) UnlockLine(handle, false);
    return 0;
  }
  // The saved last footnote line of the previous page is no line of this
  // area: the footnote starts afresh, unless that line is of this very
  // footnote, whose text then goes on after it.
  if (previous != kNoRecord && previous == Pagination.CurrentPageStart.footnoteLine) {
    const LineRecord* saved = LockLine(previous);
    bool continues = saved && saved->paragraph != kNoRecord && saved->footnoteNumber == number;
    if (saved) UnlockLine(previous, false);
    if (!continues) previous = kNoRecord;
  }
  RecordHandle* savedStream = DocumentText.CurrentStream;
  HLOCAL* savedList = FlowRects.CurrentTfpList;
  // The footnote's stream and list take the place of the current ones while the line is formatted;
  // both are put back whether or not a line is made.
  DocumentText.CurrentStream = stream;
  FlowRects.CurrentTfpList = &FlowRects.FootnoteTfpList;
  const Tfp* area = CheckedTfp(tfp);
  int made = FormatNextLine(previous, line, WORD(std::max(0, area->right - area->left)));
  DocumentText.CurrentStream = savedStream;
  FlowRects.CurrentTfpList = savedList;
  if (made) {
    line->footnoteNumber = number;
    line->flagsC |= kLineFootnoteArea;
  }
  UnlockLine(handle, made != 0);
  return made;
}

// With no previous line the next footnote is started and counted in footnotesLaidOut; otherwise
// the footnote of previous goes on after it. Lines are added until the text ends, the area would
// rise above ceiling, or no record can be had, which gives -1.
int AddFootnoteLines(WORD ceiling, RecordHandle previous, bool invalidate) {
  if (!FlowRects.FootnoteTfpList) return 0;
  Tfp* area = CheckedTfp(FlowRects.FootnoteTfpList);
  bool separatorNow = false;
  if (area->firstLine == kNoRecord) {
    if (AddFootnoteSeparator(FlowRects.FootnoteTfpList, ceiling) < 0) return -1;
    if (area->flags & kTfpFootnoteFull) return 0;
    separatorNow = true;
  }
  bool started = previous == kNoRecord;
  WORD number = 0;
  if (started) {
    number = ++Pagination.CurrentPageEnd.footnotesLaidOut;
  } else {
    const LineRecord* p = LockLine(previous);
    number = p->footnoteNumber;
    UnlockLine(previous, false);
  }
  RecordHandle* stream = FootnoteStream(number);
  if (!stream) {
    if (started) --Pagination.CurrentPageEnd.footnotesLaidOut;
    return 0;
  }
  RecordHandle* savedStream = DocumentText.CurrentStream;
  DocumentText.CurrentStream = stream;
  WORD width = WORD(area->right - area->left);
  RecordHandle after = previous;
  bool added = false;
  int result = 0;
  for (;;) {
    RecordHandle h = NewLine();
    if (h == kNoRecord) {
      result = -1;
      break;
    }
    LineRecord* l = LockLine(h);
    UseColumnOfRect(FlowRects.FootnoteTfpList);
    if (!FormatNextLine(after, l, width)) {
      UnlockLine(h, false);
      FreeLine(h);
      break;
    }
    int height = l->height + SpaceOf(l, separatorNow);
    // The area grows upward: top 900 and a height of 50 ask for 850, which is too high for a
    // ceiling of 860.
    if (WORD(area->top - height) < ceiling) {
      UnlockLine(h, false);
      FreeLine(h);
      area->flags |= kTfpFootnoteFull;
      // A footnote counts as laid out from its first line on; with none placed, the count is taken
      // back so that the footnote can be started later.
      if (started && !added) --Pagination.CurrentPageEnd.footnotesLaidOut;
      // An area holding only its separator gives it up.
      if (area->firstLine == area->lastLine && area->firstLine != kNoRecord) {
        const LineRecord* only = LockLine(area->firstLine);
        bool separator = only->paragraph == kNoRecord;
        UnlockLine(area->firstLine, false);
        if (separator) {
          FreeLine(area->firstLine);
          area->firstLine = area->lastLine = kNoRecord;
          area->top = short(area->top + kFootnoteSeparatorHeight);
        }
      }
      break;
    }
    l->footnoteNumber = number;
    l->flagsC |= kLineFootnoteArea;
    // Records which spaces went into height and so were taken from the area's top.
    if (SpaceOf(l, separatorNow) && (l->flagsA & kLineFirstOfParagraph)) l->flagsB |= kLineSpaceBeforeCounted;
    if ((l->flagsA & kLineLastOfParagraph) && (l->flagsB & kLineSpaceAfter)) l->flagsB |= kLineSpaceAfterCounted;
    l->frameWidth = width;
    AppendToArea(area, h, l);
    UnlockLine(h, true);
    area->top = short(area->top - height);
    after = h;
    added = true;
  }
  DocumentText.CurrentStream = savedStream;
  // This runs after a failure too, since lines may have been added already. The lines are
  // positioned last because each one added raises the top and so shifts the earlier ones upward.
  NoteFootnoteEnd(area);
  FitColumnsToFootnoteArea(invalidate);
  PositionFootnoteLines();
  return result;
}

int LayOutCarriedFootnotes(HLOCAL areaH, WORD ceiling) {
  if (!DocumentHasFootnotes() || (Document.FootnoteOptions & kFootnotesAtEnd)) return 0;
  HLOCAL saved = FlowRects.FootnoteTfpList;
  // AddFootnoteLines works on the global area, so areaH takes its place until the loop ends.
  FlowRects.FootnoteTfpList = areaH;
  int result = 0;
  for (;;) {
    const Tfp* area = TfpOf(areaH);
    if (area->flags & kTfpFootnoteFull) break;
    RecordHandle start = Pagination.CurrentPageStart.footnoteLine;
    const LineRecord* l = start != kNoRecord ? LockLine(start) : nullptr;
    // The saved line's footnote goes on when it was the last one laid out and has text left after
    // that line.
    bool continues = l && l->paragraph != kNoRecord && Pagination.CurrentPageStart.footnotesLaidOut == l->footnoteNumber &&
                     !(l->flagsA & kLineLastOfParagraph && NextParagraph(l->paragraph) == kNoRecord);
    if (l) UnlockLine(start, false);
    // Only the first round continues the page-start line.
    bool first = area->firstLine == kNoRecord;
    if (first && continues) {
      result = AddFootnoteLines(ceiling, start, false);
    } else if (Pagination.CurrentPageEnd.footnotesReferenced > Pagination.CurrentPageEnd.footnotesLaidOut) {
      // One new footnote per round: with 5 referenced and 3 laid out, 4 follows and then 5.
      result = AddFootnoteLines(ceiling, kNoRecord, false);
    } else {
      break;
    }
    if (result < 0 || TfpOf(areaH)->firstLine == kNoRecord) break;
  }
  FlowRects.FootnoteTfpList = saved;
  return result;
}

// Places the whole list again from the area's top, so it has to run after that top changes.
// Heights of 20 and 40 without extra space under a top of 850 give 850 and 870.
void PositionFootnoteLines() {
  if (!FlowRects.FootnoteTfpList) return;
  Tfp* area = CheckedTfp(FlowRects.FootnoteTfpList);
  int y = area->top;
  for (RecordHandle h = area->firstLine; h != kNoRecord;) {
    LineRecord* l = LockLine(h);
    l->top = WORD(y);
    y += l->height + LineExtraSpace(l);
    RecordHandle next = l->next;
    bool last = h == area->lastLine;
    UnlockLine(h, true);
    if (last) break;
    h = next;
  }
}

void DropLinesBelowFootnoteArea(HLOCAL rectH, bool) {
  if (!rectH || !FlowRects.FootnoteTfpList) return;
  const Tfp* area = TfpOf(FlowRects.FootnoteTfpList);
  Tfp* rect = CheckedTfp(rectH);
  // A line above reaches into the rectangle: from the first rectangle
  // standing on it (pieces beside a frame stand side by side there).
  if (rect->topAdjust < 0)
    for (HLOCAL h = rect->previous; h && TfpOf(h)->column == rect->column; h = TfpOf(h)->previous)
      if (TfpOf(h)->bottom == rect->top) rectH = h;
  BYTE column = TfpOf(rectH)->column;
  for (HLOCAL h = rectH; h; h = TfpOf(h)->next) {
    const Tfp* r = CheckedTfp(h);
    for (RecordHandle l = r->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      // A line in a later column counts as below too, since text that follows the cut cannot stay
      // where it is.
      bool below = line->top + line->height + LineExtraSpace(line) > area->top || r->column != column;
      RecordHandle next = line->next;
      bool last = l == r->lastLine;
      UnlockLine(l, false);
      if (below) {
        HLOCAL* saved = FlowRects.CurrentTfpList;
        FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
        TruncateFrameLines(h, l);
        FlowRects.CurrentTfpList = saved;
        return;
      }
      if (last) break;
      l = next;
    }
  }
}

// Cuts the page's rectangles at the area's top. With the top at 850, one from 100 to 1000 ends at
// 850, and one from 900 to 1000 shrinks to nothing at 900. Just the first one cut gets
// kTfpFootnoteCut, and the dropping of text starts from it.
void FitColumnsToFootnoteArea(bool invalidate) {
  if (!FlowRects.FootnoteTfpList) return;
  const Tfp* area = TfpOf(FlowRects.FootnoteTfpList);
  HLOCAL marked = 0;
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) {
    Tfp* r = CheckedTfp(h);
    r->flags &= BYTE(~kTfpFootnoteCut);
    if (r->bottom > area->top) {
      r->bottom = area->top < r->top ? r->top : area->top;
      if (!marked) {
        marked = h;
        r->flags |= kTfpFootnoteCut;
      }
    }
  }
  if (marked) DropLinesBelowFootnoteArea(marked, invalidate);
}

// Sends the flow back to the cut rectangle and returns 1, unless the flow has not come that far or
// still has room in it. FlowY is left as it was.
int MoveToFootnoteCutRect() {
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) {
    const Tfp* r = CheckedTfp(h);
    if (h == Flow.CurrentFlowRect && !(r->flags & kTfpFootnoteCut)) return 0;
    if (r->flags & kTfpFootnoteCut) {
      if (h == Flow.CurrentFlowRect && Flow.FlowY < r->bottom) return 0;
      Flow.CurrentFlowRect = h;
      return 1;
    }
  }
  return 0;
}

// Starts from the count at the page's start, which stands when no line here has references. A line
// with number 4 and three references gives 6.
WORD LastReferencedFootnote(HLOCAL chain) {
  WORD last = Pagination.CurrentPageStart.footnotesReferenced;
  for (HLOCAL h = chain; h; h = TfpOf(h)->next)
    for (RecordHandle l = TfpOf(h)->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      if (line->footnoteRefs) last = WORD(line->footnoteNumber + line->footnoteRefs - 1);
      RecordHandle next = line->next;
      bool end = l == TfpOf(h)->lastLine;
      UnlockLine(l, false);
      if (end) break;
      l = next;
    }
  return last;
}

// Removes footnotes whose references have left the page, working from the end of the list, where
// the highest numbers stand.
void TrimFootnotesToPage() {
  if (!FlowRects.FootnoteTfpList) return;
  Tfp* area = CheckedTfp(FlowRects.FootnoteTfpList);
  if (area->firstLine == kNoRecord) return;
  WORD lastRef = LastReferencedFootnote(FlowRects.PageTfpList);
  const short oldTop = area->top;
  bool trimmed = false;
  while (area->lastLine != kNoRecord) {
    RecordHandle h = area->lastLine;
    const LineRecord* line = LockLine(h);
    bool separator = line->paragraph == kNoRecord;
    bool unreferenced = !separator && line->footnoteNumber > lastRef;
    bool onlySeparator = separator && area->firstLine == h;
    int height = line->height + LineExtraSpace(line);
    RecordHandle previous = line->previous;
    UnlockLine(h, false);
    // The separator goes with the last footnote line.
    if (!unreferenced && !(onlySeparator && trimmed)) break;
    FreeLine(h);
    area->top = short(area->top + height);
    trimmed = true;
    if (area->firstLine == h) {
      area->firstLine = area->lastLine = kNoRecord;
      break;
    }
    area->lastLine = previous;
    LineRecord* p = LockLine(previous);
    p->next = kNoRecord;
    p->flagsA |= kLineLastOfRect;
    UnlockLine(previous, true);
  }
  if (!trimmed) return;
  area->flags &= BYTE(~kTfpFootnoteFull);
  // The counters and the page's footnote line follow the new last line.
  Pagination.CurrentPageEnd.footnotesLaidOut = Pagination.CurrentPageStart.footnotesLaidOut;
  // The page-start line is put back first, as the area may now be empty; footnote text that
  // remains overwrites it below.
  if (Pagination.CurrentPageEnd.footnoteLine != kNoRecord && Pagination.CurrentPageStart.footnoteLine != kNoRecord) {
    LineRecord copy = *LockLine(Pagination.CurrentPageStart.footnoteLine);
    UnlockLine(Pagination.CurrentPageStart.footnoteLine, false);
    copy.firstSegment.next = 0;
    LineRecord* d = LockLine(Pagination.CurrentPageEnd.footnoteLine);
    FreeExtraSegments(d);
    *d = copy;
    UnlockLine(Pagination.CurrentPageEnd.footnoteLine, true);
  }
  if (area->lastLine != kNoRecord) {
    const LineRecord* l = LockLine(area->lastLine);
    if (l->paragraph != kNoRecord) Pagination.CurrentPageEnd.footnotesLaidOut = l->footnoteNumber;
    UnlockLine(area->lastLine, false);
    NoteFootnoteEnd(area);
  }
  // The columns take back the room.
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) {
    Tfp* r = CheckedTfp(h);
    // A bottom equal to the old top shows that the area held the rectangle up. When the top goes
    // from 850 to 890, one with an initialBottom of 870 stops at 870, one reaching further at 890.
    if (r->bottom == oldTop) r->bottom = std::min(area->top, r->initialBottom);
  }
  PositionFootnoteLines();
}

// Finds the first line whose references reach number, so a line holding 4 to 6 is found for 5. A
// number below the page's first reference yields that first line as well.
RecordHandle FindFootnoteReferenceLine(WORD number, HLOCAL* rect) {
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next)
    for (RecordHandle l = TfpOf(h)->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      bool reaches = line->footnoteRefs && WORD(line->footnoteNumber + line->footnoteRefs - 1) >= number;
      RecordHandle next = line->next;
      UnlockLine(l, false);
      if (reaches) {
        if (rect) *rect = h;
        return l;
      }
      if (l == TfpOf(h)->lastLine) break;
      l = next;
    }
  if (rect) *rect = 0;
  return kNoRecord;
}

// Drops footnote number and those after it, relying on the list being in ascending order, and sets
// the page-end counts to match what stays.
void CutFootnotesFrom(WORD number) {
  if (!FlowRects.FootnoteTfpList) return;
  Tfp* area = CheckedTfp(FlowRects.FootnoteTfpList);
  const short oldTop = area->top;
  // The first line of a footnote from number on, and the last one kept.
  RecordHandle cut = kNoRecord, kept = kNoRecord;
  for (RecordHandle l = area->firstLine; l != kNoRecord;) {
    const LineRecord* line = LockLine(l);
    bool from = line->paragraph != kNoRecord && line->footnoteNumber >= number;
    RecordHandle next = line->next;
    UnlockLine(l, false);
    if (from) {
      cut = l;
      break;
    }
    kept = l;
    if (l == area->lastLine) break;
    l = next;
  }
  if (cut != kNoRecord) {
    // The separator goes when nothing stays below it.
    if (kept == area->firstLine) {
      const LineRecord* k = LockLine(kept);
      bool separator = k->paragraph == kNoRecord;
      UnlockLine(kept, false);
      if (separator) {
        cut = kept;
        kept = kNoRecord;
      }
    }
    for (RecordHandle l = cut; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      // The links and height have to be read before FreeLine gives the record up.
      RecordHandle next = line->next;
      int height = line->height + LineExtraSpace(line);
      bool last = l == area->lastLine;
      UnlockLine(l, false);
      FreeLine(l);
      area->top = short(area->top + height);
      if (last) break;
      l = next;
    }
    if (kept == kNoRecord) {
      area->firstLine = area->lastLine = kNoRecord;
      // An empty area has no height, so top goes back to bottom whatever the heights added up to.
      area->top = area->bottom;
    } else {
      area->lastLine = kept;
      LineRecord* k = LockLine(kept);
      k->next = kNoRecord;
      k->flagsA |= kLineLastOfRect;
      UnlockLine(kept, true);
    }
    area->flags &= BYTE(~kTfpFootnoteFull);
    const PageDescription* d = Rec<PageDescription>(Pagination.PageDescriptionInForce);
    if (d && d->columnCount > 1 && FlowRects.PageTfpList) TfpOf(FlowRects.PageTfpList)->flags2 |= kTfpRefitColumns;
  }
  // The counters and the page's footnote line follow the new last line.
  Pagination.CurrentPageEnd.footnotesLaidOut = Pagination.CurrentPageStart.footnotesLaidOut;
  if (kept != kNoRecord) {
    const LineRecord* k = LockLine(kept);
    if (k->paragraph != kNoRecord) Pagination.CurrentPageEnd.footnotesLaidOut = k->footnoteNumber;
    UnlockLine(kept, false);
    NoteFootnoteEnd(area);
  } else if (Pagination.CurrentPageEnd.footnoteLine != kNoRecord && Pagination.CurrentPageStart.footnoteLine != kNoRecord) {
    // No footnote line is left on this page, so the page-end line becomes the page-start one
    // again.
    LineRecord copy = *LockLine(Pagination.CurrentPageStart.footnoteLine);
    UnlockLine(Pagination.CurrentPageStart.footnoteLine, false);
    copy.firstSegment.next = 0;
    LineRecord* d = LockLine(Pagination.CurrentPageEnd.footnoteLine);
    FreeExtraSegments(d);
    *d = copy;
    UnlockLine(Pagination.CurrentPageEnd.footnoteLine, true);
  }
  // Cutting from 4 drops a count of 6 to 3, so that lines placed again can count 4 to 6 once more
  // through LineNeedsFootnotes.
  if (Pagination.CurrentPageEnd.footnotesReferenced >= number) Pagination.CurrentPageEnd.footnotesReferenced = WORD(number - 1);
  // The columns take back the room.
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) {
    Tfp* r = CheckedTfp(h);
    if (r->bottom == oldTop) r->bottom = std::min(area->top, r->initialBottom);
  }
  PositionFootnoteLines();
}

// Tells when reflowing from one line on will not do: the area is full, or the page has several
// columns and footnotes that are not kept for the end.
bool FootnotesNeedWholePage() {
  if (!FlowRects.FootnoteTfpList) return false;
  const Tfp* area = TfpOf(FlowRects.FootnoteTfpList);
  if (area->flags & kTfpFootnoteFull) return true;
  const PageDescription* d = Rec<PageDescription>(Pagination.PageDescriptionInForce);
  return d && d->columnCount > 1 && DocumentHasFootnotes() && !(Document.FootnoteOptions & kFootnotesAtEnd);
}

// Returns -1 on failure, 2 when composing reached the end of the text and 1 otherwise, also when
// the footnote is not on this page. Formatting the whole page passes on its own result.
int ReflowFootnoteText(RecordHandle paragraph, WORD) {
  WORD n = FootnoteOfParagraph(paragraph);
  if (!n || n > Pagination.CurrentPageEnd.footnotesLaidOut) return 1;  // not on this page
  MainTextContext context;
  HLOCAL rect = 0;
  RecordHandle reference = FindFootnoteReferenceLine(n, &rect);
  // Text carried from the page before opens the area before any line.
  if (n <= Pagination.CurrentPageStart.footnotesLaidOut || reference == kNoRecord || FootnotesNeedWholePage()) {
    int r = FormatToPage(Shown.ShownPage, false, true);
    return r < 0 ? -1 : r;
  }
  // The footnotes from the edited one on go, and the main text flows
  // again from the line that references it: it lays them out anew.
  const LineRecord* l = LockLine(reference);
  RecordHandle before = l->previous;
  UnlockLine(reference, false);
  TruncateFrameLines(rect, reference);
  // With no line before, or none the flow can resume after, the page flows again from its start.
  if (before == kNoRecord || !ResumeAfterLine(before)) StartFlow(FlowRects.PageTfpList, Flow.PageStartLine);
  // This has to come before ComposeRects: the counts then stand at n - 1 or less, so the
  // referencing line, when placed again, asks for footnote n anew.
  CutFootnotesFrom(n);
  ResetRectsAfter(Flow.CurrentFlowRect);
  short s = ComposeRects(true);
  return s == PlaceFailed ? -1 : s == PlaceEndOfText ? 2 : 1;
}
