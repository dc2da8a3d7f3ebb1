// BUTTON: push buttons, check boxes, radio buttons, group boxes and user
// buttons, in the classic look.

#include "platform/controls.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "user/dialog_records.h"
#include "user/menu_records.h"

namespace {

// Window words of a button.
constexpr int kStateWord = 0;  // BST_ bits
// Byte offsets into the window's extra bytes: each word takes two, so the state, font and action
// words fill 0 to 5. A further word needs a larger cbWndExtra in RegisterButtonClass.
constexpr int kFontWord = 2;
constexpr int kActionWord = 4;  // ODA_ bits of an owner-drawn button's next WM_DRAWITEM

DWORD Type(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK; }
UINT State(HWND h) { return GetWindowWord(h, kStateWord); }
void SetState(HWND h, UINT s) { SetWindowWord(h, kStateWord, WORD(s)); }

bool IsPush(DWORD t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON; }

void Notify(HWND h, WORD code) {
  if (HWND parent = GetParent(h)) SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), CommandFromControl(h, code));
}

void Redraw(HWND h, UINT action = ODA_DRAWENTIRE) {
  // An owner-drawn button tells its parent what changed; a full repaint wins.
  if (Type(h) == BS_OWNERDRAW) {
    // Actions gather here until Paint reads and clears them, so a selection and a focus change
    // that share one paint both reach the parent.
    UINT pending = GetWindowWord(h, kActionWord);
    SetWindowWord(h, kActionWord, WORD((pending & ODA_DRAWENTIRE) ? ODA_DRAWENTIRE : (pending | action)));
  }
  InvalidateRect(h, nullptr, FALSE);
  // Paints at once instead of when the queue runs dry, so a press shows before the click is acted
  // on.
  UpdateWindow(h);
}

void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// Mouse moves and key repeats call this again and again. Only a real change passes the test, so
// the parent gets one BN_HILITE or BN_UNHILITE per change and the button doesn't flicker.
void SetPushed(HWND h, bool pushed) {
  UINT s = State(h);
  if (bool(s & BST_PUSHED) == pushed) return;
  SetState(h, pushed ? (s | BST_PUSHED) : (s & ~BST_PUSHED));
  if (Type(h) == BS_USERBUTTON) Notify(h, pushed ? BN_HILITE : BN_UNHILITE);
  Redraw(h, ODA_SELECT);
}

void DrawLabel(HDC dc, HWND h, RECT box, bool center, bool grayed) {
  char text[256] = {};
  GetWindowText(h, text, sizeof text);
  MenuText t = SplitMenuText(text);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int w = LOWORD(GetTextExtent(dc, t.label.c_str(), int(t.label.size())));
  // In a box from 0 to 100 a label 40 wide starts at 30 when centred, otherwise at the box's left
  // edge.
  int x = center ? (box.left + box.right - w) / 2 : box.left;
  int y = (box.top + box.bottom - tm.tmHeight) / 2;
  // An enabled label takes the colour already set in the DC, so the caller must choose it
  // beforehand.
  DrawMenuLabel(dc, x, y, t, grayed ? GetSysColor(COLOR_GRAYTEXT) : COLORREF(GetTextColor(dc)));
  if ((State(h) & BST_FOCUS) && !t.label.empty()) {
    RECT f{x - 2, y, x + w + 2, y + tm.tmHeight};
    DrawFocusRect(dc, &f);
  }
}

// Draws from the outside in: frame, face, edges, label. For a 50 by 20 button the face is 1,1 to
// 49,19, or 2,2 to 48,18 with the thicker default frame.
void PaintPush(HWND h, HDC dc, RECT r, bool isDefault) {
  bool pushed = State(h) & BST_PUSHED;
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  int border = isDefault ? 2 : 1;
  // The frame with its corners cut, as the classic buttons have it.
  Fill(dc, {r.left + 1, r.top, r.right - 1, r.top + border}, frame);
  Fill(dc, {r.left + 1, r.bottom - border, r.right - 1, r.bottom}, frame);
  Fill(dc, {r.left, r.top + 1, r.left + border, r.bottom - 1}, frame);
  Fill(dc, {r.right - border, r.top + 1, r.right, r.bottom - 1}, frame);
  RECT face{r.left + border, r.top + border, r.right - border, r.bottom - border};
  Fill(dc, face, GetSysColor(COLOR_BTNFACE));
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  if (pushed) {
    Fill(dc, {face.left, face.top, face.right, face.top + 1}, shadow);
    Fill(dc, {face.left, face.top, face.left + 1, face.bottom}, shadow);
  } else {
    Fill(dc, {face.left, face.top, face.right - 1, face.top + 2}, light);
    Fill(dc, {face.left, face.top, face.left + 2, face.bottom - 1}, light);
    // The shadow goes on after the light and overlaps it at the top right and bottom left, which
    // makes the slanted corner joints. Swapping the order would change them.
    Fill(dc, {face.left + 1, face.bottom - 2, face.right, face.bottom}, shadow);
    Fill(dc, {face.right - 2, face.top + 1, face.right, face.bottom}, shadow);
  }
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT label = face;
  // The label moves one pixel right and down with the press, and its focus rectangle moves along
  // since both come from this box.
  if (pushed) OffsetRect(&label, 1, 1);
  DrawLabel(dc, h, label, true, !IsWindowEnabled(h));
}

void PaintCheck(HWND h, HDC dc, RECT r, HBRUSH back, bool radio) {
  FillRect(dc, &r, back);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int size = 12;
  // Centres the 12 pixel box: in a button 20 high it runs from 4 to 16.
  int top = (r.top + r.bottom - size) / 2;
  bool left = DWORD(GetWindowLong(h, GWL_STYLE)) & BS_LEFTTEXT;
  int boxLeft = left ? r.right - size : r.left;
  RECT box{boxLeft, top, boxLeft + size, top + size};
  UINT s = State(h);
  HBRUSH white = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, white);
  if (radio) {
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    if (s & BST_CHECKED) {
      HBRUSH dot = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
      SelectObject(dc, dot);
      Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
      // The dot brush must leave the DC before it is deleted, so the white one goes back in first.
      SelectObject(dc, white);
      DeleteObject(dot);
    }
  } else {
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    if (s & (BST_CHECKED | BST_INDETERMINATE)) {
      if (s & BST_INDETERMINATE) Fill(dc, {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2},
                                      GetSysColor(COLOR_GRAYTEXT));
      if (s & BST_CHECKED) {
        MoveToEx(dc, box.left, box.top, nullptr);
        LineTo(dc, box.right, box.bottom);
        // LineTo leaves out its end point, hence the shifted ends. With a box from 0 to 12 this
        // stroke runs from 11,0 to 0,11 and the other from 0,0 to 11,11.
        MoveToEx(dc, box.right - 1, box.top, nullptr);
        LineTo(dc, box.left - 1, box.bottom);
      }
    }
  }
  // The old brush and pen return to the DC before the new ones are deleted, as GDI objects must
  // not be deleted while selected.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  DeleteObject(white);
  RECT label = left ? RECT{r.left, r.top, box.left - 4, r.bottom} : RECT{box.right + 4, r.top, r.right, r.bottom};
  DrawLabel(dc, h, label, false, !IsWindowEnabled(h));
}

// Draws only the frame and the title strip. The interior is left alone, so the controls inside the
// box are not painted over.
void PaintGroup(HWND h, HDC dc, RECT r, HBRUSH back) {
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int mid = r.top + tm.tmHeight / 2;
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  RECT f{r.left, mid, r.right, r.bottom};
  FrameRect(dc, &f, frame);
  DeleteObject(frame);
  char text[256] = {};
  GetWindowText(h, text, sizeof text);
  MenuText t = SplitMenuText(text);
  if (t.label.empty()) return;
  int w = LOWORD(GetTextExtent(dc, t.label.c_str(), int(t.label.size())));
  // Cuts a gap in the frame for the title. For a label 40 wide the gap runs from 6 to 50 and the
  // text from 8 to 48, two pixels clear on each side. An empty title has returned above and keeps
  // the frame whole.
  RECT under{r.left + 6, r.top, r.left + 10 + w, r.top + tm.tmHeight};
  FillRect(dc, &under, back);
  DrawMenuLabel(dc, r.left + 8, r.top, t, IsWindowEnabled(h) ? COLORREF(GetTextColor(dc)) : GetSysColor(COLOR_GRAYTEXT));
}

void Paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  HFONT font = GetWindowWord(h, kFontWord);
  // With no font set the DC keeps its own, and oldFont stays 0 so that nothing is restored at the
  // end.
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : 0;
  DWORD t = Type(h);
  HBRUSH back = ControlColors(h, dc, CTLCOLOR_BTN);
  switch (t) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      PaintPush(h, dc, r, t == BS_DEFPUSHBUTTON);
      break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      PaintCheck(h, dc, r, back, false);
      break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      PaintCheck(h, dc, r, back, true);
      break;
    case BS_GROUPBOX:
      PaintGroup(h, dc, r, back);
      break;
    case BS_OWNERDRAW: {
      UINT action = GetWindowWord(h, kActionWord);
      // Cleared before the parent draws, so a change made while it handles WM_DRAWITEM is kept for
      // the next paint. A word of 0 means the paint did not come from Redraw, and the whole button
      // is asked for.
      SetWindowWord(h, kActionWord, 0);
      UINT s = State(h);
      DRAWITEMSTRUCT d{ODT_BUTTON, UINT(GetDlgCtrlID(h)), 0, action ? action : ODA_DRAWENTIRE,
                       UINT(((s & BST_PUSHED) ? ODS_SELECTED : 0) | ((s & BST_FOCUS) ? ODS_FOCUS : 0) |
                            (IsWindowEnabled(h) ? 0 : ODS_DISABLED)),
                       h, dc, r, 0};
      if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, WPARAM(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&d));
      break;
    }
    default:
      break;
  }
  if (oldFont) SelectObject(dc, oldFont);
  // The paint ends before BN_PAINT goes out, so the parent of a user button draws outside this
  // BeginPaint and EndPaint pair.
  EndPaint(h, &ps);
  // A user button is painted by its parent.
  if (t == BS_USERBUTTON) Notify(h, BN_PAINT);
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD t = Type(h);
  switch (msg) {
    case WM_GETDLGCODE:
      if (IsPush(t)) return DLGC_BUTTON | (t == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (t == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      // A group box lets clicks through to the controls inside it.
      if (t == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(h, msg, wParam, lParam);
    case BM_GETCHECK:
      return State(h) & (BST_CHECKED | BST_INDETERMINATE);
    case BM_SETCHECK: {
      // Replaces the two check bits only. A button that is pushed and focused stays so, and stray
      // bits in wParam are masked off.
      UINT s = (State(h) & ~(BST_CHECKED | BST_INDETERMINATE)) | (wParam & (BST_CHECKED | BST_INDETERMINATE));
      if (s != State(h)) {
        SetState(h, s);
        Redraw(h);
      }
      return 0;
    }
    case BM_GETSTATE:
      return State(h);
    case BM_SETSTATE:
      SetPushed(h, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      // Swaps the type bits and keeps the rest of the style. Type reads the style afresh on each
      // call, so the next message already sees the new kind.
      DWORD style = (DWORD(GetWindowLong(h, GWL_STYLE)) & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK);
      SetWindowLong(h, GWL_STYLE, LONG(style));
      if (lParam) Redraw(h);
      return 0;
    }
    case WM_SETFONT:
      // Only the handle is kept, and the button never deletes it. The font must live as long as
      // the button may paint with it.
      SetWindowWord(h, kFontWord, wParam);
      if (lParam) Redraw(h);
      return 0;
    case WM_GETFONT:
      return GetWindowWord(h, kFontWord);
    case WM_PAINT:
      Paint(h);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, which avoids a flash before Paint draws.
      return 1;
    case WM_LBUTTONDBLCLK:
      // These kinds report the double click. The others fall through and treat it as a second
      // press, so that quick clicks on a check box each count.
      if (t == BS_USERBUTTON || t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) {
        Notify(h, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (t == BS_GROUPBOX) return 0;
      // Focus moves first because losing it clears the push and gives up the capture. The press is
      // then set up on a settled state.
      SetFocus(h);
      SetCapture(h);
      SetPushed(h, true);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == h) {
        RECT r;
        GetClientRect(h, &r);
        // While the capture is held, dragging off the button lifts it and dragging back pushes it
        // again.
        SetPushed(h, PtInRect(&r, MAKEPOINT(lParam)));
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == h) {
        ReleaseCapture();
        // The pushed bit tells whether the pointer was last seen inside, so it is read before
        // SetPushed clears it. Letting go outside clicks nothing.
        bool inside = State(h) & BST_PUSHED;
        SetPushed(h, false);
        if (inside) ClickButton(h);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && t != BS_GROUPBOX) SetPushed(h, true);
      return 0;
    case WM_KEYUP:
      // A space released here counts only if it was also pressed here. One pressed in another
      // control finds the bit clear.
      if (wParam == VK_SPACE && (State(h) & BST_PUSHED)) {
        SetPushed(h, false);
        ClickButton(h);
      }
      return 0;
    case WM_SETFOCUS:
      SetState(h, State(h) | BST_FOCUS);
      Redraw(h, ODA_FOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus cancels a press under way: with the pushed bit gone, a later release of
      // the space bar does not click.
      SetState(h, State(h) & ~(BST_FOCUS | BST_PUSHED));
      if (GetCapture() == h) ReleaseCapture();
      Redraw(h, ODA_FOCUS);
      return 0;
    case WM_ENABLE:
      if (!wParam && t == BS_USERBUTTON) Notify(h, BN_DISABLE);
      Redraw(h);
      return 0;
    case WM_SETTEXT: {
      // The new text is stored first, since the redraw reads it back with GetWindowText.
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      Redraw(h);
      return r;
    }
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace

// Completes a click from mouse or keyboard: automatic kinds update their check state, then the
// parent is told. The window is tested first because the parent may have destroyed or disabled it
// while handling a notification from SetPushed.
void ClickButton(HWND h) {
  if (!IsWindow(h) || !IsWindowEnabled(h)) return;
  DWORD t = Type(h);
  UINT s = State(h);
  if (t == BS_AUTOCHECKBOX) {
    SendMessage(h, BM_SETCHECK, (s & BST_CHECKED) ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (t == BS_AUTO3STATE) {
    // The cycle runs unchecked, checked, indeterminate and back to unchecked.
    UINT next = (s & BST_CHECKED) ? BST_INDETERMINATE : (s & BST_INDETERMINATE) ? BST_UNCHECKED : BST_CHECKED;
    SendMessage(h, BM_SETCHECK, next, 0);
  } else if (t == BS_AUTORADIOBUTTON) {
    // The other automatic radio buttons of its group go off.
    HWND parent = GetParent(h);
    // The walk goes round the group and ends on returning to this button, or when there is no next
    // item.
    for (HWND c = GetNextDlgGroupItem(parent, h, FALSE); c && c != h; c = GetNextDlgGroupItem(parent, c, FALSE))
      if (Type(c) == BS_AUTORADIOBUTTON) SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
  }
  // Sent last, so a parent that asks for the check state in its handler gets the new one.
  Notify(h, BN_CLICKED);
}

void RegisterButtonClass() {
  WNDCLASS wc{};
  // A class that is already registered is left as it is, so calling this again does no harm.
  if (GetClassInfo(0, "button", &wc)) return;
  // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive, and BN_DOUBLECLICKED would never be sent.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = ButtonProc;
  // Three words of two bytes. They start as zero: unchecked, no font and no pending action.
  wc.cbWndExtra = 6;
  wc.lpszClassName = "button";
  RegisterClass(&wc);
}
