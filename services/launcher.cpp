// Companion programs and libraries, looked for in the program directory
// first.
#include "services/launcher.h"

#include <cstring>
#include <string>

#include "platform/charset.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/strings.h"

namespace {

// Looks for a file beside the running program first and falls back to a wider search when none is
// there. InProgramDirectory makes that decision for the start, load and find functions. To start a
// helper, its tail is packed into a DOS parameter block, which ExecProgram unpacks again for the
// kernel.
constexpr std::size_t kNameBuffer = std::size_t(kDosPathMax) + 1;
constexpr WORD kShowNormal = 1;

std::string ProgramDirectoryName() {
  char dir[kNameBuffer];
  GetProgramDirectory(dir);
  return dir;
}

// The program directory's copy of fileName when one exists there.
bool InProgramDirectory(const char* fileName, std::string& full) {
  // The directory already ends in a backslash, so the file name is simply appended. full may be
  // written even when the answer is false, so callers use it on true alone.
  std::string dir = ProgramDirectoryName();
  if (dir.empty()) return false;
  full = dir + fileName;
  return full.size() <= std::size_t(kDosPathMax) && DosIsFile(full);
}

std::string ToOem(const char* ansi) {
  std::string oem(std::strlen(ansi), '\0');
  AnsiToOemBuff(ansi, oem.data(), int(oem.size()));
  return oem;
}

}  // namespace

// Cuts the module's path after its last backslash and keeps that backslash: C:\APPS\X.EXE gives
// C:\APPS\. buffer needs kDosPathMax + 1 bytes and holds "" when the path cannot be had.
void GetProgramDirectory(char* buffer) {
  buffer[0] = '\0';
  char path[kNameBuffer];
  int n = GetModuleFileName(ProgramInstance(), path, int(sizeof path));
  if (n <= 0) return;
  char* slash = std::strrchr(path, '\\');
  if (!slash) return;
  slash[1] = '\0';
  std::strcpy(buffer, path);
}

int ExecProgram(const char* name, const ExecParameterBlock* block) {
  if (!name || !block || !block->commandTail) return DOS_INVALID_FUNCTION;
  const BYTE* tail = block->commandTail;
  // The first byte is the length: {3, 'a', 'b', 'c', 13} gives "abc", and the closing 13 stays
  // out.
  std::string_view text(reinterpret_cast<const char*>(tail + 1), tail[0]);
  int show = block->showBlock ? block->showBlock[1] : kShowNormal;
  return DosExecProgram(name, text, show);
}

WORD StartHelperProgram(const char* tail, const char* programName, int fromProgramDir) {
  std::string tailOem = ToOem(tail ? tail : "");
  // Checked before the copy, since tailBlock has room for kHelperTailMax characters plus the
  // length byte and the closing 13.
  if (tailOem.size() > std::size_t(kHelperTailMax)) return DOS_BAD_NAME;
  BYTE tailBlock[kHelperTailMax + 2];
  tailBlock[0] = BYTE(tailOem.size());
  std::memcpy(tailBlock + 1, tailOem.data(), tailOem.size());
  tailBlock[1 + tailOem.size()] = 13;
  const WORD showBlock[2] = {2, kShowNormal};
  ExecParameterBlock block{0, tailBlock, showBlock, nullptr};

  std::string name = ToOem(programName);
  std::string full;
  if (fromProgramDir && InProgramDirectory(name.c_str(), full)) name = full;

  int rc = ExecProgram(name.c_str(), &block);
  if (rc == 0) return 0;
  // Any failure, not just a lack of memory, gets one more try after the global heap is compacted;
  // the second result is the one reported.
  GlobalCompact(0xFFFFFFFF);
  return WORD(ExecProgram(name.c_str(), &block));
}

HINSTANCE LoadLibraryFromProgramDir(const char* fileName) { return LoadLibrary(ProgramDirectoryLibrary(fileName).c_str()); }

std::string ProgramDirectoryLibrary(const char* fileName) {
  std::string full;
  return InProgramDirectory(fileName, full) ? full : std::string(fileName);
}

// fullPathOut is filled for a hit in the program directory alone; a hit found further on returns 1
// and leaves it as it was.
int FindProgramFile(const char* fileName, char* fullPathOut) {
  std::string full;
  if (InProgramDirectory(fileName, full)) {
    if (fullPathOut) std::strcpy(fullPathOut, full.c_str());
    return 1;
  }
  // Where the launcher would find it, a registered stand-in included; else
  // the system's search, but not a file in the current directory: no
  // program is ever started from there.
  if (ProgramFileExists(fileName)) return 1;
  OFSTRUCT of{};
  if (OpenFile(fileName, &of, OF_EXIST) == HFILE_ERROR) return 0;
  std::string current;
  if (DosGetCurrentDirectory(0, current) != DOS_OK) return 1;
  std::string found = of.szPathName;
  std::size_t slash = found.find_last_of('\\');
  std::string directory = slash == std::string::npos ? std::string() : found.substr(0, slash);
  // Both sides need one form to compare: a root keeps its backslash, other directories have none.
  // C:\X.EXE gives "C:", then "C:\", which matches a current directory of C:\.
  if (!current.empty() && current.back() == '\\' && current.size() > 3) current.pop_back();
  if (directory.size() == 2 && directory[1] == ':') directory += '\\';
  return lstrcmpi(directory.c_str(), current.c_str()) == 0 ? 0 : 1;
}
