// The draft view's life: set up for its window's size and font, freed
// when the layout view returns, refreshed after every edit and after each
// typing flush (only the rows that changed painted), the earliest changed
// paragraphs kept for repagination, and the draft window's procedure.
#include <algorithm>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/errors.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "platform/font.h"
#include "platform/message.h"
#include "platform/user.h"
#include "platform/window.h"
#include "view/caret.h"
#include "view/draft.h"
#include "view/drafttext.h"
#include "view/viewstate.h"

// Keeps a table of laid-out rows in Draft and brings it back in step with the text whenever the
// window, the document or the caret changes. SetupDraftView measures the window and font,
// allocates the table and fills it. During edits NoteDraftTextChange records what changed, then
// RefreshDraftView or ApplyDraftTyping lays the rows out again through RelayoutRows. The changes
// gathered in Draft stay there until CutPageTableAfterDraftEdits turns them into a cut of the page
// table and clears them. Most functions here return early while there is no table, so setup has to
// succeed first.
DraftState Draft;
DraftLifeHooks DraftLife;

namespace {

// A paragraph freed by the edit under way named by the first row: the
// first row's position is lost (its handle may come back for another
// paragraph).
bool TopLost = false;

// The two blocks are freed together, and zeroing the handles lets this run again without freeing
// anything twice. Row pointers obtained from DraftRows must not be used afterwards.
void FreeTables() {
  if (Draft.Table) LocalFree(Draft.Table);
  if (Draft.LineBuffer) LocalFree(Draft.LineBuffer);
  Draft.Table = Draft.LineBuffer = 0;
}

// Gives kNoRecord when there is no table or no row of text, which callers take as "nothing to
// return to". The slot comes from FirstDraftTextSlot because row 0 may be a separator.
TextPosition FirstShownPosition() {
  DraftLineRow* rows = DraftRows();
  int slot = FirstDraftTextSlot();
  if (!rows || slot < 0) return {kNoRecord, 0};
  return {rows[slot].paragraph, rows[slot].offset};
}

// Main text keeps the earliest changed paragraph in stream order, while any other stream keeps the
// first one reported. Bit 0x01 marks a main text change and 0x02 a change elsewhere;
// CutPageTableAfterDraftEdits reads both.
void RememberChange(RecordHandle p) {
  if (p == kNoRecord || p == Draft.ChangedMain) return;
  if (DocumentText.CurrentStream != &DocumentText.MainTextHead) {
    Draft.ChangeFlags |= 0x02;
    if (Draft.ChangedFootnote == kNoRecord) Draft.ChangedFootnote = p;
    return;
  }
  Draft.ChangeFlags |= 0x01;
  if (Draft.ChangedMain == kNoRecord || ParagraphPrecedes(p, Draft.ChangedMain)) Draft.ChangedMain = p;
}

// Every row laid out again from the first row's position (or from the
// caret's row when that position is gone), the caret kept on the rows;
// repaint: every row drawn, else only the rows that changed and the rows
// of the caret's paragraph.
void RelayoutRows(bool repaint) {
  DraftLineRow* rows = DraftRows();
  if (!rows) return;
  // A copy from before the layout, which overwrites the rows in place. The comparison further down
  // needs the old contents to tell which rows really changed.
  std::vector<DraftLineRow> old(rows, rows + Draft.RowCount);
  RecordHandle caret = Selection.CaretParagraph;
  const DraftLineRow& first = rows[0];
  bool separator = (first.flags & kRowSeparator) != 0;
  // The first row can't be trusted as a start if its paragraph is gone or has become shorter than
  // its offset: a row at offset 120 of a paragraph now 100 long points past the text. A separator
  // row is exempt from the length test.
  if (TopLost || !(first.flags & kRowValid) || first.paragraph == kNoRecord ||
      (!separator && first.offset >= ParagraphLength(first.paragraph))) {
    // Without a caret there is no other place to start from. TopLost stays set, so a later call
    // still avoids the stale first row.
    if (caret == kNoRecord) return;
    DraftRowAt(0, caret, Selection.CaretOffset);
    separator = false;
  } else if (!separator && first.offset > 0) {
    // Text changed before the first row's start: the row starts where the
    // paragraph's wrapping puts it.
    DraftRowAt(0, first.paragraph, first.offset);
  }
  TopLost = false;
  LayoutDraftRows(rows[0].paragraph, rows[0].offset, separator, 0, Draft.RowCount, false);
  if (!PlaceDraftCaret(false) && caret != kNoRecord) {
    // The caret left the rows at the bottom (or above): a few rows scroll,
    // else the rows are rebuilt around it.
    bool moved = false;
    for (int step = 0; step < 3 && !moved; ++step) {
      int last = LastDraftTextSlot();
      if (last < 0) break;
      // If the last text row starts before the caret, the rows move forward by one, otherwise back
      // by one. The test is repeated at each step because scrolling changes which row is last.
      bool after = DraftPositionBefore({rows[last].paragraph, rows[last].offset}, {caret, Selection.CaretOffset});
      if (ScrollDraftRows(after ? 1 : -1) == 0) break;
      moved = PlaceDraftCaret(false);
    }
    if (!moved) {
      RebuildDraftLines(caret, Selection.CaretOffset, 1, false);
      repaint = true;
    }
    // Scrolling or rebuilding has moved rows to other slots, so the earlier copy no longer matches
    // what stands in each slot. Marking every copied row as needing painting makes the comparison
    // below fail for all of them, and the whole view is drawn.
    std::vector<DraftLineRow>(rows, rows + Draft.RowCount).swap(old);
    for (int i = 0; i < Draft.RowCount; ++i) old[i].flags |= kRowNeedsPainting;
  }
  for (int i = 0; i < Draft.RowCount; ++i) {
    const DraftLineRow& was = old[i];
    DraftLineRow& now = rows[i];
    // A row is left unpainted only if it was already painted before and its position, extent,
    // flags and attributes are unchanged. Valid rows of the caret's paragraph are painted
    // regardless, since an edit there can change characters without changing any of these fields.
    bool same = !repaint && !(was.flags & kRowNeedsPainting) && was.flags == (now.flags & ~kRowNeedsPainting) &&
                was.paragraph == now.paragraph && was.offset == now.offset && was.length == now.length &&
                was.width == now.width && was.attributes == now.attributes &&
                !((now.flags & kRowValid) && now.paragraph == caret);
    if (same)
      now.flags &= BYTE(~kRowNeedsPainting);
    else
      now.flags |= kRowNeedsPainting;
  }
  if (repaint) Draft.HighlightShown = false;
  HDC dc = AcquireDraftDC();
  PaintDraftRows(dc, 0, Draft.RowCount, false);
  ReleaseDraftDC();
  UpdateDraftScrollBar();
  PlaceDraftCaret(false);
}

}  // namespace

// The caret, the device context and the tables have to go before Draft is overwritten, because the
// assignment discards the handles needed to free them.
void ResetDraft() {
  DestroyDraftCaret();
  while (Draft.DCUses > 0) ReleaseDraftDC();
  FreeTables();
  Draft = DraftState{};
  TopLost = false;
}

// With centre set, this is an entry into draft: the given position goes to the middle row and the
// record of changes starts empty. Without it, as on a resize, the first row shown before is kept
// and the changes survive. Returns 0 when there is no device context, no room for a row or no
// memory, and then no table exists.
int SetupDraftView(bool centre, RecordHandle paragraph, WORD offset) {
  if (centre) {
    // Nothing is composed while draft shows.
    if (DraftLife.stopReflowTimer) DraftLife.stopReflowTimer();
    if (DraftLife.disconnectHyphenator) DraftLife.disconnectHyphenator();
  }
  // Read before FreeDraftTables, which releases the rows this position comes from.
  TextPosition keep = FirstShownPosition();
  FreeDraftTables(false);
  HDC dc = AcquireDraftDC();
  if (!dc) return 0;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The lower bounds of 1 here and on the character width keep the divisions below from dividing
  // by zero.
  Draft.TextHeight = std::max<int>(tm.tmHeight, 1);
  Draft.ExternalLeading = std::max<int>(tm.tmExternalLeading, 0);
  Draft.RowHeight = Draft.TextHeight + Draft.ExternalLeading;
  Draft.AvgCharWidth = std::max<int>(tm.tmAveCharWidth, 1);
  Draft.BreakChar = tm.tmBreakChar ? tm.tmBreakChar : BYTE(' ');
  Draft.LeftMargin = 2 * Draft.AvgCharWidth;
  RECT client{};
  GetClientRect(Draft.Window, &client);
  Draft.ClientWidth = client.right;
  Draft.ClientHeight = client.bottom;
  // With a client width of 640 and an average character of 8 this gives 80 - 4 = 76 columns. A
  // window narrower than five characters gives 0 and ends the setup below.
  Draft.CharsPerRow = std::max(0, Draft.ClientWidth / Draft.AvgCharWidth - 4);
  // With text 16 high, leading 2 and a client height of 400, a row takes 18 and (400 - 4) / 18
  // gives 22 rows.
  Draft.RowCount = std::max(0, (Draft.ClientHeight - 2 * Draft.ExternalLeading) / Draft.RowHeight);
  Draft.FirstLineIndent = (Shown.DisplayOptions & kDraftFirstLineIndent) ? kDraftIndentColumns : 0;
  // No line and column in draft.
  if (View.StatusBar) SetLineColumnIndicator(0, 0);
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  if (Draft.CharsPerRow == 0 || Draft.RowCount == 0) {
    ReleaseDraftDC();
    return 0;
  }
  // The table size is held to 0xFFF0 bytes so that it fits a WORD. RowCount is then worked out
  // again from it, so that loops over the rows stay inside the block.
  WORD tableBytes = WORD(std::min<long>(long(Draft.RowCount) * long(sizeof(DraftLineRow)), 0xFFF0));
  Draft.RowCount = tableBytes / int(sizeof(DraftLineRow));
  Draft.LineBuffer = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, WORD(std::min(Draft.CharsPerRow, 0xFFF0)));
  Draft.Table = Draft.LineBuffer ? LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, tableBytes) : 0;
  if (!Draft.LineBuffer || !Draft.Table) {
    // Worked out before FreeTables clears LineBuffer, since that handle tells which of the two
    // allocations failed.
    WORD asked = Draft.LineBuffer ? tableBytes : WORD(Draft.CharsPerRow);
    FreeTables();
    ReleaseDraftDC();
    ReportOutOfMemory(asked);
    return 0;
  }
  DraftLineRow* rows = DraftRows();
  for (int i = 0; i < Draft.RowCount; ++i) {
    rows[i] = DraftLineRow{};
    rows[i].y = short(i * Draft.RowHeight + Draft.ExternalLeading);
  }
  RecordHandle head = DocumentText.CurrentStream ? *DocumentText.CurrentStream : kNoRecord;
  // The start is chosen in order: the caller's paragraph, the first row shown before a resize, the
  // caret, and last the head of the stream.
  if (paragraph == kNoRecord && !centre && keep.paragraph != kNoRecord) {
    paragraph = keep.paragraph;
    offset = keep.offset;
  }
  if (paragraph == kNoRecord) {
    paragraph = Selection.CaretParagraph != kNoRecord ? Selection.CaretParagraph : head;
    offset = Selection.CaretParagraph != kNoRecord ? Selection.CaretOffset : 0;
  }
  if (centre) {
    Draft.ChangedMain = Draft.ChangedFootnote = kNoRecord;
    Draft.ChangeFlags = 0;
  }
  if (paragraph != kNoRecord) RebuildDraftLines(paragraph, offset, centre ? Draft.RowCount / 2 : 0, true);
  if (head != kNoRecord) CountDocumentBytes(head);
  Draft.PositionKnown = false;
  UpdateDraftScrollBar();
  RedrawDraftView(false);
  // The rows have just been drawn, so the paint request still pending for the window is dropped.
  ValidateRect(Draft.Window, nullptr);
  ReleaseDraftDC();
  return 1;
}

// Only a real departure to the layout view passes leaving, which starts the reflow timer that
// SetupDraftView stopped. Setup itself and the window's destruction pass false and leave the timer
// and hyphenator alone.
void FreeDraftTables(bool leaving) {
  DestroyDraftCaret();
  FreeTables();
  Draft.PositionKnown = false;
  Draft.ReportedTop = {kNoRecord, 0};
  ForgetDraftRowCache();
  if (!leaving) return;
  if (DraftLife.hyphenatorConnected && DraftLife.hyphenatorConnected() && DraftLife.reloadHyphenatorDictionary)
    DraftLife.reloadHyphenatorDictionary();
  if (DraftLife.startReflowTimer) DraftLife.startReflowTimer();
}

void DraftBodyLoaded() {
  if (!DraftViewShown() || !DraftTableReady() || !DocumentText.CurrentStream) return;
  if (*DocumentText.CurrentStream != kNoRecord) CountDocumentBytes(*DocumentText.CurrentStream);
  UpdateDraftScrollBar();
}

void DraftFocusGained() {
  if (!DraftViewShown() || !DraftTableReady()) return;
  // A caret that is on none of the rows is put one row height above the client area, where it
  // exists but can't be seen.
  if (!PlaceDraftCaret(false)) Draft.CaretY = -Draft.RowHeight;
  CreateDraftCaret();
}

void DraftFocusLost() { DestroyDraftCaret(); }

// Clearing the flags makes the rows invalid but keeps the table allocated; RefreshDraftView then
// takes its refill path instead of a relayout.
void ClearDraftRows(bool resetChanges) {
  DraftLineRow* rows = DraftRows();
  if (rows)
    for (int i = 0; i < Draft.RowCount; ++i) rows[i].flags = 0;
  if (resetChanges) {
    CollapseSelectionOnCaret();
    Draft.ChangedMain = Draft.ChangedFootnote = kNoRecord;
    Draft.ChangeFlags = 0;
  }
}

void RefillDraftFromCaret(bool toParagraphStart) {
  if (!DraftRows()) return;
  RecordHandle p = Selection.CaretParagraph;
  if (p == kNoRecord && DocumentText.CurrentStream) p = *DocumentText.CurrentStream;
  if (p == kNoRecord) return;
  WORD offset = toParagraphStart ? ParagraphStartOffset(p) : Selection.CaretOffset;
  // With no caret the head of the stream stands in for it, and the caret's offset doesn't belong
  // to that paragraph.
  if (Selection.CaretParagraph == kNoRecord) offset = 0;
  DraftRowAt(0, p, offset);
  DraftLineRow* rows = DraftRows();
  LayoutDraftRows(rows[0].paragraph, rows[0].offset, false, 0, Draft.RowCount, true);
}

void RestartDraftView() {
  if (!DraftViewShown() || !DraftTableReady()) return;
  HideDraftCaret();
  RecordHandle head = DocumentText.CurrentStream ? *DocumentText.CurrentStream : kNoRecord;
  // The caret is repaired first, because ClearDraftRows collapses the selection onto it and
  // RefillDraftFromCaret starts the rows from it.
  if (!IsLiveParagraph(Selection.CaretParagraph)) SetCaret(head, 0);
  ClearDraftRows(true);
  TopLost = false;
  Draft.PositionKnown = false;
  Draft.ReportedTop = {kNoRecord, 0};
  Draft.RememberedX = 0;
  Draft.CaretRow = 0;
  ForgetDraftRowCache();
  if (head != kNoRecord) CountDocumentBytes(head);
  RefillDraftFromCaret(true);
  if (Draft.Window) InvalidateRect(Draft.Window, nullptr, TRUE);
  UpdateDraftScrollBar();
  if (!PlaceDraftCaret(false)) Draft.CaretY = -Draft.RowHeight;
  ShowDraftCaret();
}

void RefreshDraftView(int placeCaret) {
  if (!DraftViewShown() || !DraftTableReady()) return;
  // In the middle of a multi-step edit the text may not be in its final state, so nothing is laid
  // out or painted.
  if (DocumentText.EditFlags & kEditMultiStep) return;
  HideDraftCaret();
  if (DocumentText.CurrentStream && *DocumentText.CurrentStream != kNoRecord)
    CountDocumentBytes(*DocumentText.CurrentStream);
  Draft.PositionKnown = false;
  ForgetDraftRowCache();
  DraftLineRow* rows = DraftRows();
  if (rows[0].flags & kRowValid) {
    RelayoutRows(true);
  } else {
    ClearDraftRows(false);
    RefillDraftFromCaret(false);
    if (Draft.Window) InvalidateRect(Draft.Window, nullptr, TRUE);
  }
  if (placeCaret) PlaceDraftCaret(false);
  ShowDraftCaret();
}

void NoteDraftTextChange(RecordHandle paragraph, bool inserted, WORD kind) {
  ForgetDraftRowCache();
  // A paragraph taken out of the stream: whatever remembers it forgets it.
  if (kind == kKindParagraphDraft && !inserted) {
    DraftLineRow* rows = DraftRows();
    // Only the flag is set here. RelayoutRows reads it later and starts from the caret, even if
    // the handle has been given to a new paragraph by then.
    if (rows && (rows[0].flags & kRowValid) && rows[0].paragraph == paragraph) TopLost = true;
    // Where it stood is no longer known: composition starts from the
    // first page when the layout view returns.
    Draft.ChangeFlags |= 0x04;
    if (Draft.ChangedMain == paragraph) Draft.ChangedMain = kNoRecord;
    if (Draft.ChangedFootnote == paragraph) Draft.ChangedFootnote = kNoRecord;
    if (Draft.ReportedTop.paragraph == paragraph) {
      Draft.ReportedTop = {kNoRecord, 0};
      Draft.PositionKnown = false;
    }
  }
  if (DocumentText.EditFlags & kEditMultiStep) {
    // Inside a multi-step edit a removal leaves this mark, and other changes return without being
    // remembered.
    if (kind == kKindParagraphDraft && !inserted) Draft.DeletionPending = true;
    return;
  }
  if (kind == kKindParagraphDraft && !inserted) return;
  RememberChange(paragraph);
  if (kind == kKindStyle && paragraph == Selection.CaretParagraph) ShowParagraphStyle(paragraph);
}

void ApplyDraftTyping(WORD character, int count) {
  (void)character;
  (void)count;
  if (!DraftViewShown() || !DraftTableReady()) return;
  DraftLineRow* rows = DraftRows();
  if (!(rows[0].flags & kRowValid)) {
    // The first paragraph of an empty stream was made by the typing.
    RecordHandle head = *DocumentText.CurrentStream;
    if (head == kNoRecord) return;
    rows[0].paragraph = head;
    rows[0].offset = 0;
    rows[0].length = 1;
    rows[0].width = 1;
    rows[0].flags = kRowValid;
  }
  // Held until the end of the function, so the device context stays acquired while RelayoutRows
  // acquires and releases it for its own painting.
  AcquireDraftDC();
  Draft.RememberedX = 0;
  Draft.DeletionPending = false;
  RememberChange(Selection.CaretParagraph);
  ForgetDraftRowCache();
  HideDraftCaret();
  // A selection the typing collapsed: its highlight goes from every row.
  bool empty = Selection.SelectionStart.paragraph == Selection.SelectionEnd.paragraph &&
               Selection.SelectionStart.offset == Selection.SelectionEnd.offset;
  RelayoutRows(Draft.HighlightShown && empty);
  ShowDraftCaret();
  ReleaseDraftDC();
}

void CutPageTableAfterDraftEdits() {
  if (!Draft.ChangeFlags) return;
  // The record is copied and cleared before the table is cut, so each batch of changes is used
  // once.
  BYTE flags = Draft.ChangeFlags;
  RecordHandle changed = Draft.ChangedMain;
  Draft.ChangeFlags = 0;
  Draft.ChangedMain = Draft.ChangedFootnote = kNoRecord;
  // A footnote changed or a paragraph removed: composition starts again
  // from the first page.
  if ((flags & 0x06) || changed == kNoRecord) {
    TruncatePageTable(0);
    return;
  }
  WORD count = Pagination.PageTableCount;
  WORD entry = 0, keep = 0;
  bool found = false;
  // Walks the paragraphs and the page entries side by side, with keep counting the pages that
  // start before the changed paragraph. If pages 0 and 1 start in A and page 2 in C, a change in C
  // gives keep = 2 and a cut at 1, so the page leading into the change is composed again. An entry
  // whose paragraph is not met stops the count, which only moves the cut earlier.
  for (RecordHandle q = DocumentText.MainTextHead; q != kNoRecord && !found; q = NextParagraph(q)) {
    found = q == changed;
    for (; entry < count; ++entry) {
      const PageRecord* page = PageEntry(entry);
      if (!page || page->mainParagraph != q) break;
      if (!found) keep = WORD(entry + 1);
    }
  }
  // The page before the first one that starts at or after the change.
  TruncatePageTable(found && keep > 0 ? WORD(keep - 1) : 0);
}

void EnterDraftView(TextPosition anchor) {
  if (!Draft.Window) return;
  // The layout window gives its place to the draft window.
  // The layout window and its horizontal bar give their place to the draft
  // window.
  if (View.LayoutWindow) ShowWindow(View.LayoutWindow, SW_HIDE);
  if (View.HorizontalScrollBar) ShowWindow(View.HorizontalScrollBar, SW_HIDE);
  ShowWindow(Draft.Window, SW_SHOW);
  // A selection without a start begins at the caret.
  if (Selection.SelectionStart.paragraph == kNoRecord)
    SetSelection({Selection.CaretParagraph, Selection.CaretOffset}, Selection.SelectionEnd,
                 Selection.SelectionMovingEnd);
  if (anchor.paragraph == kNoRecord) anchor = {Selection.CaretParagraph, Selection.CaretOffset};
  SetupDraftView(true, anchor.paragraph, anchor.offset);
  InvalidateRect(Draft.Window, nullptr, TRUE);
}

TextPosition LeaveDraftView() {
  // The caret's position is returned if it is on the rows. Otherwise the layout view gets the
  // middle valid row: of 21 rows, row 10. A separator there gives way to the row above it.
  TextPosition shown{Selection.CaretParagraph, Selection.CaretOffset};
  DraftLineRow* rows = DraftRows();
  if (rows && (rows[0].flags & kRowValid) && FindDraftLine(shown.paragraph, shown.offset) < 0) {
    int run = 0;
    while (run < Draft.RowCount && (rows[run].flags & kRowValid)) ++run;
    int middle = run / 2;
    const DraftLineRow& row = rows[middle];
    if (!(row.flags & kRowSeparator))
      shown = {row.paragraph, row.offset};
    else if (middle > 0)
      shown = {rows[middle - 1].paragraph, rows[middle - 1].offset};
    else
      shown = {row.paragraph, 0};
  }
  // Comes after the position is chosen, because the rows read above are freed here.
  FreeDraftTables(true);
  if (Draft.Window) ShowWindow(Draft.Window, SW_HIDE);
  if (View.LayoutWindow) ShowWindow(View.LayoutWindow, SW_SHOW);
  if (View.HorizontalScrollBar) ShowWindow(View.HorizontalScrollBar, SW_SHOW);
  // The bar's range is the layout view's again.
  View.LastThumb = -1;
  return shown;
}

LRESULT HAVROTYPINGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The first window created with this procedure becomes the draft window; messages to any
      // other go to DefWindowProc below.
      if (!Draft.Window) Draft.Window = hwnd;
      return 0;
    case WM_DESTROY:
      if (hwnd == Draft.Window) {
        FreeDraftTables(false);
        while (Draft.DCUses > 0) ReleaseDraftDC();
        Draft.Window = 0;
      }
      return 0;
    case WM_SIZE:
      // A hidden window is not set up on a resize; EnterDraftView does the full setup when it is
      // shown.
      if (hwnd == Draft.Window && DraftViewShown() && IsWindowVisible(hwnd)) SetupDraftView(false, kNoRecord, 0);
      return 0;
    case WM_ERASEBKGND:
      // Tells Windows the background is dealt with, so it isn't erased before each paint.
      return 1;
    default:
      break;
  }
  if (hwnd != Draft.Window) return DefWindowProc(hwnd, message, wParam, lParam);
  return HandleDraftMessage(hwnd, message, wParam, lParam);
}

void InstallDraftHooks() {
  ViewHooks.noteDraftTextChange = &NoteDraftTextChange;
  ViewHooks.refreshDraftView = &RefreshDraftView;
  TypingHooks.applyDraftTyping = &ApplyDraftTyping;
}
