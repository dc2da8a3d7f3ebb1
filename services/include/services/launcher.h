// Starting the companion programs and loading libraries from the
// program's own directory.
#pragma once

#include <string>

#include "platform/types.h"

// The program directory as a DOS name with its trailing backslash
// (C:\APPS\ for C:\APPS\VELMORA.EXE), into a buffer of kDosPathMax + 1
// bytes; "" when the module's name cannot be had.
void GetProgramDirectory(char* buffer);

// The parameter block of the load-and-execute service: environment 0
// (inherit), the command tail (length byte, text, carriage return), the
// show block (2, then the show command) and a reserved 0.
struct ExecParameterBlock {
  WORD environment;
  const BYTE* commandTail;
  const WORD* showBlock;
  const void* reserved;
};

// Longest tail text (the system's command tail buffer); a longer tail is
// refused (DOS_BAD_NAME), never cut.
constexpr int kHelperTailMax = 78;

// One call of the load-and-execute service: 0, or the DOS error number.
int ExecProgram(const char* name, const ExecParameterBlock* block);

// Starts programName (ANSI) with the tail (ANSI). fromProgramDir: the
// program directory's copy when one exists there, else the bare name for
// the system to search. A failed start is retried once after compacting
// the global heap. 0, or the DOS error number.
WORD StartHelperProgram(const char* tail, const char* programName, int fromProgramDir);

// Loads fileName from the program directory when it is there, else by its
// bare name. The library, or the loader's error value (below 32).
HINSTANCE LoadLibraryFromProgramDir(const char* fileName);
// The name LoadLibraryFromProgramDir loads fileName by: its full name in
// the program directory when it is there, else fileName itself.
std::string ProgramDirectoryLibrary(const char* fileName);

// 1 when fileName exists in the program directory (fullPathOut, when not
// null, of kDosPathMax + 1 bytes, receives its full name) or the system's
// search finds it; otherwise 0.
int FindProgramFile(const char* fileName, char* fullPathOut);
