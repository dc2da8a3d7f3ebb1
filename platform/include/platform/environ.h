// The DOS environment the programs see, the per-user runtime directory
// shared by the system's processes, and the fatal exit.
#pragma once

#include <string>

#include "platform/types.h"

// The environment block: "NAME=value" strings in the OEM set, each ending
// in a zero, the block in a second zero. It is the host environment with
// the SET lines of C:\AUTOEXEC.BAT applied over it (what an installer
// writes there takes effect when a program next starts). Made on first
// use; names of SET lines are upper-cased as DOS did, "%NAME%" in a value
// is replaced, and "SET NAME=" removes the name.
LPCSTR GetDOSEnvironment();
// The value of name (found without regard to case) in that block, or
// nullptr.
LPCSTR DosGetEnv(LPCSTR name);
// Builds the block again (tests change the host environment or the file).
void DosEnvironmentReload();

// The per-user runtime directory: $XDG_RUNTIME_DIR/velmora, else
// /tmp/velmora-<uid>. Made with mode 0700 when missing; refused (false)
// unless it is a real directory (not a symbolic link) owned by the user
// and closed to others.
bool VelmoraRuntimeDir(std::string& dir);
// Opens the state file name of that directory (made with mode 0600 when
// missing) and locks it for this process alone; -1 unless it is a regular
// file (not a symbolic link) owned by the user.
int OpenLockedRuntimeFile(const std::string& dir, const char* name);

// Ends the program with exit code 1 after writing the message to standard
// error and flushing every open stream. FatalExit does the same with the
// code in the message.
[[noreturn]] void FatalAppExit(UINT action, LPCSTR message);
[[noreturn]] void FatalExit(int code);
// A handler runs first: the window layer shows its system-modal box there,
// a test may leave it with longjmp. When it returns, the exit goes on.
// Returns the previous handler.
using FatalExitHandler = void (*)(int code, LPCSTR message);
FatalExitHandler SetFatalExitHandler(FatalExitHandler handler);
