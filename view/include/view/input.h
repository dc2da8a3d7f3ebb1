// Keyboard and mouse input of the layout window: the routing of presses
// to the frame code, the header and footer bands, the footnote area and
// the main text; drags with a paced auto-scroll; release, double-click and
// cursors; the key filter the frame window calls and the typing pause.
#pragma once

#include "engine/records.h"
#include "engine/streams.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/types.h"

// Sent to the layout window while a drag is outside it: replays the last
// pointer move.
constexpr UINT AM_AUTOSCROLL = 0x0466;
// Timers of the layout window: the typing pause (500 ms, started by the
// frame window) and the auto-scroll's pace.
constexpr UINT kTypingPauseTimer = 1;
constexpr UINT kAutoScrollTimer = 2;
constexpr UINT kAutoScrollInterval = 50;
// Cursor resources: frame placement, help.
constexpr WORD kCursorFramePlacement = 1001;
constexpr WORD kCursorHelp = 1002;

// What the input routing hands on to other units (selection, navigation,
// reflow, styles, the frame code, help, the argument queue); each may be
// null while its unit is not there, and the routing then goes on without.
struct LayoutInputHooks {
  // Pending layout work completed before a press or a key.
  void (*flushReflow)();
  // The selection extended to a client point (Shift+click, drags).
  void (*extendSelectionTo)(POINT client);
  void (*dragSelectTo)(POINT client);
  // The highlight of the selection taken off the screen.
  void (*clearHighlight)();
  // Ctrl+click: the sentence around the caret selected and highlighted.
  void (*selectSentence)();
  // A double-click in the text.
  void (*textDoubleClick)(POINT client);
  // Ctrl+right press: the selection moved (or copied) to the point, one
  // undo step; false when refused (the point inside the selection).
  bool (*moveSelectionTo)(POINT client, bool copy);
  // The navigation keys.
  void (*navigateKey)(WORD key, LPARAM lParam, bool ctrl);
  // A function key's style (1..16).
  void (*applyStyleKey)(int functionKey);
  // The fast-echoed line formatted again after the typing pause.
  void (*reflowTypedLine)();
  // Frames: the frame under a point (0 none), selection dropped, the
  // rubber band of frame placement (begin false: off the page), a frame
  // drag, a double-click on frames.
  HLOCAL (*pickFrame)(POINT client, bool ctrl);
  void (*deselectFrames)();
  bool (*beginRubberBand)(POINT client);
  void (*trackRubberBand)(POINT client);
  // The band's rectangle (left, top negated, right, bottom negated).
  bool (*endRubberBand)(POINT client, RECT* band);
  void (*beginFrameDrag)(HLOCAL frame, POINT client);
  bool (*frameDragInProgress)();
  void (*trackFrameDrag)(POINT client);
  void (*endFrameDrag)(POINT client);
  void (*editPickedFrame)(HLOCAL frame);
  // Add a Frame without a mouse: the keyboard pointer at a client point.
  void (*showKeyboardFramePointer)(POINT client);
  // In-place picture editing sees every mouse message first; true when
  // the library took it.
  bool (*passPictureMessage)(UINT message, WPARAM wParam, LPARAM lParam);
  // Help mode's click: the help topic of the page.
  void (*requestHelp)();
  // A 16-bit value pushed on the command argument queue.
  void (*pushArgument)(short value);
  // The program is busy (hourglass over the page).
  bool (*busy)();
  // A key moved the caret: the mouse pointer hidden over the program
  // until the mouse moves, as typing hides it (the draft view's keys too).
  void (*hideMouseWhileTyping)();
  // A click on a note's mark: the note at the caret opened in the note
  // window.
  void (*openNoteAtCaret)();
};
extern LayoutInputHooks LayoutInput;

// The mouse messages of the main layout window (press, move, release,
// double-click, AM_AUTOSCROLL, the pace timer).
LRESULT RouteLayoutMouse(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Whether a client point lies in a frame's rectangle (its page twips
// through the view's mapping); a hit records code 9 (inside) in
// View.FrameHitCode for the frame code.
constexpr int kFrameHitInside = 9;
bool IsPointInFrame(HLOCAL frame, POINT client);
// The cursor for the pointer at a client point.
void SetLayoutCursor(POINT client);
// A click in the text of the edited story: the caret there, or with Shift
// the selection extended, with Ctrl the sentence selected.
void ClickInText(POINT client, WORD keys, bool framesDeselected);

// The key filter the frame window calls for WM_KEYDOWN in the layout
// view: keys that type characters are left to WM_CHAR (false); Ctrl+6 and
// Ctrl+minus post an optional hyphen; function keys apply their style;
// while the text fits on no page every key shows why; the rest goes to
// the navigation. checkMouse: nothing while the left button is down.
bool HandleLayoutKeyDown(WORD key, LPARAM lParam, bool checkMouse);
// WM_KEYUP: Space lets the simulated button of the keyboard's frame
// pointer go. true when the key was taken.
bool HandleLayoutKeyUp(WORD key);
// A tick of the typing pause: the countdown, and at 0 the typed line
// formatted again.
void TypingPauseTick();
// The auto-scroll stopped (capture lost, button released).
void StopAutoScroll();

// Go To's header or footer text. Reachable in the layout view when the
// page has that margin, unless the frame is the one being edited already
// or it begins on the layout's second page and this is its first.
bool HeaderFooterTextReachable(bool footer);
// The shown page's header (footer) with laid-out text becomes the edited
// story, the frame selected, the caret at its first caret stop; false
// when the page shows none.
bool GoToHeaderFooterText(bool footer);
// The number (1-based) of the footnote whose code lies in the selection,
// or without one at the caret or just before it (the last such code of
// the first paragraph holding one); 0 when none or outside the main text.
WORD FootnoteNumberAtCaret();
// Go To's footnote text: reachable in the layout view while the main
// text is edited and a footnote code is at the caret.
bool FootnoteTextReachable();
// That footnote's text becomes the edited story (the footnote area), the
// main text's caret kept for the way back; the caret at its first caret
// stop. False when there is no such footnote.
bool GoToFootnoteText();
// A position in a live paragraph of the main text, within its length.
bool InMainText(TextPosition at);
// A footnote's text (frame 0) or a frame's text becomes the edited story
// with the caret at the position: the frame selected with its text edited,
// the other frames let go; the main text's caret kept for the way back.
void EditStreamAt(RecordHandle* stream, HLOCAL frame, RecordHandle paragraph, WORD offset);
// Undo switches editing to the story its level was recorded in
// (UndoView.enterStory): frames and a header or footer let go, a text
// frame's text entered as its selected frame's, shown on its page; the
// main text's caret kept when leaving it and given back on returning.
void EnterStoryForUndo(HLOCAL frame, RecordHandle* stream, HLOCAL* list, HLOCAL* description);
