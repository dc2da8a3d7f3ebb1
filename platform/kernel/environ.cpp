// The DOS environment, made once from the host's with AUTOEXEC.BAT's SET
// lines applied over it; the private per-user runtime directory; the fatal
// exit.
#include "platform/environ.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/charset.h"
#include "platform/dospath.h"

// Keeps one process-wide table of variables, built on the first query: host entries converted to
// the OEM set, then SET lines from C:\AUTOEXEC.BAT laid over them, then the result flattened into
// one block of NUL-terminated strings. Queries hand out pointers into that block, so a rebuild
// ends their life. Apart from that, the code prepares a private directory and opens locked files
// in it, and ends the process after giving an installed handler its turn.
extern char** environ;

namespace {

// AUTOEXEC.BAT is read up to this size; DOS lines are short.
constexpr std::size_t kAutoexecMax = 64 * 1024;

struct Environment {
  bool built = false;
  std::vector<std::pair<std::string, std::string>> vars;
  std::string block;
  // Runs parallel to vars, index for index. With A=1 and B=2 the block is A=1, NUL, B=2, NUL, NUL,
  // and the offsets are 2 and 6.
  std::vector<std::size_t> valueAt;  // offset of each value in block
};
Environment g_env;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool SameName(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return i == a.size() && b[i] == '\0';
}

int Find(const char* name) {
  for (std::size_t i = 0; i < g_env.vars.size(); ++i)
    if (SameName(g_env.vars[i].first, name)) return int(i);
  return -1;
}

// An empty value deletes the variable, so "SET X=" removes X. An existing variable keeps its
// position and the spelling of its name.
void Set(const std::string& name, const std::string& value) {
  int i = Find(name.c_str());
  if (value.empty()) {
    if (i >= 0) g_env.vars.erase(g_env.vars.begin() + i);
  } else if (i >= 0) {
    g_env.vars[i].second = value;
  } else {
    g_env.vars.emplace_back(name, value);
  }
}

// "%NAME%" becomes the value so far; "%%" a single '%'; an unknown name
// nothing, as the DOS command interpreter did.
std::string Expand(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    std::size_t close = value.find('%', i + 1);
    // A percent sign with no partner is copied as it stands, along with the rest of the value.
    if (close == std::string::npos) {
      out += value.substr(i);
      break;
    }
    std::string name = value.substr(i + 1, close - i - 1);
    if (name.empty()) {
      out += '%';
    } else if (int k = Find(name.c_str()); k >= 0) {
      out += g_env.vars[k].second;
    }
    // Lands on the closing sign, which the loop's increment then steps over. "A%%B" finds an empty
    // name between positions 1 and 2, adds one '%', and goes on at B.
    i = close;
  }
  return out;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// One line of the batch file: only "SET NAME=value" (also "@SET") counts.
void ApplyLine(std::string line) {
  line = Trim(line);
  if (!line.empty() && line[0] == '@') line = Trim(line.substr(1));
  // The length test comes first because line[3] is read. The blank required there keeps "SETUP"
  // from passing as SET.
  if (line.size() < 4 || AsciiUpper(line[0]) != 'S' || AsciiUpper(line[1]) != 'E' || AsciiUpper(line[2]) != 'T' ||
      (line[3] != ' ' && line[3] != '\t'))
    return;
  std::string rest = Trim(line.substr(4));
  std::size_t eq = rest.find('=');
  if (eq == std::string::npos || eq == 0) return;
  std::string name = Trim(rest.substr(0, eq));
  if (name.empty()) return;
  for (char& c : name) c = AsciiUpper(c);
  // The value is expanded before Set touches the table, so "SET PATH=%PATH%;C:\BIN" extends the
  // old PATH. A value that expands to nothing deletes the variable.
  Set(name, Expand(Trim(rest.substr(eq + 1))));
}

void ReadAutoexec() {
  std::string host;
  if (DosToHost("C:\\AUTOEXEC.BAT", host) != DOS_OK) return;
  std::ifstream in(host, std::ios::binary);
  if (!in) return;
  std::string text(kAutoexecMax, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  // A file shorter than the limit fills only part of the buffer; the rest is cut off here.
  text.resize(std::size_t(in.gcount()));
  // Ctrl-Z marks the end of a DOS text file, so what follows it is ignored.
  if (std::size_t z = text.find('\x1A'); z != std::string::npos) text.resize(z);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ApplyLine(line);
    start = end + 1;
  }
}

void Build() {
  // Starting from nothing lets a reload drop earlier SET results. Pointers returned before this
  // must not be used afterwards.
  g_env = {};
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    std::size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string oem;
    // A host value with no spelling in the OEM set is left out, not changed.
    if (!Utf8ToSingleByte(entry, CharSet::Oem, oem)) continue;
    g_env.vars.emplace_back(oem.substr(0, eq), oem.substr(eq + 1));
  }
  ReadAutoexec();
  for (const auto& [name, value] : g_env.vars) {
    g_env.block += name;
    g_env.block += '=';
    g_env.valueAt.push_back(g_env.block.size());
    g_env.block += value;
    g_env.block += '\0';
  }
  g_env.block += '\0';
  g_env.built = true;
}

FatalExitHandler g_fatalHandler = nullptr;

}  // namespace

LPCSTR GetDOSEnvironment() {
  if (!g_env.built) Build();
  return g_env.block.c_str();
}

LPCSTR DosGetEnv(LPCSTR name) {
  if (!name) return nullptr;
  if (!g_env.built) Build();
  int i = Find(name);
  return i >= 0 ? g_env.block.c_str() + g_env.valueAt[std::size_t(i)] : nullptr;
}

void DosEnvironmentReload() { Build(); }

bool VelmoraRuntimeDir(std::string& dir) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string path = (xdg && xdg[0] == '/') ? std::string(xdg) + "/velmora" : "/tmp/velmora-" + std::to_string(::getuid());
  // An existing entry is accepted for now; the checks below decide whether it will do.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st{};
  // lstat does not follow a symbolic link, so a link fails the directory test even if it points to
  // a directory.
  if (::lstat(path.c_str(), &st) != 0) return false;
  // Any permission for group or others refuses the directory: 0750 & 077 leaves 050.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return false;
  dir = path;
  return true;
}

// Waits until another holder releases the lock. The caller owns the descriptor, and the lock lasts
// while it stays open.
int OpenLockedRuntimeFile(const std::string& dir, const char* name) {
  int fd = ::open((dir + "/" + name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st{};
  if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

FatalExitHandler SetFatalExitHandler(FatalExitHandler handler) {
  FatalExitHandler old = g_fatalHandler;
  g_fatalHandler = handler;
  return old;
}

void FatalAppExit(UINT, LPCSTR message) {
  const char* text = message ? message : "";
  // The handler gets the text still in the ANSI set. If it returns, the message is printed and the
  // process ends all the same.
  if (g_fatalHandler) g_fatalHandler(1, text);
  std::string utf8 = SingleByteToUtf8(text, CharSet::Ansi);
  std::fprintf(stderr, "%s\n", utf8.c_str());
  std::fflush(nullptr);
  std::exit(1);
}

// The code appears only in the message; the exit status is 1.
void FatalExit(int code) {
  std::string text = "FatalExit code " + std::to_string(code);
  FatalAppExit(0, text.c_str());
}
