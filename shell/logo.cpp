// The start-up logo in the frame window: a block in the middle of the
// client area with the letters of the logo face, its red swoosh with two
// shadows, and the notice lines below.
#include "shell/logo.h"

#include <algorithm>
#include <cstring>

#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "services/messages.h"

namespace {

int TextWidth(HDC dc, const char* text) { return LOWORD(GetTextExtent(dc, text, int(std::strlen(text)))); }

void Centred(HDC dc, const RECT& block, int y, const char* text, COLORREF colour, int dx = 0) {
  SetTextColor(dc, colour);
  int w = TextWidth(dc, text);
  TextOut(dc, block.left + (block.right - block.left - w) / 2 + dx, y, text, int(std::strlen(text)));
}

}  // namespace

void DrawStartupLogo(HWND frame, int screenFontSizeClass) {
  HDC dc = GetDC(frame);
  if (!dc) return;
  bool faceAdded = AddFontResource(kLogoFaceFile) > 0;
  LOGFONT logo{};
  logo.lfCharSet = 38;
  logo.lfPitchAndFamily = 2;
  LoadResString(kStrLogoFace, logo.lfFaceName, sizeof logo.lfFaceName);
  HFONT logoFont = CreateFontIndirect(&logo);
  LOGFONT notice{};
  notice.lfHeight = short(-(10 * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72);
  notice.lfWeight = 400;
  notice.lfQuality = DRAFT_QUALITY;
  notice.lfPitchAndFamily = 18;
  std::strcpy(notice.lfFaceName, "Tms Rmn");
  HFONT noticeFont = CreateFontIndirect(&notice);

  char lines[4][80] = {};
  for (int i = 0; i < 4; ++i) LoadResString(WORD(kStrLogoNotice + i), lines[i], sizeof lines[i]);
  HGDIOBJ oldFont = SelectObject(dc, noticeFont);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int lineHeight = tm.tmHeight, widest = 0;
  for (const char* line : lines) widest = std::max(widest, TextWidth(dc, line));
  SelectObject(dc, logoFont);
  GetTextMetrics(dc, &tm);
  int glyph = tm.tmHeight;

  // Two rows of the logo face, a third and a quarter of a glyph between
  // them, then a blank line, two lines, a blank line, two lines and half
  // a line.
  int width = widest + 16;
  int height = glyph / 3 + glyph + glyph / 4 + glyph + 6 * lineHeight + lineHeight / 2;
  RECT client;
  GetClientRect(frame, &client);
  RECT block{(client.right - width) / 2, (client.bottom - height) / 2, 0, 0};
  block.right = block.left + width;
  block.bottom = block.top + height;

  bool colour = GetDeviceCaps(dc, PLANES) > 1 || GetDeviceCaps(dc, BITSPIXEL) > 1;
  COLORREF back = !colour ? RGB(255, 255, 255) : screenFontSizeClass < 23 ? RGB(128, 128, 128) : RGB(192, 192, 192);
  HBRUSH brush = CreateSolidBrush(back);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Rectangle(dc, block.left, block.top, block.right, block.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);

  int mode = SetBkMode(dc, TRANSPARENT);
  int y = block.top + glyph / 3;
  Centred(dc, block, y, "#$%", RGB(0, 0, 0));
  y += glyph + glyph / 4;
  if (colour) {
    // Two shadows in dark red, down and to the right, under the red.
    Centred(dc, block, y + 2, "!\"", RGB(128, 0, 0), 2);
    Centred(dc, block, y + 1, "!\"", RGB(128, 0, 0), 1);
    Centred(dc, block, y, "!\"", RGB(255, 0, 0));
  } else {
    Centred(dc, block, y, "!\"", RGB(0, 0, 0));
  }
  y += glyph + lineHeight;
  SelectObject(dc, noticeFont);
  for (int i = 0; i < 4; ++i) {
    if (i == 2) y += lineHeight;
    Centred(dc, block, y, lines[i], RGB(0, 0, 0));
    y += lineHeight;
  }
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
  DeleteObject(logoFont);
  DeleteObject(noticeFont);
  ReleaseDC(frame, dc);
  if (faceAdded) RemoveFontResource(kLogoFaceFile);
}
