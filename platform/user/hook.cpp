// Hook chains: the newest hook of a kind is called first and passes what
// it does not take to the next one.
#include <algorithm>
#include <vector>

#include "platform/queue.h"
#include "user/wm.h"

namespace {

// Keeps hooks of every kind in one vector, newest first, and runs a chain by searching it for a
// matching id. CallHookChain calls only the newest hook of a kind; older ones run when that
// procedure passes the call on through CallNextHookEx or DefHookProc. Install and Remove keep the
// handle and the entry together, so a hook is found by handle for as long as it is installed.
struct Hook {
  HHOOK handle;
  int id;
  HOOKPROC proc;
};

std::vector<Hook> g_hooks;  // newest first
int g_hookToken;            // the object behind every hook handle

bool ValidId(int id) { return id >= WH_MSGFILTER && id <= WH_SYSMSGFILTER + 1; }

HHOOK Install(int id, HOOKPROC proc) {
  if (!ValidId(id) || !proc) return 0;
  HHOOK h = HandleAlloc(HandleKind::Hook, &g_hookToken);
  if (!h) return 0;
  // Inserting in front is what makes the newest hook the first match in each search.
  g_hooks.insert(g_hooks.begin(), {h, id, proc});
  return h;
}

HOOKPROC FirstProc(int id) {
  for (const Hook& k : g_hooks)
    if (k.id == id) return k.proc;
  return nullptr;
}

void Remove(std::vector<Hook>::iterator it) {
  // The handle is read from the entry, so it must be freed before the entry is erased.
  HandleFree(it->handle, HandleKind::Hook);
  g_hooks.erase(it);
}

}  // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, HTASK) { return Install(idHook, proc); }

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [hook](const Hook& k) { return k.handle == hook; });
  if (it == g_hooks.end()) return FALSE;
  Remove(it);
  return TRUE;
}

// Searches on from the given hook for the next older one of the same kind. With hooks C, B, A,
// where only B is of another kind, C passes on to A. An unknown handle or the end of the chain
// gives 0.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [hook](const Hook& k) { return k.handle == hook; });
  if (it == g_hooks.end()) return 0;
  int id = it->id;
  for (++it; it != g_hooks.end(); ++it)
    if (it->id == id) return it->proc(code, wParam, lParam);
  return 0;
}

HOOKPROC SetWindowsHook(int idHook, HOOKPROC proc) {
  // Read before installing, or the new procedure would be found as its own predecessor. A null
  // result means either a failure or that there was no earlier hook.
  HOOKPROC previous = FirstProc(idHook);
  return Install(idHook, proc) ? previous : nullptr;
}

BOOL UnhookWindowsHook(int idHook, HOOKPROC proc) {
  // If the same procedure was installed twice for this kind, the newer entry goes first.
  auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](const Hook& k) { return k.id == idHook && k.proc == proc; });
  if (it == g_hooks.end()) return FALSE;
  Remove(it);
  return TRUE;
}

LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HOOKPROC* next) {
  if (!next || !*next) return 0;
  return (*next)(code, wParam, lParam);
}

bool HasHooks(int idHook) {
  return std::any_of(g_hooks.begin(), g_hooks.end(), [idHook](const Hook& k) { return k.id == idHook; });
}

LRESULT CallHookChain(int idHook, int code, WPARAM wParam, LPARAM lParam) {
  HOOKPROC p = FirstProc(idHook);
  return p ? p(code, wParam, lParam) : 0;
}

BOOL CallMsgFilter(MSG* msg, int code) {
  if (!msg) return FALSE;
  // The system filter comes first, and a nonzero answer keeps the message from the WH_MSGFILTER
  // chain.
  if (HasHooks(WH_SYSMSGFILTER) && CallHookChain(WH_SYSMSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg))) return TRUE;
  return CallHookChain(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) ? TRUE : FALSE;
}
