// The page painter of the layout view: background, rectangles of lines,
// one line's runs in their screen fonts, the paragraph marks.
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
#include "view/viewstate.h"

namespace {

constexpr char kParagraphMark = char(182);
constexpr int kShadowTwips = 360;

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

// The bytes of [start, end) of a paragraph's text.
std::string ParagraphBytes(RecordHandle paragraph, WORD start, WORD end) {
  std::string out;
  ParagraphRecord* p = LockParagraph(paragraph);
  if (!p) return out;
  if (BYTE* text = LockTextBlock(p)) {
    WORD stop = std::min<WORD>(end, p->length ? WORD(p->length - 1) : 0);
    if (start < stop) out.assign(reinterpret_cast<const char*>(text) + start, stop - start);
    UnlockTextBlock(p);
  }
  UnlockParagraph(paragraph, false);
  return out;
}

bool HasNextParagraph(RecordHandle paragraph) {
  const ParagraphRecord* p = LockParagraph(paragraph);
  bool more = p && p->next != kNoRecord;
  UnlockParagraph(paragraph, false);
  return more;
}

bool SegmentJustifiedAt(const LineRecord* line, WORD offset) {
  const TabSegment* hit = &line->firstSegment;
  for (const TabSegment* s = hit; s; s = s->next ? NearPtrAs<TabSegment>(s->next) : nullptr)
    if (s->start <= offset) hit = s;
  return (hit->bits & kSegmentAlignMask) == kSegmentJustified && hit->spaceCount > 0;
}

// One run's text at the line's baseline, raised or lowered by its
// attributes; a justified run word by word, each word where the line
// places it.
void DrawRun(HDC hdc, const LineRecord* line, const LineRun& run, const std::string& text, int left, int baseline) {
  TEXTMETRIC tm{};
  GetTextMetricsSynced(hdc, &tm);
  int y = baseline;
  if (run.run.attributes & kRunSuperscript) y -= tm.tmHeight * 5 / 12;
  if (run.run.attributes & kRunSubscript) y += tm.tmAscent / 2;
  if (!SegmentJustifiedAt(line, run.start)) {
    TextOut(hdc, left + OffsetXInLine(line, run.start), -y, text.data(), int(text.size()));
    return;
  }
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t e = text.find(' ', i);
    if (e == std::string::npos) e = text.size();
    TextOut(hdc, left + OffsetXInLine(line, WORD(run.start + i)), -y, text.data() + i, int(e - i));
    i = e;
  }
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

int PaintLine(RecordHandle h, int left, HDC hdc) {
  const LineRecord* line = LockLine(h);
  if (!line) return 1;
  LineRecord copy = *line;
  UnlockLine(h, false);
  // Characters the fast echo already put on the screen.
  if (copy.flagsD & kLineEchoPending) return 1;
  HLOCAL style = ParagraphStyle(copy.paragraph);
  int baseline = copy.top + copy.height - copy.descent;
  std::string last;
  for (const LineRun& run : LineRuns(&copy)) {
    std::string text = ParagraphBytes(copy.paragraph, run.start, run.end);
    if (text.empty()) continue;
    SelectRunFont(run.run, copy.paragraph, hdc, style);
    DrawRun(hdc, &copy, run, text, left, baseline);
    last = text;
  }
  if ((Shown.DisplayOptions & kDisplayMarks) && (copy.flagsA & kLineLastOfParagraph) &&
      !(copy.flagsC & kLinePageBreak) && HasNextParagraph(copy.paragraph)) {
    WORD end = WORD(copy.start + copy.length);
    int x = left + OffsetXInLine(&copy, end);
    TEXTMETRIC tm{};
    GetTextMetricsSynced(hdc, &tm);
    TextOut(hdc, x - tm.tmOverhang, -baseline, &kParagraphMark, 1);
  }
  return 1;
}

void PaintRectLines(HDC hdc, const RECT& paint, HLOCAL rectHandle) {
  const Tfp* rect = TfpOf(rectHandle);
  if (rect->lastLine == kNoRecord) return;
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
        PaintLine(l, rect->left, hdc);
        SelectClipRgn(hdc, 0);
      }
    }
    if (l == rect->lastLine || (copy.flagsA & kLineLastOfRect)) break;
    l = copy.next;
  }
}

void PaintPage(HDC hdc, const RECT& paint) {
  ApplyScrollOrigin(hdc);
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(hdc, TRANSPARENT);
  SetTextAlign(hdc, TA_BASELINE);
  for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next) PaintRectLines(hdc, paint, r);
  if (Shown.DisplayOptions & kDisplayColumnGuides) DrawColumnGuides(hdc, FlowRects.PageTfpList, ShownPageDescription(), paint);
  if (const PageDescription* d = ShownPageDescription(); d && (d->columnFlags & kColumnRule) && d->columnCount > 1)
    DrawColumnRules(hdc, Pagination.PageDescriptionInForce, 0, false);
  for (HLOCAL r = FlowRects.FootnoteTfpList; r; r = TfpOf(r)->next) PaintRectLines(hdc, paint, r);
  PaintPageFrames(hdc, paint);
  View.PaintedOriginX = View.OriginX;
  View.PaintedOriginY = View.OriginY;
}
