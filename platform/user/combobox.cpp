// COMBOBOX: a field (an edit control, or for a drop-down list a painted
// selection) over a list box of its own, shown always (CBS_SIMPLE) or when
// dropped down.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/controls.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "user/dialog_records.h"

namespace {

// Implements the combo box window class by coordinating a child list box, which holds the items
// and the selection, with a field that shows the selected text. ComboProc receives the window's
// messages, finds the per-window record in g_combos, and hands each group of messages to a helper.
// The selection is not stored here: the helpers ask the list for it whenever they need it. Changes
// made by mouse or keyboard update the field first and are then reported to the parent through
// Notify. Dropping down resizes the combo box itself, so that the list below the field comes into
// view. The record must exist before the helpers run, which is why creation, sizing and
// destruction are handled ahead of the lookup check.
struct ComboState {
  HWND list = 0;
  HWND edit = 0;       // 0 for a drop-down list
  // Both heights are set once in OnCreate; later size or font changes do not alter them.
  int fieldHeight = 0;
  int fullHeight = 0;  // the height with the list dropped down
  // Stays false for CBS_SIMPLE, whose list is shown all the time, because Drop returns early for
  // that kind.
  bool dropped = false;
  // Borrowed from whoever sent WM_SETFONT; it is selected for painting but not deleted here.
  HFONT font = 0;
  // Used only without an edit control, to paint the selection highlighted.
  bool focus = false;
};

// OnCreate adds the entry and WM_NCDESTROY removes it. A std::map keeps references to its elements
// valid while others are inserted, so a handler may hold its ComboState while a message it sends
// creates another combo box.
std::map<HWND, ComboState> g_combos;

// The low two style bits hold the kind as a number, not as separate flags: CBS_SIMPLE is 1,
// CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3. Compare the result for equality; testing single bits
// would confuse 3 with 1 or 2.
DWORD Kind(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)) & 0x3; }

// SendMessage returns only after the parent has handled the notification, so the parent may query
// or change the combo box before the caller's next step runs.
void Notify(HWND h, WORD code) {
  if (HWND parent = GetParent(h)) SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), CommandFromControl(h, code));
}

std::string SelectedText(ComboState& c) {
  int i = int(SendMessage(c.list, LB_GETCURSEL, 0, 0));
  if (i < 0) return "";
  // The extra byte is for the terminator that LB_GETTEXT writes. An error length of -1 is clamped
  // to 0, which still leaves a one-byte buffer.
  std::string text(std::size_t(std::max<LRESULT>(0, SendMessage(c.list, LB_GETTEXTLEN, WPARAM(i), 0))) + 1, '\0');
  SendMessage(c.list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Callers change the list's selection first, since the text is read back from there. With no item
// selected the edit field becomes empty.
void ShowSelection(HWND h) {
  ComboState& c = g_combos[h];
  if (c.edit) {
    SetWindowText(c.edit, SelectedText(c).c_str());
    // The low word is the start and the high word the end, so 0 to 0x7FFF selects the whole text
    // and typing replaces it.
    SendMessage(c.edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  }
  InvalidateRect(h, nullptr, FALSE);
  // Paints at once, so the field is already right when a caller goes on to notify the parent.
  UpdateWindow(h);
}

void Drop(HWND h, bool down) {
  ComboState& c = g_combos[h];
  if (Kind(h) == CBS_SIMPLE || c.dropped == down) return;
  // Sent before the list appears, which lets the parent fill it on demand.
  if (down) Notify(h, CBN_DROPDOWN);
  c.dropped = down;
  RECT r;
  GetWindowRect(h, &r);
  // GetWindowRect gives screen coordinates but MoveWindow places a child in its parent's client
  // area, so the corner is converted to keep the window where it is.
  POINT o{r.left, r.top};
  ScreenToClient(GetParent(h), &o);
  MoveWindow(h, o.x, o.y, r.right - r.left, down ? c.fullHeight : c.fieldHeight, TRUE);
  ShowWindow(c.list, down ? SW_SHOW : SW_HIDE);
  InvalidateRect(h, nullptr, TRUE);
}

// The list gets its full height even while closed; the combo box's own height then decides whether
// there is room for it to show.
void LayOut(HWND h) {
  ComboState& c = g_combos[h];
  RECT r;
  GetClientRect(h, &r);
  int button = Kind(h) == CBS_SIMPLE ? 0 : GetSystemMetrics(SM_CXVSCROLL);
  if (c.edit) MoveWindow(c.edit, 0, 0, r.right - button, c.fieldHeight, TRUE);
  MoveWindow(c.list, 0, c.fieldHeight, r.right, std::max(0, c.fullHeight - c.fieldHeight), TRUE);
}

void Paint(HWND h) {
  ComboState& c = g_combos[h];
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  RECT field{0, 0, r.right, c.fieldHeight};
  HGDIOBJ oldFont = c.font ? SelectObject(dc, c.font) : 0;
  // An edit control paints its own text, so only a drop-down list draws the field here.
  if (!c.edit) {
    // Unlike the brushes created below, this one comes from ControlColors and is not deleted here.
    HBRUSH back = ControlColors(h, dc, CTLCOLOR_EDIT);
    FillRect(dc, &field, back);
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &field, frame);
    DeleteObject(frame);
    std::string text = SelectedText(c);
    RECT sel{2, 2, field.right - GetSystemMetrics(SM_CXVSCROLL) - 1, field.bottom - 2};
    if (c.focus) {
      HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &sel, hb);
      DeleteObject(hb);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    TextOut(dc, 4, (c.fieldHeight - tm.tmHeight) / 2, text.c_str(), int(text.size()));
  }
  if (Kind(h) != CBS_SIMPLE) {
    // The drop-down button with its arrow.
    int b = GetSystemMetrics(SM_CXVSCROLL);
    RECT br{field.right - b, 0, field.right, c.fieldHeight};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &br, face);
    DeleteObject(face);
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &br, frame);
    DeleteObject(frame);
    HBRUSH arrow = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
    // Four rows, each one pixel high, narrow from 7 to 5, 3 and 1 pixels and form a triangle
    // pointing down. With cx = 92 the first row spans 89 to 96 and the last 92 to 93.
    int cx = (br.left + br.right) / 2, cy = c.fieldHeight / 2 - 2;
    for (int k = 0; k < 4; ++k) {
      RECT row{cx - 3 + k, cy + k, cx + 4 - k, cy + k + 1};
      FillRect(dc, &row, arrow);
    }
    DeleteObject(arrow);
  }
  // The font must be out of the device context before EndPaint gives it back, as it belongs to
  // someone else.
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(h, &ps);
}

LRESULT OnCreate(HWND h, const CREATESTRUCT* cs) {
  DWORD style = DWORD(cs->style);
  ComboState& c = g_combos[h];
  TEXTMETRIC tm{};
  HDC dc = GetDC(h);
  GetTextMetrics(dc, &tm);
  ReleaseDC(h, dc);
  // Four pixels above and below the text: a 16-pixel font gives a 24-pixel field, and a window
  // created 100 high leaves 76 for the list.
  c.fieldHeight = tm.tmHeight + 8;
  c.fullHeight = std::max(cs->cy, c.fieldHeight);
  // LBS_NOTIFY makes the list report selection changes and double-clicks, on which OnChildCommand
  // depends.
  DWORD listStyle = WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | ((style & CBS_SORT) ? LBS_SORT : 0) |
                    ((style & 0x3) == CBS_SIMPLE ? WS_VISIBLE : 0);
  c.list = CreateWindow("listbox", "", listStyle, 0, c.fieldHeight, cs->cx, c.fullHeight - c.fieldHeight, h,
                        HMENU(1000), cs->hInstance, nullptr);
  if ((style & 0x3) != CBS_DROPDOWNLIST)
    c.edit = CreateWindow("edit", cs->lpszName ? cs->lpszName : "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0,
                          cs->cx, c.fieldHeight, h, HMENU(1001), cs->hInstance, nullptr);
  // Returning -1 from WM_CREATE makes the window creation fail; the handlers cannot work without
  // the list.
  if (!c.list) return -1;
  // Closed, a drop-down is as high as its field: the rest of the height
  // it was made with is the list's, and would cover the controls below.
  if ((style & 0x3) != CBS_SIMPLE) SetWindowPos(h, 0, 0, 0, cs->cx, c.fieldHeight, SWP_NOMOVE | SWP_NOZORDER);
  return 0;
}

// WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH: the edit field's text, or for a
// drop-down list the selected item's.
LRESULT OnText(ComboState& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
      if (c.edit) return SendMessage(c.edit, WM_SETTEXT, wParam, lParam);
      return CB_ERR;
    case WM_GETTEXT:
      if (c.edit) return SendMessage(c.edit, WM_GETTEXT, wParam, lParam);
      // The size in wParam counts the terminator, and a size of 0 is turned away so that the
      // subtraction below cannot wrap. For "London" and a size of 5, n is 4: the buffer gets
      // "Lond" and a zero, and 4 is returned.
      if (auto* buf = reinterpret_cast<char*>(lParam); buf && wParam) {
        std::string t = SelectedText(c);
        std::size_t n = std::min<std::size_t>(t.size(), wParam - 1u);
        std::memcpy(buf, t.data(), n);
        buf[n] = '\0';
        return LRESULT(n);
      }
      return 0;
    default:  // WM_GETTEXTLENGTH
      return c.edit ? SendMessage(c.edit, WM_GETTEXTLENGTH, 0, 0) : LRESULT(SelectedText(c).size());
  }
}

// The item messages the list answers as they stand.
LRESULT OnListItems(ComboState& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The list's result goes back unchanged, errors included, since LB_ERR and CB_ERR are both -1.
    case CB_ADDSTRING: return SendMessage(c.list, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return SendMessage(c.list, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return SendMessage(c.list, LB_DELETESTRING, wParam, lParam);
    case CB_GETCOUNT: return SendMessage(c.list, LB_GETCOUNT, 0, 0);
    case CB_DIR: return SendMessage(c.list, LB_DIR, wParam, lParam);
    case CB_GETCURSEL: return SendMessage(c.list, LB_GETCURSEL, 0, 0);
    case CB_GETLBTEXT: return SendMessage(c.list, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessage(c.list, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING: return SendMessage(c.list, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return SendMessage(c.list, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETITEMDATA: return SendMessage(c.list, LB_GETITEMDATA, wParam, lParam);
    default: return SendMessage(c.list, LB_SETITEMDATA, wParam, lParam);  // CB_SETITEMDATA
  }
}

// CB_RESETCONTENT, CB_SETCURSEL, CB_SELECTSTRING: the list changes and the
// field shows it.
LRESULT OnSelection(HWND h, ComboState& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case CB_RESETCONTENT:
      SendMessage(c.list, LB_RESETCONTENT, 0, 0);
      if (c.edit) SetWindowText(c.edit, "");
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case CB_SETCURSEL: {
      LRESULT r = SendMessage(c.list, LB_SETCURSEL, wParam, 0);
      // Runs even when nothing ends up selected, so clearing the selection with -1 also clears the
      // field.
      ShowSelection(h);
      return r;
    }
    default: {  // CB_SELECTSTRING
      LRESULT r = SendMessage(c.list, LB_SELECTSTRING, wParam, lParam);
      // A failed search leaves the field as it was, including text the user typed.
      if (r >= 0) ShowSelection(h);
      return r;
    }
  }
}

// The edit field's limit and selection; a drop-down list has none.
LRESULT OnEditField(ComboState& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case CB_LIMITTEXT: return c.edit ? SendMessage(c.edit, EM_LIMITTEXT, wParam, 0) : CB_ERR;
    case CB_GETEDITSEL: return c.edit ? SendMessage(c.edit, EM_GETSEL, 0, 0) : CB_ERR;
    default: return c.edit ? SendMessage(c.edit, EM_SETSEL, 0, lParam) : CB_ERR;  // CB_SETEDITSEL
  }
}

// A notification from the list or the edit field becomes the combo box's own.
LRESULT OnChildCommand(HWND h, ComboState& c, LPARAM lParam) {
  WORD code = CommandNotification(lParam);
  HWND from = CommandControl(lParam);
  if (from == c.list) {
    if (code == LBN_SELCHANGE) {
      // The field is updated before the parent hears of the change, so a parent that reads the
      // text in its handler gets the new item.
      ShowSelection(h);
      Notify(h, CBN_SELCHANGE);
    } else if (code == LBN_DBLCLK) {
      Notify(h, CBN_DBLCLK);
      Drop(h, false);
    }
  } else if (from == c.edit) {
    if (code == EN_CHANGE) Notify(h, CBN_EDITCHANGE);
    if (code == EN_UPDATE) Notify(h, CBN_EDITUPDATE);
    if (code == EN_SETFOCUS) Notify(h, CBN_SETFOCUS);
    if (code == EN_KILLFOCUS) Notify(h, CBN_KILLFOCUS);
  }
  return 0;
}

LRESULT OnSetFocus(HWND h, ComboState& c) {
  if (c.edit) {
    // The edit control's EN_SETFOCUS then comes back through OnChildCommand as CBN_SETFOCUS, so
    // sending it here too would report it twice.
    SetFocus(c.edit);
  } else {
    c.focus = true;
    InvalidateRect(h, nullptr, FALSE);
    Notify(h, CBN_SETFOCUS);
  }
  return 0;
}

LRESULT OnKillFocus(HWND h, ComboState& c) {
  if (!c.edit) {
    c.focus = false;
    InvalidateRect(h, nullptr, FALSE);
    Notify(h, CBN_KILLFOCUS);
  }
  Drop(h, false);
  return 0;
}

// WM_KEYDOWN, WM_SYSKEYDOWN: F4 or Alt+arrow drops the list; the arrows,
// Home and End move the selection.
LRESULT OnKey(HWND h, ComboState& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool alt = GetKeyState(VK_MENU) & 0x8000;
  if (wParam == VK_F4 || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
    Drop(h, !c.dropped);
    return 0;
  }
  // Alt combinations arrive as WM_SYSKEYDOWN, so only plain keys move the selection.
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_HOME || wParam == VK_END)) {
    int before = int(SendMessage(c.list, LB_GETCURSEL, 0, 0));
    // With nothing selected, Down picks the first item directly instead of leaving the step to the
    // list.
    if (before < 0 && wParam == VK_DOWN) {
      SendMessage(c.list, LB_SETCURSEL, 0, 0);
    } else {
      SendMessage(c.list, WM_KEYDOWN, wParam, lParam);
    }
    // A key that moves nothing, such as Up on the first item, causes no repaint or notification
    // here.
    if (int(SendMessage(c.list, LB_GETCURSEL, 0, 0)) != before) {
      ShowSelection(h);
      Notify(h, CBN_SELCHANGE);
    }
    return 0;
  }
  // Closes the list but does not consume the key, which still reaches DefWindowProc.
  if (wParam == VK_RETURN || wParam == VK_ESCAPE) Drop(h, false);
  return DefWindowProc(h, msg, wParam, lParam);
}

// A drop-down list selects the next item that starts with the typed letter.
LRESULT OnChar(HWND h, ComboState& c, WPARAM wParam) {
  if (!c.edit && wParam > ' ') {
    char key[2] = {char(wParam), 0};
    // LB_FINDSTRING starts after the given item and wraps round, so repeating a letter cycles
    // through its matches. With Apple, Avocado and Banana and Apple selected, "a" picks Avocado
    // and another "a" returns to Apple. A current selection of -1 searches from the top.
    int i = int(SendMessage(c.list, LB_FINDSTRING, WPARAM(SendMessage(c.list, LB_GETCURSEL, 0, 0)),
                            reinterpret_cast<LPARAM>(key)));
    if (i >= 0) {
      SendMessage(c.list, LB_SETCURSEL, WPARAM(i), 0);
      ShowSelection(h);
      Notify(h, CBN_SELCHANGE);
    }
  }
  return 0;
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto found = g_combos.find(h);
  switch (msg) {
    case WM_CREATE:
      return OnCreate(h, reinterpret_cast<CREATESTRUCT*>(lParam));
    case WM_SIZE:
      if (found != g_combos.end()) LayOut(h);
      return 0;
    case WM_WINDOWPOSCHANGED:
      if (found != g_combos.end()) LayOut(h);
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_NCDESTROY:
      // Window handles can be reused, so a record left behind would attach itself to a later
      // window.
      g_combos.erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    default:
      break;
  }
  // Covers messages that arrive before WM_CREATE has made the record.
  if (found == g_combos.end()) return DefWindowProc(h, msg, wParam, lParam);
  ComboState& c = found->second;
  switch (msg) {
    case WM_GETDLGCODE:
      // Asks the dialog manager to deliver characters and arrow keys here instead of using them to
      // move between controls.
      return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_SETFONT:
      c.font = wParam;
      if (c.edit) SendMessage(c.edit, WM_SETFONT, wParam, lParam);
      SendMessage(c.list, WM_SETFONT, wParam, lParam);
      return 0;
    case WM_GETFONT:
      return c.font;
    case WM_CTLCOLOR:
      // The edit field and the list ask the combo box's parent.
      return GetParent(h) ? SendMessage(GetParent(h), WM_CTLCOLOR, wParam, lParam) : 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return OnText(c, msg, wParam, lParam);
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_DELETESTRING:
    case CB_GETCOUNT:
    case CB_DIR:
    case CB_GETCURSEL:
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_GETITEMDATA:
    case CB_SETITEMDATA:
      return OnListItems(c, msg, wParam, lParam);
    case CB_RESETCONTENT:
    case CB_SETCURSEL:
    case CB_SELECTSTRING:
      return OnSelection(h, c, msg, wParam, lParam);
    case CB_LIMITTEXT:
    case CB_GETEDITSEL:
    case CB_SETEDITSEL:
      return OnEditField(c, msg, wParam, lParam);
    case CB_SHOWDROPDOWN:
      Drop(h, wParam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c.dropped;
    case WM_COMMAND:
      return OnChildCommand(h, c, lParam);
    case WM_SETFOCUS:
      return OnSetFocus(h, c);
    case WM_KILLFOCUS:
      return OnKillFocus(h, c);
    case WM_LBUTTONDOWN:
      SetFocus(h);
      Drop(h, !c.dropped);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return OnKey(h, c, msg, wParam, lParam);
    case WM_CHAR:
      return OnChar(h, c, wParam);
    case WM_PAINT:
      Paint(h);
      return 0;
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace

HWND ComboListOf(HWND combo) {
  // Uses find rather than the index operator, so asking about a window that is not a combo box
  // returns 0 without adding a record.
  auto it = g_combos.find(combo);
  return it != g_combos.end() ? it->second.list : HWND(0);
}

void RegisterComboBoxClass() {
  WNDCLASS wc{};
  // Makes repeated calls harmless: a class that is already registered is left alone.
  if (GetClassInfo(0, "combobox", &wc)) return;
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = ComboProc;
  wc.lpszClassName = "combobox";
  RegisterClass(&wc);
}
