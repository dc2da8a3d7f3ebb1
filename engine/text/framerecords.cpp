// Frame records: deep copies of frames and page layouts, emptying a
// frame, fitting frames to a smaller page, and a frame's geometry after a
// move or resize.
#include "engine/framerecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/ddelinks.h"
#include "engine/errors.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/undolevels.h"

namespace {

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

constexpr int kColumnGap = 240;
constexpr long kMostTwips = 31680;

// Gives 0 both for an empty source and when memory runs out, but reports only the latter. A caller
// that must tell them apart tests the source first, as CopyPageDescription does.
HLOCAL CopyBlock(HLOCAL source, WORD bytes) {
  if (!source || !bytes) return 0;
  HLOCAL h = NearAlloc(bytes);
  if (!h) {
    ReportOutOfMemory(bytes);
    return 0;
  }
  std::memcpy(NearPtrAs<BYTE>(h), NearPtrAs<BYTE>(source), bytes);
  return h;
}

PageDescription* DescriptionOf(HLOCAL frame) {
  return F(frame).description ? Rec<PageDescription>(F(frame).description) : nullptr;
}

ColumnEntry* Columns(PageDescription* d) { return d && d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr; }

// Clamps instead of wrapping: 100 shifted by -300 gives 0, not 65336.
WORD Shifted(WORD v, long by) { return WORD(std::clamp<long>(long(v) + by, 0, 0xFFFF)); }

void MoveColumns(HLOCAL frame, long dx) {
  PageDescription* d = DescriptionOf(frame);
  ColumnEntry* c = Columns(d);
  for (WORD i = 0; c && i < d->columnCount; ++i) {
    c[i].left = Shifted(c[i].left, dx);
    c[i].right = Shifted(c[i].right, dx);
  }
}

// Where an edge beyond the page's size comes to rest.
long FitPlace(long size) { return size > 720 ? size - 720 : size / 2; }

}  // namespace

// Deep copy in three layers: the record, its column table, then each column's tab stops. A failure
// at any layer frees what was made and gives 0.
HLOCAL CopyPageDescription(HLOCAL source) {
  if (!source) return 0;
  HLOCAL h = CopyBlock(source, sizeof(PageDescription));
  if (!h) return 0;
  PageDescription& d = *Rec<PageDescription>(h);
  d.columns = 0;
  const PageDescription& s = *Rec<PageDescription>(source);
  if (!s.columns || !s.columnCount) return h;
  d.columns = CopyBlock(s.columns, WORD(sizeof(ColumnEntry) * s.columnCount));
  if (!d.columns) {
    LocalFree(h);
    return 0;
  }
  ColumnEntry* c = NearPtrAs<ColumnEntry>(Rec<PageDescription>(h)->columns);
  // The byte copy still holds the source's tab handles. All are cleared before the first one is
  // copied, so that FreePageDescription on a failure halfway cannot free the source's tables.
  for (WORD i = 0; i < s.columnCount; ++i) c[i].tabs = 0;
  const ColumnEntry* sc = NearPtrAs<ColumnEntry>(s.columns);
  for (WORD i = 0; i < s.columnCount; ++i) {
    if (!sc[i].tabs || !sc[i].tabCount) continue;
    HLOCAL tabs = CopyBlock(sc[i].tabs, WORD(sizeof(TabStop) * sc[i].tabCount));
    if (!tabs) {
      FreePageDescription(h);
      return 0;
    }
    NearPtrAs<ColumnEntry>(Rec<PageDescription>(h)->columns)[i].tabs = tabs;
  }
  return h;
}

// Copies the record, its strings and, with withGeometry, its page description. Text, picture data,
// snapshot and text areas are left out, unlike in DuplicateFrame, which also copies a text frame's
// chain.
HLOCAL CopyFrame(HLOCAL source, bool withGeometry) {
  HLOCAL h = CopyBlock(source, sizeof(FrameRecord));
  if (!h) return 0;
  FrameRecord& c = F(h);
  // Nothing of the source's is owned by the copy until it is copied.
  c.description = 0;
  c.textAreas = 0;
  c.next = 0;
  c.number = 0;
  c.text = kNoRecord;
  c.pictureData = 0;
  c.snapshot = 0;
  c.strings = kNoRecord;
  c.flags &= ~DWORD(0x00000020 | 0x00000010 | 0x00000400);
  // The picture data was not taken along, so a picture object's state starts again at 0.
  if (F(h).flags & kFramePictureObject) F(h).pictureState = 0;
  const FrameRecord& s = F(source);
  if (s.strings != kNoRecord) {
    // The names of the source's own files are not the copy's: only the
    // library and the source file go with it.
    const ParagraphRecord* p = LockParagraph(s.strings);
    WORD length = p ? p->length : 0;
    BYTE block[400] = {};
    if (p && length <= sizeof block)
      if (BYTE* text = LockTextBlock(const_cast<ParagraphRecord*>(p))) {
        std::memcpy(block, text, length);
        UnlockTextBlock(const_cast<ParagraphRecord*>(p));
      }
    if (p) UnlockParagraph(s.strings, false);
    RecordHandle copy = length ? NewParagraph(length) : kNoRecord;
    if (length && copy == kNoRecord) {
      LocalFree(h);
      return 0;
    }
    if (copy != kNoRecord) {
      // Slots: 1 the data file at 0, 3 the snapshot at 158 (79 each).
      if (F(source).flags & kFramePictureObject) {
        // Both clears are cut to the paragraph's length: with 200 bytes, the first clears 79 and
        // the second only the 42 left after 158.
        std::memset(block, 0, std::min<WORD>(79, length));
        if (length > 158) std::memset(block + 158, 0, std::min<WORD>(79, WORD(length - 158)));
      }
      ParagraphRecord* q = LockParagraph(copy);
      SetParagraphLength(q, length);
      if (BYTE* text = LockTextBlock(q)) {
        std::memcpy(text, block, length);
        UnlockTextBlock(q);
      }
      UnlockParagraph(copy, true);
      F(h).strings = copy;
    }
  }
  if (withGeometry && F(source).description) {
    HLOCAL d = CopyPageDescription(F(source).description);
    if (!d) {
      // At this point the copy owns nothing but its strings and the record itself, so these two
      // are all there is to free.
      if (F(h).strings != kNoRecord) FreeParagraph(F(h).strings);
      LocalFree(h);
      return 0;
    }
    F(h).description = d;
  }
  return h;
}

// Empties a frame but keeps the record, its rectangle and its place in the list, leaving a text
// frame without text. The flags are reset last because the steps before them still read them to
// choose how to free things.
void ReleaseFrameContents(HLOCAL frame) {
  if (FreeFramePictureHook) FreeFramePictureHook(frame);
  FrameRecord& f = F(frame);
  // The hook gets the record while the strings still exist, so it must run before they are freed
  // below.
  if (FreeFrameFilesHook && f.strings != kNoRecord) FreeFrameFilesHook(F(frame));
  FrameRecord& g = F(frame);
  if (g.pictureData) GlobalFree(g.pictureData);
  g.pictureData = 0;
  if (g.strings != kNoRecord) FreeParagraph(g.strings);
  F(frame).strings = kNoRecord;
  if (F(frame).text != kNoRecord) {
    // An EPS picture's description paragraph, or a text frame's chain with
    // the objects its codes own.
    if (F(frame).flags & kFrameText)
      DestroyParagraphChain(F(frame).text, true);
    else
      FreeParagraphChain(F(frame).text);
  }
  F(frame).text = kNoRecord;
  if (F(frame).textAreas) TextComposer.freeFlowRects(&F(frame).textAreas);
  // The link is looked up by the frame's handle, so it has to be removed while that handle still
  // belongs to this frame.
  if ((F(frame).flags >> 16) & 0x0020)
    if (WORD id = FindDdeLink(kDdePictureLink, WORD(frame))) RemoveDdeLink(id);
  FrameRecord& e = F(frame);
  e.flags = (e.flags & ~(kFrameReserved28 | kFramePictureObject | kFrameEpsPicture | kFrameDdeLink)) | kFrameText;
  e.pictureState = 0;
  e.sourceType[0] = e.libraryType[0] = 0;
}

// Moves a frame only when its left or top edge lies beyond the page; one that merely hangs over
// the right or bottom stays. On a page 12240 wide, a frame with left at 13000 goes to 11520, and
// its right edge and columns move by the same -1480.
void FitFrameToPage(WORD pageWidth, WORD pageHeight, HLOCAL frame) {
  FrameRecord& f = F(frame);
  if (pageWidth < f.left) {
    long dx = FitPlace(pageWidth) - f.left;
    f.left = short(f.left + dx);
    f.right = short(f.right + dx);
    MoveColumns(frame, dx);
  }
  FrameRecord& g = F(frame);
  if (pageHeight < g.top) {
    long dy = FitPlace(pageHeight) - g.top;
    g.top = short(g.top + dy);
    g.bottom = short(g.bottom + dy);
    // The text area goes with the frame: its top margin and its bottom,
    // which the description keeps as its height.
    if (PageDescription* d = DescriptionOf(frame)) {
      d->topMargin = Shifted(d->topMargin, dy);
      d->height = Shifted(d->height, dy);
    }
  }
}

// Page frames are chosen by page number, both ends included. The layout's own frames follow unless
// one of two flag bits is set; a null layout has none.
void FitFramesToPage(WORD pageWidth, WORD pageHeight, HLOCAL layout, WORD firstPage, WORD lastPage) {
  for (HLOCAL h = Document.PageFrames; h; h = F(h).next)
    if (F(h).page >= firstPage && F(h).page <= lastPage) FitFrameToPage(pageWidth, pageHeight, h);
  for (HLOCAL h = layout ? Rec<PageLayout>(layout)->frames : 0; h; h = F(h).next)
    if (!(F(h).flags & (0x0800 | 0x1000))) FitFrameToPage(pageWidth, pageHeight, h);
}

// Divides the room between the margins into equal columns kColumnGap apart. A frame from 1000 to
// 7000 with no margins and two columns has 5760 left after the gap, giving 1000 to 3880 and 4120
// to 7000. A remainder of the division stays unused at the right.
void LayoutFrameColumns(HLOCAL frame) {
  PageDescription* d = DescriptionOf(frame);
  ColumnEntry* c = Columns(d);
  if (!c || !d->columnCount) return;
  const FrameRecord& f = F(frame);
  long n = d->columnCount;
  long room = long(f.right) - f.left - d->leftMargin - d->rightMargin - kColumnGap * (n - 1);
  // With less than a twip for each column, all of them collapse onto the frame's left edge. The
  // flag makes a later ResizeColumns lay them out anew, since their widths and gaps are lost.
  if (room < n) {
    for (long i = 0; i < n; ++i) c[i].left = c[i].right = WORD(std::max<short>(f.left, 0));
    F(frame).flags |= kFrameTooNarrow;
    return;
  }
  long width = room / n, x = long(f.left) + d->leftMargin;
  for (long i = 0; i < n; ++i) {
    c[i].left = WORD(x);
    c[i].right = WORD(x + width);
    x += width + kColumnGap;
  }
  F(frame).flags &= ~kFrameTooNarrow;
}

// Shares change equally among the columns and keeps the gaps between them: 300 over three columns
// widens each by 100 and so pushes the third 200 further right. The frame must already have its
// new edges, because the first column starts from its left edge and none may pass its right.
void ResizeColumns(HLOCAL frame, int change) {
  PageDescription* d = DescriptionOf(frame);
  ColumnEntry* c = Columns(d);
  if (!c || !d->columnCount) return;
  const FrameRecord& f = F(frame);
  long n = d->columnCount, each = change / n;
  long x = long(f.left) + d->leftMargin;
  bool anew = F(frame).flags & kFrameTooNarrow;
  struct Span {
    long left, right;
  };
  // The new places are worked out aside, so the old entries stay readable for gaps and widths.
  // More than 64 columns do not fit here and are laid out anew.
  Span spans[64];
  long count = std::min<long>(n, 64);
  for (long i = 0; i < count && !anew; ++i) {
    long gap = i ? long(c[i].left) - c[i - 1].right : 0;
    long left = i ? spans[i - 1].right + gap : x;
    long right = left + (long(c[i].right) - c[i].left) + each;
    // A column of less than a twip, or past the frame's edge: anew.
    if (right - left < 1 || right > f.right) anew = true;
    spans[i] = {left, right};
  }
  if (anew || count < n) {
    LayoutFrameColumns(frame);
    return;
  }
  for (long i = 0; i < n; ++i) {
    c[i].left = WORD(spans[i].left);
    c[i].right = WORD(spans[i].right);
  }
}

// Keeps the old rectangle in the drag fields, stores the new one, then makes the columns and
// description follow. The new edges must be in the record before ResizeColumns runs, since it
// reads them. Codes other than 1 to 3, 6 to 8 and 9 leave the columns alone.
void ApplyDragRect(HLOCAL frame, int hitCode, short left, short top, short right, short bottom) {
  FrameRecord& f = F(frame);
  long oldLeft = f.left, oldTop = f.top, oldRight = f.right, oldBottom = f.bottom;
  f.dragLeft = f.left, f.dragTop = f.top, f.dragRight = f.right, f.dragBottom = f.bottom;
  f.left = left, f.top = top, f.right = right, f.bottom = bottom;
  long dl = long(left) - oldLeft, dr = long(right) - oldRight;
  long lost = (oldRight - oldLeft) - (long(right) - left);
  if (hitCode == 9) {
    MoveColumns(frame, dl);
  } else if (hitCode >= 1 && hitCode <= 3) {
    // Moving the left edge from 1000 to 1200 with the right one still loses 200, so the change is
    // -200; moving it to 700 gives +300. The branch for 6 to 8 mirrors this for the right edge.
    ResizeColumns(frame, dl > 0 ? int(-lost) : int(std::max(std::labs(dl), std::labs(dr))));
  } else if (hitCode >= 6 && hitCode <= 8) {
    ResizeColumns(frame, dr < 0 ? int(-lost) : int(std::max(std::labs(dl), std::labs(dr))));
  }
  if (PageDescription* d = DescriptionOf(frame)) {
    // The height field takes the bottom edge here, not a distance, which matches how
    // FitFrameToPage shifts it.
    d->height = WORD(std::max<short>(bottom, 0));
    d->topMargin = Shifted(d->topMargin, long(top) - oldTop);
    d->width = WORD(std::max<long>(0, long(right) - left));
  }
  (void)oldBottom;
}

// Scales the picture by one percentage for both directions, so its proportions hold apart from
// rounding and clamping. A side that was 0 gives no ratio, and if both were 0 nothing changes.
void RescalePictureToFrame(HLOCAL frame, const RECT& oldRect, const RECT& newRect) {
  long ow = std::labs(long(oldRect.right) - oldRect.left), oh = std::labs(long(oldRect.bottom) - oldRect.top);
  long nw = std::labs(long(newRect.right) - newRect.left), nh = std::labs(long(newRect.bottom) - newRect.top);
  bool hasWidth = ow != 0, hasHeight = oh != 0;
  if (!hasWidth && !hasHeight) return;
  long e = hasWidth ? nw * 100 / ow : 0, g = hasHeight ? nh * 100 / oh : 0;
  // The ratio nearer to 100 wins: from 2000 by 1000 to 3000 by 1100 the ratios are 150 and 110, so
  // 110 is used and a pictureRight of 2000 becomes 2200.
  long factor = !hasHeight ? e : !hasWidth ? g : std::labs(e - 100) <= std::labs(g - 100) ? e : g;
  FrameRecord& f = F(frame);
  auto scale = [&](short v) { return short(std::clamp<long>(long(v) * factor / 100, -kMostTwips, kMostTwips)); };
  f.pictureLeft = scale(f.pictureLeft);
  f.pictureTop = scale(f.pictureTop);
  f.pictureRight = scale(f.pictureRight);
  f.pictureBottom = scale(f.pictureBottom);
  f.scaling = 0x08;
}

// FreeFrame's result becomes the new head each time, so the list never starts with a freed frame.
void FreeLayoutFrames(HLOCAL layout) {
  if (!layout) return;
  while (HLOCAL h = Rec<PageLayout>(layout)->frames) Rec<PageLayout>(layout)->frames = FreeFrame(h);
}

// Appends copies of the header and footer frames in source order behind what the target has. On
// failure the copies already made stay linked, and the caller must free them, as CopyPageLayout
// does.
int CopyHeaderFooterFrames(HLOCAL* targetHead, HLOCAL sourceHead) {
  HLOCAL* tail = targetHead;
  while (*tail) tail = &F(*tail).next;
  for (HLOCAL h = sourceHead; h; h = F(h).next) {
    if (!(F(h).flags & (kFrameHeader | kFrameFooter))) continue;
    HLOCAL copy = DuplicateFrame(h);
    if (!copy) return 0;
    *tail = copy;
    tail = &F(copy).next;
  }
  return 1;
}

// Overwrites target with a deep copy of source, taking only header and footer frames and only if
// withFrames is set. The target's old contents go first, so running out of memory leaves it
// without descriptions or frames, not as it was.
int CopyPageLayout(HLOCAL target, HLOCAL source, bool withFrames) {
  // Copying a layout onto itself would free the very contents to be copied.
  if (!target || !source || target == source) return 0;
  PageLayout* t = Rec<PageLayout>(target);
  FreePageDescription(t->leftDescription);
  FreePageDescription(t->rightDescription);
  t->leftDescription = t->rightDescription = 0;
  FreeLayoutFrames(target);
  t = Rec<PageLayout>(target);
  // The assignment of the whole record would overwrite the link, so it is saved to keep target at
  // its place in its own list.
  HLOCAL next = t->next;
  *t = *Rec<PageLayout>(source);
  t->next = next;
  // Until each copy is made, nothing of source's is target's.
  t->leftDescription = t->rightDescription = 0;
  t->frames = 0;
  const PageLayout& s = *Rec<PageLayout>(source);
  HLOCAL left = s.leftDescription, right = s.rightDescription, chain = s.frames;
  bool ok = true;
  if (left) {
    HLOCAL copy = CopyPageDescription(left);
    // Stored at once, even when 0, so that the cleanup at the end finds whatever was made.
    Rec<PageLayout>(target)->leftDescription = copy;
    ok = copy != 0;
  }
  if (ok && right) {
    HLOCAL copy = CopyPageDescription(right);
    Rec<PageLayout>(target)->rightDescription = copy;
    ok = copy != 0;
  }
  if (ok && withFrames) ok = CopyHeaderFooterFrames(&Rec<PageLayout>(target)->frames, chain) != 0;
  if (ok) return 1;
  // Only what this copy made goes.
  t = Rec<PageLayout>(target);
  FreePageDescription(t->leftDescription);
  FreePageDescription(t->rightDescription);
  t->leftDescription = t->rightDescription = 0;
  FreeLayoutFrames(target);
  ReportOutOfMemory(10);
  return 0;
}
