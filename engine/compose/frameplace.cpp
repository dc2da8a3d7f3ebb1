// Frame Layout's change to a frame: the frame moved between its lists when
// its position changed, the dialog's copy installed with undo, and the
// frame's text and the pages laid out again as far as the change reaches.
#include "engine/frameplace.h"

#include <algorithm>

#include "engine/anchoring.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/linerec_frames.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"

namespace {

constexpr DWORD kWrapBits = kFrameWrapAround | kFrameNoTextBeside;
constexpr DWORD kPlacementBits = kFrameRepeating | kFrameRightOnly | kFrameLeftOnly | kFrameFloating;
constexpr BYTE kUndoFrameReplaced = 17;

FrameRecord& F(HLOCAL h) { return *Rec<FrameRecord>(h); }

void ShiftColumns(HLOCAL frame, HLOCAL description, int sign) {
  if (!frame || !description) return;
  const FrameRecord& f = F(frame);
  PageDescription& d = *Rec<PageDescription>(description);
  auto shift = [sign](WORD v, int by) { return WORD(std::clamp(long(v) + long(sign) * by, 0L, 0xFFFFL)); };
  d.topMargin = shift(d.topMargin, f.top);
  if (!d.columns) return;
  ColumnEntry* c = NearPtrAs<ColumnEntry>(d.columns);
  for (WORD i = 0; i < d.columnCount; ++i) {
    c[i].left = shift(c[i].left, f.left);
    c[i].right = shift(c[i].right, f.left);
  }
}

// The word naming the list that holds the frame (as undo names it), and
// the frame before it there (0 when first).
WORD ListOfFrame(HLOCAL frame, HLOCAL* before) {
  auto find = [&](HLOCAL head) {
    HLOCAL previous = 0;
    for (HLOCAL h = head; h; previous = h, h = F(h).next)
      if (h == frame) {
        *before = previous;
        return true;
      }
    return false;
  };
  if (find(Document.PageFrames)) return kUndoPageFrames;
  if (find(Document.AnchoredFrames)) return kUndoAnchoredFrames;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (find(Rec<PageLayout>(l)->frames)) return WORD(l);
  *before = 0;
  return 0;
}

// Text flows around the frame or stays above and below it.
bool PushesTextAside(DWORD flags) { return flags & kWrapBits; }

}  // namespace

void MakeColumnsFrameRelative(HLOCAL frame, HLOCAL description) { ShiftColumns(frame, description, -1); }
void MakeColumnsPageRelative(HLOCAL frame, HLOCAL description) { ShiftColumns(frame, description, 1); }

HLOCAL NewFrameLayoutCopy(HLOCAL frame) {
  if (!frame) return 0;
  HLOCAL copy = CopyFrame(frame, true);
  if (!copy) return 0;
  if (!F(copy).description) {
    FreeFrame(copy);
    return 0;
  }
  MakeColumnsFrameRelative(copy, F(copy).description);
  return copy;
}

void FreeFrameLayoutCopy(HLOCAL copy) {
  if (copy) FreeFrame(copy);
}

int ApplyFramePlacement(HLOCAL frame, HLOCAL copy) {
  FrameRecord& f = F(frame);
  FrameRecord& c = F(copy);
  const DWORD changed = f.flags ^ c.flags;
  const bool wrapChanged = changed & kWrapBits;
  int kind = wrapChanged ? ((changed & kFrameFloating) ? kRelayAroundFrames : kRelayShownPage) : kRelayFrameText;
  const bool wasRepeating = f.flags & kFrameRepeating, repeating = c.flags & kFrameRepeating;
  bool markLayout = true;
  if (changed & kFrameFloating) {
    markLayout = false;
    const bool anchored = c.flags & kFrameFloating;
    int k = ChangeFrameAnchoring(frame, anchored, repeating);
    if (k) {
      kind = k;
    } else {
      // The text could not take the anchor: the frame stays where it is.
      c.flags = (c.flags & ~kPlacementBits) | (f.flags & kPlacementBits);
      markLayout = false;
    }
  } else if (wasRepeating && !repeating) {
    if (UnlinkLayoutFrame(frame)) {
      f.page = Shown.ShownPage;
      LinkFrame(frame, 1);
      bool reaches = (wrapChanged || PushesTextAside(c.flags)) && SelectedFramesTouchText(false);
      kind = reaches ? kRelayLayoutRun : kRelayAroundFrames;
    } else {
      c.flags = (c.flags & ~kPlacementBits) | (f.flags & kPlacementBits);
    }
  } else if (!wasRepeating && repeating) {
    if (FlowRects.CurrentPageLayout && UnlinkPageFrame(frame)) {
      LinkLayoutFrame(frame, 1);
      bool reaches = (wrapChanged || PushesTextAside(c.flags)) && SelectedFramesTouchText(false);
      kind = reaches ? kRelayLayoutRun : kRelayAroundFrames;
    } else {
      c.flags = (c.flags & ~kPlacementBits) | (f.flags & kPlacementBits);
    }
  } else if (wasRepeating) {
    if ((wrapChanged && SelectedFramesTouchText(false)) || (changed & (kFrameLeftOnly | kFrameRightOnly)))
      kind = kRelayLayoutRun;
  } else {
    markLayout = false;
  }
  if (markLayout && FlowRects.CurrentPageLayout) Rec<PageLayout>(FlowRects.CurrentPageLayout)->pageSize &= ~kLayoutFromSheet;
  // What the move set is the frame's: the install keeps it, and the copy
  // says the same.
  c.page = f.page;
  c.floatingOffset = f.floatingOffset;
  c.floatingWidth = f.floatingWidth;
  return kind;
}

void InstallFrameCopy(HLOCAL frame, HLOCAL copy) {
  FrameRecord& f = F(frame);
  FrameRecord merged = F(copy);
  merged.page = f.page;
  merged.left = f.left, merged.top = f.top, merged.right = f.right, merged.bottom = f.bottom;
  merged.floatingOffset = f.floatingOffset;
  merged.floatingWidth = f.floatingWidth;
  merged.text = f.text;
  merged.textAreas = f.textAreas;
  merged.next = f.next;
  merged.pictureState = f.pictureState;
  merged.pictureData = f.pictureData;
  merged.snapshot = f.snapshot;
  merged.strings = f.strings;
  merged.number = f.number;
  merged.flags = (merged.flags & ~kFrameTransient) | (f.flags & kFrameTransient);
  // The copy's description comes in with no ruler marks; the frame's own
  // goes.
  if (merged.description) {
    PageDescription& d = *Rec<PageDescription>(merged.description);
    if (d.columns)
      for (WORD i = 0; i < d.columnCount; ++i) NearPtrAs<ColumnEntry>(d.columns)[i].rulerState = 0;
  }
  HLOCAL oldDescription = f.description;
  f = merged;
  if (oldDescription && oldDescription != merged.description) FreePageDescription(oldDescription);
  // Nothing of the copy's is owned twice: what stayed the frame's is not
  // the copy's to free.
  FrameRecord& c = F(copy);
  c.description = 0;
  RecordHandle strings = c.strings;
  c.strings = kNoRecord;
  if (strings != kNoRecord && strings != f.strings) FreeParagraph(strings);
  c.text = kNoRecord;
  c.textAreas = 0;
  c.pictureData = 0;
  c.snapshot = 0;
  LocalFree(copy);
}

int ApplyFrameLayout(HLOCAL frame, HLOCAL copy, int* kind) {
  BeginUndoOperation();
  // The frame as it was, whole, for undo: put back in its place or in its
  // old list. A picture object is not copied; its position and
  // description go back.
  HLOCAL before = 0;
  const WORD oldList = ListOfFrame(frame, &before);
  const bool anchoringChanges = (F(frame).flags ^ F(copy).flags) & kFrameFloating;
  const bool anchoring = anchoringChanges && (F(copy).flags & kFrameFloating);
  HLOCAL kept = CopyFrameForUndo(frame);
  bool keptRecorded = false;
  if (anchoringChanges && !anchoring) {
    // The anchor code goes without undo: no level could give the frame
    // its anchor back, so none that names the frame is kept.
    if (kept) FreeFrame(kept);
    kept = 0;
    DiscardUndo(false);
  } else if (anchoring && kept) {
    // The anchor code's own undo record takes the frame out of the
    // anchored frames again; this one then puts the frame as it was
    // back in its list.
    RecordFrameRemoved(kept, before, oldList);
    keptRecorded = true;
    kept = 0;
  } else if (!kept) {
    RecordFramePosition(frame);
  }
  int k = ApplyFramePlacement(frame, copy);
  // No anchor was made: the frame stays in its list, and undo takes it
  // out for the one it recorded.
  if (keptRecorded && !(F(frame).flags & kFrameFloating)) RecordFrameAdded(frame, oldList);
  MakeColumnsPageRelative(copy, F(copy).description);
  InstallFrameCopy(frame, copy);
  FrameRecord& f = F(frame);
  f.flags &= ~kFrameFromStyleSheet;
  DocumentText.DocumentModified = 1;
  if (kept) {
    HLOCAL unused = 0;
    const WORD newList = ListOfFrame(frame, &unused);
    if (newList == oldList) {
      StoreUndoRecord(kUndoFrameReplaced, kept, 0, frame, 0, 0);
    } else {
      RecordFrameRemoved(kept, before, oldList);
      RecordFrameAdded(frame, newList);
    }
  }
  BeginUndoOperation();
  if (k == kRelayFrameText || k == kRelayAroundFrames) RefreshTextFrame(frame);
  if (k == kRelayAroundFrames && !ReflowAroundFrames(false, false)) k = kRelayShownPage;
  if (k == kRelayLayoutRun) {
    WORD start = FlowRects.CurrentPageLayout ? LayoutRunStart(FlowRects.CurrentPageLayout, Shown.ShownPage) : 1;
    TruncatePageTable(std::min<WORD>(WORD(start - 1), Pagination.PageTableCount));
  }
  if (k == kRelayShownPage || k == kRelayLayoutRun) {
    if (Shown.ShownPage) FormatToPage(Shown.ShownPage, false, true);
    if (InvalidatePageArea) InvalidatePageArea(-32767, -32767, 32767, 32767);
  }
  if (kind) *kind = k;
  if (k == kRelayFrameText) return 1;
  CheckTextFits();
  const FrameRecord& shown = F(frame);
  if (!(shown.flags & kFrameText) || (shown.flags & kFramePictureObject)) return 1;
  if ((shown.flags & kFrameTextEdited) && PageView.recomputeCaret) PageView.recomputeCaret(frame);
  return shown.textAreas ? 1 : -2;
}
