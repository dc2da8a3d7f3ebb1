// Pagination: only the shown page is laid out; every other page is its
// recorded end state, from which the next page is composed.
#include "engine/paginate.h"

#include <cstring>

#include "engine/changes.h"
#include "engine/colbalance.h"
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
#include "services/messages.h"

PageStartState CurrentPageStart{kNoRecord, kNoRecord, 0, 0, 0, 0, 0, {}};
PageStartState CurrentPageEnd{kNoRecord, kNoRecord, 0, 0, 0, 0, 0, {}};
HGLOBAL PageTableBlock = 0;
WORD PageTableCount = 0;
bool PageTableValid = false;
WORD ShownPage = 0;
WORD FootnotesOnEarlierPages = 0;
bool TextWontFit = false;
WORD FlowOptions = 0;
HLOCAL PageDescriptionInForce = 0;

namespace {

constexpr WORD kMsgTextWontFit = 232;

// The program's string, or the system's own text while the string table
// lacks it.
void ShowComposeMessage(WORD id, const char* text, WORD style, WORD helpContext) {
  char buffer[256];
  if (LoadResString(id, buffer, sizeof buffer) > 0)
    ShowResMessage(FrameWindow, id, style, helpContext);
  else
    AppMessageBox(FrameWindow, text, nullptr, style, helpContext);
}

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
      if (*h == kNoRecord) return false;
      LineRecord* l = LockLine(*h);
      EmptyLine(l);
      UnlockLine(*h, true);
    }
  return true;
}

void CopyLine(RecordHandle dst, RecordHandle src) {
  if (dst == kNoRecord || src == kNoRecord || dst == src) return;
  LineRecord copy = *LockLine(src);
  UnlockLine(src, false);
  copy.firstSegment.next = 0;  // further tab segments stay with their line
  copy.next = copy.previous = kNoRecord;
  LineRecord* d = LockLine(dst);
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
  if (para != kNoRecord && WORD(offset + length) >= WORD(ParagraphLength(para) - 1)) l->flagsA = kLineLastOfParagraph;
  UnlockLine(h, true);
}

PageRecord* Table() { return PageTableBlock ? static_cast<PageRecord*>(GlobalLock(PageTableBlock)) : nullptr; }
void Untable() {
  if (PageTableBlock) GlobalUnlock(PageTableBlock);
}

BYTE PageKindOf(BYTE flags2) { return BYTE((flags2 & kPageKindMask) >> kPageKindShift); }

bool LineHoldsParagraph(RecordHandle h) {
  if (h == kNoRecord) return false;
  LineRecord* l = LockLine(h);
  bool has = l->paragraph != kNoRecord;
  UnlockLine(h, false);
  return has;
}

HLOCAL DescriptionForPage(HLOCAL layout, WORD page) {
  const PageLayout* l = Rec<PageLayout>(layout);
  if (!l) return 0;
  if ((l->options & kLayoutOneDescription) || (page & 1) || !l->leftDescription) return l->rightDescription;
  return l->leftDescription;
}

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
  if (StartingLayout) return StartingLayout;
  return LayoutList;
}

}  // namespace

PageRecord* PageEntry(WORD index) {
  if (index >= PageTableCount || !PageTableBlock) return nullptr;
  PageRecord* table = Table();
  Untable();  // a global block does not move while the composer works
  return table + index;
}

void TruncatePageTable(WORD count) {
  if (count >= PageTableCount) return;
  PageTableCount = count;
  if (count == 0 && PageTableBlock) {
    GlobalFree(PageTableBlock);
    PageTableBlock = 0;
  }
}

bool SetPageTableCount(WORD count) {
  if (count <= PageTableCount) {
    TruncatePageTable(count);
    return true;
  }
  if (count > kMaxPageRecords) return false;
  DWORD bytes = DWORD(count) * sizeof(PageRecord);
  HGLOBAL grown = PageTableBlock ? GlobalReAlloc(PageTableBlock, bytes, GMEM_MOVEABLE) : GlobalAlloc(GHND, bytes);
  if (!grown) return false;
  PageTableBlock = grown;
  PageRecord* table = Table();
  std::memset(table + PageTableCount, 0, DWORD(count - PageTableCount) * sizeof(PageRecord));
  Untable();
  PageTableCount = count;
  return true;
}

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

int LayoutOfPage(WORD page, HLOCAL* layout, HLOCAL* description, bool fromStartState) {
  HLOCAL l = LayoutList;
  if (LayoutList && Rec<PageLayout>(LayoutList)->next) {
    if (page <= 1)
      l = FirstLayout();
    else if (fromStartState && CurrentPageStart.layout)
      l = CurrentPageStart.layout;
    else if (const PageRecord* e = PageEntry(WORD(page - 2)); e && e->layout)
      l = e->layout;
    else
      l = FirstLayout();
  }
  if (layout) *layout = l;
  if (description) *description = DescriptionForPage(l, page);
  return 1;
}

bool IsFirstPageOfLayout(WORD page) {
  if (page <= 1) return true;
  if (page == 2) return CurrentPageLayout != FirstLayout();
  const PageRecord* e = PageEntry(WORD(page - 3));
  return e && e->layout != CurrentPageLayout;
}

void LoadPageStartState(WORD n, WORD* startPage, PageStartState* state) {
  EnsureScratchLines(state);
  if (n <= 1 || !PageTableBlock || PageTableCount == 0) {
    ResetPageStartState(startPage, state);
    return;
  }
  // Beyond the table from a shown page at its end; not past the last page.
  if (n > PageTableCount + 1 && ShownPage && ShownPage < n && ShownPage >= PageTableCount &&
      !(PageEntry(WORD(PageTableCount - 1))->flags & kPageLast)) {
    const PageRecord* shown = PageEntry(WORD(ShownPage - 1));
    if (ShownPage == PageTableCount && shown && (shown->flags2 & kPageStale)) {
      if (state != &CurrentPageStart) CopyPageState(state, &CurrentPageStart);
      *startPage = ShownPage;
    } else {
      CopyPageState(state, &CurrentPageEnd);
      *startPage = WORD(ShownPage + 1);
    }
    return;
  }
  WORD p = WORD(n < PageTableCount + 1 ? n : PageTableCount + 1);
  for (WORD i = 2; i <= p; ++i)
    if (PageEntry(WORD(i - 2))->flags2 & kPageStale) {
      p = WORD(i - 1);
      break;
    }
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

void CapturePageEndState() {
  if (FootnoteOnlyChain) {
    HLOCAL* savedList = CurrentTfpList;
    CurrentTfpList = &FootnoteTfpList;
    RecordHandle lastFootnote = LastPlacedLine(nullptr);
    CurrentTfpList = savedList;
    EnsureScratchLines(&CurrentPageEnd);
    if (lastFootnote != kNoRecord) CopyLine(CurrentPageEnd.footnoteLine, lastFootnote);
    CurrentPageEnd.layout = CurrentPageLayout;
    CurrentPageEnd.reserved[4] = CurrentPageEnd.reserved[5] = 0;
    return;
  }
  HLOCAL* saved = CurrentTfpList;
  CurrentTfpList = &PageTfpList;
  RecordHandle last = LastPlacedLine(nullptr);
  CurrentTfpList = saved;
  EnsureScratchLines(&CurrentPageEnd);
  if (last != kNoRecord) {
    CopyLine(CurrentPageEnd.mainLine, last);
    LineRecord* l = LockLine(CurrentPageEnd.mainLine);
    CurrentPageEnd.footnotesReferenced =
        l->footnoteRefs ? WORD(l->footnoteNumber + l->footnoteRefs - 1) : l->footnoteNumber;
    UnlockLine(CurrentPageEnd.mainLine, false);
  } else {
    CopyLine(CurrentPageEnd.mainLine, CurrentPageStart.mainLine);
    CurrentPageEnd.footnotesReferenced = CurrentPageStart.footnotesReferenced;
  }
  LineRecord* l = LockLine(CurrentPageEnd.mainLine);
  bool breakAfter = l->paragraph != kNoRecord && (l->flagsC & kLineBreakAfter);
  // A break that names a page layout starts the next page with it.
  HLOCAL breakLayout = 0;
  if (l->paragraph != kNoRecord) PageBreakOfLine(l, nullptr, &breakLayout);
  UnlockLine(CurrentPageEnd.mainLine, false);
  CurrentPageEnd.layout = CurrentPageLayout;
  for (HLOCAL h = LayoutList; h && breakLayout; h = Rec<PageLayout>(h)->next)
    if (h == breakLayout) CurrentPageEnd.layout = breakLayout;
  CurrentPageEnd.flags2 = BYTE(breakAfter ? CurrentPageEnd.flags2 | kPageEndsAtBreak
                                          : CurrentPageEnd.flags2 & ~kPageEndsAtBreak);
  CurrentPageEnd.flags2 &= BYTE(~0x18);
  CurrentPageEnd.reserved[4] = CurrentPageEnd.reserved[5] = 0;
}

void SavePageRecord() {
  WORD p = ShownPage;
  if (p == 0 || p > kMaxPageRecords) return;
  bool added = false;
  if (PageTableCount < p) {
    if (PageTableCount < p - 1) return;
    HGLOBAL grown = PageTableBlock ? GlobalReAlloc(PageTableBlock, DWORD(p) * sizeof(PageRecord), GMEM_MOVEABLE)
                                   : GlobalAlloc(GHND, sizeof(PageRecord));
    if (!grown) {
      ShowComposeMessage(kMsgOutOfSystemMemory, "Out of system memory.  Reduce memory usage and try later.",
                         kMbIconInformation, 1005);
      return;
    }
    PageTableBlock = grown;
    PageTableCount = p;
    added = true;
  }
  PageTableValid = true;
  PageRecord image{};
  const LineRecord* m = LockLine(CurrentPageEnd.mainLine);
  image.mainParagraph = m->paragraph;
  image.mainOffset = m->start;
  image.mainRun = m->endState;
  image.mainLength = m->length;
  image.mainRuler = m->rulerParagraph;
  image.mainFootnoteRefs = m->footnoteRefs;
  image.mainFirstFootnote = m->footnoteNumber;
  UnlockLine(CurrentPageEnd.mainLine, false);
  const LineRecord* f = LockLine(CurrentPageEnd.footnoteLine);
  image.footnoteParagraph = f->paragraph;
  image.footnoteOffset = f->start;
  image.footnoteRun = f->endState;
  image.footnoteLength = f->length;
  image.footnoteRuler = f->rulerParagraph;
  UnlockLine(CurrentPageEnd.footnoteLine, false);
  image.footnotesReferenced = CurrentPageEnd.footnotesReferenced;
  image.footnotesLaidOut = CurrentPageEnd.footnotesLaidOut;
  image.flags = CurrentPageEnd.flags;
  image.flags2 = BYTE(CurrentPageEnd.flags2 & ~kPageStale);
  image.layout = CurrentPageEnd.layout;
  std::memcpy(image.reserved, CurrentPageEnd.reserved, sizeof image.reserved);
  PageRecord* e = PageEntry(WORD(p - 1));
  e->flags2 &= BYTE(~kPageStale);
  bool changed = added || std::memcmp(&image, e, sizeof image) != 0;
  if (changed) {
    bool later = PageTableCount > p;
    *e = image;
    if (later && (image.flags & kPageLast))
      TruncatePageTable(p);
    else if (later)
      PageEntry(p)->flags2 |= kPageStale;
  }
  if (p > 1) PageEntry(WORD(p - 2))->flags &= BYTE(~kPageLast);
}

namespace {

bool StartStateCurrent(WORD page) {
  if (page <= 1) return true;
  const PageRecord* e = PageEntry(WORD(page - 2));
  return e && !(e->flags2 & kPageStale);
}

// The shown page holds a line with the position.
bool OnShownPage(RecordHandle paragraph, WORD offset) {
  bool first = true;
  for (HLOCAL h = PageTfpList; h; h = TfpOf(h)->next)
    for (RecordHandle l = TfpOf(h)->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      bool here = line->paragraph == paragraph && offset >= line->start &&
                  (offset < line->start + line->length || (line->flagsA & kLineLastOfParagraph));
      if (here && first && (line->flagsA & kLineLastOfParagraph) && offset >= line->start + line->length &&
          line->start + line->length > 0)
        here = false;  // the end of the paragraph the page begins in
      RecordHandle next = line->next;
      bool last = l == TfpOf(h)->lastLine;
      UnlockLine(l, false);
      if (here) return true;
      first = false;
      if (last) break;
      l = next;
    }
  return false;
}

}  // namespace

int PageOfPosition(RecordHandle paragraph, WORD offset, WORD* page) {
  if (ShownPage && OnShownPage(paragraph, offset)) {
    *page = ShownPage;
    if (StartStateCurrent(ShownPage)) return 1;
    WORD p = 1;
    while (p < ShownPage && StartStateCurrent(WORD(p + 1))) ++p;
    *page = p;
    return 0;
  }
  WORD n = 1;
  RecordHandle p = MainTextHead;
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
  if (page >= 1 && PageTableCount >= page) PageEntry(WORD(page - 1))->flags2 |= kPageStale;
}

void MarkPreviousPageStale() {
  if (ShownPage <= 2) return;
  for (int i = ShownPage - 2; i >= 1; --i) {
    PageRecord* e = PageEntry(WORD(i));
    if (!e || (e->flags & kPageNoTextArea)) continue;
    e->flags |= kPagePrintStale;
    return;
  }
}

bool HasFramesAfterPage(WORD page) {
  for (HLOCAL h = PageFrames; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->page > page) return true;
  return false;
}

bool HasFramesOnShownPage() {
  for (HLOCAL h = PageFrames; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->page == ShownPage) return true;
  for (HLOCAL h = AnchoredFrames; h; h = Rec<FrameRecord>(h)->next)
    if (IsFrameAnchoredOnPage(h)) return true;
  return false;
}

bool IsPaginationComplete() {
  if (!PageTableBlock || PageTableCount == 0 || PageTableCount >= kMaxPageRecords) return false;
  for (WORD i = 0; i < PageTableCount; ++i)
    if (PageEntry(i)->flags2 & kPageStale) return false;
  return PageEntry(WORD(PageTableCount - 1))->flags & kPageLast;
}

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

short ComposeRects(bool invalidate) {
  for (;;) {
    short s = FillRects(invalidate);
    if (s == PlaceFootnoteMove) {
      ResumeAfterLastPlacedLine();
      continue;
    }
    bool mainOrFootnotes = CurrentTfpList == &PageTfpList || FootnoteOnlyChain;
    if (s == PlaceEndOfText || s == PlacePageBreak) {
      const PageDescription* d =
          Rec<PageDescription>(CurrentPageDescription ? *CurrentPageDescription : PageDescriptionInForce);
      if (d && d->columnCount > 1 && (d->columnFlags & kColumnsBalanced)) {
        DropReusableLines();
        BalanceColumns();
      }
      DropReusableLines();
      if (mainOrFootnotes) {
        CurrentPageEnd.flags &= BYTE(~kPageLast);
        if (s == PlaceEndOfText) {
          CurrentPageEnd.flags2 |= kPageTextEnded;
          bool last = !HasFramesAfterPage(ShownPage);
          // Footnote text that goes on opens the next page's area.
          if (last && DocumentHasFootnotes() && !(FootnoteOptions & kFootnotesAtEnd) &&
              CurrentPageEnd.footnoteLine != kNoRecord) {
            const LineRecord* f = LockLine(CurrentPageEnd.footnoteLine);
            bool more = f->paragraph != kNoRecord &&
                        (!(f->flagsA & kLineLastOfParagraph) || NextParagraph(f->paragraph) != kNoRecord);
            UnlockLine(CurrentPageEnd.footnoteLine, false);
            if (more) last = false;
          }
          // Gathered footnotes follow the text on pages of their own.
          BYTE previousKind = BYTE((CurrentPageStart.flags2 & kPageKindMask) >> kPageKindShift);
          if (last && DocumentHasFootnotes() && (FootnoteOptions & kFootnotesAtEnd) && !FootnoteOnlyChain &&
              previousKind != kPageFootnotesOnly)
            last = false;
          if (FootnoteOnlyChain) CapturePageEndState();
          if (last && FootnoteOnlyChain && FootnoteTextRemains(CurrentPageEnd)) last = false;
          if (last) CurrentPageEnd.flags |= kPageLast;
          if (!last || HasFramesOnShownPage()) CurrentPageStart.flags &= BYTE(~kPageLast);
        } else {
          CurrentPageStart.flags &= BYTE(~kPageLast);
        }
        CurrentPageEnd.flags &= BYTE(~kPageFlowRuleEnd);
        CapturePageEndState();
        SavePageRecord();
      }
      if (invalidate) ResumeAfterLastPlacedLine();
      return s;
    }
    if (s == kChainFull) {
      if (*CurrentTfpList) TfpOf(*CurrentTfpList)->flags &= BYTE(~kTfpBalanced);
      int moved = 0;
      if (mainOrFootnotes) {
        moved = ApplyPageEndRules(invalidate);
        TrimFootnotesToPage();
        CurrentPageEnd.flags &= BYTE(~(kPageLast | kPageFlowRuleEnd));
        CurrentPageEnd.flags2 &= BYTE(~kPageTextEnded);
        if (moved > 0) CurrentPageEnd.flags |= kPageFlowRuleEnd;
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
  if (BuildFlowRects(&FootnoteTfpList, nullptr, page, PageDescriptionInForce, 0, false, false, nullptr) < 0)
    return PlaceFailed;
  if (!FootnoteTfpList) {
    CurrentPageEnd.flags |= kPageNoTextArea;
    CapturePageEndState();
    SavePageRecord();
    return kChainFull;
  }
  TfpOf(FootnoteTfpList)->flags |= kTfpFootnoteOnly;
  HLOCAL* savedList = CurrentTfpList;
  CurrentTfpList = &FootnoteTfpList;
  FootnoteOnlyChain = true;
  PageStartLine = kNoRecord;
  const LineRecord* f = LockLine(CurrentPageStart.footnoteLine);
  bool continues = f->paragraph != kNoRecord;
  UnlockLine(CurrentPageStart.footnoteLine, false);
  StartFlow(FootnoteTfpList, continues ? CurrentPageStart.footnoteLine : kNoRecord);
  PageStartLine = continues ? CurrentPageStart.footnoteLine : kNoRecord;
  short s = ComposeRects(false);
  FootnoteOnlyChain = false;
  CurrentTfpList = savedList;
  return s;
}

}  // namespace

short ComposePage(WORD page) {
  if (BuildFlowRects(&PageTfpList, &FootnoteTfpList, page, PageDescriptionInForce, 0, false, true, &FootnoteCeiling) <
      0)
    return PlaceFailed;
  if (!PageTfpList) {
    CurrentPageEnd.flags |= kPageNoTextArea;
    CapturePageEndState();
    SavePageRecord();
    return kChainFull;
  }
  RecordHandle start = LineHoldsParagraph(CurrentPageStart.mainLine) ? CurrentPageStart.mainLine : kNoRecord;
  PageStartLine = start;
  StartFlow(PageTfpList, start);
  return ComposeRects(false);
}

MainTextContext::MainTextContext()
    : stream(CurrentStream), list(CurrentTfpList), description(CurrentPageDescription) {
  CurrentStream = &MainTextHead;
  CurrentTfpList = &PageTfpList;
  CurrentPageDescription = &PageDescriptionInForce;
}

MainTextContext::~MainTextContext() {
  CurrentStream = stream;
  CurrentTfpList = list;
  CurrentPageDescription = description;
}

int FormatToPage(WORD n, bool placeCaret, bool rebuild) {
  MainTextContext context;
  short status = 1;
  bool first = true;
  if (n != ShownPage || rebuild) {
    FreePageFrameRects();
    FreeLayoutFrameRects();
  }
  for (;;) {
    if (!first && ShownPage == n) break;
    if (first && ShownPage == n && !rebuild && PageTfpList) break;
    first = false;
    if (rebuild) {
      FreePageFrameRects();
      FreeLayoutFrameRects();
    }
    FreeFlowRects(&PageTfpList);
    FreeFlowRects(&FootnoteTfpList);
    AdvanceNumberingCounters(ShownPage && ShownPage < n, n);
    WORD p = 1;
    LoadPageStartState(n, &p, &CurrentPageStart);
    FootnotesOnEarlierPages = CurrentPageStart.footnotesReferenced;
    CopyPageState(&CurrentPageEnd, &CurrentPageStart);
    CurrentPageEnd.flags = 0;
    CurrentPageEnd.flags2 = 0;
    LayoutOfPage(p, &CurrentPageLayout, &PageDescriptionInForce, true);
    ShownPage = p;
    // A page after the text's end at a break of the kind that ends it, or
    // after another such page.
    BYTE previousKind = PageKindOf(CurrentPageStart.flags2);
    BYTE breakKind = 0;
    if ((CurrentPageStart.flags2 & kPageEndsAtBreak) && CurrentPageStart.mainLine != kNoRecord) {
      const LineRecord* start = LockLine(CurrentPageStart.mainLine);
      if (start->paragraph != kNoRecord) PageBreakOfLine(start, &breakKind, nullptr);
      UnlockLine(CurrentPageStart.mainLine, false);
    }
    bool footnotePage =
        p > 1 && DocumentHasFootnotes() &&
        ((previousKind == kPageOrdinary && (CurrentPageStart.flags2 & kPageTextEnded) &&
          (FootnoteOptions & kFootnotesAtEnd)) ||
         (previousKind == kPageFootnotesOnly && FootnoteTextRemains(CurrentPageStart)));
    if (footnotePage) {
      CurrentPageEnd.flags2 = BYTE((CurrentPageEnd.flags2 & ~kPageKindMask) | (kPageFootnotesOnly << kPageKindShift));
      CurrentPageEnd.flags2 |= kPageTextEnded;
      status = ComposeFootnoteOnlyPage(p);
    } else {
      if (p > 1 &&
          (previousKind == kPageAfterText || ((CurrentPageStart.flags2 & kPageTextEnded) && breakKind == 1)))
        CurrentPageEnd.flags2 = BYTE((CurrentPageEnd.flags2 & ~kPageKindMask) | (kPageAfterText << kPageKindShift));
      status = ComposePage(p);
    }
    if (status == PlaceFailed) break;
    if (CurrentPageEnd.flags & kPageLast) break;
    if (n == kComposeToEnd && CheckTextFits()) break;
  }
  if (rebuild && status != PlaceFailed && FormatPageFrames() < 0) status = PlaceFailed;
  if (placeCaret && status != PlaceFailed) PlaceCaretAtPageStart();
  if (status == PlaceFailed) return -1;
  return (CurrentPageEnd.flags & kPageLast) ? 2 : 1;
}

namespace {

// The paragraph and whether it starts there, of the main text after the
// page-start line.
RecordHandle TextAfterPageStart(bool* startsParagraph) {
  *startsParagraph = true;
  const LineRecord* l = LockLine(CurrentPageStart.mainLine);
  RecordHandle para = l->paragraph;
  bool endsParagraph = l->flagsA & kLineLastOfParagraph;
  UnlockLine(CurrentPageStart.mainLine, false);
  if (para == kNoRecord) return MainTextHead;
  if (endsParagraph) return NextParagraph(para);
  *startsParagraph = false;
  return para;
}

}  // namespace

int RectsTooNarrow(HLOCAL chain) {
  if (!chain) return 1;
  bool starts = true;
  RecordHandle para = TextAfterPageStart(&starts);
  if (para == kNoRecord) return 0;
  const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(para));
  int need = 0;
  if (s) {
    need = (s->alignment & 0x10) ? 2 * s->indentAll : s->indentAll;
    need += starts ? s->indentFirst : s->indentRest;
  }
  for (HLOCAL h = chain; h; h = TfpOf(h)->next)
    if (TfpOf(h)->right - TfpOf(h)->left > need) return 0;
  return 1;
}

int TextWontFitInRects(HLOCAL description, WORD page) {
  HLOCAL chain = 0, area = 0;
  if (BuildFlowRects(&chain, &area, page, description, 0, true, false, nullptr) < 0) return 1;
  int r = RectsTooNarrow(chain);
  FreeFlowRects(&chain);
  FreeFlowRects(&area);
  return r;
}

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

int TextWontFitOnEmptyPage(HLOCAL description, WORD page) {
  const PageDescription* d = Rec<PageDescription>(description);
  if (!d) return 1;
  int textWidth = int(d->width) - d->leftMargin - d->rightMargin;
  int textHeight = int(d->height) - d->topMargin - d->bottomMargin;
  RecordHandle h = NewLine();
  if (h == kNoRecord) return 0;
  LineRecord* l = LockLine(h);
  const LineRecord* start = LockLine(CurrentPageStart.mainLine);
  RecordHandle after = start->paragraph == kNoRecord ? kNoRecord : CurrentPageStart.mainLine;
  UnlockLine(CurrentPageStart.mainLine, false);
  int height = 1;
  if (FormatNextLine(after, l, WORD(textWidth > 0 ? textWidth : 0))) {
    height = l->height;
    const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(l->paragraph));
    if (s && (l->flagsB & kLineKeepSpaceBefore)) height += s->spaceAbove;
    if (s && (l->flagsB & kLineSpaceAfter)) height += s->spaceBelow;
  }
  UnlockLine(h, false);
  FreeLine(h);
  if (height < 0 || height > textHeight) return 1;
  return TextWontFitInHeight(description, page, height);
}

int CheckTextFits() {
  bool realText = false, anyRect = PageTfpList != 0, anyLines = false;
  for (HLOCAL h = PageTfpList; h; h = TfpOf(h)->next) {
    RecordHandle first = TfpOf(h)->firstLine;
    if (first == kNoRecord) continue;
    anyLines = true;
    const LineRecord* l = LockLine(first);
    if (l->length || (l->flagsA & kLineFirstOfParagraph)) realText = true;
    UnlockLine(first, false);
  }
  bool fails = false;
  if (!realText) {
    WORD next = WORD(ShownPage + 1);
    HLOCAL nextDescription = DescriptionForPage(CurrentPageLayout, next);
    if (!anyRect || anyLines)
      fails = TextWontFitInRects(PageDescriptionInForce, ShownPage) && TextWontFitInRects(nextDescription, next);
    else
      fails = TextWontFitOnEmptyPage(PageDescriptionInForce, ShownPage) &&
              TextWontFitOnEmptyPage(nextDescription, next);
  }
  if (fails) {
    ShowComposeMessage(kMsgTextWontFit, "Cannot place your text on any succeeding page with the present settings.",
                       kMbIconStop, 1075);
    TextWontFit = true;
    return 1;
  }
  TextWontFit = false;
  return 0;
}

void FreeComposerState() {
  FreeFlowRects(&PageTfpList);
  FreeFlowRects(&FootnoteTfpList);
  DropReusableLines();
  // The flow's places pointed into the rectangles just freed.
  CurrentFlowRect = LastPlacedRect = 0;
  LastPlacedLineHandle = PageStartLine = kNoRecord;
  for (PageStartState* s : {&CurrentPageStart, &CurrentPageEnd})
    for (RecordHandle* h : {&s->mainLine, &s->footnoteLine})
      if (*h != kNoRecord) {
        FreeLine(*h);
        *h = kNoRecord;
      }
  TruncatePageTable(0);
  ShownPage = 0;
  FootnotesOnEarlierPages = 0;
  // The layout and description of the last page belong to the document
  // that closes: the next composition frees no frame rectangles of theirs.
  CurrentPageLayout = PageDescriptionInForce = 0;
  Caret = CaretPlace{0, kNoRecord, 0, 0, 0, true, 0};
  ClearChangedFrames();
}

CaretPlace Caret{0, kNoRecord, 0, 0, 0, true, 0};

namespace {

// The top of a line's text: below the paragraph's space above when the
// line counted it.
int LineTextTop(const LineRecord* line) {
  int y = line->top;
  if ((line->flagsA & kLineFirstOfParagraph) && (line->flagsB & kLineSpaceBeforeCounted))
    if (const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(line->paragraph))) y += s->spaceAbove;
  return y;
}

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
  if (CaretParagraph != kNoRecord) FindLineOfPosition(CaretParagraph, CaretOffset, &line, rect);
  return line;
}

// At the first rectangle's corner, or hidden without one.
void PutCaretAtChainStart() {
  HLOCAL first = CurrentTfpList ? *CurrentTfpList : 0;
  Caret.line = kNoRecord;
  Caret.rect = first;
  Caret.hidden = !first;
  Caret.x = first ? TfpOf(first)->left : 0;
  Caret.y = first ? TfpOf(first)->top : 0;
  Caret.page = first ? ShownPage : 0;
}

void ShowCaret() {
  Caret.rememberedX = Caret.x;
  if (PageView.placeCaret) PageView.placeCaret();
}

}  // namespace

void PlaceCaretAtPageStart() {
  HLOCAL rect = 0;
  RecordHandle first = FirstPlacedLine(&rect);
  if (first == kNoRecord) {
    PutCaretAtChainStart();
  } else {
    int x = 0;
    CaretOffset = LineStartPosition(first, rect, &x);
    CaretParagraph = LockLine(first)->paragraph;
    UnlockLine(first, false);
    PutCaretOnLine(first, rect, x);
    Caret.page = ShownPage;
  }
  ShowCaret();
}

void LocateCaret() {
  HLOCAL rect = 0;
  RecordHandle h = CaretLine(&rect);
  if (h != kNoRecord) {
    const LineRecord* line = LockLine(h);
    int x = LineOffsetToX(line, rect, CaretOffset);
    UnlockLine(h, false);
    PutCaretOnLine(h, rect, x);
    Caret.page = ShownPage;
    TextWontFit = false;
    return;
  }
  if (CurrentTfpList == &PageTfpList) {
    Caret.line = kNoRecord;
    if (CaretParagraph == kNoRecord) {
      PutCaretAtChainStart();
      return;
    }
    WORD page = 0;
    Caret.page = PageOfPosition(CaretParagraph, CaretOffset, &page) ? page : 0;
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
  Caret.page = ShownPage;
}

int AdvanceToCaretPage(int status, bool* composed) {
  *composed = false;
  const bool main = CurrentTfpList == &PageTfpList;
  for (;;) {
    HLOCAL rect = 0;
    if (CaretParagraph == kNoRecord || CaretLine(&rect) != kNoRecord) break;
    if (status == 2 || (CurrentPageEnd.flags & kPageLast)) break;
    if (main && CheckTextFits()) return status;
    WORD shown = ShownPage;
    status = FormatToPage(WORD(shown + 1), false, !main);
    *composed = true;
    if (status < 0 || ShownPage == shown) break;
  }
  if (*composed && main && FormatPageFrames() < 0) status = -1;
  LocateCaret();
  Caret.rememberedX = Caret.x;
  return status;
}

int ShowCaretPage(WORD page) {
  int status = FormatToPage(page ? page : 1, false, true);
  if (status < 0) return status;
  if (CurrentTfpList == &PageTfpList && CheckTextFits()) return status;
  bool composed = false;
  return AdvanceToCaretPage(status, &composed);
}
