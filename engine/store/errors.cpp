// Out of memory, swap-store errors and damaged records, told to the user.
#include "engine/errors.h"

#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/reports.h"
#include "platform/dosstream.h"
#include "platform/memory.h"
#include "services/swapstore.h"
#include "swapstore/swapcalls.h"

namespace {

// Where a record sits in the data segment, as the checks show it.
WORD NearAddress(const void* record) {
  return WORD(reinterpret_cast<std::uintptr_t>(record) & 0xFFFF);
}

}  // namespace

void ReportOutOfMemory(WORD bytes) {
  if (DataSegmentCanGrow(bytes))
    EngineReports.tell(EngineReport::kOutOfMemory, {});
  else
    ReportDocumentFull();
}

void ReportDocumentFull() { EngineReports.tell(EngineReport::kDocumentFull, {}); }

WORD NewSwapLocation(WORD bytes) {
  bool told = SwapStoreFull();
  WORD error = 0;
  WORD location = SwapAllocLocation(SwapBlocksFor(bytes), &error);
  if (location == kSwapNoLocation && !told) ReportOutOfMemory(kNoSwapLocationBytes);
  return location;
}

void ReportTempFileError(WORD code) { EngineReports.tell(EngineReport::kTempFileError, {.first = code}); }

int ReportInternalError(const void*) {
  // What is buffered for files goes out before the user is told to save.
  DosFlushAll();
  EngineReports.tell(EngineReport::kInternalError, {});
  return 0;
}

void ReportBadLine(RecordHandle h, const void* record) {
  EngineReports.tell(EngineReport::kBadLine, {.first = h, .second = NearAddress(record)});
}

void ReportBadTfp(const void* record) {
  DosFlushAll();
  EngineReports.tell(EngineReport::kBadTfp, {.first = NearAddress(record)});
  std::_Exit(1);
}
