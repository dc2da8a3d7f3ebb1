// Format > Page Layout: the dialog's working copies, its three pages with
// their validators, and the command that installs the copies and decides
// which pages are composed again.
#include "shell/pagelayout.h"

#include <algorithm>
#include <cstring>

#include "engine/colrules.h"
#include "engine/documenttext.h"
#include "engine/framerecords.h"
#include "engine/linestyles.h"
#include "engine/pagecolumns.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/user.h"
#include "services/messages.h"
#include "shell/clicker.h"
#include "shell/colourbar.h"
#include "shell/dialogruler.h"
#include "shell/dialogs.h"
#include "shell/measure.h"
#include "shell/panes.h"
#include "shell/startup.h"
#include "view/caret.h"
#include "view/commandids.h"
#include "view/examplepage.h"
#include "view/framepaint.h"
#include "view/lookups.h"
#include "view/mapping.h"
#include "view/tabruler.h"

// Lets the user change private copies of a page's layout and of its header and footer
// descriptions, and installs them once the dialog has ended with OK. The dialog procedure sends
// each command to the handler of the page shown: 1 for margins and columns, 2 for paper size, 3
// for lines. A Fill function puts the copies' values in a page's controls and its Save counterpart
// reads them back, which has to happen before another page or description is chosen. Validators
// refuse values that leave the columns or margins no room. CmdPageLayout then plans the repair
// against the old layout before the copies replace it.
PageLayoutDialogState PageLayoutDialog;

// The copies are freed first because the fresh state assigned next overwrites their handles, after
// which nothing could free them.
void ResetPageLayoutDialog() {
  FreeLayoutCopies(&PageLayoutDialog.Copies);
  PageLayoutDialog = PageLayoutDialogState{};
}

namespace {

constexpr WORD kMsgMarginsLeaveNoRoom = 1960;
constexpr WORD kMsgColumnsLeaveNoRoom = 1961;
constexpr WORD kMsgLayoutWithoutPage = 1962;
constexpr WORD kDialogRuler = 25650;
// Style n is listed as the single character 57 + n, so style 1 is character 58 and style 3 is
// character 60. The lists show them in the symbol font that WM_CTLCOLOR selects.
constexpr int kLineStyleFirstChar = 58;

PageLayoutDialogState& S() { return PageLayoutDialog; }
PageDescription* D(HLOCAL h) { return h ? Rec<PageDescription>(h) : nullptr; }
// What the margins and lines pages change: the right page's description, or the right header or
// footer copy while one of those is chosen. It is null when no description is being edited, as
// after the dialog has ended.
PageDescription* Edited() { return D(S().EditedDescription); }
PageLayout* EditedLayout() { return Rec<PageLayout>(S().Copies.edited); }
// Paper size belongs to the page itself, so the size code goes through here and not through
// Edited(), which may be a header or footer.
PageDescription* RightPage() { return D(EditedLayout()->rightDescription); }
// Null when the description has no column table; callers must test for that before they index it.
ColumnEntry* Columns(PageDescription* d) { return d && d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr; }
// Never below 1, so the column functions that take a pixel size are not handed zero.
int RulerPixel() { return std::max(1, DialogRuler.Pixel); }

BYTE ShownUnit(BYTE stored) { return stored >= kUnitInches && stored <= kUnitPoints ? stored : kUnitInches; }
// The caption of the unit button, not the description, says which unit the fields are in. The
// stored unit is the fallback when the caption names no unit.
BYTE ButtonUnit(HWND dialog, WORD button, BYTE fallback) {
  char name[32] = "";
  GetDlgItemText(dialog, button, name, sizeof name);
  BYTE unit = ParseUnitName(name);
  return unit ? unit : ShownUnit(fallback);
}
BYTE MarginUnit(HWND dialog) { return ButtonUnit(dialog, kMarginUnitButton, Edited() ? Edited()->marginUnit : 1); }
BYTE SizeUnit(HWND dialog) { return ButtonUnit(dialog, kSizeUnitButton, RightPage()->sizeUnit); }
WORD ReadField(HWND dialog, WORD field, BYTE unit) {
  char text[kMeasureTextMax * 2] = "";
  GetDlgItemText(dialog, field, text, sizeof text);
  return ParseMeasure(text, unit);
}
// A field still showing the value it was filled with gives that value, not
// the value its rounded text reads as (A4's 11905 twips show as 8.27 in).
WORD FieldOrKept(HWND dialog, WORD field, BYTE unit, WORD kept) {
  // The unit passed in must be the one the field was filled with, or the two texts differ for an
  // untouched field. Reading 8.27 in back at 1440 twips to the inch would give about 11909 in
  // place of 11905 and count as a change of size.
  char text[kMeasureTextMax * 2] = "", shown[kMeasureTextMax] = "";
  GetDlgItemText(dialog, field, text, sizeof text);
  FormatMeasure(kept, shown, unit);
  return std::strcmp(text, shown) == 0 ? kept : ParseMeasure(text, unit);
}
// A step of a spin button is checked quietly (a beep); a typed value that
// is refused is told.
bool Spinning = false;
// Refuse reads the flag, so it is set just for the length of the step. The step changes the
// field's text alone: on a nonzero result the caller still has to carry the new value into the
// description.
int Spin(HWND dialog, WORD unitButton, WORD field, int direction) {
  Spinning = true;
  int changed = SpinMeasure(dialog, unitButton, field, direction);
  Spinning = false;
  return changed;
}
bool Checked(HWND dialog, WORD id) { return IsDlgButtonChecked(dialog, id) != 0; }
void Enable(HWND dialog, WORD id, bool on) {
  if (HWND h = GetDlgItem(dialog, id)) EnableWindow(h, on);
}

// The header and footer copies as a list.
HLOCAL* HeaderCopies[2] = {&PageLayoutDialog.Copies.headerRight, &PageLayoutDialog.Copies.headerLeft};
// Both lists point at the handle fields rather than hold the handles, so they stay right when the
// copies are made, freed or reset.
HLOCAL* FooterCopies[2] = {&PageLayoutDialog.Copies.footerRight, &PageLayoutDialog.Copies.footerLeft};

void Tell(HWND dialog, WORD message) { ShowResMessage(dialog, message, kMbOk | kMbIconExclamation, 0); }

// ---- The example page ------------------------------------------------------

ExamplePage Example() {
  // The example is built from the right-hand sides, so a change to the left descriptions does not
  // show in it. D gives null for a header or footer copy that is not there.
  ExamplePage e;
  e.page = RightPage();
  e.header = D(S().Copies.headerRight);
  e.footer = D(S().Copies.footerRight);
  e.background = Startup.WindowBrush;
  return e;
}

void RefreshExample(HWND dialog) { RefreshExamplePage(GetDlgItem(dialog, kPageLayoutExample), Example()); }

// The control is validated before anything can return early. The drawing goes through GetDC, not
// BeginPaint, so without this the area would stay invalid and Windows would keep sending WM_PAINT.
LRESULT PaintExampleRoute(HWND, HWND control, UINT, WPARAM, LPARAM) {
  ValidateRect(control, nullptr);
  if (!S().Copies.edited) return 0;
  HDC dc = GetDC(control);
  if (!dc) return 0;
  RECT client;
  GetClientRect(control, &client);
  PaintExamplePage(dc, client, Example());
  ReleaseDC(control, dc);
  return 0;
}

// ---- Margins & Columns -------------------------------------------------------

void ShowGutter(HWND dialog) {
  // The gutter can be edited only when there are at least two columns and one gap holds between
  // all of them. Otherwise a single number could not describe the gaps, so the field is emptied
  // and disabled with its label and arrows.
  PageDescription* d = Edited();
  bool uniform = false;
  int gap = UniformGutter(d, &uniform);
  bool on = d->columnCount > 1 && uniform && gap >= 0;
  // Offset 4 of the two spin ranges is the gutter's pair of arrows; offsets 0 to 3 belong to the
  // four margins. MarginsCommand maps arrows to fields by the same offsets.
  for (WORD id : {kGutterField, kGutterLabel, WORD(kMarginSpinDown + 4), WORD(kMarginSpinUp + 4)}) Enable(dialog, id, on);
  if (on)
    SetMeasureField(dialog, 0, kMarginUnitButton, kGutterField, MarginUnit(dialog), WORD(gap));
  else
    SetDlgItemText(dialog, kGutterField, "");
}

void RefreshRuler(HWND dialog) {
  InvalidateRulerMarks(dialog);
  if (HWND ruler = GetDlgItem(dialog, kDialogRuler)) InvalidateRect(ruler, nullptr, TRUE);
}

void ShowMargins(HWND dialog, BYTE unit) {
  PageDescription* d = Edited();
  // The order left, right, top, bottom is that of the field ids from kLeftMarginField on, and
  // ApplyMarginFields counts on it too.
  const WORD values[4] = {d->leftMargin, d->rightMargin, d->topMargin, d->bottomMargin};
  for (int i = 0; i < 4; ++i) SetMeasureField(dialog, 0, kMarginUnitButton, WORD(kLeftMarginField + i), unit, values[i]);
}

void FillMarginsPage(HWND dialog) {
  PageDescription* d = Edited();
  // There are eight buttons, so a stored count of 0 selects the first and one of 12 the eighth.
  // The clamp is for display and leaves the description's own count alone.
  WORD count = std::clamp<WORD>(d->columnCount, 1, 8);
  CheckRadioButton(dialog, kColumnCountButton, kColumnCountButton + 7, kColumnCountButton + count - 1);
  Enable(dialog, kColumnBalanceCheck, count > 1);
  CheckDlgButton(dialog, kColumnBalanceCheck, count > 1 && (d->columnFlags & kColumnBalance));
  ShowMargins(dialog, ShownUnit(d->marginUnit));
  ShowGutter(dialog);
  // One check box serves both header and footer. Which option bit it stands for depends on the
  // Modify button that is checked, so that button must be right before this page is filled or
  // saved.
  if (Checked(dialog, kModifyHeader)) CheckDlgButton(dialog, kSecondPageCheck, (EditedLayout()->options & kLayoutHeaderOnSecondPage) != 0);
  if (Checked(dialog, kModifyFooter)) CheckDlgButton(dialog, kSecondPageCheck, (EditedLayout()->options & kLayoutFooterOnSecondPage) != 0);
  HWND ruler = GetDlgItem(dialog, kDialogRuler);
  // The ruler is handed the description now being edited. Its selection marks are kept in the
  // description's own records, so they are cleared before the repaint or old ones would show.
  PrepareDialogRuler(ruler, S().EditedDescription);
  ClearRulerSelection(d);
  DeselectRulerMarkers(d);
  if (ruler) InvalidateRect(ruler, nullptr, TRUE);
}

void SaveMarginsPage(HWND dialog) {
  PageLayout* l = EditedLayout();
  if (Checked(dialog, kModifyHeader))
    l->options = BYTE(Checked(dialog, kSecondPageCheck) ? l->options | kLayoutHeaderOnSecondPage : l->options & ~kLayoutHeaderOnSecondPage);
  if (Checked(dialog, kModifyFooter))
    l->options = BYTE(Checked(dialog, kSecondPageCheck) ? l->options | kLayoutFooterOnSecondPage : l->options & ~kLayoutFooterOnSecondPage);
  PageDescription* d = Edited();
  // Balance survives only with more than one column; with a single column the flag is cleared
  // whatever the box shows.
  d->columnFlags = BYTE(d->columnCount > 1 && Checked(dialog, kColumnBalanceCheck) ? d->columnFlags | kColumnBalance
                                                                                   : d->columnFlags & ~kColumnBalance);
  // A file's unit byte that is none shows as inches and stays until the
  // user picks a unit.
  BYTE unit = MarginUnit(dialog);
  if (unit != ShownUnit(d->marginUnit)) d->marginUnit = unit;
  // A margin still being typed has had no EN_KILLFOCUS yet, for instance when Enter presses OK, so
  // the fields are read once more here.
  ApplyMarginFields(dialog);
}

// A header or footer copy whose own margins pass its height.
void ShrinkToHeight(PageDescription* d) {
  // The bottom margin gives way first, and the top only when it alone passes the height. With
  // height 500, top 300 and bottom 400 the result is 300 and 200; with height 200 and the same
  // margins it is 200 and 0.
  if (int(d->topMargin) + int(d->bottomMargin) <= int(d->height)) return;
  d->bottomMargin = WORD(std::max(0, int(d->height) - int(d->topMargin)));
  d->topMargin = WORD(std::max(0, int(d->height) - int(d->bottomMargin)));
}

void SetColumnCountFromButton(HWND dialog, WORD count) {
  PageDescription* d = Edited();
  if (count == d->columnCount) return;
  ColumnStatus status = SetColumnCount(d, count);
  // The radio button has already moved when this runs, so a refused count puts the mark back on
  // the count the description still has. A message is shown for lack of room only; other failures
  // just restore the button.
  if (status != ColumnStatus::Done) {
    if (status == ColumnStatus::NoRoom) Tell(dialog, kMsgColumnsLeaveNoRoom);
    CheckRadioButton(dialog, kColumnCountButton, kColumnCountButton + 7, kColumnCountButton + d->columnCount - 1);
    return;
  }
  Enable(dialog, kColumnBalanceCheck, count > 1);
  if (count == 1) CheckDlgButton(dialog, kColumnBalanceCheck, 0);
  ShowGutter(dialog);
  RefreshRuler(dialog);
  RefreshExample(dialog);
}

// A value that cannot be read or leaves no room is dropped without a message, and the columns stay
// as they were. With fewer than two columns there is no gutter to set.
void ApplyGutter(HWND dialog, WORD value) {
  PageDescription* d = Edited();
  if (d->columnCount < 2 || value == kMeasureInvalid) return;
  if (RecomputeColumns(d, value, RulerPixel()) != ColumnStatus::Done) return;
  RefreshRuler(dialog);
  RefreshExample(dialog);
}

// Only the way the values are shown changes: the fields are written again from the stored margins,
// so going round the units adds no rounding to them.
void CycleMarginUnit(HWND dialog) {
  BYTE next = CycleUnit(MarginUnit(dialog));
  Edited()->marginUnit = next;
  ShowMargins(dialog, next);
  ShowGutter(dialog);
  DialogRuler.Tick = next == kUnitCentimeters ? 56 : next == kUnitInches ? 90 : 120;
  if (HWND ruler = GetDlgItem(dialog, kDialogRuler)) InvalidateRect(ruler, nullptr, TRUE);
}

// ---- Page ------------------------------------------------------------------

constexpr BYTE kCustomSize = 7;
// The size buttons by code 1..7.
constexpr WORD kSizeButtonOfCode[8] = {0, 25470, 25471, 25473, 25472, 25474, 25475, 25476};

// The ids do not follow the codes (code 3 is 25473 and code 4 is 25472), so the table is searched
// instead of subtracting a base. An id that is not in the table gives 0.
BYTE CodeOfSizeButton(WORD id) {
  for (BYTE code = 1; code <= kCustomSize; ++code)
    if (kSizeButtonOfCode[code] == id) return code;
  return 0;
}

bool Landscape() { return EditedLayout()->options & kLayoutLandscape; }

void ShowSize(HWND dialog, BYTE unit) {
  const PageDescription* d = RightPage();
  SetMeasureField(dialog, 0, kSizeUnitButton, kPageWidthField, unit, d->width);
  SetMeasureField(dialog, 0, kSizeUnitButton, kPageHeightField, unit, d->height);
}

void FillPagePage(HWND dialog) {
  BYTE code = EditedLayout()->pageSize & kLayoutSizeMask;
  // A code outside 1 to 7 is shown as the custom size. The layout's byte itself is not touched
  // until the page is saved or a size is chosen.
  if (code < 1 || code > kCustomSize) code = kCustomSize;
  CheckRadioButton(dialog, kPaperSizeButton, kCustomSizeButton, kSizeButtonOfCode[code]);
  CheckRadioButton(dialog, kPortraitButton, kLandscapeButton, Landscape() ? kLandscapeButton : kPortraitButton);
  ShowSize(dialog, ShownUnit(RightPage()->sizeUnit));
}

void SetSizeCode(BYTE code) {
  PageLayout* l = EditedLayout();
  // The from-sheet bit shares this byte and is kept here; CmdPageLayout clears it when a changed
  // layout is about to be installed.
  l->pageSize = BYTE((l->pageSize & kLayoutFromSheet) | code);
}

// The size typed in both fields, read into the description.
void ReadSizeFields(HWND dialog) {
  // Width and height are taken together or not at all: if either text cannot be read, both stored
  // values stay. An unchanged pair returns before PropagatePageSize, so merely visiting the page
  // does not recompute columns.
  BYTE unit = SizeUnit(dialog);
  PageDescription* d = RightPage();
  WORD width = FieldOrKept(dialog, kPageWidthField, unit, d->width);
  WORD height = FieldOrKept(dialog, kPageHeightField, unit, d->height);
  if (width == kMeasureInvalid || height == kMeasureInvalid) return;
  if (width == d->width && height == d->height) return;
  d->width = width;
  d->height = height;
  PropagatePageSize(dialog);
}

void SavePagePage(HWND dialog) {
  for (WORD id = kPaperSizeButton; id <= kCustomSizeButton; ++id)
    if (Checked(dialog, id)) SetSizeCode(CodeOfSizeButton(id));
  PageLayout* l = EditedLayout();
  // Only the option bit is written here. The swap of width and height was done by
  // ChangeOrientation when the button was pressed, and doing it again would turn the page back.
  l->options = BYTE(Checked(dialog, kLandscapeButton) ? l->options | kLayoutLandscape : l->options & ~kLayoutLandscape);
  if (SizeUnit(dialog) != ShownUnit(RightPage()->sizeUnit)) RightPage()->sizeUnit = SizeUnit(dialog);
  ReadSizeFields(dialog);
}

// ---- Lines -----------------------------------------------------------------

constexpr WORD kPositionButtonValue[5] = {2, 4, 1, 5, 3};

// The inverse of kPositionButtonValue: position 4 gives button 1, whose table entry is 4, and
// position 3 gives button 4, whose entry is 3. Values below 1 show as position 1 and those above 5
// as position 5. A change to either mapping needs the same change in the other.
WORD PositionButton(WORD position) {
  if (position <= 1) return kBorderPositionButton + 2;
  if (position >= 5) return kBorderPositionButton + 3;
  return position == 2 ? kBorderPositionButton : position == 4 ? WORD(kBorderPositionButton + 1) : WORD(kBorderPositionButton + 4);
}

// A file's style byte outside 1..12 shows as style 1.
int ShownStyle(BYTE style) { return style >= 1 && style <= kLineStyleCount ? style : 1; }

void FillStyleList(HWND dialog, WORD list, BYTE style) {
  SendDlgItemMessage(dialog, list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kLineStyleCount; ++i) {
    // Row i stands for style i + 1, so the rows must stay in this order; ListStyle turns the
    // selected row back into a style by adding 1.
    char item[2] = {char(kLineStyleFirstChar + i), 0};
    SendDlgItemMessage(dialog, list, LB_ADDSTRING, 0, LPARAM(item));
  }
  SendDlgItemMessage(dialog, list, LB_SETCURSEL, WPARAM(ShownStyle(style) - 1), 0);
}

void FillLinesPage(HWND dialog) {
  PageDescription* d = Edited();
  // The page works with a cell of the colour bar while the description holds a colour. The two are
  // converted here and again on every change and save.
  S().ColourIndex = LineColourCell(d->lineColor);
  if (HWND bar = GetDlgItem(dialog, kLayoutColourBar)) InvalidateRect(bar, nullptr, TRUE);
  CheckDlgButton(dialog, kLineBetweenCheck, (d->columnFlags & kColumnLineBetween) != 0);
  // The boxes are cleared first because the code below sets some of them and none at all when the
  // page has no border.
  for (WORD id = kBorderAllCheck; id < kBorderAllCheck + 5; ++id) CheckDlgButton(dialog, id, 0);
  if (d->columnFlags & kPageBorder) {
    // Bit 0 stands for the whole border and bits 1 to 4 for the boxes that follow it, so sides of
    // 0x06 check boxes 1 and 2. With bit 0 set the separate bits are not looked at.
    if (d->borderSides & 0x01)
      CheckDlgButton(dialog, kBorderAllCheck, 1);
    else
      for (int i = 1; i < 5; ++i) CheckDlgButton(dialog, WORD(kBorderAllCheck + i), (d->borderSides & (1 << i)) != 0);
  }
  CheckRadioButton(dialog, kBorderPositionButton, kBorderPositionButton + 4, PositionButton(d->borderPosition));
  FillStyleList(dialog, kBorderStyleList, d->borderStyle);
  FillStyleList(dialog, kColumnRuleStyleList, d->columnRuleStyle);
}

void ReadBorderSides(HWND dialog) {
  PageDescription* d = Edited();
  BYTE sides = 0;
  if (Checked(dialog, kBorderAllCheck))
    sides = 0x01;
  else
    for (int i = 1; i < 5; ++i)
      if (Checked(dialog, WORD(kBorderAllCheck + i))) sides = BYTE(sides | (1 << i));
  // Sides and the border flag are written together so that they agree: no box checked means no
  // border. Boxes 1 and 3 give 0x02 | 0x08 = 0x0A and turn the flag on.
  d->borderSides = sides;
  d->columnFlags = BYTE(sides ? d->columnFlags | kPageBorder : d->columnFlags & ~kPageBorder);
}

// The list's style; a byte the list shows as another style stays until
// the user picks one.
BYTE ListStyle(HWND dialog, WORD list, BYTE old) {
  // With no selection LB_GETCURSEL returns a negative value and the old style is kept. A stored
  // style of 20 is shown as row 0; if that row is still selected, 0 + 1 equals the style shown and
  // 20 is returned unchanged.
  LRESULT selection = SendDlgItemMessage(dialog, list, LB_GETCURSEL, 0, 0);
  if (selection < 0 || selection >= kLineStyleCount || selection + 1 == ShownStyle(old)) return old;
  return BYTE(selection + 1);
}

void SaveLinesPage(HWND dialog) {
  PageDescription* d = Edited();
  d->columnFlags = BYTE(Checked(dialog, kLineBetweenCheck) ? d->columnFlags | kColumnLineBetween : d->columnFlags & ~kColumnLineBetween);
  d->lineColor = LineColour(S().ColourIndex);
  d->borderStyle = ListStyle(dialog, kBorderStyleList, d->borderStyle);
  d->columnRuleStyle = ListStyle(dialog, kColumnRuleStyleList, d->columnRuleStyle);
  ReadBorderSides(dialog);
  // Position 3 stands if none of the five buttons is checked.
  d->borderPosition = 3;
  for (int i = 0; i < 5; ++i)
    if (Checked(dialog, WORD(kBorderPositionButton + i))) d->borderPosition = kPositionButtonValue[i];
}

bool BorderOn() { return Edited()->columnFlags & kPageBorder; }
bool LinesBetweenShown(HWND dialog) { return Edited()->columnCount > 1 && Checked(dialog, kLineBetweenCheck); }

// Changes go into the description at once, so the example can follow them before the page is
// saved. It is redrawn only where the change can be seen, such as a border position while there is
// a border.
void LinesCommand(HWND dialog, WORD id, WORD notification) {
  PageDescription* d = Edited();
  if (id >= kBorderPositionButton && id < kBorderPositionButton + 5) {
    d->borderPosition = kPositionButtonValue[id - kBorderPositionButton];
    if (BorderOn()) RefreshExample(dialog);
  } else if (id >= kBorderAllCheck && id < kBorderAllCheck + 5) {
    // The whole border and the separate sides exclude each other, so checking one kind clears the
    // other. Clearing a box leaves the rest alone. The sides are read only after this has settled.
    if (Checked(dialog, id)) {
      if (id == kBorderAllCheck)
        for (int i = 1; i < 5; ++i) CheckDlgButton(dialog, WORD(kBorderAllCheck + i), 0);
      else
        CheckDlgButton(dialog, kBorderAllCheck, 0);
    }
    ReadBorderSides(dialog);
    RefreshExample(dialog);
  } else if (id == kLineBetweenCheck) {
    d->columnFlags = BYTE(Checked(dialog, id) ? d->columnFlags | kColumnLineBetween : d->columnFlags & ~kColumnLineBetween);
    if (d->columnCount > 1) RefreshExample(dialog);
  } else if (id == kBorderStyleList || id == kColumnRuleStyleList) {
    if (notification != LBN_SELCHANGE) return;
    if (id == kBorderStyleList)
      d->borderStyle = ListStyle(dialog, id, d->borderStyle);
    else
      d->columnRuleStyle = ListStyle(dialog, id, d->columnRuleStyle);
  } else if (id == kLayoutColourBar) {
    HWND bar = GetDlgItem(dialog, id);
    // The colour bar works on a local copy of the index, so a notification other than the two
    // tested below leaves the chosen cell and the line colour as they were.
    int index = S().ColourIndex;
    HandleFillColorBar(bar, notification, &index);
    if (notification != BN_CLICKED && notification != 5) return;
    S().ColourIndex = index;
    d->lineColor = LineColour(index);
    if (LinesBetweenShown(dialog) || BorderOn()) RefreshExample(dialog);
  }
}

// Here the stored index is stepped directly, so each key press sets the line colour at once
// without waiting for a click.
LRESULT ColourBarKeys(HWND dialog, HWND bar, UINT, WPARAM key, LPARAM) {
  StepFillColorBar(bar, WORD(key), &S().ColourIndex);
  Edited()->lineColor = LineColour(S().ColourIndex);
  if (LinesBetweenShown(dialog) || BorderOn()) RefreshExample(dialog);
  return 0;
}

// ---- Validators --------------------------------------------------------------

// The value of the validated field in its unit button's unit.
WORD ValueOf(FieldValidator* r) {
  // The validator's unit is used as a window handle here. The validators made by byButton keep a
  // control id in that member, so this must not be called for them.
  char name[32] = "", text[kMeasureTextMax * 2] = "";
  GetWindowText(HWND(r->unit), name, sizeof name);
  GetWindowText(r->field, text, sizeof text);
  return ParseMeasure(text, ParseUnitName(name));
}

// Refused: the user is told why when the value was typed, not spun.
int Refuse(FieldValidator* r, WORD, WORD message) {
  if (!Spinning) Tell(GetParent(r->field), message);
  return kFieldInvalid;
}

// The width left for text once margins and the count - 1 gutters are taken off. A page of 12240
// with margins of 1440 and two columns 720 apart gives 720 * -1 + 12240 - 2880 = 8640.
int Width(int gutter, int count, int pageWidth, int left, int right) {
  return gutter * (1 - count) + pageWidth - left - right;
}
// At least one unit must be left per column, so a room of 3 is too little for four columns.
bool NoRoom(int room, int count) { return room < 0 || room < count; }

int ValidateSideMargin(FieldValidator* r, WORD trigger) {
  if (ValidateMeasureField(r, trigger) == kFieldInvalid) return kFieldInvalid;
  PageDescription* d = Edited();
  // The typed margin is tested against the opposite margin stored in the description, not against
  // the text in the other field. A stored column count of 0 counts as one column.
  int value = ValueOf(r), n = std::max<int>(d->columnCount, 1);
  bool left = GetDlgCtrlID(r->field) == kLeftMarginField;
  bool uniform = false;
  int g = UniformGutter(d, &uniform);
  const ColumnEntry* c = Columns(d);
  // With even gutters, or no column table, the whole row of columns is measured, since it is laid
  // out anew between the margins.
  if (uniform || !c) {
    int room = left ? Width(g, n, d->width, value, d->rightMargin) : Width(g, n, d->width, d->leftMargin, value);
    return NoRoom(room, n) ? Refuse(r, trigger, kMsgMarginsLeaveNoRoom) : kFieldValid;
  }
  // With uneven columns the margin may move only the outer edge of the column beside it and must
  // not reach that column's inner edge. If the last column starts at 9000 on a page 12240 wide, a
  // right margin of 3240 is refused and 3239 passes.
  bool refused = left ? value >= int(c[0].right) : int(c[d->columnCount - 1].left) >= int(d->width) - value;
  return refused ? Refuse(r, trigger, kMsgMarginsLeaveNoRoom) : kFieldValid;
}

int ValidateTopBottom(FieldValidator* r, WORD trigger) {
  if (ValidateMeasureField(r, trigger) == kFieldInvalid) return kFieldInvalid;
  PageDescription* d = Edited();
  int value = ValueOf(r);
  bool top = GetDlgCtrlID(r->field) == kTopMarginField;
  int room = int(d->height) - value;
  // The two margins may meet but not cross. With height 15840 and a bottom margin of 1440, a top
  // margin of 14400 passes and 14401 is refused.
  return room < int(top ? d->bottomMargin : d->topMargin) ? Refuse(r, trigger, kMsgMarginsLeaveNoRoom) : kFieldValid;
}

int ValidateGutter(FieldValidator* r, WORD trigger) {
  if (ValidateMeasureField(r, trigger) == kFieldInvalid) return kFieldInvalid;
  PageDescription* d = Edited();
  int value = ValueOf(r), n = std::max<int>(d->columnCount, 1);
  if (n < 2) return kFieldValid;
  bool uniform = false;
  int g = UniformGutter(d, &uniform);
  // The gutter already in force passes before the room is measured, so the field can be left
  // unchanged even when the columns are very narrow.
  if (uniform && value == g) return kFieldValid;
  int w = Width(value, n, d->width, d->leftMargin, d->rightMargin);
  // Stricter than NoRoom: a column's whole-number width must exceed the number of columns. For
  // four columns a total of 19 gives 4 and is refused, while 20 gives 5 and passes.
  return w < 0 || w / n <= n ? Refuse(r, trigger, kMsgColumnsLeaveNoRoom) : kFieldValid;
}

int ValidatePageSize(FieldValidator* r, WORD trigger) {
  if (ValidateMeasureField(r, trigger) == kFieldInvalid) return kFieldInvalid;
  const PageDescription* d = RightPage();
  int value = ValueOf(r), n = std::max<int>(d->columnCount, 1);
  if (value > kMeasureMax) return kFieldInvalid;
  // A new width must hold the columns, gutters and side margins, while a new height has to hold
  // just the top and bottom margins. Both are tested on the right page's description.
  bool refused = GetDlgCtrlID(r->field) == kPageWidthField
                     ? NoRoom(Width(LayoutGutter(d), n, value, d->leftMargin, d->rightMargin), n)
                     : value - int(d->bottomMargin) - int(d->topMargin) < 0;
  return refused ? Refuse(r, trigger, kMsgMarginsLeaveNoRoom) : kFieldValid;
}

// Keyed by the button pressed: a column count, a paper size, an orientation.
int ValidateLayoutButton(FieldValidator* r, WORD trigger) {
  (void)r;
  if (!S().Copies.edited) return kFieldValid;
  if (trigger >= kColumnCountButton && trigger < kColumnCountButton + 8) {
    PageDescription* d = Edited();
    int k = trigger - kColumnCountButton + 1;
    // The present count or a smaller one passes unmeasured, since fewer columns need fewer
    // gutters. Refusals in this validator show no message of their own.
    if (k <= d->columnCount) return kFieldValid;
    return NoRoom(Width(LayoutGutter(d), k, d->width, d->leftMargin, d->rightMargin), k) ? kFieldInvalid : kFieldValid;
  }
  const PageDescription* d = RightPage();
  int n = std::max<int>(d->columnCount, 1), g = LayoutGutter(d);
  if (trigger >= kPaperSizeButton && trigger < kCustomSizeButton) {
    BYTE current = EditedLayout()->pageSize & kLayoutSizeMask;
    // Widths are compared as the paper table gives them, and only a narrower paper is measured.
    // Going from code 1 at 12240 to code 5 at 8391 is tested for room; going to code 3 at 16838 is
    // not.
    int currentWidth = current >= 1 && current < kCustomSize ? StandardPaperSize(current).width : int(d->width);
    int width = StandardPaperSize(CodeOfSizeButton(trigger)).width;
    return width < currentWidth && NoRoom(Width(g, n, width, d->leftMargin, d->rightMargin), n) ? kFieldInvalid : kFieldValid;
  }
  if (trigger == kPortraitButton || trigger == kLandscapeButton) {
    HWND dialog = GetParent(r->field);
    if (Checked(dialog, trigger)) return kFieldValid;
    BYTE unit = SizeUnit(dialog);
    // Turning the page swaps the two values, so the present width must hold the top and bottom
    // margins and the present height must hold the columns. They are read from the fields, so a
    // size typed but not yet applied counts.
    int width = ReadField(dialog, kPageWidthField, unit), height = ReadField(dialog, kPageHeightField, unit);
    bool refused = width - int(d->bottomMargin) - int(d->topMargin) < 0 || NoRoom(Width(g, n, height, d->leftMargin, d->rightMargin), n);
    return refused ? kFieldInvalid : kFieldValid;
  }
  return kFieldValid;
}

// A FALSE result can leave some validators already registered; the caller has to release them with
// FreeFieldValidators.
BOOL RegisterLayoutValidators(HWND dialog) {
  struct Field {
    WORD id, unit;
    FieldValidatorProc proc;
  };
  const Field fields[] = {{kLeftMarginField, kMarginUnitButton, ValidateSideMargin},
                          {kRightMarginField, kMarginUnitButton, ValidateSideMargin},
                          {kTopMarginField, kMarginUnitButton, ValidateTopBottom},
                          {kBottomMarginField, kMarginUnitButton, ValidateTopBottom},
                          // The gutter's unit is the margins' unit button here.
                          {kGutterField, kMarginUnitButton, ValidateGutter},
                          {kPageWidthField, kSizeUnitButton, ValidatePageSize},
                          {kPageHeightField, kSizeUnitButton, ValidatePageSize}};
  for (const Field& f : fields) {
    FieldValidator* v = AddMeasureValidator(dialog, f.id, f.unit, 0);
    if (!v) return FALSE;
    // The functions put in here call ValidateMeasureField themselves first, so the ordinary check
    // of the text is kept when the validator is replaced.
    v->validator = f.proc;
  }
  auto byButton = [&](WORD id) {
    FieldValidator* v = NewFieldValidator();
    if (!v) return false;
    v->flags = kValidateByTrigger;
    v->field = GetDlgItem(dialog, id);
    // For a button the unit member carries the control id that triggers the check, not a unit
    // button's window.
    v->unit = id;
    v->validator = ValidateLayoutButton;
    AddFieldValidator(v);
    return true;
  };
  for (WORD id = kColumnCountButton; id < kColumnCountButton + 8; ++id)
    if (!byButton(id)) return FALSE;
  for (WORD id = kPaperSizeButton; id < kCustomSizeButton; ++id)
    if (!byButton(id)) return FALSE;
  return byButton(kPortraitButton) && byButton(kLandscapeButton);
}

// ---- Pages -----------------------------------------------------------------

void SaveLayoutPage(HWND dialog) {
  switch (S().Page) {
    case 1: SaveMarginsPage(dialog); break;
    case 2: SavePagePage(dialog); break;
    case 3: SaveLinesPage(dialog); break;
  }
  // The bit is cleared at every save, so the layout that OK hands on does not carry it.
  EditedLayout()->options &= BYTE(~kLayoutDialogWorking);
}

void FillShownPage(HWND dialog) {
  switch (S().Page) {
    case 1: FillMarginsPage(dialog); break;
    case 2: FillPagePage(dialog); break;
    case 3: FillLinesPage(dialog); break;
  }
}

WORD GroupOfPage(int page) { return page == 2 ? kPageGroup : page == 3 ? kLinesGroup : kMarginsGroup; }

// Controls that are hidden leave their pixels behind, so the area from the divider's right edge to
// the window's edge is filled with the background. Without a divider the whole client area is
// filled.
void EraseRightOfDivider(HWND dialog) {
  HWND divider = GetDlgItem(dialog, kPageLayoutDivider);
  RECT client, line{0, 0, 0, 0};
  GetClientRect(dialog, &client);
  if (divider) {
    GetWindowRect(divider, &line);
    POINT p{line.right, line.top};
    ScreenToClient(dialog, &p);
    client.left = p.x;
  }
  HDC dc = GetDC(dialog);
  FillRect(dc, &client, Startup.WindowBrush ? Startup.WindowBrush : HBRUSH(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(dialog, dc);
}

void SwitchLayoutPage(HWND dialog, WORD id) {
  // Saving must come first: it goes by the page number, the edited description and the checked
  // Modify button, and all three are changed below. Later, the old page's values would be written
  // into the wrong description.
  SaveLayoutPage(dialog);
  int old = S().Page;
  CheckRadioButton(dialog, kModifyMargins, kModifyFooter, id);
  bool marginsChoice = id == kModifyMargins || id == kModifyHeader || id == kModifyFooter;
  int page = marginsChoice ? 1 : id == kModifyPage ? 2 : 3;
  // Margins, header and footer share page 1. Going between them exchanges the description and
  // refills the same controls, with no group hidden or shown.
  if (old != page) {
    ShowControlGroup(dialog, GroupOfPage(old), 0);
    EraseRightOfDivider(dialog);
  }
  S().EditedDescription = id == kModifyHeader   ? S().Copies.headerRight
                          : id == kModifyFooter ? S().Copies.footerRight
                                                : EditedLayout()->rightDescription;
  S().Page = page;
  if (old != page) ShowControlGroup(dialog, GroupOfPage(page), kGroupShow);
  if (marginsChoice) {
    bool second = id != kModifyMargins;
    ShowControlGroup(dialog, kSecondPageCheck, second ? kGroupShow | kGroupSingle : kGroupSingle);
    // Hiding leaves the pixels: the dialog paints its background there.
    if (HWND check = GetDlgItem(dialog, kSecondPageCheck); check && !second) {
      RECT r;
      GetWindowRect(check, &r);
      POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
      ScreenToClient(dialog, &corners[0]);
      ScreenToClient(dialog, &corners[1]);
      RECT area{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
      InvalidateRect(dialog, &area, TRUE);
    }
  }
  FillShownPage(dialog);
  InvalidateRect(GetDlgItem(dialog, kPageLayoutExample), nullptr, TRUE);
}

LRESULT PickRoute(HWND dialog, HWND control, UINT, WPARAM, LPARAM) {
  WORD id = WORD(GetDlgCtrlID(control));
  if (id >= kTabTypePicture && id < kTabTypePicture + 4) {
    WORD button = WORD(kTabTypeLeftButton + id - kTabTypePicture);
    CheckRadioButton(dialog, kTabTypeLeftButton, kTabTypeLeftButton + 3, button);
    SetFocus(GetDlgItem(dialog, button));
  } else if (id == kPortraitPicture || id == kLandscapePicture) {
    WORD button = id == kPortraitPicture ? kPortraitButton : kLandscapeButton;
    if (!Checked(dialog, button)) {
      int result = kFieldValid;
      // The picture is not the button, so the check the button would get is asked for here, with
      // the button as trigger. It runs before anything changes: a refusal beeps and leaves the
      // orientation as it was.
      ValidateField(GetFocus(), &result, button);
      if (result == kFieldInvalid) {
        MessageBeep(0);
        return 0;
      }
      CheckRadioButton(dialog, kPortraitButton, kLandscapeButton, button);
      // Focus moves before the page is turned. A size field that loses it sends EN_KILLFOCUS at
      // once, and PageCommand then reads the typed size while width and height still have their
      // old roles.
      SetFocus(GetDlgItem(dialog, button));
      ChangeOrientation(dialog, button == kLandscapeButton);
    }
  }
  return 0;
}

const ControlRoute kPageLayoutRoutes[] = {
    {kCmdPageLayout, kPageLayoutExample, kPageLayoutExample, RouteKind::Paint, PaintExampleRoute},
    {kCmdPageLayout, kTabTypePicture, kTabTypePicture + 3, RouteKind::Pick, PickRoute},
    {kCmdPageLayout, kPortraitPicture, kLandscapePicture, RouteKind::Pick, PickRoute},
    {kCmdPageLayout, kLayoutColourBar, kLayoutColourBar, RouteKind::ColourBar, ColourBarKeys},
};

void EndPageLayoutDialog(HWND dialog, int result) {
  FreeFieldValidators();
  RemoveControlRoutes(kCmdPageLayout);
  // After OK the copies are kept, because CmdPageLayout still needs them and then frees or
  // installs them. After any other end they are freed here.
  if (result <= 0) FreeLayoutCopies(&S().Copies);
  // The ruler must not keep a handle to a description that may be freed before its window is gone.
  DialogRuler.Description = 0;
  S().EditedDescription = 0;
  EndDialog(dialog, result);
}

bool InitPageLayoutDialog(HWND dialog) {
  MoveDialogBesideIconBar(dialog);
  HLOCAL layout = 0;
  // A shown page of 0 is taken as page 1.
  LayoutOfPage(std::max<WORD>(Shown.ShownPage, 1), &layout, nullptr, false);
  FreeLayoutCopies(&S().Copies);
  LayoutEditStatus status = BeginLayoutEdit(layout, &S().Copies);
  // A layout the file gave without its page description is told, never
  // passed over in silence (running out of memory is told where it ran out).
  if (status == LayoutEditStatus::NoDescription) Tell(dialog, kMsgLayoutWithoutPage);
  if (status != LayoutEditStatus::Ready) return false;
  SubclassDialogControls(dialog);
  // Routes are registered under the command's id, so those left from an earlier opening are
  // removed before the table is added again.
  RemoveControlRoutes(kCmdPageLayout);
  if (!RegisterLayoutValidators(dialog) || !AddControlRoutes(kPageLayoutRoutes)) {
    FreeFieldValidators();
    FreeLayoutCopies(&S().Copies);
    return false;
  }
  ShowControlGroup(dialog, kPageGroup, 0);
  ShowControlGroup(dialog, kLinesGroup, 0);
  ShowControlGroup(dialog, kSecondPageCheck, kGroupSingle);
  S().Page = 1;
  S().EditedDescription = EditedLayout()->rightDescription;
  CheckRadioButton(dialog, kTabTypeLeftButton, kTabTypeLeftButton + 3, kTabTypeLeftButton);
  CheckRadioButton(dialog, kLeaderDotsButton, kLeaderDotsButton + 2, kLeaderDotsButton);
  CheckRadioButton(dialog, kModifyMargins, kModifyFooter, kModifyMargins);
  FillMarginsPage(dialog);
  return true;
}

// The controls drawn in the symbol font. The first test relies on the ids of the tab type and
// orientation pictures forming one unbroken range.
bool SymbolControl(WORD id) {
  return (id >= kTabTypePicture && id <= kLandscapePicture) || id == kBorderStyleList || id == kColumnRuleStyleList ||
         id == kRulerScrollLeft || id == kRulerScrollRight;
}

void MarginsCommand(HWND dialog, WORD id, WORD notification) {
  if (id >= kColumnCountButton && id < kColumnCountButton + 8) {
    if (Checked(dialog, id)) SetColumnCountFromButton(dialog, WORD(id - kColumnCountButton + 1));
    return;
  }
  if (id == kGutterField) {
    // The value on entry is remembered so that leaving the field untouched does not lay the
    // columns out again.
    if (notification == EN_SETFOCUS) S().GutterOnFocus = ReadField(dialog, kGutterField, MarginUnit(dialog));
    if (notification == EN_KILLFOCUS) {
      WORD value = ReadField(dialog, kGutterField, MarginUnit(dialog));
      if (value != S().GutterOnFocus) ApplyGutter(dialog, value);
    }
    return;
  }
  if (id >= kLeftMarginField && id <= kBottomMarginField) {
    if (notification == EN_KILLFOCUS) ApplyMarginFields(dialog);
    return;
  }
  bool down = id >= kMarginSpinDown && id <= kMarginSpinDown + 4, up = id >= kMarginSpinUp && id <= kMarginSpinUp + 4;
  if (down || up) {
    if (notification != kClickerStepCode) return;
    WORD field = WORD(kLeftMarginField + id - (down ? kMarginSpinDown : kMarginSpinUp));
    // A pending edit of the focused field first.
    HWND focus = GetFocus();
    if (focus == GetDlgItem(dialog, kGutterField)) {
      WORD value = ReadField(dialog, kGutterField, MarginUnit(dialog));
      if (value != S().GutterOnFocus) ApplyGutter(dialog, value);
      // The remembered value moves along with the applied one; otherwise EN_KILLFOCUS would see a
      // difference and apply the same gutter a second time.
      S().GutterOnFocus = value;
    } else {
      ApplyMarginFields(dialog);
    }
    if (!Spin(dialog, kMarginUnitButton, field, down ? kSpinDown : kSpinUp)) return;
    if (field == kGutterField) {
      WORD value = ReadField(dialog, kGutterField, MarginUnit(dialog));
      ApplyGutter(dialog, value);
      if (focus == GetDlgItem(dialog, kGutterField)) S().GutterOnFocus = value;
    } else {
      ApplyMarginFields(dialog);
    }
    return;
  }
  if (id == kMarginUnitButton) CycleMarginUnit(dialog);
}

void PageCommand(HWND dialog, WORD id, WORD notification) {
  if (id >= kPaperSizeButton && id < kCustomSizeButton) {
    if (Checked(dialog, id)) ChooseStandardSize(dialog, CodeOfSizeButton(id));
    return;
  }
  if (id == kCustomSizeButton) {
    SetSizeCode(kCustomSize);
    return;
  }
  if (id == kPageWidthField || id == kPageHeightField) {
    // Putting text in a field from code also sends EN_CHANGE. The focus test keeps ShowSize from
    // turning a standard size just chosen into a custom one.
    if (notification == EN_SETFOCUS || (notification == EN_CHANGE && GetFocus() == GetDlgItem(dialog, id))) {
      CheckRadioButton(dialog, kPaperSizeButton, kCustomSizeButton, kCustomSizeButton);
      SetSizeCode(kCustomSize);
    }
    if (notification == EN_KILLFOCUS) ReadSizeFields(dialog);
    return;
  }
  if (id == kPageWidthDown || id == kPageWidthUp || id == kPageHeightDown || id == kPageHeightUp) {
    if (notification != kClickerStepCode) return;
    WORD field = id == kPageWidthDown || id == kPageWidthUp ? kPageWidthField : kPageHeightField;
    // If the step was refused or changed nothing, the paper size stays as chosen and is not made
    // custom.
    if (!Spin(dialog, kSizeUnitButton, field, id == kPageWidthDown || id == kPageHeightDown ? kSpinDown : kSpinUp))
      return;
    CheckRadioButton(dialog, kPaperSizeButton, kCustomSizeButton, kCustomSizeButton);
    SetSizeCode(kCustomSize);
    ReadSizeFields(dialog);
    return;
  }
  if (id == kPortraitButton || id == kLandscapeButton) {
    if (Checked(dialog, id)) ChangeOrientation(dialog, id == kLandscapeButton);
    return;
  }
  if (id == kSizeUnitButton) {
    // Both fields are read in the old unit before anything is written in the next one. A field
    // that cannot be read keeps its text. The new unit is held in the button's caption, and
    // SavePagePage takes it from there into the description.
    BYTE unit = SizeUnit(dialog);
    BYTE next = CycleUnit(unit);
    WORD width = FieldOrKept(dialog, kPageWidthField, unit, RightPage()->width);
    WORD height = FieldOrKept(dialog, kPageHeightField, unit, RightPage()->height);
    if (width != kMeasureInvalid) SetMeasureField(dialog, 0, kSizeUnitButton, kPageWidthField, next, width);
    if (height != kMeasureInvalid) SetMeasureField(dialog, 0, kSizeUnitButton, kPageHeightField, next, height);
    char name[32] = "";
    LoadUnitName(name, next);
    SetDlgItemText(dialog, kSizeUnitButton, name);
  }
}

// The description the shown page's rulers and frames follow, for the
// install's repair.
void ClearMarks(HLOCAL h) {
  // The ruler's selection is stored in the column and tab records themselves, so it is wiped from
  // the copies or it would go into the document with them. Missing descriptions, column tables and
  // tab tables are passed over.
  if (PageDescription* d = D(h)) {
    ClearRulerSelection(d);
    ColumnEntry* c = Columns(d);
    for (WORD i = 0; c && i < d->columnCount; ++i) {
      c[i].rulerState = 0;
      TabStop* t = c[i].tabs ? NearPtrAs<TabStop>(c[i].tabs) : nullptr;
      for (WORD k = 0; t && k < c[i].tabCount; ++k) t[k].rulerState = 0;
    }
  }
}

void InvalidateMarginAreas(const PageDescription* d) {
  if (!d) return;
  int w = d->width, h = d->height;
  // The strips cover the margins, where the border is drawn, and leave the text area out. For a
  // 12240 by 15840 page with margins of 1440 the bottom strip starts at 14400, and the right one
  // runs from 10800 across and 1440 down.
  const RECT strips[4] = {{0, 0, w, int(d->topMargin)},
                          {0, h - int(d->bottomMargin), w, h},
                          {0, 0, int(d->leftMargin), h},
                          {w - int(d->rightMargin), int(d->topMargin), w, h}};
  for (const RECT& r : strips) InvalidateFrameRect(r.left, r.top, r.right, r.bottom, false);
}

void RelayFrame(HLOCAL frame) {
  // A plan with nothing to lay out again for the header or footer passes zero.
  if (!frame) return;
  FrameRecord* f = Rec<FrameRecord>(frame);
  if (f->textAreas) TextComposer.freeFlowRects(&f->textAreas);
  FormatTextFrame(frame);
  // The pointer is taken from the handle anew, so nothing here relies on the record staying in
  // place while the frame is formatted.
  f = Rec<FrameRecord>(frame);
  if (f->flags & kFrameTextEdited) RecomputeCaretPosition();
  InvalidateFrameRect(f->left, f->top, f->right, f->bottom, false);
}

LONG RecomposeFromPage(WORD page) {
  // The edited layout has to be in the document before any page is composed again, or the new
  // pages would be built on the old one.
  InstallEditedLayout(&S().Copies);
  // A restart at page 5 passes 4, the last page before the change. Page 0 is passed on as 0 and
  // does not wrap round to 65535.
  TruncatePageTable(WORD(page > 0 ? page - 1 : 0));
  if (LayoutViewShown()) {
    ReformatAndRepaint();
    RefreshRulers(true);
  } else {
    UseLayoutOfPage(1);
  }
  return 1;
}

// The edited layout installed as the plan says: the pages composed again
// from its page, or the shown page repaired.
LONG ApplyLayoutPlan(const LayoutApplyPlan& plan, WORD shownPage) {
  LayoutCopies& c = S().Copies;
  // The frames are fitted first, while the copies are still held apart from the document.
  if (plan.fitFrames) FitLayoutPagesFrames(c);
  // RecomposeFromPage installs the copies itself, so this return keeps them from being installed
  // twice.
  if (plan.restartPage) return RecomposeFromPage(plan.restartPage);
  InstallEditedLayout(&c);
  if (!plan.repairShown) return 1;
  UseLayoutOfPage(shownPage);
  // Read after UseLayoutOfPage, so that rulers, rules and margins are repaired from the
  // description now in force.
  const PageDescription* shown = D(Pagination.PageDescriptionInForce);
  if (plan.refreshRulers) RefreshRulers(true);
  if (plan.rulesChanged)
    if (HDC dc = GetViewDC()) DrawColumnRules(dc, Pagination.PageDescriptionInForce, 0, true);
  if (plan.borderChanged) InvalidateMarginAreas(shown);
  RelayFrame(plan.relayHeader);
  RelayFrame(plan.relayFooter);
  if (HWND view = PaneWindow(kChildLayoutView)) UpdateWindow(view);
  return 1;
}

}  // namespace

// Sizes are in twips with the short side first: code 1 is 12240 by 15840, or 8.5 by 11 inches. The
// custom code and unknown ones give zeros, which ChooseStandardSize takes as nothing to do.
PaperSize StandardPaperSize(BYTE code) {
  switch (code) {
    case 1: return {12240, 15840};
    case 2: return {12240, 20160};
    case 3: return {16838, 23810};
    case 4: return {11905, 16838};
    case 5: return {8391, 11905};
    case 6: return {9978, 14173};
    default: return {0, 0};
  }
}

void ApplyMarginFields(HWND dialog) {
  PageDescription* d = Edited();
  if (!d) return;
  BYTE unit = MarginUnit(dialog);
  const WORD kept[4] = {d->leftMargin, d->rightMargin, d->topMargin, d->bottomMargin};
  WORD v[4];
  // All four fields are read before any is applied, so one that cannot be read leaves every margin
  // as it was.
  for (int i = 0; i < 4; ++i) v[i] = FieldOrKept(dialog, WORD(kLeftMarginField + i), unit, kept[i]);
  for (WORD x : v)
    if (x == kMeasureInvalid) return;
  bool sides = v[0] != d->leftMargin || v[1] != d->rightMargin;
  bool vertical = v[2] != d->topMargin || v[3] != d->bottomMargin;
  if (!sides && !vertical) return;
  // The side margins are the ones that can fail, so they go first. On failure the top and bottom
  // margins are not written either, and the fields return to the stored values.
  if (sides && ApplySideMargins(d, v[0], v[1], RulerPixel()) != ColumnStatus::Done) {
    Tell(dialog, kMsgMarginsLeaveNoRoom);
    ShowMargins(dialog, unit);
    return;
  }
  d->topMargin = v[2];
  d->bottomMargin = v[3];
  // The header is as high as the top margin and the footer as the bottom one. This applies only
  // while the page's own margins are edited; a header's or footer's inner margins must not change
  // those heights.
  if (Checked(dialog, kModifyMargins)) {
    for (HLOCAL* h : HeaderCopies)
      if (PageDescription* c = D(*h)) {
        c->height = d->topMargin;
        ShrinkToHeight(c);
      }
    for (HLOCAL* h : FooterCopies)
      if (PageDescription* c = D(*h)) {
        c->height = d->bottomMargin;
        ShrinkToHeight(c);
      }
  }
  RefreshExample(dialog);
  if (sides) {
    ShowGutter(dialog);
    RefreshRuler(dialog);
  }
}

void PropagatePageSize(HWND dialog) {
  PageLayout* l = EditedLayout();
  PageDescription* right = RightPage();
  int pixel = RulerPixel();
  RecomputeColumns(right, LayoutGutter(right), pixel);
  // The right page is the source. A left page with its own description takes over width and
  // height, while the headers and footers below take the width only, since their height follows
  // the page margins.
  if (HasSeparateSides(l))
    if (PageDescription* left = D(l->leftDescription)) {
      left->width = right->width;
      left->height = right->height;
      RecomputeColumns(left, LayoutGutter(left), pixel);
    }
  for (HLOCAL* group : {HeaderCopies[0], HeaderCopies[1], FooterCopies[0], FooterCopies[1]})
    if (PageDescription* c = D(*group)) {
      c->width = right->width;
      RecomputeColumns(c, LayoutGutter(c), pixel);
    }
  if (dialog) RefreshExample(dialog);
}

void ChooseStandardSize(HWND dialog, BYTE code) {
  PaperSize size = StandardPaperSize(code);
  if (!size.width) return;
  SetSizeCode(code);
  // The sides are sorted by length, so the result depends on the orientation alone: code 1 gives
  // 12240 by 15840 upright and 15840 by 12240 in landscape.
  WORD small = std::min(size.width, size.height), large = std::max(size.width, size.height);
  PageDescription* d = RightPage();
  d->width = Landscape() ? large : small;
  d->height = Landscape() ? small : large;
  if (dialog) ShowSize(dialog, SizeUnit(dialog));
  PropagatePageSize(dialog);
}

void ChangeOrientation(HWND dialog, bool landscape) {
  PageLayout* l = EditedLayout();
  if (landscape == Landscape()) return;
  // The bit must be set before ChooseStandardSize is called, which reads it to decide which side
  // is the width.
  l->options = BYTE(landscape ? l->options | kLayoutLandscape : l->options & ~kLayoutLandscape);
  // A custom size has no table entry to rebuild from, so its sides are swapped. A stored code
  // outside the table is shown with the custom button checked, and the button test sends it the
  // same way.
  if ((l->pageSize & kLayoutSizeMask) == kCustomSize || (dialog && Checked(dialog, kCustomSizeButton))) {
    PageDescription* d = RightPage();
    std::swap(d->width, d->height);
    if (dialog) ShowSize(dialog, SizeUnit(dialog));
    PropagatePageSize(dialog);
    return;
  }
  ChooseStandardSize(dialog, BYTE(l->pageSize & kLayoutSizeMask));
}

BOOL MODLAYOUTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!InitPageLayoutDialog(dialog)) EndPageLayoutDialog(dialog, 0);
      return TRUE;
    case WM_CTLCOLOR: {
      HWND control = HWND(LOWORD(LPARAM_LONG(lParam)));
      if (!SymbolControl(WORD(GetDlgCtrlID(control)))) return FALSE;
      HDC dc = HDC(wParam);
      if (Startup.SymbolFont) SelectObject(dc, Startup.SymbolFont);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return BOOL(Startup.WindowBrush ? Startup.WindowBrush : HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    case WM_COMMAND: {
      WORD id = WORD(wParam), notification = CommandNotification(lParam);
      // Controls can send commands before the copies exist or after they were freed; the handlers
      // below would then have no layout to work on.
      if (!S().Copies.edited) return FALSE;
      if (id == IDOK) {
        // The page is saved before the dialog is ended, because ending it clears the edited
        // description that saving writes to.
        SaveLayoutPage(dialog);
        EndPageLayoutDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndPageLayoutDialog(dialog, 0);
        return TRUE;
      }
      if (id >= kModifyMargins && id <= kModifyFooter) {
        // Choosing what is already shown does nothing. Three choices share page 1, so there the
        // edited description has to tell them apart.
        bool shown = (S().Page == 1 && ((id == kModifyMargins && S().EditedDescription == EditedLayout()->rightDescription) ||
                                        (id == kModifyHeader && S().EditedDescription == S().Copies.headerRight) ||
                                        (id == kModifyFooter && S().EditedDescription == S().Copies.footerRight))) ||
                     (S().Page == 2 && id == kModifyPage) || (S().Page == 3 && id == kModifyLines);
        if (!shown) SwitchLayoutPage(dialog, id);
        return TRUE;
      }
      switch (S().Page) {
        case 1: MarginsCommand(dialog, id, notification); break;
        case 2: PageCommand(dialog, id, notification); break;
        case 3: LinesCommand(dialog, id, notification); break;
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

LONG CmdPageLayout(HINSTANCE, HWND, WORD, LPARAM, LONG dialogResult) {
  LayoutCopies& c = S().Copies;
  if (dialogResult <= 0 || !c.edited) {
    FreeLayoutCopies(&c);
    return 0;
  }
  // OK without a change frees the copies and leaves the document unmarked, with no undo record and
  // no pages composed again.
  if (!LayoutEditChanged(c)) {
    FreeLayoutCopies(&c);
    return 0;
  }
  for (HLOCAL h : {Rec<PageLayout>(c.edited)->rightDescription, Rec<PageLayout>(c.edited)->leftDescription, c.headerRight,
                   c.headerLeft, c.footerRight, c.footerLeft})
    ClearMarks(h);
  MarkDocumentModified();
  Rec<PageLayout>(c.edited)->pageSize &= BYTE(~kLayoutFromSheet);
  LayoutApplyContext context;
  context.shownPage = std::max<WORD>(Shown.ShownPage, 1);
  // A standard layout counts as running from page 1; for any other the start of its run is looked
  // up from the shown page.
  context.runStart = IsStandardLayout(c.layout) ? 1 : LayoutRunStart(c.layout, context.shownPage);
  context.draft = DraftViewShown();
  context.paginationFlags = PaginationFlags();
  // The plan and the undo record are both made while the old layout is still installed. After
  // ApplyLayoutPlan there would be no old layout to compare with or to record.
  LayoutApplyPlan plan = PlanLayoutApply(c, context);
  RecordLayoutBeforeInstall(c);
  LONG result = ApplyLayoutPlan(plan, context.shownPage);
  // What the user does next is undone apart from the layout.
  BeginUndoOperation();
  return result;
}
