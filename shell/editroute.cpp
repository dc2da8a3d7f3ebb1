// Typing and reflow in the frame window: the engine's typing queue and
// incremental reflow reach the frame's message queue and the layout view
// through their hooks; the frame's key and character messages and its
// deferred steps reach them.
#include "shell/editroute.h"

#include "docfile/docfile.h"
#include "docfile/loaddispatch.h"
#include "engine/pageframes.h"
#include <algorithm>
#include <iterator>

#include "engine/paginate.h"
#include "engine/reflow.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/typing.h"
#include "engine/streams.h"
#include "engine/textdrop.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "platform/window.h"
#include "shell/document.h"
#include "shell/frame.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "view/caret.h"
#include "view/fastecho.h"
#include "view/draft.h"
#include "view/input.h"
#include "view/navkeys.h"
#include "view/paintline.h"
#include "view/select.h"
#include "view/viewstate.h"

namespace {

// A body whose load stopped short left the document untitled: the title
// says so, as the draft view's rows show what was read.
void BodyLoaded() {
  DraftBodyLoaded();
  if (Loader.LoadFailed) ShowDocumentTitle();
}

void PostTypingFlush() {
  if (Frame.Window) PostMessage(Frame.Window, AM_TYPING_FLUSH, 0, 0);
}

void RemoveTypingFlush() {
  MSG m;
  while (Frame.Window && PeekMessage(&m, Frame.Window, AM_TYPING_FLUSH, AM_TYPING_FLUSH, PM_REMOVE)) {
  }
}

void PostReflow() {
  if (Frame.Window) PostMessage(Frame.Window, AM_REFLOW_STEP, 0, 0);
}

void CancelReflow() {
  MSG m;
  while (Frame.Window && PeekMessage(&m, Frame.Window, AM_REFLOW_STEP, AM_REFLOW_STEP, PM_REMOVE)) {
  }
}

// The shown page's lines were replaced: the caret on them again and the
// page painted anew.
void PageRecomposed() {
  if (!View.LayoutWindow) return;
  RecomputeCaretPosition();
  InvalidateRect(View.LayoutWindow, nullptr, TRUE);
}

void ShowCaretAfterTyping() {
  if (!View.LayoutWindow) return;
  RecomputeCaretPosition();
  UpdateTextCaret();
}

// Ctrl+right button in the layout view: the selection moved (Shift:
// copied) to the point, undone in one step. A point inside the selection
// moves nothing and the selection stays.
bool MoveSelectionToPoint(POINT client, bool copy) {
  TextPosition drop = PositionAtPoint(client);
  RecordHandle chain = kNoRecord;
  if (drop.paragraph == kNoRecord || !HoldSelectionForDrop(&chain, drop.paragraph, drop.offset, copy)) {
    // The press took the highlight off; the selection is shown again.
    UpdateHighlight();
    return false;
  }
  // The cut opened the level; the paste joins it.
  CollapseSelectionOnCaret();
  ContinueUndoLevel();
  PasteParagraphs(chain, true);
  StartNewUndoLevel();
  ShowCaretAfterTyping();
  if (PageView.scrollCaretIntoView) PageView.scrollCaretIntoView();
  return true;
}

}  // namespace

void InstallEditingRoutes() {
  InstallPaintHooks();
  InstallSelectionHooks();
  InstallNavigationHooks();
  InstallDraftHooks();
  std::copy(std::begin(Settings.DraftColours), std::end(Settings.DraftColours), Draft.Colours);
  // No hyphenation helper is connected in this program: its hooks stay
  // empty.
  DraftLife.stopReflowTimer = &StopReflowTimer;
  DraftLife.startReflowTimer = &StartReflowTimer;
  BodyLoadEnded = &BodyLoaded;
  BindLayoutReflow();
  TypingHooks.postTypingFlush = &PostTypingFlush;
  TypingHooks.removeTypingFlush = &RemoveTypingFlush;
  TypingHooks.showCaret = &ShowCaretAfterTyping;
  ReflowHooks.postReflowStep = &PostReflow;
  ReflowHooks.cancelReflowStep = &CancelReflow;
  ReflowHooks.pageRecomposed = &PageRecomposed;
  // The lines placed again invalidated their own areas.
  ReflowHooks.linesReplaced = &ShowCaretAfterTyping;
  ReflowHooks.fastEcho = &FastEcho;
  // Keys, clicks and view changes see the page complete.
  LayoutInput.flushReflow = &FinishPendingEdits;
  LayoutInput.reflowTypedLine = &ReflowFromTypedLine;
  LayoutInput.moveSelectionTo = &MoveSelectionToPoint;
  // Undo edits in the story its level was recorded in.
  UndoView.enterStory = &EnterStoryForUndo;
  // Keys typed while a body loads reach the typing queue.
  LoaderDispatch = &DispatchAppMessage;
  SetUndoDepth(Settings.UndoDepth);
}

bool RouteLayoutKey(WPARAM key, LPARAM lParam) {
  if (!LayoutViewShown() || !View.LayoutWindow) return false;
  return HandleLayoutKeyDown(WORD(key), lParam, true);
}

void RouteTypedCharacter(WPARAM character, LPARAM lParam) {
  WORD repeat = LOWORD(LPARAM_LONG(lParam));
  HandleTypedChar(WORD(character), repeat ? repeat : 1);
}

void FinishPendingEdits() {
  FlushTypingQueue();
  FlushReflow();
}

LONG CmdToggleInsertMode(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  ToggleOvertype();
  // "Ins" or "Typ" on the status line, or at the icon bar's foot when the
  // status line is hidden.
  StatusPanes.Overtype = Typing.OvertypeMode;
  InvalidateStatusBar(kStatusTypingMode);
  if (HWND bar = PaneWindow(kChildIconBar)) InvalidateRect(bar, nullptr, FALSE);
  return 1;
}

LONG CmdUndo(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  ReplayUndo();
  // The replay's end of edit laid the page out again; the caret follows.
  if (LayoutViewShown() && View.LayoutWindow) {
    ShowCaretAfterTyping();
    if (PageView.scrollCaretIntoView) PageView.scrollCaretIntoView();
  }
  return 1;
}
