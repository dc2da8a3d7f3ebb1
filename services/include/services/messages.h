// Message boxes of the program: texts from the string table by number,
// shown with the program's title as caption and a help context.
#pragma once

#include "platform/types.h"

// Message box styles (the values MessageBox takes).
constexpr WORD kMbOk = 0x0000;
constexpr WORD kMbIconStop = 0x0010;
constexpr WORD kMbIconExclamation = 0x0030;
constexpr WORD kMbIconInformation = 0x0040;
constexpr WORD kMbSystemModal = 0x1000;
constexpr WORD kMbYesNo = 0x0004;
constexpr WORD kMbIconQuestion = 0x0020;
constexpr int kIdOk = 1;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Strings every message box needs.
constexpr WORD kStrProgramTitle = 735;
constexpr WORD kMsgOutOfSystemMemory = 739;
constexpr int kMessageBufferBytes = 256;

// The box itself. The dialog manager puts the real one here; until then
// (and in tests) the default keeps the last message instead of showing it.
using MessageBoxProc = int (*)(HWND owner, LPCSTR text, LPCSTR caption, WORD style);
extern MessageBoxProc ShowMessageBox;
// The platform's own message box, which start-up puts in ShowMessageBox.
int ShowPlatformMessageBox(HWND owner, LPCSTR text, LPCSTR caption, WORD style);

struct ShownMessage {
  char text[kMessageBufferBytes];
  char caption[kMessageBufferBytes];
  WORD style;
  WORD helpContext;
};
// What the default box was last given, how many it was given, and what it
// answers (OK, or Yes and No for questions).
struct DefaultBoxState {
  ShownMessage LastMessage{};
  int MessageCount = 0;
  int MessageAnswer = kIdOk;
};
extern DefaultBoxState DefaultBox;
void ResetDefaultBox();

// The frame window (owner of the program's boxes), the instance whose
// string table is read, the current help context and the modal level: the
// session's, set by start-up.
struct AppState {
  HWND FrameWindow = 0;
  HINSTANCE AppInstance = 0;
  WORD CurrentHelpContext = 0;
  int ModalLevel = 0;
};
extern AppState App;
void ResetApp();

// Loads the fixed strings and the private copy of message 739, so that the
// out-of-memory message shows even when nothing can be loaded any more.
void LoadFixedStrings();
// The program's title (string 735).
LPCSTR ProgramTitle();

// LoadString from the program's own string table.
int LoadResString(WORD id, LPSTR buffer, int size);
// Loads string id with room left for the argument and formats it with that
// one argument ("%s", "%d" and the like) into out (256 bytes).
LPSTR FormatResString(WORD id, LPSTR out, LPCSTR argument);
int ShowResMessage(HWND owner, WORD id, WORD style, WORD helpContext);
int AppMessageBox(HWND owner, LPCSTR text, LPCSTR caption, WORD style, WORD helpContext);

// Arms and disarms the help hook of VLMHOOKA.DLL, fetched by ordinal each
// time; nothing when the library or the entry point is missing.
void StartHelpHook();
void EndHelpHook();
