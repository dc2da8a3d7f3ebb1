// The drive table: each drive letter's host root and current directory,
// DOS names resolved to host paths without regard to case, and host paths
// named back by the shortest mapping.
#include "platform/dospath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "platform/charset.h"

namespace {

// Translates between DOS and host paths through one shared table of 26 drives, index 0 for A to 25
// for Z, built from the environment on first use. DosFullPath makes a DOS name absolute by text
// alone; DosToHost then walks the result below the drive's root, looking up the host spelling of
// each component. HostToDos goes the other way, trying the mapped drives in turn. The full form
// "C:\" or "C:\A\B", with a trailing backslash just at the root, is what the other functions count
// their offsets on.
struct DriveTable {
  bool ready = false;
  std::array<std::string, 26> root;     // host directory, no trailing slash ("" for "/")
  std::array<bool, 26> mapped{};
  std::array<std::string, 26> cwd;      // DOS directory below the root, "" or "\A\B"
  int current = 2;                      // C:
};

DriveTable g_drives;

DriveTable& Drives() {
  if (!g_drives.ready) DosDrivesInit();
  return g_drives;
}

int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return -1;
  return letter - 'A';
}

// The host root becomes "", so that appending "/" and a name gives "/x" and not "//x".
std::string TrimSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir == "/") return "";
  return dir;
}

// Lexical normalisation of a host path: absolute, no "." or "..", no
// doubled slashes.
std::string NormaliseHost(const std::string& path) {
  std::string abs = path;
  if (abs.empty() || abs[0] != '/') {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) abs = std::string(buf) + "/" + abs;
  }
  std::vector<std::string> parts;
  std::size_t i = 0;
  // The bound includes the end itself; the empty part found there after a trailing slash is
  // dropped like a doubled one.
  while (i <= abs.size()) {
    std::size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string part = abs.substr(i, j - i);
    if (part == "..") {
      // At the root ".." has nothing to remove: "/a/../../b" becomes "/b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Case folding for name lookup: ASCII and the Latin-1 letters.
char32_t Fold(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // 0xF7 is the division sign, not a letter. 0xFF stays as it is, since its capital lies outside
  // Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

std::u32string FoldedUnicode(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    // The mask keeps the payload bits of the lead byte: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9,
    // which folds to 0xC9.
    cp = extra == 0 ? b : (b & (0x3F >> extra));
    ++i;
    for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) cp = (cp << 6) | (utf8[i] & 0x3F);
    out += Fold(cp);
  }
  return out;
}

// The host spelling of one component inside dir, found without regard to
// case; the given spelling when nothing matches.
std::string MatchComponent(const std::string& dir, const std::string& wantedUtf8) {
  struct stat st;
  std::string exact = (dir.empty() ? "" : dir) + "/" + wantedUtf8;
  // The exact spelling wins where two host names differ just in case, and it saves the scan. lstat
  // also accepts a link whose target is gone.
  if (lstat(exact.c_str(), &st) == 0) return wantedUtf8;
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return wantedUtf8;
  std::u32string want = FoldedUnicode(wantedUtf8);
  std::string found = wantedUtf8;
  while (dirent* e = readdir(d)) {
    if (FoldedUnicode(e->d_name) == want) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void DosDrivesInit() {
  g_drives = DriveTable{};
  // Must be set before the first DosMapDrive, which would otherwise call Drives() and come back
  // here without end.
  g_drives.ready = true;
  const char* home = std::getenv("HOME");
  std::string homeDir = home && *home ? home : "/root";
  // The user's root is data of the user's own: in the XDG data home (a
  // relative XDG_DATA_HOME is to be ignored, as the XDG rules say).
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string dataDir = data && data[0] == '/' ? data : homeDir + "/.local/share";
  const char* root = std::getenv("VELMORA_ROOT");
  std::string rootDir = root && *root ? root : dataDir + "/velmora";
  DosMapDrive('C', rootDir);
  DosMapDrive('H', homeDir);
  DosMapDrive('Z', "/");
  if (const char* more = std::getenv("VELMORA_DRIVES")) {
    std::string list = more;
    std::size_t i = 0;
    while (i < list.size()) {
      std::size_t j = list.find(';', i);
      if (j == std::string::npos) j = list.size();
      std::string item = list.substr(i, j - i);
      // Read after the defaults, so an item can replace them: "D=/mnt/data;H=" maps D and unmaps
      // H. Items without "=" in second place are skipped.
      if (item.size() >= 2 && item[1] == '=') DosMapDrive(item[0], item.substr(2));
      i = j + 1;
    }
  }
  g_drives.current = 2;
}

// An empty hostDir unmaps the drive. Whether the directory exists is not checked.
bool DosMapDrive(char letter, const std::string& hostDir) {
  DriveTable& t = g_drives.ready ? g_drives : Drives();
  int d = DriveIndex(letter);
  if (d < 0) return false;
  if (hostDir.empty()) {
    t.mapped[d] = false;
    t.root[d].clear();
  } else {
    t.mapped[d] = true;
    t.root[d] = TrimSlashes(NormaliseHost(hostDir));
  }
  // The old current directory belonged to the old root.
  t.cwd[d].clear();
  return true;
}

std::string DosDriveRoot(char letter) {
  DriveTable& t = Drives();
  int d = DriveIndex(letter);
  if (d < 0 || !t.mapped[d]) return {};
  // "/" stands for the host root here, as an empty result already means an unmapped drive.
  return t.root[d].empty() ? "/" : t.root[d];
}

bool DosDriveMapped(char letter) {
  int d = DriveIndex(letter);
  return d >= 0 && Drives().mapped[d];
}

int DosGetCurrentDrive() { return Drives().current; }

// Counts drives from 0 for A, unlike DosGetCurrentDirectory.
int DosSetCurrentDrive(int drive) {
  DriveTable& t = Drives();
  if (drive < 0 || drive >= 26 || !t.mapped[drive]) return DOS_INVALID_DRIVE;
  t.current = drive;
  return DOS_OK;
}

int DosGetCurrentDirectory(int drive, std::string& dosDir) {
  DriveTable& t = Drives();
  // 0 asks for the current drive, 1 is A and 3 is C, hence the step down to the table index.
  int d = drive == 0 ? t.current : drive - 1;
  if (d < 0 || d >= 26 || !t.mapped[d]) return DOS_INVALID_DRIVE;
  dosDir = std::string(1, char('A' + d)) + ":" + (t.cwd[d].empty() ? "\\" : t.cwd[d]);
  return DOS_OK;
}

// With "\A\B" current on C, "..\X.TXT" becomes "C:\A\X.TXT". Nothing is looked up on the host, and
// dosFull is written on success alone.
int DosFullPath(const std::string& name, std::string& dosFull) {
  DriveTable& t = Drives();
  std::string rest = name;
  int d = t.current;
  if (rest.size() >= 2 && rest[1] == ':') {
    // "D:X" without a separator after the colon starts from the current directory of D, not of the
    // current drive.
    d = DriveIndex(rest[0]);
    if (d < 0) return DOS_BAD_NAME;
    rest = rest.substr(2);
  }
  if (!t.mapped[d]) return DOS_INVALID_DRIVE;
  std::vector<std::string> parts;
  if (rest.empty() || !IsSeparator(rest[0])) {
    // Relative: start from the drive's current directory.
    const std::string& cwd = t.cwd[d];
    // Skips the leading backslash of "\A\B"; for the root cwd is empty and the loop does not run.
    std::size_t i = 1;
    while (i < cwd.size()) {
      std::size_t j = cwd.find('\\', i);
      if (j == std::string::npos) j = cwd.size();
      parts.push_back(cwd.substr(i, j - i));
      i = j + 1;
    }
  }
  std::size_t i = 0;
  while (i <= rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    std::string part = rest.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = std::string(1, char('A' + d)) + ":";
  for (const auto& p : parts) out += "\\" + p;
  if (parts.empty()) out += "\\";
  if (int(out.size()) > kDosPathMax) return DOS_BAD_NAME;
  dosFull = out;
  return DOS_OK;
}

// The path need not exist: a component without a match keeps the caller's spelling, so the result
// also serves for a file about to be created.
int DosToHost(const std::string& dosName, std::string& hostPath) {
  std::string full;
  if (int rc = DosFullPath(dosName, full)) return rc;
  DriveTable& t = Drives();
  int d = full[0] - 'A';
  std::string host = t.root[d];
  // Steps over "C:\"; for a bare root the loop is not entered.
  std::size_t i = 3;
  while (i < full.size()) {
    std::size_t j = full.find('\\', i);
    if (j == std::string::npos) j = full.size();
    std::string part = SingleByteToUtf8(full.substr(i, j - i), CharSet::Oem);
    // Appended in two steps: GCC 12 at -O3 reads `"/" + std::string` as an
    // overlapping copy (-Wrestrict) and would fail an optimised build.
    const std::string component = MatchComponent(host, part);
    host += '/';
    // The next lookup searches the directory under its real host spelling, so the components must
    // be resolved from left to right.
    host += component;
    i = j + 1;
  }
  hostPath = host.empty() ? "/" : host;
  return DOS_OK;
}

int HostToDos(const std::string& hostPath, std::string& dosName) {
  DriveTable& t = Drives();
  std::string abs = NormaliseHost(hostPath);
  std::string best;
  for (int d = 0; d < 26; ++d) {
    if (!t.mapped[d]) continue;
    const std::string& root = t.root[d];
    std::string tail;
    if (root.empty()) {
      tail = abs == "/" ? "" : abs;
    } else if (abs == root) {
      tail = "";
    } else if (abs.size() > root.size() && abs.compare(0, root.size(), root) == 0 && abs[root.size()] == '/') {
      // The slash test above keeps root "/srv/data" from claiming "/srv/data2". The tail keeps its
      // leading slash, which turns into the backslash after the colon.
      tail = abs.substr(root.size());
    } else {
      continue;
    }
    std::string oem;
    // Another drive rooted deeper may still name the path, as its tail leaves out the part that
    // has no OEM form.
    if (!Utf8ToSingleByte(tail, CharSet::Oem, oem)) continue;
    if (oem.find('\\') != std::string::npos) continue;  // a host name with a backslash cannot be spelled
    for (char& c : oem)
      if (c == '/') c = '\\';
    std::string name = std::string(1, char('A' + d)) + ":" + (oem.empty() ? "\\" : oem);
    // With C at "/srv/c" and Z at "/", "/srv/c/A" becomes "C:\A" rather than "Z:\srv\c\A". On
    // equal length the earlier letter stays.
    if (best.empty() || name.size() < best.size()) best = name;
  }
  if (best.empty() || int(best.size()) > kDosPathMax) return DOS_BAD_NAME;
  dosName = best;
  return DOS_OK;
}

int DosChangeDirectory(const std::string& dosPath) {
  std::string full, host;
  if (int rc = DosFullPath(dosPath, full)) return rc;
  if (int rc = DosToHost(full, host)) return rc;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DOS_PATH_NOT_FOUND;
  int d = full[0] - 'A';
  // Drops the "C:" and stores the root as "", the form DosFullPath expects. The current drive does
  // not change, even when the path names another one.
  Drives().cwd[d] = full.size() > 3 ? full.substr(2) : "";
  return DOS_OK;
}

// Lets the directory search fold names by the same rule as the path lookup here.
std::u32string DosFoldName(const std::string& utf8) { return FoldedUnicode(utf8); }
