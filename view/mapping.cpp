// The view's state, its mapping and zoom, and the conversions between
// page points and window pixels.
#include "view/mapping.h"

#include <algorithm>

#include "engine/caretplace.h"
#include "engine/charfont.h"
#include "engine/dcwrap.h"
#include "engine/document.h"
#include "engine/formatdev.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/records.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "engine/linerec_frames.h"
#include "engine/pageframes.h"
#include "engine/streams.h"
#include "services/swapstore.h"
#include "view/caret.h"
#include "view/lookups.h"
#include "view/pichost.h"
#include "view/scroll.h"
#include "view/select.h"
#include "view/viewstate.h"

// Keeps the one shared view state and turns page twips into window pixels and back. View.Scale is
// the number of twips shown per logical screen inch, so a larger value gives a smaller picture.
// Zoom commands are turned into a scale, and SetViewScale carries a new one through to the device
// mapping, fonts, line widths, caret and scroll origin. GetViewDC hands out the view's device
// context and maps it when MappingSet is false. The point conversions rest on the device origin
// that ApplyScrollOrigin last stored, so that must run after the scroll origin or scale changes.
ViewState View;
ViewIconHookRecord ViewIconHook;

void RefreshZoomIcon() {
  if (ViewIconHook.refreshIcon) ViewIconHook.refreshIcon(kZoomFullPage);
}

void ResetView() {
  if (View.CaretExists) DestroyCaret();
  // With no layout window the context came from GetDC(0), so it goes back with the same null
  // window. This and the next line need the old ViewDC and so come before the state is replaced.
  if (View.ViewDC && !View.LayoutWindow) ReleaseDC(0, View.ViewDC);
  if (DeviceContexts.LayoutViewDC == View.ViewDC) SetLayoutViewDC(0);
  View = ViewState{};
  // Nothing of a selection is on a fresh view's screen.
  ResetHighlight();
}

void LoadViewProfile() {
  SetDisplayOptions(WORD(GetProfileInt(kProgramSection, "Display", kDefaultDisplayOptions)));
  int level = GetProfileInt(kProgramSection, "viewlevel", kDefaultWorkingLevel);
  View.WorkingLevel = WORD(std::clamp(level, kWorkingLevelMin, kWorkingLevelMax));
  // Only the value 2, also the default when the entry is absent, selects the working zoom; any
  // other number gives the standard one.
  View.ZoomCommand = GetProfileInt(kProgramSection, "initview", 2) == 2 ? kZoomWorking : kZoomStandard;
  View.PreviousZoomCommand = View.ZoomCommand;
  View.Scale = View.ZoomCommand == kZoomWorking ? WorkingScale(View.WorkingLevel) : kStandardScale;
}

// Null while no page description is in force, so callers test the result before reading a size.
const PageDescription* ShownPageDescription() {
  HLOCAL d = Pagination.PageDescriptionInForce;
  return d ? Rec<PageDescription>(d) : nullptr;
}

// Grows with the scale: 1440 gives 1440 * 31 / 72 = 620. The product is formed in int, so even the
// largest WORD does not overflow.
WORD QualityLimitForScale(WORD scale) { return WORD(scale * 31 / 72); }

namespace {

// The lower bound of 1 matters because ToDevice divides by the scale; the upper one is the largest
// value a WORD holds.
WORD ClampScale(long long scale) { return WORD(std::clamp<long long>(scale, 1, 65535)); }

void ReadPixelsPerInch(HDC hdc) {
  // The first device asked decides the resolution, which then stays until ResetView replaces the
  // state.
  if (View.PixelsPerInchX && View.PixelsPerInchY) return;
  View.PixelsPerInchX = GetDeviceCaps(hdc, LOGPIXELSX);
  View.PixelsPerInchY = GetDeviceCaps(hdc, LOGPIXELSY);
  if (View.PixelsPerInchX <= 0) View.PixelsPerInchX = 96;
  if (View.PixelsPerInchY <= 0) View.PixelsPerInchY = 96;
}

// Twips covered by a number of pixels at the scale, in 64 bits.
int ToTwips(int pixels, int ppi) { return int((long long)pixels * View.Scale / std::max(ppi, 1)); }

// Every line of a chain is measured again on the screen when painted.
void ForgetDeviceWidths(HLOCAL chain) {
  for (HLOCAL r = chain; r; r = TfpOf(r)->next) {
    // The walk ends at the rectangle's lastLine, not just at the end of the links. Both next and
    // last are read before the unlock, after which the line pointer is no longer used.
    for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
      LineRecord* line = LockLine(l);
      for (TabSegment* s = &line->firstSegment; s; s = s->next ? NearPtrAs<TabSegment>(s->next) : nullptr)
        s->displayWidth = 0xFFFF;
      RecordHandle next = line->next;
      bool last = l == TfpOf(r)->lastLine;
      UnlockLine(l, true);
      if (last) break;
      l = next;
    }
  }
}

}  // namespace

void SetViewMapping(HDC hdc) {
  ReadPixelsPerInch(hdc);
  // An information context used for formatting gets plain twips, whatever the zoom, and a fixed
  // quality limit.
  if (hdc == FormatDevice.device && FormatDevice.isInformationContext) {
    View.FontQualityLimit = kDeviceQualityLimit;
    SetMapMode(hdc, MM_TWIPS);
  } else {
    View.FontQualityLimit = QualityLimitForScale(View.Scale);
    // The mode comes first, since GDI ignores extents set under a fixed mode such as MM_TWIPS. The
    // negative window height makes logical y grow upwards, as in MM_TWIPS, so a point below the
    // origin has a negative y.
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExt(hdc, View.Scale, -int(View.Scale));
    SetViewportExt(hdc, View.PixelsPerInchX, View.PixelsPerInchY);
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    // When the display follows the screen, a separate formatting device takes the same extents, so
    // both devices work at the same scale.
    if ((Shown.DisplayOptions & kDisplayForScreen) && FormatDevice.device && !FormatDevice.isInformationContext &&
        FormatDevice.device != hdc) {
      SetMapMode(FormatDevice.device, MM_ANISOTROPIC);
      SetWindowExt(FormatDevice.device, View.Scale, -int(View.Scale));
      SetViewportExt(FormatDevice.device, View.PixelsPerInchX, View.PixelsPerInchY);
      SetBkMode(FormatDevice.device, TRANSPARENT);
    }
  }
  SetBkMode(hdc, TRANSPARENT);
}

// Ignores the zoom: the standard scale is mapped, and View.Scale and the font quality limit stay
// as they are.
void SetScreenMapping(HDC hdc) {
  ReadPixelsPerInch(hdc);
  SetMapMode(hdc, MM_ANISOTROPIC);
  SetWindowExt(hdc, kStandardScale, -int(kStandardScale));
  SetViewportExt(hdc, View.PixelsPerInchX, View.PixelsPerInchY);
  SetBkMode(hdc, TRANSPARENT);
}

HDC GetViewDC() {
  if (!View.ViewDC) {
    View.ViewDC = GetDC(View.LayoutWindow);
    SetLayoutViewDC(View.ViewDC);
    // A new context has the default mapping, so the block below must set it up. The font state is
    // reset only after the mapping is in place.
    View.MappingSet = false;
  }
  if (!View.MappingSet) {
    SetViewMapping(View.ViewDC);
    View.MappingSet = true;
    ResetFontState();
  }
  return View.ViewDC;
}

WORD WorkingScale(int level) { return WORD(144000 / std::clamp(level, kWorkingLevelMin, kWorkingLevelMax)); }

// Each direction gives the scale at which that side fills the window less its border, and the
// larger wins so that both sides fit. With 960 by 880 pixels left at 96 per inch, a page of 12240
// by 15840 twips gives 1224 by width and 1728 by height, so 1728 is used.
WORD FullPageScale(int pageWidth, int pageHeight, int clientWidth, int clientHeight, int ppiX, int ppiY) {
  long long byHeight = (long long)std::max(pageHeight, 0) * ppiY / std::max(clientHeight - kFullPageBorder, 1);
  long long byWidth = (long long)std::max(pageWidth, 0) * ppiX / std::max(clientWidth - kFullPageBorder, 1);
  return ClampScale(std::max(byHeight, byWidth));
}

WORD ScaleForZoom(WORD command, int pageWidth, int pageHeight) {
  switch (command) {
    case kZoomFullPage:
      return FullPageScale(pageWidth, pageHeight, View.ClientWidth, View.ClientHeight, View.PixelsPerInchX,
                           View.PixelsPerInchY);
    case kZoomWorking:
      return WorkingScale(View.WorkingLevel);
    case kZoomEnlarged:
      return kEnlargedScale;
    default:
      return kStandardScale;
  }
}

namespace {

void ForgetFrameWidths(HLOCAL frames) {
  for (HLOCAL f = frames; f; f = Rec<FrameRecord>(f)->next) ForgetDeviceWidths(Rec<FrameRecord>(f)->textAreas);
}

// Every line list the shown page paints from.
void ForgetAllDeviceWidths() {
  ForgetDeviceWidths(FlowRects.PageTfpList);
  ForgetDeviceWidths(FlowRects.FootnoteTfpList);
  ForgetFrameWidths(Document.PageFrames);
  ForgetFrameWidths(Document.AnchoredFrames);
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next) ForgetFrameWidths(Rec<PageLayout>(l)->frames);
}

// The point the view keeps across a zoom: the caret where it shows on the
// page inside the window, else the window's centre; none while a frame
// (other than one whose text is edited) is selected.
bool ZoomFocus(POINT* focus) {
  // Any edited list other than the page's own counts here, the footnotes included.
  bool editingFrameText = FlowRects.CurrentTfpList && FlowRects.CurrentTfpList != &FlowRects.PageTfpList;
  if (PageFrame.SelectedFrameCount && !editingFrameText) return false;
  POINT p = PageToClient(Caret.x, Caret.y);
  if (Caret.page == Shown.ShownPage && Caret.page && p.x >= 0 && p.y >= 0 && p.x < View.ClientWidth &&
      p.y < View.ClientHeight) {
    *focus = POINT{Caret.x, Caret.y};
    return true;
  }
  *focus = ClientToPage(View.ClientWidth / 2, View.ClientHeight / 2);
  return true;
}

}  // namespace

void SetViewScale(WORD scale) {
  // Read before DestroyTextCaret, so that the caret can be made again at the end.
  bool caret = View.CaretExists;
  DestroyTextCaret();
  POINT focus{0, 0};
  // Must run before View.Scale changes, because it tests the caret against the window at the old
  // scale. The focus is in page twips and so still names the same place afterwards.
  bool hasFocus = ZoomFocus(&focus);
  WORD old = View.Scale;
  // A picture's snapshot is as large as the picture on the screen.
  if (ClampScale(scale) != old) DropAllSnapshots();
  View.Scale = ClampScale(scale);
  ResetFontState();
  if (Shown.DisplayOptions & kDisplayForScreen) FreeFontCache();
  if (View.ViewDC) SetViewMapping(View.ViewDC);
  // Set again here because SetViewMapping is skipped without a view context and would use the
  // fixed limit for an information context.
  View.FontQualityLimit = QualityLimitForScale(View.Scale);
  ForgetAllDeviceWidths();
  ResetScrollOrigin();
  if (hasFocus) {
    if (Caret.page == Shown.ShownPage && Caret.line != kNoRecord) {
      const LineRecord* line = LockLine(Caret.line);
      SetCaretPoint(LineOffsetToX(line, Caret.rect, Selection.CaretOffset), Caret.y);
      UnlockLine(Caret.line, false);
    }
    CentreViewOn(focus.x, focus.y);
  } else if (HLOCAL frame = FirstSelectedFrame()) {
    ScrollToFrame(frame, true);
  }
  if (View.ViewDC) ApplyScrollOrigin(View.ViewDC);
  if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  if (caret) CreateTextCaret(true);
  // FormatHost.viewScale reports this scale to the formatter, so in screen display a changed scale
  // means composing the page again.
  if (old != View.Scale && (Shown.DisplayOptions & kDisplayForScreen) && FlowRects.PageTfpList) ReformatAndRepaint();
}

void SetZoom(WORD command) {
  if (command == kZoomFullPage) {
    FitPageView();
    return;
  }
  View.ZoomCommand = command;
  // The page size is used only for the full-page zoom, which has already returned, so zeros will
  // do.
  SetViewScale(ScaleForZoom(command, 0, 0));
}

void FitPageView() {
  bool changed = View.ZoomCommand != kZoomFullPage;
  // Saved only on entering full page; a repeated fit would otherwise overwrite the earlier zoom
  // with full page itself.
  if (changed) View.PreviousZoomCommand = View.ZoomCommand;
  View.ZoomCommand = kZoomFullPage;
  if (const PageDescription* d = ShownPageDescription()) SetViewScale(ScaleForZoom(kZoomFullPage, d->width, d->height));
  if (changed) RefreshZoomIcon();
}

// A lighter change than SetViewScale: the context's mapping, the fonts, the caret and the scroll
// origin are left alone, and the window size comes from the caller instead of the view state.
void FitPageZoom(int clientWidth, int clientHeight) {
  const PageDescription* d = ShownPageDescription();
  if (!d) return;
  WORD scale = FullPageScale(d->width, d->height, clientWidth, clientHeight, View.PixelsPerInchX, View.PixelsPerInchY);
  if (scale != View.Scale) {
    View.Scale = scale;
    ForgetAllDeviceWidths();
  }
  View.FontQualityLimit = QualityLimitForScale(View.Scale);
}

void ClampScrollOrigin() {
  // std::clamp needs its low bound not above its high one, so the maximum is raised to the minimum
  // where it falls below.
  View.OriginY = std::clamp(View.OriginY, GetMinVerticalOrigin(), std::max(GetMinVerticalOrigin(), GetMaxVerticalOrigin()));
  View.OriginX =
      std::clamp(View.OriginX, GetMinHorizontalOrigin(), std::max(GetMinHorizontalOrigin(), GetMaxHorizontalOrigin()));
  View.HorizontalRangeSet = false;
  View.PaintedOriginX = View.OriginX - 1;
  if (View.ZoomCommand == kZoomFullPage) FitPageView();
}

namespace {

// A twips coordinate in device pixels as the platform maps it: rounding
// halves up, in 64 bits.
int ToDevice(long long twips, int ppi) {
  // Adds half a pixel and then rounds down; C++ division truncates towards zero, hence the
  // correction for negatives. At scale 1440 and 96 pixels per inch, 8 twips give 2976 / 2880 = 1,
  // and -8 give -96 / 2880 = 0, corrected to -1.
  long long n = 2 * twips * ppi + View.Scale, d = 2LL * View.Scale;
  long long q = n / d;
  if (n % d != 0 && n < 0) --q;
  return int(q);
}

}  // namespace

void ApplyScrollOrigin(HDC hdc) {
  // With PrintOrigin set, the stored device origin is used as it stands and not derived from the
  // scroll origin.
  if (View.PrintOrigin) {
    SetViewportOrg(hdc, -View.DeviceOriginX, -View.DeviceOriginY);
    return;
  }
  View.DeviceOriginX = ToDevice(View.OriginX, View.PixelsPerInchX);
  View.DeviceOriginY = ToDevice(View.OriginY, View.PixelsPerInchY);
  SetViewportOrg(hdc, -View.DeviceOriginX, -View.DeviceOriginY);
}

void CenterPageInWindow(int clientWidth, int clientHeight, HDC hdc) {
  const PageDescription* d = ShownPageDescription();
  int pageWidth = d ? d->width : 0, pageHeight = d ? d->height : 0;
  // A window wider than the page gives a negative origin, which moves the page right. For 12000
  // twips of window and a page of 10000, the origin is -1000.
  View.OriginX = -((ToTwips(clientWidth, View.PixelsPerInchX) - pageWidth) / 2);
  View.OriginY = -((ToTwips(clientHeight, View.PixelsPerInchY) - pageHeight) / 2);
  View.PaintedOriginX = View.OriginX;
  View.PaintedOriginY = View.OriginY;
  ApplyScrollOrigin(hdc);
}

// Point and origin are rounded separately, because the context is shifted by the rounded origin.
// Rounding their difference could land a pixel off: at 15 twips a pixel, x 22 and origin 8 give 1
// - 1 = 0, while 14 twips alone would round to 1.
POINT PageToClient(int x, int y) {
  return POINT{ToDevice(x, View.PixelsPerInchX) - View.DeviceOriginX,
               ToDevice(y, View.PixelsPerInchY) - View.DeviceOriginY};
}

POINT ClientToPage(int x, int y) {
  long long dx = (long long)x + View.DeviceOriginX, dy = (long long)y + View.DeviceOriginY;
  auto logical = [](long long v, int ppi) { return int(v * View.Scale / std::max(ppi, 1)); };
  return POINT{logical(dx, View.PixelsPerInchX), logical(dy, View.PixelsPerInchY)};
}

int PixelsToTwipsX(int pixels) { return ToTwips(pixels, View.PixelsPerInchX); }
// Rounds to the nearest pixel and returns to twips: at 15 twips a pixel, 20 becomes 15.
int RoundToPixelsX(int twips) { return ToTwips(ToDevice(twips, View.PixelsPerInchX), View.PixelsPerInchX); }
int PixelsToTwipsY(int pixels) { return ToTwips(pixels, View.PixelsPerInchY); }

void InstallFormatHost() {
  // These read View at each call, so a later zoom needs no second installation.
  FormatHost.viewScale = [] { return int(View.Scale); };
  FormatHost.screenLogPixelsX = [] { return View.PixelsPerInchX; };
  FormatHost.screenLogPixelsY = [] { return View.PixelsPerInchY; };
  // A print job composes for its printer whatever the view shows.
  FormatHost.formatForScreen = [] {
    return (Shown.DisplayOptions & kDisplayForScreen) != 0 && !DeviceContexts.PrintingDC;
  };
}
