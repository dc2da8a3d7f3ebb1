// Programs and tasks: this program's instance, other instances of it, and
// starting programs. Programs are started from an argument vector, never
// through a shell, and found in the program directory or the install
// directory C:\VELMORA, C:\WINDOWS\SYSTEM or C:\WINDOWS, never in the
// current directory. Stand-in programs registered in-process run as tasks
// of the caller.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

// Names this program's module ("VELMORA.EXE") and registers the running
// instance so that other processes see it. The start-up glue of every
// program built with vlm_add_program calls it before main; a process that
// never calls it is named after its executable ("foo" gives "FOO.EXE").
// False (and no change) for an empty name or one holding a path.
bool ProgramSetModuleName(std::string_view dosName);

// This program's instance (also its module handle).
HINSTANCE ProgramInstance();
// Nonzero when another instance of this program was running when this one
// registered (the system's hPrevInstance); it names that instance, whose
// data are not reachable from here (GetInstanceData has no equivalent).
HINSTANCE ProgramPrevInstance();
// The show command this process was started with (nCmdShow of WinExec),
// SW_SHOWNORMAL (1) when it was not started by the system.
int ProgramStartShowCommand();

// Starts the program named by the command line's first word (".EXE" added
// when it has no extension; a directory, when given, must be fully
// qualified). The rest of the line is split at blanks (double quotes group
// and are removed) into the program's arguments, as literal text. The line
// is in the ANSI set. Returns the started instance (above 32) or an error
// below 32 (MODULE_FILE_NOT_FOUND, ...).
HINSTANCE WinExec(LPCSTR cmdLine, int nCmdShow);

// Starts a program as WinExec does, with arguments already in the host's
// own text (host paths, UTF-8) handed over as they are: a name holding
// blanks, quotes or letters outside ASCII reaches the program whole. A
// stand-in sees them joined by blanks as its tail.
HINSTANCE WinExecHostArgs(std::string_view programName, std::span<const std::string> hostArgs, int nCmdShow);

// Whether a program name (ANSI set: a bare name, looked for where WinExec
// looks, or a fully qualified one) resolves to a program file that could
// be started: "C:\\SNT\\SNTW.EXE" finds the host file "sntw" there. A registered stand-in
// counts as present.
bool ProgramFileExists(LPCSTR dosName);

// The load-and-execute service under the program launcher: the program's
// DOS name and the command tail text (at most kDosExecTailMax characters,
// OEM set). 0 on success, else a DOS error number.
constexpr int kDosExecTailMax = 78;
int DosExecProgram(std::string_view programName, std::string_view tail, int nCmdShow);

// Starts a program with the given arguments (ANSI set) and waits for it to
// end. 0 and its exit code (128 + signal when a signal ended it), or a DOS
// error number when it could not be started.
int RunProgramAndWait(std::string_view programName, std::span<const std::string> args,
                      int& exitCode);

// Stand-in programs: helpers that run inside the caller's process. The
// entry gets its task's instance, the command tail and the show command;
// it returns FALSE when it cannot start. Otherwise the task runs (its
// windows live in the caller's message loop) until it calls StandInExit.
using StandInEntry = BOOL (*)(HINSTANCE hInstance, LPCSTR cmdTail, int nCmdShow);
// Registers (or replaces) the stand-in for a program name ("VLMSPELL.EXE").
bool RegisterStandInProgram(std::string_view programName, StandInEntry entry);
// Ends a stand-in task; its instance is no longer running.
void StandInExit(HINSTANCE hInstance, int exitCode);

// The task whose code runs: this program's instance, or a stand-in task's
// instance while its entry or a procedure of one of its windows runs.
// Windows belong to the task current at their creation (GetWindowTask).
HTASK GetCurrentTask();
// Makes task the current one (0 or ProgramInstance: the program itself) and
// returns the one it replaces, for the caller to put back.
HTASK SetCurrentTask(HTASK task);

// A program of the system's own that does one job for this one over a
// private channel (a Unix socket pair), so that code this program cannot
// vouch for, such as a filter library, runs where a crash ends only that
// program. It gets the arguments (ANSI set), the environment, and the
// drive table as this process has it now, mappings made at run time
// included; its end of the channel is descriptor kChannelDescriptor.
constexpr int kChannelDescriptor = 3;
struct ChannelProgram {
  int pid = -1;
  int channel = -1;
};
// Starts the program (found as WinExec finds it). 32 (started) or a module
// error below 32.
HINSTANCE StartProgramWithChannel(std::string_view programName, std::span<const std::string> args,
                                  ChannelProgram& program);
// Sends all n bytes: false when the other end is gone (never a signal).
bool ChannelSend(int channel, const void* bytes, std::size_t n);
// Receives exactly n bytes: false when the other end closed or failed first.
bool ChannelReceive(int channel, void* bytes, std::size_t n);
// Closes the channel and waits for the program, killed first when kill is
// set. Its exit code, or 128 + the signal that ended it; -1 when none ran.
int EndProgramWithChannel(ChannelProgram& program, bool kill);
// In a program started so: its channel to the program that started it
// (closed in the programs it starts in turn); -1 when it was not started
// with one.
int ChannelToStarter();
