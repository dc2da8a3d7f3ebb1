// The profile's settings: defaults, clamps and the numbers that are read
// in order with the bad ones skipped.
#include <cstring>
#include <fstream>

#include "engine_fixture.h"
#include "shell/startup.h"
#include "view/commandids.h"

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

TEST_F(Profile, FrameDefaultsAreReadInOrderAndHeldToTheirFields) {
  struct Case {
    const char* value;
    std::int32_t want[kFrameDefaultCount];
  } cases[] = {
      {"", {1, 1, 1, 1, 0, 0xFFFFFF, 65664, 144, 144, 144, 144}},
      {"2 3\t4 5 70000 -1 99 7", {2, 3, 4, 5, 70000, -1, 99, 7, 144, 144, 144}},
      {"99999 -99999 1 1 9999999999", {32767, -32768, 1, 1, 2147483647, 0xFFFFFF, 65664, 144, 144, 144, 144}},
      {"5 x 6", {5, 1, 1, 1, 0, 0xFFFFFF, 65664, 144, 144, 144, 144}},
  };
  for (const Case& c : cases) {
    Read(std::string("FrDefs=") + c.value + "\n");
    for (int i = 0; i < kFrameDefaultCount; ++i) EXPECT_EQ(Settings.FrameDefaults[i], c.want[i]) << c.value << " #" << i;
  }
}

TEST_F(Profile, IconSlotsAreIndexesCommandsOrEmpty) {
  Read("side1=-3\nside2=1\nside3=103\nside4=999\nside5=3\n");
  EXPECT_EQ(Settings.IconSlotValues[0], -3);
  EXPECT_EQ(Settings.IconSlotValues[5], 6);  // the default is the slot's number
  const IconDefinition definitions[] = {{kCmdNew, 1}, {kCmdOpen, 2}, {kCmdSave, 3}};
  struct Case {
    int slot;
    WORD command, glyph;
  } cases[] = {
      {0, 0, 0},         // negative: empty, never an index before the table
      {1, kCmdOpen, 2},  // an index
      {2, kCmdSave, 3},  // a command with its definition's glyph
      {3, 0, 0},         // a command without a definition
      {4, 0, 0},         // the number of definitions is a command id already
  };
  for (const Case& c : cases) {
    IconSlot s = ResolveIconSlot(Settings.IconSlotValues[c.slot], definitions);
    EXPECT_EQ(s.command, c.command) << c.slot;
    EXPECT_EQ(s.glyph, c.glyph) << c.slot;
  }
}
