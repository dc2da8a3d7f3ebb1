// The one close of a document: each sample document opened, composed on
// the PostScript printer and closed fifty times in one process gives back
// every handle, pool page and line record each time, and composes the same
// pages the fiftieth time as a process of its own composes them.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "docfile_fixture.h"
#include "engine/formatdev.h"
#include "engine/paginate.h"
#include "engine/tfp.h"
#include "platform/handles.h"
#include "platform/strings.h"
#include "testsupport/fresh_process.h"

namespace {

constexpr WORD kPageLimit = 40;
constexpr int kRounds = 50;

// Line records in use: the pool's pages less the free records.
long LiveLines() {
  RecordPool& pool = Store.RecordPools[kLinePool];
  long free = 0;
  for (RecordHandle h = pool.freeHead; h != kNoRecord; ++free) {
    auto* r = static_cast<BYTE*>(LockItem(h, kLinePool));
    if (!r) return -1;
    RecordHandle next;
    std::memcpy(&next, r + pool.freeLinkOffset, sizeof next);
    UnlockItem(h, kLinePool);
    h = next;
  }
  return long(pool.pageCount) * pool.recordsPerPage - free;
}

// What a document leaves behind once closed.
struct Held {
  int global, local, gdi, dcs;
  WORD paragraphPages, linePages;
  long lines;
  bool operator==(const Held&) const = default;
};

Held Count() {
  return {HandleCount(HandleKind::GlobalMemory),
          HandleCount(HandleKind::LocalMemory),
          HandleCount(HandleKind::Font) + HandleCount(HandleKind::Pen) + HandleCount(HandleKind::Brush) +
              HandleCount(HandleKind::Bitmap) + HandleCount(HandleKind::Region),
          HandleCount(HandleKind::DeviceContext),
          Store.RecordPools[kParagraphPool].pageCount,
          Store.RecordPools[kLinePool].pageCount,
          LiveLines()};
}

std::string Describe(const Held& h) {
  char text[160];
  std::snprintf(text, sizeof text, "global %d local %d gdi %d dc %d paragraph pages %u line pages %u lines %ld",
                h.global, h.local, h.gdi, h.dcs, h.paragraphPages, h.linePages, h.lines);
  return text;
}

class Closing : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    std::ofstream(Host("WINDOWS/WIN.INI"))
        << "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n";
    ResetFormatDeviceHost();
  }
  void TearDown() override {
    CloseFormatDevice();
    DocTest::TearDown();
  }

  // Every page from the first, each as its rectangles hold it: the
  // rectangle, then each line's paragraph (its place in the text), start,
  // length, height and top.
  std::string ComposeAll() {
    lstrcpyn(Document.PrinterName, "PostScript Printer", sizeof Document.PrinterName);
    if (OpenFormatDevice(0) != 1) return "no printer";
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
    Shown.ShownPage = 0;
    std::string out;
    for (WORD n = 1; n <= kPageLimit; ++n) {
      int r = FormatToPage(n, false, false);
      if (r < 0 || r == 2 || Shown.ShownPage != n) break;
      out += "page " + std::to_string(n) + "\n";
      for (HLOCAL list : {FlowRects.PageTfpList, FlowRects.FootnoteTfpList}) {
        for (HLOCAL t = list; t; t = Rec<Tfp>(t)->next) {
          const Tfp& rect = *Rec<Tfp>(t);
          out += " rect " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                 std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ":";
          for (RecordHandle h = rect.firstLine; h != kNoRecord;) {
            LineRecord* line = LockLine(h);
            if (!line) break;
            int index = 0;
            for (RecordHandle p = DocumentText.MainTextHead; p != kNoRecord && p != line->paragraph; p = NextParagraph(p))
              ++index;
            out += " " + std::to_string(index) + "/" + std::to_string(line->start) + "+" +
                   std::to_string(line->length) + "h" + std::to_string(line->height) + "@" +
                   std::to_string(line->top);
            RecordHandle next = h == rect.lastLine ? kNoRecord : line->next;
            UnlockLine(h, false);
            h = next;
          }
          out += "\n";
        }
      }
    }
    CloseFormatDevice();
    return out;
  }

  // The document copied into the root under a name of its own.
  std::string Sample(const std::string& name) {
    std::filesystem::copy_file(std::string(VLM_SOURCE_DIR) + "/samples/docs/" + name, Host(name),
                               std::filesystem::copy_options::overwrite_existing);
    return Dos(name);
  }
};

const char* const kSamples[] = {"full.vlm", "links.vlm", "old3.vlm"};

}  // namespace

TEST_F(Closing, EachSampleOpenedComposedAndClosedFiftyTimesGivesEverythingBack) {
  if (testsupport::InFreshProcess()) {
    // One composition of the sample in a process that did nothing before.
    std::string name = getenv("VLM_SAMPLE");
    if (!Open(Sample(name))) _exit(2);
    std::ofstream(getenv("VLM_COMPOSITION")) << ComposeAll();
    FreeOpenDocument();
    CloseFormatDevice();
    std::filesystem::remove_all(dir);
    _exit(0);
  }
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    std::string dos = Sample(name);
    Held after{};
    std::string first, last;
    for (int round = 1; round <= kRounds; ++round) {
      ASSERT_TRUE(Open(dos)) << "round " << round;
      std::string composed = ComposeAll();
      FreeOpenDocument();
      Held now = Count();
      if (round == 1) {
        first = composed;
        after = now;
      } else {
        ASSERT_EQ(now, after) << "round " << round << ": " << Describe(now) << " after round 1: " << Describe(after);
      }
      last = composed;
    }
    EXPECT_EQ(last, first);
    EXPECT_NE(first.find("page 1\n rect"), std::string::npos) << first;
    // And the same pages as a process of its own composes.
    std::string file = Host("fresh.txt");
    ASSERT_EQ(testsupport::RunTestInFreshProcess({{"VLM_SAMPLE", name}, {"VLM_COMPOSITION", file}}), 0);
    EXPECT_EQ(ReadHost("fresh.txt"), last);
  }
}
