// Composes documents read from arbitrary bytes: every page up to a limit
// on the PostScript printer's information context, then a few edits at
// places the input chooses, each composed again from the page it changed.
// The first eight bytes choose the edits, the rest is the document.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "engine/codes.h"
#include "engine/colbalance.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "engine/hooks.h"
#include "engine/linerec.h"
#include "engine/pageflow.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "services/swapstore.h"
#include "engine/tfp.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "docfile/closing.h"
#include "services/messages.h"
#include "engine/formatdev.h"
#include "testsupport/private_root.h"
#include "testsupport/report_recorder.h"

// fontconfig's configuration, loaded on the first font looked up, is held
// where the leak checker does not see it until FcFini frees it at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Pages composed at most, each time: enough for columns, footnote pages
// and frames to reach their ends, few enough to keep an input quick.
constexpr WORD kPageLimit = 60;
constexpr std::size_t kEditBytes = 8;
constexpr const char* kPrinter = "PostScript Printer";

std::filesystem::path g_dir;
std::string g_dosName;

void Setup() {
  setenv("VELMORA_DISPLAY", "headless", 1);
  static testsupport::PrivateRoot root(
      "cfuzz", "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n");
  g_dir = root.dir();
  DosDrivesInit();
  SetProgramDirectory(VLM_PROGRAM_DIR);
  if (!LoadHookLibrary(0x4321)) std::abort();
  InstallEngineHooks();
  // The engine's reports kept, its questions answered Yes.
  testsupport::RecordEngineReports(true);
  InitRecordPools();
  ResetFormatDeviceHost();
  HostToDos((g_dir / "root" / "INPUT.VLM").string(), g_dosName);
  DefaultBox.MessageAnswer = kIdYes;
}

// Line records in use: every record of the pool's pages but the free ones.
long LiveLines() {
  RecordPool& pool = Store.RecordPools[kLinePool];
  long free = 0;
  for (RecordHandle h = pool.freeHead; h != kNoRecord; ++free) {
    auto* r = static_cast<BYTE*>(LockItem(h, kLinePool));
    if (!r) std::abort();
    RecordHandle next;
    std::memcpy(&next, r + pool.freeLinkOffset, sizeof next);
    UnlockItem(h, kLinePool);
    h = next;
  }
  return long(pool.pageCount) * pool.recordsPerPage - free;
}

bool OpenWhole(const std::string& name) {
  Stream* body = nullptr;
  if (!LoadDocumentFile(name.c_str(), &body)) return false;
  Loader.BodyStream = body;
  StartBackgroundLoad();
  return LoadWholeBody();
}

void CloseDocument() { FreeOpenDocument(); }

// Pages from the first on, to the last or the limit.
void ComposeAll() {
  for (WORD n = 1; n <= kPageLimit; ++n) {
    int r = FormatToPage(n, false, false);
    if (r < 0 || r == 2 || Shown.ShownPage != n) break;
  }
}

RecordHandle NthParagraph(unsigned n) {
  unsigned count = 0;
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) ++count;
  if (count == 0) return kNoRecord;
  RecordHandle h = DocumentText.MainTextHead;
  for (unsigned i = n % count; i > 0; --i) h = NextParagraph(h);
  return h;
}

// Plain text from a caret stop on, up to the next code or the end.
WORD PlainRunEnd(RecordHandle h, WORD at, WORD most) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return at;
  BYTE* t = LockTextBlock(p);
  WORD end = at;
  if (t)
    while (end + 1 < p->length && end - at < most && t[end] >= 0x20) ++end;
  if (t) UnlockTextBlock(p);
  UnlockParagraph(h, false);
  return end;
}

// One edit: byte a picks the paragraph and insertion or deletion, byte b
// the place and the amount. Only caret stops and plain text are touched,
// as the editor does.
void Edit(BYTE a, BYTE b, bool reflow) {
  RecordHandle h = NthParagraph(a & 0x7F);
  if (h == kNoRecord) return;
  WORD length = ParagraphLength(h);
  if (length == 0) return;
  WORD at = CaretStopAtOrAfter(h, WORD((length - 1) * b / 255));
  if (at >= length) return;
  WORD page = 0;
  if (reflow) {
    PageOfPosition(h, at, &page);
    if (page == 0 || page > kPageLimit || FormatToPage(page, false, false) < 0) reflow = false;
  }
  if (a & 0x80) {
    WORD to = PlainRunEnd(h, at, WORD(1 + b % 97));
    if (to <= at) return;
    DeleteText(h, at, to, 0, false, false, false);
  } else {
    std::string words;
    for (int i = 0, n = 1 + b % 23; i < n; ++i) words += std::string(1 + (b + i) % 11, char('a' + i % 26)) + " ";
    if (!InsertText(h, at, reinterpret_cast<const BYTE*>(words.data()), WORD(words.size()), 0, false, false,
                    false))
      return;
  }
  if (reflow) ReflowFromPosition(h, at, h, 0);
  // What follows is composed again from the page before the change.
  WORD changed = 1;
  if (PageOfPosition(h, at, &changed) == 1 && changed > 1) MarkPageStale(WORD(changed - 1));
  Shown.ShownPage = 0;
  ComposeAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  if (size < kEditBytes) return 0;
  std::ofstream((g_dir / "root" / "INPUT.VLM").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(data + kEditBytes), std::streamsize(size - kEditBytes));
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  DocumentText.MainTextHead = kNoRecord;
  if (OpenWhole(g_dosName)) {
    // The document's own printer when there is such, else the one of WIN.INI.
    Document.DocumentOptions = 0;
    if (OpenFormatDevice(0) != 1) {
      lstrcpyn(Document.PrinterName, kPrinter, sizeof Document.PrinterName);
      if (OpenFormatDevice(0) != 1) std::abort();
    }
    FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
    Shown.ShownPage = 0;
    ComposeAll();
    for (std::size_t e = 0; e < kEditBytes; e += 2) {
      DocumentText.CurrentStream = &DocumentText.MainTextHead;
      FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
      Edit(data[e], data[e + 1], e % 4 == 2);
    }
    CloseFormatDevice();
  }
  CloseDocument();
  // Closing gives every line record back but the composer's scratch lines.
  static const long kept = LiveLines();
  if (LiveLines() != kept) std::abort();
  // Nor may the composer keep a handle into what closing freed: the next
  // document would start from it.
  if (Flow.ReusableLines != kNoRecord || FlowRects.PageTfpList || FlowRects.FootnoteTfpList || Flow.LastPlacedLineHandle != kNoRecord ||
      Flow.PageStartLine != kNoRecord || Flow.CurrentFlowRect || Flow.LastPlacedRect || FlowRects.CurrentPageLayout || Pagination.PageDescriptionInForce)
    std::abort();
  DefaultBox.MessageCount = 0;
  testsupport::RecordedReports.Count = 0;
  return 0;
}
