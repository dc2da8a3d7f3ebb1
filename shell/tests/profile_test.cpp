// The profile's settings: defaults, clamps and the numbers that are read
// in order with the bad ones skipped.
#include <cstring>
#include <fstream>

#include "engine_fixture.h"
#include "shell/startup.h"

class Profile : public EngineRoot {
 protected:
  void Read(const std::string& section) {
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string()) << "[Velmora]\n" << section;
    ReadProfileSettings();
  }
};

TEST_F(Profile, DefaultsWhenTheSectionIsEmpty) {
  Read("");
  EXPECT_EQ(Settings.DefOptions, 79);
  EXPECT_EQ(Settings.DefOptions1, 2);
  EXPECT_EQ(Settings.UndoDepth, 1);
  EXPECT_EQ(Settings.Display, 2062);
  EXPECT_EQ(Settings.DefOptions2, 8202);
  EXPECT_EQ(Settings.ViewLevel, 91);
  EXPECT_EQ(Settings.InitialView, 2);
  EXPECT_STREQ(Settings.DefaultTemplate, "default.sty");
  const BYTE colours[kDraftColourCount] = {6, 2, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 5};
  EXPECT_EQ(std::memcmp(Settings.DraftColours, colours, sizeof colours), 0);
}

TEST_F(Profile, OutOfRangeValuesAreClampedOrSkipped) {
  Read("viewlevel=5\ninitview=5\nDmColors=1 9 2\nDefOptions1=262\ndocpath=C:\\DOCS\\MINE\n"
       "defstyle=LETTERS.STY\n");
  EXPECT_EQ(Settings.ViewLevel, 91);
  EXPECT_EQ(Settings.InitialView, 3);
  EXPECT_EQ(Settings.DraftColours[0], 1);
  EXPECT_EQ(Settings.DraftColours[1], 2);
  EXPECT_EQ(Settings.DraftColours[2], 7);
  EXPECT_EQ(Settings.DraftColours[16], 5);
  // 0x106: the first undo bit set is 0x02, one level; timed save without
  // its minutes is off.
  EXPECT_EQ(Settings.UndoDepth, 1);
  EXPECT_EQ(Settings.DefOptions1, 0x06);
  EXPECT_STREQ(Settings.DocumentPath, "c:\\docs\\mine");
  EXPECT_STREQ(Settings.DefaultTemplate, "letters.sty");
  Read("viewlevel=400\ninitview=3\nDefOptions1=257\nAutoSave=10\n");
  EXPECT_EQ(Settings.ViewLevel, 400);
  EXPECT_EQ(Settings.InitialView, 3);
  EXPECT_EQ(Settings.UndoDepth, 0);
  EXPECT_EQ(Settings.AutoSaveMinutes, 10);
  EXPECT_EQ(Settings.DefOptions1, 257);
}
