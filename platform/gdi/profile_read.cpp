// WIN.INI sections, read straight from the file and kept while it stays
// the same.
#include "gdi/profile_read.h"

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <strings.h>

#include "platform/dospath.h"

namespace gdi {
namespace {

// Parses a WIN.INI section into key and value pairs and keeps the result in a static map by
// lower-case section name. Each call stats the file and rereads it when path, size or modification
// time differ from the cached ones.
struct Cached {
  std::string path;
  timespec mtime{};
  off_t size = -1;
  std::vector<std::pair<std::string, std::string>> lines;
};

}  // namespace

std::string WinIniTrim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::vector<std::pair<std::string, std::string>> WinIniSection(const char* section) {
  static std::map<std::string, Cached> cache;
  std::string host;
  if (DosToHost("C:\\WINDOWS\\WIN.INI", host) != DOS_OK) return {};
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return {};
  std::string lower = section;
  for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  // A new entry has size -1, which no file has, so its first lookup goes on to read.
  Cached& c = cache[lower];
  if (c.path == host && c.size == st.st_size && c.mtime.tv_sec == st.st_mtim.tv_sec &&
      c.mtime.tv_nsec == st.st_mtim.tv_nsec) {
    return c.lines;
  }
  c.path = host;
  c.size = st.st_size;
  c.mtime = st.st_mtim;
  c.lines.clear();
  std::ifstream in(host);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    std::string t = WinIniTrim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t end = t.find(']');
      // A header without its closing bracket ends the current section and opens none.
      inside = end != std::string::npos && strcasecmp(t.substr(1, end - 1).c_str(), section) == 0;
      continue;
    }
    size_t eq = t.find('=');
    // Split at the first equals sign: "a=b=c" gives key a, value b=c.
    if (inside && eq != std::string::npos) c.lines.emplace_back(WinIniTrim(t.substr(0, eq)), WinIniTrim(t.substr(eq + 1)));
  }
  return c.lines;
}

}  // namespace gdi
