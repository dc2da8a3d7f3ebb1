// STATIC: texts, icons, rectangles and frames. The colours, the font and the
// background mode come from the parent's WM_CTLCOLOR answer, and the text
// is drawn with them.

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "user/dialog_records.h"
#include "user/menu_records.h"

namespace {

constexpr int kFontWord = 0;

int Width(HDC dc, const std::string& s) { return LOWORD(GetTextExtent(dc, s.c_str(), int(s.size()))); }

// The width of a line as it is drawn: without the '&' that marks a
// mnemonic (a label measured with it wrapped where its drawn text fits).
int ShownWidth(HDC dc, const std::string& line, bool prefixes) {
  if (!prefixes || line.find('\t') != std::string::npos) return Width(dc, line);
  return Width(dc, SplitMenuText(line).label);
}

// Lines of a text broken at blanks to fit a width (a word longer than the
// width stands alone on its line).
std::vector<std::string> Wrap(HDC dc, const std::string& text, int width, bool wrap, bool prefixes) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  while (i <= text.size()) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      lines.push_back(line);
      line.clear();
      if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
      ++i;
      continue;
    }
    std::size_t end = text.find_first_of(" \r\n", i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    std::string candidate = line.empty() ? word : line + " " + word;
    if (wrap && !line.empty() && ShownWidth(dc, candidate, prefixes) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    i = end;
    if (i < text.size() && text[i] == ' ') ++i;
  }
  if (!lines.empty() && lines.back().empty() && text.empty()) lines.clear();
  return lines;
}

void Paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
  DWORD type = style & SS_TYPEMASK;
  auto fill = [&](int color) {
    HBRUSH b = CreateSolidBrush(GetSysColor(color));
    FillRect(dc, &r, b);
    DeleteObject(b);
  };
  auto frame = [&](int color) {
    HBRUSH b = CreateSolidBrush(GetSysColor(color));
    FrameRect(dc, &r, b);
    DeleteObject(b);
  };
  switch (type) {
    case SS_BLACKRECT: fill(COLOR_WINDOWFRAME); break;
    case SS_GRAYRECT: fill(COLOR_BACKGROUND); break;
    case SS_WHITERECT: fill(COLOR_WINDOW); break;
    case SS_BLACKFRAME: frame(COLOR_WINDOWFRAME); break;
    case SS_GRAYFRAME: frame(COLOR_BACKGROUND); break;
    case SS_WHITEFRAME: frame(COLOR_WINDOW); break;
    case SS_ICON: {
      // The text names the icon among the resources of the dialog's
      // program ("#n" for a number); its background is the parent's brush.
      FillRect(dc, &r, ControlColors(h, dc, CTLCOLOR_STATIC));
      char name[64] = {};
      GetWindowText(h, name, sizeof name);
      HINSTANCE inst = GetWindowWord(h, GWW_HINSTANCE);
      if (!inst && GetParent(h)) inst = GetWindowWord(GetParent(h), GWW_HINSTANCE);
      char* end = nullptr;
      unsigned long id = name[0] == '#' ? std::strtoul(name + 1, &end, 10) : 0;
      bool numbered = end && end != name + 1 && *end == '\0' && id <= 0xFFFF;
      if (HICON icon = LoadIcon(inst, numbered ? MakeIntResource(WORD(id)) : name)) DrawIcon(dc, 0, 0, icon);
      break;
    }
    default: {
      HFONT font = GetWindowWord(h, kFontWord);
      HGDIOBJ oldFont = font ? SelectObject(dc, font) : 0;
      // The parent may select its own font, colours and mode here.
      HBRUSH back = ControlColors(h, dc, CTLCOLOR_STATIC);
      FillRect(dc, &r, back);
      char text[1024] = {};
      GetWindowText(h, text, sizeof text);
      TEXTMETRIC tm{};
      GetTextMetrics(dc, &tm);
      COLORREF color = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
      bool wrap = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
      int y = 0;
      for (const std::string& line : Wrap(dc, text, r.right, wrap, !(style & SS_NOPREFIX))) {
        MenuText t;
        if (style & SS_NOPREFIX) {
          t.label = line;
        } else {
          t = SplitMenuText(line);
          if (line.find('\t') != std::string::npos) t.label = line;  // a tab is no column here
        }
        int w = Width(dc, t.label);
        int x = type == SS_CENTER ? (r.right - w) / 2 : type == SS_RIGHT ? r.right - w : 0;
        if (GetBkMode(dc) == OPAQUE) {
          RECT under{x, y, x + w, y + tm.tmHeight};
          HBRUSH b = CreateSolidBrush(GetBkColor(dc));
          FillRect(dc, &under, b);
          DeleteObject(b);
        }
        int mode = SetBkMode(dc, TRANSPARENT);
        DrawMenuLabel(dc, x, y, t, color);
        SetBkMode(dc, mode);
        y += tm.tmHeight;
      }
      if (oldFont) SelectObject(dc, oldFont);
      break;
    }
  }
  EndPaint(h, &ps);
}

LRESULT StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // Clicks go through a label to the window under it.
      return HTTRANSPARENT;
    case WM_SETFONT:
      SetWindowWord(h, kFontWord, wParam);
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowWord(h, kFontWord);
    case WM_PAINT:
      Paint(h);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      InvalidateRect(h, nullptr, TRUE);
      UpdateWindow(h);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterStaticClass() {
  WNDCLASS wc{};
  if (GetClassInfo(0, "static", &wc)) return;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = StaticProc;
  wc.cbWndExtra = 2;
  wc.lpszClassName = "static";
  RegisterClass(&wc);
}
