// Undo replay: the Undo command, a level's records reversed in the story
// they were recorded in.
#pragma once

#include "engine/records.h"

// Replay (the Undo command): the newest ordinary level is undone, its
// inverse kept in its place; after the oldest every undone level is
// applied again. A level edits in the story its header names: a replay
// switches editing there first. The answer says what the views must
// compose again themselves: kReplayedLayout, a page layout given back
// (the page table emptied).
constexpr WORD kReplayedLayout = 0x0001;
WORD ReplayUndo();
// The layout view's part of that switch (null: the stream, its
// rectangle list and page description are switched alone, the caret at
// the story's start): the other frames and a header or footer let go, a
// frame's text entered as the edited text of its selected frame and
// shown, the main text's caret kept when leaving it and given back when
// returning. frame is 0 for the main text and a footnote.
struct UndoViewHooks {
  void (*enterStory)(HLOCAL frame, RecordHandle* stream, HLOCAL* list, HLOCAL* description);
};
extern UndoViewHooks UndoView;
// Old handle of a paragraph re-created by a replay: the records of other
// levels that named it name the new one.
void FixUndoReferences(RecordHandle oldHandle, RecordHandle newHandle);
