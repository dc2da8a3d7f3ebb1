// Command enabling over the menu bar: what can run is enabled, every
// command whose handler or dialog is still to come is greyed, and nothing
// is enabled once the frame window is closing.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "docfile/save.h"
#include "engine/documenttext.h"
#include "engine/pageframes.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/story.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/menu.h"
#include "program_fixture.h"
#include "record_states.h"
#include "shell/cmdstate.h"
#include "shell/dialogs.h"
#include "shell/selformat.h"
#include "view/tabruler.h"
#include "view/viewstate.h"

namespace {

// Every command item of a menu and its popups, with its greyed state.
void CollectItems(HMENU menu, std::map<UINT, bool>& greyed) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      CollectItems(sub, greyed);
      continue;
    }
    UINT id = GetMenuItemID(menu, i);
    if (id != 0 && id != 0xFFFF) greyed[id] = (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_GRAYED) != 0;
  }
}

}  // namespace

TEST_F(Program, MenuItemsAreGreyedUnlessTheirCommandCanRun) {
  ASSERT_TRUE(Start(""));
  HMENU bar = GetMenu(Frame.Window);
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(GetSubMenu(bar, i)), MAKELPARAM(WORD(i), 0));
  std::map<UINT, bool> greyed;
  CollectItems(bar, greyed);
  EXPECT_GT(greyed.size(), 90u);
  struct Case {
    UINT id;
    bool enabled;
  };
  // Exit, Save, Open, New, Footnote Options and Find & Replace (dialog and
  // handler), Default Paths (a dialog alone) and the undo levels run; rows
  // whose handler, or whose dialog (Links'), is not there are greyed; a
  // dialog-only row without its procedure and the print command alike.
  for (Case c : {Case{kCmdExit, true}, Case{kCmdSave, true}, Case{kCmdOpen, true}, Case{kCmdNew, true},
                 Case{kCmdFootnoteOptions, true}, Case{kCmdDefaultPaths, true}, Case{kCmdFindReplace, true},
                 Case{kCmdLinks, false},
                 Case{kCmdBold, true}, Case{kCmdUndoOff, true}}) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(greyed.count(c.id));
    EXPECT_EQ(!greyed[c.id], c.enabled);
    EXPECT_EQ(CommandEnabled(WORD(c.id)), c.enabled);
  }
  for (auto [id, grey] : greyed) EXPECT_EQ(!grey, CommandEnabled(WORD(id))) << id;
  // Commands without a menu item follow the same rule; template rows and
  // ids outside the table never run.
  EXPECT_TRUE(CommandEnabled(kCmdPrintDocument));
  EXPECT_FALSE(CommandEnabled(kCmdFindReplaceAttributes));
  EXPECT_FALSE(CommandEnabled(kCmdTextFileOptions));
  EXPECT_FALSE(CommandEnabled(kCmdPictureType5));
  EXPECT_FALSE(CommandEnabled(9999));
  CloseFrameWindow();
  EXPECT_FALSE(CommandEnabled(kCmdExit));
}

TEST_F(Program, TheUndoLevelOfTheFirstBitSetIsChecked) {
  ASSERT_TRUE(Start(""));
  HMENU bar = GetMenu(Frame.Window);
  HMENU options = GetSubMenu(bar, 7);
  struct Case {
    WORD defOptions1;
    UINT checked;
  };
  for (Case c : {Case{0x06, kCmdUndoOneLevel}, Case{0x04, kCmdUndoTwoLevels}, Case{0x11, kCmdUndoOff},
                 Case{0x10, kCmdUndoFourLevels}, Case{0x100, 0}}) {
    SCOPED_TRACE(c.defOptions1);
    Settings.DefOptions1 = c.defOptions1;
    SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(options), MAKELPARAM(7, 0));
    for (UINT id : {kCmdUndoOff, kCmdUndoOneLevel, kCmdUndoTwoLevels, kCmdUndoThreeLevels, kCmdUndoFourLevels})
      EXPECT_EQ((GetMenuState(bar, id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == c.checked) << id;
  }
}

TEST(CommandTable, EveryRowIsFoundByItsIdAndTheFirstRowWins) {
  std::set<WORD> ids;
  std::span<const CommandEntry> table = CommandTable();
  ASSERT_EQ(table.back().id, 0);
  for (const CommandEntry& row : table.first(table.size() - 1)) {
    const CommandEntry* found = FindCommand(row.id);
    ASSERT_TRUE(found) << row.id;
    if (ids.insert(row.id).second) {
      EXPECT_EQ(found, &row) << row.id;
    }
    else EXPECT_NE(found, &row) << row.id;
    EXPECT_EQ(row.dialogTemplate != 0, row.kind != CommandKind::Handler) << row.id;
  }
  EXPECT_EQ(FindCommand(kCmdTextFileOptions)->dialogTemplate, 1125);
  EXPECT_EQ(FindCommand(0), nullptr);
  EXPECT_EQ(FindCommand(kCmdExit), nullptr);
}

// The list of commands still to come is the table's rows that lack their
// handler or dialog procedure, no more and in table order: a row that gets
// what it lacks leaves the list, a row added without leaves a trace there.
TEST(CommandTable, TheCommandsToComeAreTheRowsWithoutTheirHandler) {
  std::vector<WORD> incomplete;
  std::span<const CommandEntry> table = CommandTable();
  for (const CommandEntry& row : table.first(table.size() - 1)) {
    if (row.kind == CommandKind::TemplateOnly || CommandRowComplete(row)) continue;
    if (std::find(incomplete.begin(), incomplete.end(), row.id) == incomplete.end()) incomplete.push_back(row.id);
  }
  std::span<const WORD> toCome = CommandsToCome();
  EXPECT_EQ(std::vector<WORD>(toCome.begin(), toCome.end()), incomplete);
}

// The View popup as it opens: the Working level in its text, Ctrl+V on the item it leads to, Ctrl+M on the other mode, the view
// and the mode checked; Edit names Insert Footnote in the main text.
TEST_F(Program, TheViewPopupShowsTheLevelTheHintsAndTheChecksOfTheState) {
  ASSERT_TRUE(Start(""));
  HMENU bar = GetMenu(Frame.Window);
  HMENU view = GetSubMenu(bar, 2), edit = GetSubMenu(bar, 1);
  auto text = [](HMENU m, UINT id) {
    char t[96] = "";
    GetMenuString(m, id, t, sizeof t, MF_BYCOMMAND);
    return std::string(t);
  };
  auto checked = [](HMENU m, UINT id) { return (GetMenuState(m, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  struct Case {
    WORD zoom, previous, level;
    const char *fullPage, *working, *standard;
  } cases[] = {
      {kCmdStandardView, kCmdStandardView, 91, "&Full Page\tCtrl+V", "&Working  (  91%)\t", "&Standard (100%)\t"},
      {kCmdFullPage, kCmdWorkingView, 150, "&Full Page\t", "&Working  (150%)\tCtrl+V", "&Standard (100%)\t"},
      {kCmdFullPage, kCmdStandardView, 25, "&Full Page\t", "&Working  (  25%)\t", "&Standard (100%)\tCtrl+V"},
      {kCmdWorkingView, kCmdWorkingView, 400, "&Full Page\tCtrl+V", "&Working  (400%)\t", "&Standard (100%)\t"},
  };
  for (const Case& c : cases) {
    View.ZoomCommand = c.zoom;
    View.PreviousZoomCommand = c.previous;
    View.WorkingLevel = c.level;
    SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(view), MAKELPARAM(2, 0));
    EXPECT_EQ(text(view, kCmdFullPage), c.fullPage) << c.zoom << "/" << c.level;
    EXPECT_EQ(text(view, kCmdWorkingView), c.working) << c.zoom << "/" << c.level;
    EXPECT_EQ(text(view, kCmdStandardView), c.standard) << c.zoom << "/" << c.level;
    for (UINT id : {kCmdFullPage, kCmdWorkingView, kCmdStandardView, kCmdEnlargedView})
      EXPECT_EQ(checked(view, id), id == c.zoom) << id;
    EXPECT_TRUE(checked(view, kCmdLayoutMode));
    EXPECT_FALSE(checked(view, kCmdDraftMode));
    EXPECT_EQ(text(view, kCmdDraftMode), "&Draft Mode\tCtrl+M");
  }
  SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(edit), MAKELPARAM(1, 0));
  EXPECT_EQ(text(edit, kCmdInsertFootnote), "&Insert Footnote");
}

// What the dispatcher does before a command: frame placement left first
// (Add a Frame then runs nothing else), Spelling with a selection sent
// straight to the spelling dialog, the hourglass of the slow dialogs
// taken down again.
TEST_F(Program, TheDispatcherPreparesCommandsAsTheStateAsks) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  EXPECT_FALSE(Pump());
  ForceViewMode(kViewModeLayout | kViewModeFramePlacement);
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdCreateFrame, CommandFromMenu()), 0);
  EXPECT_TRUE(::Shown.ViewMode & kViewModeFramePlacement) << "a click of frame placement keeps the mode";
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdAddFrame, CommandFromMenu()), 1);
  EXPECT_FALSE(::Shown.ViewMode & kViewModeFramePlacement);
  EXPECT_TRUE(::Shown.ViewMode & kViewModeLayout);

  for (WORD slow : {kCmdModifyStyles, kCmdPageLayout}) {
    SendMessage(Frame.Window, WM_COMMAND, slow, CommandFromMenu());
    EXPECT_EQ(Frame.WaitLevel, 0) << slow;
  }

  SetSelection({DocumentText.MainTextHead, 0}, {DocumentText.MainTextHead, 3}, Selection.SelectionMovingEnd);
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSpelling, CommandFromMenu()), 1);
  EXPECT_FALSE(Pump());
  EXPECT_EQ(Frame.LastCommand, kCmdSpellingDialog);
  CollapseSelectionOnStart();
  SendMessage(Frame.Window, WM_COMMAND, kCmdSpelling, CommandFromMenu());
  EXPECT_FALSE(Pump());
  EXPECT_EQ(Frame.LastCommand, kCmdSpelling);

  // An open ruler edit stays through a zoom and ends before any other
  // command.
  SetCaret(DocumentText.MainTextHead, Selection.CaretOffset);
  ASSERT_TRUE(StartRulerEdit());
  SendMessage(Frame.Window, WM_COMMAND, kZoomStandard, CommandFromMenu());
  EXPECT_TRUE(RulerState.EditActive) << "a zoom keeps the edit";
  SendMessage(Frame.Window, WM_COMMAND, kCmdDraftMode, CommandFromMenu());
  EXPECT_FALSE(RulerState.EditActive) << "another command ends it first";
  SendMessage(Frame.Window, WM_COMMAND, kCmdLayoutMode, CommandFromMenu());

  // Alignment with a frame, not its text, selected is taken and ignored.
  ForceSelectedFrameCount(1);
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdAlignCenter, CommandFromMenu()), 1);
  ForceSelectedFrameCount(0);
}

// An open note window keeps its text in the document before the file
// commands and Exit (its answer says whether the text changed), and is
// asked nothing before other commands.
namespace {
int noteAsked = 0;
LRESULT noteAnswer = 0;
LRESULT NoteProbe(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kNoteStoreText) {
    ++noteAsked;
    return noteAnswer;
  }
  return DefWindowProc(h, m, w, l);
}
}  // namespace

TEST_F(Program, AnOpenNoteStoresItsTextBeforeTheFileCommandsAndExit) {
  ASSERT_TRUE(Start(""));
  WNDCLASS wc{};
  wc.lpfnWndProc = NoteProbe;
  wc.hInstance = ProgramInstance();
  wc.lpszClassName = "NoteProbe";
  RegisterClass(&wc);
  HWND note = CreateWindow("NoteProbe", "", WS_CHILD, 0, 0, 10, 10, Frame.Window, 0, ProgramInstance(), nullptr);
  struct Case {
    HWND window;
    WORD command;
    LRESULT answer;
    int asked;
    bool modified;
  };
  for (Case c : {Case{note, kCmdEditDictionary, 1, 1, true}, Case{note, kCmdEditDictionary, 0, 1, false},
                 Case{note, kZoomStandard, 1, 0, false}, Case{0, kCmdEditDictionary, 1, 0, false}}) {
    SCOPED_TRACE(c.command);
    Frame.NoteWindow = c.window;
    noteAsked = 0;
    noteAnswer = c.answer;
    MarkDocumentSaved();
    SendMessage(Frame.Window, WM_COMMAND, c.command, CommandFromMenu());
    EXPECT_EQ(noteAsked, c.asked);
    EXPECT_EQ(DocumentText.DocumentModified != 0, c.modified);
  }
  // Exit asks it too, before the close.
  Frame.NoteWindow = note;
  noteAsked = 0;
  noteAnswer = 0;
  SendMessage(Frame.Window, WM_COMMAND, kCmdExit, CommandFromMenu());
  EXPECT_EQ(noteAsked, 1);
  Frame.NoteWindow = 0;
  EXPECT_TRUE(Pump());
}

// The popups' rules over the states of the program: a table of (state,
// command, usable), each state set and then taken back.
TEST_F(Program, ThePopupsRulesFollowTheStateOfTheProgram) {
  ASSERT_TRUE(Start(""));
  struct Case {
    const char* state;
    std::function<void()> set, undo;
    std::vector<std::pair<WORD, bool>> expected;
  };
  static const CommandEntry* context = &CommandTable()[0];
  WORD mode = ::Shown.ViewMode;
  auto* tfp = FlowRects.CurrentTfpList;
  RecordHandle* stream = DocumentText.CurrentStream;
  ASSERT_EQ(stream, MainTextStreamAddress());
  const std::vector<Case> cases = {
      {"as started",
       [] {},
       [] {},
       {{kCmdRevert, false},
        {kCmdSave, true},
        {kCmdUndo, false},
        {kCmdCut, false},
        {kCmdCopy, false},
        {kCmdLinks, false},
        {kCmdFullPage, true},
        {kCmdFacingPages, true},
        {kCmdPageLayout, true},
        {kCmdInsertTabRuler, true},
        {kCmdInsertPageBreak, false},
        {kCmdFindReplace, true},
        {kCmdSpelling, true},
        {kCmdMailOptions, true},
        {kCmdBold, true},
        {kCmdAddFrame, true},
        {kCmdImportGraphics, false}}},
      {"changed",
       [] { MarkDocumentModified(); },
       [] { MarkDocumentSaved(); },
       {{kCmdRevert, true}}},
      {"protected",
       [] { DocumentFile.DocumentFlags |= kDocumentProtected; },
       [] { DocumentFile.DocumentFlags &= BYTE(~kDocumentProtected); },
       {{kCmdSave, false}, {kCmdSaveAs, true}}},
      {"draft mode",
       [] { ForceViewMode(kViewModeDraft); },
       [mode] { ForceViewMode(mode); },
       {{kCmdFullPage, false},
        {kCmdEnlargedView, false},
        {kCmdFacingPages, false},
        {kCmdPageLayout, false},
        {kCmdInsertTabRuler, false},
        {kCmdShowTabRuler, false},
        {kCmdAddFrame, false},
        {kCmdMerge, false},
        {kCmdLayoutMode, true}}},
      {"text selected",
       [] {
         SetSelection({DocumentText.MainTextHead, 0}, {DocumentText.MainTextHead, 1}, Selection.SelectionMovingEnd);
       },
       [] { CollapseSelectionOnStart(); },
       {{kCmdCut, true}, {kCmdCopy, true}}},
      {"a frame selected",
       [] { ForceSelectedFrameCount(1); },
       [] { ForceSelectedFrameCount(0); },
       {{kCmdBold, false},
        {kCmdDraftMode, false},
        {kCmdInsertVariable, false},
        {kCmdInsertPageBreak, false},
        {kCmdFindReplace, false},
        {kCmdSpelling, false},
        {kCmdModifyStyles, false},
        {kCmdPageNumbering, false},
        {kCmdImport, false}}},
      {"a dialog of the table up",
       [] { DialogContext = context; },
       [] { DialogContext = nullptr; },
       {{kCmdFindReplace, false},
        {kCmdSpelling, false},
        {kCmdGrammar, false},
        {kCmdInsertVariable, false},
        {kCmdMerge, false}}},
      {"a modeless dialog open",
       [] { Dialogs.ModelessDialog = Frame.Window; },
       [] { Dialogs.ModelessDialog = 0; },
       {{kCmdFacingPages, false}, {kCmdInsertNote, false}, {kCmdMerge, false}, {kCmdFullPage, true}}},
      {"a ruler edit open",
       [] { RulerState.EditActive = true; },
       [] { RulerState.EditActive = false; },
       {{kCmdCut, true}, {kCmdFindReplace, false}, {kCmdSpelling, false}}},
      {"the footnote area edited",
       [] { UseFootnoteRects(); },
       [tfp] { UseStoryRects(tfp); },
       {{kCmdInsertFootnote, true}, {kCmdFootnoteOptions, true}}},
      {"a story other than the main text",
       [] { EditStream(nullptr); },
       [stream] { EditStream(stream); },
       {{kCmdInsertPageBreak, false},
        {kCmdRemovePageBreak, false},
        {kCmdInsertFootnote, false},
        {kCmdFootnoteOptions, false}}},
      {"a second instance",
       [] { Startup.PrevInstance = 1; },
       [] { Startup.PrevInstance = 0; },
       {{kCmdMailOptions, false}}},
      {"undo off", [] { SetUndoDepth(0); }, [] { SetUndoDepth(1); }, {{kCmdUndo, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    c.set();
    for (auto [id, usable] : c.expected) EXPECT_EQ(CommandStateAllows(id), usable) << id;
    c.undo();
  }
  // An untitled document has no paragraph and no caret for a page break.
  ASSERT_EQ(DocumentText.MainTextHead, kNoRecord);
  UseMainTextHead(MakeParagraph("text"));
  SetCaret(DocumentText.MainTextHead, Selection.CaretOffset);
  EXPECT_TRUE(CommandStateAllows(kCmdInsertPageBreak));
  // Remove Tab Ruler wants a ruler code in the caret's paragraph.
  RulerState.Source = kNoRecord;
  EXPECT_FALSE(CommandStateAllows(kCmdRemoveTabRuler));
  // Undo follows the levels: an edit recorded makes it usable.
  BeginUndoOperation();
  ASSERT_TRUE(InsertText(DocumentText.MainTextHead, 0, reinterpret_cast<const BYTE*>("x"), 1, 2, false, false, true));
  EXPECT_TRUE(CommandStateAllows(kCmdUndo));
  // The menu greys by the same rules: Revert only for a changed document.
  HMENU bar = GetMenu(Frame.Window);
  auto greyed = [&](UINT id) { return (GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  MarkDocumentSaved();
  SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(GetSubMenu(bar, 0)), MAKELPARAM(0, 0));
  EXPECT_TRUE(greyed(105));
  MarkDocumentModified();
  SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(GetSubMenu(bar, 0)), MAKELPARAM(0, 0));
  EXPECT_FALSE(greyed(kCmdRevert));
  // In help mode every item stays enabled, whatever the rules say.
  SetViewModeFlag(kViewModeHelp, true);
  MarkDocumentSaved();
  SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(GetSubMenu(bar, 0)), MAKELPARAM(0, 0));
  EXPECT_FALSE(greyed(105));
  SetViewModeFlag(kViewModeHelp, false);
}

// The Text popup checks what the whole selection has in common: Bold over
// the bold word alone, not over the line; the paragraph's alignment; and
// nothing while a frame is selected.
TEST_F(Program, TheTextPopupChecksWhatTheSelectionHasInCommon) {
  ASSERT_TRUE(Start(""));
  ASSERT_EQ(DocumentText.MainTextHead, kNoRecord);
  // "x", bold on, "bold", bold off, "y".
  RecordHandle p = MakeParagraph(std::string("x\x02!bold\x02\xA1y", 10));
  UseMainTextHead(p);
  ParagraphRecord* record = LockParagraph(p);
  record->state = BYTE((record->state & ~kParaAlignMask) | kParaAlignCenter);
  UnlockParagraph(p, true);
  HMENU bar = GetMenu(Frame.Window);
  HMENU text = GetSubMenu(bar, 3);
  auto checked = [&](UINT item, UINT by = MF_BYCOMMAND) {
    SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(text), MAKELPARAM(3, 0));
    return (GetMenuState(by == MF_BYCOMMAND ? bar : text, item, by) & MF_CHECKED) != 0;
  };
  SetSelection({p, 3}, {p, 7}, Selection.SelectionMovingEnd);
  EXPECT_TRUE(checked(254)) << "the bold word";
  EXPECT_EQ(SelectionFormat.CommonAttributes & 0x0004, 0x0004);
  EXPECT_FALSE(checked(kCmdItalic)) << "not italic";
  EXPECT_TRUE(checked(kCmdAlignCenter)) << "centred";
  EXPECT_TRUE(checked(8, MF_BYPOSITION)) << "the Alignment popup";
  EXPECT_FALSE(checked(9, MF_BYPOSITION)) << "the Spacing popup";
  // Backwards makes no difference.
  ForceSelectionEnds({p, 7}, {p, 3});
  EXPECT_TRUE(checked(254));
  SetSelection({p, 0}, {p, 10}, Selection.SelectionMovingEnd);
  EXPECT_FALSE(checked(254)) << "x and y are not bold";
  EXPECT_TRUE(checked(260));
  ForceSelectedFrameCount(1);
  SetSelection({p, 3}, {p, 7}, Selection.SelectionMovingEnd);
  EXPECT_FALSE(checked(254)) << "a frame selected checks nothing";
  EXPECT_FALSE(checked(260));
  ForceSelectedFrameCount(0);
  CollapseSelectionOnStart();
}
