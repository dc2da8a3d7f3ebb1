// The records behind module and instance handles, shared by the module
// loader (module.cpp) and the program launcher (program.cpp).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "platform/module.h"
#include "platform/program.h"

enum class ModuleKind {
  Library,   // a host shared library with an export table
  Builtin,   // a module of the platform itself ("KERNEL", ...)
  Program,   // this process's program
  StandIn,   // an in-process stand-in program; counts its running tasks
  Remote,    // a program running in another process, found by name
};

struct BuiltinExport {
  WORD ordinal;
  std::string name;
  FARPROC proc;
};

struct ModuleRecord {
  ModuleKind kind;
  HMODULE handle = 0;
  std::string fileName;  // upper-case DOS file name: "VLMHOOKA.DLL", "KERNEL"
  std::string hostPath;  // the file behind a library or the program
  void* dl = nullptr;
  const ModuleExportTable* table = nullptr;
  std::vector<BuiltinExport> builtinExports;
  std::vector<std::pair<std::string, RESOURCEHANDLER>> resourceHandlers;
  int refs = 0;  // libraries: loads; stand-ins: running tasks
  dev_t dev = 0;
  ino_t ino = 0;
};

enum class InstanceKind {
  Child,     // a process started by this one
  StandIn,   // a stand-in task running in this process
  Previous,  // the instance of this program that ran before this one
};

struct InstanceRecord {
  InstanceKind kind;
  HINSTANCE handle = 0;
  pid_t pid = 0;
  std::string fileName;  // the program's upper-case DOS file name
  std::string hostPath;
  ModuleRecord* standIn = nullptr;
  bool running = true;
  int exitCode = 0;
};

// A handle above 32 (the values up to 32 are error results), 0 when the
// table is full.
HANDLE AllocModuleHandle(HandleKind kind, void* obj);

// Upper-case copy (ASCII letters) and the file part of a DOS name.
std::string ModuleNameUpper(std::string_view name);
std::string_view ModuleFilePart(std::string_view name);
// "SNTW" names "SNTW.EXE" or "SNTW"; "SNTW.EXE" only itself.
bool ModuleNameMatches(std::string_view wanted, std::string_view fileName);

// Where bare library and program names are looked for, in order: the
// program directory, C:\VELMORA, C:\WINDOWS\SYSTEM, C:\WINDOWS (host paths).
std::vector<std::string> ModuleSearchDirs();
// The regular file of dir named wanted without regard to case.
bool ModuleFindInHostDir(const std::string& dir, const std::string& wanted, std::string& path);
// "C:\..." (drive and backslash): only such names may carry a directory.
bool ModuleIsFullyQualified(std::string_view name);

ModuleRecord* ModuleRecordOf(HMODULE h);
ModuleRecord* ModuleMake(ModuleKind kind, std::string fileName);
void ModuleDrop(ModuleRecord* rec);
// A module record of this kind and file name, nullptr if none.
ModuleRecord* ModuleFind(ModuleKind kind, std::string_view fileName);

// The host path of the running executable.
std::string ExecutablePath();
// The program's own module record (made on first use).
ModuleRecord* ProgramModule();
// Instances of a program module running now in any process of this user,
// this one included when it is that program.
int ProgramRunningCount(const std::string& fileName);
// GetModuleUsage and GetModuleFileName of an instance handle.
int InstanceUsage(HINSTANCE h);
InstanceRecord* InstanceRecordOf(HINSTANCE h);
InstanceRecord* InstanceMake(InstanceKind kind);
void InstanceDrop(InstanceRecord* rec);
// Children of this process running that program now: the "is it running"
// test holds before the child has registered itself.
std::vector<pid_t> ChildrenRunning(const std::string& fileName);
// Whether the instance of a program registered by process pid still runs.
bool ProgramInstanceAlive(const std::string& fileName, pid_t pid);
