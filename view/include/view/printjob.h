// The print job: the printer DC as the formatting device for the length of
// a job, the pages composed for it and painted by the layout view's page
// painter band by band, copies, order, range, paper bins, crop marks, the
// abort procedure, and the job's end.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

// Option bits of PrintSettings.options (the profile's PrintOptions).
constexpr WORD kPrintAllPages = 0x01;
constexpr WORD kPrintReverse = 0x02;
constexpr WORD kPrintCollate = 0x04;
constexpr WORD kPrintCropMarks = 0x10;
constexpr WORD kPrintTextOnly = 0x40;
// A bin of 255 leaves the printer's bin alone.
constexpr BYTE kBinUnchanged = 255;
constexpr WORD kLastPageToEnd = 9999;

struct PrintSettingsRecord {
  WORD copies = 1;
  WORD firstPage = 1;
  WORD lastPage = kLastPageToEnd;
  WORD options = kPrintAllPages;
  BYTE firstPageBin = kBinUnchanged;
  BYTE otherPagesBin = kBinUnchanged;
};
extern PrintSettingsRecord PrintSettings;
// Lines painted between two calls of the abort procedure in a job (the
// profile's SpoolCnt).
extern int PrintCheckInterval;
// What every document opened or created starts with: one copy of every
// page, the bins left alone; the other options stay.
void ResetPrintSettingsForDocument();

// PrintJob.flags.
constexpr WORD kJobTextBand = 0x01;
constexpr WORD kJobGraphicsBand = 0x02;
constexpr WORD kJobCancelled = 0x04;
constexpr WORD kJobBanding = 0x08;
constexpr WORD kJobFailed = 0x10;

struct PrintJobRecord {
  WORD flags = 0;
  HDC printerDC = 0;
  POINT physicalPageSize{0, 0};
  // Taken off every device position while the job paints.
  POINT printingOffset{0, 0};
  // What GETPRINTINGOFFSET said: the paper's corner in device units.
  POINT deviceOffset{0, 0};
  HWND cancelDialog = 0;
  // The pages printed in the job, sheets ended (for tests and reports).
  int pagesPrinted = 0;
  // Lines painted since the abort procedure last ran.
  int linesSinceCheck = 0;
  // From the job's first step until its printer is installed (or it gives
  // up): its boxes let messages through while no formatting device is open.
  bool starting = false;
};
extern PrintJobRecord PrintJob;
// A job that starts or prints: nothing may change or close its document.
inline bool PrintJobRunning() { return PrintJob.printerDC != 0 || PrintJob.starting; }
// Whether hdc is the printer of the running job.
inline bool PrintingOn(HDC hdc) { return hdc && hdc == PrintJob.printerDC; }
// What the painters draw in the band being printed: text only in bands
// that take text, graphics only in bands that take graphics and never in
// a text-only job; on the screen both.
inline bool BandTakesText(HDC hdc) { return !PrintingOn(hdc) || (PrintJob.flags & kJobTextBand); }
inline bool BandTakesGraphics(HDC hdc) {
  return !PrintingOn(hdc) || ((PrintJob.flags & kJobGraphicsBand) && !(PrintSettings.options & kPrintTextOnly));
}
inline bool PrintingTextOnly(HDC hdc) { return PrintingOn(hdc) && (PrintSettings.options & kPrintTextOnly); }
inline bool PrintCancelledOn(HDC hdc) { return PrintingOn(hdc) && (PrintJob.flags & kJobCancelled); }
// Called by the line painter for each line it paints on the printer: the
// abort procedure runs every PrintCheckInterval lines.
void CountPrintedLine(HDC hdc);

// A merge run prints one job a record and calls the page loop twice for
// each: only the second call prints. It sets these; nothing else does.
struct MergePrintRecord {
  // A merge run that is not printing the single current record.
  bool running = false;
  // Flips at each page-loop call while running.
  WORD toggle = 0;
  // The run asks its first job to start without the cancel dialog.
  bool noCancelDialog = false;
  // The run prints without its view dialog: the view is not restored
  // after each job.
  bool withoutView = false;
};
extern MergePrintRecord MergePrint;

// What the job needs of the program above the view: the frame window,
// whether it prints and closes (no cancel dialog then), the cancel and
// wrong-paper dialogs and the driver's set-up. The program fills every
// entry; null ones (the view's own tests) do without.
struct PrintJobHostRecord {
  HWND (*frameWindow)() = nullptr;
  bool (*printAndClose)() = nullptr;
  // The modeless cancel dialog, made and destroyed.
  HWND (*openCancelDialog)() = nullptr;
  void (*closeCancelDialog)(HWND dialog) = nullptr;
  // 1 continue, 0 cancel, 2 configure the printer.
  int (*wrongPaper)() = nullptr;
  // Non-zero when the user accepted the driver's settings.
  int (*runDriverSetup)(const char* printer) = nullptr;
};
extern PrintJobHostRecord PrintJobHost;
void ResetPrintJob();

// 1 when the job started; 0 when it did not (the formatting device is
// open again, the reason told). noBanding treats the device as one that
// does not band.
int BeginPrintJob(int noBanding);
// The range with copies, collation and order, each sheet ended.
void PrintSelectedPages();
// The first page of the range with its origin at point (the printer's
// twips, y up: a point below the paper's corner has a negative y),
// without ending the sheet: several small pages go on one sheet.
void PrintAtOffset(POINT point);
// NEWFRAME; false when it failed (reported).
bool EndSheet();
// ENDDOC (ABORTDOC for a cancelled banding job), the view back on the
// screen at the scroll origin given.
void EndPrintJob(int scrollY, int scrollX);
// The job failed or was cancelled: nothing may count it as printed.
inline bool PrintJobFailed() { return (PrintJob.flags & (kJobFailed | kJobCancelled)) != 0; }

// The abort procedure: the queue pumped while the job prints; FALSE once
// the user cancelled.
BOOL PRINTABORT(HDC hdc, int code);
// A failed escape: the job ends without ENDDOC; a full disk, no memory
// and any other spooler error are told (a cancel is not).
void ReportPrintError(int code);

// Strings of the job's messages.
constexpr WORD kMsgCannotPrint = 126;
constexpr WORD kMsgPrintDiskFull = 127;
constexpr WORD kMsgPrintNotStarted = 129;
constexpr WORD kMsgNotPrinted = 139;
