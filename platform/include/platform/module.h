// Modules: the system's libraries (host shared libraries installed under
// their DOS names in the program directory), the built-in modules of the
// platform ("KERNEL", "USER", "GDI", "KEYBOARD", "MSDOS") and the program
// itself. A module handle is also the instance handle of the module.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

#include "platform/types.h"

// An exported entry point. The loader hands it out untyped; the caller
// casts it back to the entry's own type (ProcAs).
using FARPROC = void (*)();

template <class F>
F ProcAs(FARPROC proc) {
  return reinterpret_cast<F>(proc);
}

// One export of a library: ordinal 0 means "by name only"; a null name
// means "by ordinal only".
struct ModuleExport {
  WORD ordinal;
  const char* name;
  FARPROC proc;
};

constexpr DWORD kModuleExportMagic = 0x564C4D58;  // "VLMX"

// Start-up of a library, called once when it is first loaded with the
// library's own instance; FALSE refuses the load. The library's "WEP"
// export, when it has one, is called as void WEP(WORD) with kWepFreeDll
// before the library is unloaded (not at process exit).
using LibMainProc = BOOL (*)(HINSTANCE hInstance);
using WepProc = void (*)(WORD exitType);
constexpr WORD kWepFreeDll = 0;

// What the loader looks up in every library under the one symbol
// "vlm_module_exports".
struct ModuleExportTable {
  DWORD magic;
  WORD count;
  const ModuleExport* exports;
  LibMainProc libMain;
};

#define VLM_EXPORT(ordinal, name, fn) \
  ModuleExport { ordinal, name, reinterpret_cast<FARPROC>(&fn) }

// Defines the library's export table from an array of ModuleExport and a
// start-up function (or nullptr). Used once per library.
#define VLM_MODULE_EXPORTS(exportArray, libMain)                        \
  extern "C" __attribute__((visibility("default"))) const ModuleExportTable \
      vlm_module_exports = {kModuleExportMagic,                         \
                            static_cast<WORD>(std::size(exportArray)),  \
                            exportArray, libMain}

// Results below 32 from LoadLibrary (and from WinExec) are these errors;
// every handle given out is above 32, so "below 32" and "32 or less" read
// the same.
enum ModuleLoadError : HINSTANCE {
  MODULE_NO_MEMORY = 0,
  MODULE_FILE_NOT_FOUND = 2,
  MODULE_PATH_NOT_FOUND = 3,
  MODULE_ACCESS_DENIED = 5,
  MODULE_BAD_FORMAT = 11,
  MODULE_INIT_FAILED = 20,
};

constexpr bool ModuleLoadFailed(HINSTANCE h) { return h < 32; }

// Loads a library by DOS name. A bare name (".DLL" added when it has no
// extension) is looked for in the program directory, then C:\VELMORA,
// C:\WINDOWS\SYSTEM and C:\WINDOWS; never in the current directory. A name
// with a directory must be fully qualified (drive and backslash). Loading
// a module that is loaded already raises its count and gives the same
// handle. A built-in module of that name (extension ignored) is given
// without counting.
HINSTANCE LoadLibrary(LPCSTR name);
// Lowers the count; at 0 the library's WEP runs and the library is
// unloaded. Built-in modules and the program are never unloaded.
void FreeLibrary(HINSTANCE hLibrary);

// The module of that name: its DOS file name ("VLMHOOKA.DLL") or that name
// without extension ("VLMHOOKA"), without regard to case. Programs running
// in other processes of this user are found too ("SNTW.EXE"), as are
// in-process stand-in programs while one of their tasks runs. 0 if none.
HMODULE GetModuleHandle(LPCSTR name);
// Loaded libraries: their reference count. Built-in modules: 1. Programs:
// the number of their running instances. An instance given by WinExec: 1
// while it runs, 0 once it has ended. Unknown handles: 0.
int GetModuleUsage(HINSTANCE hInstance);
// The DOS path of the module's file ("Z:\OPT\VLM\BIN\VLMHOOKA.DLL",
// "...\VELMORA.EXE" for the program, whose host file is "velmora"), into
// buf of size bytes. A path that does not fit is refused (0), never cut.
// Returns the length written.
int GetModuleFileName(HINSTANCE hInstance, LPSTR buf, int size);

// An entry point by name, without regard to case. A name pointer whose
// value is below 0x10000 is an ordinal, as the system passes them.
FARPROC GetProcAddress(HINSTANCE hModule, LPCSTR name);
FARPROC GetProcAddress(HINSTANCE hModule, WORD ordinal);

template <class F>
F GetProcAs(HINSTANCE hModule, LPCSTR name) {
  return ProcAs<F>(GetProcAddress(hModule, name));
}

// Exports of the built-in modules, registered by the platform units that
// implement them: ModuleRegisterBuiltin("KERNEL", "GETFREESPACE", 0, fn).
// The module is made when it does not exist yet; registering a name or
// ordinal again replaces the entry. False for an empty module name or an
// export with neither name nor ordinal.
bool ModuleRegisterBuiltin(LPCSTR module, LPCSTR name, WORD ordinal, FARPROC proc);

// The upper-case DOS file name that a module's resources are keyed by
// ("VELMORA.EXE", "VLMPAINT.DLL", "VLMSPELL.EXE" for a stand-in task's
// instance); nullptr for an unknown handle. The text lives as long as the
// module.
const char* ModuleKeyOf(HINSTANCE hInstance);

// Resource handlers: kept per module and resource type, never called. The
// resource loader has one way of loading every type, so installing a
// handler changes nothing; the previous one is given back so that code
// that swaps handlers in and out keeps its balance. A module's first
// previous handler is DefResourceHandler. A type pointer whose value is
// below 0x10000 is a numbered type (icons 3, cursors 1).
using RESOURCEHANDLER = HGLOBAL (*)(HGLOBAL hMem, HINSTANCE hModule, HRSRC hResInfo);
HGLOBAL DefResourceHandler(HGLOBAL hMem, HINSTANCE hModule, HRSRC hResInfo);
// nullptr for an unknown module or a null handler.
RESOURCEHANDLER SetResourceHandler(HINSTANCE hModule, LPCSTR type, RESOURCEHANDLER handler);

// Procedure instances are the functions themselves on this host; the pair
// is kept so that the system's lifetimes stay visible and checkable.
void ProcInstanceMade(FARPROC proc);
void ProcInstanceFreed(FARPROC proc);
// Procedure instances made and not yet freed.
int ProcInstanceCount();

template <class F>
F MakeProcInstance(F fn, HINSTANCE) {
  ProcInstanceMade(reinterpret_cast<FARPROC>(fn));
  return fn;
}
template <class F>
void FreeProcInstance(F fn) {
  ProcInstanceFreed(reinterpret_cast<FARPROC>(fn));
}

// The host directory the system's programs and libraries live in: that of
// the running executable, unless set (test harnesses, whose executable
// lives elsewhere). No trailing slash.
std::string ProgramDirectory();
void SetProgramDirectory(const std::string& hostDir);
