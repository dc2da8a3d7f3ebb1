// DDE requests between two processes: this one as the client, the test
// peer (build/bin/vlmtdde) as the server. Each request is a REQUEST of a
// short text posted to the peer and its DATA back; 10,000 of them, with the
// mean time of one.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/atoms.h"
#include "platform/clipboard.h"
#include "platform/ddetransport.h"
#include "platform/memory.h"
#include "platform/queue.h"
#include "platform/window.h"

namespace {

HWND g_partner = 0;

// Takes the answer to WM_DDE_INITIATE, which a server sends rather than posts; InSendMessage tells
// it from a posted ACK. The first server to answer becomes the partner, and the two atoms of each
// such answer are deleted here.
LRESULT ClientProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DDE_ACK && InSendMessage()) {
    if (!g_partner) g_partner = HWND(wParam);
    GlobalDeleteAtom(LOWORD(lParam));
    GlobalDeleteAtom(HIWORD(lParam));
    return 0;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

void BM_DdeRequest(benchmark::State& state) {
  char tmpl[] = "/tmp/vlmddebenchXXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no runtime directory");
    return;
  }
  // Set before the fork, so that the peer inherits it and both processes use the same runtime
  // directory.
  setenv("XDG_RUNTIME_DIR", tmpl, 1);
  int ready[2], commands[2];
  if (pipe(ready) != 0 || pipe(commands) != 0) return;
  pid_t server = fork();
  if (server == 0) {
    // Its commands' end stays open: the server runs until it closes.
    dup2(commands[0], 0);
    dup2(ready[1], 1);
    // The child must not keep a write end of its own standard input, or it would never see the end
    // of file that stops it.
    close(commands[1]);
    close(ready[0]);
    execl((std::string(VLM_PROGRAM_DIR) + "/vlmtdde").c_str(), "vlmtdde", "serve", "Bench", "Data", nullptr);
    // Reached only when execl fails. The exit closes the child's pipe ends, and the parent's read
    // then returns 0.
    _exit(127);
  }
  // With this write end left open, the read below would wait forever for a peer that had died.
  close(ready[1]);
  close(commands[0]);
  char line[16] = {};
  if (read(ready[0], line, sizeof line) <= 0 || !OpenDdeTransport()) {
    state.SkipWithError("the peer did not start");
    close(commands[1]);
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    return;
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = ClientProc;
  wc.lpszClassName = "DdeBenchClient";
  RegisterClass(&wc);
  HWND client = CreateWindow("DdeBenchClient", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ATOM app = GlobalAddAtom("Bench"), topic = GlobalAddAtom("Data");
  // The broadcast is sent, so ClientProc has run for the answers and g_partner is set when it
  // returns.
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client, MAKELPARAM(app, topic));
  GlobalDeleteAtom(app);
  GlobalDeleteAtom(topic);
  if (!g_partner) state.SkipWithError("no server answered");
  std::int64_t answered = 0;
  for (auto _ : state) {
    ATOM item = GlobalAddAtom("text");
    PostMessage(g_partner, WM_DDE_REQUEST, client, MAKELPARAM(CF_TEXT, item));
    MSG m;
    for (;;) {
      // Only DDE messages for the client window are taken. Anything other than DATA or TERMINATE,
      // such as an ACK, is dropped and the wait goes on.
      if (!PeekMessage(&m, client, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE)) {
        WaitMessage();
        continue;
      }
      if (m.message == WM_DDE_DATA) {
        // The client frees the block and the atom that come with each DATA, or they would pile up
        // over the 10,000 requests.
        GlobalFree(LOWORD(m.lParam));
        GlobalDeleteAtom(HIWORD(m.lParam));
        ++answered;
        break;
      }
      if (m.message == WM_DDE_TERMINATE) break;
    }
  }
  state.counters["answered"] = double(answered);
  PostMessage(g_partner, WM_DDE_TERMINATE, client, 0);
  DestroyWindow(client);
  UnregisterClass("DdeBenchClient", 0);
  CloseDdeTransport();
  // The peer reads end of file once this closes, so it has to come before waitpid, which would
  // otherwise not return.
  close(commands[1]);
  waitpid(server, nullptr, 0);
  close(ready[0]);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
}
BENCHMARK(BM_DdeRequest)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
