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
#include "shell/clipcmd.h"
#include "shell/cmdstate.h"
#include "shell/ddelink.h"
#include "shell/linksdlg.h"
#include "shell/dialogs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/user.h"
#include "view/modes.h"
#include "shell/editroute.h"
#include "shell/effectcmds.h"
#include "shell/fieldcmd.h"
#include "shell/fontcmd.h"
#include "shell/footnotecmd.h"
#include "shell/spacingcmds.h"
#include "shell/scalecmd.h"
#include "shell/templatedlg.h"
#include "shell/facingcmd.h"
#include "shell/filecmds.h"
#include "shell/filedlg.h"
#include "shell/findcmd.h"
#include "shell/frame.h"
#include "shell/grammarcmd.h"
#include "shell/framecmds.h"
#include "shell/framelayout.h"
#include "shell/about.h"
#include "shell/gotocmd.h"
#include "shell/importdlg.h"
#include "shell/helplink.h"
#include "shell/menustate.h"
#include "shell/mergecmd.h"
#include "shell/mergefield.h"
#include "shell/options.h"
#include "shell/draftopts.h"
#include "shell/iconbar.h"
#include "shell/pagebreakcmd.h"
#include "shell/pagelayout.h"
#include "shell/panecmds.h"
#include "shell/stylecmds.h"
#include "shell/styledlg.h"
#include "shell/newstyle.h"
#include "shell/notecmd.h"
#include "shell/stylemgr.h"
#include "shell/stylesbox.h"
#include "shell/printcmds.h"
#include "shell/startup.h"
#include "shell/mail.h"
#include "view/picmenu.h"
#include "view/lookups.h"
#include "view/tabruler.h"
#include "view/viewcmds.h"
#include "view/viewstate.h"
#include "shell/spellopts.h"
#include "shell/spellcheck.h"
#include "shell/thesaurus.h"

namespace {

// Rows whose handler or dialog procedure is still to come carry null
// there; command enabling greys them and the dispatcher runs nothing.
constexpr CommandEntry H(WORD id, CommandHandler handler = nullptr) {
  // With template 0 the dispatcher runs no dialog, and its starting result of 1 goes to the
  // handler unchanged.
  return {id, 0, CommandKind::Handler, nullptr, handler};
}
// The dialog runs first, and its result decides whether the handler is called: 0 or a negative
// value drops the command, a positive value is passed on.
constexpr CommandEntry DH(WORD id, WORD tpl, CommandHandler handler = nullptr, DLGPROC dialog = nullptr) {
  return {id, tpl, CommandKind::DialogAndHandler, dialog, handler};
}
// There is no handler to call afterwards, so a dispatch of such a row gives 0 whatever the dialog
// returned.
constexpr CommandEntry D(WORD id, WORD tpl, DLGPROC dialog = nullptr) {
  return {id, tpl, CommandKind::Dialog, dialog, nullptr};
}
// CommandRowComplete refuses this kind, so CommandEnabled answers false for its ids even when the
// row has a dialog procedure.
constexpr CommandEntry T(WORD id, WORD tpl, DLGPROC dialog = nullptr) {
  return {id, tpl, CommandKind::TemplateOnly, dialog, nullptr};
}

// The array's size is deduced from the rows. The order matters where an id occurs twice:
// FindCommand returns the first row, so kCmdTextFileOptions finds template 1125, and the row with
// 1163 has to be reached by walking CommandTable. Rows that share a handler are told apart by the
// id passed to it.
constexpr std::array kCommands = {
    // One row a line, so that rows change apart.
    H(kCmdReadMail, &CmdReadMail),
    H(kCmdSendDocument, &CmdSendDocument),
    H(kCmdSendSelectedText, &CmdSendSelectedText),
    H(kCmdSendMessage, &CmdSendMessage),
    H(kCmdSendMail, &CmdSendMail),
    H(kCmdAddressBook, &CmdAddressBook),
    H(kCmdMailOptions, &CmdMailOptions),
    H(kCmdGroupFrames, &CmdGroupSelectedFrames),
    H(kCmdGoToNext, &CmdGoToNext),
    H(kCmdFileManager, &CmdFileManager),
    H(kCmdToggleInsertMode, &CmdToggleInsertMode),
    H(kCmdHelpIndex, &CmdHelpIndex),
    H(kCmdSelectStyle, &CmdSelectStyle),
    H(kCmdBringToFront, &CmdBringFrameToFront),
    H(kCmdSendToBack, &CmdSendFrameToBack),
    H(kCmdSave, &CmdSave),
    H(kCmdRevert, &CmdRevert),
    H(kCmdShowStylesBox, &CmdShowStylesBox),
    H(kCmdShowIconBar, &CmdShowIconBar),
    H(kCmdShowTabRuler, &CmdShowTabRuler),
    H(kCmdDraftMode, &CmdDraftMode),
    H(kCmdLayoutMode, &CmdLayoutMode),
    H(kCmdFacingPages, &CmdFacingPages),
    H(kCmdUndo, &CmdUndo),
    H(kCmdCut, &CmdCut),
    H(kCmdCopy, &CmdCopy),
    H(kCmdPasteLink, &CmdPasteLink),
    H(kCmdPaste, &CmdPaste),
    H(kCmdAddFrame, &CmdAddFrame),
    H(kCmdCreateFrame, &CmdCreateFrame),
    H(kCmdPictureType1, &CmdPictureType),
    H(kCmdPictureType2, &CmdPictureType),
    H(kCmdPictureType3, &CmdPictureType),
    H(kCmdPictureType4, &CmdPictureType),
    H(kCmdPictureType5, &CmdPictureType),
    H(kCmdPictureType6, &CmdPictureType),
    H(kCmdPictureType7, &CmdPictureType),
    H(kCmdPictureType8, &CmdPictureType),
    H(kCmdPictureType9, &CmdPictureType),
    H(kCmdPictureType10, &CmdPictureType),
    H(kCmdPictureType11, &CmdPictureType),
    H(kCmdPictureType12, &CmdPictureType),
    H(kCmdPictureType13, &CmdPictureType),
    H(kCmdPictureType14, &CmdPictureType),
    H(kCmdPictureType15, &CmdPictureType),
    H(kCmdPictureType16, &CmdPictureType),
    H(kCmdPictureType17, &CmdPictureType),
    H(kCmdPictureType18, &CmdPictureType),
    H(kCmdPictureType19, &CmdPictureType),
    H(kCmdPictureType20, &CmdPictureType),
    H(kCmdPictureType21, &CmdPictureType),
    H(kCmdPictureType22, &CmdPictureType),
    H(kCmdPictureType23, &CmdPictureType),
    H(kCmdPictureType24, &CmdPictureType),
    H(kCmdFullPage, &CmdFullPage),
    H(kCmdWorkingView, &CmdWorkingView),
    H(kCmdStandardView, &CmdStandardView),
    H(kCmdEnlargedView, &CmdEnlargedView),
    H(kCmdNormalText, &CmdNormalText),
    H(kCmdBold, &CmdToggleCharAttribute),
    H(kCmdItalic, &CmdToggleCharAttribute),
    H(kCmdUnderline, &CmdToggleCharAttribute),
    H(kCmdWordUnderline, &CmdToggleCharAttribute),
    H(kCmdAlignLeft, &CmdAlign),
    H(kCmdAlignRight, &CmdAlign),
    H(kCmdAlignCenter, &CmdAlign),
    H(kCmdJustify, &CmdAlign),
    H(kCmdEditDictionary, &CmdEditDictionary),
    H(kCmdThesaurus, &CmdThesaurus),
    T(kCmdThesaurusDialog, 1093, &THESDLGPROC),
    H(kCmdDoubleUnderline, &CmdDoubleUnderline),
    H(kCmdSuperscript, &CmdSuperscript),
    H(kCmdSubscript, &CmdSubscript),
    H(kCmdReplaceAll, &CmdReplaceAll),
    H(kCmdShowPictures, &CmdShowPictures),
    H(kCmdShowMarks, &CmdShowMarks),
    H(kCmdPrintDocument, &CmdPrintDocument),
    DH(kCmdNew, 1055, &CmdNew, &NEWPROC),
    DH(kCmdOpen, 1031, &CmdOpen, &GETFILENAME),
    DH(kCmdSaveAs, 1021, &CmdSaveAs, &GETSAVEASFILENAME),
    T(kCmdTextFileOptions, 1125, &ASCIIOPTSPROC),
    T(kCmdTextFileOptions, 1163, &ASCIIOPTSPROC),
    DH(kCmdImport, 1030, &CmdImportExport, &IMPORTPROC),
    DH(kCmdExport, 1030, &CmdImportExport, &IMPORTPROC),
    DH(kCmdImportGraphics, 1030, &CmdImportExport, &IMPORTPROC),
    DH(kCmdSaveAsTemplate, 1022, &CmdSaveAsTemplate, &SAVESTYLEPROC),
    DH(kCmdPrint, 1039, &CmdPrint, &PRINTPROC),
    D(kCmdPrintProgress, 1014, &DLGPRINTABORT),
    D(kCmdAbout, 1023, &ABOUTDLGPROC),
    DH(kCmdLinks, 1129, &CmdLinks, &DDEBOXPROC),
    DH(kCmdPageNumbering, 1024, &CmdPageNumbering, &PAGENUMPROC),
    H(kCmdInsertPageBreak, &CmdInsertPageBreakAtCaret),
    H(kCmdRemovePageBreak, &CmdRemoveShownPageBreak),
    DH(kCmdInsertVariable, 1110, &CmdInsertVariable, &INSVARDLGPROC),
    H(kCmdInsertDateField, &CmdInsertDateField),
    H(kCmdInsertMergeField, &CmdInsertMergeField),
    T(kCmdMergeFieldDialog, 1106),
    T(kCmdMergeViewDialog, 1105),
    H(kCmdInsertNote, &CmdInsertNote),
    H(kCmdInsertNoteText, &CmdInsertNoteText),
    H(kCmdRemoveNote, &CmdRemoveNote),
    H(kCmdInsertFootnote, &CmdInsertFootnote),
    H(kCmdEditFootnote, &CmdEditFootnote),
    DH(kCmdFootnoteOptions, 1101, &CmdFootnoteOptions, &FOOTOPTSPROC),
    DH(kCmdFont, 1006, &CmdFont, &CHARFONTPROC),
    H(kCmdSingleSpacing, &CmdLineSpacing),
    H(kCmdOneAndHalfSpacing, &CmdLineSpacing),
    H(kCmdDoubleSpacing, &CmdLineSpacing),
    DH(kCmdCustomSpacing, 1025, &CmdCustomSpacing, &CHARSPACEPROC),
    H(kCmdRevertSpacing, &CmdLineSpacing),
    H(kCmdUppercase, &CmdCapitalization),
    H(kCmdLowercase, &CmdCapitalization),
    H(kCmdInitialCaps, &CmdCapitalization),
    H(kCmdSmallCaps, &CmdCapitalization),
    H(kCmdStrikethrough, &CmdCapitalization),
    DH(kCmdOverstrike, 1026, &CmdOverstrike, &CHARSPECIALEFFECTS),
    DH(kCmdCreateStyle, 1027, &CmdCreateStyle, &CREATETAGPROC),
    DH(kCmdModifyStyles, 1028, &CmdModifyStyles, &MODTAGPROC),
    H(kCmdBeginStyleChange, &CmdBeginStyleChange),
    H(kCmdSetStyleBreaks, &CmdSetStyleBreaks),
    H(kCmdSetStyleAlignment, &CmdSetStyleAlignment),
    H(kCmdSetStyleLines, &CmdSetStyleLines),
    H(kCmdSetStyleFont, &CmdSetStyleFont),
    H(kCmdSetStyleSpacing, &CmdSetStyleSpacing),
    H(kCmdSetStyleNotations, &CmdSetStyleNotations),
    H(kCmdApplyStyleChanges, &CmdApplyStyleChanges),
    DH(kCmdChangeTemplate, 1032, &CmdChangeTemplate, &STYLEMANAGEPROC),
    H(kCmdSwitchTemplate, &CmdSwitchTemplate),
    H(kCmdPrepareTemplateChange, &CmdChangeTemplate),
    DH(kCmdPageLayout, 1034, &CmdPageLayout, &MODLAYOUTPROC),
    H(kCmdInsertTabRuler, &CmdTabRulerCommand),
    H(kCmdRemoveTabRuler, &CmdTabRulerCommand),
    H(kCmdResetTabRuler, &CmdTabRulerCommand),
    DH(kCmdGoTo, 1015, &CmdGoTo, &GOTODIALOGPROC),
    DH(kCmdFrameLayout, 1036, &CmdFrameLayout, &MODFRAMEPROC),
    DH(kCmdGraphicsScaling, 1020, &CmdGraphicsScaling, &FRAMESCALEPROC),
    DH(kCmdFindReplace, 1016, &CmdFindReplace, &SRPROC),
    T(kCmdFindReplaceAttributes, 1007, &SRATTRPROC),
    D(kCmdFindReplaceProgress, 1012, &SRREPLACEPROC),
    DH(kCmdSpelling, 1099, &CmdSpelling, &SPELLOPTSPROC),
    D(kCmdSpellingDialog, 1040, &SPELLPROC),
    H(kCmdGrammar, &CmdGrammar),
    DH(kCmdStartupDefaults, 1008, &CmdStartupDefaults, &PREFDEFAULTS),
    DH(kCmdDefaultTemplate, 1160, &CmdDefaultTemplate, &PREFDEFSTYSHEET),
    DH(kCmdIcons, 1069, &CmdIcons, &CHANGESIDEBAR),
    DH(kCmdLayoutOptions, 1018, &CmdLayoutOptions, &PREFERENCEPROC),
    DH(kCmdDraftOptions, 1079, &CmdDraftOptions, &DRAFTCOLORPROC),
    D(kCmdDefaultPaths, 1033, &DEFAULTPATHSPROC),
    DH(kCmdBackupOptions, 1019, &CmdBackupOptions, &DEFBACKUPPROC),
    DH(kCmdSpeedOptions, 1161, &CmdSpeedOptions, &DEFSPEEDPROC),
    H(kCmdUndoOff, &CmdUndoLevels),
    H(kCmdUndoOneLevel, &CmdUndoLevels),
    H(kCmdUndoTwoLevels, &CmdUndoLevels),
    H(kCmdUndoThreeLevels, &CmdUndoLevels),
    H(kCmdUndoFourLevels, &CmdUndoLevels),
    DH(kCmdPrinterSetup, 1017, &CmdPrinterSetup, &CHGPRTPROC),
    D(kCmdChangeLanguage, 1045, &CHGLANGPROC),
    H(kCmdSetDocumentPath, &CmdSetDocumentPath),
    H(kCmdSetTemplatePath, &CmdSetTemplatePath),
    H(kCmdSetBackupPath, &CmdSetBackupPath),
    D(kCmdPrintOptions, 1083, &PRINTOPTPROC),
    H(kCmdSetPrintOptions, &CmdSetPrintOptions),
    DH(kCmdMerge, 1096, &CmdMerge, &MERGEDLGPROC),
    H(kCmdMergeViewStep, &CmdMergeViewStep),
    H(kCmdMergeAndPrint, &CmdMergeAndPrintUnattended),
    T(kCmdFacingPagesDialog, 1140),
    // The end of the table, which still names a template.
    T(kCmdEndOfTable, 1108),
};

// The commands whose handler or dialog procedure is still to come, one a
// line: their rows above would carry null there. Every row has what it
// needs; a row added without it must be named here (a test holds the two
// together).
constexpr std::array<WORD, 0> kCommandsToCome = {};

}  // namespace

// Null means that no dialog of the table is up. The enabling rules read it to grey the commands
// that must not start over such a dialog, such as Find & Replace and Spelling.
const CommandEntry* DialogContext = nullptr;

// The span points at the constant array itself, so it stays valid for the life of the program and
// nothing has to be freed.
std::span<const CommandEntry> CommandTable() { return kCommands; }

std::span<const WORD> CommandsToCome() { return kCommandsToCome; }

// Tells whether a row has what its kind needs in order to run. CommandEnabled asks this before the
// state rules, so a row with a null handler or procedure shows grey instead of doing nothing when
// chosen.
bool CommandRowComplete(const CommandEntry& row) {
  switch (row.kind) {
    case CommandKind::Handler: return row.handler != nullptr;
    // Both are needed: without the procedure there is no dialog to give a result, and without the
    // handler the result has no effect.
    case CommandKind::DialogAndHandler: return row.dialogProc && row.handler;
    case CommandKind::Dialog: return row.dialogProc != nullptr;
    case CommandKind::TemplateOnly: return false;
  }
  // Reached for a kind outside the enumerators above, which then counts as incomplete.
  return false;
}

// A linear search that gives the first row with the id, or null. Callers must test for null, since
// ids such as Exit have no row.
const CommandEntry* FindCommand(WORD id) {
  for (const CommandEntry& row : kCommands) {
    // A row with id 0 would end the table, so a search for id 0 gives null.
    if (row.id == 0) break;
    if (row.id == id) return &row;
  }
  return nullptr;
}

// dialogResult works both ways: it brings in the dialog's result and takes away the handler's. The
// return value tells whether a handler ran. When it is 0, *dialogResult is left as it was and must
// not be taken for a handler's answer.
int CallCommandHandler(LONG* dialogResult, LPARAM lParam, WORD id, HWND window, HINSTANCE instance) {
  const CommandEntry* row = FindCommand(id);
  if (*dialogResult <= 0 || !row || !row->handler) return 0;
  *dialogResult = row->handler(instance, window, id, lParam, *dialogResult);
  return 1;
}

namespace {

constexpr WORD kDisplayLayout = 1;

// The commands whose dialogs take long to make show the hourglass from
// the dispatch until their handler runs.
bool WaitsForItsDialog(WORD id) { return id == kCmdModifyStyles || id == kCmdPageLayout; }

// These commands leave the ruler edit open; PrepareCommand commits it for the others. Cut and Copy
// belong here because EditCommandState enables them on the strength of an open ruler edit, which a
// commit would end first.
bool KeepsRulerEdit(WORD id) {
  return id == kCmdCut || id == kCmdCopy || (id >= kZoomFullPage && id <= kZoomEnlarged) || id == kCmdGoTo;
}

// Looks at the first selected frame alone. If that frame's text is being edited, the command is
// meant for the text and the answer is false. With a count above 0 but no record to read, the
// frame is taken as selected.
bool FrameRatherThanTextSelected() {
  if (!(PageFrame.SelectedFrameCount & kSelectedCountMask)) return false;
  HLOCAL frame = FirstSelectedFrame();
  auto* record = frame ? static_cast<FrameRecord*>(LocalLock(frame)) : nullptr;
  bool textEdited = record && (record->flags & kFrameTextEdited);
  if (record) LocalUnlock(frame);
  return !textEdited;
}

// Reads the selection as it is now, by the same comparison of both ends that the enabling rules
// use.
bool TextSelected() {
  const TextPosition& a = Selection.SelectionStart;
  const TextPosition& b = Selection.SelectionEnd;
  return a.paragraph != b.paragraph || a.offset != b.offset;
}

}  // namespace

// The handler half of a dispatch, given the dialog's result. It returns the handler's answer, or 0
// when there is no handler or the dialog result is not positive.
LONG RunCommandHandler(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult) {
  if (id == kCmdExit) {
    // Posted, not sent, so that the window closes after the current dispatch has returned and
    // finished its bookkeeping in Frame.
    PostMessage(window, WM_CLOSE, 0, 0);
    return 0;
  }
  // Answers the BeginWait in PrepareCommand. It stands ahead of the result test, so the hourglass
  // also goes when the dialog was cancelled.
  if (WaitsForItsDialog(id)) EndWait();
  // A copy, because CallCommandHandler overwrites it with the handler's answer.
  LONG result = dialogResult;
  return CallCommandHandler(&result, lParam, id, window, instance) ? result : 0;
}

namespace {

// The file commands are taken as a range, from kCmdNew to kCmdRevert, so an id numbered between
// them also stores the note first.
bool StoresNoteFirst(WORD id) {
  return (id >= kCmdNew && id <= kCmdRevert) || id == kCmdExit || id == kCmdEditDictionary;
}

// The steps before a command's dialog: Save of an untitled document is
// Save As; frame placement is left first (Add a Frame then only leaves
// it); Spelling with a selection goes straight to the spelling dialog; the
// slow dialogs put up the hourglass. 1 when the dispatch is done with the
// result in *result.
bool PrepareCommand(WORD* id, LONG* result) {
  // The id is changed in the caller's variable. The dispatcher then looks up the Save As row with
  // its dialog, and LastCommand records Save As. It has to come before the steps below, which test
  // the id.
  if (*id == kCmdSave && DocumentFile.DocumentName[0] == 0) *id = kCmdSaveAs;
  if ((Shown.ViewMode & kViewModeFramePlacement) && *id != kCmdCreateFrame) {
    SetDisplayMode(kDisplayLayout);
    // Set at once, because the pointer would otherwise keep its placement shape until the mouse
    // next moves.
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM)));
    // Choosing Add a Frame again during placement switches it off, so the dispatch ends here and
    // the handler does not start a new placement.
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
  // An id without a row goes back to the dispatcher, where it runs nothing and gives 0. Exit
  // passes this way too: it has no row, and RunCommandHandler deals with it by its id, after the
  // ruler edit and an open note have been taken care of above.
  if (!FindCommand(*id)) return false;
  // Alignment does nothing while a frame, not its text, is selected.
  if (*id >= kCmdAlignLeft && *id <= kCmdJustify && FrameRatherThanTextSelected()) {
    *result = 1;
    // The command counts as done with result 1, and its handler is not called.
    return true;
  }
  if (*id == kCmdSpelling && TextSelected()) {
    // Posted, so the spelling dialog comes up as a command of its own once this dispatch is over.
    // The options dialog of the Spelling row is skipped.
    PostMessage(Frame.Window, WM_COMMAND, kCmdSpellingDialog, 0);
    *result = 1;
    return true;
  }
  // The check's dialog runs only in a session that could start.
  if (*id == kCmdSpellingDialog && !StartSpellSession()) {
    *result = 0;
    // A session that did not start ends the command with 0 and no dialog.
    return true;
  }
  // Done here because the progress dialog starts right after this function returns.
  if (*id == kCmdFindReplaceProgress) PrepareFindProgress();
  // The style dialogs change the style the styles box shows.
  if (*id == kCmdCreateStyle || *id == kCmdModifyStyles) TakeShownStyleForChange();
  if (WaitsForItsDialog(*id)) BeginWait();
  return false;
}

}  // namespace

// Runs a command from start to end: pending edits are finished, PrepareCommand may change the id
// or end the command, then the row's dialog runs and its result goes to the handler. The result is
// kept in Frame as well as returned.
LONG DispatchCommand(HWND window, WORD id, LPARAM lParam) {
  // Stands for a positive dialog result, so that rows without a dialog pass the test in
  // CallCommandHandler.
  LONG dialogResult = 1;
  LONG result = 0;
  // The document is closed while the grammar checker has its file.
  if (GrammarChecker.Waiting) return 0;
  // Counts dispatches inside one another: a command dispatched from a handler runs at depth 2. No
  // return may be put between this line and the decrement below, or the depth would stay too high.
  ++Frame.CommandDepth;
  // Every command finds the text typed and the page laid out.
  FinishPendingEdits();
  if (!PrepareCommand(&id, &result)) {
    // Looked up after PrepareCommand, since the id may have changed from Save to Save As.
    const CommandEntry* row = FindCommand(id);
    // The row's dialog first; one that cannot be made drops the command.
    if (row && row->dialogTemplate && row->dialogProc) dialogResult = RunCommandDialog(*row, window);
    // A result of -1 means that the dialog could not be made. A cancelled dialog still goes
    // through RunCommandHandler, which ends the hourglass and returns 0.
    result = dialogResult == -1 ? 0 : RunCommandHandler(Startup.Instance, window, id, lParam, dialogResult);
  }
  // Written after the handler has returned, so when one command dispatches another, the outer
  // one's values are those that remain. The id is the one PrepareCommand left.
  Frame.LastCommand = id;
  Frame.LastCommandLParam = lParam;
  Frame.LastCommandResult = result;
  // Commands that PrepareCommand ended, and ids without a row, are counted too. Those turned away
  // while the grammar checker waits are not.
  ++Frame.CommandsDispatched;
  --Frame.CommandDepth;
  return result;
}

// The order of the tests matters. Exit is answered before the lookup because it has no row, and
// picture entries are answered before the state rules because their own function decides for them.
// The remaining commands need a complete row and the consent of the popup rules.
bool CommandEnabled(WORD id) {
  if (Frame.Destroyed) return false;
  if (id == kCmdExit) return true;
  const CommandEntry* row = FindCommand(id);
  // Recognised by the handler, so a further picture row with the same handler needs no change
  // here.
  if (row && row->handler == &CmdPictureType) return PictureEntryEnabled(id);
  return row && CommandRowComplete(*row) && CommandStateAllows(id);
}

namespace {

// The undo-level items, by the DefOptions1 bit each stands for: the first
// bit set is checked.
constexpr std::array<std::pair<WORD, WORD>, 5> kUndoLevelItems = {
    {{kCmdUndoOff, 0x01},
     {kCmdUndoOneLevel, 0x02},
     {kCmdUndoTwoLevels, 0x04},
     {kCmdUndoThreeLevels, 0x08},
     {kCmdUndoFourLevels, 0x10}}};

// Puts the check on one item and takes it off the others. With both 0x02 and 0x04 set, the
// one-level item is checked and the two-level item is not; with none of the five bits set, nothing
// is checked.
void CheckUndoLevels(HMENU popup) {
  bool found = false;
  for (auto [id, bit] : kUndoLevelItems) {
    bool check = !found && (Settings.DefOptions1 & bit);
    found = found || check;
    CheckMenuItem(popup, id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
  }
}

}  // namespace

// Brings a popup up to date before it is shown: the undo-level checks, the grey state of each
// command item, nested popups by recursion, then the texts and checks that belong to the popup's
// position.
void InitPopupMenu(HMENU popup, int position) {
  // Used to find out whether this popup holds the undo-level items. GetMenuState gives -1 for an
  // item that does not exist, and the test below takes that value in its 16-bit and 32-bit forms.
  UINT undo = GetMenuState(popup, kUndoLevelItems[0].first, MF_BYCOMMAND);
  if (undo != 0xFFFF && undo != UINT(-1)) CheckUndoLevels(popup);
  int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(popup, i)) {
      // The nested popup's items are handled by the recursive call. The entry that opens it has no
      // command id, so its own state is left alone.
      InitPopupMenu(sub);
      continue;
    }
    UINT id = GetMenuItemID(popup, i);
    if (id == 0 || id == 0xFFFF || id == UINT(-1)) continue;  // a separator
    // In help mode the command items stay enabled whatever the state rules would say, and
    // CommandEnabled is not asked.
    bool enabled = (Shown.ViewMode & kViewModeHelp) || CommandEnabled(WORD(id));
    // Set by position, which names exactly the item just examined and needs no second search by
    // id.
    EnableMenuItem(popup, UINT(i), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
  }
  // A negative position means that no set of texts and checks belongs to this popup, and the step
  // is skipped.
  if (position >= 0) SetPopupTextsAndChecks(popup, position);
}
