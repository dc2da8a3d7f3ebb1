// Edit > Notes: the note window over the layout view (class "VlmNoteA"),
// its edit control, and the commands that add, show and remove notes.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/window.h"

constexpr WORD kMsgNoteOutOfMemory = 16;
constexpr WORD kMsgNoteTooLong = 1987;
// The note window's child id in the layout view, and its edit control's.
constexpr int kNoteWindowId = 19;
constexpr int kNoteEditId = 20;
// The edit control's limit at least; a longer note loaded raises it up
// to the most an edit control holds.
constexpr WORD kNoteTextLimit = 10240;
constexpr WORD kNoteEditMost = 0xFFFE;

// 178: a new note at the caret in the note window (with a note shown, it
// is stored first and the new one goes in front of it).
LONG CmdInsertNote(HINSTANCE, HWND, WORD, LPARAM, LONG);
// 187: the note at the caret (or the one shown) removed.
LONG CmdRemoveNote(HINSTANCE, HWND, WORD, LPARAM, LONG);
// 181: a note with the popped text at the caret, dated now; 1 done, 0
// failed, -6 no caret paragraph.
LONG CmdInsertNoteText(HINSTANCE, HWND, WORD, LPARAM, LONG);
// The note of the code at the caret shown in the note window; false when
// there is none or it cannot be shown (a message told why).
bool OpenNoteAtCaret();
// The note window closed, its text stored first when asked; true when the
// document changed.
bool CloseNoteWindow(bool store);
// What the note window shows, for the tests: its text, whether it is a
// new note, the notes stacked behind it.
std::string ShownNoteText();
bool ShownNoteIsNew();
int ShownNoteDepth();
// The title: the date and the time as [intl] gives them.
std::string NoteTitle(DWORD seconds);
LRESULT NOTEPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
