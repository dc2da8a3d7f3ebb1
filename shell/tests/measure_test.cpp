// Measurement fields: twips and field text in the four units under the
// [intl] settings of WIN.INI, the unit names, decimal-text steps, and short
// dates in the three date orders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_fixture.h"
#include "platform/profile.h"
#include "shell/measure.h"

namespace {

// Each test starts with the number and date settings read from its own root and changes them
// through SetIntl. The settings outlive a single test, so they are reset on both sides of it.
class Measure : public EngineRoot {
 protected:
  // The root has to stand before the settings are read, or they would come from some other
  // WIN.INI. The reset drops what was read earlier.
  void SetUp() override {
    EngineRoot::SetUp();
    ResetIntlSettings();
    ReadIntlSettings();
  }
  void TearDown() override {
    ResetIntlSettings();
    EngineRoot::TearDown();
  }
  // A write of [intl] reaches the fields without a call of their own.
  static void SetIntl(const char* key, const char* value) { WriteProfileString("intl", key, value); }
  // The text is built in a local buffer and copied into the returned string, so nothing points
  // into the buffer afterwards.
  static std::string Format(WORD twips, BYTE unit) {
    char out[kMeasureTextMax];
    return FormatMeasure(twips, out, unit);
  }
};

TEST_F(Measure, ParsesFieldTextInEveryUnit) {
  SetIntl("iLzero", "1");
  struct Case {
    const char* text;
    BYTE unit;
    WORD twips;
  };
  // Two decimals count and the twips are cut off, not rounded: 1.234 inches is 123 * 1440 / 100 =
  // 1771.2, giving 1771. The limit is 31680 twips, 22 inches, and is tested on the cut value:
  // 1584.01 points is 31680.2 and passes, while 22.01 inches is 31694 and does not. An empty text
  // is invalid, but a lone point is zero.
  const Case cases[] = {
      {"0", kUnitInches, 0},
      {"", kUnitInches, kMeasureInvalid},
      {".", kUnitInches, 0},
      {".05", kUnitInches, 72},
      {"1", kUnitInches, 1440},
      {"1.234", kUnitInches, 1771},  // a third decimal is ignored
      {"22", kUnitInches, 31680},
      {"22.01", kUnitInches, kMeasureInvalid},
      {"2982617", kUnitInches, kMeasureInvalid},  // would wrap 32 bits to 1184
      {"99999999999999999999", kUnitPoints, kMeasureInvalid},
      {" 1", kUnitInches, kMeasureInvalid},
      {"-1", kUnitInches, kMeasureInvalid},
      {"1in", kUnitInches, kMeasureInvalid},
      {"1,25", kUnitInches, kMeasureInvalid},
      {".1", kUnitCentimeters, 56},  // truncated, not rounded
      {"1", kUnitCentimeters, 567},
      {"2.5", kUnitPicas, 600},
      {"132", kUnitPicas, 31680},
      {"1584", kUnitPoints, 31680},
      {"1584.01", kUnitPoints, 31680},  // 0.2 twips, truncated
      {"1585", kUnitPoints, kMeasureInvalid},
      {"1", 0, kMeasureInvalid},  // a unit button naming no unit
      {"1", 5, kMeasureInvalid},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMeasure(c.text, c.unit), c.twips) << c.text << " unit " << int(c.unit);
}

TEST_F(Measure, FormatsTwipsWithTheSeparatorAndLeadingZeroOfIntl) {
  struct Case {
    const char* decimal;
    const char* leadingZero;
    WORD twips;
    BYTE unit;
    const char* text;
  };
  // Formatting rounds to the nearest hundredth: 28 twips are 1.94 hundredths of an inch and show
  // as 0.02. An exact half goes down, so 36 twips, 2.5 hundredths, also show as 0.02.
  const Case cases[] = {
      {".", "1", 28, kUnitInches, "0.02"},
      {".", "1", 31680, kUnitInches, "22.00"},
      {".", "1", 72, kUnitInches, "0.05"},
      {".", "0", 720, kUnitInches, ".50"},
      {".", "0", 1440, kUnitInches, "1.00"},
      {".", "1", 567, kUnitCentimeters, "1.00"},
      {".", "1", 56, kUnitCentimeters, "0.10"},
      {".", "1", 57, kUnitCentimeters, "0.10"},  // and reads back as 56
      {".", "1", 36, kUnitInches, "0.02"},       // 0.025: exactly half, not rounded up
      {".", "1", 120, kUnitPicas, "0.50"},
      {".", "1", 30, kUnitPoints, "1.50"},
      {",", "1", 1800, kUnitInches, "1,25"},
      {",", "0", 360, kUnitInches, ",25"},
      {"", "1", 1800, kUnitInches, "1.25"},   // no separator: the point
      {"5", "1", 1800, kUnitInches, "1.25"},  // a digit: the point
      {" ", "1", 1800, kUnitInches, "1.25"},
  };
  for (const Case& c : cases) {
    // Both settings are written for every row, so no row depends on the one before it.
    SetIntl("sDecimal", c.decimal);
    SetIntl("iLzero", c.leadingZero);
    EXPECT_EQ(Format(c.twips, c.unit), c.text) << c.twips << " in unit " << int(c.unit);
  }
  SetIntl("sDecimal", ",");
  EXPECT_EQ(ParseMeasure("1,25", kUnitInches), 1800);
  // With the comma set, the point is no longer accepted as a separator, and the whole text is
  // refused.
  EXPECT_EQ(ParseMeasure("1.25", kUnitInches), kMeasureInvalid);
  EXPECT_EQ(Format(100, 0), "");
  // Shown and read back, a value can drift: changes compare parsed texts.
  SetIntl("sDecimal", ".");
  // 57 twips show as 0.10 cm, and 0.10 cm is 56.7 twips, cut to 56. A comparison of twips with a
  // reparsed field would therefore report a change nobody made.
  EXPECT_EQ(ParseMeasure(Format(57, kUnitCentimeters).c_str(), kUnitCentimeters), 56);
}

TEST_F(Measure, UnitNamesCycleAndAreExact) {
  char name[32] = "unchanged";
  const char* names[] = {"inches", "centimeters", "picas", "points"};
  // The units are numbered from 1, hence the index one lower.
  for (BYTE unit = kUnitInches; unit <= kUnitPoints; ++unit) {
    LoadUnitName(name, unit);
    EXPECT_STREQ(name, names[unit - 1]);
    EXPECT_EQ(ParseUnitName(names[unit - 1]), unit);
  }
  std::strcpy(name, "unchanged");
  // An unknown unit leaves the caller's buffer as it was, so a caller has to fill it beforehand.
  LoadUnitName(name, 9);
  EXPECT_STREQ(name, "unchanged");
  EXPECT_EQ(ParseUnitName("Inches"), 0);
  EXPECT_EQ(ParseUnitName(""), 0);
  EXPECT_EQ(CycleUnit(kUnitInches), kUnitCentimeters);
  EXPECT_EQ(CycleUnit(kUnitCentimeters), kUnitPicas);
  EXPECT_EQ(CycleUnit(kUnitPicas), kUnitPoints);
  EXPECT_EQ(CycleUnit(kUnitPoints), kUnitInches);
  // Zero, which ParseUnitName gives for an unknown name, cycles to inches, so stepping on from it
  // reaches a valid unit.
  EXPECT_EQ(CycleUnit(0), kUnitInches);
}

TEST_F(Measure, DecimalTextsAddWithCarryAndNeverGoBelowZero) {
  struct Case {
    const char* leadingZero;
    const char* text;
    const char* step;
    bool up;
    const char* result;
    int done;
  };
  // The result tells whether the step was made. 3.00 less 6.00 would fall below zero, so the text
  // stays and 0 is returned; .05 less .05 is exactly zero and counts as done.
  const Case cases[] = {
      {"0", ".50", "1.00", true, "1.50", 1},     {"1", "9.95", ".05", true, "10.00", 1},
      {"1", "99.95", ".05", true, "100.00", 1},  {"0", "3.00", "6.00", false, "3.00", 0},
      {"0", ".05", ".05", false, ".00", 1},      {"1", "10.00", ".10", false, "9.90", 1},
  };
  for (const Case& c : cases) {
    SetIntl("iLzero", c.leadingZero);
    // The text is changed in place and can grow, as from 99.95 to 100.00, so the buffer needs room
    // beyond the text it starts with.
    char text[kMeasureTextMax];
    std::strcpy(text, c.text);
    int done = c.up ? AddDecimalText(text, c.step) : SubtractDecimalText(text, c.step);
    EXPECT_STREQ(text, c.result) << c.text << (c.up ? " + " : " - ") << c.step;
    EXPECT_EQ(done, c.done) << c.text;
  }
}

TEST_F(Measure, ShortDatesFollowTheDateOrderAndShowFourDigitYearsFrom2000) {
  // Noon is used so that a local time less than twelve hours from UTC still falls on the same
  // date.
  const DWORD kLastDay1999 = 946641600;  // 1999-12-31 12:00 UTC
  const DWORD kSecondDay2025 = 1735819200;  // 2025-01-02 12:00 UTC
  struct Case {
    const char* order;
    const char* separator;
    DWORD time;
    const char* text;
  };
  // Orders 0, 1 and 2 put the month, the day and the year first. Days and months get no padding
  // zero: 2 January 2025 is 1/2/2025 in order 0.
  const Case cases[] = {
      {"0", "/", kLastDay1999, "12/31/99"}, {"1", ".", kLastDay1999, "31.12.99"},
      {"2", "-", kLastDay1999, "99-12-31"}, {"0", "/", kSecondDay2025, "1/2/2025"},
      {"1", ".", kSecondDay2025, "2.1.2025"}, {"2", "-", kSecondDay2025, "2025-1-2"},
  };
  for (const Case& c : cases) {
    SetIntl("iDate", c.order);
    SetIntl("sDate", c.separator);
    char out[32];
    EXPECT_STREQ(FormatShortDate(out, c.time), c.text);
  }
}

}  // namespace
