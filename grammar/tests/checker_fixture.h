// What the checker's tests share: a private Velmora root with the checker's
// directory C:\SNT (the data files the build wrote) and a documents folder,
// the checker started headless on a command line, and a watcher that
// answers each message box with the next scripted key and keeps its text,
// and each file dialog with the next scripted name (empty: Cancel).
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/environ.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "private_root.h"
#include "sntw.h"

class Checker : public PrivateRoot {
 protected:
  void SetUp() override {
    // Each test is the checker's first run in its process: the state an
    // earlier test left (a -P switch, an open document) goes.
    reset_preferences();
    reset_shell();
    reset_ring();
    reset_check_files();
    reset_reader();
    MakeRoot("sntw-", {"SNT", "DOCS"}, false);
    namespace fs = std::filesystem;
    for (const char* f : {"SNT.PRF", "snt.Wps", "snt.dic"})
      fs::copy_file(fs::path(VLM_PROGRAM_DIR) / f, dir / "root" / "SNT" / f);
    setenv("SNTWTRB", "C:\\SNT", 1);
    DosEnvironmentReload();
    DosDrivesInit();
    self_ = this;
    timer_ = SetTimer(0, 0, 5, Watch);
  }
  void TearDown() override {
    KillTimer(0, timer_);
    if (tk_task_window()) tk_close();
    self_ = nullptr;
    PrivateRoot::TearDown();
  }

  // The checker on this command line (host arguments, as a shell gives them).
  bool Start(std::vector<std::string> args) {
    args_ = {"sntw"};
    for (std::string& a : args) args_.push_back(a);
    argv_.clear();
    for (std::string& a : args_) argv_.push_back(a.c_str());
    bool running = tk_open(checker_config(), int(argv_.size()), argv_.data());
    tk_pump();
    return running;
  }
  void Command(int id) {
    PostMessage(tk_task_window(), WM_COMMAND, WPARAM(id), 0);
    tk_pump();
  }
  static void Tap(BYTE vk) {
    InputKey(vk, TRUE);
    InputKey(vk, FALSE);
  }
  // A menu item chosen from the keyboard: Alt and the popup's mnemonic,
  // then the item's.
  void Menu(char popup, char item) {
    InputKey(VK_MENU, TRUE);
    Tap(BYTE(popup));
    InputKey(VK_MENU, FALSE);
    Tap(BYTE(item));
    tk_pump();
  }
  // Whether a box that holds text was shown.
  bool Shown(const std::string& text) const {
    for (const std::string& b : boxes)
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Doc(const std::string& name) const { return C("DOCS/" + name); }
  // A preference file whose word processor is record n of snt.Wps.
  std::string PrfFor(int record, const std::string& name = "FORMAT.PRF") {
    std::string prf = Get(C("SNT/SNT.PRF")), wps = Get(C("SNT/snt.Wps"));
    prf.replace(595, 352, wps.substr(size_t(record) * 352, 352));
    Put(C("SNT/" + name), prf);
    return C("SNT/" + name);
  }

  std::vector<std::string> boxes;
  std::deque<BYTE> answers;  // VK_RETURN when empty
  std::deque<std::string> files;   // Cancel when empty
  std::deque<std::string> inputs;  // answers of input boxes; Cancel when empty

 private:
  static bool IsFileDialog(HWND h) {
    return GetDlgItem(h, TK_FILE_NAME) && GetDlgItem(h, TK_FILE_LIST) && GetDlgItem(h, TK_FILE_DIR);
  }
  static bool IsInputBox(HWND h) { return GetDlgItem(h, 100) && GetDlgItem(h, 101) && !GetDlgItem(h, TK_FILE_LIST); }
  static BOOL FindFileDialog(HWND h, LPARAM lParam) {
    if (IsWindowVisible(h) && (IsFileDialog(h) || IsInputBox(h))) {
      *reinterpret_cast<HWND*>(lParam) = h;
      return FALSE;
    }
    return TRUE;
  }
  static BOOL FindBox(HWND h, LPARAM lParam) {
    if (IsFileDialog(h)) return TRUE;
    HWND text = GetDlgItem(h, 0xFFFF);
    if (text && IsWindowVisible(h) && GetWindowTextLength(h) >= 0) {
      *reinterpret_cast<HWND*>(lParam) = h;
      return FALSE;
    }
    return TRUE;
  }
  static void Watch(HWND, UINT, UINT, DWORD) {
    Checker* t = self_;
    if (!t) return;
    HWND dialog = 0;
    EnumWindows(FindFileDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) t->answeredFile_ = 0;
    if (dialog && dialog != t->answeredFile_) {
      t->answeredFile_ = dialog;
      std::string name;
      std::deque<std::string>& script = IsFileDialog(dialog) ? t->files : t->inputs;
      if (!script.empty()) {
        name = script.front();
        script.pop_front();
      }
      if (!name.empty()) SetDlgItemText(dialog, TK_FILE_NAME, name.c_str());
      PostMessage(dialog, WM_COMMAND, WPARAM(name.empty() ? IDCANCEL : IDOK), 0);
      return;
    }
    HWND box = 0;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
    if (!box || box == t->answered_ || box == t->loading()) return;
    t->answered_ = box;
    char text[1024] = {};
    GetWindowText(GetDlgItem(box, 0xFFFF), text, sizeof text);
    t->boxes.push_back(text);
    BYTE key = VK_RETURN;
    if (!t->answers.empty()) {
      key = t->answers.front();
      t->answers.pop_front();
    }
    Tap(key);
  }
  HWND loading() const { return Shell.loading; }
  static inline Checker* self_ = nullptr;
  UINT timer_ = 0;
  HWND answered_ = 0;
  HWND answeredFile_ = 0;
  std::vector<std::string> args_;
  std::vector<const char*> argv_;
};
