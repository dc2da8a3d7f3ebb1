// Device input: keys and the mouse as a screen reports them, turned into
// queued messages for the focus window or the window under the pointer;
// the keyboard state; the characters keys type.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

// Device reports update g_async and queue a message that has the time, pointer and key flags but
// no window yet, with a RawInput beside it saying what happened. ResolveInput is the second half:
// it picks the window and the message number, from the focus for keys and from the capture or a
// hit test for the mouse. TranslateMessage then makes a character message out of a key press, with
// the character remembered for that press or else the US layout. The wheel takes a shorter way and
// posts scroll messages straight to the active window.
std::array<BYTE, 256> g_async{};
// The state that GetKeyState and TranslateMessage read. It changes only through SetSyncKeyState
// and SetKeyboardState, so it can lag behind g_async, which follows the device at once. In both
// arrays 0x80 means down and bit 0 is the toggle.
std::array<BYTE, 256> g_sync{};
POINT g_cursor{};
UINT g_doubleClickTime = 500;

// The last press that could begin a double click; button -1 matches no real button, so a cleared
// record pairs with nothing.
struct LastClick {
  int button = -1;
  HWND hwnd = 0;
  DWORD time = 0;
  POINT pt{};
} g_lastClick;

// The character a host supplied for one key message, kept with a copy of that message so that
// TranslateMessage can tell whether it is the same press.
struct LastKey {
  MSG msg{};
  int ch = 0;
} g_lastKey;

bool Down(const std::array<BYTE, 256>& s, int vk) { return s[std::size_t(vk)] & 0x80; }

bool IsExtendedKey(BYTE vk) {
  return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_DIVIDE ||
         vk == VK_NUMLOCK;
}

// What a key types on the US layout with the given state; 0 for nothing.
int LayoutChar(BYTE vk, const std::array<BYTE, 256>& s) {
  bool shift = Down(s, VK_SHIFT);
  bool ctrl = Down(s, VK_CONTROL);
  // Caps Lock counts by its toggle bit, not by being held.
  bool caps = s[VK_CAPITAL] & 1;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 67 - 65 + 1 = 3. Caps Lock and
    // Shift play no part.
    if (ctrl) return vk - 'A' + 1;
    // Shift and Caps Lock cancel each other. With just one of them on, 'A' stays 65; with none or
    // both it becomes 97, 'a'.
    return (shift != caps) ? vk : vk + 32;
  }
  if (ctrl) {
    switch (vk) {
      case VK_OEM_4: return 27;
      case VK_OEM_5: return 28;
      case VK_OEM_6: return 29;
      case VK_RETURN: return 10;
      case VK_BACK: return 127;
      case VK_SPACE: return ' ';
      default: return 0;
    }
  }
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
  struct Pair { BYTE vk; char plain, shifted; };
  static constexpr Pair kPunct[] = {
      {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
      {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'}, {VK_OEM_4, '[', '{'},
      {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'}, {VK_OEM_7, '\'', '"'},
      {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'}, {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'},
      {VK_DIVIDE, '/', '/'}, {VK_SPACE, ' ', ' '}, {VK_RETURN, '\r', '\r'}, {VK_BACK, '\b', '\b'},
      {VK_TAB, '\t', '\t'}, {VK_ESCAPE, 27, 27},
  };
  for (const Pair& p : kPunct)
    if (p.vk == vk) return BYTE(shift ? p.shifted : p.plain);
  return 0;
}

// The key and shift state that type a character on the US layout.
bool KeyForChar(BYTE ch, BYTE* vk, bool* shift) {
  // The trial state has no Ctrl and no Caps Lock, so control codes without a key of their own are
  // not found. The unshifted pass comes first, which gives Space without Shift.
  std::array<BYTE, 256> s{};
  for (int sh = 0; sh < 2; ++sh) {
    s[VK_SHIFT] = sh ? 0x80 : 0;
    for (int k = 1; k < 256; ++k) {
      // Keypad keys would also match, but the main keys are wanted: '*' has to come out as
      // Shift+8, not as VK_MULTIPLY.
      if (k == VK_MULTIPLY || k == VK_ADD || k == VK_SUBTRACT || k == VK_DECIMAL || k == VK_DIVIDE ||
          (k >= VK_NUMPAD0 && k <= VK_NUMPAD0 + 9))
        continue;
      if (LayoutChar(BYTE(k), s) == ch) {
        *vk = BYTE(k);
        *shift = sh;
        return true;
      }
    }
  }
  return false;
}

WORD MouseKeyFlags() {
  WORD f = 0;
  if (Down(g_async, VK_LBUTTON)) f |= MK_LBUTTON;
  if (Down(g_async, VK_RBUTTON)) f |= MK_RBUTTON;
  if (Down(g_async, VK_MBUTTON)) f |= MK_MBUTTON;
  if (Down(g_async, VK_SHIFT)) f |= MK_SHIFT;
  if (Down(g_async, VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

bool AcceptsInput(HWND hwnd) {
  // One disabled window anywhere up the parent chain refuses the input for its children too; the
  // desktop itself is not asked.
  for (Window* w = WindowFromHandle(hwnd); w && w != DesktopWindow(); w = WindowFromHandle(w->parent))
    if (w->style & WS_DISABLED) return false;
  return true;
}

// Gives a mouse event its window: the capture window's client area, else
// the window under the point by its hit test.
bool ResolveMouse(MSG& m, int button, bool down) {
  static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  // Windows numbers down, up and double click of a button in a row, so up is down + 1:
  // WM_LBUTTONDOWN 0x201 gives WM_LBUTTONUP 0x202.
  UINT clientMsg = button < 0 ? WM_MOUSEMOVE : down ? kDown[button] : kDown[button] + 1;
  POINT pt = m.pt;
  // With a capture the hit test, WM_SETCURSOR, the disabled check and the activation are all
  // skipped, and the hit code stays HTCLIENT even if the pointer is outside the window.
  HWND target = GetCapture();
  int hit = HTCLIENT;
  if (!target) {
    target = WindowAtPoint(pt, &hit);
    if (!target) return false;
    SendMessage(target, WM_SETCURSOR, target, MAKELPARAM(WORD(hit), clientMsg));
    // The handler of WM_SETCURSOR may have destroyed the window, so the handle is tested again
    // before use.
    if (!IsWindow(target) || !AcceptsInput(target)) return false;
    if (button >= 0 && down) {
      HWND top = TopLevelOf(target);
      if (top && top != GetActiveWindow()) {
        LRESULT r = SendMessage(target, WM_MOUSEACTIVATE, top, MAKELPARAM(WORD(hit), clientMsg));
        if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) SetActiveWindow(top);
        // MA_ACTIVATEANDEAT activates but swallows the click, and activation may itself destroy
        // the target. In both cases false means there is no message to deliver.
        if (r == MA_ACTIVATEANDEAT || !IsWindow(target)) return false;
      }
    }
  }
  UINT msg = clientMsg;
  if (button >= 0 && down) {
    int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // A double click needs the same button, window and place within the time limit. The unsigned
    // difference of times stays right when the tick count wraps round. The system metrics give a
    // whole width and height, hence the halves to each side.
    bool again = g_lastClick.button == button && g_lastClick.hwnd == target &&
                 m.time - g_lastClick.time <= g_doubleClickTime && std::abs(pt.x - g_lastClick.pt.x) <= cx &&
                 std::abs(pt.y - g_lastClick.pt.y) <= cy;
    Window* w = WindowFromHandle(target);
    // The non-client area gets double clicks whatever the class; the client area gets them only
    // with CS_DBLCLKS.
    bool classTakes = hit != HTCLIENT || (w && w->cls && (w->cls->style & CS_DBLCLKS));
    if (again && classTakes) {
      msg = clientMsg + 2;  // the DBLCLK of the same button
      g_lastClick = {};     // a third click is a plain press again
    } else {
      g_lastClick = {button, target, m.time, pt};
    }
  }
  m.hwnd = target;
  if (hit == HTCLIENT) {
    POINT p = pt;
    ScreenToClient(target, &p);
    m.message = msg;
    m.lParam = MakePointParam(p.x, p.y);
  } else {
    // The non-client messages keep the same order from WM_NCMOUSEMOVE on: 0x201 - 0x200 + 0xA0 =
    // 0xA1, WM_NCLBUTTONDOWN. They carry the hit code in wParam instead of the key flags, and
    // screen coordinates.
    m.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m.wParam = WPARAM(std::int16_t(hit));
    m.lParam = MakePointParam(pt.x, pt.y);
  }
  return true;
}

void PostMouse(int button, bool down) {
  MSG m{};
  m.time = QueueTicks();
  m.pt = g_cursor;
  m.wParam = MouseKeyFlags();
  RawInput raw;
  raw.kind = RawInput::Mouse;
  raw.button = button;
  raw.down = down;
  QueueInput(m, raw, 0, g_async.data());
}

}  // namespace

BYTE* AsyncKeyState() { return g_async.data(); }

void SetSyncKeyState(const BYTE* state256) { std::copy(state256, state256 + 256, g_sync.begin()); }

void RememberKeyChar(const MSG& msg, int ch) { g_lastKey = {msg, ch}; }

// Without this, a press in a new window that got the same handle could pair with a press in the
// old one.
void InputForgetWindow(HWND hwnd) {
  if (g_lastClick.hwnd == hwnd) g_lastClick = {};
}

void InputKey(BYTE vk, BOOL down, int ch) {
  bool wasDown = Down(g_async, vk);
  if (down) {
    // The toggle flips only on a fresh press, so auto-repeat of a held Caps Lock does not switch
    // it back and forth.
    if (!wasDown) g_async[vk] ^= 1;
    g_async[vk] |= 0x80;
  } else {
    g_async[vk] &= BYTE(~0x80);
  }
  // When Alt itself is released g_async already shows it up, so the release is counted as Alt by
  // hand and still goes out as a system key.
  bool alt = Down(g_async, VK_MENU) || (vk == VK_MENU && !down);
  bool ctrl = Down(g_async, VK_CONTROL);
  RawInput raw;
  raw.kind = RawInput::Key;
  raw.down = down;
  // Ctrl together with Alt makes ordinary keys, not system keys; F10 and Alt are system keys in
  // any case.
  raw.sys = (alt && !ctrl) || vk == VK_F10 || vk == VK_MENU;
  MSG m{};
  m.wParam = vk;
  m.lParam = MakeKeyData(1, 0, IsExtendedKey(vk), alt && !ctrl, down ? wasDown : true, !down);
  m.time = QueueTicks();
  m.pt = g_cursor;
  QueueInput(m, raw, down ? (ch & 0xFF) : 0, g_async.data());
}

bool ResolveInput(MSG& m, const RawInput& raw) {
  if (raw.kind == RawInput::Mouse) return ResolveMouse(m, raw.button, raw.down);
  bool sys = raw.sys;
  HWND target = GetFocus();
  if (!target) {
    // Without a focus the active window hears the keys as system keys.
    target = GetActiveWindow();
    sys = true;
  }
  if (!target) return false;
  m.hwnd = target;
  m.message = raw.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  return true;
}

void InputText(const char* text) {
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    BYTE c = BYTE(*p);
    BYTE vk = 0;
    bool shift = false;
    // The Enter key types a carriage return, so a line feed in the text is sent as that key.
    if (c == '\n') c = '\r';
    if (!KeyForChar(c, &vk, &shift)) {
      // Not on the layout: a key that types it, as a host input method would.
      InputKey(0xDF, TRUE, c);
      InputKey(0xDF, FALSE, 0);
      continue;
    }
    bool shiftWasDown = Down(g_async, VK_SHIFT);
    // Shift is pressed or released only when the character needs it otherwise than it stands, and
    // put back afterwards. For "aB" with Shift up, only 'B' is wrapped in a Shift press and
    // release.
    if (shift != shiftWasDown) InputKey(VK_SHIFT, shift);
    // The layout types it: Caps Lock and the shift state have their say.
    InputKey(vk, TRUE, 0);
    InputKey(vk, FALSE, 0);
    if (shift != shiftWasDown) InputKey(VK_SHIFT, shiftWasDown);
  }
}

void InputMouseMove(int x, int y) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow,
  // when the screen has no size.
  g_cursor = {std::clamp(x, 0, std::max(ScreenWidth() - 1, 0)), std::clamp(y, 0, std::max(ScreenHeight() - 1, 0))};
  PostMouse(-1, false);
}

void InputMouseButton(int button, BOOL down) {
  static constexpr BYTE kVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  if (button < 0 || button > 2) return;
  // The state changes before PostMouse reads it, so a press carries its own MK_ flag and a release
  // no longer does.
  BYTE vk = kVk[button];
  if (down)
    g_async[vk] |= 0x80;
  else
    g_async[vk] &= BYTE(~0x80);
  PostMouse(button, down);
}

void InputMouseWheel(int notches) {
  HWND target = GetActiveWindow();
  if (!target || notches == 0) return;
  WORD code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
  // A wild device cannot flood the queue.
  int steps = std::min(std::abs(notches), 16);
  for (int i = 0; i < steps; ++i) PostMessage(target, WM_VSCROLL, code, 0);
  PostMessage(target, WM_VSCROLL, SB_ENDSCROLL, 0);
}

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = g_cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  InputMouseMove(x, y);
  return TRUE;
}

int GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE s = g_sync[std::size_t(vk)];
  // Down is reported as 0xFF80, negative as 16 bits, so callers may test the sign or 0x8000; bit 0
  // carries the toggle. A key down and toggled gives -127.
  return std::int16_t((s & 0x80 ? 0xFF80 : 0) | (s & 1));
}

int GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return std::int16_t(g_async[std::size_t(vk)] & 0x80 ? 0x8000 : 0);
}

void GetKeyboardState(BYTE* state256) {
  if (state256) std::copy(g_sync.begin(), g_sync.end(), state256);
}

void SetKeyboardState(const BYTE* state256) {
  if (state256) std::copy(state256, state256 + 256, g_sync.begin());
}

UINT GetDoubleClickTime() { return g_doubleClickTime; }
void SetDoubleClickTime(UINT ms) { g_doubleClickTime = ms ? ms : 500; }

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const MSG& k = g_lastKey.msg;
  // All five fields must agree, the time and key data too, or an older press of the same key would
  // get this character.
  bool same = k.hwnd == msg->hwnd && k.message == msg->message && k.wParam == msg->wParam &&
              k.lParam == msg->lParam && k.time == msg->time;
  int ch = same ? g_lastKey.ch : 0;
  if (!ch) ch = LayoutChar(BYTE(msg->wParam), g_sync);
  if (ch <= 0) return FALSE;
  // The character goes to the front of the queue so that it is read before messages already
  // waiting there, such as the key's release.
  QueueFront({msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, WPARAM(ch), msg->lParam, msg->time, msg->pt});
  return TRUE;
}
