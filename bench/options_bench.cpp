// The backup copy of a 10 MB document before a save, and Go To's search
// for a merge variable through the whole prose document when it holds
// none (every paragraph read, swapped-out ones included).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "docfile/docfile.h"
#include "engine/shown.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "prose_document.h"
#include "shell/backup.h"
#include "shell/gotocmd.h"

namespace {

// Times two operations that take their input from program-wide state: DocumentFile names the file
// to back up, while DocumentText, GoToSettings and Selection describe the search. Each benchmark
// fills that state before its loop and clears the document name or text head afterwards, so that
// nothing stale is left behind.
void BM_BackupOfATenMegabyteDocument(benchmark::State& state) {
  setenv("VELMORA_DISPLAY", "headless", 1);
  testsupport::PrivateRoot root("bench-backup", "[Velmora]\nbackup=c:\\bak\n");
  DosDrivesInit();
  std::filesystem::create_directories(root.dir() / "root" / "DOCS");
  std::filesystem::create_directories(root.dir() / "root" / "BAK");
  {
    // The enclosing block closes the stream, so all 10 x 1,048,576 bytes are written out before
    // the first timed copy.
    std::ofstream out((root.dir() / "root" / "DOCS" / "BIG.VLM").string(), std::ios::binary);
    std::string block(1 << 20, 'x');
    for (int i = 0; i < 10; ++i) out << block;
  }
  lstrcpyn(DocumentFile.DocumentName, "C:\\DOCS\\BIG.VLM", sizeof DocumentFile.DocumentName);
  for (auto _ : state) benchmark::DoNotOptimize(BackupDocument());
  DocumentFile.DocumentName[0] = 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * 10 * (1 << 20));
}
BENCHMARK(BM_BackupOfATenMegabyteDocument)->Unit(benchmark::kMillisecond);

void BM_GoToAMergeVariableThatIsNotThere(benchmark::State& state) {
  bench_prose::ProseDocument doc;
  if (!doc.Open(false)) {
    state.SkipWithError("no swap store");
    return;
  }
  DocumentText.MainTextHead = doc.head;
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  GoToSettings.Mode = kGoToNextItem;
  GoToSettings.ItemKind = kGoToMergeVariable;
  for (auto _ : state) {
    // The caret goes back to the start on each pass, so every search begins at the first paragraph
    // wherever the last one left it.
    Selection.CaretParagraph = doc.head;
    Selection.CaretOffset = 0;
    benchmark::DoNotOptimize(CmdGoToNext(0, 0, 0, 0, 1));
  }
  state.counters["chars"] = double(doc.chars);
  // Drops the global's handle before the document that owns the paragraphs is closed.
  DocumentText.MainTextHead = kNoRecord;
  doc.Close();
}
BENCHMARK(BM_GoToAMergeVariableThatIsNotThere)->Unit(benchmark::kMillisecond);

}  // namespace
