// Text export: the main text handed to a text filter library in chunks,
// written to a temporary file beside the target that replaces it only
// once the filter has written everything.
#pragma once

#include "platform/types.h"

// Entry points of a text filter, by ordinal.
constexpr WORD kFilterExportOpen = 14;
constexpr WORD kFilterExportPut = 15;
constexpr WORD kFilterExportClose = 16;
using FilterExportOpenProc = WORD (*)(WORD* optionWord, const char* fileName, WORD* mainWindow, HGLOBAL buffer);
using FilterExportPutProc = WORD (*)(WORD kind, WORD count);
using FilterExportCloseProc = void (*)();

// The exchange buffer: the option block before open, then one chunk.
constexpr int kFilterBufferBytes = 2049;
// A chunk counts as full from this many bytes on.
constexpr int kExportChunkFull = 2035;
// Token kinds.
constexpr WORD kExportMainText = 1;
// Bytes of the export sequence.
constexpr BYTE kExportParagraphEnd = 2;
constexpr BYTE kExportPageBreak = 3;
constexpr BYTE kExportLineBreak = 18;
constexpr BYTE kExportStyleName = 19;
// Parts the filter asks for (the option word open fills).
constexpr WORD kExportWantsModes = 0x0001;
constexpr WORD kExportWantsAttributes = 0x0002;
constexpr WORD kExportWantsStyleNames = 0x0200;
// Bytes of the export sequence for them.
constexpr BYTE kExportAttributes = 5;
constexpr BYTE kExportMode = 10;
// Status of open: the file exists; the option word 0xFFFF allows it.
constexpr WORD kFilterFileExists = 5;
constexpr WORD kExportOverwrite = 0xFFFF;
// Text-option bits for the filter: the Save command's own write.
constexpr WORD kTextOptionsSave = 0x8000;
constexpr WORD kTextOptionsMask = 0xC03F;

constexpr WORD kMsgCannotLoadLibrary = 368;
constexpr WORD kMsgExportUnable = 609;
constexpr WORD kMsgExportNoTemp = 610;
constexpr WORD kMsgExportNoMemory = 611;

// The call of the filter's put, replaceable to inject failures.
using ExportPutCall = WORD (*)(FilterExportPutProc put, WORD kind, WORD count);
extern ExportPutCall ExportPutHook;

// Writes the main text to target through the filter library (its DOS
// name) with the text options. An existing target is replaced only after
// the user agreed, except under the document's own name with
// kTextOptionsSave; the old file stays until the new one is complete.
// 1 written; 0 declined or not replaced; -8 the library did not load;
// -6 no memory; -2 the filter failed (reported).
int ExportDocument(int mode, const char* target, const char* library, WORD textOptions);
