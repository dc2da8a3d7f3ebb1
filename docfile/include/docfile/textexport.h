// Text export: the document handed to a text filter library in chunks,
// written to a temporary file beside the target that replaces it only
// once the filter has written everything.
#pragma once

#include "platform/types.h"

// Entry points of a text filter, by ordinal.
constexpr WORD kFilterExportOpen = 14;
constexpr WORD kFilterExportPut = 15;
constexpr WORD kFilterExportClose = 16;

// The exchange buffer: the option block before open, then one chunk.
constexpr int kFilterBufferBytes = 2049;
// A chunk counts as full from this many bytes on.
constexpr int kExportChunkFull = 2035;
// A code that needs room goes to the next chunk unless the chunk holds
// fewer bytes than these: a frame anchor, a page break, a date or page
// number (written out or as its code).
constexpr int kExportAnchorRoom = 2040;
constexpr int kExportPageBreakRoom = 2043;
constexpr int kExportFieldRoom = 1984;
// Token kinds.
constexpr WORD kExportMainText = 1;
constexpr WORD kExportHeaderText = 9;
constexpr WORD kExportFooterText = 13;
constexpr WORD kExportFootnoteText = 17;
constexpr WORD kExportFrameText = 22;
constexpr WORD kExportStyle = 25;
// A style record: 150 bytes, its name from byte 136.
constexpr int kExportStyleRecordBytes = 150;
constexpr int kExportStyleNameAt = 136;
// Bytes of the export sequence.
constexpr BYTE kExportParagraphEnd = 2;
constexpr BYTE kExportPageBreak = 3;
constexpr BYTE kExportSpacing = 4;
constexpr BYTE kExportDate = 6;
constexpr BYTE kExportPageNumber = 7;
constexpr BYTE kExportRuler = 11;
constexpr BYTE kExportOverstrike = 12;
constexpr BYTE kExportFootnoteMark = 17;
constexpr BYTE kExportLineBreak = 18;
constexpr BYTE kExportStyleName = 19;
// Parts the filter asks for (the option word open fills).
constexpr WORD kExportWantsModes = 0x0001;
constexpr WORD kExportWantsAttributes = 0x0002;
constexpr WORD kExportWantsFrames = 0x0004;
constexpr WORD kExportWantsSpacing = 0x0008;
constexpr WORD kExportWantsRulers = 0x0010;
constexpr WORD kExportWantsHeader = 0x0020;
constexpr WORD kExportWantsFooter = 0x0040;
constexpr WORD kExportWantsFootnotesInLine = 0x0080;
constexpr WORD kExportWantsFootnotesAtEnd = 0x0100;
constexpr WORD kExportWantsStyleNames = 0x0200;
constexpr WORD kExportWantsDateText = 0x0400;
constexpr WORD kExportWantsPageNumberText = 0x0800;
constexpr WORD kExportWantsFootnotesFirst = 0x1000;
constexpr WORD kExportWantsStyles = 0x2000;
// Any of them writes the footnote marks.
constexpr WORD kExportWantsFootnotes = kExportWantsFootnotesInLine | kExportWantsFootnotesAtEnd |
                                       kExportWantsFootnotesFirst;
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
// The filter crashed: the file was not written.
constexpr WORD kMsgExportFilterCrashed = 614;

// The call of the filter's put, replaceable to inject failures.
struct FilterModule;
using ExportPutCall = WORD (*)(FilterModule& filter, WORD kind, WORD count);
extern ExportPutCall ExportPutHook;

// Writes the document to target through the filter library (its DOS
// name) with the text options. An existing target is replaced only after
// the user agreed, except under the document's own name with
// kTextOptionsSave; the old file stays until the new one is complete.
// 1 written; 0 declined or not replaced; -8 the library did not load;
// -6 no memory; -2 the filter failed (reported).
int ExportDocument(int mode, const char* target, const char* library, WORD textOptions);
// The page layout in force (the one composed, else the document's first)
// and its first frame with the flag (kFrameHeader, kFrameFooter): where
// the filters' header and footer text comes from and goes to.
HLOCAL LayoutInForce();
HLOCAL FirstLayoutFrame(DWORD flag);
