// Reflow of the layout view: change notices merged into PendingChange,
// and the pages from the one before the change composed again from the
// page table, at the end of an edit, after typing or in background steps.
// Composing from the page before the change is what keeps the result that
// of a fresh composition: an edit at a page's top may pull text back onto
// the page before, and every table entry from there on may name text the
// edit took away.
#include "engine/reflow.h"

#include <algorithm>

#include "engine/changes.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"

ReflowState Reflow{};
ReflowViewHooks ReflowHooks{};

namespace {

constexpr WORD kRemovedKind = kKindParagraph;
constexpr WORD kInsertedBit = 0x8000;
// Steps RunReflowToEnd may take: a step that never finishes must not
// hang every command.
constexpr int kStepBudget = 64;

bool Before(RecordHandle ap, WORD ao, RecordHandle bp, WORD bo) {
  if (ap == bp) return ao < bo;
  return ParagraphPrecedes(ap, bp);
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
  if (c.startParagraph == kNoRecord || Before(p, from, c.startParagraph, c.startOffset)) {
    c.startParagraph = p;
    c.startOffset = from;
  }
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
  WORD page = 1;
  PageOfPosition(p, offset, &page);
  return page > 1 ? WORD(page - 1) : WORD(1);
}

// Forgets the table from page on and composes the shown page again when
// it is among them; a change beyond the shown page only marks the table.
void ComposeFrom(WORD page) {
  Reflow.PagesComposed = 0;
  TruncatePageTable(WORD(page - 1));
  WORD shown = Shown.ShownPage;
  if (shown == 0 || page > shown) return;
  if (FlowRects.CurrentTfpList != &FlowRects.PageTfpList) return;
  int status = ShowCaretPage(page);
  Reflow.PagesComposed = WORD(Shown.ShownPage >= page ? Shown.ShownPage - page + 1 : 1);
  if (status >= 0) LocateCaret();
  if (ReflowHooks.pageRecomposed) ReflowHooks.pageRecomposed();
}

void ReflowPendingChange() {
  PendingChangeRecord c = Reflow.PendingChange;
  ClearPendingChange();
  if (!c.set || c.scope != kScopeMain) return;
  ComposeFrom(FirstStalePage(c.startParagraph, c.startOffset));
}

void CancelQueuedStep() {
  if (!(Reflow.ReflowFlags & kReflowStepQueued)) return;
  Reflow.ReflowFlags &= WORD(~kReflowStepQueued);
  if (ReflowHooks.cancelReflowStep) ReflowHooks.cancelReflowStep();
}

// The work every mode ends in: the echoed line and any change not yet
// composed.
void FinishPendingWork() {
  Reflow.ReflowFlags &= WORD(~(kReflowPending | kReflowEchoPending));
  Reflow.EchoCountdown = 0;
  WORD from = Reflow.ReflowFromPage;
  Reflow.ReflowFromPage = 0;
  if (Reflow.PendingChange.set) {
    WORD changed = FirstStalePage(Reflow.PendingChange.startParagraph, Reflow.PendingChange.startOffset);
    if (from == 0 || changed < from) from = changed;
    ClearPendingChange();
  }
  if (from) ComposeFrom(from);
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
    return;
  }
  if (p == kNoRecord || !IsLiveParagraph(p)) return;
  Widen(p, from, std::max(from, to));
}

void ApplyLayoutChange(int) {
  // A change of the edit goes with whatever typing left to do.
  if (Reflow.ReflowFlags & (kReflowPending | kReflowEchoPending)) {
    CancelQueuedStep();
    FinishPendingWork();
    return;
  }
  Reflow.Mode = kFlowEndOfEdit;
  ReflowPendingChange();
  Reflow.Mode = kFlowIdle;
}

void ReflowAfterTyping(WORD firstCharacter, int count, int widthChange, bool reformat) {
  Reflow.Mode = kFlowTyping;
  RecordHandle p = Selection.CaretParagraph;
  WORD page = FirstStalePage(p, Selection.CaretOffset);
  if (Reflow.ReflowFromPage == 0 || page < Reflow.ReflowFromPage) Reflow.ReflowFromPage = page;
  // Nothing past the caret's page can be trusted until it is composed.
  TruncatePageTable(WORD(page - 1));
  if (!reformat && firstCharacter >= 32 && ReflowHooks.fastEcho &&
      ReflowHooks.fastEcho(firstCharacter, count, widthChange)) {
    ++Reflow.EchoCount;
    Reflow.ReflowFlags |= kReflowEchoPending;
    Reflow.EchoCountdown = kEchoTicks;
    return;
  }
  ReflowFromTypedLine();
}

void ReflowFromTypedLine() {
  Reflow.Mode = kFlowTyping;
  FinishPendingWork();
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
  if (!(Reflow.ReflowFlags & (kReflowPending | kReflowEchoPending)) && !Reflow.PendingChange.set) return;
  Reflow.Mode = kFlowContinuous;
  FinishPendingWork();
}

void RunReflowToEnd() {
  for (int steps = 0; steps < kStepBudget; ++steps) {
    if (!(Reflow.ReflowFlags & (kReflowPending | kReflowEchoPending | kReflowStepQueued)) &&
        !Reflow.PendingChange.set)
      return;
    CancelQueuedStep();
    ReflowStep();
  }
}

void FlushReflow() {
  if (ReflowHooks.frameSelected && ReflowHooks.frameSelected()) return;
  RunReflowToEnd();
}
