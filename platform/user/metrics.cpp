// System metrics and colours of the classic look.
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "user/wm.h"

namespace {

// Answers size and colour queries with fixed pixel values and a changeable colour table; the
// screen size comes from the display and the mouse answer from the environment. SetSysColors
// writes the table that GetSysColor reads, then tells the top-level windows. Colours are packed
// with red in the low byte, so (0, 0, 128) becomes 0x800000.
constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r | (g << 8) | (b << 16)); }

std::array<COLORREF, COLOR_COUNT> g_colors = {
    Rgb(192, 192, 192),  // scroll bar
    Rgb(192, 192, 192),  // desktop
    Rgb(0, 0, 128),      // active caption
    Rgb(255, 255, 255),  // inactive caption
    Rgb(255, 255, 255),  // menu
    Rgb(255, 255, 255),  // window
    Rgb(0, 0, 0),        // window frame
    Rgb(0, 0, 0),        // menu text
    Rgb(0, 0, 0),        // window text
    Rgb(255, 255, 255),  // caption text
    Rgb(192, 192, 192),  // active border
    Rgb(192, 192, 192),  // inactive border
    Rgb(255, 255, 255),  // application workspace
    Rgb(0, 0, 128),      // highlight
    Rgb(255, 255, 255),  // highlight text
    Rgb(192, 192, 192),  // button face
    Rgb(128, 128, 128),  // button shadow
    Rgb(128, 128, 128),  // grey text
    Rgb(0, 0, 0),        // button text
    Rgb(0, 0, 0),        // inactive caption text
    Rgb(255, 255, 255),  // button highlight
};

int g_beeps = 0;

// Only the exact text "0" reports no mouse; an unset variable or other text counts as present.
bool MousePresent() {
  const char* v = std::getenv("VELMORA_MOUSE");
  return !(v && std::strcmp(v, "0") == 0);
}

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return ScreenWidth();
    case SM_CYSCREEN: return ScreenHeight();
    // The 20 is the SM_CYCAPTION height, so the two must change together: a 480-pixel screen gives
    // 460.
    case SM_CYFULLSCREEN: return ScreenHeight() - 20;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVTHUMB: case SM_CXHTHUMB:
    case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_MOUSEPRESENT: return MousePresent() ? 1 : 0;
    case SM_CXMIN: case SM_CXMINTRACK: return 100;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}

COLORREF GetSysColor(int index) {
  // An index out of range gives 0, which a caller can't tell from black.
  if (index < 0 || index >= COLOR_COUNT) return 0;
  return g_colors[std::size_t(index)];
}

void SetSysColors(int count, const int* indices, const COLORREF* colors) {
  if (count <= 0 || !indices || !colors) return;
  // A bad index is skipped and the rest still apply; the mask clears the top byte.
  for (int i = 0; i < count; ++i)
    if (indices[i] >= 0 && indices[i] < COLOR_COUNT) g_colors[std::size_t(indices[i])] = colors[i] & 0xFFFFFF;
  for (HWND h = GetTopWindow(0); h;) {
    // Fetched before the message goes out, because a handler may destroy or reorder h.
    HWND next = GetWindow(h, GW_HWNDNEXT);
    SendMessage(h, WM_SYSCOLORCHANGE, 0, 0);
    h = next;
  }
}

void MessageBeep(UINT) {
  ++g_beeps;
  ScreenBeep();
}

int MessageBeepCount() { return g_beeps; }
