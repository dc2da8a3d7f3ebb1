// Picture frames on reading and the side files of a document.
#pragma once

#include <string>

#include "engine/document.h"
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

// "[raz]" and "[raz2]" blocks; 1, or 0 when unreadable.
int ReadPictureBlock(Stream* stream, FrameRecord& frame, const char* sheetPath, bool* pending);
// The older forms "[btmap]" and "[mf]", made picture objects. The data
// file stays where it is named: it is not read or rewritten here.
int ConvertOldBitmapFrame(Stream* stream, FrameRecord& frame, const char* sheetPath, bool* pending);
int ConvertOldMetafileFrame(Stream* stream, FrameRecord& frame, const char* sheetPath, bool* pending);
int WritePictureBlock(Stream* stream, const FrameRecord& frame, const char* target);
