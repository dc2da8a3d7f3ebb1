// The style dialog's Lines page: rules above and below the paragraph in
// one of the twelve line styles, their distance from the text, the rules'
// length and colour. A stored rule spacing holds its style's thickness;
// the fields show the distance without it.
#include <algorithm>

#include "engine/document.h"
#include "engine/linestyles.h"
#include "engine/stylechanges.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/user.h"
#include "shell/clicker.h"
#include "shell/colourbar.h"
#include "shell/measure.h"
#include "shell/startup.h"
#include "shell/styledlg.h"

namespace {

// The symbol font's glyphs of line styles 1 to 12.
constexpr char kFirstLineStyleGlyph = 58;

struct Rule {
  int box, list, field, up, down;
  WORD bit;
  BYTE StyleRecord::*style;
  short StyleRecord::*spacing;
};
constexpr Rule kRules[] = {
    {kIdLineAbove, kIdLineAboveStyles, kIdRuleSpacingAbove, kIdRuleSpacingAboveUp, kIdRuleSpacingAboveDown,
     kRuleAbove, &StyleRecord::ruleStyleAbove, &StyleRecord::ruleSpacingAbove},
    {kIdLineBelow, kIdLineBelowStyles, kIdRuleSpacingBelow, kIdRuleSpacingBelowUp, kIdRuleSpacingBelowDown,
     kRuleBelow, &StyleRecord::ruleStyleBelow, &StyleRecord::ruleSpacingBelow},
};

struct LengthRadio {
  int id;
  WORD bit;
};
constexpr LengthRadio kLengths[] = {
    {kIdRuleLengthText, kRuleTextLength},
    {kIdRuleLengthMargins, kRuleMarginLength},
    {kIdRuleLengthOther, kRuleOtherLength},
};
constexpr WORD kLengthBits = kRuleTextLength | kRuleMarginLength | kRuleOtherLength;

// The colour bar's cell; a stored colour the bar does not hold stays
// until a cell is picked.
struct LinesPageState {
  int Cell = 0;
  bool ColourPicked = false;
} LinesPage;

StyleRecord& Working() { return StyleDialog.Working.style; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }

// The list's style; one without a selection counts as style 1.
BYTE ListStyle(HWND dialog, int list) {
  LRESULT at = SendDlgItemMessage(dialog, list, LB_GETCURSEL, 0, 0);
  return at >= 0 && at < kLineStyleCount ? BYTE(at + 1) : 1;
}

// The distance the field shows: the stored spacing less the shown style's
// thickness.
short ShownSpacing(const StyleRecord& w, const Rule& r) {
  return short(w.*r.spacing - LineStyleWidth(ShownLineStyle(w.*r.style)));
}

void FillStyleList(HWND dialog, int list, BYTE style) {
  HWND box = GetDlgItem(dialog, list);
  SendMessage(box, LB_RESETCONTENT, 0, 0);
  if (Startup.SymbolFont) SendMessage(box, WM_SETFONT, WPARAM(Startup.SymbolFont), 0);
  for (int i = 0; i < kLineStyleCount; ++i) {
    char glyph[2] = {char(kFirstLineStyleGlyph + i), 0};
    SendMessage(box, LB_ADDSTRING, 0, LPARAM(glyph));
  }
  SendMessage(box, LB_SETCURSEL, WPARAM(ShownLineStyle(style) - 1), 0);
}

void ShowFields(HWND dialog, BYTE unit) {
  const StyleRecord& w = Working();
  for (const Rule& r : kRules) ShowStyleMeasure(dialog, r.field, unit, ShownSpacing(w, r));
  ShowStyleMeasure(dialog, kIdRuleOtherLength, unit, w.ruleLength);
}

// The rules' part of the example, while a rule is on or was just clicked.
void RefreshLinesExample(HWND dialog, bool clicked) {
  if (!clicked && !(Working().ruleFlags & (kRuleAbove | kRuleBelow))) return;
  RefreshExamplePane(GetDlgItem(dialog, kIdLinesExamplePane), kPageLines);
}

void SaveAndRefresh(HWND dialog, bool clicked = false) {
  SaveLinesPage(dialog);
  RefreshLinesExample(dialog, clicked);
}

void CycleLinesUnit(HWND dialog) {
  SaveLinesPage(dialog);
  const BYTE next = CycleUnit(StyleUnitOfButton(dialog, kIdRuleUnit));
  ShowStyleUnit(dialog, kIdRuleUnit, next);
  ShowFields(dialog, next);
  SaveLinesPage(dialog);
}

// Style bytes outside 1..12 are shown as style 1 with style 1's
// thickness both ways; while nothing else of the block differs from the
// style, the bytes stay as they were stored.
void KeepStoredLineStyles(StyleRecord& w) {
  if (!StyleChange.CurrentStyle) return;
  const StyleRecord& s = *Rec<StyleRecord>(StyleChange.CurrentStyle);
  StyleRecord kept = w;
  for (const Rule& r : kRules) {
    if (w.*r.style != ShownLineStyle(s.*r.style)) return;
    kept.*r.style = s.*r.style;
  }
  if (!(StyleChangeFlags(kept, s) & kChangedLines)) w = kept;
}

}  // namespace

BYTE ShownLineStyle(BYTE stored) { return stored >= 1 && stored <= kLineStyleCount ? stored : 1; }

void FillLinesPage(HWND dialog) {
  const StyleRecord& w = Working();
  for (const Rule& r : kRules) {
    CheckDlgButton(dialog, r.box, (w.ruleFlags & r.bit) ? 1 : 0);
    FillStyleList(dialog, r.list, w.*r.style);
  }
  for (const LengthRadio& l : kLengths) CheckDlgButton(dialog, l.id, (w.ruleFlags & kLengthBits) == l.bit ? 1 : 0);
  const BYTE unit = ShownIndentUnit(w.ruleLengthUnit);
  ShowStyleUnit(dialog, kIdRuleUnit, unit);
  ShowFields(dialog, unit);
  LinesPage.Cell = LineColourCell(COLORREF(w.ruleColor & 0x00FFFFFF));
  LinesPage.ColourPicked = false;
  InvalidateRect(GetDlgItem(dialog, kIdRuleColourBar), nullptr, TRUE);
  RefreshExamplePane(GetDlgItem(dialog, kIdLinesExamplePane), kPageLines);
}

void SaveLinesPage(HWND dialog) {
  StyleRecord& w = Working();
  const BYTE unit = StyleUnitOfButton(dialog, kIdRuleUnit);
  WORD flags = WORD(w.ruleFlags & ~(kRuleAbove | kRuleBelow | kLengthBits));
  WORD length = 0;
  for (const LengthRadio& l : kLengths)
    if (!length && Checked(dialog, l.id)) length = l.bit;
  // No length radio is checked only for a stored block without a length.
  flags |= length ? length : WORD(w.ruleFlags & kLengthBits);
  for (const Rule& r : kRules) {
    if (Checked(dialog, r.box)) flags |= r.bit;
    const int distance = ReadStyleMeasure(dialog, r.field, unit, ShownSpacing(w, r));
    const BYTE style = ListStyle(dialog, r.list);
    w.*r.style = style;
    w.*r.spacing = short(std::clamp(distance + LineStyleWidth(style), -0x8000, 0x7FFF));
  }
  w.ruleFlags = flags;
  w.ruleLength = ReadStyleMeasure(dialog, kIdRuleOtherLength, unit, w.ruleLength);
  // A stored unit that is none stays until another one is chosen.
  if (unit != ShownIndentUnit(w.ruleLengthUnit)) w.ruleLengthUnit = unit;
  if (LinesPage.ColourPicked) w.ruleColor = LineColour(LinesPage.Cell);
  KeepStoredLineStyles(w);
}

bool LinesPageClick(HWND dialog, WORD control, WORD notification) {
  for (const Rule& r : kRules) {
    if (control == r.box) {
      if (notification == BN_CLICKED) SaveAndRefresh(dialog, true);
      return true;
    }
    if (control == r.list) {
      if (notification == LBN_SELCHANGE) SaveAndRefresh(dialog);
      return true;
    }
    if (control == r.field) {
      if (notification == EN_KILLFOCUS) SaveAndRefresh(dialog);
      return true;
    }
  }
  switch (control) {
    case kIdRuleOtherLength:
      if (notification == EN_CHANGE && GetFocus() == GetDlgItem(dialog, control))
        CheckRadioButton(dialog, kIdRuleLengthText, kIdRuleLengthOther, kIdRuleLengthOther);
      if (notification == EN_KILLFOCUS) SaveAndRefresh(dialog);
      return true;
    case kIdRuleLengthText:
    case kIdRuleLengthMargins:
      if (notification != BN_CLICKED) return true;
      CheckRadioButton(dialog, kIdRuleLengthText, kIdRuleLengthOther, control);
      ShowStyleMeasure(dialog, kIdRuleOtherLength, StyleUnitOfButton(dialog, kIdRuleUnit), 0);
      SaveAndRefresh(dialog);
      return true;
    case kIdRuleLengthOther:
      if (notification == BN_CLICKED) SaveAndRefresh(dialog);
      return true;
    case kIdRuleUnit:
      if (notification == BN_CLICKED) CycleLinesUnit(dialog);
      return true;
    case kIdRuleColourBar:
      if (HandleFillColorBar(GetDlgItem(dialog, kIdRuleColourBar), notification, &LinesPage.Cell) &&
          (notification == BN_CLICKED || notification == BN_DOUBLECLICKED)) {
        LinesPage.ColourPicked = true;
        SaveAndRefresh(dialog);
      }
      return true;
    default: break;
  }
  struct Spin {
    int up, down, field;
  };
  constexpr Spin kSpins[] = {
      {kIdRuleSpacingAboveUp, kIdRuleSpacingAboveDown, kIdRuleSpacingAbove},
      {kIdRuleSpacingBelowUp, kIdRuleSpacingBelowDown, kIdRuleSpacingBelow},
      {kIdRuleOtherLengthUp, kIdRuleOtherLengthDown, kIdRuleOtherLength},
  };
  for (const Spin& s : kSpins) {
    if (control != s.up && control != s.down) continue;
    if (notification != kClickerStepCode) return true;
    if (SpinMeasure(dialog, kIdRuleUnit, s.field, control == s.up ? kSpinUp : kSpinDown)) {
      if (s.field == kIdRuleOtherLength)
        CheckRadioButton(dialog, kIdRuleLengthText, kIdRuleLengthOther, kIdRuleLengthOther);
      SaveAndRefresh(dialog);
    }
    return true;
  }
  return false;
}

void StepStyleLineColor(HWND dialog, HWND bar, WORD key) {
  StepFillColorBar(bar, key, &LinesPage.Cell);
  LinesPage.ColourPicked = true;
  SaveAndRefresh(dialog);
}
