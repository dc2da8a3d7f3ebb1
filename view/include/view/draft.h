// The draft view: the text stream as rows of a fixed-pitch screen font,
// without pages. Its table of screen rows, the kept device context its
// rows are painted on, the caret and selection it shows and its input.
#pragma once

#include "engine/linestyles.h"
#include "engine/records.h"
#include "engine/streams.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/types.h"

// Draft options of the display-option word.
constexpr WORD kDraftTabsAndReturns = 0x08;
constexpr WORD kDraftFirstLineIndent = 0x10;
constexpr WORD kDraftSpaceBetweenParagraphs = 0x20;
constexpr int kDraftIndentColumns = 5;
constexpr int kDraftTabColumns = 5;
constexpr int kDraftRowStartCacheSize = 20;
constexpr int kDraftColourEntries = 17;
constexpr int kDraftMaxRuns = 128;
constexpr BYTE kDraftPilcrow = 182;

// The way the selection's moving end went, kept in DraftState::Direction.
enum DraftDirection : BYTE { kDraftBackward = 1, kDraftForward = 2 };
// What took the selection's moving end there: a step of a key or the
// mouse, a drag that scrolled the rows up or down, a page key, or a jump
// to the stream's start or end.
enum DraftMoveKind : int {
  kDraftMoveStep = 0,
  kDraftMoveScrolledUp = 1,
  kDraftMoveScrolledDown = 2,
  kDraftMovePageUp = 3,
  kDraftMovePageDown = 4,
  kDraftMoveToStart = 5,
  kDraftMoveToEnd = 6,
};
// A drag held above the rows scrolls them up, below them down.
enum DraftAutoScroll : int { kDraftNoAutoScroll = 0, kDraftAutoScrollUp = 1, kDraftAutoScrollDown = 2 };

// DraftLineRow flags.
constexpr BYTE kRowValid = 0x01;
constexpr BYTE kRowStale = 0x02;
constexpr BYTE kRowNeedsPainting = 0x04;
constexpr BYTE kRowSeparator = 0x08;
constexpr BYTE kRowPlain = 0x10;

// One screen row: the paragraph (a separator row: the paragraph it
// follows), the first byte's offset, the bytes it shows (the paragraph's
// last row includes its terminating 0), its display columns, its top, the
// attributes at its first byte.
struct DraftLineRow {
  RecordHandle paragraph;
  WORD offset;
  WORD length;
  short width;
  short y;
  WORD attributes;
  BYTE flags;
  BYTE reserved;
};
static_assert(sizeof(DraftLineRow) == 14);

struct DraftState {
  HWND Window = 0;
  // The kept device context and its use count.
  HDC DC = 0;
  int DCUses = 0;
  HGDIOBJ SavedFont = 0;
  // Metrics from the font and the client size.
  int TextHeight = 0, ExternalLeading = 0, RowHeight = 1, AvgCharWidth = 1;
  BYTE BreakChar = ' ';
  int LeftMargin = 0, ClientWidth = 0, ClientHeight = 0;
  int CharsPerRow = 0, RowCount = 0, FirstLineIndent = 0;
  // The table (RowCount rows) and the line buffer (CharsPerRow bytes).
  HLOCAL Table = 0;
  HLOCAL LineBuffer = 0;
  // Caret and selection.
  int CaretRow = 0, CaretX = 0, CaretY = 0, RememberedX = 0;
  BYTE Direction = kDraftForward;
  bool Dragging = false;
  int AutoScroll = kDraftNoAutoScroll, DragY = 0;
  BYTE CaretState = 0;
  // The caret was taken off (or asked back) while the kept context drew:
  // it is shown when the context is released.
  bool CaretAfterDC = false;
  // A row was drawn with a share of the selection since the last full
  // repaint: a selection collapsed elsewhere (typing) repaints every row.
  bool HighlightShown = false;
  bool MovedByUser = false;
  // The scroll bar: the first row last reported and the bytes before it,
  // the scale, whether the table scrolled up or down since.
  TextPosition ReportedTop{kNoRecord, 0};
  DWORD ReportedBytes = 0;
  DWORD Scale = 1;
  int Position = 0;
  bool ScrolledUp = false, ScrolledDown = false;
  bool PositionKnown = false;
  // The earliest changed paragraphs since draft was entered (for
  // repagination): main text, and footnote text with its number.
  RecordHandle ChangedMain = kNoRecord;
  RecordHandle ChangedFootnote = kNoRecord;
  WORD ChangedFootnoteNumber = 0;
  BYTE ChangeFlags = 0;
  // A deletion noted during the typing queue's flush.
  bool DeletionPending = false;
  // Row starts of the last paragraph laid out backwards.
  RecordHandle CacheParagraph = kNoRecord;
  int CacheCount = 0;
  WORD CacheStarts[kDraftRowStartCacheSize] = {};
  // Attribute colours: indexes into the 8-colour table.
  BYTE Colours[kDraftColourEntries] = {6, 2, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 5};
  // The monochrome branch is taken on a one-bit DC (tests draw on one).
  bool ForceMonochrome = false;
};
extern DraftState Draft;
// Frees the tables and forgets the window (the colours return to their
// defaults).
void ResetDraft();

// The rows (null without a table).
DraftLineRow* DraftRows();
inline bool DraftTableReady() { return Draft.Table && Draft.RowCount > 0 && Draft.CharsPerRow > 0; }

// ---- rows (draftrows.cpp) ----
// The column limit of a row: at least 1.
int DraftRowLimit(WORD offset);
// Wraps one row of paragraph from offset into row; above is the slot
// above when it holds the same paragraph's row before it (attributes
// carried), else null.
void LayoutDraftRow(DraftLineRow* row, RecordHandle paragraph, WORD offset, const DraftLineRow* above);
// Lays out slots first .. end-1 from the position (separator: the slot
// first is the separator after paragraph); paint draws them, else they
// are marked needs-painting.
void LayoutDraftRows(RecordHandle paragraph, WORD offset, bool separator, int first, int end, bool paint);
// The row that precedes a row in the text (a separator row with Space
// Between Paragraphs); false before the stream's first paragraph.
bool LayoutRowBefore(DraftLineRow* out, const DraftLineRow& row);
// The row after a row in the text; false after the stream's last one.
bool LayoutRowAfter(DraftLineRow* out, const DraftLineRow& row);
// Wraps paragraph from its start into slot row until the row that holds
// offset.
void DraftRowAt(int slot, RecordHandle paragraph, WORD offset);
// Puts the row holding the position in slot (slot 0 when it is the
// stream's very first row), lays out the rows above backwards and all
// rows from the top.
void RebuildDraftLines(RecordHandle paragraph, WORD offset, int slot, bool paint);
// The shown row holding a position, -1 when none.
int FindDraftLine(RecordHandle paragraph, WORD offset);
// Stale rows laid out again.
void ValidateDraftRows();
// Moves the table by n rows (n > 0: the text up, later rows shown);
// returns the rows moved. The window's pixels move with it.
int ScrollDraftRows(int n);
// Whether the last shown text row ends the stream, the first begins it.
bool DraftShowsStreamEnd();
bool DraftShowsStreamStart();
// The scroll bar from the first shown row.
void UpdateDraftScrollBar();
// Forget the row-start cache (every text change notice).
void ForgetDraftRowCache();
// The first text slot (past a separator in slot 0), -1 without rows.
int FirstDraftTextSlot();
int LastDraftTextSlot();

// ---- painting (draftpaint.cpp) ----
HDC AcquireDraftDC();
void ReleaseDraftDC();
COLORREF GetDraftAttributeColor(WORD attributeBits);
// The eight text colours (engine/linestyles.h TextColour): 0 black,
// 1 white, 2 red, 3 yellow, 4 green, 5 cyan, 6 blue, 7 magenta (black
// outside the table).
COLORREF DraftPaletteColour(int index);
// Draws a row on dc from a column; the row's selected share inverted.
void PaintDraftRow(int slot, int fromColumn, HDC dc);
// Paints the slots marked needs-painting (or all with every), erasing
// below the last valid row.
void PaintDraftRows(HDC dc, int first, int end, bool every);
void PaintDraftWindow();
void RedrawDraftView(bool repaint);
// Erases the area below the last valid row.
void EraseBelowDraftRows(HDC dc);

// ---- caret and selection (draftcaret.cpp) ----
int DraftColumnsBetween(const DraftLineRow& row, WORD from, WORD to);
// The offset in a row at a column.
WORD DraftOffsetAtColumn(const DraftLineRow& row, int column);
int DraftColumnX(const DraftLineRow& row, int column);
int DraftColumnAtX(const DraftLineRow& row, int x, bool atRowEnd);
bool DraftPositionAtPoint(RecordHandle* paragraph, WORD* offset, int y, int x);
bool PlaceDraftCaret(bool atRowEnd);
bool SyncDraftCaretRow(bool rebuild);
bool DraftMoveToPoint(int x, int y, bool anyRow);
void CreateDraftCaret();
void DestroyDraftCaret();
void ShowDraftCaret();
void HideDraftCaret();
// Inverts the rows' share between two positions (in either order).
void InvertDraftSelection(RecordHandle p1, WORD o1, RecordHandle p2, WORD o2, HDC dc);
// The selected columns of a row: false when none.
bool DraftRowSelection(int slot, int* fromX, int* toX);
void ClearDraftSelection();
void ExtendDraftSelection(RecordHandle oldParagraph, WORD oldOffset, RecordHandle newParagraph, WORD newOffset,
                          BYTE direction, int kind);
// Whether position a comes before b in the text stream.
bool DraftPositionBefore(TextPosition a, TextPosition b);

// ---- input (draftkeys.cpp) ----
int HandleDraftKeyDown(WORD key, int repeat, bool checkMouse);
void MoveDraftCaretLeft(int count, bool extend);
void MoveDraftCaretRight(int count, bool extend);
void DraftVerticalScroll(WORD code, int position);
LRESULT HandleDraftMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- the view's life (draftview.cpp) ----
// Sets the view up for the window's size: 1, or 0 without room for a row
// and a column. centre puts the position in the middle slot.
int SetupDraftView(bool centre, RecordHandle paragraph, WORD offset);
void FreeDraftTables(bool leaving);
void ClearDraftRows(bool resetChanges);
void RefillDraftFromCaret(bool toParagraphStart);
// Another document opened (or a new one) while draft shows: the rows
// start again from its first paragraph.
void RestartDraftView();
void RefreshDraftView(int placeCaret);
void NoteDraftTextChange(RecordHandle paragraph, bool inserted, WORD kind);
void ApplyDraftTyping(WORD character, int count);
// Entering draft: the draft window shown in the layout window's place,
// the anchor in its middle row. Leaving: the window hidden and the
// tables freed; the position the layout view is to show (the caret, or
// the middle row's start when the caret is on no shown row).
void EnterDraftView(TextPosition anchor);
TextPosition LeaveDraftView();
// Before the layout view composes again: the page table cut back to the
// page before the first page that starts at or after the earliest main
// text paragraph changed in draft (to none after a footnote change or a
// paragraph's removal), so that no page entry names text the draft view
// changed.
void CutPageTableAfterDraftEdits();
// The body read to its end: the scroll bar's range is the whole stream's.
void DraftBodyLoaded();
// The frame window's focus: the caret made when it comes, destroyed when
// it goes.
void DraftFocusGained();
void DraftFocusLost();

// What entering and leaving the draft view ask of the program: the layout
// view's reflow timer stopped and started again, the hyphenation helper
// let go and given its dictionary again. Null: nothing to do.
struct DraftLifeHooks {
  void (*stopReflowTimer)() = nullptr;
  void (*startReflowTimer)() = nullptr;
  void (*disconnectHyphenator)() = nullptr;
  bool (*hyphenatorConnected)() = nullptr;
  void (*reloadHyphenatorDictionary)() = nullptr;
};
extern DraftLifeHooks DraftLife;

// The draft window's procedure.
LRESULT HAVROTYPINGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The engine's change and typing hooks of the draft view.
void InstallDraftHooks();
