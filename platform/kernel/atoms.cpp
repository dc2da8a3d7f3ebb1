// The local atom table of the process, and the global one shared by the
// system's processes as a locked file of fixed records in the runtime
// directory, read as untrusted.
#include "platform/atoms.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/environ.h"
#include "platform/strings.h"

namespace {

constexpr int kMaxStringAtoms = 0xFFFF - MAXINTATOM;  // 0xC000..0xFFFE

// "#123" names the integer atom 123: 1 when it does, with the value; 0 for
// a plain name; -1 for a '#' number out of range.
int IntegerAtom(LPCSTR name, ATOM& value) {
  if (name[0] != '#' || name[1] == '\0') return 0;
  unsigned long v = 0;
  for (const char* p = name + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    v = v * 10 + unsigned(*p - '0');
    if (v >= MAXINTATOM) return -1;
  }
  if (v == 0) return -1;
  value = ATOM(v);
  return 1;
}

UINT CopyName(const char* name, std::size_t len, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::size_t n = std::min(len, std::size_t(size - 1));
  std::memcpy(buffer, name, n);
  buffer[n] = '\0';
  return UINT(n);
}

UINT IntegerAtomName(ATOM atom, LPSTR buffer, int size) {
  char text[8];  // "#65535"
  int n = std::snprintf(text, sizeof text, "#%u", unsigned(atom));
  return CopyName(text, std::size_t(n), buffer, size);
}

// Checks a name to be made an atom: 1 integer atom, 0 string, -1 refused.
int Classify(LPCSTR name, ATOM& integer) {
  if (!name || !*name) return -1;
  int kind = IntegerAtom(name, integer);
  if (kind != 0) return kind;
  return std::strlen(name) <= std::size_t(kAtomNameMax) ? 0 : -1;
}

// ---- Local table ----------------------------------------------------------

struct LocalAtom {
  std::string name;
  WORD count = 0;  // 0: a free slot
};
std::vector<LocalAtom> g_atoms;

int FindLocal(LPCSTR name) {
  for (std::size_t i = 0; i < g_atoms.size(); ++i)
    if (g_atoms[i].count && lstrcmpi(g_atoms[i].name.c_str(), name) == 0) return int(i);
  return -1;
}

LocalAtom* LocalEntry(ATOM atom) {
  if (atom < MAXINTATOM) return nullptr;
  std::size_t i = atom - MAXINTATOM;
  return i < g_atoms.size() && g_atoms[i].count ? &g_atoms[i] : nullptr;
}

// ---- Global table: a file of fixed records under a lock ------------------
//
// The file starts with a magic and then holds one record per string atom,
// record i being atom 0xC000 + i. A record with count 0 is free. The file
// is read as untrusted: a bad magic starts the table over, a record that
// does not make sense counts as free.

constexpr char kMagic[8] = {'V', 'L', 'M', 'A', 'T', 'O', 'M', '1'};

struct AtomRecord {
  std::uint16_t count;
  std::uint8_t length;
  std::uint8_t reserved;
  char name[256];
};
static_assert(sizeof(AtomRecord) == 260);

class AtomFile {
 public:
  AtomFile() {
    std::string dir;
    if (!VelmoraRuntimeDir(dir)) return;
    int fd = OpenLockedRuntimeFile(dir, "atoms");
    if (fd < 0) return;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return;
    }
    fd_ = fd;
    char magic[sizeof kMagic] = {};
    if (::pread(fd_, magic, sizeof magic, 0) != ssize_t(sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
      if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, kMagic, sizeof kMagic, 0) != ssize_t(sizeof kMagic)) Close();
      return;
    }
    records_ = int(std::min<off_t>((st.st_size - off_t(sizeof kMagic)) / off_t(sizeof(AtomRecord)), kMaxStringAtoms));
  }
  ~AtomFile() { Close(); }
  AtomFile(const AtomFile&) = delete;
  AtomFile& operator=(const AtomFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int records() const { return records_; }

  // Record i, false when it cannot be read or is free or malformed.
  bool Read(int i, AtomRecord& r) const {
    if (i < 0 || i >= records_) return false;
    if (::pread(fd_, &r, sizeof r, Offset(i)) != ssize_t(sizeof r)) return false;
    if (r.count == 0 || r.length == 0) return false;
    r.name[r.length] = '\0';
    return std::strlen(r.name) == r.length;
  }
  bool Write(int i, const AtomRecord& r) {
    if (i < 0 || i >= kMaxStringAtoms) return false;
    if (::pwrite(fd_, &r, sizeof r, Offset(i)) != ssize_t(sizeof r)) return false;
    if (i >= records_) records_ = i + 1;
    return true;
  }
  int Find(LPCSTR name, AtomRecord& r) const {
    for (int i = 0; i < records_; ++i)
      if (Read(i, r) && lstrcmpi(r.name, name) == 0) return i;
    return -1;
  }

 private:
  static off_t Offset(int i) { return off_t(sizeof kMagic) + off_t(i) * off_t(sizeof(AtomRecord)); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  int records_ = 0;
};

}  // namespace

ATOM AddAtom(LPCSTR name) {
  ATOM integer = 0;
  int kind = Classify(name, integer);
  if (kind != 0) return kind == 1 ? integer : 0;
  int i = FindLocal(name);
  if (i >= 0) {
    if (g_atoms[i].count < 0xFFFF) ++g_atoms[i].count;
    return ATOM(MAXINTATOM + i);
  }
  std::size_t slot = 0;
  while (slot < g_atoms.size() && g_atoms[slot].count) ++slot;
  if (slot >= std::size_t(kMaxStringAtoms)) return 0;
  if (slot == g_atoms.size()) g_atoms.emplace_back();
  g_atoms[slot] = {name, 1};
  return ATOM(MAXINTATOM + slot);
}

ATOM DeleteAtom(ATOM atom) {
  if (atom != 0 && atom < MAXINTATOM) return 0;
  LocalAtom* e = LocalEntry(atom);
  if (!e) return atom;
  if (--e->count == 0) e->name.clear();
  return 0;
}

ATOM FindAtom(LPCSTR name) {
  ATOM integer = 0;
  int kind = Classify(name, integer);
  if (kind != 0) return kind == 1 ? integer : 0;
  int i = FindLocal(name);
  return i >= 0 ? ATOM(MAXINTATOM + i) : 0;
}

UINT GetAtomName(ATOM atom, LPSTR buffer, int size) {
  if (atom == 0) return 0;
  if (atom < MAXINTATOM) return IntegerAtomName(atom, buffer, size);
  LocalAtom* e = LocalEntry(atom);
  return e ? CopyName(e->name.data(), e->name.size(), buffer, size) : 0;
}

ATOM GlobalAddAtom(LPCSTR name) {
  ATOM integer = 0;
  int kind = Classify(name, integer);
  if (kind != 0) return kind == 1 ? integer : 0;
  AtomFile file;
  if (!file.ok()) return 0;
  AtomRecord r{};
  int i = file.Find(name, r);
  if (i >= 0) {
    if (r.count < 0xFFFF) ++r.count;
    return file.Write(i, r) ? ATOM(MAXINTATOM + i) : 0;
  }
  AtomRecord probe{};
  for (i = 0; i < file.records() && file.Read(i, probe); ++i) {
  }
  r = {};
  r.count = 1;
  r.length = std::uint8_t(std::strlen(name));
  std::memcpy(r.name, name, r.length);
  return file.Write(i, r) ? ATOM(MAXINTATOM + i) : 0;
}

ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom != 0 && atom < MAXINTATOM) return 0;
  if (atom == 0) return atom;
  AtomFile file;
  AtomRecord r{};
  int i = atom - MAXINTATOM;
  if (!file.ok() || !file.Read(i, r)) return atom;
  if (--r.count == 0) r = {};
  return file.Write(i, r) ? 0 : atom;
}

ATOM GlobalFindAtom(LPCSTR name) {
  ATOM integer = 0;
  int kind = Classify(name, integer);
  if (kind != 0) return kind == 1 ? integer : 0;
  AtomFile file;
  AtomRecord r{};
  int i = file.ok() ? file.Find(name, r) : -1;
  return i >= 0 ? ATOM(MAXINTATOM + i) : 0;
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) {
  if (atom == 0) return 0;
  if (atom < MAXINTATOM) return IntegerAtomName(atom, buffer, size);
  AtomFile file;
  AtomRecord r{};
  if (!file.ok() || !file.Read(atom - MAXINTATOM, r)) return 0;
  return CopyName(r.name, r.length, buffer, size);
}
