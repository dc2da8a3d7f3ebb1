// The File commands New, Open, Save, Save As and Revert to Last Save: each
// pops what its dialog pushed and works on the open document.
#pragma once

#include "platform/types.h"

// Open options (pushed by the Open dialog).
constexpr WORD kOpenDocument = 0x01;
constexpr WORD kOpenNewWindow = 0x02;
constexpr WORD kOpenAsText = 0x04;
// Save options (pushed by the Save As dialog).
constexpr WORD kSaveAsText = 0x04;
constexpr WORD kSaveVersion3 = 0x08;
constexpr WORD kSaveKeepStyles = 0x20;
// Text-option bits beyond the six options.
constexpr WORD kTextOptionsDictionary = 0x4000;

LONG CmdNew(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdOpen(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSave(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSaveAs(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdRevert(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
