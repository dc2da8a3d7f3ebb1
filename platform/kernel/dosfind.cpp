// Find first / find next over a host directory: DOS wildcards matched
// without regard to case, the search state in a small table of slots.
#include "platform/dosfind.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/charset.h"

namespace {

// Takes a snapshot of a directory and hands it out one entry per call. DosFindFirst reads the
// whole directory, keeps and sorts the matches, fills in the first and leaves the list in a slot;
// DosFindNext walks that list and does not look at the disk again, so later changes go unseen. The
// caller's record carries two magic bytes, a slot number and a serial, which SearchOf checks
// against the shared slot table. A slot is freed when its last entry is handed out or by
// DosFindClose.
struct Entry {
  std::string name;  // OEM
  std::u32string key;
  BYTE attrib;
  WORD time;
  WORD date;
  DWORD size;
};

// DOS keeps a search's state in the caller's record and has no "close";
// the records here only name a slot, and a slot left open is taken back
// when every slot is in use.
struct Search {
  bool live = false;
  // Tells this search from an earlier one in the same slot, so that an old record cannot walk or
  // close its successor.
  DWORD serial = 0;
  std::vector<Entry> entries;
  std::size_t next = 0;
};

constexpr int kSearchSlots = 32;
constexpr BYTE kMagic0 = 'V', kMagic1 = 'F';
std::array<Search, kSearchSlots> g_searches;
DWORD g_serial = 0;
int g_reclaim = 0;

int Fail(int error) {
  DosSetLastError(error);
  return error;
}

std::u32string Folded(const std::string& oem) { return DosFoldName(SingleByteToUtf8(oem, CharSet::Oem)); }

// "A.B.C" gives "A.B" and "C"; "README" and "README." both give an empty extension.
void SplitAtLastDot(const std::u32string& s, std::u32string& base, std::u32string& ext) {
  std::size_t dot = s.find_last_of(U'.');
  if (dot == std::u32string::npos) {
    base = s;
    ext.clear();
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

bool MatchHalf(const std::u32string& pattern, const std::u32string& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char32_t c = pattern[i];
    // Whatever follows the star in this half is ignored: "A*B" also matches "AXC".
    if (c == U'*') return true;
    if (c == U'?') continue;  // one character, or the blank padding past the end
    if (i >= name.size() || name[i] != c) return false;
  }
  return name.size() <= pattern.size();
}

// Both strings must be folded already. "*.*" also matches a name without an extension, while "*"
// alone has an empty extension half and so rejects "A.TXT".
bool MatchFolded(const std::u32string& pattern, const std::u32string& name) {
  if (pattern.empty()) return false;
  std::u32string pb, pe, nb, ne;
  SplitAtLastDot(pattern, pb, pe);
  // "." and ".." answer their own name and patterns made of wildcards.
  if (name == U"." || name == U"..") {
    if (pattern == name) return true;
    auto wild = [](const std::u32string& half) { return half.find_first_not_of(U"*?") == std::u32string::npos; };
    return wild(pb) && wild(pe) && MatchHalf(pb, name);
  }
  SplitAtLastDot(name, nb, ne);
  return MatchHalf(pb, nb) && MatchHalf(pe, ne);
}

void Fill(DosFindData* data, const Entry& e) {
  data->attrib = e.attrib;
  data->wr_time = e.time;
  data->wr_date = e.date;
  data->size = e.size;
  std::memset(data->name, 0, sizeof data->name);
  // The length is not checked here: DosFindFirst lets through names of at most 12 bytes, and the
  // memset supplies the terminator.
  std::memcpy(data->name, e.name.data(), e.name.size());
}

bool MakeEntry(const std::string& host, const std::string& oemName, WORD wanted, Entry& e) {
  WORD attr;
  DosFileStatus st;
  if (!DosHostFileInfo(host, &attr, &st)) return false;  // vanished, or a dangling link
  const WORD restricted = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
  // An entry that is hidden, system or a directory needs that bit in wanted; plain files pass
  // whatever was asked for.
  if ((attr & restricted) & ~wanted) return false;
  e.name = oemName;
  e.key = Folded(oemName);
  e.attrib = BYTE(attr);
  e.size = st.size;
  DosPackTime(st.modifyTime, &e.date, &e.time);
  return true;
}

int TakeSlot() {
  for (int i = 0; i < kSearchSlots; ++i)
    if (!g_searches[i].live) return i;
  // All slots are live, so they are taken over in turn, 0 to 31 and round again. The caller
  // overwrites the old contents and serial.
  int i = g_reclaim;
  g_reclaim = (g_reclaim + 1) % kSearchSlots;
  return i;
}

Search* SearchOf(const DosFindData* data, bool& filled) {
  filled = data->reserved[0] == kMagic0 && data->reserved[1] == kMagic1 && data->reserved[2] < kSearchSlots;
  if (!filled) return nullptr;
  DWORD serial;
  std::memcpy(&serial, data->reserved + 4, sizeof serial);
  Search& s = g_searches[data->reserved[2]];
  return s.live && s.serial == serial ? &s : nullptr;
}

}  // namespace

bool DosMatchPattern(const std::string& pattern, const std::string& name) {
  return MatchFolded(Folded(pattern), Folded(name));
}

int DosFindFirst(const std::string& pattern, WORD attributes, DosFindData* data) {
  if (!data) return Fail(DOS_INVALID_HANDLE);
  // Wiped before anything can fail: a search that breaks off early leaves no magic, and
  // DosFindNext then answers DOS_INVALID_HANDLE.
  std::memset(data, 0, sizeof *data);
  // "C:\DIR\*.TXT" is cut into "C:\DIR\" and "*.TXT"; "D:*.*" leaves "D:", the current directory
  // of that drive.
  std::size_t cut = pattern.find_last_of("\\/:");
  std::string dirPart = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
  std::string leaf = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  std::string dirFull, host;
  if (int rc = DosFullPath(dirPart.empty() ? "." : dirPart, dirFull)) return Fail(rc);
  if (int rc = DosToHost(dirFull, host)) return Fail(rc);
  DIR* dir = opendir(host.c_str());
  if (!dir) return Fail(errno == EACCES ? DOS_ACCESS_DENIED : DOS_PATH_NOT_FOUND);

  std::vector<Entry> found;
  std::u32string want = Folded(leaf);
  std::string prefix = host == "/" ? "" : host;
  // A drive root such as "C:\" is three characters long and lists no dot entries.
  bool root = dirFull.size() <= 3;
  if (attributes != DOS_ATTR_VOLUME) {
    while (dirent* d = readdir(dir)) {
      std::string hostName = d->d_name;
      bool dots = hostName == "." || hostName == "..";
      if (dots && (root || !(attributes & DOS_ATTR_DIRECTORY))) continue;
      std::string oem;
      // Twelve is 8.3 with its dot, but just the total is tested.
      if (!Utf8ToSingleByte(hostName, CharSet::Oem, oem) || oem.size() > 12) continue;
      if (!MatchFolded(want, Folded(oem))) continue;
      Entry e;
      if (!MakeEntry(prefix + "/" + hostName, oem, attributes, e)) continue;
      if (dots) e.attrib = DOS_ATTR_DIRECTORY;
      found.push_back(std::move(e));
    }
  }
  closedir(dir);
  // readdir promises no order. Names that fold alike are ordered by their spelling, which keeps
  // the result repeatable.
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
    bool da = a.name == "." || a.name == "..", db = b.name == "." || b.name == "..";
    if (da != db) return da;
    return a.key != b.key ? a.key < b.key : a.name < b.name;
  });

  // Even an empty search leaves a record that DosFindNext recognises.
  data->reserved[0] = kMagic0;
  data->reserved[1] = kMagic1;
  // Lies beyond the last slot, so SearchOf finds no search while the magic still makes DosFindNext
  // answer DOS_NO_MORE_FILES.
  data->reserved[2] = 0xFF;
  if (found.empty()) return Fail(DOS_NO_MORE_FILES);
  int slot = TakeSlot();
  Search& s = g_searches[slot];
  s.live = true;
  s.serial = ++g_serial;
  s.entries = std::move(found);
  s.next = 1;
  data->reserved[2] = BYTE(slot);
  std::memcpy(data->reserved + 4, &s.serial, sizeof s.serial);
  Fill(data, s.entries[0]);
  // A single match needs no slot any more; the next call finds it not live and reports the end.
  if (s.entries.size() == 1) {
    s.live = false;
    s.entries.clear();
  }
  DosSetLastError(DOS_OK);
  return DOS_OK;
}

int DosFindNext(DosFindData* data) {
  if (!data) return Fail(DOS_INVALID_HANDLE);
  bool filled;
  Search* s = SearchOf(data, filled);
  if (!filled && !(data->reserved[0] == kMagic0 && data->reserved[1] == kMagic1)) return Fail(DOS_INVALID_HANDLE);
  if (!s || s->next >= s->entries.size()) return Fail(DOS_NO_MORE_FILES);
  // The entry is copied out before the list may be cleared below.
  Fill(data, s->entries[s->next++]);
  if (s->next >= s->entries.size()) {
    s->live = false;
    s->entries.clear();
  }
  DosSetLastError(DOS_OK);
  return DOS_OK;
}

void DosFindClose(DosFindData* data) {
  if (!data) return;
  bool filled;
  if (Search* s = SearchOf(data, filled)) {
    s->live = false;
    s->entries.clear();
  }
}
