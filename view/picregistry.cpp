// The picture-type registry: which library shows which file type and takes
// which clipboard formats, which import filters convert which types, and
// the picture-type menu's entries, read from WIN.INI once and cached in
// "VLMVISD.ini" beside the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "services/launcher.h"
#include "services/swapstore.h"
#include "view/commandids.h"
#include "view/pichost.h"

PictureRegistryState PictureRegistry;

namespace {

constexpr int kValueMax = 255;

std::string Trim(std::string s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  return s.substr(i);
}

// The value split at commas, blanks trimmed, empty fields skipped.
std::vector<std::string> Fields(const char* value) {
  std::vector<std::string> out;
  std::string v = value;
  std::size_t at = 0;
  while (at <= v.size()) {
    std::size_t comma = v.find(',', at);
    if (comma == std::string::npos) comma = v.size();
    std::string f = Trim(v.substr(at, comma - at));
    if (!f.empty()) out.push_back(f);
    at = comma + 1;
  }
  return out;
}

std::string ProfileValue(const char* section, const char* key) {
  char buffer[kValueMax + 1];
  GetProfileString(section, key, "", buffer, sizeof buffer);
  return buffer;
}

bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// A library or filter is only ever looked for by its bare file name, so
// that the loader searches the program directory and the system's.
bool IsBareFileName(const std::string& name) {
  return !name.empty() && name.find_first_of(":\\/") == std::string::npos;
}

// Copies text into a field of size bytes, terminated.
void PutField(char* field, int size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), size - 1));
}

bool Terminated(const char* field, int size) { return std::memchr(field, 0, size) != nullptr; }

void FormatsOf(const std::vector<std::string>& fields, std::size_t first, WORD formats[4]) {
  for (int i = 0; i < 4; ++i)
    formats[i] = first + i < fields.size() ? ClipboardFormatOfName(fields[first + i].c_str()) : 0;
}

// The cache's host path, "" when the program directory has no host name.
std::string CachePath() {
  char dir[kDosPathMax + 1];
  GetProgramDirectory(dir);
  if (!dir[0]) return "";
  std::string host;
  if (DosToHost(std::string(dir) + kRegistryCacheName, host) != 0) return "";
  return host;
}

// A record read from the cache that a build could have made.
bool RecordSound(const ObjectRegistryRecord& r) {
  if (r.kind != 'I' && r.kind != 'F') return false;
  if (r.commandId != 0 && (r.commandId < kCmdFirstPicture || r.commandId > kCmdLastPicture)) return false;
  if (!Terminated(r.menuText, sizeof r.menuText) || !Terminated(r.library, sizeof r.library) ||
      !Terminated(r.type, sizeof r.type))
    return false;
  return r.library[0] == 0 || IsBareFileName(r.library);
}

// Registered clipboard ids last only as long as the session: the cached
// ones are replaced by those the [VLMVISD] names get now.
void RegisterCachedFormats() {
  std::vector<std::string> keys;
  ProfileKeyNames(kRegistrySection, nullptr, keys);
  struct Entry {
    std::string library, type;
    WORD formats[4];
  };
  std::vector<Entry> entries;
  for (const std::string& key : keys) {
    std::vector<std::string> f = Fields(ProfileValue(kRegistrySection, key.c_str()).c_str());
    if (f.size() < 2) continue;
    Entry e{f[0], f[1], {}};
    FormatsOf(f, 2, e.formats);
    entries.push_back(e);
  }
  for (ObjectRegistryRecord& r : PictureRegistry.records) {
    if (r.kind != 'I') continue;
    auto match = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
      return SameName(e.type.c_str(), r.type) && (r.library[0] == 0 || SameName(e.library.c_str(), r.library));
    });
    for (int i = 0; i < 4; ++i)
      if (match != entries.end())
        r.formats[i] = match->formats[i];
      else if (r.formats[i] > 5)
        r.formats[i] = 0;
  }
}

}  // namespace

WORD ClipboardFormatOfName(const char* name) {
  static constexpr const char* kStandard[] = {"CF_TEXT", "CF_BITMAP", "CF_METAFILEPICT", "CF_SYLK", "CF_DIF"};
  for (int i = 0; i < 5; ++i)
    if (std::strcmp(name, kStandard[i]) == 0) return WORD(i + 1);
  return WORD(RegisterClipboardFormat(name));
}

void FreeObjectRegistry() {
  PictureRegistry.records.clear();
  PictureRegistry.records.shrink_to_fit();
  PictureRegistry.built = false;
}

int AddRegistryRecord(char kind, const char* library, const char* type, const WORD* formats) {
  // A cut name would name another library or type.
  if (std::strlen(library) > 12 || std::strlen(type) > 4 || !IsBareFileName(library)) return 0;
  if (PictureRegistry.records.size() >= kRegistryMaxRecords) return 0;
  ObjectRegistryRecord r{};
  r.kind = kind;
  PutField(r.library, sizeof r.library, library);
  PutField(r.type, sizeof r.type, type);
  if (formats) std::memcpy(r.formats, formats, sizeof r.formats);
  PictureRegistry.records.push_back(r);
  return 1;
}

void QueryRegistryCapabilities(ObjectRegistryRecord& record) {
  HINSTANCE lib = IsBareFileName(record.library) ? LoadLibraryFromProgramDir(record.library) : 0;
  LibInitProc init = ModuleLoadFailed(lib) ? nullptr : GetProcAs<LibInitProc>(lib, kLibInitName);
  if (!init) {
    if (!ModuleLoadFailed(lib)) FreeLibrary(lib);
    std::memset(record.library, 0, sizeof record.library);
    return;
  }
  record.capabilities = init(kHostVersion);
  FreeLibrary(lib);
}

int SetRegistryMenuEntry(const char* library, const char* menuText, WORD commandId) {
  for (ObjectRegistryRecord& r : PictureRegistry.records) {
    if (r.kind != 'I' || !SameName(r.library, library)) continue;
    PutField(r.menuText, sizeof r.menuText, menuText);
    r.commandId = commandId;
    QueryRegistryCapabilities(r);
    return 1;
  }
  return 0;
}

int ReadRegistryCache() {
  std::string path = CachePath();
  if (path.empty()) return 0;
  // The program directory may be shared: only a file of this user (or
  // root) that nobody else may change is believed.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st{};
  bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == ::getuid() || st.st_uid == 0) &&
                 (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  std::vector<BYTE> bytes;
  if (trusted && st.st_size >= 2 && st.st_size <= 2 + kRegistryMaxRecords * 71) {
    bytes.resize(std::size_t(st.st_size));
    if (::read(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) bytes.clear();
  }
  ::close(fd);
  if (bytes.size() < 2) return 0;
  std::size_t count = bytes[0] | (bytes[1] << 8);
  if (count > kRegistryMaxRecords || bytes.size() != 2 + count * sizeof(ObjectRegistryRecord)) return 0;
  std::vector<ObjectRegistryRecord> records(count);
  if (count) std::memcpy(records.data(), bytes.data() + 2, count * sizeof(ObjectRegistryRecord));
  for (const ObjectRegistryRecord& r : records)
    if (!RecordSound(r)) return 0;
  // Each menu id once: a second record of an id would be a second entry.
  for (std::size_t i = 0; i < records.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (records[i].commandId && records[i].commandId == records[j].commandId) return 0;
  PictureRegistry.records = std::move(records);
  RegisterCachedFormats();
  return 1;
}

int WriteRegistryCache() {
  std::string path = CachePath();
  if (path.empty()) return 0;
  std::vector<BYTE> bytes(2 + PictureRegistry.records.size() * sizeof(ObjectRegistryRecord));
  bytes[0] = BYTE(PictureRegistry.records.size());
  bytes[1] = BYTE(PictureRegistry.records.size() >> 8);
  if (!PictureRegistry.records.empty())
    std::memcpy(bytes.data() + 2, PictureRegistry.records.data(), bytes.size() - 2);
  // Written beside it and renamed over it: a reader never sees half a cache.
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return 0;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok ? 1 : 0;
}

int BuildObjectRegistry() {
  FreeObjectRegistry();
  if (ReadRegistryCache()) {
    PictureRegistry.built = true;
    return 1;
  }
  std::vector<std::string> keys;
  ProfileKeyNames(kRegistrySection, nullptr, keys);
  for (const std::string& key : keys) {
    std::vector<std::string> f = Fields(ProfileValue(kRegistrySection, key.c_str()).c_str());
    if (f.size() < 2) continue;
    WORD formats[4];
    FormatsOf(f, 2, formats);
    // A record that does not fit is skipped; the others still count.
    if (f[0].size() > 12 || f[1].size() > 4 || !IsBareFileName(f[0])) continue;
    if (!AddRegistryRecord('I', f[0].c_str(), f[1].c_str(), formats)) break;
  }
  for (int n = 1;; ++n) {
    char key[24];
    std::snprintf(key, sizeof key, "vlmfilter%02d", n);
    if (!ProfileKeyExists(kProgramSection, key)) break;
    std::vector<std::string> f = Fields(ProfileValue(kProgramSection, key).c_str());
    if (f.size() < 4) continue;
    if (std::strchr("TXN1PRC", f[1][0])) continue;
    if (f[3].size() > 12 || f[2].size() > 4 || !IsBareFileName(f[3])) continue;
    if (!AddRegistryRecord('F', f[3].c_str(), f[2].c_str(), nullptr)) break;
  }
  WORD id = kCmdFirstPicture;
  for (int n = 1; id <= kCmdLastPicture; ++n) {
    char key[24];
    std::snprintf(key, sizeof key, "raz%d", n);
    if (!ProfileKeyExists(kProgramSection, key)) break;
    std::vector<std::string> f = Fields(ProfileValue(kProgramSection, key).c_str());
    if (f.size() < 2) continue;
    if (SetRegistryMenuEntry(f[1].c_str(), f[0].c_str(), id)) ++id;
  }
  WriteRegistryCache();
  PictureRegistry.built = true;
  return 1;
}

const ObjectRegistryRecord* FindRegistryType(const char* type) {
  if (!type[0]) return nullptr;
  for (const ObjectRegistryRecord& r : PictureRegistry.records)
    if (r.kind == 'I' && SameName(r.type, type)) return &r;
  return nullptr;
}

const ObjectRegistryRecord* FindRegistryLibrary(const char* library) {
  if (!library[0]) return nullptr;
  for (const ObjectRegistryRecord& r : PictureRegistry.records)
    if (r.kind == 'I' && SameName(r.library, library)) return &r;
  return nullptr;
}

const ObjectRegistryRecord* FindRegistryFilter(const char* type) {
  if (!type[0]) return nullptr;
  for (const ObjectRegistryRecord& r : PictureRegistry.records)
    if (r.kind == 'F' && r.library[0] && SameName(r.type, type)) return &r;
  return nullptr;
}
