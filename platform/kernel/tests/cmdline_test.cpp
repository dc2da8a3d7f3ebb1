// The command tail built from host arguments, and the arguments that
// cannot be given to a program.
#include "platform/cmdline.h"

#include <gtest/gtest.h>

#include <vector>

#include "dosdrives_fixture.h"

// Checks how host arguments become a DOS command tail, on the drives that the base fixture sets
// up. SetUp moves into a DOCS directory on drive C so that relative names resolve there, and Build
// supplies the program name that stands before the arguments.
class CommandLine : public DosDrives {
 protected:
  void SetUp() override {
    DosDrives::SetUp();
    std::filesystem::create_directories(C("DOCS"));
    Put(C("DOCS/Letter.vlm"), "");
    old = std::filesystem::current_path();
    std::filesystem::current_path(C("DOCS"));
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it goes back before the base fixture
    // is torn down.
    std::filesystem::current_path(old);
    DosDrives::TearDown();
  }
  int Build(std::vector<const char*> args, std::string& tail, std::string& error) {
    args.insert(args.begin(), "velmora");
    return BuildCommandTail(int(args.size()), args.data(), tail, error);
  }
  std::filesystem::path old;
};

TEST_F(CommandLine, SwitchesPassAndHostPathsBecomeDosNames) {
  struct Case {
    std::vector<const char*> args;
    std::string tail;
  } cases[] = {
      {{}, ""},
      {{"Letter.vlm"}, "C:\\DOCS\\Letter.vlm"},
      {{"-l", "/m", "new.vlm"}, "/l /m C:\\DOCS\\new.vlm"},  // a new file in an existing directory
      {{"-@10\\20\\610\\420", "../DOCS/Letter.vlm"}, "/@10\\20\\610\\420 C:\\DOCS\\Letter.vlm"},
      {{"/etc"}, "Z:\\etc"},  // an existing host path is a path, not a switch
      {{"-lp", "", "Letter.vlm"}, "/lp C:\\DOCS\\Letter.vlm"},
  };
  for (const Case& c : cases) {
    // The starting text shows that an empty argument list really clears the tail.
    std::string tail = "unchanged", error;
    EXPECT_EQ(Build(c.args, tail, error), DOS_OK) << error;
    EXPECT_EQ(tail, c.tail);
  }
  std::string tail, error;
  std::string home = D("Notes.txt");
  ASSERT_EQ(Build({home.c_str()}, tail, error), DOS_OK);
  EXPECT_EQ(tail, "D:\\Notes.txt");  // the mapping with the shortest name
}

TEST_F(CommandLine, ArgumentsThatCannotBeExpressedAreRefused) {
  std::string euro = C("DOCS/\xE2\x82\xAC.vlm");
  // Blanks separate the arguments in a tail, so this path would read as two.
  std::string blank = C("DOCS/my letter.vlm");
  std::string deep = C("DOCS/" + std::string(80, 'n'));
  std::vector<std::string> many(12, "Letter.vlm");
  for (const std::string* arg : {&euro, &blank, &deep}) {
    std::string tail = "unchanged", error;
    EXPECT_EQ(Build({"-l", arg->c_str()}, tail, error), DOS_BAD_NAME);
    EXPECT_NE(error.find(*arg), std::string::npos) << error;
    // The valid switch before the bad path must not leave a partial tail behind.
    EXPECT_EQ(tail, "unchanged");
  }
  std::vector<const char*> args;
  for (const auto& a : many) args.push_back(a.c_str());
  std::string tail, error;
  // With 11 blanks between them the names need 227 characters; six would still fit, at 113.
  EXPECT_EQ(Build(args, tail, error), DOS_BAD_NAME);  // 12 names of 18 characters: over 126
  EXPECT_NE(error.find("126"), std::string::npos);
}
