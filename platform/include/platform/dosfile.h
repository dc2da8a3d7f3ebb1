// DOS file services on DOS names (OEM bytes, drive letters, backslashes):
// handle I/O, OpenFile, attributes, times, delete, rename, copy, status,
// directories and the questions the installer and the save code ask of a
// drive. Every name goes through the drive table of dospath.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dospath.h"
#include "platform/types.h"

// A file handle: a small DOS-like number (5..254; 0..4 are the standard
// devices and never given out), so that it fits the 8-bit handle field of
// a stream record. HFILE_ERROR is the failure result of every call here.
using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;
// The failure result of _lread and _lwrite as the 16-bit count they return.
constexpr UINT kFileIoError = 0xFFFF;

// _lopen and OpenFile access and sharing. Sharing flags are accepted and
// have no effect (no program of the system depends on them).
constexpr WORD OF_READ = 0x0000;
constexpr WORD OF_WRITE = 0x0001;
constexpr WORD OF_READWRITE = 0x0002;
constexpr WORD OF_SHARE_COMPAT = 0x0000;
constexpr WORD OF_SHARE_EXCLUSIVE = 0x0010;
constexpr WORD OF_SHARE_DENY_WRITE = 0x0020;
constexpr WORD OF_SHARE_DENY_READ = 0x0030;
constexpr WORD OF_SHARE_DENY_NONE = 0x0040;
// OpenFile actions.
constexpr WORD OF_PARSE = 0x0100;
constexpr WORD OF_DELETE = 0x0200;
constexpr WORD OF_VERIFY = 0x0400;
constexpr WORD OF_CANCEL = 0x0800;
constexpr WORD OF_CREATE = 0x1000;
constexpr WORD OF_PROMPT = 0x2000;
constexpr WORD OF_EXIST = 0x4000;
constexpr WORD OF_REOPEN = 0x8000;

// DOS error 1: a request the call does not know (bad origin, bad date).
constexpr int DOS_INVALID_FUNCTION = 1;

// File attributes as DOS keeps them.
constexpr WORD DOS_ATTR_NORMAL = 0x00;
constexpr WORD DOS_ATTR_READONLY = 0x01;
constexpr WORD DOS_ATTR_HIDDEN = 0x02;
constexpr WORD DOS_ATTR_SYSTEM = 0x04;
constexpr WORD DOS_ATTR_VOLUME = 0x08;
constexpr WORD DOS_ATTR_DIRECTORY = 0x10;
constexpr WORD DOS_ATTR_ARCHIVE = 0x20;

// The record OpenFile fills. szPathName holds the qualified DOS name; a
// name longer than kDosPathMax is refused, so it never holds more than 79
// characters and the zero.
struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  BYTE reserved[4];
  char szPathName[128];
};
static_assert(sizeof(OFSTRUCT) == 136);

// The last DOS error number of the file services of this header (and of
// dosfind.h, tempfile.h): 0 after a call that succeeded.
int DosGetLastError();
void DosSetLastError(int error);
// The DOS error number of a host errno for an operation on hostPath:
// ENOENT gives 2 when the directory exists, else 3; ENOSPC, EDQUOT and
// EFBIG give 28 (disk full).
int DosErrorFromErrno(int err, const std::string& hostPath);

// Handle I/O. Names are DOS names (OEM); results are -1 (HFILE_ERROR or
// kFileIoError) on failure, with the cause in DosGetLastError.
HFILE _lopen(LPCSTR name, int mode);
// Creates or truncates, opened for reading and writing. attribute
// DOS_ATTR_READONLY gives the new file the read-only attribute (the handle
// stays writable). An existing read-only file is not truncated (5).
HFILE _lcreat(LPCSTR name, int attribute);
// Counts are 16-bit: a result of kFileIoError is the error result, so one
// call moves at most 65534 bytes that can be told from a failure.
UINT _lread(HFILE file, void* buffer, UINT count);
// A result below count without kFileIoError means the disk is full
// (DosGetLastError() == DOS_DISK_FULL); kFileIoError means another failure.
// A count of 0 sets the file's length to the current position, as DOS does.
UINT _lwrite(HFILE file, const void* buffer, UINT count);
// origin 0 from the start, 1 from the current position, 2 from the end.
// The new position, or -1 (also for a position that needs more than 31 bits).
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
// The length of an open file (-1 on failure); the position is kept.
LONG DosFileLength(HFILE file);
// The host descriptor behind a handle, -1 for a handle not open.
int DosHostDescriptor(HFILE file);

// The open underneath _lopen, _lcreat, the streams and the temporary
// files: an access (OF_READ, OF_WRITE, OF_READWRITE) with these flags.
constexpr int DOS_OPEN_CREATE = 0x0100;     // create when missing
constexpr int DOS_OPEN_TRUNCATE = 0x0200;   // empty an existing file
constexpr int DOS_OPEN_EXCLUSIVE = 0x0400;  // fail (DOS_FILE_EXISTS) when it exists
constexpr int DOS_OPEN_APPEND = 0x0800;     // every write goes to the end
constexpr int DOS_OPEN_PRIVATE = 0x1000;    // a new file gets mode 0600
// A name that is a symbolic link is refused (5); an exclusive create never
// follows one either, and a dangling link makes its name taken (80).
constexpr int DOS_OPEN_NOFOLLOW = 0x2000;
// Only a regular file is taken: opened without waiting (a FIFO, a device
// or a socket is refused with 5 and never blocks the open).
constexpr int DOS_OPEN_REGULAR = 0x4000;
HFILE DosOpen(const std::string& name, int flags, WORD attribute = DOS_ATTR_NORMAL);

// OpenFile: OF_PARSE qualifies the name only (result 0); OF_EXIST tests
// that a file (not a directory) of that name exists (result 1); OF_DELETE deletes
// (result 1); OF_CREATE creates or truncates; otherwise the file is opened
// with the access given. A bare name (no drive, no backslash) that is not
// in the current directory is looked for in C:\WINDOWS and
// C:\WINDOWS\SYSTEM, except for OF_CREATE. On failure HFILE_ERROR and
// nErrCode holds the DOS error number. OF_REOPEN takes the name from
// szPathName. OF_PROMPT, OF_CANCEL and OF_VERIFY have no effect.
HFILE OpenFile(LPCSTR name, OFSTRUCT* of, WORD style);

// The file's date and time in DOS packed form (time: hour<<11 | minute<<5
// | second/2; date: (year-1980)<<9 | month<<5 | day), local time. Times
// before 1980 read as 1 January 1980 00:00:00.
int DosGetFileTime(HFILE file, WORD* date, WORD* time);
int DosSetFileTime(HFILE file, WORD date, WORD time);
// DOS packed date and time of a host time, and back.
void DosPackTime(std::int64_t unixTime, WORD* date, WORD* time);
std::int64_t DosUnpackTime(WORD date, WORD time);

// Attributes. Read-only is the absence of every write permission bit
// (and files the user may not write); hidden is a name that begins with a
// dot; archive is set on every regular file; system is never set.
// Setting read-only takes every write bit away (chmod a-w: seen by every
// instance and machine that shares the file, the network lock); clearing
// it gives the owner write permission back. The other bits cannot be set
// and are ignored.
int DosGetFileAttributes(const std::string& name, WORD* attributes);
int DosSetFileAttributes(const std::string& name, WORD attributes);

// The file services return DOS_OK or a DOS error number.
// Delete refuses a read-only file (5) and a directory (5).
int DosDelete(const std::string& name);
// Rename on one drive, across directories; the new name must not exist (5)
// unless it is the same file (a change of case). Names on two drives give
// DOS_NOT_SAME_DEVICE. Across host file systems within one drive the file
// is copied and the old one deleted.
int DosRename(const std::string& oldName, const std::string& newName);
// Copies source to target in pieces of pieceSize bytes. The codes are those
// the copy's callers report: 0 done, 2 the source cannot be opened, 13 the
// target cannot be created, 28 a write wrote less than was read (disk full),
// 30 a read failed, 5 source and target are the same file (nothing is
// touched). A failed copy leaves the partial target for the caller.
// The source must be a regular file, and no more than its length when
// opened is copied.
int DosCopyFile(const std::string& source, const std::string& target, unsigned pieceSize = 0x3000);
// The copy for files made on a document's behalf: the source is taken only
// when it is a regular file and no symbolic link (else 2), the target is
// created exclusively without following a link (13 when its name is taken
// in any form); the other codes are DosCopyFile's.
int DosCopyToNewFile(const std::string& source, const std::string& target, unsigned pieceSize = 0x3000);
int DosMakeDirectory(const std::string& name);
int DosRemoveDirectory(const std::string& name);

// The status record the system's C library fills: times in seconds since
// 1970, mode 0x4000 directory, 0x8000 regular file, with 0x0100 readable,
// 0x0080 writable, 0x0040 executable (directories, programs). The size of
// a file over 4 GB reads as 0xFFFFFFFF; device and inode are cut to 16
// bits (DosSameFile compares the full ones).
constexpr WORD DOS_STAT_DIRECTORY = 0x4000;
constexpr WORD DOS_STAT_REGULAR = 0x8000;
constexpr WORD DOS_STAT_READ = 0x0100;
constexpr WORD DOS_STAT_WRITE = 0x0080;
constexpr WORD DOS_STAT_EXEC = 0x0040;
struct DosFileStatus {
  WORD device;
  WORD inode;
  WORD mode;
  WORD links;
  WORD uid;
  WORD gid;
  WORD rdev;
  WORD pad;
  DWORD size;
  DWORD accessTime;
  DWORD modifyTime;
  DWORD changeTime;
};
static_assert(sizeof(DosFileStatus) == 32);
int DosStat(const std::string& name, DosFileStatus* status);
// The same for an open file.
int DosFstat(HFILE file, DosFileStatus* status);
// Attributes and status of a host path, for the platform units that walk
// host directories themselves; false when it cannot be looked at.
bool DosHostFileInfo(const std::string& hostPath, WORD* attributes, DosFileStatus* status);

// True when anything has that name, a dangling symbolic link included (and
// when it cannot be looked at): the test for a free name.
bool DosNameTaken(const std::string& name);
bool DosExists(const std::string& name);
bool DosIsDirectory(const std::string& name);
bool DosIsFile(const std::string& name);
// Two names are the same file when device and inode agree (both must exist).
bool DosSameFile(const std::string& a, const std::string& b);

// Remote drives: the file system under the drive's directory (or under the
// named path) is NFS, SMB, CIFS, SMB2, FUSE, 9P, AFS, Coda or Ceph.
// An unmapped drive is not remote.
bool DosIsRemoteDrive(char letter);
bool DosIsRemotePath(const std::string& name);
// Tests: host paths at or below dir count as remote, as on a network
// mount (empty: none).
void SetRemoteHostDirForTesting(const std::string& dir);

// Disk free space of a drive (0 = current, 1 = A:). free bytes =
// availClusters * sectorsPerCluster * bytesPerSector; the cluster counts
// are limited so that this product, and the total's, fit 32 bits (a disk
// with more free space reports just under 4 GB). DosDiskFreeBytes gives
// the exact figure.
struct DosDiskFree {
  DWORD totalClusters;
  DWORD availClusters;
  DWORD sectorsPerCluster;
  DWORD bytesPerSector;
};
int DosGetDiskFree(int drive, DosDiskFree* free);
std::uint64_t DosDiskFreeBytes(int drive);
