// Find and replace: the Find & Replace dialog and its Attributes dialog,
// the search run step by step in the progress dialog or at once for
// Replace All, over the edited stream and on through the document text
// walk. The pattern and the matcher are the engine's (engine/findpattern.h),
// the replacement too (engine/replacetext.h).
#pragma once

#include "engine/findpattern.h"
#include "engine/replacetext.h"
#include "engine/streams.h"
#include "platform/types.h"

// FindReplace.Options bits of the dialog and the run.
constexpr WORD kFindStyleMode = 0x0002;
constexpr WORD kFindReplaceAll = 0x0400;
constexpr WORD kFindNewStream = 0x1000;
constexpr WORD kFindFromStart = 0x2000;
constexpr WORD kFindMainTextOnly = 0x4000;

// The dialogs' controls.
constexpr int kIdFindText = 25300;
constexpr int kIdReplaceText = 25301;
constexpr int kIdFindWholeWord = 25550;
constexpr int kIdFindExactCase = 25551;
constexpr int kIdReplaceExactCase = 25553;
constexpr int kIdFromStart = 25555;
constexpr int kIdAssociatedText = 25556;
constexpr int kIdFindBackwards = 25557;
constexpr int kIdStyleMode = 25558;
constexpr int kIdAttributesButton = 25575;
constexpr int kIdReplaceAllButton = 3;
// Attributes: the find group 25550..25555, the replace group 25556..25561
// (Normal, Bold, Italic, Underline, Word Underline, Small Caps).
constexpr int kIdFindAttributeNormal = 25550;
constexpr int kIdReplaceAttributeNormal = 25556;
constexpr int kIdFindExactAttributes = 25562;
constexpr int kIdReplaceExactAttributes = 25563;
// The progress dialog.
constexpr int kIdProgressFinding = 25600;
constexpr int kIdProgressReplacing = 25601;
constexpr int kIdProgressStatus = 25602;
constexpr int kIdReplaceAndFindNext = 3;

// The texts' longest form in the dialog's fields.
constexpr int kFindFieldChars = 40;

// The progress dialog's step message, posted to itself.
constexpr UINT kFindStepMessage = 0x468;
// What the Find & Replace dialog posts to itself on every paint: the
// search's code marked as wanted soon (nothing to do here, see
// docs/shell.md).
constexpr UINT kFindPaintHint = 0x48A;

// FindNextStep's results.
constexpr int kStepStopped = 0;
constexpr int kStepFound = 1;
constexpr int kStepStreamEnd = 2;
constexpr int kStepNotShown = 3;

struct FindRunState {
  DWORD FoundCount = 0;
  DWORD ReplacedCount = 0;
  TextPosition Start{kNoRecord, 0};
  bool Running = false;      // started and not ended
  bool Changed = false;      // replaced since the last acknowledgement
  bool FirstStep = true;     // the stream's first step
  bool PagesMarked = false;  // Replace All marked the page table once
  bool EndReached = false;   // the last stream was finished
  bool TooLong = false;      // a paragraph could not take a result (told once)
  bool OptionsTaken = false; // the options word came from Settings.SearchState
  bool DraftForSearch = false;   // the dispatcher left Layout mode for the progress dialog
  bool StylesBoxHidden = false;  // the progress dialog hid the styles box
  HWND Dialog = 0;
};
extern FindRunState FindRun;
void ResetFindRun();

BOOL SRPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SRATTRPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SRREPLACEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Before the progress dialog (480): Draft mode for the search when the
// speed option asks for it, Layout mode is shown and the run is no
// Replace All; the dialog's end shows Layout mode again.
void PrepareFindProgress();

// 480 (the progress dialog) or 488 (Replace All) sent on; 1.
LONG CmdFindReplace(HINSTANCE, HWND, WORD, LPARAM, LONG);
// -2 the search could not start, 0 it failed or was stopped, -7 it ran
// to the end (the results have been shown).
LONG CmdReplaceAll(HINSTANCE, HWND, WORD, LPARAM, LONG);

// The five items the dialog handed over taken, the pattern compiled and
// the position set; 1, or 0 when the search cannot start.
int StartFindReplace(HWND dialog);
// One step: see the kStep results.
int FindNextStep(HWND dialog);
// The selected match replaced; 1, 0 when it could not be.
int ReplaceSelectedMatch();
// The stream and context of the start back, the caret at the start when
// something was replaced.
void EndFindReplace();
void ShowFindResults(HWND owner);
// The search run through every stream without a dialog (Replace All's
// loop): the kStep result that ended it.
int RunSearchToEnd();
