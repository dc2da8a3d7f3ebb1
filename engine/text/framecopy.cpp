// Deep copies of frames for undo (a replaced frame is kept whole) and for
// duplication: the record, its strings, its page description with its
// columns and tab stops, and a text frame's chain.
#include <cstring>

#include "engine/document.h"
#include "engine/errors.h"
#include "engine/framerecords.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/undolevels.h"

namespace {

constexpr DWORD kFrameDdeLinkFlag = 0x00200000;

HLOCAL CopyBlock(HLOCAL from, WORD bytes) {
  HLOCAL h = NearAlloc(bytes);
  if (!h) {
    ReportOutOfMemory(bytes);
    return 0;
  }
  std::memcpy(NearPtrAs<BYTE>(h), NearPtrAs<BYTE>(from), bytes);
  return h;
}

}  // namespace

PictureCopyHooks PictureCopy;

BOOL DuplicatePageDescription(HLOCAL sourceFrame, HLOCAL copy) {
  Rec<FrameRecord>(copy)->description = 0;
  HLOCAL source = Rec<FrameRecord>(sourceFrame)->description;
  if (!source) return TRUE;
  HLOCAL d = CopyPageDescription(source);
  if (!d) return FALSE;
  // No ruler is editing the copy's columns.
  PageDescription& pd = *Rec<PageDescription>(d);
  if (pd.columns)
    for (WORD i = 0; i < pd.columnCount; ++i) NearPtrAs<ColumnEntry>(pd.columns)[i].rulerState = 0;
  Rec<FrameRecord>(copy)->description = d;
  return TRUE;
}

HLOCAL DuplicateFrame(HLOCAL frame) {
  // A picture object's data lives with the picture host, which copies it
  // into files of the copy's own.
  const bool picture = Rec<FrameRecord>(frame)->flags & kFramePictureObject;
  if (picture && !PictureCopy.prepare(frame)) return 0;
  HLOCAL h = CopyBlock(frame, sizeof(FrameRecord));
  if (!h) return 0;
  FrameRecord& c = *Rec<FrameRecord>(h);
  c.next = 0;
  c.textAreas = 0;
  c.number = 0;
  c.flags &= ~(kFrameDdeLinkFlag | kFrameTransient);
  c.description = 0;
  c.pictureData = 0;
  c.snapshot = 0;
  if (picture) c.pictureState = 0;
  RecordHandle strings = c.strings, text = c.text;
  c.strings = c.text = kNoRecord;
  bool ok = strings == kNoRecord || (c.strings = CopyParagraph(strings)) != kNoRecord;
  ok = ok && DuplicatePageDescription(frame, h);
  if (ok && (Rec<FrameRecord>(h)->flags & kFrameText) && text != kNoRecord) {
    RecordHandle chain = CopyParagraphChain(text);
    Rec<FrameRecord>(h)->text = chain;
    ok = chain != kNoRecord;
  }
  ok = ok && (!picture || PictureCopy.copyData(frame, h));
  if (!ok) {
    FreeFrame(h);
    return 0;
  }
  return h;
}

HLOCAL CopyFrameForUndo(HLOCAL frame) {
  // A picture's undo keeps its place and description only: a copy of its
  // data files at every move or resize is not worth it.
  if (Rec<FrameRecord>(frame)->flags & kFramePictureObject) return 0;
  return EditSettings.UndoDepth > 0 ? DuplicateFrame(frame) : 0;
}

bool ReplaceFrameInLists(HLOCAL replaced, HLOCAL by) {
  auto swapIn = [&](HLOCAL* list) {
    for (HLOCAL* link = list; *link; link = &Rec<FrameRecord>(*link)->next)
      if (*link == replaced) {
        Rec<FrameRecord>(by)->next = Rec<FrameRecord>(replaced)->next;
        Rec<FrameRecord>(replaced)->next = 0;
        *link = by;
        return true;
      }
    return false;
  };
  if (swapIn(&Document.PageFrames) || swapIn(&Document.AnchoredFrames)) return true;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (swapIn(&Rec<PageLayout>(l)->frames)) return true;
  return false;
}
