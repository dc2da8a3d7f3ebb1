// The layout view's selection: which part of each line of the edited
// story lies in the selection, its inversion on the kept view DC, the
// incremental update between the selection shown and the new one, and the
// mouse's drag, Shift+click, double-click and sentence selection.
#include "view/select.h"

#include <algorithm>
#include <vector>

#include "engine/documenttext.h"
#include "engine/footarea.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/pageflow.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/wordmoves.h"
#include "platform/user.h"
#include "platform/window.h"
#include "view/caret.h"
#include "view/input.h"
#include "view/mapping.h"
#include "view/pagepaint.h"
#include "view/scroll.h"
#include "view/viewstate.h"

HighlightState Highlight;

void ResetHighlight() { Highlight = HighlightState{}; }

namespace {

bool Same(TextPosition a, TextPosition b) { return a.paragraph == b.paragraph && a.offset == b.offset; }

HLOCAL EditedList() { return FlowRects.CurrentTfpList ? *FlowRects.CurrentTfpList : FlowRects.PageTfpList; }

bool EditingFootnotes() { return FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList; }

// One line of the edited story on the shown page, in text order.
// shows: its selected part is inverted on screen. A frame's anchor line
// is as high as its frame: inverted only where the frame keeps text off
// its band (wrap around, no text beside); any other frame's band lies
// over the text flowing past it.
struct PageLine {
  RecordHandle handle;
  HLOCAL rect;
  LineRecord line;
  bool shows = true;
};

bool AnchorBandShows(const LineRecord& line) {
  HLOCAL frame = AnchoredFrameOfLine(&line);
  return frame && (Rec<FrameRecord>(frame)->flags & (kFrameWrapAround | kFrameNoTextBeside));
}

std::vector<PageLine> EditedLines() {
  std::vector<PageLine> out;
  for (HLOCAL r = EditedList(); r; r = TfpOf(r)->next) {
    const Tfp* rect = TfpOf(r);
    if (rect->lastLine == kNoRecord) continue;
    for (RecordHandle h = rect->firstLine; h != kNoRecord;) {
      const LineRecord* l = LockLine(h);
      if (!l) break;
      LineRecord copy = *l;
      UnlockLine(h, false);
      // The footnote separator holds no selectable text.
      bool separator = (copy.flagsC & kLineFootnoteArea) && copy.footnoteNumber == 0;
      bool anchor = copy.flagsD & kLineAnchor;
      if (!separator) out.push_back({h, r, copy, !anchor || AnchorBandShows(copy)});
      if (h == rect->lastLine || (copy.flagsA & kLineLastOfRect)) break;
      h = copy.next;
    }
  }
  return out;
}

// Whether paragraph a comes before b in their stream: both walked forward
// in step, so the cost is the distance between them.
bool ParagraphPrecedes(RecordHandle a, RecordHandle b) {
  if (a == b || a == kNoRecord || b == kNoRecord) return false;
  for (RecordHandle x = a, y = b; x != kNoRecord || y != kNoRecord;) {
    if (x != kNoRecord) {
      x = NextParagraph(x);
      if (x == b) return true;
    }
    if (y != kNoRecord) {
      y = NextParagraph(y);
      if (y == a) return false;
    }
  }
  return false;
}

bool Before(TextPosition a, TextPosition b) {
  if (a.paragraph == b.paragraph) return a.offset < b.offset;
  return ParagraphPrecedes(a.paragraph, b.paragraph);
}

WORD StoredLength(RecordHandle h) {
  const ParagraphRecord* p = LockParagraph(h);
  WORD length = p ? p->length : 0;
  UnlockParagraph(h, false);
  return length;
}

// x of an offset from the line's left, the caret metrics left as they
// were.
int XInLine(const LineRecord* line, WORD offset) { return MeasureOffsetX(line, offset); }

// Where the selection's paragraphs stand against the lines of the page.
struct SelectionPlaces {
  TextPosition start, end;
  bool empty;
  // Index of the first line of the start's (end's) paragraph, -1 when
  // off the page; then whether it lies before the page.
  int startLine = -1, endLine = -1;
  bool startBefore = false, endBefore = false;
};

SelectionPlaces PlacesOf(TextPosition s, TextPosition e, const std::vector<PageLine>& lines) {
  SelectionPlaces p{s, e, Same(s, e) || s.paragraph == kNoRecord || e.paragraph == kNoRecord};
  if (p.empty || lines.empty()) return p;
  for (int i = 0; i < int(lines.size()); ++i) {
    if (p.startLine < 0 && lines[i].line.paragraph == s.paragraph) p.startLine = i;
    if (p.endLine < 0 && lines[i].line.paragraph == e.paragraph) p.endLine = i;
  }
  RecordHandle first = lines.front().line.paragraph;
  if (p.startLine < 0) p.startBefore = ParagraphPrecedes(s.paragraph, first);
  if (p.endLine < 0) p.endBefore = ParagraphPrecedes(e.paragraph, first);
  return p;
}

// -1 when the line's paragraph comes before the paragraph placed at
// (index, before), 0 when it is that paragraph, 1 after.
int Relation(int lineIndex, RecordHandle lineParagraph, RecordHandle paragraph, int index, bool before) {
  if (index < 0) return before ? 1 : -1;
  if (lineParagraph == paragraph) return 0;
  return lineIndex < index ? -1 : 1;
}

// The selected offsets of a line: from a to b, widened by the paragraph
// end's width; false when nothing of it is selected.
struct LineSelection {
  WORD a = 0, b = 0;
  bool widen = false;
  bool operator==(const LineSelection&) const = default;
};
bool SelectedOffsets(const PageLine& pl, int index, const SelectionPlaces& sel, LineSelection* out) {
  if (sel.empty) return false;
  const LineRecord& line = pl.line;
  int rs = Relation(index, line.paragraph, sel.start.paragraph, sel.startLine, sel.startBefore);
  int re = Relation(index, line.paragraph, sel.end.paragraph, sel.endLine, sel.endBefore);
  if (rs < 0 || re > 0) return false;
  WORD ls = line.start, le = LineEndOffset(&line);
  bool endsParagraph = line.flagsA & kLineLastOfParagraph, lineBreak = line.flagsC & kLineEndsWithLineBreak;
  bool ends = endsParagraph || lineBreak;
  WORD a = rs == 0 ? std::max(ls, sel.start.offset) : ls;
  WORD b = re == 0 ? std::min(le, sel.end.offset) : le;
  bool widen;
  if (rs == 0 && re == 0)
    widen = (sel.end.offset > le && endsParagraph) || (sel.end.offset >= le && lineBreak);
  else if (re == 0)
    widen = ends && sel.end.offset >= le && sel.end.offset == StoredLength(line.paragraph);
  else
    widen = ends;
  if (rs == 0 && sel.start.offset > le) return false;
  if (a > b || (a == b && !widen)) return false;
  *out = LineSelection{a, b, widen};
  return true;
}

// The selected band of a line in page twips; false when none.
bool BandOf(const PageLine& pl, const LineSelection& s, int* x0, int* x1) {
  const Tfp* rect = TfpOf(pl.rect);
  *x0 = rect->left + XInLine(&pl.line, s.a);
  *x1 = rect->left + XInLine(&pl.line, s.b) + (s.widen ? kParagraphEndWidening : 0);
  *x1 = std::min<int>(*x1, rect->right);
  *x0 = std::min(*x0, *x1);
  return *x1 > *x0;
}

bool SelectedBand(const PageLine& pl, int index, const SelectionPlaces& sel, int* x0, int* x1) {
  LineSelection s;
  return SelectedOffsets(pl, index, sel, &s) && BandOf(pl, s, x0, x1);
}

// The selected flag: a line with a band to invert; an anchor line, drawn
// as one object with every caret stop at one x, whenever its anchor lies
// in the selection, so that the frame painter knows to invert it.
bool FlagOf(const PageLine& pl, bool band) { return band || (pl.line.flagsD & kLineAnchor); }

bool LineIsSelected(const PageLine& pl, int index, const SelectionPlaces& sel) {
  LineSelection s;
  if (!SelectedOffsets(pl, index, sel, &s)) return false;
  int x0, x1;
  return FlagOf(pl, BandOf(pl, s, &x0, &x1));
}

// A band in client pixels over the line's full height.
RECT BandPixels(const PageLine& pl, int x0, int x1) {
  const Tfp* rect = TfpOf(pl.rect);
  RECT area = LineClientRect(&pl.line, rect->left, rect->right - rect->left);
  return RECT{PageToClient(x0, pl.line.top).x, area.top, PageToClient(x1, pl.line.top).x, area.bottom};
}

// Inverts client pixels, within clip.
void InvertPixels(HDC hdc, RECT r, const RECT& clip) {
  r.left = std::max(r.left, clip.left);
  r.top = std::max(r.top, clip.top);
  r.right = std::min(r.right, clip.right);
  r.bottom = std::min(r.bottom, clip.bottom);
  if (r.left >= r.right || r.top >= r.bottom) return;
  int saved = SaveDC(hdc);
  SetMapMode(hdc, MM_TEXT);
  SetViewportOrg(hdc, 0, 0);
  InvertRect(hdc, &r);
  RestoreDC(hdc, saved);
}

RECT ClientArea() { return RECT{0, 0, View.ClientWidth, View.ClientHeight}; }

// The selection's ends in text order with the moving end kept.
void SelectFromAnchor(TextPosition anchor, TextPosition moving) {
  bool forward = !Before(moving, anchor);
  SetSelection(forward ? anchor : moving, forward ? moving : anchor, moving);
}

TextPosition Anchor() {
  return Same(Selection.SelectionMovingEnd, Selection.SelectionStart) ? Selection.SelectionEnd
                                                                        : Selection.SelectionStart;
}

TextPosition CaretPosition() { return {Selection.CaretParagraph, Selection.CaretOffset}; }

// The caret on a text position of the shown page (the end of the page's
// last line when it lies beyond it).
void PlaceCaretOn(TextPosition p) {
  SetCaret(p);
  RecomputeCaretPosition();
}

}  // namespace

bool SelectionIsEmpty() { return Same(Selection.SelectionStart, Selection.SelectionEnd); }

void CollapseSelection() { CollapseSelectionAt(View.PlacedPosition); }

void InvertSelectedPart(HDC hdc, RecordHandle line, HLOCAL rect, const RECT* paint) {
  std::vector<PageLine> lines = EditedLines();
  SelectionPlaces sel = PlacesOf(Selection.SelectionStart, Selection.SelectionEnd, lines);
  for (int i = 0; i < int(lines.size()); ++i) {
    if (lines[i].handle != line || lines[i].rect != rect) continue;
    int x0, x1;
    if (lines[i].shows && SelectedBand(lines[i], i, sel, &x0, &x1))
      InvertPixels(hdc, BandPixels(lines[i], x0, x1), paint ? *paint : ClientArea());
    return;
  }
}

void MarkSelectedLines() {
  std::vector<PageLine> lines = EditedLines();
  SelectionPlaces sel = PlacesOf(Selection.SelectionStart, Selection.SelectionEnd, lines);
  for (int i = 0; i < int(lines.size()); ++i) {
    bool selected = LineIsSelected(lines[i], i, sel);
    LineRecord* l = LockLine(lines[i].handle);
    if (!l) continue;
    l->flagsA = BYTE(selected ? l->flagsA | kLineSelected : l->flagsA & ~kLineSelected);
    UnlockLine(lines[i].handle, true);
  }
  Highlight.shownStart = Selection.SelectionStart;
  Highlight.shownEnd = Selection.SelectionEnd;
}

void UpdateHighlight() {
  std::vector<PageLine> lines = EditedLines();
  SelectionPlaces before = PlacesOf(Highlight.shownStart, Highlight.shownEnd, lines);
  SelectionPlaces now = PlacesOf(Selection.SelectionStart, Selection.SelectionEnd, lines);
  HDC dc = View.LayoutWindow ? GetViewDC() : 0;
  if (dc) {
    HideTextCaret();
    ApplyScrollOrigin(dc);
  }
  RECT clip = ClientArea();
  for (int i = 0; i < int(lines.size()); ++i) {
    LineSelection oldPart, newPart;
    bool wasSelected = SelectedOffsets(lines[i], i, before, &oldPart);
    bool isSelected = SelectedOffsets(lines[i], i, now, &newPart);
    // A line whose selected part stays as it was is left alone.
    if (wasSelected == isSelected && (!isSelected || oldPart == newPart)) continue;
    int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    bool was = wasSelected && BandOf(lines[i], oldPart, &a0, &a1);
    bool is = isSelected && BandOf(lines[i], newPart, &b0, &b1);
    bool flag = isSelected && FlagOf(lines[i], is);
    if (dc && lines[i].shows && (was || is)) {
      // Only what differs: the bands of both ends between the old and the
      // new x, or the whole of a band that came or went.
      RECT o = was ? BandPixels(lines[i], a0, a1) : RECT{}, n = is ? BandPixels(lines[i], b0, b1) : RECT{};
      if (!was || !is || o.right <= n.left || n.right <= o.left) {
        if (was) InvertPixels(dc, o, clip);
        if (is) InvertPixels(dc, n, clip);
      } else {
        InvertPixels(dc, RECT{std::min(o.left, n.left), o.top, std::max(o.left, n.left), o.bottom}, clip);
        InvertPixels(dc, RECT{std::min(o.right, n.right), o.top, std::max(o.right, n.right), o.bottom}, clip);
      }
    }
    LineRecord* l = LockLine(lines[i].handle);
    if (!l) continue;
    l->flagsA = BYTE(flag ? l->flagsA | kLineSelected : l->flagsA & ~kLineSelected);
    UnlockLine(lines[i].handle, true);
  }
  Highlight.shownStart = Selection.SelectionStart;
  Highlight.shownEnd = Selection.SelectionEnd;
  if (SelectionIsEmpty())
    ShowTextCaret();
  else
    HideTextCaret();
}

void ClearSelectionHighlight(bool keep) {
  if (keep) {
    // The marked lines drawn: from nothing shown to the selection.
    Highlight.shownStart = Highlight.shownEnd = Selection.SelectionStart;
    UpdateHighlight();
    return;
  }
  CollapseSelectionOnStart();
  UpdateHighlight();
}

void ExtendSelectionTo(TextPosition p) {
  if (p.paragraph == kNoRecord) return;
  TextPosition anchor = SelectionIsEmpty() ? Selection.SelectionStart : Anchor();
  if (anchor.paragraph == kNoRecord) anchor = p;
  SelectFromAnchor(anchor, p);
  UpdateHighlight();
}

void ExtendHighlightToCaret() {
  if (Caret.line == kNoRecord) return;
  ExtendSelectionTo(View.PlacedPosition);
}

void PinSelectionToPageStart() {
  HLOCAL rect = 0;
  RecordHandle first = FirstPlacedLine(&rect);
  if (first == kNoRecord) return;
  const LineRecord* l = LockLine(first);
  TextPosition p{l->paragraph, LineStartOffset(l)};
  UnlockLine(first, false);
  ExtendSelectionTo(p);
}

void PinSelectionToPageEnd() {
  HLOCAL rect = 0;
  RecordHandle last = LastPlacedLine(&rect);
  if (last == kNoRecord) return;
  const LineRecord* l = LockLine(last);
  TextPosition p{l->paragraph, LineEndOffset(l)};
  UnlockLine(last, false);
  ExtendSelectionTo(p);
}

namespace {

WORD FootnoteOfLine(RecordHandle h) {
  const LineRecord* l = LockLine(h);
  WORD n = l ? l->footnoteNumber : 0;
  UnlockLine(h, false);
  return n;
}

// A drag that started in a footnote's text stays in it: the caret on
// another footnote's line goes to the edge of the started footnote.
void KeepInFootnote(WORD footnote) {
  if (!footnote || Caret.line == kNoRecord) return;
  WORD at = FootnoteOfLine(Caret.line);
  if (at == footnote) return;
  std::vector<PageLine> lines = EditedLines();
  const PageLine* to = nullptr;
  bool atStart = at < footnote;
  if (atStart) {
    for (const PageLine& pl : lines)
      if (pl.line.footnoteNumber >= footnote) {
        to = &pl;
        break;
      }
  } else {
    for (const PageLine& pl : lines)
      if (pl.line.footnoteNumber <= footnote) to = &pl;
  }
  if (!to) return;
  WORD offset = atStart ? LineStartOffset(&to->line) : LineEndOffset(&to->line);
  if (RecordHandle* stream = FootnoteStream(to->line.footnoteNumber)) EditStream(stream);
  PlaceCaretOn({to->line.paragraph, offset});
}

// While dragging, the caret's line kept in the window; a pointer beside
// the window scrolls it sideways by a step.
void DragAutoScroll(POINT client) {
  if (Caret.line != kNoRecord) {
    const LineRecord* l = LockLine(Caret.line);
    int top = l->top, bottom = l->top + l->height + LineExtraSpace(l);
    UnlockLine(Caret.line, false);
    int pixelTop = PageToClient(0, top).y, pixelBottom = PageToClient(0, bottom).y;
    if (pixelBottom > View.ClientHeight)
      ScrollVertically(Shown.ShownPage, Shown.ShownPage, View.OriginY + PixelsToTwipsY(pixelBottom - View.ClientHeight));
    else if (pixelTop < 0)
      ScrollVertically(Shown.ShownPage, Shown.ShownPage, View.OriginY - PixelsToTwipsY(-pixelTop));
  }
  if (client.x < 0) HorizontalScroll(SB_LINEUP, 0);
  if (client.x >= View.ClientWidth) HorizontalScroll(SB_LINEDOWN, 0);
}

}  // namespace

void DragSelectTo(POINT client) {
  if (Caret.line == kNoRecord) return;
  // The footnote the selection began in.
  if (SelectionIsEmpty()) Highlight.dragFootnote = EditingFootnotes() ? FootnoteOfLine(Caret.line) : 0;
  SetCaretFromPoint(client);
  if (Caret.line == kNoRecord) return;
  if (EditingFootnotes()) KeepInFootnote(Highlight.dragFootnote);
  DragAutoScroll(client);
  ExtendHighlightToCaret();
}

void ShiftClickExtend(POINT client) {
  bool frameText = FlowRects.CurrentTfpList && FlowRects.CurrentTfpList != &FlowRects.PageTfpList &&
                   !EditingFootnotes();
  if (Caret.page != Shown.ShownPage && frameText) {
    // No selection across pages in a frame's text.
    ClearSelectionHighlight(false);
    SetCaretFromPoint(client);
    CollapseSelection();
    return;
  }
  SetCaretFromPoint(client);
  if (Caret.line != kNoRecord) ExtendHighlightToCaret();
}

void SelectSentenceAtCaret() {
  WORD start = 0, end = 0;
  RecordHandle p = Selection.CaretParagraph;
  if (p == kNoRecord || !FindSentence(&start, &end)) return;
  SetSelection({p, start}, {p, end}, {p, end});
  PlaceCaretOn({p, end});
  UpdateHighlight();
}

void DoubleClickSelect(POINT) {
  if (Caret.line == kNoRecord || Selection.CaretParagraph == kNoRecord) return;
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  if (ctrl && !shift) {
    // The whole paragraph and its end mark.
    ClearSelectionHighlight(false);
    RecordHandle p = Selection.CaretParagraph;
    TextPosition end{p, StoredLength(p)};
    SetSelection({p, 0}, end, end);
    PlaceCaretOn(end);
    UpdateHighlight();
    return;
  }
  if (SelectionIsEmpty()) {
    // From the word's start to the next word's start, its blanks with it.
    TextPosition clicked = CaretPosition();
    PrevWord();
    NextWord();
    bool atWordStart = Same(CaretPosition(), clicked);
    SetCaret(clicked);
    if (!atWordStart) PrevWord();
    TextPosition start = CaretPosition();
    CollapseSelectionAt(start);
    Highlight.shownStart = Highlight.shownEnd = start;
    NextWord();
  } else {
    // Shift+double-click: one word further the way the moving end goes.
    bool forward = Same(Selection.SelectionMovingEnd, Selection.SelectionEnd);
    SetCaret(Selection.SelectionMovingEnd);
    if (forward)
      NextWord();
    else
      PrevWord();
  }
  TextPosition to = CaretPosition();
  PlaceCaretOn(to);
  ExtendSelectionTo(to);
}

void InstallSelectionHooks() {
  LayoutInput.extendSelectionTo = ShiftClickExtend;
  LayoutInput.dragSelectTo = DragSelectTo;
  LayoutInput.clearHighlight = [] { ClearSelectionHighlight(false); };
  LayoutInput.selectSentence = SelectSentenceAtCaret;
  LayoutInput.textDoubleClick = DoubleClickSelect;
  PagePaintHooks.invertSelectedLine = [](HDC hdc, RecordHandle line, HLOCAL rect, const RECT& paint) {
    InvertSelectedPart(hdc, line, rect, &paint);
  };
  PageView.caretAfterFormat = [] {
    PlaceCaretAfterFormat();
    MarkSelectedLines();
  };
}
