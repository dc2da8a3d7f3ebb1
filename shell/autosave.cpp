// AutoSave's minute timer. The timer's callback runs in whichever message
// loop is retrieving, a dialog's or a print's among them; a save from
// there would write a half-changed document or take the name a dialog is
// typing into, so the minute waits until the frame's own loop is idle.
#include "shell/autosave.h"

#include "docfile/docfile.h"
#include "docfile/save.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "services/messages.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/options.h"
#include "shell/startup.h"
#include "view/modes.h"
#include "view/pichost.h"

AutoSaveState AutoSave;

void ResetAutoSave() {
  StopAutoSaveTimer();
  AutoSave = AutoSaveState{};
}

namespace {

constexpr UINT kMinuteMs = 60000;

void StartMinute() { AutoSave.Timer = SetTimer(0, 0, kMinuteMs, UPDATEIT); }

}  // namespace

void StartAutoSaveTimer() {
  if (DocumentFile.DocumentFlags & kDocumentProtected) return;
  int interval = Settings.AutoSaveMinutes;
  AutoSave.Interval = WORD(interval < 1 ? 1 : interval > 0xFFFF ? 0xFFFF : interval);
  StopAutoSaveTimer();
  AutoSave.Minutes = 0;
  StartMinute();
}

void StopAutoSaveTimer() {
  if (!AutoSave.Timer) return;
  KillTimer(0, AutoSave.Timer);
  AutoSave.Timer = 0;
}

bool AutoSaveMayRunNow() {
  return !Frame.Destroyed && !Frame.WindowsEnding && App.ModalLevel == 0 && Frame.CommandDepth == 0 &&
         Frame.WaitLevel == 0 && !PictureHost.Printing && Loader.BodyStream == nullptr &&
         !(Shown.ViewMode & kViewModeFramePlacement);
}

void UPDATEIT(HWND, UINT, UINT, DWORD) {
  if (!DocumentFile.DocumentName[0]) {
    StopAutoSaveTimer();
    return;
  }
  StopAutoSaveTimer();
  WORD previous = AutoSave.Minutes;
  if (AutoSave.Minutes < 0xFFFF) ++AutoSave.Minutes;
  if (AutoSave.Minutes >= AutoSave.Interval) {
    if (!AutoSaveMayRunNow()) {
      // Tried again a minute later.
      AutoSave.Minutes = previous;
    } else {
      AutoSave.Minutes = 0;
      if (DocumentText.DocumentModified && Frame.Window) {
        // Save works on the document's own name; nothing passes through
        // the file-name buffer a dialog might be using. Sent, not posted:
        // a posted Save could be dispatched by a dialog's loop that opens
        // meanwhile.
        ++AutoSave.Saves;
        SendMessage(Frame.Window, WM_COMMAND, kCmdSave, 0);
      }
    }
  }
  StartMinute();
}
