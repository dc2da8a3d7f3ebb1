// The program's screen font files: the size class of the screen, the file
// names of its letter, and adding or removing them where the program's
// libraries are.
#include "shell/screenfonts.h"

#include <cstring>
#include <initializer_list>

#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "services/messages.h"

int ScreenFontSizeClass(HWND window) {
  HDC dc = GetDC(window);
  if (!dc) return 22;
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  if (tm.tmHeight <= 9) return 15;
  if (tm.tmHeight > 12) return 30;
  return 22;
}

char ScreenFontLetter(int sizeClass) {
  switch (sizeClass) {
    case 15: return 'A';
    case 22: return 'B';
    case 30: return 'E';
    default: return 'I';
  }
}

int LoadScreenFonts(int add, int sizeClass) {
  char letter = ScreenFontLetter(sizeClass);
  int symbolAdded = 0;
  for (WORD string : {kStrSymbolFontFile, kStrScreenFontFile, kStrPreviewFontFile}) {
    // There is no screen font file of the smallest class.
    if (string == kStrScreenFontFile && letter == 'A') continue;
    char name[16];
    LoadResString(string, name, sizeof name);
    if (char* mark = std::strchr(name, '?')) *mark = letter;
    // The bare name is looked for where the program's libraries are, never
    // in the current directory; a missing file is not told.
    if (add) {
      int added = AddFontResource(name) > 0;
      if (string == kStrSymbolFontFile) symbolAdded = added;
    } else {
      RemoveFontResource(name);
    }
  }
  return symbolAdded;
}
