// File > Merge: the Merge dialog, the choice of data and description
// files, the merge run (to the printer in one job, into one new document,
// or shown record by record in the merge view) and the unattended merge
// and print of the /r switch.
#pragma once

#include <cstdint>

#include "platform/dialog.h"
#include "platform/types.h"

// Templates and controls.
constexpr WORD kDlgMerge = 1096;
constexpr WORD kDlgMergeView = 1105;
constexpr WORD kDlgMergeDataFile = 1119;
constexpr WORD kDlgMergeDescriptionFile = 1098;
constexpr int kIdMergePrint = 8002;
constexpr int kIdMergeView = 8003;
constexpr int kIdMergeSaveAs = 8004;
constexpr int kIdMergeSaveAsName = 8005;
constexpr int kIdMergeDataName = 8001;
constexpr int kIdMergePrintOptions = 25575;
constexpr int kIdMergeDataFile = 25576;
constexpr int kIdDataFileName = 25300;
constexpr int kIdDataFileList = 25350;
constexpr int kIdDataDirectoryList = 2010;
constexpr int kIdDataDirectory = 25602;
constexpr int kIdMergeViewPrintNext = 100;
constexpr int kIdMergeViewSkipNext = 101;
constexpr int kIdMergeViewPrintAll = 102;

// The flags the Merge dialog pushes before the names.
constexpr std::int16_t kMergeFlagDescription = 0x08;
constexpr std::int16_t kMergeFlagSaveAs = 0x20;

// The steps of the merge view (popped by command 116).
constexpr std::int16_t kMergeStepPrint = 1;
constexpr std::int16_t kMergeStepSkip = 2;
constexpr std::int16_t kMergeStepPrintAll = 3;
constexpr std::int16_t kMergeStepCancel = 4;
constexpr std::int16_t kMergeStepPrintNext = 5;

BOOL MERGEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SELDATADLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL MVPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Pops flags, data file, save-as name and description; the dialog's
// result is the mode (1 print, 2 view, 3 save as). 1, -2 or -3.
LONG CmdMerge(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdMergeViewStep(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// The document's own merge settings merged and printed without a word
// to anyone (the /r switch); the instance then ends, its status saying
// whether every record was printed.
LONG CmdMergeAndPrintUnattended(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// The merge view's dialog while it is up.
HWND MergeViewWindow();
// Whether a merge runs (its source open).
bool MergeRunning();
// A running merge ended as Cancel in its view ends it: the view closed,
// the fields' names shown again (the document is closed).
void EndRunningMerge();
// The merge ended and its source closed (the program closes).
void ResetMerge();

// The data and description files (buffers of kDosPathMax + 1) the
// document's merge settings name, made absolute; false when there is no
// data file or one lies outside the document's folder (571 told).
bool DocumentMergeFiles(char* data, char* description);
// The absolute name the last data or description file dialog accepted.
const char* ChosenMergeDataFile();
