// Picture frames on reading and the side files of a document.
#pragma once

#include <string>

#include "engine/document.h"
#include "platform/dosfile.h"
#include "platform/types.h"

struct Stream;

// The frame's string block: four strings of 79 bytes by kind.
constexpr int kFrameStringBytes = 79;
constexpr int kFrameStringBlock = 4 * kFrameStringBytes + 1;
enum FrameStringKind { kTempDataFile = 1, kLibraryName = 2, kSnapshotFile = 3, kSourceFile = 4 };
void GetFrameString(const FrameRecord& frame, int kind, char* out, int size);
BOOL SetFrameString(FrameRecord& frame, int kind, const char* value);

constexpr DWORD kFrameUserFile = 0x8000;      // second byte 0x80
constexpr DWORD kFramePicture = 0x20000000;   // high 0x2000
constexpr DWORD kFrameEps = 0x40000000;       // high 0x4000

// ".G" and two characters of the number table.
bool IsSideFileExtension(const char* extension);
// True when name is exactly a side file of document: its base name with
// ".G" and two characters of the table.
bool IsSideFileOf(const char* name, const char* document);
// The side file of document with that four-character extension.
std::string SideFileName(const char* document, const char* extension);
// 0..1295 into two characters; false beyond.
bool EncodeSideFileNumber(int number, char out[3]);
int DecodeSideFileNumber(const char* two);

// Temporary files this instance made: the only files it ever deletes on
// its own.
void RegisterOwnTemporaryFile(const char* name);
bool DeleteOwnTemporaryFile(const char* name);
bool IsOwnTemporaryFile(const char* name);
// A frame freed deletes the temporary files of this instance it names
// (FreeFrameFilesHook; InstallDocfileHooks).
void InstallFrameFileHooks();

// Writes or reads length bytes in pieces that never cross a 64 KB
// boundary of the block; TRUE when every byte went.
BOOL WriteHugeBlock(HFILE file, const BYTE* data, DWORD length);
BOOL ReadHugeBlock(HFILE file, BYTE* data, DWORD length);

// "[raz]" and "[raz2]" blocks; 1, or 0 when unreadable. In the clipboard
// form (FieldIo.FieldMemory set) the picture's data bytes follow the block and
// are written back into a temporary file of this instance.
int ReadPictureBlock(Stream* stream, FrameRecord& frame, const char* sheetPath, bool* pending);
// The older forms "[btmap]" and "[mf]", made picture objects. A bitmap
// whose source is a side file gets a new data file (WriteBitmapDataFile);
// the files the document names are only ever read.
int ConvertOldBitmapFrame(Stream* stream, FrameRecord& frame, const char* sheetPath, bool* pending);
int ConvertOldMetafileFrame(Stream* stream, FrameRecord& frame, const char* sheetPath, bool* pending);
// The values of an old bitmap that go into the header of its new data
// file: 16 bytes, "HV", width, height, bytes per row, planes (8 bits),
// bits per pixel (8 bits), width in twips, minus height in twips, 0x1102.
struct OldBitmapValues {
  WORD width, height, planes, bitsPerPixel, twipsWidth, twipsHeight;
};
constexpr int kBitmapHeaderBytes = 16;
constexpr int kBitmapCopyBytes = 32767;
// The header and the bytes of the old bitmap file (string kind 4, never
// opened through a link) into a new file of directory, created
// exclusively; on success it becomes the temporary data file (kind 1) and
// kinds 2 and 4 are cleared. On failure only the new file is deleted and
// kind 4 still names the old file.
bool WriteBitmapDataFile(FrameRecord& frame, const OldBitmapValues& values, const std::string& directory);
int WritePictureBlock(Stream* stream, const FrameRecord& frame, const char* target);
