// The New Style dialog. The name field holds at most a record's name, so
// that nothing pushed is cut later without the user seeing it; the label
// names the style the new one copies.
#include "shell/newstyle.h"

#include <cstring>

#include "engine/document.h"
#include "engine/pools.h"
#include "engine/stylechanges.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/user.h"
#include "shell/argqueue.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/stylesbox.h"
#include "view/commandids.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void EnableOk(HWND dialog) {
  char text[kNewStyleNameMax + 2] = "";
  GetDlgItemText(dialog, kIdNewStyleName, text, sizeof text);
  EnableWindow(GetDlgItem(dialog, IDOK), NewStyleNameAcceptable(text));
}

// The label of the style being changed, as Save As of a style pops it.
void CurrentStyleLabel(char* out, int size) {
  out[0] = 0;
  HLOCAL h = StyleChange.CurrentStyle;
  if (!h) return;
  const StyleRecord* s = Rec<StyleRecord>(h);
  char name[sizeof s->name + 1] = "";
  std::memcpy(name, s->name, sizeof s->name);
  FormatStyleLabel(out, size, name, !(s->flags & kStyleFromSheet));
}

}  // namespace

void TrimNewStyleName(char* name) {
  std::size_t n = strnlen(name, kNewStyleNameMax);
  name[n] = 0;
  while (n > 0 && static_cast<unsigned char>(name[n - 1]) < '!') name[--n] = 0;
}

bool NewStyleNameAcceptable(const char* text) { return text[0] != 0 && !IsBlank(text[0]); }

BOOL CREATETAGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SubclassDialogControls(dialog);
      SendDlgItemMessage(dialog, kIdNewStyleName, EM_LIMITTEXT, kNewStyleNameMax, 0);
      EnableOk(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case kIdNewStyleName:
          if (CommandNotification(lParam) == EN_CHANGE) EnableOk(dialog);
          return TRUE;
        case IDOK: {
          char name[kNewStyleNameMax + 2] = "";
          GetDlgItemText(dialog, kIdNewStyleName, name, sizeof name);
          if (!NewStyleNameAcceptable(name)) {
            MessageBeep(0);
            return TRUE;
          }
          TrimNewStyleName(name);
          char label[kNewStyleNameMax + 2] = "";
          CurrentStyleLabel(label, sizeof label);
          // Out of memory the allocator has told; what was pushed is dropped.
          bool pushed = PushArgString(name) && PushArgString(label);
          EndDialog(dialog, pushed ? 1 : 0);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

int RunNewStyleDialog(HWND owner) {
  const CommandEntry* row = FindCommand(kCmdCreateStyle);
  if (!row || !row->dialogProc) return -1;
  return int(RunCommandDialog(*row, owner));
}
