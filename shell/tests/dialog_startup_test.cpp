// What start-up does for the dialogs: the spin button's class is there
// for the first dialog, and the fields follow WIN.INI's [intl].
#include <fstream>

#include "platform/window.h"
#include "program_fixture.h"
#include "shell/clicker.h"
#include "shell/measure.h"

TEST_F(Program, StartUpRegistersTheSpinButtonAndReadsIntl) {
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app)
      << "[intl]\nsDecimal=,\niLzero=1\niDate=1\nsDate=.\n";
  ASSERT_TRUE(Start(""));
  WNDCLASS wc{};
  EXPECT_TRUE(GetClassInfo(Startup.Instance, kClickerClass, &wc));
  EXPECT_EQ(wc.cbWndExtra, 8);
  char text[kMeasureTextMax];
  EXPECT_STREQ(FormatMeasure(720, text, kUnitInches), "0,50");
  EXPECT_EQ(Intl.DateOrder, 1);
  EXPECT_STREQ(Intl.DateSeparator, ".");
  ResetIntlSettings();
}
