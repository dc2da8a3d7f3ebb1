// Change tracking: every text change of an edit is noted here, EndEdit
// places caret and selection once the edit is done. Also the special-codes
// flag of paragraphs and styles held as atoms of their names.
#pragma once

#include "engine/streams.h"
#include "engine/undo.h"

constexpr WORD kEditRangeSet = 0x08;
constexpr WORD kEditCodesInserted = 0x10;
constexpr WORD kEditTextInserted = 0x20;

enum ViewMode : WORD { kLayoutView = 0, kDraftView = 1 };
extern ViewMode CurrentViewMode;

// The reformatters of the views; null until the views exist.
struct ViewChangeHooks {
  void (*recordLayoutChange)(RecordHandle p, WORD from, WORD to, WORD kindAndInserted);
  void (*noteDraftTextChange)(RecordHandle p, bool inserted, WORD kind);
  void (*applyLayoutChange)(int argument);
  void (*refreshDraftView)(int argument);
};
extern ViewChangeHooks ViewHooks;

extern bool EditPending;
extern RecordHandle EditCaretParagraph;
extern WORD EditCaretOffset;
extern TextPosition ChangeStart;
extern TextPosition ChangeEnd;
extern RecordHandle LastNewParagraph;
extern WORD InsertNoticeCount;
extern WORD DeleteNoticeCount;
extern bool FormatInProgress;

struct DeletionNote {
  bool set;
  TextPosition start;
  TextPosition end;
  RecordHandle before;  // -1 began at the head, -2 inside a surviving paragraph
};
extern DeletionNote RangeDeletion;
constexpr RecordHandle kInsideSurvivor = 0xFFFE;

WORD NoteTextChange(RecordHandle p, WORD from, WORD to, bool inserted, WORD kind, bool extend,
                    bool trackRange);
void EndEdit(int argument);
void AdjustOffsetForEdit(RecordHandle changed, WORD at, RecordHandle saved, WORD* savedOffset,
                         bool inserted, WORD count);
void ShiftSavedPositions(RecordHandle p, WORD from, WORD to, bool inserted, WORD kind);
void NoteRangeDeletion(RecordHandle sp, WORD so, RecordHandle ep, WORD eo);
void RecordInsertedRange(RecordHandle sp, WORD so, RecordHandle ep, WORD eo);
void RecordRangeForUndo(RecordHandle sp, WORD so, RecordHandle ep, WORD eo);
void UpdateSpecialCodeFlag(RecordHandle h);

// Styles held as atoms.
HLOCAL ResolveStyleAtom(ParagraphRecord* p);
HLOCAL ParagraphStyle(RecordHandle h);
void StyleToAtoms(HLOCAL style);
BOOL VisitAllParagraphs(ParagraphVisitor visit, LPARAM arg);
// Clipboard fragments held for delayed rendering: a paragraph chain.
extern RecordHandle HeldClipboardChain;
