// Reformat and repaint around the view's anchor, centring on a position,
// and the page-break kind of a paragraph.
#include "view/lookups.h"

#include <algorithm>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/linerec_frames.h"
#include "engine/pagebreak.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/user.h"
#include "view/caret.h"
#include "view/mapping.h"
#include "view/scroll.h"
#include "view/viewstate.h"

namespace {

bool EditingMainText() { return !DocumentText.CurrentStream || DocumentText.CurrentStream == &DocumentText.MainTextHead; }

bool HasLineOnShownPage(RecordHandle paragraph, WORD offset) {
  RecordHandle line = kNoRecord;
  HLOCAL rect = 0;
  FindLineOfPosition(paragraph, offset, &line, &rect);
  return line != kNoRecord;
}

}  // namespace

int GetViewAnchor(RecordHandle* paragraph, WORD* offset) {
  *paragraph = kNoRecord;
  *offset = 0;
  if (Caret.page == Shown.ShownPage && Caret.line != kNoRecord && Selection.CaretParagraph != kNoRecord) {
    POINT p = CaretClientPoint();
    if (p.x >= 0 && p.y >= 0 && p.x < View.ClientWidth && p.y < View.ClientHeight) {
      *paragraph = Selection.CaretParagraph;
      *offset = Selection.CaretOffset;
      return 1;
    }
  }
  POINT centre = ClientToPage(View.ClientWidth / 2, View.ClientHeight / 2);
  PageHit hit = HitTestPage(centre.y, centre.x);
  if (hit.line != kNoRecord) {
    *paragraph = hit.paragraph;
    *offset = hit.offset;
  }
  return 1;
}

void ComposeToPosition(RecordHandle paragraph, WORD offset, bool force) {
  if (paragraph == kNoRecord || !EditingMainText()) {
    FormatToPage(1, false, false);
    return;
  }
  WORD page = 1;
  PageOfPosition(paragraph, offset, &page);
  page = std::max<WORD>(page, 1);
  if (!force && Shown.ShownPage && Shown.ShownPage < page) return;
  int status = FormatToPage(page, false, true);
  // Bounded: a paragraph placed nowhere ends at the text's end or the
  // page limit, never in an endless walk.
  while (status >= 0 && status != 2 && !HasLineOnShownPage(paragraph, offset) && Shown.ShownPage < kComposeToEnd) {
    if (!CheckTextFits()) break;
    WORD next = WORD(Shown.ShownPage + 1);
    status = FormatToPage(next, false, false);
    if (Shown.ShownPage != next) break;
  }
}

void CentreOnPosition(RecordHandle paragraph, WORD offset, bool force) {
  const PageDescription* d = ShownPageDescription();
  if (!d) return;
  int top = 0, x = 0;
  RecordHandle line = kNoRecord;
  HLOCAL rect = 0;
  if (paragraph != kNoRecord) FindLineOfPosition(paragraph, offset, &line, &rect);
  if (line != kNoRecord) {
    const LineRecord* l = LockLine(line);
    top = LineTextTop(l);
    x = LineOffsetToX(l, rect, offset);
    UnlockLine(line, false);
  } else if (FlowRects.PageTfpList) {
    top = TfpOf(FlowRects.PageTfpList)->top;
    x = TfpOf(FlowRects.PageTfpList)->left;
  }
  int windowHeight = WindowHeightTwips(), windowWidth = WindowWidthTwips();
  if (d->height <= windowHeight)
    View.OriginY = -((windowHeight - d->height) / 2);
  else if (force || top < View.OriginY || top >= View.OriginY + windowHeight)
    View.OriginY = std::clamp(top - windowHeight / 2, 0, GetMaxVerticalOrigin());
  if (d->width <= windowWidth) {
    View.OriginX = -((windowWidth - d->width) / 2);
  } else if (force || x < View.OriginX || x >= View.OriginX + windowWidth) {
    int least = std::max(int(d->leftMargin) - 72, 0);
    int most = std::min(GetMaxHorizontalOrigin(), int(d->width) - int(d->rightMargin) - windowWidth);
    View.OriginX = std::max(std::min(x - windowWidth / 2, std::max(most, least)), least);
    View.OriginX = std::max(View.OriginX, GetMinHorizontalOrigin());
  }
  if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
}

void ReformatAndRepaint() {
  RecordHandle paragraph;
  WORD offset;
  GetViewAnchor(&paragraph, &offset);
  if (paragraph != kNoRecord)
    ComposeToPosition(paragraph, offset, false);
  else
    FormatToPage(std::max<WORD>(Shown.ShownPage, 1), false, true);
  LocateCaret();
  View.OriginY = std::clamp(View.OriginY, GetMinVerticalOrigin(), std::max(GetMinVerticalOrigin(), GetMaxVerticalOrigin()));
  if (paragraph != kNoRecord) CentreOnPosition(paragraph, offset, false);
  if (View.LayoutWindow) {
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    UpdateWindow(View.LayoutWindow);
  }
}

WORD GetPageBreakKind(RecordHandle paragraph) {
  ParagraphRecord* p = LockParagraph(paragraph);
  if (!p) return 0;
  const BYTE* text = LockTextBlock(p);
  WORD length = p->length;
  WORD found = kNoOffset;
  if (text) {
    // Every step is held within the text: a length read from the file
    // cannot carry the scan past it.
    for (WORD at = 0; at + 1 < length && text[at];) {
      if (text[at] == kFieldCode) {
        if (at + 1 < length && text[at + 1] == kPageBreakLetter) {
          found = at;
          break;
        }
      }
      WORD next = StepOverCode(text, at, length);
      if (next <= at) break;
      at = next;
    }
    UnlockTextBlock(p);
  }
  UnlockParagraph(paragraph, false);
  BYTE kind = 0;
  if (found == kNoOffset || !ReadPageBreakCode(paragraph, found, &kind, nullptr)) return 0;
  return WORD((kind & 7) << 13);
}
