// The swap store as the program sees it: VLMHOOKA.DLL loaded from the
// program directory and called by ordinal, over a real temporary file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "swapstore/swapcalls.h"
#include "testsupport/scoped_env.h"

namespace fs = std::filesystem;

namespace {

DWORD g_freeSpace = 0;
DWORD FakeFreeSpace(WORD) { return g_freeSpace; }

// The swap files this process holds open: descriptors whose file has no
// name left, in the temporary directory.
std::vector<int> OpenSwapDescriptors() {
  std::vector<int> fds;
  for (auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    fs::path target = fs::read_symlink(e.path(), ec);
    if (!ec && target.string().find("~VLM") != std::string::npos &&
        target.string().find("(deleted)") != std::string::npos)
      fds.push_back(std::stoi(e.path().filename().string()));
  }
  return fds;
}

}  // namespace

class SwapStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vlm-swap-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root" / "WINDOWS");
    fs::create_directories(dir / "temp");
    root.emplace("VELMORA_ROOT", (dir / "root").c_str());
    temp.emplace("TEMP", (dir / "temp").c_str());
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
    lib = LoadLibrary(kHookLibraryName);
    ASSERT_FALSE(ModuleLoadFailed(lib)) << lib;
    init = Proc<TmpInitFileProc>(kOrdTmpInitFile);
    close = Proc<TmpCloseFileProc>(kOrdTmpCloseFile);
    clear = Proc<TmpClearFileProc>(kOrdTmpClearFile);
    freeCache = Proc<TmpFreeCacheProc>(kOrdTmpFreeCache);
    read = Proc<TmpReadProc>(kOrdTmpRead);
    write = Proc<TmpWriteProc>(kOrdTmpWrite);
    alloc = Proc<TmpAllocLocationProc>(kOrdTmpAllocLocation);
    release = Proc<TmpFreeLocationProc>(kOrdTmpFreeLocation);
    setMax = Proc<TmpSetMaxBuffersProc>(kOrdTmpSetMaxBuffers);
    ASSERT_EQ(init(kId), 1);
  }
  void TearDown() override {
    if (close) close(kId);
    WriteProfileString("Velmora", "MaxTmpBuffers", nullptr);
    if (setMax) setMax("Velmora");
    if (!ModuleLoadFailed(lib)) FreeLibrary(lib);
    fs::remove_all(dir);
    // TEMP named a folder that is gone now: the next test's own temporary
    // folder must not be looked for there.
    temp.reset();
    root.reset();
  }
  template <class F>
  F Proc(WORD ordinal) {
    F f = ProcAs<F>(GetProcAddress(lib, ordinal));
    EXPECT_NE(f, nullptr) << "ordinal " << ordinal;
    return f;
  }
  WORD SetBuffers(const char* value) {
    WriteProfileString("Velmora", "MaxTmpBuffers", value);
    return setMax("Velmora");
  }
  off_t FileSize() {
    auto fds = OpenSwapDescriptors();
    struct stat st {};
    if (fds.size() != 1 || fstat(fds[0], &st) != 0) return -1;
    return st.st_size;
  }

  static constexpr WORD kId = 0x1234;
  fs::path dir;
  std::optional<testsupport::ScopedEnv> root, temp;
  HINSTANCE lib = 0;
  TmpInitFileProc init = nullptr;
  TmpCloseFileProc close = nullptr;
  TmpClearFileProc clear = nullptr;
  TmpFreeCacheProc freeCache = nullptr;
  TmpReadProc read = nullptr;
  TmpWriteProc write = nullptr;
  TmpAllocLocationProc alloc = nullptr;
  TmpFreeLocationProc release = nullptr;
  TmpSetMaxBuffersProc setMax = nullptr;
};

TEST_F(SwapStore, FileIsPrivateAndLeavesNoNameBehind) {
  EXPECT_TRUE(fs::is_empty(dir / "temp"));
  auto fds = OpenSwapDescriptors();
  ASSERT_EQ(fds.size(), 1u);
  struct stat st {};
  ASSERT_EQ(fstat(fds[0], &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 0u);
  close(kId);
  close = nullptr;
  EXPECT_TRUE(OpenSwapDescriptors().empty());
}

TEST_F(SwapStore, NoFileWithoutUsableTempDirectory) {
  setenv("TEMP", (dir / "missing").c_str(), 1);
  EXPECT_EQ(init(kId + 1), 0);
  EXPECT_EQ(OpenSwapDescriptors().size(), 1u);
}

TEST_F(SwapStore, FirstFitAllocationAndFreeing) {
  WORD err = 7;
  EXPECT_EQ(alloc(kId, 15, &err), 0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(alloc(kId, 15, &err), 15);
  release(kId, 0, 1920);
  EXPECT_EQ(alloc(kId, 15, &err), 0);
  // One byte frees a block; 0xFF80 bytes free 511.
  WORD a = alloc(kId, 1, &err);
  release(kId, a, 1);
  EXPECT_EQ(alloc(kId, 1, &err), a);
  WORD big = alloc(kId, 511, &err);
  release(kId, big, 0xFF80);
  EXPECT_EQ(alloc(kId, 511, &err), big);
}

TEST_F(SwapStore, FreedNeighboursJoin) {
  WORD err;
  WORD a = alloc(kId, 4, &err), b = alloc(kId, 4, &err), c = alloc(kId, 4, &err);
  alloc(kId, 4, &err);
  release(kId, a, 512);
  release(kId, c, 512);
  // b lies between two free runs: it joins the right one; the left one is
  // joined to it when a request finds the left run too small.
  release(kId, b, 512);
  EXPECT_EQ(alloc(kId, 12, &err), a);
}

TEST_F(SwapStore, FullRunTableLosesBlocksUntilClear) {
  WORD err;
  std::vector<WORD> locs;
  for (int i = 0; i < 202; ++i) locs.push_back(alloc(kId, 1, &err));
  // Every other block free: 99 runs and the tail make 100.
  for (int i = 2; i < 200; i += 2) release(kId, locs[i], 128);
  // The table is full: block 200 would go before the tail and is lost;
  // block 0 takes the place of the run after it.
  release(kId, locs[200], 128);
  release(kId, locs[0], 128);
  EXPECT_EQ(alloc(kId, 1, &err), locs[0]);
  EXPECT_EQ(alloc(kId, 1, &err), locs[4]);
  for (int i = 6; i < 200; i += 2) EXPECT_EQ(alloc(kId, 1, &err), locs[i]);
  EXPECT_EQ(alloc(kId, 1, &err), 202);
  clear(kId);
  EXPECT_EQ(alloc(kId, 300, &err), 0);
}

TEST_F(SwapStore, ReadsBackThroughCacheAndDirect) {
  for (const char* buffers : {"0", "1", "3", "512"}) {
    SCOPED_TRACE(buffers);
    SetBuffers(buffers);
    clear(kId);
    WORD err = 0;
    std::vector<std::vector<BYTE>> texts;
    std::vector<WORD> locs;
    for (int i = 0; i < 40; ++i) {
      std::vector<BYTE> t(100 + i * 997 % 9000);
      for (size_t k = 0; k < t.size(); ++k) t[k] = BYTE(i * 31 + k);
      WORD loc = alloc(kId, WORD((t.size() + 127) / 128), &err);
      ASSERT_NE(loc, kSwapNoLocation);
      ASSERT_EQ(write(kId, loc, WORD(t.size()), t.data(), &err), t.size());
      ASSERT_EQ(err, 0);
      texts.push_back(t);
      locs.push_back(loc);
    }
    for (int i = 39; i >= 0; --i) {
      std::vector<BYTE> back(texts[i].size());
      ASSERT_EQ(read(kId, locs[i], WORD(back.size()), back.data(), &err), back.size());
      EXPECT_EQ(back, texts[i]) << i;
    }
    EXPECT_EQ(freeCache(kId), 0);
    std::vector<BYTE> back(texts[5].size());
    read(kId, locs[5], WORD(back.size()), back.data(), &err);
    EXPECT_EQ(back, texts[5]);
  }
}

TEST_F(SwapStore, CachedWriteStaysOutOfFileUntilFreed) {
  SetBuffers("4");
  WORD err;
  std::vector<BYTE> a(4096, 'a');
  write(kId, 0, 4096, a.data(), &err);
  ASSERT_EQ(freeCache(kId), 0);
  // Block 3 rewritten in the cache; reading block 4 fills the page from the
  // file but keeps the dirty block.
  std::vector<BYTE> b(128, 'b');
  write(kId, 3, 128, b.data(), &err);
  off_t before = FileSize();
  std::vector<BYTE> back(640);
  ASSERT_EQ(read(kId, 0, 640, back.data(), &err), 640);
  EXPECT_EQ(back[383], 'a');
  EXPECT_EQ(back[384], 'b');
  EXPECT_EQ(back[512], 'a');
  EXPECT_EQ(FileSize(), before);
  EXPECT_EQ(freeCache(kId), 0);
  std::vector<BYTE> again(640);
  read(kId, 0, 640, again.data(), &err);
  EXPECT_EQ(again, back);
}

TEST_F(SwapStore, RecountKeepsDirtyPagesReachable) {
  SetBuffers("8");
  WORD err;
  std::vector<BYTE> data(8 * 4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = BYTE(i / 4096 + 1);
  for (int p = 0; p < 8; ++p) write(kId, WORD(p * 32), 4096, data.data() + p * 4096, &err);
  for (const char* count : {"3", "5", "0", "2"}) {
    SetBuffers(count);
    std::vector<BYTE> back(data.size());
    for (int p = 0; p < 8; ++p)
      ASSERT_EQ(read(kId, WORD(p * 32), 4096, back.data() + p * 4096, &err), 4096);
    EXPECT_EQ(back, data) << count;
  }
}

TEST_F(SwapStore, BufferCountFromProfileAndFreeMemory) {
  struct Case {
    const char* key;
    DWORD freeBytes;
    WORD expected;
  };
  ModuleRegisterBuiltin("KERNEL", "GETFREESPACE", 0, reinterpret_cast<FARPROC>(&FakeFreeSpace));
  const Case cases[] = {
      {nullptr, 0x100000, 8},   {nullptr, 0x400000, 170}, {nullptr, 0x80000, 1},
      {nullptr, 0x7000, 1},     {"0", 0x100000, 0},       {"1000", 0x100000, 512},
      {"-5", 0x100000, 512},    {"12", 0x100000, 12},
  };
  for (const Case& c : cases) {
    g_freeSpace = c.freeBytes;
    EXPECT_EQ(SetBuffers(c.key), c.expected) << (c.key ? c.key : "absent") << " " << c.freeBytes;
  }
  // Two open files share the cache.
  ASSERT_EQ(init(kId + 1), 1);
  g_freeSpace = 0x100000;
  EXPECT_EQ(SetBuffers(nullptr), 4);
  close(kId + 1);
}

TEST_F(SwapStore, FullDiskStopsAllocationBelowFailedOffset) {
  SetBuffers("0");
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 64 * 128;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  WORD err;
  std::vector<BYTE> data(40 * 128, 'x');
  WORD loc = alloc(kId, 40, &err);
  WORD first = alloc(kId, 40, &err);
  EXPECT_EQ(write(kId, loc, WORD(data.size()), data.data(), &err), data.size());
  EXPECT_EQ(err, 0);
  EXPECT_LT(write(kId, first, WORD(data.size()), data.data(), &err), data.size());
  EXPECT_EQ(err, kSwapDiskFull);
  setrlimit(RLIMIT_FSIZE, &old);
  // The limit now lies at block 64: the tail run beyond it is out of reach.
  EXPECT_EQ(alloc(kId, 1, &err), kSwapNoLocation);
  EXPECT_EQ(err, 0);
  // Space freed below the limit is still handed out.
  release(kId, loc, WORD(data.size()));
  EXPECT_EQ(alloc(kId, 40, &err), loc);
  clear(kId);
  EXPECT_EQ(alloc(kId, 1, &err), 0);
}

// A cached page whose write-back fails is reported by the call that
// needed its slot, and keeps its data until the file takes it.
TEST_F(SwapStore, FailedWriteBackKeepsTheCachedData) {
  SetBuffers("1");
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit none = old;
  none.rlim_cur = 0;
  WORD err;
  std::vector<BYTE> data(4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = BYTE(i * 7);
  write(kId, 32, 4096, data.data(), &err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  // Page 2 needs the only slot: page 1 must go to the file and cannot.
  std::vector<BYTE> other(128, 'o');
  EXPECT_LT(write(kId, 64, 128, other.data(), &err), 128);
  EXPECT_EQ(err, kSwapDiskFull);
  EXPECT_EQ(freeCache(kId), kSwapDiskFull);
  setrlimit(RLIMIT_FSIZE, &old);
  std::vector<BYTE> back(4096);
  ASSERT_EQ(read(kId, 32, 4096, back.data(), &err), 4096);
  EXPECT_EQ(back, data);
  // Once the disk has room the page goes out and reads back from the file.
  EXPECT_EQ(freeCache(kId), 0);
  SetBuffers("0");
  std::fill(back.begin(), back.end(), 0);
  ASSERT_EQ(read(kId, 32, 4096, back.data(), &err), 4096);
  EXPECT_EQ(back, data);
}

// A write the system refuses for a reason other than space is the plain
// write error, and the size limit stays where it was.
TEST_F(SwapStore, OtherWriteFailuresAreNotTheFullDisk) {
  SetBuffers("0");
  auto fds = OpenSwapDescriptors();
  ASSERT_EQ(fds.size(), 1u);
  int readOnly = open("/dev/zero", O_RDONLY);
  ASSERT_GE(readOnly, 0);
  ASSERT_EQ(dup2(readOnly, fds[0]), fds[0]);
  ::close(readOnly);
  WORD err = 0;
  std::vector<BYTE> data(256, 'z');
  WORD loc = alloc(kId, 2, &err);
  EXPECT_EQ(write(kId, loc, 256, data.data(), &err), 0);
  EXPECT_EQ(err, kSwapWriteError);
  EXPECT_NE(alloc(kId, 100, &err), kSwapNoLocation);
  EXPECT_EQ(err, 0);
}
