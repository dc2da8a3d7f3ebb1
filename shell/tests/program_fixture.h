// The word processor started in this process on the headless screen, in a
// private root, its messages kept by the test box; the queue run until it
// is empty or the program quits.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "docfile/closing.h"
#include "docfile/docfile.h"
#include "engine_fixture.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/timever.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/filecmds.h"
#include "shell/frame.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "view/mapping.h"
#include "view/pichost.h"
#include "view/printjob.h"
#include "view/viewstate.h"
#include "view/commandids.h"

// The items of a dialog's list box, in order.
inline std::vector<std::string> ListBoxTexts(HWND dialog, int id) {
  std::vector<std::string> out;
  LRESULT n = SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    std::string text(std::size_t(std::max<LRESULT>(SendDlgItemMessage(dialog, id, LB_GETTEXTLEN, WPARAM(i), 0), 0)) + 1,
                     '\0');
    SendDlgItemMessage(dialog, id, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
    text.resize(std::strlen(text.c_str()));
    out.push_back(text);
  }
  return out;
}

class Program : public EngineRoot {
 protected:
  void SetUp() override {
    EngineRoot::SetUp();
    // A printer to format for, so that opening a document asks nothing.
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
        << "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n";
    ResetDefaultBox();
    boxes.clear();
    dialogSteps.clear();
    answeringOwners.clear();
    savedBox = ShowMessageBox;
    ShowMessageBox = KeepBox;
    ResetCommandLine();
    ResetSettings();
    // What the last document was opened as (text, a dictionary) is a
    // process's own: a new one starts without it.
    ResetDocumentLife();
    // A clock an earlier test fixed (its clicks keep their time) goes on
    // again: the program's timers fire by it.
    ReleaseTickCountForTesting();
  }
  void TearDown() override {
    EndProgram();
    // A process starts with a fresh view: so does the next test's program.
    ResetView();
    ShowMessageBox = savedBox;
    EngineRoot::TearDown();
    if (ownProgramDirectory) {
      SetProgramDirectory(VLM_PROGRAM_DIR);
      ownProgramDirectory = false;
    }
  }
  // A program directory of the test's own, every file of the built one
  // linked but the picture registry's cache, which painting pictures
  // writes beside the program: no other test's cache is read. The built
  // directory is the program's again after the test.
  void UseProgramDirectoryOfItsOwn() {
    namespace fs = std::filesystem;
    fs::path program = dir / "prog";
    fs::create_directories(program);
    for (const auto& e : fs::directory_iterator(VLM_PROGRAM_DIR))
      if (e.path().filename() != kRegistryCacheName) fs::create_symlink(e.path(), program / e.path().filename());
    SetProgramDirectory(program.string());
    ownProgramDirectory = true;
  }
  // Saved under the DOS name as Save As's dialog hands it on.
  void SaveAs(const std::string& dosName) {
    PushArgString(dosName.c_str());
    PushArgInt(0);
    PushArgInt(0);
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdSaveAs, 0, 1), 1);
    Pump();
  }
  // Saved so, then opened again as File > Open's dialog does: what a later
  // step reads is the file's.
  void SaveAndOpenAgainAs(const std::string& dosName) {
    SaveAs(dosName);
    PushArgString(dosName.c_str());
    PushArgInt(std::int16_t(kOpenDocument));
    PushArgInt(0);
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
    Pump();
  }
  // The program closed and its document freed, as when the process ends.
  void EndProgram() {
    CloseFrameWindow();
    Pump();
    ShutDown();
    FreeOpenDocument();
    ResetFrame();
  }
  // A command sent to the frame window, the queue run after it.
  LONG Command(WORD id) {
    LONG r = LONG(SendMessage(Frame.Window, WM_COMMAND, id, 0));
    Pump();
    return r;
  }
  // WIN.INI as the program left it.
  std::string WinIni() const { return testsupport::ReadHostFile((dir / "root" / "WINDOWS" / "WIN.INI").string()); }
  // The program on a command tail (DOS names, as the host's arguments
  // become).
  bool Start(const std::string& tail) {
    if (!StartProgram(ProgramInstance(), 0, tail.c_str(), 1) || !Frame.Window) return false;
    frameProc = SetWindowProc(Frame.Window, &AnsweringFrameProc);
    return true;
  }
  // The modal dialogs of the frame window are answered as a person would:
  // each step runs once on the next dialog that is up and idle; a dialog
  // with no step left is cancelled, as Escape would.
  static inline std::vector<std::function<void(HWND)>> dialogSteps;
  static inline WNDPROC frameProc = nullptr;
  static LRESULT AnsweringFrameProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX && lParam) return AnswerIdleDialog(h, lParam);
    return CallWindowProc(frameProc, h, message, wParam, lParam);
  }
  static LRESULT AnswerIdleDialog(HWND owner, LPARAM lParam) {
    HWND dialog = HWND(LPARAM_LONG(lParam));
    // A dialog it opens tells it, not the frame, that it is idle.
    AnswerDialogsOf(dialog);
    if (!dialogSteps.empty()) {
      auto step = dialogSteps.front();
      dialogSteps.erase(dialogSteps.begin());
      step(dialog);
    } else {
      SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    // The dialog's loop waits for a message: give it one.
    PostMessage(owner, WM_NULL, 0, 0);
    return 0;
  }
  // The dialogs owner opens (a dialog, or a modeless dialog) answered by
  // the steps as the frame's are.
  static inline std::vector<std::pair<HWND, WNDPROC>> answeringOwners;
  static void AnswerDialogsOf(HWND owner) {
    for (const auto& o : answeringOwners)
      if (o.first == owner) return;
    answeringOwners.emplace_back(owner, SetWindowProc(owner, &AnsweringOwnerProc));
  }
  static LRESULT AnsweringOwnerProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC own = nullptr;
    for (const auto& o : answeringOwners)
      if (o.first == h) own = o.second;
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX && lParam) return AnswerIdleDialog(h, lParam);
    LRESULT r = CallWindowProc(own, h, message, wParam, lParam);
    if (message == WM_NCDESTROY)
      std::erase_if(answeringOwners, [h](const auto& o) { return o.first == h; });
    return r;
  }
  // Runs every queued message; true when the program quit, with its code.
  bool Pump() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        exitCode = int(m.wParam);
        return true;
      }
      DispatchAppMessage(&m);
    }
    return false;
  }
  static void Tap(BYTE vk) {
    InputKey(vk, TRUE);
    InputKey(vk, FALSE);
  }
  // Keys pressed one by one as a person types them: lower-case letters,
  // blanks, Backspace, Tab and Enter, the queue run after each.
  void Type(const std::string& keys) {
    for (char c : keys) {
      if (c >= 'a' && c <= 'z') Tap(BYTE(c - 'a' + 'A'));
      else if (c == ' ') Tap(VK_SPACE);
      else if (c == '\b') Tap(VK_BACK);
      else if (c == '\t') Tap(VK_TAB);
      else if (c == '\r') Tap(VK_RETURN);
      Pump();
    }
  }
  // The pointer on a point of the page (twips, y down) in the layout
  // view, a while after the last step, so that no press is a click by its
  // time alone. pointerTick is the clock the steps keep (from ten seconds
  // after now unless the test set it).
  DWORD pointerTick = 0;
  void MouseTo(int x, int y, DWORD after = 500) {
    if (!pointerTick) pointerTick = GetTickCount() + 10000;
    pointerTick += after;
    FixTickCountForTesting(pointerTick);
    POINT p = PageToClient(x, y);
    ClientToScreen(PaneWindow(kChildLayoutView), &p);
    InputMouseMove(p.x, p.y);
    Pump();
  }
  void Button(bool down) {
    InputMouseButton(0, down);
    Pump();
  }
  // A press and release at a page point, a while after the last step.
  void Click(int x, int y, DWORD after = 500) {
    MouseTo(x, y, after);
    Button(true);
    Button(false);
  }
  // Undo as the keys give it.
  void AltBackspace() {
    InputKey(VK_MENU, TRUE);
    Tap(VK_BACK);
    InputKey(VK_MENU, FALSE);
    Pump();
  }
  void CtrlKey(BYTE vk) {
    InputKey(VK_CONTROL, TRUE);
    Tap(vk);
    InputKey(VK_CONTROL, FALSE);
  }
  // A sample document copied into the root's C:\DOCS; its DOS name.
  std::string Sample(const std::string& file) {
    std::filesystem::create_directories(dir / "root" / "DOCS");
    std::filesystem::copy_file(std::filesystem::path(VLM_SOURCE_DIR) / "samples" / "docs" / file,
                               dir / "root" / "DOCS" / file,
                               std::filesystem::copy_options::overwrite_existing);
    return "C:\\DOCS\\" + file;
  }
  // Whether a box holding this text was shown.
  static bool Shown(const std::string& text) {
    for (const std::string& b : boxes)
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
  static int KeepBox(HWND, LPCSTR text, LPCSTR, WORD) {
    boxes.push_back(text);
    return DefaultBox.MessageAnswer;
  }
  static inline std::vector<std::string> boxes;
  // look runs at the end of the next print jobs, while the printer's DC is
  // still up: as the program closes the job's cancel dialog.
  static void AtPrintJobEnd(void (*look)()) {
    atJobEnd = look;
    if (PrintJobHost.closeCancelDialog != &CloseCancelAtJobEnd) programCloseCancel = PrintJobHost.closeCancelDialog;
    PrintJobHost.closeCancelDialog = &CloseCancelAtJobEnd;
  }
  static inline void (*atJobEnd)() = nullptr;
  static inline void (*programCloseCancel)(HWND) = nullptr;
  static void CloseCancelAtJobEnd(HWND dialog) {
    if (atJobEnd) atJobEnd();
    if (programCloseCancel) programCloseCancel(dialog);
  }
  MessageBoxProc savedBox = nullptr;
  bool ownProgramDirectory = false;
  int exitCode = -1;
};
