// Change tracking: every text change of an edit is noted here, EndEdit
// places caret and selection once the edit is done. Also the special-codes
// flag of paragraphs and styles held as atoms of their names.
#pragma once

#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/undo.h"

constexpr WORD kEditRangeSet = 0x08;
constexpr WORD kEditCodesInserted = 0x10;
constexpr WORD kEditTextInserted = 0x20;

// The reformatters of the views; null until the views exist.
struct ViewChangeHooks {
  void (*recordLayoutChange)(RecordHandle p, WORD from, WORD to, WORD kindAndInserted);
  void (*noteDraftTextChange)(RecordHandle p, bool inserted, WORD kind);
  void (*applyLayoutChange)(int argument);
  void (*refreshDraftView)(int argument);
};
extern ViewChangeHooks ViewHooks;

struct DeletionNote {
  bool set;
  TextPosition start;
  TextPosition end;
  RecordHandle before;  // -1 began at the head, -2 inside a surviving paragraph
};

// The edit in progress: what its changes touched, where the caret goes
// when it ends, and the clipboard fragment held for delayed rendering.
struct EditState {
  bool EditPending = false;
  RecordHandle EditCaretParagraph = kNoRecord;
  WORD EditCaretOffset = 0;
  TextPosition ChangeStart{kNoRecord, 0};
  TextPosition ChangeEnd{kNoRecord, 0};
  RecordHandle LastNewParagraph = kNoRecord;
  WORD InsertNoticeCount = 0;
  WORD DeleteNoticeCount = 0;
  bool FormatInProgress = false;
  DeletionNote RangeDeletion{};
  // The clipboard hold's paragraph chain, or its frames (engine/clipcopy.h).
  RecordHandle HeldClipboardChain = kNoRecord;
  HLOCAL HeldClipboardFrames = 0;
  // What the hold is (kHoldText, kHoldTabRuler, kHoldFrames), 0 for none.
  BYTE HeldClipboardKind = 0;
};
extern EditState Edit;
void ResetEdit();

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
