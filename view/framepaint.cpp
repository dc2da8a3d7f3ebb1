// The frame painter of the layout view and of printing: background, text
// frames' lines and column rules, pictures through the snapshot cache,
// border lines at their border position; the selection handles and the
// hit test over them.
#include "view/framepaint.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/pictures.h"
#include "engine/colrules.h"
#include "engine/dcwrap.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/linestyles.h"
#include "engine/pageframes.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/font.h"
#include "platform/user.h"
#include "view/framedrag.h"
#include "view/mapping.h"
#include "view/pagepaint.h"
#include "view/pichost.h"
#include "view/viewstate.h"
#include "view/epsimport.h"
#include "view/epsprint.h"
#include "view/printjob.h"

namespace {

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

constexpr int kHandleHalf = 4;
constexpr int kHandleZone = 5;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A rectangle of page twips (y down) in hdc's device units.
RECT PageToDevice(HDC hdc, long left, long top, long right, long bottom) {
  auto clamp = [](long v) { return int(std::clamp<long>(v, SHRT_MIN, SHRT_MAX)); };
  POINT p[2] = {{clamp(left), clamp(-top)}, {clamp(right), clamp(-bottom)}};
  LPtoDP(hdc, p, 2);
  return RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
              std::max(p[0].y, p[1].y)};
}

bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The frame's inner margins from its own description (the top margin is
// kept from the page's top).
struct Margins {
  long left = 0, top = 0, right = 0, bottom = 0;
};
Margins MarginsOf(const FrameRecord& f) {
  Margins m;
  if (const PageDescription* d = f.description ? Rec<PageDescription>(f.description) : nullptr) {
    m.left = d->leftMargin;
    m.right = d->rightMargin;
    m.top = std::max<long>(0, long(d->topMargin) - f.top);
    m.bottom = d->bottomMargin;
  }
  return m;
}

struct Sides {
  bool top, bottom, left, right;
};
Sides SidesOf(const FrameRecord& f) {
  bool all = f.borderSides & 0x01;
  return {all || (f.borderSides & 0x08), all || (f.borderSides & 0x10), all || (f.borderSides & 0x02),
          all || (f.borderSides & 0x04)};
}

// The four lines' offsets from the frame's edges, all positive inward.
struct BorderPlace {
  int width;
  long left, top, right, bottom;
};
BorderPlace BorderPlaceOf(const FrameRecord& f) {
  Margins m = MarginsOf(f);
  int w = LineStyleWidth(f.borderStyle);
  auto margin = [](long v) { return WORD(std::clamp<long>(v, 0, 0xFFFF)); };
  return {w, GetLeftBorderOffset(f.borderPosition, margin(m.left), w),
          -GetTopBorderOffset(f.borderPosition, margin(m.top), w),
          -GetRightBorderOffset(f.borderPosition, margin(m.right), w),
          GetBottomBorderOffset(f.borderPosition, margin(m.bottom), w)};
}

// Left or top offset before its sign, and bottom or right.
int NearOffset(WORD position, WORD m, int w) {
  switch (position) {
    case 1: return m / 2 - w / 2;
    case 2: return m - w;
    case 3: return 0;
    case 4: return m - m / 4 - w / 2;
    case 5: return m / 4 - w / 2;
    default: return 0;
  }
}
int FarOffset(WORD position, WORD m, int w) {
  switch (position) {
    case 1: return m / 2 + w / 2;
    case 2: return m;
    case 3: return w;
    case 4: return m - m / 4 + w / 2;
    case 5: return m / 4 + w / 2;
    default: return w;
  }
}

void DrawBorder(HDC hdc, const FrameRecord& f) {
  BorderPlace b = BorderPlaceOf(f);
  auto s16 = [](long v) { return int(std::clamp<long>(v, SHRT_MIN, SHRT_MAX)); };
  // The background mode follows the frame's opacity while its lines are
  // drawn.
  SetBkMode(hdc, (f.flags & kFrameOpaque) ? OPAQUE : TRANSPARENT);
  DrawBorderBox(hdc, s16(f.left + b.left), s16(-(f.top + b.top)), s16(long(f.right) - b.right),
                s16(-(long(f.bottom) - b.bottom)), f.borderSides, f.borderStyle, COLORREF(f.lineColor));
}

void PaintFrameText(HDC hdc, HLOCAL frame, const RECT& paint, bool text, bool graphics) {
  FrameRecord& f = F(frame);
  bool grey = GetRValue(f.backgroundColor) == GetGValue(f.backgroundColor) &&
              GetGValue(f.backgroundColor) == GetBValue(f.backgroundColor);
  COLORREF textBackground = !grey || f.backgroundColor == 0
                                ? COLORREF(f.backgroundColor)
                                : (PictureHost.Printing ? kWhite : GetSysColor(COLOR_WINDOW));
  COLORREF savedBk = SetBkColor(hdc, textBackground);
  // The frame's text is the edited stream while its lines are drawn.
  RecordHandle* saved = DocumentText.CurrentStream;
  EditStream(&F(frame).text);
  if (text)
    for (HLOCAL r = F(frame).textAreas; r; r = TfpOf(r)->next) PaintRectLines(hdc, paint, r);
  EditStream(saved);
  SetBkColor(hdc, savedBk);
  const FrameRecord& g = F(frame);
  if (const PageDescription* d = g.description ? Rec<PageDescription>(g.description) : nullptr;
      graphics && d && (d->columnFlags & kColumnRule) && d->columnCount > 1)
    DrawColumnRules(hdc, g.description, frame, false);
}

bool KeepsActive(const FrameRecord& f) { return (f.flags & kFrameSelected) && !(f.flags & kFrameGroupMember); }

// The eight points in page twips, in handle order.
std::array<POINT, 8> HandlePoints(HDC hdc, const FrameRecord& f) {
  long l = f.left, t = f.top, r = f.right, b = f.bottom;
  long mx = l + std::labs(r - l) / 2, my = t + std::labs(b - t) / 2;
  const long xy[8][2] = {{l, t}, {mx, t}, {r, t}, {l, b}, {mx, b}, {r, b}, {l, my}, {r, my}};
  std::array<POINT, 8> out{};
  for (int i = 0; i < 8; ++i) {
    RECT d = PageToDevice(hdc, xy[i][0], xy[i][1], xy[i][0], xy[i][1]);
    out[i] = POINT{d.left, d.top};
  }
  return out;
}

RECT HandleSquare(POINT p) { return RECT{p.x - kHandleHalf, p.y - kHandleHalf, p.x + kHandleHalf, p.y + kHandleHalf}; }

bool Contains(const RECT& r, POINT p) { return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom; }

void DrawFrameList(HDC hdc, HLOCAL first, const RECT& paint, bool* needs, bool (*shown)(HLOCAL)) {
  for (HLOCAL h = first; h; h = F(h).next)
    if (shown(h)) DrawFrame(hdc, h, paint, needs);
}

bool InCurrentLayoutOnPage(HLOCAL h) { return FrameShownOnPage(h, Shown.ShownPage, FlowRects.CurrentPageLayout); }

void ReleaseFreedFramePicture(HLOCAL frame) {
  FrameRecord& f = F(frame);
  if (f.flags & kFramePicture) {
    ReleasePicture(frame);
    DropPictureSnapshot(frame);
  }
  ForgetPictureFailure(frame);
  // Nothing names a frame that is gone.
  ForgetDraggedFrame(frame);
}

}  // namespace

int GetLeftBorderOffset(WORD position, WORD margin, int thickness) {
  return std::max(0, NearOffset(position, margin, thickness));
}
int GetTopBorderOffset(WORD position, WORD margin, int thickness) {
  return -std::max(0, NearOffset(position, margin, thickness));
}
int GetBottomBorderOffset(WORD position, WORD margin, int thickness) {
  return std::max(thickness, FarOffset(position, margin, thickness));
}
int GetRightBorderOffset(WORD position, WORD margin, int thickness) {
  return -std::max(thickness, FarOffset(position, margin, thickness));
}

bool BlitDevice(HDC target, int x, int y, int width, int height, HDC source, DWORD rop) {
  int savedTarget = SaveDC(target), savedSource = SaveDC(source);
  for (HDC dc : {target, source}) {
    SetMapMode(dc, MM_TEXT);
    SetViewportOrg(dc, 0, 0);
    SetWindowOrg(dc, 0, 0);
  }
  BOOL ok = BitBlt(target, x, y, width, height, source, 0, 0, rop);
  RestoreDC(source, savedSource);
  RestoreDC(target, savedTarget);
  return ok;
}

DWORD SnapshotRop(HLOCAL frame) {
  const FrameRecord& f = F(frame);
  return (f.flags & kFrameOpaque) || (f.backgroundColor & 0xFFFFFF) != 0xFFFFFF ? SRCCOPY : SRCAND;
}

void FillColorOrShade(HDC hdc, COLORREF color, const RECT& rect) {
  POINT p[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  LPtoDP(hdc, p, 2);
  RECT device{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
              std::max(p[0].y, p[1].y)};
  // White on the screen is the window's colour.
  if ((color & 0xFFFFFF) == kWhite && !PictureHost.Printing) color = GetSysColor(COLOR_WINDOW);
  int shade = 0;
  bool grey = FindColorShade(color, &shade) == 0;
  // The pattern's gaps take the window's colour where the background is
  // opaque.
  bool opaque = grey && GetBkMode(hdc) == OPAQUE;
  COLORREF back = opaque ? SetBkColor(hdc, GetSysColor(COLOR_WINDOW)) : 0;
  FillDeviceColorOrShade(hdc, device, color);
  if (opaque) SetBkColor(hdc, back);
}

void GetFrameInteriorRect(HDC hdc, HLOCAL frame, RECT* rect, int mode) {
  const FrameRecord& f = F(frame);
  long l = f.left, t = f.top, r = f.right, b = f.bottom;
  if (f.flags & kFrameBorder) {
    Sides s = SidesOf(f);
    BorderPlace p = BorderPlaceOf(f);
    // Past the strokes as they are drawn on this DC (each at least a
    // pixel), not only the style's thickness.
    int across = DrawVerticalBorder(hdc, 0, 0, 0, f.borderStyle, 0, true, true, false, false, false);
    int down = -DrawHorizontalBorder(hdc, 0, 0, 0, f.borderStyle, 0, true, true, false, false, false);
    if (s.left) l = f.left + p.left + std::max(p.width, across);
    if (s.top) t = f.top + p.top + std::max(p.width, down);
    if (s.right) r = long(f.right) - p.right;
    if (s.bottom) b = long(f.bottom) - p.bottom;
  }
  if (mode == 2) {
    Margins m = MarginsOf(f);
    l = std::max(l, f.left + m.left);
    t = std::max(t, f.top + m.top);
    r = std::min(r, long(f.right) - m.right);
    b = std::min(b, long(f.bottom) - m.bottom);
  }
  r = std::max(r, l);
  b = std::max(b, t);
  // Aligned to device pixels: what is painted is what the library is told.
  RECT d = PageToDevice(hdc, l, t, r, b);
  POINT q[2] = {{d.left, d.top}, {d.right, d.bottom}};
  DPtoLP(hdc, q, 2);
  *rect = RECT{q[0].x, q[0].y, q[1].x, q[1].y};
}

FrameInfo FrameInfoOf(HLOCAL frame, HDC hdc) {
  RECT area;
  GetFrameInteriorRect(hdc, frame, &area, 2);
  const FrameRecord& f = F(frame);
  auto s16 = [](long v) { return std::int16_t(std::clamp<long>(v, SHRT_MIN, SHRT_MAX)); };
  FrameInfo info{};
  info.interiorLeft = s16(area.left);
  info.interiorTop = s16(area.top);
  info.interiorRight = s16(area.right);
  info.interiorBottom = s16(area.bottom);
  // The picture rectangle is kept from the area's top-left corner.
  info.pictureLeft = s16(long(area.left) + f.pictureLeft);
  info.pictureTop = s16(long(area.top) + f.pictureTop);
  info.pictureRight = s16(long(area.left) + f.pictureRight);
  info.pictureBottom = s16(long(area.top) + f.pictureBottom);
  info.rotation = f.rotation;
  info.originX = f.originX;
  info.originY = f.originY;
  info.scaling = f.scaling;
  info.background = f.backgroundColor;
  return info;
}

namespace {

// The name a placeholder shows: the source file's, an EPS picture's own
// file for one the user keeps; none for a document's side file.
std::string PlaceholderName(const FrameRecord& f) {
  char name[kFrameStringBytes + 1] = "";
  if ((f.flags & kFrameEps) && (f.flags & kFrameUserFile) && f.text != kNoRecord) {
    EpsPictureRecord eps{};
    if (const ParagraphRecord* p = LockParagraph(f.text)) {
      std::size_t n = std::min<std::size_t>(p->length, sizeof eps);
      std::memcpy(&eps, LockTextBlock(const_cast<ParagraphRecord*>(p)), n);
      UnlockTextBlock(const_cast<ParagraphRecord*>(p));
      UnlockParagraph(f.text, false);
    }
    std::memcpy(name, eps.fileName, sizeof eps.fileName);
  } else {
    GetFrameString(f, kSourceFile, name, sizeof name);
  }
  if (!name[0] || IsSideFileOf(name, DocumentFile.DocumentName)) return "";
  return name;
}

// Lines of at most the width: broken after the last blank that fits, or
// where the width ends inside a word; each line takes one character at
// least.
std::vector<std::string> WrapToWidth(HDC hdc, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t fits = 1;
    while (at + fits < text.size() && int(LOWORD(GetTextExtent(hdc, text.data() + at, int(fits + 1)))) <= width) ++fits;
    std::size_t end = at + fits;
    if (end < text.size()) {
      std::size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > at && text[end] != ' ') end = blank + 1;
    }
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

}  // namespace

void DrawPicturePlaceholder(HDC hdc, HLOCAL frame) {
  RECT area;
  GetFrameInteriorRect(hdc, frame, &area, 2);
  FillColorOrShade(hdc, COLORREF(F(frame).backgroundColor), area);
  HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
  MoveTo(hdc, area.left, area.top);
  LineTo(hdc, area.right, area.bottom);
  MoveTo(hdc, area.left, area.bottom);
  LineTo(hdc, area.right, area.top);
  SelectObject(hdc, old);
  std::string name = PlaceholderName(F(frame));
  if (name.empty()) return;
  if (name.size() > kPlaceholderTextMax) name.resize(kPlaceholderTextMax);
  HFONT font = CreateFont(-200, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, FF_MODERN, "Helv");
  HGDIOBJ oldFont = SelectObject(hdc, font ? HGDIOBJ(font) : GetStockObject(SYSTEM_FONT));
  int saved = SaveDC(hdc);
  IntersectClipRect(hdc, std::min(area.left, area.right), std::min(area.top, area.bottom),
                    std::max(area.left, area.right), std::max(area.top, area.bottom));
  SetBkMode(hdc, OPAQUE);
  SetBkColor(hdc, RGB(0, 0, 0));
  SetTextColor(hdc, GetSysColor(COLOR_WINDOW));
  int left = std::min(area.left, area.right), width = std::abs(area.right - area.left);
  // Lines go down the page, whichever way the mapping counts.
  int down = area.bottom >= area.top ? 1 : -1;
  int y = area.top;
  for (const std::string& line : WrapToWidth(hdc, name, width)) {
    TextOut(hdc, left, y, line.data(), int(line.size()));
    y += down * int(HIWORD(GetTextExtent(hdc, line.data(), int(line.size()))));
  }
  RestoreDC(hdc, saved);
  SelectObject(hdc, oldFont);
  if (font) DeleteObject(font);
}

int BlitCachedSnapshot(HLOCAL frame, HDC hdc, const RECT& area) {
  FrameRecord& f = F(frame);
  if (bool(f.pictureState & kPicturePrinterSnapshot) != PictureHost.Printing) {
    DropPictureSnapshot(frame);
    return 0;
  }
  HDC mem = CreateMatchingDC(hdc);
  if (!mem) return 0;
  if (!F(frame).snapshot && !LoadSnapshotFile(frame, hdc)) {
    DeleteDC(mem);
    return 0;
  }
  HGDIOBJ old = SelectObject(mem, F(frame).snapshot);
  if (!old) {
    // Discarded: once more from its file.
    DeleteObject(F(frame).snapshot);
    F(frame).snapshot = 0;
    if (!LoadSnapshotFile(frame, hdc) || !(old = SelectObject(mem, F(frame).snapshot))) {
      DeleteDC(mem);
      return 0;
    }
  }
  BITMAP bm{};
  GetObject(F(frame).snapshot, sizeof bm, &bm);
  POINT p[2] = {{area.left, area.top}, {area.right, area.bottom}};
  LPtoDP(hdc, p, 2);
  int x = std::min(p[0].x, p[1].x), y = std::min(p[0].y, p[1].y);
  int w = std::abs(p[1].x - p[0].x), h = std::abs(p[1].y - p[0].y);
  // Only a bitmap of the area's own size: a larger one was made at another
  // zoom and would show the picture at the wrong scale.
  bool drawn = bm.bmWidth == w && bm.bmHeight == h && BlitDevice(hdc, x, y, w, h, mem, SnapshotRop(frame));
  SelectObject(mem, old);
  DeleteDC(mem);
  if (!drawn) DropPictureSnapshot(frame);
  return drawn ? 1 : 0;
}

int DrawFramePicture(HLOCAL frame, HDC hdc) {
  // A text band draws only the pictures the library draws as text.
  if (PrintingOn(hdc) && BandTakesText(hdc) && !BandTakesGraphics(hdc) && !HasPictureCapability(frame, 4)) return 1;
  if (!PictureHost.Printing && !(Shown.DisplayOptions & kDisplayPictures) && !(F(frame).pictureState & kPictureOpen)) {
    DrawPicturePlaceholder(hdc, frame);
    return 1;
  }
  // A picture that could not be shown stays an empty frame until it
  // changes; its message was given once.
  if (PictureFailed(frame)) return 0;
  RECT area;
  GetFrameInteriorRect(hdc, frame, &area, 2);
  // On a printer that does not band the picture goes to the page itself,
  // as its library draws it: no bitmap of it at the printer's resolution.
  bool snapshot = !(F(frame).pictureState & kPictureOpen) &&
                  !(PictureHost.Printing && (HasPictureCapability(frame, 4) || !(PrintJob.flags & kJobBanding)));
  if (snapshot && BlitCachedSnapshot(frame, hdc, area)) return 1;
  // On the screen the hourglass shows while the library draws.
  bool wait = !PictureHost.Printing && PictureWait.beginWait && PictureWait.endWait;
  if (wait) PictureWait.beginWait();
  int ok = ActivatePicture(frame, kSourceStream);
  if (ok && !(snapshot && PaintPictureSnapshot(frame, hdc, true))) ok = PaintPicture(frame, hdc, hdc, true);
  // A failed picture lets go of its library at once.
  if (!ok || !KeepsActive(F(frame))) ReleasePicture(frame);
  if (wait) PictureWait.endWait();
  return ok;
}

int DrawFrame(HDC hdc, HLOCAL frame, const RECT& paint, bool* needsHandles) {
  const FrameRecord& f = F(frame);
  RECT window = PageToDevice(hdc, f.left, f.top, f.right, f.bottom);
  ++window.right;
  ++window.bottom;
  bool selected = (f.flags & kFrameSelected) && !(f.flags & kFrameDragged);
  if (!Meets(window, paint)) {
    RECT zone{window.left - kHandleZone, window.top - kHandleZone, window.right + kHandleZone,
              window.bottom + kHandleZone};
    if (!PictureHost.Printing && selected && Meets(zone, paint)) {
      *needsHandles = true;
      return 1;
    }
    return 0;
  }
  // On paper: text in the bands that take it, graphics in the others,
  // no graphics and no pictures in a text-only job.
  bool text = BandTakesText(hdc), graphics = BandTakesGraphics(hdc);
  if (graphics && ((f.flags & kFrameOpaque) || (f.backgroundColor & 0xFFFFFF) != 0xFFFFFF)) {
    RECT interior;
    GetFrameInteriorRect(hdc, frame, &interior, 1);
    FillColorOrShade(hdc, COLORREF(f.backgroundColor), interior);
  }
  SetBkMode(hdc, TRANSPARENT);
  if (F(frame).flags & kFrameText) PaintFrameText(hdc, frame, paint, text, graphics);
  // An EPS frame read back without its description gets it again.
  if ((F(frame).flags & kFrameEps) && F(frame).text == kNoRecord) ReimportEpsPicture(frame);
  if ((F(frame).flags & kFramePicture) && !PrintingTextOnly(hdc)) {
    RECT area;
    GetFrameInteriorRect(hdc, frame, &area, 2);
    POINT p[2] = {{area.left, area.top}, {area.right, area.bottom}};
    LPtoDP(hdc, p, 2);
    RECT device{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                std::max(p[0].y, p[1].y)};
    // An EPS picture goes to a PostScript printer as its own PostScript.
    bool sent = PictureHost.Printing && (F(frame).flags & kFrameEpsPicture) && PrintEpsPicture(hdc, frame);
    if (!sent && Meets(device, paint)) DrawFramePicture(frame, hdc);
  }
  if (graphics && (F(frame).flags & kFrameBorder)) DrawBorder(hdc, F(frame));
  SetBkMode(hdc, TRANSPARENT);
  if (selected) *needsHandles = true;
  return 1;
}

namespace {

// A header or a footer shows its text alone: no background, border or
// shading of the frame (their colours are 0, black, in every layout).
void PaintHeaderFooterText(HDC hdc, HLOCAL frame, const RECT& paint) {
  const FrameRecord& f = F(frame);
  RECT window = PageToDevice(hdc, f.left, f.top, f.right, f.bottom);
  ++window.right;
  ++window.bottom;
  if (!Meets(window, paint)) return;
  if (!BandTakesText(hdc)) return;
  SetBkMode(hdc, TRANSPARENT);
  RecordHandle* saved = DocumentText.CurrentStream;
  EditStream(&F(frame).text);
  for (HLOCAL r = F(frame).textAreas; r; r = TfpOf(r)->next) PaintRectLines(hdc, paint, r);
  EditStream(saved);
}

void DrawLayoutFrames(HDC hdc, HLOCAL first, const RECT& paint, bool* needsHandles) {
  for (HLOCAL h = first; h; h = F(h).next) {
    // A cancelled job stops after the frame it was painting.
    if (PrintCancelledOn(hdc)) return;
    if (!InCurrentLayoutOnPage(h)) continue;
    if (F(h).flags & (kFrameHeader | kFrameFooter))
      PaintHeaderFooterText(hdc, h, paint);
    else
      DrawFrame(hdc, h, paint, needsHandles);
  }
}

}  // namespace

void DrawPageFrames(HDC hdc, const RECT& paint, bool* needsHandles) {
  // The list is sorted by page: the shown page's frames stand together.
  for (HLOCAL h = Document.PageFrames; h; h = F(h).next) {
    if (PrintCancelledOn(hdc)) return;
    if (F(h).page > Shown.ShownPage) break;
    if (F(h).page == Shown.ShownPage) DrawFrame(hdc, h, paint, needsHandles);
  }
}

namespace {

// The line painter leaves anchor lines to the frames: once an anchored
// frame is drawn, the selected part of its anchor line is inverted over
// it, on the screen only.
void InvertSelectedAnchorLines(HDC hdc, const RECT& paint) {
  if (hdc == DeviceContexts.PrintingDC || !PagePaintHooks.invertSelectedLine) return;
  for (HLOCAL h = Document.AnchoredFrames; h; h = F(h).next) {
    HLOCAL rect = 0;
    RecordHandle line = FindAnchorLine(h, &rect);
    if (line == kNoRecord) continue;
    const LineRecord* l = LockLine(line);
    bool selected = l && (l->flagsA & kLineSelected);
    UnlockLine(line, false);
    if (selected) PagePaintHooks.invertSelectedLine(hdc, line, rect, paint);
  }
}

}  // namespace

void PaintPageFrames(HDC hdc, const RECT& paint) {
  bool needs = false;
  const PageLayout* layout = FlowRects.CurrentPageLayout ? Rec<PageLayout>(FlowRects.CurrentPageLayout) : nullptr;
  if (layout) DrawLayoutFrames(hdc, layout->frames, paint, &needs);
  if (PrintCancelledOn(hdc)) return;
  DrawPageFrames(hdc, paint, &needs);
  if (PrintCancelledOn(hdc)) return;
  DrawFrameList(hdc, Document.AnchoredFrames, paint, &needs, &IsFrameAnchoredOnPage);
  InvertSelectedAnchorLines(hdc, paint);
  RemoveFailedPictures();
  UnloadEpsFilter();
  if (needs) DrawSelectedFrameHandles(hdc);
}

void DrawFrameHandles(HDC hdc, HLOCAL frame, bool invert) {
  const FrameRecord& f = F(frame);
  std::array<POINT, 8> points = HandlePoints(hdc, f);
  RECT paper{};
  const PageDescription* d = ShownPageDescription();
  if (d) paper = PageToDevice(hdc, 0, 0, d->width, d->height);
  int saved = SaveDC(hdc);
  SetMapMode(hdc, MM_TEXT);
  SetViewportOrg(hdc, 0, 0);
  SetWindowOrg(hdc, 0, 0);
  SetBkMode(hdc, OPAQUE);
  // Handles never show off the paper.
  if (d) IntersectClipRect(hdc, paper.left, paper.top, paper.right, paper.bottom);
  if (f.flags & kFrameTextEdited) SelectObject(hdc, GetStockObject(DKGRAY_BRUSH));
  for (POINT p : points) {
    RECT s = HandleSquare(p);
    PatBlt(hdc, s.left, s.top, s.right - s.left, s.bottom - s.top, invert ? PATINVERT : PATCOPY);
  }
  RestoreDC(hdc, saved);
}

void DrawSelectedFrameHandles(HDC hdc) {
  auto draw = [&](HLOCAL h) {
    DWORD flags = F(h).flags;
    if ((flags & kFrameSelected) && !(flags & kFrameDragged) && !(flags & 0x00100000)) DrawFrameHandles(hdc, h, true);
  };
  for (HLOCAL h = Document.PageFrames; h; h = F(h).next)
    if (F(h).page == Shown.ShownPage) draw(h);
  for (HLOCAL h = Document.AnchoredFrames; h; h = F(h).next)
    if (IsFrameAnchoredOnPage(h)) draw(h);
  const PageLayout* layout = FlowRects.CurrentPageLayout ? Rec<PageLayout>(FlowRects.CurrentPageLayout) : nullptr;
  for (HLOCAL h = layout ? layout->frames : 0; h; h = F(h).next)
    if (!(F(h).flags & (kFrameHeader | kFrameFooter)) && InCurrentLayoutOnPage(h)) draw(h);
}

void InvalidateFrameHandles(HLOCAL frame, HDC hdc) {
  if (!View.LayoutWindow) return;
  for (POINT p : HandlePoints(hdc, F(frame))) {
    RECT s = HandleSquare(p);
    InvalidateRect(View.LayoutWindow, &s, TRUE);
  }
}

int HitTestFrame(HDC hdc, HLOCAL frame, POINT device) {
  const FrameRecord& f = F(frame);
  if (!(f.flags & kFrameSelected)) return 0;
  // Corners before middles; a frame smaller than two handles gives the
  // first hit in this order.
  static constexpr std::pair<int, int> kOrder[] = {{0, 1}, {1, 4}, {2, 6}, {3, 3}, {4, 5}, {5, 8}, {6, 2}, {7, 7}};
  std::array<POINT, 8> points = HandlePoints(hdc, f);
  for (auto [index, code] : kOrder)
    if (Contains(HandleSquare(points[index]), device)) return code;
  return IsPointInFrame(hdc, frame, device) ? 9 : 0;
}

bool IsPointInFrame(HDC hdc, HLOCAL frame, POINT device) {
  const FrameRecord& f = F(frame);
  RECT r = PageToDevice(hdc, f.left, f.top, f.right, f.bottom);
  return Contains(r, device);
}

int InvalidateFrameRect(int left, int top, int right, int bottom, bool withHandles) {
  HDC dc = GetViewDC();
  if (!dc) return 0;
  ApplyScrollOrigin(dc);
  RECT r = PageToDevice(dc, left, top, right, bottom);
  int widen = (withHandles ? kHandleHalf : 0) + 1;
  r = RECT{r.left - widen, r.top - widen, r.right + widen, r.bottom + widen};
  RECT client{0, 0, View.ClientWidth, View.ClientHeight};
  if (!IntersectRect(&r, &r, &client)) return 0;
  if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, &r, TRUE);
  return 1;
}

void InvalidateFrameArea(HLOCAL frame) {
  const FrameRecord& f = F(frame);
  InvalidateFrameRect(f.left, f.top, f.right, f.bottom, true);
}

void ReleaseFramePicture(HLOCAL frame) { ReleaseFrameContents(frame); }

void InstallFramePictureHooks() {
  FreeFramePictureHook = &ReleaseFreedFramePicture;
  FrameHost.releasePicture = [](HLOCAL frame) {
    if ((F(frame).flags & kFramePicture) && (F(frame).pictureState & kPictureActive)) ReleasePicture(frame);
  };
  FrameHost.invalidateFrame = &InvalidateFrameArea;
}
