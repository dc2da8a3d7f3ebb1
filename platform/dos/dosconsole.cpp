// The text-mode console: ANSI sequences for the cell screen on a
// terminal, plain text through a pipe, and lines read and written in the
// OEM set, converted from and to the host's UTF-8.
#include "platform/dosconsole.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/charset.h"

namespace {

struct Console {
  bool ready = false;
  bool terminal = false;
};

Console g_console;

Console& TheConsole() {
  if (!g_console.ready) DosConsoleInit();
  return g_console;
}

void WriteHost(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// CGA colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4).
constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string AttributeSequence(int attribute) {
  std::string seq = "\x1b[0";
  if (attribute & 0x08) seq += ";1";
  if (attribute & 0x80) seq += ";5";
  seq += ";3" + std::to_string(kCgaToAnsi[attribute & 0x07]);
  seq += ";4" + std::to_string(kCgaToAnsi[(attribute >> 4) & 0x07]);
  return seq + "m";
}

// One typed line from the host (UTF-8) in the OEM set; a character that
// has no OEM code becomes '?', so that the answer keeps its length.
std::string HostLineToOem(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t len = 1;
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b >= 0xF0)
      len = 4;
    else if (b >= 0xE0)
      len = 3;
    else if (b >= 0xC0)
      len = 2;
    if (i + len > utf8.size()) len = utf8.size() - i;
    std::string one;
    if (Utf8ToSingleByte(utf8.substr(i, len), CharSet::Oem, one))
      out += one;
    else
      out += '?';
    i += len;
  }
  return out;
}

// The host terminal gets its own colours back when the program ends.
void RestoreTerminal() {
  if (g_console.terminal) WriteHost("\x1b[0m");
}

}  // namespace

void DosConsoleInit() {
  g_console = Console{};
  g_console.ready = true;
  const char* mode = std::getenv("VELMORA_CONSOLE");
  bool forcedPlain = mode && std::strcmp(mode, "plain") == 0;
  g_console.terminal = !forcedPlain && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  static bool restoreAtExit = false;
  if (g_console.terminal && !restoreAtExit) {
    restoreAtExit = true;
    std::atexit(RestoreTerminal);
  }
}

bool DosConsoleIsTerminal() { return TheConsole().terminal; }

void DosConsoleClear(int attribute) {
  if (!TheConsole().terminal) return;
  WriteHost(AttributeSequence(attribute) + "\x1b[2J\x1b[H");
}

void DosConsoleSetCursor(int row, int column) {
  if (!TheConsole().terminal) return;
  WriteHost("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
}

void DosConsoleSetAttribute(int attribute) {
  if (!TheConsole().terminal) return;
  WriteHost(AttributeSequence(attribute));
}

void DosConsoleWrite(std::string_view oemText) {
  TheConsole();
  WriteHost(SingleByteToUtf8(oemText, CharSet::Oem));
}

void DosConsoleFlushInput() {
  std::fflush(stdout);
  if (TheConsole().terminal) tcflush(STDIN_FILENO, TCIFLUSH);
}

bool DosConsoleReadLine(std::string& oemLine, std::size_t maxLength) {
  TheConsole();
  std::fflush(stdout);
  // Byte by byte, so that nothing beyond the line is taken from a pipe that
  // a child process might inherit.
  std::string host;
  bool any = false;
  for (;;) {
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    if (c == '\n') break;
    if (host.size() < 4 * maxLength) host += c;
  }
  if (!any) return false;
  if (!host.empty() && host.back() == '\r') host.pop_back();
  // A terminal echoes what is typed; a transcript of plain mode shows the
  // answers the same way.
  if (!TheConsole().terminal) WriteHost(host + "\n");
  oemLine = HostLineToOem(host);
  if (oemLine.size() > maxLength) oemLine.resize(maxLength);
  return true;
}

bool DosConsoleWaitEnter() {
  DosConsoleFlushInput();
  std::string line;
  return DosConsoleReadLine(line);
}
