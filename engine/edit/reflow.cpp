// Reflow of the layout view: change notices merged into PendingChange,
// and the shown page's lines from the line before the change placed again
// one at a time, until the first line of a paragraph after the change
// lands exactly as it was (from there on the old layout is right). The
// page's end entry is marked stale while the flow is under way, so that
// nothing composes from an end that may still move. What the lines cannot
// take composes the pages again from the page before the change: an edit
// at a page's top may pull text back onto the page before, and a page
// whose end moves changes every page after it.
#include "engine/reflow.h"

#include <algorithm>

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/footarea.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pageflow.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"

ReflowState Reflow{};
ReflowViewHooks ReflowHooks{};

namespace {

constexpr WORD kRemovedKind = kKindParagraph;
constexpr WORD kInsertedBit = 0x8000;
// Change kinds of frames added or removed, moved, replaced.
constexpr WORD kFrameAddedKind = 13, kFrameMovedKind = 15, kFrameReplacedKind = 17;
// A line that keeps asking to be placed again is given up after these.
constexpr int kRetryBudget = 8;

bool Before(RecordHandle ap, WORD ao, RecordHandle bp, WORD bo) {
  if (ap == bp) return ao < bo;
  return ParagraphPrecedesInChain(ap, bp);
}

void ClearPendingChange() {
  Reflow.PendingChange = PendingChangeRecord{false, kNoRecord, 0, kNoRecord, 0, 0, kScopeMain};
}

void Widen(RecordHandle p, WORD from, WORD to) {
  PendingChangeRecord& c = Reflow.PendingChange;
  BYTE scope = DocumentText.CurrentStream == &DocumentText.MainTextHead ? kScopeMain : kScopeOther;
  if (!c.set) {
    c = PendingChangeRecord{true, p, from, p, to, 0, scope};
    return;
  }
  if (c.scope != scope) c.scope = kScopeMixed;
  if (p != c.startParagraph || p != c.endParagraph) c.flags |= kChangeSeveralParagraphs;
  // A paragraph at or before the start's, other than the end's, comes
  // before the end: an undo replays its changes backwards, and the walk
  // to the end would be as long as the range.
  const RecordHandle start = c.startParagraph;
  bool atOrBeforeStart = p == start;
  if (start == kNoRecord || Before(p, from, start, c.startOffset)) {
    c.startParagraph = p;
    c.startOffset = from;
    atOrBeforeStart = start != kNoRecord;
  }
  if (atOrBeforeStart && c.endParagraph != kNoRecord && p != c.endParagraph) return;
  if (c.endParagraph == kNoRecord || Before(c.endParagraph, c.endOffset, p, to)) {
    c.endParagraph = p;
    c.endOffset = to;
  }
}

// A paragraph taken out: the range ends that named it name the paragraph
// before it (or the stream's head).
void ForgetParagraph(RecordHandle gone, RecordHandle prev) {
  PendingChangeRecord& c = Reflow.PendingChange;
  RecordHandle to = prev != kNoRecord ? prev : *DocumentText.CurrentStream;
  WORD offset = prev != kNoRecord ? WORD(ParagraphLength(prev) - 1) : 0;
  if (prev == kNoRecord) c.flags |= kChangeAtStreamHead;
  if (c.startParagraph == gone) {
    c.startParagraph = to;
    c.startOffset = offset;
  }
  if (c.endParagraph == gone) {
    c.endParagraph = to;
    c.endOffset = offset;
  }
}

// The page to compose from for a change at (p, offset): the one before
// the change's page.
WORD FirstStalePage(RecordHandle p, WORD offset) {
  if (p == kNoRecord || !IsLiveParagraph(p)) return 1;
  MainTextContext context;
  WORD page = 1;
  PageOfPosition(p, offset, &page);
  return page > 1 ? WORD(page - 1) : WORD(1);
}

// An edit that leaves a selection (a formatting command over it) keeps
// the page in view: the selection's end may lie hundreds of pages on.
bool KeepsShownPage() {
  return Reflow.Mode == kFlowEndOfEdit && (Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
                                           Selection.SelectionStart.offset != Selection.SelectionEnd.offset);
}

// Forgets the table from page on and composes the shown page again when
// it is among them; a change beyond the shown page only marks the table.
// Only the pages up to the one shown (or the caret's) are composed: the
// rest are composed when they are reached.
void ComposeFrom(WORD page) {
  Reflow.PagesComposed = 0;
  TruncatePageTable(WORD(page - 1));
  WORD shown = Shown.ShownPage;
  if (shown == 0 || page > shown) return;
  if (FlowRects.CurrentTfpList != &FlowRects.PageTfpList) return;
  ++Reflow.Recompositions;
  int status = KeepsShownPage() ? FormatToPage(shown, false, true) : ShowCaretPage(page);
  Reflow.PagesComposed = WORD(Shown.ShownPage >= page ? Shown.ShownPage - page + 1 : 1);
  if (status >= 0) LocateCaret();
  if (ReflowHooks.pageRecomposed) ReflowHooks.pageRecomposed();
}

void CancelQueuedStep() {
  if (!(Reflow.ReflowFlags & kReflowStepQueued)) return;
  Reflow.ReflowFlags &= WORD(~kReflowStepQueued);
  if (ReflowHooks.cancelReflowStep) ReflowHooks.cancelReflowStep();
}

// ---- The line flow ----

LineRecord CopyOfLine(RecordHandle h) {
  LineRecord copy = *LockLine(h);
  UnlockLine(h, false);
  return copy;
}

// The line placed again stands where the old one stood, with the same
// text, size and ending: every line after it is still right. Flags the
// flow sets later (the space after counted when the next line comes) or
// the view sets (selection, echo) are not compared.
bool SamePlacement(const LineRecord& a, const LineRecord& b) {
  constexpr BYTE maskA = BYTE(~(kLineSelected | kLineReflowStop));
  constexpr BYTE maskB = BYTE(~kLineSpaceAfterCounted);
  constexpr BYTE maskD = BYTE(~kLineEchoPending);
  const TabSegment &sa = a.firstSegment, &sb = b.firstSegment;
  return a.paragraph == b.paragraph && a.start == b.start && a.length == b.length && a.top == b.top &&
         a.height == b.height && a.descent == b.descent && a.frameWidth == b.frameWidth &&
         (a.flagsA & maskA) == (b.flagsA & maskA) && (a.flagsB & maskB) == (b.flagsB & maskB) &&
         a.flagsC == b.flagsC && (a.flagsD & maskD) == (b.flagsD & maskD) && a.rulerParagraph == b.rulerParagraph &&
         a.footnoteNumber == b.footnoteNumber && a.footnoteRefs == b.footnoteRefs &&
         a.endState.attributes == b.endState.attributes && a.endState.lineSpacing == b.endState.lineSpacing &&
         a.endState.font == b.endState.font && a.endState.tabKind == b.endState.tabKind &&
         a.endState.overstrike == b.endState.overstrike && sa.bits == sb.bits && sa.leader == sb.leader &&
         sa.x == sb.x && sa.start == sb.start && sa.displayWidth == sb.displayWidth &&
         sa.formatWidth == sb.formatWidth && sa.spaceCount == sb.spaceCount && (sa.next == 0) == (sb.next == 0);
}

// The shown page is one rectangle of main text without footnotes or
// frames: the only page the flow places lines on. Anything else composes.
bool PageTakesLineFlow() {
  if (Shown.ShownPage == 0 || !FlowRects.PageTfpList || TfpOf(FlowRects.PageTfpList)->next) return false;
  if (DocumentHasFootnotes() || HasFramesOnShownPage()) return false;
  const PageDescription* d =
      Pagination.PageDescriptionInForce ? Rec<PageDescription>(Pagination.PageDescriptionInForce) : nullptr;
  return !d || d->columnCount <= 1;
}

// The line the flow goes on after so that the line before the change's
// line is placed again first (a deletion may let a word move back up);
// -1 for the chain's top. False when the change's line is the page's
// first line of a page after the first: text may move back to the page
// before.
bool FlowStartFor(RecordHandle p, WORD offset, RecordHandle* after) {
  RecordHandle changeLine = kNoRecord, beforeChange = kNoRecord, beforeThat = kNoRecord;
  RecordHandle prev = kNoRecord, prev2 = kNoRecord;
  for (RecordHandle l = FirstPlacedLine(nullptr); l != kNoRecord;) {
    LineRecord line = CopyOfLine(l);
    if (line.paragraph == p) {
      // The last line starting before the change, else the paragraph's
      // first; lines after the change still carry their old offsets.
      if (changeLine != kNoRecord && line.start >= offset) break;
      changeLine = l;
      beforeChange = prev;
      beforeThat = prev2;
    } else if (changeLine != kNoRecord) {
      break;
    }
    prev2 = prev;
    prev = l;
    l = line.next;
  }
  if (changeLine == kNoRecord) return false;
  if (beforeChange == kNoRecord) {
    if (Shown.ShownPage > 1) return false;
    *after = kNoRecord;
    return true;
  }
  *after = beforeThat;
  return true;
}

// Where the flow goes on: after the line, or at the chain's top after the
// page's start line.
void ResumeFlowAfter(RecordHandle after) {
  if (after == kNoRecord) {
    RecordHandle start = Pagination.CurrentPageStart.mainLine;
    if (start != kNoRecord && CopyOfLine(start).paragraph == kNoRecord) start = kNoRecord;
    Flow.PageStartLine = start;
    StartFlow(FlowRects.PageTfpList, start);
  } else {
    ResumeAfterLine(after);
  }
  Flow.AppendingLines = false;
}

// The flow is on the chain it began on, and its last line still in it.
bool LineFlowLive() {
  const LineFlowRecord& f = Reflow.Lines;
  if (!f.active || Shown.ShownPage != f.page || ShownChainGeneration() != f.generation) return false;
  MainTextContext context;
  return f.lastPlaced == kNoRecord || RectOfLine(f.lastPlaced) != 0;
}

// Whether line a comes before line b in the shown page's chain (-1: the
// chain's top, before every line).
bool LineBefore(RecordHandle a, RecordHandle b) {
  if (a == b || b == kNoRecord) return false;
  if (a == kNoRecord) return true;
  for (RecordHandle l = FirstPlacedLine(nullptr); l != kNoRecord; l = CopyOfLine(l).next) {
    if (l == a) return true;
    if (l == b) return false;
  }
  return false;
}

RecordHandle LaterParagraph(RecordHandle a, RecordHandle b) {
  if (a == kNoRecord) return b;
  if (b == kNoRecord || a == b) return a;
  return ParagraphPrecedesInChain(a, b) ? b : a;
}

// Begins the flow for a change, or widens the one under way: from
// whichever line comes first, to the later end, and never stopping before
// the line the flow under way had reached (the lines after it are still
// the old ones). False when the lines cannot take the change.
bool StartLineFlow(const PendingChangeRecord& c, WORD fallback) {
  if (c.flags & (kChangeAtStreamHead | kChangeJoin | kChangeRecompose)) return false;
  if (!IsLiveParagraph(c.startParagraph) || !IsLiveParagraph(c.endParagraph)) return false;
  bool live = LineFlowLive();
  MainTextContext context;
  if (!PageTakesLineFlow()) return false;
  WORD page = 0;
  if (!PageOfPosition(c.startParagraph, c.startOffset, &page) || page != Shown.ShownPage) return false;
  RecordHandle after = kNoRecord;
  if (!FlowStartFor(c.startParagraph, c.startOffset, &after)) return false;
  LineFlowRecord& f = Reflow.Lines;
  if (!live) {
    f = LineFlowRecord{true, Shown.ShownPage, ShownChainGeneration(), c.endParagraph, after, fallback, false, false};
    MarkPageStale(Shown.ShownPage);
    return true;
  }
  f.fallbackPage = std::min(f.fallbackPage, fallback);
  f.caretPlaced = false;
  if (LineBefore(after, f.lastPlaced)) {
    if (f.lastPlaced != kNoRecord) f.rangeEnd = LaterParagraph(f.rangeEnd, CopyOfLine(f.lastPlaced).paragraph);
    f.rangeEnd = LaterParagraph(f.rangeEnd, c.endParagraph);
    f.lastPlaced = after;
    f.reachedEnd = false;
    return true;
  }
  RecordHandle end = LaterParagraph(f.rangeEnd, c.endParagraph);
  if (end != f.rangeEnd) {
    f.rangeEnd = end;
    f.reachedEnd = f.lastPlaced != kNoRecord && CopyOfLine(f.lastPlaced).paragraph == end;
  }
  return true;
}

enum PassResult { kPassMore, kPassDone, kPassFailed };

// One pass of the flow: the old line after the last placed one is placed
// again in its own record, and its area invalidated when it changed.
PassResult FlowLines() {
  if (!LineFlowLive()) return kPassFailed;
  LineFlowRecord& f = Reflow.Lines;
  MainTextContext context;
  ResumeFlowAfter(f.lastPlaced);
  RecordHandle o = f.lastPlaced == kNoRecord ? FirstPlacedLine(nullptr) : CopyOfLine(f.lastPlaced).next;
  if (o == kNoRecord || RectOfLine(o) != Flow.CurrentFlowRect) return kPassFailed;
  const LineRecord old = CopyOfLine(o);
  short status = PlaceRetry;
  for (int tries = 0; status == PlaceRetry && tries < kRetryBudget; ++tries) status = PlaceLine(o, LockLine(o), false);
  if (status != PlaceDone) return kPassFailed;
  ++Reflow.LinesPlaced;
  f.lastPlaced = o;
  LineRecord* l = LockLine(o);
  l->flagsD &= BYTE(~kLineEchoPending);
  const LineRecord now = *l;
  bool same = SamePlacement(now, old);
  if (same) l->flagsB = BYTE((l->flagsB & ~kLineSpaceAfterCounted) | (old.flagsB & kLineSpaceAfterCounted));
  UnlockLine(o, true);
  if (!same && InvalidatePageArea) {
    const Tfp* r = CheckedTfp(Flow.CurrentFlowRect);
    int top = std::min<int>(old.top, now.top), bottom = std::max(LineFlowEnd(&old), LineFlowEnd(&now));
    InvalidatePageArea(r->left, top, r->right, std::max(bottom, top + 1));
  }
  if (now.paragraph == Selection.CaretParagraph) {
    if (Selection.CaretOffset >= now.start &&
        (Selection.CaretOffset < now.start + now.length || (now.flagsA & kLineLastOfParagraph)))
      f.caretPlaced = true;
  }
  if (now.paragraph == f.rangeEnd) {
    f.reachedEnd = true;
    return kPassMore;
  }
  if (same && f.reachedEnd && (now.flagsA & kLineFirstOfParagraph) && now.start == 0) return kPassDone;
  return kPassMore;
}

// The flow met an unchanged line: the page's end is what it was.
void FinishLineFlow() {
  Reflow.Lines.active = false;
  {
    MainTextContext context;
    ResumeAfterLastPlacedLine();
    CapturePageEndState();
    SavePageRecord();
    LocateCaret();
  }
  bool selection = Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
                   Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
  if (selection && PageView.caretAfterFormat) PageView.caretAfterFormat();
  if (ReflowHooks.linesReplaced) ReflowHooks.linesReplaced();
}

// The lines could not take the change: the pages are composed again. A
// flow whose chain is gone leaves its page marked stale for the next
// composition.
void GiveUpLines(WORD page) {
  LineFlowRecord& f = Reflow.Lines;
  if (f.active && LineFlowLive() && f.fallbackPage < page) page = f.fallbackPage;
  f.active = false;
  ComposeFrom(page ? page : 1);
}

// A flow whose chain was composed again (the view went to another page)
// has nothing left to place: its page stays marked stale.
void DropLineFlowIfGone() {
  if (Reflow.Lines.active && !LineFlowLive()) Reflow.Lines.active = false;
}

// Lines a flow may place before it is given up: a few times the page's.
int LineBudget() {
  int lines = 0;
  for (RecordHandle l = FirstPlacedLine(nullptr); l != kNoRecord; l = CopyOfLine(l).next) ++lines;
  return 4 * lines + 8;
}

// Runs the flow to its end, or until the caret's line is placed (the rest
// is left to background steps).
void RunLineFlow(bool toCaret) {
  DropLineFlowIfGone();
  if (!Reflow.Lines.active) return;
  int budget = 0;
  {
    MainTextContext context;
    budget = LineBudget();
  }
  for (; budget > 0; --budget) {
    PassResult r = FlowLines();
    if (r == kPassFailed) break;
    if (r == kPassDone) {
      FinishLineFlow();
      return;
    }
    if (toCaret && Reflow.Lines.caretPlaced) {
      if (ReflowHooks.linesReplaced) ReflowHooks.linesReplaced();
      PostReflowStep();
      return;
    }
  }
  GiveUpLines(Reflow.Lines.fallbackPage);
}

// The text frame whose text is edited, when that text is laid out on the
// shown page.
HLOCAL EditedFrameOnShownPage() {
  if (Shown.ShownPage == 0) return 0;
  HLOCAL frame = FrameOfStream(DocumentText.CurrentStream, nullptr);
  if (!frame) return 0;
  const FrameRecord* f = Rec<FrameRecord>(frame);
  return FlowRects.CurrentTfpList == &f->textAreas && f->textAreas ? frame : 0;
}

// A change in a frame's text: the frame's text is laid out again and
// painted at once. Its rectangles are the frame's own, so the main text's
// pages stand as they were.
void RelayOutFrameText(HLOCAL frame) {
  ++Reflow.FrameRelayouts;
  if (FormatTextFrame(frame) < 0) return;
  const FrameRecord* f = Rec<FrameRecord>(frame);
  if (InvalidatePageArea) InvalidatePageArea(f->left, f->top, f->right, f->bottom);
  bool selection = Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
                   Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
  if (selection && PageView.caretAfterFormat) PageView.caretAfterFormat();
  if (ReflowHooks.linesReplaced) ReflowHooks.linesReplaced();
  if (PageView.update) PageView.update();
}

// A change in a footnote's text: the footnote area it stands in may grow
// or shrink and move the page's main text, so the shown page is composed
// again, and the pages after it with it; editing stays in the footnote.
void RecomposeForFootnote() {
  Reflow.Lines.active = false;
  WORD page = Shown.ShownPage;
  if (page == 0) return;
  Reflow.PagesComposed = 0;
  TruncatePageTable(WORD(page - 1));
  ++Reflow.Recompositions;
  {
    MainTextContext context;
    if (FormatToPage(page, false, true) < 0) return;
  }
  Reflow.PagesComposed = 1;
  if (ReflowHooks.pageRecomposed) ReflowHooks.pageRecomposed();
}

// Takes PendingChange into the flow (or composes when the lines cannot
// take it), then runs the flow.
void ReflowPendingChange(bool toCaret) {
  PendingChangeRecord c = Reflow.PendingChange;
  ClearPendingChange();
  if (c.set && c.scope == kScopeOther) {
    if (HLOCAL frame = EditedFrameOnShownPage()) {
      RelayOutFrameText(frame);
      RunLineFlow(toCaret);
      return;
    }
    if (FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList) {
      RecomposeForFootnote();
      return;
    }
  }
  // Typing in another stream composes from the page before the caret's.
  if (c.set && c.scope != kScopeMain && toCaret) {
    GiveUpLines(FirstStalePage(Selection.CaretParagraph, Selection.CaretOffset));
    return;
  }
  if (c.set && c.scope == kScopeMain) {
    WORD fallback = FirstStalePage(c.startParagraph, c.startOffset);
    if (!StartLineFlow(c, fallback)) {
      GiveUpLines(fallback);
      return;
    }
  }
  RunLineFlow(toCaret);
}

// The work every mode ends in: the echoed line, any change not yet taken
// and the flow under way, to the end.
void FinishPendingWork() {
  Reflow.ReflowFlags &= WORD(~(kReflowPending | kReflowEchoPending));
  Reflow.EchoCountdown = 0;
  ReflowPendingChange(false);
  Reflow.ReflowFlags &= WORD(~kReflowPending);
  Reflow.Mode = kFlowIdle;
}

}  // namespace

void ResetReflow() {
  CancelQueuedStep();
  Reflow = ReflowState{};
}

void BindLayoutReflow() {
  ViewHooks.recordLayoutChange = RecordLayoutChange;
  ViewHooks.applyLayoutChange = ApplyLayoutChange;
}

void RecordLayoutChange(RecordHandle p, WORD from, WORD to, WORD kindAndInserted) {
  WORD kind = WORD(kindAndInserted & ~kInsertedBit);
  bool inserted = kindAndInserted & kInsertedBit;
  if (kind == kRemovedKind && !inserted) {
    // The notice of a removed paragraph carries the paragraph before it.
    RecordHandle prev = from;
    ForgetParagraph(p, prev);
    if (prev == kNoRecord) {
      Widen(*DocumentText.CurrentStream, 0, 0);
      Reflow.PendingChange.flags |= kChangeAtStreamHead;
    } else {
      Widen(prev, WORD(ParagraphLength(prev) - 1), WORD(ParagraphLength(prev) - 1));
      Reflow.PendingChange.flags |= kChangeJoin;
    }
    Reflow.PendingChange.flags |= kChangeRecompose;
    return;
  }
  if (p == kNoRecord || !IsLiveParagraph(p)) return;
  Widen(p, from, inserted ? std::max(from, to) : from);
  if (kind == kKindParagraph || kind == kKindSplitJoin || kind == kKindRuler || kind == kFrameAddedKind ||
      kind == kFrameMovedKind || kind == kFrameReplacedKind)
    Reflow.PendingChange.flags |= kChangeRecompose;
}

void RecordTypedChange(RecordHandle paragraph, WORD offset, bool paragraphs) {
  RecordHandle caret = Selection.CaretParagraph;
  if (IsLiveParagraph(paragraph)) {
    WORD now = caret == paragraph ? Selection.CaretOffset : offset;
    Widen(paragraph, std::min(offset, now), std::max(offset, now));
  }
  if (caret != paragraph && IsLiveParagraph(caret)) Widen(caret, Selection.CaretOffset, Selection.CaretOffset);
  if (paragraphs) Reflow.PendingChange.flags |= kChangeRecompose;
  // Until the lines are placed again the shown page's end is not known.
  // A frame's or a footnote's text leaves it to its own reflow.
  if (Reflow.PendingChange.set && Reflow.PendingChange.scope != kScopeOther && Shown.ShownPage)
    MarkPageStale(Shown.ShownPage);
}

void ApplyLayoutChange(int) {
  // A change of the edit goes with whatever typing left to do.
  if (Reflow.ReflowFlags & (kReflowPending | kReflowEchoPending)) {
    CancelQueuedStep();
    FinishPendingWork();
    return;
  }
  Reflow.Mode = kFlowEndOfEdit;
  ReflowPendingChange(false);
  Reflow.Mode = kFlowIdle;
}

void ReflowAfterTyping(WORD firstCharacter, int count, bool reformat) {
  Reflow.Mode = kFlowTyping;
  // The typing reflow takes over from a queued step: the flow under way
  // is widened to the typed text and goes on from the earlier line.
  CancelQueuedStep();
  if (!reformat && firstCharacter >= 32 && ReflowHooks.fastEcho &&
      ReflowHooks.fastEcho(firstCharacter, count)) {
    ++Reflow.EchoCount;
    Reflow.ReflowFlags |= kReflowEchoPending;
    Reflow.EchoCountdown = kEchoTicks;
    return;
  }
  ReflowFromTypedLine();
}

void ReflowFromTypedLine() {
  Reflow.ReflowFlags &= WORD(~kReflowEchoPending);
  Reflow.EchoCountdown = 0;
  Reflow.Mode = kFlowTyping;
  CancelQueuedStep();
  ReflowPendingChange(true);
  if (!Reflow.Lines.active) {
    Reflow.ReflowFlags &= WORD(~kReflowPending);
    Reflow.Mode = kFlowIdle;
  }
}

void ReflowTimerTick() {
  if (!(Reflow.ReflowFlags & kReflowEchoPending)) return;
  if (--Reflow.EchoCountdown > 0) return;
  ReflowFromTypedLine();
}

void PostReflowStep() {
  Reflow.ReflowFlags |= kReflowPending;
  if (Reflow.ReflowFlags & kReflowStepQueued) return;
  Reflow.ReflowFlags |= kReflowStepQueued;
  if (ReflowHooks.postReflowStep) ReflowHooks.postReflowStep();
}

void ReflowStep() {
  Reflow.ReflowFlags &= WORD(~kReflowStepQueued);
  // An echoed line waits for its own reformat.
  if (Reflow.ReflowFlags & kReflowEchoPending) return;
  if (Reflow.PendingChange.set) {
    Reflow.Mode = kFlowContinuous;
    FinishPendingWork();
    return;
  }
  DropLineFlowIfGone();
  if (!Reflow.Lines.active) {
    Reflow.ReflowFlags &= WORD(~kReflowPending);
    return;
  }
  Reflow.Mode = kFlowContinuous;
  PassResult r = FlowLines();
  if (r == kPassMore) {
    PostReflowStep();
    return;
  }
  Reflow.ReflowFlags &= WORD(~kReflowPending);
  Reflow.Mode = kFlowIdle;
  if (r == kPassDone)
    FinishLineFlow();
  else
    GiveUpLines(Reflow.Lines.fallbackPage);
}

void RunReflowToEnd() {
  CancelQueuedStep();
  if (!(Reflow.ReflowFlags & (kReflowPending | kReflowEchoPending)) && !Reflow.PendingChange.set &&
      !Reflow.Lines.active)
    return;
  Reflow.Mode = kFlowContinuous;
  FinishPendingWork();
}

void FlushReflow() {
  if (ReflowHooks.frameSelected && ReflowHooks.frameSelected()) return;
  RunReflowToEnd();
}
