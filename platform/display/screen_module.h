// The SDL screen as a module of its own (libvlmsdl.so beside the platform
// library): its entry point, and where the platform looks for it.
#pragma once

struct ScreenOps;

// The module's one entry point: the SDL screen's ops table.
extern "C" const ScreenOps* VlmSdlScreenOps();
using SdlScreenEntry = const ScreenOps* (*)();
inline constexpr const char kSdlScreenEntry[] = "VlmSdlScreenOps";

// Looks for the module in hostDir from the next SdlScreenOps() on (tests
// point it at a directory without it); nullptr: the directory the platform
// library was loaded from. An earlier answer is forgotten.
void SetScreenModuleDirectory(const char* hostDir);
