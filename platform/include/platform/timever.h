// Time, version and machine queries.
#pragma once

#include <ctime>

#include "platform/types.h"

// The current time as the system stores it: seconds since 1970 (UTC) in
// 32 bits.
DWORD CurrentTimeSeconds();
// The local calendar time of such a count (host time zone).
bool LocalTimeOf(DWORD seconds, std::tm& out);
// Milliseconds since the program started.
DWORD GetTickCount();
DWORD GetCurrentTime();

// Tests fix the clocks; the Release calls let them run again.
void FixTimeForTesting(DWORD seconds);
void ReleaseTimeForTesting();
void FixTickCountForTesting(DWORD milliseconds);
void ReleaseTickCountForTesting();

// Version 3.10: major in the low byte, minor in the high byte of the low
// word; DOS 5.0 in the high word (major in its high byte).
constexpr DWORD kWindowsVersion = 0x0A03;
constexpr DWORD kDosVersion = 0x0500;
DWORD GetVersion();

constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_CPU286 = 0x0002;
constexpr DWORD WF_CPU386 = 0x0004;
constexpr DWORD WF_CPU486 = 0x0008;
constexpr DWORD WF_STANDARD = 0x0010;
constexpr DWORD WF_ENHANCED = 0x0020;
constexpr DWORD WF_80x87 = 0x0400;
// Protected (enhanced) mode on a 486 with its coprocessor.
DWORD GetWinFlags();

// which 0: keyboard type (4, the enhanced keyboard), 1: subtype (0),
// 2: the number of function keys, from VELMORA_FUNCTION_KEYS (1..24),
// default 12. 0 for any other which.
int GetKeyboardType(int which);
