// The page painter of the layout view: background, rectangles of lines,
// column guides and rules, the footnote area with its separator, the page
// border, header and footer text, and the call to the frame painter.
#include "view/pagepaint.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/changes.h"
#include "engine/charfont.h"
#include "engine/colrules.h"
#include "engine/dcwrap.h"
#include "engine/documenttext.h"
#include "engine/footarea.h"
#include "engine/pageframes.h"
#include "engine/story.h"
#include "engine/streams.h"
#include "engine/document.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/paragraphs.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "services/swapstore.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/paintdecor.h"
#include "view/paintline.h"
#include "view/printjob.h"
#include "view/viewstate.h"

namespace {

constexpr int kShadowTwips = 360;
// Document.FootnoteOptions: the separator has a length of its own.
constexpr WORD kFootnotesCustomSeparator = 0x04;

// A rectangle of page twips (y down) in client pixels.
RECT ClientRect(int left, int top, int right, int bottom) {
  POINT a = PageToClient(left, top), b = PageToClient(right, bottom);
  return RECT{a.x, a.y, b.x, b.y};
}

bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Fills a client-pixel rectangle, whatever the mapping.
void FillClient(HDC hdc, RECT r, HBRUSH brush) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  int saved = SaveDC(hdc);
  SetMapMode(hdc, MM_TEXT);
  SetViewportOrg(hdc, 0, 0);
  FillRect(hdc, &r, brush);
  RestoreDC(hdc, saved);
}

// One component three quarters of the way, rounding towards minus infinity.
BYTE TowardsPaper(int base, int paper) {
  int n = (paper - base) * 3;
  int q = n >= 0 ? n / 4 : -((-n + 3) / 4);
  return BYTE(base + q);
}

bool ParseColor(std::string_view text, COLORREF* color) {
  int parts[3];
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == end || *p != ',') return false;
      ++p;
    }
    auto r = std::from_chars(p, end, parts[i]);
    if (r.ec != std::errc{} || parts[i] < 0 || parts[i] > 255) return false;
    p = r.ptr;
  }
  if (p != end) return false;
  *color = RGB(parts[0], parts[1], parts[2]);
  return true;
}

// Keeps an 8x8 pattern fixed to the page as it scrolls (the DC in device
// units).
void AlignBrushOrigin(HDC hdc) {
  SetBrushOrg(hdc, (-View.DeviceOriginX % 8 + 8) & 7, (-View.DeviceOriginY % 8 + 8) & 7);
}

// Dotted one-pixel guides just outside the rectangles' edges that are
// column bounds (edges cut around frames get none).
void DrawColumnGuides(HDC hdc, HLOCAL first, const PageDescription* d, const RECT& paint) {
  if (!d || !d->columns || d->columnCount == 0) return;
  // Even rows light, odd rows in the text colour.
  static constexpr WORD kRows[8] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kRows);
  HBRUSH brush = CreatePatternBrush(pattern);
  const ColumnEntry* columns = NearPtrAs<ColumnEntry>(d->columns);
  int saved = SaveDC(hdc);
  SetMapMode(hdc, MM_TEXT);
  SetViewportOrg(hdc, 0, 0);
  AlignBrushOrigin(hdc);
  for (HLOCAL h = first; h; h = TfpOf(h)->next) {
    const Tfp* r = TfpOf(h);
    if (r->column == 0 || r->column > d->columnCount) continue;
    const ColumnEntry& c = columns[r->column - 1];
    RECT area = ClientRect(r->left, r->top, r->right, r->bottom);
    RECT guides[2];
    int n = 0;
    if (r->left == c.left) guides[n++] = RECT{area.left - 1, area.top, area.left, area.bottom};
    if (r->right == c.right) guides[n++] = RECT{area.right, area.top, area.right + 1, area.bottom};
    for (int i = 0; i < n; ++i)
      if (Meets(guides[i], paint)) FillRect(hdc, &guides[i], brush);
  }
  RestoreDC(hdc, saved);
  DeleteObject(brush);
  DeleteObject(pattern);
}

}  // namespace

COLORREF MarginColor() {
  char buffer[64];
  GetProfileString(kProgramSection, "MarginColor", "", buffer, sizeof buffer);
  COLORREF c;
  if (ParseColor(buffer, &c)) return c;
  COLORREF paper = GetSysColor(COLOR_WINDOW);
  COLORREF base = GetSysColor(COLOR_APPWORKSPACE);
  if (base == paper) base = RGB(0, 0, 255);
  return RGB(TowardsPaper(GetRValue(base), GetRValue(paper)), TowardsPaper(GetGValue(base), GetGValue(paper)),
             TowardsPaper(GetBValue(base), GetBValue(paper)));
}

RECT LineClientRect(const LineRecord* line, int left, int width) {
  int bottom = line->top + line->height + LineExtraSpace(line);
  RECT r = ClientRect(left, line->top, left + width, bottom);
  r.right = std::max(r.right, r.left + 1);
  r.bottom = std::max(r.bottom, r.top + 1);
  return r;
}

void EraseViewBackground(HDC hdc, const RECT& client) {
  const PageDescription* d = ShownPageDescription();
  HBRUSH workspace = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
  if (!d || d->width == 0 || d->height == 0) {
    FillClient(hdc, client, workspace);
    DeleteObject(workspace);
    return;
  }
  RECT page = ClientRect(0, 0, d->width, d->height);
  FillClient(hdc, {client.left, client.top, client.right, page.top}, workspace);
  FillClient(hdc, {client.left, page.bottom, client.right, client.bottom}, workspace);
  FillClient(hdc, {client.left, page.top, page.left, page.bottom}, workspace);
  FillClient(hdc, {page.right, page.top, client.right, page.bottom}, workspace);
  DeleteObject(workspace);
  if (page.left > client.left || page.top > client.top || page.right < client.right ||
      page.bottom < client.bottom) {
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FillClient(hdc, ClientRect(d->width, kShadowTwips, d->width + kShadowTwips, d->height + kShadowTwips), shadow);
    FillClient(hdc, ClientRect(kShadowTwips, d->height, d->width + kShadowTwips, d->height + kShadowTwips), shadow);
    DeleteObject(shadow);
  }
  HBRUSH paper = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  if (Shown.DisplayOptions & kDisplayMarginsInColor) {
    HBRUSH margin = CreateSolidBrush(MarginColor());
    FillClient(hdc, page, margin);
    DeleteObject(margin);
    int right = std::max(int(d->width) - int(d->rightMargin), int(d->leftMargin));
    int bottom = std::max(int(d->height) - int(d->bottomMargin), int(d->topMargin));
    FillClient(hdc, ClientRect(d->leftMargin, d->topMargin, right, bottom), paper);
  } else {
    FillClient(hdc, page, paper);
  }
  DeleteObject(paper);
}

void PaintRectLines(HDC hdc, const RECT& paint, HLOCAL rectHandle) {
  const Tfp* rect = TfpOf(rectHandle);
  if (rect->lastLine == kNoRecord) return;
  // The rectangle's area, down to its last line's where that runs lower.
  int bottom = rect->bottom;
  if (const LineRecord* last = LockLine(rect->lastLine)) {
    bottom = std::max(bottom, last->top + last->height + LineExtraSpace(last));
    UnlockLine(rect->lastLine, false);
  }
  RECT whole = ClientRect(rect->left, rect->top - rect->topAdjust, rect->right, bottom);
  whole.right = std::max(whole.right, whole.left + 1);
  whole.bottom = std::max(whole.bottom, whole.top + 1);
  if (!Meets(whole, paint)) return;
  bool seen = false;
  for (RecordHandle l = rect->firstLine; l != kNoRecord;) {
    const LineRecord* line = LockLine(l);
    if (!line) break;
    LineRecord copy = *line;
    UnlockLine(l, false);
    RECT area = LineClientRect(&copy, rect->left, rect->right - rect->left);
    bool visible = seen ? area.top < paint.bottom : paint.top < area.bottom;
    if (!visible && seen) break;
    if (visible) {
      seen = true;
      if (!(copy.flagsD & kLineAnchor) && Meets(area, paint)) {
        // Each line clipped to its own area: overhangs stay inside it.
        // The clip is put back by hand: a RestoreDC would also take back
        // the fonts the font state believes selected.
        HRGN clip = CreateRectRgn(area.left, area.top, area.right, area.bottom);
        SelectClipRgn(hdc, clip);
        DeleteObject(clip);
        PaintLine(l, rect->left, hdc, rect->right - rect->left);
        SelectClipRgn(hdc, 0);
        if ((copy.flagsA & kLineSelected) && PagePaintHooks.invertSelectedLine && hdc != DeviceContexts.PrintingDC)
          PagePaintHooks.invertSelectedLine(hdc, l, rectHandle, paint);
      }
    }
    if (l == rect->lastLine || (copy.flagsA & kLineLastOfRect)) break;
    l = copy.next;
  }
}

namespace {

bool MainTextEmpty() {
  RecordHandle head = DocumentText.MainTextHead;
  if (head == kNoRecord) return true;
  const ParagraphRecord* p = LockParagraph(head);
  bool empty = !p || (p->length <= 1 && p->next == kNoRecord);
  UnlockParagraph(head, false);
  return empty;
}

// The separator: a line with the DC's pen at the area's top from its left
// plus the indent to its right (or the custom length).
void PaintFootnoteSeparator(HDC hdc, const RECT& paint, const Tfp* area) {
  if (area->firstLine == kNoRecord) return;
  const LineRecord* first = LockLine(area->firstLine);
  if (!first) return;
  int bandBottom = first->top + first->height;
  UnlockLine(area->firstLine, false);
  if (!Meets(ClientRect(area->left, area->top, area->right, std::max<int>(bandBottom, area->top + 1)), paint)) return;
  int x0 = area->left + Document.FootnoteSeparatorIndent;
  int x1 = area->right;
  if (Document.FootnoteOptions & kFootnotesCustomSeparator) x1 = x0 + Document.FootnoteSeparatorLength;
  MoveTo(hdc, x0, -area->top);
  LineTo(hdc, x1, -area->top);
}

// The footnote area's lines: the separator's line left out unless
// footnotes are gathered at the end; each footnote's text the edited
// stream while its lines are painted.
void PaintFootnoteLines(HDC hdc, const RECT& paint, HLOCAL areaHandle) {
  const Tfp* area = TfpOf(areaHandle);
  if (area->lastLine == kNoRecord) return;
  if (!Meets(ClientRect(area->left, area->top, area->right, std::max<int>(area->bottom, area->top + 1)), paint)) return;
  RecordHandle l = area->firstLine;
  if (!(Document.FootnoteOptions & kFootnotesAtEnd) && l != kNoRecord && l != area->lastLine) {
    const LineRecord* first = LockLine(l);
    RecordHandle next = first ? first->next : kNoRecord;
    UnlockLine(l, false);
    l = next;
  }
  WORD number = 0;
  bool seen = false;
  for (; l != kNoRecord;) {
    const LineRecord* line = LockLine(l);
    if (!line) break;
    LineRecord copy = *line;
    UnlockLine(l, false);
    RECT r = LineClientRect(&copy, area->left, area->right - area->left);
    if (Meets(r, paint)) {
      seen = true;
      if (copy.paragraph != kNoRecord) {
        if (copy.footnoteNumber != number) {
          number = copy.footnoteNumber;
          if (RecordHandle* head = FootnoteStream(number)) EditStream(head);
        }
        PaintLine(l, area->left, hdc, area->right - area->left);
        if ((copy.flagsA & kLineSelected) && PagePaintHooks.invertSelectedLine && hdc != DeviceContexts.PrintingDC)
          PagePaintHooks.invertSelectedLine(hdc, l, areaHandle, paint);
      }
    } else if (seen) {
      break;
    }
    if (l == area->lastLine) break;
    l = copy.next;
  }
}

}  // namespace

PagePaintHookState PagePaintHooks;
PagePaintState PagePainter;

void ResetPagePainter() { PagePainter = PagePaintState{}; }

namespace {

void ForgetDisplayWidths(HLOCAL chain) {
  for (HLOCAL r = chain; r; r = TfpOf(r)->next)
    for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
      LineRecord* line = LockLine(l);
      if (!line) break;
      for (TabSegment* s = &line->firstSegment; s; s = NextSegment(s)) s->displayWidth = kNotMeasured;
      RecordHandle next = line->next;
      UnlockLine(l, true);
      if (l == TfpOf(r)->lastLine) break;
      l = next;
    }
}

// The lines of frames keep their screen widths like the page's; a scale
// that changed since they were measured measures them again.
void ForgetFrameWidthsAtNewScale() {
  if (PagePainter.measuredScale == View.Scale && PagePainter.measuredPixelsX == View.PixelsPerInchX) return;
  PagePainter.measuredScale = View.Scale;
  PagePainter.measuredPixelsX = View.PixelsPerInchX;
  const PageLayout* layout = Rec<PageLayout>(FlowRects.CurrentPageLayout);
  for (HLOCAL list : {layout ? layout->frames : HLOCAL(0), Document.PageFrames, Document.AnchoredFrames})
    for (HLOCAL f = list; f; f = Rec<FrameRecord>(f)->next)
      if (Rec<FrameRecord>(f)->flags & kFrameText) ForgetDisplayWidths(Rec<FrameRecord>(f)->textAreas);
}

}  // namespace

void PaintPage(HDC hdc, const RECT& paint) {
  ApplyScrollOrigin(hdc);
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(hdc, TRANSPARENT);
  SetTextAlign(hdc, TA_BASELINE);
  // The edited stream, the rectangles being formatted and the page
  // description in force, put back on every way out of a paint.
  StoryScope story;
  ForgetFrameWidthsAtNewScale();
  const PageDescription* d = ShownPageDescription();
  // On paper a band takes text, graphics or both, as the driver asks.
  bool text = BandTakesText(hdc), graphics = BandTakesGraphics(hdc);
  if (text && !MainTextEmpty()) {
    EditMainTextStream();
    UsePageRects();
    for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next) PaintRectLines(hdc, paint, r);
  }
  // Guides are a screen aid: never on paper.
  bool printing = hdc == DeviceContexts.PrintingDC;
  if ((Shown.DisplayOptions & kDisplayColumnGuides) && !printing) DrawColumnGuides(hdc, FlowRects.PageTfpList, d, paint);
  if (graphics && d && (d->columnFlags & kColumnRule) && d->columnCount > 1)
    DrawColumnRules(hdc, Pagination.PageDescriptionInForce, 0, false);
  if (HLOCAL area = FlowRects.FootnoteTfpList; area && TfpOf(area)->firstLine != kNoRecord) {
    if (graphics && !(Document.FootnoteOptions & kFootnotesAtEnd)) PaintFootnoteSeparator(hdc, paint, TfpOf(area));
    UseFootnoteRects();
    if (text)
      for (HLOCAL r = area; r; r = TfpOf(r)->next) PaintFootnoteLines(hdc, paint, r);
    EditStream(story.stream);
    UseStoryRects(story.rects);
  }
  if (graphics && d) PaintPageBorder(hdc, d);
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  // Every frame of the page: its layout's (headers and footers among
  // them), those placed on it and those anchored in its text, and the
  // handles of the selected ones.
  PaintPageFrames(hdc, paint);
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  View.PaintedOriginX = View.OriginX;
  View.PaintedOriginY = View.OriginY;
}
