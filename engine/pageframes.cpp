// Frames on the page. A text frame's text flows through its own chain,
// built inside the frame from its own description and cut by the frames
// that lie above it.
#include "engine/pageframes.h"

#include "engine/codes.h"
#include "engine/colbalance.h"
#include "engine/document.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"

// Lays out the frames of ShownPage and answers which page a frame's anchor stands on.
// FormatPageFrames resets the count below, then takes the placed frames of PageFrames and after
// them those of the current layout. Both walks hand each frame they pick to FormatTextFrame, which
// points the flow globals at that frame, rebuilds its areas and lets FlowTextFrame fill them. The
// areas stay on the frame's own list until it is formatted again or one of the two freeing walks
// runs.
WORD FramesOnPageCount = 0;

bool FrameShownOnPage(HLOCAL frame, WORD page, HLOCAL layout) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  const PageLayout* l = Rec<PageLayout>(layout);
  if (!f) return false;
  bool odd = page & 1;
  // Without kLayoutOneDescription a header or footer lacking kFrameRightOnly counts as a left one,
  // even with no left flag: page 3 shows the right ones, page 4 the others.
  if (IsHeaderOrFooter(*f)) {
    if (l && (l->options & kLayoutOneDescription)) return true;
    return (f->flags & kFrameRightOnly) ? odd : !odd;
  }
  if (f->flags & kFrameLeftOnly) return !odd;
  if (f->flags & kFrameRightOnly) return odd;
  return true;
}

// Works on the stream, areas and description that FormatTextFrame has made current, so it relies
// on that set-up. A frame without areas counts as having reached the end of its text.
short FlowTextFrame(HLOCAL frame) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  StartFlow(f->textAreas, kNoRecord);
  PageStartLine = kNoRecord;
  short s = f->textAreas ? FillRects(false) : short(PlaceEndOfText);
  DropReusableLines();
  const PageDescription* d = Rec<PageDescription>(f->description);
  if ((s == PlaceEndOfText || s == PlacePageBreak) && d && d->columnCount > 1 && (d->columnFlags & kColumnsBalanced))
    BalanceColumns();
  return s;
}

int FormatTextFrame(HLOCAL frame) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  if (!f || !(f->flags & kFrameText)) return 1;
  // The formatting context and the flow of the page are the frame's for
  // the length of the call.
  RecordHandle* savedStream = CurrentStream;
  HLOCAL* savedList = CurrentTfpList;
  HLOCAL* savedDescription = CurrentPageDescription;
  HLOCAL savedRect = CurrentFlowRect, savedLastRect = LastPlacedRect;
  int savedY = FlowY, savedAllowance = OverhangAllowance;
  RecordHandle savedLast = LastPlacedLineHandle, savedStart = PageStartLine;
  CurrentStream = &f->text;
  CurrentTfpList = &f->textAreas;
  CurrentPageDescription = &f->description;
  FreeFlowRects(&f->textAreas);
  int result = 1;
  // A failure only sets the result instead of returning, so the caller's flow state is put back on
  // every path from here.
  if (BuildFlowRects(&f->textAreas, nullptr, ShownPage, f->description, frame, false, false, nullptr) < 0)
    result = -1;
  else if (f->text != kNoRecord && FlowTextFrame(frame) == PlaceFailed)
    result = -1;
  CurrentStream = savedStream;
  CurrentTfpList = savedList;
  CurrentPageDescription = savedDescription;
  CurrentFlowRect = savedRect;
  LastPlacedRect = savedLastRect;
  FlowY = savedY;
  OverhangAllowance = savedAllowance;
  LastPlacedLineHandle = savedLast;
  PageStartLine = savedStart;
  return result;
}

int FormatPlacedFrames() {
  for (HLOCAL h = PageFrames; h; h = Rec<FrameRecord>(h)->next) {
    const FrameRecord* f = Rec<FrameRecord>(h);
    // Relies on the chain being in ascending page order: the first frame of a later page ends the
    // walk.
    if (f->page > ShownPage) break;
    if (f->page != ShownPage) continue;
    ++FramesOnPageCount;
    if (FormatTextFrame(h) < 0) return -1;
  }
  return 1;
}

int FormatLayoutFrames() {
  const PageLayout* l = Rec<PageLayout>(CurrentPageLayout);
  for (HLOCAL h = l ? l->frames : 0; h; h = Rec<FrameRecord>(h)->next) {
    if (!FrameShownOnPage(h, ShownPage, CurrentPageLayout)) continue;
    // Headers and footers are formatted like the rest but stay out of the count.
    if (!IsHeaderOrFooter(*Rec<FrameRecord>(h))) ++FramesOnPageCount;
    if (FormatTextFrame(h) < 0) return -1;
  }
  return 1;
}

int FormatPageFrames() {
  FramesOnPageCount = 0;
  if (PageFrames && FormatPlacedFrames() < 0) return -1;
  return FormatLayoutFrames();
}

void FreePageFrameRects() {
  for (HLOCAL h = PageFrames; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->flags & kFrameText) FreeFlowRects(&Rec<FrameRecord>(h)->textAreas);
}

void FreeLayoutFrameRects() {
  const PageLayout* l = Rec<PageLayout>(CurrentPageLayout);
  for (HLOCAL h = l ? l->frames : 0; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->flags & kFrameText) FreeFlowRects(&Rec<FrameRecord>(h)->textAreas);
}

WORD GetFloatingFramePage(HLOCAL frame) {
  for (RecordHandle q = MainTextHead; q != kNoRecord; q = NextParagraph(q)) {
    ParagraphRecord* p = LockParagraph(q);
    if (!p) break;
    WORD anchor = 0xFFFF;
    if (p->flags & kParaSpecialCodes) {
      if (BYTE* t = LockTextBlock(p)) {
        // An anchor is a field code with 'A' and the frame's handle, low byte first, at offsets 3
        // and 4: handle 0x1234 matches bytes 0x34, 0x12. The first match ends the scan.
        for (WORD a = 0; a < p->length && t[a] != 0 && anchor == 0xFFFF; a = StepOverCode(t, a, p->length))
          if (t[a] == kFieldCode && a + 4 < p->length && t[a + 1] == 'A' &&
              WORD(t[a + 3] | (t[a + 4] << 8)) == WORD(frame))
            anchor = a;
        UnlockTextBlock(p);
      }
    }
    UnlockParagraph(q, false);
    if (anchor != 0xFFFF) {
      // Where the table is not current, the page to compose from is the
      // best that is known.
      WORD page = 1;
      PageOfPosition(q, anchor, &page);
      return page ? page : 1;
    }
  }
  // With no anchor found, or a paragraph that cannot be locked, the answer is page 1.
  return 1;
}
