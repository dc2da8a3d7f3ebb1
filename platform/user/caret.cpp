// The caret: one per process, owned by a window.
#include "platform/user.h"
#include "user/wm.h"

namespace {

HWND g_caretOwner = 0;

}  // namespace

void CaretForgetWindow(HWND hwnd) {
  if (g_caretOwner == hwnd) g_caretOwner = 0;
}
