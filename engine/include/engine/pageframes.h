// Frames on the page: which of a page layout's frames a page shows, and
// the text of the page's frames laid out into their own rectangles.
#pragma once

#include "engine/document.h"
#include "engine/records.h"
#include "platform/memory.h"
#include "platform/types.h"

// PageLayout options: the header, or the footer, begins on the second
// page of the layout.
constexpr BYTE kLayoutHeaderOnSecondPage = 0x08;
constexpr BYTE kLayoutFooterOnSecondPage = 0x10;

// The page's frames as composition leaves them, and the frame change
// under way.
struct PageFrameState {
  // Frames shown on the composed page other than headers and footers.
  WORD FramesOnPageCount = 0;
  // Frames changed by the edit under way, the page from which the layout
  // must be composed again, the scope of the pending change (16: frames
  // changed for undo; 17: only the text of frames on the shown page), and
  // the number of selected frames.
  HLOCAL ChangedFrames = 0;
  WORD FrameChangePage = 0;
  WORD FrameChangeScope = 0;
  WORD SelectedFrameCount = 0;
};
extern PageFrameState PageFrame;
void ResetPageFrame();

// The first page of the run of pages that use the layout and end at
// page: 1 for the document's first layout and the one it starts with.
WORD LayoutRunStart(HLOCAL layout, WORD page);
// Whether the layout's frame is shown on page n.
bool FrameShownOnPage(HLOCAL frame, WORD page, HLOCAL layout);
int FormatTextFrame(HLOCAL frame);
short FlowTextFrame(HLOCAL frame);
int FormatPageFrames();
int FormatPlacedFrames();
int FormatLayoutFrames();
void FreePageFrameRects();
void FreeLayoutFrameRects();

// Floating frames, anchored by a code in the text: the frame a line
// anchors (0 none), the line of the shown page that anchors a frame, and
// the page the frame stands on (the shown page when a line of it anchors
// the frame; 1 when it has no anchor).
HLOCAL AnchoredFrameOfLine(const LineRecord* line);
RecordHandle FindAnchorLine(HLOCAL frame, HLOCAL* rect);
bool IsFrameAnchoredOnPage(HLOCAL frame);
WORD GetFloatingFramePage(HLOCAL frame);
// Puts the frame at the line that anchors it in rect: below the line's
// counted space above, at its offset within the rectangle and kept inside
// it; a moved text frame's text follows it.
void PlaceFloatingFrame(HLOCAL frame, const LineRecord* line, HLOCAL rect);

// What the layout view does for the page code; each may be null while
// there is no view. Positions are page twips, y down; areas are redrawn
// through InvalidatePageArea.
struct PageViewHooks {
  void (*update)();
  void (*windowSize)(int* width, int* height);
  void (*origin)(int* x, int* y);
  void (*setOrigin)(int x, int y);
  void (*recomputeCaret)(HLOCAL frame);
  void (*hideCaret)();
  void (*rememberMainCaret)();
  // Frames became selected: rulers, status bar and caret line follow.
  void (*framesSelected)();
  void (*setReformat)();
  // The caret was placed: the view shows it where Caret says.
  void (*placeCaret)();
  void (*scrollCaretIntoView)();
  // A page was composed while a selection exists (no print job): the
  // selection re-marked and the caret put on its moving end.
  void (*caretAfterFormat)();
};
extern PageViewHooks PageView;

// Scopes of PageFrame.FrameChangeScope.
constexpr WORD kFrameChangeScope = 16;
constexpr WORD kFrameTextScope = 17;

// The page's rectangles built again around moved, resized, added or
// deleted frames, keeping every line that can stay; the page's text
// frames laid out again where the change touched them. 1, or 0 when the
// rectangles could not be built or nothing was kept.
int ReflowAroundFrames(bool withOldRect, bool force);
// A selected frame of the shown page (or with the flag its previous
// rectangle) meets the page's text area.
bool SelectedFramesTouchText(bool withOldRect);
bool FrameTouchesSelectedFrames(HLOCAL frame);
// The changed rectangle's new edition keeps the old one's lines that
// still end above its bottom, when only its bottom moved: true when some
// were kept.
bool KeepLinesOfChangedRect(HLOCAL oldRect, HLOCAL newRect);
// The old footnote area's lines that the kept main text still references
// stay on the page; the columns are cut to the area again.
void TakeOverFootnoteLines(HLOCAL newArea);
// Re-lays out a frame's text and repaints it: 0 when laying out failed.
int RefreshTextFrame(HLOCAL frame);

void NoteChangedFrame(HLOCAL frame);
void NoteFrameChangeForUndo(HLOCAL frame);
// At the end of an edit that changed frames: the layout composed again
// from the page of the change, the changed frames selected, the view
// scrolled to the first when asked.
void ApplyFrameChanges(bool scroll);
void ClearChangedFrames();
// After an undone frame change: the page of the change shown, the caret's
// page when the caret is on it, else with the caret at its start.
void ShowChangedFramePage(bool scroll);
// Scrolls the view so that the frame is visible, centred when it was not.
void ScrollToFrame(HLOCAL frame, bool repaintAll);
