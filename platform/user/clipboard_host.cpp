// CF_TEXT shared with the host's clipboard while the SDL screen is up:
// cp1252 with CR LF inside the system, UTF-8 with LF outside.

#include <string>

#include "platform/charset.h"
#include "platform/display.h"
#include "user/clipboard_host.h"
#include "user/wm.h"

namespace {

// The host text this process put there or took last: seeing it again is
// no news.
std::string g_lastHostText;

bool HostScreen() { return CurrentScreen() == ScreenKind::Sdl; }

std::string ToHost(const std::string& ansi) {
  std::string lf;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') continue;
    lf += ansi[i];
  }
  return SingleByteToUtf8(lf, CharSet::Ansi);
}

// A character that code page 1252 lacks becomes '?': the rest still pastes.
std::string FromHost(const std::string& utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t len = 1;
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    std::string one;
    if (c == '\n') {
      out += "\r\n";
    } else if (c != '\r') {
      out += Utf8ToSingleByte(utf8.substr(i, len), CharSet::Ansi, one) ? one : std::string("?");
    }
    i += len;
  }
  return out;
}

}  // namespace

void HostClipboardPut(const std::string& ansi) {
  if (!HostScreen()) return;
  g_lastHostText = ToHost(ansi);
  ScreenPutHostText(g_lastHostText.c_str());
}

bool HostClipboardTake(std::string& ansi) {
  std::string utf8;
  if (!HostScreen() || !ScreenTakeHostText(utf8)) return false;
  if (utf8.empty() || utf8 == g_lastHostText) return false;
  g_lastHostText = utf8;
  ansi = FromHost(utf8);
  return true;
}
