// The tab ruler: which ruler is in force at the caret, its painting (scale,
// column bounds, tab markers of the symbol face, cursor line), the editing
// of a working copy of its stops, and the commit back to the page layout
// or to the paragraph's inline ruler code.
#include "view/tabruler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/documenttext.h"
#include "engine/framerecords.h"
#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/linerec_frames.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "view/facing.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/vruler.h"
#include "view/viewstate.h"

// Holds the one ruler state that painting, mouse, keyboard and commands share. StartRulerEdit
// decodes the geometry in force into RulerState.Working; presses, drags and keys then change that
// copy, until CommitRulerEdit writes it back or CancelRulerEdit throws it away. Outside an edit,
// PaintRuler decodes a temporary copy from the layout and the inline ruler noted in
// RulerState.Source, and RefreshRulers decides when the picture is stale. Column bounds and the
// cursor are kept in page twips and tab positions relative to their column's left; PixelOfPage and
// PageOfPixel convert for drawing and hit tests.
RulerStateRecord RulerState;

namespace {

constexpr WORD kStrRulerClass = 721;
constexpr WORD kStrSymbolFace = 758;
constexpr WORD kStrTypeLeft = 43, kStrTypeRight = 44, kStrTypeCenter = 45, kStrTypeDecimal = 46;
constexpr WORD kStrScopeColumn = 47, kStrScopeAll = 48;
constexpr BYTE kRulerLetter = 'R';
constexpr DWORD kRopXnor = 0x00990066;
constexpr int kMarkerHeight = 9;
constexpr UINT kEdgeTimer = 1;
constexpr UINT kEdgeTimerMs = 35;
constexpr WORD kMsgColumnTabsFull = 8255;

// A zero handle gives a null pointer, which is why the loops below test the pointer as well as the
// count. A pointer obtained here or from Tabs goes stale once the handle behind it is freed or
// replaced, as AddTabAtCursor does with a column's stops.
ColumnEntry* Columns(const PageDescription* d) { return d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr; }
TabStop* Tabs(const ColumnEntry& c) { return c.tabs ? NearPtrAs<TabStop>(c.tabs) : nullptr; }

void FreeWorking() {
  if (RulerState.Working) FreePageDescription(RulerState.Working);
  RulerState.Working = 0;
}

// The horizontal pixel of the ruler's client for a page x: the ruler lies
// over the layout window, shifted by their difference on the screen.
int RulerOffset() {
  // With either window absent there is nothing to measure, so a fixed shift stands in.
  if (!RulerState.Window || !View.LayoutWindow) return 1;
  POINT a{0, 0}, b{0, 0};
  ClientToScreen(View.LayoutWindow, &a);
  ClientToScreen(RulerState.Window, &b);
  return a.x - b.x;
}
// The two functions must undo each other, so both apply the same offset. With the layout window's
// client at screen x 100 and the ruler's at 101 the offset is -1: a page x at layout pixel 50 is
// ruler pixel 49, and pixel 49 leads back through 50.
int PixelOfPage(int x) { return PageToClient(x, 0).x + RulerOffset(); }
int PageOfPixel(int px) { return ClientToPage(px - RulerOffset(), 0).x; }

}  // namespace

HLOCAL EditedTextFrame() {
  // A null current stream counts as the main text.
  bool mainText = !DocumentText.CurrentStream || DocumentText.CurrentStream == &DocumentText.MainTextHead;
  if (mainText) return 0;
  HLOCAL f = FirstSelectedFrame();
  const FrameRecord* r = f ? Rec<FrameRecord>(f) : nullptr;
  // The description is tested here because InForceHandle returns it without a further check, and a
  // frame lacking one must fall back to the page's.
  return r && (r->flags & kFrameText) && (r->flags & kFrameTextEdited) && r->description ? f : 0;
}

namespace {

// Other frame text (a picture's, a header outside its editing) has no
// ruler: no markers and no edit.
bool RulerSuppressed() {
  bool mainText = !DocumentText.CurrentStream || DocumentText.CurrentStream == &DocumentText.MainTextHead;
  return !mainText && !EditedTextFrame();
}

HLOCAL InForceHandle() {
  // During an edit the frame noted by StartRulerEdit decides, not the present selection, so the
  // working copy keeps its extent and its target even if the selection changes.
  HLOCAL frame = RulerState.EditActive ? RulerState.Frame : EditedTextFrame();
  if (frame) return Rec<FrameRecord>(frame)->description;
  return Pagination.PageDescriptionInForce;
}

const PageDescription* InForce() {
  HLOCAL d = InForceHandle();
  return d ? Rec<PageDescription>(d) : nullptr;
}

// The ruler's extent in page twips: the page's width, or the edited
// frame's left and right edges (its columns are in page twips).
void RulerSpan(const PageDescription* d, int* left, int* right) {
  HLOCAL frame = RulerState.EditActive ? RulerState.Frame : EditedTextFrame();
  if (frame) {
    const FrameRecord* f = Rec<FrameRecord>(frame);
    *left = f->left, *right = f->right;
    return;
  }
  *left = 0, *right = d ? d->width : 0;
}

// The paragraph whose inline ruler governs the caret line, or none.
RecordHandle CaretRulerParagraph() {
  // A caret on a page other than the shown one has no governing paragraph here, so the ruler then
  // shows the layout's own stops. The line is locked just long enough to read the handle, and each
  // successful lock is paired with an unlock.
  if (Caret.line == kNoRecord || Caret.page != Shown.ShownPage) return kNoRecord;
  const LineRecord* line = LockLine(Caret.line);
  if (!line) return kNoRecord;
  RecordHandle r = line->rulerParagraph;
  UnlockLine(Caret.line, false);
  return r;
}

// The buffer starts at the paragraph's full length, as an upper bound, and shrinks to the count
// CopyRulerBytes returns. An empty vector means the paragraph has no ruler code.
std::vector<BYTE> ParagraphRulerCode(RecordHandle h) {
  std::vector<BYTE> code;
  WORD at = FindRulerCode(h);
  if (at == kNoOffset) return code;
  code.resize(ParagraphLength(h));
  code.resize(CopyRulerBytes(h, at, code.data(), WORD(code.size())));
  return code;
}

// A decoded copy of what the caret's ruler shows (0 without a layout).
HLOCAL DecodedGeometry() {
  // The copy is needed because DecodeRulerCode frees the stops of the description it is given; run
  // on the layout itself it would destroy them. The caller owns the result and releases it with
  // FreePageDescription.
  HLOCAL copy = CopyPageDescription(InForceHandle());
  if (!copy || RulerState.Source == kNoRecord) return copy;
  DecodeRulerCode(Rec<PageDescription>(copy), ParagraphRulerCode(RulerState.Source));
  return copy;
}

}  // namespace

// The marker is centred vertically between 0 and baseY: for baseY 20 the bottom is 11 / 2 + 9 = 14
// and the top 5. Horizontally each kind extends from x to the side its shape needs. The right edge
// is exclusive, hence the + 1: a left tab at x 100 covers 93 up to but not including 101.
RECT GetTabMarkerRect(WORD kind, int x, int baseY) {
  int b = int(unsigned(baseY - kMarkerHeight) / 2u) + kMarkerHeight;
  // The unsigned division above is wrong for a negative difference, so a ruler lower than the
  // marker is computed again with signs: baseY 5 gives -4 / 2 + 9 = 7, and the top lies at -2,
  // outside the window.
  if (baseY < kMarkerHeight) b = (baseY - kMarkerHeight) / 2 + kMarkerHeight;
  int left = x, right = x;
  switch (kind & kTabKindBits) {
    case kTabTypeLeft:
    case kTabTypeDecimal: left = x - 7; break;
    case kTabTypeCenter: left = x - 3, right = x + 4; break;
    case kTabTypeRight: right = x + 7; break;
    case kMarkerLeftBound: right = x + 5; break;
    case kMarkerRightBound: left = x - 5; break;
    // An unknown kind yields an empty rectangle, which DrawRulerMarker does not draw and HitTab
    // does not hit.
    default: return RECT{0, 0, 0, 0};
  }
  return RECT{left, b - kMarkerHeight, right + 1, b};
}

// Zero means that there is nothing to draw. The tab kinds are consecutive, so the glyph is found
// by adding the kind to a base: 82 for plain tabs and 138 for those with a leader, 56 places
// further on in the symbol face.
BYTE TabMarkerGlyph(WORD kind) {
  WORD k = kind & kTabKindBits;
  if (k == kMarkerLeftBound) return 'g';
  if (k == kMarkerRightBound) return 'h';
  if (k < kTabTypeLeft || k > kTabTypeDecimal) return 0;
  return (kind & kTabLeaderMask) ? BYTE(138 + k) : BYTE('R' + k);
}

// The glyph is first drawn black on white in a monochrome bitmap and then combined with the ruler
// by XNOR: white source pixels leave the destination as it is, black ones invert it. The font
// stays the caller's; the bitmap and memory DC are made and released here.
void DrawRulerMarker(HDC dc, HFONT font, BYTE glyph, const RECT& r, bool selected) {
  if (!glyph || r.right <= r.left) return;
  int w = r.right - r.left, h = r.bottom - r.top;
  HDC mono = CreateCompatibleDC(dc);
  HBITMAP bits = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ oldBits = SelectObject(mono, bits);
  PatBlt(mono, 0, 0, w, h, WHITENESS);
  HGDIOBJ oldFont = font ? SelectObject(mono, font) : HGDIOBJ(0);
  SetTextColor(mono, 0);
  SetBkMode(mono, TRANSPARENT);
  char text[2] = {char(glyph), 0};
  TextOut(mono, 0, 0, text, 1);
  BitBlt(dc, r.left, r.top, w, h, mono, 0, 0, kRopXnor);
  // The old objects go back first, because a bitmap still selected into a DC cannot be deleted.
  if (oldFont) SelectObject(mono, oldFont);
  SelectObject(mono, oldBits);
  DeleteObject(bits);
  DeleteDC(mono);
  if (selected) {
    // The highlight reaches one pixel beyond the marker on each side, while HitTab keeps testing
    // the smaller rectangle.
    RECT s{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    InvertRect(dc, &s);
  }
}

namespace {

// Drawn with destination XNOR glyph, so that drawing it again removes it.
void DrawMarker(HDC dc, WORD kind, int x, int baseY, bool selected) {
  DrawRulerMarker(dc, RulerState.SymbolFont, TabMarkerGlyph(kind), GetTabMarkerRect(kind, x, baseY), selected);
}

// Markers are placed within the upper half of the client. The scale line runs at this same height
// in PaintRuler and the ticks hang below it, so the two do not cover each other.
int BaseLine() {
  RECT c;
  GetClientRect(RulerState.Window, &c);
  return c.bottom / 2;
}

}  // namespace

HBRUSH MakePatternBrush(const BYTE (&rows)[8]) {
  WORD words[8];
  // Bitmap rows are aligned to words, so each row of eight pixels takes a WORD of its own; passing
  // the bytes directly would merge neighbouring rows.
  for (int i = 0; i < 8; ++i) words[i] = rows[i];
  HBITMAP b = CreateBitmap(8, 8, 1, 1, words);
  HBRUSH brush = CreatePatternBrush(b);
  // The bitmap is no longer needed once the brush exists. The brush itself belongs to the caller,
  // who must delete it.
  DeleteObject(b);
  return brush;
}

void FillHalftoneRect(HDC dc, const RECT& r) {
  static constexpr BYTE kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBRUSH brush = MakePatternBrush(kChecker);
  // A fixed origin makes the checker continue evenly when several rectangles are filled on one DC,
  // as PaintRuler does left and right of the page.
  SetBrushOrg(dc, 0, 0);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

namespace {

// The cursor line: solid while editing, else dotted; drawing it again
// removes it.
void DrawCursorLine(HDC dc) {
  // A negative CursorX means that there is no cursor line.
  if (RulerState.CursorX < 0) return;
  static constexpr BYTE kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static constexpr BYTE kDotted[8] = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
  HBRUSH brush = MakePatternBrush(RulerState.EditActive ? kSolid : kDotted);
  HGDIOBJ old = SelectObject(dc, brush);
  RECT c;
  GetClientRect(RulerState.Window, &c);
  // PATINVERT removes the line only if the second draw uses the same column and pattern. CursorX,
  // the scroll position and EditActive must therefore not change between the two draws unless the
  // whole ruler is repainted.
  PatBlt(dc, PixelOfPage(RulerState.CursorX), 0, 1, c.bottom, PATINVERT);
  SelectObject(dc, old);
  DeleteObject(brush);
}

void WithRulerDC(void (*draw)(HDC)) {
  if (!RulerState.Window) return;
  HDC dc = GetDC(RulerState.Window);
  draw(dc);
  ReleaseDC(RulerState.Window, dc);
}

// Pixels per unit of the scale: inch, centimetre or pica.
int PixelsPerUnit(BYTE unit) {
  int twips = unit == 2 ? 567 : unit == 3 || unit == 4 ? 240 : 1440;
  // The difference of two converted points cancels the scroll position and the ruler's offset,
  // which leaves the scale alone.
  return std::abs(PixelOfPage(twips) - PixelOfPage(0));
}

// One level of the scale: it applies to tick numbers divisible by every, its length is half the
// ruler's height over divisor, and it is left out when a unit takes fewer than minPixels. Rules
// stand from coarse to fine, and the first that divides the number decides.
struct TickRule {
  int every, divisor, minPixels;
};

void DrawTicks(HDC dc, const PageDescription* d, int spanLeft, int spanRight, int height) {
  BYTE unit = d->marginUnit >= 1 && d->marginUnit <= 4 ? d->marginUnit : 1;
  // This also sets the step of the arrow keys and of scrolling during a drag, since Tick reads the
  // same TickSpacing.
  SetRulerTickSpacing(unit);
  int spacing = RulerState.TickSpacing;
  int half = height / 2, p = PixelsPerUnit(unit);
  static constexpr TickRule kInches[] = {{16, 1, 0}, {8, 2, 0}, {4, 3, 13}, {1, 4, 32}};
  static constexpr TickRule kCentimetres[] = {{10, 1, 0}, {5, 2, 11}, {1, 4, 20}};
  static constexpr TickRule kPicas[] = {{12, 1, 0}, {2, 2, 4}, {1, 4, 6}};
  std::span<const TickRule> rules = unit == 2 ? std::span<const TickRule>(kCentimetres)
                                    : unit == 1 ? std::span<const TickRule>(kInches)
                                                : std::span<const TickRule>(kPicas);
  RECT client;
  GetClientRect(RulerState.Window, &client);
  // The second value is the right edge of the span, not its width. The count starts at the left
  // edge, so a frame's scale has its zero there and not at the page's edge.
  int from, width;
  RulerSpan(d, &from, &width);
  int numberEvery = unit == 2 ? 20 : unit == 1 ? 16 : 12;
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  for (int n = 0, x = from; x <= width; ++n, x += spacing) {
    int px = PixelOfPage(x);
    if (px < spanLeft || px > spanRight) continue;
    if (px > client.right) break;
    // Example in inches, with ticks 90 twips apart: tick 16 has the full length, tick 8 half of
    // it, tick 4 a third if an inch takes at least 13 pixels, and tick 2 a quarter from 32 pixels
    // on.
    for (const TickRule& r : rules)
      if (n % r.every == 0) {
        if (p >= r.minPixels) {
          int length = half / r.divisor;
          PatBlt(dc, px, half, 1, length, BLACKNESS);
        }
        // The search ends at the first matching rule even when its tick was too dense to draw; a
        // finer rule must not bring it back.
        break;
      }
    if (n && n % numberEvery == 0) {
      // The tick number becomes a value in the chosen unit: tick 32 is 2 inches, tick 20 is 2
      // centimetres, tick 12 is 6 picas in unit 3. In unit 4 the same tick reads 72, since 120
      // twips are six points.
      int value = unit == 1 ? n / 16 : unit == 2 ? n / 10 : unit == 3 ? n / 2 : n * 6;
      char text[8];
      int len = std::snprintf(text, sizeof text, "%d", value);
      DWORD size = GetTextExtent(dc, text, len);
      // The number ends one pixel left of its tick and sits on the ruler's bottom edge.
      TextOut(dc, px - 1 - LOWORD(size), height - HIWORD(size), text, len);
    }
  }
  SelectObject(dc, oldFont);
}

void DrawMarkers(HDC dc, const PageDescription* d) {
  int base = BaseLine();
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    // Column bounds are page positions, but a stop's position counts from its column's left, so
    // the two are added before conversion. A stop of another kind than the four tab types is
    // passed over.
    const ColumnEntry& c = cols[i];
    DrawMarker(dc, kMarkerLeftBound, PixelOfPage(c.left), base, false);
    TabStop* t = Tabs(c);
    for (WORD k = 0; t && k < c.tabCount; ++k)
      if ((t[k].type & kTabKindBits) >= kTabTypeLeft && (t[k].type & kTabKindBits) <= kTabTypeDecimal)
        DrawMarker(dc, t[k].type, PixelOfPage(c.left + t[k].position), base, (t[k].rulerState & kTabSelected) != 0);
    DrawMarker(dc, kMarkerRightBound, PixelOfPage(c.right), base, false);
  }
}

void PaintRuler(HWND hwnd, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &client, window);
  DeleteObject(window);
  if (!InForce()) return;
  // A running edit is not suppressed: StartRulerEdit has already refused the text that has no
  // ruler.
  bool suppressed = !RulerState.EditActive && RulerSuppressed();
  // With facing pages shown the whole ruler is greyed. Returning before the decode below means
  // there is no copy to free.
  if (FacingView.Window) {
    FillHalftoneRect(dc, client);
    return;
  }
  // During an edit the working copy is painted directly and must not be freed here. Otherwise a
  // temporary copy is painted and released at the end; if it could not be made, the layout's own
  // description serves, without the inline ruler.
  HLOCAL decoded = RulerState.EditActive ? 0 : DecodedGeometry();
  const PageDescription* d = RulerState.EditActive ? Rec<PageDescription>(RulerState.Working)
                             : decoded               ? Rec<PageDescription>(decoded)
                                                     : InForce();
  int left, right;
  RulerSpan(d, &left, &right);
  int spanLeft = std::max<int>(PixelOfPage(left), 0), spanRight = std::min<int>(PixelOfPage(right), client.right);
  if (spanLeft > 0) FillHalftoneRect(dc, RECT{0, 0, spanLeft, client.bottom});
  if (spanRight < client.right) FillHalftoneRect(dc, RECT{spanRight, 0, client.right, client.bottom});
  int half = client.bottom / 2;
  PatBlt(dc, spanLeft, half, spanRight - spanLeft, 1, BLACKNESS);
  DrawTicks(dc, d, spanLeft, spanRight, client.bottom);
  if (!suppressed) DrawMarkers(dc, d);
  // The cursor line comes last because it inverts what lies beneath it. Painted earlier, it would
  // be covered in part, and the next inverting draw would leave traces instead of removing it.
  DrawCursorLine(dc);
  if (decoded) FreePageDescription(decoded);
}

// The tab under a page x: its column and index, -1 when none.
bool HitTab(const PageDescription* d, int pageX, WORD* column, WORD* index) {
  int base = BaseLine(), px = PixelOfPage(pageX);
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    TabStop* t = Tabs(cols[i]);
    for (WORD k = 0; t && k < cols[i].tabCount; ++k) {
      RECT r = GetTabMarkerRect(t[k].type, PixelOfPage(cols[i].left + t[k].position), base);
      if (r.right > r.left && px >= r.left && px < r.right) {
        *column = i, *index = k;
        return true;
      }
    }
  }
  return false;
}

// The whole state word is cleared, so the hit mark goes together with the selection.
void DeselectAll(PageDescription* d) {
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    cols[i].rulerState = 0;
    TabStop* t = Tabs(cols[i]);
    for (WORD k = 0; t && k < cols[i].tabCount; ++k) t[k].rulerState = 0;
  }
}

// The shift limited so that no selected tab reaches the nearest unselected
// marker in the direction of the move (a tab or the column's bounds).
int ClampRulerShift(const PageDescription* d, int shift) {
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    const ColumnEntry& c = cols[i];
    TabStop* t = Tabs(c);
    int width = c.right - c.left;
    for (WORD k = 0; t && k < c.tabCount; ++k) {
      if (!(t[k].rulerState & kTabSelected)) continue;
      int pos = t[k].position;
      if (shift > 0) {
        int limit = width;
        for (WORD j = WORD(k + 1); j < c.tabCount; ++j)
          if (!(t[j].rulerState & kTabSelected)) {
            limit = t[j].position;
            break;
          }
        // The inner max keeps the result from turning round: a tab already at its limit stops the
        // move and is not pushed back.
        shift = std::min(shift, std::max(0, limit - 1 - pos));
      } else if (shift < 0) {
        int limit = 0;
        for (int j = k - 1; j >= 0; --j)
          if (!(t[j].rulerState & kTabSelected)) {
            limit = t[j].position;
            break;
          }
        shift = std::max(shift, std::min(0, limit + 1 - pos));
      }
    }
  }
  return shift;
}

// The shift must come from ClampRulerShift. Without that limit a stop could pass its neighbour and
// break the sorted order, or wrap below zero in its WORD.
void MoveSelected(PageDescription* d, int shift) {
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    TabStop* t = Tabs(cols[i]);
    for (WORD k = 0; t && k < cols[i].tabCount; ++k)
      if (t[k].rulerState & kTabSelected) t[k].position = WORD(t[k].position + shift);
  }
}

void Repaint() {
  if (RulerState.Window) InvalidateRect(RulerState.Window, nullptr, TRUE);
}

// The first press on an idle ruler opens the edit itself. A press outside the page's span leaves
// selection and cursor as they were.
void PressRuler(int px, bool shift) {
  if (!RulerState.EditActive && !StartRulerEdit()) return;
  PageDescription* d = Rec<PageDescription>(RulerState.Working);
  RECT client;
  GetClientRect(RulerState.Window, &client);
  int left, right;
  RulerSpan(d, &left, &right);
  int spanLeft = std::max<int>(PixelOfPage(left), 0), spanRight = std::min<int>(PixelOfPage(right), client.right);
  if (px < spanLeft || px > spanRight) return;
  WORD column, index;
  bool hit = HitTab(d, PageOfPixel(px), &column, &index);
  // Shift adds the hit tab to the selection; a press beside the tabs clears the selection even
  // with Shift.
  if (!hit || !shift) DeselectAll(d);
  if (hit) {
    TabStop& t = Tabs(Columns(d)[column])[index];
    t.rulerState |= kTabSelected | kTabHit;
    // The cursor snaps to the tab's exact position rather than the pointer's. DragRuler measures
    // its shift from the cursor, so the tab follows the pointer from there.
    RulerState.CursorX = Columns(d)[column].left + t.position;
  } else {
    RulerState.CursorX = PageOfPixel(px);
  }
  RulerState.Dragging = hit;
  Repaint();
}

// One tick of the scale in page twips.
int Tick();

// The view scrolled so that the cursor lies one tick inside the window
// when a drag brought it within a tick of the edge it moved to.
void FollowCursorWithView(int shift, int spanLeft, int spanRight, int width) {
  // Scrolling happens only if part of the span lies beyond that edge. To the right, a cursor at
  // 9000 with a tick of 90 and a window 7200 twips wide asks for an origin of 9000 + 90 - 7200 =
  // 1890, which puts the cursor one tick inside the right edge.
  if (!View.LayoutWindow) return;
  int cursor = PixelOfPage(RulerState.CursorX);
  int tickPixels = std::max(1, PixelOfPage(Tick()) - PixelOfPage(0));
  int origin = View.OriginX, windowTwips = PageOfPixel(width) - PageOfPixel(0);
  int wanted = origin;
  if (shift < 0 && spanLeft < 0 && origin != 0 && cursor < tickPixels)
    wanted = RulerState.CursorX - Tick();
  else if (shift > 0 && spanRight > width && cursor > width - tickPixels)
    wanted = RulerState.CursorX + Tick() - windowTwips;
  if (wanted == origin) return;
  SendMessage(View.LayoutWindow, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(WORD(wanted), 0));
  Repaint();
}

void DragRuler(int px) {
  PageDescription* d = Rec<PageDescription>(RulerState.Working);
  RECT client;
  GetClientRect(RulerState.Window, &client);
  int left, right;
  RulerSpan(d, &left, &right);
  int spanLeft = PixelOfPage(left), spanRight = PixelOfPage(right);
  // The pointer is held to whichever end of the span is visible. When neither end is, it stays
  // unclamped, so that positions beyond the window can drive the scrolling.
  if (spanLeft >= 0 && spanLeft < client.right)
    px = std::clamp(px, spanLeft, std::min<int>(spanRight, client.right));
  else if (spanRight > 0 && spanRight <= client.right)
    px = std::clamp(px, 0, spanRight);
  // The shift is taken from the cursor and not from the last mouse position. Movement that the
  // clamp refused is therefore not added up: a tab held by its neighbour moves again only once the
  // pointer has come back past it.
  int shift = ClampRulerShift(d, PageOfPixel(px) - RulerState.CursorX);
  if (!shift) return;
  RulerState.Changed = true;
  MarkDocumentModified();
  MoveSelected(d, shift);
  RulerState.CursorX += shift;
  Repaint();
  FollowCursorWithView(shift, spanLeft, spanRight, client.right);
}

// While dragging with the pointer beyond the ruler's ends and no mouse
// message waiting, a move at the edge keeps the drag going.
void EdgeTimerTick(HWND hwnd) {
  if (!RulerState.Dragging || !RulerState.Working) return;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(hwnd, &p);
  RECT client;
  GetClientRect(hwnd, &client);
  // Inside the client, ordinary mouse moves do the work.
  if (p.x >= 0 && p.x < client.right) return;
  MSG waiting;
  if (PeekMessage(&waiting, hwnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) return;
  // How far out the pointer is does not matter: one pixel beyond the edge brings the cursor within
  // a tick of it, which makes FollowCursorWithView scroll on.
  DragRuler(p.x < 0 ? -1 : client.right + 1);
}

// One tick of the scale in page twips.
int Tick() { return RulerState.TickSpacing ? RulerState.TickSpacing : 90; }

// The tab standing exactly at the cursor becomes the only selected one.
void SelectTabAtCursor(PageDescription* d) {
  DeselectAll(d);
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    TabStop* t = Tabs(cols[i]);
    for (WORD k = 0; t && k < cols[i].tabCount; ++k)
      if (cols[i].left + t[k].position == RulerState.CursorX) t[k].rulerState |= kTabSelected | kTabHit;
  }
}

bool AnySelected(const PageDescription* d) {
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    TabStop* t = Tabs(cols[i]);
    for (WORD k = 0; t && k < cols[i].tabCount; ++k)
      if (t[k].rulerState & kTabSelected) return true;
  }
  return false;
}

void ArrowKey(int direction, bool shift) {
  PageDescription* d = Rec<PageDescription>(RulerState.Working);
  // Without a cursor the keys start from the first column's left edge.
  if (RulerState.CursorX < 0) RulerState.CursorX = d->columnCount ? Columns(d)[0].left : 0;
  if (shift && AnySelected(d)) {
    // The cursor moves by the limited shift, the same as the tabs, so it stays on its tab when a
    // neighbour stops the move.
    int moved = ClampRulerShift(d, direction * Tick());
    if (moved) {
      MoveSelected(d, moved);
      RulerState.CursorX += moved;
      RulerState.Changed = true;
      MarkDocumentModified();
    }
  } else {
    int left, right;
    RulerSpan(d, &left, &right);
    // Selection by arrow needs an exact match. From 0 in steps of 90 the cursor passes 630 and
    // 720, so a stop at 700 is not selected on the way.
    RulerState.CursorX = std::clamp(RulerState.CursorX + direction * Tick(), left, right);
    SelectTabAtCursor(d);
  }
  Repaint();
}

void HomeEndKey(bool end) {
  PageDescription* d = Rec<PageDescription>(RulerState.Working);
  ColumnEntry* cols = Columns(d);
  if (!cols || !d->columnCount) return;
  RulerState.CursorX = end ? cols[d->columnCount - 1].right : cols[0].left;
  SelectTabAtCursor(d);
  Repaint();
}

// "A" selects every tab, "P" those of the column under the cursor (else
// the last column's); nothing without tabs there.
void SelectTabsByScope(bool all) {
  PageDescription* d = Rec<PageDescription>(RulerState.Working);
  ColumnEntry* cols = Columns(d);
  int chosen = -1;
  for (WORD i = 0; cols && i < d->columnCount && chosen < 0; ++i)
    if (cols[i].tabCount && (all || (RulerState.CursorX >= cols[i].left && RulerState.CursorX <= cols[i].right)))
      chosen = i;
  if (chosen < 0 && !all && cols && d->columnCount && cols[d->columnCount - 1].tabCount) chosen = d->columnCount - 1;
  if (chosen < 0) return;
  DeselectAll(d);
  Tabs(cols[chosen])[0].rulerState |= kTabHit;
  RulerState.CursorX = cols[chosen].left + Tabs(cols[chosen])[0].position;
  for (WORD i = 0; i < d->columnCount; ++i) {
    if (!all && i != chosen) continue;
    TabStop* t = Tabs(cols[i]);
    for (WORD k = 0; t && k < cols[i].tabCount; ++k) t[k].rulerState |= kTabSelected;
  }
  Repaint();
}

// The kept stops are moved down within the same block. The write index never passes the read
// index, so no stop is overwritten before it is read. The block keeps its size and just the count
// falls.
void DeleteSelected() {
  PageDescription* d = Rec<PageDescription>(RulerState.Working);
  ColumnEntry* cols = Columns(d);
  bool removed = false;
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    TabStop* t = Tabs(cols[i]);
    WORD kept = 0;
    for (WORD k = 0; t && k < cols[i].tabCount; ++k) {
      if (t[k].rulerState & kTabSelected) {
        removed = true;
        continue;
      }
      t[kept++] = t[k];
    }
    cols[i].tabCount = kept;
  }
  if (removed) {
    RulerState.Changed = true;
    MarkDocumentModified();
    Repaint();
  }
}

// The pages composed again from the page of the paragraph whose ruler
// changed (from the first page for the page layout's), the shown page laid
// out and painted again.
void RecomposeAfterRulerChange(RecordHandle from) {
  WORD page = 0;
  // A paragraph for which no page is found is treated like the page layout: the table is cut at 0.
  if (from != kNoRecord && PageOfPosition(from, 0, &page) == 1 && page > 0)
    TruncatePageTable(WORD(page - 1));
  else
    TruncatePageTable(0);
  ReformatAndRepaint();
}

// The page layout's columns, or the edited frame's, take the working
// copy's stops.
void CommitToLayout(PageDescription* working) {
  HLOCAL frame = RulerState.Frame;
  PageDescription* d = Rec<PageDescription>(frame ? Rec<FrameRecord>(frame)->description : Pagination.PageDescriptionInForce);
  ColumnEntry* to = Columns(d);
  ColumnEntry* from = Columns(working);
  for (WORD i = 0; to && from && i < d->columnCount && i < working->columnCount; ++i) {
    // Swapping hands the new arrays to the layout and the old ones to the working copy, whose
    // release by FreeWorking then frees them. Copying the handles instead would leave two owners
    // and free the stops twice. The column bounds are not touched.
    std::swap(to[i].tabs, from[i].tabs);
    std::swap(to[i].tabCount, from[i].tabCount);
  }
  // The frame's text laid out again with its new stops.
  if (frame)
    RefreshTextFrame(frame);
  else
    RecomposeAfterRulerChange(kNoRecord);
}

}  // namespace

// Returns 1 for all columns, 2 for one column, 0 for another letter. The letters come from the
// string resources and match in either case; should both strings begin alike, the first test wins.
int TabScopeFromLetter(char c) {
  char text[4];
  if (LoadResString(kStrScopeAll, text, sizeof text) && AnsiUpperChar(c) == AnsiUpperChar(text[0])) return 1;
  if (LoadResString(kStrScopeColumn, text, sizeof text) && AnsiUpperChar(c) == AnsiUpperChar(text[0])) return 2;
  return 0;
}

// The letter's case chooses the leader: a capital adds dots, a small letter gives the plain tab. A
// character without case equals its own capital and so counts as one. Zero means that the letter
// names no type.
WORD TabTypeFromLetter(char c) {
  struct {
    WORD string, type;
  } letters[] = {{kStrTypeLeft, kTabTypeLeft}, {kStrTypeRight, kTabTypeRight}, {kStrTypeCenter, kTabTypeCenter},
                 {kStrTypeDecimal, kTabTypeDecimal}};
  for (const auto& l : letters) {
    char text[4];
    if (LoadResString(l.string, text, sizeof text) && AnsiUpperChar(c) == AnsiUpperChar(text[0]))
      return WORD(l.type | (c == AnsiUpperChar(c) ? kTabLeaderDots : 0));
  }
  return 0;
}

// Memory and font are released before the record is overwritten, as their handles would be lost
// with it. The registered flag survives because the window class does. The window handle is
// cleared, so AttachTabRuler must run again before the ruler is used.
void ResetRulerState() {
  FreeWorking();
  if (RulerState.SymbolFont) DeleteObject(RulerState.SymbolFont);
  bool registered = RulerState.ClassRegistered;
  RulerState = RulerStateRecord{};
  RulerState.ClassRegistered = registered;
}

// The name is appended directly, so the directory has to end with its separator. An unknown
// directory or a path that is too long adds no font and reports nothing.
void AddProgramFace(const char* name) {
  char dir[kDosPathMax + 1];
  GetProgramDirectory(dir);
  if (!dir[0]) return;
  std::string file = std::string(dir) + name;
  if (file.size() <= std::size_t(kDosPathMax)) AddFontResource(file.c_str());
}

void AddSymbolFace() { AddProgramFace(kSymbolFaceFile); }

BOOL RegisterRulerClass(HINSTANCE instance) {
  if (RulerState.ClassRegistered) return TRUE;
  char name[32];
  LoadResString(kStrRulerClass, name, sizeof name);
  WNDCLASS wc{};
  // Without this style Windows sends no double-click messages, and RULERPROC adds a left tab on
  // one.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = RULERPROC;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
  wc.lpszClassName = name;
  if (!RegisterClass(&wc)) {
    // The program's start-up registers the class with this procedure.
    WNDCLASS have{};
    // A failed registration is accepted if the existing class uses the same window procedure. The
    // flag stays false then, so a later call comes through this check again.
    return GetClassInfo(instance, name, &have) && have.lpfnWndProc == wc.lpfnWndProc;
  }
  RulerState.ClassRegistered = true;
  return TRUE;
}

// The font is created on the first call and kept for later windows; ResetRulerState deletes it.
void AttachTabRuler(HWND window) {
  if (!RulerState.SymbolFont) {
    LOGFONT font{};
    font.lfCharSet = 38;
    font.lfPitchAndFamily = 2;
    LoadResString(kStrSymbolFace, font.lfFaceName, sizeof font.lfFaceName);
    RulerState.SymbolFont = CreateFontIndirect(&font);
  }
  RulerState.Window = window;
}

HWND CreateTabRuler(HWND parent, HINSTANCE instance, int x, int y, int width, int height) {
  if (!RegisterRulerClass(instance)) return 0;
  char name[32];
  LoadResString(kStrRulerClass, name, sizeof name);
  // The child id matters: RULERPROC serves several rulers and tells them apart by it.
  HWND window = CreateWindow(name, "", WS_CHILD | WS_BORDER, x, y, width, height, parent, HMENU((kTabRulerId)),
                             instance, nullptr);
  if (window) AttachTabRuler(window);
  return window;
}

// Unlike CancelRulerEdit this neither repaints nor moves the focus. It also forgets the source and
// the shown description, so the next RefreshRulers finds a difference as soon as a layout is in
// force.
void DropRulerEdit() {
  FreeWorking();
  RulerState.Frame = 0;
  RulerState.CursorX = -1;
  RulerState.EditActive = false;
  RulerState.Dragging = false;
  RulerState.Changed = false;
  RulerState.Source = kNoRecord;
  RulerState.ShownDescription = 0;
}

void SetRulerTickSpacing(BYTE unit) {
  // Unknown units count as inches: a spacing of 0 would never end a scale.
  RulerState.TickSpacing = unit == 2 ? 56 : unit == 3 || unit == 4 ? 120 : 90;
}

// The code holds two marker bytes, a payload length, a column count and, for each column, a stop
// count followed by pairs of type and position, all words with the low byte first. One column with
// one stop has a payload of 2 + 2 + 4 = 8 and is 12 bytes long. The old stops go first, so a short
// or foreign code leaves the columns empty.
void DecodeRulerCode(PageDescription* geometry, std::span<const BYTE> code) {
  ColumnEntry* cols = Columns(geometry);
  for (WORD i = 0; cols && i < geometry->columnCount; ++i) {
    if (cols[i].tabs) LocalFree(cols[i].tabs);
    cols[i].tabs = 0;
    cols[i].tabCount = 0;
  }
  if (code.size() < 4 || code[0] != kDataCode || code[1] != kRulerLetter) return;
  auto word = [&](std::size_t at) { return WORD(code[at] | code[at + 1] << 8); };
  // Only what the code's length and the text both hold is read.
  std::size_t end = std::min<std::size_t>(code.size(), 4u + word(2));
  if (end < 6) return;
  WORD columns = word(4);
  std::size_t at = 6;
  for (WORD i = 0; cols && i < columns && i < geometry->columnCount && at + 2 <= end; ++i) {
    WORD count = word(at);
    at += 2;
    // A count that promises more than the code holds ends the reading; this column and those after
    // it stay without stops.
    if (at + std::size_t(count) * 4 > end) break;
    int width = cols[i].right - cols[i].left;
    WORD kept = 0;
    std::vector<TabStop> stops;
    for (WORD k = 0; k < count; ++k) {
      WORD type = word(at + k * 4u), position = word(at + k * 4u + 2);
      // The first stop beyond the column's width, or over the limit, ends the column, and the
      // stops behind it are dropped as well.
      if (position > width || stops.size() >= kMaxColumnTabs) break;
      stops.push_back({type, position, 0});
      ++kept;
    }
    // The full count is skipped, including dropped stops; otherwise the next column would start
    // reading in the middle of this one.
    at += std::size_t(count) * 4;
    if (!kept) continue;
    cols[i].tabs = LocalAlloc(LMEM_FIXED, WORD(sizeof(TabStop) * kept));
    // If memory runs out the column stays at a count of 0, which agrees with its zero handle.
    if (!cols[i].tabs) continue;
    std::memcpy(NearPtrAs<TabStop>(cols[i].tabs), stops.data(), sizeof(TabStop) * kept);
    cols[i].tabCount = kept;
  }
}

// Writes the form that DecodeRulerCode reads. Stops without a kind are left out, so they are
// counted in a first pass: the count stands before the entries. The length bytes are filled in
// last, when the size is known.
std::vector<BYTE> EncodeRulerCode(const PageDescription* geometry) {
  std::vector<BYTE> code{kDataCode, kRulerLetter, 0, 0};
  auto put = [&](WORD w) {
    code.push_back(BYTE(w));
    code.push_back(BYTE(w >> 8));
  };
  ColumnEntry* cols = Columns(geometry);
  put(cols ? geometry->columnCount : 0);
  for (WORD i = 0; cols && i < geometry->columnCount; ++i) {
    TabStop* t = Tabs(cols[i]);
    WORD count = 0;
    for (WORD k = 0; t && k < cols[i].tabCount; ++k)
      if (t[k].type & kTabKindBits) ++count;
    put(count);
    for (WORD k = 0; t && k < cols[i].tabCount; ++k)
      if (t[k].type & kTabKindBits) {
        put(t[k].type);
        put(t[k].position);
      }
  }
  // The length field is one word. A longer payload gives an empty result, which CommitRulerEdit
  // and CmdTabRuler take as a failure and leave the paragraph alone.
  if (code.size() - 4 > 0xFFFF) return {};
  WORD n = WORD(code.size() - 4);
  code[2] = BYTE(n), code[3] = BYTE(n >> 8);
  return code;
}

void ReplaceParagraphRuler(RecordHandle paragraph, std::span<const BYTE> code, bool notify, bool undo) {
  if (paragraph == kNoRecord || code.empty()) return;
  // The old bytes and their place must be read before the insertion, because afterwards a search
  // from the paragraph's start would meet the new code.
  std::vector<BYTE> old = ParagraphRulerCode(paragraph);
  WORD at = FindRulerCode(paragraph);
  // The new code goes in before the old one comes out: a paragraph that
  // cannot take it keeps the ruler it had.
  if (!InsertText(paragraph, 0, code.data(), WORD(code.size()), kKindRuler, notify, false, undo)) return;
  if (at != kNoOffset && !old.empty()) {
    // The insertion at 0 pushed the old code back by the new one's length: with the old code at 0
    // and 12 new bytes, the deletion starts at 12.
    WORD from = WORD(at + code.size());
    DeleteText(paragraph, from, WORD(from + old.size()), kKindRuler, undo, notify, false);
  }
  if (ParagraphRecord* p = LockParagraph(paragraph)) {
    p->flags |= kParaSpecialCodes;
    UnlockParagraph(paragraph, true);
  }
}

void RefreshRulers(bool force) {
  if (DraftViewShown() && !LayoutViewShown()) return;
  // The working copy stays what the ruler shows until it is committed.
  if (RulerState.EditActive) return;
  RecordHandle source = CaretRulerParagraph();
  bool suppressed = RulerSuppressed();
  if (suppressed) source = kNoRecord;
  HLOCAL shown = InForceHandle();
  bool stale = force || source != RulerState.Source || RulerState.ShownDescription != shown ||
               suppressed != RulerState.Suppressed;
  if (!stale) return;
  // The vertical ruler shows the page's or the frame's extent.
  if ((shown != RulerState.ShownDescription || suppressed != RulerState.Suppressed) && RulerState.VerticalWindow)
    InvalidateRect(RulerState.VerticalWindow, nullptr, TRUE);
  RulerState.Source = source;
  RulerState.ShownDescription = shown;
  RulerState.Suppressed = suppressed;
  Repaint();
}

// Decodes with RulerState.Source as RefreshRulers last set it, and the commit writes to that same
// paragraph. EditActive is set only when the copy exists, since the editing functions use Working
// without a test. The focus moves to the ruler so that its keys arrive there.
BOOL StartRulerEdit() {
  RulerState.Frame = 0;
  if (RulerSuppressed() || !InForce()) return FALSE;
  FreeWorking();
  RulerState.Frame = EditedTextFrame();
  RulerState.Working = DecodedGeometry();
  if (!RulerState.Working) return FALSE;
  DeselectAll(Rec<PageDescription>(RulerState.Working));
  RulerState.Changed = false;
  RulerState.EditActive = true;
  if (RulerState.Window) SetFocus(RulerState.Window);
  return TRUE;
}

BOOL EnterRulerFromKeyboard() {
  if (!RulerState.Window) return FALSE;
  // The dotted line has to be removed while EditActive is still false. After StartRulerEdit the
  // pattern would be solid and would not cancel it.
  WithRulerDC(DrawCursorLine);
  RulerState.CursorX = -1;
  if (!StartRulerEdit()) return FALSE;
  const PageDescription* d = Rec<PageDescription>(RulerState.Working);
  RECT client;
  GetClientRect(RulerState.Window, &client);
  // The first pass uses what is visible; if that is nothing, the view is scrolled and the second
  // pass measures again. For a page 12240 twips wide in a window of 6000 the scroll goes to 6120 -
  // 3000 = 3120.
  for (int pass = 0; pass < 2; ++pass) {
    int spanLeft, spanRight;
    RulerSpan(d, &spanLeft, &spanRight);
    int left = std::max<int>(PixelOfPage(spanLeft), 0), right = std::min<int>(PixelOfPage(spanRight), client.right);
    if (left < right) {
      RulerState.CursorX = PageOfPixel((left + right) / 2);
      break;
    }
    // Nothing of the page in the window: its middle brought to the view's.
    if (!View.LayoutWindow) break;
    int window = PageOfPixel(client.right) - PageOfPixel(0);
    SendMessage(View.LayoutWindow, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(WORD(std::max(0, (spanLeft + spanRight) / 2 - window / 2)), 0));
  }
  Repaint();
  return TRUE;
}

// EditActive is cleared before the recomposition, so that RefreshRulers works again during it.
// Working and Frame stay until the end, because both ways of writing back still need them.
void CommitRulerEdit() {
  if (!RulerState.EditActive) return;
  PageDescription* working = Rec<PageDescription>(RulerState.Working);
  DeselectAll(working);
  RulerState.CursorX = -1;
  RulerState.EditActive = false;
  RulerState.Dragging = false;
  if (RulerState.Window && GetParent(RulerState.Window)) SetFocus(GetParent(RulerState.Window));
  if (RulerState.Changed) {
    MarkDocumentModified();
    // Without an inline ruler the stops go to the page layout or the frame. With one, only that
    // paragraph's code is replaced, as an undoable edit.
    if (RulerState.Source == kNoRecord) {
      CommitToLayout(working);
    } else {
      std::vector<BYTE> code = EncodeRulerCode(working);
      if (!code.empty()) {
        ReplaceParagraphRuler(RulerState.Source, code, true, true);
        EndEdit(1);
        if (RulerState.Frame)
          RefreshTextFrame(RulerState.Frame);
        else
          RecomposeAfterRulerChange(RulerState.Source);
      }
    }
  }
  FreeWorking();
  RulerState.Changed = false;
  RulerState.Frame = 0;
  Repaint();
}

// The layout and the text need no restoring: the edit changed only the working copy, which is
// freed here.
void CancelRulerEdit() {
  FreeWorking();
  RulerState.Frame = 0;
  RulerState.CursorX = -1;
  RulerState.EditActive = false;
  RulerState.Dragging = false;
  RulerState.Changed = false;
  Repaint();
  if (RulerState.Window && GetParent(RulerState.Window)) SetFocus(GetParent(RulerState.Window));
}

BOOL AddTabAtCursor(WORD type) {
  if (!RulerState.EditActive || RulerState.CursorX < 0) return FALSE;
  PageDescription* d = Rec<PageDescription>(RulerState.Working);
  int x = RulerState.CursorX;
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i)
    if (x == cols[i].left || x == cols[i].right) return FALSE;
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    ColumnEntry& c = cols[i];
    if (x <= c.left || x >= c.right) continue;
    WORD position = WORD(x - c.left);
    TabStop* t = Tabs(c);
    // The insertion point keeps the stops sorted, which ClampRulerShift needs. With stops at 300
    // and 900 a new one at 600 gets index 1, and the tail copy below moves one stop to index 2.
    WORD at = 0;
    while (t && at < c.tabCount && t[at].position < position) ++at;
    WORD hitColumn, hitIndex;
    // A place under an existing marker is refused too, even when the positions differ, because the
    // new tab would cover the old one.
    if ((t && at < c.tabCount && t[at].position == position) || HitTab(d, x, &hitColumn, &hitIndex)) return FALSE;
    // The document reader refuses a column of more than 255 stops: every
    // stop of the column would be lost at the next open.
    if (c.tabCount >= kMaxColumnTabs) {
      MessageBeep(0);
      ShowResMessage(RulerState.Window ? GetParent(RulerState.Window) : HWND(0), kMsgColumnTabsFull,
                     kMbIconExclamation, 0);
      return FALSE;
    }
    // The new array is complete before the old one is freed, so a failed allocation leaves the
    // column unchanged and ends in the beep.
    HLOCAL grown = LocalAlloc(LMEM_FIXED, WORD(sizeof(TabStop) * (c.tabCount + 1)));
    if (!grown) break;
    TabStop* g = NearPtrAs<TabStop>(grown);
    if (t) std::memcpy(g, t, sizeof(TabStop) * at);
    g[at] = {type, position, 0};
    if (t) std::memcpy(g + at + 1, t + at, sizeof(TabStop) * (c.tabCount - at));
    if (c.tabs) LocalFree(c.tabs);
    c.tabs = grown;
    ++c.tabCount;
    RulerState.Changed = true;
    MarkDocumentModified();
    Repaint();
    return TRUE;
  }
  // Reached when the cursor lies in no column, as between two of them, or when memory ran out.
  MessageBeep(0);
  return FALSE;
}

void TrackRulerCursor(int clientX) {
  // While a repaint is due the inverting draw is skipped: its first half would meet a background
  // that no longer shows the old line.
  if (RulerState.RepaintPending || !RulerState.Window) return;
  WithRulerDC(DrawCursorLine);
  RulerState.CursorX = PageOfPixel(clientX);
  WithRulerDC(DrawCursorLine);
}

namespace {

// The paragraph's inline ruler code removed (undo kind 18); whether it had
// one.
bool RemoveParagraphRuler(RecordHandle h) {
  WORD at = FindRulerCode(h);
  if (at == kNoOffset) return false;
  // The old code is read only for its length, which gives the end of the range to delete.
  std::vector<BYTE> old = ParagraphRulerCode(h);
  DeleteText(h, at, WORD(at + old.size()), kKindRuler, true, true, false);
  UpdateSpecialCodeFlag(h);
  return true;
}

// The governing ruler of the line before the caret line, or none.
RecordHandle PreviousLineRuler() {
  if (Caret.line == kNoRecord) return kNoRecord;
  HLOCAL tfp = 0;
  bool previousPage = false;
  RecordHandle before = PrevLineAcrossFrames(Caret.line, &tfp, &previousPage);
  if (before == kNoRecord) return kNoRecord;
  const LineRecord* line = LockLine(before);
  if (!line) return kNoRecord;
  RecordHandle r = line->rulerParagraph;
  UnlockLine(before, false);
  return r;
}

}  // namespace

int CmdTabRuler(WORD command) {
  // An open edit is written back first, so the governing ruler read next already includes its
  // changes. The result is 1 when the command was handled, negative when a paragraph or a code
  // could not be had, and 0 for an unknown command.
  CommitRulerEdit();
  RecordHandle governing = CaretRulerParagraph();
  switch (command) {
    case kCmdInsertTabRuler: {
      if (Selection.CaretParagraph == kNoRecord && !EnsureParagraph()) return -6;
      RecordHandle caret = Selection.CaretParagraph;
      // A paragraph that already carries the governing ruler needs no second one. Otherwise the
      // new code is a copy of the stops now in force, so inserting it changes none of them.
      if (governing == caret) return 1;
      std::vector<BYTE> code;
      if (governing != kNoRecord)
        code = ParagraphRulerCode(governing);
      else if (const PageDescription* d = InForce())
        code = EncodeRulerCode(d);
      if (code.empty()) return -6;
      ReplaceParagraphRuler(caret, code, true, true);
      EndEdit(1);
      RecomposeAfterRulerChange(caret);
      RulerState.Source = CaretRulerParagraph();
      return 1;
    }
    case kCmdRemoveTabRuler: {
      if (Caret.line == kNoRecord) return 1;
      RecordHandle h = governing;
      // Without a governing ruler the caret line's own paragraph is tried, since it may hold a
      // code that does not govern the line.
      if (h == kNoRecord) {
        const LineRecord* line = LockLine(Caret.line);
        if (!line) return 1;
        h = line->paragraph;
        UnlockLine(Caret.line, false);
      }
      if (RemoveParagraphRuler(h)) {
        EndEdit(1);
        RecomposeAfterRulerChange(h);
      }
      return 1;
    }
    case kCmdResetTabRuler: {
      if (Selection.CaretParagraph == kNoRecord && !EnsureParagraph()) return -2;
      RecordHandle caret = Selection.CaretParagraph;
      // An empty code brings the page layout's ruler back after an
      // earlier inline ruler; without one, removing this code is enough.
      RecordHandle earlier = PreviousLineRuler();
      if (earlier == caret) earlier = kNoRecord;
      RemoveParagraphRuler(caret);
      if (earlier != kNoRecord) {
        static constexpr BYTE kEmpty[4] = {kDataCode, kRulerLetter, 0, 0};
        ReplaceParagraphRuler(caret, kEmpty, true, true);
      }
      EndEdit(1);
      RecomposeAfterRulerChange(caret);
      return 1;
    }
  }
  return 0;
}

// The pointer is borrowed: during an edit it points into the working copy, which a commit or
// cancel frees.
const PageDescription* ShownRulerGeometry() {
  if (RulerState.EditActive && RulerState.Working) return Rec<PageDescription>(RulerState.Working);
  return InForce();
}

// Both hooks start out null, and RULERPROC tests them before calling.
LRESULT (*DialogRulerProc)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
void (*RulerHelpRequest)(WORD context) = nullptr;

bool RulerHelpMode() { return (Shown.ViewMode & kViewModeHelp) != 0; }

LRESULT RULERPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetDlgCtrlID(hwnd) == kVerticalRulerId) return VerticalRulerMessage(hwnd, message, wParam, lParam);
  if (GetDlgCtrlID(hwnd) == kDialogRulerId && DialogRulerProc) return DialogRulerProc(hwnd, message, wParam, lParam);
  // The coordinate is signed: with the mouse captured, a pointer left of the window arrives as,
  // for example, 0xFFFB and must be read as -5, not 65531.
  int x = short(LOWORD(lParam));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintRuler(hwnd, dc);
      EndPaint(hwnd, &ps);
      RulerState.RepaintPending = false;
      return 0;
    }
    case WM_ERASEBKGND:
      // Nothing is erased because PaintRuler fills the whole client. The flag holds back
      // TrackRulerCursor until WM_PAINT has drawn the cursor line afresh.
      RulerState.RepaintPending = GetUpdateRect(hwnd, nullptr, FALSE) != 0;
      return 1;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
      // The capture brings moves and the release here even when the pointer leaves the ruler,
      // which dragging past the ends depends on.
      SetCapture(hwnd);
      // In help mode the press edits nothing: the release asks for help.
      if (RulerHelpMode()) return 0;
      // The first press of the pair has opened the edit and set the cursor, so the tab goes there.
      // PressRuler then hits the new tab, which can be dragged at once. On an existing tab the
      // addition is refused and the press just selects it.
      if (message == WM_LBUTTONDBLCLK && RulerState.EditActive) AddTabAtCursor(kTabTypeLeft);
      PressRuler(x, (wParam & MK_SHIFT) != 0);
      SetTimer(hwnd, kEdgeTimer, kEdgeTimerMs, nullptr);
      return 0;
    case WM_MOUSEMOVE:
      if (RulerState.Dragging && (wParam & MK_LBUTTON))
        DragRuler(x);
      else if (!RulerState.EditActive)
        TrackRulerCursor(x);
      return 0;
    case WM_TIMER:
      if (wParam == kEdgeTimer) EdgeTimerTick(hwnd);
      return 0;
    case WM_LBUTTONUP:
      KillTimer(hwnd, kEdgeTimer);
      if (GetCapture() == hwnd) ReleaseCapture();
      RulerState.Dragging = false;
      if (RulerHelpMode() && RulerHelpRequest) RulerHelpRequest(kRulerHelpContext);
      return 0;
    case WM_KEYDOWN:
      if (!RulerState.EditActive) break;
      if (wParam == VK_RETURN) CommitRulerEdit();
      else if (wParam == VK_ESCAPE) CancelRulerEdit();
      else if (wParam == VK_DELETE) DeleteSelected();
      else if (wParam == VK_LEFT || wParam == VK_RIGHT) ArrowKey(wParam == VK_LEFT ? -1 : 1, GetKeyState(VK_SHIFT) < 0);
      else if (wParam == VK_HOME || wParam == VK_END) HomeEndKey(wParam == VK_END);
      return 0;
    case WM_CHAR:
      // Type letters are tried first, so a letter that serves both as type and as scope adds a
      // tab.
      if (RulerState.EditActive && !RulerState.Dragging) {
        if (WORD type = TabTypeFromLetter(char(wParam)))
          AddTabAtCursor(type);
        else if (int scope = TabScopeFromLetter(char(wParam)))
          SelectTabsByScope(scope == 1);
      }
      return 0;
    case WM_DESTROY:
      // The handle is cleared only if it is this window's, since another ruler may have been
      // attached in the meantime.
      if (RulerState.Window == hwnd) RulerState.Window = 0;
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
