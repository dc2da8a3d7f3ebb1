// DOS file services on the host: handles over file descriptors, names
// resolved through the drive table, errno turned into DOS error numbers,
// and attributes and times as DOS records them.
#include "platform/dosfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Serves DOS-style file calls with host system calls. A DOS name goes through Resolve to a host
// path, the host call runs on that path, and a failing errno becomes a DOS number through
// DosErrorFromErrno. Fail records that number in g_lastError, which the calls share and
// DosGetLastError reads. DosOpen puts a descriptor into g_handles, the read, write, seek and time
// calls look it up through FdOf, and _lclose frees the slot. Neither the table nor the last error
// has a lock, so callers must not run these calls at the same time.
int g_lastError = DOS_OK;

// Handles 0..4 are the standard devices of a DOS process; 255 is -1 in the
// 8-bit handle field of a stream record.
constexpr int kFirstFileHandle = 5;
// Slots 0 to 4 stay unused, so at most 250 files, handles 5 to 254, are open at once.
constexpr int kHandleSlots = 255;

struct OpenHandle {
  // -1 marks a free slot.
  int fd = -1;
};
std::array<OpenHandle, kHandleSlots> g_handles;

// Hands the error back so that a caller can record and return it in one step; calls with another
// result type use the comma form, as in Fail(rc), HFILE_ERROR.
int Fail(int error) {
  g_lastError = error;
  return error;
}

// Gives -1 for a standard device, a number out of range and a closed handle alike, so one test in
// the caller covers them.
int FdOf(HFILE file) {
  if (file < kFirstFileHandle || file >= kHandleSlots) return -1;
  return g_handles[file].fd;
}

// Takes the lowest free slot, so a closed handle's number soon comes back for another file. On
// HFILE_ERROR the descriptor still belongs to the caller, who must close it.
HFILE TakeHandle(int fd) {
  for (int h = kFirstFileHandle; h < kHandleSlots; ++h) {
    if (g_handles[h].fd < 0) {
      g_handles[h].fd = fd;
      return h;
    }
  }
  return HFILE_ERROR;
}

// Characters a DOS name never holds; refused before they reach the host,
// so that no call creates a host file called "*".
bool HasBadCharacters(const std::string& name) {
  // The unsigned type matters: as signed char, bytes from 0x80 up would be negative and fail the
  // control-character test.
  for (unsigned char c : name)
    if (c < 0x20 || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"') return true;
  return false;
}

// The host path of a DOS name, or a DOS error number.
int Resolve(const std::string& dosName, std::string& host) {
  // Leaves g_lastError alone; callers that report an error pass the result to Fail.
  if (dosName.empty()) return DOS_FILE_NOT_FOUND;
  if (HasBadCharacters(dosName)) return DOS_BAD_NAME;
  return DosToHost(dosName, host);
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives ".".
std::string HostParent(const std::string& host) {
  std::size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

std::string HostLeaf(const std::string& host) {
  std::size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// Read-only as DOS sees it: no write bit at all (also for root, who may
// write anyway), or a file this user may not write.
bool HostReadOnly(const std::string& host, const struct stat& st) {
  return (st.st_mode & 0222) == 0 || access(host.c_str(), W_OK) != 0;
}

// A used-up quota and the file size limit count as a full disk too, the same three codes that
// DosErrorFromErrno maps to DOS_DISK_FULL.
bool IsDiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

WORD AttributesOf(const std::string& host, const struct stat& st) {
  WORD attr = S_ISDIR(st.st_mode) ? DOS_ATTR_DIRECTORY : DOS_ATTR_ARCHIVE;
  // A directory is never reported read-only, which matches DosSetFileAttributes ignoring the bit
  // there.
  if (!S_ISDIR(st.st_mode) && HostReadOnly(host, st)) attr |= DOS_ATTR_READONLY;
  std::string leaf = HostLeaf(host);
  // A leading dot makes a name hidden, but "." and ".." are directory entries and stay visible.
  if (leaf.size() > 1 && leaf[0] == '.' && leaf != "..") attr |= DOS_ATTR_HIDDEN;
  return attr;
}

// Follows links, so a dangling link counts as missing. On success host holds the resolved path for
// further calls. The test of rc relies on DOS_OK being zero.
int HostStat(const std::string& dosName, std::string& host, struct stat& st) {
  if (int rc = Resolve(dosName, host)) return rc;
  if (stat(host.c_str(), &st) != 0) return DosErrorFromErrno(errno, host);
  return DOS_OK;
}

int CloseFd(int fd) {
  // A close can be the first to report a full disk (network file systems).
  return close(fd) == 0 ? 0 : errno;
}

DWORD Clamp32(std::uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(v); }
// Times before 1970 become 0, and those past 32 bits stick at the largest value instead of
// wrapping.
DWORD Time32(std::int64_t t) { return t < 0 ? 0 : Clamp32(std::uint64_t(t)); }

bool RemoteType(long type) {
  // The mask drops any sign extension, so the values with the top bit set match whatever the width
  // of long.
  switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFE534D42:  // SMB2
    case 0xFF534D42:  // CIFS
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9P
    case 0x5346414F:  // AFS
    case 0x73757245:  // Coda
    case 0x00C36400:  // Ceph
      return true;
    default:
      return false;
  }
}

std::string gRemoteHostDirForTesting;

bool HostIsRemote(std::string host) {
  const std::string& remote = gRemoteHostDirForTesting;
  // The match must end at a path component: "/mnt/net" covers "/mnt/net/a" but not "/mnt/network".
  if (!remote.empty() && host.compare(0, remote.size(), remote) == 0 &&
      (host.size() == remote.size() || host[remote.size()] == '/'))
    return true;
  struct statfs fs;
  // A path that does not exist yet is judged by its nearest ancestor that statfs accepts, which is
  // where it would be created. host is a private copy, so climbing does not disturb the caller.
  while (statfs(host.c_str(), &fs) != 0) {
    if (host == "/" || host.empty()) return false;
    host = HostParent(host);
  }
  return RemoteType(fs.f_type);
}

}  // namespace

int DosGetLastError() { return g_lastError; }
void DosSetLastError(int error) { g_lastError = error; }

// hostPath matters for ENOENT alone; calls that have just a descriptor pass an empty string.
int DosErrorFromErrno(int err, const std::string& hostPath) {
  switch (err) {
    case 0:
      return DOS_OK;
    case ENOENT: {
      struct stat st;
      std::string parent = HostParent(hostPath);
      // DOS tells a missing file from a missing directory, and ENOENT does not. With "/d/x/f"
      // absent, the answer is file not found if "/d/x" is a directory, else path not found.
      return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ELOOP:
      return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return DOS_TOO_MANY_FILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DOS_DISK_FULL;
    case EEXIST:
      return DOS_FILE_EXISTS;
    case EXDEV:
      return DOS_NOT_SAME_DEVICE;
    case EBADF:
      return DOS_INVALID_HANDLE;
    case ENOMEM:
      return DOS_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
      return DOS_BAD_NAME;
    case EIO:
      return DOS_WRITE_FAULT;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, ENOTEMPTY, EBUSY ...
      return DOS_ACCESS_DENIED;
  }
}

namespace {

bool IsPipeOrSocket(const struct stat& st) { return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode); }

}  // namespace

// Checks the name and the existing file first, opens, then checks again what was really opened
// before giving out a handle. From the successful open on, each failing path must close fd.
HFILE DosOpen(const std::string& name, int flags, WORD attribute) {
  int access = flags & 3;
  if (access == 3) return Fail(DOS_ACCESS_DENIED), HFILE_ERROR;
  std::string host;
  if (int rc = Resolve(name, host)) return Fail(rc), HFILE_ERROR;
  bool creating = flags & DOS_OPEN_CREATE;
  // Truncation changes the file even when read access is asked for, so it must pass the read-only
  // test as well.
  bool writing = access != OF_READ || (flags & DOS_OPEN_TRUNCATE);
  // An exclusive create never follows a link: a dangling one names a file
  // that exists, not a free name.
  bool noFollow = flags & (DOS_OPEN_NOFOLLOW | DOS_OPEN_EXCLUSIVE);
  bool regularOnly = flags & DOS_OPEN_REGULAR;
  struct stat st;
  // lstat shows the link itself, which the tests below need in order to refuse it; stat would show
  // its target. existed is used again after the open to tell a new file from an old one.
  bool existed = (noFollow ? lstat(host.c_str(), &st) : stat(host.c_str(), &st)) == 0;
  if (existed) {
    if (creating && (flags & DOS_OPEN_EXCLUSIVE)) return Fail(DOS_FILE_EXISTS), HFILE_ERROR;
    if (S_ISDIR(st.st_mode) || IsPipeOrSocket(st) || (noFollow && S_ISLNK(st.st_mode)) ||
        (regularOnly && !S_ISREG(st.st_mode)))
      return Fail(DOS_ACCESS_DENIED), HFILE_ERROR;
    // The host's open alone would let root write to a file without write bits, so the DOS rule is
    // applied here.
    if (writing && HostReadOnly(host, st)) return Fail(DOS_ACCESS_DENIED), HFILE_ERROR;
  } else if (!creating) {
    return Fail(DosErrorFromErrno(errno, host)), HFILE_ERROR;
  }
  int hostFlags = O_CLOEXEC | O_NOCTTY;
  // POSIX leaves O_TRUNC with O_RDONLY undefined, so a read open that creates or truncates is
  // widened to read and write.
  hostFlags |= access == OF_READ ? (creating || (flags & DOS_OPEN_TRUNCATE) ? O_RDWR : O_RDONLY)
               : access == OF_WRITE ? O_WRONLY
                                    : O_RDWR;
  if (creating) hostFlags |= O_CREAT;
  if (flags & DOS_OPEN_TRUNCATE) hostFlags |= O_TRUNC;
  if (flags & DOS_OPEN_EXCLUSIVE) hostFlags |= O_EXCL;
  if (flags & DOS_OPEN_APPEND) hostFlags |= O_APPEND;
  if (noFollow) hostFlags |= O_NOFOLLOW;
  // A FIFO opened without O_NONBLOCK waits for a writer; what the open
  // finds is checked before anything waits on it. DOS has no FIFO, so no
  // open takes one (one made between the stat and the open included).
  hostFlags |= O_NONBLOCK;
  mode_t mode = (flags & DOS_OPEN_PRIVATE) ? 0600 : 0666;
  int fd = open(host.c_str(), hostFlags, mode);
  if (fd < 0) {
    // A link met by O_NOFOLLOW is refused like any file that is not taken.
    int err = errno == ELOOP && noFollow ? DOS_ACCESS_DENIED : DosErrorFromErrno(errno, host);
    return Fail(err), HFILE_ERROR;
  }
  struct stat opened;
  // The name may have come to mean another file since the stat above, so the tests run again on
  // the descriptor. The last condition clears O_NONBLOCK, which was wanted just for the open;
  // later reads and writes should block as usual.
  if (fstat(fd, &opened) != 0 || S_ISDIR(opened.st_mode) || IsPipeOrSocket(opened) ||
      (regularOnly && !S_ISREG(opened.st_mode)) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return Fail(DOS_ACCESS_DENIED), HFILE_ERROR;
  }
  // Only a file this call made is made private; someone else's keeps its mode.
  if (creating && !existed && (flags & DOS_OPEN_PRIVATE)) fchmod(fd, 0600);
  // Done after the open, so this handle can still write to the file it has just marked read-only.
  // Mode 0644 becomes 0444.
  if (attribute & DOS_ATTR_READONLY) fchmod(fd, opened.st_mode & 07555);
  HFILE h = TakeHandle(fd);
  if (h == HFILE_ERROR) {
    close(fd);
    return Fail(DOS_TOO_MANY_FILES), HFILE_ERROR;
  }
  g_lastError = DOS_OK;
  return h;
}

// Keeps the two access bits alone, so no mode value can ask for creation or truncation here.
HFILE _lopen(LPCSTR name, int mode) {
  if (!name) return Fail(DOS_FILE_NOT_FOUND), HFILE_ERROR;
  return DosOpen(name, mode & 3);
}

HFILE _lcreat(LPCSTR name, int attribute) {
  if (!name) return Fail(DOS_FILE_NOT_FOUND), HFILE_ERROR;
  return DosOpen(name, OF_READWRITE | DOS_OPEN_CREATE | DOS_OPEN_TRUNCATE, WORD(attribute));
}

// Reads on until count bytes are in or the file ends, so a short result is not an error by itself.
// A null buffer is accepted only with a count of 0.
UINT _lread(HFILE file, void* buffer, UINT count) {
  int fd = FdOf(file);
  if (fd < 0 || (!buffer && count)) return Fail(DOS_INVALID_HANDLE), kFileIoError;
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = read(fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      if (done > 0) break;  // what was read is the result; the next call reports
      // FdOf has already turned away unknown handles, so EBADF here means that the file was not
      // opened for reading.
      return Fail(err == EBADF ? DOS_ACCESS_DENIED : DOS_READ_FAULT), kFileIoError;
    }
    if (n == 0) break;
    done += std::size_t(n);
  }
  g_lastError = DOS_OK;
  return UINT(done);
}

// A full disk is not reported as kFileIoError but as a count below the one asked for, with
// DOS_DISK_FULL as the last error. Callers must compare the count.
UINT _lwrite(HFILE file, const void* buffer, UINT count) {
  int fd = FdOf(file);
  if (fd < 0 || (!buffer && count)) return Fail(DOS_INVALID_HANDLE), kFileIoError;
  // A write of no bytes sets the file's length to the current position, as DOS does: at position
  // 100 of a 300-byte file it leaves 100 bytes.
  if (count == 0) {
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(fd, at) != 0) return Fail(DosErrorFromErrno(errno, "")), kFileIoError;
    g_lastError = DOS_OK;
    return 0;
  }
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (IsDiskFull(errno)) {
        g_lastError = DOS_DISK_FULL;
        return UINT(done);  // the short count is the disk-full report
      }
      int err = errno;
      return Fail(err == EBADF ? DOS_ACCESS_DENIED : DOS_WRITE_FAULT), kFileIoError;
    }
    // Without this exit, a write that makes no progress would keep the loop running for ever.
    if (n == 0) {
      g_lastError = DOS_DISK_FULL;
      return UINT(done);
    }
    done += std::size_t(n);
  }
  g_lastError = DOS_OK;
  return count;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  int fd = FdOf(file);
  if (fd < 0) return Fail(DOS_INVALID_HANDLE), -1;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return Fail(DOS_INVALID_FUNCTION), -1;
  // Kept so that a seek whose result is refused below can be undone.
  off_t old = lseek(fd, 0, SEEK_CUR);
  off_t at = lseek(fd, off_t(offset), whence);
  if (at < 0) return Fail(DOS_INVALID_FUNCTION), -1;
  // The position must fit the signed 32-bit result. A seek past that is taken back, so the failed
  // call leaves the file where it was.
  if (at > 0x7FFFFFFF) {
    lseek(fd, old, SEEK_SET);
    return Fail(DOS_INVALID_FUNCTION), -1;
  }
  g_lastError = DOS_OK;
  return LONG(at);
}

HFILE _lclose(HFILE file) {
  int fd = FdOf(file);
  if (fd < 0) return Fail(DOS_INVALID_HANDLE), HFILE_ERROR;
  // The slot is freed before the close. Linux releases the descriptor even when close reports an
  // error, and a second close could hit another file that had got the same number.
  g_handles[file].fd = -1;
  if (int err = CloseFd(fd)) return Fail(DosErrorFromErrno(err, "")), HFILE_ERROR;
  g_lastError = DOS_OK;
  return 0;
}

// Longer files are reported as 0x7FFFFFFF. Success leaves the last error as it was.
LONG DosFileLength(HFILE file) {
  int fd = FdOf(file);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return Fail(DOS_INVALID_HANDLE), -1;
  return st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : LONG(st.st_size);
}

// The descriptor stays owned by the handle table; it must be closed through _lclose, or the slot
// would keep a stale number.
int DosHostDescriptor(HFILE file) { return FdOf(file); }

HFILE OpenFile(LPCSTR name, OFSTRUCT* of, WORD style) {
  // Lets the rest of the function fill in a record even when the caller passes none.
  OFSTRUCT scratch{};
  if (!of) of = &scratch;
  // With OF_REOPEN the name comes from the record itself. It is copied out first because
  // szPathName is cleared and rewritten below; strnlen copes with a field that has no terminator.
  std::string given = (style & OF_REOPEN) ? std::string(of->szPathName, strnlen(of->szPathName, sizeof of->szPathName))
                                          : std::string(name ? name : "");
  of->cBytes = sizeof(OFSTRUCT);
  of->fFixedDisk = 1;
  of->nErrCode = 0;
  // Each failure must reach both the caller's record and the last error; DosFullPath and HostStat
  // results are not recorded otherwise.
  auto fail = [&](int error) {
    of->nErrCode = WORD(error);
    g_lastError = error;
    return HFILE_ERROR;
  };
  if (given.empty()) return fail(DOS_FILE_NOT_FOUND);
  // Parsing qualifies patterns too ("*.STY"); every other action needs a name.
  if (!(style & OF_PARSE) && HasBadCharacters(given)) return fail(DOS_BAD_NAME);
  std::string full;
  if (int rc = DosFullPath(given, full)) return fail(rc);
  bool bare = given.find_first_of("\\/:") == std::string::npos;
  // A name without drive or directory that is missing where it first resolves is looked for in the
  // two system directories, in that order. Creation skips the search, so a new file is not placed
  // over one found there.
  if (bare && !(style & (OF_CREATE | OF_PARSE)) && !DosExists(full)) {
    for (const char* dir : {"C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM\\"}) {
      std::string candidate;
      if (DosFullPath(dir + given, candidate) == DOS_OK && DosIsFile(candidate)) {
        full = candidate;
        break;
      }
    }
  }
  std::memset(of->szPathName, 0, sizeof of->szPathName);
  std::memcpy(of->szPathName, full.data(), full.size());
  of->fFixedDisk = DosIsRemotePath(full) ? 0 : 1;
  // The order of these tests decides when flags are combined: with OF_PARSE set nothing is deleted
  // or opened. The results 0 and 1 are not file handles, which start at 5.
  if (style & OF_PARSE) return 0;
  if (style & OF_DELETE) {
    if (int rc = DosDelete(full)) return fail(rc);
    return 1;
  }
  if (style & OF_EXIST) {
    std::string host;
    struct stat st;
    if (int rc = HostStat(full, host, st)) return fail(rc);
    if (S_ISDIR(st.st_mode)) return fail(DOS_ACCESS_DENIED);
    g_lastError = DOS_OK;
    return 1;
  }
  int flags = style & 3;
  if (style & OF_CREATE) flags |= DOS_OPEN_CREATE | DOS_OPEN_TRUNCATE;
  HFILE h = DosOpen(full, flags);
  // DosOpen has set the last error already; fail copies it into the record.
  if (h == HFILE_ERROR) return fail(g_lastError);
  return h;
}

// Packs local time as DOS does: years since 1980 in 7 bits, month in 4, day in 5; hour in 5,
// minute in 6, half seconds in 5. 15 March 1995 14:30:10 gives 0x1E6F and 0x73C5. Either pointer
// may be null.
void DosPackTime(std::int64_t unixTime, WORD* date, WORD* time) {
  std::time_t t = static_cast<std::time_t>(unixTime);
  std::tm tm{};
  // The year field spans 1980 to 2107, so earlier times, and those localtime_r cannot convert,
  // become 1 January 1980, and later ones the end of 2107.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
    tm = std::tm{};
    tm.tm_year = 80;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
  } else if (tm.tm_year > 207) {
    tm.tm_year = 207;
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 59;
  }
  if (date) *date = WORD(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  if (time) *time = WORD((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

std::int64_t DosUnpackTime(WORD date, WORD time) {
  std::tm tm{};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  // -1 makes mktime work out whether daylight saving time applied on that date, since the packed
  // form does not say.
  tm.tm_isdst = -1;
  return std::int64_t(mktime(&tm));
}

int DosGetFileTime(HFILE file, WORD* date, WORD* time) {
  int fd = FdOf(file);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return Fail(DOS_INVALID_HANDLE);
  DosPackTime(st.st_mtime, date, time);
  return g_lastError = DOS_OK;
}

int DosSetFileTime(HFILE file, WORD date, WORD time) {
  int fd = FdOf(file);
  if (fd < 0) return Fail(DOS_INVALID_HANDLE);
  int month = (date >> 5) & 15, day = date & 31;
  int hour = time >> 11, minute = (time >> 5) & 63, second = (time & 31) * 2;
  // The bit fields can hold month 15, hour 31 or minute 63. mktime would roll such values over
  // into another date, so they are refused first.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return Fail(DOS_INVALID_FUNCTION);
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time untouched; just the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(DosUnpackTime(date, time));
  times[1].tv_nsec = 0;
  if (futimens(fd, times) != 0) return Fail(DosErrorFromErrno(errno, ""));
  return g_lastError = DOS_OK;
}

int DosGetFileAttributes(const std::string& name, WORD* attributes) {
  std::string host;
  struct stat st;
  if (int rc = HostStat(name, host, st)) return Fail(rc);
  if (attributes) *attributes = AttributesOf(host, st);
  return g_lastError = DOS_OK;
}

// The read-only bit alone has an effect; the other attributes are accepted and ignored.
int DosSetFileAttributes(const std::string& name, WORD attributes) {
  std::string host;
  struct stat st;
  if (int rc = HostStat(name, host, st)) return Fail(rc);
  if (S_ISDIR(st.st_mode)) return g_lastError = DOS_OK;  // read-only means nothing for a directory
  mode_t mode = st.st_mode & 07777;
  // Setting read-only drops all write bits, 0644 to 0444. Clearing it adds the owner's write bit,
  // 0444 to 0644, and only if the file is not writable now, so that other modes stay as they are.
  mode_t wanted = (attributes & DOS_ATTR_READONLY) ? (mode & ~mode_t(0222)) : HostReadOnly(host, st) ? (mode | 0200) : mode;
  if (wanted != mode && chmod(host.c_str(), wanted) != 0) return Fail(DosErrorFromErrno(errno, host));
  return g_lastError = DOS_OK;
}

int DosDelete(const std::string& name) {
  std::string host;
  if (int rc = Resolve(name, host)) return Fail(rc);
  struct stat st;
  // lstat, because unlink removes a link and not its target; a dangling link can thus be deleted.
  if (lstat(host.c_str(), &st) != 0) return Fail(DosErrorFromErrno(errno, host));
  if (S_ISDIR(st.st_mode)) return Fail(DOS_ACCESS_DENIED);
  struct stat target;
  // The host's unlink looks at the directory's permissions and not the file's, so the DOS rule
  // that a read-only file cannot be deleted is enforced here. A link is exempt, since its target
  // stays.
  if (!S_ISLNK(st.st_mode) && stat(host.c_str(), &target) == 0 && HostReadOnly(host, target)) return Fail(DOS_ACCESS_DENIED);
  if (unlink(host.c_str()) != 0) return Fail(DosErrorFromErrno(errno, host));
  return g_lastError = DOS_OK;
}

int DosRename(const std::string& oldName, const std::string& newName) {
  std::string oldFull, newFull, oldHost, newHost;
  // Tested before the names are qualified, because DosFullPath also accepts patterns.
  if (HasBadCharacters(oldName) || HasBadCharacters(newName)) return Fail(DOS_BAD_NAME);
  if (int rc = DosFullPath(oldName, oldFull)) return Fail(rc);
  if (int rc = DosFullPath(newName, newFull)) return Fail(rc);
  if (oldFull[0] != newFull[0]) return Fail(DOS_NOT_SAME_DEVICE);
  if (int rc = Resolve(oldFull, oldHost)) return Fail(rc);
  if (int rc = Resolve(newFull, newHost)) return Fail(rc);
  struct stat from, to;
  if (lstat(oldHost.c_str(), &from) != 0) return Fail(DosErrorFromErrno(errno, oldHost));
  if (lstat(newHost.c_str(), &to) == 0) {
    // DOS never replaces a file by renaming; only a change of case of the
    // same name gets here, and the host spelling stays as it is.
    if (from.st_dev == to.st_dev && from.st_ino == to.st_ino) return g_lastError = DOS_OK;
    return Fail(DOS_ACCESS_DENIED);
  }
  // The flag makes the host refuse an existing target in the same step, covering a file that
  // appears after the lstat above.
  if (renameat2(AT_FDCWD, oldHost.c_str(), AT_FDCWD, newHost.c_str(), RENAME_NOREPLACE) == 0) return g_lastError = DOS_OK;
  int err = errno;
  // These errors are what a kernel or file system without the flag gives; plain rename then relies
  // on the lstat check alone.
  if (err == EINVAL || err == ENOSYS) {
    if (rename(oldHost.c_str(), newHost.c_str()) == 0) return g_lastError = DOS_OK;
    err = errno;
  }
  if (err == EXDEV && S_ISREG(from.st_mode)) {
    // One drive spans two host file systems: move by copying.
    int rc = DosCopyFile(oldFull, newFull);
    if (rc == DOS_OK) {
      // The copy is a new file, so the old times and mode are put on it. The old name goes last:
      // if it cannot be removed, the copy is taken away again and the source is left in place.
      struct timespec times[2] = {from.st_atim, from.st_mtim};
      utimensat(AT_FDCWD, newHost.c_str(), times, 0);
      chmod(newHost.c_str(), from.st_mode & 07777);
      if (unlink(oldHost.c_str()) == 0) return g_lastError = DOS_OK;
      err = errno;
      unlink(newHost.c_str());
      return Fail(DosErrorFromErrno(err, oldHost));
    }
    // With these two codes DosCopyFile stopped before it had a target open, so there is no partial
    // copy to remove.
    if (rc != DOS_FILE_NOT_FOUND && rc != DOS_CANNOT_CREATE) unlink(newHost.c_str());
    return Fail(rc == DOS_DISK_FULL ? DOS_DISK_FULL : DOS_ACCESS_DENIED);
  }
  return Fail(DosErrorFromErrno(err, newHost));
}

namespace {

// The bytes of in, no more than its length when opened, into out; both are
// closed. A file that grows while it is read (or never ends) is cut there.
int CopyOpenFile(HFILE in, HFILE out, unsigned pieceSize) {
  if (pieceSize == 0 || pieceSize > 0xFFFE) pieceSize = 0xFFFE;
  LONG length = DosFileLength(in);
  DWORD left = length < 0 ? 0 : DWORD(length);
  std::vector<char> buffer(pieceSize);
  int rc = length < 0 ? DOS_READ_FAULT : DOS_OK;
  while (rc == DOS_OK && left > 0) {
    UINT want = UINT(left < pieceSize ? left : pieceSize);
    UINT got = _lread(in, buffer.data(), want);
    if (got == kFileIoError) {
      rc = DOS_READ_FAULT;
      break;
    }
    // The source has shrunk since its length was taken; the copy ends there without an error.
    if (got == 0) break;
    UINT put = _lwrite(out, buffer.data(), got);
    if (put != got) {
      // A short count means a full disk. For kFileIoError the last error must be read at once,
      // before the closes below replace it.
      rc = put == kFileIoError && DosGetLastError() != DOS_DISK_FULL ? DOS_WRITE_FAULT : DOS_DISK_FULL;
      break;
    }
    left -= got;
  }
  _lclose(in);
  // A failing close of the target can be the first sign of lost data, but it must not hide an
  // earlier error.
  if (_lclose(out) == HFILE_ERROR && rc == DOS_OK) rc = DosGetLastError() == DOS_DISK_FULL ? DOS_DISK_FULL : DOS_WRITE_FAULT;
  return rc;
}

}  // namespace

int DosCopyFile(const std::string& source, const std::string& target, unsigned pieceSize) {
  HFILE in = DosOpen(source, OF_READ | DOS_OPEN_REGULAR);
  if (in == HFILE_ERROR) return Fail(DOS_FILE_NOT_FOUND);
  // Must come before _lcreat, which would empty the source if both names led to one file.
  if (DosSameFile(source, target)) {
    _lclose(in);
    return Fail(DOS_ACCESS_DENIED);
  }
  HFILE out = _lcreat(target.c_str(), 0);
  if (out == HFILE_ERROR) {
    _lclose(in);
    // Reasons for a failed open are folded into one code for each side, which DosRename uses to
    // tell whether a target was touched.
    return Fail(DOS_CANNOT_CREATE);
  }
  int rc = CopyOpenFile(in, out, pieceSize);
  return rc ? Fail(rc) : (g_lastError = DOS_OK);
}

int DosCopyToNewFile(const std::string& source, const std::string& target, unsigned pieceSize) {
  HFILE in = DosOpen(source, OF_READ | DOS_OPEN_REGULAR | DOS_OPEN_NOFOLLOW);
  if (in == HFILE_ERROR) return Fail(DOS_FILE_NOT_FOUND);
  // The exclusive create fails on an existing name, so the source cannot be overwritten and needs
  // no same-file test.
  HFILE out = DosOpen(target, OF_WRITE | DOS_OPEN_CREATE | DOS_OPEN_EXCLUSIVE);
  if (out == HFILE_ERROR) {
    _lclose(in);
    return Fail(DOS_CANNOT_CREATE);
  }
  int rc = CopyOpenFile(in, out, pieceSize);
  return rc ? Fail(rc) : (g_lastError = DOS_OK);
}

int DosMakeDirectory(const std::string& name) {
  std::string host;
  if (int rc = Resolve(name, host)) return Fail(rc);
  // An existing name gives access denied here, not the DOS_FILE_EXISTS of the general table.
  if (mkdir(host.c_str(), 0777) != 0) return Fail(errno == EEXIST ? DOS_ACCESS_DENIED : DosErrorFromErrno(errno, host));
  return g_lastError = DOS_OK;
}

int DosRemoveDirectory(const std::string& name) {
  std::string host;
  if (int rc = Resolve(name, host)) return Fail(rc);
  struct stat st;
  // lstat makes a link to a directory count as no directory, so it is refused and not followed.
  if (lstat(host.c_str(), &st) != 0) return Fail(DOS_PATH_NOT_FOUND);
  if (!S_ISDIR(st.st_mode)) return Fail(DOS_PATH_NOT_FOUND);
  if (rmdir(host.c_str()) != 0) return Fail(DosErrorFromErrno(errno, host));
  return g_lastError = DOS_OK;
}

namespace {

DosFileStatus StatusOf(const std::string& host, const struct stat& st) {
  DosFileStatus s{};
  // Device and inode are cut to 16 bits, so equal values do not prove that two files are the same;
  // DosSameFile compares the full host values.
  s.device = WORD(st.st_dev);
  s.inode = WORD(st.st_ino);
  if (S_ISDIR(st.st_mode)) {
    s.mode = DOS_STAT_DIRECTORY | DOS_STAT_EXEC;
  } else if (S_ISREG(st.st_mode)) {
    s.mode = DOS_STAT_REGULAR | ((st.st_mode & 0111) ? DOS_STAT_EXEC : 0);
  } else {
    s.mode = 0x2000;  // a device
  }
  s.mode |= DOS_STAT_READ | (HostReadOnly(host, st) ? 0 : DOS_STAT_WRITE);
  s.links = WORD(st.st_nlink > 0xFFFF ? 0xFFFF : st.st_nlink);
  s.uid = WORD(st.st_uid);
  s.gid = WORD(st.st_gid);
  s.rdev = WORD(st.st_rdev);
  s.size = S_ISDIR(st.st_mode) ? 0 : Clamp32(std::uint64_t(st.st_size));
  s.accessTime = Time32(st.st_atime);
  s.modifyTime = Time32(st.st_mtime);
  s.changeTime = Time32(st.st_ctime);
  return s;
}

}  // namespace

int DosStat(const std::string& name, DosFileStatus* status) {
  std::string host;
  struct stat st;
  if (int rc = HostStat(name, host, st)) return Fail(rc);
  if (status) *status = StatusOf(host, st);
  return g_lastError = DOS_OK;
}

int DosFstat(HFILE file, DosFileStatus* status) {
  int fd = FdOf(file);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return Fail(DOS_INVALID_HANDLE);
  // The descriptor's /proc name lets access() judge the open file itself.
  if (status) *status = StatusOf("/proc/self/fd/" + std::to_string(fd), st);
  return g_lastError = DOS_OK;
}

bool DosHostFileInfo(const std::string& hostPath, WORD* attributes, DosFileStatus* status) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return false;
  if (attributes) *attributes = AttributesOf(hostPath, st);
  if (status) *status = StatusOf(hostPath, st);
  return true;
}

// Errs on the side of taken: a name that cannot be resolved or examined is not offered as free,
// and lstat lets a dangling link count.
bool DosNameTaken(const std::string& name) {
  std::string host;
  struct stat st;
  if (Resolve(name, host) != 0) return true;
  return lstat(host.c_str(), &st) == 0 || errno != ENOENT;
}

bool DosExists(const std::string& name) {
  std::string host;
  struct stat st;
  return HostStat(name, host, st) == DOS_OK;
}

bool DosIsDirectory(const std::string& name) {
  std::string host;
  struct stat st;
  return HostStat(name, host, st) == DOS_OK && S_ISDIR(st.st_mode);
}

bool DosIsFile(const std::string& name) {
  std::string host;
  struct stat st;
  return HostStat(name, host, st) == DOS_OK && S_ISREG(st.st_mode);
}

// False when either name is missing, so a copy to a new target passes the test in DosCopyFile.
bool DosSameFile(const std::string& a, const std::string& b) {
  std::string ha, hb;
  struct stat sa, sb;
  return HostStat(a, ha, sa) == DOS_OK && HostStat(b, hb, sb) == DOS_OK && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool DosIsRemoteDrive(char letter) {
  if (!DosDriveMapped(letter)) return false;
  return HostIsRemote(DosDriveRoot(letter));
}

void SetRemoteHostDirForTesting(const std::string& dir) {
  gRemoteHostDirForTesting = dir;
  while (gRemoteHostDirForTesting.size() > 1 && gRemoteHostDirForTesting.back() == '/') gRemoteHostDirForTesting.pop_back();
}

bool DosIsRemotePath(const std::string& name) {
  std::string host;
  if (Resolve(name, host) != DOS_OK) return false;
  return HostIsRemote(host);
}

namespace {

int DriveStatvfs(int drive, struct statvfs& vfs) {
  // Drive 0 is the current one and 1 is A, so drive 3 gives index 2 and letter C.
  int d = drive == 0 ? DosGetCurrentDrive() : drive - 1;
  if (d < 0 || d >= 26) return DOS_INVALID_DRIVE;
  char letter = char('A' + d);
  if (!DosDriveMapped(letter)) return DOS_INVALID_DRIVE;
  std::string root = DosDriveRoot(letter);
  if (statvfs(root.c_str(), &vfs) != 0) return DosErrorFromErrno(errno, root);
  return DOS_OK;
}

}  // namespace

int DosGetDiskFree(int drive, DosDiskFree* free) {
  struct statvfs vfs;
  if (int rc = DriveStatvfs(drive, vfs)) return Fail(rc);
  std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  DosDiskFree f{};
  // A unit of 4096 bytes becomes 8 sectors of 512, the usual DOS sector size.
  if (unit % 512 == 0 && unit / 512 <= 0xFFFF) {
    f.bytesPerSector = 512;
    f.sectorsPerCluster = DWORD(unit / 512);
  } else {
    f.bytesPerSector = DWORD(unit > 0xFFFF ? 0xFFFF : unit);
    f.sectorsPerCluster = 1;
  }
  std::uint64_t clusterBytes = std::uint64_t(f.bytesPerSector) * f.sectorsPerCluster;
  // Caps the counts so that clusters times cluster size fits in 32 bits: with 4096-byte clusters
  // at most 1048575 are reported, just under 4 GB.
  std::uint64_t maxClusters = 0xFFFFFFFFull / clusterBytes;
  f.totalClusters = DWORD(vfs.f_blocks > maxClusters ? maxClusters : vfs.f_blocks);
  f.availClusters = DWORD(vfs.f_bavail > maxClusters ? maxClusters : vfs.f_bavail);
  if (free) *free = f;
  return g_lastError = DOS_OK;
}

// Not capped like DosGetDiskFree. 0 may mean a full disk or a failure; the last error tells which.
std::uint64_t DosDiskFreeBytes(int drive) {
  struct statvfs vfs;
  if (int rc = DriveStatvfs(drive, vfs)) return Fail(rc), 0;
  g_lastError = DOS_OK;
  return std::uint64_t(vfs.f_bavail) * (vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
}
