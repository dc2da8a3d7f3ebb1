// The E-Mail menu: MAIL.DLL loaded at start-up and called by ordinal with
// the login's name, the help hook armed around each call that shows a
// box; the document sent as text, as its file with its side files or as
// a copy that keeps its styles; the selection sent as text or as a
// document that a second instance writes; the options dialog; the timer
// that looks for new mail.
#include "shell/mail.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "docfile/doccopy.h"
#include "docfile/docfile.h"
#include "docfile/save.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/streams.h"
#include "services/swapstore.h"
#include "shell/dialogs.h"
#include "shell/document.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "view/commandids.h"

// Joins the E-Mail commands and dialogs to the mail module through one shared record, Mail.
// InitMail fills it with the module, the options and the login name, and FreeMail releases what it
// holds. A send command runs a dialog that leaves its answers in Mail, prepares a file, passes its
// name to the module and deletes what was temporary once the call is back. The options dialog
// edits a working copy that reaches Mail.Options and the profile only through an accepted OK. The
// timer sets the new-mail flag, which the caption indicator shows and reading mail clears.
MailState Mail;

// Only overwrites the record. The timer, the bitmap and the module are not released here; that
// takes FreeMail, called before.
void ResetMail() { Mail = MailState{}; }

namespace {

constexpr char kModuleName[] = "MAIL.DLL";
constexpr char kOptionsKey[] = "mail";
// What a missing "mail" key reads as: the default options.
constexpr int kMissingValue = 32743;
// The module's exports by number. Entry casts without a check, so each ordinal must go with the
// Proc type of its own signature.
constexpr WORD kOrdUsable = 2, kOrdRead = 3, kOrdMessage = 4, kOrdSend = 5, kOrdAddressBook = 6, kOrdNewMail = 20,
               kOrdCurrentLogin = 23, kOrdLogin = 24;
constexpr int kWaitPollMs = 20;
// How much of a document file is read for its "[files]" section.
constexpr UINT kFilesSectionBytes = 8192;

using UsableProc = WORD (*)();
using WindowUserProc = WORD (*)(HWND, LPSTR);
using SendProc = WORD (*)(HWND, LPSTR, LPCSTR, WORD);
using UserProc = WORD (*)(LPSTR);

// Gives null both when the module is not loaded and when it lacks the ordinal, so callers test the
// result before the call.
template <class F>
F Entry(WORD ordinal) {
  return Mail.Module ? ProcAs<F>(GetProcAddress(Mail.Module, ordinal)) : nullptr;
}

// The module fills at most nine characters; the tenth byte stays 0
// whatever it wrote.
void EndName() { Mail.UserName[sizeof Mail.UserName - 1] = 0; }

// A call that may show the module's boxes: F1 there reaches the help hook.
template <class Call>
WORD WithHelpHook(Call call) {
  // The level keeps start and end paired. A nested call finds 1 and starts no second hook; the
  // first call to return ends the hook and sets 0, so the outer one does not end it again.
  if (Mail.HookLevel == 0) {
    StartHelpHook();
    Mail.HookLevel = 1;
  }
  WORD result = call();
  if (Mail.HookLevel > 0) {
    EndHelpHook();
    Mail.HookLevel = 0;
  }
  EndName();
  return result;
}

// Without a module the answer is 0. InitMail goes on only for exactly 1, while the options dialog
// takes any value but 0.
WORD CallUsable() {
  auto usable = Entry<UsableProc>(kOrdUsable);
  return usable ? usable() : 0;
}

// A missing entry returns 1, which the login callers treat as a failed login since they expect 0.
// The module may write the login name into Mail.UserName.
WORD CallWindowUser(WORD ordinal) {
  auto call = Entry<WindowUserProc>(ordinal);
  if (!call) return 1;
  return WithHelpHook([&] { return call(Frame.Window, Mail.UserName); });
}

// list is null for a letter without a file. asText is 1 when the file is to be sent as text, 0 for
// documents. The module's result is dropped, so callers clean up the same way whether or not the
// send worked.
void CallSend(const char* list, WORD asText) {
  auto send = Entry<SendProc>(kOrdSend);
  if (!send) return;
  WithHelpHook([&] { return send(Frame.Window, Mail.UserName, list, asText); });
}

// Runs from the timer as well as at start-up, and without the help hook. A missing entry reads as
// no new mail.
WORD CallNewMail() {
  auto check = Entry<UserProc>(kOrdNewMail);
  WORD result = check ? check(Mail.UserName) : 0;
  EndName();
  return result;
}

void CallCurrentLogin() {
  if (auto current = Entry<UserProc>(kOrdCurrentLogin)) current(Mail.UserName);
  EndName();
}

void ReadOptions() {
  Mail.Options = MailOptionsFromValue(GetProfileInt(kProgramSection, kOptionsKey, kMissingValue));
}

// Asks for the string, because the number can not tell: kMissingValue is also what the default
// options are stored as. A key with an empty value counts as missing too.
bool OptionsKeyMissing() {
  char value[16] = "";
  GetProfileString(kProgramSection, kOptionsKey, "", value, sizeof value);
  return value[0] == 0;
}

// The number lies between 1 and 32768, so five digits and the NUL fit easily.
void WriteOptions() {
  char value[16];
  wsprintf(value, "%d", MailValueFromOptions(Mail.Options));
  WriteProfileString(kProgramSection, kOptionsKey, value);
}

std::string MhsPathKey() {
  char key[32];
  LoadResString(kStrMhsPathKey, key, sizeof key);
  return key;
}

// A missing key reads as the resource's word for no path, which PathIsNone recognises.
std::string ReadMhsPath() {
  char none[16], path[80];
  LoadResString(kStrNoMhsPath, none, sizeof none);
  GetProfileString(kProgramSection, MhsPathKey().c_str(), none, path, sizeof path);
  return path;
}

bool PathIsNone(const char* path) {
  char none[16];
  LoadResString(kStrNoMhsPath, none, sizeof none);
  return !path[0] || lstrcmpi(path, none) == 0;
}

void LoginFailed(HWND owner) { ShowResMessage(owner, kMsgInvalidLogin, MB_ICONHAND, kHelpInvalidLogin); }

bool DocumentNamed() { return DocumentFile.DocumentName[0] != 0; }
bool DocumentChanged() { return DocumentText.DocumentModified != 0; }
// SendMessage returns only after the command has been handled, so callers can look at the
// document's name and changed state right after it.
void Send(WORD command) { SendMessage(Frame.Window, WM_COMMAND, command, 0); }

std::string FilePartOf(const char* name) {
  char part[kDosPathMax + 1] = "";
  SplitPath(part, name, 1);
  return part;
}

// OK or Cancel on message 833 naming the document's file.
bool ConfirmSave() {
  char text[256];
  FormatResString(kMsgSavedBeforeMail, text, FilePartOf(DocumentFile.DocumentName).c_str());
  return AppMessageBox(Frame.Window, text, ProgramTitle(), MB_OKCANCEL | MB_ICONINFORMATION, kHelpSavedBeforeMail) !=
         IDCANCEL;
}

// The document as text in a temporary file sent as the letter's text;
// the document keeps its names, its changes and what it was opened as.
void SendDocumentAsText() {
  char temp[kTempNameMax] = "";
  if (!GetTempFileName(0, "mail", 0, temp)) return;
  // The export writes a name that is free: the question whether to
  // overwrite never comes.
  DosDelete(temp);
  // The export works through the document's own name fields and flags, so they are copied here and
  // put back after it, whatever its result.
  char name[sizeof DocumentFile.DocumentName], target[sizeof DocumentFile.SaveTargetName];
  lstrcpyn(name, DocumentFile.DocumentName, sizeof name);
  lstrcpyn(target, DocumentFile.SaveTargetName, sizeof target);
  bool changed = DocumentChanged();
  bool asText = DocumentLife.OpenedAsText;
  lstrcpyn(DocumentFile.SaveTargetName, temp, sizeof DocumentFile.SaveTargetName);
  int written = SaveAsText(0);
  lstrcpyn(DocumentFile.DocumentName, name, sizeof DocumentFile.DocumentName);
  lstrcpyn(DocumentFile.SaveTargetName, target, sizeof DocumentFile.SaveTargetName);
  DocumentLife.OpenedAsText = asText;
  // Puts the changed mark back if the export cleared it; otherwise the user's unsaved edits would
  // count as saved.
  if (changed && !DocumentChanged()) MarkDocumentModified();
  // Only after the names are restored, so that the title shows the document and not the temporary
  // file.
  ShowDocumentTitle();
  if (written == 1) CallSend(temp, 1);
  DosDelete(temp);
}

// The document with its styles and layouts as its own, in a temporary
// file of the temporary directory; "" when it could not be written.
std::string WriteStylesCopy() {
  std::string dir;
  if (DosTempDirectory(dir) != 0) return "";
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  // Not a file to be written: it is the document's file name placed in the temporary directory, so
  // that the temporary file is created there and not next to the document. The caller deletes the
  // file that is returned.
  std::string beside = dir + FilePartOf(DocumentFile.DocumentName);
  std::string copy;
  Stream* s = CreateSaveTempFile(beside.c_str(), &copy);
  if (!s) return "";
  bool ok = WriteSelfContainedCopy(s, DocumentFile.DocumentName) == 1;
  if (!ok) {
    DosDelete(copy);
    return "";
  }
  return copy;
}

// The list's separators can not be in a name sent.
bool NameFitsList(const std::string& name) { return name.find_first_of(",*") == std::string::npos; }

void SetCheck(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? 1 : 0); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// Waits, dispatching, until the instance has ended or the time is up. It
// looks between messages on a clock of its own: no timer message is
// needed to wake it.
void WaitForInstance(HINSTANCE instance) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMailInstanceWaitMs);
  MSG message;
  // A usage count of 0 means the instance has ended. The loop can also stop at the deadline or on
  // WM_QUIT with the instance still running, so the caller has to ask for the count again.
  while (GetModuleUsage(instance) > 0 && std::chrono::steady_clock::now() < deadline) {
    if (!PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kWaitPollMs));
      continue;
    }
    if (message.message == WM_QUIT) {
      // For the main loop, once the send is over.
      PostQuitMessage(int(message.wParam));
      break;
    }
    // Dispatching keeps this instance's windows painting and answering while it waits.
    DispatchAppMessage(&message);
  }
}

// The clipboard's text up to its NUL, never past its block.
bool ClipboardText(std::string* text) {
  text->clear();
  if (!OpenClipboard(Frame.Window)) return false;
  bool ok = false;
  // The handle stays the clipboard's: it is locked and unlocked here but not freed. Text that is
  // empty still counts as success; a clipboard without text does not.
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    DWORD size = GlobalSize(HGLOBAL(h));
    if (const char* p = static_cast<const char*>(GlobalLock(HGLOBAL(h)))) {
      text->assign(p, strnlen(p, size));
      GlobalUnlock(HGLOBAL(h));
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(Frame.Window)) return;
  EmptyClipboard();
  CloseClipboard();
}

bool WriteWholeFile(const char* name, const std::string& bytes) {
  HFILE f = DosOpen(name, OF_WRITE | DOS_OPEN_TRUNCATE | DOS_OPEN_NOFOLLOW);
  if (f == HFILE_ERROR) return false;
  // A short write, as on a full disk, counts as failure. Empty text needs no write, since opening
  // has already truncated the file.
  bool ok = bytes.empty() || _lwrite(f, bytes.data(), UINT(bytes.size())) == UINT(bytes.size());
  _lclose(f);
  return ok;
}

// The selection as a document: the temporary file renamed to ".VLM", a
// second instance started on it to paste and save, and the file sent
// once that instance has ended.
void SendSelectionAsDocument(const char* temp) {
  std::string document = temp;
  // The last four characters are taken to be the extension, so "MAIL12.TMP" becomes "MAIL12.VLM".
  if (document.size() < 4) return;
  document.replace(document.size() - 4, 4, ".VLM");
  // The rename keeps one file on disk under one name. When it fails, the file still has its old
  // name and is deleted under that.
  if (DosRename(temp, document) != 0) {
    DosDelete(temp);
    return;
  }
  char program[32];
  LoadResString(kStrProgramFile, program, sizeof program);
  // The program takes its names as the host's, and gives the DOS name
  // back: "/l /m name".
  std::string host;
  // Stays 0, a failed load, when the name can not be converted; the send is then skipped and only
  // the deletion is left.
  HINSTANCE instance = 0;
  if (DosToHost(document, host) == 0) {
    const std::string args[] = {"/l", "/m", host};
    instance = WinExecHostArgs(program, args, SW_SHOWMINNOACTIVE);
  }
  if (!ModuleLoadFailed(instance)) {
    WaitForInstance(instance);
    // The temporary file starts out empty, so a size above 0 shows that the instance has saved
    // into it.
    DosFileStatus status{};
    char probe[kStatNameBuffer];
    lstrcpyn(probe, document.c_str(), sizeof probe);
    // Sent only when the instance has finished and saved something.
    if (GetModuleUsage(instance) == 0 && StatFileAnsi(probe, &status) == 0 && status.size > 0)
      CallSend(document.c_str(), 0);
  }
  // Reached whether or not the document was sent.
  DosDelete(document);
}

// Dialog 1159's check boxes from the working copy.
void ShowOptions(HWND dialog, bool usable) {
  WORD o = Mail.WorkingOptions;
  // Without a usable path the Enable box shows ticked but greyed. This agrees with AcceptOptions,
  // which turns mail on as soon as a new path proves usable.
  bool enabled = usable ? (o & kMailEnabled) != 0 : true;
  SetCheck(dialog, kIdMailEnable, enabled);
  // Enable itself stays available whenever the path is usable, or mail that is off could not be
  // turned on again. The other boxes need mail on as well.
  for (int id : {kIdMailEnable, kIdMailAutoLogin, kIdMailNotify, kIdMailPlainText, kIdMailKeepGraphics, kIdMailKeepStyles})
    Enable(dialog, id, usable && (enabled || id == kIdMailEnable));
  bool on = usable && enabled;
  // While mail is off these show unticked, but their bits stay in the working copy and show again
  // when mail is turned on.
  SetCheck(dialog, kIdMailAutoLogin, (o & kMailAutoLogin) && on);
  SetCheck(dialog, kIdMailNotify, (o & kMailNotify) && on);
  if (!usable) {
    // The copy as it stands, nothing to change until a path is usable.
    SetCheck(dialog, kIdMailAutoLogin, o & kMailAutoLogin);
    SetCheck(dialog, kIdMailNotify, o & kMailNotify);
  }
  bool plain = o & kMailPlainText;
  SetCheck(dialog, kIdMailPlainText, plain);
  SetCheck(dialog, kIdMailKeepGraphics, !plain && (o & kMailKeepGraphics));
  SetCheck(dialog, kIdMailKeepStyles, !plain && (o & kMailKeepStyles));
  // Plain text excludes graphics and styles: the side that is ticked greys the other, and with
  // neither ticked all three stay available. This has to follow the loop above, which enables them
  // all.
  if (on) {
    if (plain) {
      Enable(dialog, kIdMailKeepGraphics, false);
      Enable(dialog, kIdMailKeepStyles, false);
    } else if (o & (kMailKeepGraphics | kMailKeepStyles)) {
      Enable(dialog, kIdMailPlainText, false);
    }
  }
}

bool MailUsableNow() { return (Mail.Flags & kMailUsable) != 0; }

// A path the module cannot use: told, the key put back as it was, and
// the field given the focus with its text selected; the dialog stays.
bool RefusePath(HWND dialog, const std::string& key) {
  ShowResMessage(dialog, kMsgInvalidMhsPath, MB_ICONHAND, kHelpInvalidMhsPath);
  // AcceptOptions has already written the new path to the profile in order to test it, so the old
  // one is written back.
  WriteProfileString(kProgramSection, key.c_str(), Mail.StartPath);
  HWND field = GetDlgItem(dialog, kIdMailPath);
  SetFocus(field);
  // A range from 0 to 0x7FFF covers the whole text of the field.
  SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  return false;
}

// OK of dialog 1159; true when the dialog ends.
bool AcceptOptions(HWND dialog) {
  char path[80] = "";
  GetDlgItemText(dialog, kIdMailPath, path, sizeof path);
  bool pathChanged = lstrcmpi(path, Mail.StartPath) != 0;
  std::string key = MhsPathKey();
  // Two cases: mail already usable, where the options are committed, and mail not usable so far,
  // where only a new path can change anything.
  if (MailUsableNow()) {
    // A login is needed only when the option goes from off to on and no name is known yet.
    bool loginOn = (Mail.WorkingOptions & kMailAutoLogin) && !(Mail.Options & kMailAutoLogin);
    if (loginOn && !Mail.UserName[0] && CallWindowUser(kOrdLogin) != 0) {
      LoginFailed(dialog);
      // Cleared in the working copy as well as in the box, so that the next OK does not try the
      // same login again.
      Mail.WorkingOptions &= WORD(~kMailAutoLogin);
      SetCheck(dialog, kIdMailAutoLogin, false);
      return false;
    }
    if (pathChanged) {
      // CallUsable takes no path, so the new one has to be in the profile before the module is
      // asked about it.
      WriteProfileString(kProgramSection, key.c_str(), path);
      if (PathIsNone(path) || CallUsable() == 0) return RefusePath(dialog, key);
    }
    // Taken before Mail.Options is overwritten, because the menu and the timer must follow only
    // the bits that differ. ToggleMailMenu flips the menu, so calling it without a change would
    // take away a menu that should stay.
    WORD changed = WORD(Mail.WorkingOptions ^ Mail.Options);
    if (changed & kMailEnabled) ToggleMailMenu();
    Mail.Options = WORD(Mail.WorkingOptions | kMailOptionsMark);
    if (changed & kMailNotify) {
      if (Mail.Options & kMailNotify)
        StartMailTimer();
      else
        StopMailTimer();
    }
    WriteOptions();
    return true;
  }
  // With mail unusable and the path untouched, the dialog closes and nothing is stored.
  if (!pathChanged) return true;
  WriteProfileString(kProgramSection, key.c_str(), path);
  if (!PathIsNone(path) && CallUsable() != 0) {
    Mail.Flags |= kMailUsable;
    // A path that works turns mail on, whatever the working copy held.
    Mail.Options = WORD(Mail.WorkingOptions | kMailEnabled | kMailOptionsMark);
    WriteOptions();
    // Tested first because the call toggles: a menu already in the bar would be removed.
    if (!(Mail.Flags & kMailMenuOn)) ToggleMailMenu();
    if (Mail.Options & kMailNotify) StartMailTimer();
    return true;
  }
  return RefusePath(dialog, key);
}

}  // namespace

// Undoes MailValueFromOptions for the low 15 bits. 32743 negated in 16 bits is 0x8019, so the low
// bits are 0x19, and the mark is set in any case.
WORD MailOptionsFromValue(int value) { return WORD(WORD(-value) | kMailOptionsMark); }

// Stores the low 15 bits as their distance below 32768: 0x19 is 25 and gives 32743. Bit 15 is left
// out, and reading the value back sets the mark again.
int MailValueFromOptions(WORD options) { return 32768 - (options & 0x7FFF); }

// Returns 1 when mail starts with its menu on, else 0. The usable flag is set before the enabled
// option is looked at, so mail that is turned off can still be turned on from the options dialog.
int InitMail() {
  HINSTANCE module = LoadLibraryFromProgramDir(kModuleName);
  // A failed load is kept as 0, so Entry and FreeMail need only test for a handle.
  Mail.Module = ModuleLoadFailed(module) ? 0 : module;
  // A second instance, and the one that writes a selection for a send,
  // leave mail to the first.
  if (CallUsable() != 1 || Startup.PrevInstance || (CommandLine.Switches & kSwitchMail)) {
    ReadOptions();
    return 0;
  }
  Mail.Flags |= kMailUsable;
  Mail.Indicator = LoadBitmap(Startup.Instance, MAKEINTRESOURCE(kBitmapNewMail));
  // No stored options yet: the defaults apply with menu and timer, but no login is tried and
  // nothing is written to the profile.
  if (OptionsKeyMissing()) {
    Mail.Options = kMailDefaultOptions;
    Mail.Flags |= kMailMenuOn;
    StartMailTimer();
    return 1;
  }
  ReadOptions();
  if (!(Mail.Options & kMailEnabled)) return 0;
  Mail.Flags |= kMailMenuOn;
  if (Mail.Options & kMailAutoLogin) {
    // A login the module already has is used first; the login call, which may show a box, comes
    // only when that gives no name.
    CallCurrentLogin();
    // A failed login is reported and start-up goes on, with the menu still on.
    if (!Mail.UserName[0] && CallWindowUser(kOrdLogin) != 0) LoginFailed(Frame.Window);
  }
  if (!(Mail.Options & kMailNotify)) return 1;
  // Asked once now, so that waiting mail shows without kMailCheckTicks timer messages having to
  // pass first.
  if (CallNewMail()) Mail.Flags |= kMailNewWaiting;
  StartMailTimer();
  return 1;
}

void FreeMail() {
  // Before the module is freed, because the timer procedure calls into it. The handles are set to
  // 0 below, so a second call finds nothing to release.
  StopMailTimer();
  if (Mail.Indicator) DeleteObject(Mail.Indicator);
  Mail.Indicator = 0;
  if (Mail.Module) FreeLibrary(Mail.Module);
  Mail.Module = 0;
}

void StartMailTimer() {
  // Stopping first keeps it to one timer when called while one runs, and the count of ticks starts
  // again.
  StopMailTimer();
  Mail.Ticks = 0;
  if (Frame.Window) Mail.Timer = SetTimer(Frame.Window, kMailTimer, kMailTimerMs, &CHECKMAIL);
}

void StopMailTimer() {
  if (Mail.Timer && Frame.Window) KillTimer(Frame.Window, kMailTimer);
  Mail.Timer = 0;
}

void CHECKMAIL(HWND, UINT, UINT, DWORD) {
  ++Mail.Ticks;
  // The count is not reset on this path. Once it has reached the limit while there was no login or
  // mail was already waiting, the first timer message after that changes makes the check at once.
  if (Mail.Ticks < kMailCheckTicks || !Mail.UserName[0] || (Mail.Flags & kMailNewWaiting)) return;
  if (CallNewMail()) {
    Mail.Flags |= kMailNewWaiting;
    // The indicator lies in the caption, outside the client area, so the frame is what has to be
    // repainted. The flag is already set by then.
    PostMessage(Frame.Window, WM_NCPAINT, 0, 0);
  }
  Mail.Ticks = 0;
}

// In coordinates of the whole window, not its client area, to match the window DC that
// DrawMailIndicator uses. Without a bitmap the rectangle is empty, and nothing is drawn.
RECT MailIndicatorRect(HWND frame) {
  RECT r{};
  BITMAP bm{};
  if (!Mail.Indicator || !GetObject(Mail.Indicator, sizeof bm, &bm)) return r;
  RECT window{};
  GetWindowRect(frame, &window);
  int edge = GetSystemMetrics(SM_CXFRAME);
  int caption = GetSystemMetrics(SM_CYCAPTION);
  // Left of the two caption buttons with a gap of 4. In a window 640 wide with a frame of 4 and
  // buttons of 18, right is 640 - 4 - 36 - 4 = 596, and a bitmap 16 wide starts at 580.
  r.right = window.right - window.left - edge - 2 * GetSystemMetrics(SM_CXSIZE) - 4;
  r.left = r.right - bm.bmWidth;
  // A bitmap taller than the caption starts at its top and not above it.
  r.top = GetSystemMetrics(SM_CYFRAME) + std::max(0, (caption - bm.bmHeight) / 2);
  r.bottom = r.top + bm.bmHeight;
  return r;
}

void DrawMailIndicator(HWND frame) {
  if (!(Mail.Flags & kMailNewWaiting) || !Mail.Indicator || IsIconic(frame)) return;
  RECT r = MailIndicatorRect(frame);
  if (r.right <= r.left) return;
  HDC dc = GetWindowDC(frame);
  if (!dc) return;
  if (HDC source = CreateCompatibleDC(dc)) {
    HGDIOBJ old = SelectObject(source, Mail.Indicator);
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, SRCCOPY);
    // The bitmap has to be out of the DC before the DC goes, because Mail.Indicator is kept and
    // drawn again later.
    SelectObject(source, old);
    DeleteDC(source);
  }
  ReleaseDC(frame, dc);
}

void ToggleMailMenu() {
  HMENU bar = GetMenu(Frame.Window);
  if (!bar) return;
  if (Mail.Flags & kMailMenuOn) {
    // The flag changes together with the bar; the early returns below leave both as they were.
    Mail.Flags &= BYTE(~kMailMenuOn);
    // DeleteMenu destroys the popup too, which is why turning the menu on again loads a new one.
    DeleteMenu(bar, kEmailPopupPosition, MF_BYPOSITION);
  } else {
    // The popup from a fresh load, put in at its place: the bar keeps the
    // edits start-up made to it.
    HMENU fresh = LoadMenu(Startup.Instance, MAKEINTRESOURCE(kMenuFrame));
    if (!fresh) return;
    char text[32] = "";
    GetMenuString(fresh, kEmailPopupPosition, text, sizeof text, MF_BYPOSITION);
    HMENU popup = GetSubMenu(fresh, kEmailPopupPosition);
    // Detaches the popup, since DestroyMenu would destroy it along with the bar it belongs to.
    // Text and handle are read before this, while the position still refers to the popup.
    RemoveMenu(fresh, kEmailPopupPosition, MF_BYPOSITION);
    DestroyMenu(fresh);
    if (!popup) return;
    InsertMenu(bar, kEmailPopupPosition, MF_BYPOSITION | MF_POPUP, UINT(popup), text);
    Mail.Flags |= kMailMenuOn;
  }
  // A change to the bar does not show until it is redrawn.
  DrawMenuBar(Frame.Window);
}

int CountSideFiles(const char* documentFile, std::vector<std::string>* extensions) {
  // Emptied first, so every early return leaves no extensions behind a result of 0.
  extensions->clear();
  HFILE f = DosOpen(documentFile, OF_READ | DOS_OPEN_NOFOLLOW);
  if (f == HFILE_ERROR) return 0;
  std::string text(kFilesSectionBytes, '\0');
  UINT n = _lread(f, text.data(), kFilesSectionBytes);
  _lclose(f);
  if (n == kFileIoError) return 0;
  text.resize(n);
  // The third section.
  std::size_t at = 0;
  // Counts opening brackets, wherever they stand. After the first and the second, at moves one
  // past the bracket so that the next search does not find it again; after the third it stays on
  // it for the comparison.
  for (int section = 0; section < 3; ++section) {
    at = text.find('[', at);
    if (at == std::string::npos) return 0;
    if (section < 2) ++at;
  }
  if (text.compare(at, 7, "[files]") != 0) return 0;
  at += 7;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    // The next bracket starts another section and ends the list.
    if (at >= text.size() || text[at] == '[') break;
    std::size_t end = text.find_first_of(" \t\r\n", at);
    std::string entry = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end;
    // Only entries with G as their second character count, cut to four characters: ".G01" is kept,
    // ".TBL" is not.
    if (entry.size() >= 2 && (entry[1] == 'G' || entry[1] == 'g')) extensions->push_back(entry.substr(0, 4));
  }
  return int(extensions->size());
}

// Cuts the extension only when the dot belongs to the file part: "C:\A.B\DOC.VLM" gives
// "C:\A.B\DOC", while "C:\A.B\DOC" stays whole.
std::string SideFileBase(const char* documentFile) {
  std::string name = documentFile;
  std::size_t part = name.find_last_of("\\:");
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && (part == std::string::npos || dot > part)) name.resize(dot);
  return name;
}

LONG CmdReadMail(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  // Cleared before the module is called, so the indicator goes and CHECKMAIL, which does nothing
  // while the flag is set, can look for mail again.
  Mail.Flags &= BYTE(~kMailNewWaiting);
  PostMessage(Frame.Window, WM_NCPAINT, 0, 0);
  CallWindowUser(kOrdRead);
  return 1;
}

LONG CmdSendMessage(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  CallWindowUser(kOrdMessage);
  return 1;
}

LONG CmdSendMail(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  CallSend(nullptr, 0);
  return 1;
}

LONG CmdAddressBook(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  CallWindowUser(kOrdAddressBook);
  return 1;
}

LONG CmdSendDocument(HINSTANCE instance, HWND, WORD, LPARAM, LONG) {
  bool plainDocument = DocumentLife.OpenedAsText;
  // A document opened as text skips the dialog, so answers left from an earlier send have to be
  // cleared or the tests below would use them.
  Mail.PlainText = Mail.KeepGraphics = Mail.KeepStyles = Mail.Cancelled = false;
  if (!plainDocument) {
    RunModalDialog(instance, MAKEINTRESOURCE(kDlgSendDocument), Frame.Window, &MAILDLGPROC);
    if (Mail.Cancelled) return 0;
  }
  // Comes before the save steps: the text is exported from the document in memory, which needs
  // neither a name nor a save.
  if (Mail.PlainText) {
    SendDocumentAsText();
    return 1;
  }
  if (!DocumentNamed()) {
    Send(kCmdSave);
    // The save reports nothing back, so the state tells: still unnamed or still changed means it
    // was cancelled or failed, and nothing is sent.
    if (!DocumentNamed() || DocumentChanged()) return 0;
  } else if (DocumentChanged()) {
    if (!ConfirmSave()) return 0;
    if (!DocumentFile.SaveTargetName[0])
      lstrcpyn(DocumentFile.SaveTargetName, DocumentFile.DocumentName, sizeof DocumentFile.SaveTargetName);
    Send(kCmdSave);
    if (DocumentChanged()) return 0;
  }
  // Taken only now, because the save may just have given the document its name.
  const std::string document = DocumentFile.DocumentName;
  if (!NameFitsList(document)) return 0;
  if (plainDocument) {
    CallSend(document.c_str(), 1);
    return 1;
  }
  std::vector<std::string> extensions;
  CountSideFiles(document.c_str(), &extensions);
  std::string toSend = document, copy;
  if (Mail.KeepStyles) {
    copy = WriteStylesCopy();
    if (copy.empty()) return 0;
    // The part after the asterisk is the document's own file name, set beside the name of the
    // temporary copy. With side files the list may read "C:\TEMP\X.TMP*DOC.VLM,C:\DOCS\DOC.G01".
    toSend = copy + "*" + FilePartOf(document.c_str());
  }
  if (Mail.KeepGraphics && !extensions.empty()) {
    // The side files lie beside the original document, so the base comes from its name and not
    // from the copy's.
    const std::string base = SideFileBase(document.c_str());
    for (const std::string& extension : extensions) toSend += "," + base + extension;
  }
  CallSend(toSend.c_str(), 0);
  // The module has read the copy: it is not left behind.
  if (!copy.empty()) DosDelete(copy);
  return 1;
}

LONG CmdSendSelectedText(HINSTANCE instance, HWND, WORD, LPARAM, LONG) {
  bool asText = DocumentLife.OpenedAsText;
  if (!asText) {
    Mail.Cancelled = false;
    RunModalDialog(instance, MAKEINTRESOURCE(kDlgSendSelection), Frame.Window, &SELECTTEXTDLGPROC);
    if (Mail.Cancelled) return 0;
    asText = Mail.PlainText;
  }
  // Both ways of sending take the selection from the clipboard, so the copy has to be done before
  // either starts.
  Send(kCmdCopy);
  char temp[kTempNameMax] = "";
  if (!GetTempFileName(0, "mail", 0, temp)) return 0;
  if (asText) {
    std::string text;
    if (ClipboardText(&text) && WriteWholeFile(temp, text)) CallSend(temp, 1);
    DosDelete(temp);
  } else {
    SendSelectionAsDocument(temp);
  }
  // Only at the end, because the second instance pastes from the clipboard while
  // SendSelectionAsDocument waits for it.
  EmptyTheClipboard();
  return 1;
}

LONG CmdMailOptions(HINSTANCE instance, HWND, WORD, LPARAM, LONG) {
  return RunModalDialog(instance, MAKEINTRESOURCE(kDlgMailOptions), Frame.Window, &MAILOPTIONSDLGPROC) == IDOK;
}

BOOL MAILDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The stored options give only the starting state. What is ticked here goes into the fields
      // for this one send and leaves Mail.Options alone.
      bool plain = Mail.Options & kMailPlainText;
      SetCheck(dialog, kIdMailSendAsText, plain);
      SetCheck(dialog, kIdMailSendGraphics, !plain && (Mail.Options & kMailKeepGraphics));
      SetCheck(dialog, kIdMailSendStyles, !plain && (Mail.Options & kMailKeepStyles));
      Enable(dialog, kIdMailSendGraphics, !plain);
      Enable(dialog, kIdMailSendStyles, !plain);
      // Greyed only when graphics or styles start out ticked, the same exclusion that the clicks
      // below keep up.
      Enable(dialog, kIdMailSendAsText, plain || !(Mail.Options & (kMailKeepGraphics | kMailKeepStyles)));
      return TRUE;
    }
    case WM_COMMAND:
      if (CommandNotification(lParam) != BN_CLICKED) return FALSE;
      switch (wParam) {
        case kIdMailSendAsText: {
          bool on = Checked(dialog, kIdMailSendAsText);
          if (on) {
            SetCheck(dialog, kIdMailSendGraphics, false);
            SetCheck(dialog, kIdMailSendStyles, false);
          }
          Enable(dialog, kIdMailSendGraphics, !on);
          Enable(dialog, kIdMailSendStyles, !on);
          return TRUE;
        }
        case kIdMailSendGraphics:
        case kIdMailSendStyles: {
          bool any = Checked(dialog, kIdMailSendGraphics) || Checked(dialog, kIdMailSendStyles);
          if (any) SetCheck(dialog, kIdMailSendAsText, false);
          Enable(dialog, kIdMailSendAsText, !any);
          return TRUE;
        }
        case IDOK:
          Mail.PlainText = Checked(dialog, kIdMailSendAsText);
          Mail.KeepGraphics = Checked(dialog, kIdMailSendGraphics);
          Mail.KeepStyles = Checked(dialog, kIdMailSendStyles);
          Mail.Cancelled = false;
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          Mail.Cancelled = true;
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

BOOL SELECTTEXTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: SetCheck(dialog, kIdMailSelectionAsText, false); return TRUE;
    case WM_COMMAND:
      if (CommandNotification(lParam) != BN_CLICKED) return FALSE;
      if (wParam == IDOK || wParam == IDCANCEL) {
        // Cancel leaves PlainText false, whatever the box shows.
        Mail.PlainText = wParam == IDOK && Checked(dialog, kIdMailSelectionAsText);
        Mail.Cancelled = wParam == IDCANCEL;
        EndDialog(dialog, int(wParam));
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

BOOL MAILOPTIONSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Clicks change this copy alone, so Cancel has nothing to undo.
      Mail.WorkingOptions = Mail.Options;
      std::string path = ReadMhsPath();
      lstrcpyn(Mail.StartPath, path.c_str(), sizeof Mail.StartPath);
      SetDlgItemText(dialog, kIdMailPath, Mail.StartPath);
      ShowOptions(dialog, MailUsableNow() && !PathIsNone(Mail.StartPath));
      return TRUE;
    }
    case WM_COMMAND: {
      if (CommandNotification(lParam) != BN_CLICKED) return FALSE;
      // Judged by the path the dialog opened with, not by the text in the field: typing a new path
      // frees no box until OK has tested it.
      bool usable = MailUsableNow() && !PathIsNone(Mail.StartPath);
      WORD& o = Mail.WorkingOptions;
      switch (wParam) {
        case kIdMailEnable: o ^= kMailEnabled; break;
        case kIdMailAutoLogin:
          // With mail off the click changes nothing, and ShowOptions then redraws the box from the
          // unchanged bits.
          if (o & kMailEnabled) o ^= kMailAutoLogin;
          break;
        case kIdMailNotify:
          if (o & kMailEnabled) o ^= kMailNotify;
          break;
        case kIdMailPlainText: o ^= kMailPlainText; break;
        case kIdMailKeepGraphics:
          o ^= kMailKeepGraphics;
          // Turning graphics on drops plain text, so the two are not stored together by this
          // click; turning it off leaves plain text as it is.
          if (o & kMailKeepGraphics) o &= WORD(~kMailPlainText);
          break;
        case kIdMailKeepStyles:
          o ^= kMailKeepStyles;
          if (o & kMailKeepStyles) o &= WORD(~kMailPlainText);
          break;
        case IDOK:
          // A refused path or a failed login returns false and keeps the dialog open for another
          // try.
          if (AcceptOptions(dialog)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
      // The boxes are redrawn from the bits after each toggle, so ticks and greying follow the
      // working copy.
      ShowOptions(dialog, usable);
      return TRUE;
    }
  }
  return FALSE;
}
