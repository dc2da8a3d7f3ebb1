// Undo levels: what one user operation recorded to reverse itself, up to
// four operations kept, newest first, and the deep copies of paragraphs
// that undo and paste need. Their replay is engine/undoreplay.h.
#pragma once

#include <vector>

#include "engine/records.h"
#include "engine/undo.h"

// A level is a pooled paragraph used as a byte buffer: the flag byte, the
// 16-bit offset of the last record, then the records, the text ended by a
// 0 byte. Records stand at odd offsets: read and written with memcpy.
struct UndoRecordHeader {
  BYTE kind;  // bit 7: the removing form
  BYTE referenceFlags;
  WORD next;
  WORD previous;
  WORD object;
  WORD value1;
  WORD object2;
  WORD value2;
  WORD extra;
  WORD dataLength;
};
static_assert(sizeof(UndoRecordHeader) == 18);

constexpr int kMaxUndoLevels = 4;
constexpr WORD kUndoNoRecord = 0xFFFF;
constexpr WORD kUndoFirstRecord = 3;
constexpr DWORD kMaxUndoLevelBytes = 65406;
constexpr DWORD kMaxUndoDataBytes = 65368;
constexpr BYTE kUndoRemoving = 0x80;
constexpr BYTE kUndoHeaderKind = 10;
// The story a level header (kind 10) names in value1: the main text, a
// text frame's text (object the frame, object2 the word naming its list)
// or a footnote's (object its FootnoteEntry); another stream is left as
// it stands when the level is replayed.
constexpr WORD kUndoStoryMain = 0;
constexpr WORD kUndoStoryFrame = 1;
constexpr WORD kUndoStoryFootnote = 2;
constexpr WORD kUndoStoryOther = 3;
// Reference flags: object, object2 already redirected in this replay.
constexpr BYTE kUndoObjectFixed = 0x01;
constexpr BYTE kUndoObject2Fixed = 0x02;

constexpr WORD kMsgUndoTooLarge = 128;
constexpr WORD kMsgUndoGivenUp = 183;

struct UndoState {
  RecordHandle UndoLevels[kMaxUndoLevels] = {kNoRecord, kNoRecord, kNoRecord, kNoRecord};
  int UndoCurrentLevel = 0;
  bool UndoNewLevel = true;
  // The next new level takes UndoCurrentLevel's slot with flag byte 1: a
  // level is being replayed.
  bool ReplayMark = false;
  // The level being replayed, out of its slot meanwhile.
  RecordHandle ReplayedLevel = kNoRecord;
  // Undo was given up in this operation: nothing more is recorded until
  // the next operation begins.
  bool Suspended = false;
  // The levels the operation under way fills (it goes on into a new one
  // when a level is full).
  int OperationLevels = 0;
  // An operation's records go into one batch (below) from BeginUndoBatch
  // to EndUndoBatch; Batch is the block being filled, 0 before its first
  // record.
  bool Batching = false;
  HGLOBAL Batch = 0;
};
extern UndoState Undo;

// The depth the option word DefOptions1 asks for: its bits 0x01..0x10 are
// 0..4 levels.
int UndoDepthFromOptions(WORD defOptions1);
// The levels kept from now on (EditSettings.UndoDepth; 0: undo is off).
void SetUndoDepth(int levels);
// What UndoRecorder and WalkUndoParagraphs are bound to.
void RecordIntoUndoLevels(WORD kind, RecordHandle p, WORD from, RecordHandle p2, WORD to, WORD count);
BOOL WalkUndoLevels(ParagraphVisitor visit, LPARAM arg);
// A new user operation begins: its first record starts a new level.
void BeginUndoOperation();
// Within an operation: the next record starts a new level (a key that
// moves the caret ends a typing run), or joins the level open (a paste
// that finishes what a cut began).
void StartNewUndoLevel();
void ContinueUndoLevel();

// A batch keeps the records of one long operation (a Replace All of
// thousands of matches) past a level's 64 KB: the level holds one record
// of kind kUndoBatch whose object is a global block of the operation's
// records, each in the level's form (header, then its data), first to
// last after a 32-bit count of the bytes used. The level owns the block
// and what its records own; a replay undoes them newest first and records
// their inverse as a batch again.
constexpr BYTE kUndoBatch = 25;
void BeginUndoBatch();
void EndUndoBatch();
// The offsets of a batch's records, first to last; false when the block is
// damaged (what it lists is then the records before the damage).
bool BatchRecordOffsets(HGLOBAL block, std::vector<DWORD>* offsets);
bool ReadBatchRecord(HGLOBAL block, DWORD offset, UndoRecordHeader* header, std::vector<BYTE>* data);
bool WriteBatchRecordHeader(HGLOBAL block, DWORD offset, const UndoRecordHeader& header);

BOOL StoreUndoRecord(WORD kind, RecordHandle object, WORD value1, RecordHandle object2, WORD value2,
                     WORD count);
void GiveUpUndo();
void FreeUndoLevel(RecordHandle level);
// Frees every level (all), or those from the newest one holding a frame
// record on; a new level starts either way.
void DiscardUndo(bool all);
// The flag byte of a level: 1 when it holds the inverse of an undo.
BYTE UndoLevelFlag(RecordHandle level);
// The records of a level, first to last: header and data (into data,
// at most room bytes); fn(offset, header, data) returns false to stop.
int UndoRecordCount(RecordHandle level);
bool ReadUndoRecord(RecordHandle level, WORD offset, UndoRecordHeader* header);
bool WriteUndoRecordHeader(RecordHandle level, WORD offset, const UndoRecordHeader& header);
WORD LastUndoRecord(RecordHandle level);
// Copies dataLength bytes of the record's data; false when the level is
// damaged.
bool ReadUndoData(RecordHandle level, WORD offset, BYTE* out, WORD room);

// Deep copies: a new unlinked paragraph, or the first of a copied chain;
// kNoRecord on failure, nothing left behind.
RecordHandle CopyParagraph(RecordHandle h);
RecordHandle CopyParagraphChain(RecordHandle first);
BOOL CopyEmbeddedTexts(RecordHandle h, RecordHandle* failedParagraph, WORD* failedOffset);

// Frames: a complete copy (a picture object's data in files of its own;
// null when memory or a file copy fails, nothing left behind); the copy
// undo keeps of a frame about to be replaced (null with undo off, and for
// a picture object); the copy's own page description.
HLOCAL DuplicateFrame(HLOCAL frame);
// The picture host's part of copying a picture object (view/piccopy.cpp).
struct PictureCopyHooks {
  // The picture let go by its library and its data in a file of its own;
  // FALSE when it cannot be (the copy is not made).
  BOOL (*prepare)(HLOCAL frame) = nullptr;
  // The copy's picture made its own: its data block and files copied into
  // new ones, library state and snapshot cleared; FALSE leaves the copy
  // for the caller to free.
  BOOL (*copyData)(HLOCAL source, HLOCAL copy) = nullptr;
};
extern PictureCopyHooks PictureCopy;
HLOCAL CopyFrameForUndo(HLOCAL frame);
BOOL DuplicatePageDescription(HLOCAL sourceFrame, HLOCAL copy);
// Puts by in replaced's place in whichever frame list holds it.
bool ReplaceFrameInLists(HLOCAL replaced, HLOCAL by);

// Frame records. A frame list is named by a word: the page frames, the
// anchored frames, or the page layout (its handle) whose frames it is.
constexpr WORD kUndoPageFrames = 0xFFFF;
constexpr WORD kUndoAnchoredFrames = 0xFFFE;
constexpr BYTE kUndoFrameAdded = 13;
constexpr BYTE kUndoFrameMoved = 15;
// The head of the list a word names; null for a handle that names no
// page layout of the document.
HLOCAL* UndoFrameList(WORD list);
// The text frame whose text the stream is, with the word naming its list
// (list may be null); 0 for the main text, a footnote's or no stream.
HLOCAL FrameOfStream(const RecordHandle* stream, WORD* list);
// A frame put into a list (kind 13), taken out of one after the frame
// before it, 0 when it was first (kind 141: the level owns the frame from
// then on), and a frame whose position or page description is about to
// change (kind 15: the position and the description as they are).
void RecordFrameAdded(HLOCAL frame, WORD list);
void RecordFrameRemoved(HLOCAL frame, HLOCAL before, WORD list);
void RecordFramePosition(HLOCAL frame);
// A frame whose contents are about to be replaced in its place (kind
// 17): copy is what CopyFrameForUndo made of it before the change (null:
// nothing is recorded). The level owns the copy from then on, and frees
// it when it cannot be kept; undo puts it back in the frame's place.
void RecordFrameReplaced(HLOCAL copy, HLOCAL frame);
