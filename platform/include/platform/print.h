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

// Ports: a DOS file name; "FILE:" (the hook above); "LPT1:".."LPT4:",
// "COM1:".."COM4:" and "PRN:" for the host's default print queue; any
// other "name:" (two or more letters, digits, '_', '-', '.') for the host
// queue of that name. A queue's job is spooled at ENDDOC with lp (or lpr);
// without either STARTDOC fails.
// Why the last STARTDOC on hdc failed, in words; empty when it did not.
std::string PrintStartDocFailure(HDC hdc);

// For tests: how the recording printer answers BANDINFO in band n (0..3)
// of a page, given the program's page information; false answers as a
// driver that does not know the escape. Null: text and graphics in every
// band.
using RecordingBandHook = bool (*)(int band, const BANDINFOSTRUCT& asked, BANDINFOSTRUCT& answer);
void PrintSetRecordingBandHook(RecordingBandHook hook);

// The recording printer's log: one line an escape or page event (TEXT,
// GLYPHS, FILL and IMAGE for what is drawn).
std::vector<std::string> PrintRecordedLog(HDC hdc);

// ---- Device modes ----------------------------------------------------------
// Each driver is a module of its own name ("VLMPS"; LoadLibrary("VLMPS.DRV")
// gives it) with the entries "DEVICEMODE" and "EXTDEVICEMODE". A printer's
// settings live in the WIN.INI section "[Device,Port]" (or that section of
// the private profile named to ExtDeviceMode); CreateDC and CreateIC start
// from them, and from a DEVMODE passed as their init data over that.
struct DEVMODE {
  char dmDeviceName[32];
  WORD dmSpecVersion;  // 0x0300
  WORD dmDriverVersion;
  WORD dmSize;         // sizeof(DEVMODE)
  WORD dmDriverExtra;  // 0: no private part
  DWORD dmFields;      // DM_ bits of the fields that are set
  std::int16_t dmOrientation;
  std::int16_t dmPaperSize;
  std::int16_t dmPaperLength;  // tenths of a millimetre
  std::int16_t dmPaperWidth;
  std::int16_t dmScale;
  std::int16_t dmCopies;
  std::int16_t dmDefaultSource;
  std::int16_t dmPrintQuality;
  std::int16_t dmColor;
  std::int16_t dmDuplex;
};
static_assert(sizeof(DEVMODE) == 64);
constexpr WORD DM_SPECVERSION = 0x0300;

// dmFields.
constexpr DWORD DM_ORIENTATION = 0x0001;
constexpr DWORD DM_PAPERSIZE = 0x0002;
constexpr DWORD DM_PAPERLENGTH = 0x0004;
constexpr DWORD DM_PAPERWIDTH = 0x0008;
constexpr DWORD DM_COPIES = 0x0100;
constexpr DWORD DM_DEFAULTSOURCE = 0x0200;
constexpr std::int16_t DMORIENT_PORTRAIT = 1;
constexpr std::int16_t DMORIENT_LANDSCAPE = 2;
constexpr std::int16_t DMPAPER_LETTER = 1;
constexpr std::int16_t DMPAPER_LEGAL = 5;
constexpr std::int16_t DMPAPER_A4 = 9;

// ExtDeviceMode's modes: 0 asks for the size of the DEVMODE; DM_MODIFY
// merges the fields the input sets into the printer's settings, DM_PROMPT
// shows the set-up dialog over them, DM_COPY writes them to the output,
// DM_UPDATE writes them to the profile.
constexpr WORD DM_UPDATE = 1;
constexpr WORD DM_COPY = 2;
constexpr WORD DM_PROMPT = 4;
constexpr WORD DM_MODIFY = 8;
constexpr WORD DM_IN_BUFFER = DM_MODIFY;
constexpr WORD DM_OUT_BUFFER = DM_COPY;
constexpr WORD DM_IN_PROMPT = DM_PROMPT;
constexpr WORD DM_OUT_DEFAULT = DM_UPDATE;

// Returns IDOK (1), IDCANCEL (2) when the user cancelled the dialog (then
// nothing is copied or written), or -1: no device name, an input that is no
// DEVMODE or sets a value the printer does not have, no output buffer for
// DM_COPY, a profile that could not be written.
using EXTDEVICEMODEPROC = int (*)(HWND hwnd, HINSTANCE hDriver, DEVMODE* out, LPCSTR device, LPCSTR port,
                                  const DEVMODE* in, LPCSTR profile, WORD mode);
// The set-up dialog for the printer, its settings written to WIN.INI when
// the user chooses OK: non-zero then, 0 on Cancel or failure.
using DEVICEMODEPROC = int (*)(HWND hwnd, HINSTANCE hDriver, LPCSTR device, LPCSTR port);

// Control ids of the set-up dialog, for programs and tests that drive it.
constexpr int kSetupLetter = 101;
constexpr int kSetupLegal = 102;
constexpr int kSetupA4 = 103;
constexpr int kSetupPortrait = 111;
constexpr int kSetupLandscape = 112;
constexpr int kSetupCopies = 121;
constexpr int kSetupSource = 131;

// Makes the driver modules known to the module loader (called by it).
void RegisterPrinterDriverModules();

// ---- The spooler's queue -----------------------------------------------
// Jobs started and not yet ended or aborted, on every printer of the
// process. Each change posts WM_SPOOLERSTATUS to every top-level window:
// wParam PR_JOBSTATUS, lParam's low word the jobs left.
constexpr WPARAM PR_JOBSTATUS = 0;
int PrintJobsQueued();
