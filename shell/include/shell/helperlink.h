// The connection to the proofing helpers (spelling, thesaurus,
// hyphenation): each found by its window class or started from its
// program file, registered with, given the dictionary directory and let
// go. The user sees only the failures.
#pragma once

#include "helpermsg/protocol.h"
#include "platform/types.h"

// Strings and help contexts of the failures.
constexpr WORD kStrCannotLoadSpeller = 172;
constexpr WORD kStrNoSpellingDictionary = 173;
constexpr WORD kStrCannotLoadThesaurus = 535;
constexpr WORD kStrNoThesaurus = 536;
constexpr WORD kStrCannotLoadHyphenator = 115;
constexpr WORD kStrNoHyphenationDictionary = 116;
constexpr WORD kHelpCannotLoadSpeller = 1052;
constexpr WORD kHelpNoSpellingDictionary = 1053;
constexpr WORD kHelpCannotLoadThesaurus = 1129;
constexpr WORD kHelpNoThesaurus = 1130;
constexpr WORD kHelpCannotLoadHyphenator = 1019;
constexpr WORD kHelpNoHyphenationDictionary = 1020;

struct HelperLinkState {
  HWND Speller = 0;  // kept between sessions: the program stays up
  HWND Thesaurus = 0;
  HWND Hyphenator = 0;
  bool HyphenatorGivenUp = false;  // no further attempt this session
};
extern HelperLinkState HelperLink;
void ResetHelperLink();

// The stand-ins of the three programs registered with the launcher (before
// the menu looks for the thesaurus's program file).
void RegisterHelperPrograms();
// At shut-down: the hyphenator let go and the stand-ins' windows closed.
void CloseHelperPrograms();

// The dictionary directory ("dictionary", default "."; "." and relative
// names taken from the program directory, so that a changed current
// directory finds the same files), with a backslash at its end when
// withBackslash; out holds kDosPathMax + 1 bytes.
void DictionaryDirectory(char* out, bool withBackslash);
// The language of the dictionaries (1..16): the document's.
WORD DictionaryLanguage();

// 1 connected, 0 failed (reported).
int ConnectSpeller();
int ConnectThesaurus();
int ConnectHyphenator();
// The dictionary path and language sent to a connected hyphenator again:
// 1 sent (or none connected), 0 it could not open them (reported, and
// the hyphenator let go).
int ReloadHyphenatorDictionary();
void DisconnectSpeller();
void DisconnectThesaurus();
void DisconnectHyphenator();
bool HyphenatorConnected();
// Connects the hyphenator when a style of the document hyphenates: as a
// document opens, never from inside the formatter (a failure shows a box).
void ConnectHyphenatorForDocument();

// A sent helper message; alive false (when given) once the helper's
// window is gone, whatever it answered.
LRESULT SendToHelper(HWND helper, UINT message, WPARAM wParam, LPARAM lParam, bool* alive = nullptr);
// A helper that went away mid-session, reported with its program's
// message (172, 535, 115).
void ReportHelperLost(WORD stringId, WORD helpContext);
