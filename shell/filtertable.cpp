// The filter table, built from the profile each time a command needs it.
#include "shell/filtertable.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/profile.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "view/commandids.h"

// Rebuilds a list of import and export filters from profile lines and answers lookups on it.
// BuildFilterTable empties the shared table, reads the numbered filter lines through
// ParseFilterEntry, then adds the picture types from their own section. Both sources go through
// Add, which keeps the first entry of a name, so a numbered line wins over a picture type. Lookups
// by name or command see what the last build left, and StoreFilterDirectory writes an entry back
// in the form the parser reads.
FilterTableState FilterTable;

namespace {

constexpr int kValueMax = 255;

// The fallback stands in when the resource is absent or empty, so the profile names built from it
// are never blank for want of a resource.
std::string ResString(WORD id, const char* fallback) {
  char text[96];
  return LoadResString(id, text, sizeof text) > 0 ? std::string(text) : std::string(fallback);
}

// A library is only ever looked for by its bare file name: the loader then
// searches the program directory and the system's, never a path a profile
// line names.
bool IsBareName(const std::string& name) { return !name.empty() && name.find_first_of(":\\/") == std::string::npos; }

std::string Trim(std::string s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  return s.substr(i);
}

// Cuts the text to size - 1 characters and always terminates it: with size 4, "text" is stored as
// "tex". The size must be at least 1. Callers check beforehand the fields where a cut would change
// the meaning.
void Put(char* field, std::size_t size, const std::string& text) {
  std::size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

// The stored names are compared, after Put has cut them, so two long names that differ only past
// the cut count as one.
bool NameTaken(const char* name) {
  for (const FilterEntry& e : FilterTable.entries)
    if (CompareNoCase(e.name, name) == 0) return true;
  return false;
}

void Add(const FilterEntry& entry) {
  if (!NameTaken(entry.name)) FilterTable.entries.push_back(entry);
}

// Whether the comma-separated list names library exactly.
bool Listed(const std::string& list, const std::string& library) {
  std::size_t at = 0;
  // With "A,B" and library "B", the item at 0 ends at comma 1 and fails; at becomes 2, the end of
  // the list serves as the comma, and "B" matches. Setting at one past the end then stops the loop
  // when nothing matched.
  while (at <= list.size()) {
    std::size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    if (list.compare(at, comma - at, library) == 0) return true;
    at = comma + 1;
  }
  return false;
}

void AddPictureTypeFilters() {
  char value[kValueMax + 1];
  GetProfileString(kProgramSection, ResString(kStrNonImportable, "VISDNonImportable").c_str(), "", value,
                   sizeof value);
  // Copied out because the loop below reads each picture line into the same buffer.
  std::string excluded = value;
  std::string section = ResString(kStrPictureSection, "VLMVISD");
  std::vector<std::string> keys;
  ProfileKeyNames(section.c_str(), nullptr, keys);
  for (const std::string& key : keys) {
    if (GetProfileString(section.c_str(), key.c_str(), "", value, sizeof value) == 0) continue;
    std::string v = value;
    // The key is the filter's name and the value starts with library and extension.
    // "X.DLL,TIF,more" has commas at 5 and 9, giving "X.DLL" and the three characters from 6,
    // "TIF"; the rest is ignored.
    std::size_t c1 = v.find(',');
    if (c1 == std::string::npos) continue;
    std::size_t c2 = v.find(',', c1 + 1);
    std::string library = Trim(v.substr(0, c1));
    std::string extension = Trim(v.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
    if (library.size() > 12 || extension.empty() || extension.size() > 4 || !IsBareName(library)) continue;
    if (Listed(excluded, library)) continue;
    FilterEntry e;
    Put(e.name, sizeof e.name, key);
    e.type = kFilterPictureType;
    Put(e.extension, sizeof e.extension, extension);
    Put(e.library, sizeof e.library, library);
    e.number = WORD(FilterTable.entries.size() + 1);
    Add(e);
  }
}

std::string FilterKey(WORD number) {
  char key[24];
  std::snprintf(key, sizeof key, ResString(kStrFilterKey, "vlmfilter%02d").c_str(), unsigned(number));
  return key;
}

}  // namespace

int CompareNoCase(const char* a, const char* b) { return lstrcmpi(a, b); }

// Splits "name,type,extension,library[,directory]", where three commas are required and all after
// the fourth is the directory. In "Text,T,TXT,A.DLL,C:\DOC" the commas stand at 4, 6, 10 and 16,
// so the library is the five characters from 11. Only the first character of the type is kept. On
// false the entry is left untouched.
bool ParseFilterEntry(const char* value, WORD number, FilterEntry* entry) {
  std::string v = value;
  std::size_t c1 = v.find(',');
  if (c1 == std::string::npos) return false;
  std::size_t c2 = v.find(',', c1 + 1);
  if (c2 == std::string::npos) return false;
  std::size_t c3 = v.find(',', c2 + 1);
  if (c3 == std::string::npos) return false;
  std::size_t c4 = v.find(',', c3 + 1);
  std::string name = Trim(v.substr(0, c1));
  std::string type = Trim(v.substr(c1 + 1, c2 - c1 - 1));
  std::string extension = Trim(v.substr(c2 + 1, c3 - c2 - 1));
  std::string library = Trim(v.substr(c3 + 1, c4 == std::string::npos ? std::string::npos : c4 - c3 - 1));
  std::string directory = c4 == std::string::npos ? "" : Trim(v.substr(c4 + 1));
  if (name.empty() || type.empty() || type[0] == '?') return false;
  // A cut extension would list other files, a cut library load another
  // module, a cut directory name another place: such a line is skipped.
  if (extension.empty() || extension.size() > 4 || library.size() > 12 || !IsBareName(library)) return false;
  // An overlong directory is dropped but the filter stays: 78 characters pass, 79 leave it empty.
  if (directory.size() > 78) directory.clear();
  *entry = FilterEntry{};
  Put(entry->name, sizeof entry->name, name);
  entry->type = type[0];
  Put(entry->extension, sizeof entry->extension, extension);
  Put(entry->library, sizeof entry->library, library);
  Put(entry->directory, sizeof entry->directory, directory);
  entry->number = number;
  return true;
}

int BuildFilterTable() {
  FreeFilterTable();
  char value[kValueMax + 1];
  // The counter is wider than a WORD: a WORD would wrap from 0xFFFF to 0 and the condition could
  // never end the loop.
  for (unsigned n = 1; n <= 0xFFFF; ++n) {
    std::string key = FilterKey(WORD(n));
    // The first missing number ends the list, so lines after a gap are not read. A line that fails
    // to parse only skips its own number.
    if (!ProfileKeyExists(kProgramSection, key.c_str())) break;
    GetProfileString(kProgramSection, key.c_str(), "", value, sizeof value);
    FilterEntry e;
    if (ParseFilterEntry(value, WORD(n), &e)) Add(e);
  }
  AddPictureTypeFilters();
  return int(FilterTable.entries.size());
}

void FreeFilterTable() { FilterTable.entries.clear(); }

int FindFilterEntry(const char* name) {
  for (std::size_t i = 0; i < FilterTable.entries.size(); ++i)
    if (CompareNoCase(FilterTable.entries[i].name, name) == 0) return int(i);
  return -1;
}

bool IsGraphicsFilter(const FilterEntry& entry) {
  return entry.type == 'B' || entry.type == 'E' || entry.type == kFilterPictureType;
}

bool FilterOffered(const FilterEntry& entry, WORD command) {
  switch (command) {
    case kCmdImport: return entry.type == kFilterText || entry.type == kFilterImportOnly;
    case kCmdExport: return entry.type == kFilterText;
    case kCmdImportGraphics: return IsGraphicsFilter(entry);
    default: return false;
  }
}

// An index out of range becomes 1, or 0 when there are fewer than two entries: index 7 of 3 gives
// 1, of 1 gives 0. With no entries the 0 names nothing.
int ValidFilterIndex(int index, int entries) {
  if (index >= 0 && index < entries) return index;
  return entries >= 2 ? 1 : 0;
}

// The entry changes before the profile is written, so false from the write still leaves the new
// directory in the table. An empty directory ends the line in a comma, which ParseFilterEntry
// reads back as none.
bool StoreFilterDirectory(FilterEntry& entry, const char* directory) {
  if (std::strlen(directory) > 78) return false;
  Put(entry.directory, sizeof entry.directory, directory);
  std::string value = std::string(entry.name) + "," + entry.type + "," + entry.extension + "," + entry.library + "," +
                      entry.directory;
  return WriteProfileString(kProgramSection, FilterKey(entry.number).c_str(), value.c_str()) != FALSE;
}
