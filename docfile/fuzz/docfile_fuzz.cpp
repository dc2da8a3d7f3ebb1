// Reads documents and style sheets from arbitrary bytes. The first byte
// chooses how: a document, a style sheet for a new document, or one merged
// into an open document's styles.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/save.h"
#include "platform/strings.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "services/swapstore.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "docfile/closing.h"
#include "services/messages.h"

namespace {

std::filesystem::path g_dir;
std::string g_dosName, g_outName;

std::string ReadAll(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything but the save times and the revision count.
std::string WithoutTimes(std::string s) {
  std::size_t a = s.find("\r\n[desc]\r\n"), b = s.find("\r\n[fopts]\r\n");
  if (a != std::string::npos && b != std::string::npos) {
    std::size_t longs = a + 2;
    for (int i = 0; i < 6; ++i) longs = s.find("\r\n", longs) + 2;
    s.erase(longs, b + 2 - longs);
  }
  return s;
}

bool SaveAgain() {
  lstrcpyn(DocumentFile.SaveTargetName, g_outName.c_str(), sizeof DocumentFile.SaveTargetName);
  return SaveDocument(false, false);
}

bool OpenWhole(const std::string& name) {
  Stream* body = nullptr;
  if (!LoadDocumentFile(name.c_str(), &body)) return false;
  Loader.BodyStream = body;
  StartBackgroundLoad();
  return LoadWholeBody();
}

void Setup() {
  g_dir = std::filesystem::temp_directory_path() / ("vlm-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(g_dir / "root" / "WINDOWS");
  std::filesystem::create_directories(g_dir / "temp");
  setenv("VELMORA_ROOT", (g_dir / "root").c_str(), 1);
  setenv("TEMP", (g_dir / "temp").c_str(), 1);
  DosDrivesInit();
  SetProgramDirectory(VLM_PROGRAM_DIR);
  if (!LoadHookLibrary(0x4321)) std::abort();
  InitRecordPools();
  HostToDos((g_dir / "root" / "INPUT.VLM").string(), g_dosName);
  g_outName = g_dosName.substr(0, g_dosName.size() - 9) + "OUT.VLM";
  MessageAnswer = kIdYes;
  std::atexit([] { std::filesystem::remove_all(g_dir); });
}

void CloseDocument() { FreeOpenDocument(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  if (size == 0) return 0;
  std::ofstream((g_dir / "root" / "INPUT.VLM").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  DocumentText.MainTextHead = kNoRecord;
  switch (data[0] % 3) {
    case 0: {
      // What reads completely writes a file that reads back completely;
      // once written (values cut to their lines), it reads and writes back
      // to the same file.
      if (!OpenWhole(g_dosName) || !SaveAgain()) break;
      std::string previous = ReadAll((g_dir / "root" / "OUT.VLM").string());
      for (int round = 0; round < 2; ++round) {
        CloseDocument();
        if (!OpenWhole(g_outName) || !SaveAgain()) std::abort();
        std::string now = ReadAll((g_dir / "root" / "OUT.VLM").string());
        if (round == 1 && WithoutTimes(now) != WithoutTimes(previous)) std::abort();
        previous = now;
      }
      break;
    }
    case 1:
      Document.StyleSheetName[0] = 0;
      LoadStyleSheet(g_dosName.c_str(), nullptr, false, nullptr, true);
      break;
    default:
      CreateDefaultRecords(true);
      SwitchStyleSheet(g_dosName.c_str());
      break;
  }
  CloseDocument();
  MessageCount = 0;
  return 0;
}
