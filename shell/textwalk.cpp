// The text walk as the user sees it: the "Checking ..." labels, the popup
// over the frame window while a walk runs, and the stream's frame shown
// selected.
#include "shell/textwalk.h"

#include "engine/document.h"
#include "engine/textwalk.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "view/framepaint.h"
#include "view/viewstate.h"

WalkPopupState WalkPopup;

void ResetWalkPopup() {
  if (WalkPopup.Window) DestroyWindow(WalkPopup.Window);
  WalkPopup = WalkPopupState{};
}

namespace {

constexpr int kPopupWidth = 325;
constexpr int kPopupHeight = 30;

}  // namespace

WORD WalkStatusString(WORD kind) {
  switch (kind) {
    case kWalkPageFrames: return kStrCheckingFixedFrames;
    case kWalkFootnotes: return kStrCheckingFootnotes;
    case kWalkAnchoredFrames: return kStrCheckingFloatingFrames;
    case kWalkLayoutFrames: return kStrCheckingRepeatingFrames;
    default: return kStrCheckingMainBody;
  }
}

void ShowWalkStatus(HWND dialog, int control) {
  char line[64] = "";
  LoadResString(WalkStatusString(TextWalk.Kind), line, sizeof line);
  SetDlgItemText(dialog, control, line);
}

void ShowWalkPopup() {
  RECT client{};
  GetClientRect(App.FrameWindow, &client);
  POINT at{(client.right - kPopupWidth) / 2, (client.bottom - kPopupHeight) / 2};
  ClientToScreen(App.FrameWindow, &at);
  char name[32] = "";
  LoadResString(kStrFindPopupClass, name, sizeof name);
  WalkPopup.Window = CreateWindow(name, "", WS_POPUP | WS_DLGFRAME, at.x, at.y, kPopupWidth, kPopupHeight,
                                App.FrameWindow, 0, ProgramInstance(), nullptr);
  if (!WalkPopup.Window) return;
  ShowWindow(WalkPopup.Window, SW_SHOWNOACTIVATE);
  UpdateWindow(WalkPopup.Window);
}

void WalkPopupReaches(WORD previousKind) {
  if (!WalkPopup.Window || previousKind == TextWalk.Kind) return;
  InvalidateRect(WalkPopup.Window, nullptr, TRUE);
  UpdateWindow(WalkPopup.Window);
}

void EndWalkPopup() {
  if (WalkPopup.Window) DestroyWindow(WalkPopup.Window);
  WalkPopup.Window = 0;
}

LRESULT FINDSTATPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  char line[64] = "";
  int length = LoadResString(WalkStatusString(TextWalk.Kind), line, sizeof line);
  RECT r{};
  GetClientRect(hwnd, &r);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  DWORD extent = GetTextExtent(dc, line, length);
  TextOut(dc, (r.right - int(LOWORD(extent))) / 2, (r.bottom - int(HIWORD(extent))) / 2, line, length);
  EndPaint(hwnd, &ps);
  return 0;
}

HLOCAL SelectStreamFrame(HLOCAL* previous) {
  bool changed = false;
  HLOCAL frame = MarkStreamFrameSelected(previous, &changed);
  if (changed && frame && !(Rec<FrameRecord>(frame)->flags & (kFrameHeader | kFrameFooter)) && View.LayoutWindow && View.ViewDC)
    InvalidateFrameHandles(frame, View.ViewDC);
  return frame;
}
