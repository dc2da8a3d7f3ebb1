// The profile: WIN.INI and private INI files. Text is ANSI bytes, kept byte
// for byte; sections and keys are compared without regard to case. Every
// write goes to disk at once, through a temporary file renamed over the
// original, under a lock, so that two processes of the system never lose
// each other's keys. docs/platform/profile.md has the rules in full.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// Where WIN.INI lives, and the directory of private INI files named
// without a path.
constexpr const char* kWinIniName = "C:\\WINDOWS\\WIN.INI";
constexpr const char* kWindowsDirName = "C:\\WINDOWS";

// Copies the value of key in section into buf (at most size - 1 bytes and a
// zero) and returns the bytes copied; a missing key gives def (NULL: "").
// A NULL key copies the section's key names, each followed by a zero, and
// one more zero at the end; a NULL section copies the section names the
// same way. A list that does not fit is cut at size - 2 bytes and ends in
// two zeros, and the result is then size - 2.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size,
                            LPCSTR fileName);

// The value read as a signed decimal after leading blanks, up to the first
// character that is not a digit; def when the key is missing or its value
// has no digits. Out-of-range values saturate at the limits of int.
int GetProfileInt(LPCSTR section, LPCSTR key, int def);
int GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR fileName);

// Sets key in section to value, writing the file at once. A NULL value
// deletes the key, a NULL key the whole section. FALSE when the file could
// not be written (it is then unchanged) or when a name or value would not
// stay on its line (a line break, a key with '=', a section with ']').
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Whether the key is present (perhaps with an empty value): what a default
// alone cannot tell.
BOOL ProfileKeyExists(LPCSTR section, LPCSTR key);
BOOL PrivateProfileKeyExists(LPCSTR section, LPCSTR key, LPCSTR fileName);

// The key names of a section, in file order, without a length limit
// (fileName NULL: WIN.INI). False when the section is missing.
bool ProfileKeyNames(LPCSTR section, LPCSTR fileName, std::vector<std::string>& names);

// Called after every write that succeeded, with the DOS name of the private
// file (NULL for WIN.INI) and the section written, so that the window
// manager can broadcast WM_WININICHANGE. Called after the file's lock is
// released: a callback may read and write the profile.
using ProfileChangeProc = void (*)(LPCSTR fileName, LPCSTR section);
BOOL RegisterProfileChange(ProfileChangeProc proc);
BOOL UnregisterProfileChange(ProfileChangeProc proc);

// The international settings of WIN.INI's [intl] section, with the values
// Windows used when a key is missing (never the host's locale).
struct IntlSettings {
  int iDate;          // 0 month-day-year, 1 day-month-year, 2 year-month-day
  int iTime;          // 1: 24-hour clock
  int iLzero;         // 1: leading zeros in dates and numbers
  char sDate[5];      // "/"
  char sTime[5];      // ":"
  char s1159[5];      // "AM"
  char s2359[5];      // "PM"
  char sDecimal[2];   // "."
  char sThousand[2];  // ","
  char sCurrency[4];  // "$"
  int iCurrency;      // 0 or 2: the symbol stands before the amount
};
void GetIntlSettings(IntlSettings& intl);
