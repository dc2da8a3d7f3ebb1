// The draft view's input: the movement and editing keys, the scroll
// bar's codes, and the mouse's press, drag with auto-scroll, release and
// double-click.
#include <algorithm>

#include "engine/codes.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/textdrop.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "engine/wordmoves.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "platform/window.h"
#include "view/draft.h"
#include "view/drafttext.h"
#include "view/input.h"
#include "view/typingstop.h"

namespace {

// Caps the repeat count of one key message: a count of 25 moves 10 steps.
constexpr int kMaxDraftSteps = 10;

// GetKeyState reports the key as of the message being handled, with the high bit set while it is
// down.
bool KeyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

TextPosition CaretPosition() { return {Selection.CaretParagraph, Selection.CaretOffset}; }

// The offset of the paragraph's last byte, where the caret stands at its end; 0 for an empty
// paragraph.
WORD LastOffset(RecordHandle p) { return WORD(std::max<int>(ParagraphLength(p) - 1, 0)); }

// The caret's position on the rows again: the rows follow it when it left
// them (scrolling a few rows, else rebuilt with it in slot).
void BringCaretIntoView(int slot) {
  if (PlaceDraftCaret(false)) return;
  DraftLineRow* rows = DraftRows();
  int last = LastDraftTextSlot();
  if (rows && last >= 0) {
    // The way to scroll is settled once: down when the caret lies after the start of the last text
    // row, otherwise up.
    bool after = DraftPositionBefore({rows[last].paragraph, rows[last].offset}, CaretPosition());
    for (int step = 0; step < 3; ++step) {
      // Zero rows scrolled means the text ends that way, so further tries are pointless.
      if (ScrollDraftRows(after ? 1 : -1) == 0) break;
      if (PlaceDraftCaret(false)) return;
    }
  }
  RebuildDraftLines(Selection.CaretParagraph, Selection.CaretOffset, slot, true);
  PlaceDraftCaret(false);
}

void CaretTo(TextPosition p) { SetCaretShowingStyle(p.paragraph, p.offset); }

// One caret stop to the right, going on into the next paragraph. Returns false only when the caret
// did not move, which lets callers skip the repaint.
bool StepRight() {
  RecordHandle p = Selection.CaretParagraph;
  DraftText t(p);
  if (!t.text) return false;
  WORD next = NextCaretStop(t.text, t.record, Selection.CaretOffset);
  if (next != kNoOffset) {
    SetCaretOffset(next);
    return true;
  }
  RecordHandle following = NextParagraph(p);
  // The last paragraph has no next one to enter, so a step without a further stop goes to its last
  // offset, and the step after that fails.
  if (following == kNoRecord) {
    // To the paragraph's end at the stream's end.
    if (Selection.CaretOffset == LastOffset(p)) return false;
    SetCaretOffset(LastOffset(p));
    return true;
  }
  CaretTo({following, ParagraphStartOffset(following)});
  return true;
}

// One caret stop to the left; from a paragraph's first stop it goes to the last offset of the one
// before.
bool StepLeft() {
  RecordHandle p = Selection.CaretParagraph;
  WORD before = kNoOffset;
  {
    DraftText t(p);
    if (!t.text) return false;
    // PrevCaretStop is not asked at offset 0, where nothing lies before; kNoOffset then leads to
    // the previous paragraph.
    if (Selection.CaretOffset > 0) before = PrevCaretStop(t.text, t.record, p, Selection.CaretOffset, 0);
  }
  if (before != kNoOffset) {
    SetCaretOffset(before);
    return true;
  }
  RecordHandle previous = PrevParagraph(p);
  if (previous == kNoRecord) {
    WORD first = ParagraphStartOffset(p);
    // In the stream's first paragraph the caret goes no further left than its start offset.
    if (Selection.CaretOffset <= first) return false;
    SetCaretOffset(first);
    return true;
  }
  CaretTo({previous, LastOffset(previous)});
  return true;
}

// Rows up (negative) or down from the caret's row at the remembered
// column; false when the caret could not move.
bool MoveRows(int count) {
  DraftLineRow* rows = DraftRows();
  if (!rows) return false;
  if (!PlaceDraftCaret(false)) SyncDraftCaretRow(true);
  // Zero means that no column is remembered, so a caret at x 0 is stored as 1.
  if (Draft.RememberedX == 0) Draft.RememberedX = std::max(Draft.CaretX, 1);
  int slot = Draft.CaretRow;
  int moved = 0;
  int step = count < 0 ? -1 : 1;
  for (int n = 0; n < std::abs(count); ++n) {
    int next = slot + step;
    while (next >= 0 && next < Draft.RowCount && (rows[next].flags & kRowSeparator)) next += step;
    if (next < 0 || next >= Draft.RowCount || !(rows[next].flags & kRowValid)) {
      // Past the table's edge: the table scrolls.
      int scrolled = ScrollDraftRows(step);
      if (scrolled == 0) break;
      // Scrolling moves the caret's row to another slot. With 20 rows, a caret in slot 19 and one
      // row scrolled down, its row is now in slot 18 and the next one in 19.
      slot -= scrolled;
      next = slot + step;
      while (next >= 0 && next < Draft.RowCount && (rows[next].flags & kRowSeparator)) next += step;
      if (next < 0 || next >= Draft.RowCount || !(rows[next].flags & kRowValid)) {
        // The row scrolled in can be a separator, which leaves the text row still outside, so the
        // table scrolls once more.
        if (ScrollDraftRows(step) == 0) break;
        slot -= step;
        next = slot + step;
      }
      if (next < 0 || next >= Draft.RowCount || !(rows[next].flags & kRowValid)) break;
    }
    slot = next;
    ++moved;
  }
  // Fewer rows than asked for still count as a move; false means that not one could be passed.
  if (moved == 0) return false;
  DraftMoveToPoint(Draft.RememberedX, rows[slot].y, true);
  return true;
}

void PageBy(int direction) {
  // Two rows stay in view from one page to the next: a table of 20 rows scrolls by 18.
  int page = Draft.RowCount <= 2 ? 1 : Draft.RowCount - 2;
  if (ScrollDraftRows(direction * page) == 0) return;
  // CaretX lies half a caret left of its column, and adding that half back hits the same column in
  // the new row. When nothing scrolled, the caret has not been touched.
  DraftMoveToPoint(Draft.CaretX + 2 * GetSystemMetrics(SM_CXBORDER) / 2, Draft.CaretY, true);
}

bool IsMovementKey(WORD key) {
  // The codes from VK_PRIOR to VK_DOWN run without a gap: Page Up, Page Down, End, Home, Left, Up,
  // Right, Down.
  return (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_OEM_PERIOD || key == VK_OEM_COMMA;
}

}  // namespace

// Steps up to count characters and, with extend, selects from where the caret stood. MovementKey's
// helpers pass false because MovementKey extends the selection itself.
void MoveDraftCaretLeft(int count, bool extend) {
  TextPosition old = CaretPosition();
  bool moved = false;
  for (int i = 0; i < count; ++i) moved |= StepLeft();
  if (!moved) return;
  // If the rows must be rebuilt, the caret is asked for in the top slot; the move to the right
  // asks for the bottom one.
  BringCaretIntoView(0);
  if (extend)
    ExtendDraftSelection(old.paragraph, old.offset, Selection.CaretParagraph, Selection.CaretOffset, kDraftBackward,
                         kDraftMoveStep);
}

void MoveDraftCaretRight(int count, bool extend) {
  TextPosition old = CaretPosition();
  // A failed step does not undo earlier ones, so one success is enough to update the rows and the
  // selection.
  bool moved = false;
  for (int i = 0; i < count; ++i) moved |= StepRight();
  if (!moved) return;
  BringCaretIntoView(Draft.RowCount - 1);
  if (extend)
    ExtendDraftSelection(old.paragraph, old.offset, Selection.CaretParagraph, Selection.CaretOffset, kDraftForward,
                         kDraftMoveStep);
}

namespace {

// The keys the draft view takes, by what they do.
enum class DraftKeyGroup { None, Movement, Delete, StyleKey, Hyphen };

// Judges by the key alone. Ctrl is tested later: for the hyphen in HyphenKey, for period and comma
// in HandleDraftKeyDown.
DraftKeyGroup GroupOfKey(WORD key) {
  if (IsMovementKey(key)) return DraftKeyGroup::Movement;
  if (key == VK_DELETE) return DraftKeyGroup::Delete;
  if (key >= VK_F1 && key < VK_F1 + 16) return DraftKeyGroup::StyleKey;
  if (key == '6' || key == VK_OEM_MINUS) return DraftKeyGroup::Hyphen;
  return DraftKeyGroup::None;
}

// F1 to F16: the style of that key.
void StyleKey(WORD key) {
  // Style keys count from 1: F1 passes 1 and F16 passes 16. Without a callback the key does
  // nothing.
  if (LayoutInput.applyStyleKey) LayoutInput.applyStyleKey(key - VK_F1 + 1);
}

// Ctrl+6 and Ctrl+-: the hyphen typed as the frame's character.
void HyphenKey(bool ctrl, int repeat) {
  // Posted to the parent window as WM_CHAR, with the repeat count in the low word of lParam as
  // that message carries it, so the hyphen goes the way of typed characters.
  if (ctrl && Draft.Window) PostMessage(GetParent(Draft.Window), WM_CHAR, '-', MAKELONG(std::max(repeat, 1), 0));
}

// Whether the rows are built and the caret is in the text for the keys
// to move.
bool CaretReadyForKeys() {
  DraftLineRow* rows = DraftRows();
  // A valid first row is the sign that the table has been built.
  if (!rows || !(rows[0].flags & kRowValid)) return false;
  // A document just opened has no caret yet: the keys start from its
  // first caret stop.
  if (Selection.CaretParagraph == kNoRecord && DocumentText.CurrentStream &&
      *DocumentText.CurrentStream != kNoRecord) {
    RecordHandle head = *DocumentText.CurrentStream;
    CaretTo({head, ParagraphStartOffset(head)});
    // The selection must stand at the new caret as well, since a later Shift move extends from it.
    CollapseSelectionAt(CaretPosition());
  }
  if (Selection.CaretParagraph == kNoRecord) return false;
  return true;
}

// Delete: the selection or the character after the caret; Ctrl+Delete
// the rest of the word with it.
void DeleteKey(bool ctrl) {
  bool selection = !(Selection.SelectionStart.paragraph == Selection.SelectionEnd.paragraph &&
                     Selection.SelectionStart.offset == Selection.SelectionEnd.offset);
  if (ctrl) {
    // With a selection the word is counted from the selection's end, so what was selected and the
    // rest of the word go together.
    if (selection) CaretTo(Selection.SelectionEnd);
    TextPosition old = CaretPosition();
    // NextWord moves the caret itself. Selecting from the old position to the new one lets the
    // delete below take both; at the end of the text nothing is added.
    if (NextWord()) {
      PlaceDraftCaret(false);
      ExtendDraftSelection(old.paragraph, old.offset, Selection.CaretParagraph, Selection.CaretOffset, kDraftForward,
                           kDraftMoveStep);
      selection = true;
    }
  }
  // A level before and one after the delete keep the removal of a selection apart as its own undo
  // step. Deleting a single character starts none here.
  if (selection) StartNewUndoLevel();
  DeleteAtCaret(1);
  if (selection) StartNewUndoLevel();
  PlaceDraftCaret(false);
  ShowDraftCaret();
}

// What a movement key did: the way and the kind of the move a Shift
// selection extends by, and the key's result (1: Down moved).
struct KeyMove {
  // The defaults suit a forward step, so the helpers below set only what differs.
  DraftDirection direction = kDraftForward;
  DraftMoveKind kind = kDraftMoveStep;
  int result = 0;
};

// Left and Right: by characters; with Ctrl by words.
KeyMove MoveSideways(WORD key, bool ctrl, int count) {
  KeyMove move;
  switch (key) {
    case VK_LEFT:
      if (ctrl) {
        // The loop has no body because PrevWord in the condition makes the move; it ends after
        // count words or at the first failure.
        for (int i = 0; i < count && PrevWord(); ++i) {
        }
        BringCaretIntoView(0);
      } else {
        MoveDraftCaretLeft(count, false);
      }
      // Set even when the caret stayed in place; MovementKey extends only after comparing the
      // positions.
      move.direction = kDraftBackward;
      break;
    case VK_RIGHT:
      if (ctrl) {
        for (int i = 0; i < count && NextWord(); ++i) {
        }
        BringCaretIntoView(Draft.RowCount - 1);
      } else {
        MoveDraftCaretRight(count, false);
      }
      break;
    default:
      break;
  }
  return move;
}

// Up and Down: by rows at the remembered column; with Ctrl to the
// paragraph's start or end, then the previous or next paragraph's.
KeyMove MoveUpOrDown(WORD key, bool ctrl, bool shift, int count) {
  KeyMove move;
  switch (key) {
    case VK_UP:
      if (ctrl) {
        WORD first = ParagraphStartOffset(Selection.CaretParagraph);
        // From inside a paragraph the first press goes to its start, and a press at the start goes
        // to the previous paragraph's. The repeat count is not used with Ctrl.
        if (Selection.CaretOffset > first) {
          SetCaretOffset(first);
        } else if (RecordHandle p = PrevParagraph(Selection.CaretParagraph); p != kNoRecord) {
          CaretTo({p, ParagraphStartOffset(p)});
        }
        BringCaretIntoView(0);
      } else if (!MoveRows(-count) && shift) {
        // With no row above, Shift+Up aims at the left edge of the caret's own row, so the
        // selection can still grow.
        DraftMoveToPoint(Draft.LeftMargin, Draft.CaretY, true);
      }
      move.direction = kDraftBackward;
      break;
    case VK_DOWN:
      if (ctrl) {
        WORD last = LastOffset(Selection.CaretParagraph);
        // The mirror of Ctrl+Up: first the end of this paragraph, then the end of the next.
        if (Selection.CaretOffset < last) {
          SetCaretOffset(last);
        } else if (RecordHandle p = NextParagraph(Selection.CaretParagraph); p != kNoRecord) {
          CaretTo({p, LastOffset(p)});
        }
        BringCaretIntoView(Draft.RowCount - 1);
        move.result = 1;
      } else {
        move.result = MoveRows(count) ? 1 : 0;
        // With no row below, Shift+Down aims past the right edge, which DraftColumnAtX limits to
        // the row's end.
        if (!move.result && shift) DraftMoveToPoint(Draft.ClientWidth, Draft.CaretY, true);
      }
      break;
    default:
      break;
  }
  return move;
}

// Home and End: the row's start or end; with Ctrl the stream's.
KeyMove MoveToEdge(WORD key, bool ctrl) {
  KeyMove move;
  switch (key) {
    case VK_HOME:
      if (ctrl) {
        RecordHandle head = *DocumentText.CurrentStream;
        // The rows are rebuilt from the stream's head first, so that the placement after CaretTo
        // finds the caret's row.
        RebuildDraftLines(head, 0, 0, true);
        CaretTo({head, ParagraphStartOffset(head)});
        PlaceDraftCaret(false);
        move.kind = kDraftMoveToStart;
      } else {
        // HandleDraftKeyDown has cleared RememberedX for this key, so the margin itself is the
        // point used.
        DraftMoveToPoint(Draft.LeftMargin, Draft.CaretY, true);
      }
      move.direction = kDraftBackward;
      break;
    case VK_END:
      if (ctrl) {
        RecordHandle p = *DocumentText.CurrentStream;
        // Walks the chain to its last paragraph: p stays one behind q, which runs off the end.
        for (RecordHandle q = p; q != kNoRecord; q = NextParagraph(q)) p = q;
        CaretTo({p, LastOffset(p)});
        if (!PlaceDraftCaret(false)) {
          // Rebuilt only when the last paragraph's end is not already shown. In a table of 20 rows
          // the caret is asked for in slot 17.
          RebuildDraftLines(p, Selection.CaretOffset, std::max(Draft.RowCount - 3, 0), true);
          PlaceDraftCaret(false);
        }
        move.kind = kDraftMoveToEnd;
      } else {
        // An x at the window's width is cut to the row's end. DraftMoveToPoint also records the
        // row, so on a wrapped row the caret stays there and does not jump to the start of the
        // next.
        DraftMoveToPoint(Draft.ClientWidth, Draft.CaretY, true);
      }
      break;
    default:
      break;
  }
  return move;
}

// Page Up and Page Down: the rows a page on, the caret at its place on
// the screen.
KeyMove MoveByPage(WORD key) {
  KeyMove move;
  switch (key) {
    case VK_PRIOR:
      // Page moves carry their own kinds, and PageBy leaves the caret alone when no row scrolled.
      PageBy(-1);
      move.direction = kDraftBackward;
      move.kind = kDraftMovePageUp;
      break;
    case VK_NEXT:
      PageBy(1);
      move.kind = kDraftMovePageDown;
      break;
    default:
      break;
  }
  return move;
}

// Ctrl+. and Ctrl+,: the next or the previous sentence.
KeyMove MoveBySentence(WORD key) {
  KeyMove move;
  switch (key) {
    case VK_OEM_PERIOD:
      // The rows follow only when a sentence was found; otherwise the caret has not left its
      // place.
      if (NextSentence(true)) BringCaretIntoView(Draft.RowCount - 1);
      break;
    case VK_OEM_COMMA:
      if (PrevSentence()) BringCaretIntoView(0);
      move.direction = kDraftBackward;
      break;
    default:
      break;
  }
  return move;
}

// Routes a key to its group's helper. The count reaches only the arrow keys; the other keys move
// once per message, whatever the repeat count.
KeyMove MoveCaretByKey(WORD key, bool ctrl, bool shift, int count) {
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT: return MoveSideways(key, ctrl, count);
    case VK_UP:
    case VK_DOWN: return MoveUpOrDown(key, ctrl, shift, count);
    case VK_HOME:
    case VK_END: return MoveToEdge(key, ctrl);
    case VK_PRIOR:
    case VK_NEXT: return MoveByPage(key);
    case VK_OEM_PERIOD:
    case VK_OEM_COMMA: return MoveBySentence(key);
    default: return {};
  }
}

// A movement key: the selection left (Shift: from its moving end), the
// caret moved, the selection extended to it with Shift.
int MovementKey(WORD key, bool ctrl, bool shift, int count) {
  HideDraftCaret();
  if (LayoutInput.hideMouseWhileTyping) LayoutInput.hideMouseWhileTyping();
  bool hadSelection = !(Selection.SelectionStart.paragraph == Selection.SelectionEnd.paragraph &&
                        Selection.SelectionStart.offset == Selection.SelectionEnd.offset);
  // Without Shift the selection goes first and leaves the caret at its moving end, and the key
  // then moves from there. With Shift the caret returns to the moving end and the selection stays.
  if (hadSelection && !shift) {
    ClearDraftSelection();
  } else if (hadSelection) {
    CaretTo(Selection.SelectionMovingEnd);
    if (!PlaceDraftCaret(false)) SyncDraftCaretRow(true);
  }
  // Typing after a movement thus starts its own undo step; the page keys are left out.
  if (key != VK_PRIOR && key != VK_NEXT) StartNewUndoLevel();
  // Read after the selection was dealt with, so a Shift move extends from the moving end.
  TextPosition old = CaretPosition();
  KeyMove move = MoveCaretByKey(key, ctrl, shift, count);
  TextPosition now = CaretPosition();
  if (shift && (now.paragraph != old.paragraph || now.offset != old.offset))
    ExtendDraftSelection(old.paragraph, old.offset, now.paragraph, now.offset, move.direction, move.kind);
  else if (!shift)
    CollapseSelectionAt(now);
  PlaceDraftCaret(false);
  // Has no effect while a selection remains, because ShowDraftCaret requires an empty one.
  ShowDraftCaret();
  return move.result;
}

}  // namespace

// Returns 1 when Down was carried out and 0 for everything else, including keys it did handle, so
// 0 does not mean that the key was left unused.
int HandleDraftKeyDown(WORD key, int repeat, bool checkMouse) {
  bool ctrl = KeyHeld(VK_CONTROL), shift = KeyHeld(VK_SHIFT), alt = KeyHeld(VK_MENU);
  DraftKeyGroup group = GroupOfKey(key);
  if (group == DraftKeyGroup::None) return 0;
  // Without Ctrl, or with Alt held, period and comma are ordinary characters and not sentence
  // moves.
  if ((key == VK_OEM_PERIOD || key == VK_OEM_COMMA) && (!ctrl || alt)) return 0;
  // While the left button is held a drag may be extending the selection, and a key would move the
  // caret under it.
  if (checkMouse && KeyHeld(VK_LBUTTON)) return 0;
  // Pending typing is flushed before anything below reads the caret or the selection.
  FlushTyping();
  switch (group) {
    case DraftKeyGroup::StyleKey: StyleKey(key); return 0;
    case DraftKeyGroup::Hyphen: HyphenKey(ctrl, repeat); return 0;
    default: break;
  }
  if (!CaretReadyForKeys()) return 0;
  // A repeat of 0 still moves once, and a large one is cut to the cap.
  int count = std::clamp(repeat, 1, kMaxDraftSteps);
  // Up and Down share one column over a run of presses; every other key that gets here ends the
  // run.
  if (key != VK_UP && key != VK_DOWN) Draft.RememberedX = 0;
  Draft.MovedByUser = true;
  if (group == DraftKeyGroup::Delete) {
    DeleteKey(ctrl);
    return 0;
  }
  return MovementKey(key, ctrl, shift, count);
}

void DraftVerticalScroll(WORD code, int position) {
  DraftLineRow* rows = DraftRows();
  if (!rows || !DraftTableReady()) return;
  RecordHandle head = *DocumentText.CurrentStream;
  if (head == kNoRecord) return;
  // Thumb tracking scrolls nothing; the rows move when the thumb is let go and SB_THUMBPOSITION
  // arrives.
  if (code != SB_THUMBTRACK && code != SB_ENDSCROLL) {
    // A document still loading grows under the bar: its range follows.
    DWORD oldRange = DocumentText.DocumentLength / Draft.Scale;
    // The old range has to be taken before this count changes the length, since the thumb's
    // position was measured against it.
    CountDocumentBytes(head);
    if (code == SB_THUMBPOSITION) {
      // The scale keeps the range within 0x7FFF. A length of 100000 gives 100000 / 32767 + 1 = 4
      // and a range of 25000.
      DWORD newScale = DocumentText.DocumentLength / 0x7FFF + 1;
      DWORD newRange = DocumentText.DocumentLength / newScale;
      // Carries the thumb's share over to the new range: position 5000 of 20000 becomes 6250 of
      // 25000. An old range of 0 gives 0 and avoids the division.
      position = oldRange == 0 ? 0 : int(DWORD(std::max(position, 0)) * newRange / oldRange);
    }
    UpdateDraftScrollBar();
  }
  HideDraftCaret();
  switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN:
      // The column is kept before the row scrolls, so a later Up or Down still aims at it.
      if (Draft.RememberedX == 0) Draft.RememberedX = Draft.CaretX;
      ScrollDraftRows(code == SB_LINEUP ? -1 : 1);
      break;
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
      // The same page as in PageBy, but here the caret's place in the text does not change, only
      // the rows shown.
      int page = Draft.RowCount <= 2 ? 1 : Draft.RowCount - 2;
      ScrollDraftRows(code == SB_PAGEUP ? -page : page);
      break;
    }
    case SB_TOP:
      RebuildDraftLines(head, 0, 0, true);
      break;
    case SB_THUMBPOSITION:
    case SB_BOTTOM: {
      DWORD target = code == SB_BOTTOM ? DocumentText.DocumentLength
                                        : DWORD(std::max(position, 0)) * Draft.Scale;
      // Never past the stream's last caret stop.
      if (DocumentText.DocumentLength > 0) target = std::min(target, DocumentText.DocumentLength - 1);
      DWORD start = 0;
      // The search also returns the offset at which the paragraph begins, and target minus that
      // start is the offset inside it, held to its last one.
      RecordHandle p = FindParagraphAtOffset(head, target, &start);
      if (p == kNoRecord) break;
      WORD offset = WORD(std::min<DWORD>(target - start, LastOffset(p)));
      if (offset == ParagraphLength(p)) offset = LastOffset(p);
      RebuildDraftLines(p, offset, 0, true);
      Draft.PositionKnown = false;
      UpdateDraftScrollBar();
      break;
    }
    default:
      break;
  }
  // The caret keeps its place in the text when its row scrolls away; a y one row above the window
  // puts the system caret out of sight.
  if (!PlaceDraftCaret(false)) Draft.CaretY = -Draft.RowHeight;
  if (Draft.CaretState & 0x01) SetCaretPos(Draft.CaretX, Draft.CaretY);
  ShowDraftCaret();
}

namespace {

// The fixed end for a Shift click, set by ButtonDown from the caret or the selection as they were
// before the click moved the caret.
TextPosition Anchor{kNoRecord, 0};

void ButtonDown(WPARAM keys, int x, int y) {
  StartNewUndoLevel();
  FlushTyping();
  // With the capture, moves outside the window still arrive, which DragStep needs to scroll past
  // its edges.
  SetCapture(Draft.Window);
  Draft.Dragging = true;
  if (Selection.CaretParagraph == kNoRecord || !DraftRows()) return;
  Draft.RememberedX = 0;
  // Must be read before DraftMoveToPoint puts the caret at the click.
  Anchor = CaretPosition();
  DraftMoveToPoint(x, y, true);
  bool hadSelection = !(Selection.SelectionStart.paragraph == Selection.SelectionEnd.paragraph &&
                        Selection.SelectionStart.offset == Selection.SelectionEnd.offset);
  if (hadSelection) {
    TextPosition s = Selection.SelectionStart, e = Selection.SelectionEnd;
    bool movingIsStart = Selection.SelectionMovingEnd.paragraph == s.paragraph &&
                         Selection.SelectionMovingEnd.offset == s.offset;
    // With an old selection the anchor is the end that did not move last, so a Shift click adjusts
    // the other one.
    Anchor = movingIsStart ? e : s;
    // Collapsed before the repaint so that the old range is drawn without its highlight.
    CollapseSelectionAt(s);
    InvertDraftSelection(s.paragraph, s.offset, e.paragraph, e.offset, 0);
  } else {
    HideDraftCaret();
  }
  bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
  if (ctrl && !shift) {
    WORD start = 0, end = 0;
    // Ctrl+click selects the sentence at the point. If none is found, the click goes on as a plain
    // one.
    if (FindSentence(&start, &end)) {
      RecordHandle p = Selection.CaretParagraph;
      SetSelection({p, start}, {p, end}, {p, end});
      SetCaretOffset(end);
      InvertDraftSelection(p, start, p, end, 0);
      // Ends the drag here, so moving the mouse with the button still down does not change the
      // selected sentence.
      Draft.Dragging = false;
      PlaceDraftCaret(false);
      return;
    }
  }
  CollapseSelectionAt(CaretPosition());
  Draft.DragY = y;
  if (shift && Anchor.paragraph != kNoRecord) {
    TextPosition caret = CaretPosition();
    // The selection starts empty at the anchor and is extended to the click: with the caret at 10,
    // a Shift click at 30 selects 10 to 30 with 30 as the moving end.
    CollapseSelectionAt(Anchor);
    ExtendDraftSelection(Anchor.paragraph, Anchor.offset, caret.paragraph, caret.offset, kDraftForward, kDraftMoveStep);
  }
}

// One mouse move of a drag: scrolls a row when the pointer is above or below the rows, then
// extends the selection to the position under it.
void DragStep(WPARAM wParam, LPARAM lParam, int x, int y) {
  DraftLineRow* rows = DraftRows();
  if (!rows || !(rows[0].flags & kRowValid)) return;
  int scrolled = 0;
  int lastSlot = Draft.RowCount - 1;
  int bottom = rows[lastSlot].y + Draft.TextHeight;
  int previous = Draft.AutoScroll;
  if (y < rows[0].y) {
    // When the pointer jumps from below the rows to above them, this move only changes the state
    // and the next one scrolls.
    if (previous != kDraftAutoScrollDown) {
      Draft.Direction = kDraftBackward;
      Draft.DragY = rows[0].y;
      scrolled = ScrollDraftRows(-1);
    }
    Draft.AutoScroll = kDraftAutoScrollUp;
  } else if (y > bottom) {
    // A last slot without a valid row means that the text ends inside the table, so there is
    // nothing further down to scroll in.
    if (previous != kDraftAutoScrollUp && (rows[lastSlot].flags & kRowValid)) {
      Draft.Direction = kDraftForward;
      Draft.DragY = rows[lastSlot].y + Draft.RowHeight;
      scrolled = ScrollDraftRows(1);
    }
    Draft.AutoScroll = kDraftAutoScrollDown;
  } else {
    Draft.AutoScroll = kDraftNoAutoScroll;
  }
  RecordHandle p;
  WORD o;
  // Read after the scroll, so a pointer past the edge gets the row that has just come into view.
  if (!DraftPositionAtPoint(&p, &o, y, x)) return;
  // During continued auto-scroll the direction set by the scroll stands. Otherwise it follows the
  // pointer's y, and an unchanged y counts as backward.
  if (Draft.AutoScroll == kDraftNoAutoScroll || previous != Draft.AutoScroll) {
    Draft.Direction = Draft.DragY < y ? kDraftForward : kDraftBackward;
    Draft.DragY = y;
  }
  TextPosition moving = Selection.SelectionMovingEnd;
  // Many moves stay within one character; those leave the selection and the screen alone.
  if (p != moving.paragraph || o != moving.offset) {
    ExtendDraftSelection(moving.paragraph, moving.offset, p, o, Draft.Direction,
                         scrolled < 0   ? kDraftMoveScrolledUp
                         : scrolled > 0 ? kDraftMoveScrolledDown
                                        : kDraftMoveStep);
    PlaceDraftCaret(false);
  }
  if (scrolled != 0) {
    MSG waiting;
    // A still mouse sends no moves, so the same one is posted again to keep the scrolling going.
    // It is not posted when one already waits, and the chain ends once no row scrolls.
    if (!PeekMessage(&waiting, Draft.Window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE))
      PostMessage(Draft.Window, WM_MOUSEMOVE, wParam, lParam);
  }
}

// Selects a word, or the whole paragraph with Ctrl alone. With Shift the old selection is joined
// to the new one.
void DoubleClick(WPARAM keys) {
  if (Selection.CaretParagraph == kNoRecord) return;
  HideDraftCaret();
  TextPosition oldStart = Selection.SelectionStart, oldEnd = Selection.SelectionEnd;
  bool hadSelection = !(oldStart.paragraph == oldEnd.paragraph && oldStart.offset == oldEnd.offset);
  bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
  RecordHandle p = Selection.CaretParagraph;
  WORD from = 0, to = 0;
  if (!ctrl || shift) {
    // The word from the word start at or before the caret to the next word
    // start, inside the caret paragraph.
    WORD here = Selection.CaretOffset;
    // The word functions move the real caret, so each probe reads its result and the caret is put
    // back afterwards. A probe that leaves the paragraph is replaced by the paragraph's own edge.
    NextWord();
    WORD next = Selection.CaretParagraph == p ? Selection.CaretOffset : LastOffset(p);
    CaretTo({p, here});
    PrevWord();
    WORD previous = Selection.CaretParagraph == p ? Selection.CaretOffset : ParagraphStartOffset(p);
    CaretTo({p, previous});
    NextWord();
    // If the next word from the previous start is the caret's own offset, the caret is at a word
    // start. In "one two three", offset 4 passes this test and offset 5 does not, yet both select
    // 4 to 8.
    bool atWordStart = here <= ParagraphStartOffset(p) || (Selection.CaretParagraph == p && Selection.CaretOffset == here);
    CaretTo({p, here});
    if (here >= LastOffset(p)) {
      // Right of the text: the word before.
      from = previous;
      to = here;
    } else {
      from = atWordStart ? here : previous;
      to = next;
    }
    // At least one byte is selected, up to the paragraph's length: from 6 with nothing after it
    // becomes 6 to 7.
    if (to <= from) to = WORD(std::min<int>(from + 1, LastOffset(p) + 1));
  } else {
    from = 0;
    // The full length takes in the paragraph's end, not just its text.
    to = ParagraphLength(p);
  }
  TextPosition s{p, from}, e{p, to};
  if (hadSelection && shift) {
    // The union of both ranges: the earlier start and the later end.
    if (DraftPositionBefore(oldStart, s)) s = oldStart;
    if (DraftPositionBefore(e, oldEnd)) e = oldEnd;
  }
  SetSelection(s, e, e);
  CaretTo(e);
  // Both ranges are painted after Selection is set: the old one to lose its highlight where it no
  // longer applies, the new one to gain it.
  if (hadSelection) InvertDraftSelection(oldStart.paragraph, oldStart.offset, oldEnd.paragraph, oldEnd.offset, 0);
  InvertDraftSelection(s.paragraph, s.offset, e.paragraph, e.offset, 0);
  // A word that ends where its row wraps keeps the caret on that row instead of the start of the
  // next.
  PlaceDraftCaret(true);
  ShowDraftCaret();
}

// Ctrl+right button: the selection moved (Shift: copied) to the point,
// undone in one step; a point inside the selection moves nothing and puts
// the caret there.
void DropSelection(WPARAM keys, int x, int y) {
  TextPosition s = Selection.SelectionStart, e = Selection.SelectionEnd;
  if (s.paragraph == kNoRecord || (s.paragraph == e.paragraph && s.offset == e.offset)) return;
  // The hit test below moves the real caret, so its place is kept and restored before the drop.
  TextPosition before = CaretPosition();
  HideDraftCaret();
  if (!DraftRows() || FirstDraftTextSlot() < 0) {
    ShowDraftCaret();
    return;
  }
  // The point's own column, not one remembered by Up and Down.
  Draft.RememberedX = 0;
  DraftMoveToPoint(x, y, true);
  TextPosition drop = CaretPosition();
  CaretTo(before);
  RecordHandle chain = kNoRecord;
  // On success the chain holds the paragraphs to insert. Otherwise the selection is cleared and
  // the caret goes to the point.
  if (HoldSelectionForDrop(&chain, drop.paragraph, drop.offset, (keys & MK_SHIFT) != 0)) {
    // The paste follows with the selection empty at the caret, so that no old range is still
    // marked.
    CollapseSelectionAt(CaretPosition());
    PasteParagraphs(chain, true);
    StartNewUndoLevel();
  } else {
    ClearDraftSelection();
    CaretTo(drop);
    CollapseSelectionAt(drop);
  }
  // When the rows must be rebuilt, the drop is asked for in the middle of the table, with text on
  // both sides.
  BringCaretIntoView(Draft.RowCount / 2);
  ShowDraftCaret();
}

}  // namespace

LRESULT HandleDraftMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The casts to short keep the sign: with the capture a pointer above the window has a negative
  // y, which DragStep takes as a reason to scroll up.
  int x = short(LOWORD(LPARAM_LONG(lParam))), y = short(HIWORD(LPARAM_LONG(lParam)));
  // In help mode presses, double-clicks and drops are ignored and the button's release asks for
  // help, while keys and the scroll bar work as usual.
  bool help = (Shown.ViewMode & kViewModeHelp) != 0;
  switch (message) {
    case WM_PAINT:
      // Hidden around the painting, since drawing over a visible caret would leave traces of it.
      HideDraftCaret();
      PaintDraftWindow();
      ShowDraftCaret();
      return 0;
    case WM_SETCURSOR:
      // Outside the client area the default handling picks the cursor.
      if (LOWORD(LPARAM_LONG(lParam)) != HTCLIENT) break;
      SetCursor(help ? LoadCursor(ProgramInstance(), MAKEINTRESOURCE(kCursorHelp))
                     : LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM)));
      return TRUE;
    case WM_VSCROLL:
      // Scrolling by the bar ends a drag in progress and gives up its capture.
      if (Draft.Dragging) {
        Draft.Dragging = false;
        ReleaseCapture();
      }
      DraftVerticalScroll(WORD(wParam), short(LOWORD(LPARAM_LONG(lParam))));
      return 0;
    case WM_LBUTTONDOWN:
      if (!help) ButtonDown(wParam, x, y);
      return 0;
    case WM_MOUSEMOVE:
      // Both are needed: a move with the button down after a sentence click finds Dragging false
      // and leaves the selection alone.
      if (Draft.Dragging && (wParam & MK_LBUTTON)) DragStep(wParam, lParam, x, y);
      return 0;
    case WM_LBUTTONUP:
      if (help) {
        if (LayoutInput.requestHelp) LayoutInput.requestHelp();
        return 0;
      }
      Draft.Dragging = false;
      // The next drag then starts without a scroll direction left over from this one.
      Draft.AutoScroll = kDraftNoAutoScroll;
      PlaceDraftCaret(false);
      ShowDraftCaret();
      // Released here even if the drag ended earlier, because ButtonDown takes the capture on
      // every press it handles.
      ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK:
      if (!help) DoubleClick(wParam);
      return 0;
    case WM_RBUTTONDOWN:
      if (!help && (wParam & MK_CONTROL)) DropSelection(wParam, x, y);
      return 0;
    case WM_KEYDOWN:
      return HandleDraftKeyDown(WORD(wParam), KeyRepeatCount(lParam), true);
    default:
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
