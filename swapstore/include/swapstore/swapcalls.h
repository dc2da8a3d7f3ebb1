// The entry points of VLMHOOKA.DLL as the program binds them: by ordinal.
// The library defines them; the program only ever sees these types.
#pragma once

#include "platform/types.h"

constexpr const char* kHookLibraryName = "VLMHOOKA.DLL";

enum HookOrdinal : WORD {
  kOrdStartHelpHook = 2,
  kOrdEndHelpHook = 3,
  kOrdKeyboardHook = 4,  // exported, never fetched
  kOrdTmpInitFile = 5,
  kOrdTmpSync = 6,
  kOrdTmpCloseFile = 7,
  kOrdTmpFreeCache = 8,
  kOrdTmpClearFile = 9,
  kOrdTmpRead = 10,
  kOrdTmpWrite = 11,
  kOrdTmpAllocLocation = 12,
  kOrdTmpFreeLocation = 13,
  kOrdWep = 15,
  kOrdTmpSetMaxBuffers = 16,
};

// Error codes of the swap store; they are also the numbers of the
// program's messages about them.
constexpr WORD kSwapDiskFull = 228;
constexpr WORD kSwapWriteError = 120;

constexpr WORD kSwapBlockBytes = 128;
constexpr WORD kSwapNoLocation = 0xFFFF;

using TmpInitFileProc = WORD (*)(WORD id);
using TmpSyncProc = void (*)(WORD id);
using TmpCloseFileProc = void (*)(WORD id);
using TmpFreeCacheProc = WORD (*)(WORD id);
using TmpClearFileProc = void (*)(WORD id);
using TmpReadProc = WORD (*)(WORD id, WORD firstBlock, WORD bytes, void* buffer, WORD* error);
using TmpWriteProc = WORD (*)(WORD id, WORD firstBlock, WORD bytes, const void* data, WORD* error);
using TmpAllocLocationProc = WORD (*)(WORD id, WORD blocks, WORD* error);
using TmpFreeLocationProc = void (*)(WORD id, WORD firstBlock, WORD bytes);
using TmpSetMaxBuffersProc = WORD (*)(LPCSTR section);
using HelpHookProc = HWND (*)(HWND frame);
using EndHelpHookProc = WORD (*)();

// What the help hook sends and posts to the window that armed it.
constexpr UINT kHelpKeyMessage = 0x482;     // posted: F1 pressed
constexpr UINT kHelpEscapeMessage = 0x483;  // posted: Escape in help mode
constexpr UINT kHelpStateMessage = 0x484;   // sent: the view-mode word
constexpr WORD kHelpModeBit = 0x0200;
