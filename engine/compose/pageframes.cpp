// Frames on the page. A text frame's text flows through its own chain,
// built inside the frame from its own description and cut by the frames
// that lie above it.
#include "engine/pageframes.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/colbalance.h"
#include "engine/document.h"
#include "engine/framerecords.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"

// Decides which frames a page shows, lays out the text inside them and positions the frames that
// are anchored to lines. FormatPageFrames goes through placed, anchored and layout frames and
// hands each one shown to FormatTextFrame, which points the shared flow state at the frame, builds
// its rectangles, lets FlowTextFrame fill them and then puts the state back. An anchored frame
// counts as shown only when a line in the page's chain carries its code, so those lines must be
// placed first. PlaceFloatingFrame sets such a frame's position from its line, then shifts or
// reflows its text.
bool FrameShownOnPage(HLOCAL frame, WORD page, HLOCAL layout) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  const PageLayout* l = Rec<PageLayout>(layout);
  if (!f) return false;
  bool odd = page & 1;
  if (IsHeaderOrFooter(*f)) {
    // With a single description there are no separate left and right headers, so the page's parity
    // does not matter.
    if (l && (l->options & kLayoutOneDescription)) return true;
    // A header or footer without the right-only flag belongs to even pages: on page 3 it is
    // hidden, on page 4 shown.
    return (f->flags & kFrameRightOnly) ? odd : !odd;
  }
  if (f->flags & kFrameLeftOnly) return !odd;
  if (f->flags & kFrameRightOnly) return odd;
  return true;
}

short FlowTextFrame(HLOCAL frame) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  StartFlow(f->textAreas, kNoRecord);
  Flow.PageStartLine = kNoRecord;
  // A frame without rectangles counts as having reached the end of its text, not as a failure.
  short s = f->textAreas ? FillRects(false) : short(PlaceEndOfText);
  DropReusableLines();
  const PageDescription* d = Rec<PageDescription>(f->description);
  // Columns are balanced only when the text ended or broke inside the frame; text that ran out of
  // room has already filled them.
  if ((s == PlaceEndOfText || s == PlacePageBreak) && d && d->columnCount > 1 && (d->columnFlags & kColumnsBalanced))
    BalanceColumns();
  return s;
}

// Returns 1 on success and also when there is nothing to lay out, and -1 when the rectangles or
// the flow fail.
int FormatTextFrame(HLOCAL frame) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  if (!f || !(f->flags & kFrameText)) return 1;
  if (IsHeaderOrFooter(*f)) {
    // A header or footer that begins on the second page leaves the first
    // page of its layout bare.
    const PageLayout* l = Rec<PageLayout>(FlowRects.CurrentPageLayout);
    BYTE second = (f->flags & kFrameHeader) ? kLayoutHeaderOnSecondPage : kLayoutFooterOnSecondPage;
    if (l && (l->options & second) && IsFirstPageOfLayout(Shown.ShownPage)) {
      // Rectangles left from another page must go, or the header would still hold lines here.
      FreeFlowRects(&f->textAreas);
      return 1;
    }
  }
  // The formatting context and the flow of the page are the frame's for
  // the length of the call.
  RecordHandle* savedStream = DocumentText.CurrentStream;
  HLOCAL* savedList = FlowRects.CurrentTfpList;
  HLOCAL* savedDescription = FlowRects.CurrentPageDescription;
  HLOCAL savedRect = Flow.CurrentFlowRect, savedLastRect = Flow.LastPlacedRect;
  int savedY = Flow.FlowY, savedAllowance = Flow.OverhangAllowance;
  RecordHandle savedLast = Flow.LastPlacedLineHandle, savedStart = Flow.PageStartLine;
  // A frame placed from a line of the page keeps the page's lines for reuse.
  RecordHandle savedReusable = Flow.ReusableLines;
  bool savedAppending = Flow.AppendingLines, savedFootnoteOnly = Flow.FootnoteOnlyChain;
  // FlowTextFrame ends by dropping the reusable lines; with the list emptied here, it cannot drop
  // the ones the page is still holding.
  Flow.ReusableLines = kNoRecord;
  Flow.FootnoteOnlyChain = false;
  // These point into the frame record itself, so the shared code works directly on the frame's own
  // text, chain and description.
  DocumentText.CurrentStream = &f->text;
  FlowRects.CurrentTfpList = &f->textAreas;
  FlowRects.CurrentPageDescription = &f->description;
  FreeFlowRects(&f->textAreas);
  int result = 1;
  if (BuildFlowRects(&f->textAreas, nullptr, Shown.ShownPage, f->description, frame, false, false, nullptr) < 0)
    result = -1;
  else if (f->text != kNoRecord && FlowTextFrame(frame) == PlaceFailed)
    result = -1;
  // Failures arrive here too, since nothing returns early after the state was switched; a new exit
  // in between would leave the page flowing into the frame.
  DocumentText.CurrentStream = savedStream;
  FlowRects.CurrentTfpList = savedList;
  FlowRects.CurrentPageDescription = savedDescription;
  Flow.CurrentFlowRect = savedRect;
  Flow.LastPlacedRect = savedLastRect;
  Flow.FlowY = savedY;
  Flow.OverhangAllowance = savedAllowance;
  Flow.LastPlacedLineHandle = savedLast;
  Flow.PageStartLine = savedStart;
  Flow.ReusableLines = savedReusable;
  Flow.AppendingLines = savedAppending;
  Flow.FootnoteOnlyChain = savedFootnoteOnly;
  return result;
}

int FormatPlacedFrames() {
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) {
    const FrameRecord* f = Rec<FrameRecord>(h);
    // The list is in page order, so the first frame of a later page ends the search.
    if (f->page > Shown.ShownPage) break;
    if (f->page != Shown.ShownPage) continue;
    ++PageFrame.FramesOnPageCount;
    if (FormatTextFrame(h) < 0) return -1;
  }
  for (HLOCAL h = Document.AnchoredFrames; h; h = Rec<FrameRecord>(h)->next) {
    if (!IsFrameAnchoredOnPage(h)) continue;
    ++PageFrame.FramesOnPageCount;
    if (FormatTextFrame(h) < 0) return -1;
  }
  return 1;
}

int FormatLayoutFrames() {
  const PageLayout* l = Rec<PageLayout>(FlowRects.CurrentPageLayout);
  for (HLOCAL h = l ? l->frames : 0; h; h = Rec<FrameRecord>(h)->next) {
    if (!FrameShownOnPage(h, Shown.ShownPage, FlowRects.CurrentPageLayout)) continue;
    // Headers and footers are formatted but left out of the count of frames on the page.
    if (!IsHeaderOrFooter(*Rec<FrameRecord>(h))) ++PageFrame.FramesOnPageCount;
    if (FormatTextFrame(h) < 0) return -1;
  }
  return 1;
}

int FormatPageFrames() {
  PageFrame.FramesOnPageCount = 0;
  if ((Document.PageFrames || Document.AnchoredFrames) && FormatPlacedFrames() < 0) return -1;
  return FormatLayoutFrames();
}

void FreePageFrameRects() {
  for (HLOCAL list : {Document.PageFrames, Document.AnchoredFrames})
    for (HLOCAL h = list; h; h = Rec<FrameRecord>(h)->next)
      if (Rec<FrameRecord>(h)->flags & kFrameText) FreeFlowRects(&Rec<FrameRecord>(h)->textAreas);
}

void FreeLayoutFrameRects() {
  const PageLayout* l = Rec<PageLayout>(FlowRects.CurrentPageLayout);
  for (HLOCAL h = l ? l->frames : 0; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->flags & kFrameText) FreeFlowRects(&Rec<FrameRecord>(h)->textAreas);
}

HLOCAL AnchoredFrameOfLine(const LineRecord* line) {
  // An anchor code takes five bytes: the field code, 'A', one more byte, and the frame's handle
  // from offset 3.
  if (!(line->flagsD & kLineAnchor) || line->paragraph == kNoRecord || line->length < 5) return 0;
  ParagraphRecord* p = LockParagraph(line->paragraph);
  HLOCAL frame = 0;
  if (const BYTE* t = LockTextBlock(p)) {
    if (line->start + 5 <= p->length && t[line->start] == kFieldCode && t[line->start + 1] == 'A')
      std::memcpy(&frame, t + line->start + 3, sizeof frame);
    UnlockTextBlock(p);
  }
  UnlockParagraph(line->paragraph, false);
  // Only a frame of the anchored list: the code's word is outside input.
  for (HLOCAL h = Document.AnchoredFrames; h; h = Rec<FrameRecord>(h)->next)
    if (h == frame) return frame;
  return 0;
}

RecordHandle FindAnchorLine(HLOCAL frame, HLOCAL* rect) {
  for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next)
    for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      bool anchors = (line->flagsD & kLineAnchor) && AnchoredFrameOfLine(line) == frame;
      RecordHandle next = line->next;
      UnlockLine(l, false);
      if (anchors) {
        if (rect) *rect = r;
        return l;
      }
      // The last line's next may lead into the following rectangle, so the walk must stop here for
      // the line to be reported with the right one.
      if (l == TfpOf(r)->lastLine) break;
      l = next;
    }
  if (rect) *rect = 0;
  return kNoRecord;
}

bool IsFrameAnchoredOnPage(HLOCAL frame) { return FindAnchorLine(frame, nullptr) != kNoRecord; }

// Looks first at the lines laid out on the shown page, then searches the main text for the anchor
// code; page 1 is the answer when neither gives a page.
WORD GetFloatingFramePage(HLOCAL frame) {
  if (IsFrameAnchoredOnPage(frame)) return Shown.ShownPage;
  // The paragraph of the main text that holds the frame's anchor code.
  for (RecordHandle p = DocumentText.MainTextHead; p != kNoRecord; p = NextParagraph(p)) {
    ParagraphRecord* para = LockParagraph(p);
    bool special = para->flags & kParaSpecialCodes;
    WORD found = kNoOffset;
    if (special)
      if (const BYTE* t = LockTextBlock(para)) {
        for (WORD at = 0; at + 5 <= para->length && t[at];) {
          HLOCAL named = 0;
          if (t[at] == kFieldCode && t[at + 1] == 'A') {
            std::memcpy(&named, t + at + 3, sizeof named);
            if (named == frame) {
              found = at;
              break;
            }
          }
          // Stepping over whole codes keeps a byte inside one from being taken for the start of an
          // anchor.
          at = StepOverCode(t, at, para->length);
        }
        UnlockTextBlock(para);
      }
    UnlockParagraph(p, false);
    if (found != kNoOffset) {
      WORD page = 1;
      return PageOfPosition(p, found, &page) ? page : WORD(1);
    }
  }
  return 1;
}

namespace {

// The frame's own description follows the frame as a dragged frame's
// does: its height holds the frame's bottom, its top margin the frame's
// top plus the inner margin, both page twips, and its width the frame's
// width; the inner margins themselves stay.
void MoveFrameDescription(HLOCAL frame, int dx, int dy, int oldWidth) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  PageDescription* d = Rec<PageDescription>(f->description);
  if (!d) return;
  ColumnEntry* c = d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr;
  for (WORD i = 0; c && i < d->columnCount; ++i) {
    // Clamped before the cast, since a negative edge would wrap to a huge WORD: left 100 moved by
    // -150 becomes 0, not 65486.
    c[i].left = WORD(std::max(0, c[i].left + dx));
    c[i].right = WORD(std::max(0, c[i].right + dx));
  }
  int width = f->right - f->left;
  if (width != oldWidth) ResizeColumns(frame, width - oldWidth);
  f = Rec<FrameRecord>(frame);
  d = Rec<PageDescription>(f->description);
  // The caller must already have stored the new edges in the frame, as bottom and width are read
  // from it here.
  d->height = WORD(f->bottom);
  // Adding the move keeps the inner margin: a top of 1000 with margin 1100, moved to 1300, gives
  // 1400.
  d->topMargin = WORD(d->topMargin + dy);
  d->width = WORD(width);
}

}  // namespace

void PlaceFloatingFrame(HLOCAL frame, const LineRecord* line, HLOCAL rect) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  const Tfp* r = rect ? CheckedTfp(rect) : nullptr;
  if (!f || !r || !line) return;
  // Below the paragraph's space above and its rule above, when it has them.
  int top = line->top;
  if (line->flagsA & kLineFirstOfParagraph)
    if (const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(line->paragraph))) {
      if (line->flagsB & kLineSpaceBeforeCounted) top += s->spaceAbove;
      if (s->ruleFlags & kRuleAbove) top += s->ruleSpacingAbove;
    }
  int width = f->floatingWidth;
  int left = r->left;
  // With the high bit set, the offset is not a distance and the frame stays at the rectangle's
  // left edge.
  if (!(WORD(f->floatingOffset) & 0x8000)) {
    left = r->left + f->floatingOffset;
    // Pulls the frame back inside on the right: in a rectangle from 1000 to 5000, a width of 1500
    // at offset 3000 starts at 3500, not 4000.
    left = std::min(left, std::max(0, r->right - width));
    // A frame wider than the rectangle starts at its left edge, and the right edge is then cut to
    // fit.
    left = std::max(left, int(r->left));
  }
  int right = std::min(left + width, int(r->right));
  int height = f->bottom - f->top;
  int oldWidth = f->right - f->left;
  bool laidOut = f->textAreas != 0;
  bool textFrame = f->flags & kFrameText;
  // Bottom needs no test because the height is kept. A text frame without rectangles goes on even
  // when unmoved, so that it gets its first layout.
  if (left == f->left && top == f->top && right == f->right && (!textFrame || laidOut)) return;
  // Taken before the edges are overwritten, as the description and the rectangles both move by
  // these differences.
  int dx = left - f->left, dy = top - f->top;
  f->left = short(left);
  f->top = short(top);
  f->right = short(right);
  f->bottom = short(top + height);
  MoveFrameDescription(frame, dx, dy, oldWidth);
  if (!textFrame) return;
  // At an unchanged width the existing chain is shifted as it stands; a new width calls for the
  // text to be flowed again.
  if (laidOut && right - left == oldWidth) {
    for (HLOCAL h = f->textAreas; h; h = TfpOf(h)->next) MoveFlowRect(h, dx, dy);
    return;
  }
  FreeFlowRects(&f->textAreas);
  FormatTextFrame(frame);
}
