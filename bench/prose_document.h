// The benchmarks' document: about 1.3 MB of real prose, the licence texts
// of the host concatenated, held as the main text of a document in a
// private Velmora root formatted for the PostScript printer.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/charfont.h"
#include "engine/closing.h"
#include "engine/document.h"
#include "engine/hooks.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "services/swapstore.h"
#include "platform/dospath.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "engine/formatdev.h"
#include "testsupport/licence_prose.h"
#include "testsupport/private_root.h"
#include "testsupport/report_recorder.h"

namespace bench_prose {

constexpr std::size_t kDocumentBytes = 1300 * 1024;

inline std::vector<std::string> LoadParagraphs(std::size_t bytes = kDocumentBytes) {
  return testsupport::LicenceParagraphs(bytes);
}

// The document for the length of one benchmark run. Open is false when the
// swap store library cannot be loaded; Close undoes what Open did.
struct ProseDocument {
  std::optional<testsupport::PrivateRoot> root;
  HLOCAL style = 0;
  RecordHandle head = kNoRecord;
  std::size_t chars = 0;
  std::size_t paragraphs = 0;

  bool Open(bool kerning, std::size_t bytes = kDocumentBytes) {
    setenv("VELMORA_DISPLAY", "headless", 1);
    root.emplace("bench",
                 "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n");
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
    if (!LoadHookLibrary(0x4321)) return false;
    InstallEngineHooks();
    testsupport::RecordEngineReports();
    InitRecordPools();
    Document.DocumentOptions = kerning ? kDocKerning : 0;
    OpenFormatDevice(0);
    style = NewDefaultStyle();
    RecordHandle tail = kNoRecord;
    for (const std::string& text : LoadParagraphs(bytes)) {
      RecordHandle h = NewParagraph(WORD(text.size() + 1));
      ParagraphRecord* p = LockParagraph(h);
      SetParagraphLength(p, WORD(text.size() + 1));
      std::memcpy(LockTextBlock(p), text.c_str(), text.size() + 1);
      UnlockTextBlock(p);
      p->style = style;
      UnlockParagraph(h, true);
      if (tail != kNoRecord) {
        ParagraphRecord* t = LockParagraph(tail);
        t->next = h;
        UnlockParagraph(tail, true);
      } else {
        head = h;
      }
      tail = h;
      chars += text.size();
      ++paragraphs;
    }
    return true;
  }

  void Close() {
    DocumentText.MainTextHead = head;
    head = kNoRecord;
    CloseEngineDocument();
    CloseFormatDevice();
    FreeHookLibrary();
  }
};

// The prose as a document's main text on one layout of one description
// (landscape Letter, 1-inch margins), for the length of one benchmark run.
struct LaidOutProse {
  ProseDocument prose;
  HLOCAL layout = 0;
  bool ready = false;

  explicit LaidOutProse(bool kerning = false, std::size_t bytes = kDocumentBytes) {
    if (!prose.Open(kerning, bytes)) return;
    DocumentText.MainTextHead = prose.head;
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(layout)->options = kLayoutOneDescription;
    Rec<PageLayout>(layout)->rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
    Document.LayoutList = layout;
    ready = true;
  }
  ~LaidOutProse() {
    if (!ready) return;
    FreeComposerState();
    FreePageDescription(Rec<PageLayout>(layout)->rightDescription);
    LocalFree(layout);
    Document.LayoutList = 0;
    DocumentText.MainTextHead = kNoRecord;
    prose.Close();
  }
};

}  // namespace bench_prose
