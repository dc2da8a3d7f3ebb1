// The Options commands and File > New's template choice: their dialogs, the
// handlers that keep what they chose in the profile at once, the checks of
// the directory fields, and the option word written back at exit.
#pragma once

#include "platform/types.h"

// DefOptions bits.
constexpr WORD kStartInLayout = 0x01;
constexpr WORD kStartStylesBox = 0x02;
constexpr WORD kStartIconBar = 0x04;
constexpr WORD kStartMaximised = 0x08;
constexpr WORD kStartTabRuler = 0x10;
constexpr WORD kStartKeepStyles = 0x20;
constexpr WORD kStartLogo = 0x40;
constexpr WORD kStartTypingReplaces = 0x80;
// DefOptions1 bits beyond the undo levels.
constexpr WORD kUndoLevelBits = 0x1F;
constexpr WORD kOptSpellInDraft = 0x20;
constexpr WORD kOptReplaceInDraft = 0x40;
constexpr WORD kOptAutoBackup = 0x80;
constexpr WORD kOptTimedSave = 0x100;
constexpr WORD kOptListTemplates = 0x200;

// Messages of the options.
constexpr WORD kMsgNotADirectoryPath = 104;
constexpr WORD kHelpNotADirectory = 1011;

// Control ids shared by the tests.
constexpr int kIdDocumentPathField = 10810;
constexpr int kIdTemplatePathField = 10814;
constexpr int kIdTemplateList = 25350;
constexpr int kIdNewTemplateList = 30;
constexpr int kIdCopyTemplateContents = 6302;
constexpr int kIdViewLevelField = 25301;
constexpr int kIdAutoSaveMinutes = 25300;
constexpr int kIdBackupPathField = 25302;

// A directory as typed made plain, in place: "C:" gets its backslash, a
// trailing backslash goes unless the text is a root.
void NormalizeDirectory(char* path);
// 1 for "", for a mapped drive's letter with its colon (and backslash),
// and for a name the file status says is a directory; else 0.
int IsValidDirectory(const char* path);
// Pops a path from the argument queue and, when it is a directory, keeps
// it in lower case under the key (and in buffer when not null). 1 written,
// 0 the profile could not be written, -2 not a directory (nothing
// written).
LONG WriteDirectorySetting(char* buffer, const char* key);
// A directory field's text made plain and checked; an invalid one is named
// to the user (message 104) and selected, and false comes back (the dialog
// stays).
bool TakePathField(HWND dialog, int id, char* out, int size);
// DefOptions with the panes as they are shown now, written when the key is
// missing or its low byte changed; the text options when Open changed them.
void SaveOptionsAtExit();

BOOL PREFDEFAULTS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DEFAULTPATHSPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PREFDEFSTYSHEET(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL NEWPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PREFERENCEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DEFBACKUPPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DEFSPEEDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

LONG CmdStartupDefaults(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdSetDocumentPath(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdSetTemplatePath(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdDefaultTemplate(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdLayoutOptions(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdShowPictures(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdShowMarks(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdBackupOptions(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdSetBackupPath(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdSpeedOptions(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdUndoLevels(HINSTANCE, HWND, WORD, LPARAM, LONG);

// What a change of the Display word affects is shown again (the change
// flags of CmdLayoutOptions).
void ApplyDisplayChange(DWORD changes);
