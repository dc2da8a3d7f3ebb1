// The real program started on the headless screen for the length of a
// benchmark: a private root with the given WIN.INI, the program on a
// command tail or on a generated document of the given size (read whole
// before anything is timed), and its modal dialogs answered at their
// first idle moment by atIdle, else cancelled as Escape would.
#pragma once

#include <cstdlib>
#include <string>

#include "docfile/closing.h"
#include "platform/dialog.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "own/big_document.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "testsupport/private_root.h"
#include "view/viewstate.h"

namespace bench_program {

inline void Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchAppMessage(&m);
}

class Running {
 public:
  Running(const char* rootName, const std::string& winIni, const std::string& tail = "",
          std::size_t documentBytes = 0)
      : root_(rootName, winIni) {
    setenv("VELMORA_DISPLAY", "headless", 1);
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
    std::string command = tail;
    if (documentBytes) {
      std::string host = root_.C("BIG.VLM");
      WriteBigDocument(host, documentBytes);
      HostToDos(host, command);
    }
    ok_ = StartProgram(ProgramInstance(), 0, command.c_str(), 1) && Frame.Window;
    if (ok_ && Residency.BodyLoading) LoadWholeBody();
    Pump();
    if (ok_) frameProc_ = SetWindowProc(Frame.Window, &Idle);
  }
  ~Running() {
    CloseFrameWindow();
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
    ShutDown();
    FreeOpenDocument();
    ResetFrame();
    ResetView();
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  bool ok() const { return ok_; }
  // What the next dialog's first idle moment does with it.
  static inline void (*atIdle)(HWND dialog) = nullptr;

 private:
  static LRESULT Idle(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX && lParam) {
      HWND dialog = HWND(LPARAM_LONG(lParam));
      if (atIdle)
        atIdle(dialog);
      else
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      atIdle = nullptr;
      PostMessage(h, WM_NULL, 0, 0);
      return 0;
    }
    return CallWindowProc(frameProc_, h, message, wParam, lParam);
  }
  static inline WNDPROC frameProc_ = nullptr;
  testsupport::PrivateRoot root_;
  bool ok_ = false;
};

}  // namespace bench_program
