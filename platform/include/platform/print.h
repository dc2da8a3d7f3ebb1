// Printing: the printer drivers of the platform (PostScript and PDF, and a
// recording test printer), their escapes and the WIN.INI device entries.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"

// Driver names as they stand in WIN.INI: "Name=VLMPS,FILE:".
constexpr const char* kPostScriptDriver = "VLMPS";
constexpr const char* kPdfDriver = "VLMPDF";
// A printer that prints nothing: it bands (RC_BANDING) and keeps a log of
// every escape, for tests of printing code.
constexpr const char* kRecordingDriver = "VLMTEST";

// Escapes.
constexpr int NEWFRAME = 1;
constexpr int ABORTDOC = 2;
constexpr int NEXTBAND = 3;
constexpr int FLUSHOUTPUT = 6;
constexpr int DRAFTMODE = 7;
constexpr int SETABORTPROC = 9;
constexpr int STARTDOC = 10;
constexpr int ENDDOC = 11;
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;
constexpr int SETCOPYCOUNT = 17;
constexpr int PASSTHROUGH = 19;
constexpr int GETTECHNOLOGY = 20;
constexpr int BANDINFO = 24;
constexpr int GETSETPAPERBINS = 29;
constexpr int ENUMPAPERBINS = 31;
constexpr int ENABLERELATIVEWIDTHS = 768;

// Spooler results and abort codes.
constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;
constexpr int SP_NOTREPORTED = 0x4000;

// Returns TRUE to go on printing, FALSE to abort.
using ABORTPROC = BOOL (*)(HDC hdc, int code);
// What SETABORTPROC does; the escape takes the procedure itself as its
// input pointer, as Win16 did.
int SetAbortProc(HDC hdc, ABORTPROC proc);

struct BANDINFOSTRUCT {
  BOOL fGraphics;
  BOOL fText;
  RECT rcGraphics;
};

// GETSETPAPERBINS block: set with the first word = bin + 0x8000.
struct PAPERBININFO {
  std::int16_t binNumber;
  std::int16_t numOfBins;
  std::int16_t reserved[4];
};
static_assert(sizeof(PAPERBININFO) == 12);
constexpr int kBinNameSize = 24;

// The port "FILE:" asks the program for a file name (a DOS name); without
// a hook, or when it returns false, STARTDOC fails.
using FilePortHook = bool (*)(std::string& dosName);
void PrintSetFilePortHook(FilePortHook hook);

// WIN.INI: [windows] device= "Name,Driver,Port" and [devices] "Name=Driver,Port".
struct PrinterEntry {
  std::string device;
  std::string driver;
  std::string port;
};
bool PrintDefaultPrinter(PrinterEntry& out);
std::vector<PrinterEntry> PrintListPrinters();

// The recording printer's log: one line an escape or page event.
std::vector<std::string> PrintRecordedLog(HDC hdc);
