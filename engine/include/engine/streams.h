// Text streams (chains of paragraphs), positions in them, and the
// primitives that change text. Every primitive takes undo and notify
// arguments: record undo information, report the change to change
// tracking.
#pragma once

#include "engine/records.h"

struct TextPosition {
  RecordHandle paragraph;
  WORD offset;
};

// The open text: the main chain, the stream being edited, and what edits
// have done to it.
struct DocumentTextState {
  RecordHandle MainTextHead = kNoRecord;
  // The head word of the stream being edited; MainTextHead after a reset.
  RecordHandle* CurrentStream = nullptr;
  WORD DocumentModified = 0;
  bool TextChanged = false;
  WORD EditFlags = 0;
  bool UndoReplaying = false;
  DWORD DocumentLength = 0;
};
extern DocumentTextState DocumentText;
void ResetDocumentText();

// The caret, the selection and the style the caret stands in.
struct SelectionState {
  RecordHandle CaretParagraph = kNoRecord;
  WORD CaretOffset = 0;
  TextPosition SelectionStart{kNoRecord, 0};
  TextPosition SelectionEnd{kNoRecord, 0};
  TextPosition SelectionMovingEnd{kNoRecord, 0};
  HLOCAL ShownStyle = 0;
};
extern SelectionState Selection;
void ResetSelection();

// What the editing commands were set to; kept from one document to the
// next (a close does not reset them).
struct EditSettingsState {
  BYTE OverstrikeCharChoice = '/';
  // Levels of undo kept (0: undo is off).
  int UndoDepth = 0;
};
extern EditSettingsState EditSettings;
void ResetEditSettings();

constexpr WORD kEditMultiStep = 0x01;
constexpr WORD kEditKeepRemoved = 0x02;
constexpr WORD kEditCodesOvertyped = 0x04;

// Undo and change kinds.
enum EditKind : WORD {
  kKindRange = 1,
  kKindText = 2,
  kKindCodes = 3,
  kKindParagraphDraft = 5,
  kKindParagraph = 6,
  kKindSplitJoin = 7,
  kKindStyle12 = 12,
  kKindStyle = 14,
  kKindRuler = 18,
  kKindFootnoteRemoved = 19,
  kKindNote = 20,
  kKindFootnote = 21,
  kKindFrameAnchor = 24,
  kKindParagraphRemoved = 134,
  kKindParagraphKept = 137,
};

constexpr WORD kMsgParagraphTooLong = 451;

// A document body still loading gives the next paragraph on demand.
using LoadNextParagraphProc = BOOL (*)();
extern LoadNextParagraphProc LoadNextParagraph;

RecordHandle NextParagraph(RecordHandle h);
RecordHandle NextParagraphOf(const ParagraphRecord* p);
RecordHandle PrevParagraph(RecordHandle h);
BOOL ParagraphPrecedes(RecordHandle a, RecordHandle b);
// The same order for two paragraphs of one chain (the positions of one
// edit's changes), found in the steps to the nearest of the stream's
// head, each other and the chain's end.
BOOL ParagraphPrecedesInChain(RecordHandle a, RecordHandle b);
DWORD ChainLength(RecordHandle first);
DWORD ChainLengthBetween(RecordHandle a, RecordHandle b);
RecordHandle FindParagraphAtOffset(RecordHandle first, DWORD offset, DWORD* start);
void CountDocumentBytes(RecordHandle first);
void SetStreamHead(RecordHandle h);
void SetCaretParagraph(RecordHandle h, bool showStyle);
void ShowParagraphStyle(RecordHandle h);
BOOL EnsureParagraph();

RecordHandle NewDefaultParagraph();
RecordHandle InsertEmptyParagraph(RecordHandle prev, bool undo, bool notify, bool link);
void LinkParagraphAfter(RecordHandle a, RecordHandle b);
void UnlinkParagraph(RecordHandle prev, RecordHandle p);
void RemoveParagraph(RecordHandle p, RecordHandle prev, bool prevKnown, bool recordContents,
                     bool notify, bool undo);

BOOL InsertText(RecordHandle p, WORD offset, const BYTE* bytes, WORD n, WORD undoKind, bool notify,
                bool extra, bool undo);
void DeleteText(RecordHandle p, WORD from, WORD to, WORD undoKind, bool undo, bool notify,
                bool extra);
RecordHandle SplitParagraph(RecordHandle p, WORD offset, bool undo, bool notify);
WORD JoinParagraphs(RecordHandle a, RecordHandle b, bool notify, bool undo);
WORD InsertAttributeCodes(BYTE onlyChar, bool all, bool undo, bool notify, bool on, WORD at,
                          RecordHandle target, WORD scanCount, RecordHandle source);
// What InsertAttributeCodes would insert for the state after scanCount
// bytes of source, in bytes.
WORD AttributeCodeBytes(RecordHandle source, WORD scanCount);
WORD InsertFontCode(RecordHandle p, WORD offset, bool on, bool notify, bool undo);

BOOL DeleteRange(RecordHandle sp, WORD so, RecordHandle ep, WORD eo);
BOOL ConfirmObjectDeletion(RecordHandle sp, WORD so, RecordHandle ep, WORD eo, bool* found,
                           bool moveRuler);
BOOL RemoveObjectsInRange(RecordHandle sp, WORD* so, RecordHandle ep, WORD* eo, bool notify,
                          bool undo, bool withLinks);
BOOL DeleteObjectCode(RecordHandle p, WORD offset, BYTE letter, bool notify, bool undo);
void DeleteTextKeepingRuler(RecordHandle p, WORD from, WORD to, bool del);
RecordHandle FindRangeRuler(RecordHandle sp, WORD so, RecordHandle ep, WORD eo);
void CarryRangeRuler(RecordHandle sp, WORD so, RecordHandle ep, WORD eo);
void DestroyParagraphChain(RecordHandle first, bool withLinks);

// Moves the caret paragraph past its neighbour above (key 38) or below
// (key 40); the edit ends here.
BOOL MoveParagraphUpDown(WORD key);

// Overstrike over [start, end): removed, or applied with
// EditSettings.OverstrikeCharChoice, the codes on either side keeping the
// rest as it was. The offsets, and with track the caret offset, stay valid.
WORD RemoveOverstrike(RecordHandle sp, WORD* start, RecordHandle ep, WORD* end, WORD* tracked,
                      bool track, bool undo, bool notify);
WORD ApplyOverstrike(RecordHandle sp, WORD* start, RecordHandle ep, WORD* end, WORD* tracked,
                     bool track, bool undo, bool notify);

// Copies the code at at (an inline ruler) into out; its length, 0 when
// there is none.
WORD CopyRulerBytes(RecordHandle h, WORD at, BYTE* out, WORD room);
// The length of a paragraph, 0 when it cannot be locked.
WORD ParagraphLength(RecordHandle h);
