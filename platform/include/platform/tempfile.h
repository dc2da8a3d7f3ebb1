// Temporary files: names in the TEMP directory, created unique and private.
#pragma once

#include <string>

#include "platform/types.h"

// With this bit the drive letter passed to GetTempFileName is used: the
// file goes to that drive's current directory instead of TEMP.
constexpr BYTE TF_FORCEDRIVE = 0x80;
// GetTempFileName writes at most this many bytes, the zero included.
constexpr int kTempNameMax = 80;

// The temporary directory as a DOS name. TEMP holds a host path when it
// begins with '/', otherwise a DOS name; it must name an existing
// directory that fits the name buffers, else DOS_PATH_NOT_FOUND or
// DOS_BAD_NAME (the caller asks the user to check TEMP; nothing falls
// back silently). Without TEMP: the user's own directory
// $TMPDIR/vlmtemp-<uid> (or /tmp/vlmtemp-<uid>), made with mode 0700 and
// refused unless it is a real directory of this user closed to others.
int DosTempDirectory(std::string& dosDir);

// Forms "<dir>\~<first 3 characters of prefix><4 hex digits>.TMP" into
// tempFileName (kTempNameMax bytes). unique 0: a number is chosen and the
// file created empty, exclusively, with mode 0600, trying the next number
// while one exists; any other unique: the name is only formed. Returns the
// number used, 0 on failure (tempFileName then empty, DosGetLastError set).
// driveLetter 0, or any letter without TF_FORCEDRIVE, means TEMP.
UINT GetTempFileName(BYTE driveLetter, LPCSTR prefix, UINT unique, LPSTR tempFileName);

// The drive letter of the temporary directory, upper case; the current
// drive when TEMP cannot be used.
BYTE GetTempDrive(char driveLetter);

// The C library's unique-name service: the six 'X' that end templ (a DOS
// name, changed in place) become six digits and lower-case letters that
// make the name of no existing file or directory. Only the name is formed
// (callers change its extension before they create it). Returns templ, or
// null when templ does not end in six 'X', does not fit kDosPathMax, or
// no free name is found.
char* DosMktemp(char* templ);
