// The layout view's navigation keys: the entry from the key filter (Delete,
// the keys that leave frame work, Shift extending the selection), the
// movement table, the moves by caret stop, line, word, paragraph,
// sentence, line and document edge and page, and the search for the next
// or previous page holding a line of the edited story.
#include "view/navkeys.h"

#include <algorithm>

#include "engine/caretplace.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/footarea.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/records.h"
#include "engine/tfp.h"
#include "engine/codes.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "engine/wordmoves.h"
#include "platform/user.h"
#include "view/caret.h"
#include "view/framepointer.h"
#include "view/input.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/scroll.h"
#include "view/select.h"
#include "view/typingstop.h"
#include "view/viewstate.h"

namespace {

constexpr WORD kKeyComma = 188, kKeyPeriod = 190;

bool EditingMainText() { return !FlowRects.CurrentTfpList || FlowRects.CurrentTfpList == &FlowRects.PageTfpList; }
bool EditingFootnotes() { return FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList; }

TextPosition CaretPosition() { return {Selection.CaretParagraph, Selection.CaretOffset}; }

struct ParagraphText {
  RecordHandle handle;
  ParagraphRecord* para;
  const BYTE* text;
  explicit ParagraphText(RecordHandle h) : handle(h), para(LockParagraph(h)), text(para ? LockTextBlock(para) : nullptr) {}
  ~ParagraphText() {
    if (text) UnlockTextBlock(para);
    if (para) UnlockParagraph(handle, false);
  }
  ParagraphText(const ParagraphText&) = delete;
  ParagraphText& operator=(const ParagraphText&) = delete;
  bool ok() const { return text != nullptr; }
  WORD length() const { return para ? para->length : 0; }
};

LineRecord CopyOf(RecordHandle h) {
  LineRecord copy{};
  if (const LineRecord* l = LockLine(h)) {
    copy = *l;
    UnlockLine(h, false);
  }
  return copy;
}

bool IsSeparator(const LineRecord& l) { return (l.flagsC & kLineFootnoteArea) && l.footnoteNumber == 0; }

// The caret on a line at an offset: its x, top, paragraph, placed
// position; the footnote of the line becomes the edited stream.
void PutCaret(RecordHandle line, HLOCAL rect, WORD offset) {
  LineRecord l = CopyOf(line);
  if (EditingFootnotes() && l.footnoteNumber)
    if (RecordHandle* stream = FootnoteStream(l.footnoteNumber)) EditStream(stream);
  int x = LineOffsetToX(&l, rect, offset);
  SetCaretPlace(Shown.ShownPage, line, rect, x, LineTextTop(&l));
  SetCaretShowingStyle(l.paragraph, offset);
  View.PlacedPosition = {l.paragraph, offset};
}

// The first (last) line of the edited story on the shown page; the
// footnote area's line after its separator.
RecordHandle EdgeLineOfPage(bool first, HLOCAL* rect) {
  if (EditingFootnotes()) {
    RecordHandle found = kNoRecord;
    for (HLOCAL r = FlowRects.FootnoteTfpList; r; r = TfpOf(r)->next)
      for (RecordHandle h = TfpOf(r)->firstLine; h != kNoRecord;) {
        LineRecord l = CopyOf(h);
        if (!IsSeparator(l)) {
          found = h;
          *rect = r;
          if (first) return found;
        }
        if (h == TfpOf(r)->lastLine || (l.flagsA & kLineLastOfRect)) break;
        h = l.next;
      }
    return found;
  }
  return first ? FirstPlacedLine(rect) : LastPlacedLine(rect);
}

bool PageBeyondText() { return Pagination.CurrentPageStart.flags & kPageLast; }

// The next (previous) page holding a line of the edited story composed;
// its first (last) line, or -1 with the page put back as it was. Forward
// only while text follows and the text fits; backward never before page 1.
RecordHandle ComposePageWithLine(bool forward, HLOCAL* rect) {
  WORD start = Shown.ShownPage;
  bool checkFit = EditingMainText() || EditingFootnotes();
  for (WORD page = start; forward ? page < kLastPage : page > 1;) {
    if (forward && PageBeyondText()) break;
    page = WORD(forward ? page + 1 : page - 1);
    if (FormatToPage(page, false, false) < 0 || Shown.ShownPage != page) break;
    if (forward && checkFit && CheckTextFits() == 0 && Pagination.TextWontFit) break;
    if (RecordHandle line = EdgeLineOfPage(forward, rect); line != kNoRecord) {
      SetCaretPage(page);
      return line;
    }
  }
  if (Shown.ShownPage != start) FormatToPage(start, false, false);
  return kNoRecord;
}

// The caret stop after (before) the placed position: the line's own, or
// across to the next (previous) line, page or footnote; false when none.
bool StepRight(bool extend, bool* pageChanged) {
  RecordHandle line = Caret.line;
  HLOCAL rect = Caret.rect;
  LineRecord l = CopyOf(line);
  TextPosition at = View.PlacedPosition;
  WORD next, length;
  {
    ParagraphText p(at.paragraph);
    if (!p.ok()) return false;
    length = p.length();
    next = at.offset >= length - 1 ? at.offset : NextCaretStop(p.text, p.para, at.offset);
  }
  bool lastOfParagraph = l.flagsA & kLineLastOfParagraph;
  bool movingIsEnd = SelectionIsEmpty() || (Selection.SelectionMovingEnd.paragraph == Selection.SelectionEnd.paragraph &&
                                            Selection.SelectionMovingEnd.offset == Selection.SelectionEnd.offset);
  if (at.offset < length - 1 && (lastOfParagraph || next < LineEndOffset(&l)) && next != kNoOffset &&
      next <= length - 1) {
    PutCaret(line, rect, next);
    return true;
  }
  if (at.offset == length - 1 && lastOfParagraph && extend && movingIsEnd && NextParagraph(at.paragraph) != kNoRecord) {
    // The paragraph's end mark is a stop of its own when selecting.
    PutCaret(line, rect, length);
    return true;
  }
  HLOCAL nextRect = rect;
  RecordHandle to = NextLineAcrossFrames(line, &nextRect);
  if (to == kNoRecord) {
    if (!(EditingMainText() || EditingFootnotes()) || !MoreTextAfterLine(line)) return false;
    if (EditingFootnotes() && extend) return false;
    to = ComposePageWithLine(true, &nextRect);
    if (to == kNoRecord) return false;
    *pageChanged = true;
  }
  LineRecord n = CopyOf(to);
  if (IsSeparator(n)) return false;
  // Another footnote's text only without Shift.
  if (EditingFootnotes() && extend && n.footnoteNumber != l.footnoteNumber) return false;
  WORD offset = LineStartOffset(&n);
  if (n.paragraph == at.paragraph && next > offset && next < length) offset = next;
  PutCaret(to, nextRect, offset);
  return true;
}

bool StepLeft(bool extend, bool* pageChanged) {
  RecordHandle line = Caret.line;
  HLOCAL rect = Caret.rect;
  LineRecord l = CopyOf(line);
  TextPosition at = View.PlacedPosition;
  WORD startStop = LineStartOffset(&l), prev = kNoOffset, length;
  {
    ParagraphText p(at.paragraph);
    if (!p.ok()) return false;
    length = p.length();
    if (at.offset > startStop && at.offset < length)
      prev = PrevCaretStop(p.text, p.para, at.paragraph, at.offset, l.start);
  }
  if (at.offset >= length && length > 0) {
    // Off the end mark, onto the paragraph's last position.
    PutCaret(line, rect, WORD(length - 1));
    return true;
  }
  if (at.offset > startStop) {
    PutCaret(line, rect, prev != kNoOffset && prev < at.offset ? std::max(prev, startStop) : startStop);
    return true;
  }
  HLOCAL prevRect = rect;
  bool fromPrevious = false;
  RecordHandle to = PrevLineAcrossFrames(line, &prevRect, &fromPrevious);
  if (to != kNoRecord && !fromPrevious && IsSeparator(CopyOf(to))) to = kNoRecord;
  if (to == kNoRecord && Shown.ShownPage > 1) fromPrevious = true;
  if (to == kNoRecord && !fromPrevious) return false;
  if (fromPrevious) {
    if (!(EditingMainText() || EditingFootnotes())) return false;
    to = ComposePageWithLine(false, &prevRect);
    if (to == kNoRecord) return false;
    *pageChanged = true;
  }
  LineRecord n = CopyOf(to);
  if (EditingFootnotes() && extend && n.footnoteNumber != l.footnoteNumber) return false;
  int x;
  PutCaret(to, prevRect, LineEndPosition(to, prevRect, &x));
  return true;
}

bool MoveCaretByChar(bool right, bool extend, int repeat) {
  bool pageChanged = false;
  for (int i = 0; i < std::min(repeat, kMaxKeySteps); ++i)
    if (!(right ? StepRight(extend, &pageChanged) : StepLeft(extend, &pageChanged))) break;
  RememberCaretX();
  return pageChanged;
}

// The caret on a line at the stop nearest the goal x.
void PutCaretAtGoal(RecordHandle line, HLOCAL rect) {
  LineRecord l = CopyOf(line);
  int goal = std::max(Caret.rememberedX - TfpOf(rect)->left, 0);
  // The goal x stays: PutCaret leaves it.
  PutCaret(line, rect, NearestCaretStop(&l, goal));
}

bool MoveCaretByLine(bool down, bool extend, int repeat) {
  RecordHandle line = Caret.line, reached = kNoRecord;
  HLOCAL rect = Caret.rect, reachedRect = rect;
  bool pageChanged = false;
  WORD footnote = CopyOf(line).footnoteNumber;
  for (int i = 0; i < std::min(repeat, kMaxKeySteps); ++i) {
    HLOCAL r = rect;
    bool fromPrevious = false;
    RecordHandle to = down ? NextLineAcrossFrames(line, &r) : PrevLineAcrossFrames(line, &r, &fromPrevious);
    if (to != kNoRecord && !fromPrevious && IsSeparator(CopyOf(to))) to = kNoRecord;
    if (!down && to == kNoRecord && Shown.ShownPage > 1) fromPrevious = true;
    if (to == kNoRecord || fromPrevious) {
      if (reached != kNoRecord) break;
      // Nothing on this page: the next (previous) page with a line.
      bool compose = EditingMainText() || EditingFootnotes();
      if (down && (!MoreTextAfterLine(line) || (EditingFootnotes() && extend))) compose = false;
      if (!down && !fromPrevious) compose = false;
      if (compose) to = ComposePageWithLine(down, &r);
      if (to == kNoRecord) {
        if (extend) {
          int x;
          WORD offset = down ? LineEndPosition(line, rect, &x) : LineStartPosition(line, rect, &x);
          PutCaret(line, rect, offset);
        }
        return false;
      }
      pageChanged = true;
      reached = to;
      reachedRect = r;
      break;
    }
    if (EditingFootnotes() && extend && CopyOf(to).footnoteNumber != footnote) break;
    line = reached = to;
    rect = reachedRect = r;
  }
  if (reached != kNoRecord) PutCaretAtGoal(reached, reachedRect);
  return pageChanged;
}

// The caret's position, moved by the engine, found on the page or its
// page composed.
bool FollowCaretPosition() {
  RecordHandle line = kNoRecord;
  HLOCAL rect = 0;
  FindLineOfPosition(Selection.CaretParagraph, Selection.CaretOffset, &line, &rect);
  bool pageChanged = false;
  if (line == kNoRecord) {
    WORD page = Shown.ShownPage;
    if (EditingMainText() || EditingFootnotes()) ComposeToPosition(Selection.CaretParagraph, Selection.CaretOffset, true);
    pageChanged = Shown.ShownPage != page;
    FindLineOfPosition(Selection.CaretParagraph, Selection.CaretOffset, &line, &rect);
  }
  if (line != kNoRecord) {
    PutCaret(line, rect, Selection.CaretOffset);
  } else {
    RecomputeCaretPosition();
  }
  RememberCaretX();
  return pageChanged;
}

bool MoveCaretByWord(bool right) {
  TextPosition before = CaretPosition();
  SetCaret(View.PlacedPosition);
  int moved = right ? NextWord() : PrevWord();
  if (!moved) {
    SetCaret(before);
    return false;
  }
  return FollowCaretPosition();
}

bool MoveCaretByParagraph(bool down) {
  RecordHandle p = Selection.CaretParagraph;
  if (p == kNoRecord) return false;
  WORD length;
  {
    ParagraphText t(p);
    length = t.length();
  }
  if (down) {
    if (Selection.CaretOffset + 1 >= length)
      if (RecordHandle n = NextParagraph(p); n != kNoRecord) p = n;
    ParagraphText t(p);
    SetCaret(p, WORD(std::max<int>(t.length() - 1, 0)));
  } else {
    if (Selection.CaretOffset <= ParagraphStartOffset(p))
      if (RecordHandle b = PrevParagraph(p); b != kNoRecord) p = b;
    SetCaret(p, ParagraphStartOffset(p));
  }
  return FollowCaretPosition();
}

bool MoveCaretBySentence(bool next) {
  if (Selection.CaretParagraph == kNoRecord) return false;
  if (!(next ? NextSentence(true) : PrevSentence())) return false;
  return FollowCaretPosition();
}

void MoveCaretToLineEdge(bool end) {
  int x = Caret.x;
  WORD offset = end ? LineEndPosition(Caret.line, Caret.rect, &x) : LineStartPosition(Caret.line, Caret.rect, &x);
  PutCaret(Caret.line, Caret.rect, offset);
  RememberCaretX();
}

bool MoveCaretToDocumentEdge(bool end) {
  WORD page = Shown.ShownPage;
  HLOCAL rect = 0;
  if (!end) {
    if (Shown.ShownPage != 1) FormatToPage(1, false, false);
    RecordHandle first = DocumentText.MainTextHead;
    RecordHandle line = FirstPlacedLine(&rect);
    if (line != kNoRecord && first != kNoRecord) {
      LineRecord l = CopyOf(line);
      PutCaret(line, rect, l.paragraph == first ? LineStartOffset(&l) : 0);
    }
  } else {
    FormatToPage(kLastPage, false, false);
    if (PageBeyondText() && Shown.ShownPage > 1) FormatToPage(WORD(Shown.ShownPage - 1), false, false);
    RecordHandle line = LastPlacedLine(&rect);
    if (line != kNoRecord) {
      LineRecord l = CopyOf(line);
      ParagraphText t(l.paragraph);
      WORD last = WORD(std::max<int>(t.length() - 1, 0));
      FindLineOfPosition(l.paragraph, last, &line, &rect);
      if (line == kNoRecord) line = LastPlacedLine(&rect);
      PutCaret(line, rect, last);
    }
  }
  RememberCaretX();
  if (Shown.ShownPage != page) ClampScrollOrigin();
  return Shown.ShownPage != page;
}

// PgUp and PgDn: the view by the window less 480 twips, onto the
// adjacent page at the page's edge; the caret by the hit test at the goal
// x and the moved top.
bool ScrollPageKey(bool down) {
  WORD page = Shown.ShownPage;
  if (!down && page == 1 && View.OriginY <= GetMinVerticalOrigin()) return false;
  if (down && PageBeyondText() && View.OriginY >= GetMaxVerticalOrigin()) return false;
  int origin = View.OriginY;
  VerticalScroll(WORD(down ? SB_PAGEDOWN : SB_PAGEUP), 0);
  bool changed = Shown.ShownPage != page;
  int top = Caret.y + (View.OriginY - origin);
  if (changed) {
    const PageDescription* d = ShownPageDescription();
    top = down ? 0 : (d ? int(d->height) : 0);
  }
  PageHit hit = HitTestPage(top, Caret.rememberedX);
  // The goal x stays: PutCaret leaves it.
  if (hit.line != kNoRecord) PutCaret(hit.line, hit.rect, hit.offset);
  return changed;
}

bool GoToAdjacentPage(bool down) {
  WORD page = Shown.ShownPage;
  if ((!down && page == 1) || (down && PageBeyondText())) return false;
  FormatToPage(WORD(down ? page + 1 : page - 1), false, false);
  ClampScrollOrigin();
  HLOCAL rect = 0;
  RecordHandle line = EdgeLineOfPage(true, &rect);
  if (line != kNoRecord) {
    LineRecord l = CopyOf(line);
    PutCaret(line, rect, LineStartOffset(&l));
  } else {
    TakeCaretOffLine();
    SetCaretPage(Shown.ShownPage);
  }
  RememberCaretX();
  return true;
}

}  // namespace

void GoToCaretPage(bool scroll) {
  WORD page = Caret.page;
  if (!page) PageOfPosition(Selection.CaretParagraph, Selection.CaretOffset, &page);
  ShowCaretPage(std::max<WORD>(page, 1));
  if (scroll) ShowCaretScrolled(true);
}

bool DispatchCaretKey(WORD key, bool ctrl, bool extend, int repeat) {
  bool forward = key == VK_RIGHT || key == VK_DOWN || key == VK_END || key == VK_NEXT || key == kKeyPeriod;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      return ctrl ? MoveCaretByWord(forward) : MoveCaretByChar(forward, extend, repeat);
    case VK_UP:
    case VK_DOWN:
      return ctrl ? MoveCaretByParagraph(forward) : MoveCaretByLine(forward, extend, repeat);
    case VK_HOME:
    case VK_END:
      if (ctrl) return MoveCaretToDocumentEdge(forward);
      MoveCaretToLineEdge(forward);
      return false;
    case VK_PRIOR:
    case VK_NEXT:
      return ctrl ? GoToAdjacentPage(forward) : ScrollPageKey(forward);
    case kKeyComma:
    case kKeyPeriod:
      return ctrl ? MoveCaretBySentence(forward) : false;
    default:
      return false;
  }
}

void HandleLayoutNavigationKey(WORD key, LPARAM lParam, bool ctrl) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  int repeat = std::max<int>(int(lParam & 0x7FFF), 1);
  if (key == VK_DELETE) {
    // Frames selected as frames go, not the text.
    WORD frames = PageFrame.SelectedFrameCount;
    HLOCAL selected = frames && !(frames & kHeaderFooterSelected) ? FindSelectedFrame(nullptr) : 0;
    if (selected && !(Rec<FrameRecord>(selected)->flags & kFrameTextEdited)) {
      DeleteSelectedFrames();
      SetKeyboardFrameSelection(false);
      return;
    }
    if (View.KeyboardFrameSelection) return;
    if (ctrl) {
      // Up to the next word's start selected first.
      if (SelectionIsEmpty()) {
        // From the caret, where the last edit left it.
        View.PlacedPosition = CaretPosition();
        CollapseSelection();
        Highlight.shownStart = Highlight.shownEnd = CaretPosition();
      }
      SetCaret(Selection.SelectionEnd);
      if (NextWord()) {
        FollowCaretPosition();
        ExtendSelectionTo(View.PlacedPosition);
      }
    }
    bool selection = !SelectionIsEmpty();
    if (selection) {
      StartNewUndoLevel();
      // The highlight off the screen first; the selection stays to be
      // deleted.
      TextPosition start = Selection.SelectionStart, end = Selection.SelectionEnd,
                   moving = Selection.SelectionMovingEnd;
      ClearSelectionHighlight(false);
      SetSelection(start, end, moving);
    }
    DeleteAtCaret(0);
    if (selection) {
      StartNewUndoLevel();
      // A refused deletion shows its selection again.
      UpdateHighlight();
    }
    return;
  }
  bool leaveKey = ((key == VK_PRIOR || key == VK_NEXT) && !ctrl) || ((key == VK_HOME || key == VK_END) && ctrl);
  if (leaveKey && FramePointerActive() && EditingMainText()) {
    // Frame work ends; the key moves the caret in the main text.
    if (LayoutInput.deselectFrames) LayoutInput.deselectFrames();
    SetKeyboardFrameSelection(false);
    shift = false;
  } else if (leaveKey && !EditingMainText()) {
    ClearSelectionHighlight(false);
    if (LayoutInput.deselectFrames) LayoutInput.deselectFrames();
    if (!EditingFootnotes() && View.SavedMainCaret.paragraph != kNoRecord) SetCaret(View.SavedMainCaret);
    ReturnToMainText();
    shift = false;
  } else if (FramePointerActive()) {
    // The arrows move the frame pointer; no other key does anything.
    MoveKeyboardPointer(key);
    return;
  } else if (View.KeyboardFrameSelection) {
    // The frames it held went (an undo took them): the keys are the
    // text's again.
    SetKeyboardFrameSelection(false);
  }
  // A document just opened has no caret paragraph (typing would start at
  // the stream's head), or a position but no line yet: the keys move from
  // there.
  if (Selection.CaretParagraph == kNoRecord && *DocumentText.CurrentStream != kNoRecord) {
    SetCaretShowingStyle(*DocumentText.CurrentStream, ParagraphStartOffset(*DocumentText.CurrentStream));
    RecomputeCaretPosition();
    CollapseSelection();
  } else if (Caret.line == kNoRecord && Selection.CaretParagraph != kNoRecord) {
    RecomputeCaretPosition();
  }
  StartNewUndoLevel();
  if (LayoutInput.hideMouseWhileTyping) LayoutInput.hideMouseWhileTyping();
  bool pageChanged = false;
  if (!shift || (Caret.line == kNoRecord && SelectionIsEmpty())) {
    if (!SelectionIsEmpty()) {
      ClearSelectionHighlight(false);
      CollapseSelection();
    }
    if (Caret.page != Shown.ShownPage) {
      GoToCaretPage(false);
      pageChanged = true;
    }
    if (Caret.line != kNoRecord) pageChanged |= DispatchCaretKey(key, ctrl, false, repeat);
    CollapseSelection();
    ShowTextCaret();
  } else {
    if (SelectionIsEmpty()) {
      CollapseSelectionOnCaret();
      Highlight.shownStart = Highlight.shownEnd = CaretPosition();
    }
    if (Caret.page != Shown.ShownPage) {
      GoToCaretPage(false);
      pageChanged = true;
    }
    // The caret stands at the moving end.
    if (Caret.line != kNoRecord) pageChanged |= DispatchCaretKey(key, ctrl, true, repeat);
    if (pageChanged) MarkSelectedLines();
    ExtendSelectionTo(View.PlacedPosition);
  }
  UpdateTextCaret();
  ShowCaretScrolled(pageChanged);
  if (View.TypingPause > 0) View.TypingPause = 2;
}

void InstallNavigationHooks() { LayoutInput.navigateKey = HandleLayoutNavigationKey; }
