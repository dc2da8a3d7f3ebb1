// Undo replay: a level's records reversed through the editing primitives,
// newest first, while the primitives record the inverse into the level's
// slot; the redirection of records to re-created paragraphs.
#include "engine/undoreplay.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/errors.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/layoutedit.h"
#include "engine/layoutundo.h"
#include "engine/paginate.h"
#include "engine/pageframes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/atoms.h"
#include "platform/memory.h"
#include "platform/strings.h"

UndoViewHooks UndoView{};

namespace {

constexpr WORD kModifiedBothBytes = 0x0101;
constexpr BYTE kKindFrameReplaced = 17;
constexpr BYTE kStyleNameMax = 13;

// Page layouts the replay under way gave back.
int LayoutsRestored = 0;

WORD GetWord(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

BYTE BaseKind(BYTE kind) { return BYTE(kind & ~kUndoRemoving); }

void ForEachRecord(RecordHandle level, auto fn) {
  for (WORD at = kUndoFirstRecord; at != kUndoNoRecord;) {
    UndoRecordHeader r;
    if (!ReadUndoRecord(level, at, &r)) return;
    WORD next = r.next;
    fn(at, r);
    at = next;
  }
}

// The records of a level's batches: fn(block, offset, header) may
// rewrite the header.
void ForEachBatchedRecord(RecordHandle level, auto fn) {
  std::vector<DWORD> offsets;
  std::vector<BYTE> data;
  ForEachRecord(level, [&](WORD, UndoRecordHeader r) {
    if (r.kind != kUndoBatch || !r.object) return;
    BatchRecordOffsets(r.object, &offsets);
    for (DWORD at : offsets) {
      UndoRecordHeader c;
      if (ReadBatchRecord(r.object, at, &c, &data)) fn(HGLOBAL(r.object), at, c);
    }
  });
}

void ClearReferenceFlags(RecordHandle level) {
  ForEachRecord(level, [&](WORD at, UndoRecordHeader r) {
    if (!r.referenceFlags) return;
    r.referenceFlags = 0;
    WriteUndoRecordHeader(level, at, r);
  });
  ForEachBatchedRecord(level, [](HGLOBAL block, DWORD at, UndoRecordHeader c) {
    if (!c.referenceFlags) return;
    c.referenceFlags = 0;
    WriteBatchRecordHeader(block, at, c);
  });
}

// The batch being replayed, indexed by the paragraphs its records name:
// a paragraph re-created by the replay has its records redirected without
// a walk over thousands of them.
struct BatchUse {
  DWORD offset;
  bool second;  // object2, else object
};
struct ReplayedBatchIndex {
  HGLOBAL block = 0;
  std::unordered_map<RecordHandle, std::vector<BatchUse>> uses;
};
ReplayedBatchIndex ReplayedBatch;

// The records FixUndoReferences leaves alone: they name frames, layouts
// or blocks, no paragraph.
bool NamesNoParagraph(BYTE kind) {
  BYTE base = BaseKind(kind);
  return base == kUndoHeaderKind || base == 13 || base == 15 || base == kUndoLayoutChanged || base == 17 ||
         kind == kUndoBatch;
}

// A record replayed no longer owns what it took away.
bool OwnsUntilReplayed(BYTE kind) {
  return kind == kKindParagraphKept || kind == (kUndoFrameAdded | kUndoRemoving) || kind == kKindFrameReplaced;
}

// Length of a live paragraph, 0 for a handle that names none.
WORD LiveLength(RecordHandle h) { return h != kNoRecord && IsLiveParagraph(h) ? ParagraphLength(h) : 0; }

// The style a stored name stands for: the document's, else an atom of the
// name.
void RestoreStyle(RecordHandle h, const BYTE* name, WORD n) {
  char buffer[kStyleNameMax + 1] = "";
  WORD length = 0;
  while (length < n && length < kStyleNameMax && name[length]) {
    buffer[length] = char(name[length]);
    ++length;
  }
  buffer[length] = 0;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return;
  if (p->flags & kParaStyleAtom) DeleteAtom(p->style);
  if (HLOCAL style = buffer[0] ? FindStyle(buffer) : 0) {
    p->style = style;
    p->flags &= BYTE(~kParaStyleAtom);
  } else if (buffer[0]) {
    p->style = AddAtom(buffer);
    p->flags |= kParaStyleAtom;
  } else {
    p->style = DefaultStyle();
    p->flags &= BYTE(~kParaStyleAtom);
  }
  UnlockParagraph(h, true);
}

// Moves the bytes from (source, from) to the source's end onto the
// destination at at, cutting the source there: undoes a split or a join.
bool MoveTail(RecordHandle source, WORD from, RecordHandle destination, WORD at, WORD count) {
  // The bytes run to the source's end; the destination ends at at.
  if (LiveLength(source) != DWORD(from) + count || LiveLength(destination) != DWORD(at) + 1 ||
      count == 0 || DWORD(at) + count > kMaxParagraphLength)
    return false;
  ParagraphRecord* ps = LockParagraph(source);
  ParagraphRecord* pd = LockParagraph(destination);
  bool ok = pd && ps && SetParagraphLength(pd, WORD(at + count));
  BYTE* ts = ok ? LockTextBlock(ps) : nullptr;
  BYTE* td = ts ? LockTextBlock(pd) : nullptr;
  if (td) {
    std::memcpy(td + at, ts + from, count);
    ts[from] = 0;
    UnlockTextBlock(pd);
  }
  if (ts) UnlockTextBlock(ps);
  if (!td && pd && ok) SetParagraphLength(pd, WORD(at + 1));
  if (td) {
    SetParagraphLength(ps, WORD(from + 1));
    ps->state |= kParaModified;
    ps->flags |= kParaChanged;
    pd->state |= kParaModified;
    pd->flags |= kParaChanged;
  }
  if (pd) UnlockParagraph(destination, td != nullptr);
  if (ps) UnlockParagraph(source, td != nullptr);
  if (!td) return false;
  UpdateSpecialCodeFlag(destination);
  UpdateSpecialCodeFlag(source);
  DocumentText.DocumentModified = kModifiedBothBytes;
  NoteTextChange(destination, at, WORD(at + count - 1), true, kKindText, false, true);
  RecordUndo(kKindSplitJoin, destination, at, source, from, count);
  NoteTextChange(source, from, WORD(from + count - 1), false, kKindText, true, true);
  return true;
}

// The footnote list index a restored footnote takes: after those whose
// codes come before it in the main text.
void RelinkFootnote(HLOCAL entry, RecordHandle paragraph, WORD offset) {
  WORD before = 0;
  for (RecordHandle q = DocumentText.MainTextHead; q != kNoRecord; q = NextParagraph(q)) {
    ParagraphRecord* p = LockParagraph(q);
    if (!p) break;
    if (BYTE* t = LockTextBlock(p)) {
      WORD end = q == paragraph ? offset : p->length;
      for (WORD a = 0; a < end && a < p->length && t[a]; a = StepOverCode(t, a, p->length))
        if (t[a] == kFieldCode && a + 1 < p->length && t[a + 1] == 'F') ++before;
      UnlockTextBlock(p);
    }
    UnlockParagraph(q, false);
    if (q == paragraph) break;
  }
  HLOCAL* link = &Document.FootnoteList;
  for (WORD i = 0; i < before && *link; ++i) link = &Rec<FootnoteEntry>(*link)->next;
  Rec<FootnoteEntry>(entry)->next = *link;
  *link = entry;
}

// Puts a deleted object code back with the record it names.
bool RestoreObjectCode(const UndoRecordHeader& r, const BYTE* data) {
  if (r.dataLength < 5 || data[0] != kFieldCode) return false;
  HLOCAL ref = GetWord(data + 3);
  BYTE base = BaseKind(r.kind);
  if (!InsertText(r.object, r.value1, data, r.dataLength, base, true, true, true)) return false;
  if (ParagraphRecord* p = LockParagraph(r.object)) {
    p->flags |= kParaSpecialCodes;
    UnlockParagraph(r.object, true);
  }
  if (!ref) return true;
  if (base == kKindNote) {
    Rec<NoteRecord>(ref)->next = Document.NoteList;
    Document.NoteList = ref;
  } else if (base == kKindFootnote) {
    RelinkFootnote(ref, r.object, r.value1);
  } else {
    Rec<FrameRecord>(ref)->next = Document.AnchoredFrames;
    Document.AnchoredFrames = ref;
  }
  return true;
}

bool DeleteObjectAt(const UndoRecordHeader& r) {
  if (DWORD(r.value1) + 5 > LiveLength(r.object)) return false;
  BYTE letter = 0;
  if (ParagraphRecord* p = LockParagraph(r.object)) {
    if (BYTE* t = LockTextBlock(p)) {
      if (t[r.value1] == kFieldCode) letter = t[r.value1 + 1];
      UnlockTextBlock(p);
    }
    UnlockParagraph(r.object, false);
  }
  return letter && DeleteObjectCode(r.object, r.value1, letter, true, true);
}

void RedrawFrame(HLOCAL frame) {
  if (FrameHost.invalidateFrame) FrameHost.invalidateFrame(frame);
}

// The frame of a kind 13 record taken out of its list again; the inverse
// (kind 141) owns it.
bool TakeFrameOut(const UndoRecordHeader& r) {
  HLOCAL* list = UndoFrameList(r.extra);
  if (!list || !r.object) return false;
  HLOCAL before = 0;
  HLOCAL* link = list;
  while (*link && *link != r.object) {
    before = *link;
    link = &Rec<FrameRecord>(*link)->next;
  }
  if (!*link) return false;
  // Nothing counts or names a selected frame that goes.
  if (Rec<FrameRecord>(r.object)->flags & kFrameSelected) DeselectFrame(r.object);
  RedrawFrame(r.object);
  *link = Rec<FrameRecord>(r.object)->next;
  Rec<FrameRecord>(r.object)->next = 0;
  RecordFrameRemoved(r.object, before, r.extra);
  NoteTextChange(*DocumentText.CurrentStream, 0, 0, true, kUndoFrameAdded, true, false);
  return true;
}

// The frame of a kind 141 record back after the frame it followed (first
// when that one is gone), fitted to the page unless it is a page frame.
bool PutFrameBack(const UndoRecordHeader& r) {
  HLOCAL* list = UndoFrameList(r.extra);
  if (!list || !r.object) return false;
  if (r.extra != kUndoPageFrames) {
    HLOCAL layout = r.extra == kUndoAnchoredFrames ? Document.LayoutList : HLOCAL(r.extra);
    const PageLayout* l = layout ? Rec<PageLayout>(layout) : nullptr;
    HLOCAL d = l ? (l->rightDescription ? l->rightDescription : l->leftDescription) : 0;
    if (d) FitFrameToPage(Rec<PageDescription>(d)->width, Rec<PageDescription>(d)->height, r.object);
  }
  HLOCAL* link = list;
  if (r.object2)
    for (HLOCAL* l = list; *l; l = &Rec<FrameRecord>(*l)->next)
      if (*l == r.object2) {
        link = &Rec<FrameRecord>(*l)->next;
        break;
      }
  Rec<FrameRecord>(r.object)->next = *link;
  *link = r.object;
  RejoinFrameGroup(r.object);
  RedrawFrame(r.object);
  RecordFrameAdded(r.object, r.extra);
  NoteTextChange(*DocumentText.CurrentStream, 0, 0, true, kUndoFrameAdded, true, false);
  return true;
}

// A frame's position and page description as kind 15 kept them; the
// current ones go into the inverse record first. The restored columns get
// a table of their own, with the tab stops the frame's columns hold now.
bool RestoreFramePosition(const UndoRecordHeader& r, const BYTE* data) {
  if (!r.object) return false;
  FrameRecord* f = Rec<FrameRecord>(r.object);
  const bool described = r.dataLength >= sizeof(PageDescription) && f->description;
  PageDescription saved{};
  WORD columns = 0;
  if (described) {
    std::memcpy(&saved, data, sizeof saved);
    columns = saved.columnCount;
    if (r.dataLength != sizeof(PageDescription) + DWORD(columns) * sizeof(ColumnEntry)) return false;
  }
  HLOCAL table = 0;
  if (described && columns) {
    table = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, WORD(columns * sizeof(ColumnEntry)));
    if (!table) return false;
    ColumnEntry* c = NearPtrAs<ColumnEntry>(table);
    std::memcpy(c, data + sizeof(PageDescription), columns * sizeof(ColumnEntry));
    const PageDescription* now = Rec<PageDescription>(f->description);
    const ColumnEntry* old = now->columns ? NearPtrAs<ColumnEntry>(now->columns) : nullptr;
    for (WORD i = 0; i < columns; ++i) {
      c[i].tabs = 0;
      c[i].tabCount = 0;
      if (!old || i >= now->columnCount || !old[i].tabs || !old[i].tabCount) continue;
      WORD bytes = WORD(old[i].tabCount * sizeof(TabStop));
      c[i].tabs = LocalAlloc(LMEM_FIXED, bytes);
      if (!c[i].tabs) {
        FreeColumns(table, columns);
        return false;
      }
      std::memcpy(NearPtrAs<BYTE>(c[i].tabs), NearPtrAs<BYTE>(old[i].tabs), bytes);
      c[i].tabCount = old[i].tabCount;
    }
  }
  RecordFramePosition(r.object);
  // Painted again where it leaves and where it comes back.
  RedrawFrame(r.object);
  f = Rec<FrameRecord>(r.object);
  // An anchored frame is placed again from its offset and width: they go
  // back with the rectangle.
  if (f->flags & kFrameFloating) {
    if (!(WORD(f->floatingOffset) & 0x8000))
      f->floatingOffset = short(std::max(0L, long(f->floatingOffset) + short(r.value1) - f->left));
    f->floatingWidth = short(short(r.value2) - short(r.value1));
  }
  f->left = short(r.value1);
  f->top = short(r.object2);
  f->right = short(r.value2);
  f->bottom = short(r.extra);
  if (described) {
    PageDescription* d = Rec<PageDescription>(f->description);
    FreeColumns(d->columns, d->columnCount);
    *d = saved;
    d->columns = table;
    d->columnCount = columns;
  }
  RedrawFrame(r.object);
  NoteTextChange(*DocumentText.CurrentStream, 0, 0, true, kUndoFrameMoved, true, false);
  return true;
}

// A page layout as kind 16 kept it; its state now goes into the inverse
// record first. Every page is composed again: the run of pages the layout
// gives may have moved with its size.
bool RestoreLayout(const UndoRecordHeader& r, const BYTE* data) {
  if (!IsDocumentLayout(r.object)) return false;
  RecordLayoutChange(r.object);
  if (!PutLayoutStateBack(r.object, data, r.dataLength)) return false;
  ++LayoutsRestored;
  TruncatePageTable(0);
  UseLayoutOfPage(std::max<WORD>(Shown.ShownPage, 1));
  NoteTextChange(*DocumentText.CurrentStream, 0, 0, true, kUndoFrameMoved, true, false);
  return true;
}

bool ReplayBatch(HGLOBAL block);

bool ReplayRecord(const UndoRecordHeader& r, const BYTE* data) {
  BYTE base = BaseKind(r.kind);
  switch (r.kind) {
    case kUndoBatch:
      return ReplayBatch(r.object);
    case kKindRange:
      return DeleteRange(r.object, r.value1, r.object2, r.value2);
    case kKindText:
    case kKindCodes:
    case kKindRuler: {
      WORD length = LiveLength(r.object);
      if (r.value1 >= r.value2 || r.value2 >= length) return false;
      NoteRangeDeletion(r.object, r.value1, r.object, r.value2);
      DeleteText(r.object, r.value1, r.value2, base, true, true, true);
      if (base != kKindText) UpdateSpecialCodeFlag(r.object);
      return ParagraphLength(r.object) == length - (r.value2 - r.value1);
    }
    case kKindText | kUndoRemoving:
    case kKindCodes | kUndoRemoving:
    case kKindRuler | kUndoRemoving: {
      WORD length = LiveLength(r.object);
      if (length == 0 || r.value1 >= length || r.dataLength == 0) return false;
      if (!InsertText(r.object, r.value1, data, r.dataLength, base, true, true, true)) return false;
      if (base != kKindText) UpdateSpecialCodeFlag(r.object);
      return true;
    }
    case kKindNote:
    case kKindFootnote:
    case kKindFrameAnchor:
      return DeleteObjectAt(r);
    case kKindNote | kUndoRemoving:
    case kKindFootnote | kUndoRemoving:
    case kKindFrameAnchor | kUndoRemoving:
      return LiveLength(r.object) > r.value1 && RestoreObjectCode(r, data);
    case kKindParagraph: {
      WORD length = LiveLength(r.object);
      if (length == 0) return false;
      NoteRangeDeletion(r.object, 0, r.object, length);
      RemoveParagraph(r.object, kNoRecord, false, true, true, true);
      return !IsLiveParagraph(r.object);
    }
    case kKindParagraphRemoved: {
      if (r.object != kNoRecord && LiveLength(r.object) == 0) return false;
      RecordHandle h = InsertEmptyParagraph(r.object, true, true, true);
      if (h == kNoRecord) return false;
      FixUndoReferences(r.object2, h);
      RestoreStyle(h, data, r.dataLength);
      if (ParagraphRecord* p = LockParagraph(h)) {
        p->state = BYTE((p->state & ~kParaAlignMask) | (r.value2 & kParaAlignMask));
        UnlockParagraph(h, true);
      }
      return true;
    }
    case kKindSplitJoin:
      return MoveTail(r.object, r.value1, r.object2, r.value2, r.extra);
    case 9: {
      WORD length = LiveLength(r.object2);
      if (length == 0) return false;
      NoteRangeDeletion(r.object2, 0, r.object2, length);
      WORD saved = DocumentText.EditFlags;
      DocumentText.EditFlags |= kEditKeepRemoved;
      RemoveParagraph(r.object2, kNoRecord, false, true, true, true);
      DocumentText.EditFlags = saved;
      return true;
    }
    case kKindParagraphKept: {
      if (r.object != kNoRecord && LiveLength(r.object) == 0) return false;
      RecordUndo(9, r.object, 0, r.object2, 0, 0);
      LinkParagraphAfter(r.object, r.object2);
      NoteTextChange(r.object2, 0, 0, true, kKindParagraph, true, true);
      if (WORD n = ParagraphLength(r.object2); n > 1)
        NoteTextChange(r.object2, 0, WORD(n - 1), true, kKindText, true, true);
      DocumentText.DocumentModified = kModifiedBothBytes;
      return true;
    }
    case kKindStyle12: {
      ParagraphRecord* p = LiveLength(r.object) ? LockParagraph(r.object) : nullptr;
      if (!p) return false;
      RecordUndo(kKindStyle12, r.object, p->state & kParaAlignMask, r.object, 0, 0);
      p->state = BYTE((p->state & ~kParaAlignMask) | (r.value1 & kParaAlignMask));
      UnlockParagraph(r.object, true);
      NoteTextChange(r.object, 0, 0, true, kKindStyle12, true, true);
      return true;
    }
    case kKindStyle:
      if (!LiveLength(r.object)) return false;
      RecordUndo(kKindStyle, r.object, 0, r.object, 0, 0);
      RestoreStyle(r.object, data, r.dataLength);
      NoteTextChange(r.object, 0, 0, true, kKindStyle, true, true);
      return true;
    case kUndoFrameAdded:
      return TakeFrameOut(r);
    case kUndoFrameAdded | kUndoRemoving:
      return PutFrameBack(r);
    case kUndoFrameMoved:
      return RestoreFramePosition(r, data);
    case kUndoLayoutChanged:
      return RestoreLayout(r, data);
    case kKindFrameReplaced:
      // The replacing frame is the level's now, the recorded one back in
      // its list.
      if (!ReplaceFrameInLists(r.object2, r.object)) return false;
      RecordUndo(kKindFrameReplaced, r.object2, 0, r.object, 0, 0);
      NoteTextChange(*DocumentText.CurrentStream, 0, 0, true, kKindFrameReplaced, true, false);
      return true;
    default:
      // The level header, and kinds of records this text engine does not
      // make.
      return true;
  }
}

// Kinds 6, 9 (removing a paragraph) and 134, 137 (bringing one back).
int ParagraphPhase(BYTE kind) {
  if (kind == kKindParagraph || kind == 9) return 1;
  if (kind == kKindParagraphRemoved || kind == kKindParagraphKept) return 2;
  return 0;
}

void SetPinned(RecordHandle level, bool pinned) {
  if (ParagraphRecord* p = LockParagraph(level)) {
    if (pinned)
      p->state |= kParaPinned;
    else
      p->state &= BYTE(~kParaPinned);
    UnlockParagraph(level, true);
  }
}

// Editing goes to the story the level's header names. False when the
// frame or footnote it names is in no list any more: its records name
// text that is gone.
bool EnterRecordedStory(RecordHandle level) {
  UndoRecordHeader r;
  if (!ReadUndoRecord(level, kUndoFirstRecord, &r) || r.kind != kUndoHeaderKind) return true;
  RecordHandle* stream = nullptr;
  HLOCAL* list = nullptr;
  HLOCAL* description = &Pagination.PageDescriptionInForce;
  HLOCAL frame = 0;
  switch (r.value1) {
    case kUndoStoryMain:
      stream = &DocumentText.MainTextHead;
      list = &FlowRects.PageTfpList;
      break;
    case kUndoStoryFrame: {
      HLOCAL* head = UndoFrameList(r.object2);
      for (HLOCAL h = head ? *head : 0; h && !frame; h = Rec<FrameRecord>(h)->next)
        if (h == r.object && (Rec<FrameRecord>(h)->flags & kFrameText)) frame = h;
      if (!frame) return false;
      FrameRecord* f = Rec<FrameRecord>(frame);
      stream = &f->text;
      list = &f->textAreas;
      description = &f->description;
      break;
    }
    case kUndoStoryFootnote:
      for (HLOCAL h = Document.FootnoteList; h && !stream; h = Rec<FootnoteEntry>(h)->next)
        if (h == r.object) stream = &Rec<FootnoteEntry>(h)->text;
      if (!stream) return false;
      list = &FlowRects.FootnoteTfpList;
      break;
    default:
      return true;
  }
  if (stream == DocumentText.CurrentStream) return true;
  if (UndoView.enterStory) {
    UndoView.enterStory(frame, stream, list, description);
  } else {
    DocumentText.CurrentStream = stream;
    FlowRects.CurrentTfpList = list;
    FlowRects.CurrentPageDescription = description;
    Selection.CaretParagraph = *stream;
    Selection.CaretOffset = *stream != kNoRecord ? ParagraphStartOffset(*stream) : 0;
  }
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {
      Selection.CaretParagraph, Selection.CaretOffset};
  return true;
}

// A batch's records newest first, their inverse recorded as a batch; a
// paragraph phase ends its edit as a level's does.
bool ReplayBatch(HGLOBAL block) {
  std::vector<DWORD> offsets;
  if (!block || !BatchRecordOffsets(block, &offsets)) return false;
  std::vector<BYTE> data;
  ReplayedBatch.block = block;
  ReplayedBatch.uses.clear();
  for (DWORD at : offsets) {
    UndoRecordHeader r;
    if (!ReadBatchRecord(block, at, &r, &data) || NamesNoParagraph(r.kind)) continue;
    ReplayedBatch.uses[r.object].push_back({at, false});
    if (r.object2 != r.object) ReplayedBatch.uses[r.object2].push_back({at, true});
    else ReplayedBatch.uses[r.object].push_back({at, true});
  }
  BeginUndoBatch();
  bool ok = true;
  int phase = 0;
  for (auto at = offsets.rbegin(); ok && at != offsets.rend(); ++at) {
    UndoRecordHeader r;
    if (!ReadBatchRecord(block, *at, &r, &data) || r.kind == kUndoBatch) {
      ok = false;
      break;
    }
    if (int p = ParagraphPhase(r.kind); p) {
      if (phase && p != phase) EndEdit(0);
      phase = p;
    }
    ok = ReplayRecord(r, data.data());
    if (ok && OwnsUntilReplayed(r.kind)) {
      r.kind = 0;
      WriteBatchRecordHeader(block, *at, r);
    }
  }
  EndUndoBatch();
  ReplayedBatch = ReplayedBatchIndex{};
  return ok;
}

// Replays one level; false when a record could not be undone (the level
// and every other are then given up).
bool ReplayLevel(RecordHandle level) {
  Undo.ReplayMark = true;
  Undo.UndoNewLevel = true;
  Undo.ReplayedLevel = level;
  for (RecordHandle other : Undo.UndoLevels)
    if (other != kNoRecord) ClearReferenceFlags(other);
  ClearReferenceFlags(level);
  SetPinned(level, true);
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {
      Selection.CaretParagraph, Selection.CaretOffset};
  bool ok = EnterRecordedStory(level);
  int phase = 0;
  bool framesMoved = false;
  WORD at = ok ? LastUndoRecord(level) : kUndoNoRecord;
  std::vector<BYTE> data;
  while (at != kUndoNoRecord) {
    UndoRecordHeader r;
    if (!ReadUndoRecord(level, at, &r)) {
      ok = false;
      break;
    }
    data.resize(r.dataLength);
    if (!ReadUndoData(level, at, data.data(), r.dataLength)) {
      ok = false;
      break;
    }
    if (int p = ParagraphPhase(r.kind); p) {
      if (phase && p != phase) EndEdit(0);
      phase = p;
    }
    framesMoved = framesMoved || BaseKind(r.kind) == kUndoFrameAdded;
    if (!ReplayRecord(r, data.data())) {
      ok = false;
      break;
    }
    // A kept paragraph or a frame put back is no longer the level's to
    // free.
    if (r.kind == kUndoBatch) {
      // Its records are replayed: the block goes.
      GlobalFree(r.object);
      r.kind = 0;
      WriteUndoRecordHeader(level, at, r);
    } else if (OwnsUntilReplayed(r.kind)) {
      r.kind = 0;
      WriteUndoRecordHeader(level, at, r);
    }
    at = r.previous;
  }
  SetPinned(level, false);
  // Frames out of and back into their lists leave the groups right.
  if (framesMoved) RepairFrameGroups();
  Undo.ReplayedLevel = kNoRecord;
  Undo.ReplayMark = false;
  if (!ok) {
    // Later records carry offsets into text that no longer matches them.
    FreeUndoLevel(level);
    GiveUpUndo();
    return false;
  }
  // Replayed records own nothing any more; the level's own paragraph goes.
  FreeParagraph(level);
  return true;
}

void SetLevelFlag(RecordHandle level, BYTE flag) {
  ParagraphRecord* p = LockParagraph(level);
  if (!p) return;
  if (BYTE* t = LockTextBlock(p)) {
    t[0] = flag;
    p->state |= kParaModified;
    UnlockTextBlock(p);
  }
  UnlockParagraph(level, true);
}

}  // namespace

namespace {

// The replayed batch's records naming the old paragraph name the new one;
// each field once in a replay, as the reference flags say.
void RedirectReplayedBatch(RecordHandle oldHandle, RecordHandle newHandle) {
  auto found = ReplayedBatch.uses.find(oldHandle);
  if (found == ReplayedBatch.uses.end()) return;
  std::vector<BatchUse> uses = std::move(found->second);
  ReplayedBatch.uses.erase(found);
  std::vector<BYTE> data;
  for (const BatchUse& use : uses) {
    UndoRecordHeader c;
    if (!ReadBatchRecord(ReplayedBatch.block, use.offset, &c, &data)) continue;
    BYTE flag = use.second ? kUndoObject2Fixed : kUndoObjectFixed;
    RecordHandle& field = use.second ? c.object2 : c.object;
    if (field != oldHandle || (c.referenceFlags & flag)) continue;
    field = newHandle;
    c.referenceFlags |= flag;
    WriteBatchRecordHeader(ReplayedBatch.block, use.offset, c);
  }
}

}  // namespace

void FixUndoReferences(RecordHandle oldHandle, RecordHandle newHandle) {
  if (oldHandle == newHandle) return;
  RecordHandle filling = Undo.ReplayMark ? kNoRecord : Undo.UndoLevels[Undo.UndoCurrentLevel];
  auto redirect = [&](UndoRecordHeader* r) {
    if (NamesNoParagraph(r->kind)) return false;
    bool changed = false;
    if (r->object == oldHandle && !(r->referenceFlags & kUndoObjectFixed)) {
      r->object = newHandle;
      r->referenceFlags |= kUndoObjectFixed;
      changed = true;
    }
    if (r->object2 == oldHandle && !(r->referenceFlags & kUndoObject2Fixed)) {
      r->object2 = newHandle;
      r->referenceFlags |= kUndoObject2Fixed;
      changed = true;
    }
    return changed;
  };
  auto fix = [&](RecordHandle level) {
    if (level == kNoRecord || level == filling) return;
    ForEachRecord(level, [&](WORD, UndoRecordHeader r) {
      if (r.kind != kUndoBatch || !r.object) return;
      if (r.object == ReplayedBatch.block) {
        RedirectReplayedBatch(oldHandle, newHandle);
        return;
      }
      std::vector<DWORD> offsets;
      std::vector<BYTE> data;
      BatchRecordOffsets(r.object, &offsets);
      for (DWORD at : offsets) {
        UndoRecordHeader c;
        if (ReadBatchRecord(r.object, at, &c, &data) && redirect(&c)) WriteBatchRecordHeader(r.object, at, c);
      }
    });
    ForEachRecord(level, [&](WORD at, UndoRecordHeader r) {
      if (redirect(&r)) WriteUndoRecordHeader(level, at, r);
    });
  };
  for (RecordHandle level : Undo.UndoLevels) fix(level);
  fix(Undo.ReplayedLevel);
}

WORD ReplayUndo() {
  if (Shown.ViewMode & kViewModeFramePlacement) return 0;
  if (EditSettings.UndoDepth <= 0) return 0;
  LayoutsRestored = 0;
  DocumentText.UndoReplaying = true;
  Undo.Suspended = false;
  int target = -1;
  int flagged = -1;
  for (int i = 0; i < kMaxUndoLevels && Undo.UndoLevels[i] != kNoRecord; ++i) {
    if (UndoLevelFlag(Undo.UndoLevels[i]) == 0) {
      target = i;
      break;
    }
    flagged = i;
  }
  if (target >= 0) {
    RecordHandle level = Undo.UndoLevels[target];
    Undo.UndoLevels[target] = kNoRecord;
    Undo.UndoCurrentLevel = target;
    ReplayLevel(level);
  } else if (flagged >= 0) {
    // Every level is an undone operation: all are applied again, oldest
    // first.
    bool ok = true;
    for (int i = flagged; i >= 0 && ok; --i) {
      RecordHandle level = Undo.UndoLevels[i];
      if (level == kNoRecord) continue;
      Undo.UndoLevels[i] = kNoRecord;
      Undo.UndoCurrentLevel = i;
      ok = ReplayLevel(level);
      if (i > 0) EndEdit(0);
    }
    for (RecordHandle level : Undo.UndoLevels)
      if (level != kNoRecord) SetLevelFlag(level, 0);
  }
  Undo.UndoCurrentLevel = 0;
  EndEdit(1);
  Undo.UndoNewLevel = true;
  Undo.Suspended = false;
  DocumentText.UndoReplaying = false;
  return LayoutsRestored ? kReplayedLayout : 0;
}
