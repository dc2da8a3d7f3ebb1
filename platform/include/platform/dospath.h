// DOS drives and paths. The system sees DOS paths (drive letters,
// backslashes, names in the OEM set); this is the one place that knows how
// they map onto host directories.
#pragma once

#include <string>

#include "platform/types.h"

// The system's name buffers hold 79 characters and a terminating zero.
constexpr int kDosPathMax = 79;

// DOS error numbers, the status codes of the file services.
enum DosError : int {
  DOS_OK = 0,
  DOS_FILE_NOT_FOUND = 2,
  DOS_PATH_NOT_FOUND = 3,
  DOS_TOO_MANY_FILES = 4,
  DOS_ACCESS_DENIED = 5,
  DOS_INVALID_HANDLE = 6,
  DOS_NOT_ENOUGH_MEMORY = 8,
  DOS_INVALID_DRIVE = 15,
  DOS_NOT_SAME_DEVICE = 17,
  DOS_NO_MORE_FILES = 18,
  DOS_WRITE_FAULT = 29,
  DOS_READ_FAULT = 30,
  DOS_SHARING_VIOLATION = 32,
  DOS_FILE_EXISTS = 80,
  DOS_CANNOT_MAKE = 82,
  DOS_CANNOT_CREATE = 13,
  DOS_DISK_FULL = 28,
  // A name that does not fit the system's rules or buffers, or a host name
  // that has no spelling in the OEM set.
  DOS_BAD_NAME = 123,
};

// Sets the drive table from the environment: VELMORA_ROOT is C: (default
// $XDG_DATA_HOME/velmora, ~/.local/share/velmora without it), H: is $HOME,
// Z: is the host's "/", and VELMORA_DRIVES ("D=/some/dir;E=/other") adds
// or replaces letters. Called on first use; calling it again starts over
// (tests change the environment).
void DosDrivesInit();

// Maps letter ('A'..'Z') onto a host directory; an empty hostDir unmaps it.
bool DosMapDrive(char letter, const std::string& hostDir);
// The host directory of a drive, empty when the letter is not mapped.
std::string DosDriveRoot(char letter);
bool DosDriveMapped(char letter);

// Current drive (0 = A:) and the current directory of each drive.
int DosGetCurrentDrive();
// Fails with DOS_INVALID_DRIVE for a letter that is not mapped.
int DosSetCurrentDrive(int drive);
// "C:\VELMORA"-style current directory of drive (0 = current, 1 = A:).
int DosGetCurrentDirectory(int drive, std::string& dosDir);
// Changes the current directory of the drive the path names (DOS chdir:
// the current drive itself stays). The directory must exist.
int DosChangeDirectory(const std::string& dosPath);

// Qualifies a DOS name: drive, current directory, "." and "..", slashes
// turned into backslashes. The result is at most kDosPathMax characters,
// else DOS_BAD_NAME; an unmapped drive gives DOS_INVALID_DRIVE.
int DosFullPath(const std::string& name, std::string& dosFull);

// The host path of a DOS name (OEM bytes). Existing components are found
// without regard to case and keep their host spelling; missing ones are
// spelled as given. ".." never leaves the drive's root.
int DosToHost(const std::string& dosName, std::string& hostPath);

// The DOS name of a host path (UTF-8, absolute or relative to the host's
// current directory), through the mapping that gives the shortest name.
// DOS_BAD_NAME when no drive holds it, when it does not fit kDosPathMax,
// or when a character has no OEM spelling.
int HostToDos(const std::string& hostPath, std::string& dosName);

// A host name (UTF-8) folded for comparison without regard to case, the
// way DosToHost finds existing names: ASCII and Latin-1 letters.
std::u32string DosFoldName(const std::string& utf8);
