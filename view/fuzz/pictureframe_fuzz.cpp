// A picture frame's files from arbitrary bytes, through the picture host:
// the first byte chooses a snapshot file (reloaded for a screen DC at two
// zooms, then the picture painted without it) or a data file shown by one
// of the three libraries (copied from its source, activated through the
// stream callbacks, sized, painted into a snapshot and from it), or the
// registry's cache file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/hooks.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "platform/dospath.h"
#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "record_states.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "testsupport/private_root.h"
#include "testsupport/report_recorder.h"
#include "view/framepaint.h"
#include "view/pichost.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;
fs::path g_dir, g_program;

void Write(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

const char* SeedDirectory() { return std::getenv("VLM_FUZZ_SEEDS"); }

void Seed(const std::string& name, std::uint8_t choice, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> all{choice};
  all.insert(all.end(), bytes.begin(), bytes.end());
  fs::create_directories(SeedDirectory());
  Write(fs::path(SeedDirectory()) / name, all.data(), all.size());
}

std::vector<std::uint8_t> Le(std::initializer_list<int> words) {
  std::vector<std::uint8_t> out;
  for (int w : words) out.push_back(std::uint8_t(w)), out.push_back(std::uint8_t(w >> 8));
  return out;
}

void WriteSeeds() {
  // A 24-bit bitmap, a drawing, a snapshot of 4 x 2, a registry cache.
  std::vector<std::uint8_t> bmp = {'H', 'V', 4, 0, 2, 0, 12, 0, 1, 24, 0, 0, 0, 0, 3, 10};
  for (int i = 0; i < 24; ++i) bmp.push_back(std::uint8_t(i * 37));
  Seed("bitmap", 0, bmp);
  std::vector<std::uint8_t> drw = {'H', 'V'};
  for (auto b : Le({257, 0, 0, 0, 0, 0, 0, 0, 0, 22})) drw.push_back(b);
  Seed("drawing", 2, drw);
  std::ifstream wmf(std::string(VLM_SOURCE_DIR) + "/platform/gdi/tests/fixtures/shapes.wmf", std::ios::binary);
  Seed("metafile", 1, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(wmf), {}));
  std::vector<std::uint8_t> snap = Le({0x5353, 4, 2, 16});
  snap.push_back(32), snap.push_back(1);
  for (auto b : Le({96, 96, 1440, -1440})) snap.push_back(b);
  snap.resize(snap.size() + 32, 0x7F);
  Seed("snapshot", 3, snap);
  std::vector<std::uint8_t> cache = {1, 0, 'I', 0xAA, 0x01};
  cache.resize(2 + 71, 0);
  std::memcpy(&cache[2 + 43], "VLMPAINT.DLL", 12);
  std::memcpy(&cache[2 + 56], ".BMP", 4);
  Seed("cache", 4, cache);
}

void Setup() {
  static testsupport::PrivateRoot root(
      "picfuzz",
      "[windows]\n[VLMVISD]\nb=VLMPAINT.DLL,.BMP,CF_BITMAP\nw=VLMWMF.DLL,.WMF\nd=VLMDRAW.DLL,.DRW\n");
  g_dir = root.dir();
  setenv("VELMORA_DISPLAY", "headless", 1);
  DosDrivesInit();
  // A program directory of the target's own: its registry cache is the
  // input's, never the build's.
  g_program = g_dir / "prog";
  fs::create_directories(g_program);
  for (const char* lib : {"VLMPAINT.DLL", "VLMWMF.DLL", "VLMDRAW.DLL", "VLMHOOKA.DLL", "libvlmplatform.so"})
    fs::create_symlink(fs::path(VLM_PROGRAM_DIR) / lib, g_program / lib);
  SetProgramDirectory(g_program.string());
  if (!LoadHookLibrary(0x4321)) std::abort();
  InstallEngineHooks();
  testsupport::RecordEngineReports();
  InitRecordPools();
  fs::create_directories(g_dir / "root" / "PICS");
  // Held for the whole run: the host frees a library after each picture,
  // and the fuzzer must not lose the counters of an unloaded one.
  for (const char* lib : {"VLMPAINT.DLL", "VLMWMF.DLL", "VLMDRAW.DLL"}) LoadLibraryFromProgramDir(lib);
  InitPictureObjects();
}

// A memory DC of the screen mapped in twips (y up) at a scale.
struct Image {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  explicit Image(int scale) {
    HDC screen = GetDC(0);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 400, 300);
    ReleaseDC(0, screen);
    old = SelectObject(dc, bitmap);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, scale, -scale);
    SetViewportExt(dc, 96, 96);
  }
  ~Image() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

HLOCAL PictureFrame(const char* type, const char* source) {
  HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
  FrameRecord& f = *Rec<FrameRecord>(h);
  f.page = 1;
  f.flags = kFramePicture;
  f.left = 300, f.top = 300, f.right = 3300, f.bottom = 2700;
  f.backgroundColor = 0xFFFFFF;
  f.scaling = kScaleFit | kScaleKeepProportions;
  f.percentage = 100;
  f.text = f.strings = kNoRecord;
  std::snprintf(f.sourceType, sizeof f.sourceType, "%s", type);
  f.pictureData = GlobalAlloc(GMEM_MOVEABLE, 0);
  SetFrameString(*Rec<FrameRecord>(h), kSourceFile, source);
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  if (SeedDirectory()) {
    WriteSeeds();
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::uint8_t choice = data[0] % 5;
  DefaultBox.MessageCount = 0;
  testsupport::RecordedReports.Count = 0;
  if (choice == 4) {
    Write(g_program / kRegistryCacheName, data + 1, size - 1);
    BuildObjectRegistry();
    for (const ObjectRegistryRecord& r : PictureRegistry.records) (void)FindRegistryType(r.type);
    fs::remove(g_program / kRegistryCacheName);
    BuildObjectRegistry();
    return 0;
  }
  static const char* kTypes[] = {".BMP", ".WMF", ".DRW", ".BMP"};
  Write(g_dir / "root" / "PICS" / "INPUT.DAT", data + 1, size - 1);
  HLOCAL frame = PictureFrame(kTypes[choice], "C:\\PICS\\INPUT.DAT");
  ForcePageFrames(frame);
  ForceShownPage(1);
  if (choice == 3) {
    // The input as a snapshot file the frame names.
    SetFrameString(*Rec<FrameRecord>(frame), kSnapshotFile, "C:\\PICS\\INPUT.DAT");
    for (int scale : {1440, 720}) {
      Image image(scale);
      if (LoadSnapshotFile(frame, image.dc)) {
        RECT area;
        GetFrameInteriorRect(image.dc, frame, &area, 2);
        BlitCachedSnapshot(frame, image.dc, area);
      }
    }
  } else {
    Image image(1440);
    bool needs = false;
    RECT all{0, 0, 400, 300};
    DrawFrame(image.dc, frame, all, &needs);
    DrawFrame(image.dc, frame, all, &needs);
    RemoveFailedPictures();
  }
  ForcePageFrames(0);
  FreeFrame(frame);
  PictureHost.FailedFrames.clear();
  return 0;
}
