// Undo recording: levels of records kept in pooled paragraphs, records
// added and merged into runs, levels started, given up and freed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/layoutundo.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reports.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/atoms.h"
#include "platform/memory.h"
#include "platform/strings.h"

// Keeps the undo history as packed records inside pooled paragraphs, one paragraph per level, with
// slot 0 holding the newest. An edit reaches StoreUndoRecord, which gathers the bytes the edit
// will destroy, then merges the record into the last one, appends it to the current level, or puts
// it in a global memory block while batching. Whatever a stored record owns is freed with its
// level. Any failure that would leave an operation half recorded empties the whole history and
// suspends recording, so BeginUndoOperation has to open each operation to turn it on again.
UndoState Undo{};

namespace {

constexpr BYTE kRemovedText = kKindText | kUndoRemoving;

// A level's text locked for the length of a scope.
struct LevelText {
  // Holds either both locks or neither: when the text cannot be locked, the record is unlocked at
  // once and the object tests false.
  explicit LevelText(RecordHandle h) : handle(h) {
    record = h == kNoRecord ? nullptr : LockParagraph(h);
    text = record ? LockTextBlock(record) : nullptr;
    if (record && !text) {
      UnlockParagraph(h, false);
      record = nullptr;
    }
  }
  ~LevelText() { Release(); }
  LevelText(const LevelText&) = delete;
  LevelText& operator=(const LevelText&) = delete;
  void Release() {
    if (!record) return;
    if (changed) record->state |= kParaModified;
    UnlockTextBlock(record);
    UnlockParagraph(handle, changed);
    record = nullptr;
    text = nullptr;
  }
  // Grows or shrinks the text; the text pointer is taken afresh.
  bool Resize(WORD length) {
    // The lock is dropped around the length change because the text block may move, so pointers
    // into the old text must not be used afterwards. If the text cannot be locked again the record
    // is released here, which leaves the destructor nothing to do. A false result with the object
    // still testing true means the length change failed while the level stayed locked.
    UnlockTextBlock(record);
    bool ok = SetParagraphLength(record, length);
    text = LockTextBlock(record);
    changed = true;
    if (!text) {
      UnlockParagraph(handle, true);
      record = nullptr;
      return false;
    }
    return ok;
  }
  explicit operator bool() const { return text != nullptr; }
  // The record's length counts a terminating 0, so a level of length 101 has 100 bytes used and
  // the next record starts at offset 100. Needs a successful lock.
  WORD Used() const { return WORD(record->length - 1); }
  RecordHandle handle;
  ParagraphRecord* record = nullptr;
  BYTE* text = nullptr;
  bool changed = false;
};

// Words are read and written byte by byte, low byte first, because they sit at odd addresses, such
// as the last-record offset at byte 1 of a level.
WORD GetWord(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
void PutWord(BYTE* p, WORD w) {
  p[0] = BYTE(w);
  p[1] = BYTE(w >> 8);
}

bool HeaderAt(const LevelText& level, WORD offset, UndoRecordHeader* h) {
  // Both the header and the data it announces must end inside the used bytes, so a damaged link
  // ends a walk instead of reading past the text. The sums are made in DWORD because two WORD
  // values could wrap. The header is copied out since records follow each other with no alignment.
  if (offset == kUndoNoRecord || DWORD(offset) + sizeof(UndoRecordHeader) > level.Used()) return false;
  std::memcpy(h, level.text + offset, sizeof *h);
  return DWORD(offset) + sizeof *h + h->dataLength <= level.Used();
}

// The bytes of a paragraph's text, bounded by its length.
bool CopyParagraphBytes(RecordHandle h, WORD from, WORD count, std::vector<BYTE>* out) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return false;
  bool ok = false;
  // A range that runs past the text is refused, not clipped. In DWORD, 65000 + 1000 gives 66000
  // and fails the test, where a WORD sum would wrap to 464 and could pass.
  if (DWORD(from) + count <= p->length) {
    if (BYTE* t = LockTextBlock(p)) {
      out->assign(t + from, t + from + count);
      UnlockTextBlock(p);
      ok = true;
    }
  }
  UnlockParagraph(h, false);
  return ok;
}

// The name of a paragraph's style, with its terminator.
void StyleNameOf(RecordHandle h, std::vector<BYTE>* out) {
  // The style is kept by name because the atom a paragraph refers to can be deleted right after
  // recording, as TakeStyle does. A paragraph without a style gives an empty name, a single 0
  // byte.
  char name[16] = "";
  if (ParagraphRecord* p = LockParagraph(h)) {
    if (p->flags & kParaStyleAtom)
      GetAtomName(p->style, name, sizeof name - 2);
    else if (p->style)
      lstrcpyn(name, Rec<StyleRecord>(p->style)->name, sizeof Rec<StyleRecord>(p->style)->name);
    UnlockParagraph(h, false);
  }
  out->assign(name, name + std::strlen(name) + 1);
}

void FreeLevelSlot(int i) {
  if (Undo.UndoLevels[i] != kNoRecord) FreeUndoLevel(Undo.UndoLevels[i]);
  Undo.UndoLevels[i] = kNoRecord;
}

// Appends a record to the level; false when it cannot grow.
bool AppendRecord(RecordHandle h, UndoRecordHeader header, const std::vector<BYTE>& data) {
  LevelText level(h);
  if (!level) return false;
  WORD used = level.Used();
  DWORD grown = DWORD(used) + sizeof header + data.size();
  // The extra byte is the terminating 0. The new record starts where the old terminator stood, so
  // the level grows by exactly the header and the data.
  if (grown + 1 > kMaxUndoLevelBytes) return false;
  WORD last = GetWord(level.text + 1);
  if (!level.Resize(WORD(grown + 1))) return false;
  header.next = kUndoNoRecord;
  header.previous = last;
  header.dataLength = WORD(data.size());
  std::memcpy(level.text + used, &header, sizeof header);
  if (!data.empty()) std::memcpy(level.text + used + sizeof header, data.data(), data.size());
  level.text[grown] = 0;
  UndoRecordHeader previous;
  // Links the former last record forward to the new one. The offset at byte 1 is updated after
  // that, so the chain can be walked from both ends.
  if (HeaderAt(level, last, &previous)) {
    previous.next = used;
    std::memcpy(level.text + last, &previous, sizeof previous);
  }
  PutWord(level.text + 1, used);
  return true;
}

// The story edited now, as the level header names it.
UndoRecordHeader LevelHeaderRecord() {
  // The main text is tested first, then frames, then footnotes. For a frame, object2 carries the
  // word that tells which list the frame is in, which UndoFrameList turns back into a list. A
  // stream found nowhere leaves the story marked as other.
  UndoRecordHeader h{kUndoHeaderKind, 0, kUndoNoRecord, kUndoNoRecord, 0, kUndoStoryOther, 0, 0, 0, 0};
  RecordHandle* stream = DocumentText.CurrentStream;
  if (stream == &DocumentText.MainTextHead) {
    h.value1 = kUndoStoryMain;
    return h;
  }
  WORD list = 0;
  if (HLOCAL frame = FrameOfStream(stream, &list)) {
    h.object = frame;
    h.value1 = kUndoStoryFrame;
    h.object2 = list;
    return h;
  }
  for (HLOCAL f = Document.FootnoteList; stream && f; f = Rec<FootnoteEntry>(f)->next)
    if (stream == &Rec<FootnoteEntry>(f)->text) {
      h.object = f;
      h.value1 = kUndoStoryFootnote;
      break;
    }
  return h;
}

// A new level in its slot, holding the flag byte and the level header.
RecordHandle MakeLevel(BYTE flag) {
  RecordHandle h = NewParagraph(128);
  if (h == kNoRecord) return kNoRecord;
  {
    // The inner scope ends the lock before the handle is returned. On failure the lock is released
    // by hand, since the paragraph must be unlocked before it is freed.
    LevelText level(h);
    if (!level || !level.Resize(WORD(kUndoFirstRecord + sizeof(UndoRecordHeader) + 1))) {
      level.Release();
      FreeParagraph(h);
      return kNoRecord;
    }
    level.text[0] = flag;
    // The level header is the first and also the last record of a new level, so the first real
    // record links back to it.
    PutWord(level.text + 1, kUndoFirstRecord);
    UndoRecordHeader header = LevelHeaderRecord();
    std::memcpy(level.text + kUndoFirstRecord, &header, sizeof header);
    level.text[kUndoFirstRecord + sizeof header] = 0;
  }
  return h;
}

int Depth() { return std::clamp(EditSettings.UndoDepth, 0, kMaxUndoLevels); }

// The level a first record starts; continuing keeps the flag byte of the
// level it continues and frees nothing an undo left.
bool NewUndoLevel(bool continuing) {
  Undo.UndoNewLevel = false;
  // During a replay, the inverse records take over the slot of the level being replayed, and flag
  // 1 marks the result as left by an undo. The new level is made before the old one is freed, so a
  // failed allocation leaves the slot untouched.
  if (Undo.ReplayMark) {
    Undo.ReplayMark = false;
    RecordHandle h = MakeLevel(1);
    if (h == kNoRecord) return false;
    FreeLevelSlot(Undo.UndoCurrentLevel);
    Undo.UndoLevels[Undo.UndoCurrentLevel] = h;
    Undo.OperationLevels = 1;
    return true;
  }
  BYTE flag = 0;
  if (continuing) {
    flag = UndoLevelFlag(Undo.UndoLevels[Undo.UndoCurrentLevel]);
  } else {
    // A fresh edit makes levels left by an undo useless. The first slot flagged 1 is freed
    // together with every slot after it.
    for (int i = 0; i < kMaxUndoLevels; ++i) {
      if (Undo.UndoLevels[i] == kNoRecord || UndoLevelFlag(Undo.UndoLevels[i]) != 1) continue;
      for (int j = i; j < kMaxUndoLevels; ++j) FreeLevelSlot(j);
      break;
    }
  }
  int depth = Depth();
  // Slots from the last permitted one on are freed before the shift, which moves handles without
  // freeing what it overwrites. With a depth of 3, slot 2 and above are freed, slot 1 moves to 2,
  // slot 0 moves to 1, and the new level takes slot 0.
  for (int i = depth - 1; i < kMaxUndoLevels; ++i) FreeLevelSlot(std::max(i, 0));
  RecordHandle h = MakeLevel(flag);
  if (h == kNoRecord) return false;
  for (int i = depth - 1; i > 0; --i) Undo.UndoLevels[i] = Undo.UndoLevels[i - 1];
  Undo.UndoLevels[0] = h;
  Undo.UndoCurrentLevel = 0;
  // Counts the slots the running operation fills; StoreRecord compares it with the depth before it
  // lets the operation spill into another level.
  Undo.OperationLevels = continuing ? Undo.OperationLevels + 1 : 1;
  return true;
}

// Extends the level's very last record when the new one continues it: a
// record in between must keep its place in the replay order.
bool MergeWithLast(RecordHandle h, BYTE kind, RecordHandle object, WORD value1, RecordHandle object2,
                   WORD value2, const std::vector<BYTE>& data, bool* failed) {
  if (kind != kKindText && kind != kRemovedText) return false;
  LevelText level(h);
  if (!level) return false;
  WORD lastOffset = GetWord(level.text + 1);
  UndoRecordHeader last;
  if (!HeaderAt(level, lastOffset, &last) || last.kind != kind || last.object != object ||
      object2 != object)
    return false;
  if (kind == kKindText) {
    // An insertion continues the last one when it starts where that ended: a record for 3 to 5
    // followed by one for 5 to 8 becomes 3 to 8. No bytes are stored, so the level does not grow.
    if (last.value2 != value1) return false;
    last.value2 = value2;
    std::memcpy(level.text + lastOffset, &last, sizeof last);
    level.changed = true;
    return true;
  }
  // A removal merges only when it ends where the last one began, as with repeated backspacing.
  // Removing "c" at 7 to 8 and then "b" at 6 to 7 leaves one record from 6 holding "bc". Deleting
  // forward at a fixed position does not match and gets a new record.
  if (last.value1 != value2 || DWORD(last.dataLength) + data.size() >= kMaxUndoDataBytes) return false;
  WORD used = level.Used();
  DWORD grown = DWORD(used) + data.size();
  if (grown + 1 > kMaxUndoLevelBytes) return false;
  // A failed resize is reported apart from "cannot merge", because the caller must then drop the
  // history, while a plain false makes it append a separate record.
  if (!level.Resize(WORD(grown + 1))) {
    *failed = true;
    return false;
  }
  // The last record's data is the end of the level: the new bytes go in
  // front of it.
  BYTE* dataStart = level.text + lastOffset + sizeof last;
  std::memmove(dataStart + data.size(), dataStart, last.dataLength);
  std::memcpy(dataStart, data.data(), data.size());
  level.text[grown] = 0;
  last.value1 = value1;
  last.dataLength = WORD(last.dataLength + data.size());
  std::memcpy(level.text + lastOffset, &last, sizeof last);
  return true;
}

bool LevelIsFull(RecordHandle h, size_t adding) {
  LevelText level(h);
  // A level that cannot be locked counts as full.
  return !level || DWORD(level.Used()) + sizeof(UndoRecordHeader) + adding + 1 > kMaxUndoLevelBytes;
}

// A batch block: the bytes used (with this count), then the records.
constexpr DWORD kBatchFirstRecord = sizeof(DWORD);
constexpr DWORD kBatchFirstSize = 4096;

DWORD BatchBytesUsed(const BYTE* block, DWORD size) {
  // The count includes its own four bytes, so a batch without records reads 4. A result of 0 means
  // the block is too small or its count is out of range, and callers treat it as unusable.
  DWORD used = 0;
  if (size >= kBatchFirstRecord) std::memcpy(&used, block, sizeof used);
  return used >= kBatchFirstRecord && used <= size ? used : 0;
}

void FreeOwnedObject(const UndoRecordHeader& r, const BYTE* data);

// The block and what its records own.
void FreeBatch(HGLOBAL block) {
  // Each record is copied out before its object is freed, so no lock on the block is held during
  // the nested frees. FreeOwnedObject and this function call each other.
  std::vector<DWORD> offsets;
  BatchRecordOffsets(block, &offsets);
  std::vector<BYTE> data;
  for (DWORD at : offsets) {
    UndoRecordHeader r;
    if (ReadBatchRecord(block, at, &r, &data)) FreeOwnedObject(r, data.data());
  }
  GlobalFree(block);
}

// What a level owns: freed with it.
void FreeOwnedObject(const UndoRecordHeader& r, const BYTE* data) {
  switch (r.kind) {
    case kUndoBatch:
      if (r.object) FreeBatch(r.object);
      break;
    case kKindParagraphKept: DestroyParagraphChain(r.object2, false); break;
    case kKindNote | kUndoRemoving:
    case kKindFootnote | kUndoRemoving:
      // The data is the removed five-byte code, whose bytes 3 and 4 hold the handle of the record
      // it owns, low byte first: 0x34 0x12 names 0x1234. The text chain goes before the record,
      // because its handle is read from there.
      if (r.dataLength >= 5 && data[0] == 3) {
        HLOCAL ref = GetWord(data + 3);
        if (!ref) break;
        RecordHandle text = r.kind == (kKindNote | kUndoRemoving) ? Rec<NoteRecord>(ref)->text
                                                                  : Rec<FootnoteEntry>(ref)->text;
        DestroyParagraphChain(text, true);
        LocalFree(ref);
      }
      break;
    case kKindFrameAnchor | kUndoRemoving:
      if (r.dataLength >= 5 && data[0] == 3 && GetWord(data + 3)) FreeFrame(GetWord(data + 3));
      break;
    // The frame a replacement pushed out, and a removed frame.
    case 17:
    case 13 | kUndoRemoving:
      FreeFrame(r.object);
      break;
    // The page layout a level gave up.
    case 22 | kUndoRemoving:
      FreePageLayout(r.object);
      break;
    default: break;
  }
}

}  // namespace

// Calls the visitor with each chain of kept paragraphs, in single records and inside batches, and
// stops with FALSE as soon as it refuses one. Headers are read as copies, so no level is locked
// while the visitor runs.
BOOL WalkUndoLevels(ParagraphVisitor visit, LPARAM arg) {
  for (RecordHandle level : Undo.UndoLevels) {
    if (level == kNoRecord) continue;
    for (WORD at = kUndoFirstRecord; at != kUndoNoRecord;) {
      UndoRecordHeader r;
      if (!ReadUndoRecord(level, at, &r)) break;
      if (r.kind == kKindParagraphKept && !visit(r.object2, arg)) return FALSE;
      if (r.kind == kUndoBatch && r.object) {
        std::vector<DWORD> offsets;
        BatchRecordOffsets(r.object, &offsets);
        std::vector<BYTE> data;
        for (DWORD child : offsets) {
          UndoRecordHeader c;
          if (ReadBatchRecord(r.object, child, &c, &data) && c.kind == kKindParagraphKept && !visit(c.object2, arg))
            return FALSE;
        }
      }
      at = r.next;
    }
  }
  return TRUE;
}

void RecordIntoUndoLevels(WORD kind, RecordHandle p, WORD from, RecordHandle p2, WORD to, WORD count) {
  StoreUndoRecord(kind, p, from, p2, to, count);
}

// The lowest set bit decides: 0x01 gives 0 levels, 0x02 gives 1, and so on to 0x10 for 4. A value
// of 0x06 therefore gives 1, and one with none of these bits gives 0.
int UndoDepthFromOptions(WORD defOptions1) {
  constexpr WORD kUndoBits[] = {0x01, 0x02, 0x04, 0x08, 0x10};
  for (int levels = 0; levels < 5; ++levels)
    if (defOptions1 & kUndoBits[levels]) return levels;
  return 0;
}

// Must come at the start of every operation: this is where the suspension set by GiveUpUndo is
// lifted. StartNewUndoLevel asks for a new level but leaves a suspension in force.
void BeginUndoOperation() {
  Undo.UndoNewLevel = true;
  Undo.Suspended = false;
}

// The value is clamped where it is used, by Depth. Levels beyond a lowered depth stay until the
// next ordinary new level is made.
void SetUndoDepth(int levels) { EditSettings.UndoDepth = levels; }

void StartNewUndoLevel() { Undo.UndoNewLevel = true; }

void ContinueUndoLevel() { Undo.UndoNewLevel = false; }

BYTE UndoLevelFlag(RecordHandle h) {
  LevelText level(h);
  return level ? level.text[0] : 0;
}

WORD LastUndoRecord(RecordHandle h) {
  LevelText level(h);
  return level ? GetWord(level.text + 1) : kUndoNoRecord;
}

bool ReadUndoRecord(RecordHandle h, WORD offset, UndoRecordHeader* header) {
  LevelText level(h);
  return level && HeaderAt(level, offset, header);
}

// Replaces the whole header without comparing the links or the data length, so the caller must
// start from the header it read and keep those fields valid, or the chain breaks.
bool WriteUndoRecordHeader(RecordHandle h, WORD offset, const UndoRecordHeader& header) {
  LevelText level(h);
  UndoRecordHeader old;
  if (!level || !HeaderAt(level, offset, &old)) return false;
  std::memcpy(level.text + offset, &header, sizeof header);
  level.changed = true;
  return true;
}

bool ReadUndoData(RecordHandle h, WORD offset, BYTE* out, WORD room) {
  LevelText level(h);
  UndoRecordHeader r;
  if (!level || !HeaderAt(level, offset, &r) || r.dataLength > room) return false;
  // Returns before the copy because an empty record may come with a null output pointer, as from
  // FreeUndoLevel's empty vector.
  if (r.dataLength == 0) return true;
  std::memcpy(out, level.text + offset + sizeof r, r.dataLength);
  return true;
}

// No block is made yet, so a batch that records nothing leaves no trace. Clearing the handle frees
// nothing, because a block already opened belongs to the batch record in its level.
void BeginUndoBatch() {
  Undo.Batching = true;
  Undo.Batch = 0;
}

void EndUndoBatch() {
  if (Undo.Batch) {
    // The room grown ahead is given back.
    DWORD used = 0;
    if (const BYTE* b = static_cast<const BYTE*>(GlobalLock(Undo.Batch))) {
      used = BatchBytesUsed(b, GlobalSize(Undo.Batch));
      GlobalUnlock(Undo.Batch);
    }
    if (used) GlobalReAlloc(Undo.Batch, used, GMEM_MOVEABLE);
  }
  Undo.Batching = false;
  Undo.Batch = 0;
}

// Returns false when a record runs past the used bytes, but keeps the offsets found before it.
// FreeBatch and WalkUndoLevels ignore the result and work on that sound part.
bool BatchRecordOffsets(HGLOBAL block, std::vector<DWORD>* offsets) {
  offsets->clear();
  const BYTE* b = static_cast<const BYTE*>(GlobalLock(block));
  if (!b) return false;
  DWORD used = BatchBytesUsed(b, GlobalSize(block));
  DWORD at = kBatchFirstRecord;
  bool whole = used != 0;
  while (whole && at < used) {
    UndoRecordHeader r;
    if (at + sizeof r > used) {
      whole = false;
      break;
    }
    std::memcpy(&r, b + at, sizeof r);
    if (DWORD(at) + sizeof r + r.dataLength > used) {
      whole = false;
      break;
    }
    offsets->push_back(at);
    at += DWORD(sizeof r) + r.dataLength;
  }
  GlobalUnlock(block);
  return whole;
}

bool ReadBatchRecord(HGLOBAL block, DWORD offset, UndoRecordHeader* header, std::vector<BYTE>* data) {
  const BYTE* b = static_cast<const BYTE*>(GlobalLock(block));
  if (!b) return false;
  DWORD used = BatchBytesUsed(b, GlobalSize(block));
  bool ok = offset >= kBatchFirstRecord && DWORD(offset) + sizeof *header <= used;
  if (ok) {
    std::memcpy(header, b + offset, sizeof *header);
    ok = DWORD(offset) + sizeof *header + header->dataLength <= used;
  }
  if (ok) data->assign(b + offset + sizeof *header, b + offset + sizeof *header + header->dataLength);
  GlobalUnlock(block);
  return ok;
}

bool WriteBatchRecordHeader(HGLOBAL block, DWORD offset, const UndoRecordHeader& header) {
  BYTE* b = static_cast<BYTE*>(GlobalLock(block));
  if (!b) return false;
  DWORD used = BatchBytesUsed(b, GlobalSize(block));
  UndoRecordHeader old;
  bool ok = offset >= kBatchFirstRecord && DWORD(offset) + sizeof old <= used;
  if (ok) std::memcpy(&old, b + offset, sizeof old);
  // The data length may not change: the records are packed, and the next one is found by adding
  // this length.
  ok = ok && old.dataLength == header.dataLength;
  if (ok) std::memcpy(b + offset, &header, sizeof header);
  GlobalUnlock(block);
  return ok;
}

// The level's own header record is counted too, so a new level gives 1.
int UndoRecordCount(RecordHandle h) {
  int n = 0;
  for (WORD at = kUndoFirstRecord; at != kUndoNoRecord; ++n) {
    UndoRecordHeader r;
    if (!ReadUndoRecord(h, at, &r)) break;
    at = r.next;
  }
  return n;
}

namespace {

// A record that would have owned what its operation took away could not
// be kept: what it names goes now, or nothing would ever free it.
void FreeUnrecorded(BYTE kind, RecordHandle object, WORD value1, RecordHandle object2) {
  if (kind == kKindParagraphKept) {
    DestroyParagraphChain(object2, false);
    return;
  }
  // A frame is recorded as removed once it is out of its list.
  if (kind == (kUndoFrameAdded | kUndoRemoving)) {
    FreeFrame(object);
    return;
  }
  if (kind != (kKindNote | kUndoRemoving) && kind != (kKindFootnote | kUndoRemoving) &&
      kind != (kKindFrameAnchor | kUndoRemoving))
    return;
  std::vector<BYTE> code;
  // Recording happens before the bytes are removed, so the code can still be read from the
  // paragraph at value1. It is then wrapped in a temporary record so that FreeOwnedObject can
  // release what it names.
  if (!CopyParagraphBytes(object, value1, 5, &code) || code[0] != 3) return;
  UndoRecordHeader r{kind, 0, 0, 0, object, value1, object2, 0, 0, 5};
  FreeOwnedObject(r, code.data());
}

BOOL StoreRecord(WORD kind, RecordHandle object, WORD value1, RecordHandle object2, WORD value2,
                 WORD count);

// A frame's page description and its column entries, as kind 15 keeps
// them; the columns' tab tables stay with the frame.
void FrameDescriptionBytes(HLOCAL frame, std::vector<BYTE>* data) {
  const FrameRecord* f = frame ? Rec<FrameRecord>(frame) : nullptr;
  if (!f || !f->description) return;
  const PageDescription* d = Rec<PageDescription>(f->description);
  const BYTE* b = reinterpret_cast<const BYTE*>(d);
  data->assign(b, b + sizeof(PageDescription));
  const ColumnEntry* c = d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr;
  for (WORD i = 0; c && i < d->columnCount; ++i) {
    ColumnEntry e = c[i];
    // The copied column must not carry a reference to a tab table that still belongs to the frame,
    // so the handle is cleared in the copy only.
    e.tabs = 0;
    const BYTE* eb = reinterpret_cast<const BYTE*>(&e);
    data->insert(data->end(), eb, eb + sizeof e);
  }
}

}  // namespace

// Apart from the two fixed values, the word is the handle of a page layout. It is looked up in the
// layout list before use, so a layout that is no longer listed gives null.
HLOCAL* UndoFrameList(WORD list) {
  if (list == kUndoPageFrames) return &Document.PageFrames;
  if (list == kUndoAnchoredFrames) return &Document.AnchoredFrames;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (l == list) return &Rec<PageLayout>(l)->frames;
  return nullptr;
}

HLOCAL FrameOfStream(const RecordHandle* stream, WORD* list) {
  if (!stream || stream == &DocumentText.MainTextHead) return 0;
  // A frame is recognised by the address of its own text field, so the stream must point into the
  // record itself and not at a copy of the handle.
  auto find = [stream](HLOCAL head) -> HLOCAL {
    for (HLOCAL h = head; h; h = Rec<FrameRecord>(h)->next)
      if (&Rec<FrameRecord>(h)->text == stream && (Rec<FrameRecord>(h)->flags & kFrameText)) return h;
    return 0;
  };
  auto found = [list](HLOCAL frame, WORD word) {
    if (list) *list = word;
    return frame;
  };
  if (HLOCAL h = find(Document.PageFrames)) return found(h, kUndoPageFrames);
  if (HLOCAL h = find(Document.AnchoredFrames)) return found(h, kUndoAnchoredFrames);
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (HLOCAL h = find(Rec<PageLayout>(l)->frames)) return found(h, l);
  return 0;
}

void RecordFrameAdded(HLOCAL frame, WORD list) { RecordUndo(kUndoFrameAdded, frame, 0, 0, 0, list); }

// Call this once the frame is out of its list. From then on the undo store owns it, and frees it
// at once if the record cannot be kept.
void RecordFrameRemoved(HLOCAL frame, HLOCAL before, WORD list) {
  RecordUndo(kUndoFrameAdded | kUndoRemoving, frame, 0, before, 0, list);
}

void RecordFramePosition(HLOCAL frame) {
  const FrameRecord* f = frame ? Rec<FrameRecord>(frame) : nullptr;
  if (!f) return;
  // Must be called before the frame moves. The rectangle is spread over the general fields: left
  // 10, top 20, right 110 and bottom 60 become value1 10, object2 20, value2 110 and extra 60.
  RecordUndo(kUndoFrameMoved, frame, WORD(f->left), WORD(f->top), WORD(f->right), WORD(f->bottom));
}

void RecordFrameReplaced(HLOCAL copy, HLOCAL frame) {
  // Kept, or freed by the store when it cannot be; with undo off nothing
  // takes it.
  if (copy && !StoreUndoRecord(17, copy, 0, frame, 0, 0) && Depth() == 0) FreeFrame(copy);
}

BOOL StoreUndoRecord(WORD kind, RecordHandle object, WORD value1, RecordHandle object2, WORD value2,
                     WORD count) {
  // With undo off this returns before touching the object. Past this point a FALSE result means
  // FreeUnrecorded has run, so the caller must not use the removed objects it covers again.
  if (Depth() == 0) return FALSE;
  if (!Undo.Suspended && StoreRecord(kind, object, value1, object2, value2, count)) return TRUE;
  FreeUnrecorded(BYTE(kind), object, value1, object2);
  return FALSE;
}

namespace {

// The batch's record in the open level, made with the operation's first
// record (or when a new level was asked for meanwhile).
bool OpenBatch() {
  if (Undo.Batch && !Undo.UndoNewLevel) return true;
  // When a new level was asked for in the middle of a batch, the old block stays with its record
  // in the earlier level, and only the handle is dropped here.
  Undo.Batch = 0;
  if (Undo.UndoNewLevel && !NewUndoLevel(false)) return false;
  RecordHandle level = Undo.UndoLevels[Undo.UndoCurrentLevel];
  if (level == kNoRecord || LevelIsFull(level, 0)) return false;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kBatchFirstSize);
  BYTE* b = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!b) {
    if (block) GlobalFree(block);
    return false;
  }
  DWORD used = kBatchFirstRecord;
  std::memcpy(b, &used, sizeof used);
  GlobalUnlock(block);
  UndoRecordHeader header{kUndoBatch, 0, kUndoNoRecord, kUndoNoRecord, block, 0, 0, 0, 0, 0};
  // The block belongs to the level only once this record is in place; until then a failure has to
  // free it here.
  if (!AppendRecord(level, header, {})) {
    GlobalFree(block);
    return false;
  }
  Undo.Batch = block;
  return true;
}

bool AppendToBatch(HGLOBAL block, const UndoRecordHeader& header, const std::vector<BYTE>& data) {
  DWORD size = GlobalSize(block);
  BYTE* b = static_cast<BYTE*>(GlobalLock(block));
  if (!b) return false;
  DWORD used = BatchBytesUsed(b, size);
  GlobalUnlock(block);
  DWORD grown = used + DWORD(sizeof header) + DWORD(data.size());
  if (!used || grown < used) return false;
  if (grown > size) {
    // Room is doubled to avoid a reallocation for each record, with the exact size as a fallback.
    // With 4090 of 4096 bytes used, a 30-byte record needs 4120; 8192 is tried first, then 4120.
    DWORD want = std::max(grown, size < 0x40000000 ? size * 2 : grown);
    if (!GlobalReAlloc(block, want, GMEM_MOVEABLE) && !GlobalReAlloc(block, grown, GMEM_MOVEABLE)) return false;
  }
  b = static_cast<BYTE*>(GlobalLock(block));
  if (!b) return false;
  UndoRecordHeader h = header;
  h.dataLength = WORD(data.size());
  std::memcpy(b + used, &h, sizeof h);
  if (!data.empty()) std::memcpy(b + used + sizeof h, data.data(), data.size());
  // The count is written last, so a record becomes visible to readers only when it is complete.
  std::memcpy(b, &grown, sizeof grown);
  GlobalUnlock(block);
  return true;
}

BOOL StoreInBatch(const UndoRecordHeader& header, const std::vector<BYTE>& data) {
  if (!OpenBatch() || !AppendToBatch(Undo.Batch, header, data)) {
    GiveUpUndo();
    return FALSE;
  }
  return TRUE;
}

BOOL StoreRecord(WORD kind, RecordHandle object, WORD value1, RecordHandle object2, WORD value2,
                 WORD count) {
  BYTE k = BYTE(kind);
  std::vector<BYTE> data;
  WORD extra = count;
  switch (k) {
    case kKindText | kUndoRemoving:
    case kKindCodes | kUndoRemoving:
    case kKindRuler | kUndoRemoving:
    case kKindNote | kUndoRemoving:
    case kKindFootnote | kUndoRemoving:
    case kKindFrameAnchor | kUndoRemoving:
      // The number of removed bytes is already the data length, so extra stays 0.
      extra = 0;
      if (count >= kMaxUndoDataBytes || !CopyParagraphBytes(object, value1, count, &data)) {
        GiveUpUndo();
        return FALSE;
      }
      break;
    case kUndoFrameMoved: FrameDescriptionBytes(object, &data); break;
    case kUndoLayoutChanged:
      LayoutStateBytes(object, &data);
      if (data.empty()) return FALSE;
      break;
    case kKindStyle: StyleNameOf(object, &data); extra = 0; break;
    case kKindParagraphRemoved: StyleNameOf(object2, &data); extra = 0; break;
    default: break;
  }
  UndoRecordHeader header{k, 0, kUndoNoRecord, kUndoNoRecord, object, value1, object2, value2, extra, 0};
  if (Undo.Batching) return StoreInBatch(header, data);
  // The new level is opened before any merge is tried, so text typed in one operation does not run
  // into the record of the one before.
  if (Undo.UndoNewLevel && !NewUndoLevel(false)) {
    GiveUpUndo();
    return FALSE;
  }
  RecordHandle level = Undo.UndoLevels[Undo.UndoCurrentLevel];
  if (level == kNoRecord) {
    GiveUpUndo();
    return FALSE;
  }
  bool failed = false;
  if (MergeWithLast(level, k, object, value1, object2, value2, data, &failed)) return TRUE;
  if (failed) {
    GiveUpUndo();
    return FALSE;
  }
  if (LevelIsFull(level, data.size())) {
    // Another level would push out the operation's own first one: undo
    // would then give back only part of it.
    if (Undo.OperationLevels >= Depth()) {
      GiveUpUndo();
      return FALSE;
    }
    EngineReports.tell(EngineReport::kUndoTooLarge, {});
    // A replay cannot split its inverse over two slots.
    if (Undo.ReplayedLevel != kNoRecord || !NewUndoLevel(true)) {
      GiveUpUndo();
      return FALSE;
    }
    level = Undo.UndoLevels[Undo.UndoCurrentLevel];
  }
  if (!AppendRecord(level, header, data)) {
    GiveUpUndo();
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void GiveUpUndo() {
  EngineReports.tell(EngineReport::kUndoGivenUp, {});
  // Freeing the levels also frees an open batch block through its record, so Batch is merely
  // cleared below.
  for (int i = 0; i < kMaxUndoLevels; ++i) FreeLevelSlot(i);
  Undo.UndoCurrentLevel = 0;
  Undo.UndoNewLevel = true;
  Undo.ReplayMark = false;
  Undo.Batch = 0;
  // The rest of this operation would make a level that undoes half of it.
  Undo.Suspended = true;
}

void FreeUndoLevel(RecordHandle h) {
  if (h == kNoRecord) return;
  for (WORD at = kUndoFirstRecord; at != kUndoNoRecord;) {
    UndoRecordHeader r;
    if (!ReadUndoRecord(h, at, &r)) break;
    std::vector<BYTE> data(r.dataLength);
    if (ReadUndoData(h, at, data.data(), r.dataLength)) FreeOwnedObject(r, data.data());
    at = r.next;
  }
  FreeParagraph(h);
}

namespace {

bool RecordNamesFrame(const UndoRecordHeader& r) {
  BYTE base = r.kind & BYTE(~kUndoRemoving);
  if (base == 13 || base == 15 || base == 17) return true;
  if (r.kind != kUndoBatch || !r.object) return false;
  std::vector<DWORD> offsets;
  BatchRecordOffsets(r.object, &offsets);
  std::vector<BYTE> data;
  for (DWORD at : offsets) {
    UndoRecordHeader c;
    // Batches are not searched inside batches, so the recursion goes one step deep.
    if (ReadBatchRecord(r.object, at, &c, &data) && c.kind != kUndoBatch && RecordNamesFrame(c)) return true;
  }
  return false;
}

}  // namespace

void DiscardUndo(bool all) {
  Undo.UndoNewLevel = true;
  int from = 0;
  if (!all) {
    // The first level that names a frame goes together with all the levels after it, while newer
    // ones stay. If slot 2 names one, slots 0 and 1 are kept. If none does, the start stays at
    // kMaxUndoLevels and nothing is freed.
    from = kMaxUndoLevels;
    for (int i = 0; i < kMaxUndoLevels && from == kMaxUndoLevels; ++i) {
      RecordHandle level = Undo.UndoLevels[i];
      if (level == kNoRecord) continue;
      for (WORD at = kUndoFirstRecord; at != kUndoNoRecord;) {
        UndoRecordHeader r;
        if (!ReadUndoRecord(level, at, &r)) break;
        if (RecordNamesFrame(r)) {
          from = i;
          break;
        }
        at = r.next;
      }
    }
  }
  for (int i = from; i < kMaxUndoLevels; ++i) FreeLevelSlot(i);
  if (all) Undo.UndoCurrentLevel = 0;
}
