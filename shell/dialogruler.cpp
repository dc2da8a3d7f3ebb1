// The ruler control of the page and frame layout dialogs: painting of the
// edited description's scale, bounds and stops, its scrolling, the clicks,
// keys and drags that edit it, and the bounds written back as margins and
// gutter.
#include "shell/dialogruler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/pools.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/message.h"
#include "platform/user.h"
#include "shell/dialogs.h"
#include "shell/measure.h"
#include "shell/startup.h"
#include "view/tabruler.h"

// Lets the user see and edit column bounds and tab stops on a small ruler control.
// PrepareDialogRuler binds the shared DialogRuler record to one control and one page description
// and must come before any editing. From then on DialogRulerMessage turns clicks, drags and keys
// into changes of that description, repaints, and copies moved bounds to the dialog's margin and
// gutter fields. Positions are page twips; Origin and Pixel turn them into pixels. Markers carry
// two separate marks, selected for what a move or delete acts on and current for the one the
// cursor snaps to.
DialogRulerRecord DialogRuler;

namespace {

constexpr WORD kPageExample = 7145;
constexpr WORD kFrameExample = 7146;
constexpr BYTE kGlyphLeftBound = 'b';
constexpr BYTE kGlyphRightBound = 'c';
// Home, End and the scope letters bring a bound this far inside the view.
constexpr int kBoundInside = 720;

// Null while no description is bound. The result points into the description itself, so edits
// through it take effect at once.
PageDescription* Edited() {
  return DialogRuler.Description ? Rec<PageDescription>(DialogRuler.Description) : nullptr;
}
ColumnEntry* Columns(const PageDescription* d) { return d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr; }
// The pointer dies as soon as InsertRulerTab or PackColumnTabs replaces the column's block, and
// must then be fetched again.
TabStop* Tabs(const ColumnEntry& c) { return c.tabs ? NearPtrAs<TabStop>(c.tabs) : nullptr; }

int Pixel() { return std::max(1, DialogRuler.Pixel); }
int ToPixel(int twips) {
  // Rounds down on both sides of the origin. With 15 twips a pixel, 29 twips past it is pixel 1
  // and 1 twip before it is pixel -1; plain division would put that last one on pixel 0.
  int d = twips - DialogRuler.Origin;
  return d >= 0 ? d / Pixel() : -((-d + Pixel() - 1) / Pixel());
}
// Gives the first twip of the pixel, so a position that goes to pixels and back can lose up to
// Pixel() - 1 twips: 29 becomes 15.
int ToTwips(int x) { return DialogRuler.Origin + x * Pixel(); }

RECT Client(HWND ruler) {
  RECT c{0, 0, 0, 0};
  if (ruler) GetClientRect(ruler, &c);
  return c;
}
int BaseLine(HWND ruler) { return Client(ruler).bottom / 2; }
int VisibleTwips(HWND ruler) { return Client(ruler).right * Pixel(); }

// The twips between ticks: 56 is about a millimetre, 120 is half a pica or 6 points, and 90 is a
// sixteenth of an inch. An arrow key also moves by this distance.
int TickOf(BYTE unit) { return unit == 2 ? 56 : unit == 3 || unit == 4 ? 120 : 90; }

// One marker of the ruler in the order the hit test and the clamp walk
// them: each column's left bound, its tabs, its right bound.
struct Marker {
  WORD kind;  // tab type word, or kMarkerLeftBound / kMarkerRightBound
  int x;      // page twips
  bool selected;
  WORD column;
  int tab;  // -1 for a bound
};

// Builds a fresh snapshot on every call. Tab positions are stored relative to their column, so the
// column's left is added. Stops whose kind is outside left to decimal, such as those marked for
// deletion with type 0, are left out. A change is made through the column and tab indexes, not in
// the copy.
std::vector<Marker> Markers(const PageDescription* d, bool withBounds) {
  std::vector<Marker> all;
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    const ColumnEntry& c = cols[i];
    if (withBounds) all.push_back({kMarkerLeftBound, c.left, (c.rulerState & kLeftBoundSelected) != 0, i, -1});
    TabStop* t = Tabs(c);
    for (WORD k = 0; t && k < c.tabCount; ++k)
      if ((t[k].type & kTabKindBits) >= kTabTypeLeft && (t[k].type & kTabKindBits) <= kTabTypeDecimal)
        all.push_back({t[k].type, c.left + t[k].position, (t[k].rulerState & kTabSelected) != 0, i, k});
    if (withBounds) all.push_back({kMarkerRightBound, c.right, (c.rulerState & kRightBoundSelected) != 0, i, -1});
  }
  return all;
}

// A marker's glyph rectangle on the ruler (pixels).
RECT MarkerPixels(HWND ruler, const Marker& m) { return GetTabMarkerRect(m.kind, ToPixel(m.x), BaseLine(ruler)); }

// Its left and right edges in page twips.
void MarkerEdges(const Marker& m, int* left, int* right) {
  // Asked for at pixel 0, the rectangle gives offsets from the marker's own position. If it runs
  // from -4 to 4 with 15 twips a pixel, a marker at 1440 covers 1380 to 1500.
  RECT r = GetTabMarkerRect(m.kind, 0, 20);
  *left = m.x + r.left * Pixel();
  *right = m.x + r.right * Pixel();
}

// The current mark is set here but not cleared, so the caller must run ClearRulerSelection first
// to have a single current marker.
void SetSelected(PageDescription* d, const Marker& m, bool on, bool current) {
  ColumnEntry& c = Columns(d)[m.column];
  WORD sel = 0, cur = 0;
  if (m.tab >= 0) {
    sel = kTabSelected, cur = kTabHit;
    WORD& s = Tabs(c)[m.tab].rulerState;
    s = WORD(on ? s | sel : s & ~sel);
    if (current) s |= cur;
    return;
  }
  bool left = m.kind == kMarkerLeftBound;
  sel = left ? kLeftBoundSelected : kRightBoundSelected;
  cur = left ? kLeftBoundCurrent : kRightBoundCurrent;
  c.rulerState = WORD(on ? c.rulerState | sel : c.rulerState & ~sel);
  if (current) c.rulerState |= cur;
}

void Repaint(HWND ruler) {
  if (!ruler) return;
  // UpdateWindow paints at once instead of when the queue is idle, so the ruler keeps up with a
  // drag or a held key.
  InvalidateRect(ruler, nullptr, TRUE);
  UpdateWindow(ruler);
}

// The cursor line: dotted; drawing it again removes it.
void ToggleRulerCursor(HWND ruler, HDC dc) {
  static constexpr BYTE kDotted[8] = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
  HBRUSH brush = MakePatternBrush(kDotted);
  HGDIOBJ old = SelectObject(dc, brush);
  RECT c = Client(ruler);
  // PATINVERT flips the pixels under the pattern, which is why a second call restores them.
  PatBlt(dc, ToPixel(DialogRuler.Cursor), 1, 1, std::max(0, int(c.bottom) - 2), PATINVERT);
  // The brush has to leave the device context before it is deleted; GDI does not delete a selected
  // object properly.
  SelectObject(dc, old);
  DeleteObject(brush);
}

// A tick whose number divides by "every" is drawn at the ruler's height over "divisor".
struct TickRule {
  int every, divisor;
};

void DrawRulerTicks(HDC dc, HWND ruler, const PageDescription* d, const RECT& paint) {
  BYTE unit = d->marginUnit;
  int tick = DialogRuler.Tick > 0 ? DialogRuler.Tick : 90;
  int base = BaseLine(ruler), height = base;
  // The first matching rule wins, so the coarsest comes first. With a height of 12, inch tick 16
  // is 12 pixels long, tick 8 is 6, tick 4 is 4 and tick 1 is 3. The last rule has to be 1, to
  // catch every other tick.
  static constexpr TickRule kInches[] = {{16, 1}, {8, 2}, {4, 3}, {1, 4}};
  static constexpr TickRule kCentimetres[] = {{10, 1}, {5, 2}, {1, 4}};
  static constexpr TickRule kPicas[] = {{12, 1}, {2, 2}, {1, 4}};
  const TickRule* rules = kInches;
  int ruleCount = 4, numberEvery = 16;
  if (unit == 2) rules = kCentimetres, ruleCount = 3, numberEvery = 10;
  if (unit == 3 || unit == 4) rules = kPicas, ruleCount = 3, numberEvery = 12;
  // Starts at the tick on or just left of the view's edge, so that a number half in view is still
  // drawn.
  int first = DialogRuler.Origin / tick;
  int last = std::min(DialogRuler.Origin + VisibleTwips(ruler) + tick, int(d->width));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (int n = first; n * tick <= last; ++n) {
    int px = ToPixel(n * tick);
    // The 16 extra pixels let in ticks just outside the painted area whose centred numbers reach
    // into it.
    if (px < paint.left - 16 || px > paint.right + 16) continue;
    for (int r = 0; r < ruleCount; ++r)
      if (n % rules[r].every == 0) {
        int length = height / rules[r].divisor;
        PatBlt(dc, px, base - length, 1, length, BLACKNESS);
        break;
      }
    if (n && n % numberEvery == 0) {
      // Ticks turned into the unit's own count: inch tick 32 reads 2, centimetre tick 20 reads 2,
      // and tick 12, one inch along, reads 6 in unit 3 and 72 in unit 4.
      int value = unit == 2 ? n / 10 : unit == 3 ? n / 2 : unit == 4 ? n * 6 : n / 16;
      char text[8];
      int len = std::snprintf(text, sizeof text, "%d", value);
      DWORD size = GetTextExtent(dc, text, len);
      TextOut(dc, px - LOWORD(size) / 2, base + 1, text, len);
    }
  }
  SelectObject(dc, oldFont);
}

HFONT SymbolFont() { return Startup.SymbolFont ? Startup.SymbolFont : RulerState.SymbolFont; }

void DrawMarker(HDC dc, HWND ruler, const Marker& m) {
  BYTE glyph = m.kind == kMarkerLeftBound    ? kGlyphLeftBound
               : m.kind == kMarkerRightBound ? kGlyphRightBound
                                             : TabMarkerGlyph(m.kind);
  DrawRulerMarker(dc, SymbolFont(), glyph, MarkerPixels(ruler, m), m.selected);
}

// The tab type and leader the dialog's controls choose.
WORD ChosenTabType(HWND dialog) {
  // The four type buttons and the four tab types must run in the same order, as one index serves
  // both. With no button checked the type is left, and a checked leader box with neither dots nor
  // hyphens means underline.
  WORD type = kTabTypeLeft;
  for (WORD k = 0; k < 4; ++k)
    if (IsDlgButtonChecked(dialog, kTabTypeLeftButton + k)) type = WORD(kTabTypeLeft + k);
  if (!IsDlgButtonChecked(dialog, kLeaderCheck)) return type;
  if (IsDlgButtonChecked(dialog, kLeaderDotsButton)) return WORD(type | kTabLeaderDots);
  if (IsDlgButtonChecked(dialog, kLeaderHyphensButton)) return WORD(type | kTabLeaderHyphens);
  return WORD(type | kTabLeaderUnderline);
}

// The tab inserted at a page position strictly inside a column where the
// column has no stop; a beep otherwise and past 255 stops a column (the
// document reader refuses such a column).
bool InsertRulerTab(PageDescription* d, int position, WORD type) {
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    ColumnEntry& c = cols[i];
    // Both bounds are excluded, so a stop cannot be placed exactly on the edge of its column.
    if (position <= c.left || position >= c.right) continue;
    // "at" becomes the index of the first stop that is not before the new one, which keeps the
    // column sorted. With stops at 720 and 1440 and an offset of 1000 it is 1, so one stop is
    // copied before the new one and one after it.
    WORD at = 0, offset = WORD(position - c.left);
    TabStop* t = Tabs(c);
    while (t && at < c.tabCount && t[at].position < offset) ++at;
    if ((t && at < c.tabCount && t[at].position == offset) || c.tabCount >= kMaxColumnTabs) break;
    HLOCAL grown = LocalAlloc(LMEM_FIXED, WORD(sizeof(TabStop) * (c.tabCount + 1)));
    // Without memory the column keeps its old block, and there is no beep.
    if (!grown) return false;
    TabStop* g = NearPtrAs<TabStop>(grown);
    if (t) std::memcpy(g, t, sizeof(TabStop) * at);
    // The new stop is both selected and current, so a drag that follows the click, or the Delete
    // key, acts on it straight away.
    g[at] = {type, offset, WORD(kTabSelected | kTabHit)};
    if (t) std::memcpy(g + at + 1, t + at, sizeof(TabStop) * (c.tabCount - at));
    // The old block is freed only after both halves are copied, since t still points into it.
    if (c.tabs) LocalFree(c.tabs);
    c.tabs = grown;
    ++c.tabCount;
    return true;
  }
  MessageBeep(0);
  return false;
}

// The page position of the marker marked current, or -1.
int CurrentMarkerPosition(const PageDescription* d) {
  // Columns are searched in marker order and the first current mark is taken. ClickDialogRuler
  // uses the result to move the cursor from the clicked point onto the marker.
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    const ColumnEntry& c = cols[i];
    if (c.rulerState & kLeftBoundCurrent) return c.left;
    TabStop* t = Tabs(c);
    for (WORD k = 0; t && k < c.tabCount; ++k)
      if (t[k].rulerState & kTabHit) return c.left + t[k].position;
    if (c.rulerState & kRightBoundCurrent) return c.right;
  }
  return -1;
}

HWND DialogOf(HWND ruler) { return GetParent(ruler); }

// The ruler scrolled by a signed distance in twips, kept within the page.
void ScrollDialogRuler(HWND ruler, int direction, int step) {
  const PageDescription* d = Edited();
  if (!d || step <= 0) return;
  // The step is cut to what the page still has on that side. With a page of 12240, a view of 7200
  // and the origin at 4800, a step of 720 to the right moves 240. A page that fits in the view
  // does not scroll right.
  int visible = VisibleTwips(ruler), moved = 0;
  if (direction > 0 && DialogRuler.Origin + visible < d->width)
    moved = std::min(step, d->width - (DialogRuler.Origin + visible));
  else if (direction < 0 && DialogRuler.Origin > 0)
    moved = -std::min(step, DialogRuler.Origin);
  if (!moved) return;
  DialogRuler.Origin += moved;
  Repaint(ruler);
}

// The ruler scrolled when the cursor came within a tick of an edge it can
// scroll past.
void KeepCursorVisible(HWND ruler) {
  // Scrolls just far enough to leave the cursor one tick inside the edge. With origin 0, a view of
  // 7200 and a tick of 90, a cursor at 7200 is 90 past the limit of 7110, so the ruler scrolls by
  // 90.
  int visible = VisibleTwips(ruler), tick = DialogRuler.Tick;
  if (DialogRuler.Cursor > DialogRuler.Origin + visible - tick)
    ScrollDialogRuler(ruler, 1, DialogRuler.Cursor - (DialogRuler.Origin + visible - tick));
  else if (DialogRuler.Cursor < DialogRuler.Origin + tick)
    ScrollDialogRuler(ruler, -1, DialogRuler.Origin + tick - DialogRuler.Cursor);
}

// A bound brought kBoundInside twips inside the view when it is not more
// than a tick inside already.
void BringIntoView(HWND ruler, int x) {
  const PageDescription* d = Edited();
  int visible = VisibleTwips(ruler), tick = DialogRuler.Tick;
  if (x > DialogRuler.Origin + tick && x < DialogRuler.Origin + visible - tick) return;
  // With a page of 12240 and a view of 7200, a bound at 9000 beyond the right edge gives an origin
  // of 2520. One at 12240 has no room for the 720 and gives 5040, the end of the page. No repaint
  // is made here; the callers do that.
  int origin;
  if (x >= DialogRuler.Origin + visible - tick)
    origin = x + kBoundInside > d->width ? d->width - visible : x + kBoundInside - visible;
  else
    origin = x - kBoundInside;
  DialogRuler.Origin = std::max(0, origin);
}

// Applies the shift as given, so it has to come from ClampRulerShift; the unsigned positions would
// wrap if a marker passed its limit.
void MoveSelectedMarkers(PageDescription* d, int shift) {
  ColumnEntry* cols = Columns(d);
  for (int i = int(d->columnCount) - 1; cols && i >= 0; --i) {
    ColumnEntry& c = cols[i];
    TabStop* t = Tabs(c);
    if (c.rulerState & kLeftBoundSelected) {
      // Moving the left bound from 1440 to 1500 turns a stop stored as 720 into 660, which is
      // still 2160 on the page. If that stop is selected too, the loop below adds the 60 again and
      // it travels with the bound.
      c.left = WORD(c.left + shift);
      // Its tabs stay where they were on the page.
      for (WORD k = 0; t && k < c.tabCount; ++k) t[k].position = WORD(t[k].position - shift);
    }
    for (WORD k = 0; t && k < c.tabCount; ++k)
      if (t[k].rulerState & kTabSelected) t[k].position = WORD(t[k].position + shift);
    if (c.rulerState & kRightBoundSelected) c.right = WORD(c.right + shift);
  }
}

bool IsColumnBoundSelected(const PageDescription* d) {
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i)
    if (cols[i].rulerState & (kLeftBoundSelected | kRightBoundSelected)) return true;
  return false;
}

// The unit is read from the button's caption, so a unit chosen in the dialog counts before it is
// stored. A missing button, an empty caption or an unknown name gives the fallback.
BYTE FieldUnit(HWND dialog, WORD button, BYTE fallback) {
  char text[32] = "";
  if (!GetDlgItem(dialog, button) || !GetDlgItemText(dialog, button, text, sizeof text)) return fallback;
  BYTE unit = ParseUnitName(text);
  return unit ? unit : fallback;
}

// The moved bounds become the margins and the gutter, in the dialog's
// fields where they are enabled.
void ApplyRulerBoundsToFields(HWND dialog, PageDescription* d) {
  ColumnEntry* cols = Columns(d);
  if (!cols || !d->columnCount) return;
  BYTE unit = FieldUnit(dialog, kMarginUnitButton, d->marginUnit);
  const ColumnEntry& last = cols[d->columnCount - 1];
  // The description gets the new margin in any case; the field is rewritten only when it exists
  // and is enabled.
  if (cols[0].rulerState & kLeftBoundSelected) {
    d->leftMargin = cols[0].left;
    HWND field = GetDlgItem(dialog, kLeftMarginField);
    if (field && IsWindowEnabled(field)) SetMeasureField(dialog, 0, kMarginUnitButton, kLeftMarginField, unit, d->leftMargin);
  }
  if (last.rulerState & kRightBoundSelected) {
    // The right margin is measured from the page's right edge: on a page of 12240 a last bound at
    // 10800 makes it 1440.
    d->rightMargin = WORD(d->width - last.right);
    HWND field = GetDlgItem(dialog, kRightMarginField);
    if (field && IsWindowEnabled(field))
      SetMeasureField(dialog, 0, kMarginUnitButton, kRightMarginField, unit, d->rightMargin);
  }
  HWND gutter = GetDlgItem(dialog, kGutterField);
  if (d->columnCount < 2 || !gutter) return;
  // One gutter value can stand for the columns only if all the gaps are equal. Gaps of 720 and 720
  // show 720; gaps of 720 and 600 disable the field and blank it. Overlapping columns have a
  // negative gap and blank it too.
  int gap = cols[1].left - cols[0].right;
  bool uniform = true;
  for (WORD i = 2; i < d->columnCount; ++i) uniform = uniform && cols[i].left - cols[i - 1].right == gap;
  EnableWindow(gutter, uniform);
  // Only Frame Layout gives the gutter a unit button of its own; in Page
  // Layout 25591 is the colour bar and the margins' button serves.
  WORD gutterUnit = DialogContextId() == kCmdFrameLayout ? kGutterUnitButton : kMarginUnitButton;
  if (uniform && gap >= 0)
    SetMeasureField(dialog, 0, gutterUnit, kGutterField, FieldUnit(dialog, gutterUnit, d->marginUnit), WORD(gap));
  else
    SetWindowText(gutter, "");
}

void RefreshExample(HWND dialog) {
  WORD id = DialogContextId() == kCmdFrameLayout ? kFrameExample : kPageExample;
  if (HWND example = GetDlgItem(dialog, id)) InvalidateRect(example, nullptr, TRUE);
}

void ShiftSelection(HWND ruler, int wanted) {
  PageDescription* d = Edited();
  // A null description must be ruled out before this call, as TrackRulerDrag and HandleRulerKey
  // do.
  int shift = ClampRulerShift(d, wanted);
  if (!shift) return;
  MoveSelectedMarkers(d, shift);
  // The cursor moves by the distance really applied, not the one wanted, so it stays with the
  // marker when a neighbour stops the move.
  DialogRuler.Cursor += shift;
  if (IsColumnBoundSelected(d)) {
    // Remembered until the button is released, when the example is refreshed once more.
    DialogRuler.BoundMoved = true;
    ApplyRulerBoundsToFields(DialogOf(ruler), d);
    RefreshExample(DialogOf(ruler));
  }
  KeepCursorVisible(ruler);
  Repaint(ruler);
}

bool FocusedFieldValid(HWND ruler) {
  // The field that has the focus is checked before a click takes the focus away. An invalid entry
  // keeps the focus and the click is dropped with a beep.
  int result = kFieldValid;
  ValidateField(GetFocus(), &result, WORD(GetDlgCtrlID(ruler)));
  if (result != kFieldInvalid) return true;
  MessageBeep(0);
  return false;
}

LRESULT RulerScrollRoute(HWND dialog, HWND control, UINT, WPARAM repeat, LPARAM) {
  RepeatRulerScroll(dialog, WORD(GetDlgCtrlID(control)), int(repeat));
  return 0;
}
// Both arrows of both dialogs lead to the same handler. PrepareDialogRuler registers these routes.
constexpr ControlRoute kScrollRoutes[] = {
    {kCmdPageLayout, kRulerScrollLeft, kRulerScrollLeft, RouteKind::RulerScroll, RulerScrollRoute},
    {kCmdPageLayout, kRulerScrollRight, kRulerScrollRight, RouteKind::RulerScroll, RulerScrollRoute},
    {kCmdFrameLayout, kRulerScrollLeft, kRulerScrollLeft, RouteKind::RulerScroll, RulerScrollRoute},
    {kCmdFrameLayout, kRulerScrollRight, kRulerScrollRight, RouteKind::RulerScroll, RulerScrollRoute},
};

LRESULT DialogRulerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != DialogRuler.Ruler || !Edited()) {
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      // Even with nothing to draw, the paint must be begun and ended, or Windows would keep
      // sending WM_PAINT for the same area.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      PaintDialogRuler(DialogOf(hwnd));
      return 0;
    case WM_ERASEBKGND:
      // PaintDialogRuler fills the whole background itself, so erasing first would just flicker.
      return 1;
    case WM_GETDLGCODE:
      // Without this answer the dialog would use the arrow keys to move between its controls, and
      // they would not reach HandleRulerKey.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The frame is inverted, so the same call draws it when the focus comes and removes it when
      // the focus goes.
      InvertRulerFocusFrame(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!FocusedFieldValid(hwnd)) return 0;
      ClickDialogRuler(hwnd, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))}, (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE:
      // While the mouse is captured it can be left of the ruler. The cast to short keeps such an x
      // negative, 0xFFFB being -5, instead of turning it into 65531.
      if (DialogRuler.Dragging && (wParam & MK_LBUTTON)) TrackRulerDrag(hwnd, short(LOWORD(lParam)));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      DialogRuler.Dragging = false;
      if (DialogRuler.BoundMoved) RefreshExample(DialogOf(hwnd));
      DialogRuler.BoundMoved = false;
      return 0;
    case WM_KEYDOWN:
      HandleRulerKey(hwnd, WORD(wParam));
      return 0;
    case WM_CHAR:
      // A letter is tried as a tab type first and as a selection scope only if it is not one.
      if (WORD type = TabTypeFromLetter(char(wParam)))
        AddTabAtRulerCursor(hwnd, type);
      else if (int scope = TabScopeFromLetter(char(wParam)))
        SelectRulerTabs(hwnd, scope);
      return 0;
    case WM_DESTROY:
      // With the record emptied, later messages take the unbound path above. The description is
      // not freed here.
      DialogRuler.Ruler = 0;
      DialogRuler.Description = 0;
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void ResetDialogRuler() { DialogRuler = DialogRulerRecord{}; }

void InstallDialogRuler() { DialogRulerProc = DialogRulerMessage; }

void PrepareDialogRuler(HWND ruler, HLOCAL description) {
  InstallDialogRuler();
  // The whole record is cleared first, so no origin, cursor or drag of an earlier dialog carries
  // over. The description has to be in place before Edited can supply its unit for the tick.
  DialogRuler = DialogRulerRecord{};
  DialogRuler.Ruler = ruler;
  DialogRuler.Description = description;
  if (const PageDescription* d = Edited()) DialogRuler.Tick = TickOf(d->marginUnit);
  HDC dc = GetDC(ruler);
  int perInch = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ReleaseDC(ruler, dc);
  // Twips to a pixel: 1440 over 96 pixels an inch is 15, over 120 it is 12. Both limits keep the
  // divisor and the result at 1 or more.
  DialogRuler.Pixel = std::max(1, 1440 / std::max(1, perInch));
  // The arrows show the symbol face's glyphs for their "+" and ",".
  if (HFONT font = SymbolFont())
    for (WORD id : {kRulerScrollLeft, kRulerScrollRight})
      if (HWND arrow = GetDlgItem(GetParent(ruler), id)) SendMessage(arrow, WM_SETFONT, WPARAM(font), FALSE);
  for (const ControlRoute& r : kScrollRoutes) {
    const ControlRoute* have = FindControlRoute(r.context, r.firstId, r.kind);
    // The search may return a route of another context, so the context is compared as well.
    // Opening the dialog again therefore adds no second copy.
    if (!have || have->context != r.context) AddControlRoutes(std::span<const ControlRoute>(&r, 1));
  }
}

void PaintDialogRuler(HWND dialog) {
  HWND ruler = DialogRuler.Ruler;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(ruler, &ps);
  RECT client = Client(ruler);
  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &client, window);
  DeleteObject(window);
  const PageDescription* d = Edited();
  // The description is used without a test; the window procedure has already made sure there is
  // one before it gets here.
  int base = BaseLine(ruler), pageRight = ToPixel(d->width);
  PatBlt(dc, 0, base, std::max(0, std::min<int>(pageRight, client.right)), 1, BLACKNESS);
  DrawRulerTicks(dc, ruler, d, ps.rcPaint);
  if (pageRight < client.right) {
    RECT beyond{pageRight + 1, 0, client.right, client.bottom};
    FillRect(dc, &beyond, HBRUSH(GetStockObject(GRAY_BRUSH)));
  }
  for (const Marker& m : Markers(d, true)) {
    RECT r = MarkerPixels(ruler, m);
    // Markers wholly outside the painted area are skipped, with a pixel to spare on each side.
    if (r.right < ps.rcPaint.left - 1 || r.left > ps.rcPaint.right + 1) continue;
    DrawMarker(dc, ruler, m);
  }
  // Comes last because it inverts what lies beneath it, and once per paint because a second time
  // would remove it.
  ToggleRulerCursor(ruler, dc);
  EndPaint(ruler, &ps);
  (void)dialog;
}

void InvertRulerFocusFrame(HWND ruler) {
  HWND dialog = DialogOf(ruler);
  if (!dialog) return;
  RECT r;
  GetWindowRect(ruler, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(dialog, &a);
  ScreenToClient(dialog, &b);
  // The frame lies one pixel outside the ruler, so it is drawn in the dialog's device context; the
  // ruler's own would clip it.
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
  // Two more than the ruler, for a pixel on each side: a ruler from x 10 to 110 gets lines at 9
  // and 110 and a width of 102. The sides are two shorter than h, so no corner is inverted twice
  // and cancelled.
  int w = b.x - a.x + 2, h = b.y - a.y + 2;
  PatBlt(dc, a.x - 1, a.y - 1, w, 1, PATINVERT);
  PatBlt(dc, a.x - 1, b.y, w, 1, PATINVERT);
  PatBlt(dc, a.x - 1, a.y, 1, h - 2, PATINVERT);
  PatBlt(dc, b.x, a.y, 1, h - 2, PATINVERT);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
}

void ClickDialogRuler(HWND ruler, POINT point, bool keep) {
  PageDescription* d = Edited();
  if (!d) return;
  if (GetFocus() != ruler) SetFocus(ruler);
  DialogRuler.Cursor = ToTwips(point.x);
  // A hit selects the marker; a miss inserts a stop of the type the dialog's buttons show.
  SelectOrAddRulerTab(d, DialogRuler.Cursor, keep, ChosenTabType(DialogOf(ruler)), true);
  int current = CurrentMarkerPosition(d);
  // Snapping to the marker makes a drag measure from the marker's own position, so the first small
  // movement does not make it jump.
  if (current >= 0) DialogRuler.Cursor = current;
  DialogRuler.Dragging = HasRulerSelection(d);
  DialogRuler.BoundMoved = false;
  // Capture keeps the moves and the button release coming when the pointer leaves the ruler.
  if (DialogRuler.Dragging) SetCapture(ruler);
  Repaint(ruler);
}

void TrackRulerDrag(HWND ruler, int x) {
  if (!Edited()) return;
  x = std::clamp(x, 0, int(Client(ruler).right));
  // The shift is the pointer's distance from the cursor. If the pointer is at 1500, the cursor at
  // 1440 and a neighbour allows 30, the cursor stops at 1470 and the next move asks for the
  // remaining 30.
  ShiftSelection(ruler, ToTwips(x) - DialogRuler.Cursor);
}

void HandleRulerKey(HWND ruler, WORD key) {
  PageDescription* d = Edited();
  ColumnEntry* cols = d ? Columns(d) : nullptr;
  if (!cols || !d->columnCount) return;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (key) {
    case VK_DELETE: {
      bool removed = false;
      for (WORD i = 0; i < d->columnCount; ++i) {
        TabStop* t = Tabs(cols[i]);
        WORD kept = 0;
        // Selected stops are marked with type 0 and the others counted; PackColumnTabs then drops
        // the marked ones. If it finds no memory they stay in the block, but Markers passes over
        // them.
        for (WORD k = 0; t && k < cols[i].tabCount; ++k)
          if (t[k].rulerState & kTabSelected)
            t[k].type = 0, removed = true;
          else
            ++kept;
        if (kept != cols[i].tabCount) PackColumnTabs(&cols[i], kept);
      }
      if (removed) Repaint(ruler);
      return;
    }
    case VK_HOME:
    case VK_END: {
      // Both marks are cleared everywhere, so that the bound chosen below is the only marker left
      // selected and current.
      DeselectRulerMarkers(d);
      ClearRulerSelection(d);
      bool end = key == VK_END;
      ColumnEntry& c = cols[end ? d->columnCount - 1 : 0];
      DialogRuler.Cursor = end ? c.right : c.left;
      BringIntoView(ruler, DialogRuler.Cursor);
      c.rulerState |= end ? WORD(kRightBoundSelected | kRightBoundCurrent) : WORD(kLeftBoundSelected | kLeftBoundCurrent);
      Repaint(ruler);
      return;
    }
    case VK_LEFT:
    case VK_RIGHT: {
      int direction = key == VK_LEFT ? -1 : 1;
      if (shift) {
        // With Shift the selected markers move by a tick, as far as their neighbours allow;
        // without it just the cursor moves.
        if (HasRulerSelection(d)) ShiftSelection(ruler, direction * DialogRuler.Tick);
        return;
      }
      DialogRuler.Cursor = std::clamp(DialogRuler.Cursor + direction * DialogRuler.Tick, 0, int(d->width));
      // Type 0 means that nothing is inserted: the cursor selects a marker it lands on, and
      // otherwise the selection is cleared.
      SelectOrAddRulerTab(d, DialogRuler.Cursor, false, 0, true);
      KeepCursorVisible(ruler);
      Repaint(ruler);
      return;
    }
  }
}

BOOL AddTabAtRulerCursor(HWND ruler, WORD type) {
  PageDescription* d = Edited();
  if (!d) return FALSE;
  // Bounds are left out of the hit test, so a stop can be set close beside one. A stop already
  // under the cursor is selected instead, and the result is then 0.
  int added = SelectOrAddRulerTab(d, DialogRuler.Cursor, false, type, false);
  Repaint(ruler);
  return added;
}

void SelectRulerTabs(HWND ruler, int scope) {
  PageDescription* d = Edited();
  ColumnEntry* cols = d ? Columns(d) : nullptr;
  if (!cols || !d->columnCount) return;
  int chosen = -1;
  // Scope 1 takes the stops of all columns, provided one of them has any, and puts the cursor at
  // the first column. Any other scope takes the first column that holds the cursor and has stops.
  if (scope == 1) {
    for (WORD i = 0; i < d->columnCount && chosen < 0; ++i)
      if (cols[i].tabCount) chosen = 0;
  } else {
    for (WORD i = 0; i < d->columnCount && chosen < 0; ++i)
      if (DialogRuler.Cursor >= cols[i].left && DialogRuler.Cursor <= cols[i].right && cols[i].tabCount) chosen = i;
  }
  // With nothing to select, the old selection and cursor stay.
  if (chosen < 0) return;
  DeselectRulerMarkers(d);
  ClearRulerSelection(d);
  DialogRuler.Cursor = cols[chosen].left;
  // The left bound is made current but not selected, so a later shift moves the stops and leaves
  // the bound.
  cols[chosen].rulerState |= kLeftBoundCurrent;
  for (WORD i = 0; i < d->columnCount; ++i) {
    if (scope != 1 && i != chosen) continue;
    TabStop* t = Tabs(cols[i]);
    for (WORD k = 0; t && k < cols[i].tabCount; ++k) t[k].rulerState |= kTabSelected;
  }
  BringIntoView(ruler, DialogRuler.Cursor);
  Repaint(ruler);
}

void RepeatRulerScroll(HWND dialog, WORD button, int repeat) {
  HWND ruler = DialogRuler.Ruler;
  if (!ruler || GetParent(ruler) != dialog) return;
  // After ten repeats of a held arrow the step doubles, from 90 to 180 twips in the case of
  // inches.
  int step = DialogRuler.Tick * (repeat > 10 ? 2 : 1);
  ScrollDialogRuler(ruler, button == kRulerScrollLeft ? -1 : 1, step);
}

void InvalidateRulerMarks(HWND dialog) {
  HWND ruler = DialogRuler.Ruler;
  const PageDescription* d = Edited();
  if (!ruler || !d || GetParent(ruler) != dialog) return;
  RECT r = Client(ruler);
  // Limits the repaint to the part above the base line and within the page, where the markers
  // stand; the numbers below are left as they are.
  r.bottom = BaseLine(ruler);
  r.right = std::min<int>(r.right, ToPixel(d->width) + 1);
  InvalidateRect(ruler, &r, TRUE);
}

// Returns 1 only when a stop was inserted; a hit, a plain miss and a refused insertion all give 0.
int SelectOrAddRulerTab(PageDescription* d, int position, bool keep, WORD type, bool withBounds) {
  ClearRulerSelection(d);
  HWND ruler = DialogRuler.Ruler;
  int px = ToPixel(position);
  // The markers stand over the base line: a hit is by x alone.
  for (const Marker& m : Markers(d, withBounds)) {
    RECT r = MarkerPixels(ruler, m);
    // The hit area is a pixel wider on each side than the glyph. Where markers overlap, the first
    // in column order is taken.
    if (px >= r.left - 1 && px < r.right + 1) {
      if (!keep) DeselectRulerMarkers(d);
      SetSelected(d, m, true, true);
      return 0;
    }
  }
  // A miss drops the selection even when the caller asked to keep it.
  DeselectRulerMarkers(d);
  if (!type) return 0;
  return InsertRulerTab(d, position, type) ? 1 : 0;
}

// Clears the selected marks and leaves the current ones.
void DeselectRulerMarkers(PageDescription* d) {
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    cols[i].rulerState &= WORD(~(kLeftBoundSelected | kRightBoundSelected));
    TabStop* t = Tabs(cols[i]);
    for (WORD k = 0; t && k < cols[i].tabCount; ++k) t[k].rulerState &= WORD(~kTabSelected);
  }
}

// Clears the current marks and leaves the selected ones, so a Shift-click can add to a selection
// while the current marker changes.
void ClearRulerSelection(PageDescription* d) {
  ColumnEntry* cols = Columns(d);
  for (WORD i = 0; cols && i < d->columnCount; ++i) {
    cols[i].rulerState &= WORD(~(kLeftBoundCurrent | kRightBoundCurrent));
    TabStop* t = Tabs(cols[i]);
    for (WORD k = 0; t && k < cols[i].tabCount; ++k) t[k].rulerState &= WORD(~kTabHit);
  }
}

// Cuts a shift down so that no selected marker runs into an unselected neighbour or off the page.
// Selected neighbours travel together and set no limit on each other.
int ClampRulerShift(const PageDescription* d, int shift) {
  int wanted = shift;
  std::vector<Marker> all = Markers(d, true);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!all[i].selected) continue;
    int left, right;
    MarkerEdges(all[i], &left, &right);
    if (shift > 0) {
      if (i + 1 < all.size() && !all[i + 1].selected) {
        int nextLeft, nextRight;
        MarkerEdges(all[i + 1], &nextLeft, &nextRight);
        // Measured between the glyphs' edges, not their positions: with a right edge at 1500 and
        // the next left edge at 1560, a wanted shift of 200 becomes 60.
        shift = std::min(shift, nextLeft - right);
      }
      // The outermost markers are held to the page by position alone, so a bound can stand exactly
      // on the page's edge.
      if (i + 1 == all.size()) shift = std::min(shift, d->width - all[i].x);
    } else if (shift < 0) {
      if (i > 0 && !all[i - 1].selected) {
        int previousLeft, previousRight;
        MarkerEdges(all[i - 1], &previousLeft, &previousRight);
        shift = std::max(shift, previousRight - left);
      }
      if (i == 0) shift = std::max(shift, -all[i].x);
    }
  }
  // Markers that already touch allow no move that way at all.
  if ((wanted > 0 && shift < 0) || (wanted < 0 && shift > 0)) return 0;
  return shift;
}

bool HasRulerSelection(const PageDescription* d) {
  for (const Marker& m : Markers(d, true))
    if (m.selected) return true;
  return false;
}

// Rebuilds the column's stops without those of type 0; count is the number expected to remain. A
// count of 0 frees the block and leaves the column with none.
BOOL PackColumnTabs(ColumnEntry* column, WORD count) {
  TabStop* t = Tabs(*column);
  HLOCAL packed = 0;
  if (count) {
    packed = LocalAlloc(LMEM_FIXED, WORD(sizeof(TabStop) * count));
    // Nothing has been changed yet, so on failure the column still owns its old, complete block.
    if (!packed) return FALSE;
    TabStop* p = NearPtrAs<TabStop>(packed);
    WORD n = 0;
    for (WORD k = 0; t && k < column->tabCount && n < count; ++k)
      if (t[k].type) p[n++] = t[k];
    // Lowered to the number really copied, so tabCount does not cover entries that were not
    // filled.
    count = n;
  }
  if (column->tabs) LocalFree(column->tabs);
  column->tabs = packed;
  column->tabCount = count;
  return TRUE;
}
