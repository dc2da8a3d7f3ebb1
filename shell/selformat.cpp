// The selection's common format, walked paragraph by paragraph through its
// codes, and the Text popup's check marks that show it.
#include "shell/selformat.h"

#include <array>
#include <utility>

#include "engine/attrcodes.h"
#include "engine/codes.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/menu.h"
#include "view/commandids.h"

// Finds the format that the whole selection shares and sets a popup's check marks from it.
// GetSelectionFormat starts from the state at the first selected position and walks the paragraphs
// to the end, taking away whatever a character or a paragraph does not share, so 0 means nothing
// in common. The result stays in SelectionFormat, while the line spacing is read from CodeScan.
// SetTextPopupChecks runs the walk anew before it reads either.
SelectionFormatState SelectionFormat;

namespace {

// Whether a comes before b in the edited story (b is found after a).
bool InOrder(const TextPosition& a, const TextPosition& b) {
  if (a.paragraph == b.paragraph) return a.offset <= b.offset;
  // Only forward links are followed, so reaching the story's end without meeting b means that b
  // does not come after a; GetSelectionFormat then swaps the two.
  for (RecordHandle h = a.paragraph; h != kNoRecord; h = NextParagraph(h))
    if (h == b.paragraph) return true;
  return false;
}

// A paragraph with kParaStyleAtom set gives 0, the value that also stands for no common style, so
// its style field is never compared.
WORD StyleOf(const ParagraphRecord* p) { return (p->flags & kParaStyleAtom) ? 0 : p->style; }

// The position of the sub-popup that holds the item; past the end when
// none does (a check there does nothing).
UINT SubPopupHolding(HMENU popup, WORD item) {
  int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i)
    if (HMENU sub = GetSubMenu(popup, i)) {
      UINT state = GetMenuState(sub, item, MF_BYCOMMAND);
      // A missing item gives -1, which is 0xFFFF where the result is 16 bits wide, so both forms
      // are tested.
      if (state != 0xFFFF && state != UINT(-1)) return UINT(i);
    }
  return UINT(count);
}

}  // namespace

void GetSelectionFormat() {
  SelectionFormat = {};
  ClearScannedFormat();
  TextPosition start = Selection.SelectionStart, end = Selection.SelectionEnd;
  FormatRange range;
  if (start.paragraph == end.paragraph && start.offset == end.offset) {
    if (Selection.CaretParagraph == kNoRecord) return;
    start = end = {Selection.CaretParagraph, Selection.CaretOffset};
  } else if (GetSelectionRange(&range)) {
    // As the formatting commands take it: codes before the first selected
    // character are not in it.
    start = {range.startParagraph, range.start};
    end = {range.endParagraph, range.end};
  } else if (!InOrder(start, end)) {
    std::swap(start, end);
  }
  if (start.paragraph == kNoRecord) return;
  ParagraphRecord* first = LockParagraph(start.paragraph);
  if (!first) return;
  WORD common = AttributeStateAt(0, start.offset, 0, start.paragraph);
  WORD style = StyleOf(first);
  BYTE alignment = BYTE(first->state & kParaAlignMask);
  UnlockParagraph(start.paragraph, false);
  bool walkedToEnd = true;
  // The walk can only take away. With all three at 0 nothing is left to lose, so it is skipped and
  // the format is not marked mixed.
  if ((start.paragraph != end.paragraph || start.offset != end.offset) && (common || style || alignment)) {
    walkedToEnd = false;
    WORD mask = common;
    for (RecordHandle h = start.paragraph; h != kNoRecord; h = NextParagraph(h)) {
      ParagraphRecord* p = LockParagraph(h);
      if (!p) break;
      if (h != start.paragraph) {
        // Each paragraph starts from its style.
        if (StyleOf(p) != style) style = 0;
        if (BYTE(p->state & kParaAlignMask) != alignment) alignment = 0;
        // Attributes do not run on from the paragraph before: with common at 0x0004, a character
        // that comes before any code here makes it 0x0004 & 0 = 0.
        mask = 0;
      }
      BYTE* t = LockTextBlock(p);
      WORD length = p->length;
      WORD from = h == start.paragraph ? start.offset : 0;
      WORD to = h == end.paragraph ? std::min<WORD>(end.offset, length) : length;
      for (WORD a = from; t && a < to && t[a] != 0;) {
        BYTE b = t[a];
        // Codes change the mask, and characters apply it. If common is 0x000C and a toggle leaves
        // the mask at 0x0008, the next character brings common down to 0x0008; a toggle with no
        // character after it in the range leaves common alone.
        if (b == kToggleCode && a + 1 < length)
          ApplyAttributeToggle(t[a + 1], &mask);
        else if (b == kFieldCode && a + 4 < length && (t[a + 1] == 'O' || t[a + 1] == 'S'))
          ApplyOverstrikeOrSpacing(t + a, &mask, false);
        else if (b == kBracketOpen && a + 1 < length && t[a + 1] == 'f')
          ApplyFontCode(t, a, length, &mask, false);
        else if (b != kDataCode && b != kBracketOpen && b != kFieldCode)
          common &= mask;  // a character in the range
        WORD next = StepOverCode(t, a, length);
        // A step that does not advance is replaced by one byte, or the loop would stay on the same
        // code.
        a = next > a ? next : WORD(a + 1);
      }
      if (t) UnlockTextBlock(p);
      UnlockParagraph(h, false);
      // Tested after the unlocks, so leaving here keeps no lock, and before the end test, so a
      // format lost in the last paragraph is still marked mixed.
      if (!common && !alignment && !style) break;
      if (h == end.paragraph) {
        walkedToEnd = true;
        break;
      }
    }
  }
  SelectionFormat = {common, style, alignment};
  if (!walkedToEnd) MarkScannedFormatMixed();
}

void SetTextPopupChecks(HMENU popup) {
  static constexpr std::array<std::pair<WORD, WORD>, 15> kByAttribute = {{
      {kCmdFont, 0x0001},
      {kCmdBold, 0x0004},
      {kCmdItalic, 0x0008},
      {kCmdUnderline, 0x0010},
      {kCmdWordUnderline, 0x0020},
      {kCmdSuperscript, 0x0040},
      {kCmdSubscript, 0x0080},
      {kCmdDoubleUnderline, 0x0100},
      {kCmdStrikethrough, 0x0200},
      {kCmdOverstrike, 0x0400},
      {kCmdUppercase, 0x0800},
      {kCmdLowercase, 0x1000},
      {kCmdInitialCaps, 0x2000},
      {kCmdSmallCaps, 0x4000},
      {kCmdNormalText, 0}}};
  static constexpr std::array<std::pair<WORD, BYTE>, 4> kByAlignment = {
      {{kCmdAlignLeft, kParaAlignLeft},
       {kCmdAlignRight, kParaAlignRight},
       {kCmdAlignCenter, kParaAlignCenter},
       {kCmdJustify, kParaAlignJustified}}};
  // The sub-popups by an item of theirs (their places follow the menu's
  // separators).
  const UINT kAlignmentPopup = SubPopupHolding(popup, kCmdAlignLeft);
  const UINT kSpacingPopup = SubPopupHolding(popup, kCmdSingleSpacing);
  const UINT kCapitalsPopup = SubPopupHolding(popup, kCmdUppercase);
  const UINT kEffectsPopup = SubPopupHolding(popup, kCmdSuperscript);
  // A command is found in the sub-popups too, but a sub-popup has no command of its own and must
  // be checked by its position.
  auto check = [popup](UINT item, bool on, UINT by = MF_BYCOMMAND) {
    CheckMenuItem(popup, item, by | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  bool frame = PageFrame.SelectedFrameCount & kSelectedCountMask;
  bool empty = !DocumentText.CurrentStream || *DocumentText.CurrentStream == kNoRecord;
  GetSelectionFormat();
  const SelectionFormatState f = (frame || empty) ? SelectionFormatState{} : SelectionFormat;
  for (auto [id, bit] : kByAttribute) check(id, bit && (f.CommonAttributes & bit));
  for (auto [id, bits] : kByAlignment) check(id, f.CommonAlignment == bits);
  check(kAlignmentPopup, f.CommonAlignment != 0, MF_BYPOSITION);
  check(kCapitalsPopup, f.CommonAttributes & 0x7800, MF_BYPOSITION);
  check(kEffectsPopup, f.CommonAttributes & 0x07C0, MF_BYPOSITION);
  // Without common spacing all five marks come off, whatever ScanSpacing holds. With it, -2 checks
  // one and a half, and a height such as 300 matches no code and checks Custom.
  bool spaced = f.CommonAttributes & kMaskSpacing;
  short spacing = CodeScan.ScanSpacing;
  check(kCmdSingleSpacing, spaced && (spacing == -1 || spacing == -4));
  check(kCmdOneAndHalfSpacing, spaced && spacing == -2);
  check(kCmdDoubleSpacing, spaced && spacing == -3);
  check(kCmdCustomSpacing, spaced && spacing != -1 && spacing != -4 && spacing != -2 && spacing != -3);
  check(kSpacingPopup, spaced, MF_BYPOSITION);
}
