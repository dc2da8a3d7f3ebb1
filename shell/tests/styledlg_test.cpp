// Modify & Create Styles in the real program on the headless screen: the
// pages driven by keys and the mouse, each change's
// example compared with a fresh paint of the stored style, OK saved and
// read back, Cancel and refused sizes leaving the styles as they were, the
// style switch's question; and the page rules on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/formatdev.h"
#include "engine/linestyles.h"
#include "engine/stylechanges.h"
#include "platform/atoms.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "program_fixture.h"
#include "record_states.h"
#include "shell/argqueue.h"
#include "shell/filecmds.h"
#include "shell/fontcmd.h"
#include "shell/measure.h"
#include "shell/stylecmds.h"
#include "shell/styledlg.h"
#include "shell/stylesbox.h"
#include "testsupport/window_pixels.h"
#include "view/commandids.h"
#include "view/draft.h"

namespace {

using Step = std::function<void(HWND)>;
using Pixels = std::vector<std::uint32_t>;

// Every byte of every style but the link to the next.
std::vector<std::vector<BYTE>> StyleBytes() {
  std::vector<std::vector<BYTE>> out;
  // The styles are copied in list order, so comparing two results with == also notices a style
  // added, removed or moved, not just changed bytes.
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) {
    StyleRecord copy = *Rec<StyleRecord>(h);
    // The link is a local memory handle and says where the next style sits, not what this one is.
    // Left in, it could differ after a document is read again although every setting is the same,
    // so it is zeroed in the copy and the real list stays linked.
    copy.next = 0;
    const BYTE* b = reinterpret_cast<const BYTE*>(&copy);
    out.emplace_back(b, b + sizeof copy);
  }
  return out;
}

// Looks the default style up afresh at each call and returns the live record, not a copy. Tests
// that need a value from before a change must copy it first, since OK in the dialog writes into
// that style.
const StyleRecord& Body() { return *Rec<StyleRecord>(DefaultStyle()); }

// Starts the program without a document and keeps the focus on the frame, so that Ctrl+A reaches
// it. The helpers act through mouse, keys and control messages, as a user's input would, and take
// the dialog handle passed to each step.
class StyleDialogProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // A failed assertion here makes googletest skip the test body, so no test runs against a
    // program that did not start.
    ASSERT_TRUE(Start(""));
    Pump();
    SetFocus(Frame.Window);
    // The tests that save write to C:\DOCS, so the folder is made before any of them runs.
    std::filesystem::create_directories(dir / "root" / "DOCS");
  }
  // Takes screen coordinates, as GetWindowRect gives them. The pointer moves first because the
  // button events carry no position of their own.
  static void ClickAt(int x, int y) {
    InputMouseMove(x, y);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
  }
  // Clicks the middle of the control: one from x 100 to 140 is pressed at x 120. The control must
  // be on the page being shown, so a step that clicks its page's radio button comes first.
  static void ClickOn(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The text typed over what the field holds, then Tab.
  static void TypeInto(HWND dialog, int id, const std::string& text, BYTE after = VK_TAB) {
    // With after left at Tab the focus moves on, and that is when the cases expect the typed value
    // to have been taken up. Passing 0 leaves the focus in the field, and VK_RETURN lets a test
    // press Enter on a value instead.
    HWND field = GetDlgItem(dialog, id);
    SetFocus(field);
    // The selection is packed into lParam, start 0 in the low word and end 0x7FFF in the high
    // word, which covers whatever these short fields hold. Delete then empties the field before
    // the new text goes in.
    SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    Tap(VK_DELETE);
    // Tap takes virtual key codes. Digits and capital letters share their codes with ASCII, but
    // the full stop does not and needs its own key. The text given must therefore be digits,
    // capitals or points; without Shift a capital arrives in lower case.
    for (char c : text) Tap(c == '.' ? VK_OEM_PERIOD : BYTE(c));
    if (after) Tap(after);
  }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
  // A list's entry picked by the keys: Home, then Down.
  static void PickEntry(HWND dialog, int list, int index) {
    // Home first makes the result independent of the entry selected before. The index counts from
    // 0, so index 2 picks the third line style, number 3. Real keys are used because the list then
    // tells the dialog of the change.
    SetFocus(GetDlgItem(dialog, list));
    Tap(VK_HOME);
    for (int k = 0; k < index; ++k) Tap(VK_DOWN);
  }
  // A cell of a bar of cells cells clicked.
  static void ClickCell(HWND dialog, int bar, int cells, int cell) {
    // Aims at the middle of the cell: in a bar 160 pixels wide with 8 cells, cell 3 gives 160 * 7
    // / 16 = 70, the middle of 60 to 80. Multiplying before dividing keeps the integer rounding
    // below one pixel.
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, bar), &r);
    ClickAt(r.left + (r.right - r.left) * (2 * cell + 1) / (2 * cells), (r.top + r.bottom) / 2);
  }
  static std::string FieldText(HWND dialog, int id) {
    char text[64] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
  static Pixels PanePixels(HWND dialog, int id) { return testsupport::ClientPixels(GetDlgItem(dialog, id)); }
  // Ctrl+A, the dialog answered by the steps queued.
  void OpenDialog(std::vector<Step> steps) {
    // The steps must be queued before Ctrl+A is sent, since the dialog takes them while it is
    // open. They run in order, and the last one has to end the dialog.
    for (Step& s : steps) dialogSteps.push_back(std::move(s));
    SetFocus(Frame.Window);
    CtrlKey('A');
    Pump();
    // Steps left over mean that the dialog ended early or did not open. They are cleared after the
    // report so that they cannot run in the next dialog a test opens.
    EXPECT_TRUE(dialogSteps.empty()) << "every step ran in the dialog";
    dialogSteps.clear();
  }
  void AddStyle(const char* name) {
    // Arguments are queued in the order the command takes them: the new style's name, then the
    // style it is based on. They have to be in the queue before the handler is called.
    PushArgString(name);
    PushArgString("Body Text");
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdCreateStyle, 0, 1), 1);
    ApplyChangedStyles();
  }
};

// One change made through a page. At least one step is required, because the test runs the first
// one together with its picture of the unchanged example. The check gets a copy of the style from
// before the dialog and the live record after OK.
struct FieldCase {
  const char* what;
  int radio;  // the page
  std::vector<Step> steps;
  std::function<void(const StyleRecord& before, const StyleRecord& after)> expect;
};

TEST_F(StyleDialogProgram, EveryFieldOfThePagesIsAppliedAndItsExamplePaintedAsAFreshPaint) {
  // Filled by the typeface case's step and read by its check, which run at different times, so it
  // has to outlive both.
  std::string nextFace;
  // The cases run in this order on one document, and each starts from the style the one before
  // stored. Some depend on that: Line Below expects the line above still set, and the lines' unit
  // case expects the 2880 twips typed two inches earlier. Moving or inserting a case can change
  // what later ones should expect.
  const FieldCase cases[] = {
      {"the size typed", kIdPageFontRadio, {[](HWND d) { TypeInto(d, kIdStyleSizeField, "18"); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.size, 360); }},
      {"Bold by its key", kIdPageFontRadio,
       {[](HWND) {
         // Alt is held while B is tapped, which makes it the box's mnemonic rather than a letter,
         // and is released again so that later keys are plain ones. The box toggles, so the check
         // compares with the opposite of the bit before.
         InputKey(VK_MENU, TRUE);
         Tap('B');
         InputKey(VK_MENU, FALSE);
       }},
       [](const StyleRecord& b, const StyleRecord& s) { EXPECT_EQ(s.attributes & 0x0001, (b.attributes & 0x0001) ^ 1); }},
      {"Bold clicked", kIdPageFontRadio, {[](HWND d) { ClickOn(d, kIdStyleBold); }},
       [](const StyleRecord& b, const StyleRecord& s) { EXPECT_EQ(s.attributes & 0x0001, (b.attributes & 0x0001) ^ 1); }},
      {"Italic clicked", kIdPageFontRadio, {[](HWND d) { ClickOn(d, kIdStyleItalic); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.attributes & 0x0002, 0x0002); }},
      {"Word Underline after Underline", kIdPageFontRadio,
       {[](HWND d) { ClickOn(d, kIdStyleUnderline); }, [](HWND d) { ClickOn(d, kIdStyleWordUnderline); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.attributes & 0x004C, 0x0008); }},
      {"Uppercase then Initial Caps", kIdPageFontRadio,
       {[](HWND d) { ClickOn(d, kIdStyleUppercase); }, [](HWND d) { ClickOn(d, kIdStyleInitialCaps); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.attributes & 0x0810, 0x0800); }},
      {"a colour cell clicked", kIdPageFontRadio,
       {[](HWND d) {
         // The middle of cell 3 of 8: (2 * 3 + 1) / (2 * 8) is 7/16 of the width.
         RECT r{};
         GetWindowRect(GetDlgItem(d, kIdStyleColourBar), &r);
         ClickAt(r.left + (r.right - r.left) * 7 / 16, (r.top + r.bottom) / 2);
       }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.color, DraftPaletteColour(3)); }},
      {"the colour bar stepped by Right", kIdPageFontRadio,
       {[](HWND d) {
         SetFocus(GetDlgItem(d, kIdStyleColourBar));
         Tap(VK_RIGHT);
       }},
       [](const StyleRecord& b, const StyleRecord& s) {
         // The starting cell is worked out from the stored colour instead of being assumed. After
         // the case before it is cell 3, so Right should give cell 4; the modulo covers a start at
         // cell 7, which would go round to 0.
         int cell = 0;
         for (int i = 0; i < 8; ++i)
           if (DraftPaletteColour(i) == b.color) cell = i;
         EXPECT_EQ(s.color, DraftPaletteColour((cell + 1) % 8));
       }},
      {"the next typeface by the arrow keys", kIdPageFontRadio,
       {[&nextFace](HWND d) {
         HWND list = GetDlgItem(d, kIdStyleFaceList);
         LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
         // On the last entry there is nothing below to step to, so the test goes up instead. The
         // name is read from the list before the key is pressed and becomes the expected face.
         bool down = at + 1 < SendMessage(list, LB_GETCOUNT, 0, 0);
         char face[64] = "";
         SendMessage(list, LB_GETTEXT, WPARAM(down ? at + 1 : at - 1), LPARAM(face));
         nextFace = face;
         SetFocus(list);
         Tap(down ? VK_DOWN : VK_UP);
       }},
       [&nextFace](const StyleRecord&, const StyleRecord& s) {
         // An empty name would mean that the step did not run or that the list had no neighbouring
         // entry, and the comparison below would then prove little.
         EXPECT_FALSE(nextFace.empty());
         EXPECT_EQ(std::string(s.face), nextFace);
       }},
      {"Center clicked", kIdPageAlignmentRadio, {[](HWND d) { ClickOn(d, kIdAlignCenter); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.alignment & 0x0F, kStyleAlignCenter); }},
      {"the Right picture clicked", kIdPageAlignmentRadio,
       {[](HWND d) {
          // The picture takes a press while the button is down.
          RECT r{};
          // The three pictures have consecutive ids, so Left + 2 is Right. The press and the
          // release are separate steps, which lets the program handle the press while the button
          // is still down.
          GetWindowRect(GetDlgItem(d, kIdAlignPictureLeft + 2), &r);
          InputMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          InputMouseButton(0, TRUE);
        },
        [](HWND) { InputMouseButton(0, FALSE); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.alignment & 0x0F, kStyleAlignRight); }},
      {"All typed", kIdPageAlignmentRadio, {[](HWND d) { TypeInto(d, kIdIndentAll, "0.50"); }},
       [](const StyleRecord&, const StyleRecord& s) {
         // Measures are stored in twips, 1440 to the inch, so 0.50 in is 720. A value other than
         // zero must also clear the flag that says the indent is reset to zero.
         EXPECT_EQ(s.indentAll, 720);
         EXPECT_EQ(s.alignment & kStyleNoIndentAll, 0);
       }},
      {"First typed 0.25, then 0", kIdPageAlignmentRadio,
       {[](HWND d) { TypeInto(d, kIdIndentFirst, "0.25"); },
        [](HWND d) {
          EXPECT_FALSE(Checked(d, kIdResetFirst)) << "0.25 unchecks Reset to Zero";
          TypeInto(d, kIdIndentFirst, "0");
        },
        [](HWND d) { EXPECT_TRUE(Checked(d, kIdResetFirst)) << "0 checks it"; }},
       [](const StyleRecord&, const StyleRecord& s) {
         // A zero indent is stored twice over, as the value 0 and as the reset flag. Both have to
         // agree, or the page would show a checked box beside a value.
         EXPECT_EQ(s.indentFirst, 0);
         EXPECT_EQ(s.alignment & kStyleNoIndentFirst, kStyleNoIndentFirst);
       }},
      {"Rest spun up", kIdPageAlignmentRadio, {[](HWND d) { ClickOn(d, kIdIndentRestUp); }},
       [](const StyleRecord& b, const StyleRecord& s) {
         // The size of one spin step is not fixed here, only its direction and that leaving zero
         // clears the reset flag.
         EXPECT_GT(s.indentRest, b.indentRest);
         EXPECT_EQ(s.alignment & kStyleNoIndentRest, 0);
       }},
      {"Rest's Reset to Zero after a value", kIdPageAlignmentRadio,
       {[](HWND d) { TypeInto(d, kIdIndentRest, "1"); }, [](HWND d) { ClickOn(d, kIdResetRest); }},
       [](const StyleRecord&, const StyleRecord& s) {
         EXPECT_EQ(s.indentRest, 0);
         EXPECT_EQ(s.alignment & kStyleNoIndentRest, kStyleNoIndentRest);
       }},
      {"Both Sides", kIdPageAlignmentRadio, {[](HWND d) { ClickOn(d, kIdBothSides); }},
       [](const StyleRecord& b, const StyleRecord& s) {
         // The box toggles, so the expected bit is the opposite of the stored one, whatever state
         // the earlier cases left.
         EXPECT_EQ(s.alignment & kStyleIndentBothSides, (b.alignment & kStyleIndentBothSides) ^ kStyleIndentBothSides);
       }},
      {"Hanging Indent", kIdPageAlignmentRadio, {[](HWND d) { ClickOn(d, kIdHangingIndent); }},
       [](const StyleRecord& b, const StyleRecord& s) {
         EXPECT_EQ(s.paragraphFlags & kStyleHangingIndent, (b.paragraphFlags & kStyleHangingIndent) ^ kStyleHangingIndent);
       }},
      {"the unit switched after 0.50 in", kIdPageAlignmentRadio,
       {[](HWND d) { TypeInto(d, kIdIndentAll, "0.50"); }, [](HWND d) { ClickOn(d, kIdIndentUnit); },
        [](HWND d) {
          // 0.50 in is 1.27 cm. Switching the unit converts the text shown, while the stored 720
          // twips stay as they were.
          char text[32] = "";
          GetDlgItemText(d, kIdIndentAll, text, sizeof text);
          EXPECT_STREQ(text, "1.27");
        }},
       [](const StyleRecord&, const StyleRecord& s) {
         EXPECT_EQ(s.indentUnit, kUnitCentimeters);
         EXPECT_EQ(s.indentAll, 720);
       }},
      // Above and Below while the lines are single: the line below stays in the pane.
      {"Above typed", kIdPageSpacingRadio, {[](HWND d) { TypeInto(d, kIdSpaceAbove, "0.10"); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.spaceAbove, 144); }},
      {"Below spun up", kIdPageSpacingRadio, {[](HWND d) { ClickOn(d, kIdSpaceBelowUp); }},
       [](const StyleRecord& b, const StyleRecord& s) { EXPECT_GT(s.spaceBelow, b.spaceBelow); }},
      {"Double clicked shows twice the single height", kIdPageSpacingRadio,
       {[](HWND d) { ClickOn(d, kIdSpacingDouble); },
        [](HWND d) {
          // The expected amount is built from the metrics of the style's own font, height plus
          // external leading, doubled, and written in the unit the page shows. It stays right
          // whatever size, face or unit the earlier cases chose.
          TEXTMETRIC tm{};
          GetStyleFontMetrics(DefaultStyle(), nullptr, &tm);
          char shown[32] = "", expected[32] = "";
          GetDlgItemText(d, kIdStyleSpacingAmount, shown, sizeof shown);
          char unit[32] = "";
          GetDlgItemText(d, kIdStyleSpacingUnit, unit, sizeof unit);
          FormatMeasure(WORD(2 * (tm.tmHeight + tm.tmExternalLeading)), expected, ParseUnitName(unit));
          EXPECT_STREQ(shown, expected);
        }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.spacingFlags & 0x0F, kSpacingDouble); }},
      {"a custom amount typed selects Custom", kIdPageSpacingRadio,
       {[](HWND d) { ClickOn(d, kIdSpacingSingle); }, [](HWND d) { TypeInto(d, kIdStyleSpacingAmount, "0.50"); },
        [](HWND d) { EXPECT_TRUE(Checked(d, kIdSpacingCustom)); }},
       [](const StyleRecord&, const StyleRecord& s) {
         // Typing an amount must change the kind of spacing as well as the value. The step before
         // selected Single, so Custom can only come from the typing.
         EXPECT_EQ(s.spacingFlags & 0x0F, kSpacingCustom);
         EXPECT_EQ(s.customLineSpacing, 720);
       }},
      {"the custom amount spun up", kIdPageSpacingRadio, {[](HWND d) { ClickOn(d, kIdStyleSpacingUp); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.spacingFlags & 0x0F, kSpacingCustom); }},
      {"Always, then When Not at Break", kIdPageSpacingRadio,
       {[](HWND d) { ClickOn(d, kIdSpacingAlways); }, [](HWND d) { ClickOn(d, kIdSpacingNotAtBreak); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.spacingFlags & 0x30, kSpacingNotAtBreak); }},
      {"Always", kIdPageSpacingRadio, {[](HWND d) { ClickOn(d, kIdSpacingAlways); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.spacingFlags & 0x30, kSpacingAlways); }},
      {"Loose", kIdPageSpacingRadio, {[](HWND d) { ClickOn(d, kIdSpacingLoose); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.tightness, 115); }},
      {"Tight", kIdPageSpacingRadio, {[](HWND d) { ClickOn(d, kIdSpacingTight); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.tightness, 90); }},
      {"the paragraph spacing unit switched after 0.50 in", kIdPageSpacingRadio,
       {[](HWND d) { TypeInto(d, kIdSpaceAbove, "0.50"); }, [](HWND d) { ClickOn(d, kIdParagraphSpacingUnit); },
        [](HWND d) {
          char text[32] = "";
          GetDlgItemText(d, kIdSpaceAbove, text, sizeof text);
          EXPECT_STREQ(text, "1.27");
        }},
       [](const StyleRecord&, const StyleRecord& s) {
         // The unit is kept apart from the measure, so spaceAbove is still 0.50 in, 720 twips,
         // although the field now reads 1.27.
         EXPECT_EQ(s.paragraphSpacingUnit, kUnitCentimeters);
         EXPECT_EQ(s.spaceAbove, 720);
       }},
      // The Lines page, from the new style's margins length without rules.
      {"Line Above in style 3, 0.10 in from the text", kIdPageLinesRadio,
       {[](HWND d) { ClickOn(d, kIdLineAbove); }, [](HWND d) { PickEntry(d, kIdLineAboveStyles, 2); },
        [](HWND d) { TypeInto(d, kIdRuleSpacingAbove, "0.10"); }},
       [](const StyleRecord&, const StyleRecord& s) {
         EXPECT_EQ(s.ruleFlags & (kRuleAbove | kRuleBelow), kRuleAbove);
         EXPECT_EQ(s.ruleStyleAbove, 3);
         // The stored spacing is the typed distance plus the thickness of the line: 0.10 in is 144
         // twips and style 3 is 40 thick, 184 together. Choosing another style therefore has to
         // change the stored number too.
         EXPECT_EQ(s.ruleSpacingAbove, 144 + 40) << "the distance and the style's thickness";
       }},
      {"Line Below on the text's length", kIdPageLinesRadio,
       {[](HWND d) { ClickOn(d, kIdLineBelow); }, [](HWND d) { ClickOn(d, kIdRuleLengthText); }},
       [](const StyleRecord&, const StyleRecord& s) {
         // The line above is still on from the case before, so both bits are expected. Comparing
         // the whole word also shows that the margin length was dropped when the text length was
         // chosen.
         EXPECT_EQ(s.ruleFlags, kRuleAbove | kRuleBelow | kRuleTextLength);
         EXPECT_EQ(s.ruleLength, 0);
       }},
      {"an other length typed selects Other", kIdPageLinesRadio,
       {[](HWND d) { TypeInto(d, kIdRuleOtherLength, "2"); },
        [](HWND d) { EXPECT_TRUE(Checked(d, kIdRuleLengthOther)); }},
       [](const StyleRecord&, const StyleRecord& s) {
         // The mask holds the bits that tell the kinds of length apart, so a kind left over from
         // the earlier choice would show. Two inches are 2880 twips.
         EXPECT_EQ(s.ruleFlags & 0x1C, kRuleOtherLength);
         EXPECT_EQ(s.ruleLength, 2880);
       }},
      {"a line colour cell clicked", kIdPageLinesRadio,
       {[](HWND d) { ClickCell(d, kIdRuleColourBar, kLineColourCount, 7); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.ruleColor, LineColour(7)); }},
      {"the line colour bar stepped round by Left", kIdPageLinesRadio,
       {[](HWND d) { ClickCell(d, kIdRuleColourBar, kLineColourCount, 0); },
        [](HWND d) {
          // The step before put the bar on cell 0, so Left has nowhere to go but round to the last
          // cell.
          SetFocus(GetDlgItem(d, kIdRuleColourBar));
          Tap(VK_LEFT);
        }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.ruleColor, LineColour(kLineColourCount - 1)); }},
      {"Line Below's distance spun up", kIdPageLinesRadio, {[](HWND d) { ClickOn(d, kIdRuleSpacingBelowUp); }},
       [](const StyleRecord& b, const StyleRecord& s) { EXPECT_GT(s.ruleSpacingBelow, b.ruleSpacingBelow); }},
      {"Line Below's style by the arrow key keeps its distance", kIdPageLinesRadio,
       {[](HWND d) {
         SetFocus(GetDlgItem(d, kIdLineBelowStyles));
         Tap(VK_DOWN);
       }},
       [](const StyleRecord& b, const StyleRecord& s) {
         EXPECT_EQ(s.ruleStyleBelow, b.ruleStyleBelow + 1);
         // Taking each style's thickness off leaves the distance the user sees. That must stay the
         // same while the stored sum may change with the new style.
         EXPECT_EQ(s.ruleSpacingBelow - LineStyleWidth(s.ruleStyleBelow),
                   b.ruleSpacingBelow - LineStyleWidth(b.ruleStyleBelow));
       }},
      {"the lines' unit switched after 0.50 in", kIdPageLinesRadio,
       {[](HWND d) { TypeInto(d, kIdRuleSpacingAbove, "0.50"); }, [](HWND d) { ClickOn(d, kIdRuleUnit); },
        [](HWND d) { EXPECT_EQ(FieldText(d, kIdRuleSpacingAbove), "1.27"); }},
       [](const StyleRecord&, const StyleRecord& s) {
         EXPECT_EQ(s.ruleLengthUnit, kUnitCentimeters);
         // 1.27 cm is the same 720 twips, and the line above still has style 3 from an earlier
         // case, so its 40 are added: 760. The length stays the 2880 typed before, now shown in
         // centimetres.
         EXPECT_EQ(s.ruleSpacingAbove, 720 + LineStyleWidth(3));
         EXPECT_EQ(s.ruleLength, 2880) << "the other length converted too";
       }},
      // The Notations page, from no notation.
      {"a text typed selects Text", kIdPageNotationsRadio,
       {[](HWND d) { TypeInto(d, kIdNotationTextField, "1."); },
        [](HWND d) { EXPECT_TRUE(Checked(d, kIdNotationTextRadio)); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_STREQ(s.notationText, "1."); }},
      {"Superscript", kIdPageNotationsRadio, {[](HWND d) { ClickOn(d, kIdNotationSuperscript); }},
       [](const StyleRecord& b, const StyleRecord& s) {
         // The whole option value is compared, so flipping this one bit must leave every other
         // option alone.
         EXPECT_EQ(s.notationOptions, b.notationOptions ^ 0x0100);
       }},
      {"Space For 0.50 in is the first-line indent", kIdPageNotationsRadio,
       {[](HWND d) { TypeInto(d, kIdSpaceForField, "0.50"); },
        [](HWND d) { EXPECT_TRUE(Checked(d, kIdNotationSpaceFor)); }},
       [](const StyleRecord&, const StyleRecord& s) {
         // Space For has no measure of its own: the page stores it as the first-line indent, with
         // notationSpacing 1 for the choice. Any change to one shows on the Alignment page as
         // well.
         EXPECT_EQ(s.notationSpacing, 1);
         EXPECT_EQ(s.indentFirst, 720);
         EXPECT_EQ(s.alignment & kStyleNoIndentFirst, 0);
       }},
      {"Space For 0 resets the first indent to zero", kIdPageNotationsRadio,
       {[](HWND d) { TypeInto(d, kIdSpaceForField, "0"); }},
       [](const StyleRecord&, const StyleRecord& s) {
         EXPECT_EQ(s.indentFirst, 0);
         EXPECT_EQ(s.alignment & kStyleNoIndentFirst, kStyleNoIndentFirst);
       }},
      {"Tab After", kIdPageNotationsRadio,
       {[](HWND d) { ClickOn(d, kIdNotationTabAfter); },
        [](HWND d) {
          // The zero is written by the same formatter in the unit the page shows, so the test does
          // not depend on how a zero looks in that unit.
          char zero[kMeasureTextMax] = "";
          FormatMeasure(0, zero, ParseUnitName(FieldText(d, kIdNotationUnit).c_str()));
          EXPECT_EQ(FieldText(d, kIdSpaceForField), zero);
        }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_EQ(s.notationSpacing, 0); }},
      {"the third number form picked", kIdPageNotationsRadio,
       {[](HWND d) { PickEntry(d, kIdBulletList, 12); },
        [](HWND d) {
          // List index 12 is the thirteenth entry, the number followed by a blank and a dash. A
          // notation picked from the list empties the text field, so the page shows one source of
          // the notation at a time.
          EXPECT_TRUE(Checked(d, kIdNotationBullet));
          EXPECT_EQ(FieldText(d, kIdNotationTextField), "");
        }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_STREQ(s.notationText, "\x1A -"); }},
      {"Bullet/Number after no notation gives glyph bullet 1", kIdPageNotationsRadio,
       {[](HWND d) { ClickOn(d, kIdNotationNone); }, [](HWND d) { ClickOn(d, kIdNotationBullet); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_STREQ(s.notationText, "\x10"); }},
      {"level 3 and both resets", kIdPageNotationsRadio,
       {[](HWND d) { ClickOn(d, kIdLevelNone + 3); }, [](HWND d) { ClickOn(d, kIdResetAfterLesser); },
        [](HWND d) { ClickOn(d, kIdResetAfterOther); }},
       [](const StyleRecord& b, const StyleRecord& s) {
         // The level buttons have consecutive ids from None, so None + 3 is level 3. The two reset
         // boxes toggle, and both their bits, 0x06, must have flipped.
         EXPECT_EQ(s.numberingLevel, 3);
         EXPECT_EQ(s.numberingReset, b.numberingReset ^ 0x06);
       }},
      {"the Space For unit switched after 0.50 in", kIdPageNotationsRadio,
       {[](HWND d) { TypeInto(d, kIdSpaceForField, "0.50"); }, [](HWND d) { ClickOn(d, kIdNotationUnit); },
        [](HWND d) { EXPECT_EQ(FieldText(d, kIdSpaceForField), "1.27"); }},
       [](const StyleRecord&, const StyleRecord& s) {
         EXPECT_EQ(s.spaceUnit, kUnitCentimeters);
         EXPECT_EQ(s.indentFirst, 720);
         EXPECT_EQ(s.notationSpacing, 1);
       }},
      {"No Preceding Bullet or Text", kIdPageNotationsRadio, {[](HWND d) { ClickOn(d, kIdNotationNone); }},
       [](const StyleRecord&, const StyleRecord& s) { EXPECT_STREQ(s.notationText, ""); }},
      {"Hyphenate", kIdPageFontRadio, {[](HWND d) { ClickOn(d, kIdStyleHyphenate); }},
       [](const StyleRecord& b, const StyleRecord& s) {
         EXPECT_EQ(s.paragraphFlags & kStyleHyphenate, (b.paragraphFlags & kStyleHyphenate) ^ kStyleHyphenate);
       }},
  };
  // The changes that leave the example as it was: a value put back, a
  // unit, Initial Caps of a face name already so, Hyphenate.
  const std::set<std::string> unseen = {"First typed 0.25, then 0", "Uppercase then Initial Caps",
                                        "the unit switched after 0.50 in", "Hyphenate",
                                        "Always, then When Not at Break", "Always", "level 3 and both resets"};
  // Each case opens the dialog twice. The first time it takes a picture before and after the
  // change and ends with OK; the second time it paints the stored style from nothing and ends with
  // Cancel. Equal pictures show that repainting after a change leaves no remains and misses no
  // part.
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, since Body() refers to the live record and OK is about to change it.
    const StyleRecord before = Body();
    const int pane = c.radio == kIdPageFontRadio        ? kIdFontExamplePane
                     : c.radio == kIdPageAlignmentRadio ? kIdIndentExamplePane
                     : c.radio == kIdPageLinesRadio     ? kIdLinesExamplePane
                     : c.radio == kIdPageNotationsRadio ? kIdNotationExamplePane
                                                        : kIdSpacingExamplePane;
    Pixels unchanged, changed, fresh;
    std::vector<Step> steps;
    // The dialog opens on the Font page, so the other pages need a click first, in a step of its
    // own so that the page is up before the picture is taken.
    if (c.radio != kIdPageFontRadio) steps.push_back([&c](HWND d) { ClickOn(d, c.radio); });
    // The picture is taken right before the first action and in the same step, so nothing else can
    // come between the two. The captured locals stay alive because OpenDialog returns after the
    // dialog has ended.
    steps.push_back([&](HWND d) {
      unchanged = PanePixels(d, pane);
      c.steps.front()(d);
    });
    for (std::size_t k = 1; k < c.steps.size(); ++k) steps.push_back(c.steps[k]);
    // A separate step, so that the change has been handled before the example is read. OK comes
    // after the picture, because the pane is gone once the dialog closes.
    steps.push_back([&](HWND d) {
      changed = PanePixels(d, pane);
      ClickOn(d, IDOK);
    });
    OpenDialog(std::move(steps));
    c.expect(before, Body());
    // The same style painted by a dialog that just opened on it.
    std::vector<Step> again;
    if (c.radio != kIdPageFontRadio) again.push_back([&c](HWND d) { ClickOn(d, c.radio); });
    again.push_back([&](HWND d) {
      fresh = PanePixels(d, pane);
      // Cancel is sent as a command, which leaves the style as stored for the next case.
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    OpenDialog(std::move(again));
    // Two empty pictures would compare equal and let the next check pass without having seen
    // anything.
    ASSERT_FALSE(changed.empty());
    EXPECT_TRUE(changed == fresh) << "the example after the change is the fresh paint of the stored style";
    // Checked in both directions: a listed case must leave the example alone, and every other case
    // must change it. A new case with no visible effect has to be added to the set above by its
    // exact name.
    EXPECT_EQ(changed != unchanged, !unseen.count(c.what)) << "the example shows the change";
  }
}

TEST_F(StyleDialogProgram, OkAppliesTheChangesAndTheSavedDocumentReadsThemBack) {
  // The changes span two pages and are confirmed once, which shows that leaving a page keeps its
  // values. 18 points are stored as 360 twips, 20 to the point. Bold is a toggle and counts on the
  // new document's style starting without it.
  OpenDialog({[](HWND d) { TypeInto(d, kIdStyleSizeField, "18"); }, [](HWND d) { ClickOn(d, kIdStyleBold); },
              [](HWND d) { ClickOn(d, kIdPageAlignmentRadio); },
              [](HWND d) { ClickOn(d, kIdAlignJustify); }, [](HWND d) { TypeInto(d, kIdIndentAll, "0.50"); },
              [](HWND d) { ClickOn(d, IDOK); }});
  EXPECT_EQ(Body().size, 360);
  EXPECT_EQ(Body().attributes & 0x0001, 0x0001);
  EXPECT_EQ(Body().alignment & 0x0F, kStyleAlignJustify);
  EXPECT_EQ(Body().indentAll, 720);
  const std::vector<std::vector<BYTE>> made = StyleBytes();
  // Body() is looked up again below, so the checks read the styles that came out of the file and
  // not the records from before.
  SaveAndOpenAgainAs("C:\\DOCS\\STYLES.VLM");
  EXPECT_EQ(Body().size, 360);
  EXPECT_EQ(Body().attributes & 0x0001, 0x0001);
  EXPECT_EQ(Body().alignment & 0x0F, kStyleAlignJustify);
  EXPECT_EQ(Body().indentAll, 720);
}

TEST_F(StyleDialogProgram, TheLinesAndTheNotationAreHandedOverSavedAndReadBack) {
  OpenDialog({[](HWND d) { ClickOn(d, kIdPageLinesRadio); }, [](HWND d) { ClickOn(d, kIdLineBelow); },
              [](HWND d) { PickEntry(d, kIdLineBelowStyles, 10); },
              [](HWND d) { TypeInto(d, kIdRuleSpacingBelow, "0.25"); },
              [](HWND d) { ClickCell(d, kIdRuleColourBar, kLineColourCount, 9); },
              [](HWND d) { ClickOn(d, kIdPageNotationsRadio); },
              [](HWND d) {
                // The transfer form of glyph bullet 2 typed as text.
                HWND field = GetDlgItem(d, kIdNotationTextField);
                SetFocus(field);
                // The bullet character has no key of its own, so the text is sent as character
                // messages. The literal is split because the hex escape would otherwise take the 2
                // as a further digit, and the cast to BYTE keeps a negative char from being
                // widened into a different code.
                for (char c : std::string("<\xB7" "2>")) SendMessage(field, WM_CHAR, WPARAM(BYTE(c)), 0);
                Tap(VK_TAB);
              },
              [](HWND d) { ClickOn(d, kIdNotationSpaceFor); }, [](HWND d) { TypeInto(d, kIdSpaceForField, "0.30"); },
              [](HWND d) { ClickOn(d, kIdLevelNone + 2); }, [](HWND d) { ClickOn(d, IDOK); }});
  // The same checks run on the style right after OK and again after the file is read, so a value
  // that is handed over but lost in the file shows in the second run. List index 10 is style 11,
  // 0.25 in is 360 twips and 0.30 in is 432.
  auto expectHandedOver = [](const StyleRecord& s) {
    EXPECT_EQ(s.ruleFlags & (kRuleAbove | kRuleBelow), kRuleBelow);
    EXPECT_EQ(s.ruleStyleBelow, 11);
    EXPECT_EQ(s.ruleSpacingBelow, 360 + LineStyleWidth(11));
    EXPECT_EQ(s.ruleColor, LineColour(9));
    EXPECT_STREQ(s.notationText, "\x11") << "typed as its transfer form, stored as glyph bullet 2";
    EXPECT_EQ(s.notationSpacing, 1);
    EXPECT_EQ(s.indentFirst, 432);
    EXPECT_EQ(s.numberingLevel, 2);
  };
  expectHandedOver(Body());
  SaveAndOpenAgainAs("C:\\DOCS\\STYLES.VLM");
  expectHandedOver(Body());
  // The page shows the stored bullet as its list entry.
  OpenDialog({[](HWND d) { ClickOn(d, kIdPageNotationsRadio); },
              [](HWND d) {
                EXPECT_TRUE(Checked(d, kIdNotationBullet));
                // Index 1 is the second entry, glyph bullet 2, which is stored as \x11. The text
                // field stays empty because the notation is one the list knows.
                EXPECT_EQ(SendDlgItemMessage(d, kIdBulletList, LB_GETCURSEL, 0, 0), 1);
                EXPECT_EQ(FieldText(d, kIdNotationTextField), "");
                SendMessage(d, WM_COMMAND, IDCANCEL, 0);
              }});
}

TEST_F(StyleDialogProgram, ALineStyleByteOutOfRangeIsShownAndSavedAsStyleOneWithItsSpacing) {
  // The device's face stored first: a face the printer lacks is replaced
  // by the first OK.
  OpenDialog({[](HWND d) { ClickOn(d, IDOK); }});
  // One value below the first style and one far above the range, both stored through the commands
  // because the dialog's lists offer no such number.
  for (BYTE stored : {BYTE(0), BYTE(200)}) {
    SCOPED_TRACE(int(stored));
    PushArgString(Body().name);
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdBeginStyleChange, 0, 1), 1);
    // The arguments of the lines command in the order it takes them: flags, style and spacing
    // above, style and spacing below, length, colour. The colour is pushed as a long, the others
    // as ints.
    PushArgInt(std::int16_t(kRuleAbove | kRuleBelow | kRuleMarginLength));
    PushArgInt(stored);
    PushArgInt(300);
    PushArgInt(stored);
    PushArgInt(150);
    PushArgInt(0);
    PushArgLong(std::int32_t(LineColour(0)));
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdSetStyleLines, 0, 1), 1);
    ApplyChangedStyles();
    const std::vector<std::vector<BYTE>> before = StyleBytes();
    // The string serves as a buffer for the formatter, so it is sized in advance and filled with
    // zeros. It is compared through c_str(), which stops at the first zero; comparing the string
    // itself would count the unused rest.
    std::string shownAbove, expectedAbove(kMeasureTextMax, 0);
    LRESULT entry = -1;
    OpenDialog({[](HWND d) { ClickOn(d, kIdPageLinesRadio); },
                [&](HWND d) {
                  shownAbove = FieldText(d, kIdRuleSpacingAbove);
                  FormatMeasure(WORD(300 - LineStyleWidth(1)), expectedAbove.data(),
                                ParseUnitName(FieldText(d, kIdRuleUnit).c_str()));
                  entry = SendDlgItemMessage(d, kIdLineAboveStyles, LB_GETCURSEL, 0, 0);
                  ClickOn(d, IDOK);
                }});
    EXPECT_EQ(shownAbove, expectedAbove.c_str()) << "the distance less style 1's thickness";
    EXPECT_EQ(entry, 0) << "style 1 selected";
    // The page shows style 1, but showing alone must not rewrite the record. OK without a change
    // leaves even the number out of range in place.
    EXPECT_EQ(StyleBytes(), before) << "nothing touched: the stored bytes stay";
    // Now one colour is changed, which hands over the whole block of lines. The style numbers are
    // then stored as 1, as the page showed them, while the spacings of 300 and 150 come back
    // unchanged: the thickness taken off for showing is added again.
    OpenDialog({[](HWND d) { ClickOn(d, kIdPageLinesRadio); },
                [](HWND d) { ClickCell(d, kIdRuleColourBar, kLineColourCount, 6); }, [](HWND d) { ClickOn(d, IDOK); }});
    EXPECT_EQ(Body().ruleColor, LineColour(6));
    EXPECT_EQ(Body().ruleStyleAbove, 1);
    EXPECT_EQ(Body().ruleStyleBelow, 1);
    EXPECT_EQ(Body().ruleSpacingAbove, 300) << "only the colour changed";
    EXPECT_EQ(Body().ruleSpacingBelow, 150);
  }
}

// The first document of a process (opened on the command line before the
// default style's name was ever asked for) keeps its Body Text as the
// file gives it, as every later document does; the dialog's working copy
// is that style.
class FirstDocumentStyles : public StyleDialogProgram {
 protected:
  // Goes straight to the base fixture, because the other one would start the program without a
  // document, and the file opened by the test would no longer be the first.
  void SetUp() override { Program::SetUp(); }
};

TEST_F(FirstDocumentStyles, TheFirstDocumentReadKeepsItsBodyTextAsTheFileGivesIt) {
  // Must come before Start: it forgets the default names, so the program reads the file as if
  // nothing had asked for them yet.
  ResetDefaultNames();
  ASSERT_TRUE(Start(Sample("full.vlm")));
  Pump();
  const std::vector<std::vector<BYTE>> first = StyleBytes();
  EXPECT_EQ(Body().alignment, kStyleAlignLeft | kStyleNoIndents) << "zero indents read as reset to zero";
  BYTE working = 0;
  SetFocus(Frame.Window);
  OpenDialog({[&working](HWND d) {
    // The working copy is read while the dialog is open and carried out in a local, since the
    // check follows after Cancel has ended the dialog.
    working = StyleDialog.Working.style.alignment;
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(working, Body().alignment);
  // The second start runs in the same process, now with the default names already in use. The same
  // file must give the same bytes both times.
  EndProgram();
  ASSERT_TRUE(Start(Sample("full.vlm")));
  Pump();
  EXPECT_EQ(StyleBytes(), first) << "the same file read again";
}

TEST_F(StyleDialogProgram, AFaceThePrinterLacksIsToldAndTheDevicesFaceStored) {
  // Copied as a string, because OK replaces the face in the record and the message must name the
  // old one.
  const std::string face = Body().face;
  char used[LF_FACESIZE] = "";
  GetStyleFontMetrics(DefaultStyle(), used, nullptr);
  // The test depends on the printer lacking the face. If it had it, there would be no message and
  // nothing to replace, so the test stops here.
  ASSERT_STRNE(used, face.c_str()) << "the printer has a face of its own for it";
  OpenDialog({[](HWND d) { ClickOn(d, IDOK); }});
  EXPECT_TRUE(Shown("This printer does not support the font '" + face + "' specified in this paragraph style."));
  EXPECT_STREQ(Body().face, used) << "the face the device uses in its place, stored by OK";
}

TEST_F(StyleDialogProgram, CancelAndRefusedSizesLeaveEveryStyleByteAsItWas) {
  // The device's face stored first: a face the printer lacks is replaced
  // by the first OK.
  OpenDialog({[](HWND d) { ClickOn(d, IDOK); }});
  const std::vector<std::vector<BYTE>> before = StyleBytes();
  // Changes on two pages, including a field left by Tab, so that a value written to the style
  // early, when the page changes or the focus leaves, would show after Cancel.
  OpenDialog({[](HWND d) { TypeInto(d, kIdStyleSizeField, "24"); }, [](HWND d) { ClickOn(d, kIdStyleItalic); },
              [](HWND d) { ClickOn(d, kIdPageAlignmentRadio); }, [](HWND d) { ClickOn(d, kIdAlignRight); },
              [](HWND d) { TypeInto(d, kIdIndentRest, "1"); },
              [](HWND d) { ClickOn(d, IDCANCEL); }});
  EXPECT_EQ(StyleBytes(), before) << "Cancel";
  OpenDialog({[](HWND d) { ClickOn(d, kIdPageLinesRadio); }, [](HWND d) { ClickOn(d, kIdLineAbove); },
              [](HWND d) { ClickCell(d, kIdRuleColourBar, kLineColourCount, 3); },
              [](HWND d) { ClickOn(d, kIdPageNotationsRadio); }, [](HWND d) { PickEntry(d, kIdBulletList, 4); },
              [](HWND d) { TypeInto(d, kIdSpaceForField, "1"); }, [](HWND d) { ClickOn(d, IDCANCEL); }});
  EXPECT_EQ(StyleBytes(), before) << "Cancel on the Lines and Notations pages";
  // Every page shown and saved, nothing changed: nothing is handed over.
  OpenDialog({[](HWND d) { ClickOn(d, kIdPageAlignmentRadio); }, [](HWND d) { ClickOn(d, kIdPageBreaksRadio); },
              [](HWND d) { ClickOn(d, kIdPageSpacingRadio); }, [](HWND d) { ClickOn(d, kIdPageNotationsRadio); },
              [](HWND d) { ClickOn(d, kIdPageLinesRadio); }, [](HWND d) { ClickOn(d, IDOK); }});
  EXPECT_EQ(StyleBytes(), before) << "OK without a change";
  // Values the dialog must not accept: sizes of 0 and beyond what it allows, a line spacing of 0,
  // and a letter where a measure belongs. Each is typed on its own page, so every page's check is
  // tried.
  struct {
    int page, field;
    const char* text;
  } refused[] = {
      {kIdPageFontRadio, kIdStyleSizeField, "5000"},
      {kIdPageFontRadio, kIdStyleSizeField, "0"},
      {kIdPageFontRadio, kIdStyleSizeField, "1000"},
      {kIdPageSpacingRadio, kIdStyleSpacingAmount, "0"},
      {kIdPageSpacingRadio, kIdSpaceAbove, "X"},
      {kIdPageLinesRadio, kIdRuleSpacingAbove, "X"},
      {kIdPageNotationsRadio, kIdSpaceForField, "X"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    bool stayed = false;
    // The Font page is already up, so the step does nothing for it, yet it stays in the list to
    // keep the order of steps alike for all rows.
    OpenDialog({[&r](HWND d) {
                  if (r.page != kIdPageFontRadio) ClickOn(d, r.page);
                },
                [&r](HWND d) { TypeInto(d, r.field, r.text, VK_RETURN); },
                [&stayed, &r](HWND d) {
                  // Enter on a refused value neither ends the dialog nor leaves the field.
                  stayed = GetFocus() == GetDlgItem(d, r.field);
                  Tap(VK_ESCAPE);
                }});
    EXPECT_TRUE(stayed);
    EXPECT_EQ(StyleBytes(), before);
  }
  // A size field left empty keeps the size the style had.
  OpenDialog({[](HWND d) {
    SetDlgItemText(d, kIdStyleSizeField, "");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  }});
  EXPECT_EQ(StyleBytes(), before) << "an empty size is no size";
}

TEST_F(StyleDialogProgram, PickingAnotherStyleAsksWhetherToKeepTheChanges) {
  AddStyle("Second");
  for (int answer : {kIdYes, kIdNo}) {
    SCOPED_TRACE(answer == kIdYes ? "Yes" : "No");
    // Read anew in each round, because the round answered with Yes leaves Bold flipped for the
    // next one.
    const WORD boldBefore = Body().attributes & 0x0001;
    bool handedOverWhileOpen = false, marked = false;
    // Sets the button the question will be answered with. It has to be in place before the dialog
    // opens, as the box appears in the middle of a step.
    DefaultBox.MessageAnswer = answer;
    boxes.clear();
    OpenDialog({[](HWND d) { ClickOn(d, kIdStyleBold); },
                [](HWND d) {
                  HWND list = GetDlgItem(d, kIdStyleDialogList);
                  SetFocus(list);
                  LRESULT second = -1;
                  for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
                    char entry[64] = "";
                    SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(entry));
                    // The entries hold more than the bare name, so the name is searched for within
                    // them.
                    if (std::string(entry).find("Second") != std::string::npos) second = i;
                  }
                  ASSERT_GE(second, 0);
                  // The entry beside it selected quietly, then the key onto it.
                  SendMessage(list, LB_SETCURSEL, WPARAM(second > 0 ? second - 1 : 1), 0);
                  Tap(second > 0 ? VK_DOWN : VK_UP);
                },
                [&](HWND d) {
                  // Read before Cancel, so it shows whether the answer alone handed the changes
                  // over.
                  handedOverWhileOpen = (Body().attributes & 0x0001) != boldBefore;
                  char entry[64] = "";
                  HWND list = GetDlgItem(d, kIdStyleDialogList);
                  for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
                    SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(entry));
                    // The mark is the fourth character of the entry. The cast is needed where char
                    // is signed, since 0xB7 would otherwise compare as a negative number.
                    if (std::string(entry).find("Body Text") != std::string::npos) marked = BYTE(entry[3]) == 0xB7;
                  }
                  ClickOn(d, IDCANCEL);
                }});
    EXPECT_TRUE(Shown("Body Text has changed.  Save changes?"));
    EXPECT_EQ(handedOverWhileOpen, answer == kIdYes);
    // The same outcome as while the dialog was open: Cancel takes back the changes still pending,
    // not those already handed over with Yes.
    EXPECT_EQ((Body().attributes & 0x0001) != boldBefore, answer == kIdYes) << "Cancel keeps what was handed over";
    if (answer == kIdYes) {
      EXPECT_TRUE(marked) << "the document's own style carries the mark";
    }
  }
  // The usual answer is put back, as the loop leaves No in place.
  DefaultBox.MessageAnswer = kIdOk;
}

TEST_F(StyleDialogProgram, SaveAsGivesTheNewStyleTheShownSettingsAndCancelKeepsIt) {
  const WORD bodySize = Body().size;
  bool listed = false;
  // The steps meet two dialogs. After Save As the next two receive the New Style dialog, whose OK
  // closes just that one, and the remaining step gets the style dialog again. The name is typed
  // without Shift and so arrives as big.
  OpenDialog({[](HWND d) { TypeInto(d, kIdStyleSizeField, "18"); }, [](HWND d) { ClickOn(d, kIdStyleSaveAs); },
              // The New Style dialog over it.
              [](HWND d) { TypeInto(d, 6110, "BIG", 0); }, [](HWND d) { ClickOn(d, IDOK); },
              [&listed](HWND d) {
                HWND list = GetDlgItem(d, kIdStyleDialogList);
                for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
                  char entry[64] = "";
                  SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(entry));
                  listed = listed || std::string(entry).find("big") != std::string::npos;
                }
                ClickOn(d, IDCANCEL);
              }});
  EXPECT_TRUE(listed) << "the list refilled with the new style";
  HLOCAL made = FindStyle("big");
  // Must stop the test on failure, since the next line reads the record through this handle.
  ASSERT_NE(made, HLOCAL(0)) << "Cancel keeps the style Save As made";
  EXPECT_EQ(Rec<StyleRecord>(made)->size, 360) << "with the size the dialog showed";
  EXPECT_EQ(Body().size, bodySize) << "the style the dialog showed is left as it was";
}

// A face of the device with size entries of its own: the entries are
// after the record, as the device list keeps them.
struct FakeFace {
  // Storage for the entry and its sizes in one block, as 64-bit words so that the record is
  // aligned for its pointers. The entry points into it, so the vector must not grow after the
  // constructor.
  std::vector<std::uint64_t> room;
  DeviceFontEntry* entry = nullptr;
  FakeFace(const char* name, WORD type, std::vector<DeviceFontSize> sizes) {
    // The bytes are divided by 8 and two words added, which covers the remainder: 50 bytes give 6
    // + 2 words, 64 bytes.
    room.resize((sizeof(DeviceFontEntry) + sizes.size() * sizeof(DeviceFontSize)) / 8 + 2);
    entry = reinterpret_cast<DeviceFontEntry*>(room.data());
    *entry = DeviceFontEntry{AddAtom(name), type, 0, 0x12, nullptr, 0, WORD(sizes.size())};
    for (std::size_t i = 0; i < sizes.size(); ++i) FontEntrySizes(entry)[i] = sizes[i];
  }
  // Gives back the atom made for the name. The block frees itself with the vector, so the entry
  // must be off the device's list by then.
  ~FakeFace() { DeleteAtom(entry->faceAtom); }
};

TEST_F(StyleDialogProgram, AFaceOfFewVariantsForcesOrForbidsItsBoxes) {
  constexpr WORD kRasterDevice = 0x0003;
  FakeFace boldOnly("Boldonly", kRasterDevice, {{240, kSizeBold}});
  FakeFace italicAtTen("Italicten", kRasterDevice, {{200, kSizeItalic}, {240, 0}});
  // The list's head and the text abilities are remembered so that they can be put back. The two
  // made-up faces are chained in front of the real ones, which stay reachable.
  DeviceFontEntry* const kept = FormatDevice.fonts;
  const WORD keptCaps = FormatDevice.textCaps;
  boldOnly.entry->next = italicAtTen.entry;
  italicAtTen.entry->next = kept;
  // With abilities of 0 the device scales nothing, so a raster face offers just its own sizes. At
  // 12 points, 240 twips, Boldonly has a bold variant alone, which forces Bold on and locks it.
  // Italicten has only a plain one at that size, its italic being at 10 points, so Italic is
  // locked off.
  ForceDeviceFonts(boldOnly.entry, 0);
  struct {
    const char* face;
    const char* size;
    std::function<void(HWND)> expect;
  } cases[] = {
      {"Boldonly", " 12",
       [](HWND d) {
         EXPECT_TRUE(Checked(d, kIdStyleBold));
         EXPECT_FALSE(Enabled(d, kIdStyleBold));
         EXPECT_FALSE(Enabled(d, kIdStyleFirstLineBold));
         EXPECT_FALSE(Enabled(d, kIdStyleNormal));
       }},
      {"Italicten", " 12",
       [](HWND d) {
         EXPECT_FALSE(Checked(d, kIdStyleItalic));
         EXPECT_FALSE(Enabled(d, kIdStyleItalic));
         EXPECT_TRUE(Enabled(d, kIdStyleNormal));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    OpenDialog({[&c](HWND d) {
                  HWND faces = GetDlgItem(d, kIdStyleFaceList);
                  // Selecting by message does not notify the dialog, so the selection change is
                  // sent by hand after it. The face goes first, because the sizes to search in
                  // belong to it.
                  SendMessage(faces, LB_SETCURSEL, WPARAM(SendMessage(faces, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(c.face))), 0);
                  SendMessage(d, WM_COMMAND, kIdStyleFaceList, MAKELPARAM(faces, LBN_SELCHANGE));
                  HWND sizes = GetDlgItem(d, kIdStyleSizeList);
                  SendMessage(sizes, LB_SETCURSEL, WPARAM(SendMessage(sizes, LB_FINDSTRING, WPARAM(-1), LPARAM(c.size))), 0);
                  SendMessage(d, WM_COMMAND, kIdStyleSizeList, MAKELPARAM(sizes, LBN_SELCHANGE));
                },
                [&c](HWND d) {
                  c.expect(d);
                  SendMessage(d, WM_COMMAND, IDCANCEL, 0);
                }});
  }
  // Must run before the end of the test, when the two faces are destroyed: the device list would
  // otherwise point at freed memory.
  ForceDeviceFonts(kept, keptCaps);
}

TEST_F(StyleDialogProgram, TheExampleTextIsCutAtBlanksAndALongWordStaysWhole) {
  HDC dc = GetDC(Frame.Window);
  const char* sample = "the quick brown fox";
  // The width in pixels of "the quick", taken from the low word. The table uses it as an exact
  // limit: at that width 9 characters fit, one pixel less cuts back to the blank before, leaving
  // "the" with 3. Even a width of 1 keeps the first word, as a text is cut at blanks and not
  // inside a word.
  const int upToQuick = LOWORD(GetTextExtent(dc, sample, 9));
  struct {
    const char* text;
    int width;
    int length;
  } cases[] = {
      {sample, 100000, 19},
      {sample, upToQuick, 9},
      {sample, upToQuick - 1, 3},
      {sample, 1, 3},
      {"AVeryLongFaceNameOfFortyLettersNoBlanksX", 5, 40},
      {"", 5, 0},
      {"   ", 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
    EXPECT_EQ(FitExampleText(dc, c.text, c.width), c.length);
  }
  ReleaseDC(Frame.Window, dc);
}

// The styled paragraph (B) and its grey neighbours (G) from the top of the
// example page down, as a column inside the margins shows them.
std::string BreaksExampleParagraphs(HWND pane, const Pixels& pixels) {
  RECT r{};
  GetClientRect(pane, &r);
  // A quarter of the way across lies inside the side margins, where the paragraphs are drawn.
  const int x = r.right / 4;
  // The page is 15840 twips high, 11 in, with a margin of 1440 at the top and bottom, scaled to
  // the pane. In a pane 220 pixels high the margins fall at 20 and 200, so rows 22 to 198 are
  // read. The pixels trimmed at each end keep the margin's edge out.
  const int top = int(1440L * r.bottom / 15840) + 2, bottom = int((15840L - 1440) * r.bottom / 15840) - 1;
  std::string out;
  for (int y = top; y < bottom; ++y) {
    // Rows follow each other at the width of the client area, so the picture must be one of this
    // same pane at its present size.
    std::uint32_t p = pixels[std::size_t(y) * std::size_t(r.right) + std::size_t(x)];
    char c = p == 0x0000FF ? 'B' : p == 0x808080 ? 'G' : 0;
    // Colours other than the two are skipped, and a letter is added only when it differs from the
    // last. Lines of a paragraph with background between them count once, so grey above, the
    // styled paragraph and grey below give GBG.
    if (c && (out.empty() || out.back() != c)) out.push_back(c);
  }
  return out;
}

TEST_F(StyleDialogProgram, TheBreaksBoxesEnableEachOtherAndTheExampleShowsWhereTheParagraphStands) {
  // Each row starts from a stored word, clicks boxes, and names the word OK should store, which
  // Keep With boxes stay enabled and what the example shows. The repeated id in the toggle row is
  // on purpose: three clicks on Keep With Next end with it checked.
  struct {
    const char* what;
    WORD start;
    std::vector<int> clicks;
    WORD stored;
    bool previousEnabled, nextEnabled;
    const char* example;  // after the clicks
  } cases[] = {
      {"Before clears and disables Keep With Previous", kKeepWithPrevious, {kIdBreakBefore}, kBreakBefore, false, true,
       "BG"},
      {"After clears and disables Keep With Next", kKeepWithNext, {kIdBreakAfter}, kBreakAfter, true, false, "GB"},
      {"Allow Within clears and disables both", kKeepWithPrevious | kKeepWithNext, {kIdBreakWithin}, kBreakWithin,
       false, false, "GBG"},
      {"Allow Within unchecked under After frees only Keep With Previous", kBreakAfter | kBreakWithin,
       {kIdBreakWithin}, kBreakAfter, true, false, "GB"},
      {"Before unchecked under Allow Within frees neither", kBreakBefore | kBreakWithin, {kIdBreakBefore},
       kBreakWithin, false, false, "GBG"},
      {"the Keep With boxes toggle", 0, {kIdKeepWithPrevious, kIdKeepWithNext, kIdKeepWithNext, kIdKeepWithNext},
       kKeepWithPrevious | kKeepWithNext, true, true, "GBG"},
      {"Before and After: the paragraph alone on its page", 0, {kIdBreakBefore, kIdBreakAfter},
       kBreakBefore | kBreakAfter, false, false, "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The starting word is set by the commands and not by clicks, so that each row is independent
    // of the one before.
    PushArgString(Body().name);
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdBeginStyleChange, 0, 1), 1);
    PushArgInt(std::int16_t(c.start));
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdSetStyleBreaks, 0, 1), 1);
    ApplyChangedStyles();
    Pixels unchanged, changed, fresh;
    std::string shown;
    std::vector<Step> steps;
    steps.push_back([](HWND d) { ClickOn(d, kIdPageBreaksRadio); });
    steps.push_back([&](HWND d) { unchanged = PanePixels(d, kIdBreaksExamplePane); });
    // One step for each click, so the dialog has dealt with a box before the next is clicked.
    for (int id : c.clicks) steps.push_back([id](HWND d) { ClickOn(d, id); });
    steps.push_back([&](HWND d) {
      EXPECT_EQ(Enabled(d, kIdKeepWithPrevious), c.previousEnabled);
      EXPECT_EQ(Enabled(d, kIdKeepWithNext), c.nextEnabled);
      changed = PanePixels(d, kIdBreaksExamplePane);
      shown = BreaksExampleParagraphs(GetDlgItem(d, kIdBreaksExamplePane), changed);
      ClickOn(d, IDOK);
    });
    OpenDialog(std::move(steps));
    EXPECT_EQ(Body().breaks, c.stored);
    EXPECT_EQ(shown, c.example);
    OpenDialog({[](HWND d) { ClickOn(d, kIdPageBreaksRadio); },
                [&](HWND d) {
                  // The page filled from the stored word enables the boxes alike.
                  EXPECT_EQ(Enabled(d, kIdKeepWithPrevious), c.previousEnabled);
                  EXPECT_EQ(Enabled(d, kIdKeepWithNext), c.nextEnabled);
                  fresh = PanePixels(d, kIdBreaksExamplePane);
                  SendMessage(d, WM_COMMAND, IDCANCEL, 0);
                }});
    ASSERT_FALSE(changed.empty());
    EXPECT_TRUE(changed == fresh) << "the example after the clicks is the fresh paint of the stored style";
    // The example shows just where the paragraph stands on the page, so it must change when a
    // break before or after differs between start and end. From Keep With Previous to Break Before
    // the exclusive or holds the break bit; toggling the Keep With boxes leaves neither bit and
    // the picture stays.
    EXPECT_EQ(changed != unchanged, ((c.start ^ c.stored) & (kBreakBefore | kBreakAfter)) != 0)
        << "the example changes with the breaks before and after";
  }
}

TEST(StyleDialogRules, TheSpacingExampleSpacesItsLinesByKindRulesAndSpace) {
  // A single line is 240 high. The gap is half of what the pitch adds to it: a custom 400 gives
  // (400 - 240) / 2 = 80. The first line stands at the space above plus one pitch, 100 + 240 when
  // single; the line after the paragraph follows two pitches, the space below of 50 and one more
  // pitch, 870. A rule adds its thickness and its spacing.
  constexpr int h = 240;
  struct {
    const char* what;
    BYTE flags;
    short custom;
    WORD rules;
    BYTE ruleStyle;
    int pitch, gap, first, below;
  } cases[] = {
      {"Single", kSpacingSingle, 0, 0, 1, 240, 0, 100 + 240, 100 + 480 + 50 + 240},
      {"1 1/2", kSpacingOneAndHalf, 0, 0, 1, 360, 60, 100 + 360, 100 + 720 + 50 + 360},
      {"Double", kSpacingDouble, 0, 0, 1, 480, 120, 100 + 480, 100 + 960 + 50 + 480},
      {"Custom", kSpacingCustom, 400, 0, 1, 400, 80, 100 + 400, 100 + 800 + 50 + 400},
      {"no kind at all reads as Single", 0, 0, 0, 1, 240, 0, 100 + 240, 100 + 480 + 50 + 240},
      {"rules above and below add thickness and spacing", kSpacingSingle, 0, kRuleAbove | kRuleBelow, 3, 240, 0,
       100 + 30 + LineStyleWidth(3) + 240, 100 + 30 + LineStyleWidth(3) + 480 + 50 + 20 + LineStyleWidth(3) + 240},
      {"a style byte out of range counts as style 1", kSpacingSingle, 0, kRuleAbove, 200, 240, 0,
       100 + 30 + LineStyleWidth(1) + 240, 100 + 30 + LineStyleWidth(1) + 480 + 50 + 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from zeros, so each row depends just on the fields set here. Both rules take the same
    // style, but their spacings differ, 30 and 20, so that mixing them up would show.
    StyleRecord w{};
    w.spacingFlags = c.flags;
    w.customLineSpacing = c.custom;
    w.spaceAbove = 100;
    w.spaceBelow = 50;
    w.ruleFlags = c.rules;
    w.ruleStyleAbove = w.ruleStyleBelow = c.ruleStyle;
    w.ruleSpacingAbove = 30;
    w.ruleSpacingBelow = 20;
    const SpacingExampleLayout l = LayOutSpacingExample(w, h);
    EXPECT_EQ(l.pitch, c.pitch);
    EXPECT_EQ(l.gap, c.gap);
    EXPECT_EQ(l.first, c.first);
    EXPECT_EQ(l.second, c.first + c.pitch);
    EXPECT_EQ(l.below, c.below);
  }
}

TEST(StyleDialogRules, TheBulletListShowsEachNotationCodeAndGivesItBack) {
  // Entries count from 1, and 0 means that the list has none for the notation. Codes \x10 to \x19
  // are entries 1 to 10. \x1A is the number: alone it is 11, with a point 12, with a blank after
  // it 13, and with any other sign tried here 14.
  struct {
    const char* notation;
    int entry;
  } cases[] = {
      {"\x10", 1},   {"\x11", 2},     {"\x19", 10},    {"\x1A", 11},       {"\x1A.", 12},
      {"\x1A -", 13}, {"\x1A  x", 13}, {"\x1A)", 14},   {"\x1A:", 14},      {"\x1B", 0},
      {"\x05", 0},   {"abc", 0},      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notation);
    EXPECT_EQ(BulletListEntry(c.notation), c.entry);
  }
  const char* forms[] = {"\x10", "\x11", "\x12", "\x13", "\x14", "\x15", "\x16",
                         "\x17", "\x18", "\x19", "\x1A", "\x1A.", "\x1A -", "\x1A:"};
  for (int entry = 1; entry <= kBulletEntries; ++entry) {
    SCOPED_TRACE(entry);
    char out[31] = "";
    NotationOfEntry(entry, out);
    EXPECT_STREQ(out, forms[entry - 1]);
    // Holds in this direction for every entry. The other way some notations share an entry: a
    // number with a bracket is entry 14, which gives back a colon.
    EXPECT_EQ(BulletListEntry(out), entry);
  }
  char none[31] = "";
  NotationOfEntry(0, none);
  EXPECT_STREQ(none, "\x1A:") << "no selection is the number with a colon";
}

TEST(StyleDialogRules, EachBlockThatDiffersIsFlagged) {
  // Each row changes a copy of the same style and names the blocks that must be flagged. The flags
  // decide what is handed over, so a field missing from the comparison would be lost at OK. A row
  // can touch two blocks, and both flags are then expected.
  struct {
    const char* what;
    std::function<void(StyleRecord&)> change;
    WORD flags;
  } cases[] = {
      {"nothing", [](StyleRecord&) {}, 0},
      {"breaks", [](StyleRecord& s) { s.breaks = 3; }, kChangedBreaks},
      {"alignment", [](StyleRecord& s) { s.alignment = kStyleAlignCenter; }, kChangedAlignment},
      {"hyphenate", [](StyleRecord& s) { s.paragraphFlags = kStyleHyphenate; }, kChangedAlignment},
      {"indent unit", [](StyleRecord& s) { s.indentUnit = 2; }, kChangedAlignment},
      {"rule colour", [](StyleRecord& s) { s.ruleColor = 5; }, kChangedLines},
      {"face", [](StyleRecord& s) { std::strcpy(s.face, "Helv"); }, kChangedFont},
      {"size", [](StyleRecord& s) { s.size = 240; }, kChangedFont},
      {"custom spacing without the custom flag", [](StyleRecord& s) { s.customLineSpacing = 300; }, 0},
      {"custom spacing with it",
       [](StyleRecord& s) {
         // The amount counts only together with the custom kind. The row before sets it alone and
         // expects no flag, since another kind of spacing does not use it.
         s.customLineSpacing = 300;
         s.spacingFlags = kSpacingCustom;
       },
       kChangedSpacing},
      {"notation text", [](StyleRecord& s) { std::strcpy(s.notationText, "*"); }, kChangedNotations},
      {"font and alignment",
       [](StyleRecord& s) {
         s.attributes = 1;
         s.indentAll = 720;
       },
       kChangedFont | kChangedAlignment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StyleRecord style{};
    std::strcpy(style.face, "Tms Rmn");
    style.size = 200;
    StyleRecord working = style;
    c.change(working);
    EXPECT_EQ(StyleChangeFlags(working, style), c.flags);
  }
}

TEST(StyleDialogRules, SizeEntriesMatchByTheDevicesScaling) {
  constexpr WORD kRaster = 0x0001, kRasterDevice = 0x0003, kScalable = 0x0004;
  constexpr WORD kIntegerScaling = 0x0080, kContinuous = 0x0100;
  // Points are compared with heights in twips, 20 to the point, so 10 points match 200. With
  // integer scaling 20 points are twice the entry and match, 15 points are one and a half times
  // and do not, and 90 points would need nine times, past the limit of eight. An entry of no
  // height matches nothing, not even a size of 0.
  struct {
    const char* what;
    int points, height;
    WORD type, caps;
    bool matches;
  } cases[] = {
      {"a scalable face", 13, 200, kScalable, 0, true},
      {"a device that scales continuously", 13, 200, kRasterDevice, kContinuous, true},
      {"a raster entry of the size", 10, 200, kRaster, 0, true},
      {"a raster entry of another size", 12, 200, kRaster, 0, false},
      {"twice the entry by integer scaling", 20, 200, kRaster, kIntegerScaling, true},
      {"between two factors", 15, 200, kRaster, kIntegerScaling, false},
      {"past eight times", 90, 200, kRaster, kIntegerScaling, false},
      {"an entry of no height", 10, 0, kRaster, kIntegerScaling, false},
      {"an entry of no height unscaled", 0, 0, kRaster, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SizeMatchesEntry(c.points, c.height, c.type, c.caps), c.matches);
  }
}

TEST(StyleDialogRules, TheCloserVariantCarriesTheClickedAttributeElseDiffersLess) {
  // In the first row both variants lack one wanted attribute, and the clicked Bold decides. In the
  // second nothing was clicked: Underline misses both wanted attributes and adds one, Bold misses
  // just Italic. In the last both carry the clicked Bold, so the extra underline makes the earlier
  // one lose.
  struct {
    const char* what;
    WORD best, candidate, wanted;
    int clicked;
    WORD closer;
  } cases[] = {
      {"the clicked attribute wins", kSizeItalic, kSizeBold, kSizeBold | kSizeItalic, kIdStyleBold, kSizeBold},
      {"else the smaller difference", kSizeUnderline, kSizeBold, kSizeBold | kSizeItalic, 0, kSizeBold},
      {"a tie keeps the earlier", kSizeBold, kSizeBold, kSizeBold, 0, kSizeBold},
      {"both carry it: the difference decides", kSizeBold | kSizeUnderline, kSizeBold, kSizeBold | kSizeItalic,
       kIdStyleBold, kSizeBold},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CloserVariant(c.best, c.candidate, c.wanted, c.clicked), c.closer);
  }
}

TEST(StyleDialogRules, AnIndentThatCannotBeReadKeepsThePreviousOne) {
  // The texts below use a point for the decimals, so the number settings are put back first and do
  // not depend on what an earlier test left.
  ResetIntlSettings();
  // An empty text, letters and a measure out of range give back the previous 360 twips, whereas 0
  // is a readable value and really stores zero.
  struct {
    const char* text;
    BYTE unit;
    short previous, indent;
  } cases[] = {
      {"0.50", kUnitInches, 0, 720},
      {"1.27", kUnitCentimeters, 0, 720},
      {"", kUnitInches, 360, 360},
      {"abc", kUnitInches, 360, 360},
      {"99", kUnitInches, 360, 360},
      {"0", kUnitInches, 360, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadIndentText(c.text, c.unit, c.previous), c.indent);
  }
  // The text a stored 110 twips show reads as 110, not as its rounding.
  char shown[kMeasureTextMax] = "";
  // 110 twips are about 0.076 in, so the shown text is rounded and parsing it gives another
  // number, as the last of these checks confirms. Reading therefore has to recognise the text of
  // the previous value and keep that value; otherwise leaving a field untouched would shift the
  // indent.
  FormatMeasure(110, shown, kUnitInches);
  EXPECT_EQ(ReadIndentText(shown, kUnitInches, 110), 110);
  EXPECT_NE(ParseMeasure(shown, kUnitInches), 110);
  // A stored unit byte that names no unit, here 0 and 9, is shown as inches, while a known one is
  // kept.
  EXPECT_EQ(ShownIndentUnit(0), kUnitInches);
  EXPECT_EQ(ShownIndentUnit(9), kUnitInches);
  EXPECT_EQ(ShownIndentUnit(kUnitPicas), kUnitPicas);
}

}  // namespace
