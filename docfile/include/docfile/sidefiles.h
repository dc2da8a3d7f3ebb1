// The side-file numbers of the open document (".G" and two characters,
// 0..1295) and the side files' part in a save.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

constexpr int kSideFileNumbers = 36 * 36;

// False when k is out of range or already marked.
bool MarkSideFileNumber(int k);
bool IsSideFileNumberUsed(int k);
// The lowest free number, marked; -1 when all are in use. Number 416
// (".GBK", the grammar checker's backup of the document) is never given.
int AllocSideFileNumber();
void FreeSideFileNumbers();

// One save's bookkeeping: the map as it was, the numbers the saved copy
// still uses, the copies made and the frame names they replaced.
struct SideFileSave {
  std::vector<BYTE> before;
  std::vector<BYTE> saved;  // cleared as numbers are kept
  struct Renamed {
    HLOCAL frame;
    std::string oldName;
    std::string copy;
    std::string temporary;  // this instance's file the copy was made from
    // The frame string the copy's name went into: the data file's (4) or
    // the snapshot's (3).
    int kind = 4;
  };
  std::vector<Renamed> renamed;
  bool sameName = false;
};

// False when the document has pictures and target's side-file names
// would not fit a frame's 78-character name: such a save is refused.
bool SideFileNamesFit(const char* target);
// Before the header is written: under the document's own name each side
// file keeps its number; under another name it is copied to a fresh side
// file of the target. With snapshots kept as side files ("VISDSnapshotSave"
// Y) a snapshot in a temporary file of this instance is copied to a fresh
// side file too (a failed copy only leaves it where it was). False after a
// message (134 when no number is left).
BOOL PrepareSideFiles(const char* target, bool sameName, SideFileSave* save);
// After a failed save: the frames' names and the map as they were; the
// copies are deleted unless a kept temporary file refers to them.
void UndoSideFiles(SideFileSave* save, bool deleteCopies);
// After a successful save: the temporary files copied into side files
// are deleted (the frames name the copies). Under the same name: the numbers that were in
// use at the start and are free now are released and their files deleted.
// Nothing is ever deleted by a pattern, nor after a save under another name.
void FinishSideFiles(const char* target, SideFileSave* save);
