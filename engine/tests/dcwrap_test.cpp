// The DC wrappers with a printer DC beside the formatting device: state
// changes reach both, saves and restores stay matched, and trailing blanks
// are measured as inner ones.
#include "engine/dcwrap.h"
#include "engine/formatdev.h"
#include "view_fixture.h"

namespace {

struct TwoDCs {
  HDC printer = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HDC format = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  TwoDCs() {
    FormatDevice.device = format;
    DeviceContexts.PrintingDC = printer;
  }
  ~TwoDCs() {
    DeviceContexts.PrintingDC = 0;
    FormatDevice.device = 0;
    DeleteDC(printer);
    DeleteDC(format);
    DeleteDC(screen);
  }
};

int Width(HDC hdc, const char* text) { return LOWORD(GetTextExtent(hdc, text, int(strlen(text)))); }

}  // namespace

TEST(DcWrappers, StateChangesOnThePrinterReachTheFormattingDevice) {
  TwoDCs dcs;
  SetMapModeSynced(dcs.printer, MM_TWIPS);
  EXPECT_EQ(GetMapMode(dcs.printer), MM_TWIPS);
  EXPECT_EQ(GetMapMode(dcs.format), MM_TWIPS);
  SetMapMode(dcs.printer, MM_TEXT);
  // Queries on the printer DC are answered by the formatting device.
  EXPECT_EQ(GetMapModeSynced(dcs.printer), MM_TWIPS);
  // Other DCs pass straight through.
  SetMapModeSynced(dcs.screen, MM_LOMETRIC);
  EXPECT_EQ(GetMapMode(dcs.format), MM_TWIPS);
  EXPECT_EQ(GetMapModeSynced(dcs.screen), MM_LOMETRIC);

  HFONT font = CreateFont(-240, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
  HGDIOBJ before = SelectObject(dcs.format, GetStockObject(SYSTEM_FONT));
  HGDIOBJ previous = SelectObjectSynced(dcs.printer, font);
  EXPECT_EQ(previous, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC a, b;
  GetTextMetrics(dcs.printer, &a);
  GetTextMetrics(dcs.format, &b);
  EXPECT_EQ(a.tmWeight, 700);
  EXPECT_EQ(b.tmWeight, 700);
  SelectObject(dcs.printer, before);
  SelectObject(dcs.format, before);
  DeleteObject(font);
}

TEST(DcWrappers, SaveAndRestoreKeepBothLevelsMatched) {
  TwoDCs dcs;
  int first = SaveDCSynced(dcs.printer);
  int second = SaveDCSynced(dcs.printer);
  EXPECT_EQ(second, first + 1);
  SaveDCSynced(dcs.printer);
  // Back past three saves at once: both DCs lose all three.
  EXPECT_TRUE(RestoreDCSynced(dcs.printer, first));
  EXPECT_EQ(SaveDC(dcs.format), first);
  EXPECT_EQ(SaveDC(dcs.printer), first);
  RestoreDC(dcs.format, first);
  RestoreDC(dcs.printer, first);
  // Nested pairs.
  int outer = SaveDCSynced(dcs.printer);
  int inner = SaveDCSynced(dcs.printer);
  RestoreDCSynced(dcs.printer, inner);
  RestoreDCSynced(dcs.printer, outer);
  EXPECT_EQ(SaveDC(dcs.format), SaveDC(dcs.printer));
}

TEST(DcWrappers, TrailingBlanksAreMeasuredAsInnerBlanks) {
  TwoDCs dcs;
  for (HDC dc : {dcs.screen, dcs.format}) SelectObject(dc, CreateFont(-40, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Helv"));
  EXPECT_EQ(LOWORD(GetTextWidth(dcs.screen, "ab  ", 4)), Width(dcs.screen, "a  b"));
  EXPECT_EQ(LOWORD(GetTextWidth(dcs.screen, "   ", 3)), Width(dcs.screen, "   "));
  EXPECT_EQ(LOWORD(GetTextWidth(dcs.screen, "a", 1)), Width(dcs.screen, "a"));
  // The formatting device measures the text as it stands.
  EXPECT_EQ(LOWORD(GetTextWidth(dcs.format, "ab  ", 4)), Width(dcs.format, "ab  "));
  for (HDC dc : {dcs.screen, dcs.format}) DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
}
