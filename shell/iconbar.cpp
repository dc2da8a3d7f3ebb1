// The icon bar: its definitions read from the program's resource, the
// buttons painted in the icon face (toggling icons by their state), a
// press tracked until its release, the command sent to the frame window,
// the typing-mode strip when the status line is hidden, and Show/Hide.
#include "shell/iconbar.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "engine/shown.h"
#include "platform/font.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/profile.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/helplink.h"
#include "shell/panes.h"
#include "shell/statusline.h"
#include "view/mapping.h"
#include "view/tabruler.h"
#include "view/viewcmds.h"
#include "view/viewstate.h"

// Runs the column of icon buttons beside the page and the dialog that chooses what they do.
// Startup.IconSlots holds each slot's command and glyph; painting, hit-testing and tracking all
// take their geometry from IconSlotRect, which needs the metrics set by SetIconMetrics. A press is
// remembered in IconBar until its release, which sends the slot's command to the frame window. The
// dialog works on indexes into a list of definitions parsed from a resource, and touches the live
// slots only when CmdIcons runs after OK. Cancel empties that list, which is how CmdIcons knows
// there is nothing to store.
IconBarState IconBar;

// Clears the gap and button height along with the press being tracked, so SetIconMetrics has to
// run again before the slots are measured or painted.
void ResetIconBar() { IconBar = IconBarState{}; }

namespace {

constexpr WORD kDefOptionsIconBar = 0x04;
// A press on no button in help mode: the pseudo-slot 13, help on the bar.
constexpr int kHelpPseudoSlot = 12;
constexpr WORD kIconBarHelpContext = 2;
bool HelpModeOn() { return (Shown.ViewMode & kViewModeHelp) != 0; }
constexpr WORD kDisplayStatusBar = 0x0400;
constexpr WORD kStrInsert = 358, kStrTypeOver = 359;
// Values of the low word of CmdShowIconBar's dialogResult that force a state; other values leave
// it a toggle.
constexpr LONG kShowOnly = 2, kHideOnly = 3;

// A decimal number after blanks and tabs; false when there is none.
bool ReadNumber(std::string_view line, std::size_t* at, unsigned long* value) {
  while (*at < line.size() && (line[*at] == ' ' || line[*at] == '\t')) ++*at;
  // Requires at least one digit, so a sign or a letter here is a failure and not a zero.
  if (*at >= line.size() || line[*at] < '0' || line[*at] > '9') return false;
  unsigned long v = 0;
  while (*at < line.size() && line[*at] >= '0' && line[*at] <= '9') {
    v = v * 10 + unsigned(line[*at] - '0');
    // Checked after each digit, so v is at most 0xFFFFFF before the next multiplication and cannot
    // overflow 32 bits. On this failure *at has already moved, and the callers give up on the
    // line.
    if (v > 0xFFFFFF) return false;
    ++*at;
  }
  *value = v;
  return true;
}

bool StatusLineShown() { return (Shown.DisplayOptions & kDisplayStatusBar) != 0; }

// The typing-mode strip at the bar's foot, level with the status line's
// place (only while the status line is hidden).
RECT TypingStrip() {
  // Spans one row height ending where the style-name pane begins: with StyleName.y at 400 and RowH
  // at 20 it runs from 380 to 400.
  int top = PaneLayout.StyleName.y - PaneLayout.RowH;
  return RECT{0, top, 31, PaneLayout.StyleName.y};
}

// Returns -1 for the gaps between buttons and for the typing strip. The strip is tested first
// because PaintBar draws it after the buttons, so where they overlap the strip is what the user
// sees.
int SlotAt(POINT p) {
  if (!StatusLineShown()) {
    RECT strip = TypingStrip();
    if (PtInRect(&strip, p)) return -1;
  }
  for (int slot = 0; slot < kIconSlotCount; ++slot) {
    RECT r = IconSlotRect(slot);
    if (PtInRect(&r, p)) return slot;
  }
  return -1;
}

void InvalidateSlot(int slot) {
  HWND bar = PaneWindow(kChildIconBar);
  if (!bar || slot < 0) return;
  RECT r = IconSlotRect(slot);
  // No erase is asked for, because PaintBar fills the whole button before it draws the glyph.
  InvalidateRect(bar, &r, FALSE);
}

void PaintBar(HWND hwnd, HDC dc, const RECT& paint) {
  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  HGDIOBJ oldFont = Startup.SideFont ? SelectObject(dc, Startup.SideFont) : HGDIOBJ(0);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  for (int slot = 0; slot < kIconSlotCount; ++slot) {
    const IconSlot& s = Startup.IconSlots[slot];
    RECT r = IconSlotRect(slot), meet;
    // A slot with no command is not even filled here, so removing a glyph that was there before
    // depends on the window's background being erased.
    if (!s.command || !IntersectRect(&meet, &r, &paint)) continue;
    FillRect(dc, &r, window);
    char glyph[2] = {char(IconGlyph(s)), 0};
    TextOut(dc, 0, r.top, glyph, 1);
    // The pressed look is an inversion over the fresh fill and glyph, so it cannot be applied
    // twice by repeated paints.
    if (slot == IconBar.Tracked && IconBar.Pressed) InvertRect(dc, &r);
  }
  // The icon face is put back before the strip is drawn, since the strip shows words and not
  // glyphs.
  if (oldFont) SelectObject(dc, oldFont);
  if (!StatusLineShown()) {
    RECT strip = TypingStrip();
    FillRect(dc, &strip, window);
    char text[16];
    LoadResString(StatusPanes.Overtype ? kStrTypeOver : kStrInsert, text, sizeof text);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    int width = LOWORD(GetTextExtent(dc, text, int(std::strlen(text))));
    // Centres the word in the 31-pixel bar but keeps its start on it: a width of 21 starts at 5,
    // while a width of 40 would give -4 and is moved to 1.
    TextOut(dc, std::max(1, (31 - width) / 2), strip.top + 1, text, int(std::strlen(text)));
  }
  DeleteObject(window);
  static_cast<void>(hwnd);
}

}  // namespace

// Reads a count line, then one line per definition with command, glyph and label numbers. With the
// text "2", "500 65 700", "501 66 701" it returns two definitions. A missing or unreadable count
// gives an empty list.
std::vector<IconDefinition> ParseIconDefinitions(std::string_view text) {
  std::vector<IconDefinition> out;
  // The text ends at a NUL or Ctrl+Z.
  std::size_t end = text.find_first_of(std::string_view("\0\x1A", 2));
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::size_t line = 0;
  auto nextLine = [&](std::string_view* l) {
    if (line >= text.size()) return false;
    std::size_t feed = text.find('\n', line);
    // The line feed stays part of the line, and a last line without one is still read; ReadNumber
    // stops at either character of a line end.
    std::size_t stop = feed == std::string_view::npos ? text.size() : feed + 1;
    *l = text.substr(line, stop - line);
    line = stop;
    return true;
  };
  std::string_view l;
  unsigned long count = 0;
  std::size_t at = 0;
  // The count is a limit: a count larger than the lines present reads no
  // further than they go.
  if (!nextLine(&l) || !ReadNumber(l, &at, &count)) return out;
  while (out.size() < count && nextLine(&l)) {
    unsigned long command = 0, glyph = 0, label = 0;
    at = 0;
    // A malformed or out-of-range line ends the reading but keeps the definitions before it.
    // Skipping the line instead would let a later one take its index.
    if (!ReadNumber(l, &at, &command) || !ReadNumber(l, &at, &glyph) || !ReadNumber(l, &at, &label)) break;
    if (command > 0xFFFF || glyph > 0xFF || label > 0xFFFF) break;
    out.push_back({WORD(command), WORD(glyph), WORD(label)});
  }
  return out;
}

std::vector<IconDefinition> LoadIconDefinitions() {
  HRSRC found = FindResource(Startup.Instance, "VLMSBAR", "PIT");
  if (!found) return {};
  HGLOBAL loaded = LoadResource(Startup.Instance, found);
  const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!text) return {};
  // The resource is followed by a zero byte.
  std::vector<IconDefinition> out = ParseIconDefinitions(std::string_view(text, std::strlen(text)));
  // The resource can be let go here because the definitions hold numbers only and no pointers into
  // its text.
  UnlockResource(loaded);
  FreeResource(loaded);
  return out;
}

// Heights up to 9 give 15-pixel buttons, 10 to 12 give 22, and 13 or more give 30.
void SetIconMetrics(int characterHeight) {
  if (characterHeight <= 9) {
    IconBar.Gap = 2, IconBar.ButtonHeight = 15;
  } else if (characterHeight > 12) {
    IconBar.Gap = 3, IconBar.ButtonHeight = 30;
  } else {
    IconBar.Gap = 2, IconBar.ButtonHeight = 22;
  }
}

// Each button has a gap above it. With a gap of 2 and a height of 22, slot 0 covers 2 to 24 and
// slot 1 covers 26 to 48. The slot number is not checked.
RECT IconSlotRect(int slot) {
  int k = slot + 1;
  int top = k * IconBar.Gap + (k - 1) * IconBar.ButtonHeight;
  return RECT{0, top, 31, top + IconBar.ButtonHeight};
}

// Takes the state from the view and the panes at each paint, so nothing has to be kept in step,
// but whatever changes such a state must have the slot repainted, as RefreshIcon does. Out of its
// special state a button shows the glyph stored in its slot.
BYTE IconGlyph(const IconSlot& slot) {
  switch (slot.command) {
    case kZoomFullPage:
      if (View.ZoomCommand == kZoomFullPage) return 93;
      break;
    case kCmdShowTabRuler:
      if (StatusPanes.TabRulerShown) return 152;
      break;
    case kCmdLayoutMode:
      if (LayoutViewShown()) return 87;
      break;
    case kCmdShowPictures:
      if (Shown.DisplayOptions & kDisplayPictures) return 176;
      break;
    case kCmdShowMarks:
      if (Shown.DisplayOptions & kDisplayMarks) return 178;
      break;
    default: break;
  }
  return BYTE(slot.glyph);
}

// In help mode every button can be pressed, even one whose command is disabled. Otherwise the
// layout button, while the layout view is shown, is judged by the draft command, because that is
// what RunIconCommand will send.
bool IsIconEnabled(int slot) {
  if (Shown.ViewMode & kViewModeHelp) return true;
  WORD command = Startup.IconSlots[slot].command;
  if (!command) return true;
  if (command == kCmdLayoutMode && LayoutViewShown()) command = kCmdDraftMode;
  return CommandEnabled(command);
}

void RunIconCommand(int slot) {
  WORD command = Startup.IconSlots[slot].command;
  if (!command || !Frame.Window) return;
  if (command == kZoomFullPage) {
    // A second press on Full Page goes back to the zoom used before it, so the button works as a
    // toggle.
    if (View.ZoomCommand == kZoomFullPage) command = View.PreviousZoomCommand;
    SendMessage(Frame.Window, WM_COMMAND, command, 0);
    // SendMessage returns only after the frame has handled the command, so the repaint that
    // follows picks its glyph from the new zoom.
    RefreshIcon(kZoomFullPage);
    return;
  }
  if (command == kCmdLayoutMode && LayoutViewShown()) command = kCmdDraftMode;
  SendMessage(Frame.Window, WM_COMMAND, command, 0);
}

void RefreshIcon(WORD command) {
  for (int slot = 0; slot < kIconSlotCount; ++slot)
    if (Startup.IconSlots[slot].command == command) {
      InvalidateSlot(slot);
      return;
    }
}

// Toggles the bar unless the high word of dialogResult is zero and the low word is 2 or 3: a 2
// leaves a visible bar visible, where a plain call would hide it. The choice is also kept in
// Settings.DefOptions.
LONG CmdShowIconBar(HINSTANCE, HWND, WORD, LPARAM, LONG dialogResult) {
  bool show = !StatusPanes.IconBarShown;
  if (HIWORD(dialogResult) == 0) {
    if (LOWORD(dialogResult) == kShowOnly) show = true;
    if (LOWORD(dialogResult) == kHideOnly) show = false;
  }
  StatusPanes.IconBarShown = show;
  if (show)
    Settings.DefOptions |= kDefOptionsIconBar;
  else
    Settings.DefOptions &= WORD(~kDefOptionsIconBar);
  if (HWND bar = PaneWindow(kChildIconBar)) EnableWindow(bar, show);
  if (LayoutViewShown()) ClampScrollOrigin();
  // The panes are laid out before the updates below, so the bar and the page paint at once in
  // their new places.
  LayoutPanes();
  if (HWND bar = PaneWindow(kChildIconBar); bar && show) UpdateWindow(bar);
  if (LayoutViewShown() && View.LayoutWindow) UpdateWindow(View.LayoutWindow);
  return dialogResult;
}

LRESULT HAVROMODEPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The coordinates are read as signed: while the mouse is captured it can be left of or above the
  // bar, and 0xFFFF must mean -1 and not 65535.
  POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintBar(hwnd, dc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // The capture brings the release here even when the button is let go outside the bar;
      // without it Tracked would stay set.
      SetCapture(hwnd);
      if (LayoutViewShown()) CommitRulerEdit();
      int slot = SlotAt(p);
      // A disabled button does not press.
      if (slot >= 0 && Startup.IconSlots[slot].command && IsIconEnabled(slot)) {
        IconBar.Tracked = slot;
        IconBar.Pressed = true;
        InvalidateSlot(slot);
      } else if (HelpModeOn()) {
        // The bar itself: its help on the release.
        IconBar.Tracked = kHelpPseudoSlot;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (IconBar.Tracked >= 0 && IconBar.Tracked != kHelpPseudoSlot) {
        RECT r = IconSlotRect(IconBar.Tracked);
        bool on = PtInRect(&r, p) != 0;
        // Repaints only when the pointer crosses the button's edge, so moving about inside it does
        // not flicker.
        if (on != IconBar.Pressed) {
          IconBar.Pressed = on;
          InvalidateSlot(IconBar.Tracked);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() == hwnd) ReleaseCapture();
      int slot = IconBar.Tracked;
      // Cleared before anything is run, because the command is sent synchronously and may show
      // windows that bring further mouse messages to the bar.
      IconBar.Tracked = -1;
      if (slot < 0) return 0;
      if (slot == kHelpPseudoSlot) {
        RequestHelp(kIconBarHelpContext, true, kHelpShowContext);
        return 0;
      }
      if (IconBar.Pressed) {
        IconBar.Pressed = false;
        InvalidateSlot(slot);
        // Paints the button released now; otherwise it could stay inverted for as long as the
        // command takes.
        UpdateWindow(hwnd);
      }
      RECT r = IconSlotRect(slot);
      // The release point decides: sliding off the button before letting go cancels the press.
      if (PtInRect(&r, p)) RunIconCommand(slot);
      return 0;
    }
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

IconsDialogState IconsDialog;

namespace {

// The definition a slot's command has: the last that matches (the blank
// one for an empty slot).
int DefinitionOf(WORD command) {
  // The search runs on to the end, so a later duplicate wins. A command that no definition has
  // gives index 0, which exists because the dialog closes at once when the list is empty.
  int found = 0;
  for (std::size_t i = 0; i < IconsDialog.Definitions.size(); ++i)
    if (IconsDialog.Definitions[i].command == command) found = int(i);
  return found;
}

void PaintSlotButton(HWND dialog, int slot) {
  HWND button = GetDlgItem(dialog, kIdIconSlotFirst + slot);
  // Nothing to show once the dialog let its definitions go.
  if (!button || IconsDialog.Definitions.empty()) return;
  // The drawing goes through GetDC and not BeginPaint, so the button is marked valid by hand or
  // Windows would go on asking for a paint.
  ValidateRect(button, nullptr);
  HDC dc = GetDC(button);
  RECT r;
  GetClientRect(button, &r);
  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &r, window);
  DeleteObject(window);
  const IconDefinition& d = IconsDialog.Definitions[std::size_t(IconsDialog.Working[slot])];
  HGDIOBJ old = Startup.SideFont ? SelectObject(dc, Startup.SideFont) : HGDIOBJ(0);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  char glyph[2] = {char(d.glyph), 0};
  DWORD size = GetTextExtent(dc, glyph, 1);
  TextOut(dc, (r.right - LOWORD(size)) / 2, r.bottom / 2 - HIWORD(size) / 2, glyph, 1);
  if (old) SelectObject(dc, old);
  if (slot == IconsDialog.Selected) InvertRect(dc, &r);
  ReleaseDC(button, dc);
}

void SelectSlot(HWND dialog, int slot) {
  int before = IconsDialog.Selected;
  // Selected changes before either button is painted, since PaintSlotButton inverts the one it
  // names: the old slot comes out plain and the new one inverted. Setting the list's selection by
  // message sends no LBN_SELCHANGE, so this does not loop back.
  IconsDialog.Selected = slot;
  PaintSlotButton(dialog, before);
  PaintSlotButton(dialog, slot);
  SendDlgItemMessage(dialog, kIdIconsAvailable, LB_SETCURSEL, WPARAM(IconsDialog.Working[slot]), 0);
}

void DrawIconItem(const DRAWITEMSTRUCT* item) {
  // An empty list box asks for its focus to be drawn with item -1, which as an unsigned number is
  // past the end and is dropped here.
  if (item->itemID >= IconsDialog.Definitions.size()) return;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  HBRUSH back = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(item->hDC, &item->rcItem, back);
  DeleteObject(back);
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const IconDefinition& d = IconsDialog.Definitions[item->itemID];
  HGDIOBJ old = Startup.SideFont ? SelectObject(item->hDC, Startup.SideFont) : HGDIOBJ(0);
  char glyph[2] = {char(d.glyph), 0};
  TextOut(item->hDC, item->rcItem.left + 2, item->rcItem.top + 1, glyph, 1);
  if (old) SelectObject(item->hDC, old);
  char label[64] = "";
  LoadResString(d.label, label, sizeof label);
  // "&&" shows one ampersand.
  std::string shown;
  // TextOut draws ampersands as they are, so the doubling used for menu-style text is undone: "A
  // && B" is drawn as "A & B", and a single ampersand stays.
  for (const char* c = label; *c; ++c) {
    shown += *c;
    if (c[0] == '&' && c[1] == '&') ++c;
  }
  DWORD size = GetTextExtent(item->hDC, shown.c_str(), int(shown.size()));
  int height = item->rcItem.bottom - item->rcItem.top;
  TextOut(item->hDC, item->rcItem.left + 38, item->rcItem.top + (height - HIWORD(size)) / 2, shown.c_str(),
          int(shown.size()));
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
}


// The slot buttons' own procedure: a slot that gets the focus, by a click
// or by Tab, becomes the selected one.
LRESULT IconSlotButton(HWND dialog, HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallWindowProc(Dialogs.ButtonClassProc, button, message, wParam, lParam);
  // The button's own handling runs first, so that SelectSlot paints over whatever it drew. The
  // empty test covers focus changes after Cancel has cleared the state.
  if (message == WM_SETFOCUS && !IconsDialog.Definitions.empty()) {
    int slot = GetDlgCtrlID(button) - kIdIconSlotFirst;
    if (slot >= 0 && slot < kIconSlotCount && slot != IconsDialog.Selected) SelectSlot(dialog, slot);
  }
  return result;
}
constexpr ControlRoute kSlotRoutes[] = {
    {kCmdIcons, WORD(kIdIconSlotFirst), WORD(kIdIconSlotFirst + kIconSlotCount - 1), RouteKind::TakeOver,
     IconSlotButton},
};

// A pressed slot button flashes: inverted twice.
void FlashSlotButton(HWND dialog, int slot) {
  HWND button = GetDlgItem(dialog, kIdIconSlotFirst + slot);
  if (!button) return;
  HDC dc = GetDC(button);
  RECT r;
  GetClientRect(button, &r);
  // Inverting twice restores the pixels, so no repaint is needed afterwards.
  InvertRect(dc, &r);
  InvertRect(dc, &r);
  ReleaseDC(button, dc);
}

}  // namespace

// Edits IconsDialog.Working only. OK ends with 1 and leaves the state for CmdIcons to store;
// Cancel, or a resource without definitions, ends with 0.
BOOL CHANGESIDEBAR(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      IconsDialog = IconsDialogState{};
      IconsDialog.Definitions = LoadIconDefinitions();
      if (IconsDialog.Definitions.empty()) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      for (int slot = 0; slot < kIconSlotCount; ++slot)
        IconsDialog.Working[slot] = DefinitionOf(Startup.IconSlots[slot].command);
      const ControlRoute* have = FindControlRoute(kCmdIcons, WORD(kIdIconSlotFirst), RouteKind::TakeOver);
      // The dialog can be opened many times, so the routes are added only if none for this dialog
      // is found; a route found for another context does not count.
      if (!have || have->context != kCmdIcons) AddControlRoutes(kSlotRoutes);
      for (int slot = 0; slot < kIconSlotCount; ++slot)
        if (HWND button = GetDlgItem(dialog, kIdIconSlotFirst + slot)) SubclassControl(button);
      // Items are added in definition order, and drawing and selecting use the item's index as the
      // definition's index, so the list box must not sort. The label buffer need not outlive the
      // call, because DrawIconItem loads the text again.
      for (const IconDefinition& d : IconsDialog.Definitions) {
        char label[64] = "";
        LoadResString(d.label, label, sizeof label);
        SendDlgItemMessage(dialog, kIdIconsAvailable, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
      }
      SendDlgItemMessage(dialog, kIdIconsAvailable, LB_SETCURSEL, WPARAM(IconsDialog.Working[0]), 0);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // Two lines of the dialog's base font: a base height of 16 gives 32 pixels. No definitions
      // are used, as this message can come before WM_INITDIALOG.
      m->itemHeight = UINT(2 * HIWORD(GetDialogBaseUnits()));
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawIconItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      WORD code = CommandNotification(lParam);
      if (id >= kIdIconSlotFirst && id < kIdIconSlotFirst + kIconSlotCount) {
        int slot = id - kIdIconSlotFirst;
        if (code == BN_PAINT)
          PaintSlotButton(dialog, slot);
        else if (code == BN_HILITE)
          FlashSlotButton(dialog, slot);
        else if (code == BN_CLICKED)
          SelectSlot(dialog, slot);
        return TRUE;
      }
      if (id == kIdIconsAvailable && code == LBN_SELCHANGE) {
        int at = int(SendDlgItemMessage(dialog, kIdIconsAvailable, LB_GETCURSEL, 0, 0));
        // LB_GETCURSEL gives -1 when nothing is selected, so the sign is tested before the index
        // is used. Choosing the definition the slot already has repaints nothing.
        if (at >= 0 && std::size_t(at) < IconsDialog.Definitions.size() &&
            at != IconsDialog.Working[IconsDialog.Selected]) {
          IconsDialog.Working[IconsDialog.Selected] = at;
          PaintSlotButton(dialog, IconsDialog.Selected);
        }
        return TRUE;
      }
      if (id == IDOK) {
        if (Frame.Window) SetFocus(Frame.Window);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        // Cleared before the focus moves, so focus and paint messages on the way out find no
        // definitions and do nothing.
        IconsDialog = IconsDialogState{};
        if (Frame.Window) SetFocus(Frame.Window);
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// Stores the working choice in the profile and in the live slots. Returns 1 whether or not there
// was anything to store.
LONG CmdIcons(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (IconsDialog.Definitions.empty()) return 1;
  for (int slot = 0; slot < kIconSlotCount; ++slot) {
    const IconDefinition& d = IconsDialog.Definitions[std::size_t(IconsDialog.Working[slot])];
    char key[16], value[16];
    // Keys count from 1: slot 0 with command 500 is written as side1=500. Only the command goes to
    // the profile; the glyph is just set in memory.
    std::snprintf(key, sizeof key, "%s%d", "side", slot + 1);
    std::snprintf(value, sizeof value, "%u", unsigned(d.command));
    WriteProfileString(kProgramSection, key, value);
    Startup.IconSlots[slot].command = d.command;
    Startup.IconSlots[slot].glyph = d.glyph;
  }
  // Emptied once stored, so another call without the dialog writes nothing.
  IconsDialog = IconsDialogState{};
  // Erasing is asked for because PaintBar skips slots without a command and would leave the old
  // glyph in one just emptied.
  if (StatusPanes.IconBarShown)
    if (HWND bar = PaneWindow(kChildIconBar)) InvalidateRect(bar, nullptr, TRUE);
  return 1;
}
