// The selection in the layout view: the selected part of every line of
// the edited story on the shown page inverted, kept up to date by
// inverting only what differs between the selection shown and the new
// one; the mouse's drags, Shift+clicks and double-clicks.
#pragma once

#include "engine/records.h"
#include "engine/streams.h"
#include "platform/gdi.h"
#include "platform/memory.h"

// The paragraph end shows as selected this much wider.
constexpr int kParagraphEndWidening = 85;

// The selection the screen's inversion and the lines' selected flags
// show. No line handle is kept: reflow and composition replace the
// page's lines between two moves.
struct HighlightState {
  TextPosition shownStart{kNoRecord, 0};
  TextPosition shownEnd{kNoRecord, 0};
  // The footnote a drag began in (0: not in the footnote area).
  WORD dragFootnote = 0;
};
extern HighlightState Highlight;
void ResetHighlight();

bool SelectionIsEmpty();
// Start, end and moving end become the placed position.
void CollapseSelection();
// The highlight taken off the screen; unless keep, the flags cleared and
// the selection collapsed onto its start. With keep the marked lines are
// only inverted (the highlight drawn after the lines were marked).
void ClearSelectionHighlight(bool keep);
// The selected part of one line inverted, within paint (client pixels;
// null: the client area).
void InvertSelectedPart(HDC hdc, RecordHandle line, HLOCAL rect, const RECT* paint);
// The lines' selected flags from the selection, nothing drawn: after a
// composition, for the paint that follows.
void MarkSelectedLines();
// The screen brought from the selection shown to the selection now: only
// the difference of each line is inverted, and the flags follow.
void UpdateHighlight();
// The moving end goes to p, the other end stays (the ends swap when p
// passes it); the highlight follows.
void ExtendSelectionTo(TextPosition p);
// The moving end to the caret's placed position.
void ExtendHighlightToCaret();
// When an extension crossed to another page: the moving end to the start
// (end) of the shown page's first (last) line.
void PinSelectionToPageStart();
void PinSelectionToPageEnd();

// The mouse operations the input routing calls.
void DragSelectTo(POINT client);
void ShiftClickExtend(POINT client);
void DoubleClickSelect(POINT client);
// Ctrl+click: the sentence around the caret.
void SelectSentenceAtCaret();

// Fills the selection's LayoutInput hooks, the painter's inversion of
// selected lines and the caret after composition.
void InstallSelectionHooks();
