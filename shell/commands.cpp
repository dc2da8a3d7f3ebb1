// The command table and the dispatch of a command: its dialog, then its
// handler when the dialog ended with a positive result.
#include "shell/commands.h"

#include <array>
#include <utility>

#include "docfile/docfile.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "platform/memory.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "services/messages.h"
#include "shell/cmdstate.h"
#include "shell/dialogs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/user.h"
#include "view/modes.h"
#include "shell/editroute.h"
#include "shell/facingcmd.h"
#include "shell/filecmds.h"
#include "shell/filedlg.h"
#include "shell/frame.h"
#include "shell/framecmds.h"
#include "shell/about.h"
#include "shell/gotocmd.h"
#include "shell/helplink.h"
#include "shell/menustate.h"
#include "shell/options.h"
#include "shell/draftopts.h"
#include "shell/iconbar.h"
#include "shell/panecmds.h"
#include "shell/stylesbox.h"
#include "shell/printcmds.h"
#include "shell/startup.h"
#include "view/picmenu.h"
#include "view/lookups.h"
#include "view/tabruler.h"
#include "view/viewcmds.h"
#include "view/viewstate.h"
#include "shell/spellopts.h"

namespace {

// Rows whose handler or dialog procedure is still to come carry null
// there; command enabling greys them and the dispatcher runs nothing.
constexpr CommandEntry H(WORD id, CommandHandler handler = nullptr) {
  return {id, 0, CommandKind::Handler, nullptr, handler};
}
constexpr CommandEntry DH(WORD id, WORD tpl, CommandHandler handler = nullptr, DLGPROC dialog = nullptr) {
  return {id, tpl, CommandKind::DialogAndHandler, dialog, handler};
}
constexpr CommandEntry D(WORD id, WORD tpl, DLGPROC dialog = nullptr) {
  return {id, tpl, CommandKind::Dialog, dialog, nullptr};
}
constexpr CommandEntry T(WORD id, WORD tpl, DLGPROC dialog = nullptr) {
  return {id, tpl, CommandKind::TemplateOnly, dialog, nullptr};
}

constexpr std::array kCommands = {
    // One row a line, so that rows change apart.
    H(851),
    H(852),
    H(853),
    H(854),
    H(855),
    H(856),
    H(508),
    H(404, &CmdGroupSelectedFrames),
    H(458, &CmdGoToNext),
    H(108, &CmdFileManager),
    H(163, &CmdToggleInsertMode),
    H(551, &CmdHelpIndex),
    H(306, &CmdSelectStyle),
    H(407, &CmdBringFrameToFront),
    H(408, &CmdSendFrameToBack),
    H(103, &CmdSave),
    H(105, &CmdRevert),
    H(307, &CmdShowStylesBox),
    H(208, &CmdShowIconBar),
    H(207, &CmdShowTabRuler),
    H(211, &CmdDraftMode),
    H(210, &CmdLayoutMode),
    H(212, &CmdFacingPages),
    H(151, &CmdUndo),
    H(153),
    H(154),
    H(157),
    H(155),
    H(409, &CmdAddFrame),
    H(413, &CmdCreateFrame),
    H(426, &CmdPictureType),
    H(427, &CmdPictureType),
    H(428, &CmdPictureType),
    H(429, &CmdPictureType),
    H(430, &CmdPictureType),
    H(431, &CmdPictureType),
    H(432, &CmdPictureType),
    H(433, &CmdPictureType),
    H(434, &CmdPictureType),
    H(435, &CmdPictureType),
    H(436, &CmdPictureType),
    H(437, &CmdPictureType),
    H(438, &CmdPictureType),
    H(439, &CmdPictureType),
    H(440, &CmdPictureType),
    H(441, &CmdPictureType),
    H(442, &CmdPictureType),
    H(443, &CmdPictureType),
    H(444, &CmdPictureType),
    H(445, &CmdPictureType),
    H(446, &CmdPictureType),
    H(447, &CmdPictureType),
    H(448, &CmdPictureType),
    H(449, &CmdPictureType),
    H(201, &CmdFullPage),
    H(202, &CmdWorkingView),
    H(203, &CmdStandardView),
    H(204, &CmdEnlargedView),
    H(253),
    H(254),
    H(255),
    H(256),
    H(257),
    H(259),
    H(261),
    H(260),
    H(262),
    H(454),
    H(455),
    T(482, 1093),
    H(270),
    H(271),
    H(272),
    H(488),
    H(215, &CmdShowPictures),
    H(216, &CmdShowMarks),
    H(117, &CmdPrintDocument),
    DH(101, 1055, &CmdNew, &NEWPROC),
    DH(102, 1031, &CmdOpen, &GETFILENAME),
    DH(104, 1021, &CmdSaveAs, &GETSAVEASFILENAME),
    T(123, 1125, &ASCIIOPTSPROC),
    T(123, 1163, &ASCIIOPTSPROC),
    DH(107, 1030),
    DH(134, 1030),
    DH(133, 1030),
    DH(305, 1022),
    DH(111, 1039, &CmdPrint, &PRINTPROC),
    D(124, 1014),
    D(552, 1023, &ABOUTDLGPROC),
    DH(115, 1129),
    DH(356, 1024),
    H(185),
    H(186),
    DH(158, 1110),
    H(165),
    H(166),
    T(182, 1106),
    T(132, 1105),
    H(178),
    H(181),
    H(187),
    H(177),
    H(188),
    DH(171, 1101),
    DH(251, 1006),
    H(273),
    H(274),
    H(275),
    DH(276, 1025),
    H(277),
    H(278),
    H(279),
    H(280),
    H(281),
    H(282),
    DH(283, 1026),
    DH(301, 1027),
    DH(302, 1028),
    H(311),
    H(312),
    H(313),
    H(314),
    H(315),
    H(316),
    H(318),
    H(319),
    DH(303, 1032),
    H(304),
    H(320),
    DH(352, 1034),
    H(361, &CmdTabRulerCommand),
    H(362, &CmdTabRulerCommand),
    H(363, &CmdTabRulerCommand),
    DH(452, 1015, &CmdGoTo, &GOTODIALOGPROC),
    DH(402, 1036),
    DH(403, 1020),
    DH(451, 1016),
    D(485, 1007),
    D(480, 1012),
    DH(453, 1099, &CmdSpelling, &SPELLOPTSPROC),
    D(475, 1040),
    H(496),
    DH(501, 1008, &CmdStartupDefaults, &PREFDEFAULTS),
    DH(502, 1160, &CmdDefaultTemplate, &PREFDEFSTYSHEET),
    DH(209, 1069, &CmdIcons, &CHANGESIDEBAR),
    DH(503, 1018, &CmdLayoutOptions, &PREFERENCEPROC),
    DH(504, 1079, &CmdDraftOptions, &DRAFTCOLORPROC),
    D(170, 1033, &DEFAULTPATHSPROC),
    DH(505, 1019, &CmdBackupOptions, &DEFBACKUPPROC),
    DH(506, 1161, &CmdSpeedOptions, &DEFSPEEDPROC),
    H(507, &CmdUndoLevels),
    H(509, &CmdUndoLevels),
    H(510, &CmdUndoLevels),
    H(511, &CmdUndoLevels),
    H(512, &CmdUndoLevels),
    DH(112, 1017, &CmdPrinterSetup, &CHGPRTPROC),
    D(481, 1045, &CHGLANGPROC),
    H(174, &CmdSetDocumentPath),
    H(175, &CmdSetTemplatePath),
    H(176, &CmdSetBackupPath),
    D(120, 1083),
    H(126, &CmdSetPrintOptions),
    DH(110, 1096),
    H(116),
    T(214, 1140),
    // The end of the table, which still names a template.
    T(0, 1108),
};

bool RowComplete(const CommandEntry& row) {
  switch (row.kind) {
    case CommandKind::Handler: return row.handler != nullptr;
    case CommandKind::DialogAndHandler: return row.dialogProc && row.handler;
    case CommandKind::Dialog: return row.dialogProc != nullptr;
    case CommandKind::TemplateOnly: return false;
  }
  return false;
}

}  // namespace

const CommandEntry* DialogContext = nullptr;

std::span<const CommandEntry> CommandTable() { return kCommands; }

const CommandEntry* FindCommand(WORD id) {
  for (const CommandEntry& row : kCommands) {
    if (row.id == 0) break;
    if (row.id == id) return &row;
  }
  return nullptr;
}

int CallCommandHandler(LONG* dialogResult, LPARAM lParam, WORD id, HWND window, HINSTANCE instance) {
  const CommandEntry* row = FindCommand(id);
  if (*dialogResult <= 0 || !row || !row->handler) return 0;
  *dialogResult = row->handler(instance, window, id, lParam, *dialogResult);
  return 1;
}

namespace {

constexpr WORD kCmdFramePlacementClick = 413;
constexpr WORD kCmdCreateStyles = 302;
constexpr WORD kCmdPageLayout = 352;
constexpr WORD kCmdSpelling = 453;
constexpr WORD kCmdSpellingDialog = 475;
constexpr WORD kDisplayLayout = 1;
constexpr WORD kCmdCut = 153;
constexpr WORD kCmdCopy = 154;
constexpr WORD kCmdGoTo = 452;
constexpr WORD kCmdAlignLeft = 259;
constexpr WORD kCmdJustify = 262;

// The commands whose dialogs take long to make show the hourglass from
// the dispatch until their handler runs.
bool WaitsForItsDialog(WORD id) { return id == kCmdCreateStyles || id == kCmdPageLayout; }

bool KeepsRulerEdit(WORD id) {
  return id == kCmdCut || id == kCmdCopy || (id >= kZoomFullPage && id <= kZoomEnlarged) || id == kCmdGoTo;
}

bool FrameRatherThanTextSelected() {
  if (!(PageFrame.SelectedFrameCount & kSelectedCountMask)) return false;
  HLOCAL frame = FirstSelectedFrame();
  auto* record = frame ? static_cast<FrameRecord*>(LocalLock(frame)) : nullptr;
  bool textEdited = record && (record->flags & kFrameTextEdited);
  if (record) LocalUnlock(frame);
  return !textEdited;
}

bool TextSelected() {
  const TextPosition& a = Selection.SelectionStart;
  const TextPosition& b = Selection.SelectionEnd;
  return a.paragraph != b.paragraph || a.offset != b.offset;
}

}  // namespace

LONG RunCommandHandler(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult) {
  if (id == kCmdExit) {
    PostMessage(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (WaitsForItsDialog(id)) EndWait();
  LONG result = dialogResult;
  return CallCommandHandler(&result, lParam, id, window, instance) ? result : 0;
}

namespace {

bool StoresNoteFirst(WORD id) { return (id >= 101 && id <= 105) || id == kCmdExit || id == 454; }

// The steps before a command's dialog: Save of an untitled document is
// Save As; frame placement is left first (Add a Frame then only leaves
// it); Spelling with a selection goes straight to the spelling dialog; the
// slow dialogs put up the hourglass. 1 when the dispatch is done with the
// result in *result.
bool PrepareCommand(WORD* id, LONG* result) {
  if (*id == kCmdSave && DocumentFile.DocumentName[0] == 0) *id = kCmdSaveAs;
  if ((Shown.ViewMode & kViewModeFramePlacement) && *id != kCmdFramePlacementClick) {
    SetDisplayMode(kDisplayLayout);
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM)));
    if (*id == kCmdAddFrame) {
      *result = 1;
      return true;
    }
  }
  // An open ruler edit ends first, but for Cut, Copy, the zooms and Go To.
  if (RulerState.EditActive && LayoutViewShown() && !KeepsRulerEdit(*id)) CommitRulerEdit();
  // What is typed in an open note goes into the document before the file
  // is saved, replaced or left; its answer tells whether it changed.
  if (Frame.NoteWindow && StoresNoteFirst(*id) && SendMessage(Frame.NoteWindow, kNoteStoreText, 0, 0))
    MarkDocumentModified();
  if (!FindCommand(*id)) return false;
  // Alignment does nothing while a frame, not its text, is selected.
  if (*id >= kCmdAlignLeft && *id <= kCmdJustify && FrameRatherThanTextSelected()) {
    *result = 1;
    return true;
  }
  if (*id == kCmdSpelling && TextSelected()) {
    PostMessage(Frame.Window, WM_COMMAND, kCmdSpellingDialog, 0);
    *result = 1;
    return true;
  }
  if (WaitsForItsDialog(*id)) BeginWait();
  return false;
}

}  // namespace

LONG DispatchCommand(HWND window, WORD id, LPARAM lParam) {
  LONG dialogResult = 1;
  LONG result = 0;
  ++Frame.CommandDepth;
  // Every command finds the text typed and the page laid out.
  FinishPendingEdits();
  if (!PrepareCommand(&id, &result)) {
    const CommandEntry* row = FindCommand(id);
    // The row's dialog first; one that cannot be made drops the command.
    if (row && row->dialogTemplate && row->dialogProc) dialogResult = RunCommandDialog(*row, window);
    result = dialogResult == -1 ? 0 : RunCommandHandler(Startup.Instance, window, id, lParam, dialogResult);
  }
  Frame.LastCommand = id;
  Frame.LastCommandLParam = lParam;
  Frame.LastCommandResult = result;
  ++Frame.CommandsDispatched;
  --Frame.CommandDepth;
  return result;
}

bool CommandEnabled(WORD id) {
  if (Frame.Destroyed) return false;
  if (id == kCmdExit) return true;
  const CommandEntry* row = FindCommand(id);
  if (row && row->handler == &CmdPictureType) return PictureEntryEnabled(id);
  return row && RowComplete(*row) && CommandStateAllows(id);
}

namespace {

// The undo-level items, by the DefOptions1 bit each stands for: the first
// bit set is checked.
constexpr std::array<std::pair<WORD, WORD>, 5> kUndoLevelItems = {
    {{507, 0x01}, {509, 0x02}, {510, 0x04}, {511, 0x08}, {512, 0x10}}};

void CheckUndoLevels(HMENU popup) {
  bool found = false;
  for (auto [id, bit] : kUndoLevelItems) {
    bool check = !found && (Settings.DefOptions1 & bit);
    found = found || check;
    CheckMenuItem(popup, id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
  }
}

}  // namespace

void InitPopupMenu(HMENU popup, int position) {
  UINT undo = GetMenuState(popup, kUndoLevelItems[0].first, MF_BYCOMMAND);
  if (undo != 0xFFFF && undo != UINT(-1)) CheckUndoLevels(popup);
  int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(popup, i)) {
      InitPopupMenu(sub);
      continue;
    }
    UINT id = GetMenuItemID(popup, i);
    if (id == 0 || id == 0xFFFF || id == UINT(-1)) continue;  // a separator
    bool enabled = (Shown.ViewMode & kViewModeHelp) || CommandEnabled(WORD(id));
    EnableMenuItem(popup, UINT(i), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
  }
  if (position >= 0) SetPopupTextsAndChecks(popup, position);
}
