// Background loading of a document's body: one paragraph per posted
// AM_LOAD_NEXT, and on demand whenever a walk reaches the unread part.
#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/queue.h"
#include "services/messages.h"
#include "services/streams.h"

Stream* BodyStream = nullptr;
BYTE ReaderFlags = 0;
BYTE LoadFlags = 0;
RecordHandle LastLoadedParagraph = kNoRecord;
WORD LoadOrdinal = 1;
WORD PageEntryCursor = 0;

namespace {

constexpr BYTE kLoadPosted = 0x01;
constexpr BYTE kLoadDispatching = 0x02;

// The walkers' hook: while loading is stopped they see the text as ended
// instead of asking again for ever.
BOOL LoadOnDemand() {
  if (ReaderFlags & kReaderStop) return FALSE;
  RecordHandle last = LastLoadedParagraph;
  BOOL ok = LoadNextBodyParagraph();
  return ok && LastLoadedParagraph != last;
}

}  // namespace

WORD ResolvePageEntries(WORD ordinal, RecordHandle paragraph, WORD start) {
  if (PageTableCount == 0) return start;
  if (start == 0) start = 1;
  for (WORD i = WORD(start - 1); i < PageTableCount; ++i) {
    PageRecord& e = *PageEntry(i);
    if (!(e.flags & kPageRulerOrdinals) || e.mainRuler != ordinal) break;
    e.mainRuler = paragraph;
    e.flags &= BYTE(~kPageRulerOrdinals);
  }
  WORD i = WORD(start - 1);
  for (; i < PageTableCount; ++i) {
    PageRecord& e = *PageEntry(i);
    if (!(e.flags & kPageUnresolved) || e.mainParagraph != ordinal) break;
    e.mainParagraph = paragraph;
    e.flags &= BYTE(~kPageUnresolved);
  }
  return WORD(i + 1);
}

void ResolveFootnotePageEntries(WORD number, RecordHandle head, WORD start) {
  if (start == 0) start = 1;
  auto at = [&](RecordHandle place) -> RecordHandle {
    if (place == kNoRecord) return kNoRecord;
    RecordHandle h = head;
    for (WORD n = 1; h != kNoRecord && n < place; ++n) {
      ParagraphRecord* p = LockParagraph(h);
      if (!p) return kNoRecord;
      RecordHandle next = p->next;
      UnlockParagraph(h, false);
      h = next;
    }
    return h;
  };
  for (WORD i = WORD(start - 1); i < PageTableCount; ++i) {
    PageRecord& e = *PageEntry(i);
    if (!(e.flags & kPageUnresolved) || e.footnotesLaidOut > number) break;
    if (e.footnotesLaidOut != number) continue;
    e.footnoteParagraph = at(e.footnoteParagraph);
    e.footnoteRuler = at(e.footnoteRuler);
  }
}

BOOL StartBackgroundLoad() {
  PageEntryCursor = 0;
  LoadOrdinal = 1;
  LastLoadedParagraph = kNoRecord;
  BodyLoading = true;
  LoadFlags &= BYTE(~kLoadPosted);
  LoadNextParagraph = &LoadOnDemand;
  return LoadNextBodyParagraph();
}

void FinishBackgroundLoad() {
  if (!ClosingDocument) FlushTextBlocks();
  if (BodyStream) CloseStream(BodyStream);
  BodyStream = nullptr;
  BodyLoading = false;
  LoadNextParagraph = nullptr;
  CountDocumentBytes(MainTextHead);
  AnchoredFrameTable.clear();
}

BOOL LoadNextBodyParagraph() {
  if (!BodyLoading || (ReaderFlags & kReaderStop)) return TRUE;
  RecordHandle h = ReadParagraph(BodyStream);
  if (h == kEndOfText || h == kReadFailed) {
    FinishBackgroundLoad();
    if (h == kReadFailed) {
      // What was read stays; the document loses its name so that Save
      // cannot replace the whole file with a part of it.
      LoadFailed = true;
      DocumentName[0] = 0;
      return FALSE;
    }
    return TRUE;
  }
  bool first = MainTextHead == kNoRecord;
  if (first) {
    MainTextHead = h;
  } else {
    ParagraphRecord* p = LockParagraph(LastLoadedParagraph);
    p->next = h;
    UnlockParagraph(LastLoadedParagraph, true);
  }
  LastLoadedParagraph = h;
  PageEntryCursor = ResolvePageEntries(LoadOrdinal, h, PageEntryCursor);
  ++LoadOrdinal;
  if (LoadFlags & (kLoadPosted | kLoadDispatching)) return TRUE;
  if (!first) {
    LoadFlags |= kLoadDispatching;
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == AM_LOAD_NEXT) {
        LoadFlags &= BYTE(~kLoadPosted);
        continue;
      }
      DispatchMessage(&m);
      if (ReaderFlags & kReaderStop) {
        LoadFlags &= BYTE(~kLoadDispatching);
        return TRUE;
      }
    }
    LoadFlags &= BYTE(~kLoadDispatching);
  }
  if (!(LoadFlags & kLoadPosted) && BodyLoading) {
    LoadFlags |= kLoadPosted;
    PostMessage(FrameWindow, AM_LOAD_NEXT, 0, 0);
  }
  return TRUE;
}

void ContinueBackgroundLoad() {
  LoadFlags &= BYTE(~kLoadPosted);
  LoadNextBodyParagraph();
}

BOOL LoadWholeBody() {
  while (BodyLoading && !(ReaderFlags & kReaderStop)) {
    LoadFlags |= kLoadDispatching;
    BOOL ok = LoadNextBodyParagraph();
    LoadFlags &= BYTE(~kLoadDispatching);
    if (!ok) return FALSE;
  }
  return TRUE;
}
