// Item texts and check marks of the popups as the state of the program
// has them: the View popup's Working level, its accelerator hints moved
// to the item they now lead to, the view and the mode checked; the Edit
// popup's Insert Footnote or Return to Text; the Text popup's checks.
#include "shell/menustate.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "platform/menu.h"
#include "services/messages.h"
#include "shell/cmdstate.h"
#include "shell/iconbar.h"
#include "shell/panecmds.h"
#include "shell/statusline.h"
#include "shell/stylesbox.h"
#include "shell/selformat.h"
#include "view/viewstate.h"

namespace {

constexpr WORD kStrHideTabRuler = 30, kStrShowTabRuler = 31;
constexpr WORD kStrHideStylesBox = 34, kStrShowStylesBox = 35;
constexpr WORD kStrHideIconBar = 28, kStrShowIconBar = 29;
constexpr WORD kViewItems[] = {kZoomFullPage, kZoomWorking, kZoomStandard, kZoomEnlarged};

std::string ItemText(HMENU popup, WORD id) {
  char text[96];
  if (GetMenuString(popup, id, text, sizeof text, MF_BYCOMMAND) <= 0) return "";
  return text;
}

void SetItemText(HMENU popup, WORD id, const std::string& text) {
  UINT state = GetMenuState(popup, id, MF_BYCOMMAND);
  if (state == 0xFFFF || state == UINT(-1)) return;
  ModifyMenu(popup, id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), id, text.c_str());
}

// The hint is what follows the tab from its first 'C' ("Ctrl+V").
std::string TakeHint(HMENU popup, WORD id) {
  std::string text = ItemText(popup, id);
  std::size_t tab = text.find('\t');
  if (tab == std::string::npos) return "";
  std::size_t c = text.find('C', tab);
  if (c == std::string::npos) return "";
  std::string hint = text.substr(c);
  SetItemText(popup, id, text.substr(0, c));
  return hint;
}

void GiveHint(HMENU popup, WORD id, const std::string& hint) {
  std::string text = ItemText(popup, id);
  if (hint.empty() || text.empty()) return;
  if (text.find('\t') == std::string::npos) text += '\t';
  SetItemText(popup, id, text + hint);
}

// Moves the hint found on any of the items to the target item.
void MoveHint(HMENU popup, const WORD* items, int count, WORD target) {
  std::string hint;
  for (int i = 0; i < count; ++i) {
    std::string taken = TakeHint(popup, items[i]);
    if (!taken.empty()) hint = taken;
  }
  GiveHint(popup, target, hint);
}

void Check(HMENU popup, WORD id, bool on) { CheckMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

void SetViewPopup(HMENU popup) {
  char working[96];
  WorkingItemText(ItemText(popup, kZoomWorking).c_str(), View.WorkingLevel, working, sizeof working);
  if (working[0]) SetItemText(popup, kZoomWorking, working);
  // Ctrl+V leads to Full Page, or back from it to the view it left.
  bool fullPage = View.ZoomCommand == kZoomFullPage;
  MoveHint(popup, kViewItems, 4, fullPage ? View.PreviousZoomCommand : kZoomFullPage);
  // Ctrl+M leads to the other mode.
  bool layout = LayoutViewShown();
  const WORD modes[] = {kCmdLayoutMode, kCmdDraftMode};
  MoveHint(popup, modes, 2, layout ? kCmdDraftMode : kCmdLayoutMode);
  Check(popup, kCmdLayoutMode, layout);
  Check(popup, kCmdDraftMode, !layout);
  for (WORD id : kViewItems) Check(popup, id, id == View.ZoomCommand);
}

void SetEditPopup(HMENU popup) {
  char text[64];
  bool footnotes = FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList;
  if (LoadResString(footnotes ? kStrReturnToText : kStrInsertFootnote, text, sizeof text) > 0)
    SetItemText(popup, kCmdInsertFootnote, text);
}

}  // namespace

void WorkingItemText(const char* text, int level, char* out, int size) {
  out[0] = 0;
  const char* open = std::strchr(text, '(');
  const char* percent = open ? std::strchr(open, '%') : nullptr;
  if (!percent) return;
  char digits[16];
  std::snprintf(digits, sizeof digits, level >= 10 && level <= 99 ? "  %d" : "%d", level);
  std::string result = std::string(text, open + 1) + digits + percent;
  if (int(result.size()) >= size) return;
  std::strcpy(out, result.c_str());
}

void SetPopupTextsAndChecks(HMENU popup, int position) {
  switch (position) {
    case kPopupEdit: SetEditPopup(popup); break;
    case kPopupView: SetViewPopup(popup); break;
    case kPopupText: SetTextPopupChecks(popup); break;
    case kPopupFrame: {
      // Group Frames is checked while the selection is exactly one group.
      bool on = !(GetMenuState(popup, kCmdGroupFrames, MF_BYCOMMAND) & MF_GRAYED);
      Check(popup, kCmdGroupFrames, on && GetGroupFramesState().checked);
      break;
    }
    default: break;
  }
  // Whichever popup holds it: Hide or Show Tab Ruler as the ruler is.
  char ruler[48];
  if (LoadResString(StatusPanes.TabRulerShown ? kStrHideTabRuler : kStrShowTabRuler, ruler, sizeof ruler) > 0)
    SetItemText(popup, kCmdShowTabRuler, ruler);
  if (LoadResString(StylesBox.Shown ? kStrHideStylesBox : kStrShowStylesBox, ruler, sizeof ruler) > 0)
    SetItemText(popup, kCmdShowStylesBox, ruler);
  if (LoadResString(StatusPanes.IconBarShown ? kStrHideIconBar : kStrShowIconBar, ruler, sizeof ruler) > 0)
    SetItemText(popup, kCmdShowIconBar, ruler);
}
