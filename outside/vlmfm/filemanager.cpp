// The file manager's stand-in: it lists the files of the document
// directory named first in its command tail (the current directory when
// the tail names none) in a window of its own.
#include "vlmfm/filemanager.h"

#include <cstring>
#include <string>

#include "platform/controls.h"
#include "platform/dosfind.h"
#include "platform/dospath.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"

// The program entry takes the directory from the command tail, creates a window with a list box
// filling it, and reads the directory once into that list. From then on the window procedure
// brings the window up, resizes the list with it and clears everything at the end. Entry and
// procedure share this one state, so one window exists at a time, and its destruction makes a new
// start possible.
FileManagerState FileManager;

namespace {

constexpr int kIdList = 100;

void ListDirectory(HWND list, const char* directory) {
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::string pattern = directory;
  // "C:\DOCS" becomes "C:\DOCS\*.*", but "C:" becomes "C:*.*", which is the drive's current
  // directory and not its root.
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != ':') pattern += '\\';
  pattern += "*.*";
  DosFindData found{};
  if (DosFindFirst(pattern, DOS_ATTR_DIRECTORY, &found) != DOS_OK) return;
  do {
    std::string name = found.name;
    if (name == "." || name == "..") continue;
    // Brackets tell a directory from a file: DOCS is listed as "[DOCS]".
    if (found.attrib & DOS_ATTR_DIRECTORY) name = "[" + name + "]";
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(name.c_str()));
  } while (DosFindNext(&found) == DOS_OK);
}

LRESULT FileManagerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kFileManagerShow:
      ++FileManager.Shows;
      if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
      ShowWindow(hwnd, SW_SHOW);
      SetFocus(FileManager.List ? FileManager.List : hwnd);
      return 0;
    case WM_SIZE:
      // List is still 0 while the window is being created; the entry then sizes the list itself.
      if (FileManager.List) MoveWindow(FileManager.List, 0, 0, LOWORD(LPARAM_LONG(lParam)), HIWORD(LPARAM_LONG(lParam)), TRUE);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: {
      // The reset clears Task, so it is copied first for the exit call.
      HINSTANCE task = FileManager.Task;
      FileManager = FileManagerState{};
      StandInExit(task, 0);
      return 0;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

BOOL FileManagerEntry(HINSTANCE task, LPCSTR tail, int show) {
  if (FileManager.Window && IsWindow(FileManager.Window)) return FALSE;
  lstrcpyn(FileManager.Tail, tail ? tail : "", sizeof FileManager.Tail);
  // The document directory: what comes before the comma.
  const char* comma = std::strchr(FileManager.Tail, ',');
  // "C:\DOCS,C:\STY" gives n = 7, the length of "C:\DOCS".
  std::size_t n = comma ? std::size_t(comma - FileManager.Tail) : std::strlen(FileManager.Tail);
  // A name of 80 characters or more has no room for its closing 0 and counts as none, so the
  // current directory is taken.
  if (n >= sizeof FileManager.Directory) n = 0;
  std::memcpy(FileManager.Directory, FileManager.Tail, n);
  FileManager.Directory[n] = 0;
  if (!FileManager.Directory[0]) {
    std::string current;
    if (DosGetCurrentDirectory(0, current) == DOS_OK && current.size() < sizeof FileManager.Directory)
      lstrcpyn(FileManager.Directory, current.c_str(), sizeof FileManager.Directory);
  }
  WNDCLASS wc{};
  // A class left registered by an earlier start is used again.
  if (!GetClassInfo(task, kFileManagerClass, &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = FileManagerProc;
    wc.hInstance = task;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    wc.lpszClassName = kFileManagerClass;
    if (!RegisterClass(&wc)) return FALSE;
  }
  std::string title = std::string("File Manager - ") + FileManager.Directory;
  HWND w = CreateWindow(kFileManagerClass, title.c_str(), WS_OVERLAPPEDWINDOW, 60, 60, 320, 260, 0, 0, task, nullptr);
  if (!w) return FALSE;
  FileManager.Task = task;
  FileManager.Window = w;
  RECT client;
  GetClientRect(w, &client);
  FileManager.List = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT, 0, 0, client.right,
                                  client.bottom, w, HMENU(kIdList), task, nullptr);
  if (FileManager.List) ListDirectory(FileManager.List, FileManager.Directory);
  // A show value of 0 would hide the window, so it is shown normally instead.
  ShowWindow(w, show ? show : SW_SHOWNORMAL);
  UpdateWindow(w);
  return TRUE;
}

}  // namespace

bool RegisterFileManager() { return RegisterStandInProgram(kFileManagerProgram, FileManagerEntry); }
