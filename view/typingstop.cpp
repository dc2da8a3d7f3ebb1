// What typing stopped at, told to the user or asked: the engine stops and
// says why; the messages and the question are the view's.
#include "view/typingstop.h"

#include "engine/streams.h"
#include "engine/typing.h"
#include "services/messages.h"

namespace {

constexpr WORD kHelpParagraphTooLong = 1120;
constexpr WORD kHelpPageBreakInDeletion = 1095;
constexpr WORD kBackspace = 8;

bool PageBreakToGo() {
  return ShowResMessage(App.FrameWindow, kMsgPageBreakInDeletion, kMbYesNo | kMbIconQuestion, kHelpPageBreakInDeletion) ==
         kIdYes;
}

void TellParagraphFull() { ShowResMessage(App.FrameWindow, kMsgParagraphTooLong, kMbIconStop, kHelpParagraphTooLong); }

}  // namespace

// Backspacing resumed after a Yes can stop at another page break, so the loop asks again until the
// user declines or the stop is of another kind. A full paragraph is told once and ends the loop.
void TellTypingStop() {
  for (;;) {
    TypingStop stop = TakeTypingStop();
    if (stop == kTypingParagraphFull) TellParagraphFull();
    if (stop != kTypingPageBreak || !PageBreakToGo()) return;
    ConfirmPageBreakDeletion();
    HandleTypedChar(kBackspace, Typing.BackspacesLeft);
  }
}

int FlushTyping() {
  // Taken before the question, so deletions resumed after a Yes are not in the returned count.
  int applied = FlushTypingQueue();
  TellTypingStop();
  return applied;
}

int DeleteAtCaret(int endEditArgument) {
  int done = DeleteForward(endEditArgument);
  for (;;) {
    TypingStop stop = TakeTypingStop();
    if (stop == kTypingParagraphFull) TellParagraphFull();
    if (stop != kTypingPageBreak || !PageBreakToGo()) return done;
    ConfirmPageBreakDeletion();
    // Replaces the earlier result: the caller gets that of the last attempt, or of the stopped one
    // after a No.
    done = DeleteForward(endEditArgument);
  }
}
