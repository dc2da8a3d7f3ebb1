// The About box (its release text, the free memory and the picture that a
// Ctrl+Shift+Alt click on its corner shows) and the File Manager command,
// which finds or starts the outside file manager and asks it to come up.
#include "shell/about.h"

#include <cstdio>
#include <cstring>

#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/message.h"
#include "platform/module.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/startup.h"

namespace {

constexpr int kIdAboutCorner = 6300;
constexpr int kIdAboutPicture = 6301;
constexpr int kIdAboutIcon = 6310;
constexpr int kIdAboutRelease = 25605;
constexpr int kIdAboutEms = 25601;
constexpr WORD kStrAvailable = 583;
constexpr WORD kStrEms = 586;
constexpr WORD kBitmapAbout = 1056;
constexpr WORD kHelpNoFileManager = 1128;
constexpr WORD kGmemNotBanked = 0x1000;
constexpr WORD kKernelEmsOrdinal = 157;

// Paints both the icon and the picture, told apart by control id. BeginPaint and EndPaint run even
// when nothing is drawn; without them the area would stay invalid and WM_PAINT would keep coming.
LRESULT PaintAboutStatic(HWND, HWND control, UINT, WPARAM, LPARAM) {
  int id = GetDlgCtrlID(control);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  if (id == kIdAboutIcon) {
    // The icon belongs to the frame's window class, so it is not destroyed here.
    if (HICON icon = HICON(GetClassWord(Frame.Window, GCW_HICON))) DrawIcon(dc, 0, 0, icon);
  } else if (id == kIdAboutPicture && IsWindowEnabled(control)) {
    // The bitmap is loaded for each paint and owned by this block, which deletes it again.
    if (HBITMAP picture = LoadBitmap(Startup.Instance, MAKEINTRESOURCE(kBitmapAbout))) {
      BITMAP info{};
      GetObject(picture, sizeof info, &info);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, picture);
      BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
      // The old bitmap goes back first, because GDI cannot delete a bitmap that is still selected
      // into a device context.
      SelectObject(memory, old);
      DeleteDC(memory);
      DeleteObject(picture);
    }
  }
  EndPaint(control, &ps);
  return 0;
}

// Filed under the About command's id, so one RemoveControlRoutes call drops the whole set.
constexpr ControlRoute kAboutRoutes[] = {
    {kCmdAbout, kIdAboutPicture, kIdAboutPicture, RouteKind::Paint, PaintAboutStatic},
    {kCmdAbout, kIdAboutIcon, kIdAboutIcon, RouteKind::Paint, PaintAboutStatic},
};

// The EMS line from the kernel's report (none here: the platform has no
// expanded memory and answers 0).
void ShowEms(HWND dialog) {
  HINSTANCE kernel = GetModuleHandle("KERNEL");
  using EmsProc = DWORD (*)();
  // A missing module or entry point gives null, which counts as a report of 0.
  auto report = kernel ? ProcAs<EmsProc>(GetProcAddress(kernel, kKernelEmsOrdinal)) : nullptr;
  // The high word holds flags: 1 adds "3.2", 2 adds "4.0" and 4 adds a further string. A value of
  // 3 gives "3.2/4.0" after the label.
  WORD bits = report ? HIWORD(report()) : 0;
  // With neither version flag set, the dialog's own text for this line stays.
  if (!(bits & 0x03)) return;
  char text[64] = "", part[32] = "";
  LoadResString(kStrEms, text, sizeof text);
  if (bits & 0x01) lstrcat(text, "3.2");
  if ((bits & 0x03) == 0x03) lstrcat(text, "/");
  if (bits & 0x02) lstrcat(text, "4.0");
  if ((bits & 0x04) && LoadResString(587, part, sizeof part)) lstrcat(text, part);
  SetDlgItemText(dialog, kIdAboutEms, text);
}

}  // namespace

BOOL ABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // Controls missing from the dialog template are skipped.
      for (int id : {kIdAboutCorner, kIdAboutPicture, kIdAboutIcon, kIdAboutRelease, int(IDOK)})
        if (HWND c = GetDlgItem(dialog, id)) SubclassControl(c);
      // While disabled the picture paints nothing, so it stays hidden until something enables it.
      EnableWindow(GetDlgItem(dialog, kIdAboutPicture), FALSE);
      // Clears routes left by an earlier box before adding the set, so they are not entered twice.
      RemoveControlRoutes(kCmdAbout);
      AddControlRoutes(kAboutRoutes);
      ShowEms(dialog);
      // Protected mode: the free space is the platform's own figure.
      char pattern[64] = "", text[96] = "";
      LoadResString(kStrAvailable, pattern, sizeof pattern);
      // Adding 512 rounds to the nearest kilobyte: 2560 bytes give 3, 2559 give 2.
      unsigned long kilobytes = (GetFreeSpace(kGmemNotBanked) + 512) / 1024;
      // The English text stands in when the string resource cannot be loaded; otherwise the next
      // line overwrites it.
      std::snprintf(text, sizeof text, "%luK Available Memory", kilobytes);
      if (pattern[0]) wsprintf(text, pattern, kilobytes);
      SetDlgItemText(dialog, kIdAboutMemory, text);
      // TRUE lets the dialog manager set the first focus.
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        // The routes go before the dialog does, on OK and Cancel alike.
        RemoveControlRoutes(kCmdAbout);
        EndDialog(dialog, wParam == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// Builds "docpath,templatepath" for the launcher. When space runs out the template path is dropped
// first, then everything, but a path is never cut in the middle.
void FileManagerTail(char* out, int size) {
  out[0] = 0;
  std::size_t doc = std::strlen(Settings.DocumentPath), sty = std::strlen(Settings.TemplatePath);
  // Even "docpath," does not fit the launcher's tail: the program starts
  // on nothing rather than not at all.
  if (doc + 1 > std::size_t(kHelperTailMax) || doc + 2 > std::size_t(size)) return;
  std::snprintf(out, std::size_t(size), "%s,", Settings.DocumentPath);
  // The sum is the length without the terminating zero. Paths of 40 and 37 characters make 78 and
  // pass the first limit; 40 and 38 make 79, and the tail ends at the comma.
  if (doc + 1 + sty < 79 && doc + 1 + sty <= std::size_t(kHelperTailMax) && doc + 1 + sty < std::size_t(size))
    lstrcat(out, Settings.TemplatePath);
}

HWND StartFileManager() {
  char className[16] = "", program[16] = "";
  LoadResString(kStrFileManagerClass, className, sizeof className);
  LoadResString(kStrFileManagerProgram, program, sizeof program);
  // A manager already running is reused, so a second one is not started.
  HWND window = className[0] ? FindWindow(className, nullptr) : 0;
  if (!window && program[0]) {
    char tail[kHelperTailMax + 1];
    FileManagerTail(tail, sizeof tail);
    // 0 from the launcher means the program started; its window is then looked up by class.
    if (StartHelperProgram(tail, program, 1) == 0) window = FindWindow(className, nullptr);
  }
  // One message covers each way of failing: no program name, a failed start, or a start after
  // which no window is found.
  if (!window) ShowResMessage(App.FrameWindow, kMsgNoFileManager, kMbIconStop, kHelpNoFileManager);
  return window;
}

LONG CmdFileManager(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  HWND window = StartFileManager();
  if (!window) return -2;
  // Sent and not posted, so the manager has handled the request before the command reports
  // success.
  SendMessage(window, HM_FM_SHOW, 0, 0);
  return 1;
}
