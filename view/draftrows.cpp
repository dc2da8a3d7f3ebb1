// The draft view's row table: paragraphs wrapped at word starts into rows
// of fixed-pitch columns, forwards and backwards, the table moved by rows,
// and the scroll bar's position from the first shown row.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "view/draft.h"
#include "view/drafttext.h"
#include "view/viewstate.h"

// Null when there is no table. Valid rows fill the table from slot 0 without gaps, which is why
// loops here stop at the first invalid one.
DraftLineRow* DraftRows() { return Draft.Table ? Rec<DraftLineRow>(Draft.Table) : nullptr; }

namespace {

bool TabsAndReturns() { return (Shown.DisplayOptions & kDraftTabsAndReturns) != 0; }

// A separator names the paragraph above it, not the one below. LayoutRowAfter and LayoutRowBefore
// both step from that paragraph, so the choice must stay the same in both directions.
DraftLineRow SeparatorAfter(RecordHandle paragraph) {
  DraftLineRow row{};
  row.paragraph = paragraph;
  row.flags = kRowValid | kRowSeparator;
  return row;
}

WORD LengthOf(RecordHandle h) { return ParagraphLength(h); }

// Whether the text row ends its paragraph.
bool EndsParagraph(const DraftLineRow& row) { return DWORD(row.offset) + row.length >= LengthOf(row.paragraph); }

}  // namespace

bool DraftSpaceBetweenParagraphs() { return (Shown.DisplayOptions & kDraftSpaceBetweenParagraphs) != 0; }

// Applies to the row at offset 0. With 10 columns an indent of 9 is kept, since it leaves one
// column, and an indent of 10 gives 0.
int DraftRowIndent(WORD offset) {
  if (offset != 0 || Draft.FirstLineIndent <= 0) return 0;
  // An indent that would leave no column is dropped.
  return Draft.CharsPerRow - Draft.FirstLineIndent >= 1 ? Draft.FirstLineIndent : 0;
}

// At least 1, so the wrapping has a column to fill. With 60 columns and an indent of 5, the first
// row gets 55 and later rows 60.
int DraftRowLimit(WORD offset) { return std::max(1, Draft.CharsPerRow - DraftRowIndent(offset)); }

// Measures the item at a position: the result is its columns, and bytes is how far to step, at
// least 1 so that a scan cannot stall. Layout and painting both use it for field and bracket
// codes, which keeps their column counts equal.
int DraftItemColumns(const BYTE* text, WORD at, WORD length, WORD* bytes) {
  BYTE b = text[at];
  *bytes = 1;
  if (b == kToggleCode || b == kDataCode) {
    *bytes = std::max<WORD>(1, CodeLength(text, at, length));
    return 0;
  }
  if (b == kFieldCode) {
    *bytes = std::max<WORD>(1, CodeLength(text, at, length));
    // A field code cut off after its first byte has nothing to show and takes no column.
    return at + 1 < length ? FieldCodeText(text + at + 1) : 0;
  }
  if (b == kBracketOpen) {
    WORD n = 0;
    WORD w = BracketCodeText(text, at, length, &n);
    *bytes = std::max<WORD>(1, n);
    return w;
  }
  if (b == kTab) return TabsAndReturns() ? kDraftTabColumns : 1;
  if (b >= 32 || b == 0 || b == kLineBreak) return 1;
  return 0;
}

// Walks the text until a column goes past the limit, then cuts back to the last word start, or in
// mid-word if there is none. The offset has to be a row start. The slot's y is not touched.
void LayoutDraftRow(DraftLineRow* row, RecordHandle paragraph, WORD offset, const DraftLineRow* above) {
  row->paragraph = paragraph;
  row->offset = offset;
  // The painting flag is the one bit that survives, so a stale mark ends here. Plain is assumed
  // until the walk meets a byte that needs converting.
  row->flags = BYTE((row->flags & kRowNeedsPainting) | kRowValid | kRowPlain);
  // When the row above ends exactly here, its state is carried on through its own bytes; otherwise
  // the toggles are read from the paragraph's start.
  if (above && (above->flags & kRowValid) && !(above->flags & kRowSeparator) && above->paragraph == paragraph &&
      above->offset + above->length == offset)
    row->attributes = AttributeStateAt(above->attributes, above->length, above->offset, paragraph);
  else
    row->attributes = offset > 0 ? AttributeStateAt(0, offset, 0, paragraph) : 0;
  DraftText t(paragraph);
  if (!t.text || offset >= t.record->length) {
    // Text that cannot be had shows as one empty row to the paragraph's end.
    WORD length = t.record ? t.record->length : 1;
    // Never 0, because callers find the next row by adding the length.
    row->length = WORD(offset < length ? length - offset : 1);
    row->width = 1;
    row->flags &= BYTE(~kRowPlain);
    return;
  }
  const BYTE* text = t.text;
  const WORD length = t.record->length;
  const int limit = DraftRowLimit(offset);
  const bool tabs = TabsAndReturns();
  int c = 0;
  int wordColumn = -1;
  WORD wordOffset = 0;
  bool afterBreak = false;
  WORD cut = offset;
  WORD a = offset;
  bool plain = true;
  // The walk goes on at exactly the limit. That takes in codes without columns that follow a full
  // row, and needs one more visible item to prove that the text overflows.
  while (a < length && c <= limit) {
    BYTE b = text[a];
    if (b >= 32 || b == 0 || b == kTab || b == kLineBreak) {
      if (b < 32) plain = false;
      // These bytes take a column and open a place to wrap. A line break byte does no more than
      // that: it does not end the row.
      if (b == Draft.BreakChar || b == 0 || b == kTab || b == kLineBreak) {
        afterBreak = true;
      } else if (afterBreak) {
        wordColumn = c;
        wordOffset = a;
        afterBreak = false;
      }
      int columns = 1;
      if (b == kTab && tabs) {
        columns = kDraftTabColumns;
        // A shown tab is not split. If it does not fit, the row ends before it and the tab opens
        // the next row.
        if (c + columns > limit) {
          // A tab wider than an empty row takes the row alone.
          if (c == 0) {
            c = limit;
            ++a;
          }
          break;
        }
      }
      c += columns;
      // Once the limit is passed, cut is the offset of the byte that went over, which is where a
      // row without a word start is broken.
      if (c >= limit) cut = a;
      ++a;
      continue;
    }
    WORD bytes = 1;
    int columns = DraftItemColumns(text, a, length, &bytes);
    plain = false;
    if (b == kFieldCode || b == kBracketOpen) {
      if (columns > 0 && afterBreak) {
        wordColumn = c;
        wordOffset = a;
        afterBreak = false;
      }
      // A code's text is not split by wrapping either: it moves down whole. At column 0 the row
      // takes the code anyway, or it would end where it began and the same code would come up
      // again.
      if (c + columns > limit) {
        if (c == 0) {
          c = limit;
          a = WORD(std::min<DWORD>(DWORD(a) + bytes, length));
        }
        break;
      }
      c += columns;
    }
    a = WORD(std::min<DWORD>(DWORD(a) + bytes, length));
  }
  WORD end = a;
  // With a limit of 10, "hello world" reaches column 11 with the word start at column 6, so the
  // row keeps "hello " and has width 6. Eleven letters without a break keep ten, by way of cut. A
  // trailing space or zero byte needs a column too, so a word filling the row to its end moves
  // down with it.
  if (c > limit) {
    if (wordColumn > 0) {
      end = wordOffset;
      c = wordColumn;
    } else {
      end = cut;
      c = limit;
    }
  }
  // Moves the end on to a place where the caret can stand, so the next row starts at a caret stop.
  // With no such place left, the row takes the rest of the paragraph.
  WORD stop = end < length ? SkipToCaretStop(text, t.record, end) : kNoOffset;
  row->length = WORD((stop == kNoOffset ? length : stop) - offset);
  if (row->length == 0) row->length = 1;
  row->width = short(c);
  if (!plain) row->flags &= BYTE(~kRowPlain);
}

// The order is the rest of the paragraph, then a separator if spacing is on, then the next
// paragraph. The last paragraph gets a separator as well, so with spacing on the result is false
// only after that one.
bool LayoutRowAfter(DraftLineRow* out, const DraftLineRow& row) {
  RecordHandle p = row.paragraph;
  if (!(row.flags & kRowSeparator)) {
    DWORD end = DWORD(row.offset) + row.length;
    if (end < LengthOf(p)) {
      // LayoutDraftRow keeps a painting flag it finds, so a reused row has to be cleared first.
      out->flags = 0;
      LayoutDraftRow(out, p, WORD(end), &row);
      return true;
    }
    if (DraftSpaceBetweenParagraphs()) {
      *out = SeparatorAfter(p);
      return true;
    }
  }
  RecordHandle next = NextParagraph(p);
  if (next == kNoRecord) return false;
  out->flags = 0;
  LayoutDraftRow(out, next, 0, nullptr);
  return true;
}

// Cached starts hold only for the text and column settings they were wrapped with. RowEndingAt
// does not check them, so they must be dropped when either changes.
void ForgetDraftRowCache() {
  Draft.CacheParagraph = kNoRecord;
  Draft.CacheCount = 0;
}

namespace {

// Holds starts of one paragraph; another paragraph empties the list. A full list drops its oldest
// entry. Entries stay in the order they came, not sorted by offset.
void CacheRowStart(RecordHandle p, WORD start) {
  if (Draft.CacheParagraph != p) {
    Draft.CacheParagraph = p;
    Draft.CacheCount = 0;
  }
  for (int i = 0; i < Draft.CacheCount; ++i)
    if (Draft.CacheStarts[i] == start) return;
  if (Draft.CacheCount == kDraftRowStartCacheSize) {
    std::memmove(Draft.CacheStarts, Draft.CacheStarts + 1, sizeof(WORD) * (kDraftRowStartCacheSize - 1));
    --Draft.CacheCount;
  }
  Draft.CacheStarts[Draft.CacheCount++] = start;
}

// The row of p that ends at end (the paragraph's length for its last row),
// wrapped from the paragraph's start or a cached row start before it.
DraftLineRow RowEndingAt(RecordHandle p, WORD end) {
  // Where a row starts depends on the wrapping before it, so it cannot be found from its end
  // alone. The nearest cached start below the end saves work: with 0, 40 and 85 cached and an end
  // of 120, wrapping begins at 85.
  WORD start = 0;
  if (Draft.CacheParagraph == p)
    for (int i = 0; i < Draft.CacheCount; ++i)
      if (Draft.CacheStarts[i] < end && Draft.CacheStarts[i] > start) start = Draft.CacheStarts[i];
  DraftLineRow row{};
  DraftLineRow previous{};
  bool havePrevious = false;
  for (;;) {
    row.flags = 0;
    LayoutDraftRow(&row, p, start, havePrevious ? &previous : nullptr);
    CacheRowStart(p, start);
    DWORD next = DWORD(start) + row.length;
    // Also true when the row runs past end, so an end that is no row boundary yields the row that
    // contains it.
    if (next >= end) return row;
    previous = row;
    havePrevious = true;
    start = WORD(next);
  }
}

}  // namespace

// The mirror of LayoutRowAfter: a separator leads to the last row of its own paragraph, and a
// paragraph's first row to the separator above it if spacing is on. False means the stream's
// start.
bool LayoutRowBefore(DraftLineRow* out, const DraftLineRow& row) {
  RecordHandle p = row.paragraph;
  if (row.flags & kRowSeparator) {
    *out = RowEndingAt(p, LengthOf(p));
    return true;
  }
  if (row.offset > 0) {
    *out = RowEndingAt(p, row.offset);
    return true;
  }
  RecordHandle previous = PrevParagraph(p);
  if (previous == kNoRecord) return false;
  if (DraftSpaceBetweenParagraphs()) {
    *out = SeparatorAfter(previous);
    return true;
  }
  *out = RowEndingAt(previous, LengthOf(previous));
  return true;
}

// Fills the slots from first up to end with consecutive rows, beginning at the given position.
// Slots left over when the text runs out stay invalid. Slot first is written before any bound is
// tested, so it must lie inside the table.
void LayoutDraftRows(RecordHandle paragraph, WORD offset, bool separator, int first, int end, bool paint) {
  DraftLineRow* rows = DraftRows();
  if (!rows) return;
  end = std::min(end, Draft.RowCount);
  for (int i = first; i < end; ++i) rows[i].flags = 0;
  if (paragraph == kNoRecord) {
    if (paint) PaintDraftRows(AcquireDraftDC(), first, end, true), ReleaseDraftDC();
    return;
  }
  DraftLineRow current{};
  if (separator) {
    current = SeparatorAfter(paragraph);
  } else {
    const DraftLineRow* above = first > 0 ? &rows[first - 1] : nullptr;
    LayoutDraftRow(&current, paragraph, offset, above);
  }
  int slot = first;
  for (;;) {
    // The y belongs to the slot, not to the text in it, so it is saved across the copy.
    short y = rows[slot].y;
    rows[slot] = current;
    rows[slot].y = y;
    rows[slot].flags |= kRowNeedsPainting;
    if (++slot >= end) break;
    if (!LayoutRowAfter(&current, rows[slot - 1])) break;
  }
  if (paint) {
    HDC dc = AcquireDraftDC();
    PaintDraftRows(dc, first, end, true);
    ReleaseDraftDC();
    // Without paint the scroll bar is left alone too; ScrollDraftRows updates it after its own
    // drawing.
    UpdateDraftScrollBar();
  }
}

int FirstDraftTextSlot() {
  DraftLineRow* rows = DraftRows();
  if (!rows) return -1;
  for (int i = 0; i < Draft.RowCount && (rows[i].flags & kRowValid); ++i)
    if (!(rows[i].flags & kRowSeparator)) return i;
  return -1;
}

int LastDraftTextSlot() {
  DraftLineRow* rows = DraftRows();
  if (!rows) return -1;
  int last = -1;
  for (int i = 0; i < Draft.RowCount && (rows[i].flags & kRowValid); ++i)
    if (!(rows[i].flags & kRowSeparator)) last = i;
  return last;
}

// Wraps the paragraph from its start until a row holds the offset, and stores that row in the
// slot. The neighbouring slots are not adjusted, so the table does not join up until
// RebuildDraftLines lays it out again.
void DraftRowAt(int slot, RecordHandle paragraph, WORD offset) {
  DraftLineRow* rows = DraftRows();
  if (!rows || slot < 0 || slot >= Draft.RowCount) return;
  DraftLineRow row{};
  DraftLineRow previous{};
  bool havePrevious = false;
  WORD start = 0;
  WORD length = LengthOf(paragraph);
  for (;;) {
    row.flags = 0;
    LayoutDraftRow(&row, paragraph, start, havePrevious ? &previous : nullptr);
    DWORD next = DWORD(start) + row.length;
    // The row holding the offset; a caret at the very end is on the last row.
    if (offset < next || next >= length) break;
    previous = row;
    havePrevious = true;
    start = WORD(next);
  }
  short y = rows[slot].y;
  rows[slot] = row;
  rows[slot].y = y;
  rows[slot].flags |= kRowNeedsPainting;
}

// Puts the row with the offset at the wanted slot, steps back one row for each slot above it, then
// lays out the whole table from the row reached. If the slot is 5 and only 3 rows come before, the
// row ends up at slot 3.
void RebuildDraftLines(RecordHandle paragraph, WORD offset, int slot, bool paint) {
  DraftLineRow* rows = DraftRows();
  if (!rows || paragraph == kNoRecord) return;
  slot = std::clamp(slot, 0, Draft.RowCount - 1);
  DraftRowAt(slot, paragraph, offset);
  DraftLineRow top = rows[slot];
  // The rows above, backwards; at the stream's start the row goes up.
  int at = slot;
  while (at > 0) {
    DraftLineRow before{};
    if (!LayoutRowBefore(&before, top)) break;
    top = before;
    --at;
  }
  short y = rows[0].y;
  rows[0] = top;
  rows[0].y = y;
  LayoutDraftRows(top.paragraph, top.offset, (top.flags & kRowSeparator) != 0, 0, Draft.RowCount, paint);
}

// A row's range excludes its end: with rows 0 to 40 and 40 to 85, offset 40 is found on the
// second. The result is -1 when no shown row holds the position.
int FindDraftLine(RecordHandle paragraph, WORD offset) {
  DraftLineRow* rows = DraftRows();
  if (!rows) return -1;
  int last = -1;
  for (int i = 0; i < Draft.RowCount && (rows[i].flags & kRowValid); ++i) {
    const DraftLineRow& r = rows[i];
    if (r.flags & kRowSeparator) continue;
    last = i;
    if (r.paragraph != paragraph) continue;
    if (offset >= r.offset && offset < r.offset + r.length) return i;
  }
  // The last row also holds a position at its very end when the caret is on it.
  if (last >= 0 && rows[last].paragraph == paragraph && offset == rows[last].offset + rows[last].length &&
      Draft.CaretY == rows[last].y)
    return last;
  return -1;
}

// Wrapping again from the first stale row renews all the slots below it, so one pass is enough.
// Nothing is drawn here; the new rows are flagged for painting.
void ValidateDraftRows() {
  DraftLineRow* rows = DraftRows();
  if (!rows) return;
  for (int i = 0; i < Draft.RowCount && (rows[i].flags & kRowValid); ++i) {
    if (!(rows[i].flags & kRowStale)) continue;
    if (i == 0) {
      LayoutDraftRows(rows[0].paragraph, rows[0].offset, (rows[0].flags & kRowSeparator) != 0, 0, Draft.RowCount,
                      false);
    } else {
      DraftLineRow next{};
      // The row above is not stale, so the position after it is a sound place to continue. If
      // nothing follows it any more, the remaining slots lose their valid flag.
      if (LayoutRowAfter(&next, rows[i - 1]))
        LayoutDraftRows(next.paragraph, next.offset, (next.flags & kRowSeparator) != 0, i, Draft.RowCount, false);
      else
        for (int j = i; j < Draft.RowCount; ++j) rows[j].flags = kRowNeedsPainting;
    }
    return;
  }
}

bool DraftShowsStreamStart() {
  DraftLineRow* rows = DraftRows();
  if (!rows || !(rows[0].flags & kRowValid)) return true;
  DraftLineRow before{};
  return !LayoutRowBefore(&before, rows[0]);
}

bool DraftShowsStreamEnd() {
  DraftLineRow* rows = DraftRows();
  if (!rows) return true;
  int last = Draft.RowCount - 1;
  // An unused last slot means the text ended inside the table.
  if (!(rows[last].flags & kRowValid)) return true;
  DraftLineRow after{};
  return !LayoutRowAfter(&after, rows[last]);
}

// Moves the table by up to n rows, forward when n is positive, and returns the signed number
// really moved, which is smaller near either end of the stream.
int ScrollDraftRows(int n) {
  DraftLineRow* rows = DraftRows();
  if (!rows || n == 0 || !(rows[0].flags & kRowValid)) return 0;
  // The new first row, n rows on (or back) in the text.
  DraftLineRow top = rows[0];
  int moved = 0;
  if (n > 0) {
    // Forward only by the rows that follow the last shown one.
    int last = Draft.RowCount - 1;
    if (!(rows[last].flags & kRowValid)) return 0;
    DraftLineRow probe = rows[last];
    int available = 0;
    // Counts the rows below the table before moving the top, so the stream's last row stops in the
    // last slot and does not scroll on upwards.
    while (available < n) {
      DraftLineRow next{};
      if (!LayoutRowAfter(&next, probe)) break;
      probe = next;
      ++available;
    }
    while (moved < available) {
      DraftLineRow next{};
      if (!LayoutRowAfter(&next, top)) break;
      top = next;
      ++moved;
    }
  } else {
    while (moved < -n) {
      DraftLineRow before{};
      if (!LayoutRowBefore(&before, top)) break;
      top = before;
      ++moved;
    }
  }
  if (moved == 0) return 0;
  int shift = n > 0 ? moved : -moved;
  // The rows that stay only change their slot: their pixels move with
  // them; every other slot is painted anew.
  int count = Draft.RowCount;
  // The layout below overwrites the table, and the old rows are needed afterwards to tell which
  // pixels can be kept.
  std::vector<DraftLineRow> saved(rows, rows + count);
  LayoutDraftRows(top.paragraph, top.offset, (top.flags & kRowSeparator) != 0, 0, count, false);
  // UpdateDraftScrollBar reads these marks to choose between adding and subtracting bytes, so they
  // are set before it is called.
  if (shift > 0)
    Draft.ScrolledDown = true;
  else
    Draft.ScrolledUp = true;
  // A move of a full table or more leaves no row on the screen to keep, so no pixels are shifted.
  if (Draft.Window && moved < count) {
    RECT area{0, rows[0].y, Draft.ClientWidth, rows[0].y + count * Draft.RowHeight};
    HideDraftCaret();
    ScrollWindow(Draft.Window, 0, -shift * Draft.RowHeight, &area, &area);
  }
  // After a shift of 3, slot 0 is compared with old slot 3. A row still waiting to be painted has
  // no good pixels to move, so it stays flagged even when its text matches.
  for (int i = 0; i < count; ++i) {
    int from = i + shift;
    bool same = moved < count && from >= 0 && from < count &&
                (saved[from].flags & kRowValid) == (rows[i].flags & kRowValid) &&
                saved[from].paragraph == rows[i].paragraph && saved[from].offset == rows[i].offset &&
                saved[from].length == rows[i].length && saved[from].width == rows[i].width &&
                (saved[from].flags & kRowSeparator) == (rows[i].flags & kRowSeparator) &&
                !(saved[from].flags & kRowNeedsPainting);
    if (same) rows[i].flags &= BYTE(~kRowNeedsPainting);
  }
  HDC dc = AcquireDraftDC();
  PaintDraftRows(dc, 0, count, false);
  ReleaseDraftDC();
  // ScrollWindow marks the uncovered strip for WM_PAINT. It has just been drawn, so the mark is
  // removed.
  if (Draft.Window) ValidateRect(Draft.Window, nullptr);
  UpdateDraftScrollBar();
  return shift;
}

void UpdateDraftScrollBar() {
  DraftLineRow* rows = DraftRows();
  HWND bar = View.VerticalScrollBar;
  DWORD total = DocumentText.DocumentLength;
  // Keeps the range within 0x7FFF. For a length of 100000 the scale is 100000 / 32767 + 1 = 4 and
  // the range 25000.
  Draft.Scale = total / 0x7FFF + 1;
  int range = int(total / Draft.Scale);
  if (bar) SetScrollRange(bar, SB_CTL, 0, std::max(range, 1), FALSE);
  int slot = FirstDraftTextSlot();
  if (!rows || slot < 0) {
    Draft.Position = 0;
    Draft.PositionKnown = false;
    if (bar) SetScrollPos(bar, SB_CTL, 0, TRUE);
    return;
  }
  const DraftLineRow& row = rows[slot];
  // The same top row needs no new count. The direction marks are cleared all the same, since they
  // describe moves since the last report.
  if (Draft.PositionKnown && row.paragraph == Draft.ReportedTop.paragraph && row.offset == Draft.ReportedTop.offset) {
    Draft.ScrolledUp = Draft.ScrolledDown = false;
    return;
  }
  RecordHandle head = *DocumentText.CurrentStream;
  // Byte position of the top row, counted from the last reported one where possible, so that a
  // long document is not walked on each scroll.
  DWORD bytes = 0;
  if (row.paragraph == head && row.offset == 0) {
    bytes = 0;
  } else if (Draft.PositionKnown && Draft.ReportedTop.paragraph != kNoRecord &&
             row.paragraph == Draft.ReportedTop.paragraph) {
    // Same paragraph: if 5000 was reported at offset 40, offset 120 gives 5080.
    bytes = Draft.ReportedBytes + row.offset - Draft.ReportedTop.offset;
  } else if (Draft.PositionKnown && Draft.ScrolledDown && !Draft.ScrolledUp) {
    // Going by the chain from the old top is right only if all moves went one way. With both marks
    // set, or neither, the count starts again from the stream's head.
    bytes = Draft.ReportedBytes + ChainLengthBetween(Draft.ReportedTop.paragraph, row.paragraph) + row.offset -
            Draft.ReportedTop.offset;
  } else if (Draft.PositionKnown && Draft.ScrolledUp && !Draft.ScrolledDown) {
    bytes = Draft.ReportedBytes - ChainLengthBetween(row.paragraph, Draft.ReportedTop.paragraph) + row.offset -
            Draft.ReportedTop.offset;
  } else {
    bytes = ChainLengthBetween(head, row.paragraph) + row.offset;
  }
  // Saved as the base for the next update, which needs the row and its byte position to belong
  // together.
  Draft.ReportedTop = {row.paragraph, row.offset};
  Draft.ReportedBytes = bytes;
  Draft.PositionKnown = true;
  Draft.ScrolledUp = Draft.ScrolledDown = false;
  // The stream's last row at the top: the bar's end.
  bool lastRow = !(row.paragraph == head && row.offset == 0) && NextParagraph(row.paragraph) == kNoRecord &&
                 DWORD(row.offset) + row.length >= LengthOf(row.paragraph) &&
                 (slot + 1 >= Draft.RowCount || !(rows[slot + 1].flags & kRowValid) ||
                  (rows[slot + 1].flags & kRowSeparator));
  // The last row's byte position falls short of the document length, so it is sent to the range's
  // end outright. Otherwise bytes are scaled: 60000 at scale 4 gives 15000.
  Draft.Position = lastRow ? range : std::min(range, int(bytes / Draft.Scale));
  if (bar) SetScrollPos(bar, SB_CTL, Draft.Position, TRUE);
}

bool DraftRowEndsParagraph(const DraftLineRow& row) { return EndsParagraph(row); }
