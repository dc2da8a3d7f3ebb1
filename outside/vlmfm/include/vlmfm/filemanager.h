// The file manager VLMFM.EXE as a stand-in task of the caller's process: a
// window of class "vlmfm" listing the document directory it was started
// on ("docpath,stypath"), brought up by HM_FM_SHOW.
#pragma once

#include "platform/types.h"

constexpr char kFileManagerClass[] = "vlmfm";
constexpr char kFileManagerProgram[] = "VLMFM.EXE";
constexpr UINT kFileManagerShow = 999;

struct FileManagerState {
  HINSTANCE Task = 0;
  HWND Window = 0;
  HWND List = 0;
  char Tail[128] = "";       // the command tail it was started with
  char Directory[80] = "";   // the directory listed
  int Shows = 0;
};
extern FileManagerState FileManager;

// Registers the stand-in with the program launcher.
bool RegisterFileManager();
