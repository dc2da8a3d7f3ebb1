// The commands of the panes around the text: the tab ruler shown or
// hidden, the Format > Tab Ruler commands, and the clicks on the bottom
// row (page arrows, the page number's Go To).
#include "shell/panecmds.h"

#include "engine/shown.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "shell/stylesbox.h"
#include "view/input.h"
#include "view/mapping.h"
#include "view/tabruler.h"
#include "view/viewstate.h"

namespace {

constexpr WORD kDefOptionsTabRuler = 0x10;
constexpr LONG kShowOnly = 2, kHideOnly = 3;

}  // namespace

LONG CmdShowTabRuler(HINSTANCE, HWND, WORD id, LPARAM, LONG dialogResult) {
  bool show = !StatusPanes.TabRulerShown;
  if (HIWORD(dialogResult) == 0) {
    if (LOWORD(dialogResult) == kShowOnly) show = true;
    if (LOWORD(dialogResult) == kHideOnly) show = false;
  }
  HWND ruler = PaneWindow(kChildTabRuler);
  StatusPanes.TabRulerShown = show;
  if (show) {
    Settings.DefOptions |= kDefOptionsTabRuler;
  } else {
    Settings.DefOptions &= WORD(~kDefOptionsTabRuler);
    // A hidden ruler drops its edit.
    DropRulerEdit();
    if (ruler) ShowWindow(ruler, SW_HIDE);
  }
  if (ruler) EnableWindow(ruler, show);
  if (LayoutViewShown()) ClampScrollOrigin();
  LayoutPanes();
  if (show) {
    RefreshRulers(true);
    if (ruler) UpdateWindow(ruler);
    if (RulerState.VerticalWindow && IsWindowVisible(RulerState.VerticalWindow)) UpdateWindow(RulerState.VerticalWindow);
  }
  if (id && LayoutViewShown() && View.LayoutWindow) UpdateWindow(View.LayoutWindow);
  return dialogResult;
}

LONG CmdTabRulerCommand(HINSTANCE, HWND, WORD id, LPARAM, LONG) { return CmdTabRuler(id); }

void ClickBottomRow(WORD pane, bool doubleClick) {
  if (!LayoutViewShown()) return;
  if (pane == kChildStyleName || pane == kChildNextPage || pane == kChildPreviousPage) CommitRulerEdit();
  if (pane == kChildNextPage || pane == kChildPreviousPage) {
    // The page key, once, as the view's keys take it; the button held on
    // the arrow does not hold the key back as a button held in the text
    // would.
    if (View.LayoutWindow) HandleLayoutKeyDown(pane == kChildNextPage ? VK_NEXT : VK_PRIOR, 1, false);
  } else if (pane == kChildStyleName && doubleClick) {
    CmdShowStylesBox(0, Frame.Window, kCmdShowStylesBox, 0, 1);
  } else if (pane == kChildPageNumber && doubleClick && Frame.Window) {
    SendMessage(Frame.Window, WM_COMMAND, kCmdGoTo, 0);
  }
}
