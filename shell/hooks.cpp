// The hooks of every layer installed in order, and the shell's own.
#include "shell/ddelink.h"
#include "shell/hooks.h"

#include "docfile/hooks.h"
#include "engine/hooks.h"
#include "shell/backup.h"
#include "shell/clipcmd.h"
#include "shell/dialogruler.h"
#include "shell/editroute.h"
#include "shell/frame.h"
#include "shell/framecmds.h"
#include "shell/helplink.h"
#include "shell/iconbar.h"
#include "shell/notecmd.h"
#include "shell/printcmds.h"
#include "shell/reportboxes.h"
#include "shell/statusline.h"
#include "shell/stylesbox.h"
#include "view/hooks.h"
#include "view/input.h"
#include "view/pichost.h"
#include "view/tabruler.h"
#include "view/viewstate.h"

void InstallProgramHooks() {
  InstallEngineHooks();
  InstallDocfileHooks();
  InstallViewHooks();
  InstallShellHooks();
}

void InstallShellHooks() {
  // What the engine tells and asks, in boxes.
  InstallReportBoxes();
  InstallDialogRuler();
  RulerHelpRequest = [](WORD context) { RequestHelp(context, true, kHelpShowContext); };
  LayoutInput.requestHelp = [] { RequestHelp(kPageHelpContext, true, kHelpShowContext); };
  InstallEditingRoutes();
  InstallFrameCommands();
  InstallBackupBeforeSave();
  InstallPrintCommands();
  InstallDdeLinks();
  // The clipboard keeps what Cut and Copy promised when the document closes.
  InstallClipboardCommands();
  // The page-number and style-name panes follow the caret.
  View.CaretPanesHook = &FollowCaretInPanes;
  // A style's function key in the text applies it.
  LayoutInput.applyStyleKey = [](int functionKey) { ApplyChosenStyle(true, WORD(functionKey + 111)); };
  // Full Page's glyph shows the zoom.
  ViewIconHook.refreshIcon = &RefreshIcon;
  PictureWait = {&BeginWait, &EndWait};
  // The hourglass over the page while the program waits.
  LayoutInput.busy = [] { return Frame.WaitLevel > 0; };
  LayoutInput.hideMouseWhileTyping = &HideMouseWhileTyping;
  // A click on a note's mark shows the note.
  LayoutInput.openNoteAtCaret = [] { OpenNoteAtCaret(); };
}
