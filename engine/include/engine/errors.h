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
// Message 105: the document holds all it can.
void ReportDocumentFull();
// A location of the swap store for a copy of bytes; kSwapNoLocation when
// the store has no room, after the document-memory message. A store that
// stays full says so once: each later write would only say it again.
WORD NewSwapLocation(WORD bytes);
void ReportTempFileError(WORD code);
int ReportInternalError(const void* record);
void ReportBadLine(RecordHandle h, const void* record);
[[noreturn]] void ReportBadTfp(const void* record);
