// The spelling session and its dialog: a posted step reads words from the
// check position and asks the spelling program until one is rejected; the
// dialog shows it with the program's alternatives and carries out the
// buttons. The program is a helper of its own: every reply is bounded
// before it is used, and a program gone mid-session ends the check with
// the document as it was.
#include "shell/spellcheck.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/findpattern.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/textwalk.h"
#include "engine/undolevels.h"
#include "platform/atoms.h"
#include "platform/charset.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/memory.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "platform/queue.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/filecmds.h"
#include "shell/frame.h"
#include "shell/helperlink.h"
#include "shell/options.h"
#include "shell/spellopts.h"
#include "shell/startup.h"
#include "shell/stylesbox.h"
#include "shell/textwalk.h"
#include "docfile/textimport.h"
#include "view/commandids.h"
#include "view/lookups.h"
#include "view/modes.h"
#include "view/select.h"
#include "view/viewstate.h"

SpellSessionState SpellSession;

void ResetSpellSession() { SpellSession = SpellSessionState{}; }

namespace {

constexpr WORD kHelpOutOfMemory = 1005;
constexpr int kPollWords = 400;
constexpr int kReplaceMax = 62;
constexpr int kAlternativesMax = 100;
// Show Styles Box's dialog results that show or hide it rather than toggle.
constexpr LONG kStylesBoxShowOnly = 2, kStylesBoxHideOnly = 3;

SpellSessionState& S = SpellSession;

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

std::string ToOemText(const std::string& ansi) {
  std::string oem(ansi.size(), '\0');
  AnsiToOemBuff(ansi.data(), oem.data(), int(ansi.size()));
  return oem;
}

std::string ToAnsiText(const char* oem) {
  std::string ansi(oem, strnlen(oem, kSpellBlockBytes - 1));
  OemToAnsiBuff(ansi.data(), ansi.data(), int(ansi.size()));
  return ansi;
}

// The buffer's last byte is the helper's to overwrite: a reply never reads
// past it.
void SealBuffer() {
  if (S.Buffer) S.Buffer[kSpellBlockBytes - 1] = 0;
}

void PutBuffer(const std::string& oem) {
  std::size_t n = std::min<std::size_t>(oem.size(), kSpellWordMax);
  std::memcpy(S.Buffer, oem.data(), n);
  S.Buffer[n] = 0;
}

bool HelperGone() { return !S.Buffer || !HelperLink.Speller || !IsWindow(HelperLink.Speller); }

// A sent message of the session; a program gone is reported once and the
// check cancelled.
LRESULT Ask(UINT message, WPARAM wParam, bool withBuffer, bool* ok) {
  bool alive = false;
  S.Waiting = true;
  LRESULT r = SendToHelper(HelperLink.Speller, message, wParam, withBuffer ? LPARAM(S.Buffer) : 0, &alive);
  S.Waiting = false;
  SealBuffer();
  if (!alive && !S.Cancelled) {
    S.Cancelled = true;
    ReportHelperLost(kStrCannotLoadSpeller, kHelpCannotLoadSpeller);
  }
  if (ok) *ok = alive;
  return r;
}

// The part in error as text (ANSI).
std::string ErrorPart() {
  int from = std::min<int>(S.ErrorOffset, S.Word.count);
  int n = std::min<int>(S.ErrorLength, S.Word.count - from);
  return std::string(S.Word.text + from, std::size_t(std::max(n, 0)));
}

TextPosition ErrorStart() { return {S.WordParagraph, S.Word.offsets[std::min<int>(S.ErrorOffset, S.Word.count - 1)]}; }
TextPosition ErrorEnd() {
  int last = std::min<int>(S.ErrorOffset + S.ErrorLength, S.Word.count) - 1;
  return {S.WordParagraph, WORD(S.Word.offsets[std::max(last, 0)] + 1)};
}

void PostStep(HWND dialog) {
  if (S.StepPosted) return;
  S.StepPosted = true;
  PostMessage(dialog, kSpellStepMessage, 0, 0);
}

void SetStatus(HWND dialog, WORD id) {
  char text[80] = "";
  LoadResString(id, text, sizeof text);
  SetDlgItemText(dialog, kIdSpellStatus, text);
}

// Repainted at once: a list box keeps its grey items otherwise.
void EnableItem(HWND dialog, int id, bool on) {
  HWND item = GetDlgItem(dialog, id);
  EnableWindow(item, on ? TRUE : FALSE);
  InvalidateRect(item, nullptr, TRUE);
}

void SetDefaultButton(HWND dialog, int id) { SendMessage(dialog, DM_SETDEFID, WPARAM(id), 0); }

// The input waiting for the dialog: Cancel among it cancels.
bool PollInput(HWND dialog) {
  MSG m;
  for (UINT first : {UINT(WM_KEYFIRST), UINT(WM_MOUSEFIRST)}) {
    UINT last = first == WM_KEYFIRST ? WM_KEYLAST : WM_MOUSELAST;
    if (PeekMessage(&m, 0, first, last, PM_REMOVE)) {
      if (!IsDialogMessage(dialog, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      break;
    }
  }
  return S.Cancelled;
}

bool IsRepeatCode(short code) { return code == kSpellRepeatedWord; }
bool HasAlternatives(short code) { return code == kSpellMisspelt || (code >= -41 && code <= -30); }

// The word just read: passed over, or asked of the program. 2 when it is
// an error, 0 to go on, 1 when the program went away.
int CheckReadWord(bool paragraphStart) {
  if (S.Word.count == 1) {
    BYTE c = BYTE(S.Word.text[0]);
    if (c == S.LastOneChar && !paragraphStart) {
      S.ErrorCode = kSpellRepeatedWord;
      S.ErrorOffset = 0;
      S.ErrorLength = 1;
      return 2;
    }
    S.LastOneChar = c;
    S.PassedOver = true;
    return 0;
  }
  S.LastOneChar = 0;
  int accepted = FindAcceptedWord(S.Accept, S.Word.text);
  if (accepted >= 0) {
    if (accepted == S.LastAccepted && !paragraphStart) {
      S.ErrorCode = kSpellRepeatedWord;
      S.ErrorOffset = 0;
      S.ErrorLength = WORD(S.Word.count);
      return 2;
    }
    S.LastAccepted = accepted;
    S.PassedOver = true;
    return 0;
  }
  S.LastAccepted = -1;
  PutBuffer(ToOemText(S.Word.text));
  bool ok = false;
  DWORD reply = LPARAM_LONG(Ask(HM_CHECK_WORD, 0, true, &ok));
  if (!ok) return 1;
  bool afterPassed = S.PassedOver;
  S.PassedOver = false;
  if (short(HIWORD(reply)) >= 0) {
    S.ErrorCode = 0;
    return 0;
  }
  short code = short(LOWORD(reply));
  // A repeat the program sees across a paragraph start or a word it never
  // got is none.
  S.ErrorCode = IsRepeatCode(code) && (paragraphStart || afterPassed) ? 0 : code;
  if (S.ErrorCode == 0) return 0;
  DWORD extent = LPARAM_LONG(Ask(HM_ERROR_EXTENT, 0, false, &ok));
  if (!ok) return 1;
  // The extent is the program's: kept within the word.
  WORD offset = HIWORD(extent), length = LOWORD(extent);
  if (offset >= S.Word.count) offset = 0;
  if (length == 0 || length > S.Word.count - offset) length = WORD(S.Word.count - offset);
  S.ErrorOffset = offset;
  S.ErrorLength = length;
  return 2;
}

// The word's highlight taken off the layout view before the check goes
// on; the selection itself is kept for a replacement.
void TakeHighlightOff() {
  if (!LayoutViewShown() || !View.LayoutWindow) return;
  TextPosition a = Selection.SelectionStart, b = Selection.SelectionEnd, moving = Selection.SelectionMovingEnd;
  TextPosition caret{Selection.CaretParagraph, Selection.CaretOffset};
  CollapseSelectionOnStart();
  UpdateHighlight();
  SetSelection(a, b, moving);
  SetCaret(caret);
}

// Replace and Replace All's edit: the check goes on at the replacement
// (checked again) or after it.
void ReplaceAndContinue(HWND dialog, const std::string& ansi, bool after) {
  TakeHighlightOff();
  WORD oldLength = WORD(ErrorEnd().offset - Selection.SelectionStart.offset);
  if (Selection.SelectionStart.paragraph != S.WordParagraph) oldLength = 0;
  // Going on after the replacement means after the rest of its word too
  // (a closing bracket or stop is no word of its own).
  WORD rest = S.Word.end > ErrorEnd().offset ? WORD(S.Word.end - ErrorEnd().offset) : 0;
  TextPosition at{};
  S.Refused = !ReplaceSelectionWithText(ansi, &at);
  if (S.Refused) {
    SetSearchPosition(S.WordParagraph, S.Word.start);
    CollapseSelectionOnStart();
  } else {
    // The range end follows the change of length in its paragraph.
    if (S.SelectionOnly && S.RangeEnd.paragraph == at.paragraph && S.RangeEnd.offset >= at.offset + oldLength)
      S.RangeEnd.offset = WORD(S.RangeEnd.offset + ansi.size() - oldLength);
    SetSearchPosition(at.paragraph, after ? WORD(at.offset + ansi.size() + rest) : at.offset);
    if (!after && S.WordCount) --S.WordCount;
  }
  S.LastOneChar = 0;
  S.LastAccepted = -1;
  PostStep(dialog);
}

void ClearShownWord(HWND dialog) {
  SetDlgItemText(dialog, kIdSpellWord, "");
  SetDlgItemText(dialog, kIdSpellReplaceWith, "");
  SendDlgItemMessage(dialog, kIdSpellAlternatives, LB_RESETCONTENT, 0, 0);
  EnableItem(dialog, kIdSpellAlternatives, false);
  SetStatus(dialog, kStrAlternatives);
}

void Skip(HWND dialog) {
  TakeHighlightOff();
  CollapseSelectionOnCaret();
  ClearShownWord(dialog);
  if (S.Repeated) {
    if (!S.SkipAllFull) EnableItem(dialog, kIdSpellSkipAll, true);
    EnableItem(dialog, kIdSpellAdd, true);
  }
  S.Repeated = false;
  S.ErrorCode = 0;
  PostStep(dialog);
}

// Waits for HM_ALTERNATIVES_READY, giving every other message its way
// (the program sees its post only when it is dispatched). A queue that
// runs dry without the answer means none.
int WaitForAlternatives(HWND dialog) {
  S.AlternativesReady = -1;
  PostMessage(HelperLink.Speller, HM_FIND_ALTERNATIVES, dialog, 0);
  MSG m;
  while (S.AlternativesReady < 0 && !S.Cancelled) {
    if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) break;
    if (m.message == WM_QUIT) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (m.message == HM_ALTERNATIVES_READY && m.hwnd == dialog) {
      S.AlternativesReady = m.wParam;
      break;
    }
    if (m.message == kSpellStepMessage && m.hwnd == dialog) continue;
    if (!IsDialogMessage(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  if (HelperGone() && !S.Cancelled) {
    S.Cancelled = true;
    ReportHelperLost(kStrCannotLoadSpeller, kHelpCannotLoadSpeller);
  }
  return std::clamp(S.AlternativesReady, 0, kAlternativesMax);
}

void ListAlternatives(HWND dialog, int count) {
  HWND list = GetDlgItem(dialog, kIdSpellAlternatives);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  int listed = 0;
  for (int i = 0; i < count && !S.Cancelled; ++i) {
    S.Buffer[0] = 0;
    bool ok = false;
    Ask(HM_GET_ITEM, WPARAM(i), true, &ok);
    if (!ok) break;
    std::string ansi = ToAnsiText(S.Buffer);
    if (ansi.empty()) continue;
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(ansi.c_str()));
    ++listed;
  }
  EnableItem(dialog, kIdSpellAlternatives, listed > 0);
  SetStatus(dialog, listed > 0 ? kStrAlternatives : kStrNoAlternative);
}

void SelectErrorInText() {
  TextPosition start = ErrorStart(), end = ErrorEnd();
  // A repeated word takes the blank before it, so that replacing it with
  // nothing leaves no double blank.
  if (IsRepeatCode(S.ErrorCode) && !S.Refused && start.offset > 0) {
    std::string bytes = ParagraphBytes(start.paragraph);
    if (start.offset <= bytes.size() && (bytes[start.offset - 1] == ' ' || bytes[start.offset - 1] == '\t'))
      --start.offset;
  }
  SetSelection(start, end, end);
  SetCaret(start);
  BringCaretIntoView();
  // Highlighted as Find shows its match, and not under the dialog:
  // scrolled into the free band, else the dialog moves to the screen's
  // other edge.
  if (LayoutViewShown() && View.LayoutWindow) {
    UpdateHighlight();
    if (S.Dialog) KeepFoundTextVisible(S.Dialog);
  }
}

// A Replace All pair for the word, carried out without a stop. True when
// it was.
bool ReplacedFromList(HWND dialog) {
  // A replacement is checked again, but never replaced from the list a
  // second time: a list that maps a word onto itself would not end.
  TextPosition start = ErrorStart();
  if (start.paragraph == S.ListReplacedAt.paragraph && start.offset == S.ListReplacedAt.offset) return false;
  S.ListReplacedAt = {kNoRecord, 0};
  PutBuffer(ToOemText(ErrorPart()));
  bool ok = false;
  LRESULT found = Ask(HM_LOOKUP_REPLACEMENT, 0, true, &ok);
  if (!ok || !found) return false;
  std::string replacement = ToAnsiText(S.Buffer);
  SelectErrorInText();
  ReplaceAndContinue(dialog, replacement, false);
  if (!S.Refused) S.ListReplacedAt = Selection.SelectionStart;
  return !S.Refused;
}

// 0 shown; 1 replaced from the Replace All list (the next step posted);
// -1 the program went away.
int ShowSpellingError(HWND dialog) {
  if (ReplacedFromList(dialog)) return 1;
  if (S.Cancelled) return -1;
  SelectErrorInText();
  std::string part = ErrorPart();
  SetDlgItemText(dialog, kIdSpellWord, part.c_str());
  SetDlgItemText(dialog, kIdSpellReplaceWith, part.c_str());
  if (HasAlternatives(S.ErrorCode)) {
    SetStatus(dialog, kStrSearchingAlternatives);
    int count = WaitForAlternatives(dialog);
    if (S.Cancelled) return -1;
    ListAlternatives(dialog, count);
    if (S.Cancelled) return -1;
  } else {
    SendDlgItemMessage(dialog, kIdSpellAlternatives, LB_RESETCONTENT, 0, 0);
    EnableItem(dialog, kIdSpellAlternatives, false);
    SetStatus(dialog, kStrNoAlternative);
  }
  if (IsRepeatCode(S.ErrorCode)) {
    S.Repeated = true;
    ShowResMessage(dialog, kStrRepeatedWord, kMbOk | kMbIconExclamation, kHelpRepeatedWord);
    EnableItem(dialog, kIdSpellSkipAll, false);
    EnableItem(dialog, kIdSpellAdd, false);
  }
  EnableItem(dialog, kIdSpellReplace, false);
  EnableItem(dialog, kIdSpellReplaceAll, false);
  SendDlgItemMessage(dialog, kIdSpellReplaceWith, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SetFocus(GetDlgItem(dialog, kIdSpellReplaceWith));
  return 0;
}

std::string ReplaceWithText(HWND dialog) {
  char text[kReplaceMax + 1] = "";
  GetDlgItemText(dialog, kIdSpellReplaceWith, text, sizeof text);
  return text;
}

// Replace All: every word of the replacement must pass the program before
// the pair is registered.
void ReplaceAll(HWND dialog) {
  std::string replacement = ReplaceWithText(dialog);
  std::string oem = ToOemText(replacement);
  bool allCorrect = true;
  std::size_t at = 0;
  while (allCorrect && at < oem.size()) {
    std::size_t end = oem.find(' ', at);
    if (end == std::string::npos) end = oem.size();
    if (end > at) {
      PutBuffer(oem.substr(at, end - at));
      bool ok = false;
      DWORD reply = LPARAM_LONG(Ask(HM_CHECK_WORD, 0, true, &ok));
      if (!ok) return;
      allCorrect = short(HIWORD(reply)) >= 0;
    }
    at = end + 1;
  }
  if (allCorrect) {
    ATOM word = GlobalAddAtom(ToOemText(ErrorPart()).c_str());
    PutBuffer(oem);
    bool ok = false;
    LRESULT full = word ? Ask(HM_REPLACE_ALL, word, true, &ok) : 1;
    if (word) GlobalDeleteAtom(word);
    if (word && !ok) return;
    if (full) {
      ShowResMessage(dialog, kStrReplaceAllFull, kMbOk | kMbIconExclamation, kHelpReplaceAllFull);
      S.ReplaceAllFull = true;
      EnableItem(dialog, kIdSpellReplaceAll, false);
    }
  }
  ClearShownWord(dialog);
  ReplaceAndContinue(dialog, replacement, allCorrect);
}

void SkipAll(HWND dialog) {
  PutBuffer(ToOemText(ErrorPart()));
  bool ok = false;
  DWORD reply = LPARAM_LONG(Ask(HM_SKIP_ALL, 0, true, &ok));
  if (!ok) return;
  short low = short(LOWORD(reply));
  bool done = reply == 0 || (HIWORD(reply) == 0xFFFF && (low == -2 || low == -3));
  if (!done) {
    ShowResMessage(dialog, kStrSkipAllFull, kMbOk | kMbIconExclamation, kHelpSkipAllFull);
    S.SkipAllFull = true;
    EnableItem(dialog, kIdSpellSkipAll, false);
  }
  Skip(dialog);
}

void AddToDictionary(HWND dialog) {
  PutBuffer(ToOemText(ErrorPart()));
  bool ok = false;
  Ask(HM_ADD_WORD, 0, true, &ok);
  if (ok) Skip(dialog);
}

void CloseDialog(HWND dialog) {
  S.Dialog = 0;
  EndDialog(dialog, 1);
}

// The stream checked to its end: the next one, or the count.
void StreamFinished(HWND dialog) {
  EndEdit(1);
  if (!S.SelectionOnly && !(SpellOptions.Proofing & kProofNoAssociatedText) && NextTextStream()) {
    ShowWalkStatus(dialog, kIdSpellWalk);
    S.LastOneChar = 0;
    S.LastAccepted = -1;
    PostStep(dialog);
    return;
  }
  char text[kMessageBufferBytes];
  char count[16];
  wsprintf(count, "%lu", static_cast<unsigned long>(S.WordCount));
  LoadResString(kStrSpellComplete, text, sizeof text);
  // The count is the only argument: formatted as the string asks.
  std::string message = text;
  std::size_t mark = message.find("%lu");
  if (mark != std::string::npos) message.replace(mark, 3, count);
  AppMessageBox(dialog, message.c_str(), ProgramTitle(), kMbOk | kMbIconInformation, kHelpSpellComplete);
  CloseDialog(dialog);
}

void RunStep(HWND dialog) {
  S.StepPosted = false;
  if (S.Cancelled) {
    CloseDialog(dialog);
    return;
  }
  switch (SpellCheckStep(dialog)) {
    case kSpellStepCancelled: CloseDialog(dialog); return;
    case kSpellStepError: {
      int shown = ShowSpellingError(dialog);
      if (shown < 0) CloseDialog(dialog);
      return;
    }
    case kSpellStepStreamEnd: StreamFinished(dialog); return;
    default: return;
  }
}

// Where the check begins: the selection, the main text's start, or the
// caret (at the start of the word it stands in).
void PlaceCheckStart() {
  if (Selection.SelectionStart.paragraph != kNoRecord &&
      (Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
       Selection.SelectionStart.offset != Selection.SelectionEnd.offset)) {
    S.SelectionOnly = true;
    S.RangeEnd = Selection.SelectionEnd;
    StartWalkAtCaret();
    SetSearchPosition(Selection.SelectionStart.paragraph, Selection.SelectionStart.offset);
    return;
  }
  if (SpellOptions.Proofing & kProofFromStart) {
    StartWalkAtMainText();
    SetSearchPosition(*DocumentText.CurrentStream, 0);
    return;
  }
  StartWalkAtCaret();
  RecordHandle h = Selection.CaretParagraph;
  WORD at = Selection.CaretOffset;
  if (h == kNoRecord) {
    h = DocumentText.CurrentStream ? *DocumentText.CurrentStream : kNoRecord;
    at = 0;
  }
  std::string bytes = ParagraphBytes(h);
  // Back to the start of the word the caret stands in.
  while (at > 0 && at < bytes.size() && BYTE(bytes[at]) > ' ' && BYTE(bytes[at]) != kHardSpace &&
         BYTE(bytes[at - 1]) > ' ' && BYTE(bytes[at - 1]) != kHardSpace)
    --at;
  SetSearchPosition(h, at);
}

}  // namespace

// The edit of a replacement: the selection deleted, text inserted at its
// start as one undo level. False when the deletion was refused.
bool ReplaceSelectionWithText(const std::string& ansi, TextPosition* at) {
  TextPosition a = Selection.SelectionStart, b = Selection.SelectionEnd;
  if (a.paragraph == kNoRecord) return false;
  BeginUndoOperation();
  if (a.paragraph != b.paragraph || a.offset != b.offset) {
    if (!DeleteRange(a.paragraph, a.offset, b.paragraph, b.offset)) return false;
    EndEdit(1);
  }
  TextPosition start{Selection.CaretParagraph, Selection.CaretOffset};
  if (!ansi.empty()) {
    InsertText(start.paragraph, start.offset, reinterpret_cast<const BYTE*>(ansi.data()), WORD(ansi.size()), kKindText,
               true, false, true);
    EndEdit(1);
  }
  MarkDocumentModified();
  SetCaretAndCollapse(start);
  *at = start;
  return true;
}

void UserDictionaryName(char* out) {
  char dir[kDosPathMax + 2] = "";
  GetProfileString(kProgramSection, "userdictionary", "", dir, kDosPathMax + 1);
  if (!dir[0])
    DictionaryDirectory(dir, true);
  else if (dir[std::strlen(dir) - 1] != '\\')
    std::strcat(dir, "\\");
  std::string name = std::string(dir) + "VE" + HelperLanguageOf(DictionaryLanguage()).code + "AB51.LEX";
  if (name.size() > std::size_t(kDosPathMax)) name.clear();
  std::memcpy(out, name.c_str(), name.size() + 1);
}

void AcceptListName(char* out) {
  char dir[kDosPathMax + 2] = "";
  DictionaryDirectory(dir, true);
  std::string name = std::string(dir) + "ve" + HelperLanguageOf(DictionaryLanguage()).code + "ac51.lex";
  if (name.size() > std::size_t(kDosPathMax)) name.clear();
  std::memcpy(out, name.c_str(), name.size() + 1);
}

int StartSpellSession() {
  ResetSpellSession();
  HCURSOR previous = SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
  S.Active = true;
  S.SavedStream = DocumentText.CurrentStream;
  S.Block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, kSpellBlockBytes);
  S.Buffer = S.Block ? static_cast<char*>(GlobalWire(S.Block)) : nullptr;
  if (!S.Buffer) {
    ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbOk | kMbIconStop, kHelpOutOfMemory);
    EndSpellSession();
    SetCursor(previous);
    return 0;
  }
  if (!ConnectSpeller()) {
    EndSpellSession();
    SetCursor(previous);
    return 0;
  }
  char accept[kDosPathMax + 2] = "";
  AcceptListName(accept);
  std::string host;
  if (accept[0] && DosToHost(accept, host) == DOS_OK) LoadAcceptList(host.c_str(), &S.Accept);
  // The whole document is checked faster in draft mode when the speed
  // option asks for it; the view the user had comes back at the end.
  const TextPosition& a = Selection.SelectionStart;
  const TextPosition& b = Selection.SelectionEnd;
  bool selection = a.paragraph != b.paragraph || a.offset != b.offset;
  if (!selection && (Settings.DefOptions1 & kOptSpellInDraft) && LayoutViewShown()) {
    SetDisplayMode(kViewModeDraft);
    S.SwitchedToDraft = DraftViewShown();
  }
  if (StylesBox.Shown) {
    CmdShowStylesBox(Startup.Instance, Frame.Window, kCmdShowStylesBox, 0, kStylesBoxHideOnly);
    S.StylesBoxHidden = !StylesBox.Shown;
  }
  SetCursor(previous);
  return 1;
}

void EndSpellSession() {
  if (S.Buffer && HelperLink.Speller && IsWindow(HelperLink.Speller)) {
    SendToHelper(HelperLink.Speller, HM_END_CHECK, 0, 0);
    SendToHelper(HelperLink.Speller, HM_END_SESSION, 0, 0);
    DisconnectSpeller();
  }
  if (S.Block) {
    if (S.Buffer) GlobalUnWire(S.Block);
    GlobalFree(S.Block);
  }
  if (S.Active) {
    EndEdit(1);
    if (S.SavedStream && DocumentText.CurrentStream != S.SavedStream) ReturnToSavedStream();
  }
  bool backToLayout = S.SwitchedToDraft, showBox = S.StylesBoxHidden;
  ResetSpellSession();
  if (showBox && !StylesBox.Shown)
    CmdShowStylesBox(Startup.Instance, Frame.Window, kCmdShowStylesBox, 0, kStylesBoxShowOnly);
  if (backToLayout && DraftViewShown()) SetDisplayMode(kViewModeLayout);
}

int SpellCheckStep(HWND dialog) {
  for (;;) {
    if (S.Cancelled) return kSpellStepCancelled;
    RecordHandle h = Search.SearchParagraph;
    if (h == kNoRecord) return kSpellStepStreamEnd;
    std::string bytes = ParagraphBytes(h);
    const BYTE* text = reinterpret_cast<const BYTE*>(bytes.data());
    WORD length = WORD(std::min<std::size_t>(bytes.size(), 0xFFFE));
    WORD at = SkipToSpellWord(text, length, std::min(Search.SearchOffset, length));
    bool limited = S.SelectionOnly && h == S.RangeEnd.paragraph;
    if (at >= length || (limited && at >= S.RangeEnd.offset)) {
      if (limited) return kSpellStepStreamEnd;
      RecordHandle next = NextParagraph(h);
      if (next == kNoRecord) return kSpellStepStreamEnd;
      SetSearchPosition(next, 0);
      continue;
    }
    bool paragraphStart = SkipToSpellWord(text, length, 0) == at;
    SetSearchPosition(h, ReadSpellWord(text, length, at, &S.Word));
    S.WordParagraph = h;
    if (S.Word.count == 0) continue;
    ++S.WordCount;
    if (++S.PollCount > kPollWords) {
      S.PollCount = 0;
      if (dialog && PollInput(dialog)) return kSpellStepCancelled;
    }
    int r = CheckReadWord(paragraphStart);
    if (r == 1) return kSpellStepCancelled;
    if (r == 2) return kSpellStepError;
  }
}

BOOL SPELLPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      S.Dialog = dialog;
      ClearShownWord(dialog);
      SendDlgItemMessage(dialog, kIdSpellReplaceWith, EM_LIMITTEXT, kReplaceMax, 0);
      EnableItem(dialog, kIdSpellReplace, false);
      EnableItem(dialog, kIdSpellReplaceAll, false);
      SetDefaultButton(dialog, IDCANCEL);
      Ask(HM_BEGIN_CHECK, 0, false, nullptr);
      PlaceCheckStart();
      ShowWalkStatus(dialog, kIdSpellWalk);
      PostStep(dialog);
      return TRUE;
    }
    case kSpellStepMessage: RunStep(dialog); return TRUE;
    case HM_ALTERNATIVES_READY:
      S.AlternativesReady = wParam;
      return TRUE;
    case WM_CLOSE: CloseDialog(dialog); return TRUE;
    case WM_DESTROY:
      EndSpellSession();
      return FALSE;
    case WM_COMMAND: {
      int id = int(wParam);
      WORD notify = CommandNotification(lParam);
      if (S.Waiting) return TRUE;
      switch (id) {
        case IDCANCEL:
          S.Cancelled = true;
          CloseDialog(dialog);
          return TRUE;
        case kIdSpellSkip:
        case kIdSpellSkipAll:
        case kIdSpellAdd:
        case kIdSpellReplace:
        case kIdSpellReplaceAll: {
          if (notify != BN_CLICKED) return TRUE;
          if (!S.ErrorCode && id != kIdSpellSkip) return TRUE;
          SetDefaultButton(dialog, id);
          if (id == kIdSpellSkip) Skip(dialog);
          if (id == kIdSpellSkipAll) SkipAll(dialog);
          if (id == kIdSpellAdd) AddToDictionary(dialog);
          if (id == kIdSpellReplace) {
            std::string text = ReplaceWithText(dialog);
            ClearShownWord(dialog);
            ReplaceAndContinue(dialog, text, false);
          }
          if (id == kIdSpellReplaceAll) ReplaceAll(dialog);
          if (S.Cancelled) CloseDialog(dialog);
          return TRUE;
        }
        case kIdSpellAlternatives: {
          HWND list = GetDlgItem(dialog, kIdSpellAlternatives);
          LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
          if (at < 0) return TRUE;
          if (notify == LBN_SELCHANGE) {
            char text[kSpellBlockBytes] = "";
            if (SendMessage(list, LB_GETTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof text))
              SendMessage(list, LB_GETTEXT, WPARAM(at), LPARAM(text));
            SetDlgItemText(dialog, kIdSpellReplaceWith, text);
            EnableItem(dialog, kIdSpellReplace, true);
            EnableItem(dialog, kIdSpellReplaceAll, !S.ReplaceAllFull);
            SetDefaultButton(dialog, S.ReplaceAllFull ? kIdSpellReplace : kIdSpellReplaceAll);
          } else if (notify == LBN_DBLCLK) {
            PostMessage(dialog, WM_COMMAND, kIdSpellReplace, MAKELPARAM(0, BN_CLICKED));
          }
          return TRUE;
        }
        case kIdSpellReplaceWith:
          if (notify == EN_CHANGE && S.ErrorCode && GetFocus() == GetDlgItem(dialog, kIdSpellReplaceWith)) {
            SendDlgItemMessage(dialog, kIdSpellAlternatives, LB_SETCURSEL, WPARAM(-1), 0);
            EnableItem(dialog, kIdSpellReplace, true);
            EnableItem(dialog, kIdSpellReplaceAll, !S.ReplaceAllFull);
          }
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

LONG CmdEditDictionary(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  char name[kDosPathMax + 2] = "";
  UserDictionaryName(name);
  std::string host;
  if (!name[0] || DosToHost(name, host) != DOS_OK) return 0;
  // Created empty when it is not there yet.
  OFSTRUCT of{};
  if (OpenFile(name, &of, OF_EXIST) == HFILE_ERROR) {
    HFILE f = _lcreat(name, 0);
    if (f == HFILE_ERROR) return 0;
    _lclose(f);
  }
  // One word a line, in the PC set; the options before are put back.
  WORD previous = Settings.DefOptions2;
  Settings.DefOptions2 = WORD((Settings.DefOptions2 & ~kTextOptionBits) | kTextPcSet);
  lstrcpyn(DocumentLife.FileNameBuffer, name, sizeof DocumentLife.FileNameBuffer);
  int opened = OpenDocument(true, true, false, Settings.DefaultTemplate);
  Settings.DefOptions2 = previous;
  return opened;
}
