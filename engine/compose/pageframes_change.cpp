// Frames moved or changed: the page's rectangles built again around the
// frames keeping every line that can stay, the text frames the change
// touched laid out again, the frame changes of an edit turned into stale
// pages, and the view scrolled to a frame.
#include <algorithm>

#include "engine/document.h"
#include "engine/footarea.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pageflow.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"

PageViewHooks PageView{};
PageFrameState PageFrame{};

void ResetPageFrame() { PageFrame = PageFrameState{}; }

namespace {

struct ChangedFrameNode {
  HLOCAL frame;
  HLOCAL next;
};

void Invalidate(int left, int top, int right, int bottom) {
  if (InvalidatePageArea && left < right && top < bottom) InvalidatePageArea(left, top, right, bottom);
}

// The frame with the handles that stand just outside it.
void InvalidateFrame(const FrameRecord* f) {
  constexpr int kHandleMargin = 120;
  Invalidate(f->left - kHandleMargin, f->top - kHandleMargin, f->right + kHandleMargin, f->bottom + kHandleMargin);
}

void InvalidateRects(HLOCAL chain) {
  for (HLOCAL h = chain; h; h = TfpOf(h)->next) {
    const Tfp* r = TfpOf(h);
    Invalidate(r->left, std::min(r->top, r->initialTop), r->right, std::max(r->bottom, r->initialBottom));
  }
}

bool Intersects(int l, int t, int r, int b, int l2, int t2, int r2, int b2) {
  return l < r2 && l2 < r && t < b2 && t2 < b;
}

bool Selected(const FrameRecord* f) { return f->flags & kFrameSelected; }

// The frames shown on the page: placed and anchored frames, then the
// current layout's frames that the page shows. A nonzero answer of visit
// ends the walk with it.
template <class Visit>
int ForEachFrameOnPage(Visit visit) {
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) {
    if (Rec<FrameRecord>(h)->page > Shown.ShownPage) break;
    if (Rec<FrameRecord>(h)->page == Shown.ShownPage)
      if (int r = visit(h)) return r;
  }
  for (HLOCAL h = Document.AnchoredFrames; h; h = Rec<FrameRecord>(h)->next)
    if (IsFrameAnchoredOnPage(h))
      if (int r = visit(h)) return r;
  const PageLayout* l = Rec<PageLayout>(FlowRects.CurrentPageLayout);
  for (HLOCAL h = l ? l->frames : 0; h; h = Rec<FrameRecord>(h)->next)
    if (FrameShownOnPage(h, Shown.ShownPage, FlowRects.CurrentPageLayout))
      if (int r = visit(h)) return r;
  return 0;
}

// Rectangles built alike: the edges they had when their chain was built.
bool SameEdges(const Tfp* a, const Tfp* b) {
  return a->left == b->left && a->right == b->right && a->initialTop == b->initialTop &&
         a->initialBottom == b->initialBottom;
}

int LineBottom(RecordHandle h) {
  const LineRecord* l = LockLine(h);
  int bottom = l->top + l->height + LineExtraSpace(l);
  UnlockLine(h, false);
  return bottom;
}

bool LastLineOverhangs(const Tfp* r) { return r->lastLine != kNoRecord && LineBottom(r->lastLine) > r->bottom; }

void TakeOverRect(Tfp* to, Tfp* from) {
  to->firstLine = from->firstLine;
  to->lastLine = from->lastLine;
  to->flags = from->flags;
  to->flags2 = from->flags2;
  to->topAdjust = from->topAdjust;
  to->movedLines = from->movedLines;
  to->bottom = from->bottom;
  from->firstLine = from->lastLine = kNoRecord;
}

// Ends the chain's lines after its last line: the next word of that line
// may still name a line of a rectangle thrown away.
void EndLinesAtLastPlaced(HLOCAL chain) {
  for (HLOCAL h = chain; h; h = TfpOf(h)->next) {
    const Tfp* r = TfpOf(h);
    if (r->lastLine == kNoRecord) continue;
    bool later = false;
    for (HLOCAL n = r->next; n; n = TfpOf(n)->next) later |= TfpOf(n)->firstLine != kNoRecord;
    if (later) continue;
    LineRecord* l = LockLine(r->lastLine);
    l->next = kNoRecord;
    UnlockLine(r->lastLine, true);
    return;
  }
}

// Whether the frame's chain as built now differs from the one it holds.
bool FrameChainChanged(HLOCAL frame) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  HLOCAL* savedList = FlowRects.CurrentTfpList;
  RecordHandle* savedStream = DocumentText.CurrentStream;
  HLOCAL fresh = 0;
  FlowRects.CurrentTfpList = &fresh;
  DocumentText.CurrentStream = &f->text;
  bool changed = true;
  if (BuildFlowRects(&fresh, nullptr, Shown.ShownPage, f->description, frame, false, false, nullptr) == 0) {
    changed = false;
    HLOCAL a = fresh, b = f->textAreas;
    for (; a && b; a = TfpOf(a)->next, b = TfpOf(b)->next)
      if (!SameEdges(TfpOf(a), TfpOf(b))) changed = true;
    if (a || b) changed = true;
  }
  FreeFlowRects(&fresh);
  FlowRects.CurrentTfpList = savedList;
  DocumentText.CurrentStream = savedStream;
  return changed;
}


bool IsLayoutFrame(const FrameRecord* f) { return f->flags & (kFrameRepeating | kFrameHeader | kFrameFooter); }

// The page a frame of the page-frame or anchored list stands on.
// A frame's page is composed again, and with widow control the page
// before it too: the widow test at that page's end lays out the first
// line of the frame's page on trial, in the rectangle its frames cut.
void MarkFramePageStale(WORD page) {
  MarkPageStale(page);
  if (page > 1 && (Document.FlowOptions & kFlowWidowOrphan)) MarkPageStale(WORD(page - 1));
}

WORD PageOfFrame(HLOCAL frame) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  return (f->flags & kFrameFloating) ? GetFloatingFramePage(frame) : f->page;
}

// The first rectangle before the one the flow goes on in whose lines
// leave room for the line that follows them in a later rectangle.
HLOCAL RectWithRoomForNextLine() {
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) {
    HLOCAL after = TfpOf(h)->next;
    while (after && TfpOf(after)->firstLine == kNoRecord) after = TfpOf(after)->next;
    if (!after) return 0;
    const Tfp* r = TfpOf(h);
    int end = r->top - r->topAdjust;
    if (r->lastLine != kNoRecord) {
      end = LineFlowEnd(LockLine(r->lastLine));
      UnlockLine(r->lastLine, false);
    }
    const LineRecord* next = LockLine(TfpOf(after)->firstLine);
    bool room = r->bottom - end >= next->height;
    UnlockLine(TfpOf(after)->firstLine, false);
    if (room) return h;
  }
  return 0;
}

// The page's chains built again, keeping what can stay: 1, or 0 when
// nothing was kept or the chains could not be built (the page was then
// composed again or left as it was).
int RebuildPageAroundFrames() {
  HLOCAL fresh = 0, freshArea = 0;
  WORD ceiling = 0;
  if (BuildFlowRects(&fresh, &freshArea, Shown.ShownPage, Pagination.PageDescriptionInForce, 0, false, false, &ceiling) < 0) return 0;
  HLOCAL o = FlowRects.PageTfpList, n = fresh;
  while (o && n && SameEdges(TfpOf(o), TfpOf(n)) && !LastLineOverhangs(TfpOf(o))) {
    o = TfpOf(o)->next;
    n = TfpOf(n)->next;
  }
  if (!o && !n) {
    FreeFlowRects(&fresh);
    FreeFlowRects(&freshArea);
    return 1;
  }
  // A balanced chain, or footnotes that the new frames would overlap, are
  // composed again whole.
  const Tfp* area = FlowRects.FootnoteTfpList ? TfpOf(FlowRects.FootnoteTfpList) : nullptr;
  bool whole = !FlowRects.PageTfpList || (TfpOf(FlowRects.PageTfpList)->flags & kTfpBalanced) ||
               (area && ((area->flags & kTfpFootnoteFull) || (area->firstLine != kNoRecord && WORD(area->top) < ceiling)));
  bool kept = false;
  if (!whole) {
    for (HLOCAL a = FlowRects.PageTfpList, b = fresh; a != o; a = TfpOf(a)->next, b = TfpOf(b)->next) {
      kept |= TfpOf(a)->firstLine != kNoRecord;
      TakeOverRect(TfpOf(b), CheckedTfp(a));
    }
    if (o && n) kept |= KeepLinesOfChangedRect(o, n);
  }
  if (!kept) {
    InvalidateRects(FlowRects.PageTfpList);
    InvalidateRects(fresh);
    FreeFlowRects(&fresh);
    FreeFlowRects(&freshArea);
    FormatToPage(Shown.ShownPage, false, true);
    return 0;
  }
  HLOCAL old = FlowRects.PageTfpList;
  FlowRects.PageTfpList = fresh;
  EndLinesAtLastPlaced(FlowRects.PageTfpList);
  InvalidateRects(o);
  FreeFlowRects(&old);
  FlowRects.FootnoteCeiling = ceiling;
  TakeOverFootnoteLines(freshArea);
  // A kept rectangle with room below its lines for the line that went on
  // after it (room the footnotes gave back, or a flow rule's move that the
  // moved frame may no longer call for): the lines after it flow again,
  // and the footnotes only they referenced go with them.
  while (HLOCAL roomy = RectWithRoomForNextLine()) {
    HLOCAL after = TfpOf(roomy)->next;
    while (TfpOf(after)->firstLine == kNoRecord) after = TfpOf(after)->next;
    TruncateFrameLines(after, TfpOf(after)->firstLine);
    TakeOverFootnoteLines(0);
  }
  // A kept line whose footnote did not fit the old area: its footnote
  // may fit now, before the lines that follow it.
  if (Pagination.CurrentPageEnd.footnotesReferenced > Pagination.CurrentPageEnd.footnotesLaidOut && DocumentHasFootnotes() &&
      !(Document.FootnoteOptions & kFootnotesAtEnd)) {
    FormatToPage(Shown.ShownPage, false, true);
    return 0;
  }
  Flow.PageStartLine = kNoRecord;
  if (RecordHandle start = Pagination.CurrentPageStart.mainLine; start != kNoRecord) {
    if (LockLine(start)->paragraph != kNoRecord) Flow.PageStartLine = start;
    UnlockLine(start, false);
  }
  ResumeAfterLastPlacedLine();
  bool pageBreak = false;
  if (Flow.LastPlacedLineHandle != kNoRecord && Flow.LastPlacedLineHandle != Flow.PageStartLine) {
    pageBreak = LockLine(Flow.LastPlacedLineHandle)->flagsC & kLineBreakAfter;
    UnlockLine(Flow.LastPlacedLineHandle, false);
  }
  if (pageBreak)
    DropReusableLines();
  else
    ComposeRects(true);
  Invalidate(0, Flow.FlowY, 32767, 32767);
  return 1;
}

void RefreshFrameAfterFrameChange(HLOCAL frame, bool withOldRect, bool force) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  if (Selected(f)) {
    if (withOldRect) Invalidate(f->dragLeft, f->dragTop, f->dragRight, f->dragBottom);
    RefreshTextFrame(frame);
    InvalidateFrame(f);
    return;
  }
  if (!(f->flags & kFrameText)) return;
  if (force || FrameTouchesSelectedFrames(frame) || !f->textAreas || FrameChainChanged(frame)) {
    FreeFlowRects(&f->textAreas);
    FormatTextFrame(frame);
    InvalidateFrame(f);
  }
}

}  // namespace

WORD LayoutRunStart(HLOCAL layout, WORD page) {
  if (!Document.LayoutList || !Rec<PageLayout>(Document.LayoutList)->next || page <= 1 || !Pagination.PageTableCount) return 1;
  WORD p = page;
  // The entry of page n - 1's end names the layout of page n.
  while (p > 2) {
    const PageRecord* e = PageEntry(WORD(p - 3));
    if (!e || e->layout != layout) return p;
    --p;
  }
  return layout == Document.LayoutList || layout == Document.StartingLayout ? 1 : 2;
}

bool KeepLinesOfChangedRect(HLOCAL oldRect, HLOCAL newRect) {
  Tfp* o = CheckedTfp(oldRect);
  Tfp* n = CheckedTfp(newRect);
  if (o->firstLine == kNoRecord || o->top != n->top || o->left != n->left || o->right != n->right) return false;
  // The lines that still end above the new bottom stay where they are.
  RecordHandle lastKept = kNoRecord, firstCut = kNoRecord;
  bool anchors = false;
  for (RecordHandle l = o->firstLine; l != kNoRecord;) {
    const LineRecord* line = LockLine(l);
    bool fits = line->top + line->height + LineExtraSpace(line) <= n->bottom;
    bool anchor = line->flagsD & kLineAnchor;
    RecordHandle next = line->next;
    UnlockLine(l, false);
    if (!fits) {
      firstCut = l;
      break;
    }
    lastKept = l;
    anchors |= anchor;
    if (l == o->lastLine) break;
    l = next;
  }
  if (lastKept == kNoRecord) return false;
  n->firstLine = o->firstLine;
  n->lastLine = lastKept;
  n->topAdjust = o->topAdjust;
  if (anchors) n->flags2 |= kTfpFloatingPlaced;
  LineRecord* k = LockLine(lastKept);
  k->flagsA |= kLineLastOfRect;
  if (firstCut != kNoRecord) k->flagsB &= BYTE(~kLineSpaceAfterCounted);
  k->next = kNoRecord;
  UnlockLine(lastKept, true);
  // What was cut off is freed with the old rectangle.
  if (firstCut == kNoRecord) {
    o->firstLine = o->lastLine = kNoRecord;
  } else {
    o->firstLine = firstCut;
  }
  return true;
}

void TakeOverFootnoteLines(HLOCAL newArea) {
  HLOCAL area = FlowRects.FootnoteTfpList;
  Pagination.CurrentPageEnd.footnotesReferenced = LastReferencedFootnote(FlowRects.PageTfpList);
  // The area spans the columns whatever the frames: the old one stays,
  // with the footnotes the kept lines still reference.
  if (!area) {
    FlowRects.FootnoteTfpList = newArea;
    return;
  }
  FreeFlowRects(&newArea);
  TfpOf(area)->flags &= BYTE(~kTfpFootnoteFull);
  TrimFootnotesToPage();
  if (TfpOf(area)->firstLine == kNoRecord) {
    Pagination.CurrentPageEnd.footnotesLaidOut = Pagination.CurrentPageStart.footnotesLaidOut;
    TfpOf(area)->top = TfpOf(area)->bottom;
  }
  FitColumnsToFootnoteArea(false);
}

bool SelectedFramesTouchText(bool withOldRect) {
  const PageDescription* d = Rec<PageDescription>(Pagination.PageDescriptionInForce);
  if (!d) return false;
  int l = d->leftMargin, t = d->topMargin, r = d->width - d->rightMargin, b = d->height - d->bottomMargin;
  return ForEachFrameOnPage([&](HLOCAL h) {
    const FrameRecord* f = Rec<FrameRecord>(h);
    if (!Selected(f)) return 0;
    if (Intersects(f->left, f->top, f->right, f->bottom, l, t, r, b)) return 1;
    return withOldRect && Intersects(f->dragLeft, f->dragTop, f->dragRight, f->dragBottom, l, t, r, b) ? 1 : 0;
  });
}

bool FrameTouchesSelectedFrames(HLOCAL frame) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  return ForEachFrameOnPage([&](HLOCAL h) {
    const FrameRecord* s = Rec<FrameRecord>(h);
    if (h == frame || !Selected(s)) return 0;
    return Intersects(f->left, f->top, f->right, f->bottom, s->left, s->top, s->right, s->bottom) ||
                   Intersects(f->left, f->top, f->right, f->bottom, s->dragLeft, s->dragTop, s->dragRight,
                              s->dragBottom)
               ? 1
               : 0;
  });
}

int RefreshTextFrame(HLOCAL frame) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  if (!f) return 0;
  f->flags &= ~kFrameFromStyleSheet;
  if (f->flags & kFrameText) {
    FreeFlowRects(&f->textAreas);
    if (FormatTextFrame(frame) < 0) return 0;
    if ((f->flags & kFrameTextEdited) && PageView.recomputeCaret) PageView.recomputeCaret(frame);
  }
  InvalidateFrame(f);
  return 1;
}

int ReflowAroundFrames(bool withOldRect, bool force) {
  if (!Shown.ShownPage) return 0;  // no page is laid out
  int result = 1;
  {
    MainTextContext context;
    if (force || SelectedFramesTouchText(withOldRect)) result = RebuildPageAroundFrames();
    ForEachFrameOnPage([&](HLOCAL h) {
      RefreshFrameAfterFrameChange(h, withOldRect, force);
      return 0;
    });
  }
  if (PageView.update) PageView.update();
  return result;
}

void NoteChangedFrame(HLOCAL frame) {
  HLOCAL node = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(ChangedFrameNode));
  if (node) {
    NearPtrAs<ChangedFrameNode>(node)->frame = frame;
    HLOCAL* link = &PageFrame.ChangedFrames;
    while (*link) link = &NearPtrAs<ChangedFrameNode>(*link)->next;
    *link = node;
  }
  const FrameRecord* f = Rec<FrameRecord>(frame);
  if (IsLayoutFrame(f)) {
    PageFrame.FrameChangePage = 1;
    if (FlowRects.CurrentPageLayout != Document.StartingLayout) {
      PageFrame.FrameChangePage = LayoutRunStart(FlowRects.CurrentPageLayout, Shown.ShownPage);
      if (f->flags & kFrameLeftOnly) ++PageFrame.FrameChangePage;
    }
    TruncatePageTable(std::min<WORD>(WORD(PageFrame.FrameChangePage - 1), Pagination.PageTableCount));
    return;
  }
  PageFrame.FrameChangePage = PageOfFrame(frame);
  MarkFramePageStale(PageFrame.FrameChangePage);
}

void NoteFrameChangeForUndo(HLOCAL frame) {
  PageFrame.FrameChangeScope = kFrameChangeScope;
  if (PageView.setReformat) PageView.setReformat();
  if (IsLayoutFrame(Rec<FrameRecord>(frame))) {
    PageFrame.FrameChangePage = Shown.ShownPage;
    TruncatePageTable(0);
    return;
  }
  PageFrame.FrameChangePage = PageOfFrame(frame);
  MarkFramePageStale(PageFrame.FrameChangePage);
}

void ClearChangedFrames() {
  while (PageFrame.ChangedFrames) {
    HLOCAL next = NearPtrAs<ChangedFrameNode>(PageFrame.ChangedFrames)->next;
    LocalFree(PageFrame.ChangedFrames);
    PageFrame.ChangedFrames = next;
  }
}

void ApplyFrameChanges(bool scroll) {
  if (PageFrame.FrameChangeScope == kFrameTextScope && Shown.ShownPage == PageFrame.FrameChangePage) {
    for (HLOCAL n = PageFrame.ChangedFrames; n; n = NearPtrAs<ChangedFrameNode>(n)->next) {
      FrameRecord* f = Rec<FrameRecord>(NearPtrAs<ChangedFrameNode>(n)->frame);
      if (!(f->flags & kFrameText)) continue;
      FreeFlowRects(&f->textAreas);
      FormatTextFrame(NearPtrAs<ChangedFrameNode>(n)->frame);
      InvalidateFrame(f);
    }
  } else if (PageFrame.FrameChangePage) {
    // The first call may stop short of the page: a page composed before
    // it ended where the text could not go on.
    if (FormatToPage(PageFrame.FrameChangePage, false, true) >= 0 && Shown.ShownPage != PageFrame.FrameChangePage)
      FormatToPage(PageFrame.FrameChangePage, false, true);
  }
  if (PageView.hideCaret) PageView.hideCaret();
  if (PageFrame.SelectedFrameCount == 0 && PageView.rememberMainCaret) PageView.rememberMainCaret();
  for (HLOCAL n = PageFrame.ChangedFrames; n; n = NearPtrAs<ChangedFrameNode>(n)->next) {
    FrameRecord* f = Rec<FrameRecord>(NearPtrAs<ChangedFrameNode>(n)->frame);
    if (Selected(f)) continue;
    f->flags |= kFrameSelected;
    ++PageFrame.SelectedFrameCount;
  }
  if (PageView.framesSelected) PageView.framesSelected();
  if (scroll && PageFrame.ChangedFrames) ScrollToFrame(NearPtrAs<ChangedFrameNode>(PageFrame.ChangedFrames)->frame, false);
  ClearChangedFrames();
}

void ShowChangedFramePage(bool scroll) {
  WORD caretPage = 0;
  bool known = Selection.CaretParagraph != kNoRecord && PageOfPosition(Selection.CaretParagraph, Selection.CaretOffset, &caretPage);
  if (known && caretPage == PageFrame.FrameChangePage) {
    ShowCaretPage(PageFrame.FrameChangePage);
  } else if (PageFrame.FrameChangePage) {
    FormatToPage(PageFrame.FrameChangePage, true, true);
  }
  if (scroll && PageView.scrollCaretIntoView) PageView.scrollCaretIntoView();
}

void ScrollToFrame(HLOCAL frame, bool repaintAll) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  const PageDescription* d = Rec<PageDescription>(Pagination.PageDescriptionInForce);
  if (!f || !d || !PageView.windowSize || !PageView.origin || !PageView.setOrigin) return;
  int width = 0, height = 0, x = 0, y = 0;
  PageView.windowSize(&width, &height);
  PageView.origin(&x, &y);
  // Centred on the frame when the page is larger than the window and the
  // frame's centre is not in view; the page centred when it fits.
  auto axis = [](int origin, int window, int page, int centre) {
    if (page <= window) return -(window - page) / 2;
    if (origin < 0 || centre < origin || centre >= origin + window)
      return std::clamp(centre - window / 2, 0, page - window);
    return origin;
  };
  y = axis(y, height, d->height, (f->top + f->bottom) / 2);
  x = axis(x, width, d->width, (f->left + f->right) / 2);
  PageView.setOrigin(x, y);
  if (repaintAll)
    Invalidate(-32767, -32767, 32767, 32767);
  else
    InvalidateFrame(f);
}
