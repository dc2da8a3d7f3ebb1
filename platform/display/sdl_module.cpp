// Loading the SDL screen. SDL brings dozens of host libraries (sound,
// desktop bus, codecs) that a program on the headless screen never uses,
// so the SDL screen is a module of its own, mapped only when it is chosen.
// It is looked for beside the platform library, never in the current
// directory or on a path from the environment.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "display/screen_module.h"
#include "platform/display.h"

namespace {

struct SdlModule {
  bool tried = false;
  const ScreenOps* ops = nullptr;
  std::string directory;  // empty: the platform library's own
};
SdlModule g_sdlModule;

// The directory the platform library was loaded from; empty when the
// loader gives no absolute path for it.
std::string PlatformDirectory() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&SdlScreenOps), &info) || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  std::size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == std::string::npos) return "";
  return path.substr(0, slash == 0 ? 1 : slash);
}

const ScreenOps* Load() {
  std::string dir = g_sdlModule.directory.empty() ? PlatformDirectory() : g_sdlModule.directory;
  if (dir.empty()) {
    std::fprintf(stderr, "velmora: the platform library's directory is not known; the SDL screen is not loaded\n");
    return nullptr;
  }
  std::string path = dir + (dir.back() == '/' ? "" : "/") + VLM_SDL_MODULE_FILE;
  // Never unloaded: SDL keeps threads and handlers of its own.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "velmora: the SDL screen cannot be loaded: %s\n", dlerror());
    return nullptr;
  }
  auto entry = reinterpret_cast<SdlScreenEntry>(dlsym(module, kSdlScreenEntry));
  if (!entry) {
    std::fprintf(stderr, "velmora: %s has no screen in it\n", path.c_str());
    dlclose(module);
    return nullptr;
  }
  return entry();
}

}  // namespace

const ScreenOps* SdlScreenOps() {
  if (!g_sdlModule.tried) {
    g_sdlModule.tried = true;
    g_sdlModule.ops = Load();
  }
  return g_sdlModule.ops;
}

void SetScreenModuleDirectory(const char* hostDir) {
  g_sdlModule = SdlModule{};
  if (hostDir) g_sdlModule.directory = hostDir;
}
