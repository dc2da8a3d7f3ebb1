// Message boxes: string-table texts, the title as caption, the help context
// current for the time of the box and the help hook armed around it.
#include "services/messages.h"

#include <cstring>
#include <span>

#include "services/swapstore.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/program.h"
#include "platform/resource.h"
#include "platform/strings.h"

// Loads message texts from the string table and passes them through AppMessageBox, which keeps the
// modal level and help context in App. The box itself is reached through the ShowMessageBox
// pointer, which starts out at a recorder that stores the message in DefaultBox and returns a
// preset answer. Real boxes appear once the pointer is set to a function that shows them, such as
// ShowPlatformMessageBox.
DefaultBoxState DefaultBox;
AppState App;

void ResetDefaultBox() { DefaultBox = DefaultBoxState{}; }

void ResetApp() { App = AppState{}; }

namespace {

// A box not yet shown is remembered instead.
int RecordMessage(HWND, LPCSTR text, LPCSTR caption, WORD style) {
  lstrcpyn(DefaultBox.LastMessage.text, text ? text : "", kMessageBufferBytes);
  lstrcpyn(DefaultBox.LastMessage.caption, caption ? caption : "", kMessageBufferBytes);
  DefaultBox.LastMessage.style = style;
  // AppMessageBox sets the context before it calls here, so this is the box's own context and not
  // the caller's.
  DefaultBox.LastMessage.helpContext = App.CurrentHelpContext;
  ++DefaultBox.MessageCount;
  return DefaultBox.MessageAnswer;
}

// The program's title, the out-of-memory text (loaded at start-up, when
// memory is still there) and the buffer messages are made in.
struct MessageTextState {
  char Title[14] = "";
  char OutOfMemory[kMessageBufferBytes] = "";
  // Each ShowResMessage call with another id than out-of-memory overwrites this, so a text held
  // here does not outlive the next message.
  char Shared[kMessageBufferBytes] = "";
};
MessageTextState MessageTexts{};

HINSTANCE StringModule() { return App.AppInstance ? App.AppInstance : ProgramInstance(); }

}  // namespace

MessageBoxProc ShowMessageBox = RecordMessage;

int ShowPlatformMessageBox(HWND owner, LPCSTR text, LPCSTR caption, WORD style) {
  return MessageBox(owner, text, caption, style);
}

int LoadResString(WORD id, LPSTR buffer, int size) {
  return LoadString(StringModule(), id, buffer, size);
}

void LoadFixedStrings() {
  LoadString(StringModule(), kStrProgramTitle, MessageTexts.Title, sizeof MessageTexts.Title);
  LoadString(StringModule(), kMsgOutOfSystemMemory, MessageTexts.OutOfMemory, sizeof MessageTexts.OutOfMemory);
}

// An empty title means not loaded yet, so the first use loads it. The pointer is to static
// storage.
LPCSTR ProgramTitle() {
  if (!MessageTexts.Title[0]) LoadFixedStrings();
  return MessageTexts.Title;
}

LPSTR FormatResString(WORD id, LPSTR out, LPCSTR argument) {
  char pattern[kMessageBufferBytes];
  // The pattern is cut to leave room for the argument: a 20-character argument takes 20 bytes off
  // the pattern's share. One inserted argument then fits out, which must hold kMessageBufferBytes.
  int room = kMessageBufferBytes - (argument ? lstrlen(argument) : 0);
  if (room < 1) room = 1;
  LoadResString(id, pattern, room);
  wsprintf(std::span<char>(out, kMessageBufferBytes), pattern, argument ? argument : "");
  return out;
}

int ShowResMessage(HWND owner, WORD id, WORD style, WORD helpContext) {
  LPCSTR text = MessageTexts.Shared;
  if (id == kMsgOutOfSystemMemory) {
    // Normally loaded long before; loading here covers a message that comes before
    // LoadFixedStrings has run.
    if (!MessageTexts.OutOfMemory[0]) LoadFixedStrings();
    text = MessageTexts.OutOfMemory;
  } else {
    LoadResString(id, MessageTexts.Shared, sizeof MessageTexts.Shared);
  }
  return AppMessageBox(owner, text, ProgramTitle(), style, helpContext);
}

// Boxes may nest: the level goes 1, 2, 1, 0, so the outermost box alone starts and ends the hook,
// while each box restores the help context it found.
int AppMessageBox(HWND owner, LPCSTR text, LPCSTR caption, WORD style, WORD helpContext) {
  if (++App.ModalLevel == 1) StartHelpHook();
  WORD previous = App.CurrentHelpContext;
  App.CurrentHelpContext = helpContext;
  int result = ShowMessageBox(owner, text, caption, style);
  App.CurrentHelpContext = previous;
  if (--App.ModalLevel <= 0) EndHelpHook();
  return result;
}

// The address is fetched on each call, so no pointer into the library is kept after it is freed.
// Without the library, boxes work with no help hook.
void StartHelpHook() {
  if (!HookLibrary) return;
  if (auto start = ProcAs<HelpHookProc>(GetProcAddress(HookLibrary, kOrdStartHelpHook)))
    start(App.FrameWindow);
}

void EndHelpHook() {
  if (!HookLibrary) return;
  if (auto end = ProcAs<EndHelpHookProc>(GetProcAddress(HookLibrary, kOrdEndHelpHook))) end();
}
