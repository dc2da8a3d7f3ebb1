// The draft view's caret and selection: columns and pixels of a row, hit
// testing, the system caret on its row, the selection's share of each
// row and its extension after a move.
#include <algorithm>

#include "engine/codes.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/user.h"
#include "view/draft.h"
#include "view/drafttext.h"

namespace {

// Twice the system border width. DraftColumnX takes half of it off a column's x so that the caret
// straddles the boundary between two characters, and PageBy adds that half back.
int CaretWidth() { return 2 * GetSystemMetrics(SM_CXBORDER); }

// Where a position stands against the shown rows: a key that orders
// positions of paragraphs shown in the table (the slot of the paragraph's
// first shown row, then the offset); before or after the table when its
// paragraph is not shown.
constexpr long long kBeforeTable = -1;
// Larger than the keys of shown rows: slot * 65536 + offset reaches 1 << 40 only at slot 16777216.
constexpr long long kAfterTable = 1LL << 40;

// The offset counts from the paragraph's start, not the row's, so the rows of a wrapped paragraph
// share one base and order by offset alone. A paragraph first shown in slot 3 gives offset 40 the
// key 3 * 65536 + 40 = 196648. The scan ends at the first row that is not valid.
long long TableKey(TextPosition pos) {
  DraftLineRow* rows = DraftRows();
  if (!rows || pos.paragraph == kNoRecord) return kBeforeTable;
  RecordHandle firstShown = kNoRecord;
  for (int i = 0; i < Draft.RowCount && (rows[i].flags & kRowValid); ++i) {
    if (firstShown == kNoRecord) firstShown = rows[i].paragraph;
    if (rows[i].paragraph == pos.paragraph) return (long long)i * 65536 + pos.offset;
  }
  if (firstShown == kNoRecord) return kBeforeTable;
  // A paragraph without a row lies on one side of the whole table, so comparing it with the first
  // shown paragraph settles which.
  return ParagraphPrecedes(pos.paragraph, firstShown) ? kBeforeTable : kAfterTable;
}

// Adding the row's length to this key gives the key of the row's end, since both lie in the same
// paragraph.
long long RowStartKey(int slot) {
  DraftLineRow* rows = DraftRows();
  return TableKey({rows[slot].paragraph, rows[slot].offset});
}

}  // namespace

// Orders two positions in the document, whether or not they are shown. Equal positions give false.
bool DraftPositionBefore(TextPosition a, TextPosition b) {
  if (a.paragraph == b.paragraph) return a.offset < b.offset;
  long long ka = TableKey(a), kb = TableKey(b);
  // Two paragraphs off the same side of the table share one key, which says nothing of their
  // order; those go on to ParagraphPrecedes.
  if (ka != kb && !(ka == kBeforeTable && kb == kBeforeTable) && !(ka == kAfterTable && kb == kAfterTable))
    return ka < kb;
  return ParagraphPrecedes(a.paragraph, b.paragraph) != FALSE;
}

// Sums the columns of the items from one paragraph offset to another, starting no earlier than the
// row and stopping at the paragraph's length. Both offsets count from the paragraph's start.
int DraftColumnsBetween(const DraftLineRow& row, WORD from, WORD to) {
  DraftText t(row.paragraph);
  if (!t.text) return 0;
  WORD length = t.record->length;
  to = std::min(to, length);
  int c = 0;
  for (WORD a = std::max(from, row.offset); a < to;) {
    WORD bytes = 1;
    c += DraftItemColumns(t.text, a, length, &bytes);
    // Added as a DWORD and capped at the length, so an item near offset 65535 cannot wrap the WORD
    // back to the start and loop for ever.
    a = WORD(std::min<DWORD>(DWORD(a) + bytes, length));
  }
  return std::min<int>(c, row.width);
}

// The reverse of DraftColumnsBetween: walks the row's items until their columns reach the wanted
// one, then moves to a caret stop. Items of no width are stepped over, so the result lies after
// them.
WORD DraftOffsetAtColumn(const DraftLineRow& row, int column) {
  DraftText t(row.paragraph);
  if (!t.text) return row.offset;
  WORD length = t.record->length;
  DWORD end = std::min<DWORD>(DWORD(row.offset) + row.length, length);
  int c = 0;
  WORD a = row.offset;
  while (a < end) {
    WORD bytes = 1;
    int w = DraftItemColumns(t.text, a, length, &bytes);
    // An item 8 columns wide that starts at column 2 has its middle at 6: column 5 gives the
    // offset before it (3 < 4), column 6 the offset after it (4 >= 4).
    if (w > 0 && c + w > column) {
      // Inside a multi-column item: to its nearer edge.
      if (column - c >= (w + 1) / 2 && w > 1) a = WORD(std::min<DWORD>(DWORD(a) + bytes, end));
      break;
    }
    if (w > 0 && c >= column) break;
    c += w;
    a = WORD(std::min<DWORD>(DWORD(a) + bytes, length));
  }
  // The nearest caret stop at or after the column within the row.
  WORD stop = a < length ? SkipToCaretStop(t.text, t.record, a) : kNoOffset;
  // Without a stop in the row the result is the row's end, held to the paragraph's last offset. A
  // wrapped row can thus return its end, which is also the next row's first offset.
  if (stop == kNoOffset || stop > end) stop = WORD(std::min<DWORD>(end, length - 1));
  return std::min<WORD>(stop, WORD(length - 1));
}

// With a margin of 10, an indent of 2, characters 8 wide and a caret 2 wide, column 5 is at 10 + 7
// * 8 - 1 = 65.
int DraftColumnX(const DraftLineRow& row, int column) {
  return Draft.LeftMargin + (column + DraftRowIndent(row.offset)) * Draft.AvgCharWidth - CaretWidth() / 2;
}

int DraftColumnAtX(const DraftLineRow& row, int x, bool atRowEnd) {
  int left = Draft.LeftMargin + DraftRowIndent(row.offset) * Draft.AvgCharWidth;
  if (x <= left) return 0;
  // Half a character is added to round to the nearer column boundary: at width 8, 11 pixels from
  // the left give column 1 and 12 give column 2. The divisor is kept at 1 or more against a zero
  // width.
  int column = (x - left + Draft.AvgCharWidth / 2) / std::max(Draft.AvgCharWidth, 1);
  if (column >= row.width) {
    column = row.width;
    // On a row that ends its paragraph the last column belongs to the paragraph's end, so the
    // caret stops before it. Other rows give their full width.
    if (DraftRowEndsParagraph(row) || atRowEnd) column = std::max(0, row.width - (DraftRowEndsParagraph(row) ? 1 : 0));
  }
  return column;
}

namespace {

// The slot at a client y (separators resolved to a text row), -1 when none
// holds it.
int SlotAtY(int y) {
  DraftLineRow* rows = DraftRows();
  if (!rows) return -1;
  for (int i = 0; i < Draft.RowCount && (rows[i].flags & kRowValid); ++i) {
    // The bottom edge is excluded, so a y on the border of two rows belongs to the lower one.
    if (y < rows[i].y || y >= rows[i].y + Draft.RowHeight) continue;
    if (!(rows[i].flags & kRowSeparator)) return i;
    // The upper half of a separator goes to the row above it, the lower half to the row below. A
    // separator in slot 0 has nothing above and uses the row below for both halves.
    bool lower = y >= rows[i].y + Draft.RowHeight / 2;
    if (lower && i + 1 < Draft.RowCount && (rows[i + 1].flags & kRowValid)) return i + 1;
    return i > 0 ? i - 1 : (i + 1 < Draft.RowCount && (rows[i + 1].flags & kRowValid) ? i + 1 : -1);
  }
  return -1;
}

}  // namespace

// Hit testing that leaves the caret alone, as a drag needs. A point above the text gives the start
// of the first text row, one below it the end of the last. On false the outputs are not written.
bool DraftPositionAtPoint(RecordHandle* paragraph, WORD* offset, int y, int x) {
  ValidateDraftRows();
  DraftLineRow* rows = DraftRows();
  int first = FirstDraftTextSlot(), last = LastDraftTextSlot();
  if (!rows || first < 0) return false;
  int slot = SlotAtY(y);
  int column = 0;
  if (slot < 0 && y < rows[first].y) {
    slot = first;
  } else if (slot < 0) {
    slot = last;
    column = rows[last].width;
  } else {
    column = DraftColumnAtX(rows[slot], x, false);
  }
  const DraftLineRow& row = rows[slot];
  *paragraph = row.paragraph;
  *offset = DraftOffsetAtColumn(row, column);
  return true;
}

// Finds the row that holds the caret and sets CaretRow, CaretX and CaretY from it. On false these
// keep their old values, and the caller has to scroll or rebuild the rows.
bool PlaceDraftCaret(bool atRowEnd) {
  DraftLineRow* rows = DraftRows();
  if (!rows || Selection.CaretParagraph == kNoRecord) return false;
  RecordHandle p = Selection.CaretParagraph;
  WORD o = Selection.CaretOffset;
  auto holds = [&](int i, bool endOnly) {
    const DraftLineRow& r = rows[i];
    if (!(r.flags & kRowValid) || (r.flags & kRowSeparator) || r.paragraph != p) return false;
    DWORD end = DWORD(r.offset) + r.length;
    // The offset where a row wraps belongs to two rows. With rows 0 to 40 and 40 to 75, offset 40
    // is the first row's end here and the second row's start in the test below.
    if (endOnly) return o == end && o > r.offset;
    if (o >= r.offset && o < end) return true;
    return o == end && DraftRowEndsParagraph(r);
  };
  int found = -1;
  if (atRowEnd)
    for (int i = 0; i < Draft.RowCount && found < 0; ++i)
      if (holds(i, true)) found = i;
  // The caret's own row first, also at its very end (a click or End put
  // the caret there).
  if (found < 0 && Draft.CaretRow >= 0 && Draft.CaretRow < Draft.RowCount &&
      (holds(Draft.CaretRow, false) || holds(Draft.CaretRow, true)))
    found = Draft.CaretRow;
  for (int i = 0; i < Draft.RowCount && found < 0; ++i)
    if (holds(i, false)) found = i;
  if (found < 0) return false;
  const DraftLineRow& r = rows[found];
  Draft.CaretRow = found;
  Draft.CaretY = r.y;
  WORD lastOffset = WORD(std::max<int>(ParagraphLength(p) - 1, 0));
  // A caret set at the paragraph's full length, as after selecting a whole paragraph, is drawn at
  // its last offset.
  Draft.CaretX = DraftColumnX(r, DraftColumnsBetween(r, r.offset, std::min(o, lastOffset)));
  if (Draft.CaretState & 0x01) SetCaretPos(Draft.CaretX, Draft.CaretY);
  return true;
}

// Places the caret on the rows as they are; with rebuild, lays the table out again from the
// caret's row when it is not on them.
bool SyncDraftCaretRow(bool rebuild) {
  ValidateDraftRows();
  if (PlaceDraftCaret(false)) return true;
  if (!rebuild || Selection.CaretParagraph == kNoRecord) return false;
  HideDraftCaret();
  // Slot 0 must describe the caret's row first, because the layout below starts from that row's
  // paragraph and offset.
  DraftRowAt(0, Selection.CaretParagraph, Selection.CaretOffset);
  DraftLineRow* rows = DraftRows();
  LayoutDraftRows(rows[0].paragraph, rows[0].offset, false, 0, Draft.RowCount, true);
  PlaceDraftCaret(false);
  ShowDraftCaret();
  return true;
}

// Moves the caret to the row at y and returns whether that changed the caret's row. The selection
// is left alone, so callers collapse or extend it themselves.
bool DraftMoveToPoint(int x, int y, bool anyRow) {
  DraftLineRow* rows = DraftRows();
  if (!rows) return false;
  int slot = SlotAtY(y);
  if (slot < 0) {
    if (!anyRow) return false;
    slot = y < Draft.ExternalLeading ? FirstDraftTextSlot() : LastDraftTextSlot();
    if (slot < 0) return false;
  }
  const DraftLineRow& row = rows[slot];
  SetCaretParagraph(row.paragraph, true);
  int column = DraftColumnAtX(row, x, true);
  // A remembered x that differs from the caret's wins over the x passed in, which keeps Up and
  // Down in their column across short rows. Callers that mean the point itself set RememberedX to
  // 0 first.
  if (Draft.RememberedX && Draft.RememberedX != Draft.CaretX) column = DraftColumnAtX(row, Draft.RememberedX, true);
  SetCaretOffset(DraftOffsetAtColumn(row, column));
  // Compared before CaretRow is overwritten on the next line.
  bool changed = slot != Draft.CaretRow;
  Draft.CaretRow = slot;
  Draft.CaretY = row.y;
  // Taken from the offset just set, not from x, so the caret sits on its caret stop and not where
  // the point fell.
  Draft.CaretX = DraftColumnX(row, DraftColumnsBetween(row, row.offset, Selection.CaretOffset));
  Draft.MovedByUser = true;
  if (Draft.CaretState & 0x01) SetCaretPos(Draft.CaretX, Draft.CaretY);
  return changed;
}

bool DraftSelectionEmpty() {
  return Selection.SelectionStart.paragraph == Selection.SelectionEnd.paragraph &&
         Selection.SelectionStart.offset == Selection.SelectionEnd.offset;
}

void CreateDraftCaret() {
  if (!Draft.Window || (Draft.CaretState & 0x01)) return;
  // A null bitmap gives a solid caret. Windows creates it hidden, so the state starts as 0x01,
  // created but not shown, and ShowDraftCaret adds 0x02.
  CreateCaret(Draft.Window, 0, CaretWidth(), Draft.TextHeight);
  Draft.CaretState = 0x01;
  SetCaretPos(Draft.CaretX, Draft.CaretY);
  ShowDraftCaret();
}

// Also drops a pending show, so the end of a DC's use does not try to show a caret that is gone.
void DestroyDraftCaret() {
  Draft.CaretAfterDC = false;
  if (!(Draft.CaretState & 0x01)) return;
  DestroyCaret();
  Draft.CaretState = 0;
}

void ShowDraftCaret() {
  // While a DC is in use the show is only noted in CaretAfterDC.
  if (Draft.DCUses > 0) {
    Draft.CaretAfterDC = true;
    return;
  }
  // HideCaret calls add up in Windows, so the 0x02 bit keeps one show to one hide. A caret with a
  // selection stays hidden.
  if ((Draft.CaretState & 0x03) != 0x01 || !DraftSelectionEmpty()) return;
  ShowCaret(Draft.Window);
  Draft.CaretState |= 0x02;
}

void HideDraftCaret() {
  Draft.CaretAfterDC = false;
  if (!(Draft.CaretState & 0x02)) return;
  HideCaret(Draft.Window);
  Draft.CaretState &= BYTE(~0x02);
}

// Gives the selected pixel span of one row, or false when there is none. Both ends become table
// keys, so a selection that begins or ends outside the rows needs no special case.
bool DraftRowSelection(int slot, int* fromX, int* toX) {
  DraftLineRow* rows = DraftRows();
  if (!rows || DraftSelectionEmpty() || Selection.SelectionStart.paragraph == kNoRecord) return false;
  const DraftLineRow& row = rows[slot];
  long long s = TableKey(Selection.SelectionStart), e = TableKey(Selection.SelectionEnd);
  if (row.flags & kRowSeparator) {
    // Selected with its paragraph's end.
    WORD length = ParagraphLength(row.paragraph);
    long long endKey = TableKey({row.paragraph, WORD(length > 0 ? length - 1 : 0)});
    // In a paragraph of 12 bytes the end is at offset 11: a selection up to offset 12 or into the
    // next paragraph includes the separator, one up to offset 11 does not.
    if (!(s <= endKey && endKey < e)) return false;
    *fromX = Draft.LeftMargin;
    *toX = Draft.ClientWidth - 2 * Draft.AvgCharWidth;
    return true;
  }
  long long rs = RowStartKey(slot);
  long long re = rs + row.length;
  // For a row with keys 40 to 75 and a selection from 50 to past the table, this leaves 50 to 75.
  // Subtracting rs then gives offsets within the row.
  long long from = std::max(s, rs), to = std::min(e, re);
  if (from >= to) return false;
  int fromColumn = DraftColumnsBetween(row, row.offset, WORD(row.offset + (from - rs)));
  int toColumn = DraftColumnsBetween(row, row.offset, WORD(row.offset + (to - rs)));
  int left = Draft.LeftMargin + DraftRowIndent(row.offset) * Draft.AvgCharWidth;
  *fromX = left + fromColumn * Draft.AvgCharWidth;
  *toX = left + toColumn * Draft.AvgCharWidth;
  // The paragraph's end selected: the return mark, half a column without
  // Tabs & Returns, none at the stream's last paragraph.
  if (DraftRowEndsParagraph(row) && to >= re) {
    if (NextParagraph(row.paragraph) == kNoRecord)
      *toX -= Draft.AvgCharWidth;
    else if (!(Shown.DisplayOptions & kDraftTabsAndReturns))
      *toX -= Draft.AvgCharWidth / 2;
  }
  // Trimming the return mark can leave nothing, and such a row counts as not selected.
  return *toX > *fromX;
}

// Nothing is inverted here: rows are painted from Selection, so callers change Selection first and
// pass the range whose look changed. The ends may come in either order, and a null dc makes the
// function acquire and release its own.
void InvertDraftSelection(RecordHandle p1, WORD o1, RecordHandle p2, WORD o2, HDC dc) {
  DraftLineRow* rows = DraftRows();
  if (!rows || p1 == kNoRecord || p2 == kNoRecord) return;
  long long a = TableKey({p1, o1}), b = TableKey({p2, o2});
  if (a > b) std::swap(a, b);
  bool own = !dc;
  if (own) dc = AcquireDraftDC();
  if (!dc) return;
  // The rows that meet the range are drawn again with the selection as it
  // stands now.
  for (int i = 0; i < Draft.RowCount && (rows[i].flags & kRowValid); ++i) {
    long long rs, re;
    if (rows[i].flags & kRowSeparator) {
      WORD length = ParagraphLength(rows[i].paragraph);
      rs = TableKey({rows[i].paragraph, WORD(length > 0 ? length - 1 : 0)});
      re = rs + 1;
    } else {
      rs = RowStartKey(i);
      re = rs + rows[i].length;
    }
    // A row that merely touches the range at its edge is painted too.
    if (re < a || rs > b) continue;
    PaintDraftRow(i, 0, dc);
  }
  if (own) ReleaseDraftDC();
}

void ClearDraftSelection() {
  if (DraftSelectionEmpty()) return;
  // Kept before the selection collapses, since the repaint needs the range that was selected.
  TextPosition start = Selection.SelectionStart, end = Selection.SelectionEnd;
  TextPosition moving = Selection.SelectionMovingEnd;
  SetCaret(moving.paragraph != kNoRecord ? moving : start);
  // The selection must be empty before the repaint, or the rows would be drawn selected again. It
  // then collapses on the caret, which stays at the old moving end.
  CollapseSelectionOnStart();
  InvertDraftSelection(start.paragraph, start.offset, end.paragraph, end.offset, 0);
  CollapseSelectionOnCaret();
  if (!PlaceDraftCaret(false)) SyncDraftCaretRow(true);
}

void ExtendDraftSelection(RecordHandle oldParagraph, WORD oldOffset, RecordHandle newParagraph, WORD newOffset,
                          BYTE direction, int kind) {
  (void)kind;
  Draft.Direction = direction;
  // The old position matters only here, where it becomes the anchor of a new selection. Otherwise
  // the selection's own moving end is used.
  if (DraftSelectionEmpty() || Selection.SelectionStart.paragraph == kNoRecord)
    CollapseSelectionAt({oldParagraph, oldOffset});
  TextPosition moving = Selection.SelectionMovingEnd;
  bool movingIsStart = moving.paragraph == Selection.SelectionStart.paragraph &&
                       moving.offset == Selection.SelectionStart.offset;
  // The end that does not move is the anchor. With anchor 10 and moving end 20, a move to 5 gives
  // the selection 5 to 10 with 5 as its moving end.
  TextPosition anchor = movingIsStart ? Selection.SelectionEnd : Selection.SelectionStart;
  TextPosition now{newParagraph, newOffset};
  if (DraftPositionBefore(now, anchor))
    SetSelection(now, anchor, now);
  else
    SetSelection(anchor, now, now);
  SetCaret(now);
  // Only rows between the old and the new moving end change their look, so the rest is not
  // painted.
  InvertDraftSelection(moving.paragraph, moving.offset, newParagraph, newOffset, 0);
  if (!DraftSelectionEmpty())
    HideDraftCaret();
  else
    ShowDraftCaret();
}
