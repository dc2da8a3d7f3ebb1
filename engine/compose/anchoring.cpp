// Frames anchored in the text: anchoring a frame to the paragraph above
// it, finding a frame's anchor code in the main text and detaching the
// frame from it.
#include "engine/anchoring.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/framelists.h"
#include "engine/linerec.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"

namespace {

// Ties a frame to the main text by a five-byte code that carries the frame's handle. AnchorFrame
// has FindAnchorParagraph choose a paragraph from the lines placed on the page, then inserts the
// code there; DetachAnchoredFrame searches the text for the code, deletes it and unlinks the
// frame. ChangeFrameAnchoring uses both to switch a frame between anchored and unanchored, and
// moves it between the frame lists as it does so.
constexpr WORD kAnchorCodeBytes = 5;

// The offset of the frame's anchor code in one paragraph, or -1.
int AnchorCodeIn(RecordHandle p, HLOCAL frame) {
  int found = -1;
  ParagraphRecord* r = LockParagraph(p);
  if (!r) return -1;
  if (const BYTE* t = LockTextBlock(r)) {
    WORD length = r->length;
    for (WORD at = 0; at < length && found < 0;) {
      if (t[at] == kFieldCode && at + kAnchorCodeBytes <= length && t[at + 1] == 'A') {
        HLOCAL named = 0;
        // The handle stands in the last two bytes, low byte first, as AnchorFrame writes it:
        // 0x1234 is stored as 0x34, 0x12.
        std::memcpy(&named, t + at + 3, sizeof named);
        if (named == frame) found = at;
      }
      // Going code by code keeps bytes inside another code from being taken for an anchor. If the
      // step makes no progress, one byte is skipped so that the loop ends.
      WORD next = StepOverCode(t, at, length);
      at = next > at ? next : WORD(at + 1);
    }
    UnlockTextBlock(r);
  }
  UnlockParagraph(p, false);
  return found;
}

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

struct LineFacts {
  RecordHandle paragraph;
  int top;
  RecordHandle previous;
};

LineFacts FactsOf(RecordHandle l) {
  const LineRecord* line = LockLine(l);
  LineFacts out{line->paragraph, int(line->top), line->previous};
  UnlockLine(l, false);
  return out;
}

// Where the code goes: the end of the text, or before a page break that
// ends the paragraph.
WORD AnchorOffsetIn(RecordHandle p) {
  WORD end = 0;
  ParagraphRecord* r = LockParagraph(p);
  if (!r) return 0;
  // The paragraph's last byte stays behind the anchor code, so a paragraph of length 1 gives
  // offset 0.
  end = r->length ? WORD(r->length - 1) : 0;
  if (const BYTE* t = LockTextBlock(r)) {
    WORD last = end;
    for (WORD at = 0; at < end;) {
      WORD next = StepOverCode(t, at, end);
      if (next <= at) next = WORD(at + 1);
      if (next >= end) last = at;
      at = next;
    }
    // Here last is the start of the final character or code before end. With length 12, end is 11;
    // a page-break code from 8 to 11 leaves last at 8, and the anchor goes in at 8.
    if (last < end && t[last] == kFieldCode && last + 1 < end && t[last + 1] == 'p') end = last;
    UnlockTextBlock(r);
  }
  UnlockParagraph(p, false);
  return end;
}

void Keep(TextPosition* position, RecordHandle p, WORD at) {
  AdjustOffsetForEdit(p, at, position->paragraph, &position->offset, false, kAnchorCodeBytes);
}

}  // namespace

bool FindAnchorCode(HLOCAL frame, RecordHandle* paragraph, WORD* offset) {
  for (RecordHandle p = DocumentText.MainTextHead; p != kNoRecord; p = NextParagraph(p)) {
    int at = AnchorCodeIn(p, frame);
    if (at >= 0) {
      *paragraph = p;
      *offset = WORD(at);
      return true;
    }
  }
  return false;
}

int DetachAnchoredFrame(HLOCAL frame, bool undo) {
  RecordHandle p = kNoRecord;
  WORD at = 0;
  if (FindAnchorCode(frame, &p, &at)) {
    // The positions the deletion itself does not keep.
    TextPosition caret{Selection.CaretParagraph, Selection.CaretOffset};
    // These copies are taken before the deletion and written back after Keep has moved them, so
    // they replace whatever the deletion left in Selection. The saved caret of the frame selection
    // is adjusted in place.
    TextPosition start = Selection.SelectionStart, end = Selection.SelectionEnd,
                 moving = Selection.SelectionMovingEnd;
    DeleteText(p, at, WORD(at + kAnchorCodeBytes), kKindCodes, undo, true, true);
    UpdateSpecialCodeFlag(p);
    for (TextPosition* kept : {&caret, &start, &end, &moving, &FrameSelection.SavedCaret}) Keep(kept, p, at);
    Selection.CaretParagraph = caret.paragraph;
    Selection.CaretOffset = caret.offset;
    Selection.SelectionStart = start, Selection.SelectionEnd = end, Selection.SelectionMovingEnd = moving;
  }
  return UnlinkFloatingFrame(frame) ? 1 : 0;
}

RecordHandle FindAnchorParagraph(HLOCAL frame, HLOCAL* rect) {
  *rect = 0;
  const FrameRecord& f = F(frame);
  std::vector<HLOCAL> rects;
  for (HLOCAL r = FlowRects.PageTfpList; r; r = TfpOf(r)->next) rects.push_back(r);
  if (rects.empty()) return DocumentText.MainTextHead;
  // The column is chosen by the frame's horizontal centre, or by the nearest edge if no rectangle
  // spans it. A frame from 100 to 300 has its centre at 200; between rectangles ending at 180 and
  // starting at 210, the second is nearer.
  long centre = (long(f.left) + f.right) / 2;
  std::size_t chosen = 0;
  long nearest = LONG_MAX;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Tfp* t = TfpOf(rects[i]);
    if (centre >= t->left && centre <= t->right) {
      chosen = i;
      break;
    }
    long d = std::min(std::labs(centre - t->left), std::labs(centre - t->right));
    if (d < nearest) nearest = d, chosen = i;
  }
  BYTE column = TfpOf(rects[chosen])->column;
  std::size_t last = chosen;
  for (std::size_t i = chosen + 1; i < rects.size(); ++i)
    if (TfpOf(rects[i])->column == column) last = i;
  // The search runs backwards from the column's last rectangle, so the first line found above the
  // frame is the closest one. Rectangles of other columns that come after the chosen one are
  // passed over.
  for (std::size_t i = last + 1; i-- > 0;) {
    const Tfp* t = TfpOf(rects[i]);
    if (t->firstLine == kNoRecord) continue;
    if (t->column != column && i < chosen) {
      // An earlier column: its last line.
      *rect = rects[i];
      return FactsOf(t->lastLine).paragraph;
    }
    if (t->column != column) continue;
    for (RecordHandle l = t->lastLine; l != kNoRecord;) {
      LineFacts line = FactsOf(l);
      // A line whose top equals the frame's does not count as above it. With line tops 100, 120
      // and 140 and a frame top of 130, the line at 120 gives the paragraph.
      if (line.top < f.top) {
        *rect = rects[i];
        return line.paragraph;
      }
      if (l == t->firstLine) break;
      l = line.previous;
    }
  }
  // Nothing stands above the frame, so the first placed line on the page serves. If no line is
  // placed at all, the rectangle stays 0 and AnchorFrame measures from the left margin of the
  // description in force.
  for (HLOCAL r : rects)
    if (TfpOf(r)->firstLine != kNoRecord) {
      *rect = r;
      return FactsOf(TfpOf(r)->firstLine).paragraph;
    }
  return DocumentText.MainTextHead;
}

int AnchorFrame(HLOCAL frame) {
  HLOCAL rect = 0;
  RecordHandle p = FindAnchorParagraph(frame, &rect);
  if (p == kNoRecord) return 0;
  int columnLeft = 0;
  if (rect) {
    columnLeft = TfpOf(rect)->left;
  } else if (Pagination.PageDescriptionInForce) {
    columnLeft = Rec<PageDescription>(Pagination.PageDescriptionInForce)->leftMargin;
  }
  WORD at = AnchorOffsetIn(p);
  BYTE code[kAnchorCodeBytes] = {kFieldCode, 'A', 0, BYTE(frame & 0xFF), BYTE(frame >> 8)};
  // A paragraph that cannot take five more bytes keeps the frame where it
  // was: an anchored frame without its code is never shown again.
  if (!InsertText(p, at, code, kAnchorCodeBytes, kKindFrameAnchor, true, false, EditSettings.UndoDepth != 0))
    return 0;
  UpdateSpecialCodeFlag(p);
  FrameRecord& f = F(frame);
  // The place is kept relative to the column: a frame from 1500 to 2700 in a column starting at
  // 1200 gets offset 300 and width 1200.
  f.floatingOffset = short(f.left - columnLeft);
  f.floatingWidth = short(f.right - f.left);
  return 1;
}

// Returns 0 if nothing changed, 4 if the frame came from or goes to a layout, and 2 otherwise.
int ChangeFrameAnchoring(HLOCAL frame, bool anchored, bool repeating) {
  FrameRecord& f = F(frame);
  bool was = f.flags & kFrameFloating;
  if (was == anchored) return 0;
  if (!anchored) {
    // The page must be asked for while the frame still has its anchor in the text, because the
    // next call removes it.
    WORD page = GetFloatingFramePage(frame);
    DetachAnchoredFrame(frame, false);
    f.flags &= ~kFrameFloating;
    if (repeating) {
      LinkLayoutFrame(frame, 1);
      return 4;
    }
    f.page = page;
    LinkFrame(frame, 1);
    return 2;
  }
  // Anchoring comes before any change to flags or lists, so a failure here leaves the frame linked
  // as it was.
  if (!AnchorFrame(frame)) return 0;
  bool fromLayout = f.flags & kFrameRepeating;
  if (fromLayout)
    UnlinkLayoutFrame(frame);
  else
    UnlinkPageFrame(frame);
  f.flags |= kFrameFloating;
  LinkFrame(frame, 1);
  return fromLayout ? 4 : 2;
}
