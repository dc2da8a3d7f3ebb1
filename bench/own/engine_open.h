// What the document-opening benchmarks with a main of their own share: the
// engine started in the bench root, and the two times an open is judged
// by, until the first page's paragraphs are there and until the whole body
// is in.
#pragma once

#include <cstdio>

#include "bench_root.h"
#include "docfile/docfile.h"
#include "engine/document.h"
#include "engine/hooks.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "services/swapstore.h"
#include "testsupport/report_recorder.h"

// False, said on stderr under the benchmark's name, without a swap store.
inline bool StartBenchEngine(const char* bench) {
  if (!LoadHookLibrary(0x4321)) {
    std::fprintf(stderr, "%s: no swap store\n", bench);
    return false;
  }
  InstallEngineHooks();
  testsupport::RecordEngineReports();
  InitRecordPools();
  return true;
}

struct OpenTimes {
  double firstPageMs = 0;
  double loadedMs = 0;
};

// The rest of an open begun at start: the background load started and the
// whole body loaded after it.
inline OpenTimes FinishTimedOpen(BenchClock::time_point start) {
  StartBackgroundLoad();
  // A page holds some 40 paragraphs of these texts at most.
  RecordHandle h = DocumentText.MainTextHead;
  for (int i = 0; i < 40 && h != kNoRecord; ++i) h = NextParagraph(h);
  auto firstPage = BenchClock::now();
  LoadWholeBody();
  auto done = BenchClock::now();
  return {Ms(start, firstPage), Ms(start, done)};
}
