// The DOS C-library services of the text-mode programs (the installers):
// file tests, one-level mkdir, rename and delete, binary copy and append,
// DOS text files, unique names, wildcard search, disk space and starting a
// program. Every name is a DOS path (OEM set) through platform/dospath.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dosio {

// The longest text line the programs read: a longer one comes in pieces.
constexpr std::size_t kTextLineMax = 383;
// Copies go in pieces of this size, as the DOS programs did.
constexpr std::size_t kCopyPiece = 0x3000;

bool Exists(const std::string& dosPath);
bool IsDirectory(const std::string& dosPath);
bool IsFile(const std::string& dosPath);  // a regular file

// Makes one directory level; the parent must exist. DOS error codes.
int MakeDirectory(const std::string& dosPath);
int DeleteFile(const std::string& dosPath);
// Renames within a drive; an existing target is an error (DOS_ACCESS_DENIED).
int RenameFile(const std::string& from, const std::string& to);

// Selects the current drive (0 = A:) and tells whether it really changed.
bool SelectDrive(int drive);

// Copies a file in kCopyPiece pieces; a new destination gets the source's
// permission bits (a copied program stays a program). Any open, read or
// write failure is reported; a partial destination is left as it is. A
// file is never copied or appended onto itself (DOS_ACCESS_DENIED).
int CopyFile(const std::string& from, const std::string& to);
// Appends the piece to the end of the target (created when missing).
int AppendFile(const std::string& target, const std::string& piece);

// Gives target the host permission bits of model: a file rewritten through
// a private temporary file keeps the permissions it had.
int KeepPermissions(const std::string& model, const std::string& target);

// A DOS C-library stream.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

enum class OpenMode { ReadText, WriteText, AppendText, ReadBinary, WriteBinary, AppendBinary };
int OpenFile(const std::string& dosPath, OpenMode mode, File& file);
// Creates a new file named from the template "DSXXXXXX" in dosDir,
// exclusively and with mode 0600, open for writing text; gives its DOS name.
int CreateUniqueFile(const std::string& dosDir, File& file, std::string& dosName);

// Reads a text line of at most kTextLineMax characters (the rest of a
// longer line is the next read), CR LF or LF ending it, ^Z ending the file.
// lineEnd tells whether the line ended; false at the end of the file or on
// a read error (ReadFailed tells which).
bool ReadTextLine(std::FILE* file, std::string& line, bool& lineEnd);
bool ReadFailed(std::FILE* file);
// Writes text; in a DOS text file a line end is CR LF.
bool WriteText(std::FILE* file, std::string_view text);

// Wildcard match of a name against a DOS pattern ("win?????", "*.ini"),
// without regard to case, in the 8.3 form: '?' also matches the blank
// after a shorter name, '*' the rest of the name or extension.
bool NameMatches(std::string_view pattern, std::string_view name);
enum class FindKind { Files, Directories, Any };
// The names in dosDir that match the pattern, in directory order. Host
// names that have no 8.3 spelling in the OEM set are not seen.
int FindNames(const std::string& dosDir, std::string_view pattern, FindKind kind, std::vector<std::string>& names);

// Free space of a drive (1 = A:) in the DOS units: the free bytes are
// clusters x sectors per cluster x bytes per sector.
struct DiskSpace {
  std::uint64_t freeClusters = 0;
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t bytesPerSector = 0;
  std::uint64_t FreeBytes() const { return freeClusters * sectorsPerCluster * bytesPerSector; }
};
int GetDiskFree(int drive, DiskSpace& space);

// Starts a program by its DOS name with an argument vector (never through
// a shell) and waits for it. exitCode is its exit status, or -1 when it
// was killed by a signal. The arguments pass to the host as they are.
int SpawnWait(const std::string& dosProgram, const std::vector<std::string>& args, int& exitCode);

// The program's own file as a DOS name (argv[0] of a DOS program): the
// path it was started by, as the shell spelled it (a disk reached through
// a link stays on the drive the link is mapped to), else the file itself.
int ProgramPath(const char* argv0, std::string& dosPath);
// Makes the host's current directory the DOS current drive and directory,
// when a drive holds it. The DOS programs start where they were started.
// The shell's spelling of it ($PWD) is preferred while it names the same
// directory, for the same reason.
bool StartInHostDirectory();

}  // namespace dosio
