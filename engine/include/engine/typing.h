// The typing queue and typed-text insertion: characters of the frame
// window's character messages collected and inserted in one operation,
// Backspace, Delete, Ctrl+Backspace, Enter, overtyping and Escape.
#pragma once

#include "engine/records.h"

constexpr int kTypingQueueSize = 10;
constexpr WORD kMaxTypingRepeat = 5;
constexpr WORD kMsgPageBreakInDeletion = 313;

struct TypedKey {
  WORD character;
  WORD repeat;
};

struct TypingState {
  TypedKey TypingQueue[kTypingQueueSize] = {};
  int TypingQueueEnd = 0;
  // An entry is queued and an AM_TYPING_FLUSH may be waiting.
  bool TypingPending = false;
  bool OvertypeMode = false;
  // Bytes the last overtyped character replaced, 0 after an insertion.
  BYTE OvertypeReplaced = 0;
  BYTE OvertypeShownLength = 0;
  // Key marks of the frame window: down since the last matching key-up.
  bool CtrlDown = false;
  bool BackspaceDown = false;
  // The option "Typing Replaces Selected Text".
  bool TypingReplacesSelection = false;
};
extern TypingState Typing;
void ResetTyping();

// What typing needs of the views and the frame window; null entries do
// nothing (no view up, as in the engine's own tests).
struct TypingViewHooks {
  bool (*leftButtonDown)();
  // A frame rather than text is selected.
  bool (*frameSelected)();
  void (*postTypingFlush)();
  // Takes a waiting AM_TYPING_FLUSH out of the message queue.
  void (*removeTypingFlush)();
  void (*hideMouseWhileTyping)();
  // The width of text on the view's device context.
  int (*textWidth)(const BYTE* text, WORD count);
  void (*refreshCaretX)(int offsetDelta);
  // The frame window is sent a key (Down, Home).
  bool (*sendNavigationKey)(WORD virtualKey);
  // The page holding the caret composed and the caret scrolled into view.
  void (*showCaret)();
  void (*applyDraftTyping)(WORD firstCharacter, int count);
  void (*endFramePlacement)();
  void (*enterSelectedFrame)();
  void (*escapeDraftSelection)();
};
extern TypingViewHooks TypingHooks;

void HandleTypedChar(WORD character, WORD repeat);
// The frame window's AM_TYPING_FLUSH.
int ApplyTypingQueue();
// Before commands, scrolling and view changes: a waiting AM_TYPING_FLUSH
// is taken out of the queue first.
int FlushTypingQueue();
int DeleteForward(int endEditArgument);
void DeleteWordBackwards();
void EscapeToMainText();
void ToggleOvertype();

// The parts of applying the queue.
int BackspaceChars(int count, int* widthChange, bool* reformat);
int BackspaceAtParagraphStart(RecordHandle p);
int OvertypeChar(BYTE character, int* widthChange, bool* reformat);
