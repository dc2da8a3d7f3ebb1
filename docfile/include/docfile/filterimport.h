// Text import through a filter library: the filter's tokens inserted at
// the caret of the stream being edited as one undo step, header, footer
// and footnotes with them when that stream is the main text.
#pragma once

#include "platform/types.h"

// Entry points of a text filter, by ordinal.
constexpr WORD kFilterImportOpen = 11;
constexpr WORD kFilterImportNext = 12;
constexpr WORD kFilterImportClose = 13;

constexpr WORD kMsgImportIncomplete = 163;
// The filter crashed: nothing of the file was imported.
constexpr WORD kMsgImportFilterCrashed = 613;
constexpr WORD kMsgCannotImport = 565;

// Reads file through the filter library (a bare DOS name). With
// "vl_ascii.flt" the text options go to the filter and come back as the
// filter read them: *asciiOptions then changes. 1 imported; -8 the
// library did not load; -6 no memory; -2 the filter failed or stopped
// early (what was read stays, except after a crash: then nothing does);
// the open's status result otherwise.
int ImportText(int mode, const char* file, const char* library, WORD* asciiOptions);
// The message of a filter's status; 1 for success, else the result the
// import or export ends with.
int ReportFilterStatus(WORD status, const char* file);
