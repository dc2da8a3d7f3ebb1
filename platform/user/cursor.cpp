// The mouse cursor: the system cursors, the current shape and the show
// count.
#include <array>

#include "platform/user.h"
#include "user/wm.h"

namespace {

// Hands out one handle per system cursor, made on first request, and keeps the current cursor and
// show count; the arrays share one index, so an id's position finds its handle and the reverse.
constexpr std::array<WORD, 11> kSystemIds = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,     IDC_CROSS,
                                             IDC_UPARROW,  IDC_SIZE,     IDC_ICON,     IDC_SIZENWSE,
                                             IDC_SIZENESW, IDC_SIZEWE,   IDC_SIZENS};
std::array<WORD, kSystemIds.size()> g_ids = kSystemIds;  // the objects behind the handles
std::array<HCURSOR, kSystemIds.size()> g_handles{};
HCURSOR g_current = 0;
int g_showCount = 0;

}  // namespace

HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
  auto id = reinterpret_cast<std::uintptr_t>(name);
  if (inst || id > 0xFFFF) return 0;  // a program's own cursors are resources
  for (std::size_t i = 0; i < kSystemIds.size(); ++i) {
    if (kSystemIds[i] != id) continue;
    // Reusing the stored handle makes repeated loads of an id return equal values, which
    // SystemCursorId needs for its match.
    if (!g_handles[i]) g_handles[i] = HandleAlloc(HandleKind::Cursor, &g_ids[i]);
    return g_handles[i];
  }
  return 0;
}

WORD SystemCursorId(HCURSOR cursor) {
  // Unloaded slots hold 0, so without the non-zero test a null cursor would match one.
  for (std::size_t i = 0; i < g_handles.size(); ++i)
    if (g_handles[i] && g_handles[i] == cursor) return kSystemIds[i];
  return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = g_current;
  g_current = cursor;
  return old;
}

HCURSOR GetCursor() { return g_current; }

// Returns the count after the change: from 0, hiding gives -1.
int ShowCursor(BOOL show) { return show ? ++g_showCount : --g_showCount; }
