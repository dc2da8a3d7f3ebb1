// Opens some 1.3 MB of prose as a plain-text file, in line mode and in
// paragraph mode: the time until the first page's paragraphs are there,
// and until the whole file is read.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_root.h"
#include "docfile/closing.h"
#include "docfile/docfile.h"
#include "docfile/textimport.h"
#include "engine/document.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine_open.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "services/swapstore.h"
#include "testsupport/licence_prose.h"

int main() {
  auto dir = MakeBenchRoot(nullptr, false);
  if (!StartBenchEngine("textimport_open")) return 1;
  // Lines of prose as a text file has them: wrapped, CR LF, blank lines
  // between the paragraphs.
  std::string host = (dir / "root" / "PROSE.TXT").string(), dos;
  std::size_t bytes = 0;
  {
    std::ofstream out(host, std::ios::binary);
    for (const std::string& p : testsupport::LicenceParagraphs(1300u << 10)) {
      std::size_t at = 0;
      while (at < p.size()) {
        std::size_t end = std::min(p.size(), at + 72);
        if (end < p.size()) {
          std::size_t space = p.rfind(' ', end);
          if (space != std::string::npos && space > at) end = space;
        }
        out << p.substr(at, end - at) << "\r\n";
        at = end + (end < p.size() && p[end] == ' ');
      }
      out << "\r\n";
    }
    bytes = std::size_t(out.tellp());
  }
  HostToDos(host, dos);
  for (WORD mode : {WORD(kTextPcSet), WORD(kTextPcSet | kTextParagraphMode)}) {
    CreateDefaultRecords(true);
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    auto start = BenchClock::now();
    if (!BeginTextImport(dos.c_str(), mode)) return 1;
    OpenTimes times = FinishTimedOpen(start);
    std::printf("textimport_open: %lu bytes of prose, %s mode, first page %.2f ms, fully read %.1f ms\n",
                (unsigned long)bytes, (mode & kTextParagraphMode) ? "paragraph" : "line", times.firstPageMs,
                times.loadedMs);
    FreeOpenDocument();
  }
  FreeHookLibrary();
  std::filesystem::remove_all(dir);
  return 0;
}
