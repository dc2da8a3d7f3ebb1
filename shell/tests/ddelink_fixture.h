// The word processor on its headless screen beside the DDE test peer
// (build/bin/vlmtdde) as a server in a process of its own, driven by
// lines on its standard input; the "Link" names put on the clipboard as a
// server would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "engine/ddelinks.h"
#include "engine/linktext.h"
#include "platform/clipboard.h"
#include "platform/ddetransport.h"
#include "platform/timever.h"
#include "program_fixture.h"
#include "shell/ddelink.h"
#include "testsupport/scoped_env.h"

class DdeLinkProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    std::filesystem::create_directories(dir / "run");
    runtime_.emplace("XDG_RUNTIME_DIR", (dir / "run").c_str());
    // Held data goes in on a timer: the clock runs, whatever a test
    // before this one fixed it to for its clicks.
    ReleaseTickCountForTesting();
    BeforeStart();
    ASSERT_TRUE(Start(""));
  }
  // What a test's program needs before it starts.
  virtual void BeforeStart() {}
  void TearDown() override {
    Program::TearDown();
    StopServer();
    runtime_.reset();
  }

  void StartServer(const char* application, const char* topic, const char* mode = nullptr) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    server_ = fork();
    if (server_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl((std::string(VLM_PROGRAM_DIR) + "/vlmtdde").c_str(), "vlmtdde", "serve", application, topic, mode, nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toServer_ = in[1];
    fromServer_ = out[0];
    ASSERT_EQ(ReadLine(), "ready");
  }
  std::string ReadLine() {
    std::string line;
    char c;
    while (read(fromServer_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // A change of the server's data, made when this returns.
  void Tell(const std::string& line) {
    ASSERT_EQ(write(toServer_, (line + "\n").c_str(), line.size() + 1), ssize_t(line.size() + 1));
    ASSERT_EQ(ReadLine(), "ok");
  }
  void StopServer() {
    if (server_ <= 0) return;
    close(toServer_);
    close(fromServer_);
    int status;
    waitpid(server_, &status, 0);
    server_ = 0;
  }

  void PutLinkOnClipboard(const char* names, size_t size) {
    ASSERT_TRUE(OpenClipboard(Frame.Window));
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, DWORD(size));
    std::memcpy(GlobalLock(g), names, size);
    GlobalUnlock(g);
    SetClipboardData(Startup.LinkFormat, g);
    CloseClipboard();
  }

  // Takes messages until the main text holds what, at most a few seconds.
  bool PumpUntilText(const std::string& what) {
    for (int i = 0; i < 500; ++i) {
      Pump();
      for (const std::string& t : MainTextTexts())
        if (t.find(what) != std::string::npos) return true;
      WaitMessage();
    }
    return false;
  }

  std::optional<testsupport::ScopedEnv> runtime_;
  pid_t server_ = 0;
  int toServer_ = -1;
  int fromServer_ = -1;
};

inline std::string StartMark(WORD id) { return std::string("\x03" "e", 2) + '\0' + char(id & 0xFF) + char(id >> 8); }
inline const std::string kLinkEnd("\x03" "e\0\0\0", 5);
