// The INI text of a profile file as a list of lines: what the profile
// understands (sections, keys, comments, blank lines) and what it does not,
// each kept with its own bytes and line ending so that an edit rewrites
// only the lines it changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

enum class LineKind : std::uint8_t { Blank, Comment, Section, Key, Other };

struct Line {
  std::string text;  // the line's bytes without its ending
  std::string eol;   // "\n", "\r\n", or "" for a last line without one
  LineKind kind = LineKind::Other;
  std::string name;   // section name or key, blanks trimmed
  std::string value;  // key's value, blanks trimmed and a pair of quotes removed
};

struct File {
  std::vector<Line> lines;
};

File Parse(std::string_view bytes);
std::string Serialise(const File& file);

// Space and tab removed at both ends: the blanks of INI text.
std::string_view TrimBlanks(std::string_view s);

// Names compared without regard to case under the ANSI (code page 1252)
// rules.
bool SameName(std::string_view a, std::string_view b);

// Lookups see the first section of a name and, inside it, the first line
// of a key: later duplicates are kept in the file but never read.
const Line* FindKey(const File& file, std::string_view section, std::string_view key);
bool SectionNames(const File& file, std::vector<std::string>& names);
bool KeyNames(const File& file, std::string_view section, std::vector<std::string>& names);

// Edits. SetKey changes the key's first line, or adds the key after the
// section's last key, or adds the section at the end. DeleteKey removes
// every line of the key in the section's first block; DeleteSection every
// block of that name. They return whether anything changed.
bool SetKey(File& file, std::string_view section, std::string_view key, std::string_view value);
bool DeleteKey(File& file, std::string_view section, std::string_view key);
bool DeleteSection(File& file, std::string_view section);

}  // namespace ini
