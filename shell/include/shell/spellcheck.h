// Spell > Spelling's check: the session around the Spelling dialog, the
// step that reads the text word by word and asks the spelling program,
// the buttons, the always-accept list, and Edit Dictionary.
#pragma once

#include <string>
#include <vector>

#include "engine/streams.h"
#include "helpermsg/protocol.h"
#include "platform/types.h"

// The dialog's controls.
constexpr int kIdSpellWord = 9100;
constexpr int kIdSpellReplaceWith = 9102;
constexpr int kIdSpellStatus = 9116;
constexpr int kIdSpellWalk = 25600;
constexpr int kIdSpellAlternatives = 9104;
constexpr int kIdSpellReplaceAll = 9106;
constexpr int kIdSpellReplace = 9108;
constexpr int kIdSpellSkipAll = 9110;
constexpr int kIdSpellSkip = 9112;
constexpr int kIdSpellAdd = 9114;
// Posted by the dialog to itself: the next check step.
constexpr UINT kSpellStepMessage = 0x46C;

// Strings and help contexts.
constexpr WORD kStrSearchingAlternatives = 100;
constexpr WORD kStrAlternatives = 101;
constexpr WORD kStrNoAlternative = 102;
constexpr WORD kStrSpellComplete = 180;
constexpr WORD kStrSkipAllFull = 181;
constexpr WORD kStrReplaceAllFull = 182;
constexpr WORD kStrRepeatedWord = 295;
constexpr WORD kHelpSpellComplete = 1059;
constexpr WORD kHelpSkipAllFull = 1060;
constexpr WORD kHelpReplaceAllFull = 1061;
constexpr WORD kHelpRepeatedWord = 1090;

// A word as the check reads it: its visible characters (ANSI) and, for
// each, its offset in the paragraph; start and the offset past it.
struct SpellWord {
  char text[kSpellWordMax + 1] = "";
  WORD offsets[kSpellWordMax] = {};
  int count = 0;
  WORD start = 0;
  WORD end = 0;
};

// From at: the offset of the next word's first byte (blanks, hard spaces
// and codes passed), length when the paragraph has none.
WORD SkipToSpellWord(const BYTE* text, WORD length, WORD at);
// The word at at (a word's first byte): at most 63 characters are taken,
// the rest of a longer word passed over. Returns the offset past it.
WORD ReadSpellWord(const BYTE* text, WORD length, WORD at, SpellWord* word);

// The always-accept list: at most 50 words in 200 bytes (with their NULs),
// read from white-space-separated words sorted by their first byte; a
// word longer than 63 characters is passed over.
struct AcceptList {
  std::vector<std::string> words;
  std::size_t longest = 0;
};
void LoadAcceptList(const char* hostPath, AcceptList* list);
// The index of the entry equal to word, -1 none (the scan stops at the
// first entry whose first byte is greater).
int FindAcceptedWord(const AcceptList& list, const char* word);

// The session's state (the dialog and the session live together).
struct SpellSessionState {
  bool Active = false;
  HGLOBAL Block = 0;
  char* Buffer = nullptr;  // the wired 66-byte block
  HWND Dialog = 0;
  bool SelectionOnly = false;
  TextPosition RangeEnd{kNoRecord, 0};
  DWORD WordCount = 0;
  SpellWord Word;
  RecordHandle WordParagraph = kNoRecord;
  short ErrorCode = 0;
  WORD ErrorOffset = 0;   // within the word, in characters
  WORD ErrorLength = 0;
  BYTE LastOneChar = 0;
  int LastAccepted = -1;
  bool PassedOver = false;  // a one-character or accepted word just before
  int PollCount = 0;
  bool Repeated = false;    // message 295 shown for the word
  bool SkipAllFull = false;
  bool ReplaceAllFull = false;
  bool Refused = false;     // the last replacement was refused
  TextPosition ListReplacedAt{kNoRecord, 0};  // where the Replace All list replaced last
  bool StepPosted = false;
  bool Waiting = false;     // a reply of the program is awaited
  bool Cancelled = false;
  int AlternativesReady = -1;  // HM_ALTERNATIVES_READY's count, -1 none yet
  bool SwitchedToDraft = false;
  bool StylesBoxHidden = false;
  RecordHandle* SavedStream = nullptr;
  AcceptList Accept;
};
extern SpellSessionState SpellSession;
void ResetSpellSession();

// Results of a check step.
constexpr int kSpellStepCancelled = 1;
constexpr int kSpellStepError = 2;
constexpr int kSpellStepStreamEnd = 3;

int StartSpellSession();
void EndSpellSession();
int SpellCheckStep(HWND dialog);
BOOL SPELLPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The proofing commands' replacement: the selection deleted (objects in
// it asked about first) and text inserted at its start as one undo level,
// *at that start. False when the deletion was refused.
bool ReplaceSelectionWithText(const std::string& ansi, TextPosition* at);
// 454: the user dictionary opened as a plain-text document.
LONG CmdEditDictionary(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// The user dictionary's and the always-accept list's DOS names for the
// dictionary language, into buffers of kDosPathMax + 2 bytes.
void UserDictionaryName(char* out);
void AcceptListName(char* out);
