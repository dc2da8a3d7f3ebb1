// The frame commands of the frame window and their start-up: the frame
// defaults, the layout window's frame input, a frame from the rubber
// band's rectangle, and restacking and grouping the selected frames.
#include "shell/framecmds.h"

#include <cstdint>

#include "engine/document.h"
#include "engine/framecreate.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/typing.h"
#include "platform/menu.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/frame.h"
#include "view/caret.h"
#include "view/framedrag.h"
#include "view/framepointer.h"
#include "view/input.h"
#include "view/mapping.h"
#include "view/modes.h"
#include "view/picmenu.h"

namespace {

constexpr int kFrameDefaultsBytes = 128;

}  // namespace

void InstallFrameCommands() {
  char defaults[kFrameDefaultsBytes];
  GetProfileString(kProgramSection, "FrDefs", "", defaults, sizeof defaults);
  if (defaults[0]) ParseFrameDefaults(defaults);
  LayoutInput.pushArgument = [](short value) { PushArgInt(value); };
  if (HMENU menu = Frame.Window ? GetMenu(Frame.Window) : HMENU(0)) AddPictureMenuItems(menu);
}

LONG CmdPictureType(HINSTANCE, HWND, WORD id, LPARAM, LONG) { return CmdCreatePicture(id); }

LONG CmdCreateFrame(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  // Without its four edges the command makes nothing and changes nothing.
  std::int16_t edges[4] = {0, 0, 0, 0};
  for (std::int16_t& edge : edges)
    if (!PopArgInt(&edge)) return 0;
  if (Shown.ViewMode & kViewModeFramePlacement) SetDisplayMode(kViewModeLayout);
  int result = CreateFrameFromRect(edges[0], edges[1], edges[2], edges[3]);
  if (result > 0) {
    HideTextCaret();
    // The new frame is selected: the keys work it.
    SetKeyboardFrameSelection(true);
    // The main text is the edited story again.
    UseMainTextContext();
  }
  return result;
}

LONG CmdBringFrameToFront(HINSTANCE, HWND, WORD, LPARAM, LONG) { return CmdBringToFront(); }
LONG CmdSendFrameToBack(HINSTANCE, HWND, WORD, LPARAM, LONG) { return CmdSendToBack(); }
LONG CmdGroupSelectedFrames(HINSTANCE, HWND, WORD, LPARAM, LONG) { return CmdGroupFrames(); }
