// Reads documents, style sheets and plain text from arbitrary bytes. The
// first byte chooses how: from 0xC0 on a plain-text import with the text
// options in its low bits; otherwise a document, a style sheet for a new
// document, or one merged into an open document's styles.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/save.h"
#include "docfile/textimport.h"
#include "platform/strings.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "engine/hooks.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "services/swapstore.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "docfile/closing.h"
#include "services/messages.h"
#include "testsupport/document_text.h"
#include "testsupport/private_root.h"
#include "testsupport/report_recorder.h"

namespace {

std::filesystem::path g_dir;
std::string g_dosName, g_outName;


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
  static testsupport::PrivateRoot root("fuzz");
  g_dir = root.dir();
  DosDrivesInit();
  SetProgramDirectory(VLM_PROGRAM_DIR);
  if (!LoadHookLibrary(0x4321)) std::abort();
  InstallEngineHooks();
  // The engine's reports kept, its questions answered Yes.
  testsupport::RecordEngineReports(true);
  InitRecordPools();
  HostToDos((g_dir / "root" / "INPUT.VLM").string(), g_dosName);
  g_outName = g_dosName.substr(0, g_dosName.size() - 9) + "OUT.VLM";
  DefaultBox.MessageAnswer = kIdYes;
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
  if (data[0] >= 0xC0) {
    CreateDefaultRecords(true);
    if (BeginTextImport(g_dosName.c_str(), WORD(data[0] & kTextOptionBits))) {
      StartBackgroundLoad();
      LoadWholeBody();
    }
    CloseDocument();
    DefaultBox.MessageCount = 0;
    testsupport::RecordedReports.Count = 0;
    return 0;
  }
  switch (data[0] % 3) {
    case 0: {
      // What reads completely writes a file that reads back completely;
      // once written (values cut to their lines), it reads and writes back
      // to the same file.
      if (!OpenWhole(g_dosName) || !SaveAgain()) break;
      std::string previous = testsupport::ReadHostFile((g_dir / "root" / "OUT.VLM").string());
      for (int round = 0; round < 2; ++round) {
        CloseDocument();
        if (!OpenWhole(g_outName) || !SaveAgain()) std::abort();
        std::string now = testsupport::ReadHostFile((g_dir / "root" / "OUT.VLM").string());
        if (round == 1 && testsupport::DocumentWithoutTimes(now) != testsupport::DocumentWithoutTimes(previous)) std::abort();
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
  DefaultBox.MessageCount = 0;
  testsupport::RecordedReports.Count = 0;
  return 0;
}
