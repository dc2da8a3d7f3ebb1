// Pagination: only the shown page is laid out; every other page is its
// recorded end state, from which the next page is composed.
#include "engine/paginate.h"

#include <cstring>

#include "engine/changes.h"
#include "engine/colbalance.h"
#include "engine/dcwrap.h"
#include "engine/document.h"
#include "engine/flowrules.h"
#include "engine/footarea.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pagebreak.h"
#include "engine/pageframes.h"
#include "engine/pageflow.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/reports.h"

// Composes the page that is shown from the recorded end of the page before it, and records its own
// end for the page after. LoadPageStartState turns a record into CurrentPageStart, FormatToPage
// composes with it page by page, ComposeRects fills the rectangles, and CapturePageEndState
// followed by SavePageRecord writes CurrentPageEnd back into the page table. A changed end marks
// the next record stale, so later pages are composed again only as far as the change carries. The
// rest answers where a position or the caret lies and whether text can fit at all. These steps
// share Pagination, FlowRects, Flow and Shown, so their order matters.
PaginationState Pagination{};

// Forgets the handles without freeing what they name. FreeComposerState therefore frees the
// scratch lines and the table before it calls this.
void ResetPagination() { Pagination = PaginationState{}; }

namespace {

// Overwrites the whole record, including the link to further tab segments, so a line that may own
// some goes through FreeExtraSegments first. A paragraph of kNoRecord marks a line that stands for
// no text, which LineHoldsParagraph tests.
void EmptyLine(LineRecord* l) {
  *l = LineRecord{};
  l->magic = kLineMagic;
  l->paragraph = kNoRecord;
  l->rulerParagraph = kNoRecord;
  l->next = l->previous = kNoRecord;
}

// The scratch lines of a state, made on first use.
bool EnsureScratchLines(PageStartState* s) {
  for (RecordHandle* h : {&s->mainLine, &s->footnoteLine})
    if (*h == kNoRecord) {
      *h = NewLine();
      // A line already made stays in the state, so a later call makes only the one still wanting.
      if (*h == kNoRecord) return false;
      LineRecord* l = LockLine(*h);
      EmptyLine(l);
      UnlockLine(*h, true);
    }
  return true;
}

// Copies contents between two records that each keep their own handle. The source is copied to a
// local and unlocked before the target is locked, so only one of the two is held at a time. A
// missing handle, or a line copied to itself, leaves everything as it was.
void CopyLine(RecordHandle dst, RecordHandle src) {
  if (dst == kNoRecord || src == kNoRecord || dst == src) return;
  LineRecord copy = *LockLine(src);
  UnlockLine(src, false);
  // With the link kept, two lines would own the same segments and both would free them.
  copy.firstSegment.next = 0;  // further tab segments stay with their line
  copy.next = copy.previous = kNoRecord;
  LineRecord* d = LockLine(dst);
  // The target's own segments must go before the assignment overwrites the link to them.
  FreeExtraSegments(d);
  *d = copy;
  UnlockLine(dst, true);
}

// The entry's line fields into a scratch line.
void LoadLine(RecordHandle h, RecordHandle para, WORD offset, const RunState& run, WORD length, RecordHandle ruler,
              WORD refs, WORD first) {
  LineRecord* l = LockLine(h);
  FreeExtraSegments(l);
  EmptyLine(l);
  l->paragraph = para;
  l->start = offset;
  l->endState = run;
  l->length = length;
  l->rulerParagraph = ruler;
  l->footnoteRefs = refs;
  l->footnoteNumber = first;
  // The table does not record this flag, so it is worked out from the lengths. In a paragraph of
  // length 21, a line at 15 with length 5 ends at 20 and is the last; with length 4 it ends at 19
  // and is not.
  if (para != kNoRecord && WORD(offset + length) >= WORD(ParagraphLength(para) - 1)) l->flagsA = kLineLastOfParagraph;
  UnlockLine(h, true);
}

// Each call that locks the block needs an Untable to match it.
PageRecord* Table() { return Pagination.PageTableBlock ? static_cast<PageRecord*>(GlobalLock(Pagination.PageTableBlock)) : nullptr; }
void Untable() {
  if (Pagination.PageTableBlock) GlobalUnlock(Pagination.PageTableBlock);
}

BYTE PageKindOf(BYTE flags2) { return BYTE((flags2 & kPageKindMask) >> kPageKindShift); }

bool LineHoldsParagraph(RecordHandle h) {
  if (h == kNoRecord) return false;
  LineRecord* l = LockLine(h);
  bool has = l->paragraph != kNoRecord;
  UnlockLine(h, false);
  return has;
}

// Odd pages take the right description and even pages the left one. The right one also serves even
// pages when the layout has a single description or no left one. No layout gives 0.
HLOCAL DescriptionForPage(HLOCAL layout, WORD page) {
  const PageLayout* l = Rec<PageLayout>(layout);
  if (!l) return 0;
  if ((l->options & kLayoutOneDescription) || (page & 1) || !l->leftDescription) return l->rightDescription;
  return l->leftDescription;
}

// Text is left over in two cases: the last footnote line laid out is followed by more of its own
// stream, or a footnote numbered one above footnotesLaidOut exists. With three laid out to their
// ends, the answer hangs on a stream for number 4.
bool FootnoteTextRemains(const PageStartState& state) {
  if (state.footnoteLine != kNoRecord) {
    const LineRecord* f = LockLine(state.footnoteLine);
    bool more = f->paragraph != kNoRecord &&
                (!(f->flagsA & kLineLastOfParagraph) || NextParagraph(f->paragraph) != kNoRecord);
    UnlockLine(state.footnoteLine, false);
    if (more) return true;
  }
  return FootnoteStream(WORD(state.footnotesLaidOut + 1)) != nullptr;
}

HLOCAL FirstLayout() {
  if (Document.StartingLayout) return Document.StartingLayout;
  return Document.LayoutList;
}

}  // namespace

namespace {
// Counts the shown page's chains built, so that what was kept of one is known stale.
struct ShownChainState {
  // Raised before the shown page's rectangles are built anew and when the composer's state is
  // freed. Whoever keeps something taken from the chain keeps this number with it and compares the
  // two later.
  DWORD Generation = 0;
};
ShownChainState ShownChain{};
}  // namespace

DWORD ShownChainGeneration() { return ShownChain.Generation; }

// The index counts from 0, so page n is at n - 1, and the state page n starts from is at n - 2.
// Past the table the answer is null. Growing the table can move the block, so an entry fetched
// before that must be fetched again.
PageRecord* PageEntry(WORD index) {
  if (index >= Pagination.PageTableCount || !Pagination.PageTableBlock) return nullptr;
  PageRecord* table = Table();
  Untable();  // a global block does not move while the composer works
  return table + index;
}

// Shortens the table by its count alone; the block keeps its size until the count reaches 0, when
// it is freed. A count at or above the present one changes nothing.
void TruncatePageTable(WORD count) {
  if (count >= Pagination.PageTableCount) return;
  Pagination.PageTableCount = count;
  if (count == 0 && Pagination.PageTableBlock) {
    GlobalFree(Pagination.PageTableBlock);
    Pagination.PageTableBlock = 0;
  }
}

// Sets the count in either direction. When growth is refused, by the limit or by lack of memory,
// the old table and its count stay as they were.
bool SetPageTableCount(WORD count) {
  if (count <= Pagination.PageTableCount) {
    TruncatePageTable(count);
    return true;
  }
  if (count > kMaxPageRecords) return false;
  DWORD bytes = DWORD(count) * sizeof(PageRecord);
  HGLOBAL grown = Pagination.PageTableBlock ? GlobalReAlloc(Pagination.PageTableBlock, bytes, GMEM_MOVEABLE) : GlobalAlloc(GHND, bytes);
  if (!grown) return false;
  Pagination.PageTableBlock = grown;
  PageRecord* table = Table();
  // GlobalReAlloc without GMEM_ZEROINIT leaves the added bytes undefined, so the new records are
  // cleared here.
  std::memset(table + Pagination.PageTableCount, 0, DWORD(count - Pagination.PageTableCount) * sizeof(PageRecord));
  Untable();
  Pagination.PageTableCount = count;
  return true;
}

// Makes the state page 1 starts from: no line before it, no footnotes counted, and the first
// layout in force. The scratch lines are emptied rather than freed, so their handles stay good.
// The page number is set only when the caller passes a place for it.
void ResetPageStartState(WORD* startPage, PageStartState* state) {
  EnsureScratchLines(state);
  for (RecordHandle h : {state->mainLine, state->footnoteLine}) {
    if (h == kNoRecord) continue;
    LineRecord* l = LockLine(h);
    FreeExtraSegments(l);
    EmptyLine(l);
    UnlockLine(h, true);
  }
  state->footnotesReferenced = state->footnotesLaidOut = 0;
  state->flags = state->flags2 = 0;
  state->layout = FirstLayout();
  std::memset(state->reserved, 0, sizeof state->reserved);
  if (startPage) *startPage = 1;
}

// Copies field by field because each state owns its two scratch lines. Assigning the whole
// structure would leave both states with the same handles, and FreeComposerState would free them
// twice.
void CopyPageState(PageStartState* dst, const PageStartState* src) {
  EnsureScratchLines(dst);
  CopyLine(dst->mainLine, src->mainLine);
  CopyLine(dst->footnoteLine, src->footnoteLine);
  dst->footnotesReferenced = src->footnotesReferenced;
  dst->footnotesLaidOut = src->footnotesLaidOut;
  dst->flags = src->flags;
  dst->flags2 = src->flags2;
  dst->layout = src->layout;
  std::memcpy(dst->reserved, src->reserved, sizeof dst->reserved);
}

// The layout in a page's record is the one for the page after it, so page 5 reads entry 3, the
// record of page 4. A page being composed asks for its start state instead, which carries the same
// value. With one layout or none in the list, no record is consulted.
int LayoutOfPage(WORD page, HLOCAL* layout, HLOCAL* description, bool fromStartState) {
  HLOCAL l = Document.LayoutList;
  if (Document.LayoutList && Rec<PageLayout>(Document.LayoutList)->next) {
    if (page <= 1)
      l = FirstLayout();
    else if (fromStartState && Pagination.CurrentPageStart.layout)
      l = Pagination.CurrentPageStart.layout;
    else if (const PageRecord* e = PageEntry(WORD(page - 2)); e && e->layout)
      l = e->layout;
    else
      l = FirstLayout();
  }
  if (layout) *layout = l;
  if (description) *description = DescriptionForPage(l, page);
  return 1;
}

// Compares the layout in force with that of the page before. Page 5 reads entry 2, the record of
// page 3, since that names the layout page 4 used. Page 2 has no such record and compares with the
// first layout, which page 1 takes.
bool IsFirstPageOfLayout(WORD page) {
  if (page <= 1) return true;
  if (page == 2) return FlowRects.CurrentPageLayout != FirstLayout();
  const PageRecord* e = PageEntry(WORD(page - 3));
  return e && e->layout != FlowRects.CurrentPageLayout;
}

// Loads the state from which composing towards page n has to begin. The page this leads to comes
// back in startPage and may lie before n, when a record on the way is stale or the table is too
// short; FormatToPage then works forward from there.
void LoadPageStartState(WORD n, WORD* startPage, PageStartState* state) {
  EnsureScratchLines(state);
  if (n <= 1 || !Pagination.PageTableBlock || Pagination.PageTableCount == 0) {
    ResetPageStartState(startPage, state);
    return;
  }
  // Beyond the table from a shown page at its end; not past the last page.
  if (n > Pagination.PageTableCount + 1 && Shown.ShownPage && Shown.ShownPage < n && Shown.ShownPage >= Pagination.PageTableCount &&
      !(PageEntry(WORD(Pagination.PageTableCount - 1))->flags & kPageLast)) {
    const PageRecord* shown = PageEntry(WORD(Shown.ShownPage - 1));
    // The shown page's own record is stale, so its end cannot be built on. The page is composed
    // again from the start state that is still held.
    if (Shown.ShownPage == Pagination.PageTableCount && shown && (shown->flags2 & kPageStale)) {
      if (state != &Pagination.CurrentPageStart) CopyPageState(state, &Pagination.CurrentPageStart);
      *startPage = Shown.ShownPage;
    } else {
      // The shown page is finished and its end state is still in memory, so the next page follows
      // from it without a record.
      CopyPageState(state, &Pagination.CurrentPageEnd);
      *startPage = WORD(Shown.ShownPage + 1);
    }
    return;
  }
  WORD p = WORD(n < Pagination.PageTableCount + 1 ? n : Pagination.PageTableCount + 1);
  // Looks for the first stale record before the page wanted. With 8 records, n of 6 and page 3
  // stale, p begins at 6, and i of 4 finds entry 2 stale, so p becomes 3: that page is composed
  // again from the record of page 2, which still holds.
  for (WORD i = 2; i <= p; ++i)
    if (PageEntry(WORD(i - 2))->flags2 & kPageStale) {
      p = WORD(i - 1);
      break;
    }
  // Composing to the end must not begin beyond the last page. With 8 records and page 8 flagged
  // last, p goes from 9 to 8, so page 8 is composed again and its flag ends the loop in
  // FormatToPage.
  if (n == kComposeToEnd)
    while (p >= 2 && (PageEntry(WORD(p - 2))->flags & kPageLast)) --p;
  if (p <= 1) {
    ResetPageStartState(startPage, state);
    return;
  }
  const PageRecord* e = PageEntry(WORD(p - 2));
  LoadLine(state->mainLine, e->mainParagraph, e->mainOffset, e->mainRun, e->mainLength, e->mainRuler,
           e->mainFootnoteRefs, e->mainFirstFootnote);
  LoadLine(state->footnoteLine, e->footnoteParagraph, e->footnoteOffset, e->footnoteRun, e->footnoteLength,
           e->footnoteRuler, 0, e->footnotesLaidOut);
  state->footnotesReferenced = e->footnotesReferenced;
  state->footnotesLaidOut = e->footnotesLaidOut;
  state->flags = e->flags;
  state->flags2 = e->flags2;
  state->layout = e->layout;
  std::memcpy(state->reserved, e->reserved, sizeof state->reserved);
  *startPage = p;
}

// Takes the last placed line as the page's end. On a page of footnotes alone only the footnote
// line and the layout move on; the main line stays where the text ended. LastPlacedLine reads the
// current chain, so that is switched for the call and put back afterwards.
void CapturePageEndState() {
  if (Flow.FootnoteOnlyChain) {
    HLOCAL* savedList = FlowRects.CurrentTfpList;
    FlowRects.CurrentTfpList = &FlowRects.FootnoteTfpList;
    RecordHandle lastFootnote = LastPlacedLine(nullptr);
    FlowRects.CurrentTfpList = savedList;
    EnsureScratchLines(&Pagination.CurrentPageEnd);
    if (lastFootnote != kNoRecord) CopyLine(Pagination.CurrentPageEnd.footnoteLine, lastFootnote);
    Pagination.CurrentPageEnd.layout = FlowRects.CurrentPageLayout;
    Pagination.CurrentPageEnd.reserved[4] = Pagination.CurrentPageEnd.reserved[5] = 0;
    return;
  }
  HLOCAL* saved = FlowRects.CurrentTfpList;
  FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
  RecordHandle last = LastPlacedLine(nullptr);
  FlowRects.CurrentTfpList = saved;
  EnsureScratchLines(&Pagination.CurrentPageEnd);
  if (last != kNoRecord) {
    CopyLine(Pagination.CurrentPageEnd.mainLine, last);
    LineRecord* l = LockLine(Pagination.CurrentPageEnd.mainLine);
    // The line holds the number of its first footnote and how many it refers to: first 4 with 2
    // references gives 5. Without references its number is taken as it stands.
    Pagination.CurrentPageEnd.footnotesReferenced =
        l->footnoteRefs ? WORD(l->footnoteNumber + l->footnoteRefs - 1) : l->footnoteNumber;
    UnlockLine(Pagination.CurrentPageEnd.mainLine, false);
  } else {
    // No line was placed, so the page ends where it began and the next one takes up the text at
    // the same point.
    CopyLine(Pagination.CurrentPageEnd.mainLine, Pagination.CurrentPageStart.mainLine);
    Pagination.CurrentPageEnd.footnotesReferenced = Pagination.CurrentPageStart.footnotesReferenced;
  }
  LineRecord* l = LockLine(Pagination.CurrentPageEnd.mainLine);
  bool breakAfter = l->paragraph != kNoRecord && (l->flagsC & kLineBreakAfter);
  // A break that names a page layout starts the next page with it.
  HLOCAL breakLayout = 0;
  if (l->paragraph != kNoRecord) PageBreakOfLine(l, nullptr, &breakLayout);
  UnlockLine(Pagination.CurrentPageEnd.mainLine, false);
  Pagination.CurrentPageEnd.layout = FlowRects.CurrentPageLayout;
  // A layout named by the break is used only if it is still in the document's list; otherwise the
  // current layout goes on.
  for (HLOCAL h = Document.LayoutList; h && breakLayout; h = Rec<PageLayout>(h)->next)
    if (h == breakLayout) Pagination.CurrentPageEnd.layout = breakLayout;
  Pagination.CurrentPageEnd.flags2 = BYTE(breakAfter ? Pagination.CurrentPageEnd.flags2 | kPageEndsAtBreak
                                          : Pagination.CurrentPageEnd.flags2 & ~kPageEndsAtBreak);
  Pagination.CurrentPageEnd.flags2 &= BYTE(~0x18);
  Pagination.CurrentPageEnd.reserved[4] = Pagination.CurrentPageEnd.reserved[5] = 0;
}

// Files CurrentPageEnd under the shown page's number, so ShownPage must be set and the end
// captured beforehand. Comparing with the old record decides whether the pages after it are
// affected.
void SavePageRecord() {
  WORD p = Shown.ShownPage;
  if (p == 0 || p > kMaxPageRecords) return;
  bool added = false;
  if (Pagination.PageTableCount < p) {
    // Records have no gaps: with 4 of them page 5 can be added, but page 6 is not recorded.
    if (Pagination.PageTableCount < p - 1) return;
    // Without a block the count is 0, and the test above lets only page 1 through, so a single
    // record is enough.
    HGLOBAL grown = Pagination.PageTableBlock ? GlobalReAlloc(Pagination.PageTableBlock, DWORD(p) * sizeof(PageRecord), GMEM_MOVEABLE)
                                   : GlobalAlloc(GHND, sizeof(PageRecord));
    if (!grown) {
      EngineReports.tell(EngineReport::kPageTableOutOfMemory, {});
      return;
    }
    Pagination.PageTableBlock = grown;
    Pagination.PageTableCount = p;
    added = true;
  }
  Pagination.PageTableValid = true;
  PageRecord image{};
  const LineRecord* m = LockLine(Pagination.CurrentPageEnd.mainLine);
  image.mainParagraph = m->paragraph;
  image.mainOffset = m->start;
  image.mainRun = m->endState;
  image.mainLength = m->length;
  image.mainRuler = m->rulerParagraph;
  image.mainFootnoteRefs = m->footnoteRefs;
  image.mainFirstFootnote = m->footnoteNumber;
  UnlockLine(Pagination.CurrentPageEnd.mainLine, false);
  const LineRecord* f = LockLine(Pagination.CurrentPageEnd.footnoteLine);
  image.footnoteParagraph = f->paragraph;
  image.footnoteOffset = f->start;
  image.footnoteRun = f->endState;
  image.footnoteLength = f->length;
  image.footnoteRuler = f->rulerParagraph;
  UnlockLine(Pagination.CurrentPageEnd.footnoteLine, false);
  image.footnotesReferenced = Pagination.CurrentPageEnd.footnotesReferenced;
  image.footnotesLaidOut = Pagination.CurrentPageEnd.footnotesLaidOut;
  image.flags = Pagination.CurrentPageEnd.flags;
  image.flags2 = BYTE(Pagination.CurrentPageEnd.flags2 & ~kPageStale);
  image.layout = Pagination.CurrentPageEnd.layout;
  std::memcpy(image.reserved, Pagination.CurrentPageEnd.reserved, sizeof image.reserved);
  PageRecord* e = PageEntry(WORD(p - 1));
  // Cleared before the comparison, so that staleness alone does not count as a change.
  e->flags2 &= BYTE(~kPageStale);
  // An added record holds undefined bytes and counts as changed whatever the comparison would
  // find.
  bool changed = added || std::memcmp(&image, e, sizeof image) != 0;
  if (changed) {
    // A changed last page drops the records behind it. Any other change marks just the next page
    // stale, and composing that one decides about the page after it. If page 4 ends as it did
    // before, page 5 keeps its record.
    bool later = Pagination.PageTableCount > p;
    *e = image;
    if (later && (image.flags & kPageLast))
      TruncatePageTable(p);
    else if (later)
      PageEntry(p)->flags2 |= kPageStale;
  }
  // The page before cannot be the last one, since this page follows it.
  if (p > 1) PageEntry(WORD(p - 2))->flags &= BYTE(~kPageLast);
}

namespace {

// A page's start is current when the record of the page before it is there and not stale. Page 1
// starts from nothing and is current in any case.
bool StartStateCurrent(WORD page) {
  if (page <= 1) return true;
  const PageRecord* e = PageEntry(WORD(page - 2));
  return e && !(e->flags2 & kPageStale);
}

// The shown page holds a line with the position.
bool OnShownPage(RecordHandle paragraph, WORD offset) {
  bool first = true;
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next)
    for (RecordHandle l = TfpOf(h)->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      // A line holds the offsets from its start up to, but not including, its end. A paragraph's
      // last line also takes any offset at or beyond its end.
      bool here = line->paragraph == paragraph && offset >= line->start &&
                  (offset < line->start + line->length || (line->flagsA & kLineLastOfParagraph));
      // If the first line on the page is a paragraph's last, starts at 40 and has length 10,
      // offset 45 is here but 50 is not. An empty paragraph at offset 0 is exempt, as its position
      // would otherwise be found nowhere.
      if (here && first && (line->flagsA & kLineLastOfParagraph) && offset >= line->start + line->length &&
          line->start + line->length > 0)
        here = false;  // the end of the paragraph the page begins in
      RecordHandle next = line->next;
      bool last = l == TfpOf(h)->lastLine;
      UnlockLine(l, false);
      if (here) return true;
      first = false;
      // The chain of lines can run on past this rectangle, so the walk ends at the rectangle's own
      // last line.
      if (last) break;
      l = next;
    }
  return false;
}

}  // namespace

// Returns 1 when the page is certain. On 0 the page given is only as far as the records can be
// relied on, and composing has to go on from there.
int PageOfPosition(RecordHandle paragraph, WORD offset, WORD* page) {
  if (Shown.ShownPage && OnShownPage(paragraph, offset)) {
    *page = Shown.ShownPage;
    if (StartStateCurrent(Shown.ShownPage)) return 1;
    // The position is on the shown page, but that page may still change. If page 3 is stale and
    // page 6 is shown, the start of page 4 is not current, so the answer is page 3.
    WORD p = 1;
    while (p < Shown.ShownPage && StartStateCurrent(WORD(p + 1))) ++p;
    *page = p;
    return 0;
  }
  // Walks paragraphs and page ends side by side. A paragraph is on page n when that page's
  // recorded end lies in it or beyond it, so n rises only when page n ends in the paragraph at
  // hand.
  WORD n = 1;
  RecordHandle p = DocumentText.MainTextHead;
  while (p != kNoRecord) {
    const PageRecord* e = PageEntry(WORD(n - 1));
    if (!e || (e->flags2 & kPageStale)) {
      *page = n;
      return 0;
    }
    if ((e->flags & kPageNoTextArea) || e->mainParagraph == kNoRecord) {
      ++n;
      continue;
    }
    if (p == e->mainParagraph) {
      bool endsParagraph = WORD(e->mainOffset + e->mainLength) >= WORD(ParagraphLength(p) - 1);
      // If the page's last line covers 50 to 60 of our paragraph, offset 60 belongs to the next
      // page. When that line also ends the paragraph, the position after its text stays on this
      // page.
      if (p != paragraph || (offset >= e->mainOffset + e->mainLength && !endsParagraph)) {
        ++n;  // the next page may end in the same paragraph
        continue;
      }
    }
    if (p == paragraph) {
      *page = n;
      return 1;
    }
    p = NextParagraph(p);
  }
  *page = n;
  return 0;
}

void MarkPageStale(WORD page) {
  if (page >= 1 && Pagination.PageTableCount >= page) PageEntry(WORD(page - 1))->flags2 |= kPageStale;
}

// Marks the nearest earlier page that has a text area. With page 5 shown the search begins at
// entry 3, page 4, and stops after entry 1, page 2. The flag is kPagePrintStale, not kPageStale,
// so LoadPageStartState does not take it as a reason to compose again.
void MarkPreviousPageStale() {
  if (Shown.ShownPage <= 2) return;
  for (int i = Shown.ShownPage - 2; i >= 1; --i) {
    PageRecord* e = PageEntry(WORD(i));
    if (!e || (e->flags & kPageNoTextArea)) continue;
    e->flags |= kPagePrintStale;
    return;
  }
}

bool HasFramesAfterPage(WORD page) {
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->page > page) return true;
  return false;
}

bool HasFramesOnShownPage() {
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->page == Shown.ShownPage) return true;
  for (HLOCAL h = Document.AnchoredFrames; h; h = Rec<FrameRecord>(h)->next)
    if (IsFrameAnchoredOnPage(h)) return true;
  return false;
}

// A full table counts as incomplete, since pages beyond the limit could not be recorded. Otherwise
// no record may be stale and the final one must carry the last-page flag.
bool IsPaginationComplete() {
  if (!Pagination.PageTableBlock || Pagination.PageTableCount == 0 || Pagination.PageTableCount >= kMaxPageRecords) return false;
  for (WORD i = 0; i < Pagination.PageTableCount; ++i)
    if (PageEntry(i)->flags2 & kPageStale) return false;
  return PageEntry(WORD(Pagination.PageTableCount - 1))->flags & kPageLast;
}

// Gives the start of the page's last main line, not the position after it. While the record is
// unresolved more paragraphs are loaded, and the entry is fetched again each time because loading
// may alter the table. Returns 0 when there is no record or it stays unresolved.
int PageEndPosition(WORD index, RecordHandle* paragraph, WORD* offset) {
  const PageRecord* e = PageEntry(index);
  if (!e) return 0;
  while ((e->flags & kPageUnresolved) && e->mainParagraph != kNoRecord && LoadNextParagraph && LoadNextParagraph())
    e = PageEntry(index);
  if (e->flags & kPageUnresolved) return 0;
  *paragraph = e->mainParagraph;
  *offset = e->mainOffset;
  return 1;
}

// Fills the current chain and settles how it ended. The result is the end of the text, a page
// break, a full chain or a failure. With invalidate set the flow is left ready to go on after the
// last placed line.
short ComposeRects(bool invalidate) {
  for (;;) {
    short s = FillRects(invalidate);
    // A footnote had to move, so filling is taken up again after the last line that kept its
    // place.
    if (s == PlaceFootnoteMove) {
      ResumeAfterLastPlacedLine();
      continue;
    }
    // Only the main text and a chain of footnotes alone may write the page's end. A frame's text
    // runs through here too and must leave the page table untouched.
    bool mainOrFootnotes = FlowRects.CurrentTfpList == &FlowRects.PageTfpList || Flow.FootnoteOnlyChain;
    if (s == PlaceEndOfText || s == PlacePageBreak) {
      const PageDescription* d =
          Rec<PageDescription>(FlowRects.CurrentPageDescription ? *FlowRects.CurrentPageDescription : Pagination.PageDescriptionInForce);
      // Columns are evened out only when the text stops before the chain is full; full columns
      // have nothing to even out.
      if (d && d->columnCount > 1 && (d->columnFlags & kColumnsBalanced)) {
        DropReusableLines();
        BalanceColumns();
      }
      DropReusableLines();
      if (mainOrFootnotes) {
        Pagination.CurrentPageEnd.flags &= BYTE(~kPageLast);
        if (s == PlaceEndOfText) {
          Pagination.CurrentPageEnd.flags2 |= kPageTextEnded;
          // The end of the text makes this the last page unless something still needs a later one:
          // a frame on a higher page, a footnote that runs on, or footnotes gathered at the end
          // that have no page yet.
          bool last = !HasFramesAfterPage(Shown.ShownPage);
          // Footnote text that goes on opens the next page's area.
          if (last && DocumentHasFootnotes() && !(Document.FootnoteOptions & kFootnotesAtEnd) &&
              Pagination.CurrentPageEnd.footnoteLine != kNoRecord) {
            const LineRecord* f = LockLine(Pagination.CurrentPageEnd.footnoteLine);
            bool more = f->paragraph != kNoRecord &&
                        (!(f->flagsA & kLineLastOfParagraph) || NextParagraph(f->paragraph) != kNoRecord);
            UnlockLine(Pagination.CurrentPageEnd.footnoteLine, false);
            if (more) last = false;
          }
          // Gathered footnotes follow the text on pages of their own.
          BYTE previousKind = BYTE((Pagination.CurrentPageStart.flags2 & kPageKindMask) >> kPageKindShift);
          if (last && DocumentHasFootnotes() && (Document.FootnoteOptions & kFootnotesAtEnd) && !Flow.FootnoteOnlyChain &&
              previousKind != kPageFootnotesOnly)
            last = false;
          // The capture comes first so that FootnoteTextRemains judges by the footnote line just
          // placed, not by the one the page began with.
          if (Flow.FootnoteOnlyChain) CapturePageEndState();
          if (last && Flow.FootnoteOnlyChain && FootnoteTextRemains(Pagination.CurrentPageEnd)) last = false;
          if (last) Pagination.CurrentPageEnd.flags |= kPageLast;
          if (!last || HasFramesOnShownPage()) Pagination.CurrentPageStart.flags &= BYTE(~kPageLast);
        } else {
          Pagination.CurrentPageStart.flags &= BYTE(~kPageLast);
        }
        Pagination.CurrentPageEnd.flags &= BYTE(~kPageFlowRuleEnd);
        CapturePageEndState();
        SavePageRecord();
      }
      if (invalidate) ResumeAfterLastPlacedLine();
      return s;
    }
    if (s == kChainFull) {
      if (*FlowRects.CurrentTfpList) TfpOf(*FlowRects.CurrentTfpList)->flags &= BYTE(~kTfpBalanced);
      int moved = 0;
      if (mainOrFootnotes) {
        // Both calls run before the capture, so the record shows the page as they leave it. A
        // negative result still records the page but is returned as a failure.
        moved = ApplyPageEndRules(invalidate);
        TrimFootnotesToPage();
        Pagination.CurrentPageEnd.flags &= BYTE(~(kPageLast | kPageFlowRuleEnd));
        Pagination.CurrentPageEnd.flags2 &= BYTE(~kPageTextEnded);
        if (moved > 0) Pagination.CurrentPageEnd.flags |= kPageFlowRuleEnd;
      }
      DropReusableLines();
      if (mainOrFootnotes) {
        CapturePageEndState();
        SavePageRecord();
      }
      if (invalidate) ResumeAfterLastPlacedLine();
      return moved < 0 ? short(PlaceFailed) : kChainFull;
    }
    DropReusableLines();
    if (mainOrFootnotes) {
      CapturePageEndState();
      SavePageRecord();
    }
    if (invalidate) ResumeAfterLastPlacedLine();
    return PlaceFailed;
  }
}

namespace {

// Footnotes gathered at the end of the document: a page of them alone.
short ComposeFootnoteOnlyPage(WORD page) {
  if (BuildFlowRects(&FlowRects.FootnoteTfpList, nullptr, page, Pagination.PageDescriptionInForce, 0, false, false, nullptr) < 0)
    return PlaceFailed;
  // No rectangle for text: the page is recorded as having no text area, and kChainFull lets
  // FormatToPage go on to the next page.
  if (!FlowRects.FootnoteTfpList) {
    Pagination.CurrentPageEnd.flags |= kPageNoTextArea;
    CapturePageEndState();
    SavePageRecord();
    return kChainFull;
  }
  TfpOf(FlowRects.FootnoteTfpList)->flags |= kTfpFootnoteOnly;
  HLOCAL* savedList = FlowRects.CurrentTfpList;
  FlowRects.CurrentTfpList = &FlowRects.FootnoteTfpList;
  // Must be set before the flow starts and stay set through ComposeRects, because the capture
  // reads it to take the footnote line instead of the main one.
  Flow.FootnoteOnlyChain = true;
  Flow.PageStartLine = kNoRecord;
  const LineRecord* f = LockLine(Pagination.CurrentPageStart.footnoteLine);
  bool continues = f->paragraph != kNoRecord;
  UnlockLine(Pagination.CurrentPageStart.footnoteLine, false);
  // Without a footnote line to continue from, the flow begins with no start line.
  StartFlow(FlowRects.FootnoteTfpList, continues ? Pagination.CurrentPageStart.footnoteLine : kNoRecord);
  Flow.PageStartLine = continues ? Pagination.CurrentPageStart.footnoteLine : kNoRecord;
  short s = ComposeRects(false);
  Flow.FootnoteOnlyChain = false;
  FlowRects.CurrentTfpList = savedList;
  return s;
}

}  // namespace

// Composes the main text of one page together with its footnote area, beginning after the line in
// CurrentPageStart, or at the head of the text when that line holds no paragraph. A page without
// rectangles is recorded and passed over.
short ComposePage(WORD page) {
  if (BuildFlowRects(&FlowRects.PageTfpList, &FlowRects.FootnoteTfpList, page, Pagination.PageDescriptionInForce, 0, false, true, &FlowRects.FootnoteCeiling) <
      0)
    return PlaceFailed;
  if (!FlowRects.PageTfpList) {
    Pagination.CurrentPageEnd.flags |= kPageNoTextArea;
    CapturePageEndState();
    SavePageRecord();
    return kChainFull;
  }
  RecordHandle start = LineHoldsParagraph(Pagination.CurrentPageStart.mainLine) ? Pagination.CurrentPageStart.mainLine : kNoRecord;
  Flow.PageStartLine = start;
  StartFlow(FlowRects.PageTfpList, start);
  return ComposeRects(false);
}

void UseMainTextContext() {
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
  FlowRects.CurrentPageDescription = &Pagination.PageDescriptionInForce;
}

MainTextContext::MainTextContext() { UseMainTextContext(); }

// Composes forward until page n is shown. Fewer pages may exist, so the page shown at the end can
// be lower than n. Returns -1 on failure, 2 when the page reached is the last, and 1 otherwise.
int FormatToPage(WORD n, bool placeCaret, bool rebuild) {
  MainTextContext context;
  short status = 1;
  bool first = true;
  if (n != Shown.ShownPage || rebuild) {
    FreePageFrameRects();
    FreeLayoutFrameRects();
  }
  for (;;) {
    if (!first && Shown.ShownPage == n) break;
    // The page is already shown with its chain built, so nothing needs composing unless a rebuild
    // was asked for.
    if (first && Shown.ShownPage == n && !rebuild && FlowRects.PageTfpList) break;
    first = false;
    if (rebuild) {
      FreePageFrameRects();
      FreeLayoutFrameRects();
    }
    FreeFlowRects(&FlowRects.PageTfpList);
    FreeFlowRects(&FlowRects.FootnoteTfpList);
    ++ShownChain.Generation;
    AdvanceNumberingCounters(Shown.ShownPage && Shown.ShownPage < n, n);
    WORD p = 1;
    LoadPageStartState(n, &p, &Pagination.CurrentPageStart);
    Pagination.FootnotesOnEarlierPages = Pagination.CurrentPageStart.footnotesReferenced;
    // The end begins as a copy of the start, so that whatever this page does not advance, such as
    // the footnote line, is carried over. The flags describe the page before and are cleared.
    CopyPageState(&Pagination.CurrentPageEnd, &Pagination.CurrentPageStart);
    Pagination.CurrentPageEnd.flags = 0;
    Pagination.CurrentPageEnd.flags2 = 0;
    LayoutOfPage(p, &FlowRects.CurrentPageLayout, &Pagination.PageDescriptionInForce, true);
    // Set before composing, because SavePageRecord files the result under this number.
    Shown.ShownPage = p;
    // A page after the text's end at a break of the kind that ends it, or
    // after another such page.
    BYTE previousKind = PageKindOf(Pagination.CurrentPageStart.flags2);
    BYTE breakKind = 0;
    if ((Pagination.CurrentPageStart.flags2 & kPageEndsAtBreak) && Pagination.CurrentPageStart.mainLine != kNoRecord) {
      const LineRecord* start = LockLine(Pagination.CurrentPageStart.mainLine);
      if (start->paragraph != kNoRecord) PageBreakOfLine(start, &breakKind, nullptr);
      UnlockLine(Pagination.CurrentPageStart.mainLine, false);
    }
    // Footnotes get a page of their own in two cases: the text ended on an ordinary page and
    // footnotes are gathered at the end, or the page before held only footnotes and some are left.
    bool footnotePage =
        p > 1 && DocumentHasFootnotes() &&
        ((previousKind == kPageOrdinary && (Pagination.CurrentPageStart.flags2 & kPageTextEnded) &&
          (Document.FootnoteOptions & kFootnotesAtEnd)) ||
         (previousKind == kPageFootnotesOnly && FootnoteTextRemains(Pagination.CurrentPageStart)));
    if (footnotePage) {
      Pagination.CurrentPageEnd.flags2 = BYTE((Pagination.CurrentPageEnd.flags2 & ~kPageKindMask) | (kPageFootnotesOnly << kPageKindShift));
      // The cleared flags lost the mark that the text has ended, so it is set again for the pages
      // that follow.
      Pagination.CurrentPageEnd.flags2 |= kPageTextEnded;
      status = ComposeFootnoteOnlyPage(p);
    } else {
      if (p > 1 &&
          (previousKind == kPageAfterText || ((Pagination.CurrentPageStart.flags2 & kPageTextEnded) && breakKind == 1)))
        Pagination.CurrentPageEnd.flags2 = BYTE((Pagination.CurrentPageEnd.flags2 & ~kPageKindMask) | (kPageAfterText << kPageKindShift));
      status = ComposePage(p);
    }
    if (status == PlaceFailed) break;
    if (Pagination.CurrentPageEnd.flags & kPageLast) break;
    // When composing to the end, a page that no text fits on would be followed by more of the same
    // without limit. This test breaks off the run.
    if (n == kComposeToEnd && CheckTextFits()) break;
  }
  if (rebuild && status != PlaceFailed && FormatPageFrames() < 0) status = PlaceFailed;
  if (placeCaret && status != PlaceFailed) PlaceCaretAtPageStart();
  if (status == PlaceFailed) return -1;
  // A selection keeps its marks and the caret its moving end on the page
  // composed (not while a job prints).
  bool selection = Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
                   Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
  if (selection && !DeviceContexts.PrintingDC && PageView.caretAfterFormat) PageView.caretAfterFormat();
  return (Pagination.CurrentPageEnd.flags & kPageLast) ? 2 : 1;
}

namespace {

// The paragraph and whether it starts there, of the main text after the
// page-start line.
RecordHandle TextAfterPageStart(bool* startsParagraph) {
  *startsParagraph = true;
  const LineRecord* l = LockLine(Pagination.CurrentPageStart.mainLine);
  RecordHandle para = l->paragraph;
  bool endsParagraph = l->flagsA & kLineLastOfParagraph;
  UnlockLine(Pagination.CurrentPageStart.mainLine, false);
  if (para == kNoRecord) return DocumentText.MainTextHead;
  if (endsParagraph) return NextParagraph(para);
  *startsParagraph = false;
  return para;
}

}  // namespace

// Returns 1 when no rectangle is wider than the indents of the text that comes next. With an
// indent of 200 on both sides and 100 more on the first line, 500 is needed, and a rectangle of
// exactly 500 is still too narrow. No text left counts as fitting, no chain as too narrow.
int RectsTooNarrow(HLOCAL chain) {
  if (!chain) return 1;
  bool starts = true;
  RecordHandle para = TextAfterPageStart(&starts);
  if (para == kNoRecord) return 0;
  const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(para));
  int need = 0;
  if (s) {
    need = (s->alignment & kStyleIndentBothSides) ? 2 * s->indentAll : s->indentAll;
    need += starts ? s->indentFirst : s->indentRest;
  }
  for (HLOCAL h = chain; h; h = TfpOf(h)->next)
    if (TfpOf(h)->right - TfpOf(h)->left > need) return 0;
  return 1;
}

// Builds a trial chain for the page and frees it again, leaving the shown chain alone. Rectangles
// that cannot be built count as not fitting.
int TextWontFitInRects(HLOCAL description, WORD page) {
  HLOCAL chain = 0, area = 0;
  if (BuildFlowRects(&chain, &area, page, description, 0, true, false, nullptr) < 0) return 1;
  int r = RectsTooNarrow(chain);
  FreeFlowRects(&chain);
  FreeFlowRects(&area);
  return r;
}

// First asks for a rectangle at least as tall as the height given, and only then judges the width.
int TextWontFitInHeight(HLOCAL description, WORD page, int height) {
  HLOCAL chain = 0, area = 0;
  if (BuildFlowRects(&chain, &area, page, description, 0, true, false, nullptr) < 0) return 1;
  bool tall = false;
  for (HLOCAL h = chain; h; h = TfpOf(h)->next)
    if (TfpOf(h)->bottom - TfpOf(h)->top >= height) tall = true;
  int r = tall ? RectsTooNarrow(chain) : 1;
  FreeFlowRects(&chain);
  FreeFlowRects(&area);
  return r;
}

// Sets the next line in a scratch record at the full text width to learn how tall it is. A page
// 12000 wide with margins of 1500 on each side gives 9000. Too tall for the page's text area means
// 1; otherwise the real rectangles are tried with that height.
int TextWontFitOnEmptyPage(HLOCAL description, WORD page) {
  const PageDescription* d = Rec<PageDescription>(description);
  if (!d) return 1;
  int textWidth = int(d->width) - d->leftMargin - d->rightMargin;
  int textHeight = int(d->height) - d->topMargin - d->bottomMargin;
  RecordHandle h = NewLine();
  // Without a scratch line nothing can be measured, and the text is taken to fit.
  if (h == kNoRecord) return 0;
  LineRecord* l = LockLine(h);
  const LineRecord* start = LockLine(Pagination.CurrentPageStart.mainLine);
  RecordHandle after = start->paragraph == kNoRecord ? kNoRecord : Pagination.CurrentPageStart.mainLine;
  UnlockLine(Pagination.CurrentPageStart.mainLine, false);
  int height = 1;
  if (FormatNextLine(after, l, WORD(textWidth > 0 ? textWidth : 0))) {
    height = l->height;
    const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(l->paragraph));
    // Spacing above and below counts only where the line's flags say it applies.
    if (s && (l->flagsB & kLineKeepSpaceBefore)) height += s->spaceAbove;
    if (s && (l->flagsB & kLineSpaceAfter)) height += s->spaceBelow;
  }
  UnlockLine(h, false);
  FreeLine(h);
  if (height < 0 || height > textHeight) return 1;
  return TextWontFitInHeight(description, page, height);
}

// Notices when composing makes no headway. Text counts as real when the first line of a rectangle
// has length or begins a paragraph; one such line settles that the text fits.
int CheckTextFits() {
  bool realText = false, anyRect = FlowRects.PageTfpList != 0, anyLines = false;
  for (HLOCAL h = FlowRects.PageTfpList; h; h = TfpOf(h)->next) {
    RecordHandle first = TfpOf(h)->firstLine;
    if (first == kNoRecord) continue;
    anyLines = true;
    const LineRecord* l = LockLine(first);
    if (l->length || (l->flagsA & kLineFirstOfParagraph)) realText = true;
    UnlockLine(first, false);
  }
  bool fails = false;
  if (!realText) {
    WORD next = WORD(Shown.ShownPage + 1);
    // Left and right pages can differ, so the next page is tried as well and the check fails only
    // if neither takes the text.
    HLOCAL nextDescription = DescriptionForPage(FlowRects.CurrentPageLayout, next);
    // Lines without real text, or no rectangles at all, point to width, so only that is tested.
    // Rectangles that stayed empty may also be too low, so the height of the next line is tested
    // too.
    if (!anyRect || anyLines)
      fails = TextWontFitInRects(Pagination.PageDescriptionInForce, Shown.ShownPage) && TextWontFitInRects(nextDescription, next);
    else
      fails = TextWontFitOnEmptyPage(Pagination.PageDescriptionInForce, Shown.ShownPage) &&
              TextWontFitOnEmptyPage(nextDescription, next);
  }
  if (fails) {
    EngineReports.tell(EngineReport::kTextWontFit, {});
    Pagination.TextWontFit = true;
    return 1;
  }
  Pagination.TextWontFit = false;
  return 0;
}

// The rectangles, scratch lines and table are freed while their handles are still known; the
// resets afterwards only clear what pointed at them. Reversing the two would lose the handles.
void FreeComposerState() {
  ++ShownChain.Generation;
  FreeFlowRects(&FlowRects.PageTfpList);
  FreeFlowRects(&FlowRects.FootnoteTfpList);
  DropReusableLines();
  for (PageStartState* s : {&Pagination.CurrentPageStart, &Pagination.CurrentPageEnd})
    for (RecordHandle* h : {&s->mainLine, &s->footnoteLine})
      if (*h != kNoRecord) FreeLine(*h);
  TruncatePageTable(0);
  ClearChangedFrames();
  // What the flow, the rectangles, the page and the caret pointed at is
  // gone: the layout and description of the last page belong to the
  // document that closes, and the next composition frees no frame
  // rectangles of theirs.
  ResetFlow();
  ResetFlowRects();
  ResetPagination();
  ResetPageFrame();
  ResetLineFormat();
  ResetCaret();
  Shown.ShownPage = 0;
}

void ResetCaret() { Caret = CaretPlace{0, kNoRecord, 0, 0, 0, true, 0}; }

CaretPlace Caret{0, kNoRecord, 0, 0, 0, true, 0};

// A paragraph's first line may include the space above it in its height. With a top of 1000 and
// 240 of space above, the text begins at 1240.
int LineTextTop(const LineRecord* line) {
  int y = line->top;
  if ((line->flagsA & kLineFirstOfParagraph) && (line->flagsB & kLineSpaceBeforeCounted))
    if (const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(line->paragraph))) y += s->spaceAbove;
  return y;
}

namespace {

// Sets the line, rectangle and coordinates but not the page, which the callers fill in.
void PutCaretOnLine(RecordHandle h, HLOCAL rect, int x) {
  const LineRecord* line = LockLine(h);
  Caret.line = h;
  Caret.rect = rect;
  Caret.x = x;
  Caret.y = LineTextTop(line);
  Caret.hidden = false;
  UnlockLine(h, false);
}

// The line of the chain that shows the caret's position, -1.
RecordHandle CaretLine(HLOCAL* rect) {
  RecordHandle line = kNoRecord;
  *rect = 0;
  if (Selection.CaretParagraph != kNoRecord) FindLineOfPosition(Selection.CaretParagraph, Selection.CaretOffset, &line, rect);
  return line;
}

// At the first rectangle's corner, or hidden without one.
void PutCaretAtChainStart() {
  HLOCAL first = FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : 0;
  Caret.line = kNoRecord;
  Caret.rect = first;
  Caret.hidden = !first;
  Caret.x = first ? TfpOf(first)->left : 0;
  Caret.y = first ? TfpOf(first)->top : 0;
  // Page 0 says that the caret is on no page.
  Caret.page = first ? Shown.ShownPage : 0;
}

void ShowCaret() {
  // Remembers the column at which the caret was last placed.
  Caret.rememberedX = Caret.x;
  if (PageView.placeCaret) PageView.placeCaret();
}

}  // namespace

// Moves the text position as well as the mark, to the first position of the first placed line.
// Without a placed line the position is kept and only the mark goes to the corner of the first
// rectangle.
void PlaceCaretAtPageStart() {
  HLOCAL rect = 0;
  RecordHandle first = FirstPlacedLine(&rect);
  if (first == kNoRecord) {
    PutCaretAtChainStart();
  } else {
    int x = 0;
    Selection.CaretOffset = LineStartPosition(first, rect, &x);
    Selection.CaretParagraph = LockLine(first)->paragraph;
    UnlockLine(first, false);
    PutCaretOnLine(first, rect, x);
    Caret.page = Shown.ShownPage;
  }
  ShowCaret();
}

// Works out the caret's place from the text position, which it does not change, and composes
// nothing. If the shown chain has no line for the position, main text gets just a page number and
// other text falls back on the end of its last line.
void LocateCaret() {
  HLOCAL rect = 0;
  RecordHandle h = CaretLine(&rect);
  if (h != kNoRecord) {
    const LineRecord* line = LockLine(h);
    int x = LineOffsetToX(line, rect, Selection.CaretOffset);
    UnlockLine(h, false);
    PutCaretOnLine(h, rect, x);
    Caret.page = Shown.ShownPage;
    Pagination.TextWontFit = false;
    return;
  }
  if (FlowRects.CurrentTfpList == &FlowRects.PageTfpList) {
    Caret.line = kNoRecord;
    if (Selection.CaretParagraph == kNoRecord) {
      PutCaretAtChainStart();
      return;
    }
    WORD page = 0;
    // An uncertain page is given as 0 rather than as a guess.
    Caret.page = PageOfPosition(Selection.CaretParagraph, Selection.CaretOffset, &page) ? page : 0;
    return;
  }
  // A frame's or a footnote's text: the end of what is laid out.
  RecordHandle last = LastPlacedLine(&rect);
  if (last == kNoRecord) {
    PutCaretAtChainStart();
    return;
  }
  int x = 0;
  LineEndPosition(last, rect, &x);
  PutCaretOnLine(last, rect, x);
  Caret.page = Shown.ShownPage;
}

// Composes one page after another until the caret's line is among those laid out, the last page is
// reached or the text cannot fit. In the latter case it returns at once and leaves the caret where
// it was.
int AdvanceToCaretPage(int status, bool* composed) {
  *composed = false;
  const bool main = FlowRects.CurrentTfpList == &FlowRects.PageTfpList;
  for (;;) {
    HLOCAL rect = 0;
    if (Selection.CaretParagraph == kNoRecord || CaretLine(&rect) != kNoRecord) break;
    if (status == 2 || (Pagination.CurrentPageEnd.flags & kPageLast)) break;
    if (main && CheckTextFits()) return status;
    WORD shown = Shown.ShownPage;
    // For main text the frames are left out of each step and formatted once after the loop; for
    // other text each page is rebuilt with its frames.
    status = FormatToPage(WORD(shown + 1), false, !main);
    *composed = true;
    // If the shown page did not change, another round would do the same again, so the loop ends.
    if (status < 0 || Shown.ShownPage == shown) break;
  }
  if (*composed && main && FormatPageFrames() < 0) status = -1;
  LocateCaret();
  Caret.rememberedX = Caret.x;
  return status;
}

// Composes the page asked for, with 0 taken as page 1, and goes on from there if the caret lies
// further on. A failure, or main text that cannot fit, ends it before the caret is looked for.
int ShowCaretPage(WORD page) {
  int status = FormatToPage(page ? page : 1, false, true);
  if (status < 0) return status;
  if (FlowRects.CurrentTfpList == &FlowRects.PageTfpList && CheckTextFits()) return status;
  bool composed = false;
  return AdvanceToCaretPage(status, &composed);
}
