// The printers WIN.INI lists. Read through one small function, to be
// replaced by the kernel's GetProfileString once the profile exists.
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/dospath.h"
#include "platform/print.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The key=value lines of one section of WIN.INI, in file order.
std::vector<std::pair<std::string, std::string>> ProfileSection(const char* section) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string host;
  if (DosToHost("C:\\WINDOWS\\WIN.INI", host) != DOS_OK) return out;
  std::ifstream in(host);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t end = t.find(']');
      inside = end != std::string::npos && strcasecmp(t.substr(1, end - 1).c_str(), section) == 0;
      continue;
    }
    size_t eq = t.find('=');
    if (inside && eq != std::string::npos) out.emplace_back(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
  }
  return out;
}

std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    out.push_back(Trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

bool PrintDefaultPrinter(PrinterEntry& out) {
  for (auto& [key, value] : ProfileSection("windows")) {
    if (strcasecmp(key.c_str(), "device") != 0) continue;
    std::vector<std::string> parts = SplitCommas(value);
    if (parts.size() < 3 || parts[0].empty() || parts[1].empty()) return false;
    out = PrinterEntry{parts[0], parts[1], parts[2]};
    return true;
  }
  return false;
}

std::vector<PrinterEntry> PrintListPrinters() {
  std::vector<PrinterEntry> out;
  for (auto& [key, value] : ProfileSection("devices")) {
    std::vector<std::string> parts = SplitCommas(value);
    if (parts.size() < 2 || parts[0].empty()) continue;
    out.push_back(PrinterEntry{key, parts[0], parts[1]});
  }
  return out;
}
