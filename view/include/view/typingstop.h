// What typing stopped at, told to the user or asked: the caret's
// paragraph at its limit, a page break in the way of a Backspace or a
// Delete. Every key and command that applies typed keys ends here.
#pragma once

#include "platform/types.h"

constexpr WORD kMsgPageBreakInDeletion = 313;

// The stop the last typing operation left, told: message 451 for a full
// paragraph; for a page break message 313, whose Yes deletes it and goes
// on with the Backspaces left.
void TellTypingStop();
// The queued keys applied (FlushTypingQueue), what they met told.
int FlushTyping();
// Delete at the caret (DeleteForward), a page break in its way asked
// about first.
int DeleteAtCaret(int endEditArgument);
