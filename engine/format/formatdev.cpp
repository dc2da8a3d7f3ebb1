// Opening the formatting device and listing its typefaces.
#include "engine/formatdev.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/errors.h"
#include "engine/reports.h"
#include "engine/screenfont.h"
#include "platform/atoms.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "engine/dcwrap.h"

// Picks the printer a document is formatted for, opens a context on it and keeps that context,
// with a linked list of its typefaces and sizes, in the shared FormatDevice. Opening runs from the
// profile settings through the choice of printer to the context and then the font enumeration;
// without a usable driver the screen stands in. FormatHost holds replaceable hooks for the
// document's printer name, the screen context and its scale. Updating either swaps a printer
// context for the screen or closes and opens again.
FormatDeviceState FormatDevice{};
FormatDeviceHost FormatHost{};

namespace {

// The open document's printer (Printer Setup and the document file set it).
const char* DocumentPrinter() { return Document.PrinterName; }
HDC DisplayDC() { return CreateDC("DISPLAY", nullptr, nullptr, nullptr); }
void DeleteDisplayDC(HDC hdc) { DeleteDC(hdc); }
bool NotForScreen() { return false; }
int DefaultViewScale() { return 1440; }
int Unknown() { return 0; }

// Field n (0-based) of a comma-separated profile value, blanks trimmed.
std::string Field(std::string_view value, int n) {
  // Each pass drops the text through one comma. For "a, b,c" and n = 1 the rest is " b,c", which
  // is then cut at its comma and trimmed to "b". Too few commas give an empty string.
  for (int i = 0; i < n; ++i) {
    std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) return {};
    value.remove_prefix(comma + 1);
  }
  value = value.substr(0, value.find(','));
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return std::string(value);
}

// Each entry lies inside the block it names, so both the next pointer and the block handle are
// read before that block is freed.
void FreeDeviceFontList() {
  DeviceFontEntry* e = FormatDevice.fonts;
  while (e) {
    DeviceFontEntry* next = e->next;
    HLOCAL block = e->block;
    LocalUnlock(block);
    LocalFree(block);
    e = next;
  }
  FormatDevice.fonts = nullptr;
}

// Screen DC in the view's mapping: window (scale, -scale), viewport the
// screen's logical inch.
void MapForScreen(HDC hdc, int logX, int logY) {
  int scale = FormatHost.viewScale();
  // The mode comes first, because the extents can only be set in a scalable mapping mode. With
  // scale 1440 and 96 pixels per inch, one pixel is 15 units; the negative extent makes y grow
  // upwards, as in MM_TWIPS.
  SetMapMode(hdc, MM_ANISOTROPIC);
  SetWindowExt(hdc, scale, -scale);
  SetViewportExt(hdc, logX, logY);
}

struct SizeGather {
  HGLOBAL block;
  WORD count;
};

}  // namespace

void ResetFormatDeviceHost() {
  FormatHost = FormatDeviceHost{DocumentPrinter, DisplayDC, DeleteDisplayDC, NotForScreen,
                                DefaultViewScale, Unknown,   Unknown};
}

namespace {
// Its constructor fills the hooks during static initialisation. FormatHost is defined above it in
// the same file, so it is initialised first and the defaults are not overwritten.
struct HostDefaults {
  HostDefaults() { ResetFormatDeviceHost(); }
} HostDefaultsAtStart;
}  // namespace

int ReadDeviceSetting(char* buffer, int size) {
  return GetProfileString("windows", "device", "", buffer, size);
}

// Returns 0 and an empty string when no default printer is set. The buffer may need
// kPrinterNameMax + 1 bytes, the most the setting can hold.
int GetDefaultPrinterName(char* buffer) {
  char setting[kPrinterNameMax + 1];
  ReadDeviceSetting(setting, sizeof setting);
  std::string name = Field(setting, 0);
  std::strcpy(buffer, name.c_str());
  return name.empty() ? 0 : 1;
}

DeviceFontEntry* FindDeviceFontEntry(const char* face) {
  char name[LF_FACESIZE + 1];
  for (DeviceFontEntry* e = FormatDevice.fonts; e; e = e->next) {
    GetAtomName(e->faceAtom, name, sizeof name);
    if (std::strncmp(name, face, LF_FACESIZE) == 0) return e;
  }
  return nullptr;
}

// Called once per size of a face; it appends to the gather block that FONTFUNC owns and frees.
// Returning 0 stops the enumeration, and the count then still covers just the complete records.
int FONTSIZEFUNC(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data) {
  auto* gather = reinterpret_cast<SizeGather*>(data);
  WORD caps = FormatDevice.textCaps;
  bool doubles = (caps & TC_SA_DOUBLE) && !(caps & (TC_SA_INTEGER | TC_SA_CONTIN)) &&
                 !(fontType & RASTER_FONTTYPE);
  WORD records = doubles ? 2 : 1;
  // Room is made before the count goes up, and the block is locked only afterwards since growing
  // may move it.
  DWORD bytes = DWORD(gather->count + records) * sizeof(DeviceFontSize);
  if (!GlobalReAlloc(gather->block, bytes, GMEM_MOVEABLE)) {
    ReportOutOfMemory(4);
    return 0;
  }
  auto* sizes = static_cast<DeviceFontSize*>(GlobalLock(gather->block));
  if (!sizes) {
    ReportOutOfMemory(4);
    return 0;
  }
  WORD style = 0;
  // A style bit is recorded only where the device reports that it cannot add that style itself.
  if (font->lfWeight > 550 && !(caps & TC_EA_DOUBLE)) style |= kSizeBold;
  if (font->lfItalic && !(caps & TC_IA_ABLE)) style |= kSizeItalic;
  if (font->lfUnderline && !(caps & TC_UA_ABLE)) style |= kSizeUnderline;
  if (font->lfStrikeOut && !(caps & TC_SO_ABLE)) style |= kSizeStrikeOut;
  WORD height = WORD(metrics->tmHeight - metrics->tmInternalLeading);
  sizes[gather->count++] = DeviceFontSize{height, style};
  // A height of 240 with internal leading 40 is stored as 200, and here as 400 as well.
  if (doubles) sizes[gather->count++] = DeviceFontSize{WORD(height * 2), style};
  GlobalUnlock(gather->block);
  return 1;
}

// Called once per typeface, with the size callback passed in data. It gathers the sizes through a
// nested enumeration, then copies them behind a new entry in one local block.
int FONTFUNC(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data) {
  (void)fontType;
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font->lfFaceName, LF_FACESIZE);
  // A face enumerated again is skipped, and 1 keeps the enumeration going.
  if (FindDeviceFontEntry(face)) return 1;
  SizeGather gather{GlobalAlloc(GMEM_MOVEABLE, 1), 0};
  if (!gather.block) return 0;
  auto sizeFunc = reinterpret_cast<FONTENUMPROC>(data);
  // This reads the shared device, not a parameter, so FormatDevice.device must be set before
  // ListDeviceFonts runs.
  EnumFonts(FormatDevice.device, face, sizeFunc, reinterpret_cast<LPARAM>(&gather));
  std::size_t bytes = sizeof(DeviceFontEntry) + std::size_t(gather.count) * sizeof(DeviceFontSize);
  // The size is passed as a WORD; a larger total would be truncated and the copy below would
  // overrun the block.
  HLOCAL block = bytes <= 0xFFFF ? LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, WORD(bytes)) : 0;
  auto* entry = block ? static_cast<DeviceFontEntry*>(LocalLock(block)) : nullptr;
  if (!entry) {
    if (block) LocalFree(block);
    GlobalFree(gather.block);
    return 0;
  }
  entry->faceAtom = AddAtom(face);
  entry->fontType = WORD(fontType);
  entry->charSet = metrics->tmCharSet;
  entry->pitchAndFamily = font->lfPitchAndFamily;
  entry->block = block;
  entry->sizeCount = gather.count;
  if (gather.count) {
    auto* sizes = static_cast<const DeviceFontSize*>(GlobalLock(gather.block));
    if (sizes) std::memcpy(FontEntrySizes(entry), sizes, gather.count * sizeof(DeviceFontSize));
    GlobalUnlock(gather.block);
  }
  GlobalFree(gather.block);
  entry->next = FormatDevice.fonts;
  FormatDevice.fonts = entry;
  return 1;
}

// Returns 1 when the document's own printer is found, else -2, even if the default printer takes
// its place. With neither, the driver stays empty and OpenFormatDevice turns to the screen.
int ChoosePrinter(PrinterChoice* choice) {
  char setting[kPrinterNameMax + 1];
  ReadDeviceSetting(setting, sizeof setting);
  std::string defaultName = Field(setting, 0);
  const char* doc = FormatHost.documentPrinterName ? FormatHost.documentPrinterName() : "";
  std::string working = doc ? doc : "";
  int result = 1;
  choice->missing = false;
  choice->driver.clear();
  choice->port.clear();
  if (!defaultName.empty() && defaultName == working) {
    choice->driver = Field(setting, 1);
    choice->port = Field(setting, 2);
  } else {
    char entry[kPrinterNameMax + 1] = "";
    if (!working.empty()) GetProfileString("devices", working.c_str(), "", entry, sizeof entry);
    if (entry[0]) {
      // A "devices" value starts with the driver, while the "device" setting has the printer name
      // first, hence fields 0 and 1 here against 1 and 2 above.
      choice->driver = Field(entry, 0);
      choice->port = Field(entry, 1);
    } else {
      choice->missing = !working.empty();
      choice->missingName = working;
      if (!defaultName.empty()) {
        working = defaultName;
        choice->driver = Field(setting, 1);
        choice->port = Field(setting, 2);
      }
      result = -2;
    }
  }
  choice->device = working;
  return result;
}

void ShowPrinterNotInstalled(const char* name) {
  EngineReports.tell(EngineReport::kPrinterNotInstalled, {.text = name});
}

void ListDeviceFonts(HDC hdc) {
  // FONTSIZEFUNC reads these capabilities during the enumeration, so they are stored first.
  FormatDevice.textCaps = WORD(GetDeviceCaps(hdc, TEXTCAPS));
  FreeDeviceFontList();
  FONTENUMPROC fontFunc = MakeProcInstance(&FONTFUNC, App.AppInstance);
  FONTENUMPROC sizeFunc = MakeProcInstance(&FONTSIZEFUNC, App.AppInstance);
  EnumFonts(hdc, nullptr, fontFunc, reinterpret_cast<LPARAM>(sizeFunc));
  FreeProcInstance(fontFunc);
  FreeProcInstance(sizeFunc);
}

LONG OpenFormatDevice(int warn) {
  PrinterChoice choice;
  LONG result = ChoosePrinter(&choice);
  // A document that names no printer has nothing to warn of.
  if (warn && choice.missing) ShowPrinterNotInstalled(choice.missingName.c_str());
  const std::string& working = choice.device;
  const std::string& driver = choice.driver;
  const std::string& port = choice.port;
  // Text too small to read is realised in the greeking face on this
  // device too.
  AddGreekingFace();
  HDC hdc = 0;
  if (!driver.empty()) hdc = CreateIC(driver.c_str(), working.c_str(), port.c_str(), nullptr);
  if (hdc) {
    FormatDevice.isInformationContext = 1;
  } else {
    EngineReports.tell(EngineReport::kNoPrinterDriver, {});
    hdc = FormatHost.getScreenDC();
    FormatDevice.isInformationContext = 0;
    result = -2;
  }
  // Stored before the fonts are listed, because FONTFUNC enumerates sizes on it.
  FormatDevice.device = hdc;
  SetMapMode(hdc, MM_TWIPS);
  SetBkMode(hdc, TRANSPARENT);
  ResetFontState();
  ListDeviceFonts(hdc);

  lstrcpyn(FormatDevice.printerName, working.c_str(), sizeof FormatDevice.printerName);
  ProbePairKerning(hdc);

  // The swap comes last so that the typeface list and the kerning probe still describe the
  // printer, while later measuring uses the screen.
  if (FormatHost.formatForScreen() && FormatDevice.isInformationContext) {
    DeleteDC(hdc);
    hdc = FormatHost.getScreenDC();
    FormatDevice.device = hdc;
    FormatDevice.isInformationContext = 0;
    MapForScreen(hdc, GetDeviceCaps(hdc, LOGPIXELSX), GetDeviceCaps(hdc, LOGPIXELSY));
    SetBkMode(hdc, TRANSPARENT);
  }
  return result;
}

int ReopenFormatDevice() {
  CloseFormatDevice();
  return OpenFormatDevice(1) == -2 ? 0 : 1;
}

void UpdateFormatDevice() {
  if (FormatHost.formatForScreen() && FormatDevice.device && FormatDevice.isInformationContext) {
    FreeFontCache();
    DeleteDC(FormatDevice.device);
    HDC hdc = FormatHost.getScreenDC();
    FormatDevice.device = hdc;
    FormatDevice.isInformationContext = 0;
    ResetFontState();
    int logX = FormatHost.screenLogPixelsX(), logY = FormatHost.screenLogPixelsY();
    // The default hooks return 0 for an unknown resolution, which selects plain twips.
    if (logX > 0 && logY > 0)
      MapForScreen(hdc, logX, logY);
    else
      SetMapMode(hdc, MM_TWIPS);
    SetBkMode(hdc, TRANSPARENT);
    return;
  }
  ReopenFormatDevice();
}

// Does nothing when no device is open, so ReopenFormatDevice can call it at any time.
void CloseFormatDevice() {
  if (!FormatDevice.device) return;
  FreeFontCache();
  // The flag records who supplied the context: one from CreateIC is deleted here, a screen context
  // goes back through the host's hook.
  if (FormatDevice.isInformationContext)
    DeleteDC(FormatDevice.device);
  else
    FormatHost.releaseScreenDC(FormatDevice.device);
  FreeDeviceFontList();
  FormatDevice.device = 0;
}
