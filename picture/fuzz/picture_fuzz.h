// What the picture libraries' fuzzing targets share: a private TEMP, the
// stream callbacks over the input's bytes, a library loaded from the
// program directory, and the writing of seeds.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/piclib.h"
#include "platform/dospath.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/module.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace picfuzz {

// The input as the host's current file: reads, writes and seeks on bytes.
struct Stream {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  bool open = false;
};
inline Stream g_stream;

inline int Open() {
  if (g_stream.open) return -1;
  g_stream.open = true;
  g_stream.at = 0;
  return 3;
}
inline int Create() {
  g_stream.bytes.clear();
  return Open();
}
inline WORD Read(void* buffer, WORD count) {
  if (!g_stream.open || g_stream.at >= g_stream.bytes.size()) return 0;
  std::size_t n = std::min<std::size_t>(count, g_stream.bytes.size() - g_stream.at);
  std::memcpy(buffer, g_stream.bytes.data() + g_stream.at, n);
  g_stream.at += n;
  return static_cast<WORD>(n);
}
inline WORD Write(const void* buffer, WORD count) {
  if (!g_stream.open) return 0;
  if (g_stream.at + count > g_stream.bytes.size()) g_stream.bytes.resize(g_stream.at + count);
  std::memcpy(g_stream.bytes.data() + g_stream.at, buffer, count);
  g_stream.at += count;
  return count;
}
inline LONG Seek(LONG offset, WORD origin) {
  long long base = origin == 2 ? static_cast<long long>(g_stream.bytes.size()) : origin == 1 ? g_stream.at : 0;
  long long to = base + offset;
  if (to < 0) return -1;
  g_stream.at = static_cast<std::size_t>(to);
  return static_cast<LONG>(to);
}
inline int Close() {
  if (!g_stream.open) return -1;
  g_stream.open = false;
  return 0;
}
inline LONG g_fontAnswer = 1;
inline LONG Message(WORD message, WORD, LPARAM) { return message == AM_SELECT_FONT ? g_fontAnswer : 0; }
inline const RazIoProcTable kProcs = {Open, Create, Read, Write, Seek, Close, Message};

// Once per process: a private TEMP gone at exit, the headless screen.
inline void Setup() {
  static bool done = [] {
    setenv("VELMORA_DISPLAY", "headless", 1);
    char tmpl[] = "/tmp/vpfXXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    static std::string dir = tmpl;
    setenv("TEMP", dir.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(dir); });
    DosDrivesInit();
    return true;
  }();
  (void)done;
}

// The library, loaded once and kept.
struct Library : PictureEntries {
  HINSTANCE h = 0;
  explicit Library(const char* name) {
    Setup();
    h = LoadLibrary(name);
    if (ModuleLoadFailed(h)) std::abort();
    static_cast<PictureEntries&>(*this) = BindPictureEntries(h);
    if (!activate || !size || !paint || !duplicate || !terminate) std::abort();
  }
};

// A memory DC on a small 32-bit bitmap, mapped in twips with y upward.
struct Canvas {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateBitmap(64, 48, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  Canvas() {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 1440, -1440);
    SetViewportExt(dc, 96, 96);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
};

// Activates the input, sizes it, paints it into a frame of the canvas
// (the picture rectangle its natural size times scale / 4, clamped) and
// terminates it.
inline void Drive(const Library& lib, const std::uint8_t* data, std::size_t size, int scale, WORD rotation,
                  WORD flags) {
  g_stream.bytes.assign(data, data + size);
  g_stream.open = false;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  if (lib.activate(h, kSourceStream, &kProcs) == kPicOk) {
    RECT r{};
    DWORD origin = 0;
    lib.size(h, 0, &r, &origin);
    auto clamp = [](long long v) { return static_cast<std::int16_t>(std::clamp(v, -32000LL, 32000LL)); };
    Canvas c;
    FrameInfo f{};
    f.interiorRight = 60 * 15;
    f.interiorBottom = -44 * 15;
    f.pictureLeft = 0;
    f.pictureTop = 0;
    f.pictureRight = clamp(std::llabs(static_cast<long long>(r.right) - r.left) * scale / 4 + 1);
    f.pictureBottom = clamp(-std::llabs(static_cast<long long>(r.top) - r.bottom) * scale / 4 - 1);
    f.rotation = rotation;
    f.scaling = flags;
    f.originX = static_cast<std::int16_t>((scale - 4) * 60);
    lib.paint(h, c.dc, c.dc, f);
    lib.paint(h, c.dc, c.dc, f);
    lib.duplicate(h, kDuplicateOwnFile);
    lib.terminate(h);
  }
  GlobalFree(h);
}

inline const char* SeedDirectory() { return std::getenv("VLM_FUZZ_SEEDS"); }
inline void WriteSeed(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(SeedDirectory());
  std::ofstream(std::string(SeedDirectory()) + "/" + name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What each target's LLVMFuzzerInitialize does: the set-up, and with
// VLM_FUZZ_SEEDS set, the target's seeds written there and nothing else.
inline int Initialize(void (*writeSeeds)()) {
  Setup();
  if (SeedDirectory()) {
    writeSeeds();
    std::exit(0);
  }
  return 0;
}

}  // namespace picfuzz
