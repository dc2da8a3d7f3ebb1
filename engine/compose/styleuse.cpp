// Where changed styles are used: the first page of the page table whose
// main text or footnotes use one (the walks go on from page to page where
// they stopped), and the shown page's text frames laid out again when
// their text uses one.
#include "engine/styleuse.h"

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"

namespace {

// Whether the paragraph uses a listed style (a style held as an atom is
// resolved first), and the paragraph after it.
bool UsesListedStyle(RecordHandle h, const HLOCAL* styles, RecordHandle* next) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) {
    *next = kNoRecord;
    return false;
  }
  HLOCAL style = ResolveStyleAtom(p);
  *next = p->next;
  UnlockParagraph(h, false);
  // A body still loading gives its next paragraph on demand.
  if (*next == kNoRecord) *next = NextParagraph(h);
  return StyleListed(styles, style ? style : DefaultStyle());
}

// The main text's walk over one page: from where the last page's stopped
// up to and including the paragraph the next page starts in (to the end
// when it names none). False when the text ends before that paragraph.
bool WalkMainText(RecordHandle* at, RecordHandle end, const HLOCAL* styles, RecordHandle* hit) {
  while (*at != kNoRecord) {
    RecordHandle next;
    if (UsesListedStyle(*at, styles, &next)) {
      *hit = *at;
      return true;
    }
    if (*at == end) return true;
    *at = next;
  }
  return end == kNoRecord;
}

// The footnotes' walk over one page: through the footnotes laid out up to
// it, stopping at the paragraph its footnote area ends in (the next page
// goes on from there). The footnote and the paragraph where it stands.
struct FootnoteWalk {
  WORD footnote = 1;
  RecordHandle at = kNoRecord;
};

bool WalkFootnotes(FootnoteWalk* walk, WORD laidOut, RecordHandle end, const HLOCAL* styles, RecordHandle* hit) {
  while (walk->footnote <= laidOut) {
    if (walk->at == kNoRecord) {
      const RecordHandle* stream = FootnoteStream(walk->footnote);
      if (!stream) return false;
      walk->at = *stream;
      if (walk->at == kNoRecord) {
        ++walk->footnote;
        continue;
      }
    }
    RecordHandle next;
    if (UsesListedStyle(walk->at, styles, &next)) {
      *hit = walk->at;
      return true;
    }
    if (walk->at == end) return false;
    walk->at = next;
    if (walk->at == kNoRecord) ++walk->footnote;
  }
  return false;
}

bool ChainUsesStyles(RecordHandle first, const HLOCAL* styles) {
  for (RecordHandle h = first; h != kNoRecord;) {
    RecordHandle next;
    if (UsesListedStyle(h, styles, &next)) return true;
    h = next;
  }
  return false;
}

// One frame laid out again when its text uses a listed style: false when
// the layout failed.
bool RelayoutFrame(HLOCAL frame, const HLOCAL* styles, bool* relaid) {
  if (!FrameTextUsesStyles(frame, styles)) return true;
  *relaid = true;
  FreeFlowRects(&Rec<FrameRecord>(frame)->textAreas);
  if (FormatTextFrame(frame) < 0) return false;
  if (FrameHost.invalidateFrame) FrameHost.invalidateFrame(frame);
  return true;
}

}  // namespace

bool StyleListed(const HLOCAL* styles, HLOCAL style) {
  for (const HLOCAL* s = styles; s && *s; ++s)
    if (*s == style) return true;
  return false;
}

int FindFirstStyleUse(const HLOCAL* styles, StyleUse* use) {
  *use = StyleUse{};
  RecordHandle main = DocumentText.MainTextHead;
  FootnoteWalk notes;
  for (WORD page = 1; page <= Pagination.PageTableCount; ++page) {
    const PageRecord* e = PageEntry(WORD(page - 1));
    if (!e || (e->flags2 & kPageStale)) return 0;
    if (e->flags & kPageNoTextArea) continue;
    // An entry read from a file names its paragraph once the body holds it.
    RecordHandle mainEnd = kNoRecord;
    WORD offset = 0;
    if (!PageEndPosition(WORD(page - 1), &mainEnd, &offset)) return 0;
    e = PageEntry(WORD(page - 1));
    WORD laidOut = e->footnotesLaidOut;
    RecordHandle notesEnd = e->footnoteParagraph;
    bool mainLeft = main != kNoRecord;
    RecordHandle mainHit = kNoRecord, noteHit = kNoRecord;
    if (mainLeft && !WalkMainText(&main, mainEnd, styles, &mainHit)) return 0;
    bool inNotes = WalkFootnotes(&notes, laidOut, notesEnd, styles, &noteHit);
    if (mainHit != kNoRecord || inNotes) {
      use->page = page;
      use->where = BYTE((mainHit != kNoRecord ? kStyleUseMainText : 0) | (inNotes ? kStyleUseFootnote : 0));
      use->paragraph = mainHit != kNoRecord ? mainHit : noteHit;
      use->footnote = inNotes ? notes.footnote : 0;
      return 1;
    }
    if (!mainLeft && !FootnoteStream(notes.footnote)) return 0;
  }
  return 0;
}

bool FrameTextUsesStyles(HLOCAL frame, const HLOCAL* styles) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  if (!f || !(f->flags & kFrameText)) return false;
  return ChainUsesStyles(f->text, styles);
}

bool ReformatFramesUsingStyles(const HLOCAL* styles) {
  bool relaid = false;
  // Page frames are ordered by page: the walk ends at a later page's.
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) {
    WORD page = Rec<FrameRecord>(h)->page;
    if (page > Shown.ShownPage) break;
    if (page == Shown.ShownPage && !RelayoutFrame(h, styles, &relaid)) return relaid;
  }
  for (HLOCAL h = Document.AnchoredFrames; h; h = Rec<FrameRecord>(h)->next)
    if (IsFrameAnchoredOnPage(h) && !RelayoutFrame(h, styles, &relaid)) return relaid;
  HLOCAL layout = FlowRects.CurrentPageLayout;
  const PageLayout* l = Rec<PageLayout>(layout);
  for (HLOCAL h = l ? l->frames : 0; h; h = Rec<FrameRecord>(h)->next)
    if (FrameShownOnPage(h, Shown.ShownPage, layout) && !RelayoutFrame(h, styles, &relaid)) return relaid;
  return relaid;
}
