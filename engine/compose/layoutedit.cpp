// A page layout under edit: its working copies, the comparisons that tell
// what changed, the page composition restarts from, and the install.
#include "engine/layoutedit.h"

#include <algorithm>
#include <cstring>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/framerecords.h"
#include "engine/layoutundo.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/records.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undo.h"
#include "engine/undolevels.h"
#include "platform/memory.h"

namespace {

// No page needs composing.
constexpr WORD kNoPage = 9999;

PageLayout* L(HLOCAL h) { return Rec<PageLayout>(h); }
// A zero handle gives null, so an absent left description can be passed through and tested
// afterwards.
PageDescription* D(HLOCAL h) { return h ? Rec<PageDescription>(h) : nullptr; }
FrameRecord* F(HLOCAL h) { return Rec<FrameRecord>(h); }
const ColumnEntry* Columns(const PageDescription* d) {
  return d && d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr;
}
const TabStop* Tabs(const ColumnEntry& c) { return c.tabs ? NearPtrAs<TabStop>(c.tabs) : nullptr; }

bool BoundsDiffer(const ColumnEntry& a, const ColumnEntry& b) { return a.left != b.left || a.right != b.right; }

// Stops are compared pair by pair in stored order, so the same stops in another order count as a
// change. If either array is absent, equal counts are enough to call them the same.
bool TabsDiffer(const ColumnEntry& a, const ColumnEntry& b) {
  if (a.tabCount != b.tabCount) return true;
  const TabStop *ta = Tabs(a), *tb = Tabs(b);
  for (WORD k = 0; ta && tb && k < a.tabCount; ++k)
    if (ta[k].type != tb[k].type || ta[k].position != tb[k].position) return true;
  return false;
}

bool ColumnsDiffer(const PageDescription* a, const PageDescription* b) {
  if (a->columnCount != b->columnCount) return true;
  const ColumnEntry *ca = Columns(a), *cb = Columns(b);
  if (!ca || !cb) return ca != cb;
  for (WORD i = 0; i < a->columnCount; ++i)
    if (BoundsDiffer(ca[i], cb[i]) || TabsDiffer(ca[i], cb[i])) return true;
  return false;
}

bool MarginsOrCountDiffer(const PageDescription* a, const PageDescription* b) {
  return a->topMargin != b->topMargin || a->bottomMargin != b->bottomMargin || a->leftMargin != b->leftMargin ||
         a->rightMargin != b->rightMargin || a->columnCount != b->columnCount;
}

// Every field the dialog edits.
bool WholeDescriptionDiffers(const PageDescription* a, const PageDescription* b) {
  if (!a || !b) return a != b;
  return a->height != b->height || a->width != b->width || a->sizeUnit != b->sizeUnit ||
         a->leftMargin != b->leftMargin || a->bottomMargin != b->bottomMargin || a->marginUnit != b->marginUnit ||
         a->topMargin != b->topMargin || a->rightMargin != b->rightMargin || a->columnFlags != b->columnFlags ||
         a->columnRuleStyle != b->columnRuleStyle || a->lineColor != b->lineColor ||
         a->borderStyle != b->borderStyle || a->borderSides != b->borderSides ||
         a->borderPosition != b->borderPosition || ColumnsDiffer(a, b);
}

// A frame with neither side flag also counts as left, since only kFrameRightOnly makes it a right
// one.
bool IsLeftFrame(const FrameRecord* f) { return !(f->flags & kFrameRightOnly); }

// The copy slot of a header or footer frame, or null for other frames and
// for a left frame of a layout with one description.
HLOCAL* SlotOf(LayoutCopies* c, const FrameRecord* f, bool separate) {
  bool left = IsLeftFrame(f);
  if (left && !separate) return nullptr;
  if (f->flags & kFrameHeader) return left ? &c->headerLeft : &c->headerRight;
  if (f->flags & kFrameFooter) return left ? &c->footerLeft : &c->footerRight;
  return nullptr;
}

// The footer copy's vertical geometry measured from the bottom margin
// (toMargin), or back in page twips.
void ConvertFooter(PageDescription* d, const PageDescription* page, bool toMargin) {
  // With a page height of 15840 and a bottom margin of 1440 the shift is 14400, so a topMargin of
  // 14760 becomes 360 and the height 1440. The way back gives 14760 again, but takes the height
  // from the page, not from a saved value.
  int shift = int(page->height) - int(page->bottomMargin);
  if (toMargin) {
    d->topMargin = WORD(int(d->topMargin) - shift);
    d->height = page->bottomMargin;
  } else {
    d->topMargin = WORD(int(d->topMargin) + shift);
    d->height = page->height;
  }
}

// A new document's header (top 0 down to the top margin) or footer (the
// bottom margin to the page's end) geometry for a side without its frame.
HLOCAL DefaultGeometry(bool header, const PageDescription* page) {
  WORD h = header ? page->topMargin : page->bottomMargin;
  HLOCAL d = NewPageDescription(h, page->width, 1440, 1440, 0, 0);
  if (!d) return 0;
  PageDescription* g = D(d);
  // The text area of the new frame: a 1-inch side margin, as a new
  // document's, but never more than the page leaves.
  int side = std::min(1440, std::max(0, (int(page->width) - 1) / 2));
  g->leftMargin = g->rightMargin = WORD(side);
  ColumnEntry* c = NearPtrAs<ColumnEntry>(g->columns);
  c[0].left = WORD(side);
  // The right bound stays at least one twip past the left. A page 12240 wide gets a column from
  // 1440 to 10800; one 2001 wide gets a side of 1000 and a column from 1000 to 1001.
  c[0].right = WORD(std::max(side + 1, int(page->width) - side));
  return d;
}

// The copy's fields and columns moved into the description at *target,
// whose handle stays (the composer and the views hold it); the copy's
// record freed. Without a target the copy's handle becomes it.
void TakeDescription(HLOCAL* target, HLOCAL* copy) {
  if (!*copy) return;
  if (!*target) {
    *target = *copy;
    *copy = 0;
    return;
  }
  PageDescription* t = D(*target);
  // The old columns have to go first, because the assignment that follows overwrites the target's
  // handle to them.
  FreeColumns(t->columns, t->columnCount);
  *t = *D(*copy);
  // Just the record is released here: its columns now belong to the target, which took over their
  // handle.
  LocalFree(*copy);
  *copy = 0;
}

void FreeCopy(HLOCAL* h) {
  FreePageDescription(*h);
  *h = 0;
}

const PageDescription* FooterInPageTwips(const PageDescription* copy, const PageDescription* page,
                                         PageDescription* scratch) {
  *scratch = *copy;
  // The scratch is a shallow copy that shares the working copy's columns. It is for comparing
  // only: its columns must not be freed through it, and the result lasts no longer than the
  // caller's scratch.
  ConvertFooter(scratch, page, false);
  return scratch;
}

bool TextUsesTab(RecordHandle p) {
  bool found = false;
  ParagraphRecord* r = LockParagraph(p);
  if (!r) return false;
  if (const BYTE* t = LockTextBlock(r)) {
    WORD length = r->length;
    for (WORD at = 0; at < length && !found;) {
      if (t[at] == '\t') found = true;
      // The position is forced on by at least one byte, so the loop ends even when StepOverCode
      // returns a place not past the current one.
      WORD next = StepOverCode(t, at, length);
      at = next > at ? next : WORD(at + 1);
    }
    UnlockTextBlock(r);
  }
  UnlockParagraph(p, false);
  if (found) return true;
  // A bullet text with a tab after it.
  const StyleRecord* s = Rec<StyleRecord>(ParagraphStyle(p));
  return s && s->notationText[0] && !s->notationSpacing;
}

}  // namespace

bool HasSeparateSides(const PageLayout* layout) { return !(layout->options & kLayoutOneDescription); }

// Accepts a partly filled set, so BeginLayoutEdit can call it from any point where memory runs
// out. The final reset leaves no stale handles behind.
void FreeLayoutCopies(LayoutCopies* c) {
  if (c->edited) FreePageLayout(c->edited);
  for (HLOCAL* h : {&c->headerRight, &c->headerLeft, &c->footerRight, &c->footerLeft}) FreeCopy(h);
  *c = LayoutCopies{};
}

// Copies the layout first, then the description of each header and footer frame, and last makes
// default geometry for the sides that have none. On NoDescription or NoMemory the set comes back
// empty, with nothing for the caller to free.
LayoutEditStatus BeginLayoutEdit(HLOCAL layout, LayoutCopies* c) {
  *c = LayoutCopies{};
  if (!layout || !L(layout)->rightDescription) return LayoutEditStatus::NoDescription;
  bool separate = HasSeparateSides(L(layout));
  if (separate && !L(layout)->leftDescription) return LayoutEditStatus::NoDescription;
  c->layout = layout;
  c->edited = NearAlloc(sizeof(PageLayout));
  if (!c->edited || !CopyPageLayout(c->edited, layout, false)) {
    FreeLayoutCopies(c);
    return LayoutEditStatus::NoMemory;
  }
  const PageDescription* page = D(L(layout)->rightDescription);
  for (HLOCAL f = L(layout)->frames; f; f = F(f)->next) {
    HLOCAL* slot = SlotOf(c, F(f), separate);
    // The first frame in list order fills the slot of its kind and side; later ones of the same
    // kind and side are passed over.
    if (!slot || *slot) continue;
    *slot = CopyPageDescription(F(f)->description);
    if (!*slot) {
      FreeLayoutCopies(c);
      return LayoutEditStatus::NoMemory;
    }
    // Footer copies stay measured from the bottom margin while they are edited, so they must be
    // converted back before they are compared or installed. The defaults made below skip this, as
    // their height is the bottom margin from the start.
    if (F(f)->flags & kFrameFooter) ConvertFooter(D(*slot), page, true);
  }
  struct Missing {
    HLOCAL* slot;
    bool* made;
    bool header;
    bool needed;
  };
  const Missing missing[] = {{&c->headerRight, &c->madeHeaderRight, true, true},
                             {&c->footerRight, &c->madeFooterRight, false, true},
                             {&c->headerLeft, &c->madeHeaderLeft, true, separate},
                             {&c->footerLeft, &c->madeFooterLeft, false, separate}};
  // A made flag tells InstallEditedLayout that the description has no frame yet and that one must
  // be created for it. Left sides are filled in only for a layout with separate sides.
  for (const Missing& m : missing) {
    if (!m.needed || *m.slot) continue;
    *m.slot = DefaultGeometry(m.header, page);
    if (!*m.slot) {
      FreeLayoutCopies(c);
      return LayoutEditStatus::NoMemory;
    }
    *m.made = true;
  }
  return LayoutEditStatus::Ready;
}

// Height, width, units and the style of borders and rules are left out, so the height that
// ConvertFooter fills in cannot by itself make a footer look changed.
bool DescriptionDiffers(const PageDescription* a, const PageDescription* b) {
  if (!a || !b) return a != b;
  return MarginsOrCountDiffer(a, b) || a->columnFlags != b->columnFlags || ColumnsDiffer(a, b);
}

bool BorderDiffers(const PageDescription* a, const PageDescription* b) {
  if ((a->columnFlags ^ b->columnFlags) & kPageBorder) return true;
  // Here the border is on in both or off in both. When it is off, a different style or color has
  // no visible effect and is no change; ColumnRulesDiffer follows the same rule.
  if (!(a->columnFlags & kPageBorder)) return false;
  return a->borderStyle != b->borderStyle || a->borderPosition != b->borderPosition ||
         a->borderSides != b->borderSides || a->lineColor != b->lineColor;
}

bool ColumnRulesDiffer(const PageDescription* a, const PageDescription* b) {
  if ((a->columnFlags ^ b->columnFlags) & kColumnLineBetween) return true;
  if (!(a->columnFlags & kColumnLineBetween)) return false;
  return a->columnRuleStyle != b->columnRuleStyle || a->lineColor != b->lineColor;
}

bool LayoutEditChanged(const LayoutCopies& c) {
  const PageLayout *e = L(c.edited), *l = L(c.layout);
  if (e->pageSize != l->pageSize || e->options != l->options) return true;
  if (WholeDescriptionDiffers(D(e->rightDescription), D(l->rightDescription))) return true;
  if (e->leftDescription && l->leftDescription &&
      WholeDescriptionDiffers(D(e->leftDescription), D(l->leftDescription)))
    return true;
  bool separate = HasSeparateSides(l);
  const PageDescription* page = D(l->rightDescription);
  // The cast is needed only because SlotOf hands out a writable slot; nothing is written through
  // it here.
  LayoutCopies& copies = const_cast<LayoutCopies&>(c);
  for (HLOCAL f = l->frames; f; f = F(f)->next) {
    HLOCAL* slot = SlotOf(&copies, F(f), separate);
    if (!slot || !*slot) continue;
    const PageDescription* copy = D(*slot);
    PageDescription scratch;
    // The conversion uses the installed layout's page, the one BeginLayoutEdit measured from, so
    // an untouched footer gets its old topMargin back even when the page size was edited.
    if (F(f)->flags & kFrameFooter) copy = FooterInPageTwips(copy, page, &scratch);
    if (DescriptionDiffers(copy, D(F(f)->description))) return true;
  }
  return false;
}

bool IsStandardLayout(HLOCAL layout) {
  if (!DefaultNames.DefaultLayoutName[0]) LoadDefaultNames();
  return layout && std::strncmp(L(layout)->name, DefaultNames.DefaultLayoutName, sizeof L(layout)->name) == 0;
}

WORD PaginationFlags() {
  WORD flags = Pagination.PageTableCount ? kPaginationComposed : 0;
  return flags;
}

WORD FindFirstTabbedPage() {
  for (RecordHandle p = DocumentText.MainTextHead; p != kNoRecord; p = NextParagraph(p)) {
    if (!TextUsesTab(p)) continue;
    WORD page = 1;
    // The page is that of the paragraph's start, not of the tab itself, so for a paragraph running
    // over several pages the answer may be earlier than the tab. A result of 0 means that no
    // paragraph uses one.
    PageOfPosition(p, 0, &page);
    return std::max<WORD>(page, 1);
  }
  return 0;
}

// Goes from the changes that reach furthest to those that reach least. R is the first page of the
// run, and N the earliest page found so far that needs composing. Each restart returns at once, so
// the repair fields are filled in only when no restart is needed.
LayoutApplyPlan PlanLayoutApply(const LayoutCopies& c, const LayoutApplyContext& x) {
  LayoutApplyPlan plan;
  const PageLayout *e = L(c.edited), *l = L(c.layout);
  const PageDescription *ed = D(e->rightDescription), *cur = D(l->rightDescription);
  const WORD R = std::max<WORD>(x.runStart, 1);
  WORD N = kNoPage;
  bool tabsChanged = false;
  auto restart = [&](WORD page) {
    plan.restartPage = page;
    return plan;
  };
  auto firstTabbed = [&]() -> WORD { return x.firstTabbedPage ? x.firstTabbedPage() : 0; };
  bool balanceCounts = x.paginationFlags & (kPaginationComposed | kPaginationColumnBreaks);

  // Step 4: the page's size, margins or column count.
  if (ed->height != cur->height || ed->width != cur->width || MarginsOrCountDiffer(ed, cur)) {
    plan.fitFrames = ed->height != cur->height || ed->width != cur->width;
    return restart(R);
  }
  // Step 5: the columns' bounds and stops.
  const ColumnEntry *ce = Columns(ed), *cc = Columns(cur);
  // The column counts are equal by now, since step 4 returns when they differ, so one index fits
  // both arrays.
  for (WORD i = 0; ce && cc && i < ed->columnCount; ++i) {
    if (BoundsDiffer(ce[i], cc[i])) return restart(R);
    if (!TabsDiffer(ce[i], cc[i])) continue;
    tabsChanged = true;
    // Changed stops matter only from the first page with a tab. With one description, a run from
    // page 1 and that page being 5, N becomes 5: shown page 8 leads to a restart at 5, while shown
    // page 3 is only repaired, unless this is draft.
    if (WORD t = firstTabbed()) N = std::min(N, t);
    if (N == 1) return restart(R);
  }
  // Step 6: column balance switched.
  if (((ed->columnFlags ^ cur->columnFlags) & kColumnBalance) && ed->columnCount > 1 && balanceCounts) {
    // Draft goes straight to a restart at R. Otherwise N is at most the shown page, and if it is
    // not R the left-page tests still run before step 8 decides.
    N = x.draft ? R : std::min(N, x.shownPage);
    if (N == R) return restart(R);
  }
  // Step 7: the left-page descriptions.
  const PageDescription *el = D(e->leftDescription), *cl = D(l->leftDescription);
  if (HasSeparateSides(e) && el && cl) {
    const WORD next = WORD(R + 1);
    if (MarginsOrCountDiffer(el, cl)) {
      N = next;
      // Outside draft, a shown page before the first left page is not affected yet. With R = 1 and
      // page 1 shown, N stays 2 and the plan goes on to the remaining tests.
      if (x.draft || next <= x.shownPage) return restart(next);
    }
    const ColumnEntry *le = Columns(el), *lc = Columns(cl);
    // Unlike in step 5 the counts may differ here, because a changed count does not always return
    // above, so the index is held within both arrays.
    for (WORD i = 0; N > 2 && le && lc && i < el->columnCount && i < cl->columnCount; ++i) {
      if (BoundsDiffer(le[i], lc[i])) {
        N = next;
        break;
      }
      if (!TabsDiffer(le[i], lc[i])) continue;
      tabsChanged = true;
      WORD t = firstTabbed();
      // Left stops cannot matter before the first left page. With next = 2 and N still 9999, a
      // first tab on page 1 gives 2 and one on page 6 gives 6.
      if (t && t < N) N = std::max(next, t);
    }
    if (!x.draft && N == next && next <= x.shownPage) return restart(next);
    if (((el->columnFlags ^ cl->columnFlags) & kColumnBalance) && el->columnCount > 1 && balanceCounts) {
      if (x.draft) return restart(next);
      N = std::min(N, x.shownPage);
      if (N == next && next <= x.shownPage) return restart(next);
    }
  }
  // Step 8: what is left.
  if (x.draft) return N == kNoPage ? plan : restart(N);
  // When N lies past the shown page, kNoPage included, what is shown needs no composing and the
  // rest only works out what to repair on it.
  if (N <= x.shownPage) return restart(N);
  plan.repairShown = true;
  bool oddPage = x.shownPage & 1;
  bool rightSide = !HasSeparateSides(l) || oddPage || !cl;
  const PageDescription *shownEdited = rightSide ? ed : el, *shownCurrent = rightSide ? cur : cl;
  plan.borderChanged = BorderDiffers(shownEdited, shownCurrent);
  plan.rulesChanged = ColumnRulesDiffer(shownEdited, shownCurrent);
  // Changed stops can get this far when no text uses a tab or the first one comes after the shown
  // page. Nothing is composed then, but the rulers still have to show the new stops.
  plan.refreshRulers = shownEdited->marginUnit != shownCurrent->marginUnit || tabsChanged;
  bool separate = HasSeparateSides(l);
  LayoutCopies& copies = const_cast<LayoutCopies&>(c);
  for (HLOCAL f = l->frames; f; f = F(f)->next) {
    const FrameRecord* fr = F(f);
    if (!(fr->flags & (kFrameHeader | kFrameFooter))) continue;
    bool frameRight = !IsLeftFrame(fr);
    // Keeps the frames of the shown page's side: right frames on odd pages and left ones on even
    // pages, or right frames alone when the layout has one description.
    if (frameRight != (!separate || oddPage)) continue;
    HLOCAL* slot = SlotOf(&copies, fr, separate);
    if (!slot || !*slot) continue;
    bool footer = fr->flags & kFrameFooter;
    PageDescription scratch;
    const PageDescription* copy = footer ? FooterInPageTwips(D(*slot), cur, &scratch) : D(*slot);
    BYTE secondBit = footer ? kLayoutFooterOnSecondPage : kLayoutHeaderOnSecondPage;
    // The second-page options count only while the run's first page is shown; on other pages a
    // changed option alone does not lay the frame out again.
    bool relay = DescriptionDiffers(copy, D(fr->description)) ||
                 (x.shownPage == R && ((e->options ^ l->options) & secondBit));
    if (!relay) continue;
    (footer ? plan.relayFooter : plan.relayHeader) = f;
  }
  return plan;
}

void FitLayoutPagesFrames(const LayoutCopies& c) {
  const PageDescription* ed = D(L(c.edited)->rightDescription);
  // Pages past the table continue the layout of the last one composed.
  WORD last = WORD(Pagination.PageTableCount + 1);
  // Looked up once for the page just past the table and reused for each frame placed further on.
  HLOCAL lastLayout = 0;
  LayoutOfPage(last, &lastLayout, nullptr, false);
  for (HLOCAL f = Document.PageFrames; f; f = F(f)->next) {
    WORD page = F(f)->page;
    HLOCAL layout = 0;
    if (page > last)
      layout = lastLayout;
    else
      LayoutOfPage(page, &layout, nullptr, false);
    if (layout != c.layout) continue;
    // Has to come before the fit, which would otherwise leave undo with the new position.
    RecordFramePosition(f);
    FitFrameToPage(ed->width, ed->height, f);
  }
  FitFramesToPage(ed->width, ed->height, c.layout, 1, 0);
}

// Must run before InstallEditedLayout, which overwrites the descriptions and moves header and
// footer frames; afterwards the old values are gone.
void RecordLayoutBeforeInstall(const LayoutCopies& c) {
  BeginUndoOperation();
  RecordLayoutChange(c.layout);
  for (HLOCAL f = L(c.layout)->frames; f; f = F(f)->next) RecordFramePosition(f);
}

// Uses up the copies: descriptions pass to the layout and its frames, the rest is freed, and the
// set is empty on return. FALSE means that a header or footer frame could not be created; the
// other changes are installed all the same.
BOOL InstallEditedLayout(LayoutCopies* c) {
  PageLayout* l = L(c->layout);
  PageLayout* e = L(c->edited);
  l->pageSize = e->pageSize;
  l->options = e->options;
  TakeDescription(&l->rightDescription, &e->rightDescription);
  // Read after the new right description is in, so the frame geometry below follows the edited
  // size and margins.
  const PageDescription* page = D(l->rightDescription);
  if (HasSeparateSides(l) && e->leftDescription) {
    TakeDescription(&l->leftDescription, &e->leftDescription);
    // The left side takes its size from the right description, so both sides describe the same
    // sheet.
    D(l->leftDescription)->height = page->height;
    D(l->leftDescription)->width = page->width;
  } else {
    FreePageDescription(l->leftDescription);
    l->leftDescription = 0;
  }
  bool separate = HasSeparateSides(l);
  BOOL ok = TRUE;
  // A side without its frame gets one of a new document's kind.
  struct Made {
    bool made;
    DWORD flags;
  };
  const Made made[] = {{c->madeHeaderRight, 0x2BC0}, {c->madeFooterRight, 0x33C0},
                       {c->madeHeaderLeft, 0x0BC0 | kFrameLeftOnly}, {c->madeFooterLeft, 0x13C0 | kFrameLeftOnly}};
  for (const Made& m : made) {
    if (!m.made || (!separate && (m.flags & kFrameLeftOnly))) continue;
    bool footer = m.flags & kFrameFooter;
    HLOCAL frame = NewLayoutFrame(m.flags, short(footer ? page->height - page->bottomMargin : 0),
                                  short(footer ? page->height : page->topMargin));
    if (!frame) {
      ok = FALSE;
      continue;
    }
    // Linked in before the walk below, which then gives the new frame its edited description just
    // as it does for an existing one.
    F(frame)->next = L(c->layout)->frames;
    L(c->layout)->frames = frame;
    RecordFrameAdded(frame, c->layout);
  }
  // The header and footer geometry, in list order.
  HLOCAL* link = &L(c->layout)->frames;
  // The link points at the field holding the current handle, so the first frame needs no special
  // case. After a removal it stays where it is, as that field already names the next frame.
  while (HLOCAL f = *link) {
    FrameRecord* fr = F(f);
    bool isHeader = fr->flags & kFrameHeader, isFooter = fr->flags & kFrameFooter;
    if (!isHeader && !isFooter) {
      link = &fr->next;
      continue;
    }
    if (IsLeftFrame(fr) && !separate) {
      // A left frame of a layout with one description: no page uses it.
      // Undo keeps it, to put back with the left description.
      HLOCAL before = 0;
      // The link does not give the handle of the frame before, which undo needs to put this one
      // back in its place, so the list is walked again.
      for (HLOCAL b = L(c->layout)->frames; b && b != f; b = F(b)->next) before = b;
      *link = fr->next;
      fr->next = 0;
      // A record that cannot be kept frees the frame itself.
      if (UndoKeepsRecords(true))
        StoreUndoRecord(kUndoFrameAdded | kUndoRemoving, f, 0, before, 0, c->layout);
      else
        FreeFrame(f);
      continue;
    }
    HLOCAL* slot = SlotOf(c, fr, separate);
    // TakeDescription empties the slot, so of two frames of the same kind and side only the first
    // in the list takes the copy, as in BeginLayoutEdit.
    if (slot && *slot) {
      PageDescription* copy = D(*slot);
      if (isHeader) {
        fr->bottom = short(copy->height);
        fr->right = short(copy->width);
      } else {
        fr->top = short(int(page->height) - int(page->bottomMargin));
        fr->bottom = short(page->height);
        fr->right = short(copy->width);
        // Converting with the new page keeps the footer's distance from the bottom margin. If the
        // height grows from 15840 to 20160 with a margin of 1440, an offset of 360 ends up at
        // 19080 instead of 14760.
        ConvertFooter(copy, page, false);
      }
      TakeDescription(&fr->description, slot);
    }
    link = &F(f)->next;
  }
  FreeLayoutCopies(c);
  return ok;
}

void UseLayoutOfPage(WORD page) {
  // Both shared values are outputs of the same lookup, so the current layout and the description
  // in force are set for the same page.
  LayoutOfPage(page, &FlowRects.CurrentPageLayout, &Pagination.PageDescriptionInForce, false);
}
