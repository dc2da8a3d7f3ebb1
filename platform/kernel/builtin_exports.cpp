// Exports of the built-in system modules that the system fetches by name
// or ordinal rather than calling directly.
#include "kernel/module_records.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/print.h"
#include "platform/timever.h"

namespace {

// The expanded-memory state: there is none on this host.
DWORD GetEmsFlags() { return 0; }

}  // namespace

void RegisterPlatformBuiltinExports() {
  ModuleRegisterBuiltin("KERNEL", "GETFREESPACE", 0, reinterpret_cast<FARPROC>(&GetFreeSpace));
  ModuleRegisterBuiltin("KERNEL", nullptr, 157, reinterpret_cast<FARPROC>(&GetEmsFlags));
  ModuleRegisterBuiltin("KEYBOARD", "GETKEYBOARDTYPE", 0, reinterpret_cast<FARPROC>(&GetKeyboardType));
  RegisterPrinterDriverModules();
}
