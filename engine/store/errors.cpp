// Out of memory, swap-store errors and damaged records, told to the user.
#include "engine/errors.h"

#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/dosstream.h"
#include "platform/memory.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "swapstore/swapcalls.h"

namespace {

// Where a record sits in the data segment, as the checks show it.
WORD NearAddress(const void* record) {
  return WORD(reinterpret_cast<std::uintptr_t>(record) & 0xFFFF);
}

int ShowFormatted(WORD id, WORD style, WORD helpContext, WORD a, WORD b) {
  char pattern[kMessageBufferBytes];
  char text[kMessageBufferBytes];
  LoadResString(id, pattern, sizeof pattern);
  wsprintf(text, pattern, a, b);
  return AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, helpContext);
}

}  // namespace

void ReportOutOfMemory(WORD bytes) {
  if (DataSegmentCanGrow(bytes))
    ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbIconStop, 1005);
  else
    ReportDocumentFull();
}

void ReportDocumentFull() { ShowResMessage(App.FrameWindow, kMsgDocumentMemory, kMbIconStop, 1012); }

WORD NewSwapLocation(WORD bytes) {
  bool told = SwapStoreFull();
  WORD error = 0;
  WORD location = SwapAllocLocation(SwapBlocksFor(bytes), &error);
  if (location == kSwapNoLocation && !told) ReportOutOfMemory(kNoSwapLocationBytes);
  return location;
}

void ReportTempFileError(WORD code) {
  ShowResMessage(App.FrameWindow, code, kMbIconStop, code == kSwapWriteError ? 1022 : 1065);
}

int ReportInternalError(const void*) {
  // What is buffered for files goes out before the user is told to save.
  DosFlushAll();
  ShowResMessage(App.FrameWindow, kMsgInternalError, kMbIconExclamation, 1148);
  return 0;
}

void ReportBadLine(RecordHandle h, const void* record) {
  ShowFormatted(kStrBadLine, kMbIconStop | kMbSystemModal, 1180, h, NearAddress(record));
}

void ReportBadTfp(const void* record) {
  DosFlushAll();
  ShowFormatted(kStrBadTfp, kMbIconStop | kMbSystemModal, 1179, NearAddress(record), 0);
  std::_Exit(1);
}
