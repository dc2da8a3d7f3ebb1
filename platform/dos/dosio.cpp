// The DOS C-library services of the installers over the host's calls:
// errno as DOS error codes, 8.3 wildcard matching, copies that keep
// permissions, DOS text lines and programs started without a shell.
#include "platform/dosio.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/charset.h"
#include "platform/dospath.h"

// Runs the installers' file, directory, drive and program services on POSIX calls. Paths arrive in
// DOS form and go through DosToHost before the host sees them; the program path and the starting
// directory travel the other way through HostToDos. Services with an int result return DOS_OK or a
// DOS error code, mostly by way of ErrnoToDos, and hand their real results back through reference
// parameters. The current drive and directory are kept behind the DosSetCurrentDrive and
// DosChangeDirectory calls, so StartInHostDirectory has to run before relative DOS paths can
// follow the host's directory.
extern char** environ;

namespace dosio {
namespace {

// An errno that is not listed becomes DOS_ACCESS_DENIED, so a failure never turns into DOS_OK.
// MakeDirectory and RenameFile test for EEXIST themselves, because they report it as
// DOS_ACCESS_DENIED and not as DOS_FILE_EXISTS.
int ErrnoToDos(int err) {
  switch (err) {
    case ENOENT:
      return DOS_FILE_NOT_FOUND;
    case ENOTDIR:
      return DOS_PATH_NOT_FOUND;
    case EEXIST:
      return DOS_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return DOS_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return DOS_TOO_MANY_FILES;
    case ENOSPC:
      return DOS_DISK_FULL;
    case EXDEV:
      return DOS_NOT_SAME_DEVICE;
    case ENOMEM:
      return DOS_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
      return DOS_BAD_NAME;
    default:
      return DOS_ACCESS_DENIED;
  }
}

// Follows symbolic links, so a link whose target is gone counts as absent. A path that cannot be
// converted gives the same false as a missing file.
bool HostStat(const std::string& dosPath, struct stat& st) {
  std::string host;
  if (DosToHost(dosPath, host) != DOS_OK) return false;
  return stat(host.c_str(), &st) == 0;
}

// Closes a descriptor on every way out.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f) : fd(f) {}
  // Two copies would close the same number twice, and the second close could hit a descriptor
  // opened in between.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  // Gives the descriptor up to the caller; the destructor then sees -1 and leaves it alone.
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

// A write may take only part of the data: if 4 of 10 bytes go out, data moves on by 4 and the loop
// tries the remaining 6. An interrupted write is simply repeated.
bool WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= std::size_t(w);
  }
  return true;
}

// Copies the rest of in onto out in kCopyPiece pieces.
int CopyBytes(int in, int out) {
  std::array<char, kCopyPiece> piece;
  for (;;) {
    ssize_t n = read(in, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DOS_READ_FAULT;
    if (n == 0) return DOS_OK;
    if (!WriteAll(out, piece.data(), std::size_t(n))) return errno == ENOSPC ? DOS_DISK_FULL : DOS_WRITE_FAULT;
  }
}

// The 8.3 form of a name: eight characters of name and three of extension,
// padded with blanks, in capitals; false when the name has no such form.
bool SplitEightThree(std::string_view name, std::array<char, 11>& out, bool pattern) {
  // The eleven places carry no dot: "setup.exe" becomes "SETUP", three blanks, "EXE". The split is
  // at the last dot, and any earlier dot makes fill fail, so "a.b.c" has no form; neither has
  // ".profile", whose base is empty.
  out.fill(' ');
  std::size_t dot = name.rfind('.');
  std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  auto fill = [&](std::string_view part, int at, int width) {
    int k = 0;
    for (char c : part) {
      if (c == '*' && pattern) {
        for (; k < width; ++k) out[at + k] = '?';
        return true;
      }
      if (c == '.' || k >= width) return false;
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      out[at + k++] = c;
    }
    return true;
  };
  if (base.empty()) return false;
  return fill(base, 0, 8) && fill(ext, 8, 3);
}

// No backslash is put after "C:", since "C:NAME" is relative to that drive's current directory and
// "C:\NAME" is not. An empty dir gives the bare name.
std::string DosJoin(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') return dir + "\\" + name;
  return dir + name;
}

// The current directory as the shell spells it ($PWD, which keeps links),
// while that still names the directory we are in.
std::string LogicalCurrentDirectory() {
  std::array<char, PATH_MAX> buf;
  if (!getcwd(buf.data(), buf.size())) return {};
  const char* pwd = std::getenv("PWD");
  struct stat a, b;
  // PWD is only an inherited variable and may be stale, so it counts only if it is absolute and
  // has the same device and inode as "."; otherwise the link-free path from getcwd is used.
  if (pwd && pwd[0] == '/' && stat(pwd, &a) == 0 && stat(".", &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    return pwd;
  return buf.data();
}

}  // namespace

bool Exists(const std::string& dosPath) {
  struct stat st;
  return HostStat(dosPath, st);
}

bool IsDirectory(const std::string& dosPath) {
  struct stat st;
  return HostStat(dosPath, st) && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& dosPath) {
  struct stat st;
  return HostStat(dosPath, st) && S_ISREG(st.st_mode);
}

int MakeDirectory(const std::string& dosPath) {
  std::string host;
  // This form of early return, used throughout, relies on DOS_OK being zero.
  if (int rc = DosToHost(dosPath, host)) return rc;
  if (mkdir(host.c_str(), 0777) != 0) return errno == EEXIST ? DOS_ACCESS_DENIED : ErrnoToDos(errno);
  return DOS_OK;
}

int DeleteFile(const std::string& dosPath) {
  std::string host;
  if (int rc = DosToHost(dosPath, host)) return rc;
  struct stat st;
  // lstat looks at the link itself, so a symbolic link to a directory is removed as a link, while
  // a real directory is refused.
  if (lstat(host.c_str(), &st) != 0) return ErrnoToDos(errno);
  if (S_ISDIR(st.st_mode)) return DOS_ACCESS_DENIED;
  if (unlink(host.c_str()) != 0) return ErrnoToDos(errno);
  return DOS_OK;
}

int RenameFile(const std::string& from, const std::string& to) {
  std::string src, dst, fullFrom, fullTo;
  if (int rc = DosFullPath(from, fullFrom)) return rc;
  if (int rc = DosFullPath(to, fullTo)) return rc;
  // Both names are made full first so that their first characters are drive letters that can be
  // compared, even when the caller gave relative names. Two DOS drives count as different devices
  // even if they lie on one host file system.
  if (fullFrom[0] != fullTo[0]) return DOS_NOT_SAME_DEVICE;
  if (int rc = DosToHost(fullFrom, src)) return rc;
  if (int rc = DosToHost(fullTo, dst)) return rc;
  // DOS never replaces an existing file by a rename.
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0)
    return errno == EEXIST ? DOS_ACCESS_DENIED : ErrnoToDos(errno);
  return DOS_OK;
}

bool SelectDrive(int drive) {
  DosSetCurrentDrive(drive);
  // Success is judged by reading the drive back. Drives count from 0 here, so 2 is C.
  return DosGetCurrentDrive() == drive;
}

// Copies from onto to, opened with the given flags. A file is never copied
// onto itself: truncating it first would lose it, appending would not end.
int CopyOnto(const std::string& from, const std::string& to, int flags, bool keepPermissions) {
  std::string src, dst;
  if (int rc = DosToHost(from, src)) return rc;
  if (int rc = DosToHost(to, dst)) return rc;
  Descriptor in(open(src.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return ErrnoToDos(errno);
  struct stat st, existing;
  if (fstat(in.fd, &st) != 0) return ErrnoToDos(errno);
  if (!S_ISREG(st.st_mode)) return DOS_ACCESS_DENIED;
  // Comparing device and inode also catches a hard or symbolic link to the source, which a
  // comparison of names would miss. It must come before the open below, because O_TRUNC empties
  // the file at once.
  if (stat(dst.c_str(), &existing) == 0 && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
    return DOS_ACCESS_DENIED;
  // The mode matters only when the target is created here, and the umask still applies to it; an
  // existing target keeps its own.
  Descriptor out(open(dst.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, keepPermissions ? st.st_mode & 0777 : 0666));
  if (out.fd < 0) return ErrnoToDos(errno);
  if (int rc = CopyBytes(in.fd, out.fd)) return rc;
  // Closed by hand because some write errors are reported only at close, and the destructor would
  // drop them. Release keeps the destructor from closing it again.
  if (close(out.Release()) != 0) return DOS_WRITE_FAULT;
  return DOS_OK;
}

int CopyFile(const std::string& from, const std::string& to) { return CopyOnto(from, to, O_TRUNC, true); }

// The argument order turns round here: the target comes first, but CopyOnto takes the source
// first.
int AppendFile(const std::string& target, const std::string& piece) { return CopyOnto(piece, target, O_APPEND, false); }

int KeepPermissions(const std::string& model, const std::string& target) {
  std::string from, to;
  if (int rc = DosToHost(model, from)) return rc;
  if (int rc = DosToHost(target, to)) return rc;
  struct stat st;
  if (stat(from.c_str(), &st) != 0) return ErrnoToDos(errno);
  // Only the nine read, write and execute bits are carried over. Unlike the mode given to open,
  // chmod is not cut by the umask.
  if (chmod(to.c_str(), st.st_mode & 0777) != 0) return ErrnoToDos(errno);
  return DOS_OK;
}

int OpenFile(const std::string& dosPath, OpenMode mode, File& file) {
  std::string host;
  if (int rc = DosToHost(dosPath, host)) return rc;
  // Text and binary differ only in how lines are read and written.
  const char* how = "rb";
  switch (mode) {
    case OpenMode::ReadText:
    case OpenMode::ReadBinary:
      how = "rbe";
      break;
    case OpenMode::WriteText:
    case OpenMode::WriteBinary:
      how = "wbe";
      break;
    case OpenMode::AppendText:
    case OpenMode::AppendBinary:
      how = "abe";
      break;
  }
  std::FILE* f = std::fopen(host.c_str(), how);
  if (!f) return ErrnoToDos(errno);
  struct stat st;
  // Opening a directory for reading succeeds on Linux and only the reads fail, so it is turned
  // away here. The caller's file is replaced only after this check.
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return DOS_ACCESS_DENIED;
  }
  file.reset(f);
  return DOS_OK;
}

int CreateUniqueFile(const std::string& dosDir, File& file, std::string& dosName) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::minstd_rand pick(std::random_device{}() ^ unsigned(getpid()));
  std::string hostDir;
  if (int rc = DosToHost(dosDir, hostDir)) return rc;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "DS";
    // Two letters and six random ones fill the eight places of an 8.3 name without an extension.
    // The -1 leaves out the string's closing zero, so the index runs from 0 to 35.
    for (int k = 0; k < 6; ++k) name += kChars[pick() % (sizeof kChars - 1)];
    std::string dos = DosJoin(dosDir, name);
    std::string host;
    if (int rc = DosToHost(dos, host)) return rc;
    // O_EXCL makes the check for an existing name and the creation one step, so another process
    // cannot get the same file. A taken name leads to another try, up to 100; any other error ends
    // the search.
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return ErrnoToDos(errno);
    }
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
      close(fd);
      unlink(host.c_str());
      return DOS_NOT_ENOUGH_MEMORY;
    }
    file.reset(f);
    dosName = dos;
    return DOS_OK;
  }
  return DOS_CANNOT_MAKE;
}

// Returns false only when nothing is left. "AB", CR, LF, "C" gives "AB" with lineEnd true, then
// "C" with lineEnd false, then false. An empty line returns true with lineEnd set. A longer line
// comes in pieces of kTextLineMax, with lineEnd false until its last piece.
bool ReadTextLine(std::FILE* file, std::string& line, bool& lineEnd) {
  line.clear();
  lineEnd = false;
  for (;;) {
    // Without this look ahead, a line of exactly kTextLineMax characters would be followed by an
    // empty line that is not in the file.
    if (line.size() >= kTextLineMax) {
      // A CR LF right after a full piece still ends this line.
      int c = std::getc(file);
      if (c == '\n')
        lineEnd = true;
      else if (c == '\r') {
        int d = std::getc(file);
        if (d == '\n')
          lineEnd = true;
        else {
          if (d != EOF) std::ungetc(d, file);
          std::ungetc(c, file);
        }
      } else if (c != EOF)
        std::ungetc(c, file);
      return true;
    }
    int c = std::getc(file);
    if (c == EOF || c == 0x1A) {
      // Ctrl-Z ends a DOS text file. Moving to the end makes the next call find the end too,
      // instead of reading on behind the mark.
      if (c == 0x1A) std::fseek(file, 0, SEEK_END);
      return !line.empty();
    }
    if (c == '\n') {
      lineEnd = true;
      return true;
    }
    if (c == '\r') {
      int d = std::getc(file);
      if (d == '\n') {
        lineEnd = true;
        return true;
      }
      // A CR without an LF is part of the text: it is added to the line below, and the character
      // after it is read again on the next round.
      if (d != EOF) std::ungetc(d, file);
    }
    line += char(c);
  }
}

// ReadTextLine returns false at the end of the file and on a read error alike; this tells the two
// apart afterwards.
bool ReadFailed(std::FILE* file) { return std::ferror(file) != 0; }

// Each LF goes out as CR LF, so text should come with bare LFs; a CR already there is written as
// well. The output is buffered, so a full disk may show only when the file is flushed or closed.
bool WriteText(std::FILE* file, std::string_view text) {
  for (char c : text) {
    if (c == '\n' && std::fputc('\r', file) == EOF) return false;
    if (std::fputc(c, file) == EOF) return false;
  }
  return true;
}

// A '?' also matches the blank padding, so "A?.TXT" finds "A.TXT". "*.*" matches every name with
// an 8.3 form, while "*" leaves the extension blank and finds only names without one.
bool NameMatches(std::string_view pattern, std::string_view name) {
  std::array<char, 11> p, n;
  if (!SplitEightThree(pattern, p, true) || !SplitEightThree(name, n, false)) return false;
  for (int i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

int FindNames(const std::string& dosDir, std::string_view pattern, FindKind kind, std::vector<std::string>& names) {
  names.clear();
  std::string host;
  if (int rc = DosToHost(dosDir, host)) return rc;
  DIR* d = opendir(host.c_str());
  if (!d) return DOS_PATH_NOT_FOUND;
  while (dirent* e = readdir(d)) {
    std::string hostName = e->d_name;
    if (hostName == "." || hostName == "..") continue;
    std::string oem;
    // Names that have no OEM or 8.3 form are passed over, not reported as errors. Those found keep
    // the host's letter case and the order of readdir.
    if (!Utf8ToSingleByte(hostName, CharSet::Oem, oem) || !NameMatches(pattern, oem)) continue;
    struct stat st;
    if (stat((host + "/" + hostName).c_str(), &st) != 0) continue;
    bool dir = S_ISDIR(st.st_mode);
    if ((kind == FindKind::Files && dir) || (kind == FindKind::Directories && !dir)) continue;
    names.push_back(oem);
  }
  closedir(d);
  return names.empty() ? DOS_NO_MORE_FILES : DOS_OK;
}

int GetDiskFree(int drive, DiskSpace& space) {
  // Here 0 means the current drive and 1 is A, while DosGetCurrentDrive counts A as 0.
  int d = drive == 0 ? DosGetCurrentDrive() : drive - 1;
  std::string root = DosDriveRoot(char('A' + d));
  if (root.empty()) return DOS_INVALID_DRIVE;
  struct statvfs vfs;
  if (statvfs(root.c_str(), &vfs) != 0) return ErrnoToDos(errno);
  std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  space.bytesPerSector = 512;
  space.sectorsPerCluster = std::uint32_t(unit >= 512 ? unit / 512 : 1);
  // The free space is counted again in the clusters reported above: 1000 units of 4096 bytes give
  // 8 sectors per cluster and 1000 clusters, and 1000 units of 256 bytes give 1 sector and 500
  // clusters.
  space.freeClusters = std::uint64_t(vfs.f_bavail) * unit / (std::uint64_t(space.sectorsPerCluster) * 512);
  return DOS_OK;
}

int SpawnWait(const std::string& dosProgram, const std::vector<std::string>& args, int& exitCode) {
  std::string host;
  if (int rc = DosToHost(dosProgram, host)) return rc;
  std::vector<char*> argv;
  argv.push_back(host.data());
  // argv needs writable strings, and these copies have to live until posix_spawn has returned.
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Output still buffered here would otherwise appear after the child's own.
  std::fflush(nullptr);
  pid_t pid;
  int err = posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) return ErrnoToDos(err);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return DOS_ACCESS_DENIED;
  }
  // A child ended by a signal has no exit code and gives -1. The function still returns DOS_OK,
  // which says only that the program was started and waited for.
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return DOS_OK;
}

int ProgramPath(const char* argv0, std::string& dosPath) {
  // A path in argv0 is tried first because it keeps the links the program was called through,
  // which /proc/self/exe resolves. A bare name, found through PATH, says nothing about the
  // directory and goes straight to the link.
  if (argv0 && std::strchr(argv0, '/')) {
    std::string host = argv0;
    if (host[0] != '/') host = LogicalCurrentDirectory() + "/" + host;
    struct stat st;
    if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && HostToDos(host, dosPath) == DOS_OK) return DOS_OK;
  }
  std::array<char, PATH_MAX> buf;
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return DOS_FILE_NOT_FOUND;
  // readlink writes no closing zero, so the length has to come from n.
  return HostToDos(std::string(buf.data(), std::size_t(n)), dosPath);
}

bool StartInHostDirectory() {
  std::string cwd = LogicalCurrentDirectory();
  if (cwd.empty()) return false;
  std::string dos;
  if (HostToDos(cwd, dos) != DOS_OK) return false;
  // The drive letter becomes a number from 0, so 'C' gives 2. If the directory change then fails,
  // the drive stays switched.
  if (DosSetCurrentDrive(dos[0] - 'A') != DOS_OK) return false;
  return DosChangeDirectory(dos) == DOS_OK;
}

}  // namespace dosio
