// The formatting device: the DC all text is measured on (an information
// context of the document's printer, or the screen when there is no
// printer or Display As Printed is off), and the list of typefaces that
// printer offers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/font.h"
#include "platform/memory.h"
#include "platform/types.h"

constexpr int kPrinterNameMax = 127;

struct DeviceFontSize {
  WORD height;     // twips: cell height less internal leading
  WORD styleBits;  // attributes the device can only print as separate fonts
};
static_assert(sizeof(DeviceFontSize) == 4);

// Style bits of a size: each set only when the device cannot produce the
// attribute itself (the TEXTCAPS bit of the same value is clear).
constexpr WORD kSizeBold = 0x0200;
constexpr WORD kSizeItalic = 0x0400;
constexpr WORD kSizeUnderline = 0x0800;
constexpr WORD kSizeStrikeOut = 0x1000;

// One typeface of the device; its sizes follow the record in the same
// local block.
struct DeviceFontEntry {
  ATOM faceAtom;
  WORD fontType;  // RASTER_FONTTYPE, DEVICE_FONTTYPE, ...
  BYTE charSet;
  BYTE pitchAndFamily;
  DeviceFontEntry* next;
  HLOCAL block;
  WORD sizeCount;
};
inline DeviceFontSize* FontEntrySizes(DeviceFontEntry* e) {
  return reinterpret_cast<DeviceFontSize*>(e + 1);
}

struct FormatDeviceState {
  HDC device;                      // 0 when none is open
  WORD isInformationContext;       // 1: our printer IC (DeleteDC); 0: a screen DC
  char printerName[kPrinterNameMax + 1];
  WORD textCaps;
  DeviceFontEntry* fonts;          // DeviceFontList, newest first
};
extern FormatDeviceState FormatDevice;

// What the device needs of the rest of the program: the document's
// printer name, the frame window's DC, the Display As Printed option and
// the view's mapping. The frame window and the view put theirs here;
// the defaults take the document's printer (Document.PrinterName) and a DISPLAY DC.
struct FormatDeviceHost {
  // The document's printer name; "" or null for none.
  const char* (*documentPrinterName)();
  HDC (*getScreenDC)();
  void (*releaseScreenDC)(HDC hdc);
  // Display As Printed is off: text is formatted for the screen.
  bool (*formatForScreen)();
  // The view's logical twips per screen inch, and the screen's
  // LOGPIXELSX/Y as the view recorded them (0 when unknown).
  int (*viewScale)();
  int (*screenLogPixelsX)();
  int (*screenLogPixelsY)();
};
extern FormatDeviceHost FormatHost;
// Back to the defaults.
void ResetFormatDeviceHost();

// 1, or -2 when the default printer or the screen had to stand in.
LONG OpenFormatDevice(int warn);
// The printer the document is formatted for: its own when [devices] lists
// it, else the default printer (result -2, missing set when the document
// named one).
struct PrinterChoice {
  std::string device, driver, port;
  bool missing = false;
  std::string missingName;
};
int ChoosePrinter(PrinterChoice* choice);
// Message 124 for a printer [devices] does not list.
void ShowPrinterNotInstalled(const char* name);
// The device's typefaces into the device font list, and its TEXTCAPS.
void ListDeviceFonts(HDC hdc);
// 1, or 0 when the open gave -2.
int ReopenFormatDevice();
void UpdateFormatDevice();
void CloseFormatDevice();
// The first field of [windows] device=; 1, or 0 with an empty buffer.
// buffer holds kPrinterNameMax + 1 bytes.
int GetDefaultPrinterName(char* buffer);
// [windows] device= into buffer; returns its length.
int ReadDeviceSetting(char* buffer, int size);

// The device's typeface of that name (exact, up to 32 characters).
DeviceFontEntry* FindDeviceFontEntry(const char* face);

// The enumeration callbacks.
int FONTFUNC(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data);
int FONTSIZEFUNC(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data);

// Strings of the device's messages.
constexpr WORD kMsgDriverNotInstalled = 124;
constexpr WORD kMsgNoPrinterDriver = 125;
