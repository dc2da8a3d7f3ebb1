// The text walk as the user sees it: the "Checking ..." labels, the popup
// over the frame window while a walk runs, and the stream's frame shown
// selected.
#include "shell/textwalk.h"

#include <algorithm>

#include "engine/document.h"
#include "engine/findpattern.h"
#include "engine/framelists.h"
#include "engine/linefmt.h"
#include "engine/paginate.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/textwalk.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/place.h"
#include "view/caret.h"
#include "view/draft.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/scroll.h"
#include "view/select.h"
#include "view/viewstate.h"

// Names the part of the document a text walk has reached, in a dialog control or in a small popup
// centred over the frame window, and puts a found match on screen. The popup keeps no text:
// FINDSTATPROC reads TextWalk.Kind at each paint, so WalkPopupReaches only has to have it
// repainted when the kind changes. ShowFoundText takes the caret to the match's stream, selects
// the match and, in the layout view, leaves it to KeepFoundTextVisible to get the text out from
// under the dialog.
WalkPopupState WalkPopup;

// The window goes first, because clearing the state drops the only handle kept here.
void ResetWalkPopup() {
  if (WalkPopup.Window) DestroyWindow(WalkPopup.Window);
  WalkPopup = WalkPopupState{};
}

namespace {

constexpr int kPopupWidth = 325;
constexpr int kPopupHeight = 30;

}  // namespace

WORD WalkStatusString(WORD kind) {
  switch (kind) {
    case kWalkPageFrames: return kStrCheckingFixedFrames;
    case kWalkFootnotes: return kStrCheckingFootnotes;
    case kWalkAnchoredFrames: return kStrCheckingFloatingFrames;
    case kWalkLayoutFrames: return kStrCheckingRepeatingFrames;
    default: return kStrCheckingMainBody;
  }
}

void ShowWalkStatus(HWND dialog, int control) {
  char line[64] = "";
  LoadResString(WalkStatusString(TextWalk.Kind), line, sizeof line);
  SetDlgItemText(dialog, control, line);
}

void ShowWalkPopup() {
  RECT client{};
  GetClientRect(App.FrameWindow, &client);
  // A client area 645 wide puts the popup at (645 - 325) / 2 = 160. The point is then turned into
  // screen coordinates, which a WS_POPUP window is placed by.
  POINT at{(client.right - kPopupWidth) / 2, (client.bottom - kPopupHeight) / 2};
  ClientToScreen(App.FrameWindow, &at);
  char name[32] = "";
  LoadResString(kStrFindPopupClass, name, sizeof name);
  WalkPopup.Window = CreateWindow(name, "", WS_POPUP | WS_DLGFRAME, at.x, at.y, kPopupWidth, kPopupHeight,
                                App.FrameWindow, 0, ProgramInstance(), nullptr);
  if (!WalkPopup.Window) return;
  // Shown without activation, so the window in use keeps the keyboard; UpdateWindow paints the
  // label at once instead of waiting for the message queue.
  ShowWindow(WalkPopup.Window, SW_SHOWNOACTIVATE);
  UpdateWindow(WalkPopup.Window);
}

// Takes the kind from before the step and compares it with the current one, so a walk that stays
// in one kind causes no flicker. The TRUE erases the old label, which may be longer than the new
// one.
void WalkPopupReaches(WORD previousKind) {
  if (!WalkPopup.Window || previousKind == TextWalk.Kind) return;
  InvalidateRect(WalkPopup.Window, nullptr, TRUE);
  UpdateWindow(WalkPopup.Window);
}

void EndWalkPopup() {
  if (WalkPopup.Window) DestroyWindow(WalkPopup.Window);
  // A zero handle makes later WalkPopupReaches calls return at once.
  WalkPopup.Window = 0;
}

LRESULT FINDSTATPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  char line[64] = "";
  int length = LoadResString(WalkStatusString(TextWalk.Kind), line, sizeof line);
  RECT r{};
  GetClientRect(hwnd, &r);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  // The extent packs the width in the low word and the height in the high word; both are needed to
  // centre the line.
  DWORD extent = GetTextExtent(dc, line, length);
  TextOut(dc, (r.right - int(LOWORD(extent))) / 2, (r.bottom - int(HIWORD(extent))) / 2, line, length);
  EndPaint(hwnd, &ps);
  return 0;
}

// Returns the frame whether or not the mark changed. A repaint is asked for only on a change,
// outside headers and footers, and with both a layout window and its DC at hand.
HLOCAL SelectStreamFrame(HLOCAL* previous) {
  bool changed = false;
  HLOCAL frame = MarkStreamFrameSelected(previous, &changed);
  if (changed && frame && !(Rec<FrameRecord>(frame)->flags & (kFrameHeader | kFrameFooter)) && View.LayoutWindow && View.ViewDC)
    InvalidateFrameHandles(frame, View.ViewDC);
  return frame;
}

int ShowFoundText(HWND dialog, bool) {
  RecordHandle h = Search.SearchParagraph;
  WORD length = ParagraphLength(h);
  if (h == kNoRecord || length == 0) return kFoundNotShown;
  // The start is held to the last position in the paragraph: with length 6, a match start of 6
  // becomes 5.
  TextPosition start{h, std::min<WORD>(Search.MatchStart, WORD(length - 1))};
  TextPosition end{h, Search.MatchEnd};
  // A paragraph mark matched: the selection runs to the next one's start.
  if (Search.MatchEnd >= length) {
    RecordHandle next = NextParagraph(h);
    end = next != kNoRecord ? TextPosition{next, 0} : TextPosition{h, WORD(length - 1)};
  }
  // Stream and frame are noted before ReturnToSavedStream, since the caret must go to the match's
  // place and not to the saved one.
  bool main = DocumentText.CurrentStream == nullptr || DocumentText.CurrentStream == &DocumentText.MainTextHead;
  RecordHandle* stream = DocumentText.CurrentStream;
  HLOCAL frame = TextWalk.Item.frame;
  ReturnToSavedStream();
  if (main) {
    DeselectAllFrames();
    DeselectHeaderFooterFrame();
    UseMainTextContext();
    PlaceCaretInStream(end.paragraph, end.offset, false, kPlaceMainText);
  } else {
    WORD footnote = FootnoteOfStream(stream);
    PlaceCaretInOtherStream(stream, footnote ? 0 : frame, footnote, end.paragraph, end.offset);
  }
  // The search stays in the match's stream, and ends there.
  KeepEditedStreamForReturn();
  // In the layout view a caret without a line can't be shown, so this returns before any selection
  // is made.
  if (LayoutViewShown() && View.LayoutWindow && Caret.line == kNoRecord) return kFoundNotShown;
  SetSelection(start, end, end);
  if (LayoutViewShown() && View.LayoutWindow) {
    UpdateHighlight();
    KeepFoundTextVisible(dialog);
  } else if (DraftViewShown()) {
    RefreshDraftView(1);
  }
  return kFoundShown;
}

// Without a dialog this only scrolls to the caret. With one, it tries to scroll the caret's line
// clear of it, and moves the dialog if that fails.
void KeepFoundTextVisible(HWND dialog) {
  if (!LayoutViewShown() || !View.LayoutWindow) return;
  ShowCaretScrolled(false);
  if (!dialog) return;
  RECT client{};
  GetClientRect(View.LayoutWindow, &client);
  RECT box{};
  GetWindowRect(dialog, &box);
  POINT a{box.left, box.top}, b{box.right, box.bottom};
  ScreenToClient(View.LayoutWindow, &a);
  ScreenToClient(View.LayoutWindow, &b);
  RECT covered{a.x, a.y, b.x, b.y}, band{};
  if (!IntersectRect(&band, &covered, &client)) return;
  const int height = std::max(LineFormat.LineCaretHeight, 1);
  // Both give the client y the line would have at another origin, by shifting the caret's page
  // position instead of scrolling, so an origin can be tried first.
  auto topAt = [&](int origin) { return PageToClient(Caret.x, Caret.y - (origin - View.OriginY)).y; };
  auto bottomAt = [&](int origin) { return PageToClient(Caret.x, Caret.y + height - (origin - View.OriginY)).y; };
  int top = topAt(View.OriginY), bottom = bottomAt(View.OriginY);
  // Only the vertical overlap counts: a line level with the dialog is treated as covered even if
  // the dialog is off to one side.
  if (bottom <= band.top || top >= band.bottom) return;
  const int lines = bottom - top;
  const int minimum = GetMinVerticalOrigin(), maximum = GetMaxVerticalOrigin();
  // The part above the dialog first, then the one below.
  const RECT parts[2] = {{client.left, client.top, client.right, band.top},
                         {client.left, band.bottom, client.right, client.bottom}};
  for (const RECT& part : parts) {
    if (part.bottom - part.top < lines) continue;
    int wantedTop = (part.top + part.bottom - lines) / 2;
    int origin = std::clamp(View.OriginY + PixelsToTwipsY(top - wantedTop), minimum, maximum);
    if (topAt(origin) >= part.top && bottomAt(origin) <= part.bottom) {
      ScrollWithinPage(origin);
      UpdateTextCaret();
      return;
    }
  }
  // No scroll frees it: the dialog goes to the screen's edge away from it.
  POINT caret{0, top};
  ClientToScreen(View.LayoutWindow, &caret);
  int screen = GetSystemMetrics(SM_CYSCREEN);
  int dialogHeight = box.bottom - box.top;
  // With a screen 600 high and a dialog of 150, a caret at 200 sends the dialog to 450; a caret at
  // 400 sends it to 0. The left edge stays.
  int y = caret.y < screen / 2 ? screen - dialogHeight : 0;
  SetWindowPos(dialog, 0, box.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
