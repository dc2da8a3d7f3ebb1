// The spin button "clicker": a 3-D arrow button beside a dialog's numeric
// fields that repeats while held and tells its dialog of presses, steps and
// releases.
#include "shell/clicker.h"

#include <array>

#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "platform/window.h"
#include "shell/dialogs.h"

namespace {

// Draws an arrow button and runs its press-and-hold cycle. Each window keeps its direction, size
// and state in its own window words, while Tracking names the one window that is held. A left
// press fills Tracking, takes the mouse capture and starts a timer; ticks, moves and the release
// count only for the window named there. Events go to the parent as WM_COMMAND with the control id
// and a code, and its handler may end the hold or destroy the window, so the state is settled
// before each such call. CLICKERINIT has to register the class before a clicker can be created.
constexpr UINT kClickerTimer = 1;
constexpr UINT kFirstRepeatMs = 300;
constexpr UINT kFastRepeatMs = 30;
constexpr int kSlowSteps = 3;

struct ClickerClassState {
  // Zero means the class is not registered; otherwise the instance that UnregisterClass needs
  // later.
  HINSTANCE RegisteredFor = 0;
};
ClickerClassState ClickerClass;

// One clicker at a time holds the mouse.
struct ClickerTrackingState {
  // Stays set while the pointer is dragged off the button, and while it is set any new press is
  // refused.
  HWND Window = 0;
  int Countdown = 0;
  // Remembered so that a pointer coming back onto the button resumes at the rate already reached.
  UINT Interval = kFirstRepeatMs;
};
ClickerTrackingState Tracking;

// The cast to short restores the sign: a stored 0xFFFF reads as -1.
short Word(HWND hwnd, int offset) { return short(GetWindowWord(hwnd, offset)); }
void SetWord(HWND hwnd, int offset, int value) { SetWindowWord(hwnd, offset, WORD(value)); }

// SendMessage returns only after the parent has handled the code, so hwnd may be gone afterwards;
// callers that go on using it test IsWindow first.
void Notify(HWND hwnd, WORD code) {
  SendMessage(GetParent(hwnd), WM_COMMAND, WPARAM(GetDlgCtrlID(hwnd)), LPARAM(MAKELONG(hwnd, code)));
}

// Skips the background erase, since PaintClicker covers the face itself, and paints at once
// instead of waiting for the queue.
void Repaint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void SetState(HWND hwnd, int state) {
  if (Word(hwnd, kClickerState) == state) return;
  SetWord(hwnd, kClickerState, state);
  Repaint(hwnd);
}

// Ends the hold of this clicker: timer, capture and the program's tracking.
void EndTracking(HWND hwnd) {
  KillTimer(hwnd, kClickerTimer);
  // A capture that has passed to another window is left with its new owner.
  if (GetCapture() == hwnd) ReleaseCapture();
  Tracking = ClickerTrackingState{};
  // Only a pressed button goes back up, so a disabled state survives.
  if (IsWindow(hwnd) && Word(hwnd, kClickerState) == kClickerPressed) SetState(hwnd, kClickerUp);
}

bool Inside(HWND hwnd, LPARAM lParam) {
  // Under capture the pointer can be left of or above the button, where coordinates are negative;
  // without the casts to short, -1 would read as 65535.
  int x = short(LOWORD(LPARAM_LONG(lParam))), y = short(HIWORD(LPARAM_LONG(lParam)));
  return x >= 0 && y >= 0 && x < Word(hwnd, kClickerWidth) && y < Word(hwnd, kClickerHeight);
}

// When several direction bits are set, the first match wins, in the order up, down, right, left.
int DirectionOfStyle(DWORD style) {
  if (style & kClickerUpStyle) return kArrowUp;
  if (style & kClickerDownStyle) return kArrowDown;
  if (style & kClickerRightStyle) return kArrowRight;
  if (style & kClickerLeftStyle) return kArrowLeft;
  return kArrowNone;
}

// FillRect leaves out the right and bottom edges, so callers add 1 to include their last pixel.
void FillBand(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, brush);
}

}  // namespace

int CLICKERINIT(HINSTANCE instance) {
  if (ClickerClass.RegisteredFor) return 1;
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = CLICKERWNDFN;
  wc.cbWndExtra = 8;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = kClickerClass;
  ClickerClass.RegisteredFor = RegisterClass(&wc) ? instance : 0;
  return ClickerClass.RegisteredFor ? 1 : 0;
}

void ForgetClickerClass() {
  // The hold must end while its window and timer can still be reached through Tracking.
  if (Tracking.Window) EndTracking(Tracking.Window);
  if (ClickerClass.RegisteredFor) UnregisterClass(kClickerClass, ClickerClass.RegisteredFor);
  ClickerClass = ClickerClassState{};
}

HWND TrackedClicker() { return Tracking.Window; }

void PaintClicker(HWND hwnd, HDC windowDc) {
  int width = Word(hwnd, kClickerWidth), height = Word(hwnd, kClickerHeight);
  int state = Word(hwnd, kClickerState), direction = Word(hwnd, kClickerDirection);
  int saved = SaveDC(windowDc);
  HDC dc = CreateCompatibleDC(windowDc);
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(windowDc, width + 1, height + 1) : 0;
  HGDIOBJ oldBitmap = 0;
  if (dc && bitmap) {
    oldBitmap = SelectObject(dc, bitmap);
  } else {
    // Without an image to draw into, straight onto the window.
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    dc = windowDc;
    // A zero bitmap also tells the end of the function that there is nothing to copy and that dc
    // is the caller's, not to be deleted.
    bitmap = 0;
  }
  COLORREF faceColour = GetSysColor(COLOR_BTNFACE);
  HBRUSH face = CreateSolidBrush(faceColour);
  HPEN facePen = CreatePen(PS_SOLID, 1, faceColour);
  HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HPEN framePen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  COLORREF arrowColour = GetSysColor(state == kClickerDisabled ? COLOR_BTNSHADOW : COLOR_BTNTEXT);
  HBRUSH arrowBrush = CreateSolidBrush(arrowColour);
  HPEN arrowPen = CreatePen(PS_SOLID, 1, arrowColour);

  HGDIOBJ oldPen = SelectObject(dc, facePen);
  HGDIOBJ oldBrush = SelectObject(dc, face);
  int left = 0, top = 0, right = width, bottom = height;
  Rectangle(dc, left, top, right, bottom);
  // Rectangle excludes its right and bottom edges, so a width of 20 has its last pixel at 19.
  --right;
  --bottom;
  SelectObject(dc, framePen);
  // One side stays without a frame line: the left for up and right arrows, the right for down and
  // left ones. LineTo omits its end point, hence the one pixel overshoot on the last line.
  if (direction == kArrowUp || direction == kArrowRight) {
    MoveTo(dc, left, top);
    LineTo(dc, right, top);
    LineTo(dc, right, bottom);
    LineTo(dc, left - 1, bottom);
    --right;
  } else if (direction == kArrowDown || direction == kArrowLeft) {
    MoveTo(dc, right, top);
    LineTo(dc, left, top);
    LineTo(dc, left, bottom);
    LineTo(dc, right + 1, bottom);
    ++left;
  }
  ++top;
  --bottom;
  int cx = (right - left) / 2 + left, cy = (bottom - top) / 2 + top;
  if (state == kClickerPressed) {
    ++cx;
    ++cy;
    FillBand(dc, left, top, left + 1, bottom + 1, shadow);
    FillBand(dc, left, top, right + 1, top + 1, shadow);
  } else {
    FillBand(dc, right - 1, top, right + 1, bottom + 1, shadow);
    FillBand(dc, left, bottom - 1, right + 1, bottom + 1, shadow);
    FillBand(dc, left, top, right - 1, top + 1, white);
    FillBand(dc, left, top, left + 1, bottom - 1, white);
  }
  if (direction != kArrowNone) {
    static constexpr std::array<POINT, 8> kUpArrow = {
        {{-3, 0}, {0, -3}, {3, 0}, {1, 0}, {1, 3}, {-1, 3}, {-1, 0}, {-3, 0}}};
    std::array<POINT, 8> points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
      int x = kUpArrow[i].x, y = kUpArrow[i].y;
      switch (direction) {
        case kArrowDown: x = -x, y = -y; break;
        // Turns the up arrow by mapping (x, y) to (-y, -x): the tip (0, -3) becomes (3, 0). The
        // left arrow's plain swap gives (-3, 0).
        case kArrowRight: {
          int t = x;
          x = -y;
          y = -t;
          break;
        }
        case kArrowLeft: std::swap(x, y); break;
        default: break;
      }
      points[i] = {cx + x, cy + y};
    }
    SelectObject(dc, arrowPen);
    SelectObject(dc, arrowBrush);
    Polygon(dc, points.data(), int(points.size()));
  }
  // GDI objects must be out of the device context before they are deleted below.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  if (bitmap) {
    BitBlt(windowDc, 0, 0, width + 1, height + 1, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  for (HGDIOBJ o : {HGDIOBJ(face), HGDIOBJ(facePen), HGDIOBJ(shadow), HGDIOBJ(white), HGDIOBJ(framePen),
                    HGDIOBJ(arrowBrush), HGDIOBJ(arrowPen)})
    DeleteObject(o);
  RestoreDC(windowDc, saved);
}

LRESULT CLICKERWNDFN(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      SetWord(hwnd, kClickerDirection, DirectionOfStyle(DWORD(cs->style)));
      SetWord(hwnd, kClickerWidth, cs->cx);
      SetWord(hwnd, kClickerHeight, cs->cy);
      SetWord(hwnd, kClickerState, (cs->style & WS_DISABLED) ? kClickerDisabled : kClickerUp);
      return 1;
    }
    case WM_SIZE:
      SetWord(hwnd, kClickerWidth, LOWORD(LPARAM_LONG(lParam)));
      SetWord(hwnd, kClickerHeight, HIWORD(LPARAM_LONG(lParam)));
      return 1;
    case WM_ENABLE:
      // Disabling a held button ends the hold without sending the parent a release code.
      if (!wParam && Tracking.Window == hwnd) EndTracking(hwnd);
      SetWord(hwnd, kClickerState, wParam ? kClickerUp : kClickerDisabled);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) PaintClicker(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 1;
    }
    // Asks for no keys, so the dialog keeps handling arrows and Tab itself.
    case WM_GETDLGCODE:
      return 0;
    case WM_LBUTTONDOWN: {
      int result = kFieldValid;
      // Runs before the focus moves: an invalid field keeps the focus, and no hold begins.
      ValidateField(GetFocus(), &result, WORD(GetDlgCtrlID(hwnd)));
      if (result == kFieldInvalid) {
        MessageBeep(0);
        return 1;
      }
      if (Word(hwnd, kClickerState) == kClickerDisabled || Tracking.Window) return 1;
      SetFocus(hwnd);
      SetState(hwnd, kClickerPressed);
      SetCapture(hwnd);
      // Filled before the parent is told, so that its handler can end the hold and the test after
      // the call notices.
      Tracking.Window = hwnd;
      Tracking.Countdown = kSlowSteps;
      Tracking.Interval = kFirstRepeatMs;
      Notify(hwnd, kClickerPressedCode);
      // The dialog may have ended the hold (or the dialog) on the press.
      if (Tracking.Window == hwnd && IsWindow(hwnd)) SetTimer(hwnd, kClickerTimer, kFirstRepeatMs, nullptr);
      return 1;
    }
    case WM_TIMER:
      // A tick already queued can arrive after the hold has ended.
      if (Tracking.Window != hwnd) {
        KillTimer(hwnd, kClickerTimer);
        return 1;
      }
      // The capture went elsewhere (a box, the host): the hold is over.
      if (GetCapture() != hwnd) {
        EndTracking(hwnd);
        Notify(hwnd, kClickerReleasedCode);
        return 1;
      }
      // Ticks one to three count down from 3 to 0 and the fourth switches the rate, so steps come
      // at about 300, 600, 900 and 1200 ms, then every 30 ms.
      if (Tracking.Countdown > 0) {
        --Tracking.Countdown;
      } else if (Tracking.Interval != kFastRepeatMs) {
        Tracking.Interval = kFastRepeatMs;
        SetTimer(hwnd, kClickerTimer, kFastRepeatMs, nullptr);
      }
      Notify(hwnd, kClickerStepCode);
      return 1;
    case WM_MOUSEMOVE:
      if (Tracking.Window != hwnd) return 1;
      if (Inside(hwnd, lParam)) {
        if (Word(hwnd, kClickerState) != kClickerPressed) {
          SetState(hwnd, kClickerPressed);
          SetTimer(hwnd, kClickerTimer, Tracking.Interval, nullptr);
          Notify(hwnd, kClickerPressedCode);
        }
      } else {
        // Only the timer stops; capture and Tracking remain, so moving back inside resumes the
        // repeat.
        KillTimer(hwnd, kClickerTimer);
        SetState(hwnd, kClickerUp);
        Notify(hwnd, kClickerReleasedCode);
      }
      return 1;
    case WM_LBUTTONUP:
      if (Tracking.Window != hwnd) return 1;
      EndTracking(hwnd);
      SetState(hwnd, kClickerUp);
      Notify(hwnd, kClickerReleasedCode);
      // Gives a click shorter than the first interval its single step. A hold of 700 ms gets two
      // from the timer and a third here.
      if (IsWindow(hwnd) && Inside(hwnd, lParam)) Notify(hwnd, kClickerStepCode);
      return 1;
    case WM_CANCELMODE:
      if (Tracking.Window == hwnd) {
        EndTracking(hwnd);
        Notify(hwnd, kClickerReleasedCode);
      }
      return 1;
    case WM_DESTROY:
      // Keeps Tracking from naming a dead window, which would block presses on every other
      // clicker.
      if (Tracking.Window == hwnd) EndTracking(hwnd);
      return 1;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
