// The print job: the printer DC made the formatting device, each page of
// the range composed for it and painted by the page painter band by band,
// copies and order, paper bins, crop marks, the abort procedure, and the
// job ended with its results checked.
#include "view/printjob.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "docfile/docfile.h"
#include "docfile/pictures.h"
#include "engine/charfont.h"
#include "engine/colrules.h"
#include "engine/dcwrap.h"
#include "engine/document.h"
#include "engine/formatdev.h"
#include "engine/linerec.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/records.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/print.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "view/caret.h"
#include "view/framepaint.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/pagepaint.h"
#include "view/paintdecor.h"
#include "view/pichost.h"
#include "view/scroll.h"
#include "view/viewstate.h"

PrintSettingsRecord PrintSettings;
PrintJobRecord PrintJob;
PrintJobHostRecord PrintJobHost;
MergePrintRecord MergePrint;
int PrintCheckInterval = 10;

void ResetPrintSettingsForDocument() {
  PrintSettings.copies = 1;
  PrintSettings.firstPage = 1;
  PrintSettings.lastPage = kLastPageToEnd;
  PrintSettings.options |= kPrintAllPages;
  PrintSettings.firstPageBin = kBinUnchanged;
  PrintSettings.otherPagesBin = kBinUnchanged;
}

void ResetPrintJob() {
  PrintJob = PrintJobRecord{};
  PrintJobHost = PrintJobHostRecord{};
  MergePrint = MergePrintRecord{};
  PrintCheckInterval = 10;
}

void CountPrintedLine(HDC hdc) {
  if (!PrintingOn(hdc)) return;
  if (++PrintJob.linesSinceCheck < std::max(PrintCheckInterval, 1)) return;
  PrintJob.linesSinceCheck = 0;
  PRINTABORT(hdc, 0);
}

namespace {

constexpr WORD kHelpCannotPrint = 1030;
constexpr WORD kHelpOutOfMemory = 1005;
constexpr WORD kHelpDiskFull = 1031;
constexpr int kTwipsPerInch = 1440;
constexpr int kCropMarkGap = 90;
constexpr int kCropMarkPen = 10;

// The view's mapping while the job paints with the printer's.
struct SavedViewMapping {
  WORD scale;
  int pixelsX, pixelsY;
  WORD qualityLimit;
  int originX, originY, deviceX, deviceY;
  WORD shownPage;
};
SavedViewMapping SavedView{};

HWND JobFrame() { return PrintJobHost.frameWindow ? PrintJobHost.frameWindow() : App.FrameWindow; }
bool PrintAndClose() { return PrintJobHost.printAndClose && PrintJobHost.printAndClose(); }

void Tell(WORD id, WORD style, WORD help, const char* argument = nullptr) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, argument ? argument : "");
  AppMessageBox(JobFrame(), text, ProgramTitle(), style, help);
}

void InvalidateLayoutView() {
  if (View.LayoutWindow && LayoutViewShown()) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
}

const PageDescription* DescriptionInForce() { return ShownPageDescription(); }

int ToDevice(int twips, int ppi) { return int((long long)twips * ppi / kTwipsPerInch); }
int ToTwips(int device, int ppi) { return int((long long)device * kTwipsPerInch / std::max(ppi, 1)); }

// The printer DC stands for the formatting device and the view's screen.
void InstallPrinter(HDC dc) {
  BeginPrintingOn(dc);
  PrintJob.printerDC = dc;
  PictureHost.Printing = true;
  SavedView = SavedViewMapping{View.Scale,      View.PixelsPerInchX, View.PixelsPerInchY, View.FontQualityLimit,
                               View.OriginX,    View.OriginY,        View.DeviceOriginX,  View.DeviceOriginY,
                               Shown.ShownPage};
  View.Scale = kTwipsPerInch;
  View.PixelsPerInchX = GetDeviceCaps(dc, LOGPIXELSX);
  View.PixelsPerInchY = GetDeviceCaps(dc, LOGPIXELSY);
  View.FontQualityLimit = kDeviceQualityLimit;
  SetMapMode(dc, MM_TWIPS);
  SetBkMode(dc, TRANSPARENT);
}

// The view back on the screen: its own mapping, the screen's densities.
void UninstallPrinter() {
  EndPrinting();
  PrintJob.printerDC = 0;
  PictureHost.Printing = false;
  View.Scale = SavedView.scale;
  View.PixelsPerInchX = SavedView.pixelsX;
  View.PixelsPerInchY = SavedView.pixelsY;
  View.FontQualityLimit = SavedView.qualityLimit;
  View.OriginX = SavedView.originX;
  View.OriginY = SavedView.originY;
  View.DeviceOriginX = SavedView.deviceX;
  View.DeviceOriginY = SavedView.deviceY;
  View.PrintOrigin = false;
  View.MappingSet = false;
}

// Ends a job that never started, or is to be given up: the DC gone and the
// document formatted for its printer again.
void GiveUpJob(HDC dc) {
  FreeFontCache();
  UninstallPrinter();
  if (dc) DeleteDC(dc);
  ResetFontState();
  OpenFormatDevice(0);
  InvalidateLayoutView();
}

// The paper is wrong when the page is more than an inch wider or taller
// than it (32-bit: tiny or huge paper must not wrap).
bool PaperFits(HDC dc) {
  POINT paper{0, 0};
  Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &paper);
  PrintJob.physicalPageSize = paper;
  const PageDescription* d = DescriptionInForce();
  if (!d) return true;
  long lpx = GetDeviceCaps(dc, LOGPIXELSX), lpy = GetDeviceCaps(dc, LOGPIXELSY);
  long w = paper.x, h = paper.y;
  if (PrintSettings.options & kPrintCropMarks) {
    w -= lpx;
    h -= lpy;
  }
  long paperW = ToTwips(int(w), int(lpx)), paperH = ToTwips(int(h), int(lpy));
  return long(d->width) <= paperW + kTwipsPerInch && long(d->height) <= paperH + kTwipsPerInch;
}

HDC CreatePrinterDC(const PrinterChoice& choice) {
  if (choice.driver.empty()) return 0;
  return CreateDC(choice.driver.c_str(), choice.device.c_str(), choice.port.c_str(), nullptr);
}

}  // namespace

void ReportPrintError(int code) {
  PrintJob.flags |= kJobFailed;
  if (code >= 0 || !(code & SP_NOTREPORTED)) return;
  if (code == SP_OUTOFMEMORY)
    Tell(kMsgOutOfSystemMemory, kMbOk | kMbIconStop, kHelpOutOfMemory);
  else if (code == SP_OUTOFDISK)
    Tell(kMsgPrintDiskFull, kMbOk | kMbIconStop, kHelpDiskFull);
  else if (code != SP_APPABORT && code != SP_USERABORT)
    // Any other spooler error is a job that did not print: say so.
    Tell(kMsgNotPrinted, kMbOk | kMbIconStop, kHelpCannotPrint);
}

BOOL PRINTABORT(HDC hdc, int code) {
  (void)hdc;
  (void)code;
  MSG m;
  while (!(PrintJob.flags & (kJobCancelled | kJobFailed)) && PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The program's own loop ends on it once the job is over.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (PrintJob.cancelDialog && IsDialogMessage(PrintJob.cancelDialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return (PrintJob.flags & kJobCancelled) ? FALSE : TRUE;
}

namespace {

int StartPrintJob(int noBanding) {
  HWND frame = JobFrame();
  if (frame) UpdateWindow(frame);
  PrintJob.flags = 0;
  PrintJob.pagesPrinted = 0;
  PrintJob.linesSinceCheck = 0;
  CloseFormatDevice();
  PrinterChoice choice;
  ChoosePrinter(&choice);
  // The job says so whenever it prints on the default printer instead.
  if (choice.missing) ShowPrinterNotInstalled(choice.missingName.c_str());
  HDC dc = CreatePrinterDC(choice);
  if (!dc) {
    Tell(kMsgCannotPrint, kMbOk | kMbIconInformation, kHelpCannotPrint);
    ResetFontState();
    OpenFormatDevice(0);
    InvalidateLayoutView();
    return 0;
  }
  for (;;) {
    InstallPrinter(dc);
    if (PaperFits(dc) || !PrintJobHost.wrongPaper) break;
    int answer = PrintJobHost.wrongPaper();
    if (answer == 1) break;
    if (answer != 2) {
      GiveUpJob(dc);
      return 0;
    }
    FreeFontCache();
    UninstallPrinter();
    DeleteDC(dc);
    if (PrintJobHost.runDriverSetup) PrintJobHost.runDriverSetup(choice.device.c_str());
    if (frame) SetFocus(frame);
    dc = CreatePrinterDC(choice);
    if (!dc) {
      Tell(kMsgCannotPrint, kMbOk | kMbIconInformation, kHelpCannotPrint);
      GiveUpJob(0);
      return 0;
    }
  }
  ListDeviceFonts(dc);
  ResetFontState();
  if ((GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING) && !noBanding) PrintJob.flags |= kJobBanding;

  // The view paints for the printer now: no screen font stays selected in
  // its DC, and text formatted for the screen is composed again.
  if (View.ViewDC) SelectObject(View.ViewDC, GetStockObject(SYSTEM_FONT));
  ResetFontState();
  if (Shown.DisplayOptions & kDisplayForScreen) TruncatePageTable(0);

  POINT offset{0, 0};
  if (Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset) < 0) offset = POINT{0, 0};
  PrintJob.deviceOffset = offset;
  if (PrintSettings.options & kPrintCropMarks) {
    offset.x -= GetDeviceCaps(dc, LOGPIXELSX) / 2;
    offset.y -= GetDeviceCaps(dc, LOGPIXELSY) / 2;
  }
  PrintJob.printingOffset = offset;
  View.PrintOrigin = true;
  View.DeviceOriginX = offset.x;
  View.DeviceOriginY = offset.y;
  WORD one = 1;
  Escape(dc, ENABLERELATIVEWIDTHS, sizeof one, &one, nullptr);

  if (frame) EnableWindow(frame, FALSE);
  PrintJob.cancelDialog = 0;
  if (!PrintAndClose() && !MergePrint.noCancelDialog && PrintJobHost.openCancelDialog)
    PrintJob.cancelDialog = PrintJobHost.openCancelDialog();
  MergePrint.noCancelDialog = false;

  SetAbortProc(dc, &PRINTABORT);
  const char* name = DocumentFile.DocumentName;
  int started = Escape(dc, STARTDOC, int(std::strlen(name) + 1), name, nullptr);
  if (started <= 0) {
    // Nothing was started: nothing is composed or painted into it.
    std::string reason = PrintStartDocFailure(dc);
    if (frame) EnableWindow(frame, TRUE);
    if (PrintJob.cancelDialog && PrintJobHost.closeCancelDialog) PrintJobHost.closeCancelDialog(PrintJob.cancelDialog);
    PrintJob.cancelDialog = 0;
    GiveUpJob(dc);
    Tell(kMsgPrintNotStarted, kMbOk | kMbIconStop, kHelpCannotPrint, reason.empty() ? "the printer refused the job" : reason.c_str());
    PrintJob.flags |= kJobFailed;
    return 0;
  }
  return 1;
}

}  // namespace

int BeginPrintJob(int noBanding) {
  // Its boxes (the printer missing, the wrong paper, the driver's set-up)
  // let messages through before the printer is installed: a session end
  // or a close then waits for the job like any other.
  PrintJob.starting = true;
  int started = StartPrintJob(noBanding);
  PrintJob.starting = false;
  return started;
}

namespace {

// Where the page has graphics (page twips, y down; left and top -1 until
// set) and whether text lies among them.
struct GraphicsArea {
  bool graphics = false;
  bool textInGraphics = false;
  long left = -1, top = -1, right = 0, bottom = 0;
  void Widen(long l, long t, long r, long b) {
    graphics = true;
    left = left < 0 ? l : std::min(left, l);
    top = top < 0 ? t : std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
};

// Lines that draw more than text (rules, bullets, double underlines)
// widen the area by their rectangle's width.
void WidenByDecoratedLines(GraphicsArea* area, HLOCAL chain) {
  for (HLOCAL r = chain; r; r = TfpOf(r)->next) {
    const Tfp* rect = TfpOf(r);
    for (RecordHandle l = rect->firstLine; l != kNoRecord;) {
      const LineRecord* line = LockLine(l);
      if (!line) break;
      LineRecord copy = *line;
      UnlockLine(l, false);
      if (copy.flagsC & kLineDecorations) {
        area->Widen(rect->left, copy.top, rect->right, copy.top + copy.height + LineExtraSpace(&copy));
        area->textInGraphics = true;
      }
      if (l == rect->lastLine || (copy.flagsA & kLineLastOfRect)) break;
      l = copy.next;
    }
  }
}

void WidenByColumnRules(GraphicsArea* area, HLOCAL description, HLOCAL frame) {
  const PageDescription* d = description ? Rec<PageDescription>(description) : nullptr;
  if (!d || !(d->columnFlags & kColumnRule) || d->columnCount <= 1) return;
  RuleBounds b{false, -1, -1, 0, 0};
  GetColumnRulesBounds(description, frame, &b);
  if (b.found) area->Widen(std::max(b.left, 0), std::max(b.top, 0), b.right, b.bottom);
}

void WidenByFrame(GraphicsArea* area, HLOCAL frame, bool anchored) {
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  if (f.flags & (kFrameHeader | kFrameFooter)) return;
  bool picture = f.flags & kFramePicture;
  bool draws = (f.flags & (kFrameBorder | kFrameOpaque)) || (f.backgroundColor & 0xFFFFFF) != 0xFFFFFF || picture;
  if (draws) {
    area->Widen(f.left, f.top, f.right, f.bottom);
    if (picture || anchored) area->textInGraphics = true;
  }
  if (f.flags & kFrameText) {
    WidenByDecoratedLines(area, f.textAreas);
    WidenByColumnRules(area, f.description, frame);
  }
}

// The page's band information for the driver: text everywhere, graphics
// in the rectangle that holds every graphic the painters will draw.
BANDINFOSTRUCT PageBandInfo(HDC dc, bool* textInGraphics) {
  GraphicsArea area;
  WidenByDecoratedLines(&area, FlowRects.PageTfpList);
  WidenByDecoratedLines(&area, FlowRects.FootnoteTfpList);
  const PageDescription* d = DescriptionInForce();
  WidenByColumnRules(&area, Pagination.PageDescriptionInForce, 0);
  if (d && (d->columnFlags & kPageBorderOn) && d->borderSides) area.Widen(0, 0, d->width, d->height);
  if (d && (PrintSettings.options & kPrintCropMarks)) {
    area.Widen(0, 0, 0, 0);
    area.left = area.top = 0;
    area.right = std::max<long>(area.right, long(d->width) + kTwipsPerInch);
    area.bottom = std::max<long>(area.bottom, long(d->height) + kTwipsPerInch);
  }
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->page == Shown.ShownPage) WidenByFrame(&area, h, false);
  for (HLOCAL h = Document.AnchoredFrames; h; h = Rec<FrameRecord>(h)->next)
    if (IsFrameAnchoredOnPage(h)) WidenByFrame(&area, h, true);
  if (const PageLayout* layout = FlowRects.CurrentPageLayout ? Rec<PageLayout>(FlowRects.CurrentPageLayout) : nullptr)
    for (HLOCAL h = layout->frames; h; h = Rec<FrameRecord>(h)->next) WidenByFrame(&area, h, false);
  *textInGraphics = area.textInGraphics;
  int lpx = GetDeviceCaps(dc, LOGPIXELSX), lpy = GetDeviceCaps(dc, LOGPIXELSY);
  long left = std::max(area.left, 0L), top = std::max(area.top, 0L);
  RECT r{ToDevice(int(left), lpx), ToDevice(int(top), lpy), ToDevice(int(area.right), lpx),
         ToDevice(int(area.bottom), lpy)};
  return BANDINFOSTRUCT{area.graphics ? TRUE : FALSE, TRUE, r};
}

// Marks on the extension of the page's edges, half an inch out from its
// corners, the page standing half an inch in from the paper's corner.
void DrawCropMarks(HDC dc) {
  const PageDescription* d = DescriptionInForce();
  if (!d) return;
  int W = d->width, H = d->height, half = kTwipsPerInch / 2;
  int lpx = GetDeviceCaps(dc, LOGPIXELSX), lpy = GetDeviceCaps(dc, LOGPIXELSY);
  HPEN pen = CreatePen(PS_SOLID, kCropMarkPen, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  // Paper twips (y down) to the DC's logical units through the offset.
  auto point = [&](int x, int y) {
    int dx = ToDevice(x, lpx) - (PrintJob.printingOffset.x + lpx / 2);
    int dy = ToDevice(y, lpy) - (PrintJob.printingOffset.y + lpy / 2);
    POINT p{dx, dy};
    DPtoLP(dc, &p, 1);
    return p;
  };
  auto line = [&](int x0, int y0, int x1, int y1) {
    POINT a = point(x0, y0), b = point(x1, y1);
    MoveTo(dc, a.x, a.y);
    LineTo(dc, b.x, b.y);
  };
  int inner = half - kCropMarkGap;
  int xs[2] = {half, W + half}, ys[2] = {half, H + half};
  for (int cx = 0; cx < 2; ++cx)
    for (int cy = 0; cy < 2; ++cy) {
      int x = xs[cx], y = ys[cy];
      int hx0 = cx == 0 ? 0 : x + kCropMarkGap, hx1 = cx == 0 ? inner : W + kTwipsPerInch;
      int vy0 = cy == 0 ? 0 : y + kCropMarkGap, vy1 = cy == 0 ? inner : H + kTwipsPerInch;
      line(hx0, y, hx1, y);
      line(x, vy0, x, vy1);
    }
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The page, an inch more each way with crop marks, in device units.
RECT WholePage(HDC dc) {
  const PageDescription* d = DescriptionInForce();
  int w = d ? d->width : 0, h = d ? d->height : 0;
  if (PrintSettings.options & kPrintCropMarks) {
    w += kTwipsPerInch;
    h += kTwipsPerInch;
  }
  return RECT{0, 0, ToDevice(w, GetDeviceCaps(dc, LOGPIXELSX)), ToDevice(h, GetDeviceCaps(dc, LOGPIXELSY))};
}

void SetBinFor(HDC dc, WORD page) {
  if (PrintSettings.firstPageBin == kBinUnchanged) return;
  BYTE bin = page == PrintSettings.firstPage ? PrintSettings.firstPageBin : PrintSettings.otherPagesBin;
  if (bin == kBinUnchanged) return;
  WORD query = GETSETPAPERBINS;
  int escape = Escape(dc, QUERYESCSUPPORT, sizeof query, &query, nullptr) > 0 ? GETSETPAPERBINS : 30;
  // Our drivers number their bins alike in every escape: the bin word is
  // the enumerated bin number as it stands.
  PAPERBININFO block{std::int16_t(bin + 0x8000), 0, {0, 0, 0, 0}};
  Escape(dc, escape, sizeof block, &block, nullptr);
}

void PaintBand(HDC dc, const RECT& band) {
  PaintPage(dc, band);
  if ((PrintSettings.options & kPrintCropMarks) && (PrintJob.flags & kJobGraphicsBand)) DrawCropMarks(dc);
  PRINTABORT(dc, 0);
}

void PrintOnePage(HDC dc, bool endSheet) {
  SetBinFor(dc, Shown.ShownPage);
  ResetFontState();
  bool banding = PrintJob.flags & kJobBanding;
  bool textInGraphics = false;
  BANDINFOSTRUCT info{};
  if (banding) info = PageBandInfo(dc, &textInGraphics);
  for (;;) {
    RECT band{0, 0, 0, 0};
    PrintJob.flags &= WORD(~(kJobTextBand | kJobGraphicsBand));
    if (banding) {
      int r = Escape(dc, NEXTBAND, 0, nullptr, &band);
      if (r < 0) {
        ReportPrintError(r);
        break;
      }
      BANDINFOSTRUCT in = info, out{};
      bool graphics = true, text = true;
      if (Escape(dc, BANDINFO, sizeof in, &in, &out) > 0) {
        graphics = out.fGraphics;
        text = out.fText;
      } else if (band.top == 0 && band.bottom == PrintJob.physicalPageSize.y) {
        graphics = false;
      }
      SetMapMode(dc, MM_TWIPS);
      SetBkMode(dc, TRANSPARENT);
      ResetFontState();
      if (graphics) PrintJob.flags |= kJobGraphicsBand;
      if (text || textInGraphics) PrintJob.flags |= kJobTextBand;
    } else {
      band = WholePage(dc);
      PrintJob.flags |= kJobTextBand | kJobGraphicsBand;
    }
    if (band.left >= band.right || band.top >= band.bottom) break;
    if (!endSheet) band = RECT{0, 0, PrintJob.physicalPageSize.x, PrintJob.physicalPageSize.y};
    PaintBand(dc, band);
    if (!banding || (PrintJob.flags & (kJobCancelled | kJobFailed))) break;
  }
  if (endSheet) {
    if (!banding) EndSheet();
    else if (!(PrintJob.flags & (kJobCancelled | kJobFailed))) ++PrintJob.pagesPrinted;
    SetMapMode(dc, MM_TWIPS);
    SetBkMode(dc, TRANSPARENT);
  } else {
    Escape(dc, FLUSHOUTPUT, 0, nullptr, nullptr);
  }
  ResetFontState();
}

// The pages of one pass: from the start page forward or back, each
// composed for the printer and printed inner times.
void PrintPages(HDC dc, bool endSheet) {
  // A merge run calls twice a record; the record's own job is the second.
  if (MergePrint.running) {
    MergePrint.toggle ^= 1;
    if (MergePrint.toggle == 1) return;
  }
  WORD options = PrintSettings.options;
  bool all = options & kPrintAllPages, reverse = options & kPrintReverse;
  WORD copies = std::max<WORD>(PrintSettings.copies, 1);
  int start = 1;
  if (!reverse) {
    start = all ? 1 : std::max<WORD>(PrintSettings.firstPage, 1);
  } else if (!all) {
    start = std::max<WORD>(PrintSettings.lastPage, 1);
  } else {
    start = kComposeToEnd;
  }
  int outer = 1, inner = 1;
  if (options & kPrintCollate) {
    outer = copies;
  } else if (copies > 1) {
    // The driver makes the copies only when it took exactly this count.
    WORD asked = copies, set = 0;
    int r = Escape(dc, SETCOPYCOUNT, sizeof asked, &asked, &set);
    inner = (r > 0 && set == copies) ? 1 : copies;
  }
  for (int copy = 0; copy < outer; ++copy) {
    int page = start;
    int lastPrinted = -1;
    for (;;) {
      if (FormatToPage(WORD(std::min(page, int(kComposeToEnd))), false, true) < 0) return;
      if (CheckTextFits()) return;
      int current = Shown.ShownPage;
      if (!all && current < PrintSettings.firstPage) break;
      if (!all && !reverse && current > PrintSettings.lastPage) break;
      // A composer that cannot reach the next page ends the copy: the same
      // page never prints twice in a pass.
      if (lastPrinted >= 0 && (reverse ? current >= lastPrinted : current <= lastPrinted)) break;
      for (int k = 0; k < inner; ++k) {
        PrintOnePage(dc, endSheet);
        if (PrintJob.flags & (kJobCancelled | kJobFailed)) return;
      }
      if (!endSheet) return;
      lastPrinted = current;
      if (reverse) {
        page = current - 1;
        if (page < 1 || (!all && page < PrintSettings.firstPage)) break;
      } else {
        bool ended = Pagination.CurrentPageEnd.flags & kPageLast;
        if (ended && !HasFramesAfterPage(WORD(current))) break;
        page = current + 1;
        if (!all && page > PrintSettings.lastPage) break;
      }
    }
  }
}

}  // namespace

void PrintSelectedPages() {
  if (!PrintJob.printerDC) return;
  PrintPages(PrintJob.printerDC, true);
}

void PrintAtOffset(POINT point) {
  if (!PrintJob.printerDC) return;
  HDC dc = PrintJob.printerDC;
  POINT saved = PrintJob.printingOffset;
  WORD options = PrintSettings.options, last = PrintSettings.lastPage;
  PrintSettings.options = WORD(options & ~(kPrintAllPages | kPrintReverse | kPrintCollate));
  PrintSettings.lastPage = PrintSettings.firstPage;
  // The page's origin moves to the point (the printer's twips, y up):
  // device positions move by what the point is in device units.
  PrintJob.printingOffset.x = saved.x - ToDevice(point.x, GetDeviceCaps(dc, LOGPIXELSX));
  PrintJob.printingOffset.y = saved.y + ToDevice(point.y, GetDeviceCaps(dc, LOGPIXELSY));
  View.DeviceOriginX = PrintJob.printingOffset.x;
  View.DeviceOriginY = PrintJob.printingOffset.y;
  PrintPages(dc, false);
  PrintJob.printingOffset = saved;
  View.DeviceOriginX = saved.x;
  View.DeviceOriginY = saved.y;
  PrintSettings.options = options;
  PrintSettings.lastPage = last;
}

bool EndSheet() {
  HDC dc = PrintJob.printerDC;
  if (!dc) return false;
  int r = Escape(dc, NEWFRAME, 0, nullptr, nullptr);
  bool ok = r >= 0;
  if (!ok)
    ReportPrintError(r);
  else
    ++PrintJob.pagesPrinted;
  SetMapMode(dc, MM_TWIPS);
  SetBkMode(dc, TRANSPARENT);
  ResetFontState();
  return ok;
}

void EndPrintJob(int scrollY, int scrollX) {
  HDC dc = PrintJob.printerDC;
  if (!dc) return;
  if (!(PrintJob.flags & kJobFailed)) {
    if ((PrintJob.flags & kJobCancelled) && (PrintJob.flags & kJobBanding)) {
      Escape(dc, ABORTDOC, 0, nullptr, nullptr);
    } else {
      int r = Escape(dc, ENDDOC, 0, nullptr, nullptr);
      // A spooler or file that refused the finished job: nothing printed.
      if (r < 0) ReportPrintError(r);
    }
  }
  HWND frame = JobFrame();
  if (frame) EnableWindow(frame, TRUE);
  if (PrintJob.cancelDialog && PrintJobHost.closeCancelDialog) PrintJobHost.closeCancelDialog(PrintJob.cancelDialog);
  PrintJob.cancelDialog = 0;
  WORD shown = SavedView.shownPage;
  FreeFontCache();
  UninstallPrinter();
  DeleteDC(dc);
  ResetFontState();
  OpenFormatDevice(0);
  // Pages composed with the printer's metrics are not those of a view
  // that formats for the screen.
  if (Shown.DisplayOptions & kDisplayForScreen) TruncatePageTable(0);
  if (LayoutViewShown() && View.LayoutWindow && !(MergePrint.running && MergePrint.withoutView)) {
    WORD page = Caret.page ? Caret.page : std::max<WORD>(shown, 1);
    FormatToPage(page, false, true);
    LocateCaret();
    View.OriginY = scrollY;
    View.OriginX = scrollX;
    View.PaintedOriginY = scrollY - 1;
    View.PaintedOriginX = scrollX - 1;
    View.LastThumb = -1;
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  }
}
