// The layout window's mouse and keys: which story a press edits (a frame,
// a header or footer band, the footnote area, the main text), the click,
// drag, release and double-click, the paced auto-scroll, the cursors, the
// key filter and the typing pause.
#include "view/input.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/reflow.h"
#include "engine/caretplace.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/footarea.h"
#include "engine/framelists.h"
#include "engine/headerfooter.h"
#include "engine/linerec.h"
#include "engine/linerec_frames.h"
#include "engine/notes.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/story.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "view/caret.h"
#include "view/framepointer.h"
#include "view/mapping.h"
#include "view/modes.h"
#include "view/viewstate.h"

// Turns the layout window's mouse messages, auto-scroll timer and keys into caret, selection and
// frame actions. RouteLayoutMouse hands a left press, move, release or double-click to its
// handler; a press on no frame first settles which story is edited (header or footer band,
// footnote area, main text), and ClickInText then puts the caret there. Frame, selection and
// reflow work is reached through the LayoutInput hooks, which may be null and are tested before
// use. View.ButtonDown, View.PressPoint and Drag carry a drag from press to release. Order
// matters: waiting reflow is flushed before a press is hit-tested, and the highlight goes before
// the edited story changes, because it belongs to the old one.
LayoutInputHooks LayoutInput{};

namespace {

constexpr WORD kMsgSecondPageHeader = 22;
constexpr WORD kMsgFrameOverlapped = 123;
constexpr WORD kMsgTextWontFit = 232;
constexpr WORD kHelpSecondPageHeader = 1034;
constexpr WORD kHelpFrameOverlapped = 1025;
constexpr WORD kHelpTextWontFit = 1075;
constexpr DWORD kFrameShapeEdited = 0x00000004;

// The last pointer move of a drag, replayed by the auto-scroll.
struct DragState {
  WPARAM keys = 0;
  // Kept in the packed form of the message, since AutoScroll sends it back as the lParam of a
  // WM_MOUSEMOVE.
  LPARAM point = 0;
};
DragState Drag;

// The string is loaded here just to learn whether the resource has it; when it is absent or empty,
// the built-in text is shown instead, with the same style and help context.
void Message(WORD id, const char* text, WORD style, WORD help) {
  char buffer[256];
  if (LoadResString(id, buffer, sizeof buffer) > 0)
    ShowResMessage(App.FrameWindow, id, style, help);
  else
    AppMessageBox(App.FrameWindow, text, nullptr, style, help);
}

// The casts to short keep the sign: with the mouse captured, a point left of or above the window
// is negative. A low word of 0xFFF6 must give -10, not 65526, or Move would take it for a point
// far to the right.
POINT PointOf(LPARAM lParam) { return POINT{short(LOWORD(lParam)), short(HIWORD(lParam))}; }

// Compares the two ends only; the moving end is not consulted. Equal paragraph and offset mean an
// empty selection, whatever the caret position is.
bool HasSelection() {
  return Selection.SelectionStart.paragraph != Selection.SelectionEnd.paragraph ||
         Selection.SelectionStart.offset != Selection.SelectionEnd.offset;
}

// No current list counts as the main text, so a caller need not have entered a story first.
bool EditingMainText() { return !FlowRects.CurrentTfpList || FlowRects.CurrentTfpList == &FlowRects.PageTfpList; }
bool EditingFootnotes() { return FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList; }

// One region with a first line is enough; an empty chain gives false. Callers use it to refuse a
// story that has nothing laid out for the caret to stand on.
bool ChainHasLines(HLOCAL chain) {
  for (HLOCAL r = chain; r; r = TfpOf(r)->next)
    if (TfpOf(r)->firstLine != kNoRecord) return true;
  return false;
}

// Does nothing while another story is edited, so going from a frame to a footnote does not
// overwrite the kept main text place with a position inside the frame.
void SaveMainCaret() {
  if (EditingMainText()) View.SavedMainCaret = {Selection.CaretParagraph, Selection.CaretOffset};
}

// The edited story changes: the highlight goes first.
void ClearHighlight(bool storyChanges) {
  if (storyChanges && LayoutInput.clearHighlight) LayoutInput.clearHighlight();
}

// Stricter than EditingMainText: a null current list is treated as a change of story here and
// takes the highlight off.
void EditMainText() {
  ClearHighlight(FlowRects.CurrentTfpList != &FlowRects.PageTfpList);
  UseMainTextContext();
}

// All footnotes share one area list, so going from one footnote to another does not count as a
// change of story and leaves the highlight to the caller.
void EditFootnotes(RecordHandle* stream) {
  ClearHighlight(!EditingFootnotes());
  EditFootnoteStory(stream);
}

// The address of the frame's own textAreas field identifies its story, so the comparison tells a
// second entry into the same frame from a move out of another one.
void EditFrameText(HLOCAL frame) {
  ClearHighlight(FlowRects.CurrentTfpList != &Rec<FrameRecord>(frame)->textAreas);
  EditFrameStory(frame);
}

bool HeaderOrFooter(const FrameRecord* f) { return f->flags & (kFrameHeader | kFrameFooter); }

// The header or footer frame of the shown page's layout under a page
// point in the top or bottom margin band; 0 when none.
HLOCAL HeaderFooterAt(POINT page) {
  const PageDescription* d = ShownPageDescription();
  const PageLayout* layout = Rec<PageLayout>(FlowRects.CurrentPageLayout);
  if (!d || !layout) return 0;
  // The margins are made int because page.y can be negative. With a height of 15840 and margins of
  // 1440, y 1439 and 14401 are in a band, while 1440 and 14400 are not.
  bool band = page.y < int(d->topMargin) || page.y > int(d->height) - int(d->bottomMargin);
  if (!band || page.x < 0 || page.x > int(d->width)) return 0;
  for (HLOCAL h = layout->frames; h; h = Rec<FrameRecord>(h)->next) {
    const FrameRecord* f = Rec<FrameRecord>(h);
    if (!HeaderOrFooter(f) || !FrameShownOnPage(h, Shown.ShownPage, FlowRects.CurrentPageLayout)) continue;
    // Edges count as inside, and the first matching frame in list order wins where two overlap.
    if (page.x >= f->left && page.x <= f->right && page.y >= f->top && page.y <= f->bottom) return h;
  }
  return 0;
}

// The header or footer being edited is let go (its handles drawn again).
void LeaveHeaderFooter() { LeaveHeaderFooterText(); }

// Enters a header's or footer's text; false (and the reason shown) when
// it cannot be edited on this page.
bool EnterHeaderFooter(HLOCAL frame) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  const PageLayout* layout = Rec<PageLayout>(FlowRects.CurrentPageLayout);
  // Header and footer have separate second-page options, so each kind of frame is checked against
  // its own. On the layout's first page such a frame is refused before any selection or caret
  // state has changed.
  bool secondPage = ((f->flags & kFrameHeader) && (layout->options & kLayoutHeaderOnSecondPage)) ||
                    ((f->flags & kFrameFooter) && (layout->options & kLayoutFooterOnSecondPage));
  if (secondPage && IsFirstPageOfLayout(Shown.ShownPage)) {
    Message(kMsgSecondPageHeader, "Header/Footer is a 2nd page Header/Footer. Please go to page 2 to edit it.",
            kMbIconInformation, kHelpSecondPageHeader);
    return false;
  }
  if (!ChainHasLines(f->textAreas)) {
    Message(kMsgFrameOverlapped, "This frame's text will not display because it is completely overlapped.",
            kMbIconInformation, kHelpFrameOverlapped);
    return false;
  }
  // A header or footer already being edited skips this step, so another click in it just moves the
  // caret.
  if (!((f->flags & kFrameSelected) && (f->flags & kFrameTextEdited))) {
    if (!EditingFootnotes()) SaveMainCaret();
    // Another header or footer being edited is let go.
    EnterHeaderFooterText(frame, FlowRects.CurrentPageLayout);
  }
  EditFrameText(frame);
  ForgetTextWontFit();
  return true;
}

// The page point lies within the footnote area's lines.
bool InFootnoteArea(POINT page) {
  HLOCAL first = FlowRects.FootnoteTfpList;
  if (!first || !ChainHasLines(first)) return false;
  // The top comes from the first region, raised by its adjustment, and the bottom is the lowest of
  // the whole chain. With top 12000, adjustment 100 and bottoms 13000 and 13400, y from 11900 to
  // 13400 matches. x is not tested, so the side margins beside the notes count too.
  int top = TfpOf(first)->top - TfpOf(first)->topAdjust, bottom = TfpOf(first)->bottom;
  for (HLOCAL r = first; r; r = TfpOf(r)->next) bottom = std::max<int>(bottom, TfpOf(r)->bottom);
  return page.y >= top && page.y <= bottom;
}

// Footnote text: the stream becomes the footnote the caret's line shows.
void FollowFootnoteOfCaret() {
  // Must run after the click has placed the caret, because the line under the caret is what tells
  // which footnote was hit. A line with number 0 leaves the stream as it is.
  if (!EditingFootnotes() || Caret.line == kNoRecord) return;
  const LineRecord* l = LockLine(Caret.line);
  WORD number = l->footnoteNumber;
  UnlockLine(Caret.line, false);
  if (RecordHandle* stream = number ? FootnoteStream(number) : nullptr) EditStream(stream);
}

// Frames are selected as frames: not a header or footer, nor a frame
// whose text is edited.
bool FramesHoldTheSelection() {
  // A non-zero count is not enough: the header/footer bit and a frame whose text is edited both
  // still need a text caret. Release relies on this to decide whether to show it.
  WORD count = PageFrame.SelectedFrameCount;
  if (!count || (count & kHeaderFooterSelected)) return false;
  HLOCAL frame = FindSelectedFrame(nullptr);
  return frame && !(Rec<FrameRecord>(frame)->flags & kFrameTextEdited);
}

// The program's own cursor resource comes first, with a system cursor as the fallback when it
// cannot be loaded.
HCURSOR ProgramCursor(WORD id, WORD fallback) {
  HCURSOR c = LoadCursor(ProgramInstance(), MAKEINTRESOURCE(id));
  return c ? c : LoadCursor(0, MAKEINTRESOURCE(fallback));
}

void FrameClick(HLOCAL frame, POINT pt, WORD keys) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  bool pictureEdited = Shown.ViewMode & kViewModePictureEdit;
  // A click in the frame whose text is being edited is a text click. While a picture is edited in
  // place this path is barred, so the press ends the picture edit below.
  if ((f->flags & kFrameSelected) && (f->flags & kFrameTextEdited) && !pictureEdited) {
    EditFrameText(frame);
    ClickInText(pt, keys, false);
    return;
  }
  if (pictureEdited)
    SetDisplayMode(kViewModeLayout);
  else
    LeaveHeaderFooter();
  if (LayoutInput.clearHighlight) LayoutInput.clearHighlight();
  // From here on Move and Release ask frameDragInProgress, and so treat the rest of the gesture as
  // a frame drag and not as a text selection.
  if (LayoutInput.beginFrameDrag) LayoutInput.beginFrameDrag(frame, pt);
  SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
}

void Press(HWND hwnd, bool left, WORD keys, POINT pt) {
  // A right press has one use, moving the selected text to the point. It needs Ctrl and a
  // selection and is ignored while the keyboard works frames.
  if (!left && (!(keys & MK_CONTROL) || View.KeyboardFrameSelection || !HasSelection())) return;
  // Taken before anything else because ClickInText collapses the selection, and the right-button
  // move at the end needs the old one back.
  TextPosition before{Selection.CaretParagraph, Selection.CaretOffset};
  TextPosition beforeStart = Selection.SelectionStart, beforeEnd = Selection.SelectionEnd,
               beforeMoving = Selection.SelectionMovingEnd;
  // A right press neither sets ButtonDown nor takes the capture, so no drag can follow from it.
  if (left) {
    View.ButtonDown = true;
    View.PressPoint = pt;
    SetCapture(hwnd);
  }
  // Lines must be up to date before the point is matched to a frame, a band or a text position.
  if (LayoutInput.flushReflow) LayoutInput.flushReflow();
  if (Shown.ViewMode & kViewModeFramePlacement) {
    if (!left) return;
    SetCursor(ProgramCursor(kCursorFramePlacement, IDC_CROSS));
    if (LayoutInput.beginRubberBand && LayoutInput.beginRubberBand(pt)) return;
    // Off the page (or no frame code): placement ends, the press is a
    // click in the main text.
    if (Shown.ViewMode & kViewModeFramePlacement) SetDisplayMode(kViewModeLayout);
    EditMainText();
    ClickInText(pt, keys, false);
    return;
  }
  if ((Document.PageFrames || Document.AnchoredFrames) && LayoutInput.pickFrame) {
    if (HLOCAL frame = LayoutInput.pickFrame(pt, left && (keys & MK_CONTROL))) {
      if (left) FrameClick(frame, pt, keys);
      // A right press on a frame ends here: selected text is not moved into a frame by this route.
      return;
    }
  }
  bool deselected = false;
  // A header or footer selection is left out, as EnterHeaderFooter and LeaveHeaderFooter deal with
  // it below. The deselected flag makes a Shift+click that let frames go act as a plain click, and
  // stops a right press from moving text.
  if (PageFrame.SelectedFrameCount && PageFrame.SelectedFrameCount != kHeaderFooterSelected) {
    if (LayoutInput.deselectFrames) LayoutInput.deselectFrames();
    deselected = true;
  }
  POINT page = ClientToPage(pt.x, pt.y);
  HLOCAL band = HeaderFooterAt(page);
  // When EnterHeaderFooter refuses, its message has been shown and the press goes on to the
  // footnote or main text test, so the click still lands in a story.
  if (band && EnterHeaderFooter(band)) {
    // The header's or footer's text is edited now.
  } else if (InFootnoteArea(page)) {
    LeaveHeaderFooter();
    SaveMainCaret();
    // Which footnote was hit is not known yet, so the current stream is passed on;
    // FollowFootnoteOfCaret corrects it once the caret has a line.
    EditFootnotes(DocumentText.CurrentStream);
  } else {
    LeaveHeaderFooter();
    EditMainText();
  }
  // For the right button Shift and Ctrl are stripped, otherwise the click would extend the
  // selection or select a sentence. The unstripped Shift is passed to moveSelectionTo below.
  ClickInText(pt, WORD(left ? keys : keys & ~(MK_SHIFT | MK_CONTROL)), deselected);
  FollowFootnoteOfCaret();
  if (!left && !deselected && LayoutInput.moveSelectionTo) {
    // The move starts from the caret and selection before the press; the
    // caret's place stays where the click put it.
    SetCaret(before);
    SetSelection(beforeStart, beforeEnd, beforeMoving);
    LayoutInput.moveSelectionTo(pt, keys & MK_SHIFT);
  }
}

void Move(HWND hwnd, WPARAM keys, LPARAM lParam) {
  POINT pt = PointOf(lParam);
  // With the keyboard frame selection the space bar stands for the button, so its key state is
  // accepted where MK_LBUTTON would be missing.
  bool dragging = View.ButtonDown && ((keys & MK_LBUTTON) || (View.KeyboardFrameSelection && GetKeyState(' ') < 0));
  if (!dragging) {
    SetLayoutCursor(pt);
    return;
  }
  if (Shown.ViewMode & kViewModeFramePlacement) {
    SetCursor(ProgramCursor(kCursorFramePlacement, IDC_CROSS));
    if (LayoutInput.trackRubberBand) LayoutInput.trackRubberBand(pt);
  } else if (LayoutInput.frameDragInProgress && LayoutInput.frameDragInProgress()) {
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
    if (LayoutInput.trackFrameDrag) LayoutInput.trackFrameDrag(pt);
  } else if (!(Shown.ViewMode & kViewModePictureEdit)) {
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM)));
    if (LayoutInput.dragSelectTo) LayoutInput.dragSelectTo(pt);
    if (HasSelection()) HideTextCaret();
  }
  // Outside the window the drag goes on by itself, paced, while the
  // button is held.
  Drag = {keys, lParam};
  // The right and bottom edges are exclusive: in a client 600 pixels wide x 599 is inside and x
  // 600 outside.
  bool outside = pt.x < 0 || pt.y < 0 || pt.x >= View.ClientWidth || pt.y >= View.ClientHeight;
  if (outside && !View.AutoScrollTimer) {
    // If SetTimer fails the flag stays false, and the next move outside the window tries again.
    View.AutoScrollTimer = SetTimer(hwnd, kAutoScrollTimer, kAutoScrollInterval, nullptr) != 0;
  } else if (!outside) {
    StopAutoScroll();
  }
}

void Release(POINT pt) {
  bool wasDown = View.ButtonDown;
  View.ButtonDown = false;
  StopAutoScroll();
  if (wasDown) ReleaseCapture();
  if (Shown.ViewMode & kViewModeFramePlacement) {
    RECT band{};
    // A release on the very pixel of the press spans no rectangle: placement mode ends and no
    // frame is created.
    bool made = pt.x != View.PressPoint.x || pt.y != View.PressPoint.y;
    if (made && LayoutInput.endRubberBand) made = LayoutInput.endRubberBand(pt, &band);
    if (!made || !LayoutInput.pushArgument) {
      SetDisplayMode(kViewModeLayout);
    } else {
      // The create command gets its rectangle through pushed arguments, so all four go in first,
      // in the order left, top, right, bottom, and the command is sent after them.
      for (LONG v : {band.left, band.top, band.right, band.bottom}) LayoutInput.pushArgument(short(v));
      SendMessage(GetParent(View.LayoutWindow), WM_COMMAND, kCmdCreateFrame, 0);
    }
  } else if (LayoutInput.frameDragInProgress && LayoutInput.frameDragInProgress() && LayoutInput.endFrameDrag) {
    LayoutInput.endFrameDrag(pt);
  }
  // No caret while frames are selected (their handles stand for it).
  if (!HasSelection() && !FramesHoldTheSelection()) ShowTextCaret();
}

// Windows sends a double-click in place of the second button-down, so Press has not run for it:
// this handler takes no capture and sets no ButtonDown.
void DoubleClick(POINT pt) {
  if (Shown.ViewMode & kViewModePictureEdit) return;
  if (Pagination.TextWontFit) {
    Message(kMsgTextWontFit, "Cannot place your text on any succeeding page with the present settings.", kMbIconStop,
            kHelpTextWontFit);
    return;
  }
  HLOCAL frame = LayoutInput.pickFrame && (Document.PageFrames || Document.AnchoredFrames)
                     ? LayoutInput.pickFrame(pt, false)
                     : 0;
  // The header/footer mark is not a number of frames, so it is turned into 0; a double-click in
  // header text then goes on to the text selection.
  WORD selected = PageFrame.SelectedFrameCount == kHeaderFooterSelected ? 0 : PageFrame.SelectedFrameCount;
  bool frameText = frame && (Rec<FrameRecord>(frame)->flags & kFrameTextEdited);
  // Frames selected as frames open for editing. With two selected the picked frame always opens;
  // with one it opens unless its text is already being edited, in which case the double-click
  // belongs to the text.
  if (frame && (selected > 1 || (selected == 1 && !frameText))) {
    if (LayoutInput.editPickedFrame) LayoutInput.editPickedFrame(frame);
    return;
  }
  if (LayoutInput.textDoubleClick) LayoutInput.textDoubleClick(pt);
  if (HasSelection()) HideTextCaret();
}

// The replayed move, only while the drag really goes on: the button-down
// flag, the capture and the button itself.
void AutoScroll(HWND hwnd) {
  // If any of the three is missing the drag is over: ButtonDown ends up false and the timer stops,
  // so later moves just set the cursor.
  if (!View.ButtonDown || GetCapture() != hwnd || GetKeyState(VK_LBUTTON) >= 0) {
    View.ButtonDown = View.ButtonDown && GetCapture() == hwnd && GetKeyState(VK_LBUTTON) < 0;
    StopAutoScroll();
    return;
  }
  MSG waiting;
  // A real move or button message already waiting goes first. It is only looked at, not removed,
  // and the replay is dropped for this tick.
  if (PeekMessage(&waiting, hwnd, WM_MOUSEMOVE, WM_LBUTTONUP, PM_NOREMOVE)) return;
  // Sending the old point again makes Move extend the drag once more, although the pointer itself
  // stands still outside the window.
  SendMessage(hwnd, WM_MOUSEMOVE, Drag.keys, Drag.point);
}

}  // namespace

void StopAutoScroll() {
  // Callers need not check whether the timer runs. The flag is cleared even when the window is
  // gone, so a later drag can start a new timer.
  if (!View.AutoScrollTimer) return;
  if (View.LayoutWindow) KillTimer(View.LayoutWindow, kAutoScrollTimer);
  View.AutoScrollTimer = false;
}

namespace {

// A plain press on a shown note's mark, to open the note at the release.
bool NoteMarkPressed = false;

// Whether a press that put the caret lies on the mark of a note code at
// the caret (the code after it or before it): the mark is a box half as
// wide as its line is high, centred where the code stands.
bool PressOnNoteMark(POINT client) {
  if (!(Shown.DisplayOptions & kDisplayNotes) || Selection.CaretParagraph == kNoRecord) return false;
  const RecordHandle p = Selection.CaretParagraph;
  const WORD at = Selection.CaretOffset;
  // A caret behind the code stands 5 positions after its start. The test at >= 5 keeps the WORD
  // subtraction from wrapping: 3 - 5 would become 65534.
  if (!NoteCodeAt(p, at) && !(at >= 5 && NoteCodeAt(p, WORD(at - 5)))) return false;
  POINT mark = PageToClient(Caret.x, Caret.y);
  int height = 16;
  if (Caret.line != kNoRecord)
    if (const LineRecord* l = LockLine(Caret.line)) {
      // The line height in pixels comes from mapping two page points, so it follows the zoom; it
      // is held to at least 1. The 16 above serves when the caret has no line.
      height = std::max<int>(PageToClient(Caret.x, Caret.y + l->height).y - mark.y, 1);
      UnlockLine(Caret.line, false);
    }
  return std::abs(client.x - mark.x) <= std::max(2, 5 * height / 18);
}

}  // namespace

void ClickInText(POINT client, WORD keys, bool framesDeselected) {
  // Cleared before the early return for Shift, so that a mark left from an earlier press cannot
  // open a note at this release.
  NoteMarkPressed = false;
  SetKeyboardFrameSelection(false);
  SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM)));
  // Typing after a click is an operation of its own.
  BeginUndoOperation();
  if ((keys & MK_SHIFT) && !framesDeselected) {
    // With nothing selected the selection is first put on the caret, which makes the caret's old
    // place the fixed end of the extension.
    if (!HasSelection()) CollapseSelectionOnCaret();
    if (LayoutInput.extendSelectionTo) LayoutInput.extendSelectionTo(client);
    HideTextCaret();
    return;
  }
  if (LayoutInput.clearHighlight) LayoutInput.clearHighlight();
  SetCaretFromPoint(client);
  CollapseSelectionOnCaret();
  ShowTextCaret();
  // Tested after the caret is placed, since the mark is looked for at the caret's position and
  // line.
  NoteMarkPressed = !(keys & (MK_SHIFT | MK_CONTROL)) && PressOnNoteMark(client);
  if ((keys & MK_CONTROL) && LayoutInput.selectSentence) {
    LayoutInput.selectSentence();
    LocateCaret();
    HideTextCaret();
    // Moving the mouse does not extend the sentence.
    View.ButtonDown = false;
  }
}

bool IsPointInFrame(HLOCAL frame, POINT client) {
  const FrameRecord* f = Rec<FrameRecord>(frame);
  if (!f) return false;
  // Compared in client pixels, with right and bottom exclusive, so two frames that share an edge
  // do not both claim a point on it.
  POINT a = PageToClient(f->left, f->top), b = PageToClient(f->right, f->bottom);
  bool inside = client.x >= a.x && client.x < b.x && client.y >= a.y && client.y < b.y;
  // A miss leaves FrameHitCode as it was, so read it only after a true result.
  if (inside) View.FrameHitCode = kFrameHitInside;
  return inside;
}

void SetLayoutCursor(POINT client) {
  WORD system = IDC_IBEAM;
  HCURSOR cursor = 0;
  // The order is the priority: busy beats frame placement, which beats help, which beats whatever
  // frame lies under the pointer. Over plain text the I-beam set at the start remains.
  if (LayoutInput.busy && LayoutInput.busy()) {
    system = IDC_WAIT;
  } else if (Shown.ViewMode & kViewModeFramePlacement) {
    cursor = ProgramCursor(kCursorFramePlacement, IDC_CROSS);
  } else if (Shown.ViewMode & kViewModeHelp) {
    cursor = ProgramCursor(kCursorHelp, IDC_ARROW);
  } else if (LayoutInput.pickFrame && (Document.PageFrames || Document.AnchoredFrames)) {
    if (HLOCAL frame = LayoutInput.pickFrame(client, false)) {
      const FrameRecord* f = Rec<FrameRecord>(frame);
      bool textEdited = (f->flags & kFrameSelected) && (f->flags & kFrameTextEdited);
      // The frame whose picture is edited in place: its library's cursor.
      if ((Shown.ViewMode & kViewModePictureEdit) && (f->flags & kFrameSelected)) return;
      system = textEdited ? IDC_IBEAM : IDC_ARROW;
    }
  }
  SetCursor(cursor ? cursor : LoadCursor(0, MAKEINTRESOURCE(system)));
}

LRESULT RouteLayoutMouse(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // During an in-place picture edit the hook sees mouse messages first; a non-zero answer ends the
  // handling here. A message it declines takes the normal route, where a press on a frame ends the
  // picture edit.
  if ((Shown.ViewMode & kViewModePictureEdit) && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST &&
      LayoutInput.passPictureMessage && LayoutInput.passPictureMessage(message, wParam, lParam))
    return 0;
  const bool help = Shown.ViewMode & kViewModeHelp;
  POINT pt = PointOf(lParam);
  switch (message) {
    case WM_MOUSEMOVE:
      if (help) {
        SetLayoutCursor(pt);
        return 0;
      }
      Move(hwnd, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
      // In help mode left presses and double-clicks are swallowed, and the release asks for the
      // help.
      if (!help) Press(hwnd, true, WORD(wParam), pt);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (!help) DoubleClick(pt);
      return 0;
    case WM_LBUTTONUP:
      if (help) {
        SetDisplayMode(kViewModeHelp);
        if (LayoutInput.requestHelp) LayoutInput.requestHelp();
        return 0;
      }
      Release(pt);
      // Only a click on the mark opens its note, not a drag that began there.
      if (NoteMarkPressed && !HasSelection() && LayoutInput.openNoteAtCaret) {
        // Cleared before the hook runs, so that messages handled while the note is open do not
        // find the press still pending.
        NoteMarkPressed = false;
        LayoutInput.openNoteAtCaret();
      }
      NoteMarkPressed = false;
      return 0;
    case WM_RBUTTONDOWN:
      Press(hwnd, false, WORD(wParam), pt);
      return 0;
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return 0;
    case WM_TIMER:
      if (wParam == kAutoScrollTimer) {
        // Posted, so that it yields to the real mouse messages queued.
        PostMessage(hwnd, AM_AUTOSCROLL, Drag.keys, Drag.point);
        // The message just posted still arrives, but AutoScroll makes the same checks and drops
        // it.
        if (!View.ButtonDown || GetCapture() != hwnd) StopAutoScroll();
      }
      return 0;
    case AM_AUTOSCROLL:
      AutoScroll(hwnd);
      return 0;
    default:
      return 0;
  }
}

bool HandleLayoutKeyDown(WORD key, LPARAM lParam, bool checkMouse) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  // Space is the left button while the keys work frames.
  if (key == VK_SPACE && FramePointerActive() && !(Shown.ViewMode & kViewModePictureEdit)) {
    SimulateFrameClick(true);
    return true;
  }
  // Keys that type characters are WM_CHAR's.
  if ((key >= 41 && key <= 45) || (key >= 47 && key <= 53) || (key >= 55 && key <= 111)) return false;
  if (key < 33 || key > 127) {
    // Three codes above 127 are let through: 189 (minus) in any state, 190 (period) and 188
    // (comma) with Ctrl and without Alt.
    bool kept = key == 189 || (ctrl && !alt && (key == 190 || key == 188));
    if (!kept) return false;
  }
  if (checkMouse && GetKeyState(VK_LBUTTON) < 0) return false;
  if (key == '6' || key == 189) {
    // Ctrl with 6 or minus: an optional hyphen, typed.
    if (!ctrl) return false;
    PostMessage(GetParent(View.LayoutWindow), WM_CHAR, 45, 0);
    return true;
  }
  if (LayoutInput.flushReflow) LayoutInput.flushReflow();
  // Covers F1 to F16, numbered from 1: F3 is 114, so 114 - 112 + 1 = 3. During the keyboard frame
  // selection the key is still consumed, but no style is applied.
  if (key >= VK_F1 && key <= VK_F1 + 15) {
    if (!View.KeyboardFrameSelection && LayoutInput.applyStyleKey) LayoutInput.applyStyleKey(key - VK_F1 + 1);
    return true;
  }
  if (Pagination.TextWontFit) {
    Message(kMsgTextWontFit, "Cannot place your text on any succeeding page with the present settings.", kMbIconStop,
            kHelpTextWontFit);
    return true;
  }
  if (LayoutInput.navigateKey) LayoutInput.navigateKey(key, lParam, ctrl);
  return true;
}

bool HandleLayoutKeyUp(WORD key) {
  // Claims the space bar's release only if its press was taken as a simulated button, so an
  // ordinary space release is passed on.
  if (key != VK_SPACE || !FramePointer.ButtonDown) return false;
  SimulateFrameClick(false);
  return true;
}

void TypingPauseTick() {
  // An echoed line is placed again after two ticks without typing.
  ReflowTimerTick();
  // At 0 the countdown is idle. Started at 3, two ticks only count down, the third does the work
  // below, and later ticks stop here until the value is set again.
  if (View.TypingPause <= 0) return;
  if (--View.TypingPause > 0) return;
  if (Caret.line == kNoRecord) return;
  const LineRecord* l = LockLine(Caret.line);
  // The flag is copied out before the unlock, because the hook that follows may replace the line.
  bool pending = l->flagsD & kLineEchoPending;
  UnlockLine(Caret.line, false);
  if (pending && LayoutInput.reflowTypedLine) LayoutInput.reflowTypedLine();
}

namespace {

DWORD BandFlag(bool footer) { return footer ? kFrameFooter : kFrameHeader; }

// The shown page layout's header (footer) frame shown on the shown page.
HLOCAL ShownBandFrame(bool footer) {
  const PageLayout* layout = Rec<PageLayout>(FlowRects.CurrentPageLayout);
  if (!layout) return 0;
  for (HLOCAL h = layout->frames; h; h = Rec<FrameRecord>(h)->next)
    if ((Rec<FrameRecord>(h)->flags & BandFlag(footer)) &&
        FrameShownOnPage(h, Shown.ShownPage, FlowRects.CurrentPageLayout))
      return h;
  return 0;
}

}  // namespace

bool HeaderFooterTextReachable(bool footer) {
  if (!LayoutViewShown()) return false;
  const PageDescription* d = ShownPageDescription();
  // A margin of 0 leaves no band on the page for the text to stand in.
  if (!d || (footer ? d->bottomMargin : d->topMargin) == 0) return false;
  // While a header or footer is edited, the one already selected is reported as not reachable; the
  // other one is.
  if (PageFrame.SelectedFrameCount == kHeaderFooterSelected) {
    HLOCAL selected = ShownBandFrame(footer);
    return !(selected && (Rec<FrameRecord>(selected)->flags & kFrameSelected));
  }
  const PageLayout* layout = Rec<PageLayout>(FlowRects.CurrentPageLayout);
  WORD second = footer ? kLayoutFooterOnSecondPage : kLayoutHeaderOnSecondPage;
  // The same first-page rule as in EnterHeaderFooter, but answered without a message.
  return !(layout && (layout->options & second) && IsFirstPageOfLayout(Shown.ShownPage));
}

bool GoToHeaderFooterText(bool footer) {
  if (LayoutInput.flushReflow) LayoutInput.flushReflow();
  HLOCAL frame = ShownBandFrame(footer);
  // Checked before the display mode or the frame selection is touched, so a failure here leaves
  // the view as it was.
  if (!frame || !ChainHasLines(Rec<FrameRecord>(frame)->textAreas)) return false;
  if (Shown.ViewMode & kViewModeFramePlacement) SetDisplayMode(kViewModeLayout);
  if (PageFrame.SelectedFrameCount && PageFrame.SelectedFrameCount != kHeaderFooterSelected &&
      LayoutInput.deselectFrames)
    LayoutInput.deselectFrames();
  if (!EnterHeaderFooter(frame)) return false;
  if (LayoutInput.clearHighlight) LayoutInput.clearHighlight();
  RecordHandle first = Rec<FrameRecord>(frame)->text;
  // The text may begin with codes where the caret cannot stand, so the first allowed stop from 0
  // on is used and not 0 itself.
  WORD offset = first != kNoRecord ? CaretStopAtOrAfter(first, 0) : 0;
  SetCaretAndCollapse({first, offset});
  RecomputeCaretPosition();
  UpdateTextCaret();
  return true;
}

namespace {

bool IsFootnoteCode(const BYTE* t, WORD a, WORD length) {
  // The bound on a + 1 keeps a field code in the paragraph's last byte from being read past the
  // end.
  return t[a] == kFieldCode && a + 1 < length && t[a + 1] == 'F';
}

// The last footnote code of the paragraph with from <= a < to, or whose
// item ends at the caret (to == kNoOffset: none); kNoOffset when none.
WORD LastFootnoteCodeIn(RecordHandle h, WORD from, WORD to, WORD caret) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return kNoOffset;
  WORD found = kNoOffset;
  if (p->flags & kParaSpecialCodes) {
    if (BYTE* t = LockTextBlock(p)) {
      WORD length = p->length;
      for (WORD a = 0; a < length && t[a] != 0;) {
        WORD next = StepOverCode(t, a, length);
        // A caret value other than kNoOffset switches to caret mode, and from and to are ignored.
        // For an item from 10 to 15, carets 10 to 15 match and 16 does not. Where one item ends
        // and another begins at the caret, the later one overwrites the first.
        bool inRange = caret != kNoOffset ? (a == caret || (a < caret && next >= caret)) : (a >= from && a < to);
        if (inRange && IsFootnoteCode(t, a, length)) found = a;
        // A step that does not advance would loop forever on a damaged code, so the scan stops
        // there.
        if (next <= a) break;
        a = next;
      }
      UnlockTextBlock(p);
    }
  }
  UnlockParagraph(h, false);
  return found;
}

// Footnote codes of the main text before the position: the code's number
// less one.
WORD FootnoteCodesBefore(RecordHandle paragraph, WORD offset) {
  // Walks from the head of the main text, counting whole paragraphs and the last one up to offset.
  // For the third footnote's code it returns 2, and callers add 1 to get the number 3.
  WORD count = 0;
  for (RecordHandle q = DocumentText.MainTextHead; q != kNoRecord; q = NextParagraph(q)) {
    ParagraphRecord* p = LockParagraph(q);
    if (!p) break;
    if (BYTE* t = LockTextBlock(p)) {
      WORD end = q == paragraph ? offset : p->length;
      for (WORD a = 0; a < end && a < p->length && t[a];) {
        if (IsFootnoteCode(t, a, p->length)) ++count;
        WORD next = StepOverCode(t, a, p->length);
        if (next <= a) break;
        a = next;
      }
      UnlockTextBlock(p);
    }
    UnlockParagraph(q, false);
    if (q == paragraph) break;
  }
  return count;
}

// Equal positions count as in order. For different paragraphs the list is followed forward from a,
// so the cost grows with the distance, and reaching the end without meeting b gives false.
bool ComesBefore(const TextPosition& a, const TextPosition& b) {
  if (a.paragraph == b.paragraph) return a.offset <= b.offset;
  for (RecordHandle h = a.paragraph; h != kNoRecord; h = NextParagraph(h))
    if (h == b.paragraph) return true;
  return false;
}

}  // namespace

WORD FootnoteNumberAtCaret() {
  // Both the area list and the stream must say main text; a null stream passes.
  if (!EditingMainText() || (DocumentText.CurrentStream && DocumentText.CurrentStream != &DocumentText.MainTextHead) ||
      Selection.CaretParagraph == kNoRecord)
    return 0;
  TextPosition from = Selection.SelectionStart, to = Selection.SelectionEnd;
  if (!HasSelection()) {
    WORD at = LastFootnoteCodeIn(Selection.CaretParagraph, 0, 0, Selection.CaretOffset);
    return at == kNoOffset ? 0 : WORD(FootnoteCodesBefore(Selection.CaretParagraph, at) + 1);
  }
  // The swap works on local copies, so the selection itself keeps its ends.
  if (!ComesBefore(from, to)) std::swap(from, to);
  for (RecordHandle h = from.paragraph; h != kNoRecord; h = NextParagraph(h)) {
    WORD start = h == from.paragraph ? from.offset : 0;
    WORD end = h == to.paragraph ? to.offset : WORD(0xFFFE);
    WORD at = LastFootnoteCodeIn(h, start, end, kNoOffset);
    // The search stops at the first selected paragraph that holds a footnote code, but takes the
    // last code in it. If that paragraph has notes 2 and 3 and the next has 4, the answer is 3.
    if (at != kNoOffset) return WORD(FootnoteCodesBefore(h, at) + 1);
    if (h == to.paragraph) break;
  }
  return 0;
}

bool FootnoteTextReachable() {
  return LayoutViewShown() && DocumentHasFootnotes() && FootnoteNumberAtCaret() != 0;
}

bool GoToFootnoteText() {
  // Read before the story changes, as the number is 0 once the main text is no longer the one
  // edited.
  WORD number = FootnoteNumberAtCaret();
  RecordHandle* stream = number ? FootnoteStream(number) : nullptr;
  if (!stream || *stream == kNoRecord) return false;
  LeaveHeaderFooter();
  // Has to come before EditFootnotes, after which SaveMainCaret would no longer record anything.
  SaveMainCaret();
  EditFootnotes(stream);
  RecordHandle first = *stream;
  WORD offset = CaretStopAtOrAfter(first, 0);
  SetCaretAndCollapse({first, offset});
  RecomputeCaretPosition();
  UpdateTextCaret();
  return true;
}

void EditStreamAt(RecordHandle* stream, HLOCAL frame, RecordHandle paragraph, WORD offset) {
  if (LayoutInput.clearHighlight) LayoutInput.clearHighlight();
  SaveMainCaret();
  LeaveHeaderFooter();
  if (PageFrame.SelectedFrameCount && LayoutInput.deselectFrames) LayoutInput.deselectFrames();
  // No frame means the stream is a footnote's; otherwise the story is entered through the frame
  // and the stream argument is not used.
  if (!frame) {
    EditFootnotes(stream);
  } else {
    // Headers and footers are marked by a function of their own; an ordinary frame is selected and
    // flagged as text-edited directly.
    if (HeaderOrFooter(Rec<FrameRecord>(frame))) {
      MarkHeaderFooterEdited(frame);
    } else {
      SelectFrame(frame);
      Rec<FrameRecord>(frame)->flags |= kFrameTextEdited;
    }
    EditFrameText(frame);
  }
  SetCaretAndCollapse({paragraph, offset});
  SetCaretPage(0);
}

// A position in a paragraph of the main text, within its length.
bool InMainText(TextPosition at) {
  // The saved caret can outlive its paragraph, so the handle is tested first. The walk is still
  // needed because a live paragraph may belong to another story. The offset must be below the
  // length, so one equal to it fails.
  if (at.paragraph == kNoRecord || !IsLiveParagraph(at.paragraph)) return false;
  for (RecordHandle p = DocumentText.MainTextHead; p != kNoRecord;) {
    const ParagraphRecord* r = LockParagraph(p);
    if (!r) return false;
    RecordHandle next = r->next;
    bool here = p == at.paragraph && at.offset < r->length;
    UnlockParagraph(p, false);
    if (here) return true;
    p = next;
  }
  return false;
}

void EnterStoryForUndo(HLOCAL frame, RecordHandle* stream, HLOCAL* list, HLOCAL* description) {
  if (LayoutInput.clearHighlight) LayoutInput.clearHighlight();
  SaveMainCaret();
  // A header or footer, and frames selected as frames, are let go.
  LeaveHeaderFooter();
  DeselectHeaderFooterFrame();
  if (PageFrame.SelectedFrameCount) {
    if (LayoutInput.deselectFrames)
      LayoutInput.deselectFrames();
    else
      DeselectAllFrames();
  }
  if (frame) {
    FrameRecord* f = Rec<FrameRecord>(frame);
    // A frame on another page: its page is shown.
    bool placed = !(f->flags & (kFrameFloating | kFrameRepeating | kFrameHeader | kFrameFooter));
    if (placed && f->page && f->page != Shown.ShownPage) {
      MainTextContext context;
      FormatToPage(f->page, false, true);
    }
    SelectFrame(frame);
    if (HeaderOrFooter(f))
      MarkHeaderFooterEdited(frame);
    else
      f->flags |= kFrameTextEdited;
    ScrollToFrame(frame, false);
  }
  ClearHighlight(FlowRects.CurrentTfpList != list);
  EditStory(stream, list, description);
  // An empty stream gives no paragraph and offset 0. For the main text the kept caret replaces the
  // start when it still lies in that text.
  TextPosition caret{*stream, *stream != kNoRecord ? ParagraphStartOffset(*stream) : WORD(0)};
  if (stream == &DocumentText.MainTextHead && InMainText(View.SavedMainCaret)) caret = View.SavedMainCaret;
  SetCaretAndCollapse(caret);
  // For a story other than the main text the placed position is set to the new caret here, so it
  // does not keep pointing into the story just left.
  if (stream != &DocumentText.MainTextHead) View.PlacedPosition = caret;
}
