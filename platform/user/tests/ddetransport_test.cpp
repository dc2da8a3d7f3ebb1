// DDE between two real processes: the INITIATE broadcast and its ACK, data
// blocks copied with their text, bitmaps and metafiles, the commands of an
// EXECUTE handed back, who frees which block, and peers that die, keep
// silent or send garbage.
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/atoms.h"
#include "platform/clipboard.h"
#include "platform/ddetransport.h"
#include "platform/memory.h"
#include "platform/metafile.h"
#include "recorder.h"
#include "testsupport/scoped_env.h"

namespace {

// Holds DDE conversations between the test process as client and a forked child as server, over
// the transport under test. The mode picks how the child behaves: it answers properly, exits right
// after its ACK, stays silent or writes nonsense to its socket. The fixture forks the child, waits
// for a ready byte and only then opens the client's transport; a test then initiates, posts
// requests and pumps messages until the answer is recorded. Blocks, atoms and bitmaps are freed by
// the side the DDE rules name, and the serving child reports through its exit code whether its own
// all went.
enum class ServerMode { Serve, DieAfterAck, Silent, Garbage };

// Lays out a WM_DDE_DATA block: the status word at offset 0, the clipboard format at 2, the value
// from 4 on. For text, n must include the terminator, as in "a\r\nb" with 5.
HGLOBAL DataBlock(WORD status, std::int16_t format, const void* value, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(4 + n));
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  std::memcpy(p, &status, 2);
  std::memcpy(p + 2, &format, 2);
  std::memcpy(p + 4, value, n);
  GlobalUnlock(h);
  return h;
}

// Both processes call this, so the client can make its own copy and compare it byte for byte with
// the one that arrived.
HMETAFILE SmallMetafile() {
  HDC dc = CreateMetaFile(nullptr);
  Rectangle(dc, 0, 0, 50, 30);
  LineTo(dc, 50, 30);
  return CloseMetaFile(dc);
}

std::vector<BYTE> MetafileBytes(HMETAFILE mf) {
  // The first call has no buffer and returns only the size needed, the second fills the vector.
  std::vector<BYTE> out(size_t(GdiGetMetaFileBits(mf, nullptr, 0)));
  GdiGetMetaFileBits(mf, out.data(), LONG(out.size()));
  return out;
}

// Bitmap rows are padded to 16 bits, so 3 pixels take 2 bytes and the two rows 4.
const BYTE kBits[4] = {0xA0, 0x00, 0x40, 0x00};  // 3 x 2, one plane, 1 bit

// The server's side, in the child: answers the application "Srv" and the
// topic "T"; REQUEST text, bitmap or metafile; EXECUTE acknowledged with
// its commands. Exits 0 when every block it made went and the client
// ended the conversation.
[[noreturn]] void RunServer(int ready, ServerMode mode) {
  // The first thing that goes wrong inside the window procedure ends up here as an exit code: 20
  // for a client that is no peer window, 21 for wrong commands. The other codes are 10 for a
  // transport that did not open, 11 for a conversation that never ended, 12 for a block and 13 for
  // a bitmap left over.
  int fail = 0;
  if (mode == ServerMode::Garbage) {
    // Not a real peer: a socket under our number that answers nonsense.
    std::string dir = std::string(getenv("XDG_RUNTIME_DIR")) + "/velmora/dde";
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(std::string(getenv("XDG_RUNTIME_DIR")) + "/velmora", std::filesystem::perms::owner_all);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The socket is named after the process number, which is where the client finds it as a peer.
    std::string path = dir + "/" + std::to_string(getpid());
    std::strcpy(addr.sun_path, path.c_str());
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Listening starts before the ready byte is written, so a client that connects at once is
    // queued until accept.
    listen(fd, 4);
    (void)!write(ready, "g", 1);
    int c = accept(fd, nullptr, nullptr);
    BYTE junk[64];
    std::memset(junk, 0x7F, sizeof junk);  // a size far past any limit
    (void)!write(c, junk, sizeof junk);
    // Keeps the connection open for a while, so the client has to judge the bytes it got and does
    // not merely see a hang-up.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    unlink(path.c_str());
    _exit(0);
  }
  if (!OpenDdeTransport()) _exit(10);
  // Static, like the pointers below, because a lambda used as a window procedure cannot capture
  // anything.
  static std::vector<HGLOBAL> blocks;  // every block the server handed over
  static std::vector<HBITMAP> bitmaps;
  WNDCLASS wc{};
  bool ended = false;
  static bool* endedFlag;
  static ServerMode serverMode;
  static int* failFlag;
  // Pointers to locals are good here: this function never returns, it leaves through _exit.
  endedFlag = &ended;
  serverMode = mode;
  failFlag = &fail;
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    HWND client = HWND(wParam);
    char item[64] = {};
    switch (msg) {
      case WM_DDE_INITIATE: {
        char app[64] = {}, topic[64] = {};
        GlobalGetAtomName(LOWORD(lParam), app, sizeof app);
        GlobalGetAtomName(HIWORD(lParam), topic, sizeof topic);
        if (std::string(app) != "Srv" || std::string(topic) != "T") return 0;
        if (!IsDdePeerWindow(client)) *failFlag = 20;
        // Sent, not posted, so the answer arrives while the client's broadcast is still under way.
        // The two atoms are added anew for the ACK and are the client's to delete.
        SendMessage(client, WM_DDE_ACK, h, MAKELPARAM(GlobalAddAtom("Srv"), GlobalAddAtom("T")));
        // The ACK has been delivered by now, so the client has a partner that then vanishes
        // without a TERMINATE.
        if (serverMode == ServerMode::DieAfterAck) _exit(0);
        return 0;
      }
      case WM_DDE_REQUEST: {
        GlobalGetAtomName(HIWORD(lParam), item, sizeof item);
        HGLOBAL data = 0;
        if (std::string(item) == "text") {
          // 0x3000 sets the response bit 0x1000 and the release bit 0x2000: this answers a
          // request, and the receiver frees the block.
          data = DataBlock(0x3000, CF_TEXT, "a\r\nb", 5);
        } else if (std::string(item) == "bitmap") {
          // The block carries only the bitmap's two-byte handle, which means something in this
          // process alone; the client must end up with a bitmap of its own.
          WORD bm = CreateBitmap(3, 2, 1, 1, kBits);
          bitmaps.push_back(bm);
          data = DataBlock(0x3000, CF_BITMAP, &bm, 2);
        } else if (std::string(item) == "metafile") {
          HGLOBAL pict = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
          *static_cast<METAFILEPICT*>(GlobalLock(pict)) = {MM_ANISOTROPIC, -2000, -1000, SmallMetafile()};
          GlobalUnlock(pict);
          // The picture is a second block besides the data block that names it, so it is listed
          // separately and must be gone at the end too.
          blocks.push_back(pict);
          WORD value = pict;
          data = DataBlock(0x3000, CF_METAFILEPICT, &value, 2);
        } else if (std::string(item) == "nopicture") {
          // A picture format naming no picture of the server's.
          WORD nothing = 0x1234;
          data = DataBlock(0x3000, CF_BITMAP, &nothing, 2);
        } else if (std::string(item) == "kept") {
          // Not released: the server keeps it and frees it on the ACK.
          data = DataBlock(0x8000, CF_TEXT, "kept", 5);
          // The window's extra word remembers the block until the ACK; zero there means that
          // nothing is being kept.
          SetWindowWord(h, 0, data);
        }
        blocks.push_back(data);
        // The item's atom goes back with the data, and the client deletes it on receipt.
        PostMessage(client, WM_DDE_DATA, h, MAKELPARAM(data, HIWORD(lParam)));
        return 0;
      }
      case WM_DDE_ACK:
        if (HGLOBAL kept = GetWindowWord(h, 0)) {
          GlobalFree(kept);
          SetWindowWord(h, 0, 0);
        }
        GlobalDeleteAtom(HIWORD(lParam));
        return 0;
      case WM_DDE_EXECUTE: {
        auto* p = static_cast<const char*>(GlobalLock(HIWORD(lParam)));
        if (!p || std::string(p) != "[go()]") *failFlag = 21;
        GlobalUnlock(HIWORD(lParam));
        // 0x80FF is the acknowledge bit 0x8000 with 0xFF in the byte for the application's return
        // code. The commands' handle is returned because freeing it is the sender's job.
        PostMessage(client, WM_DDE_ACK, h, MAKELPARAM(0x80FF, HIWORD(lParam)));
        return 0;
      }
      case WM_DDE_TERMINATE:
        // A TERMINATE is answered with one, which is what the client waits for before it considers
        // the conversation over.
        PostMessage(client, WM_DDE_TERMINATE, h, 0);
        *endedFlag = true;
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
  };
  // Room for the one word that holds the kept block's handle.
  wc.cbWndExtra = 2;
  wc.lpszClassName = "DdeTestServer";
  RegisterClass(&wc);
  HWND server = CreateWindow("DdeTestServer", "server", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  (void)!write(ready, "r", 1);
  // The transport is open and the window exists, so the client finds a peer, but no message is
  // ever fetched here.
  if (mode == ServerMode::Silent) {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    _exit(0);
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  MSG m;
  while (!ended && std::chrono::steady_clock::now() < until)
    if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    else WaitMessage();
  // Let the last posts leave, then count what is left.
  for (int i = 0; i < 20; ++i)
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  DestroyWindow(server);
  // Closed before the count below, so a block still held for sending does not decide the result.
  CloseDdeTransport();
  if (!ended) _exit(11);
  if (fail) _exit(fail);
  // GlobalSize gives 0 for a handle that was freed, so any other size means a block was left
  // behind.
  for (HGLOBAL b : blocks)
    if (GlobalSize(b)) _exit(12);
  BITMAP info;
  for (HBITMAP b : bitmaps)
    if (GetObject(b, sizeof info, &info)) _exit(13);
  _exit(0);
}

class DdeTransportTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    char tmpl[] = "/tmp/vlmddeXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    runtime_.emplace("XDG_RUNTIME_DIR", dir_.c_str());
  }
  void TearDown() override {
    CloseDdeTransport();
    // The test also gets here with no child (0) or a failed fork (-1), and kill would take those
    // numbers as a whole group of processes.
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    WindowTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    runtime_.reset();
  }

  // Forks before the parent opens its transport, so each process has one of its own. The
  // assertions leave only this helper; a test goes on after a failure here.
  void StartServer(ServerMode mode) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(ready[0]);
      RunServer(ready[1], mode);
    }
    close(ready[1]);
    char c = 0;
    // Blocks until the server is set up. If the child dies first, the read returns 0, because the
    // parent has closed its own write end.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_TRUE(OpenDdeTransport());
  }

  int ServerExit() {
    int status = 0;
    if (waitpid(child_, &status, 0) != child_) return -1;
    // The child is reaped, so TearDown must not signal its number again.
    child_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

  // Initiates from client; the partner is the window that answered.
  HWND Initiate(HWND client) {
    ATOM app = GlobalAddAtom("Srv"), topic = GlobalAddAtom("T");
    // The send returns once the answers are in or given up, so the ACKs can be looked up without
    // pumping.
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client, MAKELPARAM(app, topic));
    GlobalDeleteAtom(app);
    GlobalDeleteAtom(topic);
    auto acks = ReceivedOf(client, WM_DDE_ACK);
    // No answer gives 0, and so does more than one, as the partner would be ambiguous.
    if (acks.size() != 1) return 0;
    GlobalDeleteAtom(LOWORD(acks[0].lParam));
    GlobalDeleteAtom(HIWORD(acks[0].lParam));
    return HWND(acks[0].wParam);
  }

  // The first message of kind msg that reaches client, dispatched.
  std::optional<Received> Await(HWND client, UINT msg) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG m;
    while (std::chrono::steady_clock::now() < until) {
      if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        WaitMessage();
        continue;
      }
      // Dispatching lets the window record the message. The search then covers everything
      // recorded, so a message of this kind left from earlier would match too.
      DispatchMessage(&m);
      auto got = ReceivedOf(client, msg);
      if (!got.empty()) {
        // Clears the whole record, including the ACK from Initiate, so a later wait for an ACK
        // finds only a new one.
        g_received.clear();
        return got[0];
      }
    }
    return std::nullopt;
  }

  HGLOBAL Request(HWND client, HWND partner, const char* item, UINT format) {
    ATOM a = GlobalAddAtom(item);
    if (!PostMessage(partner, WM_DDE_REQUEST, client, MAKELPARAM(format, a))) return 0;
    auto data = Await(client, WM_DDE_DATA);
    if (!data) return 0;
    // An EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(HWND(data->wParam), partner);
    GlobalDeleteAtom(HIWORD(data->lParam));
    return LOWORD(data->lParam);
  }

  std::string dir_;
  std::optional<testsupport::ScopedEnv> runtime_;
  pid_t child_ = 0;
};

std::string TextOf(HGLOBAL h) {
  auto* p = static_cast<const char*>(GlobalLock(h));
  // Skips the 4 bytes of status and format and stops at the block's end if the text has no
  // terminator.
  std::string s = p ? std::string(p + 4, strnlen(p + 4, GlobalSize(h) - 4)) : "";
  GlobalUnlock(h);
  return s;
}

WORD ValueOf(HGLOBAL h) {
  WORD v = 0;
  auto* p = static_cast<const BYTE*>(GlobalLock(h));
  std::memcpy(&v, p + 4, 2);
  GlobalUnlock(h);
  return v;
}

}  // namespace

TEST_F(DdeTransportTest, AConversationWithAnotherProcessCarriesTextBitmapsMetafilesAndCommands) {
  StartServer(ServerMode::Serve);
  HWND client = Top(WS_POPUP);
  HWND partner = Initiate(client);
  ASSERT_NE(partner, 0) << "the other process's window answered the broadcast";
  EXPECT_TRUE(IsDdePeerWindow(partner));
  EXPECT_EQ(DdePeerProcess(partner), DWORD(child_));
  EXPECT_TRUE(IsWindow(partner)) << "the partner is a handle of this process";

  HGLOBAL text = Request(client, partner, "text", CF_TEXT);
  ASSERT_NE(text, 0);
  EXPECT_EQ(TextOf(text), "a\r\nb");
  EXPECT_TRUE(GlobalFlags(text) & GMEM_DDESHARE);
  GlobalFree(text);  // released to us

  HGLOBAL bitmap = Request(client, partner, "bitmap", CF_BITMAP);
  ASSERT_NE(bitmap, 0);
  HBITMAP bm = ValueOf(bitmap);
  BITMAP info{};
  ASSERT_EQ(GetObject(bm, sizeof info, &info), int(sizeof info)) << "a bitmap of this process";
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  BYTE bits[4] = {};
  ASSERT_EQ(GetBitmapBits(bm, 4, bits), 4);
  EXPECT_EQ(std::vector<BYTE>(bits, bits + 4), std::vector<BYTE>(kBits, kBits + 4));
  // The bitmap and the block naming it are separate objects, and the client now owns both.
  DeleteObject(bm);
  GlobalFree(bitmap);

  HGLOBAL metafile = Request(client, partner, "metafile", CF_METAFILEPICT);
  ASSERT_NE(metafile, 0);
  HGLOBAL pict = ValueOf(metafile);
  auto* mp = static_cast<METAFILEPICT*>(GlobalLock(pict));
  ASSERT_NE(mp, nullptr);
  EXPECT_EQ(mp->mm, MM_ANISOTROPIC);
  EXPECT_EQ(mp->xExt, -2000);
  EXPECT_EQ(mp->yExt, -1000);
  HMETAFILE mine = SmallMetafile();
  EXPECT_EQ(MetafileBytes(mp->hMF), MetafileBytes(mine)) << "the records as the server made them";
  DeleteMetaFile(mine);
  // Freed from the inside out: the metafile's handle is read from the picture, so it must go
  // before the picture's block does.
  DeleteMetaFile(mp->hMF);
  GlobalUnlock(pict);
  GlobalFree(pict);
  GlobalFree(metafile);

  // A bitmap format that came without its bitmap names no handle here: the
  // server's number could be another object of this process.
  HGLOBAL none = Request(client, partner, "nopicture", CF_BITMAP);
  ASSERT_NE(none, 0);
  EXPECT_EQ(ValueOf(none), 0);
  GlobalFree(none);

  // Data the server keeps: we acknowledge it and the server frees its own.
  ATOM kept = GlobalAddAtom("kept");
  HGLOBAL k = Request(client, partner, "kept", CF_TEXT);
  ASSERT_NE(k, 0);
  EXPECT_EQ(TextOf(k), "kept");
  // The atom that Request left over from its own count travels with the ACK, and the server
  // deletes it there. 0x8000 is the plain positive answer.
  PostMessage(partner, WM_DDE_ACK, client, MAKELPARAM(0x8000, kept));
  EXPECT_FALSE(GlobalSize(k)) << "the transport's copy went with the answer";

  // Six characters and the terminator.
  HGLOBAL commands = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 7);
  std::memcpy(GlobalLock(commands), "[go()]", 7);
  GlobalUnlock(commands);
  ASSERT_TRUE(PostMessage(partner, WM_DDE_EXECUTE, client, MAKELPARAM(0, commands)));
  auto ack = Await(client, WM_DDE_ACK);
  ASSERT_TRUE(ack);
  EXPECT_EQ(LOWORD(ack->lParam), 0x80FF);
  EXPECT_EQ(HIWORD(ack->lParam), commands) << "our own handle comes back";
  GlobalFree(commands);

  PostMessage(partner, WM_DDE_TERMINATE, client, 0);
  ASSERT_TRUE(Await(client, WM_DDE_TERMINATE));
  EXPECT_EQ(ServerExit(), 0) << "the server ended with every block it made freed";
}

TEST_F(DdeTransportTest, APeerThatDiesEndsItsConversationsWithATerminate) {
  StartServer(ServerMode::DieAfterAck);
  HWND client = Top(WS_POPUP);
  HWND partner = Initiate(client);
  ASSERT_NE(partner, 0);
  // Waits for the child's end first, so the TERMINATE below cannot have been posted by the server:
  // the transport supplies it.
  EXPECT_EQ(ServerExit(), 0);
  auto end = Await(client, WM_DDE_TERMINATE);
  ASSERT_TRUE(end) << "the conversation hears that its partner went";
  EXPECT_EQ(HWND(end->wParam), partner);
  EXPECT_FALSE(IsWindow(partner));
  EXPECT_EQ(DdePeersGivenUp(), 1);
  // Posting to a partner that is gone fails at once and is not queued.
  EXPECT_FALSE(PostMessage(partner, WM_DDE_REQUEST, client, 0));
}

TEST_F(DdeTransportTest, APeerThatNeverAnswersOrAnswersGarbageIsGivenUp) {
  for (ServerMode mode : {ServerMode::Silent, ServerMode::Garbage}) {
    SCOPED_TRACE(mode == ServerMode::Silent ? "silent" : "garbage");
    StartServer(mode);
    HWND client = Top(WS_POPUP);
    EXPECT_EQ(Initiate(client), 0);
    // One in both rounds, so the count starts over when the transport is closed and opened again.
    EXPECT_EQ(DdePeersGivenUp(), 1);
    // The program goes on: a window of its own still hears a message.
    PostMessage(client, WM_USER, 0, 0);
    EXPECT_TRUE(Await(client, WM_USER));
    CloseDdeTransport();
    // Both servers may still be asleep. Killing and reaping the child here frees child_ for the
    // next round's fork.
    kill(child_, SIGKILL);
    ServerExit();
  }
}
