// Safe save: the document is written to a temporary file beside the
// target, which then replaces the target in one atomic rename.
#pragma once

#include <string>

#include "platform/types.h"

struct Stream;

// Opens a new temporary file ("hvrsav0.tmp", "hvrsav1.tmp", ... in base
// 36) in target's directory, created exclusively with mode 0600; null
// after message 134 when all 256 names are taken or none can be made.
Stream* CreateSaveTempFile(const char* target, std::string* tempName);
// Replaces target by the temporary file in one rename. A failed rename
// keeps both the old file and the temporary file and names the latter.
BOOL ReplaceWithTempFile(const char* target, const char* tempName);
// DocumentFile.DocumentFlags (docfile/docfile.h).
constexpr BYTE kDocumentProtected = 0x10;
// The file lies on a network drive and was made read-only while open.
constexpr BYTE kDocumentNetworkLock = 0x20;
// Writes the open document to DocumentFile.SaveTargetName. 1 saved, 0 not (reported,
// or the user declined to overwrite). With check, or for another name, an
// existing target is overwritten only after the user agreed.
BOOL SaveDocument(bool check, bool version3);
// The backup copy of the document's file made before a save writes
// (the program's, which decides whether the option asks for one); its
// result never stops the save. Null: none.
using BackupBeforeSaveProc = int (*)();
extern BackupBeforeSaveProc BackupBeforeSave;
// A picture edited in place is closed for the write (its library brings
// its data file up to date) and opened again after it; the view fills
// this (false: close, true: open again). Null: nothing is edited.
extern void (*PictureEditPauseHook)(bool resume);
// The rename step, replaceable to inject failures.
using RenameProc = int (*)(const char* from, const char* to);
extern RenameProc RenameHook;
