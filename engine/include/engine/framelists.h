// Frame lists and the frame selection: the selected bit and its count,
// finding and counting selected frames, groups, stacking order (Bring to
// Front, Send to Back), grouping, and detaching and deleting frames.
#pragma once

#include "engine/records.h"
#include "engine/streams.h"
#include "platform/memory.h"
#include "platform/types.h"

// SelectedFrameCount (PageFrame): the count in the low 15 bits; bit 15
// says that the selection is one header or footer frame.
constexpr WORD kHeaderFooterSelected = 0x8000;
constexpr WORD kSelectedCountMask = 0x7FFF;

// What frame code asks of the picture host; null while there is none.
struct FrameHostHooks {
  // The picture let go by its library (the frame stays a picture).
  void (*releasePicture)(HLOCAL frame) = nullptr;
  // The frame's rectangle (page twips, y down), with its handles, redrawn.
  void (*invalidateFrame)(HLOCAL frame) = nullptr;
};
extern FrameHostHooks FrameHost;

// The caret of the main text while frames are selected.
struct FrameSelectionState {
  TextPosition SavedCaret{kNoRecord, 0};
};
extern FrameSelectionState FrameSelection;
void ResetFrameSelection();
// The saved caret made the main text's caret again, and forgotten; a
// caret whose paragraph left the main text is only forgotten.
void RestoreSavedCaret();

// One frame's selected bit set or cleared; the count follows real
// changes only and never goes below 0. Deselecting also clears the
// dragging and editing bits and releases an active picture.
void SelectFrame(HLOCAL frame);
void DeselectFrame(HLOCAL frame);
// 1 when a header or footer frame was selected (the count becomes 0).
int DeselectHeaderFooterFrame();
// Every selected frame but headers and footers; 1 when any was. The saved
// caret becomes the caret again.
int DeselectAllFrames();
// Every frame, headers and footers too, without touching the screen.
void ClearFrameSelection();

// The first selected frame: anchored frames, page frames, then every
// layout's chain (layout, when not null, gets the frame's layout or 0).
HLOCAL FindSelectedFrame(HLOCAL* layout);
HLOCAL FindSelectedHeaderFooterFrame(HLOCAL* layout);
// The selected frames, 0 while a header or footer is selected; page gets
// the page of the last selected page or anchored frame.
int CountSelectedFrames(WORD* page, HLOCAL* layout);

// Two frames of one list in one run of group members.
bool AreFramesGrouped(HLOCAL a, HLOCAL b, HLOCAL list);

// The current layout's chain: headers and footers first, then repeating
// frames back to front. Mode 1 links at the end (front), any other after
// the headers and footers (back). The chain's previous head.
HLOCAL LinkLayoutFrame(HLOCAL frame, int mode);
BOOL UnlinkLayoutFrame(HLOCAL frame);

bool IsFrameInFront(HLOCAL frame);
bool IsFrameAtBack(HLOCAL frame);
// Commands 407 and 408 on the first selected frame: 1 when it moved.
int CmdBringToFront();
int CmdSendToBack();
// Command 404: the selection made one group at the place of its last
// frame, or, when it is exactly one group, ungrouped. 1 when done.
int CmdGroupFrames();

// Go To Frame: the next frame of the shown page selected, page frames
// front to back, then the frames anchored on the page, then the
// repeating frames front to back, then round again; a group member
// brings its group back to its first frame. 1 when one was selected.
int SelectNextFrame();
// Whether Go To Frame can move on from the selection now: the shown page
// shows a frame, and no frame but a header or footer is selected, or one
// frame of this page whose text is not edited, or exactly one whole group
// while the page shows more frames than it.
bool CanSelectNextFrame();

// Out of its list and, with free (or undo off), freed: its next then; 0
// when kept alive; -1 (as a handle) when it was in no list.
constexpr HLOCAL kFrameInNoList = HLOCAL(-1);
HLOCAL DetachFrame(HLOCAL frame, bool free);
// Delete with frames selected: every selected page, anchored and repeating
// frame detached; the page laid out again where one pushed text aside.
int DeleteSelectedFrames();

// Undo putting frames back and taking them out again. A frame back in its
// list joins the group of its neighbours when they are still a group (a
// group left with one frame is none); once a level is replayed every
// list's group bits are made right: runs begun and ended, no group of one.
void RejoinFrameGroup(HLOCAL frame);
void RepairFrameGroups();
