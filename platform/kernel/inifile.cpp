// Parsing INI text into lines and writing it back, and the edits on
// sections and keys that touch only the lines they change.
#include "inifile.h"

#include <optional>
#include <utility>

#include "platform/strings.h"

namespace ini {

namespace {

// Turns INI text into a list of lines, each holding its raw text and line ending beside the parsed
// kind, name and value, and joins them back without loss. Lookups and edits work on that list:
// they find a section's header, then scan up to the next header. Edits replace, insert or erase
// single lines, so comments and spacing elsewhere survive. Names match without regard to case, and
// the editing functions return whether anything changed.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A line that fits no form, such as "[abc" without a bracket or "=x" without a key, keeps the
// default kind but also its text, so it is written back unchanged.
Line ParseLine(std::string text, std::string eol) {
  Line line;
  line.text = std::move(text);
  line.eol = std::move(eol);
  // The view points into line.text, so it must be taken after the move and the text left alone
  // while it is in use.
  std::string_view s = TrimBlanks(line.text);
  if (s.empty()) {
    line.kind = LineKind::Blank;
  } else if (s.front() == ';') {
    line.kind = LineKind::Comment;
  } else if (s.front() == '[') {
    std::size_t close = s.find(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::Section;
      // In "[ Ports ]" the bracket is at 8, so 7 characters are taken and trimmed to "Ports". Text
      // after the bracket is ignored.
      line.name = TrimBlanks(s.substr(1, close - 1));
    }
  } else if (std::size_t eq = s.find('='); eq != std::string_view::npos) {
    std::string_view key = TrimBlanks(s.substr(0, eq));
    if (!key.empty()) {
      std::string_view value = TrimBlanks(s.substr(eq + 1));
      // Strips one matching pair of quotes. The size test keeps a value that is a lone quote from
      // counting as its own pair.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      line.kind = LineKind::Key;
      line.name = key;
      line.value = value;
    }
  }
  return line;
}

struct Block {
  std::size_t header;  // index of the section line
  std::size_t end;     // one past its last line
};

// Blank lines and comments before the next header belong to the section above them.
std::size_t BlockEnd(const File& file, std::size_t header) {
  std::size_t i = header + 1;
  while (i < file.lines.size() && file.lines[i].kind != LineKind::Section) ++i;
  return i;
}

// When a section name is repeated, only its first block is found; later ones are invisible to
// lookups and key edits.
std::optional<Block> FirstBlock(const File& file, std::string_view section) {
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const Line& l = file.lines[i];
    if (l.kind == LineKind::Section && SameName(l.name, section)) return Block{i, BlockEnd(file, i)};
  }
  return std::nullopt;
}

// New lines take the ending the file already uses.
std::string FileEol(const File& file) {
  for (const Line& l : file.lines) {
    if (!l.eol.empty()) return l.eol;
  }
  return "\n";
}

void InsertLine(File& file, std::size_t at, std::string text) {
  std::string eol = FileEol(file);
  // A last line without an ending must get one first, or "a=1" and a new "b=2" would run together
  // as "a=1b=2".
  if (at > 0 && file.lines[at - 1].eol.empty()) file.lines[at - 1].eol = eol;
  file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(at),
                    ParseLine(std::move(text), eol));
}

// Of names differing only in case, the first spelling met is kept, and file order is preserved.
void AddUnique(std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names) {
    if (SameName(n, name)) return;
  }
  names.push_back(name);
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AnsiUpperChar(a[i]) != AnsiUpperChar(b[i])) return false;
  }
  return true;
}

File Parse(std::string_view bytes) {
  File file;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t nl = bytes.find('\n', i);
    std::string text, eol;
    if (nl == std::string_view::npos) {
      text = bytes.substr(i);
      i = bytes.size();
    } else {
      std::size_t end = nl;
      // A carriage return counts as part of the ending only right before the newline. "a=1\r\n"
      // has its newline at 4, so end becomes 3: the text is "a=1" and the ending both characters.
      if (end > i && bytes[end - 1] == '\r') --end;
      text = bytes.substr(i, end - i);
      eol = bytes.substr(end, nl + 1 - end);
      i = nl + 1;
    }
    file.lines.push_back(ParseLine(std::move(text), std::move(eol)));
  }
  return file;
}

std::string Serialise(const File& file) {
  std::string out;
  for (const Line& l : file.lines) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

// The first matching key wins. The pointer leads into file.lines, so it must not be kept across an
// insert or erase.
const Line* FindKey(const File& file, std::string_view section, std::string_view key) {
  auto block = FirstBlock(file, section);
  if (!block) return nullptr;
  for (std::size_t i = block->header + 1; i < block->end; ++i) {
    const Line& l = file.lines[i];
    if (l.kind == LineKind::Key && SameName(l.name, key)) return &l;
  }
  return nullptr;
}

bool SectionNames(const File& file, std::vector<std::string>& names) {
  names.clear();
  for (const Line& l : file.lines) {
    if (l.kind == LineKind::Section) AddUnique(names, l.name);
  }
  return true;
}

// False means there is no such section; a section without keys gives true and an empty list.
bool KeyNames(const File& file, std::string_view section, std::vector<std::string>& names) {
  names.clear();
  auto block = FirstBlock(file, section);
  if (!block) return false;
  for (std::size_t i = block->header + 1; i < block->end; ++i) {
    const Line& l = file.lines[i];
    if (l.kind == LineKind::Key) AddUnique(names, l.name);
  }
  return true;
}

bool SetKey(File& file, std::string_view section, std::string_view key, std::string_view value) {
  auto block = FirstBlock(file, section);
  if (!block) {
    // A blank line sets the new section apart, unless the file is empty or already ends with one.
    if (!file.lines.empty() && file.lines.back().kind != LineKind::Blank) {
      InsertLine(file, file.lines.size(), "");
    }
    InsertLine(file, file.lines.size(), "[" + std::string(section) + "]");
    InsertLine(file, file.lines.size(), std::string(key) + "=" + std::string(value));
    return true;
  }
  // Moves past each key seen, so a new key lands after the last one and before trailing blanks or
  // comments. With [A], x=1, a blank and [B], it ends at 2.
  std::size_t after = block->header + 1;
  for (std::size_t i = block->header + 1; i < block->end; ++i) {
    Line& l = file.lines[i];
    if (l.kind != LineKind::Key) continue;
    if (SameName(l.name, key)) {
      // The key keeps the spelling the file gives it.
      std::string text = l.name + "=" + std::string(value);
      // The whole line is compared, not just the value: setting x to 1 where the file has "x = 1"
      // rewrites it as "x=1" and returns true.
      if (text == l.text) return false;
      l = ParseLine(std::move(text), std::move(l.eol));
      return true;
    }
    after = i + 1;
  }
  InsertLine(file, after, std::string(key) + "=" + std::string(value));
  return true;
}

bool DeleteKey(File& file, std::string_view section, std::string_view key) {
  auto block = FirstBlock(file, section);
  if (!block) return false;
  bool changed = false;
  std::size_t end = block->end;
  for (std::size_t i = block->header + 1; i < end;) {
    const Line& l = file.lines[i];
    if (l.kind == LineKind::Key && SameName(l.name, key)) {
      file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(i));
      // Erasing shifts the following lines down, so the end moves with them and i stays put. The
      // scan goes on, removing duplicates of the key in this block too.
      --end;
      changed = true;
    } else {
      ++i;
    }
  }
  return changed;
}

// Removes each block of that name, not just the first, along with the comments inside. After an
// erase i stays, as the next block has moved into its place.
bool DeleteSection(File& file, std::string_view section) {
  bool changed = false;
  for (std::size_t i = 0; i < file.lines.size();) {
    const Line& l = file.lines[i];
    if (l.kind == LineKind::Section && SameName(l.name, section)) {
      std::size_t end = BlockEnd(file, i);
      file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(i),
                       file.lines.begin() + static_cast<std::ptrdiff_t>(end));
      changed = true;
    } else {
      ++i;
    }
  }
  return changed;
}

}  // namespace ini
