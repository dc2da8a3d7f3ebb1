// The style dialog's Alignment page: the four alignments, the indents All,
// First and Rest with their spins and Reset to Zero, Both Sides, Hanging
// Indent and the indent unit, with an example paragraph on a Letter page.
#include <algorithm>
#include <cstring>

#include "engine/document.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/user.h"
#include "shell/clicker.h"
#include "shell/measure.h"
#include "shell/styledlg.h"

namespace {

// Page measures are in twips, 1440 to the inch. kRightMargin is a position from the left page
// edge, 12240 - 1440 = 10800, not the width of the margin.
constexpr int kLetterWidth = 12240;
constexpr int kLetterHeight = 15840;
constexpr int kLeftMargin = 1440;
constexpr int kRightMargin = 10800;

struct AlignmentRadio {
  int id;
  BYTE bit;
};
// FillAlignmentPage hands CheckRadioButton the range from kIdAlignLeft to kIdAlignJustify, so the
// ids of all four radios must lie between those two.
constexpr AlignmentRadio kAlignments[] = {
    {kIdAlignLeft, kStyleAlignLeft},
    {kIdAlignCenter, kStyleAlignCenter},
    {kIdAlignRight, kStyleAlignRight},
    {kIdAlignJustify, kStyleAlignJustify},
};
// SaveAlignmentPage clears the old alignment through this mask, so a bit added to the table above
// must be added here too.
constexpr BYTE kAlignmentBits = kStyleAlignLeft | kStyleAlignRight | kStyleAlignCenter | kStyleAlignJustify;

// One indent: its field, spins, Reset to Zero box and bit.
struct Indent {
  int field, up, down, reset;
  BYTE resetBit;
  // A pointer to member lets one loop read and write all three indents of the record.
  short StyleRecord::*value;
};
// CycleIndentUnit walks this table with a fixed count of three and an array of the same size; a
// fourth indent needs both changed.
constexpr Indent kIndents[] = {
    {kIdIndentAll, kIdIndentAllUp, kIdIndentAllDown, kIdResetAll, kStyleNoIndentAll, &StyleRecord::indentAll},
    {kIdIndentFirst, kIdIndentAllUp + 1, kIdIndentAllDown + 1, kIdResetFirst, kStyleNoIndentFirst,
     &StyleRecord::indentFirst},
    {kIdIndentRest, kIdIndentRestUp, kIdIndentRestDown, kIdResetRest, kStyleNoIndentRest, &StyleRecord::indentRest},
};

StyleRecord& Working() { return StyleDialog.Working.style; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }

// The chosen unit is held by the button's caption until a save, so it is found by parsing that
// text back. Callers pass the result through ShownIndentUnit.
BYTE ButtonUnit(HWND dialog) {
  char name[32] = "";
  GetDlgItemText(dialog, kIdIndentUnit, name, sizeof name);
  return ParseUnitName(name);
}

// A negative indent is shown as zero; cast straight to WORD, -1 would become 65535.
void ShowIndent(HWND dialog, const Indent& i, BYTE unit, short twips) {
  char text[kMeasureTextMax] = "";
  FormatMeasure(WORD(std::max<short>(twips, 0)), text, unit);
  SetDlgItemText(dialog, i.field, text);
}

short FieldIndent(HWND dialog, const Indent& i, BYTE unit, short previous) {
  char text[kMeasureTextMax * 2] = "";
  GetDlgItemText(dialog, i.field, text, sizeof text);
  return ReadIndentText(text, unit, previous);
}

// Unlike FieldIndent this hands back kMeasureInvalid as it comes, so that AlignmentPageClick can
// tell unreadable text from a real zero.
WORD ParsedField(HWND dialog, const Indent& i, BYTE unit) {
  char text[kMeasureTextMax * 2] = "";
  GetDlgItemText(dialog, i.field, text, sizeof text);
  return ParseMeasure(text, unit);
}

void RefreshIndentExample(HWND dialog) {
  RefreshExamplePane(GetDlgItem(dialog, kIdIndentExamplePane), kPageAlignment);
}

void CycleIndentUnit(HWND dialog) {
  BYTE unit = ShownIndentUnit(ButtonUnit(dialog));
  short values[3];
  // All three fields are read in the old unit before the caption or any text changes; read later,
  // the old numbers would be taken as amounts in the new unit. Unreadable text falls back to the
  // stored indent.
  for (int k = 0; k < 3; ++k) values[k] = FieldIndent(dialog, kIndents[k], unit, Working().*kIndents[k].value);
  BYTE next = CycleUnit(unit);
  char name[32] = "";
  LoadUnitName(name, next);
  SetDlgItemText(dialog, kIdIndentUnit, name);
  for (int k = 0; k < 3; ++k) ShowIndent(dialog, kIndents[k], next, values[k]);
}

void FillRectColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The first line's colour gives way to green when the window background is the same magenta, as
// the bars would vanish on it. RestColour does the same for blue.
COLORREF FirstColour() {
  COLORREF window = GetSysColor(COLOR_WINDOW);
  return window == RGB(255, 0, 255) ? RGB(0, 255, 0) : RGB(255, 0, 255);
}
COLORREF RestColour() {
  COLORREF window = GetSysColor(COLOR_WINDOW);
  return window == RGB(0, 0, 255) ? RGB(0, 255, 0) : RGB(0, 0, 255);
}

}  // namespace

// A stored unit outside the range from kUnitInches to kUnitPoints is shown as inches.
BYTE ShownIndentUnit(BYTE stored) { return stored >= kUnitInches && stored <= kUnitPoints ? stored : kUnitInches; }

short ReadIndentText(const char* text, BYTE unit, short previous) {
  // The text the previous value shows reads as that value exactly: the
  // field's two decimals round it.
  char shown[kMeasureTextMax] = "";
  // In inches, 1000 twips is about 0.694 and shows as 0.69, which would parse as about 994.
  // Comparing the texts first keeps 1000 through any number of saves of an untouched field.
  FormatMeasure(WORD(std::max<short>(previous, 0)), shown, unit);
  if (std::strcmp(shown, text) == 0) return previous;
  WORD twips = ParseMeasure(text, unit);
  return twips == kMeasureInvalid ? previous : short(twips);
}

void FillAlignmentPage(HWND dialog) {
  const StyleRecord& w = Working();
  // Left is checked when the record has no alignment bit; when it has several, the last match in
  // the table wins.
  int radio = kIdAlignLeft;
  for (const AlignmentRadio& a : kAlignments)
    if (w.alignment & a.bit) radio = a.id;
  CheckRadioButton(dialog, kIdAlignLeft, kIdAlignJustify, radio);
  CheckDlgButton(dialog, kIdBothSides, (w.alignment & kStyleIndentBothSides) ? 1 : 0);
  CheckDlgButton(dialog, kIdHangingIndent, (w.paragraphFlags & kStyleHangingIndent) ? 1 : 0);
  BYTE unit = ShownIndentUnit(w.indentUnit);
  char name[32] = "";
  LoadUnitName(name, unit);
  SetDlgItemText(dialog, kIdIndentUnit, name);
  for (const Indent& i : kIndents) {
    CheckDlgButton(dialog, i.reset, (w.alignment & i.resetBit) ? 1 : 0);
    ShowIndent(dialog, i, unit, w.*i.value);
  }
  RefreshIndentExample(dialog);
}

void SaveAlignmentPage(HWND dialog) {
  StyleRecord& w = Working();
  // The bits this page sets are cleared and built again from the controls; the other bits of the
  // byte are carried over.
  BYTE alignment = BYTE(w.alignment & ~(kAlignmentBits | kStyleIndentBothSides | kStyleNoIndents));
  for (const AlignmentRadio& a : kAlignments)
    if (Checked(dialog, a.id)) alignment |= a.bit;
  // With no radio checked the stored alignment is kept, so the style does not end up without one.
  // This must come before w.alignment is overwritten below.
  if (!(alignment & kAlignmentBits)) alignment |= BYTE(w.alignment & kAlignmentBits);
  if (Checked(dialog, kIdBothSides)) alignment |= kStyleIndentBothSides;
  BYTE unit = ShownIndentUnit(ButtonUnit(dialog));
  for (const Indent& i : kIndents) {
    if (Checked(dialog, i.reset)) alignment |= i.resetBit;
    // The stored indent goes in as the previous value, so text that is unchanged or unreadable
    // leaves it as it was.
    w.*i.value = FieldIndent(dialog, i, unit, w.*i.value);
  }
  w.alignment = alignment;
  w.paragraphFlags = BYTE(Checked(dialog, kIdHangingIndent) ? (w.paragraphFlags | kStyleHangingIndent)
                                                           : (w.paragraphFlags & ~kStyleHangingIndent));
  // A stored unit that is none stays until another one is chosen.
  if (unit != ShownIndentUnit(w.indentUnit)) w.indentUnit = unit;
}

// True means the control belongs to this page, even when the notification calls for no action;
// false leaves the click to the caller.
bool AlignmentPageClick(HWND dialog, WORD control, WORD notification) {
  BYTE unit = ShownIndentUnit(ButtonUnit(dialog));
  for (const Indent& i : kIndents) {
    if (control == i.field) {
      // The field is taken when the focus leaves it, not at each keystroke, so half-typed text is
      // not stored.
      if (notification == EN_KILLFOCUS) {
        WORD value = ParsedField(dialog, i, unit);
        // Zero ticks Reset to Zero and another amount clears it; unreadable text leaves the box
        // alone. The box is set before the save, which reads it.
        if (value != kMeasureInvalid) CheckDlgButton(dialog, i.reset, value == 0 ? 1 : 0);
        SaveAlignmentPage(dialog);
        RefreshIndentExample(dialog);
      }
      return true;
    }
    if (control == i.up || control == i.down) {
      if (notification != kClickerStepCode) return true;
      bool up = control == i.up;
      if (SpinMeasure(dialog, kIdIndentUnit, i.field, up ? kSpinUp : kSpinDown)) {
        WORD value = ParsedField(dialog, i, unit);
        if (up) CheckDlgButton(dialog, i.reset, value == 0 ? 1 : 0);
        else if (Checked(dialog, i.reset)) CheckDlgButton(dialog, i.reset, 0);
        SaveAlignmentPage(dialog);
        RefreshIndentExample(dialog);
      }
      return true;
    }
    if (control == i.reset) {
      // Ticking puts zero in the field before the save reads it. Unticking leaves the field's text
      // as it is.
      if (Checked(dialog, i.reset)) ShowIndent(dialog, i, unit, 0);
      SaveAlignmentPage(dialog);
      RefreshIndentExample(dialog);
      return true;
    }
  }
  switch (control) {
    case kIdAlignLeft:
    case kIdAlignCenter:
    case kIdAlignRight:
    case kIdAlignJustify:
    case kIdBothSides:
    case kIdHangingIndent:
      SaveAlignmentPage(dialog);
      RefreshIndentExample(dialog);
      return true;
    case kIdIndentUnit:
      // The amounts stay the same and only their texts change, so the example is not repainted.
      // The new unit reaches the record with the next SaveAlignmentPage.
      CycleIndentUnit(dialog);
      return true;
    default: return false;
  }
}

void PaintAlignmentPicture(HWND control) {
  // Drawing goes through GetDC, which does not clear the update region as BeginPaint would;
  // without this call WM_PAINT would keep coming.
  ValidateRect(control, nullptr);
  HDC dc = GetDC(control);
  if (!dc) return;
  RECT box{};
  GetClientRect(control, &box);
  FillRectColour(dc, box, GetSysColor(COLOR_WINDOW));
  // The picture is chosen by its id's distance from the left one, so the four ids must be
  // consecutive in this order.
  int kind = GetDlgCtrlID(control) - kIdAlignPictureLeft;  // left, center, right, justify
  int width = box.right, rows = 4;
  // Bars and the spaces between them are equally high: a box 40 pixels high gives a gap of 5 and
  // bars at 5, 15, 25 and 35.
  int gap = std::max<int>(1, box.bottom / (rows * 2));
  // Four lines of the alignment: the shorter ones ragged on its side.
  constexpr int kLengths[] = {100, 70, 90, 60};
  for (int r = 0; r < rows; ++r) {
    // Justified lines fill the width except the last. In a box 54 wide the room is 50, so the 70
    // percent line is 35 long.
    int length = kind == 3 && r < rows - 1 ? width - 4 : (width - 4) * kLengths[r] / 100;
    int left = kind == 1 ? (width - length) / 2 : kind == 2 ? width - 2 - length : 2;
    int top = gap + r * 2 * gap;
    FillRectColour(dc, RECT{left, top, left + length, top + gap}, GetSysColor(COLOR_WINDOWTEXT));
  }
  ReleaseDC(control, dc);
}

void PaintIndentSwatch(HWND control) {
  ValidateRect(control, nullptr);
  HDC dc = GetDC(control);
  if (!dc) return;
  RECT box{};
  GetClientRect(control, &box);
  int id = GetDlgCtrlID(control);
  if (id == kIdKeyAll) {
    // A dotted grey: every other pixel.
    FillRectColour(dc, box, GetSysColor(COLOR_WINDOW));
    // Odd rows start one pixel further right, which makes a checkerboard.
    for (int y = 0; y < box.bottom; ++y)
      for (int x = (y & 1); x < box.right; x += 2) SetPixel(dc, x, y, RGB(128, 128, 128));
  } else {
    FillRectColour(dc, box, id == kIdKeyAll + 1 ? FirstColour() : RestColour());
  }
  ReleaseDC(control, dc);
}

void PaintIndentExample(HWND pane) {
  ValidateRect(pane, nullptr);
  HDC dc = GetDC(pane);
  if (!dc) return;
  RECT box{};
  GetClientRect(pane, &box);
  FillRectColour(dc, box, GetSysColor(COLOR_WINDOW));
  const StyleRecord& w = Working();
  // The Letter page scaled to the pane, in whole pixels.
  auto X = [&](long twips) { return int(twips * box.right / kLetterWidth); };
  auto Y = [&](long twips) { return int(twips * box.bottom / kLetterHeight); };
  const COLORREF grey = RGB(128, 128, 128);
  FillRectColour(dc, RECT{X(kLeftMargin), 0, X(kLeftMargin) + 1, box.bottom}, grey);
  FillRectColour(dc, RECT{X(kRightMargin), 0, X(kRightMargin) + 1, box.bottom}, grey);
  const int lineHeight = 480, barHeight = 200;
  auto bar = [&](int left, int right, int y, COLORREF c) {
    // A bar is at least one pixel wide and high, so it stays visible in a small pane; an empty or
    // reversed span draws nothing.
    if (right > left) FillRectColour(dc, RECT{X(left), Y(y), std::max(X(right), X(left) + 1), Y(y) + std::max(1, Y(barHeight))}, c);
  };
  auto greyParagraph = [&](int top) {
    for (int k = 0; k < 5; ++k) bar(kLeftMargin, k == 4 ? (kLeftMargin + kRightMargin) / 2 : kRightMargin, top + k * lineHeight, grey);
  };
  greyParagraph(1440);
  // Five grey lines and one blank pitch come first: 1440 + 6 * 480 = 4320.
  const int top = 1440 + 6 * lineHeight;
  const int all = std::clamp<int>(w.indentAll, 0, kRightMargin - kLeftMargin);
  const int left = kLeftMargin + all;
  // Both Sides takes All off the right too: with 720 the text runs from 2160 to 10080.
  const int right = (w.alignment & kStyleIndentBothSides) ? std::max(left + 1, kRightMargin - all) : kRightMargin;
  // First and Rest count from the All indent, not from the margin: All 720 and First 360 start the
  // line at 2520.
  const int first = std::clamp<int>(left + w.indentFirst, left, right - 1);
  const int rest = std::clamp<int>(left + w.indentRest, left, right - 1);
  // The ragged ends by alignment: fixed fractions of the line.
  constexpr int kRagged[] = {0, 15, 5, 25, 10};
  auto line = [&](int from, int y, int k, COLORREF c) {
    int room = right - from;
    // The cut is a percentage of the room left on the line, taken from the left end for Right,
    // half from each end for Center, otherwise from the right end.
    int cut = (w.alignment & kStyleAlignJustify) ? 0 : room * kRagged[k % 5] / 100;
    if (w.alignment & kStyleAlignRight) bar(from + cut, right, y, c);
    else if (w.alignment & kStyleAlignCenter) bar(from + cut / 2, right - cut / 2, y, c);
    else bar(from, right - cut, y, c);
  };
  if (w.paragraphFlags & kStyleHangingIndent) {
    // The hanging piece fills three quarters of the way to Rest: from 1440 to 2520 when Rest is at
    // 2880. When Rest is not beyond First, a fixed piece of 1080 is drawn and the text follows
    // 1440 after First.
    int pieceEnd = rest > first ? first + (rest - first) * 3 / 4 : first + 1080;
    bar(first, std::min(pieceEnd, right), top, FirstColour());
    bar(rest > first ? rest : first + 1440, right, top, RestColour());
  } else {
    line(first, top, 0, FirstColour());
  }
  for (int k = 1; k < 4; ++k) line(rest, top + k * lineHeight, k, RestColour());
  // The paragraph's text area.
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
  // FrameRect leaves out the right and bottom edges, so 2 is added there against 1 taken off at
  // the left and top.
  RECT area{X(left) - 1, Y(top) - 1, X(right) + 2, Y(top + 3 * lineHeight + barHeight) + 2};
  FrameRect(dc, &area, frame);
  DeleteObject(frame);
  greyParagraph(top + 5 * lineHeight);
  ReleaseDC(pane, dc);
}
