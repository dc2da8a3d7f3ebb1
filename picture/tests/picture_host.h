// The test host of the picture libraries: a private Velmora root and TEMP,
// the stream callbacks over one real current file, a library loaded from
// the program directory with its entry points fetched by name, and a
// 32-bit canvas mapped in twips with y upward at 96 pixels an inch.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "picture/piclib.h"
#include "platform/dospath.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/module.h"

namespace host {

namespace fs = std::filesystem;

// The current file and the host's answer to messages.
struct Stream {
  std::string path;
  int fd = -1;
  int opens = 0;
  std::function<LONG(WORD, WORD, LPARAM)> onMessage;
};
inline Stream g_stream;

inline int StreamOpen() {
  ++g_stream.opens;
  g_stream.fd = ::open(g_stream.path.c_str(), O_RDWR);
  return g_stream.fd < 0 ? -1 : 3;
}
inline int StreamCreate() {
  g_stream.fd = ::open(g_stream.path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  return g_stream.fd < 0 ? -1 : 3;
}
inline WORD StreamRead(void* buffer, WORD count) {
  ssize_t n = ::read(g_stream.fd, buffer, count);
  return n < 0 ? 0 : static_cast<WORD>(n);
}
inline WORD StreamWrite(const void* buffer, WORD count) {
  ssize_t n = ::write(g_stream.fd, buffer, count);
  return n < 0 ? 0 : static_cast<WORD>(n);
}
inline LONG StreamSeek(LONG offset, WORD origin) {
  return static_cast<LONG>(::lseek(g_stream.fd, offset, origin == 2 ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET));
}
inline int StreamClose() {
  int r = g_stream.fd < 0 ? -1 : ::close(g_stream.fd);
  g_stream.fd = -1;
  return r < 0 ? -1 : 0;
}
inline LONG StreamMessage(WORD message, WORD wParam, LPARAM lParam) {
  return g_stream.onMessage ? g_stream.onMessage(message, wParam, lParam) : 0;
}
inline const RazIoProcTable kProcs = {StreamOpen, StreamCreate, StreamRead, StreamWrite,
                                      StreamSeek, StreamClose, StreamMessage};

inline std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}
inline void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A library and its ten entry points, fetched by the names the host uses.
struct Library : PictureEntries {
  HINSTANCE instance = 0;

  explicit Library(const char* name) {
    instance = LoadLibrary(name);
    if (ModuleLoadFailed(instance)) {
      ADD_FAILURE() << name << " not loaded: " << instance;
      instance = 0;
      return;
    }
    static_cast<PictureEntries&>(*this) = BindPictureEntries(instance);
  }
  ~Library() {
    if (instance) FreeLibrary(instance);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool Loaded() const { return instance && init && activate && size && paint && duplicate && terminate && exit; }
};

// A private root, TEMP and working directory for one test.
class Root {
 public:
  Root() {
    char tmpl[] = "/tmp/vpicXXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    fs::create_directories(dir + "/root/WINDOWS");
    fs::create_directories(dir + "/temp");
    fs::create_directories(dir + "/work");
    std::ofstream(dir + "/root/WINDOWS/WIN.INI") << "[windows]\n";
    setenv("VELMORA_ROOT", (dir + "/root").c_str(), 1);
    setenv("TEMP", (dir + "/temp").c_str(), 1);
    // A clipboard of this process's own.
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
  }
  ~Root() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;
  std::string Work(const std::string& name) const { return dir + "/work/" + name; }
  // Files left in TEMP.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir + "/temp")) out.push_back(e.path().filename().string());
    return out;
  }
  std::string dir;
};

// A 32-bit memory canvas: 15 twips a pixel, y upward, logical 0,0 at its
// top-left corner.
struct Canvas {
  int width, height;
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255))
      : width(w), height(h), bitmap(CreateBitmap(w, h, 1, 32, nullptr)), old(SelectObject(dc, bitmap)) {
    PatBlt(dc, 0, 0, w, h, fill == RGB(255, 255, 255) ? WHITENESS : BLACKNESS);
    if (fill != RGB(255, 255, 255) && fill != RGB(0, 0, 0)) {
      HBRUSH b = CreateSolidBrush(fill);
      RECT all{0, 0, w, h};
      FillRect(dc, &all, b);
      DeleteObject(b);
    }
    Twips(dc);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  static void Twips(HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrg(dc, 0, 0);
    SetWindowExt(dc, 1440, -1440);
    SetViewportOrg(dc, 0, 0);
    SetViewportExt(dc, 96, 96);
  }
  std::vector<std::uint32_t> Pixels() const {
    std::vector<std::uint32_t> px(static_cast<size_t>(width) * height);
    GetBitmapBits(bitmap, static_cast<LONG>(px.size() * 4), px.data());
    for (auto& p : px) p &= 0xFFFFFF;
    return px;
  }
  std::uint32_t At(int x, int y) const { return Pixels()[static_cast<size_t>(y) * width + x]; }
};

// 0x00RRGGBB as the canvas stores a colour.
constexpr std::uint32_t Px(COLORREF c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}

// How many pixels of two canvases differ.
inline int Differences(const Canvas& a, const Canvas& b) {
  auto pa = a.Pixels(), pb = b.Pixels();
  int n = 0;
  for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) n += pa[i] != pb[i];
  return n;
}

// A frame whose interior and picture rectangle are the same w x h pixels
// at pixel (x, y) of a canvas.
inline FrameInfo Frame(int x, int y, int w, int h) {
  FrameInfo f{};
  f.interiorLeft = f.pictureLeft = static_cast<std::int16_t>(x * 15);
  f.interiorTop = f.pictureTop = static_cast<std::int16_t>(-y * 15);
  f.interiorRight = f.pictureRight = static_cast<std::int16_t>((x + w) * 15);
  f.interiorBottom = f.pictureBottom = static_cast<std::int16_t>(-(y + h) * 15);
  f.scaling = kScaleFit;
  f.background = RGB(255, 255, 255);
  return f;
}

// The host's data handle of a new picture: empty and moveable.
inline HGLOBAL EmptyHandle() { return GlobalAlloc(GMEM_MOVEABLE, 0); }

}  // namespace host
