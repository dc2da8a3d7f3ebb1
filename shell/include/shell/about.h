// The About box and File > File Manager.
#pragma once

#include "platform/types.h"

constexpr WORD kMsgNoFileManager = 534;
constexpr WORD kStrFileManagerClass = 311;
constexpr WORD kStrFileManagerProgram = 312;
constexpr UINT HM_FM_SHOW = 999;
constexpr int kIdAboutMemory = 25602;

BOOL ABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The command tail of the file manager: "docpath,stypath", the template
// directory only when the whole is shorter than 79 characters, and nothing
// at all when even "docpath," would not fit the launcher's tail.
void FileManagerTail(char* out, int size);
// The file manager's window, found or started; 0 after message 534.
HWND StartFileManager();
LONG CmdFileManager(HINSTANCE, HWND, WORD, LPARAM, LONG);
