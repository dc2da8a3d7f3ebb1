// The typing queue and typed-text insertion: characters collected and
// inserted in one operation, Backspace, Delete, the word before deleted,
// Enter, overtyping and the return to the main text. Which key types
// what is the frame window's: it hands on the character to type.
#pragma once

#include "engine/records.h"

constexpr int kTypingQueueSize = 10;
constexpr WORD kMaxTypingRepeat = 5;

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
  // The option "Typing Replaces Selected Text".
  bool TypingReplacesSelection = false;
  // What the last operation stopped at (TakeTypingStop), and for a page
  // break the Backspaces it left.
  BYTE Stop = 0;
  WORD BackspacesLeft = 0;
  // The next Backspace deletes a page break without stopping.
  bool PageBreakConfirmed = false;
};
extern TypingState Typing;
void ResetTyping();

// What typing needs of the views and the frame window; the program fills
// every entry (the engine's own tests leave them empty: no view is up).
struct TypingViewHooks {
  // AM_TYPING_FLUSH posted to the frame window, and a waiting one taken
  // out of its queue.
  void (*postTypingFlush)();
  void (*removeTypingFlush)();
  // The page holding the caret composed and the caret scrolled into view.
  void (*showCaret)();
  // The draft view's part of the keys applied.
  void (*applyDraftTyping)(WORD firstCharacter, int count);
};
extern TypingViewHooks TypingHooks;

// What a typing operation stopped at, for the view or the frame window to
// tell or ask: the caret's paragraph at its limit (the keys were dropped);
// a page break that a Backspace would delete (stopped before it, with
// Typing.BackspacesLeft; confirmed, the Backspaces go on).
enum TypingStop : BYTE { kTypingNoStop = 0, kTypingParagraphFull = 1, kTypingPageBreak = 2 };
// The stop left by the last operation, cleared.
TypingStop TakeTypingStop();
// The next Backspace deletes a page break in its way.
void ConfirmPageBreakDeletion();

// A character to type at the caret: text, Backspace (8), Tab, Enter (13),
// a line break (10), an optional hyphen. Other control characters are no
// text and do nothing (TypesText false).
bool TypesText(WORD character);
void HandleTypedChar(WORD character, WORD repeat);
// The frame window's AM_TYPING_FLUSH.
int ApplyTypingQueue();
// Before commands, scrolling and view changes: a waiting AM_TYPING_FLUSH
// is taken out of the queue first.
int FlushTypingQueue();
int DeleteForward(int endEditArgument);
// Queued keys applied, then the word before the caret deleted (with a
// selection: from its start).
void DeleteWordBackwards();
void EscapeToMainText();
void ToggleOvertype();

// The parts of applying the queue.
int BackspaceChars(int count, bool* reformat);
int BackspaceAtParagraphStart(RecordHandle p);
int OvertypeChar(BYTE character, bool* reformat);
