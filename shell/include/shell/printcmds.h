// The print commands: Print (its dialog and the options dialog), print
// the document, the print options, and Printer Setup with the driver's
// own set-up.
#pragma once

#include "platform/dialog.h"
#include "platform/types.h"

// The job's hooks filled from the frame window; the options from the
// profile's PrintOptions.
void InstallPrintCommands();

// Pops copies, first page, last page and options (0 pages become 1).
void PopPrintSettings();

LONG CmdPrint(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// -2 when the job did not start or failed; else the dialog result.
LONG CmdPrintDocument(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// The instance started to print ends without having printed name: the
// reason was told before (on the standard error as well); this says so
// there and gives the program a failure status.
void ReportNothingPrinted(const char* name);
constexpr WORD kMsgNameNotPrinted = 789;

LONG CmdSetPrintOptions(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdPrinterSetup(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

BOOL PRINTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PRINTOPTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DLGPRINTABORT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WRONGPAPERPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CHGPRTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The driver's set-up dialog for a printer of [devices] (or the default
// printer): its result, 0 when the driver is not one of the system's own
// bare names or offers no set-up.
int RunDriverSetup(const char* printerName);

// The bins of the options dialog: list entries keep their bin number.
constexpr int kMaxPaperBins = 64;
