// Opens a 4 MB document: the time until the first page's paragraphs are
// there, and the time until the whole body is loaded.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_root.h"
#include "big_document.h"
#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine_open.h"
#include "services/swapstore.h"
#include "platform/dospath.h"
#include "platform/module.h"

// Writes a 4 MB document into a scratch root, starts the engine without the program's window, and
// times one open in two stages. LoadDocumentFile begins the open and yields the body stream, which
// Loader must hold before FinishTimedOpen starts the background load and reads the rest.
// Paragraphs and records are released before their pools are reset.
int main() {
  auto dir = MakeBenchRoot(nullptr, false);
  if (!StartBenchEngine("docfile_open")) return 1;
  std::string host = (dir / "root" / "BIG.VLM").string(), dos;
  WriteBigDocument(host, 4u << 20);
  HostToDos(host, dos);
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  // Started after the document is written and its name converted, so neither counts as opening
  // time.
  auto start = BenchClock::now();
  Stream* body = nullptr;
  if (!LoadDocumentFile(dos.c_str(), &body)) return 1;
  Loader.BodyStream = body;
  OpenTimes times = FinishTimedOpen(start);
  std::printf("docfile_open: 4 MB document, first page %.2f ms, fully loaded %.1f ms (%lu bytes of text)\n",
              times.firstPageMs, times.loadedMs, (unsigned long)DocumentText.DocumentLength);
  FreeParagraphChain(DocumentText.MainTextHead);
  FreeDocumentRecords();
  ResetRecordPools();
  FreeHookLibrary();
  std::filesystem::remove_all(dir);
  return 0;
}
