// The style dialog's Spacing page: the line spacing (Single, 1 1/2, Double
// or a custom amount), the space above and below the paragraph with when
// it is added, and the text's tightness, with an example of the paragraph
// between the last line of the one above and the first of the one below.
#include <algorithm>
#include <cstring>

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/linestyles.h"
#include "engine/stylechanges.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "services/messages.h"
#include "shell/clicker.h"
#include "shell/fontcmd.h"
#include "shell/measure.h"
#include "shell/styledlg.h"
#include "view/mapping.h"

namespace {

struct KindRadio {
  int id;
  BYTE bit;
};
// Order counts here: KindOf returns the first bit it finds set, and SaveSpacingPage takes the
// first button it finds checked. A style carrying both the one and a half and the double bits
// therefore counts as one and a half.
constexpr KindRadio kKinds[] = {
    {kIdSpacingSingle, kSpacingSingle},
    {kIdSpacingOneAndHalf, kSpacingOneAndHalf},
    {kIdSpacingDouble, kSpacingDouble},
    {kIdSpacingCustom, kSpacingCustom},
};
// SaveSpacingPage clears both masks before it puts the new choices in. A bit added for another
// kind or add-in choice must join its mask too, or the old choice would linger beside the new one.
constexpr BYTE kKindBits = kSpacingSingle | kSpacingOneAndHalf | kSpacingDouble | kSpacingCustom;
constexpr BYTE kAddInBits = kSpacingAlways | kSpacingNotAtBreak;

struct TightRadio {
  int id;
  WORD percent;
};
// The percentages the three buttons write. FillSpacingPage goes the other way by comparing with
// 100, so a stored 95 shows as Tight and a stored 120 as Loose.
constexpr TightRadio kTightness[] = {{kIdSpacingTight, 90}, {kIdSpacingNormal, 100}, {kIdSpacingLoose, 115}};

// In logical units, and taken off the pane's width twice, once for each side, to get the room for
// text.
constexpr int kMarginBar = 300;

StyleRecord& Working() { return StyleDialog.Working.style; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }

// A style with none of the four bits set counts as single.
BYTE KindOf(BYTE flags) {
  for (const KindRadio& k : kKinds)
    if (flags & k.bit) return k.bit;
  return kSpacingSingle;
}

void RefreshSpacingExample(HWND dialog) {
  RefreshExamplePane(GetDlgItem(dialog, kIdSpacingExamplePane), kPageSpacing);
}

// The amount is read while the button still shows the old unit, because the typed number has to be
// read in that unit. Only then do the button and the field change to the next one. The record is
// not touched: the new unit stays in the button until SaveSpacingPage collects it.
void CycleLineSpacingUnit(HWND dialog) {
  BYTE unit = StyleUnitOfButton(dialog, kIdStyleSpacingUnit);
  short amount = ReadStyleMeasure(dialog, kIdStyleSpacingAmount, unit, Working().customLineSpacing);
  BYTE next = CycleUnit(unit);
  ShowStyleUnit(dialog, kIdStyleSpacingUnit, next);
  ShowStyleMeasure(dialog, kIdStyleSpacingAmount, next, amount);
}

// One button serves both fields, so both amounts are read before the unit changes and both are
// shown again afterwards.
void CycleParagraphSpacingUnit(HWND dialog) {
  BYTE unit = StyleUnitOfButton(dialog, kIdParagraphSpacingUnit);
  short above = ReadStyleMeasure(dialog, kIdSpaceAbove, unit, Working().spaceAbove);
  short below = ReadStyleMeasure(dialog, kIdSpaceBelow, unit, Working().spaceBelow);
  BYTE next = CycleUnit(unit);
  ShowStyleUnit(dialog, kIdParagraphSpacingUnit, next);
  ShowStyleMeasure(dialog, kIdSpaceAbove, next, above);
  ShowStyleMeasure(dialog, kIdSpaceBelow, next, below);
}

// The preset amount of a kind shown in the custom field.
void ShowPresetSpacing(HWND dialog, BYTE kind) {
  ShowStyleMeasure(dialog, kIdStyleSpacingAmount, StyleUnitOfButton(dialog, kIdStyleSpacingUnit),
             PresetLineSpacing(kind, StyleLineHeight()));
}

void FillLogical(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A rule that is switched on takes up its line width plus its spacing; one that is off takes
// nothing. A style number outside 1 to 12 is measured as style 1.
int RuleAllowance(const StyleRecord& w, WORD bit, BYTE style, short spacing) {
  if (!(w.ruleFlags & bit)) return 0;
  return LineStyleWidth(style >= 1 && style <= 12 ? style : 1) + spacing;
}

}  // namespace

// The metrics start zeroed, so if nothing is filled in the height comes out as 0 and the style's
// font size stands in for it. The result is at least 1.
int StyleLineHeight() {
  TEXTMETRIC tm{};
  GetStyleFontMetrics(StyleChange.CurrentStyle, nullptr, &tm);
  int h = int(tm.tmHeight) + tm.tmExternalLeading;
  return h > 0 ? h : std::max<int>(Working().size, 1);
}

// Whole-number arithmetic that rounds down: a height of 225 gives 337 for one and a half and 450
// for double. Custom would get the plain height here, so callers deal with that kind themselves.
int PresetLineSpacing(BYTE kind, int height) {
  switch (kind) {
    case kSpacingOneAndHalf: return height * 3 / 2;
    case kSpacingDouble: return height * 2;
    default: return height;
  }
}

// The positions are distances downwards from the line above, which sits at 0. With h 240, double
// spacing, spaceAbove 120, spaceBelow 0 and no rules, the pitch is 480, first is 0 + 120 + 480 =
// 600, second is 1080 and below is 1560.
SpacingExampleLayout LayOutSpacingExample(const StyleRecord& w, int h) {
  SpacingExampleLayout l{};
  const BYTE kind = KindOf(w.spacingFlags);
  const int custom = std::max<int>(w.customLineSpacing, 1);
  l.pitch = kind == kSpacingCustom ? custom : PresetLineSpacing(kind, h);
  // Half of the height a kind adds to the line goes above the text: one and a half adds h / 2, so
  // the gap is h / 4. A custom amount smaller than the line gives a negative gap that lifts the
  // text: 200 against 240 gives -20.
  l.gap = kind == kSpacingOneAndHalf ? h / 4 : kind == kSpacingDouble ? h / 2
          : kind == kSpacingCustom   ? (custom - h) / 2
                                     : 0;
  l.above = 0;
  l.first = l.above + w.spaceAbove + RuleAllowance(w, kRuleAbove, w.ruleStyleAbove, w.ruleSpacingAbove) + l.pitch;
  l.second = l.first + l.pitch;
  l.below = l.second + w.spaceBelow + RuleAllowance(w, kRuleBelow, w.ruleStyleBelow, w.ruleSpacingBelow) + l.pitch;
  return l;
}

void FillSpacingPage(HWND dialog) {
  const StyleRecord& w = Working();
  const BYTE kind = KindOf(w.spacingFlags);
  for (const KindRadio& k : kKinds)
    if (k.bit == kind) CheckRadioButton(dialog, kIdSpacingSingle, kIdSpacingCustom, k.id);
  // A style with neither add-in bit shows as not at a break, and the next SaveSpacingPage writes
  // that bit into it.
  CheckRadioButton(dialog, kIdSpacingNotAtBreak, kIdSpacingAlways,
                   (w.spacingFlags & kSpacingAlways) ? kIdSpacingAlways : kIdSpacingNotAtBreak);
  // Windows version 2's rule for Tight with scalable faces is left out:
  // the platform reports version 3.10.
  CheckRadioButton(dialog, kIdSpacingTight, kIdSpacingLoose,
                   w.tightness < 100 ? kIdSpacingTight : w.tightness == 100 ? kIdSpacingNormal : kIdSpacingLoose);
  const BYTE customUnit = ShownIndentUnit(w.customSpacingUnit);
  ShowStyleUnit(dialog, kIdStyleSpacingUnit, customUnit);
  // Under a preset the field shows what the preset comes to, while customLineSpacing in the record
  // keeps its own value.
  ShowStyleMeasure(dialog, kIdStyleSpacingAmount, customUnit,
             kind == kSpacingCustom ? int(w.customLineSpacing) : PresetLineSpacing(kind, StyleLineHeight()));
  const BYTE paragraphUnit = ShownIndentUnit(w.paragraphSpacingUnit);
  ShowStyleUnit(dialog, kIdParagraphSpacingUnit, paragraphUnit);
  ShowStyleMeasure(dialog, kIdSpaceAbove, paragraphUnit, w.spaceAbove);
  ShowStyleMeasure(dialog, kIdSpaceBelow, paragraphUnit, w.spaceBelow);
  RefreshSpacingExample(dialog);
}

void SaveSpacingPage(HWND dialog) {
  StyleRecord& w = Working();
  BYTE kind = 0;
  for (const KindRadio& k : kKinds)
    if (!kind && Checked(dialog, k.id)) kind = k.bit;
  // With no kind button checked, the kind already stored is kept.
  if (!kind) kind = KindOf(w.spacingFlags);
  // The flag byte is rebuilt from its old value so that bits outside the two masks survive.
  BYTE flags = BYTE((w.spacingFlags & ~(kKindBits | kAddInBits)) | kind);
  flags |= Checked(dialog, kIdSpacingAlways) ? kSpacingAlways : kSpacingNotAtBreak;
  w.spacingFlags = flags;
  for (const TightRadio& t : kTightness)
    if (Checked(dialog, t.id)) w.tightness = t.percent;
  const BYTE customUnit = StyleUnitOfButton(dialog, kIdStyleSpacingUnit);
  const BYTE paragraphUnit = StyleUnitOfButton(dialog, kIdParagraphSpacingUnit);
  // A stored unit that is none stays until another one is chosen.
  if (customUnit != ShownIndentUnit(w.customSpacingUnit)) w.customSpacingUnit = customUnit;
  if (paragraphUnit != ShownIndentUnit(w.paragraphSpacingUnit)) w.paragraphSpacingUnit = paragraphUnit;
  // The amount is stored under Custom alone, so that choosing a preset does not replace the custom
  // amount with the preset's. An amount below 1 is dropped and the earlier one stays.
  if (kind == kSpacingCustom) {
    short amount = ReadStyleMeasure(dialog, kIdStyleSpacingAmount, customUnit, w.customLineSpacing);
    if (amount >= 1) w.customLineSpacing = amount;
  }
  w.spaceAbove = ReadStyleMeasure(dialog, kIdSpaceAbove, paragraphUnit, w.spaceAbove);
  w.spaceBelow = ReadStyleMeasure(dialog, kIdSpaceBelow, paragraphUnit, w.spaceBelow);
}

bool SpacingPageClick(HWND dialog, WORD control, WORD notification) {
  switch (control) {
    case kIdStyleSpacingAmount:
      // The page also rewrites this field itself, in ShowPresetSpacing for one, and that raises
      // EN_CHANGE as well. The focus test picks out the user's typing; without it, choosing Double
      // could flip the choice to Custom.
      if (notification == EN_CHANGE && GetFocus() == GetDlgItem(dialog, control))
        CheckRadioButton(dialog, kIdSpacingSingle, kIdSpacingCustom, kIdSpacingCustom);
      if (notification == EN_KILLFOCUS) {
        SaveSpacingPage(dialog);
        RefreshSpacingExample(dialog);
      }
      return true;
    case kIdSpaceAbove:
    case kIdSpaceBelow:
      if (notification == EN_KILLFOCUS) {
        SaveSpacingPage(dialog);
        RefreshSpacingExample(dialog);
      }
      return true;
    case kIdSpacingSingle:
    case kIdSpacingOneAndHalf:
    case kIdSpacingDouble:
      // The button is set before the save, because SaveSpacingPage reads the kind from the buttons
      // and not from the control that was clicked.
      CheckRadioButton(dialog, kIdSpacingSingle, kIdSpacingCustom, control);
      for (const KindRadio& k : kKinds)
        if (k.id == control) ShowPresetSpacing(dialog, k.bit);
      SaveSpacingPage(dialog);
      RefreshSpacingExample(dialog);
      return true;
    // Choosing Custom stores the amount the field shows at that moment, so after Double it starts
    // from the doubled height.
    case kIdSpacingCustom:
    case kIdSpacingTight:
    case kIdSpacingNormal:
    case kIdSpacingLoose:
    case kIdSpacingNotAtBreak:
    case kIdSpacingAlways:
      SaveSpacingPage(dialog);
      RefreshSpacingExample(dialog);
      return true;
    // Changing a unit shows the same amounts in another measure, so the example needs no
    // redrawing.
    case kIdStyleSpacingUnit:
      CycleLineSpacingUnit(dialog);
      return true;
    case kIdParagraphSpacingUnit:
      CycleParagraphSpacingUnit(dialog);
      return true;
    default: break;
  }
  struct Spin {
    int up, down, field, unit;
  };
  constexpr Spin kSpins[] = {
      {kIdStyleSpacingUp, kIdStyleSpacingDown, kIdStyleSpacingAmount, kIdStyleSpacingUnit},
      {kIdSpaceAboveUp, kIdSpaceAboveDown, kIdSpaceAbove, kIdParagraphSpacingUnit},
      {kIdSpaceBelowUp, kIdSpaceBelowDown, kIdSpaceBelow, kIdParagraphSpacingUnit},
  };
  for (const Spin& s : kSpins) {
    if (control != s.up && control != s.down) continue;
    // Other notifications from the arrows are claimed as handled but change nothing.
    if (notification != kClickerStepCode) return true;
    // Stepping the line spacing means Custom. The button has to be checked before the save, which
    // would otherwise skip the amount, and the EN_CHANGE case above may not do it because the
    // focus can be elsewhere.
    if (SpinMeasure(dialog, s.unit, s.field, control == s.up ? kSpinUp : kSpinDown)) {
      if (s.field == kIdStyleSpacingAmount)
        CheckRadioButton(dialog, kIdSpacingSingle, kIdSpacingCustom, kIdSpacingCustom);
      SaveSpacingPage(dialog);
      RefreshSpacingExample(dialog);
    }
    return true;
  }
  return false;
}

void PaintSpacingExample(HWND pane) {
  HDC dc = GetDC(pane);
  if (!dc) return;
  RECT box{};
  GetClientRect(pane, &box);
  int saved = SaveDC(dc);
  // The clip is given in pixels, so it has to be set before the mapping changes what the
  // coordinates mean.
  IntersectClipRect(dc, 0, 0, box.right, box.bottom);
  SetScreenMapping(dc);
  POINT corner{box.right, box.bottom};
  DPtoLP(dc, &corner, 1);
  // The pane's top stays at 0 and its bottom comes out negative, which is why the distances from
  // the layout are negated when they are drawn.
  const int width = corner.x, bottom = corner.y;  // y up
  FillLogical(dc, 0, 0, width, bottom, GetSysColor(COLOR_WINDOW));
  const StyleRecord& w = Working();
  LOGFONT request = StyleLogFont(w, false);
  HFONT old = SelectPreviewFont(&request, dc, StyleChange.CurrentStyle);
  // Without a preview font the pane shows just its background.
  if (old) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int h = int(tm.tmHeight) + tm.tmExternalLeading;
    const SpacingExampleLayout l = LayOutSpacingExample(w, h);
    const int room = width - 2 * kMarginBar;
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    auto line = [&](const char* text, int top, COLORREF colour) {
      int length = FitExampleText(dc, text, room);
      DrawExampleText(dc, kMarginBar, -top, text, length, 0, colour);
      return length;
    };
    char neighbour[128] = "";
    LoadResString(kStrLineAbove, neighbour, sizeof neighbour);
    const int start = 60;
    line(neighbour, start + l.above, grey);
    // A colour whose low 24 bits are 0 is drawn in the window's text colour.
    const COLORREF colour = (w.color & 0x00FFFFFF) ? COLORREF(w.color & 0x00FFFFFF) : GetSysColor(COLOR_WINDOWTEXT);
    const char* sample = StyleDialog.Sample;
    // The sample's letters closer or wider by the tightness.
    SetTextCharacterExtra(dc, (int(w.tightness) - 100) * std::max(1, int(tm.tmAveCharWidth)) / 100);
    // The fit is measured after the extra spacing is set, so it takes the tightness into account.
    // With an average width of 120, a tightness of 90 gives -10 * 120 / 100 = -12 for each
    // character, and 115 gives 18.
    int first = FitExampleText(dc, sample, room);
    DrawExampleText(dc, kMarginBar, -(start + l.first + l.gap), sample, first, w.attributes, colour);
    // The second line goes on where the first stopped, without the spaces at the break, which
    // would indent it.
    const char* rest = sample + first;
    while (*rest == ' ') ++rest;
    DrawExampleText(dc, kMarginBar, -(start + l.second + l.gap), rest, FitExampleText(dc, rest, room), w.attributes,
                    colour);
    // The line below belongs to another paragraph and is drawn without this style's tightness,
    // like the line above.
    SetTextCharacterExtra(dc, 0);
    LoadResString(kStrLineBelow, neighbour, sizeof neighbour);
    line(neighbour, start + l.below, grey);
    // The old font goes back first, because a font must not be deleted while it is selected;
    // SelectObject returns the preview font, which is then deleted.
    DeleteObject(SelectObject(dc, old));
  }
  EndPreviewFont();
  RestoreDC(dc, saved);
  ReleaseDC(pane, dc);
}
