// The keyboard's frame pointer: Space as the left button, the arrow keys
// as the mouse, and the frame pointer shown for a user without a mouse.
#include "view/framepointer.h"

#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/shown.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "platform/window.h"
#include "view/caret.h"
#include "view/framedrag.h"
#include "view/input.h"
#include "view/mapping.h"
#include "view/modes.h"
#include "view/viewstate.h"

// Drives the layout window from the keyboard by moving the system cursor and sending button
// messages. The position is read back from the cursor for each step; the shared FramePointer state
// holds whether the simulated button is down and whether the cursor was shown here.
// ShowKeyboardFramePointer or PointAtFrame places the pointer, MoveKeyboardPointer shifts it, and
// SimulateFrameClick presses and releases at its place.
FramePointerState FramePointer;

void ResetFramePointer() { FramePointer = FramePointerState{}; }

namespace {

bool NoMouse() { return GetSystemMetrics(SM_MOUSEPRESENT) == 0; }

POINT PointerInView() {
  POINT p{0, 0};
  GetCursorPos(&p);
  ScreenToClient(View.LayoutWindow, &p);
  return p;
}

void PutPointer(POINT client) {
  ClientToScreen(View.LayoutWindow, &client);
  SetCursorPos(client.x, client.y);
}

// ShowCursor counts its calls, so the Shown flag allows one raise until HidePointer lowers it
// again.
void ShowPointer() {
  if (FramePointer.Shown) return;
  ShowCursor(TRUE);
  FramePointer.Shown = true;
}

void HidePointer() {
  if (!FramePointer.Shown) return;
  ShowCursor(FALSE);
  FramePointer.Shown = false;
}

// The casts through short keep a point left of or above the window: -1 is packed as 0xFFFF and
// reads back as -1 when taken as a signed word.
LPARAM At(POINT p) { return MAKELPARAM(WORD(short(p.x)), WORD(short(p.y))); }

}  // namespace

bool FramePointerActive() {
  if (!View.KeyboardFrameSelection) return false;
  return (Shown.ViewMode & kViewModeFramePlacement) || (PageFrame.SelectedFrameCount & kSelectedCountMask) != 0;
}

void SetKeyboardFrameSelection(bool on) {
  if (View.KeyboardFrameSelection == on) return;
  View.KeyboardFrameSelection = on;
  if (!on) HidePointer();
  UpdateLineColumnIndicator();
}

void ShowKeyboardFramePointer(POINT client) {
  if (!View.LayoutWindow) return;
  HCURSOR placing = LoadCursor(ProgramInstance(), MAKEINTRESOURCE(kCursorFramePlacement));
  SetCursor(placing ? placing : LoadCursor(0, MAKEINTRESOURCE(IDC_CROSS)));
  PutPointer(client);
  ShowPointer();
}

void PointAtFrame(HLOCAL frame) {
  SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
  if (!frame || !View.LayoutWindow || !NoMouse()) return;
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  PutPointer(PageToClient((f.left + f.right) / 2, (f.top + f.bottom) / 2));
  ShowPointer();
}

// An unchanged state returns at once, so a repeating key gives one press. ButtonDown is set before
// the message goes out, so code run by it already sees the new state.
void SimulateFrameClick(bool down) {
  if (!View.LayoutWindow || down == FramePointer.ButtonDown) return;
  FramePointer.ButtonDown = down;
  POINT p = PointerInView();
  SendMessage(View.LayoutWindow, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0, At(p));
  if (down) return;
  WORD selected = PageFrame.SelectedFrameCount & kSelectedCountMask;
  HLOCAL frame = selected == 1 ? FindSelectedFrame(nullptr) : 0;
  // With nothing selected, or one frame whose text is edited, the pointer is hidden if there is no
  // mouse.
  if (selected > 1 || (frame && !(Rec<FrameRecord>(frame)->flags & kFrameTextEdited)))
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
  else if (NoMouse())
    HidePointer();
}

// Control makes the step 10 pixels. In a client area 640 wide, a step from x 635 to 645 leaves the
// cursor in place, and 645 goes to the drag or the scroll check.
void MoveKeyboardPointer(WORD key) {
  if (!View.LayoutWindow) return;
  int step = GetKeyState(VK_CONTROL) < 0 ? 10 : 1;
  POINT p = PointerInView();
  switch (key) {
    case VK_LEFT: p.x -= step; break;
    case VK_RIGHT: p.x += step; break;
    case VK_UP: p.y -= step; break;
    case VK_DOWN: p.y += step; break;
    default: return;
  }
  if (p.x >= 0 && p.y >= 0 && p.x < View.ClientWidth && p.y < View.ClientHeight) {
    // The move reaches the window as a mouse's would.
    PutPointer(p);
    return;
  }
  // At the edge the pointer stays; a drag goes on beyond it, and without
  // one the view scrolls toward it.
  if (FramePointer.ButtonDown)
    SendMessage(View.LayoutWindow, WM_MOUSEMOVE, MK_LBUTTON, At(p));
  else
    CheckAutoScroll(p);
}
