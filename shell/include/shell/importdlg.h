// Import, Import Graphics and Export: one dialog (template 1030) offering
// the filter table's types, a file in the file and directory lists, and a
// directory remembered per filter; one handler handing the file on.
#pragma once

#include "platform/types.h"

constexpr WORD kDlgImportExport = 1030;
// Controls.
constexpr int kIdFilterTypes = 2450;
constexpr int kIdImportName = 2440;
constexpr int kIdStoreGraphic = 2460;
constexpr int kImportNameMax = 67;
// Messages and captions.
constexpr WORD kMsgNoFilterEntries = 174;
constexpr WORD kMsgSelectEmptyFrame = 235;
constexpr WORD kMsgSelectImportPoint = 236;
constexpr WORD kStrImportCaption = 420;
constexpr WORD kStrExportCaption = 421;
constexpr WORD kStrImportGraphicsCaption = 422;
// The text-option bit that tells the filters an import from an export.
constexpr WORD kTextOptionsImporting = 0x2000;

BOOL IMPORTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// After OK: the export flag, the file, the type name and the store flag
// from the argument queue. The import's, export's or picture's result;
// -7 when no filter has the type's name; 1 after telling the user to
// choose a place in the text.
LONG CmdImportExport(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
