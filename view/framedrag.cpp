// Frames picked, moved and resized with the mouse in the layout view, the
// rubber band of Add a Frame, and the hooks the layout window's mouse
// routing calls them through.
#include "view/framedrag.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/story.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "services/messages.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "view/caret.h"
#include "view/framepaint.h"
#include "view/framepointer.h"
#include "view/input.h"
#include "view/mapping.h"
#include "view/modes.h"
#include "view/pichost.h"
#include "view/scroll.h"
#include "view/viewstate.h"

// Lets the mouse pick, move and resize frames on the shown page, and draw a band for a new one. A
// pick leaves its frame in FrameDrag; the begin step marks the frames that move and gives each an
// outline, the track step redraws the outlines, and the end step writes them into the frames and
// lays out the text again. The band runs through the same three steps with one rectangle in
// FrameDrag. Outlines and band are in page twips with y up, while frame records have y down, so
// signs change at each crossing. The layout window reaches all this through the hooks installed
// last.
FrameDragState FrameDrag;

// Only the shared state is cleared: outlines on the screen and kFrameDragged marks in the records
// stay as they are.
void ResetFrameDrag() { FrameDrag = FrameDragState{}; }

namespace {

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

// The order of the tests matters: the page number in the record decides only for a frame that is
// neither anchored nor repeating, header or footer.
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
  // Later frames in the page and repeating chains lie in front, so those two are reversed. Page
  // frames A, B, repeating R, S and anchored X, Y come out as B, A, S, R, X, Y.
  std::vector<HLOCAL> out(page.rbegin(), page.rend());
  out.insert(out.end(), repeating.rbegin(), repeating.rend());
  out.insert(out.end(), anchored.begin(), anchored.end());
  return out;
}

// A point that is not in the frame still hits when it is on one of its handles.
bool Hits(HDC hdc, HLOCAL h, POINT device) { return IsPointInFrame(hdc, h, device) || HitTestFrame(hdc, h, device); }

// The result depends on the DC's mapping at the time of the call, so the same device point gives
// another page point after a scroll.
POINT PageUp(HDC hdc, POINT device) {
  POINT p = device;
  DPtoLP(hdc, &p, 1);
  return p;  // (x, -y): page twips with y up
}

// The set is kept as a flag in the records, set by BeginFrameDrag and cleared by EndFrameDrag, and
// is collected anew on each call.
std::vector<HLOCAL> DraggedFrames() {
  std::vector<HLOCAL> out;
  for (HLOCAL h : PickOrder())
    if (F(h).flags & kFrameDragged) out.push_back(h);
  return out;
}

// Drawn with XOR, so the same rectangle drawn a second time removes it. Black changes nothing
// under XOR: what shows is the gaps between the dots, which the OPAQUE mode fills with the
// background colour.
void DrawOutlineRect(HDC hdc, int left, int top, int right, int bottom) {
  int saved = SaveDC(hdc);
  HPEN pen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
  SelectObject(hdc, pen);
  SelectObject(hdc, GetStockObject(HOLLOW_BRUSH));
  SetROP2(hdc, R2_XORPEN);
  SetBkMode(hdc, OPAQUE);
  Rectangle(hdc, left, top, right, bottom);
  // This takes the pen out of the DC, which has to happen before the pen is deleted.
  RestoreDC(hdc, saved);
  DeleteObject(pen);
}

// To erase an outline, call this before its drag fields change.
void DrawOutline(HDC hdc, HLOCAL h) {
  const FrameRecord& f = F(h);
  DrawOutlineRect(hdc, f.dragLeft, f.dragTop, f.dragRight, f.dragBottom);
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
    // An anchored frame moves sideways only.
    if (anchored) dy = 0;
    // Kept on the page as a whole.
    dx = std::clamp(dx, -l, width - r);
    // On a page 15840 high, a frame with top 1000 and bottom 3000 has t = -1000 and b = -3000, so
    // dy is held between -12840 and 1000.
    dy = std::clamp(dy, -height - b, -t);
    l += dx, r += dx, t += dy, b += dy;
  } else {
    // A resize takes the edge to the pointer itself, not by the distance moved since the press.
    long x = std::clamp<long>(p.x, 0, width), y = std::clamp<long>(p.y, -height, 0);
    // Codes 1, 2, 3 are top left, left and bottom left; 4 and 5 top and bottom; 6, 7, 8 top right,
    // right and bottom right. An edge may cross its opposite here; EndFrameDrag puts them in
    // order.
    if (code == 1 || code == 2 || code == 3) l = x;
    if (code == 6 || code == 7 || code == 8) r = x;
    if (code == 1 || code == 4 || code == 6) t = y;
    if (code == 3 || code == 5 || code == 8) b = y;
  }
  f.dragLeft = short(l), f.dragTop = short(t), f.dragRight = short(r), f.dragBottom = short(b);
}

}  // namespace

// The press, hit code and flags belong to the picked frame, so all of the state goes with it. Any
// other frame leaves the state alone.
void ForgetDraggedFrame(HLOCAL frame) {
  if (FrameDrag.PickedFrame == frame) ResetFrameDrag();
}

// With cycle set and one frame selected, the next frame behind it under the point is taken. For A,
// B, C stacked front to back, B selected gives C, and C selected falls through to the ordinary
// pick, A. A frame whose text is being edited does not cycle.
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
  // BeginFrameDrag does nothing without a picked frame.
  FrameDrag.PickedFrame = 0;
  return 0;
}

void BeginFrameDrag(HDC hdc, POINT device, DWORD time, bool extend) {
  HLOCAL picked = FrameDrag.PickedFrame;
  if (!picked) return;
  FrameDrag.DragHitCode = HitTestFrame(hdc, picked, device);
  // Code 9 moves the whole frame. A group member is never resized, even when pressed on a handle.
  if (FrameDrag.DragHitCode == 0 || (F(picked).flags & kFrameGroupMember)) FrameDrag.DragHitCode = 9;
  // The drag is undone on its own.
  BeginUndoOperation();
  // Bit 0x01 means a drag is under way, 0x04 that the picked frame is anchored; 0x02 is added
  // below.
  FrameDrag.DragFlags = BYTE(0x01 | ((F(picked).flags & kFrameFloating) ? 0x04 : 0));
  bool onlyPicked = (PageFrame.SelectedFrameCount & kSelectedCountMask) == 1 && (F(picked).flags & kFrameSelected);
  if (!onlyPicked && (!extend || (FrameDrag.DragFlags & 0x04))) DeselectAllFrames();
  // Asked after the deselection and before SelectFrame: the bit says that the frame was already
  // selected when it was pressed with extend. EndFrameDrag uses it to deselect on a click and to
  // rescale a picture on a resize.
  if (extend && (F(picked).flags & kFrameSelected)) FrameDrag.DragFlags |= 0x02;
  FrameDrag.PressDevice = device;
  FrameDrag.PressTime = time;
  // Only a move waits for the slop; a handle follows the pointer at once.
  FrameDrag.ClickSlop = FrameDrag.DragHitCode == 9;
  FrameDrag.PressPoint = PageUp(hdc, device);
  std::vector<HLOCAL> order = PickOrder();
  // Group members are looked for in the chain that holds the picked frame.
  HLOCAL list = (F(picked).flags & kFrameRepeating) && FlowRects.CurrentPageLayout
                    ? Rec<PageLayout>(FlowRects.CurrentPageLayout)->frames
                    : Document.PageFrames;
  for (HLOCAL h : order) {
    // Other selected frames come along in a move, but not in a resize.
    bool moves = h == picked || ((F(h).flags & kFrameSelected) && FrameDrag.DragHitCode == 9) ||
                 AreFramesGrouped(h, picked, list);
    if (!moves) continue;
    if (F(h).flags & kFrameSelected) DrawFrameHandles(hdc, h, true);
    SelectFrame(h);
    FrameRecord& f = F(h);
    f.flags |= kFrameDragged;
    // The outline starts at the frame's own place, with y negated, and is drawn now so that the
    // first tracking step has something to erase.
    f.dragLeft = f.left, f.dragTop = short(-f.top), f.dragRight = f.right, f.dragBottom = short(-f.bottom);
    DrawOutline(hdc, h);
  }
}

void TrackFrameDrag(HDC hdc, POINT device, DWORD time) {
  if (!(FrameDrag.DragFlags & 0x01)) return;
  if ((FrameDrag.DragFlags & 0x04) && FrameDrag.DragHitCode == 4) return;
  // The press counts as a click while it is both short and close to its start. Once either limit
  // is passed the slop is gone for the rest of the drag, even if the pointer comes back.
  if (FrameDrag.ClickSlop) {
    if (time - FrameDrag.PressTime < kClickSlopMilliseconds &&
        std::abs(device.x - FrameDrag.PressDevice.x) < kClickSlopUnits &&
        std::abs(device.y - FrameDrag.PressDevice.y) < kClickSlopUnits)
      return;
    FrameDrag.ClickSlop = false;
  }
  std::vector<HLOCAL> dragged = DraggedFrames();
  // The old outlines are erased before the scroll, while the mapping still puts them where they
  // were drawn.
  for (HLOCAL h : dragged) DrawOutline(hdc, h);
  // Scrolled first: the point is taken in the view as it then is.
  CheckAutoScroll(device);
  // PressPoint is in page twips, so a scroll counts as movement: with the pointer still and the
  // view moved by 300 twips, the frame moves 300 too.
  POINT p = PageUp(hdc, device);
  for (HLOCAL h : dragged) {
    Outline(h, p);
    DrawOutline(hdc, h);
  }
}

bool CheckAutoScroll(POINT client) {
  const bool placing = Shown.ViewMode & kViewModeFramePlacement;
  // A code left from an earlier drag must not limit scrolling while a new frame is being placed.
  const int code = placing ? 0 : FrameDrag.DragHitCode;
  int x = View.PaintedOriginX, y = View.PaintedOriginY;
  // Left and right handles do not scroll the view up or down, and top and bottom handles do not
  // scroll it sideways.
  if (code != 2 && code != 7) {
    if (client.y >= View.ClientHeight)
      ScrollVertically(Shown.ShownPage, Shown.ShownPage, y + kAutoScrollStep);
    else if (client.y < 0)
      ScrollVertically(Shown.ShownPage, Shown.ShownPage, y - kAutoScrollStep);
  }
  if (code != 4 && code != 5) {
    if (client.x >= View.ClientWidth)
      HorizontalScroll(SB_THUMBPOSITION, x + kAutoScrollStep);
    else if (client.x < 0)
      HorizontalScroll(SB_THUMBPOSITION, x - kAutoScrollStep);
  }
  // True only if the view really moved; a scroll stopped at its limit gives false.
  return View.PaintedOriginX != x || View.PaintedOriginY != y;
}

int EndFrameDrag(HDC hdc, POINT device, DWORD time) {
  if (!(FrameDrag.DragFlags & 0x01)) return 0;
  // The release point is tracked first, so the outlines stand at their final place.
  TrackFrameDrag(hdc, device, time);
  std::vector<HLOCAL> dragged = DraggedFrames();
  bool click = FrameDrag.ClickSlop ||
               (device.x == FrameDrag.PressDevice.x && device.y == FrameDrag.PressDevice.y);
  bool resized = FrameDrag.DragHitCode != 9;
  bool pushed = false;
  for (HLOCAL h : dragged) {
    DrawOutline(hdc, h);
    FrameRecord& f = F(h);
    // Cleared for a click as well, or the frame would count as dragged in the next drag.
    f.flags &= ~kFrameDragged;
    if (click) continue;
    // An anchored frame is placed again with the page: the page is
    // composed again whatever it pushes aside.
    pushed = pushed || (f.flags & (kFrameWrapAround | kFrameNoTextBeside | kFrameFloating));
    // Kept because the picture is rescaled from the old rectangle after the frame has its new one.
    RECT before{f.left, f.top, f.right, f.bottom};
    short l = std::min(f.dragLeft, f.dragRight), r = std::max(f.dragLeft, f.dragRight);
    // Sorted and turned back to y down: an outline from -1000 to -3000, in either order, gives top
    // 1000 and bottom 3000.
    short t = short(-std::max(f.dragTop, f.dragBottom)), b = short(-std::min(f.dragTop, f.dragBottom));
    // The place it leaves is painted again too.
    InvalidateFrameRect(before.left, before.top, before.right, before.bottom, true);
    RecordFramePosition(h);
    ApplyDragRect(h, FrameDrag.DragHitCode, l, t, r, b);
    if (FrameRecord& g = F(h); g.flags & kFrameFloating) {
      // It keeps its anchor at its new place beside the anchoring line.
      HLOCAL rect = 0;
      FindAnchorLine(h, &rect);
      // The offset counts from the left of the rectangle that holds the anchor line: a frame at
      // 2000 beside a left edge of 1440 gets 560, one at 1200 gets 0.
      g.floatingOffset = short(rect ? std::max(0, l - int(TfpOf(rect)->left)) : 0);
      g.floatingWidth = short(r - l);
    }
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
  // Cleared only now, as the steps above still read bit 0x02.
  FrameDrag.DragFlags = 0;
  FrameDrag.ClickSlop = false;
  // Frames left selected are worked by the keys until they are let go.
  WORD selected = PageFrame.SelectedFrameCount & kSelectedCountMask;
  HLOCAL first = selected ? FindSelectedFrame(nullptr) : 0;
  SetKeyboardFrameSelection(selected > 1 || (first && !(F(first).flags & kFrameTextEdited)));
  // The last frame let go: the main text has its caret again, in view.
  if (!PageFrame.SelectedFrameCount && FrameSelection.SavedCaret.paragraph != kNoRecord) {
    RestoreSavedCaret();
    ReturnToMainText();
  }
  // A click has changed the selection at most, so the document is not marked modified.
  if (click || dragged.empty()) return 0;
  BeginUndoOperation();
  MarkDocumentModified();
  // If the text cannot be reflowed around the frames, the whole page is composed again.
  if (pushed && !ReflowAroundFrames(true, true)) {
    MarkPageStale(Shown.ShownPage);
    FormatToPage(Shown.ShownPage, false, true);
  }
  // Text that stands beside no frame: each frame's own text is laid out
  // again where the frame now is.
  if (!pushed)
    for (HLOCAL h : dragged) RefreshTextFrame(h);
  for (HLOCAL h : dragged) InvalidateFrameArea(h);
  return 1;
}

namespace {

// A page point (y up) held to the shown page.
POINT OnPage(POINT p) {
  // On a page 15840 high, y = 200 becomes 0 and y = -16000 becomes -15840.
  const PageDescription* d = Page();
  long width = d ? d->width : 31680, height = d ? d->height : 31680;
  return POINT{int(std::clamp<long>(p.x, 0, width)), int(std::clamp<long>(p.y, -height, 0))};
}

void DrawBand(HDC hdc) {
  const RECT& b = FrameDrag.Band;
  DrawOutlineRect(hdc, b.left, b.top, b.right, b.bottom);
}

}  // namespace

int BeginFrameRubberBand(HDC hdc, POINT device) {
  POINT p = PageUp(hdc, device);
  const PageDescription* d = Page();
  long width = d ? d->width : 31680, height = d ? d->height : 31680;
  // A band cannot start off the page; a press there returns 0 and draws nothing.
  if (p.x < 0 || p.x > width || p.y > 0 || -long(p.y) > height) return 0;
  // Left and top stay at the press point; tracking moves only right and bottom, which may end up
  // on either side of them.
  FrameDrag.Band = RECT{p.x, p.y, p.x, p.y};
  FrameDrag.Banding = true;
  DrawBand(hdc);
  return 1;
}

void TrackFrameRubberBand(HDC hdc, POINT device) {
  if (!FrameDrag.Banding) return;
  // Erased before the scroll changes the mapping, then drawn again at the new corner.
  DrawBand(hdc);
  CheckAutoScroll(device);
  POINT p = OnPage(PageUp(hdc, device));
  FrameDrag.Band.right = p.x;
  FrameDrag.Band.bottom = p.y;
  DrawBand(hdc);
}

// The band is handed over in page twips with y up and its corners unsorted; it is left untouched
// when 0 is returned.
int EndFrameRubberBand(HDC hdc, POINT device, RECT* band) {
  if (!FrameDrag.Banding) return 0;
  TrackFrameRubberBand(hdc, device);
  DrawBand(hdc);
  FrameDrag.Banding = false;
  *band = FrameDrag.Band;
  return 1;
}

namespace {

constexpr WORD kMsgFrameOverlapped = 123;
constexpr WORD kHelpFrameOverlapped = 1025;

}  // namespace

int EditPickedFrame(HLOCAL frame, POINT client) {
  FrameRecord& f = F(frame);
  bool text = f.flags & kFrameText, picture = f.flags & kFramePicture;
  // A group member is not opened for editing. The result is 1 for a text frame and 0 for a picture
  // or any other frame.
  if ((!text && !picture) || (f.flags & kFrameGroupMember)) return text ? 1 : 0;
  // The picked frame alone is selected.
  for (HLOCAL h : PickOrder())
    if (h != frame && (F(h).flags & kFrameSelected)) DeselectFrame(h);
  SelectFrame(frame);
  // The press that led here must not go on as a drag, so the capture, the button state and the
  // drag flags are all dropped.
  ReleaseCapture();
  View.ButtonDown = false;
  FrameDrag.DragFlags = 0;
  FrameDrag.ClickSlop = false;
  if (picture) {
    if (HasPictureCapability(frame, 2)) SetDisplayMode(kViewModePictureEdit);
    return 0;
  }
  if (!f.textAreas) {
    char buffer[8];
    // The small buffer only tests whether the message exists; its text is shown by number.
    if (LoadResString(kMsgFrameOverlapped, buffer, sizeof buffer) > 0)
      ShowResMessage(App.FrameWindow, kMsgFrameOverlapped, kMbIconInformation, kHelpFrameOverlapped);
    return 1;
  }
  f.flags |= kFrameTextEdited;
  InvalidateFrameArea(frame);
  EditFrameStory(frame);
  // The click comes after EditFrameStory, so that the caret is placed in the frame's story and not
  // in the text edited before.
  ClickInText(client, 0, false);
  return 1;
}

namespace {

// Shift alone extends; with Ctrl or Alt held as well it does not.
bool ExtendKeys() { return GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0; }

}  // namespace

void InstallFrameInputHooks() {
  // A program starting anew holds no simulated button.
  ResetFramePointer();
  LayoutInput.pickFrame = [](POINT client, bool ctrl) -> HLOCAL {
    return PickFrameAtPoint(GetViewDC(), client, ctrl) ? FrameDrag.PickedFrame : 0;
  };
  LayoutInput.deselectFrames = [] {
    // A picture edited in place is closed before its frame is let go.
    if (Shown.ViewMode & kViewModePictureEdit) SetDisplayMode(kViewModeLayout);
    DeselectAllFrames();
    SetKeyboardFrameSelection(false);
  };
  LayoutInput.showKeyboardFramePointer = ShowKeyboardFramePointer;
  LayoutInput.editPickedFrame = [](HLOCAL frame) {
    // The hook is given no point, so the cursor's present position is used.
    POINT at{0, 0};
    GetCursorPos(&at);
    ScreenToClient(View.LayoutWindow, &at);
    EditPickedFrame(frame, at);
  };
  // While a picture is edited in place its library sees the mouse; the
  // view acts only on a press outside the picture's frame (which ends the
  // editing).
  LayoutInput.passPictureMessage = [](UINT message, WPARAM wParam, LPARAM lParam) {
    HWND main = View.LayoutWindow ? GetParent(View.LayoutWindow) : HWND(0);
    PassPictureMessage(main, View.LayoutWindow, WORD(message), WORD(wParam), lParam);
    // True keeps the message from the view. A press gives true only inside the picture's frame.
    if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN) return true;
    HLOCAL frame = FindSelectedFrame(nullptr);
    // The casts to short keep the sign: a low word of 0xFFFB is -5, a point left of the window.
    POINT client{short(LOWORD(lParam)), short(HIWORD(lParam))};
    return frame && IsPointInFrame(GetViewDC(), frame, client);
  };
  LayoutInput.beginFrameDrag = [](HLOCAL frame, POINT client) {
    // BeginFrameDrag takes its frame from here, not as an argument.
    FrameDrag.PickedFrame = frame;
    HideTextCaret();
    BeginFrameDrag(GetViewDC(), client, DWORD(GetMessageTime()), ExtendKeys());
  };
  LayoutInput.frameDragInProgress = [] { return (FrameDrag.DragFlags & 0x01) != 0; };
  // Press, tracking and release all take the message time, so the slop compares times of one
  // clock.
  LayoutInput.trackFrameDrag = [](POINT client) { TrackFrameDrag(GetViewDC(), client, DWORD(GetMessageTime())); };
  LayoutInput.endFrameDrag = [](POINT client) { EndFrameDrag(GetViewDC(), client, DWORD(GetMessageTime())); };
  LayoutInput.beginRubberBand = [](POINT client) { return BeginFrameRubberBand(GetViewDC(), client) != 0; };
  LayoutInput.trackRubberBand = [](POINT client) { TrackFrameRubberBand(GetViewDC(), client); };
  LayoutInput.endRubberBand = [](POINT client, RECT* band) {
    return EndFrameRubberBand(GetViewDC(), client, band) != 0;
  };
}
