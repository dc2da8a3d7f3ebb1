// The clipboard: data order, sizes and ownership, pictures and their
// metafiles, promised formats rendered on demand, another process as
// reader and owner, and damaged state.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/clipboard.h"
#include "platform/environ.h"
#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/memory.h"
#include "recorder.h"
#include "testsupport/scoped_env.h"

namespace {

// Fills the clipboard with blocks, bitmaps and metafile pictures and checks what it keeps, frees,
// renders and reports, first between windows of one process and then with a forked second process.
// Data goes in as movable global blocks and comes back through helpers that read a block as text
// or list the formats in order. Handlers set per window play the owner that renders a promised
// format when a reader asks for it. Outside such a handler, setting and listing data need the
// clipboard open, while asking whether a format is there does not. The fixture points the runtime
// directory at a fresh place before a test's first clipboard call.
HGLOBAL TextBlock(const char* text, DWORD extra = 0) {
  // The terminator counts, then the slack: "Hello\r\n" with 100 extra gives 7 + 1 + 100 = 108
  // bytes. Only the text and its terminator are written.
  DWORD size = DWORD(std::strlen(text) + 1 + extra);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  std::memcpy(GlobalLock(h), text, std::strlen(text) + 1);
  GlobalUnlock(h);
  return h;
}

std::string BlockText(HGLOBAL h) {
  if (!h) return "<none>";
  const char* p = static_cast<const char*>(GlobalLock(h));
  // The length is bounded by the block's size, so a block without a terminator is not read past
  // its end. A handle that cannot be locked gives "<locked>", which no expected text equals.
  std::string s = p ? std::string(p, strnlen(p, GlobalSize(h))) : "<locked>";
  GlobalUnlock(h);
  return s;
}

std::vector<UINT> Formats() {
  std::vector<UINT> out;
  // Zero starts the enumeration and also ends it. The cap of 100 ends the loop even if the
  // enumeration went round in circles, so a broken list fails a comparison instead of hanging the
  // test.
  for (UINT f = EnumClipboardFormats(0); f && out.size() < 100; f = EnumClipboardFormats(f)) out.push_back(f);
  return out;
}

class ClipboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Each test process gets a runtime directory, and so a clipboard, of its own.
    char tmpl[] = "/tmp/vlmclipXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    runtime_.emplace("XDG_RUNTIME_DIR", dir_.c_str());
  }
  void TearDown() override {
    // A test that stopped at a failed assertion may still hold the clipboard open. It is closed
    // here, before its windows and its directory go.
    CloseClipboard();
    WindowTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    // Dropped last, after the window teardown and the removal, both of which may still need the
    // directory.
    runtime_.reset();
  }
  std::string dir_;
  std::optional<testsupport::ScopedEnv> runtime_;
};

}  // namespace

TEST_F(ClipboardTest, DataKeepsItsOrderAndSizeAndIsFreedWhenAnotherOwnerEmpties) {
  HWND frame = Top();
  HWND other = Top();
  UINT textFormat = RegisterClipboardFormat("Velmorix Text Format");
  // Registered formats are numbered from 0xC000 up, clear of predefined ones such as CF_TEXT.
  ASSERT_GE(textFormat, 0xC000u);

  ASSERT_TRUE(OpenClipboard(frame));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL text = TextBlock("Hello\r\n", 100);  // the whole block size is kept
  HGLOBAL priv = TextBlock("private");
  HBITMAP bmp = CreateBitmap(4, 4, 1, 1, nullptr);
  // The private format goes in before CF_TEXT although its number is higher, so the list checked
  // below shows the order of setting and not the numeric order.
  EXPECT_EQ(SetClipboardData(textFormat, priv), priv);
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bmp), bmp);
  EXPECT_EQ(SetClipboardData(CF_TEXT, 0xFFFE), 0) << "a handle that is no block is refused";
  EXPECT_EQ(Formats(), (std::vector<UINT>{textFormat, CF_TEXT, CF_BITMAP}));
  // The refused handle has not displaced the text set before it.
  EXPECT_EQ(GetClipboardData(CF_TEXT), text);
  EXPECT_EQ(GetClipboardData(CF_SYLK), 0);
  EXPECT_EQ(GlobalSize(GetClipboardData(CF_TEXT)), 108u);
  EXPECT_EQ(GetClipboardOwner(), frame);
  EXPECT_EQ(GetOpenClipboardWindow(), frame);
  EXPECT_FALSE(OpenClipboard(other)) << "one window at a time";
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(EnumClipboardFormats(0), 0u) << "enumeration needs the clipboard open";
  EXPECT_EQ(SetClipboardData(CF_SYLK, TextBlock("x")), 0) << "closed";
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(CountClipboardFormats(), 3);

  // Forgets what the windows have heard so far, so the counts below cover only the change of
  // owner.
  g_received.clear();
  ASSERT_TRUE(OpenClipboard(other));
  // Opening alone takes nothing away: the new window still reads the first owner's data, and
  // ownership passes only with EmptyClipboard.
  EXPECT_EQ(BlockText(GetClipboardData(textFormat)), "private");
  ASSERT_TRUE(EmptyClipboard());
  // The window losing the clipboard is told, not the one that empties it.
  EXPECT_EQ(ReceivedOf(frame, WM_DESTROYCLIPBOARD).size(), 1u);
  EXPECT_EQ(ReceivedOf(other, WM_DESTROYCLIPBOARD).size(), 0u);
  EXPECT_EQ(HandleKindOf(text), HandleKind::None) << "the clipboard freed what it held";
  EXPECT_EQ(HandleKindOf(bmp), HandleKind::None);
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_EQ(GetClipboardOwner(), other);
  CloseClipboard();
}

TEST_F(ClipboardTest, APictureTakesItsMetafileAlongWhenReplacedOrEmptied) {
  // Makes a METAFILEPICT block and returns it with the metafile inside. The block holds only the
  // metafile's handle, so freeing the block alone would leave the metafile behind; the test
  // follows both handles for that reason.
  auto picture = [] {
    HDC dc = CreateMetaFile(nullptr);
    MoveTo(dc, 0, 0);
    LineTo(dc, 10, 10);
    HMETAFILE mf = CloseMetaFile(dc);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
    METAFILEPICT pict{MM_ANISOTROPIC, 100, 100, mf};
    std::memcpy(GlobalLock(h), &pict, sizeof pict);
    GlobalUnlock(h);
    return std::pair{h, mf};
  };
  ASSERT_TRUE(OpenClipboard(Top()));
  ASSERT_TRUE(EmptyClipboard());
  auto [first, firstMf] = picture();
  auto [second, secondMf] = picture();
  // Shows that the metafile is alive beforehand; without this, finding no handle later would prove
  // nothing.
  ASSERT_EQ(HandleKindOf(firstMf), HandleKind::MetaFile);
  EXPECT_EQ(SetClipboardData(CF_METAFILEPICT, first), first);
  // Setting the same format again replaces the first picture, which has to free two objects: the
  // block and the metafile it names.
  EXPECT_EQ(SetClipboardData(CF_METAFILEPICT, second), second);
  EXPECT_EQ(HandleKindOf(first), HandleKind::None);
  EXPECT_EQ(HandleKindOf(firstMf), HandleKind::None) << "the replaced picture's metafile went with it";
  EXPECT_EQ(HandleKindOf(secondMf), HandleKind::MetaFile);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(HandleKindOf(second), HandleKind::None);
  EXPECT_EQ(HandleKindOf(secondMf), HandleKind::None);
  CloseClipboard();
}

TEST_F(ClipboardTest, PromisedFormatsAreRenderedOnDemandAndBeforeTheOwnerGoes) {
  HWND frame = Top();
  HWND reader = Top();
  UINT frameFormat = RegisterClipboardFormat("Velmorix Frame Format");
  int renders = 0;
  bool failText = false;
  // Plays the owner. It captures the test's locals by reference, which works because the frame is
  // destroyed while they are still in scope.
  g_handlers[frame] = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_RENDERFORMAT) {
      ++renders;
      // The owner answers without opening the clipboard itself, since the reader has it open at
      // that moment. With failText set, a request for text returns with nothing supplied.
      if (!(wParam == CF_TEXT && failText)) SetClipboardData(wParam, TextBlock(wParam == CF_TEXT ? "text" : "frame"));
      return 0;
    }
    if (msg == WM_RENDERALLFORMATS) {
      SetClipboardData(CF_TEXT, TextBlock("all text"));
      return 0;  // the frame format is left unrendered
    }
    return DefWindowProc(h, msg, wParam, lParam);
  };
  ASSERT_TRUE(OpenClipboard(frame));
  ASSERT_TRUE(EmptyClipboard());
  // A null handle is a promise: the format is listed at once, and the owner is asked for the data
  // when somebody reads it.
  SetClipboardData(CF_TEXT, 0);
  SetClipboardData(frameFormat, 0);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(frameFormat));

  ASSERT_TRUE(OpenClipboard(reader));
  EXPECT_EQ(BlockText(GetClipboardData(frameFormat)), "frame");
  // The second read finds the block stored by the first, so the owner is not asked again and the
  // count stays at 1.
  EXPECT_EQ(BlockText(GetClipboardData(frameFormat)), "frame");
  EXPECT_EQ(renders, 1) << "rendered once";
  // The reader has opened the clipboard but not emptied it, so the frame is still the owner and
  // the reader's promise does not count.
  SetClipboardData(CF_SYLK, 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_SYLK)) << "only the owner may promise";
  CloseClipboard();

  // Emptying drops the rendered data and the two formats are promised afresh; otherwise the next
  // read would find finished data and never reach the owner.
  ASSERT_TRUE(OpenClipboard(frame));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_TEXT, 0);
  SetClipboardData(frameFormat, 0);
  CloseClipboard();
  failText = true;
  ASSERT_TRUE(OpenClipboard(reader));
  EXPECT_EQ(GetClipboardData(CF_TEXT), 0) << "an owner that cannot render gives nothing";
  CloseClipboard();

  // The document closes: whatever the owner renders outlives it.
  DestroyWindow(frame);
  EXPECT_EQ(GetClipboardOwner(), 0);
  ASSERT_TRUE(OpenClipboard(reader));
  // "all text" is supplied only for WM_RENDERALLFORMATS, while WM_RENDERFORMAT would have given
  // "text", so the string shows which message produced the data.
  EXPECT_EQ(BlockText(GetClipboardData(CF_TEXT)), "all text");
  EXPECT_FALSE(IsClipboardFormatAvailable(frameFormat)) << "a promise nobody can keep is dropped";
  CloseClipboard();
}

TEST_F(ClipboardTest, AnotherProcessSharesFormatNumbersAndRendersWhatItPromised) {
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  // Registered before the fork as "Link"; the child asks for "LINK", so the comparison of the
  // numbers also covers a difference in case.
  UINT linkHere = RegisterClipboardFormat("Link");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(toParent[0]);
    HWND owner = CreateWindow("Recorder", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
    bool destroyed = false;
    g_handlers[owner] = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg == WM_RENDERFORMAT) {
        if (wParam == CF_TEXT) {
          // The literal is split because e is a hex digit and would otherwise be taken into the
          // \xdf escape.
          SetClipboardData(wParam, TextBlock("Gr\xfc\xdf" "e\r\n"));
          return 0;
        }
        // Three strings with their terminators plus the literal's own: 8 + 11 + 10 + 1 = 30 bytes,
        // the size the parent expects. Zeros inside the data show that the size is carried over,
        // not a string length.
        static const char link[] = "Velmora\0C:\\DOC.VLM\0bookmark1\0";
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof link);
        std::memcpy(GlobalLock(g), link, sizeof link);
        GlobalUnlock(g);
        SetClipboardData(wParam, g);
        return 0;
      }
      if (msg == WM_DESTROYCLIPBOARD) destroyed = true;
      return DefWindowProc(h, msg, wParam, lParam);
    };
    UINT link = RegisterClipboardFormat("LINK");
    bool ok = OpenClipboard(owner) && EmptyClipboard();
    SetClipboardData(CF_TEXT, 0);
    SetClipboardData(link, 0);
    // The bitmap is real data, not a promise. In this process it counts as the third format; the
    // parent must not see it.
    ok = ok && SetClipboardData(CF_BITMAP, CreateBitmap(2, 2, 1, 1, nullptr)) && CountClipboardFormats() == 3 &&
         CloseClipboard();
    // The parent waits for this reply, so it looks at the clipboard only after the child has
    // filled and closed it.
    WORD reply[2] = {WORD(link), WORD(ok)};
    if (write(toParent[1], reply, sizeof reply) != ssize_t(sizeof reply)) _exit(3);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    MSG m;
    // Rendering for the other process happens while messages are dispatched here, so the child
    // must keep pumping until it hears that the clipboard was emptied. The 20 seconds bound its
    // life if that never comes.
    while (!destroyed && std::chrono::steady_clock::now() < until) {
      while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Leaves without returning into the test framework, which would otherwise run on in the child
    // as well.
    _exit(destroyed ? 0 : 4);
  }
  // With the parent's copy of the write end closed, the read below ends instead of blocking if the
  // child dies before replying.
  close(toParent[1]);
  WORD reply[2] = {};
  ASSERT_EQ(read(toParent[0], reply, sizeof reply), ssize_t(sizeof reply));
  close(toParent[0]);
  EXPECT_EQ(reply[0], linkHere) << "the same name has the same number in every process";
  EXPECT_EQ(reply[1], 1);

  HWND paster = Top();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP)) << "a bitmap stays in its own process";
  ASSERT_TRUE(OpenClipboard(paster));
  EXPECT_EQ(Formats(), (std::vector<UINT>{CF_TEXT, linkHere}));
  EXPECT_EQ(GetClipboardOwner(), 0) << "the owner is a window of another process";
  EXPECT_EQ(BlockText(GetClipboardData(CF_TEXT)), "Gr\xfc\xdf" "e\r\n");
  HGLOBAL link = GetClipboardData(linkHere);
  ASSERT_NE(link, 0);
  ASSERT_EQ(GlobalSize(link), 30u);
  const char* p = static_cast<const char*>(GlobalLock(link));
  // Compared by length, because the text contains zeros: 28 characters and separators plus the
  // final terminator make 29.
  EXPECT_EQ(std::string(p, 29), std::string("Velmora\0C:\\DOC.VLM\0bookmark1", 29));
  GlobalUnlock(link);
  // Taking the clipboard over ends the child's pump loop through WM_DESTROYCLIPBOARD, so this has
  // to come before the wait for its exit.
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_TEXT, TextBlock("mine"));
  CloseClipboard();

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process's owner heard WM_DESTROYCLIPBOARD";
  EXPECT_EQ(HandleKindOf(link), HandleKind::None) << "emptying freed the copy that was read";
}

TEST_F(ClipboardTest, DeadOwnersAndDamagedStateDoNotHangOrCrash) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = OpenClipboard(0) && EmptyClipboard();
    SetClipboardData(CF_TEXT, 0);
    ok = ok && IsClipboardFormatAvailable(CF_TEXT);
    _exit(ok ? 0 : 1);  // dies holding the clipboard open with a promise
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  HWND h = Top();
  ASSERT_TRUE(OpenClipboard(h)) << "a dead process holds nothing open";
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(GetClipboardData(CF_TEXT), 0);
  // The promise's owner is dead, so the answer must come at once and not after waiting for a
  // rendering.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  CloseClipboard();

  std::string run;
  ASSERT_TRUE(VelmoraRuntimeDir(run));
  // Two kinds of damage: 3 bytes break off inside the eight-byte mark, giving "VLM", while 1056
  // bytes carry the whole mark followed by 1048 bytes of 0xFF.
  for (int size : {3, 1056}) {
    // Opened without O_CREAT: the clipboard's file must exist already from the calls above, so a
    // wrong path fails here instead of damaging nothing.
    int fd = open((run + "/clipboard").c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    std::string junk(size, '\xff');
    std::memcpy(junk.data(), "VLMCLIP1", std::min(size, 8));
    ASSERT_EQ(write(fd, junk.data(), junk.size()), ssize_t(junk.size()));
    close(fd);
    EXPECT_EQ(CountClipboardFormats(), 0) << size;
    // After reading as empty, the damaged clipboard must also be usable again: emptying it and
    // setting text works as on a fresh one.
    ASSERT_TRUE(OpenClipboard(h));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, TextBlock("again"));
    EXPECT_EQ(BlockText(GetClipboardData(CF_TEXT)), "again");
    CloseClipboard();
  }
}

TEST(ClipboardNames, RegisteredNamesReadBackAndPredefinedFormatsHaveNone) {
  char tmpl[] = "/tmp/vlmclipXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // Set before the first registration, as this test has no fixture to do it.
  setenv("XDG_RUNTIME_DIR", tmpl, 1);
  UINT ruler = RegisterClipboardFormat("Velmorix Tab Ruler Format");
  // Names match whatever their case, yet the name reads back as it was first registered.
  EXPECT_EQ(RegisterClipboardFormat("velmorix tab ruler format"), ruler);
  EXPECT_NE(RegisterClipboardFormat("Velmorix Text Format"), ruler);
  char name[80] = {};
  EXPECT_EQ(GetClipboardFormatName(ruler, name, sizeof name), 25);
  EXPECT_STREQ(name, "Velmorix Tab Ruler Format");
  // The size includes the terminator: room for 6 gives 5 characters, and 5 is returned.
  EXPECT_EQ(GetClipboardFormatName(ruler, name, 6), 5);
  EXPECT_STREQ(name, "Velmo");
  EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);
  // "#" with digits is how the atom functions write an integer atom, so it names a number and
  // cannot be registered as a name.
  EXPECT_EQ(RegisterClipboardFormat("#12"), 0u);
  std::filesystem::remove_all(tmpl);
}
