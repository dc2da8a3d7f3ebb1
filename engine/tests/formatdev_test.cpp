// The formatting device: the default printer from WIN.INI, the screen as
// the device when there is no printer (and the warnings), the list of its
// faces, the view mapping and the kerning option.
#include <cstring>
#include <set>
#include <string>

#include "engine/charfont.h"
#include "platform/atoms.h"
#include "engine/formatdev.h"
#include "view_fixture.h"

namespace {

const char* g_docPrinter = "";
const char* DocPrinter() { return g_docPrinter; }
bool ForScreen() { return true; }

std::set<std::string> Faces() {
  std::set<std::string> faces;
  char name[40];
  for (DeviceFontEntry* e = FormatDevice.fonts; e; e = e->next) {
    GetAtomName(e->faceAtom, name, sizeof name);
    EXPECT_TRUE(faces.insert(name).second) << name << " listed twice";
  }
  return faces;
}

}  // namespace

TEST_F(ViewRoot, DefaultPrinters) {
  WinIni("[windows]\ndevice=PostScript Printer,PSCRIPT,FILE:\n");
  char name[kPrinterNameMax + 1];
  EXPECT_EQ(GetDefaultPrinterName(name), 1);
  EXPECT_STREQ(name, "PostScript Printer");
  WinIni("[windows]\n");
  EXPECT_EQ(GetDefaultPrinterName(name), 0);
  EXPECT_STREQ(name, "");
}

TEST_F(ViewRoot, WithoutAPrinterTheScreenIsTheFormattingDevice) {
  WinIni("[windows]\n");
  EXPECT_EQ(OpenFormatDevice(1), -2);
  ASSERT_NE(FormatDevice.device, 0);
  EXPECT_EQ(FormatDevice.isInformationContext, 0);
  EXPECT_EQ(GetMapMode(FormatDevice.device), MM_TWIPS);
  EXPECT_EQ(GetBkMode(FormatDevice.device), TRANSPARENT);
  // Only "cannot find a printer driver": there was no printer to warn of.
  EXPECT_EQ(RecordedReports.Count, 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kNoPrinterDriver);

  // The screen's faces, each once, with their heights in twips.
  std::set<std::string> faces = Faces();
  for (const char* face : {"System", "Helv", "Tms Rmn", "Courier", "Arial"}) EXPECT_TRUE(faces.count(face)) << face;
  DeviceFontEntry* helv = FindDeviceFontEntry("Helv");
  ASSERT_NE(helv, nullptr);
  ASSERT_GT(helv->sizeCount, 0);
  for (WORD i = 0; i < helv->sizeCount; ++i) EXPECT_GT(FontEntrySizes(helv)[i].height, 20);
  EXPECT_EQ(FindDeviceFontEntry("helv"), nullptr);

  CloseFormatDevice();
  EXPECT_EQ(FormatDevice.device, 0);
  EXPECT_EQ(FormatDevice.fonts, nullptr);
}

TEST_F(ViewRoot, AMissingDocumentPrinterWarnsThenFallsBack) {
  WinIni("[windows]\n");
  g_docPrinter = "Nowhere Printer";
  FormatHost.documentPrinterName = DocPrinter;
  EXPECT_EQ(OpenFormatDevice(1), -2);
  EXPECT_EQ(RecordedReports.Count, 2);  // the driver is not installed; then the screen
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kNoPrinterDriver);
  CloseFormatDevice();
  ReportsSince();
  EXPECT_EQ(OpenFormatDevice(0), -2);
  EXPECT_EQ(RecordedReports.Count, 1);
  EXPECT_EQ(ReopenFormatDevice(), 0);
  g_docPrinter = "";
}

TEST_F(ViewRoot, FormattingForTheScreenTakesTheViewMapping) {
  WinIni("[windows]\n");
  FormatHost.formatForScreen = ForScreen;
  OpenFormatDevice(0);
  ASSERT_NE(FormatDevice.device, 0);
  UpdateFormatDevice();
  ASSERT_NE(FormatDevice.device, 0);
  EXPECT_EQ(FormatDevice.isInformationContext, 0);
  EXPECT_TRUE(FormatDevice.fonts != nullptr);
}

TEST_F(ViewRoot, KerningFollowsTheDocumentOption) {
  WinIni("[windows]\n");
  OpenFormatDevice(0);
  // The screen answers the kerning escape and can switch it off.
  EXPECT_TRUE(Fonts.FontFlags & kFontKernSupported);
  EXPECT_TRUE(Fonts.FontFlags & kFontKernSwitchable);
  EXPECT_FALSE(Fonts.FontFlags & kFontKernOn);
  EXPECT_TRUE(Fonts.FontFlags & kFontCacheInUse);
}
