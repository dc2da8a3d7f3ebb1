// Spell > Spelling's options and the Change Language dialog: the proofing
// word's two bits, the lexicon directory kept under "dictionary" and the
// languages found there by their files' names.
#include "shell/spellopts.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/document.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dosfind.h"
#include "platform/dosfile.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/swapstore.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/helperlink.h"
#include "shell/options.h"
#include "shell/startup.h"
#include "shell/stylecmds.h"
#include "view/lookups.h"
#include "view/viewstate.h"
#include "vlmspell/speller.h"

// Two dialog procedures here edit the spelling settings and share the helpers that search a
// directory for lexicon files and list their languages. SPELLOPTSPROC writes the proofing bits to
// SpellOptions and can open CHGLANGPROC, which keeps the directory and default language in the
// profile and sets the document's own language. FindLexiconLanguages turns file names into
// language numbers, FillLanguageList shows those that have a dictionary, and SelectedLanguage
// reads a choice back. Each dialog ends with a number that tells its caller what is left to do;
// CmdSpelling turns 1 and 2 into posted commands.
SpellOptionsState SpellOptions;

void ResetSpellOptions() { SpellOptions = SpellOptionsState{}; }

namespace {

// Language numbers start at 1, so a string's id is the first id plus n - 1: language 3 has its
// name at 188 and its code at 208. The names have the 20 ids 186 to 205 and the codes 206 to 225,
// so a language 21 would run into the next block.
constexpr WORD kStrFirstLanguageName = 186;
constexpr WORD kStrFirstLanguageCode = 206;
constexpr WORD kStrLexiconPattern = 226;
constexpr WORD kStrNoDictionaryInstalled = 1975;
constexpr int kPathFieldMax = 78;
// A DOS name the kernel takes, pattern included.
constexpr std::size_t kDosNameMax = 79;

// A null stream or a null rectangle list counts as the main text; both tests must hold.
bool EditingMainText() {
  return (!DocumentText.CurrentStream || DocumentText.CurrentStream == &DocumentText.MainTextHead) &&
         (!FlowRects.CurrentTfpList || FlowRects.CurrentTfpList == &FlowRects.PageTfpList);
}

void LowerInPlace(char* text) {
  for (char* c = text; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
}

// The language number of a lexicon's file name ("VE" + code + ...), 0 none.
WORD LanguageOfLexicon(const char* name) {
  // The code is read from the third and fourth characters, so a shorter name has none to compare.
  if (std::strlen(name) < 4) return 0;
  for (WORD n = 1; n <= kLanguageCount; ++n) {
    char code[8] = "";
    LoadResString(WORD(kStrFirstLanguageCode + n - 1), code, sizeof code);
    // Only the file name's letters are raised to upper case, so the code strings in the resources
    // have to be upper case to match.
    if (std::toupper(static_cast<unsigned char>(name[2])) == code[0] &&
        std::toupper(static_cast<unsigned char>(name[3])) == code[1])
      return n;
  }
  return 0;
}

// The lexicon pattern fits a DOS name after the directory.
bool PatternFits(const char* directory) {
  char pattern[16] = "";
  LoadResString(kStrLexiconPattern, pattern, sizeof pattern);
  // The 1 is for the backslash between directory and pattern. With a pattern of 12 characters a
  // directory of 66 just fits, 66 + 1 + 12 = 79, and one of 67 does not.
  return std::strlen(directory) + 1 + std::strlen(pattern) <= kDosNameMax;
}

// The list emptied and filled with the languages found whose spelling
// dictionary is installed; the given one selected. True when none was
// found. A lexicon without its dictionary is named in the dialog's note
// instead: choosing it would end every check with 173.
bool FillLanguageList(HWND dialog, int id, const char* directory, WORD select) {
  SendDlgItemMessage(dialog, id, LB_RESETCONTENT, 0, 0);
  WORD lexicons[32], found[32];
  int lexiconCount = FindLexiconLanguages(directory, lexicons, 32);
  int count = 0;
  std::string missing;
  for (int i = 0; i < lexiconCount; ++i) {
    std::string affix, words;
    if (FindSpellerDictionary(directory, lexicons[i], &affix, &words)) {
      found[count++] = lexicons[i];
      continue;
    }
    char name[40] = "";
    LoadResString(WORD(kStrFirstLanguageName + lexicons[i] - 1), name, sizeof name);
    missing += (missing.empty() ? "" : ", ") + std::string(name);
  }
  char note[kMessageBufferBytes] = "";
  if (!missing.empty()) FormatResString(kStrNoDictionaryInstalled, note, missing.c_str());
  // Set even when the note is empty, so that a note left from the previous directory disappears.
  SetDlgItemText(dialog, kIdMissingLanguages, note);
  for (int i = 0; i < count; ++i) {
    char name[40] = "";
    LoadResString(WORD(kStrFirstLanguageName + found[i] - 1), name, sizeof name);
    LRESULT at = SendDlgItemMessage(dialog, id, LB_ADDSTRING, 0, LPARAM(name));
    if (at < 0) continue;
    // The list box decides where a name lands, so the language number travels with the entry as
    // its data and not as its position.
    SendDlgItemMessage(dialog, id, LB_SETITEMDATA, WPARAM(at), LPARAM(found[i]));
    // When the wanted language is not among those found nothing is selected, and SelectedLanguage
    // then gives 0.
    if (found[i] == select) SendDlgItemMessage(dialog, id, LB_SETCURSEL, WPARAM(at), 0);
  }
  return count == 0;
}

// The language number selected in the list, 0 none.
WORD SelectedLanguage(HWND dialog, int id) {
  LRESULT at = SendDlgItemMessage(dialog, id, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR || at < 0) return 0;
  LRESULT n = SendDlgItemMessage(dialog, id, LB_GETITEMDATA, WPARAM(at), 0);
  return n >= 1 && n <= kLanguageCount ? WORD(n) : 0;
}

struct ChangeLanguageState {
  // The path the lists were last filled from. CHGLANGPROC compares the field with it to tell
  // whether a refill is due.
  char lastPath[kPathFieldMax + 2] = "";
};
ChangeLanguageState ChangeLanguage;

// The field's path as it would be kept: plain and lower case.
void ReadPathField(HWND dialog, char* out, int size) {
  GetDlgItemText(dialog, kIdLanguagePath, out, size);
  NormalizeDirectory(out);
  LowerInPlace(out);
}

// Both lists come from the same directory, so when the first finds no language the second is just
// emptied, without another search.
void RefillBoth(HWND dialog, const char* path, WORD defaultLanguage, WORD documentLanguage) {
  bool none = FillLanguageList(dialog, kIdDefaultLanguage, path, defaultLanguage);
  if (!none)
    FillLanguageList(dialog, kIdDocumentLanguage, path, documentLanguage);
  else
    SendDlgItemMessage(dialog, kIdDocumentLanguage, LB_RESETCONTENT, 0, 0);
}

void RefuseLongPath(HWND dialog, const char* path) {
  char text[kMessageBufferBytes];
  FormatResString(kMsgNotADirectoryPath, text, path);
  AppMessageBox(dialog, text, ProgramTitle(), kMbIconStop, kHelpNotADirectory);
  SetFocus(GetDlgItem(dialog, kIdLanguagePath));
}

}  // namespace

int FindLexiconLanguages(const char* directory, WORD* out, int capacity) {
  // The empty test also protects search.back() below, which needs at least one character.
  if (!directory || !*directory || !PatternFits(directory) || !IsValidDirectory(directory)) return 0;
  char pattern[16] = "";
  LoadResString(kStrLexiconPattern, pattern, sizeof pattern);
  std::string search = directory;
  if (search.back() != '\\') search += '\\';
  search += pattern;
  DosFindData data{};
  int count = 0;
  for (int r = DosFindFirst(search, 0, &data); r == DOS_OK && count < capacity; r = DosFindNext(&data)) {
    WORD n = LanguageOfLexicon(data.name);
    bool seen = false;
    // Several lexicon files may carry the same language code; the language is listed once, at its
    // first file.
    for (int i = 0; i < count; ++i) seen = seen || out[i] == n;
    if (n && !seen) out[count++] = n;
  }
  DosFindClose(&data);
  return count;
}

BOOL SPELLOPTSPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogControls(dialog);
      bool main = EditingMainText();
      CheckDlgButton(dialog, kIdProofFromStart, main && (SpellOptions.Proofing & kProofFromStart));
      // The second bit is stored the other way round: set means the box is unchecked. With both
      // bits 0 the first box is clear and the second checked.
      CheckDlgButton(dialog, kIdProofAssociated, main && !(SpellOptions.Proofing & kProofNoAssociatedText));
      EnableWindow(GetDlgItem(dialog, kIdProofFromStart), main);
      EnableWindow(GetDlgItem(dialog, kIdProofAssociated), main);
      return TRUE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
        case kIdEditDictionary:
          // Unchecked because disabled is no choice of the user's.
          if (IsWindowEnabled(GetDlgItem(dialog, kIdProofFromStart))) {
            // Only the two bits shown here are cleared; the word's other bits pass through
            // unchanged.
            WORD p = WORD(SpellOptions.Proofing & ~(kProofFromStart | kProofNoAssociatedText));
            if (IsDlgButtonChecked(dialog, kIdProofFromStart)) p |= kProofFromStart;
            if (!IsDlgButtonChecked(dialog, kIdProofAssociated)) p |= kProofNoAssociatedText;
            SpellOptions.Proofing = p;
          }
          EndDialog(dialog, wParam == IDOK ? 1 : 2);
          return TRUE;
        case kIdLanguageOptions: {
          WORD context = DialogContextId();
          SetDialogContext(kDlgChangeLanguage);
          // What the inner dialog changes takes effect at its own OK, so cancelling this dialog
          // afterwards does not undo it.
          int r = RunModalDialog(Startup.Instance, MAKEINTRESOURCE(kDlgChangeLanguage), dialog, &CHGLANGPROC);
          SetDialogContext(context);
          // Hyphenation follows the language: the hyphenator gets another
          // chance and the new dictionary, and the hyphenated text is laid
          // out again.
          if (r > 0) ReformatHyphenatedText();
          SetFocus(dialog);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

BOOL CHGLANGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogControls(dialog);
      // With 78 characters at most, the field's text and its terminator fit the 80-byte buffers
      // used here.
      SendDlgItemMessage(dialog, kIdLanguagePath, EM_LIMITTEXT, kPathFieldMax, 0);
      char path[kPathFieldMax + 2] = "";
      GetProfileString(kProgramSection, "dictionary", "", path, sizeof path);
      LowerInPlace(path);
      SetDlgItemText(dialog, kIdLanguagePath, path);
      // Without this the first loss of focus would find the path changed and refill the lists for
      // nothing.
      std::strcpy(ChangeLanguage.lastPath, path);
      WORD defaultLanguage = WORD(GetProfileInt(kProgramSection, "dictlang", 1));
      if (*path && IsValidDirectory(path)) RefillBoth(dialog, path, defaultLanguage, Document.DocumentLanguage);
      SetFocus(GetDlgItem(dialog, kIdDocumentLanguage));
      // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move
      // the focus to its own default control.
      return FALSE;
    }
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      switch (wParam) {
        case kIdLanguagePath:
          // The lists follow the path when the field is left, not at each keystroke, since a
          // refill searches the disk.
          if (notification == EN_KILLFOCUS) {
            char path[kPathFieldMax + 2] = "";
            ReadPathField(dialog, path, sizeof path);
            if (std::strcmp(path, ChangeLanguage.lastPath) != 0) {
              // Both selections are read before the refill empties the lists, and stay selected if
              // the new directory has those languages too.
              WORD d = SelectedLanguage(dialog, kIdDefaultLanguage);
              WORD c = SelectedLanguage(dialog, kIdDocumentLanguage);
              std::strcpy(ChangeLanguage.lastPath, path);
              RefillBoth(dialog, path, d, c);
            }
          }
          return TRUE;
        case kIdDefaultLanguage:
        case kIdDocumentLanguage:
          // A selection change that leaves nothing selected falls to the last entry: with 5
          // entries, index 4.
          if (notification == LBN_SELCHANGE &&
              SendDlgItemMessage(dialog, int(wParam), LB_GETCURSEL, 0, 0) == LB_ERR) {
            LRESULT count = SendDlgItemMessage(dialog, int(wParam), LB_GETCOUNT, 0, 0);
            if (count > 0) SendDlgItemMessage(dialog, int(wParam), LB_SETCURSEL, WPARAM(count - 1), 0);
          }
          return TRUE;
        case IDOK: {
          char path[kPathFieldMax + 2] = "";
          if (!TakePathField(dialog, kIdLanguagePath, path, sizeof path)) return TRUE;
          // An empty path passes and is kept as no directory.
          if (*path && !PatternFits(path)) {
            RefuseLongPath(dialog, path);
            return TRUE;
          }
          // Lowered before the comparison, which is case-sensitive. The kept entry is compared as
          // it stands, so one with capitals counts as changed and is rewritten.
          LowerInPlace(path);
          int result = 0;
          char kept[kPathFieldMax + 2] = "";
          GetProfileString(kProgramSection, "dictionary", "", kept, sizeof kept);
          if (std::strcmp(path, kept) != 0) {
            WriteProfileString(kProgramSection, "dictionary", path);
            result = 1;
          }
          WORD d = SelectedLanguage(dialog, kIdDefaultLanguage);
          // No selection leaves the entry alone. A new default language does not set the result,
          // so by itself it causes no new layout of hyphenated text in the calling dialog.
          if (d && d != GetProfileInt(kProgramSection, "dictlang", 1)) {
            char number[8];
            std::snprintf(number, sizeof number, "%u", unsigned(d));
            WriteProfileString(kProgramSection, "dictlang", number);
          }
          WORD c = SelectedLanguage(dialog, kIdDocumentLanguage);
          // A changed document language, like a changed directory, gives 1, on which SPELLOPTSPROC
          // has the hyphenated text laid out again.
          if (c && c != Document.DocumentLanguage) {
            SetDocumentLanguage(c);
            result = 1;
          }
          EndDialog(dialog, result);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

LONG CmdSpelling(HINSTANCE, HWND, WORD, LPARAM, LONG dialogResult) {
  // The follow-up command is posted, not called, so it runs from the message queue after this
  // function has returned. A result of 0, from Cancel, posts nothing.
  if (dialogResult == 1) PostMessage(Frame.Window, WM_COMMAND, kCmdSpellingDialog, 0);
  if (dialogResult == 2) PostMessage(Frame.Window, WM_COMMAND, kCmdEditDictionary, 0);
  return dialogResult;
}
