// DDE between processes: one Unix socket a process in the runtime
// directory's "dde" folder, peer windows standing for the other processes'
// windows, and DDE messages with their data blocks copied across.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/atoms.h"
#include "platform/clipboard.h"
#include "platform/ddetransport.h"
#include "platform/environ.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/metafile.h"
#include "platform/queue.h"
#include "platform/timever.h"
#include "platform/window.h"
#include "user/wm.h"

namespace {

enum FrameKind : BYTE { kHello = 1, kPost, kSend, kReply, kGone };

struct FrameHead {
  DWORD size;  // bytes after the head
  BYTE kind;
  BYTE pad;
  WORD msg;
  WORD to;     // a window of the receiver (0xFFFF: its top-level windows)
  WORD from;   // a window of the sender (the wParam of a DDE message)
  DWORD lParam;
  DWORD seq;
  std::int32_t result;
};
static_assert(sizeof(FrameHead) == 24);

// A frame larger than this is garbage: the peer is given up.
constexpr DWORD kFrameLimit = 64u << 20;

// What a data block carried across holds besides its bytes.
enum BlockKind : BYTE { kPlainBlock = 0, kBitmapData = 1, kMetafileData = 2 };

struct Peer {
  int fd = -1;
  DWORD pid = 0;
  std::vector<BYTE> in;
  bool dead = false;
};

struct PeerWindow {
  DWORD pid;
  HWND remote;
};

// A block whose fate waits for an answer: an original this side sent
// (freed when the partner acknowledges it positively: it freed its copy)
// or a copy this side received that the protocol leaves to the sender
// (freed when the receiver answers for it, or with the next message).
struct Held {
  HWND local;    // the local window of the conversation
  HWND partner;  // the peer window
  ATOM item;
  HGLOBAL block;
  bool copy;
  bool freeOnPositive;  // a copy the receiver does not free when it says yes
  bool untilNext;       // a copy nobody answers for: freed with the next message
  bool execute;         // an EXECUTE's commands; handle is the sender's value
  HGLOBAL senderBlock;  // for an EXECUTE copy: the sender's handle
};

DWORD g_openPid = 0;
int g_listen = -1;
std::string g_path;
std::vector<std::unique_ptr<Peer>> g_peers;
std::map<HWND, PeerWindow> g_peerWindows;
std::map<std::pair<DWORD, HWND>, HWND> g_peerWindowOf;
std::map<HWND, std::vector<DWORD>> g_exposed;  // local windows named to peers
std::vector<Held> g_held;
// Which local window talked with which peer window: a peer that goes
// ends exactly those conversations.
std::vector<std::pair<HWND, HWND>> g_talks;
DWORD g_seq = 0;
int g_givenUp = 0;
int g_depth = 0;  // frames being handled: peers are reaped only outside
bool g_classMade = false;

bool IsOpen() { return g_listen >= 0 && g_openPid == DWORD(getpid()); }

bool WriteAll(int fd, const void* data, size_t n) {
  const BYTE* p = static_cast<const BYTE*>(data);
  while (n) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

void Put(std::vector<BYTE>& out, const void* data, size_t n) {
  const BYTE* p = static_cast<const BYTE*>(data);
  out.insert(out.end(), p, p + n);
}

template <class T>
void PutValue(std::vector<BYTE>& out, T v) {
  Put(out, &v, sizeof v);
}

struct Reader {
  const BYTE* p;
  size_t left;
  bool ok = true;
  template <class T>
  T Get() {
    T v{};
    if (left < sizeof v) {
      ok = false;
      return v;
    }
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    left -= sizeof v;
    return v;
  }
  const BYTE* Take(size_t n) {
    if (left < n) {
      ok = false;
      return nullptr;
    }
    const BYTE* r = p;
    p += n;
    left -= n;
    return r;
  }
};

void GiveUp(Peer* peer, const char* why);

bool SendFrame(Peer* peer, FrameHead head, const std::vector<BYTE>& body) {
  if (peer->dead) return false;
  head.size = DWORD(body.size());
  if (!WriteAll(peer->fd, &head, sizeof head) || (!body.empty() && !WriteAll(peer->fd, body.data(), body.size()))) {
    GiveUp(peer, "the connection broke");
    return false;
  }
  return true;
}

Peer* FindPeer(DWORD pid) {
  for (auto& p : g_peers)
    if (p->pid == pid && !p->dead) return p.get();
  return nullptr;
}

LRESULT PeerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

HWND PeerWindowFor(DWORD pid, HWND remote) {
  if (!remote) return 0;
  auto it = g_peerWindowOf.find({pid, remote});
  if (it != g_peerWindowOf.end()) return it->second;
  if (!g_classMade) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PeerWindowProc;
    wc.lpszClassName = "VlmDdePeer";
    RegisterClass(&wc);
    g_classMade = true;
  }
  HWND h = CreateWindow("VlmDdePeer", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (!h) return 0;
  g_peerWindows[h] = {pid, remote};
  g_peerWindowOf[{pid, remote}] = h;
  return h;
}

void DropPeerWindow(HWND h) {
  auto it = g_peerWindows.find(h);
  if (it == g_peerWindows.end()) return;
  g_peerWindowOf.erase({it->second.pid, it->second.remote});
  g_peerWindows.erase(it);
  std::erase_if(g_talks, [&](const std::pair<HWND, HWND>& t) { return t.second == h; });
  DestroyWindow(h);
}

void Talked(HWND local, HWND peerWindow) {
  if (!local || !peerWindow) return;
  std::pair<HWND, HWND> t{local, peerWindow};
  if (std::find(g_talks.begin(), g_talks.end(), t) == g_talks.end()) g_talks.push_back(t);
}

// The remote handle to put in a frame for a local window; peer windows of
// a third process cannot be named across and become 0.
WORD Expose(HWND local, DWORD pid) {
  if (!local || g_peerWindows.count(local)) return 0;
  auto& who = g_exposed[local];
  if (std::find(who.begin(), who.end(), pid) == who.end()) who.push_back(pid);
  return local;
}

// ---- data blocks ---------------------------------------------------------

// Frees a DDE data block with the picture it names (DATA and POKE carry a
// bitmap or a METAFILEPICT handle after the status and format words).
void FreeDataBlock(HGLOBAL h, bool withPicture) {
  if (withPicture && GlobalSize(h) >= 6) {
    if (auto* p = static_cast<BYTE*>(GlobalLock(h))) {
      std::int16_t format;
      WORD value;
      std::memcpy(&format, p + 2, 2);
      std::memcpy(&value, p + 4, 2);
      GlobalUnlock(h);
      if (format == CF_BITMAP) {
        DeleteObject(value);
      } else if (format == CF_METAFILEPICT && GlobalSize(value) >= sizeof(METAFILEPICT)) {
        if (auto* mp = static_cast<METAFILEPICT*>(GlobalLock(value))) {
          HMETAFILE mf = mp->hMF;
          GlobalUnlock(value);
          DeleteMetaFile(mf);
        }
        GlobalFree(value);
      }
    }
  }
  GlobalFree(h);
}

bool CarriesPicture(UINT msg) { return msg == WM_DDE_DATA || msg == WM_DDE_POKE; }

// Writes a block (and, for DATA and POKE, the picture it names) into body.
bool PutBlock(std::vector<BYTE>& body, HGLOBAL h, UINT msg) {
  DWORD size = GlobalSize(h);
  auto* p = static_cast<const BYTE*>(GlobalLock(h));
  if (!p) return false;
  std::vector<BYTE> bytes(p, p + size);
  GlobalUnlock(h);
  BlockKind kind = kPlainBlock;
  std::vector<BYTE> extra;
  if (CarriesPicture(msg) && size >= 6) {
    std::int16_t format;
    WORD value;
    std::memcpy(&format, bytes.data() + 2, 2);
    std::memcpy(&value, bytes.data() + 4, 2);
    if (format == CF_BITMAP) {
      BITMAP bm{};
      if (GetObject(value, sizeof bm, &bm) == int(sizeof bm)) {
        std::uint64_t n = std::uint64_t(std::uint16_t(bm.bmWidthBytes)) * std::uint16_t(bm.bmHeight) * bm.bmPlanes;
        if (n > kFrameLimit / 2) return false;
        std::vector<BYTE> bits(n);
        if (n && GetBitmapBits(value, LONG(n), bits.data()) != LONG(n)) return false;
        kind = kBitmapData;
        PutValue<std::int16_t>(extra, bm.bmWidth);
        PutValue<std::int16_t>(extra, bm.bmHeight);
        PutValue<BYTE>(extra, bm.bmPlanes);
        PutValue<BYTE>(extra, bm.bmBitsPixel);
        PutValue<DWORD>(extra, DWORD(n));
        Put(extra, bits.data(), bits.size());
      }
    } else if (format == CF_METAFILEPICT && GlobalSize(value) >= sizeof(METAFILEPICT)) {
      METAFILEPICT mp{};
      if (auto* q = static_cast<METAFILEPICT*>(GlobalLock(value))) {
        mp = *q;
        GlobalUnlock(value);
        LONG n = GdiGetMetaFileBits(mp.hMF, nullptr, 0);
        if (n > 0 && DWORD(n) < kFrameLimit / 2) {
          std::vector<BYTE> bits(static_cast<size_t>(n));
          if (GdiGetMetaFileBits(mp.hMF, bits.data(), n) == n) {
            kind = kMetafileData;
            PutValue<std::int16_t>(extra, mp.mm);
            PutValue<std::int16_t>(extra, mp.xExt);
            PutValue<std::int16_t>(extra, mp.yExt);
            PutValue<DWORD>(extra, DWORD(n));
            Put(extra, bits.data(), bits.size());
          }
        }
      }
    }
  }
  PutValue<BYTE>(body, kind);
  PutValue<DWORD>(body, size);
  Put(body, bytes.data(), bytes.size());
  Put(body, extra.data(), extra.size());
  return true;
}

// Makes the receiver's copy of a block; 0 for bytes that make no sense.
HGLOBAL TakeBlock(Reader& r, UINT msg) {
  BYTE kind = r.Get<BYTE>();
  DWORD size = r.Get<DWORD>();
  const BYTE* bytes = r.Take(size);
  if (!r.ok || kind > kMetafileData || (kind != kPlainBlock && size < 6)) return 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size ? size : 1);
  if (!h) return 0;
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  if (size) std::memcpy(p, bytes, size);
  WORD made = 0;
  bool ok = true;
  if (kind == kBitmapData) {
    auto w = r.Get<std::int16_t>();
    auto ht = r.Get<std::int16_t>();
    auto planes = r.Get<BYTE>();
    auto bpp = r.Get<BYTE>();
    DWORD n = r.Get<DWORD>();
    const BYTE* bits = r.Take(n);
    ok = r.ok && w > 0 && ht > 0 && (made = CreateBitmap(w, ht, planes, bpp, nullptr)) != 0;
    if (ok && n) SetBitmapBits(made, n, bits);
  } else if (kind == kMetafileData) {
    METAFILEPICT mp{};
    mp.mm = r.Get<std::int16_t>();
    mp.xExt = r.Get<std::int16_t>();
    mp.yExt = r.Get<std::int16_t>();
    DWORD n = r.Get<DWORD>();
    const BYTE* bits = r.Take(n);
    ok = r.ok && (mp.hMF = GdiSetMetaFileBits(bits, LONG(n))) != 0;
    HGLOBAL pict = ok ? GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof mp) : 0;
    if (ok && pict) {
      *static_cast<METAFILEPICT*>(GlobalLock(pict)) = mp;
      GlobalUnlock(pict);
      made = pict;
    } else if (ok) {
      DeleteMetaFile(mp.hMF);
      ok = false;
    }
  }
  if (ok && kind != kPlainBlock) std::memcpy(p + 4, &made, 2);
  // A DATA or POKE of a picture format that came without its picture
  // names the sender's handle, which is nothing here (or another object
  // of this process): the value is no handle at all.
  if (ok && kind == kPlainBlock && CarriesPicture(msg) && size >= 6) {
    std::int16_t format;
    std::memcpy(&format, p + 2, 2);
    if (format == CF_BITMAP || format == CF_METAFILEPICT) std::memset(p + 4, 0, 2);
  }
  GlobalUnlock(h);
  if (!ok) {
    GlobalFree(h);
    return 0;
  }
  return h;
}

// Which words of a DDE message's lParam are blocks: bit 0 the low word,
// bit 1 the high word.
int BlockWords(UINT msg) {
  switch (msg) {
    case WM_DDE_DATA:
    case WM_DDE_POKE:
    case WM_DDE_ADVISE:
      return 1;
    case WM_DDE_EXECUTE:
      return 2;
    default:
      return 0;
  }
}

WORD StatusOf(HGLOBAL h) {
  WORD s = 0;
  if (GlobalSize(h) >= 2)
    if (auto* p = static_cast<BYTE*>(GlobalLock(h))) {
      std::memcpy(&s, p, 2);
      GlobalUnlock(h);
    }
  return s;
}

constexpr WORD kAck = 0x8000;      // DDEACK fAck
constexpr WORD kAckReq = 0x8000;   // DDEDATA fAckReq
constexpr WORD kRelease = 0x2000;  // DDEDATA fRelease

// The receiver answered for an item (ACK) or sent the next message: the
// blocks waiting for that are settled.
void SettleHeld(HWND local, HWND partner, UINT msg, LPARAM lParam, bool sending) {
  ATOM item = HIWORD(lParam);
  bool positive = msg == WM_DDE_ACK && (LOWORD(lParam) & kAck);
  for (auto it = g_held.begin(); it != g_held.end();) {
    bool mine = it->local == local && it->partner == partner;
    bool settle = false, free = false;
    if (mine && it->untilNext) {
      settle = free = true;
    } else if (mine && msg == WM_DDE_ACK && !it->execute && it->item == item) {
      if (it->copy && sending) {
        settle = true;
        free = !positive || it->freeOnPositive;
      } else if (!it->copy && !sending) {
        settle = true;
        free = positive;  // on a refusal the sender frees it itself
      }
    } else if (mine && msg == WM_DDE_TERMINATE) {
      settle = true;
      free = it->copy;
    }
    if (settle) {
      if (free) FreeDataBlock(it->block, true);
      it = g_held.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- frames out ----------------------------------------------------------

Peer* Connect(DWORD pid);

bool WaitReply(Peer* peer, DWORD seq, LRESULT* result);

BOOL ForwardPost(HWND to, UINT msg, WPARAM wParam, LPARAM lParam) {
  const PeerWindow pw = g_peerWindows[to];
  Peer* peer = FindPeer(pw.pid);
  if (!peer) peer = Connect(pw.pid);
  if (!peer) return FALSE;
  HWND from = HWND(wParam);
  FrameHead head{};
  head.kind = kPost;
  head.msg = WORD(msg);
  head.to = pw.remote;
  head.from = Expose(from, pw.pid);
  head.lParam = DWORD(lParam);
  std::vector<BYTE> body;
  int words = (msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST) ? BlockWords(msg) : 0;
  HGLOBAL block = 0;
  if (words) {
    block = (words & 1) ? LOWORD(lParam) : HIWORD(lParam);
    if (block && GlobalSize(block) && !PutBlock(body, block, msg)) return FALSE;
    if (!block || !GlobalSize(block)) body.clear();
  }
  // An ACK that hands back the commands of an EXECUTE names the sender's
  // handle; the copy made here goes.
  if (msg == WM_DDE_ACK) {
    for (auto it = g_held.begin(); it != g_held.end(); ++it)
      if (it->execute && it->local == from && it->partner == to && it->block == HIWORD(lParam)) {
        head.lParam = MAKELONG(LOWORD(lParam), it->senderBlock);
        GlobalFree(it->block);
        g_held.erase(it);
        break;
      }
  }
  if (msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST) SettleHeld(from, to, msg, lParam, true);
  Talked(from, to);
  if (!SendFrame(peer, head, body)) return FALSE;
  if (block && words) {
    WORD status = msg == WM_DDE_EXECUTE ? 0 : StatusOf(block);
    bool data = msg == WM_DDE_DATA || msg == WM_DDE_POKE;
    if (data && (status & kRelease) && !(status & kAckReq)) {
      FreeDataBlock(block, true);  // the receiver frees its copy
    } else if ((data && (status & kRelease)) || msg == WM_DDE_ADVISE) {
      g_held.push_back({from, to, ATOM(HIWORD(lParam)), block, false, false, false, false, 0});
    }
  }
  return TRUE;
}

LRESULT ForwardSend(HWND to, UINT msg, WPARAM wParam, LPARAM lParam) {
  const PeerWindow pw = g_peerWindows[to];
  Peer* peer = FindPeer(pw.pid);
  if (!peer) peer = Connect(pw.pid);
  if (!peer) return 0;
  FrameHead head{};
  head.kind = kSend;
  head.msg = WORD(msg);
  head.to = pw.remote;
  head.from = (msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST) ? Expose(HWND(wParam), pw.pid) : WORD(wParam);
  head.lParam = DWORD(lParam);
  head.seq = ++g_seq;
  Talked(HWND(wParam), to);
  if (!SendFrame(peer, head, {})) return 0;
  LRESULT r = 0;
  WaitReply(peer, head.seq, &r);
  return r;
}

// ---- frames in -----------------------------------------------------------

void GiveUp(Peer* peer, const char* why) {
  if (peer->dead) return;
  peer->dead = true;
  ++g_givenUp;
  std::fprintf(stderr, "velmora: DDE peer process %u given up: %s\n", unsigned(peer->pid), why);
  close(peer->fd);
  peer->fd = -1;
  // Its windows are gone for us: every conversation with them hears a
  // TERMINATE from the partner, as if it had ended them.
  std::vector<HWND> gone;
  for (auto& [h, pw] : g_peerWindows)
    if (pw.pid == peer->pid) gone.push_back(h);
  for (HWND h : gone) {
    for (auto it = g_held.begin(); it != g_held.end();) {
      if (it->partner == h) {
        if (it->copy) FreeDataBlock(it->block, !it->execute);
        it = g_held.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& [local, pw] : g_talks)
      if (pw == h && IsWindow(local)) PostMessage(local, WM_DDE_TERMINATE, h, 0);
  }
  for (auto& [local, who] : g_exposed) who.erase(std::remove(who.begin(), who.end(), peer->pid), who.end());
  for (HWND h : gone) DropPeerWindow(h);
}

void DeliverLocalBroadcast(UINT msg, WPARAM wParam, LPARAM lParam) {
  std::vector<HWND> tops = DesktopWindow()->children;
  for (HWND h : tops)
    if (!g_peerWindows.count(h) && IsWindow(h)) SendMessage(h, msg, wParam, lParam);
}

void HandleFrame(Peer* peer, const FrameHead& head, Reader& r) {
  switch (head.kind) {
    case kHello:
      peer->pid = head.lParam;
      return;
    case kGone: {
      auto it = g_peerWindowOf.find({peer->pid, HWND(head.from)});
      if (it != g_peerWindowOf.end()) DropPeerWindow(it->second);
      return;
    }
    case kReply:
      return;  // a reply nobody waits for any more
    case kPost:
    case kSend:
      break;
    default:
      GiveUp(peer, "a frame of an unknown kind");
      return;
  }
  UINT msg = head.msg;
  // Only DDE crosses: a peer cannot drive the program's windows otherwise.
  bool dde = msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST;
  HWND to = head.to;
  bool broadcast = to == HWND_BROADCAST;
  if (!dde || (broadcast && msg != WM_DDE_INITIATE) || (!broadcast && (!IsWindow(to) || g_peerWindows.count(to)))) {
    if (head.kind == kSend) SendFrame(peer, {0, kReply, 0, 0, 0, 0, 0, head.seq, 0}, {});
    return;  // the window went meanwhile
  }
  HWND from = dde ? PeerWindowFor(peer->pid, head.from) : HWND(head.from);
  LPARAM lParam = head.lParam;
  int words = dde ? BlockWords(msg) : 0;
  HGLOBAL copy = 0;
  if (head.kind == kPost && words && r.left) {
    copy = TakeBlock(r, msg);
    if (!copy) {
      GiveUp(peer, "a data block that makes no sense");
      return;
    }
    lParam = (words & 1) ? MAKELONG(copy, HIWORD(lParam)) : MAKELONG(LOWORD(lParam), copy);
  } else if (words) {
    // The sender's handle means nothing here.
    lParam = (words & 1) ? MAKELONG(0, HIWORD(lParam)) : MAKELONG(LOWORD(lParam), 0);
  }
  if (!broadcast) Talked(to, from);
  if (head.kind == kPost) {
    SettleHeld(to, from, msg, lParam, false);
    if (copy) {
      WORD status = msg == WM_DDE_EXECUTE ? 0 : StatusOf(copy);
      bool data = msg == WM_DDE_DATA || msg == WM_DDE_POKE;
      ATOM item = ATOM(HIWORD(lParam));
      if (msg == WM_DDE_EXECUTE)
        g_held.push_back({to, from, 0, copy, true, false, false, true, HGLOBAL(HIWORD(head.lParam))});
      else if (data && !(status & kRelease))
        g_held.push_back({to, from, item, copy, true, true, !(status & kAckReq), false, 0});
      else if ((data && (status & kAckReq)) || msg == WM_DDE_ADVISE)
        g_held.push_back({to, from, item, copy, true, false, false, false, 0});
    }
    if (!PostMessage(to, msg, from, lParam)) {
      if (copy) {
        std::erase_if(g_held, [&](const Held& h) { return h.block == copy; });
        FreeDataBlock(copy, msg != WM_DDE_EXECUTE);
      }
    }
    return;
  }
  LRESULT result = 0;
  if (broadcast) {
    DeliverLocalBroadcast(msg, from, lParam);
  } else {
    result = SendMessage(to, msg, from, lParam);
  }
  SendFrame(peer, {0, kReply, 0, 0, 0, 0, 0, head.seq, std::int32_t(result)}, {});
}

// Reads what the peer sent; handles every whole frame, except that a reply
// to seq (when given) is handed back instead. False when the peer is gone.
bool ReadPeer(Peer* peer, DWORD seq, bool* replied, LRESULT* result) {
  BYTE buf[65536];
  for (;;) {
    ssize_t n = recv(peer->fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      peer->in.insert(peer->in.end(), buf, buf + n);
      continue;
    }
    if (n == 0) {
      GiveUp(peer, "it closed the connection");
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    GiveUp(peer, "the connection broke");
    return false;
  }
  while (peer->in.size() >= sizeof(FrameHead)) {
    FrameHead head;
    std::memcpy(&head, peer->in.data(), sizeof head);
    if (head.size > kFrameLimit) {
      GiveUp(peer, "a frame too large");
      return false;
    }
    if (peer->in.size() < sizeof head + head.size) break;
    std::vector<BYTE> body(peer->in.begin() + sizeof head, peer->in.begin() + sizeof head + head.size);
    peer->in.erase(peer->in.begin(), peer->in.begin() + sizeof head + head.size);
    if (head.kind == kReply && seq && head.seq == seq) {
      *replied = true;
      *result = head.result;
      return true;
    }
    Reader r{body.data(), body.size()};
    ++g_depth;
    HandleFrame(peer, head, r);
    --g_depth;
    if (peer->dead) return false;
  }
  return true;
}

void Accept();

// Waits for the reply to seq from peer; frames of the other peers are
// handled meanwhile (a nested send may come over another connection).
bool WaitReply(Peer* peer, DWORD seq, LRESULT* result) {
  DWORD start = QueueTicks();
  ++g_depth;
  bool ok = false;
  for (;;) {
    bool replied = false;
    if (!ReadPeer(peer, seq, &replied, result)) break;
    if (replied) {
      ok = true;
      break;
    }
    DWORD spent = QueueTicks() - start;
    if (spent >= kDdeSendLimitMs) {
      GiveUp(peer, "it did not answer in time");
      break;
    }
    std::vector<pollfd> fds{{peer->fd, POLLIN, 0}, {g_listen, POLLIN, 0}};
    std::vector<Peer*> others;
    for (auto& p : g_peers)
      if (p.get() != peer && !p->dead) {
        fds.push_back({p->fd, POLLIN, 0});
        others.push_back(p.get());
      }
    if (poll(fds.data(), fds.size(), int(kDdeSendLimitMs - spent)) <= 0) continue;
    if (fds[1].revents) Accept();
    for (size_t i = 0; i < others.size(); ++i)
      if (fds[i + 2].revents && !others[i]->dead) {
        bool r2 = false;
        LRESULT v;
        ReadPeer(others[i], 0, &r2, &v);
      }
  }
  --g_depth;
  return ok;
}

std::string DdeDirectory() {
  std::string dir;
  if (!VelmoraRuntimeDir(dir)) return {};
  dir += "/dde";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077)) return {};
  return dir;
}

bool SocketAddress(const std::string& path, sockaddr_un* addr) {
  if (path.size() >= sizeof addr->sun_path) return false;
  *addr = {};
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

Peer* Adopt(int fd, DWORD pid) {
  auto peer = std::make_unique<Peer>();
  peer->fd = fd;
  peer->pid = pid;
  g_peers.push_back(std::move(peer));
  Peer* p = g_peers.back().get();
  SendFrame(p, {0, kHello, 0, 0, 0, 0, DWORD(getpid()), 0, 0}, {});
  return p->dead ? nullptr : p;
}

Peer* Connect(DWORD pid) {
  std::string dir = DdeDirectory();
  sockaddr_un addr;
  if (dir.empty() || !SocketAddress(dir + "/" + std::to_string(pid), &addr)) return nullptr;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    // Nobody listens there: a process that ended without closing.
    if (errno == ECONNREFUSED) unlink(addr.sun_path);
    return nullptr;
  }
  return Adopt(fd, pid);
}

void Accept() {
  for (;;) {
    int fd = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    Adopt(fd, 0);  // its hello names it
  }
}

void Reap() {
  if (g_depth) return;
  std::erase_if(g_peers, [](const std::unique_ptr<Peer>& p) { return p->dead; });
}

}  // namespace

BOOL OpenDdeTransport() {
  if (IsOpen()) return TRUE;
  if (g_listen >= 0) {
    // Inherited across fork: the parent's socket and connections are not ours.
    for (auto& p : g_peers) close(p->fd);
    close(g_listen);
    g_peers.clear();
    g_peerWindows.clear();
    g_peerWindowOf.clear();
    g_exposed.clear();
    g_held.clear();
    g_talks.clear();
    g_listen = -1;
  }
  std::string dir = DdeDirectory();
  sockaddr_un addr;
  std::string path = dir + "/" + std::to_string(getpid());
  if (dir.empty() || !SocketAddress(path, &addr)) return FALSE;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  unlink(path.c_str());  // a process of ours that had this number before
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return FALSE;
  }
  g_listen = fd;
  g_openPid = DWORD(getpid());
  g_path = path;
  g_givenUp = 0;
  static bool unlinkAtExit = false;
  if (!unlinkAtExit) {
    unlinkAtExit = true;
    std::atexit([] {
      if (IsOpen()) unlink(g_path.c_str());
    });
  }
  return TRUE;
}

void CloseDdeTransport() {
  if (!IsOpen()) return;
  for (auto& p : g_peers)
    if (!p->dead) close(p->fd);
  g_peers.clear();
  std::vector<HWND> windows;
  for (auto& [h, pw] : g_peerWindows) windows.push_back(h);
  for (HWND h : windows) DropPeerWindow(h);
  for (const Held& h : g_held)
    if (h.copy) FreeDataBlock(h.block, !h.execute);
  g_held.clear();
  g_exposed.clear();
  g_talks.clear();
  close(g_listen);
  g_listen = -1;
  unlink(g_path.c_str());
}

BOOL DdeTransportOpen() { return IsOpen(); }

BOOL IsDdePeerWindow(HWND hwnd) { return g_peerWindows.count(hwnd) != 0; }

DWORD DdePeerProcess(HWND hwnd) {
  auto it = g_peerWindows.find(hwnd);
  return it == g_peerWindows.end() ? 0 : it->second.pid;
}

int DdePeersGivenUp() { return g_givenUp; }

bool DdeTakePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* posted) {
  if (!g_peerWindows.count(hwnd)) return false;
  *posted = IsOpen() ? ForwardPost(hwnd, msg, wParam, lParam) : FALSE;
  Reap();
  return true;
}

void DdeBroadcastInitiate(WPARAM wParam, LPARAM lParam) {
  if (!IsOpen()) return;
  std::string dir = DdeDirectory();
  DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
  if (!d) return;
  std::vector<DWORD> pids;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    unsigned long pid = std::strtoul(e->d_name, &end, 10);
    if (end && !*end && pid && pid != DWORD(getpid())) pids.push_back(DWORD(pid));
  }
  closedir(d);
  std::sort(pids.begin(), pids.end());
  for (DWORD pid : pids) {
    Peer* peer = FindPeer(pid);
    if (!peer) peer = Connect(pid);
    if (!peer) continue;
    FrameHead head{};
    head.kind = kSend;
    head.msg = WM_DDE_INITIATE;
    head.to = HWND_BROADCAST;
    head.from = Expose(HWND(wParam), pid);
    head.lParam = DWORD(lParam);
    head.seq = ++g_seq;
    LRESULT r;
    if (SendFrame(peer, head, {})) WaitReply(peer, head.seq, &r);
  }
  Reap();
}

bool DdePoll(int timeoutMs) {
  if (!IsOpen()) return false;
  std::vector<pollfd> fds;
  fds.push_back({g_listen, POLLIN, 0});
  for (auto& p : g_peers)
    if (!p->dead) fds.push_back({p->fd, POLLIN, 0});
  int n = poll(fds.data(), fds.size(), timeoutMs);
  if (n <= 0) return false;
  if (fds[0].revents) Accept();
  // Handling a frame may connect or give up peers: walk by pid.
  std::vector<Peer*> readyPeers;
  for (size_t i = 1; i < fds.size(); ++i)
    if (fds[i].revents)
      for (auto& p : g_peers)
        if (p->fd == fds[i].fd && !p->dead) readyPeers.push_back(p.get());
  for (Peer* p : readyPeers) {
    bool alive = false;
    for (auto& q : g_peers) alive |= q.get() == p && !p->dead;
    if (!alive) continue;
    bool replied = false;
    LRESULT r;
    ReadPeer(p, 0, &replied, &r);
  }
  // Newly accepted connections may already hold frames.
  Reap();
  return true;
}

void DdeForgetWindow(HWND hwnd) {
  if (g_peerWindows.count(hwnd)) {
    auto it = g_peerWindows.find(hwnd);
    g_peerWindowOf.erase({it->second.pid, it->second.remote});
    g_peerWindows.erase(it);
  }
  std::erase_if(g_talks, [&](const std::pair<HWND, HWND>& t) { return t.first == hwnd; });
  auto it = g_exposed.find(hwnd);
  if (it == g_exposed.end()) return;
  std::vector<DWORD> who = it->second;
  g_exposed.erase(it);
  for (auto h = g_held.begin(); h != g_held.end();) {
    if (h->local == hwnd) {
      if (h->copy) FreeDataBlock(h->block, !h->execute);
      h = g_held.erase(h);
    } else {
      ++h;
    }
  }
  if (!IsOpen()) return;
  for (DWORD pid : who)
    if (Peer* p = FindPeer(pid)) SendFrame(p, {0, kGone, 0, 0, 0, WORD(hwnd), 0, 0, 0}, {});
}

namespace {

LRESULT PeerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST) {
    if (!IsOpen()) return 0;
    LRESULT r = ForwardSend(hwnd, msg, wParam, lParam);
    Reap();
    return r;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace
