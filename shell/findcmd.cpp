// The Find & Replace dialog (1016) and its Attributes dialog (1007): the
// texts and options checked and handed on through the argument queue,
// and the command that starts the search they describe.
#include "shell/findcmd.h"

#include <cstdint>
#include <cstring>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/findrun.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/dialogs.h"
#include "shell/startup.h"
#include "shell/stylesbox.h"
#include "view/commandids.h"

namespace {

// Runs the dialog that collects a search and hands it to the command that starts it. SRPROC fills
// the controls from the shared FindReplace settings, and AcceptFindDialog checks the input, stores
// it there and pushes five items on the argument queue. CmdFindReplace then posts the command for
// a progress dialog or for Replace All, whose run takes the items off in the same order. The
// Attributes dialog writes straight into FindReplace, so its choices must be stored before the
// Find dialog is accepted.
constexpr WORD kMsgNoFindText = 831;
constexpr WORD kMsgBadFindStyle = 256;
constexpr WORD kMsgBadReplaceStyle = 832;
constexpr WORD kMsgUnmatchedWildcard = 255;
constexpr WORD kHelpNoFindText = 1275;
constexpr WORD kHelpBadFindStyle = 1085;
constexpr WORD kHelpBadReplaceStyle = 1276;
constexpr WORD kHelpUnmatchedWildcard = 1084;
constexpr WORD kAttributesTemplate = 1007;
constexpr WORD kFindTemplate = 1016;

// The check boxes that follow an option bit.
constexpr struct {
  int id;
  WORD bit;
} kOptionBoxes[] = {{kIdFindExactCase, kFindExactCase},
                    {kIdFindWholeWord, kFindWholeWord},
                    {kIdFindBackwards, kFindBackwards},
                    {kIdReplaceExactCase, kReplaceExactCase}};

// The attribute boxes after each group's Normal, by bit.
constexpr WORD kAttributeBits[] = {0x0004, 0x0008, 0x0010, 0x0020, 0x4000};
// Must equal the number of bits in kAttributeBits, since the group loops index that array with it.
constexpr int kAttributeCount = 5;

// No current stream counts as the main text too.
bool EditingMainText() {
  return DocumentText.CurrentStream == nullptr || DocumentText.CurrentStream == &DocumentText.MainTextHead;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }

// Disabling a box keeps its check mark, so the earlier choices reappear when style mode is
// switched off.
void EnableStyleDependents(HWND dialog, bool styleMode) {
  for (int id : {kIdFindWholeWord, kIdFindExactCase, kIdReplaceExactCase, kIdAttributesButton})
    EnableWindow(GetDlgItem(dialog, id), !styleMode);
}

// The first unescaped pilcrow ends the text (kept, the rest cut); the
// unescaped wildcards counted.
struct DisplayScan {
  bool endsWithMark = false;
  int runs = 0;
  int singles = 0;
};

// Works on the caller's buffer and may shorten it. In "a*<*>?" the first star is a run, "<*>" is
// skipped as a literal star, and the question mark is a single, giving one of each. Wildcards
// after the ending mark are cut off and not counted.
DisplayScan ScanDisplayText(char* text) {
  DisplayScan scan;
  // Read as unsigned bytes, so a character above 0x7F compares equal to its positive code.
  BYTE* s = reinterpret_cast<BYTE*>(text);
  for (std::size_t i = 0; s[i];) {
    // The test of s[i + 1] comes first so that a '<' at the very end never leads to a read past
    // the terminator.
    if (s[i] == '<' && s[i + 1] && s[i + 2] == '>' &&
        (s[i + 1] == '*' || s[i + 1] == '?' || s[i + 1] == kDisplayMark || s[i + 1] == kDisplayTab)) {
      i += 3;
      continue;
    }
    if (s[i] == '*') ++scan.runs;
    if (s[i] == '?') ++scan.singles;
    if (s[i] == kDisplayMark) {
      // At the last character this merely rewrites the terminator, so the cut stays inside the
      // buffer.
      s[i + 1] = 0;
      scan.endsWithMark = true;
      break;
    }
    ++i;
  }
  return scan;
}

bool IsStyleNameOrStar(const char* name) { return std::strcmp(name, "*") == 0 || FindStyle(name) != 0; }

// Shows the message, then returns the user to the field at fault with its whole text selected,
// ready to be typed over. The dialog stays open; the caller has to return without storing
// anything.
void Refuse(HWND dialog, WORD message, WORD help, int focus) {
  ShowResMessage(dialog, message, kMbIconExclamation, help);
  HWND field = GetDlgItem(dialog, focus);
  SetFocus(field);
  SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

// Find or Replace All: the texts checked, the five items pushed.
void AcceptFindDialog(HWND dialog, bool replaceAll) {
  // Works on a copy, so a refused input leaves FindReplace as it was. The copy also brings along
  // the attribute sets and the exact-attribute bits, which the mask below leaves alone because the
  // Attributes dialog owns them.
  FindReplaceSettings settings = FindReplace;
  WORD options = settings.Options;
  options &= WORD(~(kFindExactCase | kFindStyleMode | kFindWholeWord | kFindBackwards | kReplaceExactCase |
                    kFindFromStart | kFindMainTextOnly | kFindEndsWithMark | kReplaceEndsWithMark |
                    kFindReplaceAll));
  for (const auto& box : kOptionBoxes)
    if (Checked(dialog, box.id)) options |= box.bit;
  bool styleMode = Checked(dialog, kIdStyleMode);
  if (styleMode) options |= kFindStyleMode;
  if (Checked(dialog, kIdFromStart)) options |= kFindFromStart;
  // The box has the opposite sense of the bit: unticked means main text only. Outside the main
  // text InitFindDialog leaves it unticked, so the search does not walk on to other streams.
  if (!Checked(dialog, kIdAssociatedText)) options |= kFindMainTextOnly;
  char find[kFindFieldChars + 1] = "";
  char replace[kFindFieldChars + 1] = "";
  GetDlgItemText(dialog, kIdFindText, find, sizeof find);
  GetDlgItemText(dialog, kIdReplaceText, replace, sizeof replace);
  if (!find[0]) {
    Refuse(dialog, kMsgNoFindText, kHelpNoFindText, kIdFindText);
    return;
  }
  if (styleMode) {
    if (!IsStyleNameOrStar(find)) {
      Refuse(dialog, kMsgBadFindStyle, kHelpBadFindStyle, kIdFindText);
      return;
    }
    // An empty replace text is allowed here, while an empty find text has already been refused.
    if (replace[0] && !IsStyleNameOrStar(replace)) {
      Refuse(dialog, kMsgBadReplaceStyle, kHelpBadReplaceStyle, kIdReplaceText);
      return;
    }
    // A star as the replacement needs a star to be found; a named style may still replace a star.
    if (std::strcmp(replace, "*") == 0 && std::strcmp(find, "*") != 0) {
      Refuse(dialog, kMsgUnmatchedWildcard, kHelpUnmatchedWildcard, kIdReplaceText);
      return;
    }
  } else {
    DisplayScan f = ScanDisplayText(find);
    DisplayScan r = ScanDisplayText(replace);
    if (f.endsWithMark) options |= kFindEndsWithMark;
    if (r.endsWithMark) options |= kReplaceEndsWithMark;
    // Each wildcard in the replacement needs a partner of its own kind in the find text. Find
    // "a*b?" with replace "*-*" is refused, as two runs face one, although both texts hold two
    // wildcards.
    if (r.runs > f.runs || r.singles > f.singles) {
      // The scan may have cut the texts, so the fields are given what was really checked. This
      // comes before Refuse, because setting the text afterwards would undo its selection.
      SetDlgItemText(dialog, kIdFindText, find);
      SetDlgItemText(dialog, kIdReplaceText, replace);
      Refuse(dialog, kMsgUnmatchedWildcard, kHelpUnmatchedWildcard, kIdReplaceText);
      return;
    }
  }
  if (replaceAll) options |= kFindReplaceAll;
  settings.Options = options;
  lstrcpyn(settings.FindText, find, sizeof settings.FindText);
  lstrcpyn(settings.ReplaceText, replace, sizeof settings.ReplaceText);
  // Must come before the dialog ends: CmdFindReplace looks at these stored options to choose
  // between Replace All and the progress dialog.
  TakeFindSettings(settings);
  // The order is fixed by TakeQueuedItems: find set, replace set, options, find text, replace
  // text. The casts keep the bit pattern, so options of 0x8001 travel as -32767 and become 0x8001
  // again when cast back to WORD.
  PushArgInt(std::int16_t(settings.FindAttributeSet));
  PushArgInt(std::int16_t(settings.ReplaceAttributeSet));
  PushArgInt(std::int16_t(options));
  PushArgString(find);
  PushArgString(replace);
  EndDialog(dialog, 1);
}

// The fields' own keys. A function key puts the name of the style it
// applies into the field and notes style mode for the keys below (the
// box stays as it is: the dialog's result follows the box). Outside
// style mode Ctrl+Tab and Ctrl+Enter type the tab and the paragraph mark
// of the pattern. Tab and Shift+Tab move on, Enter is the default
// button, Escape cancels.
bool StyleNamedByKey = false;

// Once a function key has named a style this stays true until the dialog closes, whatever the box
// says.
bool FieldsInStyleMode(HWND dialog) { return StyleNamedByKey || Checked(dialog, kIdStyleMode); }

// Calls the edit class's own procedure, so the character does not come back through FindFieldKeys.
LRESULT TypeIntoField(HWND field, BYTE character) {
  return CallWindowProc(Dialogs.EditClassProc, field, WM_CHAR, character, 0);
}

bool PutStyleOfKey(HWND field, WORD key) {
  HLOCAL style = FindStyleByKey(key);
  if (!style) return false;
  // One byte longer than the record's name and zeroed, so a name that fills its field is still
  // terminated after the copy.
  char name[sizeof(StyleRecord::name) + 1] = "";
  std::memcpy(name, Rec<StyleRecord>(style)->name, sizeof(StyleRecord::name));
  SetWindowText(field, name);
  SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  StyleNamedByKey = true;
  return true;
}

// Handles both text fields. Returning 0 swallows the message, and whatever is not handled goes on
// to the edit class. Tab and Enter arrive twice, as a key press and as a character, so both halves
// have to be dealt with.
LRESULT FindFieldKeys(HWND dialog, HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
  if (message == WM_KEYDOWN) {
    if (wParam >= VK_F1 && wParam <= VK_F16) {
      // Style keys count from 1: F1 gives 1 and F16 gives 16. The key is swallowed even when no
      // style belongs to it.
      PutStyleOfKey(field, WORD(wParam - VK_F1 + 1));
      return 0;
    }
    if (wParam == VK_TAB) {
      if (ctrl && !FieldsInStyleMode(dialog)) return TypeIntoField(field, kDisplayTab);
      // A wParam of 1 asks for the previous control, 0 for the next. Posting lets this key message
      // finish before the focus moves.
      if (!ctrl) PostMessage(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
      return 0;
    }
    if (wParam == VK_RETURN && ctrl) {
      if (!FieldsInStyleMode(dialog)) TypeIntoField(field, kDisplayMark);
      return 0;
    }
  } else if (message == WM_CHAR) {
    switch (wParam) {
      // The key press has already acted on Tab and Ctrl+Enter; their characters are dropped here
      // so that the field does not receive them as well.
      case '\t':
      case '\n': return 0;
      case '\r': PostMessage(dialog, WM_COMMAND, IDOK, 0); return 0;
      case 0x1B:
        if (HWND cancel = GetDlgItem(dialog, IDCANCEL)) SetFocus(cancel);
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return 0;
      default: break;
    }
  }
  return CallWindowProc(Dialogs.EditClassProc, field, message, wParam, lParam);
}

constexpr ControlRoute kFindFieldRoutes[] = {
    {kCmdFindReplace, WORD(kIdFindText), WORD(kIdReplaceText), RouteKind::EditKeys, FindFieldKeys},
};

void InitFindDialog(HWND dialog) {
  // The saved options are taken over once. Later openings start from what FindReplace holds, until
  // the run state is reset and they are read again.
  if (!FindRun.OptionsTaken) {
    SetFindOptions(Settings.SearchState, 0xFFFF);
    FindRun.OptionsTaken = true;
  }
  // Style mode and the attribute sets are never remembered.
  SetFindAttributeSets(0, 0);
  SetFindOptions(0, kFindStyleMode | kReplaceExactAttributes | kFindExactAttributes);
  SubclassDialogControls(dialog);
  StyleNamedByKey = false;
  // Removed before being added, so that a row left from an earlier opening is not there twice.
  RemoveControlRoutes(kCmdFindReplace);
  AddControlRoutes(kFindFieldRoutes);
  // The limit matches the buffers of kFindFieldChars + 1 in AcceptFindDialog, so typed text is
  // read back whole.
  SendDlgItemMessage(dialog, kIdFindText, EM_LIMITTEXT, kFindFieldChars, 0);
  SendDlgItemMessage(dialog, kIdReplaceText, EM_LIMITTEXT, kFindFieldChars, 0);
  // Has to precede the filling of the replace field, which must show the typed form; Cancel turns
  // it back into pattern form.
  ShowReplaceTextAsTyped();
  char text[kFindFieldChars + 1];
  lstrcpyn(text, FindReplace.ReplaceText, sizeof text);
  SetDlgItemText(dialog, kIdReplaceText, text);
  lstrcpyn(text, FindReplace.FindText, sizeof text);
  SetDlgItemText(dialog, kIdFindText, text);
  for (const auto& box : kOptionBoxes) CheckDlgButton(dialog, box.id, (FindReplace.Options & box.bit) ? 1 : 0);
  // Starting at the top and walking through associated text apply only from the main text.
  // Elsewhere both boxes are cleared as well as disabled, since a disabled box is still read on
  // accept.
  bool main = EditingMainText();
  CheckDlgButton(dialog, kIdFromStart, main && (FindReplace.Options & kFindFromStart) ? 1 : 0);
  CheckDlgButton(dialog, kIdAssociatedText, main && !(FindReplace.Options & kFindMainTextOnly) ? 1 : 0);
  EnableWindow(GetDlgItem(dialog, kIdFromStart), main);
  EnableWindow(GetDlgItem(dialog, kIdAssociatedText), main);
  CheckDlgButton(dialog, kIdStyleMode, 0);
  EnableStyleDependents(dialog, false);
  HWND field = GetDlgItem(dialog, kIdFindText);
  SetFocus(field);
  SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

// Relies on the five boxes having consecutive ids right after their group's Normal, in the order
// of kAttributeBits.
int AttributeBoxId(int normal, int k) { return normal + 1 + k; }

void CheckAttributeGroup(HWND dialog, int normal, WORD set) {
  CheckDlgButton(dialog, normal, set == 0 ? 1 : 0);
  for (int k = 0; k < kAttributeCount; ++k)
    CheckDlgButton(dialog, AttributeBoxId(normal, k), (set & kAttributeBits[k]) ? 1 : 0);
}

// Normal is not read, as it stands for the empty set. Boxes 0 and 3 give 0x0004 | 0x0020 = 0x0024;
// with nothing ticked the set is 0, and the next opening shows Normal ticked.
WORD AttributeGroupSet(HWND dialog, int normal) {
  WORD set = 0;
  for (int k = 0; k < kAttributeCount; ++k)
    if (Checked(dialog, AttributeBoxId(normal, k))) set |= kAttributeBits[k];
  return set;
}

// A box of a group clicked: Normal clears the others, any other clears
// Normal; Underline and Word Underline exclude each other.
void AttributeBoxClicked(HWND dialog, int normal, int id) {
  if (id == normal) {
    if (Checked(dialog, id))
      for (int k = 0; k < kAttributeCount; ++k) CheckDlgButton(dialog, AttributeBoxId(normal, k), 0);
    return;
  }
  // Unticking a box leaves the rest alone, even if none remains ticked.
  if (!Checked(dialog, id)) return;
  CheckDlgButton(dialog, normal, 0);
  // Indexes 2 and 3 are tied to the order of kAttributeBits, so reordering that array means
  // changing them too.
  int underline = AttributeBoxId(normal, 2), word = AttributeBoxId(normal, 3);
  if (id == underline) CheckDlgButton(dialog, word, 0);
  if (id == word) CheckDlgButton(dialog, underline, 0);
}

}  // namespace

BOOL SRPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitFindDialog(dialog);
      // FALSE because InitFindDialog has set the focus itself; TRUE would let the dialog manager
      // choose the control.
      return FALSE;
    case WM_PAINT:
      PostMessage(dialog, kFindPaintHint, 0, 0);
      return FALSE;
    case kFindPaintHint:
      // Code is never discarded here: nothing is waiting to be loaded.
      return TRUE;
    case WM_DESTROY:
      RemoveControlRoutes(kCmdFindReplace);
      StyleNamedByKey = false;
      return FALSE;
    case WM_COMMAND: {
      if (CommandNotification(lParam) != BN_CLICKED && (wParam == kIdFindText || wParam == kIdReplaceText))
        return FALSE;
      switch (wParam) {
        case kIdFromStart:
        case kIdAssociatedText:
          // A backward search neither starts at the top nor walks on to other streams, so ticking
          // one side clears the other.
          if (Checked(dialog, int(wParam))) CheckDlgButton(dialog, kIdFindBackwards, 0);
          return TRUE;
        case kIdFindBackwards:
          if (Checked(dialog, kIdFindBackwards)) {
            CheckDlgButton(dialog, kIdFromStart, 0);
            CheckDlgButton(dialog, kIdAssociatedText, 0);
          }
          return TRUE;
        case kIdStyleMode:
          EnableStyleDependents(dialog, Checked(dialog, kIdStyleMode));
          return TRUE;
        case kIdAttributesButton:
          // The context follows whichever dialog is in front and is set back once the inner one
          // closes.
          SetDialogContext(kAttributesTemplate);
          RunModalDialog(ProgramInstance(), MAKEINTRESOURCE(kAttributesTemplate), dialog, SRATTRPROC);
          SetDialogContext(kFindTemplate);
          SetFocus(GetDlgItem(dialog, kIdFindText));
          return TRUE;
        case IDOK:
          AcceptFindDialog(dialog, false);
          return TRUE;
        case kIdReplaceAllButton:
          AcceptFindDialog(dialog, true);
          return TRUE;
        case IDCANCEL:
          // Outside the dialog the replace text is kept in pattern form.
          if (!(FindReplace.Options & kFindStyleMode)) KeepReplaceTextAsPattern();
          EndDialog(dialog, 0);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

BOOL SRATTRPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SubclassDialogControls(dialog);
      CheckAttributeGroup(dialog, kIdFindAttributeNormal, FindReplace.FindAttributeSet);
      CheckAttributeGroup(dialog, kIdReplaceAttributeNormal, FindReplace.ReplaceAttributeSet);
      CheckDlgButton(dialog, kIdFindExactAttributes, (FindReplace.Options & kFindExactAttributes) ? 1 : 0);
      CheckDlgButton(dialog, kIdReplaceExactAttributes, (FindReplace.Options & kReplaceExactAttributes) ? 1 : 0);
      return TRUE;
    case WM_COMMAND: {
      int id = int(wParam);
      // The ranges need the ids in ascending order: find group, replace group, then the two exact
      // boxes.
      if (id >= kIdFindAttributeNormal && id < kIdReplaceAttributeNormal) {
        AttributeBoxClicked(dialog, kIdFindAttributeNormal, id);
        return TRUE;
      }
      if (id >= kIdReplaceAttributeNormal && id < kIdFindExactAttributes) {
        AttributeBoxClicked(dialog, kIdReplaceAttributeNormal, id);
        return TRUE;
      }
      if (id == IDOK) {
        // Nothing is stored before OK, so Cancel needs no undoing.
        SetFindAttributeSets(AttributeGroupSet(dialog, kIdFindAttributeNormal),
                             AttributeGroupSet(dialog, kIdReplaceAttributeNormal));
        WORD exact = 0;
        if (Checked(dialog, kIdFindExactAttributes)) exact |= kFindExactAttributes;
        if (Checked(dialog, kIdReplaceExactAttributes)) exact |= kReplaceExactAttributes;
        // Both bits are in the mask, so an unticked box clears its bit.
        SetFindOptions(exact, kFindExactAttributes | kReplaceExactAttributes);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// Starts no search itself; the five items stay in the queue for the posted command. The frame
// window receives it, or the given window when there is no frame.
LONG CmdFindReplace(HINSTANCE, HWND window, WORD, LPARAM, LONG) {
  WORD next = (FindReplace.Options & kFindReplaceAll) ? kCmdReplaceAll : kCmdFindReplaceProgress;
  PostMessage(App.FrameWindow ? App.FrameWindow : window, WM_COMMAND, next, 0);
  return 1;
}
