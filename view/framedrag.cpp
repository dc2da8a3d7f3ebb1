// Frames picked, moved and resized with the mouse in the layout view.
#include "view/framedrag.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/pichost.h"

FrameDragState FrameDrag;

void ResetFrameDrag() { FrameDrag = FrameDragState{}; }

namespace {

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

bool OnShownPage(HLOCAL h) {
  const FrameRecord& f = F(h);
  if (f.flags & kFrameFloating) return IsFrameAnchoredOnPage(h);
  if (f.flags & (kFrameRepeating | kFrameHeader | kFrameFooter))
    return FrameShownOnPage(h, Shown.ShownPage, FlowRects.CurrentPageLayout);
  return f.page == Shown.ShownPage;
}

// The frames a pick looks at, front first.
std::vector<HLOCAL> PickOrder() {
  std::vector<HLOCAL> page, repeating, anchored;
  for (HLOCAL h = Document.PageFrames; h; h = F(h).next)
    if (F(h).page == Shown.ShownPage) page.push_back(h);
  const PageLayout* l = FlowRects.CurrentPageLayout ? Rec<PageLayout>(FlowRects.CurrentPageLayout) : nullptr;
  for (HLOCAL h = l ? l->frames : 0; h; h = F(h).next)
    if (!(F(h).flags & (kFrameHeader | kFrameFooter)) && OnShownPage(h)) repeating.push_back(h);
  for (HLOCAL h = Document.AnchoredFrames; h; h = F(h).next)
    if (IsFrameAnchoredOnPage(h)) anchored.push_back(h);
  std::vector<HLOCAL> out(page.rbegin(), page.rend());
  out.insert(out.end(), repeating.rbegin(), repeating.rend());
  out.insert(out.end(), anchored.begin(), anchored.end());
  return out;
}

bool Hits(HDC hdc, HLOCAL h, POINT device) { return IsPointInFrame(hdc, h, device) || HitTestFrame(hdc, h, device); }

POINT PageUp(HDC hdc, POINT device) {
  POINT p = device;
  DPtoLP(hdc, &p, 1);
  return p;  // (x, -y): page twips with y up
}

std::vector<HLOCAL> DraggedFrames() {
  std::vector<HLOCAL> out;
  for (HLOCAL h : PickOrder())
    if (F(h).flags & kFrameDragged) out.push_back(h);
  return out;
}

void DrawOutline(HDC hdc, HLOCAL h) {
  const FrameRecord& f = F(h);
  int saved = SaveDC(hdc);
  HPEN pen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
  SelectObject(hdc, pen);
  SelectObject(hdc, GetStockObject(HOLLOW_BRUSH));
  SetROP2(hdc, R2_XORPEN);
  SetBkMode(hdc, OPAQUE);
  Rectangle(hdc, f.dragLeft, f.dragTop, f.dragRight, f.dragBottom);
  RestoreDC(hdc, saved);
  DeleteObject(pen);
}

const PageDescription* Page() { return ShownPageDescription(); }

// The outline for the press moved to p (both y up): the whole frame, or
// the edges its handle holds; held to the page.
void Outline(HLOCAL h, POINT p) {
  FrameRecord& f = F(h);
  long l = f.left, t = -long(f.top), r = f.right, b = -long(f.bottom);
  long dx = long(p.x) - FrameDrag.PressPoint.x, dy = long(p.y) - FrameDrag.PressPoint.y;
  const PageDescription* d = Page();
  long width = d ? d->width : 31680, height = d ? d->height : 31680;
  int code = FrameDrag.DragHitCode;
  bool anchored = f.flags & kFrameFloating;
  if (code == 9 || code == 0) {
    if (anchored) dy = 0;
    // Kept on the page as a whole.
    dx = std::clamp(dx, -l, width - r);
    dy = std::clamp(dy, -height - b, -t);
    l += dx, r += dx, t += dy, b += dy;
  } else {
    long x = std::clamp<long>(p.x, 0, width), y = std::clamp<long>(p.y, -height, 0);
    if (code == 1 || code == 2 || code == 3) l = x;
    if (code == 6 || code == 7 || code == 8) r = x;
    if (code == 1 || code == 4 || code == 6) t = y;
    if (code == 3 || code == 5 || code == 8) b = y;
  }
  f.dragLeft = short(l), f.dragTop = short(t), f.dragRight = short(r), f.dragBottom = short(b);
}

}  // namespace

void ForgetDraggedFrame(HLOCAL frame) {
  if (FrameDrag.PickedFrame == frame) ResetFrameDrag();
}

int PickFrameAtPoint(HDC hdc, POINT device, bool cycle) {
  std::vector<HLOCAL> order = PickOrder();
  if (cycle && (PageFrame.SelectedFrameCount & kSelectedCountMask) == 1) {
    HLOCAL selected = FindSelectedFrame(nullptr);
    auto at = std::find(order.begin(), order.end(), selected);
    if (at != order.end() && !(F(selected).flags & kFrameTextEdited) && IsPointInFrame(hdc, selected, device))
      for (auto it = at + 1; it != order.end(); ++it)
        if (IsPointInFrame(hdc, *it, device)) {
          FrameDrag.PickedFrame = *it;
          return 1;
        }
  }
  for (HLOCAL h : order)
    if (Hits(hdc, h, device)) {
      FrameDrag.PickedFrame = h;
      return 1;
    }
  FrameDrag.PickedFrame = 0;
  return 0;
}

void BeginFrameDrag(HDC hdc, POINT device, DWORD time, bool extend) {
  HLOCAL picked = FrameDrag.PickedFrame;
  if (!picked) return;
  FrameDrag.DragHitCode = HitTestFrame(hdc, picked, device);
  if (FrameDrag.DragHitCode == 0 || (F(picked).flags & kFrameGroupMember)) FrameDrag.DragHitCode = 9;
  FrameDrag.DragFlags = BYTE(0x01 | ((F(picked).flags & kFrameFloating) ? 0x04 : 0));
  bool onlyPicked = (PageFrame.SelectedFrameCount & kSelectedCountMask) == 1 && (F(picked).flags & kFrameSelected);
  if (!onlyPicked && (!extend || (FrameDrag.DragFlags & 0x04))) DeselectAllFrames();
  if (extend && (F(picked).flags & kFrameSelected)) FrameDrag.DragFlags |= 0x02;
  FrameDrag.PressDevice = device;
  FrameDrag.PressTime = time;
  FrameDrag.ClickSlop = FrameDrag.DragHitCode == 9;
  FrameDrag.PressPoint = PageUp(hdc, device);
  std::vector<HLOCAL> order = PickOrder();
  HLOCAL list = (F(picked).flags & kFrameRepeating) && FlowRects.CurrentPageLayout
                    ? Rec<PageLayout>(FlowRects.CurrentPageLayout)->frames
                    : Document.PageFrames;
  for (HLOCAL h : order) {
    bool moves = h == picked || ((F(h).flags & kFrameSelected) && FrameDrag.DragHitCode == 9) ||
                 AreFramesGrouped(h, picked, list);
    if (!moves) continue;
    if (F(h).flags & kFrameSelected) DrawFrameHandles(hdc, h, true);
    SelectFrame(h);
    FrameRecord& f = F(h);
    f.flags |= kFrameDragged;
    f.dragLeft = f.left, f.dragTop = short(-f.top), f.dragRight = f.right, f.dragBottom = short(-f.bottom);
    DrawOutline(hdc, h);
  }
}

void TrackFrameDrag(HDC hdc, POINT device, DWORD time) {
  if (!(FrameDrag.DragFlags & 0x01)) return;
  if ((FrameDrag.DragFlags & 0x04) && FrameDrag.DragHitCode == 4) return;
  if (FrameDrag.ClickSlop) {
    if (time - FrameDrag.PressTime < kClickSlopMilliseconds &&
        std::abs(device.x - FrameDrag.PressDevice.x) < kClickSlopUnits &&
        std::abs(device.y - FrameDrag.PressDevice.y) < kClickSlopUnits)
      return;
    FrameDrag.ClickSlop = false;
  }
  POINT p = PageUp(hdc, device);
  for (HLOCAL h : DraggedFrames()) {
    DrawOutline(hdc, h);
    Outline(h, p);
    DrawOutline(hdc, h);
  }
}

int EndFrameDrag(HDC hdc, POINT device, DWORD time) {
  if (!(FrameDrag.DragFlags & 0x01)) return 0;
  TrackFrameDrag(hdc, device, time);
  std::vector<HLOCAL> dragged = DraggedFrames();
  bool click = FrameDrag.ClickSlop ||
               (device.x == FrameDrag.PressDevice.x && device.y == FrameDrag.PressDevice.y);
  bool resized = FrameDrag.DragHitCode != 9;
  bool pushed = false;
  for (HLOCAL h : dragged) {
    DrawOutline(hdc, h);
    FrameRecord& f = F(h);
    f.flags &= ~kFrameDragged;
    if (click) continue;
    pushed = pushed || (f.flags & (kFrameWrapAround | kFrameNoTextBeside));
    RECT before{f.left, f.top, f.right, f.bottom};
    short l = std::min(f.dragLeft, f.dragRight), r = std::max(f.dragLeft, f.dragRight);
    short t = short(-std::max(f.dragTop, f.dragBottom)), b = short(-std::min(f.dragTop, f.dragBottom));
    ApplyDragRect(h, FrameDrag.DragHitCode, l, t, r, b);
    if ((F(h).flags & kFramePictureObject) && resized) {
      if (FrameDrag.DragFlags & 0x02) RescalePictureToFrame(h, before, RECT{l, t, r, b});
      DropPictureSnapshot(h);
    }
  }
  // A Shift-click on a selected frame takes it out of the selection; a
  // frame still selected gets its handles back.
  if (click && (FrameDrag.DragFlags & 0x02))
    for (HLOCAL h : dragged) DeselectFrame(h);
  if (click)
    for (HLOCAL h : dragged)
      if (F(h).flags & kFrameSelected) DrawFrameHandles(hdc, h, true);
  FrameDrag.DragFlags = 0;
  FrameDrag.ClickSlop = false;
  if (click || dragged.empty()) return 0;
  DocumentText.DocumentModified = 1;
  if (pushed && !ReflowAroundFrames(true, true)) {
    MarkPageStale(Shown.ShownPage);
    FormatToPage(Shown.ShownPage, false, true);
  }
  for (HLOCAL h : dragged) InvalidateFrameArea(h);
  return 1;
}
