// Options > Draft Mode Options: its dialog (the three draft options, the
// attribute list, the colour bar and the example in the attribute's
// colour, on a working copy of the colours) and the command that keeps
// what changed in WIN.INI and shows the draft view with it.
#include "shell/draftopts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/shown.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/colourbar.h"
#include "shell/dialogs.h"
#include "shell/startup.h"
#include "view/draft.h"

namespace {

// Edits Box while the dialog is open and carries the outcome to a separate command through the
// argument queue. WM_INITDIALOG fills Box from Settings, the list picks the attribute, and the
// colour bar writes that attribute's entry. OK copies the colours into Settings and queues two
// integers, the changed flag and then the display word; CmdDraftOptions must pop them in that
// order before it writes the profile and refreshes the view. Cancel queues nothing and leaves
// Settings as they were.
constexpr WORD kDraftOptionBits = kDraftTabsAndReturns | kDraftFirstLineIndent | kDraftSpaceBetweenParagraphs;
// String ids in the order of the colour array, so one index serves both. The run skips 291: index
// 14 is 290 but index 15 is 292, so an id can't be computed as 276 plus the index.
constexpr WORD kAttributeNames[kDraftColourCount] = {276, 277, 278, 279, 280, 281, 282, 283, 284,
                                                    285, 286, 287, 288, 289, 290, 292, 293};

// Working holds one palette index per attribute, Attribute the list row being edited, and Cell the
// colour bar's current cell. Whoever changes Cell for the user must also store it in Working,
// since only Working is painted and saved.
struct DraftOptionsDialog {
  std::array<BYTE, kDraftColourCount> Working{};
  int Attribute = 0;
  int Cell = 0;
};
DraftOptionsDialog Box;

// LB_GETCURSEL gives a negative value when nothing is selected; falling back to 0 keeps the result
// a valid index into Working and kAttributeNames.
int SelectedAttribute(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, kIdDraftAttributeList, LB_GETCURSEL, 0, 0);
  return at >= 0 && at < kDraftColourCount ? int(at) : 0;
}

void RepaintExample(HWND dialog) {
  if (HWND pane = GetDlgItem(dialog, kIdDraftExample)) {
    InvalidateRect(pane, nullptr, TRUE);
    // Paints at once, so the example keeps up while an arrow key is held down.
    UpdateWindow(pane);
  }
}

// The chosen attribute's name centred in its colour on the pane's brush.
LRESULT PaintDraftOptionsStatic(HWND dialog, HWND control, UINT, WPARAM, LPARAM) {
  if (GetDlgCtrlID(control) != kIdDraftExample) return 0;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  RECT r{};
  GetClientRect(control, &r);
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &r, back);
  DeleteObject(back);
  HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &r, edge);
  DeleteObject(edge);
  char name[48] = "";
  LoadResString(kAttributeNames[Box.Attribute], name, sizeof name);
  HGDIOBJ font = HGDIOBJ(SendMessage(dialog, WM_GETFONT, 0, 0));
  // Without a dialog font old stays 0 and the restore below is skipped. With one, the font must be
  // out of the DC again before EndPaint, as it belongs to the dialog.
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int length = int(std::strlen(name));
  // GetTextExtent packs the width in the low word and the height in the high word.
  int width = LOWORD(GetTextExtent(dc, name, length));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, DraftPaletteColour(Box.Working[std::size_t(Box.Attribute)]));
  // The client area starts at 0, so right and bottom are its size: a name 80 wide in a pane 200
  // wide starts at 60.
  TextOut(dc, (r.right - width) / 2, (r.bottom - tm.tmHeight) / 2, name, length);
  if (old) SelectObject(dc, old);
  EndPaint(control, &ps);
  return 0;
}

// The colour bar asks for the arrow keys and steps by them; every other
// message of the dialog's buttons goes to their class.
LRESULT DraftOptionsButton(HWND dialog, HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetDlgCtrlID(control) == kIdDraftColourBar) {
    // Without this answer the dialog manager would use the arrow keys to move the focus and no
    // WM_KEYDOWN for them would arrive here.
    if (message == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (message == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
      StepTextColorBar(control, WORD(wParam), &Box.Cell);
      Box.Working[std::size_t(Box.Attribute)] = BYTE(Box.Cell);
      RepaintExample(dialog);
      return 0;
    }
  }
  return CallWindowProc(Dialogs.ButtonClassProc, control, message, wParam, lParam);
}

// Both handlers check the control's id themselves. The entries share kCmdDraftOptions, the key by
// which RemoveControlRoutes takes them away.
constexpr ControlRoute kDraftOptionsRoutes[] = {
    {kCmdDraftOptions, 0, 0xFFFF, RouteKind::Paint, PaintDraftOptionsStatic},
    {kCmdDraftOptions, 0, 0xFFFF, RouteKind::TakeOver, DraftOptionsButton},
};

void CheckOption(HWND dialog, int id, WORD bit) {
  CheckDlgButton(dialog, id, (Shown.DisplayOptions & bit) ? 1 : 0);
}
// The reverse of CheckOption: the bit or 0, ready to be combined with the others by OR.
WORD OptionOf(HWND dialog, int id, WORD bit) { return IsDlgButtonChecked(dialog, id) ? bit : 0; }

// OK and Cancel both leave through here, so the routes never outlast a dialog closed by its
// buttons.
void EndDraftOptions(HWND dialog, int result) {
  RemoveControlRoutes(kCmdDraftOptions);
  EndDialog(dialog, result);
}

}  // namespace

BOOL DRAFTCOLORPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Box outlives the dialog, so the attribute and cell of an earlier opening are cleared
      // first.
      Box = DraftOptionsDialog{};
      std::copy(std::begin(Settings.DraftColours), std::end(Settings.DraftColours), Box.Working.begin());
      CheckOption(dialog, kIdDraftTabsAndReturns, kDraftTabsAndReturns);
      CheckOption(dialog, kIdDraftFirstLineIndent, kDraftFirstLineIndent);
      CheckOption(dialog, kIdDraftSpaceBetween, kDraftSpaceBetweenParagraphs);
      // Row numbers are used directly as indexes into Working, so the rows must stay in table
      // order; a sorted list would pair names with the wrong colours.
      for (WORD id : kAttributeNames) {
        char name[48] = "";
        LoadResString(id, name, sizeof name);
        SendDlgItemMessage(dialog, kIdDraftAttributeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      }
      // LB_SETCURSEL sends no LBN_SELCHANGE, so the cell for row 0 has to be found by hand below.
      SendDlgItemMessage(dialog, kIdDraftAttributeList, LB_SETCURSEL, 0, 0);
      // The cell of the colour the view gives the first attribute.
      COLORREF first = GetDraftAttributeColor(0x01);
      // Without a match Cell stays 0; if two cells had the same colour, the later one would win.
      for (int cell = 0; cell < kTextColourCount; ++cell)
        if (DraftPaletteColour(cell) == first) Box.Cell = cell;
      RemoveControlRoutes(kCmdDraftOptions);
      AddControlRoutes(kDraftOptionsRoutes);
      SubclassDialogControls(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      WORD code = CommandNotification(lParam);
      switch (wParam) {
        case kIdDraftAttributeList:
          if (code == LBN_SELCHANGE) {
            Box.Attribute = SelectedAttribute(dialog);
            HWND bar = GetDlgItem(dialog, kIdDraftColourBar);
            RECT r{};
            GetClientRect(bar, &r);
            if (HDC dc = GetDC(bar)) {
              // Cell is passed by address so that it can follow the new attribute's colour. The
              // cell width is at least 1, because a bar narrower than its number of cells would
              // divide to 0.
              SelectTextColorCell(dc, &Box.Cell, Box.Working[std::size_t(Box.Attribute)],
                                  std::max<int>(r.right / kTextColourCount, 1), r.bottom);
              ReleaseDC(bar, dc);
            }
            RepaintExample(dialog);
          }
          return TRUE;
        case kIdDraftColourBar:
          if (HandleTextColorBar(CommandControl(lParam), code, &Box.Cell)) {
            Box.Working[std::size_t(Box.Attribute)] = BYTE(Box.Cell);
            RepaintExample(dialog);
          }
          return TRUE;
        case IDOK: {
          // Compared before the copy, since afterwards the two arrays are equal and the change
          // would go unnoticed.
          bool changed = !std::equal(Box.Working.begin(), Box.Working.end(), std::begin(Settings.DraftColours));
          if (changed) std::copy(Box.Working.begin(), Box.Working.end(), Settings.DraftColours);
          // Only the three option bits are replaced; the other display bits pass through as they
          // are.
          WORD display = WORD((Shown.DisplayOptions & ~kDraftOptionBits) |
                              OptionOf(dialog, kIdDraftTabsAndReturns, kDraftTabsAndReturns) |
                              OptionOf(dialog, kIdDraftFirstLineIndent, kDraftFirstLineIndent) |
                              OptionOf(dialog, kIdDraftSpaceBetween, kDraftSpaceBetweenParagraphs));
          PushArgInt(changed ? 1 : 0);
          // The cast keeps all 16 bits: 0x8001 travels as -32767, and WORD(display) in the command
          // makes it 0x8001 again.
          PushArgInt(std::int16_t(display));
          EndDraftOptions(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDraftOptions(dialog, 0);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

LONG CmdDraftOptions(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t changed = 0, display = 0;
  // If either value is missing, the command ends before anything is written.
  if (!PopArgInt(&changed) || !PopArgInt(&display)) return 0;
  const bool draft = DraftViewShown() && Draft.Window;
  if (changed) {
    // Each colour takes a space and one digit, so 4, 0, 7 becomes " 4 0 7". The mask with 7 keeps
    // it to one digit, which the buffer size depends on.
    char text[kDraftColourCount * 2 + 1] = "";
    for (int i = 0; i < kDraftColourCount; ++i) {
      char number[4];
      std::snprintf(number, sizeof number, " %d", Settings.DraftColours[i] & 7);
      std::strcat(text, number);
    }
    WriteProfileString(kProgramSection, "DmColors", text);
    // The view paints from its own copy, which must be current before the window is invalidated.
    std::copy(std::begin(Settings.DraftColours), std::end(Settings.DraftColours), Draft.Colours);
    if (draft) InvalidateRect(Draft.Window, nullptr, TRUE);
  }
  WORD word = WORD(display);
  // An unchanged word skips the profile write and the new layout of the rows.
  if (word != Shown.DisplayOptions) {
    char text[8];
    std::snprintf(text, sizeof text, "%u", unsigned(word));
    WriteProfileString(kProgramSection, "Display", text);
    Settings.Display = word;
    SetDisplayOptions(word);
    if (draft) {
      Draft.FirstLineIndent = (word & kDraftFirstLineIndent) ? kDraftIndentColumns : 0;
      // Indent and cache come before the redraw, so that it doesn't reuse rows built under the old
      // options.
      ForgetDraftRowCache();
      RedrawDraftView(true);
      InvalidateRect(Draft.Window, nullptr, TRUE);
    }
  }
  return 1;
}
