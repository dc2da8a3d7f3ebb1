// The clipboard hold: the program's own copy of what Cut or Copy took
// (text, a tab ruler, frames), kept until the clipboard lets it go, and
// the cleaning of copied text of what cannot travel on the clipboard.
#pragma once

#include "engine/records.h"
#include "platform/memory.h"

// What the hold is; the same numbers are the kind bytes of the private
// clipboard blocks.
constexpr BYTE kHoldNone = 0;
constexpr BYTE kHoldText = 1;
constexpr BYTE kHoldFrameSections = 2;  // read only: frames of version 3
constexpr BYTE kHoldTabRuler = 3;
constexpr BYTE kHoldFrames = 7;

// The hold is Edit.HeldClipboardKind with the held text or ruler paragraph
// Edit.HeldClipboardChain or the held frames Edit.HeldClipboardFrames,
// where the document's walks find them.

// The text selection held as a chain with footnotes and notes of its
// own: anchors, link marks and (during a merge run) merge fields taken
// out, page breaks kept without their layout reference. anchors gets the
// number of anchors dropped. 0 when nothing is selected or memory runs
// out (reported).
BOOL HoldTextSelection(RecordHandle* chain, int* anchors);
// One default-style paragraph holding the ruler code, open-ended.
RecordHandle HoldRulerCode(const BYTE* code, WORD length);
// Copies of the selected frames as placed frames: page frames, those of
// the layout holding a selected layout frame, then anchored frames, in
// list order; a list's walk stops at a frame whose text is edited. 0
// when none is selected or a copy fails.
HLOCAL HoldSelectedFrames();
// The text paragraphs' own unclippable codes taken out (see
// HoldTextSelection); returns the anchors dropped.
int StripUnclippableCodes(RecordHandle paragraph);

// The hold replaced (the old one freed); the hold owns what it is given.
void SetClipboardHold(BYTE kind, RecordHandle chain, HLOCAL frames);
// The hold freed with every record it owns; the document's modified
// state is kept.
void FreeClipboardHold();
// A chain of held paragraphs, or a list of held frames, freed.
void FreeHeldText(RecordHandle chain);
void FreeHeldFrames(HLOCAL frames);

// The document's modified mark put back as it was before a copy, which
// never marks the document changed.
void RestoreDocumentModified(WORD mark);

// Called before the document closes while a hold exists, so that the
// clipboard keeps what it promised (the shell renders every format).
extern void (*RenderHoldBeforeClose)();
