// The text engine's error reporters, used by the whole program.
#pragma once

#include "engine/records.h"

constexpr WORD kMsgDocumentMemory = 105;
constexpr WORD kMsgTempReadError = 121;
constexpr WORD kMsgInternalError = 588;
constexpr WORD kStrBadTfp = 3;
constexpr WORD kStrBadLine = 4;
// The size the swap-location failures report: always the document-memory
// message.
constexpr WORD kNoSwapLocationBytes = 64000;

void ReportOutOfMemory(WORD bytes);
void ReportTempFileError(WORD code);
int ReportInternalError(const void* record);
void ReportBadLine(RecordHandle h, const void* record);
[[noreturn]] void ReportBadTfp(const void* record);
