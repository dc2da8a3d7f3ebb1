// The command line: switches, the placement, the document and mail names.
#include <gtest/gtest.h>

#include <string>

#include "shell/startup.h"

namespace {

struct LineCase {
  std::string tail;
  BYTE switches;  // without the flag for a missing MSDOS module
  const char* document;
  const char* mail;
  short place[4];  // left -1: none
  bool refused;
};

}  // namespace

TEST(CommandLine, SwitchesPlacementNamesAndTheirBounds) {
  const LineCase cases[] = {
      {"/lp letter", kSwitchNoLogo | kSwitchPrint, "letter.VLM", "", {-1}, false},
      {"letter /p", 0, "letter.VLM", "", {-1}, false},
      {"/p", 0, "", "", {-1}, false},
      {"notes.txt", 0, "notes.VLM", "", {-1}, false},
      {"old.hvr", 0, "old.hvr", "", {-1}, false},
      {"(UNTITLED)", 0, "", "", {-1}, false},
      {"/S /@10\\20\\610\\420 x", kSwitchMinimised, "x.VLM", "", {10, 20, 610, 420}, false},
      // Fewer than four numbers, or no size: no placement.
      {"/@10\\20 y", 0, "y.VLM", "", {-1}, false},
      {"/@10\\20\\5\\420", 0, "", "", {-1}, false},
      {"/@", 0, "", "", {-1}, false},
      // Numbers out of 16 bits are clamped.
      {"/@-99999\\0\\99999\\70000", 0, "", "", {-32768, 0, 32767, 32767}, false},
      {"/mC:\\MAIL\\A B.TXT", kSwitchMail, "", "C:\\MAIL\\A B.TXT", {-1}, false},
      {"/M x", 0, "x.VLM", "", {-1}, false},
      {"/l /m C:\\TEMP\\~MAI1.VLM", kSwitchNoLogo | kSwitchMail, "", "C:\\TEMP\\~MAI1.VLM", {-1}, false},
      // Names that do not fit their room are refused, never cut.
      {"/p " + std::string(79, 'n'), 0, "", "", {-1}, true},
      {"/m" + std::string(80, 'm'), 0, "", "", {-1}, true},
      // Fits as typed, not with its extension.
      {"C:\\DOCS\\" + std::string(68, 'e'), 0, "", "", {-1}, true},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.tail);
    ParseCommandLine(c.tail.c_str());
    EXPECT_EQ(CommandLine.Switches & ~kSwitchNoDosModule, c.switches);
    EXPECT_STREQ(CommandLine.DocumentName, c.document);
    EXPECT_STREQ(CommandLine.MailName, c.mail);
    EXPECT_EQ(CommandLine.PlaceLeft, c.place[0]);
    if (c.place[0] != -1) {
      EXPECT_EQ(CommandLine.PlaceTop, c.place[1]);
      EXPECT_EQ(CommandLine.PlaceRight, c.place[2]);
      EXPECT_EQ(CommandLine.PlaceBottom, c.place[3]);
    }
    EXPECT_EQ(CommandLine.RefusedName[0] != 0, c.refused);
  }
}
