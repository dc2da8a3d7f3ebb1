// The tab ruler above the layout view: the ruler in force at the caret
// (the page layout's or an inline ruler code's), its scale, column bounds
// and tab stops, and the editing of a working copy of its stops by mouse
// and keys, committed back to the page layout or as an inline ruler code.
#pragma once

#include <span>
#include <vector>

#include "engine/document.h"
#include "engine/records.h"
#include "platform/window.h"

constexpr int kTabRulerId = 17;
constexpr WORD kMaxColumnTabs = 255;
constexpr const char* kSymbolFaceFile = "VLMSYM.BDF";
constexpr const char* kIconFaceFile = "VLMSIDE.BDF";

// Marker kinds beyond the tab types.
constexpr WORD kMarkerLeftBound = 5;
constexpr WORD kMarkerRightBound = 6;
// Tab ruler state bits.
constexpr WORD kTabSelected = 0x01;
constexpr WORD kTabHit = 0x02;

struct RulerStateRecord {
  bool EditActive = false;
  HLOCAL Working = 0;
  // The paragraph whose inline ruler governs the caret line, or none.
  RecordHandle Source = kNoRecord;
  HLOCAL ShownDescription = 0;
  // Frame text outside a text frame's own ruler was edited at the last
  // refresh.
  bool Suppressed = false;
  // The text frame whose ruler the open edit came from, or 0.
  HLOCAL Frame = 0;
  bool Changed = false;
  bool Dragging = false;
  // Page twips of the cursor line, -1 when not shown.
  int CursorX = -1;
  // Page twips of the vertical ruler's cursor line, -1 when not shown.
  int CursorY = -1;
  HWND VerticalWindow = 0;
  bool RepaintPending = false;
  WORD TickSpacing = 90;
  HWND Window = 0;
  HFONT SymbolFont = 0;
  bool ClassRegistered = false;
};
extern RulerStateRecord RulerState;
// Frees the working copy and forgets the window (for tests).
void ResetRulerState();

// Makes the program's symbol face known (the file beside the program).
void AddSymbolFace();
// A face file of the program's own, beside it, made known.
void AddProgramFace(const char* file);
BOOL RegisterRulerClass(HINSTANCE instance);
// The tab ruler on parent (hidden until shown by the caller).
HWND CreateTabRuler(HWND parent, HINSTANCE instance, int x, int y, int width, int height);
// A ruler pane made by its parent becomes the tab ruler (its symbol font
// made once).
void AttachTabRuler(HWND window);
// The ruler is hidden: an open edit is dropped uncommitted, no cursor
// line, no source, nothing shown remembered.
void DropRulerEdit();

void SetRulerTickSpacing(BYTE unit);
// The pixel rectangle of a marker (tab types 1..4, the bounds 5 and 6; an
// empty one for any other kind) standing at x over a base line at baseY.
RECT GetTabMarkerRect(WORD kind, int x, int baseY);
// The symbol glyph of a tab type or bound marker; 0 for none.
BYTE TabMarkerGlyph(WORD kind);
// A symbol glyph combined onto the ruler (destination XNOR glyph, so that
// drawing it again removes it), its rectangle inverted when selected.
void DrawRulerMarker(HDC dc, HFONT font, BYTE glyph, const RECT& r, bool selected);
// The tab type of a typed letter (L, R, C, D; in capitals with the dot
// leader), 0 for any other.
WORD TabTypeFromLetter(char c);
// 1 for the letter that selects every tab, 2 for the column's, else 0.
int TabScopeFromLetter(char c);
// The rulers' background outside the page: an 8 x 8 checkerboard.
void FillHalftoneRect(HDC dc, const RECT& rect);
// A brush of a monochrome 8 x 8 pattern, one byte a row; the caller
// deletes it.
HBRUSH MakePatternBrush(const BYTE (&rows)[8]);
// The geometry's stops replaced by those of an inline ruler code: within
// the code's own length, at most 255 a column, a stop beyond the column's
// right bound dropped with the stops after it.
void DecodeRulerCode(PageDescription* geometry, std::span<const BYTE> code);
// The inline ruler code of the geometry's stops (positions from each
// column's left bound); empty when it would not fit a paragraph.
std::vector<BYTE> EncodeRulerCode(const PageDescription* geometry);
// The paragraph's inline ruler code replaced by code (undo kind 18).
void ReplaceParagraphRuler(RecordHandle paragraph, std::span<const BYTE> code, bool notify, bool undo);

// The selected text frame whose text is edited, 0 when none: the rulers
// show its own columns, stops and extent.
HLOCAL EditedTextFrame();
// Which ruler the caret stands under; the tab ruler painted again when it
// changed (or always with force).
void RefreshRulers(bool force);
BOOL StartRulerEdit();
// Go To > Tab Ruler: the edit started from the keyboard, the cursor in the
// middle of the ruler's visible part (the view scrolled to the page's
// middle first when none of it shows).
BOOL EnterRulerFromKeyboard();
void CommitRulerEdit();
void CancelRulerEdit();
// A tab of the type at the cursor: refused with a beep on a marker,
// outside a column, on an existing stop and past 255 stops a column.
BOOL AddTabAtCursor(WORD type);
void TrackRulerCursor(int clientX);

// Format > Tab Ruler: Insert (361) copies the governing ruler, or the
// page layout's, into the caret paragraph; Remove (362) takes the
// governing code away; Reset to Page Layout (363) ends an earlier inline
// ruler at the caret paragraph with an empty code, or removes this one's.
int CmdTabRuler(WORD command);

// The geometry the ruler shows now (the working copy while editing).
const PageDescription* ShownRulerGeometry();

// The ruler control of the layout dialogs: its messages go to the dialog
// ruler of the shell, which fills this at start-up.
constexpr int kDialogRulerId = 25650;
extern LRESULT (*DialogRulerProc)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Help mode: the shell's help request for a context (filled at start-up).
constexpr WORD kRulerHelpContext = 355;
bool RulerHelpMode();
extern void (*RulerHelpRequest)(WORD context);

LRESULT RULERPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
