// MessageBox: a dialog laid out for its text, icon and buttons.

#include "platform/msgbox.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "user/dialog_records.h"

namespace {

// Builds a dialog template in memory from the text, icon and button set, then runs it with BoxProc
// as its procedure. MessageBox measures the text in pixels, converts to dialog units and passes a
// BoxState through the dialog's init parameter. BoxProc keeps a copy in g_boxes under the window
// handle from WM_INITDIALOG to WM_NCDESTROY, and paint and command handling look it up there. The
// pressed button's id comes back as the result.
struct ButtonSpec {
  int id;
  const char* text;
};

// The order matters twice: it is the left-to-right order on screen and what the default-button
// bits index. The list is never empty, since an unknown type gets OK, so MessageBox can read
// buttons[0].
std::vector<ButtonSpec> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

struct BoxState {
  UINT type;
  int defaultId;
  bool hasCancel;
  POINT iconAt;  // in the box's client pixels
};

constexpr int kIconSize = 32;
constexpr short kIconMargin = 8;  // dialog units from the box's top-left corner

void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// The four icons, drawn in the classic colours.
void DrawIcon(HDC dc, int x, int y, UINT icon) {
  HPEN pen = CreatePen(PS_SOLID, 1, 0x000000);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // COLORREF holds red in its low byte: 0x0000FF is red, 0x00FFFF yellow, and 0xFF0000 further
  // down is blue.
  COLORREF face = icon == MB_ICONHAND ? 0x0000FF : icon == MB_ICONEXCLAMATION ? 0x00FFFF : 0xFFFFFF;
  HBRUSH brush = CreateSolidBrush(face);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  if (icon == MB_ICONHAND) {
    POINT oct[8] = {{x + 10, y},      {x + 22, y},      {x + 31, y + 10}, {x + 31, y + 22},
                    {x + 22, y + 31}, {x + 10, y + 31}, {x, y + 22},      {x, y + 10}};
    Polygon(dc, oct, 8);
    Fill(dc, {x + 6, y + 13, x + 26, y + 19}, 0xFFFFFF);
  } else if (icon == MB_ICONEXCLAMATION) {
    POINT tri[3] = {{x + 16, y}, {x + 31, y + 30}, {x, y + 30}};
    Polygon(dc, tri, 3);
    Fill(dc, {x + 14, y + 9, x + 18, y + 21}, 0x000000);
    Fill(dc, {x + 14, y + 24, x + 18, y + 27}, 0x000000);
  } else {
    Ellipse(dc, x, y, x + kIconSize, y + kIconSize);
    COLORREF mark = icon == MB_ICONQUESTION ? 0x000000 : 0xFF0000;
    if (icon == MB_ICONQUESTION) {
      Fill(dc, {x + 11, y + 7, x + 21, y + 10}, mark);
      Fill(dc, {x + 19, y + 9, x + 22, y + 15}, mark);
      Fill(dc, {x + 15, y + 14, x + 20, y + 17}, mark);
      Fill(dc, {x + 14, y + 16, x + 18, y + 21}, mark);
      Fill(dc, {x + 14, y + 23, x + 18, y + 26}, mark);
    } else {
      Fill(dc, {x + 14, y + 6, x + 18, y + 10}, mark);
      Fill(dc, {x + 14, y + 13, x + 18, y + 26}, mark);
    }
  }
  // The old objects go back first, as a GDI object must not be deleted while selected in a DC.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

std::map<HWND, BoxState> g_boxes;

BOOL BoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Copied because the caller's state is a local of MessageBox; iconAt is filled in only here,
      // once the window can map dialog units.
      BoxState state = *reinterpret_cast<const BoxState*>(lParam);
      // With base units of 8 by 16, the margin of 8 units maps to 16 pixels both ways.
      RECT at{kIconMargin, kIconMargin, kIconMargin, kIconMargin};
      MapDialogRect(h, &at);
      state.iconAt = {at.left, at.top};
      g_boxes[h] = state;
      SendMessage(h, DM_SETDEFID, WPARAM(state.defaultId), 0);
      HWND def = GetDlgItem(h, state.defaultId);
      if (!(state.type & MB_NOFOCUS)) DialogSetFocus(h, def);
      // FALSE keeps the dialog manager from setting the focus itself, so the choice just made
      // stands.
      return FALSE;
    }
    case WM_PAINT: {
      auto it = g_boxes.find(h);
      // Without a stored state or icon this is 0, but BeginPaint and EndPaint still run, or the
      // window would stay invalid and be asked to paint again.
      UINT icon = it != g_boxes.end() ? (it->second.type & MB_ICONMASK) : 0;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (icon) DrawIcon(dc, it->second.iconAt.x, it->second.iconAt.y, icon);
      EndPaint(h, &ps);
      return TRUE;
    }
    case WM_COMMAND: {
      auto it = g_boxes.find(h);
      if (it == g_boxes.end()) return FALSE;
      int id = int(wParam);
      if (id == IDCANCEL && !it->second.hasCancel) {
        // Escape in a box with OK alone is OK; otherwise it means nothing.
        if ((it->second.type & MB_TYPEMASK) != MB_OK) return TRUE;
        id = IDOK;
      }
      // Only the id of a button that is really in the box closes it; other commands are swallowed.
      if (id >= IDOK && id <= IDNO && GetDlgItem(h, id)) EndDialog(h, id);
      return TRUE;
    }
    case WM_NCDESTROY:
      g_boxes.erase(h);
      return FALSE;
    default:
      return FALSE;
  }
}

// Records just the windows it disabled itself, so one that was already disabled is not enabled
// afterwards. TRUE keeps the enumeration going.
BOOL DisableOthers(HWND hwnd, LPARAM lParam) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(lParam);
  if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    EnableWindow(hwnd, FALSE);
    list->push_back(hwnd);
  }
  return TRUE;
}

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  RegisterControlClasses();
  if (owner && !IsWindow(owner)) owner = 0;
  std::vector<ButtonSpec> buttons = ButtonsOf(type);
  BoxState state{type, buttons[0].id, false, {}};
  // The bits hold a zero-based index: 0x100 gives 1, the second button. An index past the end
  // leaves the first button as default.
  std::size_t def = (type & MB_DEFMASK) >> 8;
  if (def < buttons.size()) state.defaultId = buttons[def].id;
  for (const ButtonSpec& b : buttons) state.hasCancel |= b.id == IDCANCEL;

  // Laid out in dialog units of the system font.
  LONG units = GetDialogBaseUnits();
  int bx = LOWORD(DWORD(units)), by = HIWORD(DWORD(units));
  std::string body = text ? text : "";
  HDC dc = CreateCompatibleDC(0);
  int widest = 0, lines = 0;
  std::size_t start = 0;
  int maxWidth = ScreenWidth() * 2 / 3;
  // The <= lets empty text count as one line, and "a\n" as two.
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int w = LOWORD(GetTextExtent(dc, line.c_str(), int(line.size())));
    // Rounds up to the lines a wrapped line needs: with maxWidth 426, a width of 900 gives 1325 /
    // 426 = 3. An empty line still counts as one.
    lines += std::max(1, (w + maxWidth - 1) / std::max(1, maxWidth));
    widest = std::max(widest, std::min(w, maxWidth));
    start = end + 1;
  }
  DeleteDC(dc);
  // Pixels to dialog units, rounded up so nothing is cut off: 32 pixels at a base width of 8 give
  // (128 + 7) / 8 = 16 units.
  auto du = [](int px, int base, int per) { return short((px * per + base - 1) / base); };
  bool icon = type & MB_ICONMASK;
  short iconW = icon ? du(kIconSize, bx, 4) : 0, iconH = icon ? du(kIconSize, by, 8) : 0;
  short textX = short(kIconMargin + (icon ? iconW + 8 : 0));
  short textW = short(du(widest, bx, 4) + 4), textH = short(std::max(1, lines) * 8);
  short bodyH = std::max<short>(textH, iconH);
  short buttonW = 40, buttonH = 14, gap = 8;
  // Three buttons take 3 * 40 + 2 * 8 = 136 units, and the box is then at least 152 wide.
  short rowW = short(int(buttons.size()) * buttonW + (int(buttons.size()) - 1) * gap);
  short width = std::max<short>(short(textX + textW + 8), short(rowW + 16));
  width = std::max<short>(width, 100);

  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
  t.exStyle = (type & MB_SYSTEMMODAL) ? WS_EX_TOPMOST : 0;
  t.caption = caption ? caption : "Error";
  t.cx = width;
  t.cy = short(8 + bodyH + 10 + buttonH + 8);
  // In the middle of the screen.
  t.x = du((ScreenWidth() - width * bx / 4) / 2, bx, 4);
  // Worked in pixels, then converted back: with a screen height of 480, cy 56 and by 16, the box
  // is 112 pixels high and y is 184 pixels, or 92 units.
  t.y = du((ScreenHeight() - t.cy * by / 8) / 2, by, 8);
  // The icon is the box's own painting: a control over it would cover it.
  t.controls.push_back({"static", body, WORD(0xFFFF), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, textX,
                        short(8 + (bodyH - textH) / 2), textW, textH});
  short x = short((width - rowW) / 2);
  for (const ButtonSpec& b : buttons) {
    t.controls.push_back({"button", b.text, WORD(b.id),
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == state.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                          0, x, short(8 + bodyH + 10), buttonW, buttonH});
    x = short(x + buttonW + gap);
  }
  t.controls.front().style |= WS_GROUP;

  std::vector<HWND> disabled;
  // Done before the box exists, so it can't disable itself.
  if (type & MB_SYSTEMMODAL) EnumWindows(DisableOthers, reinterpret_cast<LPARAM>(&disabled));
  if (icon) MessageBeep(type & MB_ICONMASK);
  int result = RunDialog(0, &t, owner, BoxProc, reinterpret_cast<LPARAM>(&state), MSGF_MESSAGEBOX);
  // A window may have been destroyed while the box was up, hence the check.
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  // A negative result from the dialog becomes 0, which is no button's id.
  return result < 0 ? 0 : result;
}
