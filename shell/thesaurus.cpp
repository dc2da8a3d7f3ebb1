// The thesaurus lookup: the word picked at the caret, the program asked
// through a shared block whose replies are bounded before use (meanings
// at 16, synonyms at 30 and within the block), and the modeless dialog
// with its history of looked-up words.
#include "shell/thesaurus.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/helperlink.h"
#include "shell/place.h"
#include "shell/spellcheck.h"
#include "shell/startup.h"
#include "view/lookups.h"

// Looks up the document's word in a helper program and runs the dialog that shows its meanings and
// synonyms and can put a chosen one in the document. CmdThesaurus takes the word, connects,
// allocates the block and makes the first lookup before it creates the dialog; from then on
// THESDLGPROC works on the state left in ThesaurusLookup. LookUp and Synonyms overwrite the same
// block, so each copies its reply into strings at once. LookedUp is the word whose meanings are
// shown, Current the replacement or next word to look up, and DocumentWord the one last taken from
// or put into the document. CloseLookup gives back the link, the block and the window.
ThesaurusLookupState ThesaurusLookup;

// Clears the fields but frees nothing, so the block and the link must be released first.
void ResetThesaurusLookup() { ThesaurusLookup = ThesaurusLookupState{}; }

namespace {

ThesaurusLookupState& T = ThesaurusLookup;

constexpr int kMeaningsShown = 16;
constexpr int kSynonymsShown = 30;
// One byte less than a word slot, leaving room for the terminating zero.
constexpr int kWordLimit = kThesaurusWordBytes - 1;
constexpr int kContinuationIndent = 8;
constexpr WORD kHelpOutOfMemory = 1005;

// Takes an unsigned byte so that accented letters, 192 and up, compare correctly. 215 and 247 are
// left out: they are the multiplication and division signs in the Windows Latin character set.
bool IsLetter(BYTE c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c != 215 && c != 247); }
bool IsBlank(BYTE c) { return c == 9 || (c >= 10 && c <= 13) || c == ' ' || c == kHardSpace; }
// Bytes that open an embedded code. Callers pass the whole code with StepOverCode, so its contents
// aren't read as text.
bool IsCodeStart(BYTE c) { return c == kToggleCode || c == kFieldCode || c == kDataCode || c == kBracketOpen; }

// Copies the text so that no lock is held while the caller scans it. The last byte, the paragraph
// mark, is left out: length 6 gives 5 bytes. A failed lock or a zero length gives an empty string.
std::string ParagraphBytes(RecordHandle h) {
  std::string s;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return s;
  if (BYTE* t = LockTextBlock(p)) {
    s.assign(reinterpret_cast<const char*>(t), p->length ? p->length - 1u : 0u);
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return s;
}

// Cuts the text to fit and always ends it with a zero; the slot must be kThesaurusWordBytes long.
void Copy(char* slot, const char* text) { lstrcpyn(slot, text, kThesaurusWordBytes); }

// HM_CHECK_WORD for the word: the meanings' texts kept (at most 16), their
// count; 0 or less when the word is not in the thesaurus.
int LookUp(const char* word) {
  if (!T.Buffer || !HelperLink.Thesaurus) return 0;
  std::memset(T.Buffer, 0, kThesaurusBlockBytes);
  std::size_t n = std::min<std::size_t>(std::strlen(word), kWordLimit);
  // The block was just zeroed and n stops at kWordLimit, so the word is terminated. Hard spaces go
  // out as plain ones.
  for (std::size_t i = 0; i < n; ++i) T.Buffer[i] = BYTE(word[i]) == kHardSpace ? ' ' : word[i];
  LRESULT reply = SendToHelper(HelperLink.Thesaurus, HM_CHECK_WORD, App.FrameWindow, LPARAM(T.Buffer));
  // A zero in the last byte keeps string reads inside the block, whatever the reply holds.
  T.Buffer[kThesaurusBlockBytes - 1] = 0;
  // The count is the low word read as signed: 0xFFFF becomes -1, not 65535.
  int count = int(short(LOWORD(LPARAM_LONG(reply))));
  if (count <= 0) return count;
  count = std::min(count, kMeaningsShown);
  // Reached only with a positive count, so a failed lookup leaves the earlier meanings in place.
  T.Meanings.clear();
  for (int i = 0; i < count; ++i) {
    // Meanings lie in slots of fixed size, and a text that fills its slot is cut before the next
    // one.
    const char* text = T.Buffer + i * kThesaurusMeaningBytes;
    T.Meanings.emplace_back(text, strnlen(text, kThesaurusMeaningBytes - 1));
  }
  return count;
}

// The synonyms of meaning n (from 1): at most 30, each within the block.
std::vector<std::string> Synonyms(int meaning) {
  std::vector<std::string> out;
  if (!T.Buffer) return out;
  T.Buffer[0] = 0;
  LRESULT reply = SendToHelper(HelperLink.Thesaurus, HM_GET_ITEM, WPARAM(meaning), LPARAM(T.Buffer));
  T.Buffer[kThesaurusBlockBytes - 1] = 0;
  int count = std::min<int>(int(short(LOWORD(LPARAM_LONG(reply)))), kSynonymsShown);
  std::size_t at = 0;
  for (int i = 0; i < count && at < std::size_t(kThesaurusBlockBytes); ++i) {
    // Synonyms lie end to end, each closed by a zero: after "big" at 0 the next starts at 4. The
    // step uses the full length even when the kept copy is cut to kWordLimit. A negative count
    // skips the loop.
    std::size_t len = strnlen(T.Buffer + at, kThesaurusBlockBytes - at);
    out.emplace_back(T.Buffer + at, std::min<std::size_t>(len, kWordLimit));
    at += len + 1;
  }
  return out;
}

// The meaning's text word-wrapped at the list's width, later lines
// indented; a word wider than the list stays on one line.
void ShowMeaningText(HWND dialog, int meaning) {
  HWND list = GetDlgItem(dialog, kIdThesMeaning);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  if (meaning < 1 || meaning > int(T.Meanings.size())) return;
  RECT r{};
  GetClientRect(list, &r);
  HDC dc = GetDC(list);
  HFONT font = HFONT(SendMessage(list, WM_GETFONT, 0, 0));
  // A DC from GetDC doesn't carry the control's font, so the list's own is selected for the widths
  // to match what it draws.
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  auto width = [&](const std::string& s) { return int(LOWORD(GetTextExtent(dc, s.c_str(), int(s.size())))); };
  const std::string& text = T.Meanings[meaning - 1];
  std::string line, indent(kContinuationIndent, ' ');
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    std::string tried = line.empty() ? word : line + " " + word;
    // An empty list means this is the first line, which gets no indent. If "a small house" fits
    // only up to "small", the list gets "a small" and then "house" after eight spaces.
    bool first = SendMessage(list, LB_GETCOUNT, 0, 0) == 0;
    if (!line.empty() && width((first ? "" : indent) + tried) > r.right) {
      SendMessage(list, LB_ADDSTRING, 0, LPARAM(((first ? "" : indent) + line).c_str()));
      line = word;
    } else {
      line = tried;
    }
    at = end + 1;
  }
  if (!line.empty()) {
    bool first = SendMessage(list, LB_GETCOUNT, 0, 0) == 0;
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(((first ? "" : indent) + line).c_str()));
  }
  // The old font goes back before the DC is released.
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
}

void ShowSynonyms(HWND dialog, int meaning) {
  HWND list = GetDlgItem(dialog, kIdThesSynonyms);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> words = Synonyms(meaning);
  // An empty entry stands in for no synonyms, so there is a row to select and front() is valid.
  if (words.empty()) words.emplace_back();
  for (const std::string& w : words) SendMessage(list, LB_ADDSTRING, 0, LPARAM(w.c_str()));
  SendMessage(list, LB_SETCURSEL, 0, 0);
  // The first synonym becomes the proposed replacement, so Current no longer holds the word that
  // was looked up.
  Copy(T.Current, words.front().c_str());
  SetDlgItemText(dialog, kIdThesReplaceWith, T.Current);
}

// Meaning 1 of the looked-up word, the variations and its synonyms.
void ShowLookup(HWND dialog) {
  SetDlgItemText(dialog, kIdThesLookedUp, T.LookedUp);
  T.ShownMeaning = 1;
  ShowMeaningText(dialog, 1);
  HWND variations = GetDlgItem(dialog, kIdThesVariations);
  SendMessage(variations, LB_RESETCONTENT, 0, 0);
  for (int i = 1; i <= int(T.Meanings.size()); ++i) {
    // Each meaning is listed by its first synonym, so row 0 stands for meaning 1. This also asks
    // the program once per meaning.
    std::vector<std::string> words = Synonyms(i);
    SendMessage(variations, LB_ADDSTRING, 0, LPARAM(words.empty() ? "" : words.front().c_str()));
  }
  SendMessage(variations, LB_SETCURSEL, 0, 0);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the synonyms of the first row are filled in here.
  ShowSynonyms(dialog, 1);
}

// The word the caret now stands at, taken again after the dialog lost the
// activation.
void RetakeWordIfMoved(HWND dialog) {
  if (!T.LostActivation) return;
  T.LostActivation = false;
  char word[kThesaurusWordBytes] = "";
  // WordAtCaret also selects the word, so a later Replace acts on it. If there is none,
  // DocumentWord stays as it was.
  if (WordAtCaret(word, kWordLimit) > 0) {
    Copy(T.DocumentWord, word);
    BringCaretIntoView();
  }
  (void)dialog;
}

// Lookup and Previous: the word in Current looked up; not found, the
// looked-up word stays.
void LookUpCurrent(HWND dialog, bool push) {
  if (!T.Current[0]) return;
  if (LookUp(T.Current) > 0) {
    // The old word is saved before LookedUp is overwritten. Previous passes false, so going back
    // doesn't add to the history.
    if (push) T.History.emplace_back(T.LookedUp);
    Copy(T.LookedUp, T.Current);
  } else {
    char text[kMessageBufferBytes];
    FormatResString(kStrNotInThesaurus, text, T.Current);
    AppMessageBox(dialog, text, ProgramTitle(), kMbOk | kMbIconExclamation, kHelpNotInThesaurus);
    Copy(T.Current, T.LookedUp);
    // Synonyms sends only a meaning number, not a word, so the old word is looked up again before
    // its lists are filled.
    LookUp(T.LookedUp);
  }
  ShowLookup(dialog);
}

// Takes the box's text, typed or picked, and puts it in place of the document's selection. On
// success the new text is selected with the caret at its start: "large" put in at offset 10
// selects 10 to 15.
void ReplaceInDocument(HWND dialog) {
  char text[kThesaurusWordBytes] = "";
  GetDlgItemText(dialog, kIdThesReplaceWith, text, sizeof text);
  Copy(T.Current, text);
  Copy(T.PreviousWord, T.DocumentWord);
  Copy(T.DocumentWord, T.Current);
  TextPosition at{};
  if (ReplaceSelectionWithText(T.Current, &at)) {
    std::size_t n = std::strlen(T.Current);
    SetSelection(at, {at.paragraph, WORD(at.offset + n)}, {at.paragraph, WORD(at.offset + n)});
    SetCaret(at);
  }
}

// The program is let go before the shared block is freed, and the block is unwired before
// GlobalFree. The state is cleared only after its handles have been used.
void CloseLookup(HWND dialog) {
  DisconnectThesaurus();
  if (T.Block) {
    if (T.Buffer) GlobalUnWire(T.Block);
    GlobalFree(T.Block);
  }
  HWND w = dialog;
  EndModelessDialog(&THESDLGPROC, &T.Dialog);
  ResetThesaurusLookup();
  DestroyWindow(w);
}

}  // namespace

// Copies the letters of the word at the selection's start, or at the caret if nothing is selected,
// and returns their count. The buffer needs limit + 1 bytes. When a word is found it is also
// selected in the document; otherwise the selection is left alone.
int WordAtCaret(char* out, int limit) {
  out[0] = 0;
  RecordHandle h = Selection.CaretParagraph;
  if (h == kNoRecord) return 0;
  TextPosition keptCaret{Selection.CaretParagraph, Selection.CaretOffset};
  bool selected = Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
                  Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
  WORD at = selected ? Selection.SelectionStart.offset : Selection.CaretOffset;
  if (selected) h = Selection.SelectionStart.paragraph;
  std::string bytes = ParagraphBytes(h);
  const BYTE* t = reinterpret_cast<const BYTE*>(bytes.data());
  // Offsets are WORDs, so the length is capped to keep them from wrapping.
  WORD length = WORD(std::min<std::size_t>(bytes.size(), 0xFFFE));
  if (at > length) at = length;
  // A caret just after a word takes that word.
  if (!selected && (at == length || IsBlank(t[at])) && at > 0 && !IsBlank(t[at - 1])) --at;
  // Inside a word: its start.
  while (at > 0 && at < length && !IsBlank(t[at]) && !IsBlank(t[at - 1]) && !IsCodeStart(t[at - 1])) --at;
  // Codes, digits and punctuation before the first letter.
  while (at < length && !IsLetter(t[at]) && !IsBlank(t[at]))
    at = IsCodeStart(t[at]) ? StepOverCode(t, at, length) : WORD(at + 1);
  WORD start = at;
  int n = 0;
  // Only letters are copied, but the position passes everything up to the next blank or the limit.
  // "don't" gives "dont" and a count of 4, while all 5 characters are selected. A code inside a
  // word is stepped over and doesn't split it.
  while (at < length && n < limit) {
    BYTE c = t[at];
    if (IsCodeStart(c)) {
      at = StepOverCode(t, at, length);
      continue;
    }
    if (IsBlank(c) && n > 0) break;
    if (IsBlank(c)) break;
    if (IsLetter(c)) out[n++] = char(c);
    ++at;
  }
  out[n] = 0;
  if (n > 0) {
    SetSelection({h, start}, {h, at}, {h, at});
    // The caret goes back to where it was before the word was selected.
    SetCaret(keptCaret);
  }
  return n;
}

// Returns 1 when the dialog is open, 0 when there is no word, no entry or no dialog, -8 when the
// program can't be connected and -6 when the block can't be had.
LONG CmdThesaurus(HINSTANCE instance, HWND window, WORD, LPARAM, LONG) {
  char word[kThesaurusWordBytes] = "";
  // An open dialog looks the word up itself.
  if (T.Dialog && IsWindow(T.Dialog)) {
    if (WordAtCaret(word, kWordLimit) > 0) {
      Copy(T.DocumentWord, word);
      Copy(T.Current, word);
      LookUpCurrent(T.Dialog, true);
    }
    SetActiveWindow(T.Dialog);
    return 1;
  }
  // Read before WordAtCaret, which makes a selection itself; a failed connection then collapses
  // only a selection the user hadn't made.
  bool hadSelection = Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
                      Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
  if (WordAtCaret(word, kWordLimit) == 0) {
    ShowResMessage(App.FrameWindow, kStrChooseAWord, kMbOk | kMbIconStop, kHelpChooseAWord);
    return 0;
  }
  if (!ConnectThesaurus()) {
    if (!hadSelection) CollapseSelectionOnCaret();
    return -8;
  }
  // GMEM_DDESHARE lets the other program use the block, and GlobalWire keeps it at a fixed address
  // while its pointer is passed in messages.
  T.Block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, kThesaurusBlockBytes);
  T.Buffer = T.Block ? static_cast<char*>(GlobalWire(T.Block)) : nullptr;
  if (!T.Buffer) {
    // Nothing kept: the program let go, the block freed, the failure told.
    if (T.Block) GlobalFree(T.Block);
    T.Block = 0;
    DisconnectThesaurus();
    ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbOk | kMbIconStop, kHelpOutOfMemory);
    return -6;
  }
  // The first lookup comes before the dialog, so an unknown word gives a message and no window.
  // The block and link are released here because CloseLookup will not run.
  if (LookUp(word) <= 0) {
    char text[kMessageBufferBytes];
    FormatResString(kStrNotInThesaurus, text, word);
    AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbOk | kMbIconExclamation, kHelpNotInThesaurus);
    GlobalUnWire(T.Block);
    GlobalFree(T.Block);
    T.Block = 0;
    T.Buffer = nullptr;
    HideSelectionHighlight();
    CollapseSelectionOnCaret();
    DisconnectThesaurus();
    return 0;
  }
  // The words must be in place before the dialog is created: WM_INITDIALOG arrives during
  // creation, and ShowLookup reads LookedUp and the meanings there.
  Copy(T.DocumentWord, word);
  Copy(T.PreviousWord, word);
  Copy(T.LookedUp, word);
  T.Dialog = CreateModelessDialog(instance, MAKEINTRESOURCE(kDlgThesaurus), window, &THESDLGPROC);
  if (!T.Dialog) {
    GlobalUnWire(T.Block);
    GlobalFree(T.Block);
    DisconnectThesaurus();
    ResetThesaurusLookup();
    return 0;
  }
  ShowWindow(T.Dialog, SW_SHOW);
  return 1;
}

BOOL THESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      T.Dialog = dialog;
      SendDlgItemMessage(dialog, kIdThesReplaceWith, EM_LIMITTEXT, kWordLimit, 0);
      ShowLookup(dialog);
      BringCaretIntoView();
      SetFocus(GetDlgItem(dialog, kIdThesVariations));
      // FALSE tells the dialog manager that the focus has been set already.
      return FALSE;
    case WM_ACTIVATE:
      // Only noted here; the word is taken again when Lookup or Previous is pressed.
      if (wParam == WA_INACTIVE) T.LostActivation = true;
      return FALSE;
    case WM_CLOSE: CloseLookup(dialog); return TRUE;
    case WM_COMMAND: {
      WORD notify = CommandNotification(lParam);
      switch (int(wParam)) {
        case IDCANCEL: CloseLookup(dialog); return TRUE;
        case kIdThesReplace: ReplaceInDocument(dialog); return TRUE;
        case kIdThesLookup: {
          // This refreshes DocumentWord and the selection only. The word looked up is still the
          // one in the box.
          RetakeWordIfMoved(dialog);
          char text[kThesaurusWordBytes] = "";
          GetDlgItemText(dialog, kIdThesReplaceWith, text, sizeof text);
          Copy(T.Current, text);
          LookUpCurrent(dialog, true);
          return TRUE;
        }
        case kIdThesPrevious:
          if (T.History.empty()) return TRUE;
          RetakeWordIfMoved(dialog);
          Copy(T.Current, T.History.back().c_str());
          T.History.pop_back();
          LookUpCurrent(dialog, false);
          return TRUE;
        case kIdThesVariations:
          if (notify == LBN_SELCHANGE) {
            LRESULT at = SendDlgItemMessage(dialog, kIdThesVariations, LB_GETCURSEL, 0, 0);
            // LB_GETCURSEL gives -1 with nothing selected, which the test turns away. Rows count
            // from 0 and meanings from 1.
            if (at >= 0 && at < LRESULT(T.Meanings.size())) {
              T.ShownMeaning = int(at) + 1;
              ShowMeaningText(dialog, T.ShownMeaning);
              ShowSynonyms(dialog, T.ShownMeaning);
            }
          }
          return TRUE;
        case kIdThesSynonyms:
          if (notify == LBN_SELCHANGE) {
            LRESULT at = SendDlgItemMessage(dialog, kIdThesSynonyms, LB_GETCURSEL, 0, 0);
            char text[kThesaurusBlockBytes] = "";
            // LB_GETTEXT takes no buffer size, so the length is asked for first. A text that isn't
            // fetched leaves the replacement empty.
            if (at >= 0 && SendDlgItemMessage(dialog, kIdThesSynonyms, LB_GETTEXTLEN, WPARAM(at), 0) < kWordLimit)
              SendDlgItemMessage(dialog, kIdThesSynonyms, LB_GETTEXT, WPARAM(at), LPARAM(text));
            Copy(T.Current, text);
            SetDlgItemText(dialog, kIdThesReplaceWith, T.Current);
          }
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}
