// Reformat and repaint around the view's anchor, centring on a position,
// and the page-break kind of a paragraph.
#include "view/lookups.h"

#include <algorithm>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/linerec_frames.h"
#include "engine/pagebreak.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/user.h"
#include "view/caret.h"
#include "view/mapping.h"
#include "view/scroll.h"
#include "view/viewstate.h"

namespace {

// A null CurrentStream counts as the main text, so callers need no separate check for it.
bool EditingMainText() { return !DocumentText.CurrentStream || DocumentText.CurrentStream == &DocumentText.MainTextHead; }

// Judged by which rect list is current, not by the stream, which is why ComposeToPosition tests
// this beside EditingMainText.
bool EditingFootnotes() { return FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList; }

bool Selected(const FrameRecord* f) { return f && (f->flags & kFrameSelected); }

// Returns the first handle in list order that the visitor accepts, or 0 for an empty list or no
// match.
template <typename Visit>
HLOCAL FindFrame(HLOCAL list, Visit visit) {
  for (HLOCAL f = list; f; f = Rec<FrameRecord>(f)->next)
    if (visit(f, Rec<FrameRecord>(f))) return f;
  return 0;
}

// The layout of page n as the page table records it.
HLOCAL LayoutOfPageNumber(WORD page) {
  HLOCAL layout = 0;
  LayoutOfPage(page, &layout, nullptr, false);
  return layout;
}

// The start state of page n is known: page 1, or an entry of the table
// before it that is not stale.
bool PageStartKnown(WORD page) {
  if (page <= 1) return true;
  // A page starts where the page before it ended, and entry n - 1 holds the end of page n: the
  // start of page 5 is read from entry 3.
  const PageRecord* e = PageEntry(WORD(page - 2));
  return e && !(e->flags2 & kPageStale);
}

}  // namespace

bool HasLineOfPosition(RecordHandle paragraph, WORD offset) {
  RecordHandle line = kNoRecord;
  HLOCAL rect = 0;
  FindLineOfPosition(paragraph, offset, &line, &rect);
  return line != kNoRecord;
}

// The page's own frames are searched first, then the anchored ones, then those of each layout;
// with several selected, this order decides which one is returned.
HLOCAL FirstSelectedFrame() {
  auto selected = [](HLOCAL, const FrameRecord* f) { return Selected(f); };
  if (HLOCAL f = FindFrame(Document.PageFrames, selected)) return f;
  if (HLOCAL f = FindFrame(Document.AnchoredFrames, selected)) return f;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (HLOCAL f = FindFrame(Rec<PageLayout>(l)->frames, selected)) return f;
  return 0;
}

// A frame is recognised by address: the current stream is the frame's own text field. The page
// limits only the frames in PageFrames; layout and anchored frames match whatever page is passed.
// Returns 0 while the main text is edited.
HLOCAL FindEditedTextFrame(WORD page) {
  RecordHandle* stream = DocumentText.CurrentStream;
  if (!stream || stream == &DocumentText.MainTextHead) return 0;
  auto edited = [stream](HLOCAL, const FrameRecord* f) { return (f->flags & kFrameText) && &f->text == stream; };
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (HLOCAL f = FindFrame(Rec<PageLayout>(l)->frames, edited)) return f;
  auto placed = [&](HLOCAL h, const FrameRecord* f) { return f->page <= page && edited(h, f); };
  if (HLOCAL f = FindFrame(Document.PageFrames, placed)) return f;
  return FindFrame(Document.AnchoredFrames, edited);
}

// Finds a page that shows the layout's frame holding the current stream, trying the shown page,
// then back to page 1, then forward. Returns 1 with page and found set, or 0 with page left
// untouched. A page whose start is unknown ends the whole search, even on the way back, because
// its layout cannot be relied on.
int FindLayoutFramePage(HLOCAL layout, WORD* page, bool* found) {
  *found = false;
  const PageLayout* l = Rec<PageLayout>(layout);
  if (!l) return 0;
  RecordHandle* stream = DocumentText.CurrentStream;
  HLOCAL frame = FindFrame(l->frames, [stream](HLOCAL, const FrameRecord* f) { return &f->text == stream; });
  if (!frame) return 0;
  const FrameRecord* f = Rec<FrameRecord>(frame);
  const bool secondPageFrame = ((f->flags & kFrameHeader) && (l->options & kLayoutHeaderOnSecondPage)) ||
                               ((f->flags & kFrameFooter) && (l->options & kLayoutFooterOnSecondPage));
  // 1: the page shows the frame; 0: it does not; -1: its start is unknown.
  auto test = [&](WORD p) {
    if (!PageStartKnown(p)) return -1;
    if (LayoutOfPageNumber(p) != layout) return 0;
    // A header or footer held back to the second page is refused on the first page of each run of
    // its layout: if the layout covers pages 4 to 6, page 4 fails and page 5 can pass.
    bool firstOfLayout = p <= 1 || LayoutOfPageNumber(WORD(p - 1)) != layout;
    if (secondPageFrame && firstOfLayout) return 0;
    if (!(l->options & kLayoutOneDescription) && !FrameShownOnPage(frame, p, layout)) return 0;
    return 1;
  };
  WORD shown = std::max<WORD>(Shown.ShownPage, 1);
  for (WORD p = shown; p >= 1; --p) {
    int r = test(p);
    if (r < 0) return 0;
    if (r > 0) {
      *page = p;
      *found = true;
      return 1;
    }
  }
  // One page past the table is still worth testing, since its start is the last entry's end: with
  // a count of 3, page 4 is the last one tried.
  for (WORD p = WORD(shown + 1); p <= Pagination.PageTableCount + 1 && p < kComposeToEnd; ++p) {
    int r = test(p);
    if (r < 0) return 0;
    if (r > 0) {
      *page = p;
      *found = true;
      return 1;
    }
  }
  return 0;
}

// Returns 1 with the page set, or 0 with it untouched when a missing or stale entry, or the end of
// the walk, comes before the footnote's page.
int FindFootnotePage(RecordHandle paragraph, WORD offset, WORD* page, WORD footnote) {
  // On the shown page's footnote area already.
  if (Shown.ShownPage && EditingFootnotes()) {
    RecordHandle line = kNoRecord;
    HLOCAL rect = 0;
    FindLineOfPosition(paragraph, offset, &line, &rect);
    if (line != kNoRecord) {
      // The number is copied out while the line is locked; a line with no footnote number is not
      // accepted as a footnote line.
      const LineRecord* l = LockLine(line);
      bool numbered = l->footnoteNumber != 0;
      UnlockLine(line, false);
      if (numbered && PageStartKnown(Shown.ShownPage)) {
        *page = Shown.ShownPage;
        return 1;
      }
    }
  }
  // The table's end states read in place: nothing to allocate or free.
  for (WORD p = 1; p < kComposeToEnd; ++p) {
    const PageRecord* e = PageEntry(WORD(p - 1));
    if (!e || (e->flags2 & kPageStale)) return 0;
    if ((e->flags2 & kPageKindMask) >> kPageKindShift == kPageAfterText) return 0;
    // The count runs on from page to page: with 2, 2 and 5 footnotes laid out at the ends of pages
    // 1 to 3, footnote 4 skips two pages and is found on page 3.
    if (e->footnotesLaidOut < footnote) continue;
    // The footnote goes on past this page's last footnote line: a
    // position after where the next page resumes is on a later page.
    if (e->footnotesLaidOut == footnote && e->footnoteParagraph != kNoRecord && !(e->flags & kPageLast)) {
      // The resume offset itself belongs to the next page: if the text resumes at 120, offset 119
      // is on this page and 120 on a later one.
      bool after = paragraph == e->footnoteParagraph ? offset >= e->footnoteOffset
                                                     : ParagraphPrecedes(e->footnoteParagraph, paragraph);
      if (after) continue;
    }
    *page = p;
    return 1;
  }
  return 0;
}

void BringCaretIntoView() {
  bool recentre = false;
  if (Caret.page == Shown.ShownPage && Shown.ShownPage) {
    bool composed = false;
    AdvanceToCaretPage(1, &composed);
    recentre = composed;
  } else {
    WORD page = Caret.page;
    // Page 0 means the caret's page is not known yet, so it is looked up from the position; if
    // that leaves it 0, page 1 is shown.
    if (!page && Selection.CaretParagraph != kNoRecord) PageOfPosition(Selection.CaretParagraph, Selection.CaretOffset, &page);
    ShowCaretPage(std::max<WORD>(page, 1));
    recentre = true;
  }
  ShowCaretScrolled(recentre);
  if (!recentre && View.LayoutWindow) UpdateWindow(View.LayoutWindow);
}

// Returns 0 when a frame is selected and 1 otherwise. A result of 1 does not promise a position:
// the paragraph stays kNoRecord when nothing is hit, so callers must test it too.
int GetViewAnchor(RecordHandle* paragraph, WORD* offset) {
  *paragraph = kNoRecord;
  *offset = 0;
  if (PageFrame.SelectedFrameCount) {
    // A text frame whose text is edited keeps the caret; any other frame
    // keeps no text position.
    HLOCAL f = FirstSelectedFrame();
    const FrameRecord* frame = f ? Rec<FrameRecord>(f) : nullptr;
    if (frame && (frame->flags & kFrameText) && (frame->flags & kFrameTextEdited)) {
      *paragraph = Selection.CaretParagraph;
      *offset = Selection.CaretOffset;
    }
    return 0;
  }
  if (Caret.page == Shown.ShownPage && Caret.line != kNoRecord && Selection.CaretParagraph != kNoRecord) {
    POINT p = CaretClientPoint();
    // The caret is the anchor only while its point lies inside the client area; once scrolled out
    // of sight, the text at the window's centre takes over.
    if (p.x >= 0 && p.y >= 0 && p.x < View.ClientWidth && p.y < View.ClientHeight) {
      *paragraph = Selection.CaretParagraph;
      *offset = Selection.CaretOffset;
      return 1;
    }
  }
  POINT centre = ClientToPage(View.ClientWidth / 2, View.ClientHeight / 2);
  PageHit hit = HitTestPage(centre.y, centre.x);
  if (hit.line != kNoRecord) {
    *paragraph = hit.paragraph;
    *offset = hit.offset;
  }
  return 1;
}

// Falls back to page 1 when the main text is edited or no edited frame is found, so the result can
// go straight to FormatToPage.
WORD EditedFramePage() {
  if (!EditingMainText()) {
    auto edited = [](HLOCAL, const FrameRecord* f) {
      return Selected(f) && (f->flags & kFrameTextEdited) && (f->flags & (kFrameText | 0x00000004));
    };
    if (HLOCAL f = FindFrame(Document.PageFrames, edited)) return std::max<WORD>(Rec<FrameRecord>(f)->page, 1);
    if (HLOCAL f = FindFrame(Document.AnchoredFrames, edited)) return std::max<WORD>(GetFloatingFramePage(f), 1);
    // Layout frames are matched by the current stream, not by selection, and their page has to be
    // searched for.
    for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next) {
      WORD page = 0;
      bool found = false;
      if (FindLayoutFramePage(l, &page, &found) && found) return page;
    }
  }
  return 1;
}

void ComposeToPosition(RecordHandle paragraph, WORD offset, bool force) {
  if ((paragraph == kNoRecord || !EditingMainText()) && !EditingFootnotes()) {
    FormatToPage(EditedFramePage(), false, false);
    return;
  }
  WORD page = 1;
  PageOfPosition(paragraph, offset, &page);
  page = std::max<WORD>(page, 1);
  // Without force, a position beyond the shown page composes nothing: with page 3 shown, one on
  // page 5 returns here, while one on page 2 is composed.
  if (!force && Shown.ShownPage && Shown.ShownPage < page) return;
  int status = FormatToPage(page, false, true);
  // Bounded: a paragraph placed nowhere ends at the text's end or the
  // page limit, never in an endless walk.
  while (status >= 0 && status != 2 && !HasLineOfPosition(paragraph, offset) && Shown.ShownPage < kComposeToEnd) {
    if (CheckTextFits()) break;
    WORD next = WORD(Shown.ShownPage + 1);
    status = FormatToPage(next, false, false);
    // If the formatter did not reach the page asked for, another round would ask for the same page
    // again.
    if (Shown.ShownPage != next) break;
  }
}

void CentreOnPosition(RecordHandle paragraph, WORD offset, bool force) {
  const PageDescription* d = ShownPageDescription();
  if (!d) return;
  int top = 0, x = 0;
  RecordHandle line = kNoRecord;
  HLOCAL rect = 0;
  // When no line holds the position, the top left of the first text rect stands in for it.
  if (paragraph != kNoRecord) FindLineOfPosition(paragraph, offset, &line, &rect);
  if (line != kNoRecord) {
    const LineRecord* l = LockLine(line);
    top = LineTextTop(l);
    x = LineOffsetToX(l, rect, offset);
    UnlockLine(line, false);
  } else if (FlowRects.PageTfpList) {
    top = TfpOf(FlowRects.PageTfpList)->top;
    x = TfpOf(FlowRects.PageTfpList)->left;
  }
  int windowHeight = WindowHeightTwips(), windowWidth = WindowWidthTwips();
  // A page shorter than the window gets a negative origin that centres it: 12000 in a window of
  // 15000 gives -1500. A taller page moves only when forced or when the line's top is outside the
  // window.
  if (d->height <= windowHeight)
    View.OriginY = -((windowHeight - d->height) / 2);
  else if (force || top < View.OriginY || top >= View.OriginY + windowHeight)
    View.OriginY = std::clamp(top - windowHeight / 2, 0, GetMaxVerticalOrigin());
  if (d->width <= windowWidth) {
    View.OriginX = -((windowWidth - d->width) / 2);
  } else if (force || x < View.OriginX || x >= View.OriginX + windowWidth) {
    // The leftmost origin keeps 72 units of margin beside the text: a left margin of 1440 gives
    // 1368, one of 50 gives 0.
    int least = std::max(int(d->leftMargin) - 72, 0);
    // The rightmost origin puts the text's right edge at the window's: width 12240, right margin
    // 1440 and window 8000 give 2800.
    int most = std::min(GetMaxHorizontalOrigin(), int(d->width) - int(d->rightMargin) - windowWidth);
    // Raising most to least keeps the range from turning inside out when the text is narrower than
    // the window; the left edge then wins. With the numbers above, x = 2000 gives -2000, held to
    // 1368.
    View.OriginX = std::max(std::min(x - windowWidth / 2, std::max(most, least)), least);
    View.OriginX = std::max(View.OriginX, GetMinHorizontalOrigin());
  }
  if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
}

// The anchor is taken first, because it is read from the layout that the following steps free and
// compose again. The caret is located only after composing, and the origin is clamped before
// centring, which leaves a position already in view where it is.
void ReformatAndRepaint() {
  RecordHandle paragraph;
  WORD offset;
  // A selected frame other than an edited text frame keeps no anchor.
  bool anchored = GetViewAnchor(&paragraph, &offset) && paragraph != kNoRecord;
  if (anchored) {
    if (Document.PageFrames || Document.AnchoredFrames) FreePageFrameRects();
    if (Document.LayoutList && FlowRects.CurrentPageLayout) FreeLayoutFrameRects();
    ComposeToPosition(paragraph, offset, false);
    FormatPageFrames();
  } else {
    FormatToPage(std::max<WORD>(Shown.ShownPage, 1), false, true);
  }
  LocateCaret();
  ShowTextCaret();
  ClampScrollOrigin();
  if (anchored) CentreOnPosition(paragraph, offset, false);
  if (View.LayoutWindow) {
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    UpdateWindow(View.LayoutWindow);
  }
}

// Returns the low three bits of the break's kind in the top three bits of the word, so kind 3
// gives 0x6000. No text, no break code and kind 0 all give 0.
WORD GetPageBreakKind(RecordHandle paragraph) {
  ParagraphRecord* p = LockParagraph(paragraph);
  if (!p) return 0;
  const BYTE* text = LockTextBlock(p);
  WORD length = p->length;
  WORD found = kNoOffset;
  if (text) {
    // Every step is held within the text: a length read from the file
    // cannot carry the scan past it.
    for (WORD at = 0; at + 1 < length && text[at];) {
      if (text[at] == kFieldCode) {
        if (at + 1 < length && text[at + 1] == kPageBreakLetter) {
          found = at;
          break;
        }
      }
      WORD next = StepOverCode(text, at, length);
      // A step that does not advance ends the scan, which would otherwise never finish.
      if (next <= at) break;
      at = next;
    }
    UnlockTextBlock(p);
  }
  UnlockParagraph(paragraph, false);
  BYTE kind = 0;
  if (found == kNoOffset || !ReadPageBreakCode(paragraph, found, &kind, nullptr)) return 0;
  return WORD((kind & 7) << 13);
}
