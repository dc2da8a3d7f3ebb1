// Painting the draft view: the kept device context with its fixed-pitch
// font and colours, a row's bytes turned into its display text and drawn
// in runs of one attribute colour (bold by a second draw on a one-bit
// screen), the selection's share of a row, and WM_PAINT.
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/codes.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/font.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "view/draft.h"
#include "view/drafttext.h"

namespace {

// An attribute with a single bit set uses the entry of its bit number, so 0x0004 reads entry 2.
// The two named entries below serve aligned paragraphs and text with several attributes at once.
constexpr BYTE kDefaultColours[kDraftColourEntries] = {6, 2, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 5};
constexpr int kAlignmentEntry = 15;
constexpr int kMultipleEntry = 16;
constexpr BYTE kParagraphAlignBits = 0x38;

// A bad stored index is replaced just for this lookup; Draft.Colours keeps its value.
COLORREF PaletteEntry(int entry) {
  BYTE index = Draft.Colours[entry];
  // An entry out of the table's range takes its default.
  if (index > 7) index = kDefaultColours[entry];
  return DraftPaletteColour(index);
}

// Both counts must be 1: a planar colour device also reports one bit per pixel, but on several
// planes.
bool Monochrome(HDC dc) {
  return Draft.ForceMonochrome || (GetDeviceCaps(dc, PLANES) == 1 && GetDeviceCaps(dc, BITSPIXEL) == 1);
}

// An empty or inverted rectangle is ignored, so callers can pass edges clipped with min and max
// without testing them first.
void EraseStrip(HDC dc, int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  RECT r{left, top, right, bottom};
  COLORREF background = GetSysColor(COLOR_WINDOW);
  if (background == RGB(255, 255, 255)) {
    FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
  } else {
    // Unlike the stock white brush, this one is owned here and has to be deleted after the fill,
    // or each erase would leak a GDI object.
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
}

int TextRight() { return Draft.ClientWidth - 2 * Draft.AvgCharWidth; }

// One run of equal attribute state in the line buffer.
struct Run {
  // Positions count columns in the line buffer, not bytes of the paragraph: a tab is one byte but
  // can fill several columns.
  int from;
  int count;
  WORD attributes;
};

// The row's display text into the line buffer (never more than its
// CharsPerRow bytes) with its runs; the count of columns.
int ConvertRow(const DraftLineRow& row, BYTE* buffer, Run* runs, int* runCount) {
  *runCount = 0;
  DraftText t(row.paragraph);
  if (!t.text) return 0;
  const BYTE* text = t.text;
  const WORD length = t.record->length;
  const int room = Draft.CharsPerRow;
  const bool tabs = (Shown.DisplayOptions & kDraftTabsAndReturns) != 0;
  WORD mask = row.attributes;
  int n = 0;
  // Adds one column and opens a new run when the attribute state has changed since the last one.
  // Once the run table is full, further columns are counted into its last run, so no column is
  // lost though its attributes may differ.
  auto put = [&](BYTE c) {
    if (n >= room) return;
    if (*runCount == 0 || runs[*runCount - 1].attributes != mask) {
      if (*runCount < kDraftMaxRuns) {
        runs[(*runCount)++] = {n, 0, mask};
      }
    }
    buffer[n++] = c;
    ++runs[*runCount - 1].count;
  };
  DWORD end = std::min<DWORD>(DWORD(row.offset) + row.length, length);
  // A plain row was laid out as one column for each byte, so its bytes are copied unchanged under
  // the row's starting attributes. A closing zero byte goes to the slow path, because it has to
  // become a space or a pilcrow.
  if ((row.flags & kRowPlain) && end > row.offset && text[end - 1] != 0) {
    for (DWORD a = row.offset; a < end; ++a) put(text[a]);
    return n;
  }
  for (WORD a = row.offset; a < end && n < room;) {
    BYTE b = text[a];
    WORD bytes = 1;
    if (b >= 32) {
      put(b);
    } else if (b == 0) {
      // The pilcrow stands for a paragraph end with another paragraph after it. The stream's last
      // zero byte shows as a space, which keeps the one column that layout counted for it.
      bool following = a + 1 >= length && NextParagraph(row.paragraph) != kNoRecord;
      put(tabs && following ? kDraftPilcrow : BYTE(' '));
    } else if (b == kTab) {
      // The arrow fills five columns. Layout counts kDraftTabColumns for the same tab, so the two
      // must agree, or the drawn columns drift from the row's width.
      if (tabs)
        for (const char* s = "---->"; *s; ++s) put(BYTE(*s));
      else
        put(' ');
    } else if (b == kLineBreak) {
      put('|');
    } else if (b == kToggleCode) {
      bytes = std::max<WORD>(1, CodeLength(text, a, length));
      // A toggle takes no column. It changes the state that put compares, so the next visible
      // character starts a new run.
      if (a + 1 < length) ApplyAttributeToggle(text[a + 1], &mask);
    } else if (b == kFieldCode || b == kBracketOpen) {
      // The call leaves the code's display text in CodeScan.CodeTextBuffer, so it is copied out
      // before another code is measured.
      int columns = DraftItemColumns(text, a, length, &bytes);
      // The text is cut at the row's end (a code alone in a narrow row).
      for (int i = 0; i < columns && n < room; ++i) put(BYTE(CodeScan.CodeTextBuffer[i]));
    } else {
      bytes = std::max<WORD>(1, CodeLength(text, a, length));
    }
    // The sum is made in 32 bits and held to the length, so a long code near the top of the WORD
    // range cannot wrap the offset back to the start.
    a = WORD(std::min<DWORD>(DWORD(a) + bytes, length));
  }
  return n;
}

}  // namespace

COLORREF DraftPaletteColour(int index) { return TextColour(index); }

// Uses are counted: nested callers share one device context, and each acquire is paired with a
// ReleaseDraftDC. When GetDC fails the count stays 0, where a release returns at once.
HDC AcquireDraftDC() {
  if (!Draft.Window) return 0;
  if (Draft.DCUses == 0) {
    Draft.DC = GetDC(Draft.Window);
    if (!Draft.DC) return 0;
    // The caret is inverted pixels: off while the rows are drawn.
    if (Draft.CaretState & 0x02) {
      HideDraftCaret();
      // Remembers that the caret was hidden here, so that the last release shows it again.
      Draft.CaretAfterDC = true;
    }
    // A fresh device context already has black text on white, so just differing system colours are
    // set.
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    if (text != 0) SetTextColor(Draft.DC, text);
    COLORREF background = GetSysColor(COLOR_WINDOW);
    if (background != RGB(255, 255, 255)) SetBkColor(Draft.DC, background);
    // The low byte is the major version. Below 3 the context keeps its own font, 3 gets the system
    // fixed font and later versions the ANSI one.
    if (LOBYTE(LOWORD(GetVersion())) > 2)
      Draft.SavedFont = SelectObject(Draft.DC, GetStockObject(LOBYTE(LOWORD(GetVersion())) == 3 ? SYSTEM_FIXED_FONT
                                                                                               : ANSI_FIXED_FONT));
  }
  ++Draft.DCUses;
  return Draft.DC;
}

void ReleaseDraftDC() {
  if (Draft.DCUses <= 0) return;
  if (Draft.DCUses == 1 && Draft.DC) {
    // The old font goes back in before the context is given up. This happens at the last use
    // alone, since outer callers still draw with the fixed font.
    if (Draft.SavedFont) SelectObject(Draft.DC, Draft.SavedFont);
    Draft.SavedFont = 0;
    ReleaseDC(Draft.Window, Draft.DC);
    Draft.DC = 0;
  }
  if (--Draft.DCUses == 0 && Draft.CaretAfterDC) {
    Draft.CaretAfterDC = false;
    ShowDraftCaret();
  }
}

// 0x0008 has one bit and gives entry 3, while 0x000A has two and gives the entry for several. Zero
// would also land there, so PaintDraftRow tests for it before calling.
COLORREF GetDraftAttributeColor(WORD attributeBits) {
  if (std::popcount(attributeBits) == 1) return PaletteEntry(std::countr_zero(attributeBits));
  return PaletteEntry(kMultipleEntry);
}

bool DraftRowSelection(int slot, int* fromX, int* toX);

// Erases the row from fromColumn on, draws its text over that and inverts the selected part last,
// as the inversion works on the finished pixels.
void PaintDraftRow(int slot, int fromColumn, HDC dc) {
  DraftLineRow* rows = DraftRows();
  if (!rows || !dc || slot < 0 || slot >= Draft.RowCount) return;
  DraftLineRow& row = rows[slot];
  int top = row.y, bottom = row.y + Draft.RowHeight;
  int from = 0, to = 0;
  // An invalid slot directly below a separator is blanked in the same way, but gets no selection.
  if ((row.flags & kRowSeparator) || (!(row.flags & kRowValid) && slot > 0 && (rows[slot - 1].flags & kRowSeparator))) {
    EraseStrip(dc, Draft.LeftMargin, top, TextRight(), bottom);
    if ((row.flags & kRowValid) && DraftRowSelection(slot, &from, &to)) {
      RECT r{from, top, to, bottom};
      InvertRect(dc, &r);
      Draft.HighlightShown = true;
    }
    row.flags &= BYTE(~kRowNeedsPainting);
    return;
  }
  if (!(row.flags & kRowValid)) {
    EraseStrip(dc, Draft.LeftMargin, top, TextRight(), bottom);
    return;
  }
  // With an indent of 4 columns and characters 8 pixels wide, a paragraph's first row starts 32
  // pixels right of the margin; its other rows start at the margin.
  int indent = DraftRowIndent(row.offset);
  int textLeft = Draft.LeftMargin + indent * Draft.AvgCharWidth;
  BYTE* buffer = Draft.LineBuffer ? static_cast<BYTE*>(NearPtr(Draft.LineBuffer)) : nullptr;
  // Leaving here keeps kRowNeedsPainting set, so the row still counts as undrawn.
  if (!buffer) return;
  Run runs[kDraftMaxRuns];
  int runCount = 0;
  int columns = ConvertRow(row, buffer, runs, &runCount);
  fromColumn = std::clamp(fromColumn, 0, std::max(columns, 0));
  // Drawing from column 0 also clears the indent; a later column leaves everything left of it
  // untouched.
  int eraseFrom = fromColumn == 0 ? Draft.LeftMargin : textLeft + fromColumn * Draft.AvgCharWidth;
  EraseStrip(dc, eraseFrom, top, TextRight(), bottom);
  bool alignment = false;
  if (ParagraphRecord* p = LockParagraph(row.paragraph)) {
    // Any of these bits changes the colours of the whole row: unattributed text takes the
    // alignment entry and attributed text the one for several.
    alignment = (p->state & kParagraphAlignBits) != 0;
    UnlockParagraph(row.paragraph, false);
  }
  COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);
  // The strip is already erased. An opaque background would let the second strike below wipe out
  // part of the first.
  int oldMode = SetBkMode(dc, TRANSPARENT);
  if (Monochrome(dc)) {
    SetTextColor(dc, windowText);
    if (columns > fromColumn)
      TextOut(dc, textLeft + fromColumn * Draft.AvgCharWidth, top, reinterpret_cast<LPCSTR>(buffer + fromColumn),
              columns - fromColumn);
    // Attributes have no colour here, so a run that has one is struck again one pixel to the
    // right. Its start is held to fromColumn, so columns left alone above are not thickened.
    for (int i = 0; i < runCount; ++i) {
      const Run& run = runs[i];
      int start = std::max(run.from, fromColumn), end = run.from + run.count;
      if (!run.attributes || end <= start) continue;
      TextOut(dc, textLeft + start * Draft.AvgCharWidth + 1, top, reinterpret_cast<LPCSTR>(buffer + start),
              end - start);
    }
  } else {
    for (int i = 0; i < runCount; ++i) {
      const Run& run = runs[i];
      int start = std::max(run.from, fromColumn);
      // The last run drawn takes every column left (runs past the table's room).
      int end = i + 1 == runCount ? columns : run.from + run.count;
      if (end <= start) continue;
      COLORREF colour = windowText;
      if (alignment)
        colour = PaletteEntry(run.attributes ? kMultipleEntry : kAlignmentEntry);
      else if (run.attributes)
        colour = GetDraftAttributeColor(run.attributes);
      SetTextColor(dc, colour);
      TextOut(dc, textLeft + start * Draft.AvgCharWidth, top, reinterpret_cast<LPCSTR>(buffer + start), end - start);
    }
    // The context is shared by nested users, so the run colour must not stay behind in it.
    SetTextColor(dc, windowText);
  }
  SetBkMode(dc, oldMode);
  if (DraftRowSelection(slot, &from, &to)) {
    RECT r{from, top, to, bottom};
    InvertRect(dc, &r);
    Draft.HighlightShown = true;
  }
  row.flags &= BYTE(~kRowNeedsPainting);
}

// Clears the full width from the first invalid slot to the window's bottom, or from below the
// table when all slots are valid: a leading of 2 and 20 rows of 16 pixels start it at 322.
void EraseBelowDraftRows(HDC dc) {
  DraftLineRow* rows = DraftRows();
  if (!rows || !dc) return;
  int slot = 0;
  while (slot < Draft.RowCount && (rows[slot].flags & kRowValid)) ++slot;
  int top = slot < Draft.RowCount ? rows[slot].y : Draft.ExternalLeading + Draft.RowCount * Draft.RowHeight;
  EraseStrip(dc, 0, top, Draft.ClientWidth, Draft.ClientHeight);
}

// With every unset, valid rows are drawn only if flagged. The first invalid slot clears all the
// space below it, so later ones need no erase.
void PaintDraftRows(HDC dc, int first, int end, bool every) {
  DraftLineRow* rows = DraftRows();
  if (!rows || !dc) return;
  end = std::min(end, Draft.RowCount);
  bool erased = false;
  for (int i = std::max(first, 0); i < end; ++i) {
    if (!(rows[i].flags & kRowValid)) {
      if (!erased) EraseBelowDraftRows(dc);
      erased = true;
      continue;
    }
    if (every || (rows[i].flags & kRowNeedsPainting)) PaintDraftRow(i, 0, dc);
  }
}

void PaintDraftWindow() {
  if (!Draft.Window) return;
  PAINTSTRUCT ps;
  BeginPaint(Draft.Window, &ps);
  RECT paint = ps.rcPaint;
  // The pair validates the update region, which stops WM_PAINT from coming again. Its rectangle is
  // kept, and the drawing goes through the shared context with the fixed font.
  EndPaint(Draft.Window, &ps);
  DraftLineRow* rows = DraftRows();
  HDC dc = AcquireDraftDC();
  if (!dc) return;
  if (!rows || !DraftTableReady()) {
    EraseStrip(dc, paint.left, paint.top, paint.right, paint.bottom);
    ReleaseDraftDC();
    return;
  }
  // Stale rows are wrapped again before the loop reads them, otherwise it would draw from offsets
  // that no longer fit the text.
  ValidateDraftRows();
  // The margins and the strip right of the text belong to no row.
  EraseStrip(dc, paint.left, paint.top, std::min<int>(paint.right, Draft.LeftMargin), paint.bottom);
  EraseStrip(dc, std::max<int>(paint.left, TextRight()), paint.top, paint.right, paint.bottom);
  EraseStrip(dc, paint.left, paint.top, paint.right, std::min<int>(paint.bottom, Draft.ExternalLeading));
  bool erased = false;
  for (int i = 0; i < Draft.RowCount; ++i) {
    int top = rows[i].y, bottom = top + Draft.RowHeight;
    // A row that merely touches the rectangle's edge is skipped; one that overlaps it is drawn
    // whole.
    if (bottom <= paint.top || top >= paint.bottom) continue;
    if (!(rows[i].flags & kRowValid)) {
      if (!erased) EraseBelowDraftRows(dc);
      erased = true;
      continue;
    }
    PaintDraftRow(i, 0, dc);
  }
  int below = Draft.ExternalLeading + Draft.RowCount * Draft.RowHeight;
  if (paint.bottom > below) EraseStrip(dc, paint.left, below, paint.right, paint.bottom);
  ReleaseDraftDC();
  PlaceDraftCaret(false);
}

void RedrawDraftView(bool repaint) {
  DraftLineRow* rows = DraftRows();
  if (!rows) return;
  if (repaint) {
    // Held across the layout, whose own acquire and release then nest inside this one, so the
    // caret is hidden and shown once.
    AcquireDraftDC();
    // A separator in the first slot is dropped and the table starts with the text row below it.
    int slot = (rows[0].flags & kRowSeparator) && Draft.RowCount > 1 ? 1 : 0;
    if (rows[slot].flags & kRowValid) {
      const DraftLineRow& r = rows[slot];
      LayoutDraftRows(r.paragraph, r.offset, (r.flags & kRowSeparator) != 0, 0, Draft.RowCount, true);
    }
    ReleaseDraftDC();
  }
  int caretWidth = 2 * GetSystemMetrics(SM_CXBORDER);
  if (Selection.CaretParagraph == kNoRecord) {
    Draft.CaretX = Draft.FirstLineIndent * Draft.AvgCharWidth + Draft.LeftMargin - caretWidth / 2;
    Draft.CaretY = Draft.ExternalLeading;
  } else if (!PlaceDraftCaret(false)) {
    // One row height above the window, which puts a caret that has no place in the table out of
    // sight.
    Draft.CaretY = -Draft.RowHeight;
  }
  DestroyDraftCaret();
  CreateDraftCaret();
  Draft.RememberedX = 0;
}
