// Format > Save As A New Template: the dialog that names the template and
// whether the document's contents go with it, and the command that
// writes it into the template directory.
#include "shell/templatedlg.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "docfile/docfile.h"
#include "engine/document.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/paths.h"
#include "shell/argqueue.h"
#include "shell/dialogs.h"
#include "shell/document.h"
#include "shell/filedlg.h"
#include "shell/startup.h"

namespace {

constexpr WORD kHelpInvalidName = 1063;
constexpr WORD kHelpNameTooLong = 1023;
constexpr WORD kHelpCannotOverwrite = 1058;
constexpr WORD kHelpProtected = 1149;
// Its sizeof is 5, since it counts the terminating zero; the size sums below rely on that.
constexpr char kStyExtension[] = ".STY";

// With a name the message is formatted around it; with a null name the text is loaded as it is.
void Tell(HWND owner, WORD id, const char* name, WORD help) {
  char text[kMessageBufferBytes];
  if (name)
    FormatResString(id, text, name);
  else
    LoadResString(id, text, sizeof text);
  AppMessageBox(owner, text, ProgramTitle(), kMbIconStop, help);
}

// The document's template file name, as the field takes it.
void TemplateFileName(char* out, int size) {
  char name[kDosPathMax + 1] = "";
  SplitPath(name, Document.StyleSheetName, 1);
  lstrcpyn(out, name, size);
}

// The static's width in average characters of its font.
int WidthInCharacters(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  HDC dc = GetDC(control);
  HGDIOBJ font = HGDIOBJ(SendMessage(control, WM_GETFONT, 0, 0));
  // The control's own font is needed for a true measure. A control that reports none is measured
  // in the font the device context already has.
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  // The average guards the division against 0, and the result is at least 1: a static 200 pixels
  // wide with an average of 7 gives 28.
  int average = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 1;
  return std::max(1, int(r.right - r.left) / average);
}

// Returns true once the user has been told, so callers just stop and show no message of their own.
// Bad characters are reported before length.
bool NameRefused(HWND owner, const char* name) {
  if (IsInvalidFileName(name)) {
    Tell(owner, kMsgInvalidFileName, nullptr, kHelpInvalidName);
    return true;
  }
  if (!IsShortFileName(name)) {
    Tell(owner, kMsgFileNameTooLong, nullptr, kHelpNameTooLong);
    return true;
  }
  return false;
}

}  // namespace

// The configured path wins over the current directory. An empty result means that neither could be
// had, and CmdSaveAsTemplate then uses the bare file name.
std::string TemplateDirectory() {
  if (Settings.TemplatePath[0]) return Settings.TemplatePath;
  std::string current;
  if (DosGetCurrentDirectory(0, current) != 0) return "";
  return current;
}

void ShowAbbreviatedPath(HWND dialog, int controlId, const char* path, bool show) {
  HWND control = GetDlgItem(dialog, controlId);
  if (!control) return;
  std::string shown = path;
  std::size_t room = std::size_t(WidthInCharacters(control));
  std::size_t first = shown.find('\\'), last = shown.rfind('\\');
  // Only a path that is too long and has at least two backslashes is shortened, to its part up to
  // the first one and its last name: C:\WORK\LETTERS\FORMS becomes C:\...\FORMS. The result is not
  // measured again.
  if (shown.size() > room && first != std::string::npos && last != first) {
    std::string head = shown.substr(0, std::min(first + 1, room));
    shown = head + "...\\" + shown.substr(last + 1);
  }
  SetWindowText(control, shown.c_str());
  ShowWindow(control, show ? SW_SHOWNORMAL : SW_HIDE);
}

// Replaces the extension or adds one. The search runs back from the end and stops at a backslash
// or colon, so a dot in a directory name is not taken for an extension. LETTER.DOC has its stem at
// 6 and needs 6 + 5 = 11 bytes as LETTER.STY. If that does not fit, the name is left unchanged and
// the result is false.
bool ForceStyExtension(char* name, int size) {
  std::size_t n = std::strlen(name), stem = n;
  for (std::size_t i = n; i > 0; --i) {
    char c = name[i - 1];
    if (c == '\\' || c == ':') break;
    if (c == '.') {
      stem = i - 1;
      break;
    }
  }
  if (stem + sizeof kStyExtension > std::size_t(size)) return false;
  std::memcpy(name + stem, kStyExtension, sizeof kStyExtension);
  return true;
}

BOOL SAVESTYLEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogControls(dialog);
      SendDlgItemMessage(dialog, kIdTemplateName, EM_LIMITTEXT, kFilePartMax, 0);
      char name[kFilePartMax + 1];
      TemplateFileName(name, sizeof name);
      SetDlgItemText(dialog, kIdTemplateName, name);
      // OK is available only while the field holds text; the EN_CHANGE case keeps this up as the
      // user types.
      EnableWindow(GetDlgItem(dialog, IDOK), name[0] != 0);
      ShowAbbreviatedPath(dialog, kIdTemplateDirectory, TemplateDirectory().c_str(), true);
      return TRUE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case kIdTemplateName:
          if (CommandNotification(lParam) == EN_CHANGE)
            EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLength(GetDlgItem(dialog, kIdTemplateName)) > 0);
          return TRUE;
        case IDOK: {
          // The buffer leaves space for the extension behind the longest name the field can hand
          // over.
          char name[kFilePartMax + sizeof kStyExtension + 1] = "";
          GetDlgItemText(dialog, kIdTemplateName, name, kFilePartMax + 1);
          if (!name[0]) return TRUE;
          // A refused name keeps the dialog open with the focus back in the field.
          if (NameRefused(dialog, name) || !ForceStyExtension(name, sizeof name)) {
            SetFocus(GetDlgItem(dialog, kIdTemplateName));
            return TRUE;
          }
          // The name goes in before the contents flag, and CmdSaveAsTemplate takes them out in
          // that order. The dialog's result is 1 only when both were queued.
          bool pushed = PushArgString(name) && PushArgInt(IsDlgButtonChecked(dialog, kIdTemplateContents) ? 1 : 0);
          EndDialog(dialog, pushed ? 1 : 0);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

LONG CmdSaveAsTemplate(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  char name[kArgStringMax + 1] = "";
  std::int16_t contents = 0;
  // If either argument is missing, the queue is emptied so that leftovers are not taken for the
  // arguments of a later command.
  if (!PopArgString(name, sizeof name) || !PopArgInt(&contents)) {
    ClearArgQueue();
    return -2;
  }
  // What the queue gives is held to what the dialog pushes: a bare DOS
  // name, given the extension.
  if (NameRefused(App.FrameWindow, name) || !ForceStyExtension(name, kFilePartMax + 1)) return -2;
  std::string target = TemplateDirectory();
  if (!target.empty() && target.back() != '\\' && target.back() != ':') target += '\\';
  target += name;
  // The limit is checked on the joined path, since a short name can still be too long behind a
  // deep directory.
  if (target.size() > std::size_t(kDosPathMax)) {
    Tell(App.FrameWindow, kMsgFileNameTooLong, nullptr, kHelpNameTooLong);
    return -2;
  }
  // An old template is replaced only when it is a file that may be
  // written: a FIFO or a device of that name would be swapped for a file.
  char probe[kStatNameBuffer];
  lstrcpyn(probe, target.c_str(), sizeof probe);
  DosFileStatus status{};
  // A nonzero result means there is no file status to check, and the command goes straight on to
  // writing.
  if (StatFileAnsi(probe, &status) == 0) {
    if (!(status.mode & DOS_STAT_REGULAR)) {
      Tell(App.FrameWindow, kMsgCannotOverwrite, target.c_str(), kHelpCannotOverwrite);
      return -2;
    }
    if (!(status.mode & DOS_STAT_WRITE)) {
      Tell(App.FrameWindow, kMsgProtected, target.c_str(), kHelpProtected);
      return -2;
    }
  }
  return WriteStyleSheet(target.c_str(), contents != 0) ? 1 : -2;
}
