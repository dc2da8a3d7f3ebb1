// The printers WIN.INI lists, read through GDI's small WIN.INI reader
// until the kernel's GetProfileString takes its place.
#include <string>
#include <strings.h>
#include <vector>

#include "gdi/profile_read.h"
#include "platform/print.h"

namespace {

// Empty fields are kept, so a field's index is its place in the line: "A,,C" gives three parts,
// and an empty string gives one empty part.
std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    out.push_back(gdi::WinIniTrim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

bool PrintDefaultPrinter(PrinterEntry& out) {
  for (auto& [key, value] : gdi::WinIniSection("windows")) {
    // The first key that matches, in whatever case, decides: if its value is malformed the search
    // ends there and out stays untouched.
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
  for (auto& [key, value] : gdi::WinIniSection("devices")) {
    std::vector<std::string> parts = SplitCommas(value);
    // The key stands where the device line has its first field, so two fields are enough here; any
    // further ones are dropped.
    if (parts.size() < 2 || parts[0].empty()) continue;
    out.push_back(PrinterEntry{key, parts[0], parts[1]});
  }
  return out;
}
