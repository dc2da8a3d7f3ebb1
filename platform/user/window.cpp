// Classes and windows: registration, creation, destruction, window data,
// relations and texts.
#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "platform/display.h"
#include "platform/gdisurface.h"
#include "platform/menu.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "user/wm.h"


namespace {

// Registers window classes and creates, relates and destroys windows, which the rest of the
// program names by handle. Windows hang in their parent's children list, the topmost at the front,
// and top-level windows in the desktop's. A class counts its windows and cannot be unregistered
// while one lives. Sending a message runs program code that may destroy the very window being
// worked on, so creation and destruction keep looking the handle up again and stop when it is
// gone.
std::vector<std::unique_ptr<WindowClass>> g_classes;
// Atoms fit in 16 bits, which lets FindClass tell them from string pointers.
ATOM g_nextAtom = 0xC000;
// Stays null until DesktopWindow is first called.
Window* g_desktop = nullptr;

bool SameName(const std::string& a, LPCSTR b) { return b && strcasecmp(a.c_str(), b) == 0; }

WindowClass* FindClass(LPCSTR name) {
  static bool systemClasses = false;
  if (!systemClasses) {
    // Set before the call: RegisterClass looks the name up here first, and would otherwise start
    // the registration over again.
    systemClasses = true;
    RegisterSystemClasses();
  }
  if (!name) return nullptr;
  // An integer atom in the low word names the class by its atom.
  if (reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF) {
    ATOM atom = ATOM(reinterpret_cast<std::uintptr_t>(name));
    for (auto& c : g_classes)
      if (c->atom == atom) return c.get();
    return nullptr;
  }
  for (auto& c : g_classes)
    if (SameName(c->name, name)) return c.get();
  return nullptr;
}

LRESULT DesktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The procedures that passed through a 32-bit window long, by token.
std::vector<WNDPROC> g_procTokens;
// A token is this base plus the procedure's index in g_procTokens, so the third one stored is
// 0x7F000002.
constexpr LONG kProcTokenBase = 0x7F000000;

// The extra bytes of a class or a window hold words and longs, low byte
// first; an index that leaves no room for the value is refused.
bool ExtraRead(const std::vector<BYTE>& extra, int index, int bytes, DWORD& value) {
  // With 16 extra bytes a word fits at index 14 but not at 15, since 15 + 2 = 17. Negative indexes
  // that no caller handled by name also end here.
  if (index < 0 || std::size_t(index) + std::size_t(bytes) > extra.size()) return false;
  value = 0;
  for (int i = 0; i < bytes; ++i) value |= DWORD(extra[std::size_t(index + i)]) << (8 * i);
  return true;
}

bool ExtraWrite(std::vector<BYTE>& extra, int index, int bytes, DWORD value) {
  if (index < 0 || std::size_t(index) + std::size_t(bytes) > extra.size()) return false;
  // Stores the lowest byte first: 0x1234 becomes 34 12. The range was checked for the whole value,
  // so a refused write leaves no half of it behind.
  for (int i = 0; i < bytes; ++i) extra[std::size_t(index + i)] = BYTE(value >> (8 * i));
  return true;
}

// Takes the window out of its parent's list but leaves w->parent as it was; the caller then sets a
// new parent or deletes the window.
void Unlink(Window* w) {
  if (Window* p = WindowFromHandle(w->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w->hwnd), c.end());
  }
}

}  // namespace

LONG ProcToken(WNDPROC proc) {
  if (!proc) return 0;
  for (std::size_t i = 0; i < g_procTokens.size(); ++i)
    if (g_procTokens[i] == proc) return kProcTokenBase + LONG(i);
  g_procTokens.push_back(proc);
  return kProcTokenBase + LONG(g_procTokens.size() - 1);
}

// Returns null for a number that was not given out as a token; SetWindowLong relies on this to
// refuse it.
WNDPROC ProcFromToken(LONG token) {
  std::size_t i = std::size_t(token - kProcTokenBase);
  if (token < kProcTokenBase || i >= g_procTokens.size()) return nullptr;
  return g_procTokens[i];
}

Window* WindowFromHandle(HWND hwnd) { return HandleObject<Window>(hwnd, HandleKind::Window); }

// Makes the desktop on the first call. It gets no class, which is why the class functions below
// test w->cls as well as the window.
Window* DesktopWindow() {
  if (!g_desktop) {
    g_desktop = new Window;
    g_desktop->hwnd = HandleAlloc(HandleKind::Window, g_desktop);
    g_desktop->proc = DesktopProc;
    g_desktop->style = WS_VISIBLE | WS_CLIPCHILDREN;
    g_desktop->rect = {0, 0, ScreenWidth(), ScreenHeight()};
    g_desktop->client = g_desktop->rect;
    g_desktop->created = true;
    // Every window DC is made after the desktop: drawing on one outside a
    // paint is told to the screen from the start.
    GdiSetSurfaceDrawnHook(WindowDCDrawn);
  }
  return g_desktop;
}

HWND GetDesktopWindow() { return DesktopWindow()->hwnd; }

// Goes by the parent and not by the style, so a WS_CHILD window that SetParent put under the
// desktop counts too.
bool IsTopLevel(const Window* w) { return w && w->parent == DesktopWindow()->hwnd; }

// Climbs the parents to the window directly under the desktop, which may be hwnd itself. The
// desktop and dead handles give 0.
HWND TopLevelOf(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || w == DesktopWindow()) return 0;
  while (w && !IsTopLevel(w)) w = WindowFromHandle(w->parent);
  return w ? w->hwnd : 0;
}

// ---- classes ----

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
  if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 4096 || wc->cbWndExtra > 4096) return 0;
  // FindClass ignores case, so a name that differs only in case from a registered one is refused.
  if (std::strlen(wc->lpszClassName) > 255 || FindClass(wc->lpszClassName)) return 0;
  auto c = std::make_unique<WindowClass>();
  c->name = wc->lpszClassName;
  c->atom = g_nextAtom++;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->clsExtra = wc->cbClsExtra;
  c->wndExtra = wc->cbWndExtra;
  c->inst = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // A value up to 0xFFFF is a number rather than the address of a string, and must not be read as
  // text.
  if (wc->lpszMenuName && reinterpret_cast<std::uintptr_t>(wc->lpszMenuName) > 0xFFFF)
    c->menuName = wc->lpszMenuName;
  c->extra.assign(std::size_t(wc->cbClsExtra), 0);
  // Read before the move below, after which c is empty.
  ATOM atom = c->atom;
  g_classes.push_back(std::move(c));
  return atom;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  WindowClass* c = FindClass(className);
  // Windows hold a plain pointer to their class, so it must outlive them.
  if (!c || c->windows > 0) return FALSE;
  DCsForgetClass(c);
  g_classes.erase(std::find_if(g_classes.begin(), g_classes.end(), [c](auto& p) { return p.get() == c; }));
  return TRUE;
}

// The name pointers handed out point into the class itself and last no longer than its
// registration.
BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* out) {
  WindowClass* c = FindClass(className);
  if (!c || !out) return FALSE;
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbClsExtra = c->clsExtra;
  out->cbWndExtra = c->wndExtra;
  out->hInstance = c->inst;
  out->hIcon = c->icon;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  out->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
  out->lpszClassName = c->name.c_str();
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || !w->cls || !buffer || size <= 0) return 0;
  // Leaves room for the closing zero: a size of 4 yields at most three characters.
  int n = std::min(int(w->cls->name.size()), size - 1);
  std::memcpy(buffer, w->cls->name.data(), std::size_t(n));
  buffer[n] = 0;
  return n;
}

WORD GetClassWord(HWND hwnd, int index) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || !w->cls) return 0;
  WindowClass* c = w->cls;
  switch (index) {
    case GCW_HBRBACKGROUND: return c->background;
    case GCW_HCURSOR: return c->cursor;
    case GCW_HICON: return c->icon;
    case GCW_HMODULE: return c->inst;
    case GCW_CBWNDEXTRA: return WORD(c->wndExtra);
    case GCW_CBCLSEXTRA: return WORD(c->clsExtra);
    case GCW_STYLE: return WORD(c->style);
    default: {
      DWORD v = 0;
      return ExtraRead(c->extra, index, 2, v) ? WORD(v) : 0;
    }
  }
}

// Values without a case here, such as GCW_CBWNDEXTRA, have negative indexes, which ExtraWrite
// refuses. The result 0 can mean failure or a former value of 0.
WORD SetClassWord(HWND hwnd, int index, WORD value) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || !w->cls) return 0;
  WORD old = GetClassWord(hwnd, index);
  WindowClass* c = w->cls;
  switch (index) {
    case GCW_HBRBACKGROUND: c->background = value; break;
    case GCW_HCURSOR: c->cursor = value; break;
    case GCW_HICON: c->icon = value; break;
    case GCW_STYLE: c->style = value; break;
    default:
      if (!ExtraWrite(c->extra, index, 2, value)) return 0;
  }
  return old;
}

LONG GetClassLong(HWND hwnd, int index) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || !w->cls) return 0;
  if (index == GCL_WNDPROC) return ProcToken(w->cls->proc);
  DWORD v = 0;
  return ExtraRead(w->cls->extra, index, 4, v) ? LONG(v) : 0;
}

// ---- creation ----

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menuOrId, HINSTANCE inst, LPVOID param) {
  return CreateWindowEx(0, className, title, style, x, y, cx, cy, parent, menuOrId, inst, param);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menuOrId, HINSTANCE inst, LPVOID param) {
  WindowClass* cls = FindClass(className);
  if (!cls) return 0;
  Window* desktop = DesktopWindow();
  Window* parentWin = nullptr;
  HWND owner = 0;
  if (style & WS_CHILD) {
    parentWin = WindowFromHandle(parent);
    if (!parentWin) return 0;
  } else {
    parentWin = desktop;
    if (parent) {
      // The owner is always a top-level window: when a control is passed as the parent, the window
      // it sits in becomes the owner.
      owner = TopLevelOf(parent);
      if (!owner) return 0;
    }
  }

  auto* w = new Window;
  w->hwnd = HandleAlloc(HandleKind::Window, w);
  if (!w->hwnd) {
    delete w;
    return 0;
  }
  HWND hwnd = w->hwnd;
  w->cls = cls;
  // Matched by the decrement in DestroyWindow. From here on a failed creation must go through
  // DestroyWindow, or the class could not be unregistered again.
  ++cls->windows;
  w->proc = cls->proc;
  // The window stays hidden while its creation messages run; ShowWindow at the end makes it
  // visible if the style asked for that.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->parent = parentWin->hwnd;
  w->owner = owner;
  w->text = title ? title : "";
  w->inst = inst;
  if (style & WS_CHILD) {
    // One argument serves two purposes: the control id for a child, the menu for other windows.
    w->id = menuOrId;
  } else {
    // A top-level window without a menu of its own takes its class's.
    w->menu = menuOrId;
    if (!w->menu && !cls->menuName.empty()) w->menu = LoadMenu(inst ? inst : cls->inst, cls->menuName.c_str());
  }
  w->extra.assign(std::size_t(cls->wndExtra), 0);
  w->task = GetCurrentTask();

  // Default placement: children at the parent's origin, top-level windows
  // cascaded and three quarters of the screen.
  if (style & WS_CHILD) {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  } else {
    static int cascade = 0;
    int sw = ScreenWidth(), sh = ScreenHeight();
    if (x == CW_USEDEFAULT) {
      // Windows step from 0 to 140 by 20, and the ninth starts at 0 again. A default x overrides
      // whatever y was passed.
      x = y = 20 * (cascade % 8);
      ++cascade;
    }
    // A default width takes a default height with it.
    if (cx == CW_USEDEFAULT) {
      cx = sw * 3 / 4;
      cy = sh * 3 / 4;
    }
  }
  if (!(style & WS_CHILD) && (style & (WS_CAPTION | WS_THICKFRAME))) {
    MINMAXINFO mm{};
    mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = {ScreenWidth() + 8, ScreenHeight() + 8};
    mm.ptMaxSize = mm.ptMaxTrackSize;
    CallProc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    // The procedure may have destroyed its own window; the old pointer would then be dangling.
    if (!(w = WindowFromHandle(hwnd))) return 0;
  }
  // A negative width or height is taken as 0.
  w->rect = {x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
  w->normal = w->rect;

  // New top-level windows go on top; children at the bottom, so that the
  // order of creation is the order GW_HWNDNEXT walks (tab order).
  if (style & WS_CHILD)
    parentWin->children.push_back(hwnd);
  else
    parentWin->children.insert(parentWin->children.begin(), hwnd);
  ComputeClientRect(w);
  if (IsTopLevel(w)) ResizeRetainedImage(w);

  // Filled by position: the height comes before the width and y before x. Both creation messages
  // get this same structure.
  CREATESTRUCT cs{param, inst, menuOrId, parent, cy, cx, y, x, LONG(style), title, className, exStyle};
  // The two creation messages refuse differently: WM_NCCREATE with 0, WM_CREATE with -1.
  if (!CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (!(w = WindowFromHandle(hwnd))) return 0;
  // Computed again because the program may have changed the style while handling WM_NCCREATE.
  ComputeClientRect(w);
  if (CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (!(w = WindowFromHandle(hwnd))) return 0;
  w->created = true;
  // The bar works from the start, as if the program had called SetMenu.
  if (HMENU bar = GetMenu(hwnd)) SetMenu(hwnd, bar);
  if (!(w = WindowFromHandle(hwnd))) return 0;
  CallProc(w, WM_SIZE, SIZE_RESTORED,
           MAKELPARAM(WORD(w->client.right - w->client.left), WORD(w->client.bottom - w->client.top)));
  if (!(w = WindowFromHandle(hwnd))) return 0;
  // The client rectangle is relative to the window's corner, so adding the two gives the client
  // area's place in the parent.
  CallProc(w, WM_MOVE, 0, MakePointParam(w->rect.left + w->client.left, w->rect.top + w->client.top));
  if (!(w = WindowFromHandle(hwnd))) return 0;
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(w->parent, WM_PARENTNOTIFY, WM_CREATE, MAKELPARAM(hwnd, w->id));
  if (!IsWindow(hwnd)) return 0;
  if (IsTopLevel(w)) ScreenWindowChanged(hwnd);
  if (style & WS_VISIBLE) {
    // With both bits set, maximised wins.
    int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    // The bits go first so that ShowWindow starts from a normal window and brings about the state
    // itself.
    w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    ShowWindow(hwnd, cmd);
  }
  return IsWindow(hwnd) ? hwnd : 0;
}

// ---- destruction ----

namespace {

// Sends WM_DESTROY to the window and then destroys its children, front first. It takes the list
// afresh on each round, because a handler may change the children or end the window itself.
void SendDestroy(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return;
  CallProc(w, WM_DESTROY, 0, 0);
  // Children go after their parent heard WM_DESTROY; each one is
  // destroyed whole (down to WM_NCDESTROY) before the parent's WM_NCDESTROY.
  for (;;) {
    w = WindowFromHandle(hwnd);
    if (!w || w->children.empty()) break;
    HWND child = w->children.front();
    // DestroyWindow refuses a child that is already being destroyed or no longer exists. Dropping
    // it from the list keeps this loop from meeting it forever; a refusal comes before any
    // message, so w still holds.
    if (!DestroyWindow(child)) {
      auto& c = w->children;
      c.erase(std::remove(c.begin(), c.end(), child), c.end());
    }
  }
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  // The destroying mark stops a second run when a handler calls DestroyWindow on a window that is
  // already going; that call gets FALSE.
  if (!w || w == DesktopWindow() || w->destroying) return FALSE;
  w->destroying = true;
  // Owned windows go first.
  if (IsTopLevel(w)) {
    // Gathered first, because destroying a window removes it from the list being walked.
    std::vector<HWND> owned;
    for (HWND h : DesktopWindow()->children)
      if (Window* o = WindowFromHandle(h); o && o->owner == hwnd) owned.push_back(h);
    for (HWND h : owned) DestroyWindow(h);
  }
  if (w->style & WS_VISIBLE) ShowWindow(hwnd, SW_HIDE);
  if (!(w = WindowFromHandle(hwnd))) return TRUE;
  // A parent that is going itself is not told of its children going.
  Window* parent = WindowFromHandle(w->parent);
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && parent && !parent->destroying)
    SendMessage(w->parent, WM_PARENTNOTIFY, WM_DESTROY, MAKELPARAM(hwnd, w->id));
  if (!(w = WindowFromHandle(hwnd))) return TRUE;
  // Focus and capture are given up, for the window or anything inside it, before WM_DESTROY is
  // sent.
  if (GetFocus() == hwnd || IsChild(hwnd, GetFocus())) SetFocus(0);
  if (GetCapture() == hwnd || IsChild(hwnd, GetCapture())) ReleaseCapture();
  SendDestroy(hwnd);
  if (!(w = WindowFromHandle(hwnd))) return TRUE;
  CallProc(w, WM_NCDESTROY, 0, 0);
  if (!(w = WindowFromHandle(hwnd))) return TRUE;
  bool top = IsTopLevel(w);
  if (GetActiveWindow() == hwnd) SetActiveWindow(0);
  Unlink(w);
  // The other parts keep the bare handle, so they must drop it before it is freed; a later window
  // given the same value would otherwise inherit old messages or timers.
  QueueForgetWindow(hwnd);
  DdeForgetWindow(hwnd);
  TimersForgetWindow(hwnd);
  InputForgetWindow(hwnd);
  CaretForgetWindow(hwnd);
  ScrollBarsForgetWindow(hwnd);
  ForgetPainting(w);
  if (top) ScreenWindowGone(hwnd);
  --w->cls->windows;
  // The handle is freed before the object, so that it does not lead to deleted memory.
  HandleFree(hwnd, HandleKind::Window);
  delete w;
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  return w && w != g_desktop;
}

// Climbs while windows carry WS_CHILD, so grandchildren count but owned windows do not. A window
// is not its own child, which is why DestroyWindow compares hwnd separately.
BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = WindowFromHandle(w->parent);
  }
  return FALSE;
}

// ---- window data ----

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || w == g_desktop) return 0;
  switch (index) {
    case GWW_HINSTANCE: return w->inst;
    case GWW_HWNDPARENT: return GetParent(hwnd);
    case GWW_ID: return w->id;
    default: {
      DWORD v = 0;
      return ExtraRead(w->extra, index, 2, v) ? WORD(v) : 0;
    }
  }
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || w == g_desktop) return 0;
  // Fetched before the change, since the former value is the result.
  WORD old = GetWindowWord(hwnd, index);
  switch (index) {
    case GWW_HINSTANCE: w->inst = value; break;
    case GWW_ID: w->id = value; break;
    default:
      if (!ExtraWrite(w->extra, index, 2, value)) return 0;
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || w == g_desktop) return 0;
  switch (index) {
    case GWL_WNDPROC: return ProcToken(w->proc);
    case GWL_STYLE: return LONG(w->style);
    case GWL_EXSTYLE: return LONG(w->exStyle);
    default: {
      DWORD v = 0;
      return ExtraRead(w->extra, index, 4, v) ? LONG(v) : 0;
    }
  }
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || w == g_desktop) return 0;
  LONG old = GetWindowLong(hwnd, index);
  switch (index) {
    case GWL_WNDPROC: {
      WNDPROC p = ProcFromToken(value);
      // An unknown token changes nothing, so the window keeps a procedure that can be called.
      if (!p) return 0;
      w->proc = p;
      break;
    }
    // The style changes without a repaint: a window whose WS_VISIBLE or
    // WS_DISABLED is changed here behaves as hidden or disabled at once.
    case GWL_STYLE: w->style = DWORD(value); break;
    case GWL_EXSTYLE: w->exStyle = DWORD(value); break;
    default:
      if (!ExtraWrite(w->extra, index, 4, DWORD(value))) return 0;
  }
  return old;
}

WNDPROC GetWindowProc(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  return w ? w->proc : nullptr;
}

// Takes a real pointer where SetWindowLong takes a token, and refuses null.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || w == g_desktop || !proc) return nullptr;
  WNDPROC old = w->proc;
  w->proc = proc;
  return old;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied before anything can fail, so the caller has a valid string even when the handle is no
  // window.
  buffer[0] = 0;
  if (!IsWindow(hwnd)) return 0;
  // The text is asked for by message, so the window's own procedure can supply it. The size is
  // capped to fit 16 bits.
  return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(std::min(size, 0xFFFF)), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  return BOOL(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

// ---- relations ----

HWND GetParent(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || w == g_desktop) return 0;
  // An overlapped or popup window reports its owner here, not the desktop it hangs under.
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  Window* w = WindowFromHandle(child);
  if (!w || w == g_desktop || !(w->style & WS_CHILD)) return 0;
  Window* p = newParent ? WindowFromHandle(newParent) : DesktopWindow();
  // Refuses the window itself and its descendants as the new parent; either would make a loop that
  // the climbs up the parents could not leave.
  if (!p || p == w || IsChild(child, newParent)) return 0;
  HWND old = w->parent;
  bool shown = w->style & WS_VISIBLE;
  if (shown) ShowWindow(child, SW_HIDE);
  Unlink(w);
  w->parent = p->hwnd;
  // Goes to the front, whereas a newly created child goes to the back.
  p->children.insert(p->children.begin(), child);
  if (shown) ShowWindow(child, SW_SHOWNA);
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = WindowFromHandle(hwnd);
  if (!w) return 0;
  // The first child and the owner need no parent, so they are answered before the lookup below,
  // which fails for the desktop.
  if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  Window* p = WindowFromHandle(w->parent);
  if (!p) return 0;
  const auto& s = p->children;
  auto it = std::find(s.begin(), s.end(), hwnd);
  if (it == s.end()) return 0;
  switch (cmd) {
    case GW_HWNDFIRST: return s.front();
    case GW_HWNDLAST: return s.back();
    case GW_HWNDNEXT: return (it + 1 == s.end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == s.begin()) ? 0 : *(it - 1);
    default: return 0;
  }
}

HWND GetTopWindow(HWND hwnd) {
  // A handle of 0 asks for the top of the top-level windows.
  Window* w = hwnd ? WindowFromHandle(hwnd) : DesktopWindow();
  return (w && !w->children.empty()) ? w->children.front() : 0;
}

HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

HWND GetDlgItem(HWND parent, int id) {
  Window* p = WindowFromHandle(parent);
  if (!p) return 0;
  // Looks at direct children alone; if two share an id, the one nearer the front is returned. The
  // id is compared as 16 bits, so -1 matches 0xFFFF.
  for (HWND h : p->children)
    if (Window* c = WindowFromHandle(h); c && c->id == WORD(id)) return h;
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  return (w && (w->style & WS_CHILD)) ? w->id : 0;
}

HWND FindWindow(LPCSTR className, LPCSTR title) {
  WindowClass* cls = nullptr;
  if (className) {
    cls = FindClass(className);
    // A class nobody registered finds nothing; going on with a null cls would match windows of any
    // class.
    if (!cls) return 0;
  }
  for (HWND h : DesktopWindow()->children) {
    Window* w = WindowFromHandle(h);
    if (!w || w->destroying) continue;
    if (cls && w->cls != cls) continue;
    // The title must match exactly, case included, and is compared with the stored text without
    // sending a message.
    if (title && w->text != title) continue;
    return h;
  }
  return 0;
}

namespace {

// Enumerates over a copy of the list so that a callback may create or
// destroy windows; windows gone meanwhile are skipped.
BOOL EnumList(std::vector<HWND> list, WNDENUMPROC proc, LPARAM lParam, bool deep) {
  for (HWND h : list) {
    Window* w = WindowFromHandle(h);
    if (!w || w->destroying) continue;
    // Copied before the callback, which may destroy this window and its list with it.
    std::vector<HWND> kids = w->children;
    if (!proc(h, lParam)) return FALSE;
    // A FALSE from any depth ends the whole walk, not just this branch.
    if (deep && !EnumList(kids, proc, lParam, true)) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  // Passes the top-level windows without descending; EnumChildWindows below goes through all
  // depths.
  return EnumList(DesktopWindow()->children, proc, lParam, false);
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* p = WindowFromHandle(parent);
  if (!p || !proc) return FALSE;
  return EnumList(p->children, proc, lParam, true);
}

HTASK GetWindowTask(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  // The task that was current when the window was created.
  return w ? w->task : 0;
}
