// The document text walk: which text stream comes after the one the caret
// is in (main text, frames on pages, footnotes, frames anchored in the
// text, the page layouts' frames; never back to a kind passed) and how a
// stream is made the edited one with its own rectangles and description.
// Go To Next, find and the proofing walks share it; the shell shows its
// labels.
#pragma once

#include "engine/records.h"
#include "engine/streams.h"

// TextWalk.Kind; past kWalkLayoutFrames the walk is finished.
constexpr WORD kWalkNone = 0;
constexpr WORD kWalkMainText = 1;
constexpr WORD kWalkPageFrames = 2;
constexpr WORD kWalkFootnotes = 3;
constexpr WORD kWalkAnchoredFrames = 4;
constexpr WORD kWalkUnused = 5;
constexpr WORD kWalkLayoutFrames = 6;
constexpr WORD kWalkFinished = 7;

// The frame or footnote whose text the walk is in; for a layout's frame,
// the layout whose chain holds it.
struct WalkItem {
  HLOCAL frame = 0;
  HLOCAL footnote = 0;
  HLOCAL layout = 0;
};

struct TextWalkState {
  WORD Kind = kWalkNone;
  WalkItem Item;
  // The main text's caret, kept when the walk leaves the main body.
  TextPosition MainTextCaret{kNoRecord, 0};
  // The stream edited when the walk began; callers return to it.
  RecordHandle* SavedStream = nullptr;
};
extern TextWalkState TextWalk;
void ResetTextWalk();

// A frame whose text the walk reads: a text frame with a text head, and
// no picture or EPS frame (those keep the text flag while their head
// holds the picture's description).
bool IsWalkableFrame(HLOCAL frame);

// Kind and item from the stream that holds the caret (else the selected
// frame); SavedStream is the edited stream.
void StartWalkAtCaret();
// 1 when the next stream holding text is the edited one (its Tfp list
// and description with it), with Search.SearchParagraph its first
// paragraph and Search.SearchOffset 0; 0 when the walk is finished.
int NextTextStream();
// The Tfp list and page description of DocumentText.CurrentStream made
// current again.
void RestoreStreamContext();
// The walk's stream and context back to those it started in; the main
// text when there was none.
void ReturnToSavedStream();
// The edited stream becomes the one the walk returns to (a search that
// found something there ends there).
void KeepEditedStreamForReturn();
// Where a walk over the text reads on (Search.SearchParagraph and
// SearchOffset), as the proofing check moves it.
void SetSearchPosition(RecordHandle paragraph, WORD offset);
// A walk from the main text's start: the main text edited, kind 1; the
// saved stream stays the one StartWalkAtCaret found, if any.
void StartWalkAtMainText();

// The text frame of the current stream marked selected and text edited
// (none for the main text and footnotes), the others deselected in the
// layout view, the frame selection cleared without a repaint in the
// draft view; *previous the frame selected before, *changed whether the
// selection changed.
HLOCAL MarkStreamFrameSelected(HLOCAL* previous, bool* changed);
