// Plain-text import: a text file read as a new document's body, one
// paragraph at a time through the background load.
#pragma once

#include "engine/records.h"
#include "platform/types.h"

// The text options (the low six bits of the text-option word).
constexpr WORD kTextParagraphMode = 0x02;
constexpr WORD kText7Bit = 0x04;
constexpr WORD kTextPcSet = 0x08;
constexpr WORD kTextAnsiSet = 0x10;
constexpr WORD kTextStyleNames = 0x20;
constexpr WORD kTextOptionBits = 0x3F;

constexpr WORD kMsgCannotOpenText = 546;
constexpr WORD kMsgNotTextFile = 110;
constexpr WORD kMsgCharactersReplaced = 548;

constexpr int kImportChunkBytes = 2048;
// The longest style name a line may start with.
constexpr int kImportTagMax = 13;

// Opens the file (ANSI name; regular files only) and reads its first
// chunk. TRUE when the import runs; FALSE after its message (none for an
// empty file). A file that cannot be opened or is not text empties
// DocumentFile.DocumentName.
BOOL BeginTextImport(const char* name, WORD options);
// The next paragraph; kEndOfText at the end, kReadFailed when memory or the
// file failed (reported).
RecordHandle ImportNextParagraph();
// Closes the file; nothing when no import runs.
void EndTextImport();
bool TextImportRunning();
// Once a load has ended: tells the user, once, that characters of a UTF-8
// file the ANSI set lacks were read as '?'; nothing when none were.
void TellTextImportLosses();
// A byte of the file in the ANSI set, as the options convert it.
BYTE ConvertImportChar(BYTE c, WORD options);
