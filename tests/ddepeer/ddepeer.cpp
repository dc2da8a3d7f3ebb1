// A DDE peer of our own, in a process of its own, for the tests and the
// benchmark.
//
//   vlmtdde ask APP TOPIC STEP...   a client: one line on stdout per step
//     initiate            a new conversation (prints servers=N)
//     req:ITEM            REQUEST as text (ITEM=text, or ITEM! refused)
//     exec:COMMANDS       EXECUTE (exec=status in hex)
//     poke:ITEM           POKE of the text "x" (poke=status)
//     advise:ITEM         ADVISE of text (advise=status)
//     unadvise:ITEM       UNADVISE (unadvise=status)
//     end                 TERMINATE the newest conversation (end=1 or 0)
//   vlmtdde serve APP TOPIC [bitmap-only]
//     items "text", "picture" (metafile, or bitmap only) and "garbage"
//     (text without its NUL and with control bytes; picture formats with
//     a handle that names nothing); stdin lines "text VALUE" (\r and \n
//     for line ends) change the text and send it to its advises,
//     "picture" sends the picture again (a square now), "die" makes the
//     next REQUEST end the process unanswered (each line answered "ok"),
//     "quit" ends. Prints "ready" once listening.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/atoms.h"
#include "platform/clipboard.h"
#include "platform/ddetransport.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/metafile.h"
#include "platform/queue.h"
#include "platform/timever.h"
#include "platform/window.h"

namespace {

// Milliseconds that Await gives one answer, counted anew for each call.
constexpr DWORD kLimitMs = 10000;
// The handle the "garbage" item's pictures name: no object of anybody's.
constexpr WORD kNothing = 0x7777;

// Copies the atom's name out. The buffer starts zeroed, so a lookup that writes nothing yields an
// empty string, which ItemData matches with no item.
std::string AtomText(ATOM a) {
  char text[256] = {};
  GlobalGetAtomName(a, text, sizeof text);
  return text;
}

// Builds the block that DDE data and pokes travel in: the status word at offset 0, the format at 2
// and the value from 4. A bitmap handle is a value of 2 bytes, so its block takes 6. The memcpy
// calls keep the layout independent of struct padding.
HGLOBAL Block(WORD status, std::int16_t format, const void* value, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(4 + n));
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  std::memcpy(p, &status, 2);
  std::memcpy(p + 2, &format, 2);
  if (n) std::memcpy(p + 4, value, n);
  GlobalUnlock(h);
  return h;
}

// Releases a data block together with the object its value names. The word at offset 4 is a handle
// just for the two picture formats; for text it is the first characters and is left alone. Both
// the client, for released data, and the server, for data it could not post, end here.
void FreeData(HGLOBAL h) {
  auto* p = static_cast<const BYTE*>(GlobalLock(h));
  if (!p) return;
  std::int16_t format;
  WORD value;
  std::memcpy(&format, p + 2, 2);
  std::memcpy(&value, p + 4, 2);
  GlobalUnlock(h);
  // Format 0 matches neither branch below, so a garbage block is freed without touching the handle
  // it names. Text that begins with "ww" reads as 0x7777 too, which does no harm because text has
  // no object to delete.
  if (value == kNothing) format = 0;
  if (format == CF_BITMAP) DeleteObject(value);
  if (format == CF_METAFILEPICT) {
    // The metafile handle is stored inside the METAFILEPICT block, so it must be read and deleted
    // before that block is freed.
    if (auto* mp = static_cast<METAFILEPICT*>(GlobalLock(value))) {
      DeleteMetaFile(mp->hMF);
      GlobalUnlock(value);
    }
    GlobalFree(value);
  }
  GlobalFree(h);
}

// ---- the client --------------------------------------------------------

std::vector<HWND> g_servers;  // answers to the INITIATE being sent

// Collects the answers to a broadcast INITIATE. Those acknowledgements are sent, which
// InSendMessage shows, while the acknowledgements of later steps are posted and picked from the
// queue by Await. The two atoms were added by the server for this message, so the receiver deletes
// them.
LRESULT ClientProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DDE_ACK && InSendMessage()) {
    g_servers.push_back(HWND(wParam));
    GlobalDeleteAtom(LOWORD(lParam));
    GlobalDeleteAtom(HIWORD(lParam));
    return 0;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

// The partner's next DDE message to window; false after the limit.
bool Await(HWND window, HWND partner, MSG* out) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
  // 0x20, or 32 ms.
  DWORD start = GetTickCount();
  while (GetTickCount() - start < kLimitMs) {
    MSG m;
    if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    // Both ends are compared because one process can hold several conversations. What does not
    // match is dispatched below, such as the TERMINATE a surplus server sends back. The message
    // type is left for the caller to judge.
    if (m.hwnd == window && m.message >= WM_DDE_FIRST && m.message <= WM_DDE_LAST && HWND(m.wParam) == partner) {
      *out = m;
      return true;
    }
    DispatchMessage(&m);
  }
  return false;
}

// Runs the steps in order against the newest conversation, keeping the open ones as a stack. A
// step posts one message and takes the partner's next DDE message as its answer; failures are
// printed and the run goes on, so the result is 0 whatever the steps gave.
int Ask(const char* app, const char* topic, int count, char** steps) {
  std::vector<std::pair<HWND, HWND>> conversations;  // window, partner
  WNDCLASS wc{};
  wc.lpfnWndProc = ClientProc;
  wc.lpszClassName = "DdePeerClient";
  RegisterClass(&wc);
  for (int i = 0; i < count; ++i) {
    std::string step = steps[i];
    // For "req:text" the colon is at 3 and arg is "text". Without a colon find gives npos, npos +
    // 1 wraps to 0, and arg is the whole step.
    std::string arg = step.substr(step.find(':') + 1);
    if (step == "initiate") {
      // A window for each conversation lets Await tell the answers of one from those of another,
      // even with the same partner.
      HWND w = CreateWindow("DdePeerClient", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
      g_servers.clear();
      // An empty APP becomes atom 0, which ServerProc takes as a match for its application,
      // whatever the name. The topic has no such wildcard there.
      ATOM a = *app ? GlobalAddAtom(app) : 0, t = GlobalAddAtom(topic);
      // ServerProc sends its acknowledgement from inside this call, so g_servers must be cleared
      // before it and can be read after it. The atoms stay the client's and are deleted once the
      // broadcast is over.
      SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, w, MAKELPARAM(a, t));
      if (a) GlobalDeleteAtom(a);
      GlobalDeleteAtom(t);
      std::printf("servers=%zu\n", g_servers.size());
      // The first server to answer is kept, and the others are told that their conversation is
      // over. With three answers, numbers 1 and 2 get a TERMINATE.
      for (size_t k = 1; k < g_servers.size(); ++k) PostMessage(g_servers[k], WM_DDE_TERMINATE, w, 0);
      if (!g_servers.empty()) conversations.push_back({w, g_servers[0]});
      continue;
    }
    if (conversations.empty()) {
      std::printf("%s?\n", step.c_str());
      continue;
    }
    // The pair is copied, not referenced, so w and partner outlive the pop_back calls below.
    auto [w, partner] = conversations.back();
    MSG m;
    if (step == "end") {
      // Popping first keeps the closing loop at the end from terminating this conversation a
      // second time.
      conversations.pop_back();
      PostMessage(partner, WM_DDE_TERMINATE, w, 0);
      // A different message that arrives first, such as DATA from an advise, counts as a failed
      // end.
      bool ok = Await(w, partner, &m) && m.message == WM_DDE_TERMINATE;
      std::printf("end=%d\n", ok ? 1 : 0);
      DestroyWindow(w);
      continue;
    }
    std::string kind = step.substr(0, step.find(':'));
    // The item atom travels with the message and comes back in the answer, where it is deleted;
    // that balances this one add.
    ATOM item = GlobalAddAtom(arg.c_str());
    HGLOBAL block = 0;
    UINT msg = 0;
    LPARAM lParam = 0;
    if (kind == "req") {
      msg = WM_DDE_REQUEST;
      lParam = MAKELPARAM(CF_TEXT, item);
    } else if (kind == "exec") {
      // EXECUTE carries no item: its high word is the handle of the command text, so the atom made
      // above is given back.
      GlobalDeleteAtom(item);
      item = 0;
      block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(arg.size() + 1));
      std::memcpy(GlobalLock(block), arg.c_str(), arg.size() + 1);
      GlobalUnlock(block);
      msg = WM_DDE_EXECUTE;
      lParam = MAKELPARAM(0, block);
    } else if (kind == "poke") {
      // Status 0x2000 asks the receiver to free the block once it accepts it. The 2 counts the "x"
      // and its NUL.
      block = Block(0x2000, CF_TEXT, "x", 2);
      msg = WM_DDE_POKE;
      lParam = MAKELPARAM(block, item);
    } else if (kind == "advise") {
      // An ADVISE block is two words, the flags and then the format, which ServerProc reads back
      // as o[1].
      WORD options[2] = {0xA000, CF_TEXT};
      block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 4);
      std::memcpy(GlobalLock(block), options, 4);
      GlobalUnlock(block);
      msg = WM_DDE_ADVISE;
      lParam = MAKELPARAM(block, item);
    } else if (kind == "unadvise") {
      msg = WM_DDE_UNADVISE;
      lParam = MAKELPARAM(CF_TEXT, item);
    } else {
      std::printf("%s?\n", step.c_str());
      continue;
    }
    if (!PostMessage(partner, msg, w, lParam) || !Await(w, partner, &m)) {
      std::printf("%s=timeout\n", kind == "req" ? arg.c_str() : kind.c_str());
      continue;
    }
    if (m.message == WM_DDE_DATA) {
      HGLOBAL data = LOWORD(m.lParam);
      auto* p = static_cast<const char*>(GlobalLock(data));
      WORD status = 0;
      std::memcpy(&status, p, 2);
      // The length is bounded by the block because a partner may leave out the NUL, as the
      // "garbage" item does. A plain request to this program's own server prints
      // "text=first|3000".
      std::printf("%s=%.*s|%04x\n", arg.c_str(), int(strnlen(p + 4, GlobalSize(data) - 4)), p + 4, status);
      GlobalUnlock(data);
      // Without the 0x2000 bit the data stays the server's and must not be freed here.
      if (status & 0x2000) FreeData(data);
      GlobalDeleteAtom(HIWORD(m.lParam));
    } else if (m.message == WM_DDE_ACK) {
      WORD status = LOWORD(m.lParam);
      if (kind == "req") std::printf("%s!\n", arg.c_str());
      else std::printf("%s=%04x\n", kind.c_str(), status);
      // A refused block is the sender's again; the commands always are.
      if (block && (kind == "exec" || !(status & 0x8000))) GlobalFree(block);
      // In the answer to EXECUTE the high word is the command block again, not an atom.
      if (kind != "exec") GlobalDeleteAtom(HIWORD(m.lParam));
    } else if (m.message == WM_DDE_TERMINATE) {
      std::printf("%s=terminated\n", kind.c_str());
      // The partner ended the conversation, so the steps that follow go to the one opened before
      // it.
      conversations.pop_back();
    }
    std::fflush(stdout);
  }
  // Conversations without an "end" step are closed here, with a wait for the partner's TERMINATE
  // whose outcome is not printed.
  for (auto [w, partner] : conversations) {
    MSG m;
    PostMessage(partner, WM_DDE_TERMINATE, w, 0);
    Await(w, partner, &m);
  }
  // Steps that left the loop body through continue have not flushed their lines yet.
  std::fflush(stdout);
  return 0;
}

// ---- the server ----------------------------------------------------------

std::string g_app, g_topic, g_text = "first";
bool g_bitmapOnly = false;
bool g_dieOnRequest = false;
int g_pictureChanges = 0;
// One standing request for updates. The item atom is a reference of the entry's own, apart from
// the one in the client's message. Repeated requests make repeated entries: SendAdvised serves
// both, and an UNADVISE takes away one.
struct Advise {
  HWND client;
  ATOM item;
  WORD format;
};
std::vector<Advise> g_advises;
bool g_quit = false;

// Makes new objects on every call, because the receiver of the block deletes what it names.
HGLOBAL PictureData(WORD status, UINT format) {
  // After a change the picture is square.
  bool square = g_pictureChanges > 0;
  if (format == CF_BITMAP) {
    // Rows of a one-bit bitmap are padded to 16 bits, so two rows use 4 of these bytes and three
    // rows use 6.
    static const BYTE bits[8] = {0xA0, 0, 0x40, 0, 0xE0, 0, 0x20, 0};
    WORD bm = CreateBitmap(3, square ? 3 : 2, 1, 1, bits);
    return Block(status, CF_BITMAP, &bm, 2);
  }
  HDC dc = CreateMetaFile(nullptr);
  SetWindowOrg(dc, 0, 0);
  SetWindowExt(dc, 100, square ? 100 : 50);
  Rectangle(dc, 0, 0, 100, square ? 100 : 50);
  HGLOBAL pict = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
  // Negative extents in an anisotropic METAFILEPICT give a ratio, not a size: -2000 by -1000 is
  // the 2:1 of the 100 by 50 window, and equal values are the square.
  std::int16_t y = square ? -2000 : -1000;
  *static_cast<METAFILEPICT*>(GlobalLock(pict)) = {MM_ANISOTROPIC, -2000, y, CloseMetaFile(dc)};
  GlobalUnlock(pict);
  WORD value = pict;
  return Block(status, CF_METAFILEPICT, &value, 2);
}

// Decides what the server offers: a new block the caller must pass on or free, or 0 when the item
// does not exist in that format. REQUEST, ADVISE and SendAdvised go through it, so they agree on
// what is refused.
HGLOBAL ItemData(const std::string& item, UINT format, WORD status) {
  if (item == "text" && format == CF_TEXT) return Block(status, CF_TEXT, g_text.c_str(), g_text.size() + 1);
  if (item == "picture" && format == CF_BITMAP) return PictureData(status, CF_BITMAP);
  if (item == "picture" && format == CF_METAFILEPICT && !g_bitmapOnly) return PictureData(status, CF_METAFILEPICT);
  if (item == "garbage" && format == CF_TEXT) return Block(status, CF_TEXT, "x\x01y", 3);
  if (item == "garbage" && (format == CF_BITMAP || format == CF_METAFILEPICT)) {
    return Block(status, std::int16_t(format), &kNothing, 2);
  }
  return 0;
}

// A posted message hands the data and the atom to the client. When posting fails nobody will
// receive them, so both are released here.
void Post(HWND client, HWND server, UINT msg, HGLOBAL data, ATOM item) {
  if (!PostMessage(client, msg, server, MAKELPARAM(data, item))) {
    if (data) FreeData(data);
    GlobalDeleteAtom(item);
  }
}

LRESULT ServerProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND client = HWND(wParam);
  switch (msg) {
    case WM_DDE_INITIATE: {
      std::string app = AtomText(LOWORD(lParam)), topic = AtomText(HIWORD(lParam));
      // Atom 0 as the application matches; the topic has to be equal. A server that does not match
      // stays silent, so it is not counted.
      if ((LOWORD(lParam) && app != g_app) || topic != g_topic) return 0;
      // This must be sent, not posted, for ClientProc to count it, and it carries new atoms
      // because the receiver deletes them.
      SendMessage(client, WM_DDE_ACK, h, MAKELPARAM(GlobalAddAtom(g_app.c_str()), GlobalAddAtom(g_topic.c_str())));
      return 0;
    }
    case WM_DDE_REQUEST: {
      // Leaves at once, without the TERMINATE or window cleanup a client could notice.
      if (g_dieOnRequest) _exit(3);
      // 0x3000: a response the client frees.
      HGLOBAL data = ItemData(AtomText(HIWORD(lParam)), LOWORD(lParam), 0x3000);
      if (data) Post(client, h, WM_DDE_DATA, data, HIWORD(lParam));
      else Post(client, h, WM_DDE_ACK, 0, HIWORD(lParam));
      return 0;
    }
    case WM_DDE_ADVISE: {
      HGLOBAL options = LOWORD(lParam);
      WORD o[2] = {};
      // A block too short for two words leaves the format at 0, which ItemData refuses.
      if (GlobalSize(options) >= 4) {
        std::memcpy(o, GlobalLock(options), 4);
        GlobalUnlock(options);
      }
      std::string item = AtomText(HIWORD(lParam));
      // Built just to learn whether the item exists in this format, then freed with its objects.
      HGLOBAL probe = ItemData(item, o[1], 0);
      bool ok = probe != 0;
      if (probe) FreeData(probe);
      if (ok) {
        g_advises.push_back({client, GlobalAddAtom(item.c_str()), o[1]});
        // Accepted options become the server's to free; after a refusal the client frees them
        // itself, as Ask does.
        GlobalFree(options);
      }
      PostMessage(client, WM_DDE_ACK, h, MAKELPARAM(ok ? 0x8000 : 0, HIWORD(lParam)));
      return 0;
    }
    case WM_DDE_UNADVISE:
      for (auto it = g_advises.begin(); it != g_advises.end(); ++it)
        if (it->client == client && AtomText(it->item) == AtomText(HIWORD(lParam))) {
          GlobalDeleteAtom(it->item);
          // The erase invalidates the iterator, so the loop has to be left right after it.
          g_advises.erase(it);
          break;
        }
      PostMessage(client, WM_DDE_ACK, h, MAKELPARAM(0x8000, HIWORD(lParam)));
      return 0;
    case WM_DDE_ACK:
      GlobalDeleteAtom(HIWORD(lParam));
      return 0;
    case WM_DDE_TERMINATE:
      // The client's entries go before the answer, so no later change is posted to a conversation
      // that has ended.
      std::erase_if(g_advises, [&](const Advise& a) { return a.client == client; });
      PostMessage(client, WM_DDE_TERMINATE, h, 0);
      return 0;
    default: break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

// Each entry gets a block and an atom of its own, since every receiver frees what it is sent.
// Status 0x2000 lacks the 0x1000 bit that marks the answer to a REQUEST.
void SendAdvised(HWND server, const std::string& item) {
  for (const Advise& a : g_advises)
    if (AtomText(a.item) == item)
      if (HGLOBAL data = ItemData(item, a.format, 0x2000)) Post(a.client, server, WM_DDE_DATA, data, GlobalAddAtom(item.c_str()));
}

// Takes what stdin holds without waiting, so the message loop is not held up. End of input or a
// read error stops the server just as "quit" does.
void ReadCommands(HWND server) {
  pollfd p{0, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  // Keeps an unfinished line between calls: "text a" followed later by "b" and a line end is one
  // command.
  static std::string pending;
  char buf[4096];
  ssize_t n = read(0, buf, sizeof buf);
  if (n <= 0) {
    g_quit = true;
    return;
  }
  pending.append(buf, size_t(n));
  for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
    std::string line = pending.substr(0, nl);
    pending.erase(0, nl + 1);
    if (line == "quit") g_quit = true;
    if (line.rfind("text ", 0) == 0) {
      // "\r" and "\n" stand for the line ends a line cannot hold.
      g_text.clear();
      for (size_t i = 5; i < line.size(); ++i) {
        // A backslash and its letter become one character, and ++i steps over the letter. A
        // backslash before something else, or at the end of the line, is kept as it is.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'r' || line[i + 1] == 'n')) {
          g_text += line[++i] == 'r' ? '\r' : '\n';
          continue;
        }
        g_text += line[i];
      }
      SendAdvised(server, "text");
    }
    if (line == "picture") {
      // Counted before sending, so that PictureData already draws the square one.
      ++g_pictureChanges;
      SendAdvised(server, "picture");
    }
    if (line == "die") g_dieOnRequest = true;
    // Whoever drives the server knows the change is made.
    std::printf("ok\n");
    std::fflush(stdout);
  }
}

int Serve(const char* app, const char* topic, bool bitmapOnly) {
  g_app = app;
  g_topic = topic;
  g_bitmapOnly = bitmapOnly;
  WNDCLASS wc{};
  wc.lpfnWndProc = ServerProc;
  wc.lpszClassName = "DdePeerServer";
  RegisterClass(&wc);
  HWND server = CreateWindow("DdePeerServer", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  // Printed after the window exists, so a client started on this line can find the server.
  std::printf("ready\n");
  std::fflush(stdout);
  while (!g_quit) {
    MSG m;
    // Waiting messages are handled before stdin is looked at.
    if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      DispatchMessage(&m);
      continue;
    }
    ReadCommands(server);
    WaitMessage();
  }
  DestroyWindow(server);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name, mode, APP and TOPIC make four; steps or "bitmap-only" start at argv[4]. A
  // transport that does not open ends here too, with the same message and status 2.
  if (argc < 4 || !OpenDdeTransport()) {
    std::fprintf(stderr, "usage: vlmtdde ask|serve APP TOPIC ...\n");
    return 2;
  }
  std::string mode = argv[1];
  int r = mode == "ask" ? Ask(argv[2], argv[3], argc - 4, argv + 4)
                        : Serve(argv[2], argv[3], argc > 4 && std::string(argv[4]) == "bitmap-only");
  CloseDdeTransport();
  return r;
}
