// Painting pictures into frames through their libraries: a 2000 x 2000
// 24-bit bitmap at 100 % with the memory a session has, and in the small
// bands little memory gives; a 5,000-record metafile at 100 %; a drawing
// of 1,400 objects.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/piclib.h"
#include "platform/dospath.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/metafile.h"
#include "platform/module.h"

namespace {

// The file's path and descriptor are kept here because the stream functions below take no argument
// that tells one file from another, which leaves room for one open file at a time. Each benchmark
// writes its picture into a fresh World, binds a library to it as a Picture, and times repeated
// painting into a Canvas with a FrameInfo of the same pixel size. Setup stays outside the timed
// loop.
std::string g_path;
int g_fd = -1;
int Open() {
  g_fd = ::open(g_path.c_str(), O_RDWR);
  // The library gets a fixed 3 as its handle. The real descriptor stays in g_fd, as the other
  // functions are given no handle.
  return g_fd < 0 ? -1 : 3;
}
// The picture is only read: creating a file fails here, and Write reports no bytes written.
int Create() { return -1; }
WORD Read(void* b, WORD n) {
  ssize_t got = ::read(g_fd, b, n);
  // A failed read gives 0, the same answer as the end of the file.
  return got < 0 ? 0 : static_cast<WORD>(got);
}
WORD Write(const void*, WORD) { return 0; }
LONG Seek(LONG offset, WORD origin) {
  return static_cast<LONG>(::lseek(g_fd, offset, origin == 2 ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET));
}
int Close() {
  ::close(g_fd);
  g_fd = -1;
  return 0;
}
LONG Message(WORD, WORD, LPARAM) { return 1; }
// The entries are matched by position, so their order must follow the fields of RazIoProcTable.
const RazIoProcTable kProcs = {Open, Create, Read, Write, Seek, Close, Message};

// Declare it first in a benchmark: locals are destroyed in reverse order, so the directory goes
// only after the Picture reading from it has ended.
struct World {
  std::string dir;
  World() {
    char tmpl[] = "/tmp/vpbXXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    std::filesystem::create_directories(dir + "/root/WINDOWS");
    std::ofstream(dir + "/root/WINDOWS/WIN.INI") << "[windows]\n";
    setenv("VELMORA_ROOT", (dir + "/root").c_str(), 1);
    setenv("TEMP", dir.c_str(), 1);
    setenv("VELMORA_DISPLAY", "headless", 1);
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
  }
  ~World() { std::filesystem::remove_all(dir); }
};

struct Picture {
  HINSTANCE lib = 0;
  HGLOBAL data = 0;
  PictureEntries entries;
  Picture(const char* name, const std::string& file) {
    lib = LoadLibrary(name);
    // Set before activate is called below, since Open takes the path from here.
    g_path = file;
    data = GlobalAlloc(GMEM_MOVEABLE, 8);
    entries = BindPictureEntries(lib);
    if (!entries.paint || !entries.terminate || !entries.activate ||
        entries.activate(data, kSourceStream, &kProcs) != kPicOk)
      std::abort();
  }
  ~Picture() {
    // The library ends its work while its data block and its own code are still there, so
    // FreeLibrary comes last.
    entries.terminate(data);
    GlobalFree(data);
    FreeLibrary(lib);
  }
};

struct Canvas {
  // Members are initialised in the order declared, and old needs both dc and bitmap, so it must
  // stay last.
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h) : bitmap(CreateBitmap(w, h, 1, 32, nullptr)), old(SelectObject(dc, bitmap)) {
    SetMapMode(dc, MM_ANISOTROPIC);
    // 1440 units to 96 pixels makes 15 units a pixel, with y growing upwards by the negative
    // extent.
    SetWindowExt(dc, 1440, -1440);
    SetViewportExt(dc, 96, 96);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

FrameInfo Frame(int w, int h) {
  FrameInfo f{};
  // The edges are 16-bit: 2000 pixels give 30,000 units, and above 2184 pixels the value no longer
  // fits.
  f.interiorRight = f.pictureRight = static_cast<std::int16_t>(w * 15);
  f.interiorBottom = f.pictureBottom = static_cast<std::int16_t>(-h * 15);
  f.scaling = kScaleFit;
  return f;
}

std::string BitmapFile(const World& w) {
  std::string path = w.dir + "/big.raz";
  const int n = 2000, bpr = n * 3;
  std::vector<char> f(16 + static_cast<size_t>(bpr) * n);
  // Words are stored low byte first: D0 07 is 2000, for the width and the height, and 70 17 is
  // 6000, the bytes in a row.
  const unsigned char head[16] = {'H', 'V', 0xD0, 0x07, 0xD0, 0x07, 0x70, 0x17, 1, 24, 0, 0, 0, 0, 3, 10};
  std::memcpy(f.data(), head, 16);
  for (size_t i = 16; i < f.size(); ++i) f[i] = static_cast<char>(i * 7 / 3);
  std::ofstream(path, std::ios::binary).write(f.data(), static_cast<std::streamsize>(f.size()));
  return path;
}

std::string MetafileFile(const World& w) {
  HDC dc = CreateMetaFile(nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, 8000, 6000);
  int records = 0;
  for (int i = 0; records < 5000; ++i) {
    // The offsets keep the shapes inside the 8000 x 6000 extent: x reaches at most 7599 + 400 and
    // y at most 5599 + 250.
    int x = (i * 37) % 7600, y = (i * 53) % 5600;
    switch (i % 4) {
      case 0: Rectangle(dc, x, y, x + 300, y + 200); break;
      case 1: Ellipse(dc, x, y, x + 250, y + 250); break;
      // The line that follows starts here: for i = 2 the position is (74, 106), and i = 3 draws
      // from it to (511, 259).
      case 2: MoveTo(dc, x, y); break;
      default: LineTo(dc, x + 400, y + 100); break;
    }
    ++records;
  }
  HMETAFILE mf = CloseMetaFile(dc);
  // The first call, without a buffer, gives the size; the second fills the bytes.
  std::vector<char> bits(static_cast<size_t>(GdiGetMetaFileBits(mf, nullptr, 0)));
  GdiGetMetaFileBits(mf, bits.data(), static_cast<LONG>(bits.size()));
  DeleteMetaFile(mf);
  std::string path = w.dir + "/many.wmf";
  std::ofstream(path, std::ios::binary).write(bits.data(), static_cast<std::streamsize>(bits.size()));
  return path;
}

// 1,400 rectangles, ovals and lines in the binary drawing format: about
// what the private store's 64 KB holds.
std::string DrawingFile(const World& w) {
  // 78 05 is 1400, low byte first, and must agree with the loop's count below.
  std::vector<unsigned char> f = {'H', 'V', 1, 1, 0, 0, 0, 0, 0x78, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 22, 0};
  auto word = [&](int v) {
    f.push_back(static_cast<unsigned char>(v));
    f.push_back(static_cast<unsigned char>(v >> 8));
  };
  for (int i = 0; i < 1400; ++i) {
    int x = (i * 37) % 7000, y = (i * 53) % 5000;
    int kind = i % 3 == 0 ? 2 : i % 3 == 1 ? 6 : 10;
    if (kind == 2) {
      // The record's length counts from its first byte: 4 bytes so far, 12 and 8 of words, then 3
      // and 4, making 31. A changed field needs a changed length.
      f.push_back(2), f.push_back(0), word(31);
      for (int v : {0, 0, 0, 0, 0, 0}) word(v);
      for (int v : {x, y, x + 500, y + 300}) word(v);
      f.push_back(15), f.push_back(0), f.push_back(0);
      f.insert(f.end(), {0, 0, 200, 0});
    } else {
      // Here 4 + 12 + 8 + 2 + 12 + 1 + 9 bytes make 48. With 467 records of 31 bytes, 933 of 48
      // and the 22-byte header, the file is 59,283 bytes.
      f.push_back(static_cast<unsigned char>(kind)), f.push_back(0), word(48);
      for (int v : {x, y, x + 400, y + 300, 0, 0}) word(v);
      for (int v : {x, y, x + 400, y + 300}) word(v);
      f.push_back(20), f.push_back(0);
      f.insert(f.end(), {0, 0, 0, 0, 200, 0, 0, 0, 255, 255, 0, 0});
      f.push_back(static_cast<unsigned char>(i % 13));
      f.insert(f.end(), 9, 0);
    }
  }
  std::string path = w.dir + "/many.drw";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
  return path;
}

void BM_Drawing1400At100(benchmark::State& state) {
  World w;
  Picture p("VLMDRAW.DLL", DrawingFile(w));
  Canvas c(520, 380);
  FrameInfo f = Frame(520, 380);
  for (auto _ : state) benchmark::DoNotOptimize(p.entries.paint(p.data, c.dc, c.dc, f));
}
BENCHMARK(BM_Drawing1400At100)->Unit(benchmark::kMillisecond);

void BM_Bitmap2000At100(benchmark::State& state) {
  World w;
  Picture p("VLMPAINT.DLL", BitmapFile(w));
  Canvas c(2000, 2000);
  FrameInfo f = Frame(2000, 2000);
  for (auto _ : state) benchmark::DoNotOptimize(p.entries.paint(p.data, c.dc, c.dc, f));
}
BENCHMARK(BM_Bitmap2000At100)->Unit(benchmark::kMillisecond);

// Memory for bands of 61,440 bytes: ten rows a band.
void BM_Bitmap2000Banded(benchmark::State& state) {
  World w;
  Picture p("VLMPAINT.DLL", BitmapFile(w));
  Canvas c(2000, 2000);
  FrameInfo f = Frame(2000, 2000);
  // The budget is taken from what is in use once picture and canvas exist, leaving 518,640 bytes
  // for painting. A row is 6000 bytes, so a band holds ten whole rows and the picture takes 200
  // bands.
  DWORD old = GlobalSetBudget(GlobalUsed() + 6 * 61440 + 150000);
  for (auto _ : state) benchmark::DoNotOptimize(p.entries.paint(p.data, c.dc, c.dc, f));
  // The budget outlives this function, so it is put back for the benchmarks that run after.
  GlobalSetBudget(old);
}
BENCHMARK(BM_Bitmap2000Banded)->Unit(benchmark::kMillisecond);

void BM_Metafile5000At100(benchmark::State& state) {
  World w;
  Picture p("VLMWMF.DLL", MetafileFile(w));
  Canvas c(800, 600);
  FrameInfo f = Frame(800, 600);
  for (auto _ : state) benchmark::DoNotOptimize(p.entries.paint(p.data, c.dc, c.dc, f));
}
BENCHMARK(BM_Metafile5000At100)->Unit(benchmark::kMillisecond);

}  // namespace
