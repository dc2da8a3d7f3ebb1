// The Options dialogs (Startup Defaults, Default Paths, Default Template,
// Layout Mode, Backup and Speed Options, the undo levels) and File > New's
// template choice. Each dialog pushes what changed on the argument queue;
// its handler keeps it in Settings and writes the profile key at once.
#include "shell/options.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/formatdev.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/clicker.h"
#include "shell/autosave.h"
#include "shell/dialogs.h"
#include "shell/document.h"
#include "shell/frame.h"
#include "shell/iconbar.h"
#include "shell/measure.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "view/caret.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/modes.h"
#include "view/viewcmds.h"
#include "view/tabruler.h"
#include "view/viewstate.h"
#include "view/vruler.h"

namespace {

constexpr WORD kDisplayVerticalRulerShown = 0x0200;
// EM_LIMITTEXT holds back typing only; a longer stored path set with SetDlgItemText still appears
// whole.
constexpr int kPathFieldMax = 78;
// Without DDL_EXCLUSIVE ordinary files are listed too. Neither directories nor drives are asked
// for, so each entry is a file name.
constexpr UINT kTemplateFiles = DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM;

// ---- Profile writes ----------------------------------------------------------

BOOL WriteInt(const char* key, long value) {
  // A 32-bit value needs at most 11 characters with its sign, plus the null; snprintf would cut a
  // longer one rather than overrun.
  char text[16];
  std::snprintf(text, sizeof text, "%ld", value);
  return WriteProfileString(kProgramSection, key, text);
}

void LowerInPlace(char* text) {
  // The cast matters: a char above 0x7F may be negative, and std::tolower is undefined for
  // negative values other than EOF.
  for (char* c = text; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
}

// ---- Directory fields ----------------------------------------------------------

// A field whose validator refuses it at OK: a beep, and the focus stays
// there with the dialog.
bool FieldRefused(HWND dialog, int id) {
  FieldValidator* v = FindFieldValidator(dialog, id);
  // A field with no validator registered counts as accepted. On a refusal the caller must leave
  // the validators in place, since the dialog goes on using them.
  if (!v || v->validator(v, IDOK) != kFieldInvalid) return false;
  MessageBeep(0);
  SetFocus(GetDlgItem(dialog, id));
  return true;
}

// ---- The current directory, kept over a listing ------------------------------

struct KeptDirectoryState {
  // -1 means that nothing is kept; RestoreCurrentDirectory then does nothing.
  int drive = -1;
  std::string directory;
};
// There is one slot for all the dialogs, so a second keep before the restore would overwrite the
// first.
KeptDirectoryState KeptDirectory;

// DlgDirList makes the directory it lists the current one. Call this before ListTemplates, and
// RestoreCurrentDirectory on every way out of the dialog.
void KeepCurrentDirectory() {
  KeptDirectory.drive = DosGetCurrentDrive();
  // If the directory can't be read, it is left empty and the restore brings back the drive alone.
  if (DosGetCurrentDirectory(0, KeptDirectory.directory) != 0) KeptDirectory.directory.clear();
}

void RestoreCurrentDirectory() {
  if (KeptDirectory.drive < 0) return;
  // The drive goes first, so that a directory kept without a drive letter is looked up on the
  // right drive.
  DosSetCurrentDrive(KeptDirectory.drive);
  if (!KeptDirectory.directory.empty()) ChangeDirectory(KeptDirectory.directory.c_str());
  // Emptying the slot makes a second restore harmless and keeps a later one from going back to an
  // outdated directory.
  KeptDirectory = KeptDirectoryState{};
}

// The style templates of the template directory (the current one when none
// is set) into the list, with defstyle selected; its index or -1.
int ListTemplates(HWND dialog, int listId) {
  std::string wanted = Settings.TemplatePath;
  // The separator is added only where it is missing: "C:\STY" gives "C:\STY\*.STY", while "C:"
  // gives "C:*.STY", the current directory of that drive. An empty setting gives plain "*.STY".
  if (!wanted.empty() && wanted.back() != '\\' && wanted.back() != ':') wanted += '\\';
  wanted += "*.STY";
  // DlgDirList writes to the string it is given, so this is a buffer and not a literal. A path too
  // long for it leaves the preset "*.STY", which lists the current directory.
  char pattern[kDosPathMax + 1] = "*.STY";
  if (wanted.size() <= std::size_t(kDosPathMax)) lstrcpyn(pattern, wanted.c_str(), sizeof pattern);
  // Zero means that the directory could not be listed, for instance because it has been removed;
  // the current directory is listed instead, from a fresh pattern.
  if (!DlgDirList(dialog, pattern, listId, 0, kTemplateFiles)) {
    char plain[] = "*.STY";
    DlgDirList(dialog, plain, listId, 0, kTemplateFiles);
  }
  // Starting at -1 searches the whole list. The match ignores case, so the lower-cased default
  // name still finds an entry shown in capitals.
  LRESULT at = SendDlgItemMessage(dialog, listId, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(Settings.DefaultTemplate));
  if (at == LB_ERR) return -1;
  SendDlgItemMessage(dialog, listId, LB_SETCURSEL, WPARAM(at), 0);
  return int(at);
}

// The selected entry's text ("" for none), at most 12 characters.
void SelectedTemplate(HWND dialog, int listId, char* out) {
  // out must hold kFilePartMax + 1 bytes. It is emptied first, so each early return below reads as
  // no selection.
  out[0] = 0;
  LRESULT at = SendDlgItemMessage(dialog, listId, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) return;
  LRESULT length = SendDlgItemMessage(dialog, listId, LB_GETTEXTLEN, WPARAM(at), 0);
  // LB_GETTEXT takes no buffer size, so the length is checked beforehand; an entry too long for
  // out is treated like none.
  if (length < 0 || length > kFilePartMax) return;
  SendDlgItemMessage(dialog, listId, LB_GETTEXT, WPARAM(at), LPARAM(out));
  LowerInPlace(out);
}

void CheckBit(HWND dialog, int id, WORD word, WORD bit) { CheckDlgButton(dialog, id, (word & bit) ? 1 : 0); }
// The reverse of CheckBit: it gives the bit itself or 0, so that the results of several boxes can
// be joined with |.
WORD BitOf(HWND dialog, int id, WORD bit) { return IsDlgButtonChecked(dialog, id) ? bit : 0; }

// What an Options dialog's OK step answers: the dialog's result, or this
// where a field was refused and the dialog stays open.
constexpr int kStayOpen = -1;

// OK and Cancel of the Options dialogs: OK's step pushes what changed and
// names the result; Cancel undoes what the dialog's start set up.
BOOL OptionsButton(HWND dialog, WPARAM wParam, int (*ok)(HWND), void (*undo)() = nullptr, int cancelled = 0) {
  // The step is a plain function pointer, so the lambdas passed here can capture nothing and must
  // read all they need from the dialog and the globals. undo runs on Cancel alone; an OK step that
  // closes the dialog has to do the same cleaning up itself.
  if (wParam == IDOK) {
    int result = ok(dialog);
    if (result != kStayOpen) EndDialog(dialog, result);
    return TRUE;
  }
  if (wParam == IDCANCEL) {
    if (undo) undo();
    EndDialog(dialog, cancelled);
    return TRUE;
  }
  return FALSE;
}

// ---- Layout Mode Options -------------------------------------------------------

struct DisplayBox {
  // Ties a check box to its bit in the Display word. PREFERENCEPROC walks the table both to set
  // the boxes and to read them, so a new plain box needs a row here, a bit in kDisplayDialogBits
  // and, if the view must react, a row in kChangeFlags.
  int id;
  WORD bit;
};
constexpr DisplayBox kDisplayBoxes[] = {{25550, 0x0001}, {25551, 0x0002}, {25552, 0x0004}, {25553, 0x0040},
                                        {25561, 0x0800}, {25554, 0x0200}, {25560, 0x0400}};
constexpr int kIdDisplayAsPrinted = 25562;
// The bits the dialog decides, cleared before the boxes are read. A bit with a box but missing
// here would stay set after its box was unchecked.
constexpr WORD kDisplayDialogBits = 0x0001 | 0x0002 | 0x0004 | 0x0040 | 0x0800 | 0x0200 | 0x0400 | 0x1000;
constexpr int kIdLevelDown = 25101;
constexpr int kIdLevelUp = 25201;

// Translates a Display bit that has changed into the flag that ApplyDisplayChange tests. The two
// numberings differ, so a Display bit must not be passed there directly.
struct ChangeFlag {
  WORD bit;
  DWORD flag;
};
// For example 0x0040 becomes 0x400, which refreshes the marks icon. 0x10, 0x20 and 0x8000 have no
// branch of their own in ApplyDisplayChange and lead just to the repaint at its end.
constexpr ChangeFlag kChangeFlags[] = {{0x0001, 0x10},   {0x0002, 0x20},    {0x0004, 0x40},
                                       {0x0040, 0x400},  {0x0800, 0x8000},  {0x1000, 0x10000},
                                       {0x0200, 0x800},  {0x0400, 0x4000}};

// The Display word as shown and as kept.
void StoreDisplay(WORD display) {
  Settings.Display = display;
  SetDisplayOptions(display);
}

}  // namespace

// Reads the field into out, normalizes it there and checks it. An empty field passes, meaning that
// no directory is set. On false the user has been told and the focus is back in the field, so the
// caller has only to keep the dialog open.
bool TakePathField(HWND dialog, int id, char* out, int size) {
  GetDlgItemText(dialog, id, out, size);
  NormalizeDirectory(out);
  if (IsValidDirectory(out)) return true;
  char text[kMessageBufferBytes];
  FormatResString(kMsgNotADirectoryPath, text, out);
  AppMessageBox(dialog, text, ProgramTitle(), kMbIconStop, kHelpNotADirectory);
  HWND field = GetDlgItem(dialog, id);
  SetFocus(field);
  // The range 0 to 0x7FFF covers the whole text, so that typing replaces the refused path.
  SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  return false;
}

// ---- Directory checks ------------------------------------------------------------

void NormalizeDirectory(char* path) {
  // Works in place: "C:" becomes "C:\", "C:\DOC\" becomes "C:\DOC", and "C:\" and "\" stay as they
  // are. The first case makes the text longer, so the buffer needs at least four bytes. One
  // trailing backslash is removed, not several.
  std::size_t n = std::strlen(path);
  if (n == 2 && path[1] == ':') {
    path[2] = '\\';
    path[3] = 0;
    return;
  }
  bool root = (n == 3 && path[1] == ':' && path[2] == '\\') || n == 1;
  if (n > 0 && path[n - 1] == '\\' && !root) path[n - 1] = 0;
}

int IsValidDirectory(const char* path) {
  std::size_t n = std::strlen(path);
  // Empty is valid: it is how a path setting is cleared.
  if (n == 0) return 1;
  // A bare drive or its root is judged by the letter and the drive mapping, with no file status
  // asked for: "C:" and "C:\" pass if C is mapped, "1:" fails.
  if ((n == 2 || n == 3) && path[1] == ':' && (n == 2 || path[2] == '\\')) {
    char letter = char(std::toupper(static_cast<unsigned char>(path[0])));
    return letter >= 'A' && letter <= 'Z' && DosDriveMapped(letter) ? 1 : 0;
  }
  // A name too long is refused and not cut, since the shortened name could be that of another
  // directory.
  if (n >= std::size_t(kStatNameBuffer)) return 0;
  char name[kStatNameBuffer];
  lstrcpyn(name, path, sizeof name);
  DosFileStatus status{};
  // The name must exist and be a directory; a plain file of that name fails. A relative path is
  // looked up from the current directory.
  return StatFileAnsi(name, &status) == 0 && (status.mode & DOS_STAT_DIRECTORY) ? 1 : 0;
}

// Takes the path from the argument queue and answers 1 when written, 0 when there was no argument
// or the profile write failed, and -2 when it is no directory. buffer may be null for a setting
// that lives in the profile alone, as the backup path does.
LONG WriteDirectorySetting(char* buffer, const char* key) {
  char path[kDosPathMax + 1] = "";
  if (!PopArgString(path, sizeof path)) return 0;
  NormalizeDirectory(path);
  if (!IsValidDirectory(path)) return -2;
  LowerInPlace(path);
  // The count includes the null, so buffer must hold at least kDosPathMax bytes. The setting
  // changes before the profile is written and stays changed if that write fails.
  if (buffer) lstrcpyn(buffer, path, kDosPathMax);
  return WriteProfileString(kProgramSection, key, path) ? 1 : 0;
}

void SaveOptionsAtExit() {
  // A pane that is not hosted keeps its stored bit: the user never saw it
  // hidden.
  WORD options = Settings.DefOptions;
  if (Dialogs.IconBar) options = WORD((options & ~kStartIconBar) | (StatusPanes.IconBarShown ? kStartIconBar : 0));
  if (StatusPanes.StatusLine)
    options = WORD((options & ~kStartTabRuler) | (StatusPanes.TabRulerShown ? kStartTabRuler : 0));
  char present[16];
  // An absent key has to be noticed separately: GetProfileInt would answer its default 79, and
  // options with the same low byte would then look already stored.
  bool missing = GetProfileString(kProgramSection, "DefOptions", "", present, sizeof present) == 0;
  // The low byte alone decides whether to write, but the whole word is written.
  if (missing || (GetProfileInt(kProgramSection, "DefOptions", 79) & 0xFF) != (options & 0xFF))
    WriteInt("DefOptions", options);
  if (DocumentLife.TextOptionsChanged) {
    WriteInt("DefOptions2", Settings.DefOptions2);
    WriteInt("DefImpType", Settings.DefaultImportType);
  }
}

// ---- Startup Defaults ---------------------------------------------------------------

BOOL PREFDEFAULTS(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  constexpr int kIdLayout = 25450, kIdDraft = 25451, kIdWorking = 25452, kIdStandard = 25453;
  switch (message) {
    case WM_INITDIALOG: {
      WORD o = Settings.DefOptions;
      // CheckRadioButton clears every button in the id range it is given, so the two ids of each
      // pair must stay next to each other.
      CheckRadioButton(dialog, kIdLayout, kIdDraft, (o & kStartInLayout) ? kIdLayout : kIdDraft);
      // Any initial view other than 3 shows as the working view, and OK then reads it back as 2.
      CheckRadioButton(dialog, kIdWorking, kIdStandard, Settings.InitialView == 3 ? kIdStandard : kIdWorking);
      CheckBit(dialog, 25550, o, kStartStylesBox);
      CheckBit(dialog, 25551, o, kStartMaximised);
      CheckBit(dialog, 25552, o, kStartLogo);
      CheckBit(dialog, 25553, o, kStartTypingReplaces);
      SubclassDialogControls(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      return OptionsButton(dialog, wParam, [](HWND dlg) {
        // These bits have no box in this dialog, so they are carried over; otherwise OK would
        // clear them.
        WORD kept = WORD(Settings.DefOptions & (kStartIconBar | kStartTabRuler | kStartKeepStyles));
        WORD options = WORD(kept | BitOf(dlg, kIdLayout, kStartInLayout) | BitOf(dlg, 25550, kStartStylesBox) |
                            BitOf(dlg, 25551, kStartMaximised) | BitOf(dlg, 25552, kStartLogo) |
                            BitOf(dlg, 25553, kStartTypingReplaces));
        int view = IsDlgButtonChecked(dlg, kIdStandard) ? 3 : 2;
        if (options == Settings.DefOptions && view == Settings.InitialView) return 0;
        // The queue gives arguments back in the order pushed, so this order must match the pops in
        // CmdStartupDefaults: the view, then the options.
        PushArgInt(std::int16_t(view));
        // A word with its top bit set goes through the queue as a negative number, and the WORD
        // cast at the other end restores it: 0x8001 travels as -32767 and comes back as 0x8001.
        PushArgInt(std::int16_t(options));
        return 1;
      });
    default: return FALSE;
  }
}

LONG CmdStartupDefaults(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t view = 0, options = 0;
  if (!PopArgInt(&view) || !PopArgInt(&options)) return 0;
  // They act at the next start; kept here so that the exit writes them as
  // they are.
  Settings.DefOptions = WORD(options);
  Settings.InitialView = view;
  // The WORD cast keeps the profile text positive: 0x8001 is written as 32769.
  BOOL ok = WriteInt("DefOptions", WORD(options));
  // The write stands before && so that it happens even when the one above failed.
  ok = WriteInt("initview", view) && ok;
  return ok ? 1 : 0;
}

// ---- Default Paths ------------------------------------------------------------------

BOOL DEFAULTPATHSPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, kIdDocumentPathField, EM_LIMITTEXT, kPathFieldMax, 0);
      SendDlgItemMessage(dialog, kIdTemplatePathField, EM_LIMITTEXT, kPathFieldMax, 0);
      SetDlgItemText(dialog, kIdDocumentPathField, Settings.DocumentPath);
      SetDlgItemText(dialog, kIdTemplatePathField, Settings.TemplatePath);
      SubclassDialogControls(dialog);
      return TRUE;
    case WM_COMMAND:
      return OptionsButton(
          dialog, wParam,
          [](HWND dlg) {
            char documents[kDosPathMax + 1], templates[kDosPathMax + 1];
            // Both fields are checked before anything is pushed, so a refusal changes no setting.
            // The first bad field stops the check, and the user gets one message at a time.
            if (!TakePathField(dlg, kIdDocumentPathField, documents, sizeof documents) ||
                !TakePathField(dlg, kIdTemplatePathField, templates, sizeof templates))
              return kStayOpen;
            HWND frame = GetParent(dlg) ? GetParent(dlg) : Frame.Window;
            // Each path is pushed and its command sent before the next is pushed. SendMessage
            // returns only after the command has been handled, so each one finds its own argument;
            // posted messages would break that pairing.
            PushArgString(documents);
            SendMessage(frame, WM_COMMAND, kCmdSetDocumentPath, 0);
            PushArgString(templates);
            SendMessage(frame, WM_COMMAND, kCmdSetTemplatePath, 0);
            return 1;
          },
          nullptr, 1);
    default: return FALSE;
  }
}

LONG CmdSetDocumentPath(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  LONG result = WriteDirectorySetting(Settings.DocumentPath, "docpath");
  // The test is for 1 because -2, a refused path, is nonzero as well. Clearing the path leaves the
  // current directory where it is.
  if (result == 1 && Settings.DocumentPath[0]) ChangeDirectory(Settings.DocumentPath);
  return result;
}

LONG CmdSetTemplatePath(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  return WriteDirectorySetting(Settings.TemplatePath, "stypath");
}

// ---- Default Template -----------------------------------------------------------------

BOOL PREFDEFSTYSHEET(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // The same number names other boxes in other dialogs of this file; control ids have to be unique
  // within one dialog only.
  constexpr int kIdListTemplates = 25550;
  switch (message) {
    case WM_INITDIALOG:
      KeepCurrentDirectory();
      ListTemplates(dialog, kIdTemplateList);
      CheckBit(dialog, kIdListTemplates, Settings.DefOptions1, kOptListTemplates);
      SubclassDialogControls(dialog);
      return TRUE;
    case WM_COMMAND:
      return OptionsButton(
          dialog, wParam,
          [](HWND dlg) {
            char name[kFilePartMax + 1];
            SelectedTemplate(dlg, kIdTemplateList, name);
            WORD options =
                WORD((Settings.DefOptions1 & ~kOptListTemplates) | BitOf(dlg, kIdListTemplates, kOptListTemplates));
            // No selection does not count as a change of template, and neither does a difference
            // in case.
            bool changed = (name[0] && lstrcmpi(name, Settings.DefaultTemplate) != 0) || options != Settings.DefOptions1;
            // This comes before the early return, because OptionsButton runs the undo step for
            // Cancel alone.
            RestoreCurrentDirectory();
            if (!changed) return 0;
            // The handler expects a name as well as the options, so with nothing selected the
            // present default is pushed again.
            PushArgString(name[0] ? name : Settings.DefaultTemplate);
            PushArgInt(std::int16_t(options));
            return 1;
          },
          RestoreCurrentDirectory);
    default: return FALSE;
  }
}

LONG CmdDefaultTemplate(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  char name[kFilePartMax + 1];
  std::int16_t options = 0;
  if (!PopArgString(name, sizeof name) || !PopArgInt(&options)) return 0;
  LowerInPlace(name);
  lstrcpyn(Settings.DefaultTemplate, name, sizeof Settings.DefaultTemplate);
  Settings.DefOptions1 = WORD(options);
  BOOL ok = WriteInt("DefOptions1", WORD(options));
  ok = WriteProfileString(kProgramSection, "defstyle", Settings.DefaultTemplate) && ok;
  return ok ? 1 : 0;
}

// ---- File > New ------------------------------------------------------------------------

BOOL NEWPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      KeepCurrentDirectory();
      int at = ListTemplates(dialog, kIdNewTemplateList);
      // Without the default template in the list nothing is selected, and OK waits for a choice.
      EnableWindow(GetDlgItem(dialog, IDOK), at >= 0);
      CheckDlgButton(dialog, kIdCopyTemplateContents, 1);
      SubclassDialogControls(dialog);
      if (!(Settings.DefOptions1 & kOptListTemplates)) {
        // No choice asked for: the default template, without its contents.
        CheckDlgButton(dialog, kIdCopyTemplateContents, 0);
        // Posted and not sent, so that OK is handled after the dialog's start has finished. It
        // doesn't pass through the button, so it runs even where OK is disabled; the name pushed
        // is then empty.
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
      }
      return TRUE;
    }
    case WM_COMMAND:
      // wParam is compared as the bare control id; the notification code is taken from lParam.
      switch (wParam) {
        case kIdNewTemplateList: {
          WORD notification = CommandNotification(lParam);
          if (notification == LBN_SELCHANGE)
            EnableWindow(GetDlgItem(dialog, IDOK),
                         SendDlgItemMessage(dialog, kIdNewTemplateList, LB_GETCURSEL, 0, 0) != LB_ERR);
          else if (notification == LBN_DBLCLK)
            PostMessage(dialog, WM_COMMAND, IDOK, 0);
          return TRUE;
        }
        case IDOK:
        case IDCANCEL:
          return OptionsButton(
              dialog, wParam,
              [](HWND dlg) {
                char name[kFilePartMax + 1];
                SelectedTemplate(dlg, kIdNewTemplateList, name);
                RestoreCurrentDirectory();
                // Leftover arguments would be popped before these two, so the queue is emptied
                // first.
                ClearArgQueue();
                PushArgString(name);
                PushArgInt(IsDlgButtonChecked(dlg, kIdCopyTemplateContents) ? 1 : 0);
                return 1;
              },
              RestoreCurrentDirectory);
        default: return FALSE;
      }
    default: return FALSE;
  }
}

// ---- Layout Mode Options ------------------------------------------------------------------

BOOL PREFERENCEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      WORD d = Shown.DisplayOptions;
      for (const DisplayBox& box : kDisplayBoxes) CheckBit(dialog, box.id, d, box.bit);
      // This box is the inverse of its bit: checked means that kDisplayForScreen is clear. That is
      // why it is handled apart from the table, here and at OK.
      CheckDlgButton(dialog, kIdDisplayAsPrinted, (d & kDisplayForScreen) ? 0 : 1);
      SendDlgItemMessage(dialog, kIdViewLevelField, EM_LIMITTEXT, 3, 0);
      SetDlgItemInt(dialog, kIdViewLevelField, UINT(Settings.ViewLevel), FALSE);
      SubclassDialogControls(dialog);
      // Without its validator the level could not be checked at OK, so the dialog closes at once
      // with 0 and nothing pushed.
      if (!AddIntegerValidator(dialog, kIdViewLevelField, kWorkingLevelMin, kWorkingLevelMax, 0)) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case kIdLevelUp:
        case kIdLevelDown:
          if (CommandNotification(lParam) == kClickerStepCode)
            SpinInteger(dialog, kIdViewLevelField, 1, wParam == kIdLevelUp ? kSpinUp : kSpinDown);
          return TRUE;
        case IDOK:
        case IDCANCEL:
          return OptionsButton(
              dialog, wParam,
              [](HWND dlg) {
                if (FieldRefused(dlg, kIdViewLevelField)) return kStayOpen;
                // Display bits without a box here are kept as they are.
                WORD d = WORD(Shown.DisplayOptions & ~kDisplayDialogBits);
                for (const DisplayBox& box : kDisplayBoxes) d |= BitOf(dlg, box.id, box.bit);
                if (!IsDlgButtonChecked(dlg, kIdDisplayAsPrinted)) d |= kDisplayForScreen;
                BOOL translated = FALSE;
                // The validator has already passed this text, so translated is not consulted.
                UINT level = GetDlgItemInt(dlg, kIdViewLevelField, &translated, FALSE);
                // Freed only once the field has been accepted: a refused field keeps the dialog
                // open and needs its validator again.
                FreeFieldValidators();
                PushArgInt(std::int16_t(d));
                PushArgInt(std::int16_t(level));
                return 1;
              },
              FreeFieldValidators);
        default: return FALSE;
      }
    default: return FALSE;
  }
}

// Expects the new Display word to be in Shown.DisplayOptions already; changes says only what
// differs, and whether a thing is now on or off is read from there.
void ApplyDisplayChange(DWORD changes) {
  // The two toggling icons show the state they switch.
  if (StatusPanes.IconBarShown) {
    if (changes & 0x400) RefreshIcon(kCmdShowMarks);
    if (changes & 0x40) RefreshIcon(kCmdShowPictures);
  }
  if (changes & (0x800 | 0x4000)) {
    bool layout = LayoutViewShown();
    if (changes & 0x800) {
      // The vertical ruler needs both its bit and the layout view; in any other view it stays off
      // whatever the bit says.
      bool on = layout && (Shown.DisplayOptions & kDisplayVerticalRulerShown);
      if (HWND ruler = PaneWindow(kChildVerticalRuler)) EnableWindow(ruler, on);
      if (!on) HideVerticalRuler();
    }
    if (changes & 0x4000) {
      bool on = Shown.DisplayOptions & kDisplayStatusBarShown;
      if (HWND status = PaneWindow(kChildStatusLine)) EnableWindow(status, on);
      if (on) SetLineColumnIndicator(0, 0);
    }
    if (layout) ClampScrollOrigin();
    LayoutPanes();
    // Refreshed after LayoutPanes, when the panes have their new places.
    if (layout && (Shown.DisplayOptions & kDisplayVerticalRulerShown)) RefreshRulers(true);
  }
  // Done before the return below, so that the device also follows the option outside the layout
  // view, and before the reformatting that depends on it.
  if (changes & 0x10000) UpdateFormatDevice();
  if (!LayoutViewShown()) return;
  if (changes & 0x10000) {
    // Pages worked out for the former device no longer hold, so the table is cut back before the
    // text is formatted again.
    TruncatePageTable(0);
    if (View.LayoutWindow) ReformatAndRepaint();
  }
  if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
}

LONG CmdLayoutOptions(HINSTANCE instance, HWND window, WORD, LPARAM, LONG) {
  std::int16_t display = 0, level = 0;
  if (!PopArgInt(&display) || !PopArgInt(&level)) return 0;
  BOOL ok = TRUE;
  // A level that is unchanged or out of range is passed over without an error, and the display
  // word is still dealt with.
  if (level != Settings.ViewLevel && level >= kWorkingLevelMin && level <= kWorkingLevelMax) {
    Settings.ViewLevel = level;
    View.WorkingLevel = WORD(level);
    ok = WriteInt("viewlevel", level);
    // Only a layout view now at the working zoom has to be drawn at the new level; otherwise the
    // level waits in View.WorkingLevel.
    if (LayoutViewShown() && View.ZoomCommand == kZoomWorking) CmdWorkingView(instance, window, kZoomWorking, 0, 1);
  }
  WORD now = WORD(display), before = Shown.DisplayOptions;
  if (now != before) {
    ok = WriteInt("Display", now) && ok;
    // Only bits that differ give flags. From 0x0041 to 0x0005 the difference is 0x0044, which
    // gives 0x400 | 0x40, so both the marks and the pictures icons are refreshed.
    DWORD changes = 0;
    for (const ChangeFlag& c : kChangeFlags)
      if ((now ^ before) & c.bit) changes |= c.flag;
    // Stored first, because ApplyDisplayChange reads the new state and not the old.
    StoreDisplay(now);
    if (changes) ApplyDisplayChange(changes);
  }
  return ok ? 1 : 0;
}

namespace {

// Runs the dialog's own handler with one bit turned over. The present level goes along because the
// handler pops two arguments, and being unchanged it has no effect. Arguments already waiting in
// the queue would be popped in place of these.
LONG FlipDisplayBit(HINSTANCE instance, HWND window, WORD bit) {
  PushArgInt(std::int16_t(Shown.DisplayOptions ^ bit));
  PushArgInt(std::int16_t(Settings.ViewLevel));
  return CmdLayoutOptions(instance, window, 0, 0, 1);
}

}  // namespace

LONG CmdShowPictures(HINSTANCE instance, HWND window, WORD, LPARAM, LONG) {
  return FlipDisplayBit(instance, window, kDisplayPictures);
}

LONG CmdShowMarks(HINSTANCE instance, HWND window, WORD, LPARAM, LONG) {
  return FlipDisplayBit(instance, window, kDisplayMarks);
}

// ---- Backup Options -------------------------------------------------------------------------

BOOL DEFBACKUPPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  constexpr int kIdTimedSave = 25551, kIdAutoBackup = 25550;
  switch (message) {
    case WM_INITDIALOG: {
      CheckBit(dialog, kIdTimedSave, Settings.DefOptions1, kOptTimedSave);
      CheckBit(dialog, kIdAutoBackup, Settings.DefOptions1, kOptAutoBackup);
      SendDlgItemMessage(dialog, kIdAutoSaveMinutes, EM_LIMITTEXT, 2, 0);
      SetDlgItemInt(dialog, kIdAutoSaveMinutes, UINT(Settings.AutoSaveMinutes), FALSE);
      SendDlgItemMessage(dialog, kIdBackupPathField, EM_LIMITTEXT, kPathFieldMax, 0);
      char path[kDosPathMax + 1];
      // The backup path has no copy in Settings, so the profile is read each time the dialog
      // opens.
      GetProfileString(kProgramSection, "backup", "", path, sizeof path);
      SetDlgItemText(dialog, kIdBackupPathField, path);
      SubclassDialogControls(dialog);
      if (!AddIntegerValidator(dialog, kIdAutoSaveMinutes, 0, 99, 0)) EndDialog(dialog, 0);
      return TRUE;
    }
    case WM_COMMAND:
      return OptionsButton(
          dialog, wParam,
          [](HWND dlg) {
            // Both fields are checked before the first push, and the validators are still there if
            // either check keeps the dialog open.
            if (FieldRefused(dlg, kIdAutoSaveMinutes)) return kStayOpen;
            char path[kDosPathMax + 1];
            if (!TakePathField(dlg, kIdBackupPathField, path, sizeof path)) return kStayOpen;
            HWND frame = GetParent(dlg) ? GetParent(dlg) : Frame.Window;
            PushArgString(path);
            SendMessage(frame, WM_COMMAND, kCmdSetBackupPath, 0);
            BOOL translated = FALSE;
            UINT minutes = GetDlgItemInt(dlg, kIdAutoSaveMinutes, &translated, FALSE);
            WORD options = WORD((Settings.DefOptions1 & ~(kOptAutoBackup | kOptTimedSave)) |
                                BitOf(dlg, kIdAutoBackup, kOptAutoBackup) | BitOf(dlg, kIdTimedSave, kOptTimedSave));
            FreeFieldValidators();
            // A number that can't be read counts as 0 minutes.
            PushArgInt(std::int16_t(translated ? minutes : 0));
            PushArgInt(std::int16_t(options));
            return 1;
          },
          FreeFieldValidators);
    default: return FALSE;
  }
}

LONG CmdSetBackupPath(HINSTANCE, HWND, WORD, LPARAM, LONG) { return WriteDirectorySetting(nullptr, "backup"); }

LONG CmdBackupOptions(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t minutes = 0, word = 0;
  if (!PopArgInt(&minutes) || !PopArgInt(&word)) return 0;
  // The old options are kept aside because the timer's branches below need to know whether timed
  // saving was on before.
  WORD options = WORD(word), before = Settings.DefOptions1;
  BOOL ok = TRUE;
  if (options != before) ok = WriteInt("DefOptions1", options);
  Settings.DefOptions1 = options;
  // The minutes count only with timed saving on; when it is off, the stored number stays for the
  // next time.
  if (options & kOptTimedSave) {
    Settings.AutoSaveMinutes = minutes < 0 ? 0 : minutes;
    ok = WriteInt("AutoSave", Settings.AutoSaveMinutes);
    // Called even if timed saving was on already, since the minutes may be new.
    StartAutoSaveTimer();
  } else if (before & kOptTimedSave) {
    StopAutoSaveTimer();
  }
  return ok ? 1 : 0;
}

// ---- Speed Options -----------------------------------------------------------------------------

BOOL DEFSPEEDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  constexpr int kIdSpell = 25552, kIdReplace = 25553;
  switch (message) {
    case WM_INITDIALOG:
      CheckBit(dialog, kIdSpell, Settings.DefOptions1, kOptSpellInDraft);
      CheckBit(dialog, kIdReplace, Settings.DefOptions1, kOptReplaceInDraft);
      SubclassDialogControls(dialog);
      return TRUE;
    case WM_COMMAND:
      return OptionsButton(dialog, wParam, [](HWND dlg) {
        WORD options = WORD((Settings.DefOptions1 & ~(kOptSpellInDraft | kOptReplaceInDraft)) |
                            BitOf(dlg, kIdSpell, kOptSpellInDraft) | BitOf(dlg, kIdReplace, kOptReplaceInDraft));
        PushArgInt(std::int16_t(options));
        return 1;
      });
    default: return FALSE;
  }
}

LONG CmdSpeedOptions(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t word = 0;
  if (!PopArgInt(&word)) return 0;
  // Unchanged options count as success, without a profile write.
  if (WORD(word) == Settings.DefOptions1) return 1;
  Settings.DefOptions1 = WORD(word);
  return WriteInt("DefOptions1", WORD(word)) ? 1 : 0;
}

// ---- Undo levels ----------------------------------------------------------------------------------

LONG CmdUndoLevels(HINSTANCE, HWND, WORD id, LPARAM, LONG) {
  int levels;
  switch (id) {
    case kCmdUndoOff: levels = 0; break;
    case kCmdUndoOneLevel: levels = 1; break;
    case kCmdUndoTwoLevels: levels = 2; break;
    case kCmdUndoThreeLevels: levels = 3; break;
    case kCmdUndoFourLevels: levels = 4; break;
    // An unknown command id leaves before anything has been changed.
    default: return 0;
  }
  // The depth is kept as a single bit, not as a number: 0 levels sets 0x01, 2 sets 0x04 and 4 sets
  // 0x10. The old bit is cleared first, so that one depth remains.
  WORD options = WORD((Settings.DefOptions1 & ~kUndoLevelBits) | (1u << levels));
  // What has been recorded is discarded before the depth goes to 0.
  if (levels == 0) DiscardUndo(true);
  Settings.UndoDepth = levels;
  SetUndoDepth(levels);
  // The depth has been applied by now in any case; this test spares only the profile write.
  if (options == Settings.DefOptions1) return 1;
  Settings.DefOptions1 = options;
  return WriteInt("DefOptions1", options) ? 1 : 0;
}
