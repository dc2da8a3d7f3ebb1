// Column rules.
#include "engine/colrules.h"

#include <vector>

#include "engine/colbalance.h"
#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/tfp.h"
#include "platform/user.h"

// Works out the vertical rules between the columns of a page or frame, then draws, invalidates or
// measures them. ColumnRulePieces makes one upright rectangle per gap and has the cutting frames
// walked, so that CutRuleByFrame, through this function, replaces the segments with what a frame
// leaves of them: dropped on a negative overlap code, kept on 0, split otherwise. Drawing and
// bounds both take their pieces from there, so a change to the geometry reaches both. Coordinates
// grow downward until drawing negates them.
void CutRuleAroundFrame(std::vector<RuleSegment>* segments, HLOCAL frame, HLOCAL frameWhoseRulesAreCut) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  if (!f || frame == frameWhoseRulesAreCut || !FrameCutsText(*f)) return;
  std::vector<RuleSegment> out;
  for (const RuleSegment& s : *segments) {
    int code = FrameOverlapCode(s.left, s.top, s.right, s.bottom, *f);
    if (code < 0) continue;
    if (code == 0) {
      out.push_back(s);
      continue;
    }
    short p[4][4];
    int n = SplitPieces(code, s.left, s.top, s.right, s.bottom, *f, p);
    for (int i = 0; i < n; ++i) out.push_back({p[i][0], p[i][1], p[i][2], p[i][3]});
  }
  *segments = std::move(out);
}

namespace {

struct RuleCut {
  std::vector<RuleSegment>* segments;
  HLOCAL frame;
};

int CutRuleByFrame(HLOCAL frame, void* context) {
  RuleCut& c = *static_cast<RuleCut*>(context);
  CutRuleAroundFrame(c.segments, frame, c.frame);
  // With no segments left, further frames have nothing to cut, so the result is nonzero.
  return c.segments->empty() ? 1 : 0;
}

}  // namespace

bool ColumnRulePieces(HLOCAL description, HLOCAL frame, bool invalidating, bool forBounds,
                      std::vector<RuleSegment>* pieces) {
  pieces->clear();
  const PageDescription* d = Rec<PageDescription>(description);
  // No description or fewer than two columns is no failure: the list stays empty and the result is
  // still true.
  if (!d || d->columnCount < 2 || !d->columns) return true;
  const ColumnEntry* c = NearPtrAs<ColumnEntry>(d->columns);
  const FrameRecord* f = Rec<FrameRecord>(frame);
  bool footnotesOnly =
      ((Pagination.CurrentPageEnd.flags2 & kPageKindMask) >> kPageKindShift) == kPageFootnotesOnly && !f;
  int half = LineStyleWidth(d->columnRuleStyle) / 2;
  for (WORD i = 0; i + 1 < d->columnCount; ++i) {
    // Invalidating covers the whole gap, drawing just the style's width about its middle: columns
    // ending at 100 and starting at 120 give 101 to 119, or, with a width of 4, x = 110 and 108 to
    // 112.
    int left, right;
    if (invalidating) {
      left = c[i].right + 1;
      right = c[i + 1].left - 1;
    } else {
      int x = (unsigned(c[i].right) + unsigned(c[i + 1].left)) / 2;
      left = x - half;
      right = x + half;
    }
    int top = d->topMargin;
    int bottom = int(d->height) - d->bottomMargin;
    // Page rules stop at the footnote area, save on a footnotes-only page, where drawing and
    // invalidating start from the page's bottom margin and bounds do not.
    if (!f && (!footnotesOnly || forBounds) && FlowRects.FootnoteTfpList) bottom = TfpOf(FlowRects.FootnoteTfpList)->top;
    if (!invalidating) {
      HLOCAL chain = f ? f->textAreas : footnotesOnly ? FlowRects.FootnoteTfpList : FlowRects.PageTfpList;
      if (chain && (TfpOf(chain)->flags & kTfpBalanced)) bottom = BalancedRuleBottom(bottom, chain);
    }
    std::vector<RuleSegment> segments{{short(left), short(top), short(right), short(bottom)}};
    RuleCut cut{&segments, frame};
    WalkCuttingFrames(Shown.ShownPage, frame, false, &CutRuleByFrame, &cut);
    pieces->insert(pieces->end(), segments.begin(), segments.end());
  }
  return true;
}

void DrawColumnRules(HDC hdc, HLOCAL description, HLOCAL frame, bool invalidate, HWND hwnd) {
  std::vector<RuleSegment> pieces;
  const PageDescription* d = Rec<PageDescription>(description);
  if (!d || !(d->columnFlags & kColumnRule)) return;
  if (!ColumnRulePieces(description, frame, invalidate, false, &pieces)) return;
  for (const RuleSegment& s : pieces) {
    POINT corners[2] = {{s.left, -s.top}, {s.right, -s.bottom}};
    if (invalidate) {
      LPtoDP(hdc, corners, 2);
      RECT r{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
      if (hwnd) InvalidateRect(hwnd, &r, TRUE);
      continue;
    }
    // On device pixels, then drawn from its left x rightward in the
    // style's strokes, without corners to join.
    LPtoDP(hdc, corners, 2);
    DPtoLP(hdc, corners, 2);
    DrawVerticalBorder(hdc, corners[0].x, corners[0].y, corners[1].y, d->columnRuleStyle, d->lineColor, false, false,
                       true, false, false);
  }
}

void GetColumnRulesBounds(HLOCAL description, HLOCAL frame, RuleBounds* b) {
  const PageDescription* d = Rec<PageDescription>(description);
  if (!d || !(d->columnFlags & kColumnRule)) return;
  std::vector<RuleSegment> pieces;
  ColumnRulePieces(description, frame, false, true, &pieces);
  for (const RuleSegment& s : pieces) {
    b->found = true;
    // A negative left or top counts as not yet set; otherwise the bounds already in b are widened,
    // not replaced.
    if (b->left < 0 || s.left < b->left) b->left = s.left;
    if (b->top < 0 || s.top < b->top) b->top = s.top;
    if (s.right > b->right) b->right = s.right;
    if (s.bottom > b->bottom) b->bottom = s.bottom;
  }
}
