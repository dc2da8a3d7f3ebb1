// Text-frame rectangles: columns of a page description cut around the
// frames that text wraps around, so that page flow only fills rectangles.
#include "engine/tfp.h"

#include "engine/errors.h"
#include "engine/footarea.h"
#include "engine/linerec.h"
#include "engine/pageframes.h"
#include "engine/pools.h"
#include "engine/streams.h"

// Turns a page description into a linked chain of rectangles that text may fill. BuildFlowRects
// drives the work: it makes a rectangle per usable column, lets WalkCuttingFrames pick the frames
// that push text aside, splits or removes rectangles around them, and then records the final
// edges. For the main text it also places the footnote area and tracks the ceiling, the height
// above which footnotes may not grow. Functions that allocate report failure as -1 or a zero
// handle, while an empty chain is a valid result.
FlowRectState FlowRects{.CurrentTfpList = &FlowRects.PageTfpList};

// Forgets the chains without freeing them, so live rectangles have to go through FreePageChains
// first.
void ResetFlowRects() {
  FlowRects = FlowRectState{};
  FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
}

Tfp* CheckedTfp(HLOCAL h) {
  Tfp* t = TfpOf(h);
  if (!t || t->magic != kTfpMagic) ReportBadTfp(t);
  return t;
}

bool IsHeaderOrFooter(const FrameRecord& f) { return f.flags & (kFrameHeader | kFrameFooter); }

bool FrameCutsText(const FrameRecord& f) { return f.flags & (kFrameWrapAround | kFrameNoTextBeside); }

namespace {

// The new rectangle is linked to nothing and holds no lines; the caller puts it into a chain.
HLOCAL NewFlowRect(short left, short top, short right, short bottom, BYTE column) {
  HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(Tfp));
  if (!h) {
    ReportOutOfMemory(sizeof(Tfp));
    return 0;
  }
  Tfp* t = TfpOf(h);
  *t = Tfp{};
  t->magic = kTfpMagic;
  t->left = left;
  t->top = top;
  t->right = right;
  t->bottom = bottom;
  t->initialBottom = bottom;
  t->initialTop = top;
  t->column = column;
  t->firstLine = kNoRecord;
  t->lastLine = kNoRecord;
  return h;
}

const ColumnEntry* Columns(const PageDescription* d) { return d ? NearPtrAs<ColumnEntry>(d->columns) : nullptr; }

// Unlike the text walk, a null CurrentStream does not count as the main text here.
bool IsMainText() { return DocumentText.CurrentStream == &DocumentText.MainTextHead; }

// The footnote ceiling comes down to the bottom of a frame that cuts the
// text area from above, so that footnotes never grow over it.
void LowerFootnoteCeiling(const FrameRecord& f, const PageDescription& d, WORD* ceiling) {
  // Headers, footers and frames that let text run through them leave the ceiling alone, and a null
  // ceiling means the caller keeps none.
  if (!ceiling || IsHeaderOrFooter(f) || !FrameCutsText(f)) return;
  int textBottom = int(d.height) - int(d.bottomMargin);
  int leftBound = d.leftMargin;
  int rightBound = int(d.width) - int(d.rightMargin);
  // The ceiling only moves down. With a ceiling of 100, a frame from 200 to 400 sets it to 400,
  // and a later frame ending at 300 changes nothing.
  if (f.top >= textBottom || f.bottom <= int(*ceiling)) return;
  // The frame has to reach into the width between the margins, by its right edge, its left edge or
  // by spanning it; one that lies wholly in a margin does not count.
  bool overlaps = (f.right > leftBound && f.right < rightBound) || (f.left > leftBound && f.left < rightBound) ||
                  (f.left <= leftBound && f.right >= rightBound);
  if (overlaps) *ceiling = WORD(f.bottom);
}

}  // namespace

// The new rectangle takes over the column number of rect, so pieces of a split column stay in that
// column. On failure the chain is unchanged.
HLOCAL InsertFlowRectAfter(HLOCAL rect, short left, short top, short right, short bottom) {
  Tfp* r = CheckedTfp(rect);
  HLOCAL h = NewFlowRect(left, top, right, bottom, r->column);
  if (!h) return 0;
  Tfp* n = TfpOf(h);
  n->previous = rect;
  n->next = r->next;
  // The old follower is still read from r->next here, so this must come before r->next is
  // replaced.
  if (r->next) CheckedTfp(r->next)->previous = h;
  r->next = h;
  return h;
}

void FreeFrameLines(HLOCAL rect) {
  Tfp* r = CheckedTfp(rect);
  RecordHandle h = r->firstLine;
  while (h != kNoRecord) {
    LineRecord* line = LockLine(h);
    // The next handle is read before the line is freed. A line that cannot be locked ends the
    // walk.
    RecordHandle next = line ? line->next : kNoRecord;
    if (line) UnlockLine(h, false);
    // Freeing stops at lastLine even if that line has a follower, so lines beyond this rectangle's
    // range are left alone.
    bool last = h == r->lastLine;
    FreeLine(h);
    if (last) break;
    h = next;
  }
  r->firstLine = r->lastLine = kNoRecord;
}

// Returns the rectangle that followed, so a caller can remove while walking the chain; *list is
// moved on when the head goes.
HLOCAL RemoveFlowRect(HLOCAL* list, HLOCAL rect) {
  Tfp* r = CheckedTfp(rect);
  FreeFrameLines(rect);
  HLOCAL next = r->next;
  if (r->previous)
    CheckedTfp(r->previous)->next = next;
  else
    *list = next;
  if (next) CheckedTfp(next)->previous = r->previous;
  // Wiping the mark before the memory is released keeps the dead rectangle from passing as a live
  // one.
  r->magic = 0;
  LocalFree(rect);
  return next;
}

// RemoveFlowRect moves *list to the next rectangle, so the loop ends with *list at 0.
void FreeFlowRects(HLOCAL* list) {
  while (*list) RemoveFlowRect(list, *list);
}

void FreePageChains() {
  FreeFlowRects(&FlowRects.PageTfpList);
  FreeFlowRects(&FlowRects.FootnoteTfpList);
}

// Overwrites *list, so a chain still in it must be freed beforehand. A missing description or no
// text height gives an empty list and 0; -1 means memory ran out.
int BuildColumnRects(HLOCAL* list, HLOCAL description, WORD* footnoteCeiling) {
  *list = 0;
  const PageDescription* d = Rec<PageDescription>(description);
  if (!d) return 0;
  // The ceiling starts at the top margin and is set even when no rectangle follows; cutting frames
  // lower it later.
  if (IsMainText() && footnoteCeiling) *footnoteCeiling = d->topMargin;
  if (!(d->topMargin < WORD(d->height - d->bottomMargin))) return 0;
  const ColumnEntry* columns = Columns(d);
  HLOCAL last = 0;
  for (WORD i = 0; columns && i < d->columnCount; ++i) {
    // A column without width gets no rectangle but keeps its number: if the second of three is
    // empty, the rectangles carry columns 1 and 3.
    if (!(columns[i].left < columns[i].right)) continue;
    short top = short(d->topMargin), bottom = short(d->height - d->bottomMargin);
    HLOCAL h = last ? InsertFlowRectAfter(last, short(columns[i].left), top, short(columns[i].right), bottom)
                    : NewFlowRect(short(columns[i].left), top, short(columns[i].right), bottom, 1);
    if (!h) {
      FreeFlowRects(list);
      return -1;
    }
    // InsertFlowRectAfter copied the number of the column before, so it is set here for both ways
    // of making the rectangle.
    TfpOf(h)->column = BYTE(i + 1);
    if (!last) *list = h;
    last = h;
  }
  return 0;
}

// Returns -1 if nothing of the rectangle is left, 0 if the frame misses it, else bits for the room
// that remains: 1 above, 2 below, 4 left, 8 right. A rectangle 0,0 to 100,100 with a frame 20,30
// to 60,50 gives 15.
int FrameOverlapCode(int l, int t, int r, int b, const FrameRecord& f) {
  if (f.left <= l && r <= f.right && f.top <= t && b <= f.bottom) return -1;
  // Edges that merely touch are no overlap.
  if (!(l < f.right && r > f.left && b > f.top && t < f.bottom)) return 0;
  int code = 0;
  if (t < f.top && b >= f.top) code |= 1;
  if (t <= f.bottom && b > f.bottom) code |= 2;
  if (l < f.left && r >= f.left) code |= 4;
  if (l <= f.right && r > f.right) code |= 8;
  // With no text allowed beside the frame, the side bits are dropped: 15 becomes 3, while 12, room
  // at the sides alone, removes the rectangle.
  if (f.flags & kFrameNoTextBeside) {
    if ((code & 12) && !(code & 3)) return -1;
    code &= 3;
  }
  return code;
}

// Fills p with left, top, right, bottom per piece, in reading order, and returns their number, at
// most four. For the rectangle 0,0 to 100,100 and the frame 20,30 to 60,50, code 15 gives
// 0,0,100,30, then 0,30,20,50, then 60,30,100,50 and 0,50,100,100.
int SplitPieces(int code, int l, int t, int r, int b, const FrameRecord& f, short p[4][4]) {
  const int fl = f.left, ft = f.top, fr = f.right, fb = f.bottom;
  auto set = [&](int i, int a, int c, int d, int e) {
    p[i][0] = short(a);
    p[i][1] = short(c);
    p[i][2] = short(d);
    p[i][3] = short(e);
  };
  bool above = code & 1, below = code & 2, left = code & 4, right = code & 8;
  int n = 0;
  // Beside the frame the pieces reach from the frame's top (or the
  // rectangle's, without room above) to its bottom (or the rectangle's).
  int sideTop = above ? ft : t;
  int sideBottom = below ? fb : b;
  if (above) set(n++, l, t, r, ft);
  if (left) set(n++, l, sideTop, fl, sideBottom);
  if (right) set(n++, fr, sideTop, r, sideBottom);
  if (below) set(n++, l, fb, r, b);
  return n;
}

// The first piece reuses the rectangle and the others are linked behind it. *rect ends on the last
// piece, so the caller goes on behind all of them and does not test them against the same frame
// again.
int SplitRectAroundFrame(int code, HLOCAL* rect, HLOCAL frame) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  Tfp* r = CheckedTfp(*rect);
  short pieces[4][4];
  int n = SplitPieces(code, r->left, r->top, r->right, r->bottom, *f, pieces);
  if (n == 0) return 0;
  r->left = pieces[0][0];
  r->top = pieces[0][1];
  r->right = pieces[0][2];
  r->bottom = pieces[0][3];
  for (int i = 1; i < n; ++i) {
    HLOCAL h = InsertFlowRectAfter(*rect, pieces[i][0], pieces[i][1], pieces[i][2], pieces[i][3]);
    if (!h) return -1;
    *rect = h;
  }
  return 0;
}

int CutRectsAroundFrame(HLOCAL* list, HLOCAL frame, HLOCAL layingOutFrame, WORD* footnoteCeiling, HLOCAL description) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  if (!f || frame == layingOutFrame || !FrameCutsText(*f) || IsHeaderOrFooter(*f)) return 0;
  // Done before the cutting, as the ceiling depends on the frame and margins and not on which
  // rectangles remain.
  if (IsMainText() && description) LowerFootnoteCeiling(*f, *Rec<PageDescription>(description), footnoteCeiling);
  for (HLOCAL h = *list; h;) {
    Tfp* r = CheckedTfp(h);
    int code = FrameOverlapCode(r->left, r->top, r->right, r->bottom, *f);
    if (code < 0) {
      // Takes the follower from RemoveFlowRect, because the handle h is no longer valid.
      h = RemoveFlowRect(list, h);
      continue;
    }
    if (code > 0 && SplitRectAroundFrame(code, &h, frame) < 0) return -1;
    h = CheckedTfp(h)->next;
  }
  return 0;
}

// Calls cut for the frames that push text aside on this page and stops at the first nonzero
// result, which it returns. Page frames come first, then the repeating frames of the current
// layout. When a frame's own text is laid out, frames of its chain count only from behind it.
int WalkCuttingFrames(WORD page, HLOCAL layingOutFrame, bool skipPageFrames, CuttingFrameProc cut, void* context) {
  const FrameRecord* laying = Rec<FrameRecord>(layingOutFrame);
  bool layingRepeating = laying && (laying->flags & kFrameRepeating);
  bool layingPageFrame = laying && !layingRepeating;
  if (!skipPageFrames) {
    // Frames later in the list lie above earlier ones: a page frame's own
    // text is cut only by those after it.
    bool cutting = !laying || layingRepeating;
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) {
      const FrameRecord* f = Rec<FrameRecord>(h);
      // Relies on the page frames being kept in ascending page order.
      if (f->page > page) break;
      if (h == layingOutFrame) {
        cutting = true;
        continue;
      }
      if (f->page != page || !cutting || !FrameCutsText(*f)) continue;
      if (int r = cut(h, context); r != 0) return r;
    }
  }
  // The text of a frame that does not repeat is not cut by the layout's repeating frames.
  if (layingPageFrame) return 0;
  const PageLayout* layout = Rec<PageLayout>(FlowRects.CurrentPageLayout);
  if (!layout) return 0;
  bool cutting = !layingRepeating;
  for (HLOCAL h = layout->frames; h; h = Rec<FrameRecord>(h)->next) {
    const FrameRecord* f = Rec<FrameRecord>(h);
    if (h == layingOutFrame) {
      cutting = true;
      continue;
    }
    if (!cutting || IsHeaderOrFooter(*f) || !FrameCutsText(*f) || !FrameShownOnPage(h, page, FlowRects.CurrentPageLayout))
      continue;
    if (int r = cut(h, context); r != 0) return r;
  }
  return 0;
}

namespace {

struct CutContext {
  HLOCAL* list;
  HLOCAL layingOutFrame;
  WORD* footnoteCeiling;
  HLOCAL description;
};

int CutChainByFrame(HLOCAL frame, void* context) {
  CutContext& c = *static_cast<CutContext*>(context);
  if (CutRectsAroundFrame(c.list, frame, c.layingOutFrame, c.footnoteCeiling, c.description) < 0) return -1;
  // The 1 stops the walk early and is no error; CutRectsAroundFrames turns it back into 0.
  return *c.list ? 0 : 1;  // nothing left to cut
}

}  // namespace

int CutRectsAroundFrames(HLOCAL* list, WORD page, HLOCAL layingOutFrame, bool skipPageFrames, WORD* footnoteCeiling,
                         HLOCAL description) {
  CutContext c{list, layingOutFrame, footnoteCeiling, description};
  return WalkCuttingFrames(page, layingOutFrame, skipPageFrames, &CutChainByFrame, &c) < 0 ? -1 : 0;
}

// The area starts without height at the bottom of the text, from the left of the first column to
// the right of the last. With a height of 1000 and a bottom margin of 100, top and bottom are both
// 900.
int BuildFootnoteAreaRect(HLOCAL* area, HLOCAL description, bool withCarriedFootnotes, WORD* footnoteCeiling) {
  *area = 0;
  const PageDescription* d = Rec<PageDescription>(description);
  const ColumnEntry* columns = Columns(d);
  if (!columns || !d->columnCount) return 0;
  short y = short(d->height - d->bottomMargin);
  HLOCAL h = NewFlowRect(short(columns[0].left), y, short(columns[d->columnCount - 1].right), y, 1);
  if (!h) return -1;
  *area = h;
  // *area is already set here, so the caller can free the rectangle if this fails.
  if (withCarriedFootnotes && LayOutCarriedFootnotes(h, footnoteCeiling ? *footnoteCeiling : 0) < 0) return -1;
  return 0;
}

// On failure both chains are freed. The handle in *footnoteArea may be freed before an area is
// built, so it must come in as 0 or a live chain.
int BuildFlowRects(HLOCAL* list, HLOCAL* footnoteArea, WORD page, HLOCAL description, HLOCAL layingOutFrame,
                   bool skipPageFrames, bool withCarriedFootnotes, WORD* footnoteCeiling) {
  auto fail = [&] {
    FreeFlowRects(list);
    if (footnoteArea) FreeFlowRects(footnoteArea);
    return -1;
  };
  if (BuildColumnRects(list, description, footnoteCeiling) < 0) return fail();
  if (*list && CutRectsAroundFrames(list, page, layingOutFrame, skipPageFrames, footnoteCeiling, description) < 0)
    return fail();
  const PageDescription* d = Rec<PageDescription>(description);
  WORD textBottom = d ? d->topMargin : 0;
  for (HLOCAL h = *list; h; h = TfpOf(h)->next) {
    Tfp* r = CheckedTfp(h);
    // Splitting changed the edges after the rectangles were made, so the initial ones are taken
    // again here.
    r->initialBottom = r->bottom;
    r->initialTop = r->top;
    if (WORD(r->bottom) > textBottom) textBottom = WORD(r->bottom);
  }
  FlowRects.DescriptionTextBottom = textBottom;
  if (footnoteArea) {
    if (IsMainText()) {
      if (BuildFootnoteAreaRect(footnoteArea, description, withCarriedFootnotes, footnoteCeiling) < 0) return fail();
    } else {
      *footnoteArea = 0;
    }
  }
  return 0;
}

// Finds the next rectangle behind start in reference's column that begins where reference ends and
// shares a side with it or lies within its width. Above a split, reference 0,0,100,30 first finds
// 0,30,20,50; passing that hit as start then finds 60,30,100,50.
HLOCAL FindFlowRectBelow(HLOCAL reference, HLOCAL start) {
  const Tfp* ref = CheckedTfp(reference);
  for (HLOCAL h = CheckedTfp(start)->next; h; h = TfpOf(h)->next) {
    const Tfp* r = CheckedTfp(h);
    // The rectangles of a column stand together in the chain, so another column ends the search.
    if (r->column != ref->column) return 0;
    if (r->top != ref->bottom) continue;
    if (r->left == ref->left || r->right == ref->right || (ref->left < r->left && r->right < ref->right)) return h;
  }
  return 0;
}
