// The search run of Find & Replace: its start from the five items the
// dialog handed over, one step at a time in the progress dialog (1012)
// or all at once for Replace All, stream after stream through the
// document text walk, and its end with the results.
#include "shell/findcmd.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/findrun.h"
#include "engine/documenttext.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/textwalk.h"
#include "engine/undolevels.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/options.h"
#include "shell/place.h"
#include "shell/startup.h"
#include "shell/stylesbox.h"
#include "shell/textwalk.h"
#include "view/caret.h"
#include "view/modes.h"
#include "view/viewstate.h"

FindRunState FindRun;

void ResetFindRun() { FindRun = FindRunState{}; }

namespace {

constexpr WORD kMsgFindResults = 49;
constexpr WORD kHelpFindResults = 1035;
// The attribute bits the Attributes dialog offers.
constexpr WORD kChoosableAttributes = 0x0004 | 0x0008 | 0x0010 | 0x0020 | 0x4000;
constexpr int kQueuedTextBytes = 4096;
// Bits of the options word that only a running search sets.
constexpr WORD kRunBits = kFindRunning | kFindNewStream | kFindPairPrescan;

bool Backwards() { return FindReplace.Options & kFindBackwards; }
bool ReplacingAll() { return FindReplace.Options & kFindReplaceAll; }
bool StyleMode() { return FindReplace.Options & kFindStyleMode; }

// Whether a finished stream leads on to the next one: not backwards and
// not with associated text left out. The draft view walks on too: a
// match in a frame, a footnote or a header becomes its edited stream.
bool WalksOn() { return !Backwards() && !(FindReplace.Options & kFindMainTextOnly); }

bool EditingMainText() {
  return DocumentText.CurrentStream == nullptr || DocumentText.CurrentStream == &DocumentText.MainTextHead;
}

// The queue is untrusted: every item must be there and fit.
bool TakeQueuedItems() {
  std::int16_t findSet = 0, replaceSet = 0, options = 0;
  // Room for texts far past the dialog's fields; they are cut to the
  // record's length below.
  static char find[kQueuedTextBytes], replace[kQueuedTextBytes];
  find[0] = replace[0] = 0;
  if (!PopArgInt(&findSet) || !PopArgInt(&replaceSet) || !PopArgInt(&options) ||
      !PopArgString(find, sizeof find) || !PopArgString(replace, sizeof replace)) {
    ClearArgQueue();
    return false;
  }
  FindReplaceSettings settings;
  settings.FindAttributeSet = WORD(findSet) & kChoosableAttributes;
  settings.ReplaceAttributeSet = WORD(replaceSet) & kChoosableAttributes;
  settings.Options = WORD(options);
  lstrcpyn(settings.FindText, find, sizeof settings.FindText);
  lstrcpyn(settings.ReplaceText, replace, sizeof settings.ReplaceText);
  TakeFindSettings(settings);
  return find[0] != 0;
}

void ShowLabelled(HWND dialog, int id, const char* text) {
  char label[32] = "";
  GetDlgItemText(dialog, id, label, sizeof label);
  char line[kFindTextBytes + 40];
  std::snprintf(line, sizeof line, "%s  %s", label, text);
  SetDlgItemText(dialog, id, line);
}

// Replace All's page table: cut once from the page of the first change.
void MarkPagesOnce() {
  if (FindRun.PagesMarked || !EditingMainText() || !LayoutViewShown()) return;
  FindRun.PagesMarked = true;
  WORD page = 1;
  if (Backwards() || !PageOfPosition(Search.SearchParagraph, Search.MatchStart, &page)) page = 1;
  TruncatePageTable(page > 1 ? WORD(page - 1) : 0);
}

// The match in Search replaced; false when the record could not change.
bool ReplaceFound(bool undo) {
  switch (ReplaceMatchAndGoOn(undo, true)) {
    case ReplaceStatus::kFailed: return false;
    case ReplaceStatus::kTooLong: FindRun.TooLong = true; return true;
    case ReplaceStatus::kUnchanged: return true;
    case ReplaceStatus::kJoinRefused: FindRun.TooLong = true; [[fallthrough]];
    case ReplaceStatus::kReplaced:
      ++FindRun.ReplacedCount;
      FindRun.Changed = true;
      return true;
  }
  return false;
}

// Style mode: each paragraph of the style found; Replace All gives it the
// replace text's style at once.
int StyleStep() {
  for (;;) {
    bool first = FindRun.FirstStep;
    FindRun.FirstStep = false;
    if (FindNextStyleMatch(first) != kMatchFound) return kStepStreamEnd;
    ++FindRun.FoundCount;
    if (ReplacingAll()) {
      if (ReplaceParagraphStyle(Search.SearchParagraph, FindReplace.ReplaceText, true, true)) {
        ++FindRun.ReplacedCount;
        FindRun.Changed = true;
      }
      continue;
    }
    int shown = ShowFoundText(FindRun.Dialog, false);
    if (shown == kStepNotShown) {
      --FindRun.FoundCount;
      continue;
    }
    return shown;
  }
}

// The progress dialog's end: the styles box it hid shown again, the
// dialog gone, then Layout mode back when the dispatcher had left it.
void EndProgressDialog(HWND dialog) {
  if (FindRun.StylesBoxHidden && !StylesBox.Shown) CmdShowStylesBox(0, 0, 0, 0, 0);
  FindRun.StylesBoxHidden = false;
  EndDialog(dialog, 0);
  if (FindRun.DraftForSearch && DraftViewShown()) SetDisplayMode(kViewModeLayout);
  FindRun.DraftForSearch = false;
}

}  // namespace

void PrepareFindProgress() {
  FindRun.DraftForSearch = false;
  if (!(Settings.DefOptions1 & kOptReplaceInDraft) || !LayoutViewShown() || ReplacingAll()) return;
  SetDisplayMode(kViewModeDraft);
  FindRun.DraftForSearch = DraftViewShown();
}

int StartFindReplace(HWND dialog) {
  if (!TakeQueuedItems()) return 0;
  // Without the progress dialog the run is Replace All.
  if (!dialog) SetFindOptions(kFindReplaceAll, 0);
  if (dialog) {
    ShowLabelled(dialog, kIdProgressFinding, FindReplace.FindText);
    ShowLabelled(dialog, kIdProgressReplacing, FindReplace.ReplaceText);
  }
  FreePattern();
  if (!StyleMode() && !CompilePattern()) return 0;
  HideSelectionHighlight();
  StartWalkAtCaret();
  if ((FindReplace.Options & kFindFromStart) || TextWalk.Kind == kWalkNone || Selection.CaretParagraph == kNoRecord) {
    StartWalkAtMainText();
    BeginSearchAt(DocumentText.MainTextHead, 0);
  } else {
    BeginSearchAt(Selection.CaretParagraph, Selection.CaretOffset);
  }
  FindRun.Start = {Search.SearchParagraph, Search.SearchOffset};
  FindRun.FoundCount = FindRun.ReplacedCount = 0;
  FindRun.Changed = FindRun.PagesMarked = FindRun.EndReached = FindRun.TooLong = false;
  FindRun.FirstStep = true;
  FindRun.Running = true;
  FindRun.Dialog = dialog;
  // Replace All is one operation: its records make one undo level, in a
  // batch, which holds them past the level's size.
  if (ReplacingAll()) {
    BeginUndoOperation();
    BeginUndoBatch();
  }
  if (dialog) {
    // The styles box would follow every match's paragraph.
    FindRun.StylesBoxHidden = StylesBox.Shown;
    if (StylesBox.Shown) CmdShowStylesBox(0, 0, 0, 0, 0);
    ShowWalkStatus(dialog, kIdProgressStatus);
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    PostMessage(dialog, kFindStepMessage, 0, 0);
  }
  return 1;
}

int FindNextStep(HWND dialog) {
  HideSelectionHighlight();
  if (Search.SearchParagraph == kNoRecord) return kStepStreamEnd;
  if (StyleMode()) return StyleStep();
  for (bool first = true;; first = false) {
    FindRun.FirstStep = false;
    int r = FindNextMatch(dialog, first);
    if (r != kMatchFound) return r == kMatchCancelled ? kStepStopped : kStepStreamEnd;
    ++FindRun.FoundCount;
    if (ReplacingAll()) {
      MarkPagesOnce();
      if (!ReplaceFound(true)) return kStepStopped;
      continue;
    }
    int shown = ShowFoundText(dialog, false);
    if (shown == kStepNotShown) {
      // Not counted; the search goes on past it.
      --FindRun.FoundCount;
      continue;
    }
    return shown;
  }
}

int ReplaceSelectedMatch() {
  StartNewUndoLevel();
  if (StyleMode()) {
    if (ReplaceParagraphStyle(Search.SearchParagraph, FindReplace.ReplaceText, true, true)) ++FindRun.ReplacedCount;
    FindRun.Changed = true;
    return 1;
  }
  HideSelectionHighlight();
  if (!ReplaceFound(true)) return 0;
  EndEdit(0);
  StartNewUndoLevel();
  return 1;
}

int RunSearchToEnd() {
  for (;;) {
    int r = FindNextStep(0);
    if (r == kStepStopped) return r;
    if (r != kStepStreamEnd) continue;
    FindRun.FirstStep = true;
    SetFindOptions(kFindNewStream, 0);
    if (!WalksOn() || !NextTextStream()) {
      FindRun.EndReached = true;
      return kStepStreamEnd;
    }
  }
}

void EndFindReplace() {
  EndUndoBatch();
  ReturnToSavedStream();
  if (FindRun.Changed || FindRun.ReplacedCount) {
    RecordHandle h = FindRun.Start.paragraph;
    bool live = h != kNoRecord && IsLiveParagraph(h);
    if (EditingMainText()) {
      if (!live) h = DocumentText.MainTextHead;
      PlaceCaretInStream(h, live ? FindRun.Start.offset : 0, false, kPlaceMainText);
    } else if (live) {
      WORD last = WORD(ParagraphLength(h) - 1);
      WORD at = FindRun.Start.offset > last ? last : FindRun.Start.offset;
      SetCaret(h, at);
      SetSelection({h, at}, {h, at}, {h, at});
      RecomputeCaretPosition();
    }
    if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  }
  FindRun.Running = false;
  FindRun.Dialog = 0;
  SetFindOptions(0, kFindNewStream | kFindPairPrescan | kFindRunning);
  FindRun.FirstStep = true;
}

void ShowFindResults(HWND owner) {
  if (FindRun.TooLong) ShowResMessage(owner, kMsgParagraphTooLong, kMbIconExclamation, 0);
  char format[128] = "";
  LoadResString(kMsgFindResults, format, sizeof format);
  char text[192] = "";
  wsprintf(text, format, FindRun.FoundCount, FindRun.ReplacedCount);
  AppMessageBox(owner, text, ProgramTitle(), kMbIconInformation, kHelpFindResults);
  if (StyleMode()) ClearFindTexts();
}

LONG CmdReplaceAll(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (!StartFindReplace(0)) {
    FreePattern();
    EndFindReplace();
    return -2;
  }
  int r = RunSearchToEnd();
  EndFindReplace();
  ShowFindResults(App.FrameWindow);
  FreePattern();
  return r == kStepStreamEnd ? -7 : 0;
}

BOOL SRREPLACEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (!StartFindReplace(dialog)) {
        FreePattern();
        EndFindReplace();
        EndProgressDialog(dialog);
        return TRUE;
      }
      // The start gave Cancel the focus: Enter must not replace.
      return FALSE;
    case kFindStepMessage: {
      int r = FindNextStep(dialog);
      if (r == kStepNotShown) {
        PostMessage(dialog, kFindStepMessage, 0, 0);
      } else if (r == kStepStreamEnd) {
        FindRun.FirstStep = true;
        SetFindOptions(kFindNewStream, 0);
        if (WalksOn() && NextTextStream()) {
          ShowWalkStatus(dialog, kIdProgressStatus);
          PostMessage(dialog, kFindStepMessage, 0, 0);
        } else {
          FindRun.EndReached = true;
          PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        }
      } else if (r == kStepStopped) {
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
          if (!(FindReplace.Options & kFindRunning)) PostMessage(dialog, kFindStepMessage, 0, 0);
          return TRUE;
        case kIdReplaceAndFindNext:
          if (FindReplace.Options & kFindRunning) return TRUE;
          if (FindRun.FoundCount && ReplaceSelectedMatch()) {
            if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
          }
          PostMessage(dialog, kFindStepMessage, 0, 0);
          return TRUE;
        case IDCANCEL:
          if (FindReplace.Options & kFindRunning) {
            SetFindOptions(0, kFindRunning);
            return TRUE;
          }
          {
            bool results = FindRun.ReplacedCount || FindRun.EndReached;
            EndFindReplace();
            if (results) ShowFindResults(dialog);
            FreePattern();
            EndProgressDialog(dialog);
          }
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}
