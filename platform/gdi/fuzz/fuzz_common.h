// What the graphics fuzzing targets share: a private directory the inputs
// are written to, a memory DC to draw on, and the writing of seeds.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/gdi.h"

// fontconfig's configuration, loaded on the first font looked up, is held
// where the leak checker does not see it until FcFini frees it at exit:
// between inputs it would look lost.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace fuzz {

// A directory of this process, gone at exit; its name fits a DOS name.
inline const std::string& Dir() {
  static const std::string dir = [] {
    setenv("VELMORA_DISPLAY", "headless", 1);
    char tmpl[] = "/tmp/vfzXXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    std::string d = tmpl;
    static std::string removed = d;
    std::atexit([] { std::filesystem::remove_all(removed); });
    DosDrivesInit();
    return d;
  }();
  return dir;
}

// The DOS name of a file in Dir(), written with the bytes given.
inline std::string WriteInput(const char* name, const std::uint8_t* data, size_t size) {
  std::string host = Dir() + "/" + name;
  std::ofstream(host, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string dos;
  if (HostToDos(host, dos) != DOS_OK) std::abort();
  return dos;
}

// A memory DC on a small 32-bit bitmap; the bitmap goes with the DC.
struct MemoryDc {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateBitmap(64, 48, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  MemoryDc() {
    if (!dc || !bitmap) std::abort();
  }
  ~MemoryDc() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
};

// With VLM_FUZZ_SEEDS naming a directory, a target writes the seeds it
// makes itself there and ends instead of fuzzing.
inline const char* SeedDirectory() { return std::getenv("VLM_FUZZ_SEEDS"); }

inline void WriteSeed(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(SeedDirectory());
  std::ofstream(std::string(SeedDirectory()) + "/" + name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
