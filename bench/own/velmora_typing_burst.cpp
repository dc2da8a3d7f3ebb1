// Keys typed into velmora on the headless screen while a 4 MB document's
// body still loads between messages: a burst of 200 keys (letters and
// blanks, each pressed as soon as the one before shows), each timed from
// the key press to its character applied and echoed on the window; the
// median, 99th percentile and worst key, and how much of the body the
// loading took in meanwhile.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_root.h"
#include "big_document.h"
#include "docfile/docfile.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reflow.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "platform/display.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/panes.h"
#include "shell/startup.h"

namespace {

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// Paragraphs of the main text read so far.
int LoadedParagraphs() {
  int n = 0;
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; ++n) {
    const ParagraphRecord* p = LockParagraph(h);
    if (!p) break;
    RecordHandle next = p->next;
    UnlockParagraph(h, false);
    h = next;
  }
  return n;
}

// One message of the program's loop; false when the queue is empty.
bool DispatchOne() {
  MSG m;
  if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) return false;
  DispatchAppMessage(&m);
  return true;
}

}  // namespace

int main() {
  auto dir = MakeBenchRoot(kPostScriptWinIni, true);
  std::string host = (dir / "root" / "BIG.VLM").string(), dos;
  WriteBigDocument(host, 4u << 20);
  HostToDos(host, dos);
  if (!StartProgram(ProgramInstance(), 0, dos.c_str(), 1) || !Frame.Window) {
    std::fprintf(stderr, "velmora_typing_burst: the program did not start\n");
    return 1;
  }
  // The first page painted; the body goes on loading.
  MSG m;
  HWND view = PaneWindow(kChildLayoutView);
  while (view && PeekMessage(&m, view, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchAppMessage(&m);
  SetFocus(Frame.Window);
  const int loadedBefore = LoadedParagraphs();
  const bool loadingBefore = Residency.BodyLoading;
  const DWORD echoesBefore = Reflow.EchoCount, placedBefore = Reflow.LinesPlaced,
              composedBefore = Reflow.Recompositions;
  std::vector<double> keys;
  const char* text = "the quick brown fox jumps over the lazy dog ";
  for (int key = 0; key < 200; ++key) {
    char c = text[key % 44];
    BYTE vk = c == ' ' ? BYTE(VK_SPACE) : BYTE(c - 'a' + 'A');
    auto start = BenchClock::now();
    InputKey(vk, TRUE);
    InputKey(vk, FALSE);
    // Until the key's character is applied: the typing queue empty, its
    // flush no longer waiting. Loading steps queued before it run first.
    WORD length = 0;
    for (int guard = 0; guard < 100000; ++guard) {
      if (!DispatchOne()) break;
      length = WORD(Typing.TypingQueueEnd);
      if (length == 0 && !Typing.TypingPending && guard > 0) {
        MSG peek;
        // The key's own messages (down, character, up) all taken.
        if (!PeekMessage(&peek, 0, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) break;
      }
    }
    keys.push_back(Ms(start, BenchClock::now()));
  }
  const int loadedAfter = LoadedParagraphs();
  std::printf("velmora_typing_burst: 200 keys while the 4 MB body loads (%s at the start, %s at the end; "
              "%d paragraphs read before, %d after): per key median %.3f ms, 99th percentile %.3f ms, "
              "worst %.3f ms; %u keys echoed, %u lines placed again, %u compositions\n",
              loadingBefore ? "loading" : "loaded", Residency.BodyLoading ? "loading" : "loaded", loadedBefore,
              loadedAfter, Percentile(keys, 0.5), Percentile(keys, 0.99), Percentile(keys, 1.0),
              unsigned(Reflow.EchoCount - echoesBefore), unsigned(Reflow.LinesPlaced - placedBefore),
              unsigned(Reflow.Recompositions - composedBefore));
  // The keys are the text now: none was lost while the loader let them
  // through.
  bool arrived = false;
  if (ParagraphRecord* p = LockParagraph(DocumentText.MainTextHead)) {
    if (const BYTE* t = LockTextBlock(p)) {
      arrived = p->length > 44 && std::string(reinterpret_cast<const char*>(t), 44) == text;
      UnlockTextBlock(p);
    }
    UnlockParagraph(DocumentText.MainTextHead, false);
  }
  if (!arrived) std::fprintf(stderr, "velmora_typing_burst: the typed keys are not in the text\n");
  DocumentText.DocumentModified = 0;
  CloseFrameWindow();
  while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
  ShutDown();
  std::filesystem::remove_all(dir);
  return arrived ? 0 : 1;
}
