// Frame > Frame Layout: the dialog on a copy of the selected frame (its
// pages filled from the copy and stored back into it at every change, so
// that the example always shows the copy), Make Default, and the command
// that hands the copy to the engine and tells the user when the frame's
// text can no longer show.
#include "shell/framelayout.h"

#include <algorithm>
#include <cstring>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framecreate.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/frameplace.h"
#include "engine/linestyles.h"
#include "engine/pagecolumns.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/swapstore.h"
#include "shell/clicker.h"
#include "shell/colourbar.h"
#include "shell/dialogruler.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/measure.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "view/caret.h"
#include "view/commandids.h"
#include "view/examplepage.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/paintdecor.h"
#include "view/pichost.h"
#include "view/tabruler.h"

// Lets the user edit a frame's layout over four numbered pages that share one working copy, held
// here between the dialog and the command that applies it. InitFrameLayout makes the copy and
// fills page 1; FrameLayoutCommand sends each click or edit to the shown page, whose Store
// function writes the controls into the copy before the example is repainted from it. ShowPage
// stores the page being left before it fills the next one from the copy. OK leaves the copy here
// for CmdFrameLayout, which takes it over and clears both handles; any other end frees it.
FrameLayoutDialogState FrameLayoutBox;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

// The brush the glyph controls are drawn on while the dialog is up.
struct FrameExampleState {
  // Made on the first WM_CTLCOLOR that needs it and deleted in EndFrameLayout, which sets it back
  // to 0 so that the next dialog makes a new one.
  HBRUSH WindowBrush = 0;
};
FrameExampleState Example;
constexpr WORD kMsgTextOverlapped = 123;
constexpr WORD kHelpTextOverlapped = 1025;
// The loops over the side boxes count up from kIdBorderLeft, so the ids must stay consecutive in
// the order left, right, top, bottom, matching the bits arrays in FillLinesPage and
// StoreLinesPage.
constexpr WORD kIdBorderLeft = kIdBorderAll + 1, kIdBorderBottom = kIdBorderAll + 4;
constexpr WORD kIdBorderOutside = kIdBorderInside + 4;
constexpr WORD kIdFirstGlyph = 25600, kIdLastGlyph = 25607;
constexpr WORD kIdTabTypeGlyph = 25601;  // ..25604, the tab types' pictures
constexpr BYTE kFirstStyleGlyph = 58;     // ':' .. 'E': line styles 1..12
// The border position codes of the five buttons, Inside first.
constexpr WORD kPositionOfButton[5] = {2, 4, 1, 5, 3};
// The margin fields left, right, top, bottom.
constexpr WORD kMarginFields[4] = {kIdFrameLeftMargin, kIdFrameRightMargin, kIdFrameTopMargin, kIdFrameBottomMargin};

// Copy() and Geometry() dereference without a test. Code that can run while there is no copy, such
// as ValidateFrameMargin and PaintFrameExample, has to check FrameLayoutBox.Copy first.
FrameRecord& Copy() { return *Rec<FrameRecord>(FrameLayoutBox.Copy); }
PageDescription& Geometry() { return *Rec<PageDescription>(Copy().description); }
// A right edge left of the left edge counts as no width: left 1200 and right 1000 give 0, not
// -200.
int FrameWidth() { return std::max(0, int(Copy().right) - Copy().left); }
int FrameHeight() { return std::max(0, int(Copy().bottom) - Copy().top); }

// A stored unit or style that is none shows as inches, or style 1.
BYTE ShownUnit(BYTE unit) { return unit >= kUnitInches && unit <= kUnitPoints ? unit : kUnitInches; }
BYTE ShownStyle(BYTE style) { return style >= 1 && style <= kLineStyleCount ? style : 1; }

bool Checked(HWND dialog, WORD id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Enable(HWND dialog, WORD id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// The unit button's caption is the only place the dialog keeps the unit in use. It is parsed back
// from the text here, and a name that gives no known unit counts as inches.
BYTE UnitOfButton(HWND dialog, WORD button) {
  char name[32] = "";
  GetDlgItemText(dialog, button, name, sizeof name);
  return ShownUnit(ParseUnitName(name));
}

// A field's twips in the unit its button names; kMeasureInvalid for text
// that is no measure.
WORD FieldTwips(HWND dialog, WORD field, WORD button) {
  char text[kMeasureTextMax * 2] = "";
  GetDlgItemText(dialog, field, text, sizeof text);
  return ParseMeasure(text, UnitOfButton(dialog, button));
}

// UpdateWindow paints the example at once, from the copy and not from the controls. The page must
// therefore be stored before this call, or the old values are drawn.
void RefreshFrameExample(HWND dialog) {
  if (HWND pane = GetDlgItem(dialog, kIdFrameExample)) {
    InvalidateRect(pane, nullptr, TRUE);
    UpdateWindow(pane);
  }
}

// ---- Type ------------------------------------------------------------------

void ShowOpacityGlyph(HWND dialog, bool opaque) { SetDlgItemText(dialog, kIdOpacityGlyph, opaque ? "p" : "q"); }

// Flags that could stand together are ranked, as each radio group shows one choice: wrap around
// wins over no text beside, and floating wins over repeating. With neither flag of a pair set, the
// third button is checked.
void FillTypePage(HWND dialog) {
  const FrameRecord& c = Copy();
  WORD wrap = (c.flags & kFrameWrapAround) ? kIdWrapAround : (c.flags & kFrameNoTextBeside) ? kIdNoWrapBeside : kIdNoWrapAround;
  // The mask drops the top byte, so only the three colour bytes decide: 0x01FFFFFF still counts as
  // white, 0x00FFFF00 as coloured.
  const bool coloured = (c.backgroundColor & kWhite) != kWhite;
  const bool opaque = coloured || (c.flags & kFrameOpaque);
  WORD position = (c.flags & kFrameFloating) ? kIdWithParaAbove : (c.flags & kFrameRepeating) ? kIdRepeatAllPages : kIdWherePlaced;
  if (position == kIdWithParaAbove && wrap == kIdWrapAround) wrap = kIdNoWrapBeside;
  CheckRadioButton(dialog, kIdWrapAround, kIdNoWrapBeside, wrap);
  CheckRadioButton(dialog, kIdOpaque, kIdTransparent, opaque ? kIdOpaque : kIdTransparent);
  // StoreTypePage makes a coloured background opaque whatever the button says, so Transparent is
  // not offered for one.
  Enable(dialog, kIdTransparent, !coloured);
  ShowOpacityGlyph(dialog, opaque);
  CheckRadioButton(dialog, kIdWherePlaced, kIdRepeatAllPages, position);
  Enable(dialog, kIdWrapAround, position != kIdWithParaAbove);
  // Without a main text there is no paragraph for the frame to follow.
  Enable(dialog, kIdWithParaAbove, DocumentText.MainTextHead != kNoRecord);
}

void StoreTypePage(HWND dialog) {
  FrameRecord& c = Copy();
  // Opacity and wrapping are rebuilt from nothing, but the position flags stay until one of the
  // three position buttons is found checked below. Each of those branches also clears the
  // right-only and left-only flags.
  DWORD flags = c.flags & ~(kFrameOpaque | kFrameWrapAround | kFrameNoTextBeside);
  // A coloured background is always opaque, as the page shows it.
  if (Checked(dialog, kIdOpaque) || (c.backgroundColor & kWhite) != kWhite) flags |= kFrameOpaque;
  if (Checked(dialog, kIdWrapAround))
    flags |= kFrameWrapAround;
  else if (Checked(dialog, kIdNoWrapBeside))
    flags |= kFrameNoTextBeside;
  if (Checked(dialog, kIdWherePlaced)) {
    flags &= ~(kFrameRepeating | kFrameRightOnly | kFrameLeftOnly | kFrameFloating);
  } else if (Checked(dialog, kIdWithParaAbove)) {
    flags &= ~(kFrameRepeating | kFrameRightOnly | kFrameLeftOnly);
    flags |= kFrameFloating;
  } else if (Checked(dialog, kIdRepeatAllPages)) {
    flags &= ~(kFrameRightOnly | kFrameLeftOnly | kFrameFloating);
    flags |= kFrameRepeating;
  }
  c.flags = flags;
}

// A click on a button of the Type page; false when it is none of them.
bool TypePageCommand(HWND dialog, WORD id) {
  // True means the id belongs to this page, even where nothing changed: FrameLayoutCommand then
  // stores the page and repaints the example. A click reported for a disabled button is therefore
  // claimed but leaves the radio group as it was.
  switch (id) {
    case kIdWrapAround:
    case kIdNoWrapAround:
    case kIdNoWrapBeside:
      if (!IsWindowEnabled(GetDlgItem(dialog, id))) return true;
      CheckRadioButton(dialog, kIdWrapAround, kIdNoWrapBeside, id);
      return true;
    case kIdOpaque:
    case kIdTransparent:
      if (!IsWindowEnabled(GetDlgItem(dialog, id))) return true;
      CheckRadioButton(dialog, kIdOpaque, kIdTransparent, id);
      ShowOpacityGlyph(dialog, id == kIdOpaque);
      return true;
    case kIdWithParaAbove:
      if (!IsWindowEnabled(GetDlgItem(dialog, id))) return true;
      CheckRadioButton(dialog, kIdWherePlaced, kIdRepeatAllPages, id);
      // Anchored in the text the frame cannot have text on both sides.
      if (Checked(dialog, kIdWrapAround)) CheckRadioButton(dialog, kIdWrapAround, kIdNoWrapBeside, kIdNoWrapBeside);
      Enable(dialog, kIdWrapAround, false);
      return true;
    case kIdWherePlaced:
    case kIdRepeatAllPages:
      CheckRadioButton(dialog, kIdWherePlaced, kIdRepeatAllPages, id);
      // Undoes the disabling done for kIdWithParaAbove. The wrap choice itself is not put back, so
      // a frame that was moved to no text beside stays there until the user picks again.
      Enable(dialog, kIdWrapAround, true);
      return true;
    default: return false;
  }
}

// ---- Borders ---------------------------------------------------------------

void ShowMargins(HWND dialog, BYTE unit) {
  const PageDescription& d = Geometry();
  const WORD values[4] = {d.leftMargin, d.rightMargin, d.topMargin, d.bottomMargin};
  // One unit button serves all four fields, so they are always shown together in the same unit.
  // The order of values has to match kMarginFields.
  for (int i = 0; i < 4; ++i) SetMeasureField(dialog, 0, kIdFrameMarginUnit, kMarginFields[i], unit, values[i]);
}

void FillBordersPage(HWND dialog) { ShowMargins(dialog, ShownUnit(Geometry().marginUnit)); }

// The four fields read into the description; the fields that hold no
// measure keep the description's value. New side margins move the
// columns (all of them with a uniform gutter) and drop the stops that no
// longer fit; the ruler shows them again.
void StoreBordersPage(HWND dialog) {
  PageDescription& d = Geometry();
  WORD values[4] = {d.leftMargin, d.rightMargin, d.topMargin, d.bottomMargin};
  for (int i = 0; i < 4; ++i) {
    // Unreadable text leaves values[i] at the stored margin, so a half-valid page still stores its
    // good fields.
    WORD v = FieldTwips(dialog, kMarginFields[i], kIdFrameMarginUnit);
    if (v != kMeasureInvalid) values[i] = v;
  }
  d.topMargin = values[2];
  d.bottomMargin = values[3];
  d.marginUnit = UnitOfButton(dialog, kIdFrameMarginUnit);
  // Top and bottom are plain assignments, but the side margins also move columns and stops, so
  // they go through ApplySideMargins as a pair, and only when one of them differs. If it reports
  // anything but Done, the user hears a beep and the ruler is not redrawn.
  if (values[0] != d.leftMargin || values[1] != d.rightMargin) {
    if (ApplySideMargins(&d, values[0], values[1], DialogRuler.Pixel) == ColumnStatus::Done)
      InvalidateRulerMarks(dialog);
    else
      MessageBeep(0);
  }
}

// The page's rule for a typed margin, after the value parsed.
int ValidateFrameMargin(FieldValidator* record, WORD trigger) {
  // The general measure check runs first, so v below is known to be a real measure. The typed
  // value is then tested against the other margins as stored in the copy, not as they stand in
  // their fields.
  if (ValidateMeasureField(record, trigger) == kFieldInvalid) return kFieldInvalid;
  if (!FrameLayoutBox.Copy) return kFieldValid;
  HWND dialog = GetParent(record->field);
  const int id = GetDlgCtrlID(record->field);
  const PageDescription& d = Geometry();
  long v = FieldTwips(dialog, WORD(id), kIdFrameMarginUnit);
  const ColumnEntry* c = d.columns && d.columnCount ? NearPtrAs<ColumnEntry>(d.columns) : nullptr;
  const long width = FrameWidth(), height = FrameHeight();
  bool ok = true;
  bool uniform = false;
  const int gutter = UniformGutter(&d, &uniform);
  switch (id) {
    case kIdFrameLeftMargin:
      // With equal gutters every column is resized, so each must keep a width of at least 1. With
      // unequal ones only the first column's left edge gives way, so the margin must stay left of
      // that column's right edge. A frame without columns takes any value.
      ok = uniform ? ColumnWidthFor(int(width), int(v), d.rightMargin, gutter, d.columnCount) >= 1 : !c || v < c[0].right;
      break;
    case kIdFrameRightMargin:
      ok = uniform ? ColumnWidthFor(int(width), d.leftMargin, int(v), gutter, d.columnCount) >= 1
                   : !c || long(c[d.columnCount - 1].left) < width - v;
      break;
    // The top and bottom margins may meet but not cross: with a height of 2000 and a bottom margin
    // of 300, a top margin of 1700 passes and 1701 is refused.
    case kIdFrameTopMargin: ok = height - v >= long(d.bottomMargin); break;
    case kIdFrameBottomMargin: ok = long(d.topMargin) <= height - v; break;
    default: break;
  }
  return ok ? kFieldValid : kFieldInvalid;
}

// The unit button: every margin shown again in the next unit.
void CycleMarginUnit(HWND dialog) {
  // The fields are read while the button still names the old unit. Cycling first would take a
  // typed 2 in inches for 2 of the next unit.
  StoreBordersPage(dialog);
  BYTE unit = CycleUnit(UnitOfButton(dialog, kIdFrameMarginUnit));
  Geometry().marginUnit = unit;
  ShowMargins(dialog, unit);
}

// ---- Lines & Color -----------------------------------------------------------

void FillStyleList(HWND dialog, WORD list, BYTE style) {
  // The list is filled each time its page is shown, so the earlier entries have to go first or
  // they would pile up.
  SendDlgItemMessage(dialog, list, LB_RESETCONTENT, 0, 0);
  if (Startup.SymbolFont) SendDlgItemMessage(dialog, list, WM_SETFONT, WPARAM(Startup.SymbolFont), 0);
  for (int i = 0; i < kLineStyleCount; ++i) {
    char glyph[2] = {char(kFirstStyleGlyph + i), 0};
    SendDlgItemMessage(dialog, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(glyph));
  }
  // Styles count from 1 and list entries from 0: style 3 selects entry 2, whose glyph is character
  // 58 + 2 = 60. A stored style outside the range selects the first entry.
  SendDlgItemMessage(dialog, list, LB_SETCURSEL, WPARAM(ShownStyle(style) - 1), 0);
}

void RepaintBar(HWND dialog, WORD id) {
  if (HWND bar = GetDlgItem(dialog, id)) InvalidateRect(bar, nullptr, TRUE);
}

void FillLinesPage(HWND dialog) {
  const FrameRecord& c = Copy();
  // Stored positions are forced into 1 to 5, so 0 shows as 1 and 9 as 5. The loop then looks the
  // code up in kPositionOfButton, because the buttons are not in code order: position 4 is found
  // at index 1 and checks the second button.
  WORD position = c.borderPosition <= 1 ? 1 : c.borderPosition >= 5 ? 5 : c.borderPosition;
  for (WORD i = 0; i < 5; ++i)
    if (kPositionOfButton[i] == position) CheckRadioButton(dialog, kIdBorderInside, kIdBorderOutside, kIdBorderInside + i);
  // The page may be filled again after the copy changed, so old checks are cleared first. The All
  // box then stands alone; the four side boxes are checked only when All is not set.
  for (WORD id = kIdBorderAll; id <= kIdBorderBottom; ++id) CheckDlgButton(dialog, id, 0);
  if (c.flags & kFrameBorder) {
    if (c.borderSides & kBorderAll) {
      CheckDlgButton(dialog, kIdBorderAll, 1);
    } else {
      const WORD bits[4] = {kBorderLeft, kBorderRight, kBorderTop, kBorderBottom};
      for (int i = 0; i < 4; ++i)
        if (c.borderSides & bits[i]) CheckDlgButton(dialog, WORD(kIdBorderLeft + i), 1);
    }
  }
  FillStyleList(dialog, kIdBorderStyleList, c.borderStyle);
  // While the dialog is up a colour is held as a cell of its colour bar. StoreLinesPage turns the
  // cells back into colours, so they must be set here before that page is first stored.
  FrameLayoutBox.LineCell = LineColourCell(COLORREF(c.lineColor));
  FrameLayoutBox.BackgroundCell = LineColourCell(COLORREF(c.backgroundColor));
  RepaintBar(dialog, kIdLineColourBar);
  RepaintBar(dialog, kIdBackgroundBar);
}

void StoreLinesPage(HWND dialog) {
  FrameRecord& c = Copy();
  for (WORD i = 0; i < 5; ++i)
    if (Checked(dialog, WORD(kIdBorderInside + i))) c.borderPosition = kPositionOfButton[i];
  // No entry chosen keeps the frame's style.
  LRESULT at = SendDlgItemMessage(dialog, kIdBorderStyleList, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives a negative value when nothing is selected, which fails this range test and
  // leaves the style alone.
  if (at >= 0 && at < kLineStyleCount) c.borderStyle = BYTE(at + 1);
  c.lineColor = LineColour(FrameLayoutBox.LineCell);
  c.backgroundColor = LineColour(FrameLayoutBox.BackgroundCell);
  // Keeps the copy consistent for the example, which reads kFrameOpaque directly. The Type page's
  // own button is not touched here; it catches up when FillTypePage next runs.
  if ((c.backgroundColor & kWhite) != kWhite) c.flags |= kFrameOpaque;
  c.borderSides = 0;
  c.flags &= ~kFrameBorder;
  if (Checked(dialog, kIdBorderAll)) {
    c.borderSides = kBorderAll;
  } else {
    const WORD bits[4] = {kBorderLeft, kBorderRight, kBorderTop, kBorderBottom};
    for (int i = 0; i < 4; ++i)
      if (Checked(dialog, WORD(kIdBorderLeft + i))) c.borderSides |= bits[i];
  }
  // The flag is set exactly when at least one side is, so unchecking the last box also removes the
  // border.
  if (c.borderSides) c.flags |= kFrameBorder;
}

// True tells FrameLayoutCommand to store the page and repaint the example; false leaves the copy
// as it is. The boxes are toggled by hand, and All and the single sides exclude each other:
// checking one clears the other, while unchecking All brings no side back.
bool LinesPageCommand(HWND dialog, WORD id, WORD code, HWND control) {
  if (id == kIdBorderAll) {
    if (code != BN_CLICKED) return false;
    CheckDlgButton(dialog, id, Checked(dialog, id) ? 0 : 1);
    if (Checked(dialog, id))
      for (WORD side = kIdBorderLeft; side <= kIdBorderBottom; ++side) CheckDlgButton(dialog, side, 0);
    return true;
  }
  if (id >= kIdBorderLeft && id <= kIdBorderBottom) {
    if (code != BN_CLICKED) return false;
    CheckDlgButton(dialog, id, Checked(dialog, id) ? 0 : 1);
    if (Checked(dialog, id)) CheckDlgButton(dialog, kIdBorderAll, 0);
    return true;
  }
  if (id >= kIdBorderInside && id <= kIdBorderOutside) {
    CheckRadioButton(dialog, kIdBorderInside, kIdBorderOutside, id);
    return true;
  }
  if (id == kIdBorderStyleList) return code == LBN_SELCHANGE;
  // The bar is handled first in every case, including its BN_PAINT request to be drawn. That
  // request changes no colour, so it reports false and causes no store or repaint of the example.
  if (id == kIdLineColourBar) return HandleFillColorBar(control, code, &FrameLayoutBox.LineCell) && code != BN_PAINT;
  if (id == kIdBackgroundBar) return HandleFillColorBar(control, code, &FrameLayoutBox.BackgroundCell) && code != BN_PAINT;
  return false;
}

// ---- Columns & Tabs -----------------------------------------------------------

void ShowGutter(HWND dialog, BYTE unit) {
  bool uniform = false;
  const int gutter = UniformGutter(&Geometry(), &uniform);
  if (uniform) {
    SetMeasureField(dialog, 0, kIdFrameGutterUnit, kIdFrameGutter, unit, WORD(gutter));
  } else {
    // Unequal gutters have no single value to show. The field is left blank, the unit name is put
    // on its button separately, and the controls that need equal gutters are disabled.
    SetDlgItemText(dialog, kIdFrameGutter, "");
    char name[32] = "";
    LoadUnitName(name, unit);
    SetDlgItemText(dialog, kIdFrameGutterUnit, name);
  }
  // The spin arrows are numbered alongside the fields: offsets 0 to 3 belong to the four margins
  // and offset 4 to the gutter.
  for (WORD id : {kIdFrameGutter, WORD(kIdFrameSpinDown + 4), WORD(kIdFrameSpinUp + 4), kIdColumnBalance})
    Enable(dialog, id, uniform);
  Enable(dialog, kIdColumnLine, uniform && Geometry().columnCount > 1);
}

void FillColumnsPage(HWND dialog) {
  const PageDescription& d = Geometry();
  // There are eight count buttons, so 0 columns shows as 1 and 12 shows as 8. A count of 3 checks
  // the button at kIdColumnCount + 2.
  WORD count = WORD(std::clamp<int>(d.columnCount, 1, 8));
  CheckRadioButton(dialog, kIdColumnCount, kIdColumnCount + 7, WORD(kIdColumnCount + count - 1));
  CheckDlgButton(dialog, kIdColumnBalance, (d.columnFlags & kColumnsBalanced) ? 1 : 0);
  CheckDlgButton(dialog, kIdColumnLine, (d.columnFlags & kColumnRule) ? 1 : 0);
  ShowGutter(dialog, ShownUnit(d.marginUnit));
  FrameLayoutBox.ColumnLineCell = LineColourCell(COLORREF(d.lineColor));
  RepaintBar(dialog, kIdColumnLineBar);
  FillStyleList(dialog, kIdColumnLineStyleList, d.columnRuleStyle);
}

// The column count and the gutter are not stored here: SetColumnCount and ApplyGutter change the
// description as soon as they are used. The unit goes into the same marginUnit the Borders page
// uses, so a change on one page shows on the other.
void StoreColumnsPage(HWND dialog) {
  PageDescription& d = Geometry();
  d.columnFlags = BYTE(d.columnFlags & ~(kColumnsBalanced | kColumnRule));
  if (Checked(dialog, kIdColumnBalance)) d.columnFlags |= kColumnsBalanced;
  if (Checked(dialog, kIdColumnLine)) d.columnFlags |= kColumnRule;
  d.marginUnit = UnitOfButton(dialog, kIdFrameGutterUnit);
  d.lineColor = LineColour(FrameLayoutBox.ColumnLineCell);
  // No entry chosen keeps the description's style.
  LRESULT at = SendDlgItemMessage(dialog, kIdColumnLineStyleList, LB_GETCURSEL, 0, 0);
  if (at >= 0 && at < kLineStyleCount) d.columnRuleStyle = BYTE(at + 1);
}

// The gutter field read and the columns laid out anew with it.
void ApplyGutter(HWND dialog) {
  WORD gutter = FieldTwips(dialog, kIdFrameGutter, kIdFrameGutterUnit);
  bool uniform = false;
  int now = UniformGutter(&Geometry(), &uniform);
  // An unchanged gutter stops here, so merely leaving the field does not lay the columns out again
  // and lose nothing-to-do work on the ruler.
  if (gutter == kMeasureInvalid || !uniform || gutter == now) return;
  if (RecomputeColumns(&Geometry(), gutter, DialogRuler.Pixel) != ColumnStatus::Done) {
    MessageBeep(0);
    // When the new gutter is refused, the field is set back to the gutter still in force, so that
    // it does not show a value the columns do not have.
    SetMeasureField(dialog, 0, kIdFrameGutterUnit, kIdFrameGutter, UnitOfButton(dialog, kIdFrameGutterUnit), WORD(now));
    return;
  }
  InvalidateRulerMarks(dialog);
}

bool ColumnsPageCommand(HWND dialog, WORD id, WORD code) {
  if (id >= kIdColumnCount && id < kIdColumnCount + 8) {
    if (code != BN_CLICKED) return true;
    // The engine is asked first and the button is checked only on success, so the checked count
    // always matches the description. The gutter controls are refreshed too, as the column line
    // needs more than one column.
    if (SetColumnCount(&Geometry(), WORD(id - kIdColumnCount + 1)) != ColumnStatus::Done) {
      MessageBeep(0);
      return true;
    }
    CheckRadioButton(dialog, kIdColumnCount, kIdColumnCount + 7, id);
    ShowGutter(dialog, UnitOfButton(dialog, kIdFrameGutterUnit));
    InvalidateRulerMarks(dialog);
    return true;
  }
  switch (id) {
    case kIdColumnBalance:
    case kIdColumnLine:
    case kLeaderCheck:
      if (code != BN_CLICKED) return true;
      CheckDlgButton(dialog, id, Checked(dialog, id) ? 0 : 1);
      return true;
    case kIdFrameGutter:
      if (code == EN_KILLFOCUS) ApplyGutter(dialog);
      return code == EN_KILLFOCUS;
    case kIdFrameGutterUnit: {
      // The gutter is applied before the caption changes, since the field's text is read in the
      // unit the button names.
      ApplyGutter(dialog);
      BYTE unit = CycleUnit(UnitOfButton(dialog, kIdFrameGutterUnit));
      Geometry().marginUnit = unit;
      ShowGutter(dialog, unit);
      return true;
    }
    case kIdColumnLineStyleList: return code == LBN_SELCHANGE;
    default: break;
  }
  if (id == WORD(kIdFrameSpinDown + 4) || id == WORD(kIdFrameSpinUp + 4)) {
    if (code == kClickerStepCode &&
        SpinMeasure(dialog, kIdFrameGutterUnit, kIdFrameGutter, id == WORD(kIdFrameSpinDown + 4) ? kSpinDown : kSpinUp))
      ApplyGutter(dialog);
    return true;
  }
  // The tab type and leader buttons are a choice for the ruler and not part of the page's stored
  // values, so false is returned and neither store nor repaint follows.
  if (id >= kTabTypeLeftButton && id < kTabTypeLeftButton + 4) {
    CheckRadioButton(dialog, kTabTypeLeftButton, kTabTypeLeftButton + 3, id);
    return false;
  }
  if (id >= kLeaderDotsButton && id < kLeaderDotsButton + 3) {
    CheckRadioButton(dialog, kLeaderDotsButton, kLeaderDotsButton + 2, id);
    return false;
  }
  return false;
}

// ---- Pages -------------------------------------------------------------------

void FillPage(HWND dialog, BYTE page) {
  switch (page) {
    case 1: FillTypePage(dialog); break;
    case 2: FillBordersPage(dialog); break;
    case 3: FillLinesPage(dialog); break;
    case 4: FillColumnsPage(dialog); break;
    default: break;
  }
}

void StorePage(HWND dialog, BYTE page) {
  switch (page) {
    case 1: StoreTypePage(dialog); break;
    case 2: StoreBordersPage(dialog); break;
    case 3: StoreLinesPage(dialog); break;
    case 4: StoreColumnsPage(dialog); break;
    default: break;
  }
}

void ShowPage(HWND dialog, BYTE page) {
  // Choosing the page that is already up does nothing. Both tests are needed, as Page can name
  // this page while its button is not checked.
  if (page == FrameLayoutBox.Page && Checked(dialog, WORD(kIdFrameTypePage + page - 1))) return;
  // The store must come before the old page's controls are hidden and before the new page is
  // filled, because FillPage reads the copy. A background colour picked on page 3 thus shows as
  // Opaque, with Transparent disabled, when page 1 opens.
  StorePage(dialog, FrameLayoutBox.Page);
  CheckRadioButton(dialog, kIdFrameTypePage, kIdFrameColumnsPage, WORD(kIdFrameTypePage + page - 1));
  ShowControlGroup(dialog, WORD(kIdFramePageMarker + FrameLayoutBox.Page - 1), 0);
  // The area right of the divider cleared for the new page.
  RECT divider{}, client{};
  GetWindowRect(GetDlgItem(dialog, kIdFrameDivider), &divider);
  // GetWindowRect gives screen coordinates, while the clearing below works in the dialog's own, so
  // the divider's right edge is converted before it becomes the left edge of the area.
  POINT at{divider.right, divider.top};
  ScreenToClient(dialog, &at);
  GetClientRect(dialog, &client);
  client.left = at.x;
  if (HDC dc = GetDC(dialog)) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(dialog, dc);
  }
  InvalidateRect(dialog, &client, TRUE);
  FrameLayoutBox.Page = page;
  ShowControlGroup(dialog, WORD(kIdFramePageMarker + page - 1), kGroupShow);
  FillPage(dialog, page);
  RefreshFrameExample(dialog);
}

// ---- Example -----------------------------------------------------------------

// The border lines of the copy's sides, its box given in logical units of
// the example (y up): at the positions the border position gives inside
// the margins.
void DrawExampleBorder(HDC dc, const FrameRecord& c, const PageDescription& d, int width, int height) {
  const int w = LineStyleWidth(c.borderStyle);
  auto margin = [](long v) { return WORD(std::clamp<long>(v, 0, 0xFFFF)); };
  const long left = GetLeftBorderOffset(c.borderPosition, margin(d.leftMargin), w);
  const long top = -GetTopBorderOffset(c.borderPosition, margin(d.topMargin), w);
  const long right = -GetRightBorderOffset(c.borderPosition, margin(d.rightMargin), w);
  const long bottom = GetBottomBorderOffset(c.borderPosition, margin(d.bottomMargin), w);
  // A border needs both the flag and at least one side; with either missing nothing is drawn.
  if (!(c.flags & kFrameBorder) || !c.borderSides) return;
  SetBkMode(dc, (c.flags & kFrameOpaque) ? OPAQUE : TRANSPARENT);
  // After the double negations each offset is simply added to its own edge. For a frame 3000 wide
  // and 2000 high, a right offset of -100 gives 3000 - 100 = 2900 and a bottom offset of 100 gives
  // -2000 + 100 = -1900.
  DrawBorderBox(dc, int(left), int(-top), int(width - right), int(-(height - bottom)), c.borderSides, c.borderStyle,
                COLORREF(c.lineColor));
}

void FillInterior(HDC dc, const FrameRecord& c, int width, int height) {
  RECT inside{0, 0, width, -height};
  FillColorOrShade(dc, COLORREF(c.backgroundColor), inside);
}

void FrameOutline(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  // Width 0 gives a pen one pixel wide at any mapping scale. The null brush keeps Rectangle from
  // filling the inside, and the old pen is selected back first because a pen still in the DC must
  // not be deleted.
  HPEN pen = CreatePen(PS_SOLID, 0, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, left, top, right, bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PaintFrameExample(HWND pane, HDC dc) {
  RECT client{};
  GetClientRect(pane, &client);
  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  // The pane is cleared before the test for a copy, so it is blank instead of stale when there is
  // nothing to show.
  FillRect(dc, &client, window);
  DeleteObject(window);
  if (!FrameLayoutBox.Copy || !Copy().description) return;
  const FrameRecord& c = Copy();
  const PageDescription& d = Geometry();
  const int width = FrameWidth(), height = FrameHeight();
  const COLORREF grey = RGB(128, 128, 128);
  int saved = SaveDC(dc);
  if (FrameLayoutBox.Page == 4) {
    // The frame as the example page shows a page: its columns between
    // its margins and the lines between them, then the frame's border.
    PageDescription shown = d;
    // The sizes become window extents below, which must not be 0. This and the cleared border flag
    // change only the local description; the flag is off because DrawExampleBorder draws the
    // frame's own border afterwards.
    shown.height = WORD(std::max(1, height));
    shown.width = WORD(std::max(1, width));
    shown.columnFlags = BYTE(shown.columnFlags & ~kPageBorderOn);
    ExamplePage example;
    example.page = &shown;
    PaintExamplePage(dc, client, example);
    SetMapMode(dc, MM_ISOTROPIC);
    // In MM_ISOTROPIC the window extent has to be set before the viewport extent, which is then
    // adjusted to keep both scales equal. A 2000 by 4000 frame in a 100 by 100 pane is thus drawn
    // 50 by 100. The negative height makes y run upwards.
    SetWindowExt(dc, shown.width, shown.height);
    SetViewportExt(dc, std::max(1, int(client.right)), -std::max(1, int(client.bottom)));
    SetViewportOrg(dc, 0, 0);
    DrawExampleBorder(dc, c, d, width, height);
    RestoreDC(dc, saved);
    return;
  } else {
    SetScreenMapping(dc);
    // The viewport origin is in pixels, so the frame keeps a 4 pixel gap to the pane's top left
    // corner whatever the scale.
    SetViewportOrg(dc, 4, 4);
  }
  FillInterior(dc, c, width, height);
  FrameOutline(dc, 0, 0, width, -height, grey);
  if (FrameLayoutBox.Page != 4) {
    FrameOutline(dc, d.leftMargin, -int(d.topMargin), width - int(d.rightMargin), -(height - int(d.bottomMargin)), grey);
  }
  DrawExampleBorder(dc, c, d, width, height);
  RestoreDC(dc, saved);
}

LRESULT PaintExampleRoute(HWND, HWND control, UINT, WPARAM, LPARAM) {
  if (GetDlgCtrlID(control) != kIdFrameExample) return 0;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  PaintFrameExample(control, dc);
  EndPaint(control, &ps);
  return 0;
}

// A click on an example glyph picks its button.
LRESULT PickFrameWrapExample(HWND dialog, HWND control, UINT, WPARAM, LPARAM) {
  WORD id = WORD(GetDlgCtrlID(control));
  WORD button = 0;
  switch (id) {
    case kIdWrapAroundGlyph:
      // Mirrors the disabled Wrap Around button: for a frame anchored to the paragraph above, a
      // click on this picture does nothing.
      if (!Checked(dialog, kIdWithParaAbove)) button = kIdWrapAround;
      break;
    case kIdNoWrapAroundGlyph: button = kIdNoWrapAround; break;
    case kIdNoWrapBesideGlyph: button = kIdNoWrapBeside; break;
    case kIdOpacityGlyph: SetFocus(GetDlgItem(dialog, kIdOpaque)); return 0;
    default:
      if (id >= kIdTabTypeGlyph && id < kIdTabTypeGlyph + 4) {
        // The four tab pictures and the four tab type buttons run in the same order, so picture
        // 25603 picks the button at offset 2.
        WORD radio = WORD(kTabTypeLeftButton + (id - kIdTabTypeGlyph));
        CheckRadioButton(dialog, kTabTypeLeftButton, kTabTypeLeftButton + 3, radio);
        SetFocus(GetDlgItem(dialog, radio));
      }
      return 0;
  }
  if (!button) return 0;
  CheckRadioButton(dialog, kIdWrapAround, kIdNoWrapBeside, button);
  SetFocus(GetDlgItem(dialog, button));
  // CheckRadioButton alone sends the dialog no click, so the choice is stored and the example
  // repainted here.
  StoreTypePage(dialog);
  RefreshFrameExample(dialog);
  return 0;
}

void StepColourBar(HWND bar, WORD key, int* cell) {
  StepFillColorBar(bar, key, cell);
  HWND dialog = GetParent(bar);
  // The key has changed only the cell. Storing the page turns it into a colour in the copy, which
  // is what the repaint reads.
  StorePage(dialog, FrameLayoutBox.Page);
  RefreshFrameExample(dialog);
}

LRESULT FrameColourBarKey(HWND, HWND control, UINT, WPARAM key, LPARAM) {
  switch (GetDlgCtrlID(control)) {
    case kIdLineColourBar: StepColourBar(control, WORD(key), &FrameLayoutBox.LineCell); break;
    case kIdBackgroundBar: StepColourBar(control, WORD(key), &FrameLayoutBox.BackgroundCell); break;
    case kIdColumnLineBar: StepColourBar(control, WORD(key), &FrameLayoutBox.ColumnLineCell); break;
    default: break;
  }
  return 0;
}

constexpr ControlRoute kFrameLayoutRoutes[] = {
    {kCmdFrameLayout, kIdFrameExample, kIdFrameExample, RouteKind::Paint, PaintExampleRoute},
    {kCmdFrameLayout, kIdFirstGlyph, kIdLastGlyph, RouteKind::Pick, PickFrameWrapExample},
    {kCmdFrameLayout, kIdColumnLineBar, kIdBackgroundBar, RouteKind::ColourBar, FrameColourBarKey},
};

// Undoes what InitFrameLayout set up. With a result above 0 the copy is kept in FrameLayoutBox for
// CmdFrameLayout to take; otherwise it is freed here.
void EndFrameLayout(HWND dialog, int result) {
  FreeFieldValidators();
  if (Example.WindowBrush) DeleteObject(Example.WindowBrush);
  Example.WindowBrush = 0;
  RemoveControlRoutes(kCmdFrameLayout);
  if (result <= 0) ResetFrameLayoutDialog();
  EndDialog(dialog, result);
}

// The frame the command works on: the selected one, else the text frame
// whose text is edited.
HLOCAL FrameToLayOut() {
  if (HLOCAL h = FindSelectedFrame(nullptr)) return h;
  return FrameOfStream(DocumentText.CurrentStream, nullptr);
}

void AddFrameValidators(HWND dialog) {
  // Each margin gets the frame's own rule on top of the measure check, since ValidateFrameMargin
  // calls that check itself. The gutter keeps the plain one; whether it fits is decided in
  // ApplyGutter.
  for (WORD field : kMarginFields)
    if (FieldValidator* r = AddMeasureValidator(dialog, field, kIdFrameMarginUnit, 0)) r->validator = ValidateFrameMargin;
  AddMeasureValidator(dialog, kIdFrameGutter, kIdFrameGutterUnit, 0);
}

BOOL InitFrameLayout(HWND dialog) {
  // Frees a copy still held from an earlier run before the handle is overwritten.
  ResetFrameLayoutDialog();
  MoveDialogBesideIconBar(dialog);
  HLOCAL frame = FrameToLayOut();
  FrameLayoutBox.Copy = frame ? NewFrameLayoutCopy(frame) : 0;
  if (!FrameLayoutBox.Copy) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  FrameLayoutBox.Frame = frame;
  // Removing first keeps the routes from being entered twice if an earlier set is still there.
  RemoveControlRoutes(kCmdFrameLayout);
  AddControlRoutes(kFrameLayoutRoutes);
  SubclassDialogControls(dialog);
  AddFrameValidators(dialog);
  for (WORD page = 2; page <= 4; ++page) ShowControlGroup(dialog, WORD(kIdFramePageMarker + page - 1), 0);
  FrameLayoutBox.ColumnLineCell = LineColourCell(COLORREF(Geometry().lineColor));
  if (HWND ruler = GetDlgItem(dialog, kDialogRulerId)) PrepareDialogRuler(ruler, Copy().description);
  CheckRadioButton(dialog, kTabTypeLeftButton, kTabTypeLeftButton + 3, kTabTypeLeftButton);
  CheckRadioButton(dialog, kLeaderDotsButton, kLeaderDotsButton + 2, kLeaderDotsButton);
  // Columns and tabs apply to text only, so that page cannot be opened for a frame without text or
  // one holding a picture object.
  if (!(Copy().flags & kFrameText) || (Copy().flags & kFramePictureObject)) {
    Enable(dialog, kIdFrameColumnsPage, false);
    Enable(dialog, kIdFrameColumnsLabel, false);
  }
  FrameLayoutBox.Page = 1;
  CheckRadioButton(dialog, kIdFrameTypePage, kIdFrameColumnsPage, kIdFrameTypePage);
  FillTypePage(dialog);
  SetFocus(GetDlgItem(dialog, kIdFrameTypePage));
  // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move the
  // focus to its own first control.
  return FALSE;
}

BOOL FrameLayoutCommand(HWND dialog, WORD id, WORD code, HWND control) {
  if (id >= kIdFrameTypePage && id <= kIdFrameColumnsPage) {
    if (IsWindowEnabled(GetDlgItem(dialog, id))) ShowPage(dialog, BYTE(id - kIdFrameTypePage + 1));
    return TRUE;
  }
  switch (id) {
    case IDOK:
      // Only the shown page needs storing: the pages seen before were stored when ShowPage left
      // them.
      StorePage(dialog, FrameLayoutBox.Page);
      EndFrameLayout(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndFrameLayout(dialog, 0);
      return TRUE;
    case kIdFrameMakeDefault:
      StorePage(dialog, FrameLayoutBox.Page);
      // The Type page was filled at the start, so its buttons can be read whichever page is up.
      // StoreLinesPage sets kFrameOpaque but does not clear it, so once the background is white
      // again this is what lets a checked Transparent count in the defaults.
      StoreTypePage(dialog);
      SaveFrameDefaults();
      return TRUE;
    case kIdColumnLineBar:
      if (HandleFillColorBar(control, code, &FrameLayoutBox.ColumnLineCell) && code != BN_PAINT) {
        StorePage(dialog, FrameLayoutBox.Page);
        RefreshFrameExample(dialog);
      }
      return TRUE;
    case kIdFrameMarginUnit:
      CycleMarginUnit(dialog);
      RefreshFrameExample(dialog);
      return TRUE;
    default: break;
  }
  // Other notifications from the spin arrows are swallowed here, so that only a step changes a
  // measure.
  if (id >= kIdFrameSpinDown && id < kIdFrameSpinUp + 4 && code != kClickerStepCode) return TRUE;
  if (id >= kIdFrameSpinDown && id < kIdFrameSpinDown + 4) {
    // The offset of the arrow is the index of its field: kIdFrameSpinDown + 2 steps
    // kMarginFields[2], the top margin.
    if (SpinMeasure(dialog, kIdFrameMarginUnit, kMarginFields[id - kIdFrameSpinDown], kSpinDown)) {
      StoreBordersPage(dialog);
      RefreshFrameExample(dialog);
    }
    return TRUE;
  }
  if (id >= kIdFrameSpinUp && id < kIdFrameSpinUp + 4) {
    if (SpinMeasure(dialog, kIdFrameMarginUnit, kMarginFields[id - kIdFrameSpinUp], kSpinUp)) {
      StoreBordersPage(dialog);
      RefreshFrameExample(dialog);
    }
    return TRUE;
  }
  if (std::find(std::begin(kMarginFields), std::end(kMarginFields), id) != std::end(kMarginFields)) {
    // The margins are read when the field loses the focus, not at each keystroke, so a half-typed
    // measure does not reach the copy.
    if (code == EN_KILLFOCUS) {
      StoreBordersPage(dialog);
      RefreshFrameExample(dialog);
    }
    return TRUE;
  }
  // The page test comes first, so a page's command function runs, and its controls are stored,
  // only while that page is shown.
  if (FrameLayoutBox.Page == 1 && TypePageCommand(dialog, id)) {
    StoreTypePage(dialog);
    RefreshFrameExample(dialog);
    return TRUE;
  }
  if (FrameLayoutBox.Page == 4 && ColumnsPageCommand(dialog, id, code)) {
    StoreColumnsPage(dialog);
    RefreshFrameExample(dialog);
    return TRUE;
  }
  if (FrameLayoutBox.Page == 3 && LinesPageCommand(dialog, id, code, control)) {
    StoreLinesPage(dialog);
    RefreshFrameExample(dialog);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void ResetFrameLayoutDialog() {
  // The state is replaced right after the copy is freed, so no freed handle stays behind.
  FreeFrameLayoutCopy(FrameLayoutBox.Copy);
  FrameLayoutBox = FrameLayoutDialogState{};
}

BOOL MODFRAMEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return InitFrameLayout(dialog);
    case WM_CTLCOLOR: {
      HWND control = CommandControl(lParam);
      WORD id = WORD(GetDlgCtrlID(control));
      bool glyphs = (id >= kIdFirstGlyph && id <= kIdLastGlyph) || id == kIdBorderStyleList || id == kIdColumnLineStyleList;
      // FALSE leaves the control in its default colours. Without the symbol font the style glyphs
      // could not be shown, so nothing is set up for them either.
      if (!glyphs || !Startup.SymbolFont) return FALSE;
      HDC dc = HDC(wParam);
      SelectObject(dc, Startup.SymbolFont);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      // The control paints with the returned brush after this call is over, so it has to outlive
      // the message. Keeping one brush for the whole dialog also avoids making a new one at every
      // repaint.
      if (!Example.WindowBrush) Example.WindowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
      return BOOL(Example.WindowBrush);
    }
    case WM_COMMAND:
      return FrameLayoutCommand(dialog, WORD(wParam), CommandNotification(lParam), CommandControl(lParam));
    default: return FALSE;
  }
}

void SaveFrameDefaults() {
  if (!FrameLayoutBox.Copy) return;
  char text[kFrameDefaultsTextMax];
  FormatFrameDefaults(FrameLayoutBox.Copy, text);
  WriteProfileString(kProgramSection, "FrDefs", text);
  // The text just written is parsed at once, so the defaults of this run match what
  // InstallFrameCommands reads from the same FrDefs entry at the next start. A change to the
  // format must suit both.
  ParseFrameDefaults(text);
}

LONG CmdFrameLayout(HINSTANCE, HWND window, WORD, LPARAM, LONG) {
  // The command takes the copy over and clears both handles before anything else, so a later
  // ResetFrameLayoutDialog cannot free it a second time.
  HLOCAL copy = FrameLayoutBox.Copy, frame = FrameLayoutBox.Frame;
  FrameLayoutBox.Copy = 0;
  FrameLayoutBox.Frame = 0;
  // The frame the dialog copied must still be the one the command is for.
  if (!copy || !frame || FrameToLayOut() != frame) {
    FreeFrameLayoutCopy(copy);
    return 0;
  }
  const bool picture = Rec<FrameRecord>(frame)->flags & kFramePictureObject;
  // Read before ApplyFrameLayout, as the layout change may close a picture that is open for
  // editing. If it did, the edit is begun again below.
  const bool wasOpen = picture && (Rec<FrameRecord>(frame)->pictureState & kPictureOpen);
  int kind = 0;
  int result = ApplyFrameLayout(frame, copy, &kind);
  if (picture) {
    DropPictureSnapshot(frame);
    if (wasOpen && !(Rec<FrameRecord>(frame)->pictureState & kPictureOpen))
      BeginPictureEdit(frame, Frame.Window, PaneWindow(kChildLayoutView), GetViewDC());
  }
  // The layout's result is returned unchanged; -2 only adds the message and hides the caret, as
  // there may be no visible text left to hold it.
  if (result == -2) {
    ShowResMessage(window, kMsgTextOverlapped, MB_OK | MB_ICONINFORMATION, kHelpTextOverlapped);
    HideTextCaret();
  }
  if (HWND ruler = PaneWindow(kChildVerticalRuler); ruler && IsWindowVisible(ruler)) InvalidateRect(ruler, nullptr, TRUE);
  return result;
}
