// The Open and Save As dialogs and the text-file options dialog: lists of
// drives, directories and files, the typed name checked and made whole,
// the description of a selected document.
#pragma once

#include "platform/dospath.h"
#include "platform/types.h"

// Controls.
constexpr int kIdPathLine = 50;
constexpr int kIdFileList = 30;
constexpr int kIdDirectoryList = 2010;
constexpr int kIdDescription = 2160;
constexpr int kIdOpenName = 2000;
constexpr int kIdOpenAscii = 25550;
constexpr int kIdOpenAnother = 25575;
constexpr int kIdOpenOptions = 25576;
constexpr int kIdSaveName = 40;
constexpr int kIdSaveAscii = 25552;
constexpr int kIdKeepStyles = 25550;
constexpr int kIdSaveOptions = 25575;
// The text options dialog.
constexpr int kIdOptionFirstMode = 25450;
constexpr int kIdOptionSecondMode = 25451;
constexpr int kIdOption7Bit = 25452;
constexpr int kIdOptionPc = 25453;
constexpr int kIdOptionAnsi = 25454;
constexpr int kIdOptionAlignment = 25455;
constexpr int kIdOptionStyleNames = 25550;
// Templates.
constexpr WORD kDlgOpen = 1031;
constexpr WORD kDlgSaveAs = 1021;
constexpr WORD kDlgOpenOptions = 1125;
constexpr WORD kDlgSaveOptions = 1163;

constexpr int kFileNameFieldMax = 78;
constexpr int kDescriptionFieldMax = 119;
constexpr WORD kMsgInvalidFileName = 185;
// The preview reads no further into a file.
constexpr long kDescriptionReadMax = 65536;

struct FileDialogState {
  // "*" and an extension, or the wildcard pattern last typed.
  char FilePattern[14] = "*.VLM";
  // Where the next Open starts; empty when it did not fit.
  char LastOpenDirectory[kDosPathMax + 1] = "";
  // The text options of the dialog that is up.
  WORD AsciiFileOptions = 0;
  bool AsciiOptionsForSave = false;
};
extern FileDialogState FileDialog;
void ResetFileDialog();

// 1 and DocumentLife.FileNameBuffer the full path when the name field
// holds a file name; 0 when the dialog stays (relisted, or told why).
int AcceptFileName(HWND dialog, int fileListId, int nameId, int pathLineId);
// The shared handling of a file dialog's name field (OK enabled while it
// holds a name), file list and directory list notifications.
void EnableOkWithName(HWND dialog, int nameId, WORD notification);
void HandleFileList(HWND dialog, WORD notification, int nameId, int fileListId, int pathLineId,
                    bool showDescription);
void HandleDirectoryList(HWND dialog, WORD notification, int nameId, int directoryListId, int fileListId,
                         int pathLineId);
// The description a native document stores, at most size - 1 bytes; false
// for a file that is not a regular .VLM file or has none.
bool ReadDocumentDescription(const char* path, char* out, int size);
void ShowDocumentDescription(HWND dialog, int nameId);
// Whether a file part holds a character no DOS name may hold.
bool IsInvalidFileName(const char* file);

BOOL GETFILENAME(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GETSAVEASFILENAME(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ASCIIOPTSPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
