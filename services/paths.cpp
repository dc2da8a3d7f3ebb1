// Path helpers on the kernel's DOS services.
#include "services/paths.h"

#include <cstring>
#include <string>

#include "platform/charset.h"
#include "platform/dospath.h"
#include "platform/strings.h"

namespace {

constexpr std::size_t kNameBuffer = std::size_t(kDosPathMax) + 1;

bool IsSeparator(char c) { return c == '\\' || c == ':'; }

// Index of the last backslash or colon, scanning back to the second
// character (the first is never a separator here); npos when none.
std::size_t LastSeparator(std::string_view path) {
  for (std::size_t i = path.size(); i > 1; --i)
    if (IsSeparator(path[i - 1])) return i - 1;
  return std::string_view::npos;
}

std::string FilePart(std::string_view path) {
  std::size_t sep = LastSeparator(path);
  std::string_view rest = path;
  if (sep != std::string_view::npos)
    rest = path.substr(sep + 1);
  else if (!rest.empty() && rest.front() == '\\')
    rest.remove_prefix(1);
  std::string part(rest.substr(0, kFilePartMax));
  if (!part.empty() && part.back() == '.') part.pop_back();
  return part;
}

std::string DirectoryPart(std::string_view path) {
  std::size_t sep = LastSeparator(path);
  if (sep == std::string_view::npos) return {};
  // A colon, or a backslash right after one, stays with the directory.
  if (path[sep] == ':' || (sep > 0 && path[sep - 1] == ':')) return std::string(path.substr(0, sep + 1));
  return std::string(path.substr(0, sep));
}

bool CopyOut(char* out, const std::string& s) {
  if (s.size() >= kNameBuffer) return false;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

std::string ToOem(const char* ansi) {
  std::string oem(std::strlen(ansi), '\0');
  AnsiToOemBuff(ansi, oem.data(), int(oem.size()));
  return oem;
}

std::string ToAnsi(const std::string& oem) {
  std::string ansi(oem.size(), '\0');
  OemToAnsiBuff(oem.data(), ansi.data(), int(ansi.size()));
  return ansi;
}

}  // namespace

int SplitPath(char* out, const char* path, int part) {
  std::string result;
  if (part == 1) result = FilePart(path);
  if (part == 2) result = DirectoryPart(path);
  // Both parts are pieces of a path that fit its buffer.
  std::string_view fitted(result.data(), std::min(result.size(), kNameBuffer - 1));
  std::memcpy(out, fitted.data(), fitted.size());
  out[fitted.size()] = '\0';
  return part == 1 ? int(fitted.size()) : 0;
}

void RemoveLastPathComponent(std::string& work) {
  std::size_t slash = work.rfind('\\');
  if (slash == std::string::npos) return;
  // The root of a drive ("C:\") stays the root.
  if (slash == 2 && work.size() > 1 && work[1] == ':') {
    work.resize(3);
    return;
  }
  work.resize(slash);
}

void AppendPathComponent(std::string& work, std::string_view component) {
  if (work.empty() || work.back() != '\\') work += '\\';
  while (!component.empty() && component.front() == '\\') component.remove_prefix(1);
  work += component;
}

bool ResolvePath(char* name, const char* baseDirectory) {
  std::string_view given(name);
  if (given.size() > 1 && given[1] == ':') return true;
  std::string work(baseDirectory);
  std::size_t lastSlash = given.rfind('\\');
  if (lastSlash != std::string_view::npos) {
    if (given.front() == '\\') {
      std::string result = work.substr(0, 2) + std::string(given);
      return CopyOut(name, result);
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= lastSlash; ++i) {
      if (given[i] != '\\') continue;
      std::string_view component = given.substr(start, i - start);
      // ".." climbs; so does any component ending in exactly two dots, as
      // the system reads it.
      bool climbs = component.size() >= 2 && component.ends_with("..") &&
                    (component.size() == 2 || component[component.size() - 3] != '.');
      if (climbs)
        RemoveLastPathComponent(work);
      else if (!component.empty())
        AppendPathComponent(work, component);
      start = i + 1;
    }
  }
  if (work.empty() || work.back() != '\\') work += '\\';
  work += FilePart(given);
  return CopyOut(name, work);
}

bool SetExtension(char* name, const char* extension) {
  std::string s(name);
  std::size_t i = s.find_last_of(".\\");
  if (i != std::string::npos && s[i] == '.') {
    if (lstrcmpi(s.c_str() + i, ".HVR") == 0 && lstrcmpi(extension, ".VLM") == 0) return true;
    s.resize(i);
  }
  s += extension;
  return CopyOut(name, s);
}

int IsShortFileName(const char* path) {
  std::string_view p(path);
  std::size_t sep = LastSeparator(p);
  std::string_view file = sep == std::string_view::npos ? p : p.substr(sep + 1);
  if (file.size() <= 8) return 1;
  return file.substr(0, 9).find('.') != std::string_view::npos ? 1 : 0;
}

int ChangeDirectory(const char* path) {
  if (!path || !*path) return DOS_OK;
  int drive = AnsiUpperChar(path[0]) - 'A';  // DosSetCurrentDrive counts A: as 0
  if (drive < 0 || drive >= 26) return DOS_INVALID_DRIVE;
  if (drive != DosGetCurrentDrive()) {
    int rc = DosSetCurrentDrive(drive);
    if (rc != DOS_OK) return rc;
  }
  return DosChangeDirectory(ToOem(path));
}

int StatFileAnsi(char* name, DosFileStatus* status) {
  std::memset(status, 0, sizeof *status);
  AnsiUpper(name);
  std::string oem = ToOem(name);
  if (!oem.empty() && oem[0] != '\\' && oem[0] != '.') {
    OFSTRUCT of{};
    if (OpenFile(oem.c_str(), &of, OF_PARSE) == 0) {
      std::string qualified = ToAnsi(of.szPathName);
      // A name ending in a backslash keeps it: it asks for a directory.
      if (oem.back() == '\\' && (qualified.empty() || qualified.back() != '\\')) qualified += '\\';
      if (qualified.size() < std::size_t(kStatNameBuffer)) {
        std::memcpy(name, qualified.c_str(), qualified.size() + 1);
        oem = ToOem(name);
      }
    }
  }
  if (oem.empty()) return -1;
  if (oem.back() == '.') {
    if (oem.size() > 2 && oem[oem.size() - 2] != '\\') return -1;
    oem += '\\';
  }
  WORD attributes = 0;
  if (oem.back() == '\\') {
    // The root has no attributes to ask for; its drive must be mapped.
    std::string dir = oem.size() > 3 ? oem.substr(0, oem.size() - 1) : oem;
    if (!DosIsDirectory(dir)) return -1;
    status->mode = DOS_STAT_DIRECTORY;
    return 0;
  }
  if (DosGetFileAttributes(oem, &attributes) != DOS_OK) return -1;
  if (DosStat(oem, status) != DOS_OK) {
    std::memset(status, 0, sizeof *status);
    return -1;
  }
  return 0;
}

int DuplicateFile(const char* source, const char* target, int* error) {
  // The kernel's copy opens the source before it touches the target and
  // refuses a target that is the source under another name: deleting the
  // target first, as the copy once did, would destroy that source.
  int rc = DosCopyFile(ToOem(source), ToOem(target), 0x7FFF);
  if (error) *error = rc;
  return rc == 0 ? 1 : 0;
}

int DuplicateToNewFile(const char* source, const char* target, int* error) {
  int rc = DosCopyToNewFile(ToOem(source), ToOem(target), 0x7FFF);
  if (error) *error = rc;
  return rc == 0 ? 1 : 0;
}
