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

#include "engine/codes.h"
#include "engine/framelists.h"
#include "engine/layoutedit.h"
#include "engine/paginate.h"
#include "engine/reflow.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/typing.h"
#include "engine/streams.h"
#include "engine/textdrop.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "platform/display.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "platform/window.h"
#include "shell/document.h"
#include "shell/frame.h"
#include "shell/helperlink.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "view/caret.h"
#include "view/fastecho.h"
#include "view/draft.h"
#include "view/framedrag.h"
#include "view/framepointer.h"
#include "view/input.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/modes.h"
#include "view/navkeys.h"
#include "view/paintline.h"
#include "view/select.h"
#include "view/tabruler.h"
#include "view/typingstop.h"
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

constexpr WORD kBackspace = 8;
constexpr WORD kEnter = 13;
constexpr WORD kEscape = 27;
constexpr WORD kCtrlBackspace = 127;

bool KeyDown(int key) { return GetKeyState(key) < 0; }

// Enter with one frame selected goes into it, as a double-click on its
// top-left corner does.
void EnterSelectedFrame() {
  if ((PageFrame.SelectedFrameCount & kSelectedCountMask) != 1 || !LayoutViewShown()) return;
  HLOCAL frame = FindSelectedFrame(nullptr);
  if (!frame) return;
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  EditPickedFrame(frame, PageToClient(f.left, f.top));
}

// Escape in frame placement: the mode ends, the arrow comes back.
void EndFramePlacement() {
  SetDisplayMode(kViewModeLayout);
  SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
}

// Overtyped Enter: Down, then Home, sent to the frame window as the keys
// would be (in the draft view Home only when Down moved the caret); the
// next undo record starts a level only if it did before.
void MoveToNextLineStart() {
  bool newLevel = Undo.UndoNewLevel;
  TextPosition before{Selection.CaretParagraph, Selection.CaretOffset};
  SendMessage(Frame.Window, WM_KEYDOWN, VK_DOWN, 1);
  bool moved = Selection.CaretParagraph != before.paragraph || Selection.CaretOffset != before.offset;
  auto keepLevel = [newLevel] { newLevel ? StartNewUndoLevel() : ContinueUndoLevel(); };
  keepLevel();
  if (moved || LayoutViewShown()) SendMessage(Frame.Window, WM_KEYDOWN, VK_HOME, 1);
  keepLevel();
}

// The mouse given back to the pane under the pointer: a press the frame
// took while it held the capture, in the child's coordinates.
bool ForwardClickToChild(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT at{short(LOWORD(LPARAM_LONG(lParam))), short(HIWORD(LPARAM_LONG(lParam)))};
  HWND child = ChildWindowFromPoint(frame, at);
  if (!child || child == frame) return false;
  MapWindowPoints(frame, child, &at, 1);
  SendMessage(child, message, wParam, MAKELONG(WORD(at.x), WORD(at.y)));
  return true;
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
  std::copy(std::begin(Settings.DraftColours), std::end(Settings.DraftColours), Draft.Colours);
  DraftLife.disconnectHyphenator = &DisconnectHyphenator;
  DraftLife.hyphenatorConnected = &HyphenatorConnected;
  DraftLife.reloadHyphenatorDictionary = [] { ReloadHyphenatorDictionary(); };
  DraftLife.stopReflowTimer = &StopReflowTimer;
  DraftLife.startReflowTimer = &StartReflowTimer;
  BodyLoadEnded = &BodyLoaded;
  TypingHooks.postTypingFlush = &PostTypingFlush;
  TypingHooks.removeTypingFlush = &RemoveTypingFlush;
  TypingHooks.showCaret = &ShowCaretAfterTyping;
  ReflowHooks.postReflowStep = &PostReflow;
  ReflowHooks.cancelReflowStep = &CancelReflow;
  ReflowHooks.pageRecomposed = &PageRecomposed;
  // The lines placed again invalidated their own areas.
  ReflowHooks.linesReplaced = &ShowCaretAfterTyping;
  ReflowHooks.fastEcho = &FastEcho;
  // Frames selected as frames: pending layout work waits for the text.
  ReflowHooks.frameSelected = &FramePointerActive;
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
  WORD c = WORD(character);
  if (KeyDown(VK_LBUTTON)) return;
  bool framesSelected = FramePointerActive();
  if (framesSelected && c != kEscape && c != kEnter) return;
  if (Shown.ViewMode & kViewModeFramePlacement) {
    if (c == kEscape) EndFramePlacement();
    return;
  }
  bool ctrl = KeyDown(VK_CONTROL);
  if (ctrl && c == '-') c = kOptionalHyphen;
  if (ctrl && c == ' ') c = kHardSpace;
  if (c == kEnter || c == kLineBreak) {
    if (framesSelected) {
      EnterSelectedFrame();
      return;
    }
    if (Typing.OvertypeMode && !ctrl && c == kEnter && NextParagraph(Selection.CaretParagraph) != kNoRecord) {
      MoveToNextLineStart();
      return;
    }
  }
  if (c == kEscape) {
    if (LayoutViewShown())
      EscapeToMainText();
    else if (Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
             Selection.SelectionStart.offset != Selection.SelectionEnd.offset)
      ClearDraftSelection();
    return;
  }
  if (!TypesText(c)) return;
  HideMouseWhileTyping();
  if (c == kCtrlBackspace && (ctrl || KeyDown(VK_BACK))) {
    DeleteWordBackwards();
  } else {
    HandleTypedChar(c, repeat ? repeat : 1);
  }
  TellTypingStop();
}

void ApplyTypedKeys() {
  ApplyTypingQueue();
  TellTypingStop();
}

void HideMouseWhileTyping() {
  if (Frame.PointerHiddenForTyping || !Frame.Window) return;
  POINT at{};
  RECT frame{};
  GetCursorPos(&at);
  GetWindowRect(Frame.Window, &frame);
  if (at.x < frame.left || at.x >= frame.right || at.y < frame.top || at.y >= frame.bottom) return;
  SetCapture(Frame.Window);
  ShowCursor(FALSE);
  Frame.PointerHiddenForTyping = true;
}

bool ShowMouseAfterTyping() {
  if (!Frame.PointerHiddenForTyping) return false;
  Frame.PointerHiddenForTyping = false;
  ReleaseCapture();
  ShowCursor(TRUE);
  return true;
}

bool PointerBackForMessage(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  bool mouse = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
  if (!mouse && message != WM_INITMENU && message != WM_SYSCOMMAND) return false;
  ShowMouseAfterTyping();
  return message == WM_LBUTTONDOWN && ForwardClickToChild(frame, message, wParam, lParam);
}

void FinishPendingEdits() {
  FlushTyping();
  FlushReflow();
}

LONG CmdToggleInsertMode(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  ToggleOvertype();
  TellTypingStop();
  // "Ins" or "Typ" on the status line, or at the icon bar's foot when the
  // status line is hidden.
  StatusPanes.Overtype = Typing.OvertypeMode;
  InvalidateStatusBar(kStatusTypingMode);
  if (HWND bar = PaneWindow(kChildIconBar)) InvalidateRect(bar, nullptr, FALSE);
  return 1;
}

LONG CmdUndo(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (ReplayUndo() & kReplayedLayout) {
    // A page layout given back: its pages and the rulers again.
    if (LayoutViewShown()) {
      ReformatAndRepaint();
      RefreshRulers(true);
    } else {
      UseLayoutOfPage(1);
    }
  }
  // The replay's end of edit laid the page out again; the caret follows.
  if (LayoutViewShown() && View.LayoutWindow) {
    ShowCaretAfterTyping();
    if (PageView.scrollCaretIntoView) PageView.scrollCaretIntoView();
  }
  return 1;
}
