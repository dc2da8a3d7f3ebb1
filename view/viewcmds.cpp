// The zoom and display-mode commands of the layout view.
#include "view/viewcmds.h"

#include "engine/shown.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "view/input.h"
#include "view/mapping.h"
#include "view/modes.h"
#include "view/viewstate.h"

namespace {

void Zoom(WORD command) {
  // Read before ZoomCommand is overwritten, or leaving Full Page would go unnoticed. Entering
  // needs no check here, because the callers pass only Working, Standard or Enlarged.
  bool leavesFullPage = View.ZoomCommand == kZoomFullPage;
  View.ZoomCommand = command;
  SetViewScale(ScaleForZoom(command, 0, 0));
  if (leavesFullPage) RefreshZoomIcon();
}

}  // namespace

// The way back is posted as a command to the window, so the earlier zoom is carried out by
// whatever handles that command there. From the menu the high word is 0 and the page is fitted
// again, even when already in Full Page.
LONG CmdFullPage(HINSTANCE, HWND window, WORD, LPARAM lParam, LONG) {
  if (HIWORD(lParam) != 0 && View.ZoomCommand == kZoomFullPage) {
    // Ctrl+V toggles back to the zoom before Full Page.
    PostMessage(window, WM_COMMAND, View.PreviousZoomCommand, 0x10000);
    return 1;
  }
  FitPageView();
  return 1;
}

LONG CmdWorkingView(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  Zoom(kZoomWorking);
  return 1;
}

LONG CmdStandardView(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  Zoom(kZoomStandard);
  return 1;
}

LONG CmdEnlargedView(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  Zoom(kZoomEnlarged);
  return 1;
}

LONG CmdLayoutMode(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (DraftViewShown()) SetDisplayMode(kViewModeLayout);
  return 1;
}

// In draft only a high word of 1 leads back to layout; the menu's 0 changes nothing.
LONG CmdDraftMode(HINSTANCE, HWND, WORD, LPARAM lParam, LONG) {
  if (!DraftViewShown())
    SetDisplayMode(kViewModeDraft);
  else if (HIWORD(lParam) == 1)
    SetDisplayMode(kViewModeLayout);
  return 1;
}

LONG CmdAddFrame(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (Shown.ViewMode & kViewModeFramePlacement) {
    SetDisplayMode(kViewModeLayout);
    return 1;
  }
  SetDisplayMode(kViewModeFramePlacement);
  // The hook may be unset, so it is tested before the call.
  if (GetSystemMetrics(SM_MOUSEPRESENT) == 0 && LayoutInput.showKeyboardFramePointer)
    LayoutInput.showKeyboardFramePointer(POINT{View.ClientWidth / 2, View.ClientHeight / 2});
  return 1;
}
