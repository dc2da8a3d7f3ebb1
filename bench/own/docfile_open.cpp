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

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "services/swapstore.h"
#include "platform/dospath.h"
#include "platform/module.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A document of about bytes bytes: the header of a new document and
// paragraphs of running text with some codes.
void WriteDocument(const std::string& host, std::size_t bytes) {
  std::ofstream out(host, std::ios::binary);
  out << "[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[lay]\r\n\tStandard\r\n\t513\r\n\t[rght]\r\n";
  for (const char* v : {"15840", "12240", "1", "1440", "1440", "1", "1440", "1440", "0", "1", "0",
                        "1", "1", "1", "1", "1440", "10800", "0"})
    out << "\t\t" << v << "\r\n";
  out << "[elay]\r\n[edoc]\r\n";
  std::size_t written = 0;
  for (int n = 0; written < bytes; ++n) {
    std::string p = "Paragraph " + std::to_string(n) + " <+!>holds<-!> some text of a page, ";
    for (int k = 0; k < 6; ++k) p += "with words that wrap at the usual width of a line, ";
    std::string lines;
    for (std::size_t i = 0; i < p.size(); i += 70) lines += p.substr(i, 70) + "\r\n";
    lines += "\r\n";
    out << lines;
    written += lines.size();
  }
}

}  // namespace

int main() {
  auto dir = std::filesystem::temp_directory_path() / ("vlm-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "root" / "WINDOWS");
  std::filesystem::create_directories(dir / "temp");
  setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
  setenv("TEMP", (dir / "temp").c_str(), 1);
  DosDrivesInit();
  SetProgramDirectory(VLM_PROGRAM_DIR);
  if (!LoadHookLibrary(0x4321)) {
    std::fprintf(stderr, "docfile_open: no swap store\n");
    return 1;
  }
  InitRecordPools();
  std::string host = (dir / "root" / "BIG.VLM").string(), dos;
  WriteDocument(host, 4u << 20);
  HostToDos(host, dos);
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  auto start = Clock::now();
  Stream* body = nullptr;
  if (!LoadDocumentFile(dos.c_str(), &body)) return 1;
  Loader.BodyStream = body;
  StartBackgroundLoad();
  // A page holds some 40 paragraphs of this text at most.
  RecordHandle h = DocumentText.MainTextHead;
  for (int i = 0; i < 40 && h != kNoRecord; ++i) h = NextParagraph(h);
  auto firstPage = Clock::now();
  LoadWholeBody();
  auto done = Clock::now();
  std::printf("docfile_open: 4 MB document, first page %.2f ms, fully loaded %.1f ms (%lu bytes of text)\n",
              Ms(start, firstPage), Ms(start, done), (unsigned long)DocumentText.DocumentLength);
  FreeParagraphChain(DocumentText.MainTextHead);
  FreeDocumentRecords();
  ResetRecordPools();
  FreeHookLibrary();
  std::filesystem::remove_all(dir);
  return 0;
}
