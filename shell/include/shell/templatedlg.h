// Format > Save As A New Template: dialog 1022 and command 305, which
// write the document's styles and page layout (and, when asked, its
// contents) as a style template in the template directory.
#pragma once

#include <string>

#include "platform/types.h"

// Dialog 1022 "Save As A New Template".
constexpr int kIdTemplateName = 2520;
constexpr int kIdTemplateDirectory = 50;
constexpr int kIdTemplateContents = 6303;

// The template directory: "stypath", else the current directory.
std::string TemplateDirectory();
// Writes path into the static control: a path longer than the control
// is wide in average characters shows as its start up to its first
// backslash, "...\" and its last component. show: the control is shown.
void ShowAbbreviatedPath(HWND dialog, int controlId, const char* path, bool show);
// The extension after the last dot of the file part replaced by ".STY",
// or ".STY" appended; false, name unchanged, when it would not fit size.
bool ForceStyExtension(char* name, int size);

BOOL SAVESTYLEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// 305: pops the template's file name and whether the document's contents
// go with it, and writes the template. -2 when a pop fails (the queue
// emptied), the name is none a template may have, the target cannot be
// replaced (not a regular file, read-only) or the write failed: the
// document and any old template as they were.
LONG CmdSaveAsTemplate(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
