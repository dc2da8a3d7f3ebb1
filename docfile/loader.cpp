// Background loading of a document's body: one paragraph per posted
// AM_LOAD_NEXT, and on demand whenever a walk reaches the unread part.
#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/loaddispatch.h"
#include "docfile/textimport.h"
#include "engine/errors.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/queue.h"
#include "services/messages.h"
#include "services/streams.h"
#include "services/swapstore.h"

LoaderState Loader{};
void (*BodyLoadEnded)() = nullptr;
LoaderDispatchProc LoaderDispatch = nullptr;

void ResetLoader() { Loader = LoaderState{}; }

namespace {

// The swap store's room a load leaves: the record pools' resident pages
// (8 of 16 blocks and 8 of 9), the resident text (32 KB and the rounding
// of 80 blocks) and the line pages of some pages composed. A store filled
// to its last block could not write out a pool page, and no record of the
// document could be read in again.
constexpr WORD kLoadReserveBlocks = 2048;
// The paragraph pages it leaves (512 records): the edits and undo levels
// that follow take records of their own.
constexpr int kLoadReservePages = 4;
constexpr BYTE kLoadPosted = 0x01;
constexpr BYTE kLoadDispatching = 0x02;

// The walkers' hook: while loading is stopped they see the text as ended
// instead of asking again for ever.
BOOL LoadOnDemand() {
  if (Loader.ReaderFlags & kReaderStop) return FALSE;
  RecordHandle last = Loader.LastLoadedParagraph;
  BOOL ok = LoadNextBodyParagraph();
  return ok && Loader.LastLoadedParagraph != last;
}

// What was read stays; the document loses its name so that Save cannot
// replace the whole file with a part of it.
BOOL EndFailedLoad() {
  Loader.LoadFailed = true;
  DocumentFile.DocumentName[0] = 0;
  FinishBackgroundLoad();
  return FALSE;
}

}  // namespace

WORD ResolvePageEntries(WORD ordinal, RecordHandle paragraph, WORD start) {
  if (Pagination.PageTableCount == 0) return start;
  if (start == 0) start = 1;
  for (WORD i = WORD(start - 1); i < Pagination.PageTableCount; ++i) {
    PageRecord& e = *PageEntry(i);
    if (!(e.flags & kPageRulerOrdinals) || e.mainRuler != ordinal) break;
    e.mainRuler = paragraph;
    e.flags &= BYTE(~kPageRulerOrdinals);
  }
  WORD i = WORD(start - 1);
  for (; i < Pagination.PageTableCount; ++i) {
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
  for (WORD i = WORD(start - 1); i < Pagination.PageTableCount; ++i) {
    PageRecord& e = *PageEntry(i);
    if (!(e.flags & kPageUnresolved) || e.footnotesLaidOut > number) break;
    if (e.footnotesLaidOut != number) continue;
    e.footnoteParagraph = at(e.footnoteParagraph);
    e.footnoteRuler = at(e.footnoteRuler);
  }
}

BOOL StartBackgroundLoad() {
  Loader.PageEntryCursor = 0;
  Loader.LoadOrdinal = 1;
  Loader.LastLoadedParagraph = kNoRecord;
  Residency.BodyLoading = true;
  Loader.LoadFlags &= BYTE(~kLoadPosted);
  LoadNextParagraph = &LoadOnDemand;
  return LoadNextBodyParagraph();
}

void FinishBackgroundLoad() {
  if (!Residency.ClosingDocument) FlushTextBlocks();
  EndTextImport();
  if (Loader.BodyStream) CloseStream(Loader.BodyStream);
  Loader.BodyStream = nullptr;
  Residency.BodyLoading = false;
  LoadNextParagraph = nullptr;
  CountDocumentBytes(DocumentText.MainTextHead);
  Loader.AnchoredFrameTable.clear();
  if (Residency.ClosingDocument) return;
  TellTextImportLosses();
  if (BodyLoadEnded) BodyLoadEnded();
}

BOOL LoadNextBodyParagraph() {
  if (!Residency.BodyLoading || (Loader.ReaderFlags & kReaderStop)) return TRUE;
  // A body the document cannot hold stops while the swap store and the
  // paragraph pool can still take what the document needs to be worked
  // on; said once, where every paragraph still to come would say it again.
  const RecordPool& paragraphs = Store.RecordPools[kParagraphPool];
  if (!SwapStoreHasRoom(kLoadReserveBlocks) || paragraphs.pageLimit - paragraphs.pageCount < kLoadReservePages) {
    ReportDocumentFull();
    return EndFailedLoad();
  }
  RecordHandle h = TextImportRunning() ? ImportNextParagraph() : ReadParagraph(Loader.BodyStream);
  if (h == kEndOfText) {
    FinishBackgroundLoad();
    return TRUE;
  }
  if (h == kReadFailed) return EndFailedLoad();
  bool first = DocumentText.MainTextHead == kNoRecord;
  if (first) {
    DocumentText.MainTextHead = h;
  } else {
    ParagraphRecord* p = LockParagraph(Loader.LastLoadedParagraph);
    p->next = h;
    UnlockParagraph(Loader.LastLoadedParagraph, true);
  }
  Loader.LastLoadedParagraph = h;
  Loader.PageEntryCursor = ResolvePageEntries(Loader.LoadOrdinal, h, Loader.PageEntryCursor);
  ++Loader.LoadOrdinal;
  if (Loader.LoadFlags & (kLoadPosted | kLoadDispatching)) return TRUE;
  if (!first) {
    Loader.LoadFlags |= kLoadDispatching;
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == AM_LOAD_NEXT) {
        Loader.LoadFlags &= BYTE(~kLoadPosted);
        continue;
      }
      // The program's end belongs to its own loop.
      if (m.message == WM_QUIT) {
        PostQuitMessage(int(m.wParam));
        Loader.LoadFlags &= BYTE(~kLoadDispatching);
        return TRUE;
      }
      // Keys typed meanwhile become characters, as in the program's loop.
      if (LoaderDispatch) {
        LoaderDispatch(&m);
      } else {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      // A message that closed the document ended this load with it.
      if ((Loader.ReaderFlags & kReaderStop) || !Residency.BodyLoading) {
        Loader.LoadFlags &= BYTE(~kLoadDispatching);
        return TRUE;
      }
    }
    Loader.LoadFlags &= BYTE(~kLoadDispatching);
  }
  if (!(Loader.LoadFlags & kLoadPosted) && Residency.BodyLoading) {
    Loader.LoadFlags |= kLoadPosted;
    PostMessage(App.FrameWindow, AM_LOAD_NEXT, 0, 0);
  }
  return TRUE;
}

void ContinueBackgroundLoad() {
  Loader.LoadFlags &= BYTE(~kLoadPosted);
  LoadNextBodyParagraph();
}

BOOL LoadWholeBody() {
  while (Residency.BodyLoading && !(Loader.ReaderFlags & kReaderStop)) {
    Loader.LoadFlags |= kLoadDispatching;
    BOOL ok = LoadNextBodyParagraph();
    Loader.LoadFlags &= BYTE(~kLoadDispatching);
    if (!ok) return FALSE;
  }
  return TRUE;
}
