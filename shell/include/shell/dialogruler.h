// The ruler control of the page and frame layout dialogs: the edited page
// description across the page width (scale, column bounds, tab stops, the
// ruler cursor), scrolled by its two arrows, edited by mouse and keys, the
// moved column bounds written back to the dialog's margin fields.
#pragma once

#include "engine/document.h"
#include "platform/window.h"

constexpr WORD kRulerScrollLeft = 25700;
constexpr WORD kRulerScrollRight = 25750;
// The dialog controls the ruler reads: the tab type, the leader.
constexpr WORD kTabTypeLeftButton = 25458;   // ..25461: left, centre, right, decimal
constexpr WORD kLeaderCheck = 25550;
constexpr WORD kLeaderDotsButton = 25477;
constexpr WORD kLeaderHyphensButton = 25478;
// The fields the moved bounds are written to, and their unit button.
constexpr WORD kLeftMarginField = 25300;
constexpr WORD kRightMarginField = 25301;
constexpr WORD kGutterField = 25304;
constexpr WORD kMarginUnitButton = 25590;
constexpr WORD kGutterUnitButton = 25591;

// Marks of the edited description while the ruler works on it.
constexpr WORD kLeftBoundSelected = 0x01;
constexpr WORD kRightBoundSelected = 0x02;
constexpr WORD kLeftBoundCurrent = 0x04;
constexpr WORD kRightBoundCurrent = 0x08;

// One dialog ruler is in use at a time.
struct DialogRulerRecord {
  HWND Ruler = 0;
  // The dialog's edited description (the dialog owns it).
  HLOCAL Description = 0;
  // Page twips at the ruler's left edge, and of the ruler cursor.
  int Origin = 0;
  int Cursor = 0;
  // The tick spacing in twips, and the twips of one pixel of the ruler.
  int Tick = 90;
  int Pixel = 15;
  bool Dragging = false;
  // A drag moved a column bound: the example is refreshed on release.
  bool BoundMoved = false;
};
extern DialogRulerRecord DialogRuler;
void ResetDialogRuler();

// RULERPROC's handling of control 25650 (installed at start-up).
void InstallDialogRuler();
// The ruler set up for the dialog's edited description: origin and cursor
// at 0, the tick by its unit, the pixel measured on the ruler.
void PrepareDialogRuler(HWND ruler, HLOCAL description);

void PaintDialogRuler(HWND dialog);
void InvertRulerFocusFrame(HWND ruler);
void ClickDialogRuler(HWND ruler, POINT point, bool keep);
void TrackRulerDrag(HWND ruler, int x);
void HandleRulerKey(HWND ruler, WORD key);
BOOL AddTabAtRulerCursor(HWND ruler, WORD type);
// scope 1: every tab; 2: the tabs of the column under the cursor.
void SelectRulerTabs(HWND ruler, int scope);
// One repeat of a held scroll arrow: a tick, two after the tenth repeat.
void RepeatRulerScroll(HWND dialog, WORD button, int repeat);
// The marker half of the ruler painted again (after margin, gutter and
// column changes in the dialog).
void InvalidateRulerMarks(HWND dialog);

// The operations shared with the document's tab ruler.
// A marker hit at position (page twips) is selected (the others deselected
// unless keep); no hit: everything deselected and, with a tab type, a tab
// inserted there. 1 when a tab was added.
int SelectOrAddRulerTab(PageDescription* d, int position, bool keep, WORD type, bool withBounds);
void DeselectRulerMarkers(PageDescription* d);
// The current marks cleared.
void ClearRulerSelection(PageDescription* d);
// The largest part of shift the selected markers may move.
int ClampRulerShift(const PageDescription* d, int shift);
bool HasRulerSelection(const PageDescription* d);
// The column's stops of a non-zero type, in a new array of exactly count
// entries (none for 0); FALSE when memory runs out (the column unchanged).
BOOL PackColumnTabs(ColumnEntry* column, WORD count);
