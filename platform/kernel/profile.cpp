// The profile calls: where a profile file is, reading it through a cache
// checked against the file's identity, and writes made under a lock
// through a temporary file renamed over the old one.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string_view>

#include "inifile.h"
#include "platform/charset.h"
#include "platform/dospath.h"

namespace {

// ---- Where a profile file is ----

struct ProfilePath {
  std::string host;
  std::string hostDir;
  bool inWindowsDir = false;  // its directory is made when missing
};

bool ResolveProfile(LPCSTR fileName, ProfilePath& path) {
  std::string name = fileName ? fileName : kWinIniName;
  if (name.empty()) return false;
  // Names reach the DOS layer in the OEM set; the system passes ANSI.
  AnsiToOemBuff(name.data(), name.data(), static_cast<int>(name.size()));
  // A bare name is a file of the Windows directory, as Windows had it.
  if (name.find_first_of(":\\/") == std::string::npos) {
    name = std::string(kWindowsDirName) + "\\" + name;
  }
  std::string full;
  if (DosFullPath(name, full) != DOS_OK) return false;
  std::string dir = full.substr(0, full.rfind('\\'));
  path.inWindowsDir = ini::SameName(dir, kWindowsDirName);
  if (DosToHost(full, path.host) != DOS_OK) return false;
  // A profile that is a symbolic link is written where the link points, so
  // that the rename does not replace the link by a file.
  struct stat st;
  if (lstat(path.host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.host.c_str(), nullptr)) {
      path.host = real;
      std::free(real);
    }
  }
  std::size_t slash = path.host.rfind('/');
  path.hostDir = slash == 0 ? "/" : path.host.substr(0, slash);
  return true;
}

// ---- Reading, with a cache checked against the file's identity ----

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{};
  timespec ctime{};
};

bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameIdentity(const Identity& a, const Identity& b) {
  return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime == b.mtime &&
         a.ctime == b.ctime;
}

Identity IdentityOf(const struct stat& st) {
  return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct CachedFile {
  Identity id;
  std::time_t readAt = 0;
  ini::File file;
};

std::map<std::string, CachedFile> g_cache;

// A file changed within the file system's timestamp resolution of the read
// could change again without a new identity: it is trusted only once it is
// older than that (FAT keeps times to 2 seconds).
constexpr std::time_t kTimestampSlack = 2;

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadWhole(const std::string& host, std::string& bytes, struct stat& st) {
  bytes.clear();
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
  ReadStatus status = ReadStatus::Ok;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) status = ReadStatus::Failed;
  char chunk[16384];
  while (status == ReadStatus::Ok) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) status = ReadStatus::Failed;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return status;
}

const ini::File& EmptyFile() {
  static const ini::File empty;
  return empty;
}

// The parsed file, read again when it changed. A missing or unreadable
// file reads as empty.
const ini::File& LoadProfile(LPCSTR fileName) {
  ProfilePath path;
  if (!ResolveProfile(fileName, path)) return EmptyFile();
  struct stat st;
  if (stat(path.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    g_cache.erase(path.host);
    return EmptyFile();
  }
  auto it = g_cache.find(path.host);
  if (it != g_cache.end() && SameIdentity(it->second.id, IdentityOf(st)) &&
      st.st_mtim.tv_sec + kTimestampSlack < it->second.readAt) {
    return it->second.file;
  }
  std::string bytes;
  std::time_t now = std::time(nullptr);
  if (ReadWhole(path.host, bytes, st) != ReadStatus::Ok) {
    g_cache.erase(path.host);
    return EmptyFile();
  }
  CachedFile& cached = g_cache[path.host];
  cached.id = IdentityOf(st);
  cached.readAt = now;
  cached.file = ini::Parse(bytes);
  return cached.file;
}

// ---- Copying out ----

int CopyValue(std::string_view value, LPSTR buf, int size) {
  std::size_t n = std::min(value.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

// Names each followed by a zero, and one more zero; cut at size - 2 bytes
// with two zeros when the list does not fit.
int CopyList(const std::vector<std::string>& names, LPSTR buf, int size) {
  std::string list;
  for (const auto& n : names) {
    list += n;
    list += '\0';
  }
  if (list.size() + 1 <= static_cast<std::size_t>(size)) {
    std::memcpy(buf, list.data(), list.size());
    buf[list.size()] = '\0';
    if (list.empty() && size >= 2) buf[1] = '\0';
    return static_cast<int>(list.size());
  }
  if (size < 2) {
    buf[0] = '\0';
    return 0;
  }
  std::memcpy(buf, list.data(), static_cast<std::size_t>(size - 2));
  buf[size - 2] = '\0';
  buf[size - 1] = '\0';
  return size - 2;
}

int ReadString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size, LPCSTR fileName) {
  if (!buf || size <= 0) return 0;
  const ini::File& file = LoadProfile(fileName);
  std::vector<std::string> names;
  if (!section) {
    ini::SectionNames(file, names);
    return CopyList(names, buf, size);
  }
  if (!key) {
    ini::KeyNames(file, section, names);
    return CopyList(names, buf, size);
  }
  const ini::Line* line = ini::FindKey(file, section, key);
  return CopyValue(line ? std::string_view(line->value) : std::string_view(def ? def : ""), buf,
                   size);
}

int ParseProfileInt(std::string_view s, int def) {
  std::size_t i = 0;
  s = ini::TrimBlanks(s);
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return def;
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (s[i] - '0');
  }
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int ReadInt(LPCSTR section, LPCSTR key, int def, LPCSTR fileName) {
  if (!section || !key) return def;
  const ini::Line* line = ini::FindKey(LoadProfile(fileName), section, key);
  return line ? ParseProfileInt(line->value, def) : def;
}

// ---- Writing: lock, read afresh, edit, temporary file, rename ----

// The lock is taken on the file's directory, so that no lock file is left
// beside it and a file that does not exist yet can be locked too.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& dir) {
    fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~DirectoryLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes bytes into a new file beside host and renames it over host, so
// that the file is at every moment either the old text or the new one.
bool ReplaceFile(const ProfilePath& path, int dirFd, const std::string& bytes, const struct stat* old) {
  std::string temp = path.host + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);  // exclusive, mode 0600
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (ok && old) {
    ok = fchmod(fd, old->st_mode & 07777) == 0;
    // Keeps the owner when root edits a user's file; a user who may not
    // give a file away leaves it his own.
    if (ok && (old->st_uid != geteuid() || old->st_gid != getegid())) {
      ok = fchown(fd, old->st_uid, old->st_gid) == 0 || errno == EPERM;
    }
  }
  if (ok) ok = fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(temp.c_str(), path.host.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  fsync(dirFd);  // the rename itself reaches the disk
  return true;
}

bool OnOneLine(std::string_view s) { return s.find_first_of("\r\n") == std::string_view::npos; }

std::vector<ProfileChangeProc> g_changeProcs;

void NotifyChange(LPCSTR fileName, LPCSTR section) {
  auto procs = g_changeProcs;  // a callback may unregister itself
  for (ProfileChangeProc proc : procs) proc(fileName, section);
}

BOOL WriteProfile(LPCSTR sectionIn, LPCSTR keyIn, LPCSTR value, LPCSTR fileName) {
  if (!sectionIn) return keyIn == nullptr && value == nullptr;  // "flush": nothing is held back
  std::string_view section = ini::TrimBlanks(sectionIn);
  if (section.empty() || !OnOneLine(section) || section.find(']') != std::string_view::npos) {
    return FALSE;
  }
  std::string_view key;
  if (keyIn) {
    key = ini::TrimBlanks(keyIn);
    if (key.empty() || !OnOneLine(key) || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';') {
      return FALSE;
    }
  }
  if (value && !OnOneLine(value)) return FALSE;

  ProfilePath path;
  if (!ResolveProfile(fileName, path)) return FALSE;
  if (path.inWindowsDir) {
    std::error_code ec;
    std::filesystem::create_directories(path.hostDir, ec);
  }
  {
    DirectoryLock lock(path.hostDir);
    if (!lock.Held()) return FALSE;
    // Under the lock the file is always read from disk: another process may
    // have written it since this one last looked.
    std::string bytes;
    struct stat st;
    ReadStatus status = ReadWhole(path.host, bytes, st);
    if (status == ReadStatus::Failed) return FALSE;  // never rewrite what could not be read
    ini::File file = ini::Parse(bytes);
    bool changed = !keyIn     ? ini::DeleteSection(file, section)
                   : !value   ? ini::DeleteKey(file, section, key)
                              : ini::SetKey(file, section, key, value);
    if (changed) {
      std::string text = ini::Serialise(file);
      if (!ReplaceFile(path, lock.Fd(), text, status == ReadStatus::Ok ? &st : nullptr)) {
        return FALSE;
      }
      CachedFile& cached = g_cache[path.host];
      cached.file = std::move(file);
      cached.readAt = std::time(nullptr);
      if (stat(path.host.c_str(), &st) == 0) {
        cached.id = IdentityOf(st);
      } else {
        g_cache.erase(path.host);
      }
    }
  }
  std::string sectionName(section);
  NotifyChange(fileName, sectionName.c_str());
  return TRUE;
}

}  // namespace

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size) {
  return ReadString(section, key, def, buf, size, nullptr);
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size,
                            LPCSTR fileName) {
  if (!fileName) return buf && size > 0 ? CopyValue(def ? def : "", buf, size) : 0;
  return ReadString(section, key, def, buf, size, fileName);
}

int GetProfileInt(LPCSTR section, LPCSTR key, int def) { return ReadInt(section, key, def, nullptr); }

int GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR fileName) {
  if (!fileName) return def;
  return ReadInt(section, key, def, fileName);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WriteProfile(section, key, value, nullptr);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!fileName) return FALSE;
  return WriteProfile(section, key, value, fileName);
}

BOOL ProfileKeyExists(LPCSTR section, LPCSTR key) {
  return section && key && ini::FindKey(LoadProfile(nullptr), section, key) != nullptr;
}

BOOL PrivateProfileKeyExists(LPCSTR section, LPCSTR key, LPCSTR fileName) {
  return fileName && section && key && ini::FindKey(LoadProfile(fileName), section, key) != nullptr;
}

bool ProfileKeyNames(LPCSTR section, LPCSTR fileName, std::vector<std::string>& names) {
  names.clear();
  return section && ini::KeyNames(LoadProfile(fileName), section, names);
}

BOOL RegisterProfileChange(ProfileChangeProc proc) {
  if (!proc) return FALSE;
  for (ProfileChangeProc p : g_changeProcs) {
    if (p == proc) return FALSE;
  }
  g_changeProcs.push_back(proc);
  return TRUE;
}

BOOL UnregisterProfileChange(ProfileChangeProc proc) {
  for (auto it = g_changeProcs.begin(); it != g_changeProcs.end(); ++it) {
    if (*it == proc) {
      g_changeProcs.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

void GetIntlSettings(IntlSettings& intl) {
  intl.iDate = GetProfileInt("intl", "iDate", 0);
  intl.iTime = GetProfileInt("intl", "iTime", 0);
  intl.iLzero = GetProfileInt("intl", "iLzero", 0);
  GetProfileString("intl", "sDate", "/", intl.sDate, sizeof intl.sDate);
  GetProfileString("intl", "sTime", ":", intl.sTime, sizeof intl.sTime);
  GetProfileString("intl", "s1159", "AM", intl.s1159, sizeof intl.s1159);
  GetProfileString("intl", "s2359", "PM", intl.s2359, sizeof intl.s2359);
  GetProfileString("intl", "sDecimal", ".", intl.sDecimal, sizeof intl.sDecimal);
  GetProfileString("intl", "sThousand", ",", intl.sThousand, sizeof intl.sThousand);
  GetProfileString("intl", "sCurrency", "$", intl.sCurrency, sizeof intl.sCurrency);
  intl.iCurrency = GetProfileInt("intl", "iCurrency", 0);
}
