// View > Facing Pages: the second layout window beside the halved main one,
// the dialog that turns the pair, and the single view put back after it.
#include "shell/facingcmd.h"

#include "engine/paginate.h"
#include "engine/shown.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/user.h"
#include "services/messages.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/panecmds.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "shell/stylesbox.h"
#include "view/caret.h"
#include "view/facing.h"
#include "view/mapping.h"
#include "view/viewcmds.h"
#include "view/viewstate.h"

namespace {

// Puts a two-page view up around a modal dialog and takes it down again afterwards. CmdFacingPages
// records the current view in a SingleView, hides what would be in the way, sets FacingView and
// creates the second window. While the dialog runs, its procedure moves FacingView.PartnerPage and
// repaints both windows. RestoreSingleView runs both after a failed creation and after the dialog,
// so whatever setup changes must be undone there.
constexpr LONG kShowOnly = 2, kHideOnly = 3;
constexpr WORD kHelpOutOfMemory = 1005;

// What the single view was, to put it back.
struct SingleView {
  HWND layoutWindow = 0;
  bool caret = false;
  // Zoom is kept as a command id, because it is restored by running that command again.
  WORD zoom = kZoomStandard;
  WORD previousZoom = kZoomStandard;
  // 0 means no page was shown, and then none is formatted on the way back.
  WORD page = 0;
  bool tabRuler = false;
  bool stylesBox = false;
};

void Place(HWND w, const PaneRect& r) {
  // SWP_NOZORDER makes the 0 for the insert-after window meaningless, and SWP_NOACTIVATE leaves
  // the focus where it is.
  if (w) SetWindowPos(w, 0, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void RunZoom(WORD command, HINSTANCE instance, HWND frame) {
  switch (command) {
    case kZoomFullPage: CmdFullPage(instance, frame, command, 0, 1); break;
    case kZoomWorking: CmdWorkingView(instance, frame, command, 0, 1); break;
    case kZoomEnlarged: CmdEnlargedView(instance, frame, command, 0, 1); break;
    // An id that matches none of the cases gets the standard view, so some zoom is run in any
    // case.
    default: CmdStandardView(instance, frame, command, 0, 1); break;
  }
}

void RestoreSingleView(const SingleView& was, HINSTANCE instance, HWND frame) {
  View.LayoutWindow = was.layoutWindow;
  // Needed when setup stepped back a page: opened on page 5, the pair was set up with page 4, and
  // 5 must be formatted again.
  if (Shown.ShownPage != was.page && was.page) FormatToPage(was.page, false, true);
  DestroyFacingWindow();
  LayoutPanes();
  if (Caret.page == 0 || Caret.page == Shown.ShownPage) LocateCaret();
  RunZoom(was.zoom, instance, frame);
  // Assigned after RunZoom, so that the saved value stands whatever the zoom command left there.
  View.PreviousZoomCommand = was.previousZoom;
  if (was.tabRuler) CmdShowTabRuler(instance, frame, 0, 0, kShowOnly);
  if (was.stylesBox) CmdShowStylesBox(instance, frame, 0, 0, kShowOnly);
  // The caret returns last, once panes, zoom and ruler have their final places.
  if (was.caret) CreateTextCaret(true);
  ResetFacingView();
}

}  // namespace

LONG CmdFacingPages(HINSTANCE instance, HWND window, WORD, LPARAM, LONG) {
  HWND frame = Frame.Window ? Frame.Window : window;
  SingleView was;
  was.layoutWindow = View.LayoutWindow;
  was.caret = View.CaretExists;
  if (was.caret) DestroyTextCaret();
  was.zoom = View.ZoomCommand;
  was.previousZoom = View.PreviousZoomCommand;
  was.page = Shown.ShownPage;
  was.tabRuler = StatusPanes.TabRulerShown;
  // Each state is saved before it is hidden, since afterwards it would read as hidden and not come
  // back.
  if (was.tabRuler) CmdShowTabRuler(instance, frame, 0, 0, kHideOnly);
  was.stylesBox = StylesBox.Shown;
  if (was.stylesBox) CmdShowStylesBox(instance, frame, 0, 0, kHideOnly);

  ResetFacingView();
  WORD shown = Shown.ShownPage;
  FacingView.PartnerPage = FacingPartnerOf(shown);
  // The limit is the shown page if that is the document's last, otherwise none. It is worked out
  // before FormatToPage below, which can change the page that CurrentPageEnd describes.
  FacingView.PageLimit = shown && (Pagination.CurrentPageEnd.flags & kPageLast) ? shown : kFacingNoLimit;
  // An odd page gives way to the even one before it: 5 becomes 4, while 4 stays. Page 1 has no
  // page before it and stays too.
  if (shown % 2 && shown != 1) FormatToPage(WORD(shown - 1), false, true);

  ComputePaneLayout(frame, false, true);
  const PaneRect& r = PaneLayout.LayoutView;
  // The second window starts at the first one's right edge with the same size: a view at 0 and 300
  // wide puts it at 300.
  if (!CreateFacingWindow(frame, r.x + r.width, r.y, r.width, r.height)) {
    // Without its second window the dialog would turn nothing.
    RestoreSingleView(was, instance, frame);
    ShowResMessage(frame, kMsgOutOfSystemMemory, kMbIconStop, kHelpOutOfMemory);
    return 1;
  }
  Place(PaneWindow(kChildLayoutView), r);
  Place(PaneWindow(kChildTabRuler), PaneLayout.TabRuler);
  FitPageView();
  if (View.LayoutWindow) {
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    // Both windows are painted now, so the pages are complete before the dialog appears over them.
    UpdateWindow(View.LayoutWindow);
  }
  // SW_SHOWNA shows the window without activating it.
  ShowWindow(FacingView.Window, SW_SHOWNA);
  UpdateWindow(FacingView.Window);

  SetDialogContext(kDlgFacingPages);
  RunModalDialog(instance, MAKEINTRESOURCE(kDlgFacingPages), frame, &FACEWHATDLG);
  RestoreSingleView(was, instance, frame);
  return 1;
}

BOOL FACEWHATDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (int id : {int(IDCANCEL), int(kIdFacingNext), int(kIdFacingPrevious)})
        if (HWND c = GetDlgItem(dialog, id)) SubclassControl(c);
      return TRUE;
    case WM_COMMAND: {
      WORD partner = FacingView.PartnerPage;
      if (wParam == kIdFacingNext) {
        partner = FacingNextPartner(partner, FacingView.PageLimit);
      } else if (wParam == kIdFacingPrevious) {
        partner = FacingPreviousPartner(partner);
      } else if (wParam == IDCANCEL) {
        // This is the procedure's only way to end the dialog, so its result tells nothing and the
        // caller ignores it.
        EndDialog(dialog, 0);
        return TRUE;
      } else {
        return FALSE;
      }
      // When a step leaves the partner page as it was, nothing is repainted, which avoids flicker.
      if (partner != FacingView.PartnerPage) {
        // Stored before the loop, because UpdateWindow paints immediately and the painting needs
        // the new page.
        FacingView.PartnerPage = partner;
        for (HWND w : {View.LayoutWindow, FacingView.Window}) {
          if (!w) continue;
          InvalidateRect(w, nullptr, TRUE);
          UpdateWindow(w);
        }
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}
