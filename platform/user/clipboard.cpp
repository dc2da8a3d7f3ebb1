// The clipboard. Its state is one fixed record in the file "clipboard" of
// the runtime directory, read and written whole under a file lock; the data
// of each memory format is a file "clipboard-XXXX" beside it. A process
// keeps its own handles to the data (what it put there, what it read), and
// throws them away when it sees that the clipboard was emptied.
//
// A promised format is rendered by the process that owns the clipboard: a
// reader in another process marks the format wanted and waits; the owner's
// process finds the mark from a window-less timer that runs while it owns
// the clipboard, and asks its owner window with WM_RENDERFORMAT.

#include "platform/clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/atoms.h"
#include "platform/environ.h"
#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/memory.h"
#include "platform/user.h"
#include "user/clipboard_host.h"

namespace {

constexpr char kMagic[8] = {'V', 'L', 'M', 'C', 'L', 'I', 'P', '1'};
constexpr int kMaxFormats = 64;
// How long a reader waits for another process to render a promised format.
constexpr int kRenderWaitMs = 5000;
constexpr int kPollMs = 50;
// Data files larger than this are refused as damaged.
constexpr off_t kMaxDataBytes = off_t(256) * 1024 * 1024;

enum : std::uint8_t { kEntryData = 1, kEntryPromised = 2 };
enum : std::uint8_t { kEntryLocal = 0x01, kEntryWanted = 0x02 };

struct ClipEntry {
  std::uint16_t format;
  std::uint8_t state;
  std::uint8_t flags;
  std::uint32_t version;    // changes whenever the format's data is set
  std::uint32_t holderPid;  // the one process that sees a local entry
  std::uint32_t reserved;
};
static_assert(sizeof(ClipEntry) == 16);

struct ClipState {
  char magic[8];
  std::uint32_t generation;  // changes with every EmptyClipboard
  std::uint32_t nextVersion;
  std::uint32_t ownerPid;
  std::uint32_t openPid;
  std::uint16_t ownerHwnd;
  std::uint16_t openHwnd;
  std::uint16_t count;
  std::uint16_t reserved;
  ClipEntry entries[kMaxFormats];
};
static_assert(sizeof(ClipState) == 1056);

std::uint32_t Self() { return std::uint32_t(::getpid()); }

bool Alive(std::uint32_t pid) {
  if (pid == 0) return false;
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Formats whose handles are GDI objects or hold them: they cannot be
// copied into a file, so they stay with the process that put them there.
bool LocalOnly(UINT format) {
  return format == CF_BITMAP || format == CF_METAFILEPICT || format == CF_PALETTE || format == CF_OWNERDISPLAY ||
         format == CF_DSPBITMAP || format == CF_DSPMETAFILEPICT ||
         (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST);
}

bool GdiObjectFormat(UINT format) {
  return format == CF_BITMAP || format == CF_PALETTE || format == CF_DSPBITMAP ||
         (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST);
}

std::string DataPath(const std::string& dir, UINT format) {
  char name[32];
  std::snprintf(name, sizeof name, "/clipboard-%04x", unsigned(format));
  return dir + name;
}

// The state record, locked for as long as the object lives. The file is
// untrusted: a record that does not make sense reads as an empty clipboard.
class ClipFile {
 public:
  ClipFile() {
    if (!VelmoraRuntimeDir(dir_)) return;
    int fd = OpenLockedRuntimeFile(dir_, "clipboard");
    if (fd < 0) return;
    fd_ = fd;
    std::memset(&s_, 0, sizeof s_);
    if (::pread(fd_, &s_, sizeof s_, 0) != ssize_t(sizeof s_) || std::memcmp(s_.magic, kMagic, sizeof kMagic) != 0 ||
        s_.count > kMaxFormats) {
      std::memset(&s_, 0, sizeof s_);
      std::memcpy(s_.magic, kMagic, sizeof kMagic);
      return;
    }
    int kept = 0;
    for (int i = 0; i < s_.count; ++i) {
      const ClipEntry& e = s_.entries[i];
      if (e.format == 0 || (e.state != kEntryData && e.state != kEntryPromised)) continue;
      s_.entries[kept++] = e;
    }
    s_.count = std::uint16_t(kept);
  }
  ~ClipFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ClipFile(const ClipFile&) = delete;
  ClipFile& operator=(const ClipFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  ClipState& state() { return s_; }
  const std::string& dir() const { return dir_; }
  bool Save() { return fd_ >= 0 && ::pwrite(fd_, &s_, sizeof s_, 0) == ssize_t(sizeof s_); }

  ClipEntry* Find(UINT format) {
    for (int i = 0; i < s_.count; ++i)
      if (s_.entries[i].format == format) return &s_.entries[i];
    return nullptr;
  }
  static bool Visible(const ClipEntry& e) { return !(e.flags & kEntryLocal) || e.holderPid == Self(); }
  const ClipEntry* FindVisible(UINT format) {
    const ClipEntry* e = Find(format);
    return e && Visible(*e) ? e : nullptr;
  }

 private:
  int fd_ = -1;
  std::string dir_;
  ClipState s_{};
};

// A handle this process holds for the clipboard.
struct HeldData {
  UINT format;
  std::uint32_t generation;
  std::uint32_t version;
  HANDLE handle;
};

bool g_open = false;
HWND g_openHwnd = 0;
// While the owner renders, it may set data without opening the clipboard.
int g_rendering = 0;
std::vector<HeldData> g_held;
// The generation this process owns, and with which window.
bool g_owning = false;
std::uint32_t g_ownedGeneration = 0;
HWND g_ownerWindow = 0;
UINT g_timer = 0;
std::map<HWND, WNDPROC> g_subclassed;

// A picture block owns the metafile it names: freeing only the block
// would leave the metafile behind for good.
void FreeMetaFilePict(HGLOBAL h) {
  if (GlobalSize(h) >= sizeof(METAFILEPICT)) {
    if (const void* p = GlobalLock(h)) {
      METAFILEPICT pict;
      std::memcpy(&pict, p, sizeof pict);
      GlobalUnlock(h);
      if (pict.hMF) DeleteMetaFile(pict.hMF);
    }
  }
  GlobalFree(h);
}

void FreeHeld(const HeldData& d) {
  if (GdiObjectFormat(d.format)) {
    DeleteObject(d.handle);
  } else if (d.format == CF_METAFILEPICT || d.format == CF_DSPMETAFILEPICT) {
    FreeMetaFilePict(d.handle);
  } else {
    GlobalFree(d.handle);
  }
}

void DropHeld(UINT format) {
  for (auto it = g_held.begin(); it != g_held.end(); ++it) {
    if (it->format == format) {
      FreeHeld(*it);
      g_held.erase(it);
      return;
    }
  }
}

// Brings this process up to the state just read: data of an older
// generation is freed. Returns the window that lost the clipboard, which
// must hear WM_DESTROYCLIPBOARD once the lock is given back.
HWND Sync(const ClipState& s) {
  for (auto it = g_held.begin(); it != g_held.end();) {
    if (it->generation != s.generation) {
      FreeHeld(*it);
      it = g_held.erase(it);
    } else {
      ++it;
    }
  }
  if (g_owning && (s.generation != g_ownedGeneration || s.ownerPid != Self())) {
    g_owning = false;
    return g_ownerWindow ? g_ownerWindow : HWND(0);
  }
  return 0;
}

void TellDestroyed(HWND lost) {
  if (lost && IsWindow(lost)) SendMessage(lost, WM_DESTROYCLIPBOARD, 0, 0);
}

void UpdateTimer();

std::vector<UINT> WantedOfMine(ClipState& s) {
  std::vector<UINT> wanted;
  if (s.ownerPid != Self()) return wanted;
  for (int i = 0; i < s.count; ++i)
    if (s.entries[i].state == kEntryPromised && (s.entries[i].flags & kEntryWanted)) wanted.push_back(s.entries[i].format);
  return wanted;
}

void Render(HWND owner, UINT msg, UINT format) {
  if (!owner || !IsWindow(owner)) return;
  ++g_rendering;
  SendMessage(owner, msg, WPARAM(format), 0);
  --g_rendering;
}

// Runs in the owner's process while it holds the clipboard or its data:
// notices that another process emptied the clipboard, and renders what
// another process wants.
void PollProc(HWND, UINT, UINT, DWORD) {
  HWND lost = 0;
  HWND owner = 0;
  std::vector<UINT> wanted;
  {
    ClipFile f;
    if (!f.ok()) return;
    lost = Sync(f.state());
    wanted = WantedOfMine(f.state());
    owner = f.state().ownerHwnd;
  }
  TellDestroyed(lost);
  for (UINT format : wanted) {
    Render(owner, WM_RENDERFORMAT, format);
    ClipFile f;
    if (!f.ok()) break;
    if (ClipEntry* e = f.Find(format)) {
      e->flags &= std::uint8_t(~kEntryWanted);
      f.Save();
    }
  }
  UpdateTimer();
}

void UpdateTimer() {
  bool needed = g_owning || !g_held.empty();
  if (needed && !g_timer) g_timer = SetTimer(0, 0, kPollMs, PollProc);
  if (!needed && g_timer) {
    KillTimer(0, g_timer);
    g_timer = 0;
  }
}

// The owner window must render every promised format before it goes.
void RenderAllBeforeDestroy(HWND hwnd) {
  bool promised = false;
  {
    ClipFile f;
    if (!f.ok()) return;
    ClipState& s = f.state();
    if (s.ownerPid != Self() || s.ownerHwnd != hwnd) return;
    for (int i = 0; i < s.count; ++i) promised = promised || s.entries[i].state == kEntryPromised;
  }
  if (promised) Render(hwnd, WM_RENDERALLFORMATS, 0);
  ClipFile f;
  if (!f.ok()) return;
  ClipState& s = f.state();
  if (s.ownerPid != Self() || s.ownerHwnd != hwnd) return;
  // Nobody is left to keep the promises that were not kept.
  int kept = 0;
  for (int i = 0; i < s.count; ++i)
    if (s.entries[i].state != kEntryPromised) s.entries[kept++] = s.entries[i];
  s.count = std::uint16_t(kept);
  s.ownerHwnd = 0;
  f.Save();
  if (g_owning && g_ownerWindow == hwnd) g_ownerWindow = 0;
}

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = g_subclassed.find(hwnd);
  WNDPROC next = it != g_subclassed.end() ? it->second : DefWindowProc;
  if (msg == WM_DESTROY) RenderAllBeforeDestroy(hwnd);
  LRESULT r = CallWindowProc(next, hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) g_subclassed.erase(hwnd);
  return r;
}

void WatchOwner(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd) || g_subclassed.count(hwnd)) return;
  WNDPROC old = SetWindowProc(hwnd, OwnerProc);
  if (old) g_subclassed[hwnd] = old;
}

// Writes the bytes of a format to a new file, to be renamed into place
// under the lock.
bool WriteDataFile(const std::string& tmp, const void* bytes, DWORD size) {
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(bytes);
  DWORD left = size;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    p += n;
    left -= DWORD(n);
  }
  ::close(fd);
  return true;
}

HGLOBAL ReadDataFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || st.st_size > kMaxDataBytes) {
    ::close(fd);
    return 0;
  }
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(st.st_size));
  char* p = h && st.st_size > 0 ? static_cast<char*>(GlobalLock(h)) : nullptr;
  if (h && st.st_size > 0 && !p) {
    GlobalFree(h);
    ::close(fd);
    return 0;
  }
  off_t done = 0;
  while (p && done < st.st_size) {
    ssize_t n = ::pread(fd, p + done, std::size_t(st.st_size - done), done);
    if (n <= 0) break;
    done += n;
  }
  ::close(fd);
  if (p) GlobalUnlock(h);
  if (done != st.st_size) {
    GlobalFree(h);
    return 0;
  }
  return h;
}

HANDLE Held(UINT format, std::uint32_t generation, std::uint32_t version) {
  for (const HeldData& d : g_held)
    if (d.format == format && d.generation == generation && d.version == version) return d.handle;
  return 0;
}

void Hold(UINT format, std::uint32_t generation, std::uint32_t version, HANDLE h) {
  for (HeldData& d : g_held) {
    if (d.format == format) {
      if (d.handle != h) FreeHeld(d);
      d = {format, generation, version, h};
      return;
    }
  }
  g_held.push_back({format, generation, version, h});
}

bool MayWrite(const ClipState& s) {
  if (g_rendering > 0 && s.ownerPid == Self()) return true;
  return g_open && s.openPid == Self();
}

enum class Lookup { Missing, Data, PromisedHere, PromisedThere };

// What a format holds now; the handle when this process has it already.
Lookup Look(UINT format, HANDLE& h, HWND& owner, std::uint32_t& generation) {
  ClipFile f;
  if (!f.ok()) return Lookup::Missing;
  ClipState& s = f.state();
  HWND lost = Sync(s);
  generation = s.generation;
  owner = s.ownerHwnd;
  const ClipEntry* e = f.FindVisible(format);
  Lookup r = Lookup::Missing;
  h = 0;
  if (e && e->state == kEntryData) {
    h = Held(format, s.generation, e->version);
    if (!h && !(e->flags & kEntryLocal)) {
      h = ReadDataFile(DataPath(f.dir(), format));
      if (h) Hold(format, s.generation, e->version, h);
    }
    r = h ? Lookup::Data : Lookup::Missing;
  } else if (e && e->state == kEntryPromised) {
    if (s.ownerPid == Self()) {
      r = Lookup::PromisedHere;
    } else if (Alive(s.ownerPid)) {
      ClipEntry* w = f.Find(format);
      w->flags |= kEntryWanted;
      r = f.Save() ? Lookup::PromisedThere : Lookup::Missing;
    }
  }
  if (lost) {
    // Not expected while the clipboard is open here, but never sent under the lock.
    TellDestroyed(lost);
  }
  return r;
}

// Text another host program put on the host's clipboard becomes the
// clipboard's CF_TEXT, unless the same text is there already (a process of
// the system put it, with its other formats) or another process has the
// clipboard open.
void AdoptHostText() {
  std::string text;
  if (!HostClipboardTake(text)) return;
  std::string dir;
  if (!VelmoraRuntimeDir(dir)) return;
  char name[64];
  std::snprintf(name, sizeof name, "/clipboard-host.%u.tmp", unsigned(Self()));
  std::string tmp = dir + name;
  if (!WriteDataFile(tmp, text.c_str(), DWORD(text.size() + 1))) return;
  HWND lost = 0;
  {
    ClipFile f;
    if (!f.ok()) {
      ::unlink(tmp.c_str());
      return;
    }
    ClipState& s = f.state();
    const ClipEntry* e = f.FindVisible(CF_TEXT);
    if (e && e->state == kEntryData) {
      std::ifstream in(DataPath(f.dir(), CF_TEXT), std::ios::binary);
      std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (std::string(have.c_str()) == text) {
        ::unlink(tmp.c_str());
        return;
      }
    }
    if ((s.openPid && s.openPid != Self() && Alive(s.openPid)) || (g_open && s.openPid == Self())) {
      ::unlink(tmp.c_str());
      return;
    }
    for (int i = 0; i < s.count; ++i)
      if (s.entries[i].state == kEntryData && !(s.entries[i].flags & kEntryLocal))
        ::unlink(DataPath(f.dir(), s.entries[i].format).c_str());
    s.count = 1;
    s.generation += 1;
    s.ownerPid = 0;
    s.ownerHwnd = 0;
    s.entries[0] = {};
    s.entries[0].format = CF_TEXT;
    s.entries[0].state = kEntryData;
    s.entries[0].version = ++s.nextVersion;
    if (::rename(tmp.c_str(), DataPath(f.dir(), CF_TEXT).c_str()) != 0) {
      ::unlink(tmp.c_str());
      return;
    }
    f.Save();
    lost = Sync(s);
  }
  TellDestroyed(lost);
  UpdateTimer();
}

}  // namespace

BOOL OpenClipboard(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  AdoptHostText();
  HWND lost = 0;
  {
    ClipFile f;
    if (!f.ok()) return FALSE;
    ClipState& s = f.state();
    lost = Sync(s);
    if (s.openPid && s.openPid != Self() && Alive(s.openPid)) return FALSE;
    if (s.openPid == Self() && g_open && g_openHwnd != hwnd) return FALSE;
    s.openPid = Self();
    s.openHwnd = hwnd;
    if (!f.Save()) return FALSE;
  }
  g_open = true;
  g_openHwnd = hwnd;
  TellDestroyed(lost);
  UpdateTimer();
  return TRUE;
}

BOOL CloseClipboard() {
  if (!g_open) return FALSE;
  g_open = false;
  g_openHwnd = 0;
  ClipFile f;
  if (!f.ok()) return FALSE;
  ClipState& s = f.state();
  if (s.openPid == Self()) {
    s.openPid = 0;
    s.openHwnd = 0;
    f.Save();
  }
  return TRUE;
}

BOOL EmptyClipboard() {
  HWND lost = 0;
  {
    ClipFile f;
    if (!f.ok()) return FALSE;
    ClipState& s = f.state();
    if (!g_open || s.openPid != Self()) return FALSE;
    lost = Sync(s);
    for (int i = 0; i < s.count; ++i)
      if (s.entries[i].state == kEntryData && !(s.entries[i].flags & kEntryLocal))
        ::unlink(DataPath(f.dir(), s.entries[i].format).c_str());
    s.count = 0;
    s.generation += 1;
    s.ownerPid = Self();
    s.ownerHwnd = g_openHwnd;
    if (!f.Save()) return FALSE;
    // The old owner, when it is here, hears it below; in another process it
    // finds out from its own poll.
    HWND ours = Sync(s);
    if (!lost) lost = ours;
    g_owning = true;
    g_ownedGeneration = s.generation;
    g_ownerWindow = g_openHwnd;
  }
  TellDestroyed(lost);
  UpdateTimer();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (format == 0) return 0;
  bool local = LocalOnly(format);
  if (data) {
    HandleKind kind = HandleKindOf(data);
    if (kind == HandleKind::None) return 0;
    if (!GdiObjectFormat(format) && kind != HandleKind::GlobalMemory) return 0;
  }
  std::string dir;
  if (!VelmoraRuntimeDir(dir)) return 0;
  std::string tmp;
  if (data && !local) {
    char name[64];
    std::snprintf(name, sizeof name, "/clipboard-%04x.%u.tmp", unsigned(format), unsigned(Self()));
    tmp = dir + name;
    DWORD size = GlobalSize(data);
    const void* bytes = size ? GlobalLock(data) : "";
    if (!bytes) return 0;
    bool written = WriteDataFile(tmp, bytes, size);
    if (size) GlobalUnlock(data);
    if (!written) return 0;
  }
  HWND watch = 0;
  {
    ClipFile f;
    // Only the owner may promise: it is the one asked to keep the promise.
    bool owner = f.ok() && f.state().ownerPid == Self() && (g_rendering > 0 || f.state().ownerHwnd == g_openHwnd);
    if (!f.ok() || !MayWrite(f.state()) || (!data && !owner)) {
      if (!tmp.empty()) ::unlink(tmp.c_str());
      return 0;
    }
    ClipState& s = f.state();
    ClipEntry* e = f.Find(format);
    if (!e) {
      if (s.count >= kMaxFormats) {
        if (!tmp.empty()) ::unlink(tmp.c_str());
        return 0;
      }
      e = &s.entries[s.count++];
    } else if (e->state == kEntryData && !(e->flags & kEntryLocal) && tmp.empty()) {
      ::unlink(DataPath(f.dir(), format).c_str());
    }
    *e = {};
    e->format = std::uint16_t(format);
    e->state = data ? kEntryData : kEntryPromised;
    e->flags = local ? kEntryLocal : 0;
    e->holderPid = local ? Self() : 0;
    e->version = ++s.nextVersion;
    if (!tmp.empty() && ::rename(tmp.c_str(), DataPath(f.dir(), format).c_str()) != 0) {
      ::unlink(tmp.c_str());
      return 0;
    }
    if (!f.Save()) return 0;
    if (data) {
      Hold(format, s.generation, e->version, data);
    } else {
      DropHeld(format);
      watch = s.ownerHwnd;
    }
  }
  WatchOwner(watch);
  UpdateTimer();
  if (data && format == CF_TEXT) {
    // Other host programs can paste it too.
    DWORD size = GlobalSize(data);
    const char* p = static_cast<const char*>(GlobalLock(data));
    if (p) HostClipboardPut(std::string(p, strnlen(p, size)));
    GlobalUnlock(data);
  }
  return data ? data : HANDLE(0);
}

HANDLE GetClipboardData(UINT format) {
  if (!g_open) return 0;
  HANDLE h = 0;
  HWND owner = 0;
  std::uint32_t generation = 0;
  switch (Look(format, h, owner, generation)) {
    case Lookup::Data:
      return h;
    case Lookup::Missing:
      return 0;
    case Lookup::PromisedHere:
      Render(owner, WM_RENDERFORMAT, format);
      return Look(format, h, owner, generation) == Lookup::Data ? h : HANDLE(0);
    case Lookup::PromisedThere:
      break;
  }
  // Another process renders: wait until the data is there, or the owner
  // has given up (the mark is gone), or it is gone itself.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRenderWaitMs);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::uint32_t ownerPid = 0;
    {
      ClipFile f;
      if (!f.ok()) return 0;
      ClipState& s = f.state();
      const ClipEntry* e = f.FindVisible(format);
      if (s.generation != generation || !e) return 0;
      if (e->state == kEntryData) break;
      if (!(e->flags & kEntryWanted)) return 0;
      ownerPid = s.ownerPid;
    }
    if (!Alive(ownerPid)) return 0;
  }
  return Look(format, h, owner, generation) == Lookup::Data ? h : HANDLE(0);
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (format == CF_TEXT) AdoptHostText();
  ClipFile f;
  return f.ok() && f.FindVisible(format) != nullptr;
}

UINT EnumClipboardFormats(UINT format) {
  if (!g_open) return 0;
  ClipFile f;
  if (!f.ok()) return 0;
  ClipState& s = f.state();
  bool past = format == 0;
  for (int i = 0; i < s.count; ++i) {
    const ClipEntry& e = s.entries[i];
    if (!ClipFile::Visible(e)) continue;
    if (past) return e.format;
    if (e.format == format) past = true;
  }
  return 0;
}

int CountClipboardFormats() {
  AdoptHostText();
  ClipFile f;
  if (!f.ok()) return 0;
  int n = 0;
  for (int i = 0; i < f.state().count; ++i) n += ClipFile::Visible(f.state().entries[i]) ? 1 : 0;
  return n;
}

UINT RegisterClipboardFormat(LPCSTR name) {
  if (!name || !name[0] || name[0] == '#') return 0;
  ATOM a = GlobalAddAtom(name);
  return a >= MAXINTATOM ? UINT(a) : 0;
}

int GetClipboardFormatName(UINT format, LPSTR buffer, int size) {
  if (format < MAXINTATOM || !buffer || size <= 0) return 0;
  return int(GlobalGetAtomName(ATOM(format), buffer, size));
}

HWND GetClipboardOwner() {
  ClipFile f;
  if (!f.ok()) return 0;
  const ClipState& s = f.state();
  return s.ownerPid == Self() && IsWindow(s.ownerHwnd) ? HWND(s.ownerHwnd) : HWND(0);
}

HWND GetOpenClipboardWindow() {
  ClipFile f;
  if (!f.ok()) return 0;
  const ClipState& s = f.state();
  return s.openPid == Self() && IsWindow(s.openHwnd) ? HWND(s.openHwnd) : HWND(0);
}
