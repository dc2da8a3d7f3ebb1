// A reader of WIN.INI sections for GDI and the printer drivers, until the
// kernel's profile calls take its place.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace gdi {

// The key=value lines of one section of C:\WINDOWS\WIN.INI, in file order
// (section names without regard to case). Read again when the file changes.
std::vector<std::pair<std::string, std::string>> WinIniSection(const char* section);
// s without the blanks and line ends around it, as keys and values are read.
std::string WinIniTrim(const std::string& s);

}  // namespace gdi
