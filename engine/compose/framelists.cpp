// Frame lists and selection: selecting and deselecting with an exact
// count, finding selected frames, groups, restacking, grouping, detaching
// and deleting selected frames.
#include "engine/framelists.h"

#include <algorithm>
#include <vector>

#include "engine/anchoring.h"
#include "engine/document.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "engine/undo.h"
#include "engine/undolevels.h"

FrameHostHooks FrameHost;
FrameSelectionState FrameSelection;

void ResetFrameSelection() { FrameSelection = FrameSelectionState{}; }

namespace {

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }
bool Selected(HLOCAL frame) { return F(frame).flags & kFrameSelected; }
bool HeaderFooter(HLOCAL frame) { return IsHeaderOrFooter(F(frame)); }
WORD Count() { return PageFrame.SelectedFrameCount & kSelectedCountMask; }

HLOCAL* CurrentLayoutChain() {
  return FlowRects.CurrentPageLayout ? &Rec<PageLayout>(FlowRects.CurrentPageLayout)->frames : nullptr;
}

template <class Visit>
void ForEachListFrame(Visit visit, bool layouts) {
  for (HLOCAL* list : {&Document.PageFrames, &Document.AnchoredFrames})
    for (HLOCAL h = *list; h;) {
      HLOCAL next = F(h).next;
      visit(h);
      h = next;
    }
  if (layouts)
    for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
      for (HLOCAL h = Rec<PageLayout>(l)->frames; h;) {
        HLOCAL next = F(h).next;
        visit(h);
        h = next;
      }
}

// The list a frame lives in, or null.
HLOCAL* ListOf(HLOCAL frame) {
  auto holds = [&](HLOCAL head) {
    for (HLOCAL h = head; h; h = F(h).next)
      if (h == frame) return true;
    return false;
  };
  if (holds(Document.PageFrames)) return &Document.PageFrames;
  if (holds(Document.AnchoredFrames)) return &Document.AnchoredFrames;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (holds(Rec<PageLayout>(l)->frames)) return &Rec<PageLayout>(l)->frames;
  return nullptr;
}

// Which group each member of a list is in, read from the bits before a
// change: a run of members, begun by a first bit or after a last bit.
struct GroupOf {
  HLOCAL frame;
  int group;
};
using GroupIds = std::vector<GroupOf>;
GroupIds GroupsOf(HLOCAL list) {
  GroupIds ids;
  int group = -1;
  bool open = false;
  for (HLOCAL h = list; h; h = F(h).next) {
    DWORD flags = F(h).flags;
    if (!(flags & kFrameGroupMember)) {
      open = false;
      continue;
    }
    if (!open || (flags & kFrameGroupFirst)) ++group;
    ids.push_back({h, group});
    open = !(flags & kFrameGroupLast);
  }
  return ids;
}
int GroupIdOf(const GroupIds& ids, HLOCAL frame) {
  for (const GroupOf& g : ids)
    if (g.frame == frame) return g.group;
  return -1;
}
// After frames left or joined groups: each run of adjacent frames of one
// group gets its first and last bits again; a group left with one frame
// is no group, and the parts of a group split by others are groups each.
void ApplyGroups(HLOCAL list, const GroupIds& ids) {
  std::vector<HLOCAL> run;
  int runGroup = -1;
  auto close = [&] {
    for (HLOCAL g : run) F(g).flags &= ~(kFrameGroupMember | kFrameGroupFirst | kFrameGroupLast);
    if (run.size() > 1) {
      for (HLOCAL g : run) F(g).flags |= kFrameGroupMember;
      F(run.front()).flags |= kFrameGroupFirst;
      F(run.back()).flags |= kFrameGroupLast;
    }
    run.clear();
  };
  for (HLOCAL h = list; h; h = F(h).next) {
    int g = GroupIdOf(ids, h);
    if (g != runGroup) {
      close();
      runGroup = g;
    }
    if (g < 0) {
      F(h).flags &= ~(kFrameGroupMember | kFrameGroupFirst | kFrameGroupLast);
      continue;
    }
    run.push_back(h);
  }
  close();
}

constexpr DWORD kGroupBits = kFrameGroupMember | kFrameGroupFirst | kFrameGroupLast;
bool Member(HLOCAL frame) { return frame && (F(frame).flags & kFrameGroupMember); }

bool PushesText(HLOCAL frame) { return F(frame).flags & (kFrameWrapAround | kFrameNoTextBeside); }

void Invalidate(HLOCAL frame) {
  if (FrameHost.invalidateFrame) FrameHost.invalidateFrame(frame);
}

// The shown page laid out again after frames changed their order or went.
void ReflowShownPage(bool pushed) {
  if (!Shown.ShownPage) return;
  if (pushed && !ReflowAroundFrames(false, true)) {
    MarkPageStale(Shown.ShownPage);
    FormatToPage(Shown.ShownPage, false, true);
  }
  if (PageView.update) PageView.update();
}

}  // namespace

// The caret given back to the main text: kept only while its paragraph
// is still in the main text, and never beyond its end.
void RestoreSavedCaret() {
  TextPosition c = FrameSelection.SavedCaret;
  FrameSelection.SavedCaret = {kNoRecord, 0};
  if (c.paragraph == kNoRecord) return;
  bool inMain = false;
  for (RecordHandle p = DocumentText.MainTextHead; p != kNoRecord && !inMain;) {
    const ParagraphRecord* r = LockParagraph(p);
    if (!r) break;
    RecordHandle next = r->next;
    if (p == c.paragraph) {
      inMain = true;
      if (r->length && c.offset > r->length - 1) c.offset = WORD(r->length - 1);
    }
    UnlockParagraph(p, false);
    p = next;
  }
  if (!inMain) return;
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  Selection.CaretParagraph = c.paragraph;
  Selection.CaretOffset = c.offset;
  Selection.SelectionStart = Selection.SelectionEnd = c;
}

void SelectFrame(HLOCAL frame) {
  if (Selected(frame)) return;
  if (Count() == 0 && FrameSelection.SavedCaret.paragraph == kNoRecord &&
      DocumentText.CurrentStream == &DocumentText.MainTextHead)
    FrameSelection.SavedCaret = {Selection.CaretParagraph, Selection.CaretOffset};
  F(frame).flags |= kFrameSelected;
  // A header or footer frame is always selected alone.
  PageFrame.SelectedFrameCount = HeaderFooter(frame) ? WORD(kHeaderFooterSelected | 1) : WORD(Count() + 1);
  if (PageView.framesSelected) PageView.framesSelected();
}

void DeselectFrame(HLOCAL frame) {
  FrameRecord& f = F(frame);
  bool was = f.flags & kFrameSelected;
  f.flags &= ~(kFrameSelected | kFrameDragged | kFrameTextEdited);
  if (was) {
    if (HeaderFooter(frame) || (PageFrame.SelectedFrameCount & kHeaderFooterSelected))
      PageFrame.SelectedFrameCount = 0;
    else if (Count() > 0)
      PageFrame.SelectedFrameCount = WORD(Count() - 1);
    Invalidate(frame);
  }
  if (FrameHost.releasePicture) FrameHost.releasePicture(frame);
}

int DeselectHeaderFooterFrame() {
  HLOCAL layout = 0;
  HLOCAL h = FindSelectedHeaderFooterFrame(&layout);
  if (!h) return 0;
  DeselectFrame(h);
  PageFrame.SelectedFrameCount = 0;
  RestoreSavedCaret();
  return 1;
}

int DeselectAllFrames() {
  bool any = false;
  ForEachListFrame(
      [&](HLOCAL h) {
        if (!Selected(h) || HeaderFooter(h)) return;
        DeselectFrame(h);
        any = true;
      },
      true);
  if (any && Count() == 0) RestoreSavedCaret();
  return any ? 1 : 0;
}

void ClearFrameSelection() {
  ForEachListFrame([](HLOCAL h) { F(h).flags &= ~(kFrameSelected | kFrameDragged | kFrameTextEdited); }, true);
  PageFrame.SelectedFrameCount = 0;
}

HLOCAL FindSelectedFrame(HLOCAL* layout) {
  if (layout) *layout = 0;
  for (HLOCAL* list : {&Document.AnchoredFrames, &Document.PageFrames})
    for (HLOCAL h = *list; h; h = F(h).next)
      if (Selected(h)) return h;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    for (HLOCAL h = Rec<PageLayout>(l)->frames; h; h = F(h).next)
      if (Selected(h)) {
        if (layout) *layout = l;
        return h;
      }
  return 0;
}

HLOCAL FindSelectedHeaderFooterFrame(HLOCAL* layout) {
  if (layout) *layout = 0;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    for (HLOCAL h = Rec<PageLayout>(l)->frames; h; h = F(h).next)
      if (Selected(h) && HeaderFooter(h)) {
        if (layout) *layout = l;
        return h;
      }
  return 0;
}

int CountSelectedFrames(WORD* page, HLOCAL* layout) {
  if (PageFrame.SelectedFrameCount & kHeaderFooterSelected) return 0;
  int n = 0;
  for (HLOCAL h = Document.PageFrames; h; h = F(h).next)
    if (Selected(h)) ++n, *page = F(h).page;
  for (HLOCAL h = Document.AnchoredFrames; h; h = F(h).next)
    if (Selected(h)) ++n, *page = GetFloatingFramePage(h);
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    for (HLOCAL h = Rec<PageLayout>(l)->frames; h; h = F(h).next)
      if (Selected(h)) ++n, *layout = l;
  return n;
}

bool AreFramesGrouped(HLOCAL a, HLOCAL b, HLOCAL list) {
  bool metA = false, metB = false;
  for (HLOCAL h = list; h; h = F(h).next) {
    if (!(F(h).flags & kFrameGroupMember)) {
      metA = metB = false;
      continue;
    }
    metA = metA || h == a;
    metB = metB || h == b;
    if (metA && metB) return true;
    if (F(h).flags & kFrameGroupLast) metA = metB = false;
  }
  return false;
}

HLOCAL LinkLayoutFrame(HLOCAL frame, int mode) {
  HLOCAL* chain = CurrentLayoutChain();
  if (!chain) return 0;
  HLOCAL head = *chain;
  HLOCAL* link = chain;
  if (mode == 1) {
    while (*link) link = &F(*link).next;
  } else {
    while (*link && HeaderFooter(*link)) link = &F(*link).next;
  }
  F(frame).next = *link;
  *link = frame;
  return head;
}

BOOL UnlinkLayoutFrame(HLOCAL frame) {
  HLOCAL* chain = CurrentLayoutChain();
  return chain && UnlinkListEntry<FrameRecord>(chain, frame);
}

bool IsFrameInFront(HLOCAL frame) {
  const FrameRecord& f = F(frame);
  if (f.flags & kFrameRepeating) return f.next == 0;
  if (f.flags & kFrameFloating) return true;
  return !f.next || F(f.next).page != f.page;
}

bool IsFrameAtBack(HLOCAL frame) {
  const FrameRecord& f = F(frame);
  if (f.flags & kFrameRepeating) {
    HLOCAL* chain = CurrentLayoutChain();
    HLOCAL h = chain ? *chain : 0;
    while (h && HeaderFooter(h)) h = F(h).next;
    return h == frame;
  }
  if (f.flags & kFrameFloating) return true;
  for (HLOCAL h = Document.PageFrames; h; h = F(h).next)
    if (F(h).page == f.page) return h == frame;
  return true;
}

namespace {

int Restack(int mode) {
  HLOCAL frame = FindSelectedFrame(nullptr);
  if (!frame || HeaderFooter(frame) || (F(frame).flags & kFrameFloating)) return 0;
  if (mode == 1 ? IsFrameInFront(frame) : IsFrameAtBack(frame)) return 0;
  HLOCAL* list = ListOf(frame);
  GroupIds groups = list ? GroupsOf(*list) : GroupIds{};
  if (F(frame).flags & kFrameRepeating) {
    if (!UnlinkLayoutFrame(frame)) return 0;
    LinkLayoutFrame(frame, mode);
  } else {
    if (!UnlinkPageFrame(frame)) return 0;
    LinkFrame(frame, mode);
  }
  // Taken out of the middle of a group, the group is repaired.
  if (list) ApplyGroups(*list, groups);
  Invalidate(frame);
  ReflowShownPage(PushesText(frame));
  return 1;
}

}  // namespace

int CmdBringToFront() { return Restack(1); }
int CmdSendToBack() { return Restack(2); }

int CmdGroupFrames() {
  HLOCAL first = FindSelectedFrame(nullptr);
  if (!first) return 0;
  HLOCAL* list = (F(first).flags & kFrameRepeating) ? CurrentLayoutChain() : &Document.PageFrames;
  if (!list) return 0;
  std::vector<HLOCAL> selected;
  int members = 0, leaders = 0;
  for (HLOCAL h = *list; h; h = F(h).next)
    if (Selected(h)) {
      selected.push_back(h);
      members += (F(h).flags & kFrameGroupMember) != 0;
      leaders += (F(h).flags & kFrameGroupFirst) != 0;
    }
  if (selected.size() < 2 && members == 0) return 0;
  bool oneGroup = members == int(selected.size()) && leaders == 1 &&
                  AreFramesGrouped(selected.front(), selected.back(), *list);
  if (oneGroup) {
    for (HLOCAL h : selected) F(h).flags &= ~(kFrameGroupMember | kFrameGroupFirst | kFrameGroupLast);
    return 1;
  }
  // Gathered at the place of the last, in their order, as a group of
  // their own.
  GroupIds groups = GroupsOf(*list);
  int fresh = 0;
  for (const GroupOf& g : groups) fresh = std::max(fresh, g.group + 1);
  for (GroupOf& g : groups)
    if (Selected(g.frame)) g.group = fresh;
  for (HLOCAL h : selected)
    if (GroupIdOf(groups, h) != fresh) groups.push_back({h, fresh});
  HLOCAL last = selected.back();
  for (HLOCAL h : selected)
    if (h != last) UnlinkListEntry<FrameRecord>(list, h);
  HLOCAL* link = list;
  while (*link != last) link = &F(*link).next;
  for (HLOCAL h : selected) {
    if (h == last) break;
    F(h).next = last;
    *link = h;
    link = &F(h).next;
  }
  // The groups the frames left are put right again, and the new one.
  ApplyGroups(*list, groups);
  bool pushed = false;
  for (HLOCAL h : selected) pushed = pushed || PushesText(h);
  ReflowShownPage(pushed);
  return 1;
}

HLOCAL DetachFrame(HLOCAL frame, bool free) {
  if (FrameHost.releasePicture) FrameHost.releasePicture(frame);
  // Kept alive only where an undo record can own it.
  bool keep = !free && UndoKeepsRecords(true);
  if (F(frame).flags & kFrameFloating) {
    // Its anchor code goes out of the text with it; the code comes back
    // with an undo only when the frame does.
    if (!DetachAnchoredFrame(frame, keep)) return kFrameInNoList;
    HLOCAL next = F(frame).next;
    if (keep) return 0;
    FreeFrame(frame);
    return next;
  }
  HLOCAL* list = ListOf(frame);
  if (!list) return kFrameInNoList;
  GroupIds groups = GroupsOf(*list);
  UnlinkListEntry<FrameRecord>(list, frame);
  ApplyGroups(*list, groups);
  if (keep) return 0;
  return FreeFrame(frame);
}

namespace {

// The word an undo record names a frame's list by, and the frame before
// it there (0 when it is first); false when it is in no list.
bool UndoPlaceOf(HLOCAL frame, WORD* list, HLOCAL* before) {
  HLOCAL* head = ListOf(frame);
  if (!head) return false;
  *list = head == &Document.PageFrames ? kUndoPageFrames : head == &Document.AnchoredFrames ? kUndoAnchoredFrames : 0;
  for (HLOCAL l = Document.LayoutList; !*list && l; l = Rec<PageLayout>(l)->next)
    if (head == &Rec<PageLayout>(l)->frames) *list = WORD(l);
  *before = 0;
  for (HLOCAL h = *head; h && h != frame; h = F(h).next) *before = h;
  return *list != 0;
}

}  // namespace

int DeleteSelectedFrames() {
  std::vector<HLOCAL> gone;
  ForEachListFrame(
      [&](HLOCAL h) {
        if (Selected(h) && !HeaderFooter(h)) gone.push_back(h);
      },
      true);
  if (gone.empty()) return 0;
  // The deletion is undone on its own.
  BeginUndoOperation();
  // Each detach puts the groups of those left right; the frames kept for
  // Undo keep the group bits they had before any went, so that a group
  // deleted whole comes back whole.
  std::vector<DWORD> groupBits;
  for (HLOCAL h : gone) groupBits.push_back(F(h).flags & kGroupBits);
  bool pushed = false;
  for (std::size_t i = 0; i < gone.size(); ++i) {
    HLOCAL h = gone[i];
    // An anchored frame takes its anchor code out of the text.
    pushed = pushed || PushesText(h) || (F(h).flags & kFrameFloating);
    // The rectangle is taken before the frame goes.
    Invalidate(h);
    DeselectFrame(h);
    WORD list = 0;
    HLOCAL before = 0;
    bool keep = UndoPlaceOf(h, &list, &before) && UndoKeepsRecords(true);
    // Recorded once it is out, so that a record that cannot be kept
    // frees it; the frame is the record's from then on.
    if (DetachFrame(h, !keep) == kFrameInNoList || !keep) continue;
    F(h).flags = (F(h).flags & ~kGroupBits) | groupBits[i];
    RecordFrameRemoved(h, before, list);
  }
  BeginUndoOperation();
  DocumentText.DocumentModified = 1;
  ReflowShownPage(pushed);
  RestoreSavedCaret();
  return 1;
}

namespace {

// The frames of the shown page in the order Go To Frame visits them.
std::vector<HLOCAL> FrameCycle() {
  std::vector<HLOCAL> page, repeating, out;
  for (HLOCAL h = Document.PageFrames; h; h = F(h).next)
    if (F(h).page == Shown.ShownPage) page.push_back(h);
  out.assign(page.rbegin(), page.rend());
  for (HLOCAL h = Document.AnchoredFrames; h; h = F(h).next)
    if (IsFrameAnchoredOnPage(h)) out.push_back(h);
  HLOCAL* chain = CurrentLayoutChain();
  for (HLOCAL h = chain ? *chain : 0; h; h = F(h).next)
    if (!HeaderFooter(h) && FrameShownOnPage(h, Shown.ShownPage, FlowRects.CurrentPageLayout)) repeating.push_back(h);
  out.insert(out.end(), repeating.rbegin(), repeating.rend());
  return out;
}

}  // namespace

int SelectNextFrame() {
  DeselectHeaderFooterFrame();
  std::vector<HLOCAL> cycle = FrameCycle();
  if (cycle.empty()) return 0;
  auto selected = std::find_if(cycle.begin(), cycle.end(), Selected);
  HLOCAL next = cycle.front();
  if (selected != cycle.end()) {
    if (cycle.size() == 1) return 1;
    next = cycle[std::size_t(selected - cycle.begin() + 1) % cycle.size()];
    for (HLOCAL h : cycle)
      if (Selected(h)) DeselectFrame(h);
  }
  if (F(next).flags & kFrameGroupMember) {
    HLOCAL* list = ListOf(next);
    GroupIds groups = list ? GroupsOf(*list) : GroupIds{};
    int group = GroupIdOf(groups, next);
    for (const GroupOf& g : groups) {
      if (g.frame == next) break;
      if (g.group == group) SelectFrame(g.frame);
    }
  }
  SelectFrame(next);
  for (HLOCAL h : cycle)
    if (Selected(h)) Invalidate(h);
  ScrollToFrame(next, false);
  return 1;
}

bool CanSelectNextFrame() {
  std::vector<HLOCAL> cycle = FrameCycle();
  if (cycle.empty()) return false;
  WORD count = WORD(PageFrame.SelectedFrameCount & ~kHeaderFooterSelected);
  if (count == 0) return true;
  std::vector<HLOCAL> selected;
  for (HLOCAL h : cycle)
    if (Selected(h)) selected.push_back(h);
  // A selected frame off this page is no place to move on from.
  if (selected.size() != count) return false;
  if (count == 1) return !(F(selected.front()).flags & kFrameTextEdited);
  int members = 0, leaders = 0;
  for (HLOCAL h : selected) {
    members += (F(h).flags & kFrameGroupMember) != 0;
    leaders += (F(h).flags & kFrameGroupFirst) != 0;
  }
  HLOCAL* list = ListOf(selected.front());
  bool oneGroup = list && members == int(count) && leaders == 1 &&
                  AreFramesGrouped(selected.front(), selected.back(), *list);
  return oneGroup && cycle.size() > selected.size();
}

void RejoinFrameGroup(HLOCAL frame) {
  HLOCAL* list = ListOf(frame);
  if (!list || !Member(frame)) return;
  HLOCAL before = 0;
  for (HLOCAL h = *list; h && h != frame; h = F(h).next) before = h;
  HLOCAL after = F(frame).next;
  DWORD flags = F(frame).flags;
  // Unless it was its group's first (last) frame, the one before (after)
  // it was of its group: still a member, it takes the frame in again.
  if (!(flags & kFrameGroupFirst) && Member(before)) F(before).flags &= ~kFrameGroupLast;
  if (!(flags & kFrameGroupLast) && Member(after)) F(after).flags &= ~kFrameGroupFirst;
}

void RepairFrameGroups() {
  ApplyGroups(Document.PageFrames, GroupsOf(Document.PageFrames));
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    ApplyGroups(Rec<PageLayout>(l)->frames, GroupsOf(Rec<PageLayout>(l)->frames));
}
