// Path helpers of the word processor: typed names made absolute, split,
// given an extension, the current directory changed and files looked at.
// Names are in the ANSI set unless said otherwise; buffers follow the
// system's rule of 79 characters and a terminator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dosfile.h"

// Longest file part (8.3 name) that SplitPath and ResolvePath keep.
constexpr int kFilePartMax = 12;
// The buffer StatFileAnsi qualifies a name into.
constexpr int kStatNameBuffer = 128;

// 1 the file part (what follows the last backslash or colon, cut to 12
// characters, a final dot dropped), 2 the directory part; anything else
// gives "". Returns the length given for part 1, 0 otherwise. out holds
// at least kDosPathMax + 1 bytes.
int SplitPath(char* out, const char* path, int part);

// Removes the last component (its backslash and what follows) from work;
// the root of a drive stays the root.
void RemoveLastPathComponent(std::string& work);
// Appends component to work with exactly one backslash between.
void AppendPathComponent(std::string& work, std::string_view component);

// Makes name (a buffer of at least kDosPathMax + 1 bytes) absolute against
// baseDirectory, in place: a name with a drive stays as it is, one
// starting with a backslash takes the base's drive, ".." components climb.
// False, and name unchanged, when the result would not fit the buffer.
bool ResolvePath(char* name, const char* baseDirectory);

// Gives name (a buffer of at least kDosPathMax + 1 bytes) the extension
// (dot included); an existing ".HVR" stays when ".VLM" is asked. False,
// name unchanged, when the result would not fit.
bool SetExtension(char* name, const char* extension);

// 1 when the file part of path has at most 8 characters or a dot among
// its first 9 characters.
int IsShortFileName(const char* path);

// Makes the drive and directory of path current (path begins with a drive
// letter and a colon). DOS_OK or a DOS error number; "" does nothing.
int ChangeDirectory(const char* path);

// File status. name (a buffer of kStatNameBuffer bytes) is upper-cased and
// made fully qualified in place. 0, or -1 for a name that does not exist
// or ends in a dot that names nothing. Directories report mode
// DOS_STAT_DIRECTORY.
int StatFileAnsi(char* name, DosFileStatus* status);

// Copies source to target (ANSI names); 1 on success, 0 on failure with
// the cause in error: 2 the source cannot be opened, 13 the target cannot
// be created, 28 a write wrote less than was read (disk full), 30 a read
// failed, 5 source and target are the same file (then nothing is
// touched). A failed copy leaves its partial target for the caller.
int DuplicateFile(const char* source, const char* target, int* error);
// The same for a file made on a document's behalf (a side file): a source
// that is no regular file or a symbolic link is not read (2), and a target
// whose name is taken in any form, a dangling link included, is never
// opened (13).
int DuplicateToNewFile(const char* source, const char* target, int* error);
