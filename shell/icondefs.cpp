// Reading the icon definitions from their text resource, line by line.
#include "shell/icondefs.h"

#include "platform/resource.h"

namespace {

// A decimal number after blanks and tabs, held to 16 bits; the place
// after it.
std::size_t ReadNumber(std::span<const BYTE> line, std::size_t at, WORD* out) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  unsigned long value = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    value = value * 10 + (line[at] - '0');
    // Capping inside the loop keeps the product small: 65535 * 10 + 9 = 655359 still fits. Surplus
    // digits are still consumed, so "70000" gives 65535 and the next field starts after it.
    if (value > 0xFFFF) value = 0xFFFF;
    ++at;
  }
  *out = WORD(value);
  return at;
}

}  // namespace

// The first line holds the count and each later line a command and a glyph number. The result has
// at most count entries, fewer when the text ends early.
std::vector<IconDefinition> ParseIconDefinitions(std::span<const BYTE> text) {
  std::size_t end = 0;
  while (end < text.size() && text[end] != 0x1A && text[end] != 0) ++end;
  text = text.first(end);
  std::vector<IconDefinition> definitions;
  WORD count = 0;
  bool first = true;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = at;
    while (next < text.size() && text[next] != '\n') ++next;
    std::span<const BYTE> line = text.subspan(at, next - at);
    at = next < text.size() ? next + 1 : next;
    if (first) {
      ReadNumber(line, 0, &count);
      first = false;
      continue;
    }
    if (definitions.size() >= count) break;
    // The label string's number is the Icons dialog's.
    IconDefinition d{0, 0};
    std::size_t p = ReadNumber(line, 0, &d.command);
    // For "12 345" the first call leaves p at 2, and this one skips the blank and reads 345. A
    // missing number reads as 0, so a blank line still adds an entry.
    ReadNumber(line, p, &d.glyph);
    definitions.push_back(d);
  }
  return definitions;
}

std::vector<IconDefinition> ReadIconDefinitions(HINSTANCE instance) {
  HRSRC found = FindResource(instance, "VLMSBAR", "PIT");
  if (!found) return {};
  DWORD size = SizeofResource(instance, found);
  HGLOBAL data = LoadResource(instance, found);
  const auto* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
  std::vector<IconDefinition> definitions;
  // The parser stores only numbers, so nothing returned points into the resource released below.
  if (bytes) definitions = ParseIconDefinitions({bytes, size});
  if (data) FreeResource(data);
  return definitions;
}
