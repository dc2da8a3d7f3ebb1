// Line spacing in the real program on the headless screen: Text >
// Spacing > Double chosen through the menu's keys, undone and done again,
// the document saved and opened again holding the bytes the engine's own
// call gives; the Custom Line Spacing dialog's unit switch and amount; a
// Custom command whose argument is missing or wrong changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/selection.h"
#include "engine/spacingcodes.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "formatting_program.h"
#include "shell/argqueue.h"
#include "shell/editroute.h"
#include "shell/filecmds.h"
#include "shell/measure.h"
#include "shell/spacingcmds.h"
#include "view/commandids.h"

namespace {

using Texts = std::vector<std::string>;

std::string Code(char sign, short value) {
  return std::string{'\x03', 'S', sign, char(WORD(value) & 0xFF), char(WORD(value) >> 8)};
}

class SpacingProgram : public FormattingProgram {
 protected:
  void SaveAndOpenAgain() { FormattingProgram::SaveAndOpenAgain("SPACING.VLM"); }
};

TEST_F(SpacingProgram, DoubleFromTheMenuIsUndoneAndSavedAsTheEngineMakesIt) {
  Begin("alpha beta\rgamma");
  const Texts typed = MainTextTexts();
  Select(0, 6, 0, 10);
  MenuKeys("TSD");
  const Texts doubled = MainTextTexts();
  EXPECT_EQ(doubled, (Texts{"alpha " + Code('+', kSpacingCodeDouble) + "beta", "gamma"}));
  AltBackspace();
  EXPECT_EQ(MainTextTexts(), typed) << "undone";
  // The engine's own call on the same selection.
  Select(0, 6, 0, 10);
  ASSERT_EQ(ApplyLineSpacing(kSpacingCodeDouble), 1);
  EXPECT_EQ(MainTextTexts(), doubled);
  SaveAndOpenAgain();
  EXPECT_EQ(MainTextTexts(), doubled) << "saved and opened again";
}

TEST_F(SpacingProgram, TheCustomDialogShowsOneDistanceInEitherUnitAndAppliesIt) {
  Begin("one two three");
  HLOCAL style = DefaultStyle();
  ASSERT_TRUE(style);
  Rec<StyleRecord>(style)->customSpacingUnit = kUnitPoints;
  // A shown style that is none of the document's is not read.
  SetShownStyle(0);
  EXPECT_EQ(SpacingDialogStyle(), style);
  WORD single = InitialSpacingAmount(0, style);
  ASSERT_GT(single, 0);
  EXPECT_EQ(InitialSpacingAmount(kSpacingCodeDouble, style), WORD(single * 2));
  EXPECT_EQ(InitialSpacingAmount(kSpacingCodeMixed, style), single);
  Select(0, 4, 0, 7);
  WORD inPoints = 0, inInches = 0;
  std::string unitAfter;
  dialogSteps.push_back([&](HWND dialog) {
    char text[32] = "";
    GetDlgItemText(dialog, kIdSpacingAmount, text, sizeof text);
    inPoints = ParseMeasure(text, kUnitPoints);
    SendMessage(dialog, WM_COMMAND, kIdSpacingUnit, 0);
    GetDlgItemText(dialog, kIdSpacingUnit, text, sizeof text);
    unitAfter = text;
    GetDlgItemText(dialog, kIdSpacingAmount, text, sizeof text);
    inInches = ParseMeasure(text, kUnitInches);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Command(kCmdCustomSpacing), 1);
  EXPECT_EQ(inPoints, single) << "the single amount of the style's font";
  char inches[32] = "";
  LoadUnitName(inches, kUnitInches);
  EXPECT_EQ(unitAfter, inches);
  // Two decimals of an inch: the same distance within half a hundredth.
  EXPECT_LE(std::abs(int(inInches) - int(inPoints)), int(UnitFactor(kUnitInches)) / 200 + 1);
  EXPECT_EQ(MainTextTexts(), (Texts{"one " + Code('+', short(inInches)) + "two" + Code('-', short(inInches)) + " three"}));
}

TEST_F(SpacingProgram, ACustomAmountThatIsMissingOrWrongChangesNothingAndLeavesNothingQueued) {
  Begin("one two");
  const Texts typed = MainTextTexts();
  Select(0, 0, 0, 3);
  struct {
    const char* what;
    void (*push)();
  } cases[] = {
      // Each with a stale item behind it, which must not be applied next.
      {"a string where the amount should be", [] { PushArgString("left behind"), PushArgInt(240); }},
      {"nothing queued", [] {}},
      {"an amount of no twips", [] { PushArgInt(0), PushArgInt(240); }},
      {"an amount past the limit", [] { PushArgInt(32001), PushArgInt(240); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.push();
    EXPECT_EQ(CmdCustomSpacing(Startup.Instance, Frame.Window, kCmdCustomSpacing, 0, 1), -2);
    std::int16_t v = 0;
    EXPECT_FALSE(PopArgInt(&v));
    char text[16];
    EXPECT_FALSE(PopArgString(text, sizeof text));
    EXPECT_EQ(MainTextTexts(), typed);
  }
}

}  // namespace
