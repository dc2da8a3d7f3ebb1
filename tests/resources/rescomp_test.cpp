// rescomp run as the build runs it, on scripts in a private directory: a
// bad script stops it with "file:line: message" and no output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_runner.h"

namespace {

// Runs the rescomp program on scripts in a scratch directory made for the test. Run fixes the
// names of the outputs, out.cpp and out.d, and leaves what was written to stderr in stderr_ for
// comparison, so a check of stderr_ refers to the latest Run.
class RescompTest : public ::testing::Test {
 protected:
  // Without a directory, Path would give names directly under the root, so the test must stop
  // here.
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  std::string Path(const std::string& name) const { return dir_.Path(name); }
  void Write(const std::string& name, const std::string& text) const { dir_.Write(name, text); }

  // Runs rescomp on script; returns its exit status and keeps its stderr.
  int Run(const std::string& script, const std::string& key = "TEST.EXE") {
    // A rescomp that cannot be started gives -1, which also differs from 0. The tests of bad
    // scripts therefore compare the message too, not the status alone.
    int status = RunProgram({VLM_RESCOMP, "--key", key, "--depfile", Path("out.d"), "-o", Path("out.cpp"),
                             Path(script)},
                            Path("stderr.txt"));
    stderr_ = dir_.Read("stderr.txt");
    return status;
  }

  ScratchDir dir_;
  std::string stderr_;
};

// One faulty script with the line, counted from 1, and the exact message expected after
// "file:line: ".
struct BadScript {
  const char* script;
  int line;
  const char* message;
};

const BadScript kBadScripts[] = {
    {"STRINGTABEL\nBEGIN\n  1, \"a\"\nEND\n", 1, "unknown keyword STRINGTABEL"},
    {"1 DIALG 0, 0, 10, 10\n", 1, "unknown keyword DIALG"},
    {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTN \"OK\", 1, 0, 0, 5, 5\nEND\n", 3, "unknown keyword PUSHBUTTN"},
    {"1 DIALOG 0, 0, 10, 10\nCAPTON \"x\"\nBEGIN\nEND\n", 2, "unknown keyword CAPTON"},
    {"1 MENU\nBEGIN\n  MENUITEM \"a\", 1, GREYED\nEND\n", 3, "unknown keyword GREYED"},
    {"1 ACCELERATORS\nBEGIN\n  \"a\", 1, VIRTKEY, CTRL\nEND\n", 3, "unknown keyword CTRL"},
    {"STRINGTABLE\nBEGIN\n  5, \"a\"\n  5, \"b\"\nEND\n", 4, "duplicate string 5"},
    {"STRINGTABLE { 5, \"a\" }\n\nSTRINGTABLE { 5, \"b\" }\n", 3, "duplicate string 5"},
    {"ABOUT DIALOG 0, 0, 1, 1\nBEGIN\nEND\nabout DIALOG 0, 0, 1, 1\nBEGIN\nEND\n", 4, "duplicate dialog ABOUT"},
    {"X PIT { 1 }\nX PIT { 2 }\n", 2, "duplicate resource X"},
    {"STRINGTABLE\nBEGIN\n  12ab, \"x\"\nEND\n", 3, "bad number: 12ab"},
    {"STRINGTABLE\nBEGIN\n  09, \"x\"\nEND\n", 3, "bad number: 09"},
    {"STRINGTABLE\nBEGIN\n  1, \"abc\nEND\n", 3, "unterminated string"},
    {"STRINGTABLE\nBEGIN\n  1, \"abc\\q\"\nEND\n", 3, "unknown escape \\q"},
    {"STRINGTABLE\nBEGIN\n  1, \"snow \xE2\x98\x83\"\nEND\n", 3, "character U+2603 has no cp1252 code"},
    {"STRINGTABLE\nBEGIN\n  1, \"caf\xE9 au lait\"\nEND\n", 3, "string is not valid UTF-8"},
    {"STRINGTABLE\nBEGIN\n  70000, \"x\"\nEND\n", 3, "id out of range: 70000"},
    {"\n1 BITMAP \"nothere.bmp\"\n", 2, "cannot open file nothere.bmp"},
    {"#include \"nothere.h\"\n", 1, "cannot open include file nothere.h"},
    {"1 BITMAP \"data.txt\"\n", 1, "data.txt is not a BMP file"},
    {"1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | WS_FOO\nBEGIN\nEND\n", 2, "unknown symbol WS_FOO"},
    {"1 ACCELERATORS\nBEGIN\n  \"a\", 1, SHIFT\nEND\n", 3, "SHIFT and CONTROL need VIRTKEY"},
    {"1 ACCELERATORS\nBEGIN\n  \"ab\", 1\nEND\n", 3, "bad accelerator key \"ab\""},
    {"1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n", 3, "expected MENUITEM, POPUP or END, found end of file"},
    {"#define X 1\n#define X 2\n", 2, "X redefined"},
    {"#if 1\n#endif\n", 1, "#if is not supported (use #ifdef)"},
    {"\n#define MAX(a, b) a\n", 2, "#define with parameters is not supported"},
    {"#include <stdio.h>\n", 1, "#include needs a quoted file name"},
    {"#ifdef X\n", 1, "#if without #endif"},
    {"/* open\n\n", 1, "unterminated comment"},
    {"X PIT { 70000 }\n", 1, "number does not fit in a word (write it with L)"},
};

TEST_F(RescompTest, BadScriptStopsWithFileAndLine) {
  // The row that loads data.txt as a bitmap needs the file to exist, or it would fail with "cannot
  // open file" instead. The nothere files must stay absent.
  Write("data.txt", "plain text");
  for (const BadScript& bad : kBadScripts) {
    SCOPED_TRACE(bad.script);
    Write("bad.rc", bad.script);
    // Makes the check after the run speak of this script alone, even if an earlier one left an
    // output behind.
    std::filesystem::remove(Path("out.cpp"));
    EXPECT_NE(Run("bad.rc"), 0);
    // The whole of stderr is compared, so a second message after the first error fails the test as
    // well.
    EXPECT_EQ(stderr_, Path("bad.rc") + ":" + std::to_string(bad.line) + ": " + bad.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.cpp")));
  }
}

TEST_F(RescompTest, ErrorInIncludedFileNamesThatFile) {
  Write("main.rc", "#include \"part.dlg\"\n");
  Write("part.dlg", "STRINGTABLE\n{ 1, \"a\" 2 }\n");
  EXPECT_NE(Run("main.rc"), 0);
  EXPECT_EQ(stderr_, Path("part.dlg") + ":2: expected a string, found }\n");
}

TEST_F(RescompTest, MissingScriptOrKeyIsRefused) {
  EXPECT_NE(Run("nothere.rc"), 0);
  // No line was read, so the message has no line number.
  EXPECT_EQ(stderr_, "rescomp: cannot open " + Path("nothere.rc") + "\n");
  Write("ok.rc", "STRINGTABLE { 1, \"a\" }\n");
  // Started directly because Run passes a key with every call.
  EXPECT_NE(RunProgram({VLM_RESCOMP, "-o", Path("out.cpp"), Path("ok.rc")}, Path("stderr.txt")), 0);
  EXPECT_NE(dir_.Read("stderr.txt").find("usage: rescomp --key"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("out.cpp")));
}

TEST_F(RescompTest, GoodScriptWritesSourceAndDependencies) {
  // A header of ids is read for its directives only, so that C++ can share it.
  Write("ids.h",
        "#ifndef IDS_H\n#define IDS_H\n#include <cstdint>\nconstexpr int kUnused = 'x'; /* \"\n*/\n"
        "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n#define IDS_A 7\n#define IDD_B (IDS_A + 1)\n#endif\n");
  // These 62 bytes, "BM" and zeros, are enough for the BITMAP statement; the plain text in
  // kBadScripts is not.
  Write("pic.bmp", std::string("BM") + std::string(60, '\0'));
  // Including ids.h twice works through its guard; otherwise its names would be reported as
  // redefined. The header's angle-bracket #include and its macro with parameters are passed over,
  // although a script that holds them is refused. IDD_B comes to 7 + 1 = 8, and a dialog and a
  // bitmap may share that number because their types differ.
  Write("main.rc",
        "#include \"ids.h\"\n#include \"ids.h\"\nSTRINGTABLE { IDS_A, \"a\" }\n"
        "IDD_B DIALOG 0, 0, 1, 1 BEGIN END\nIDD_B BITMAP \"pic.bmp\"\n");
  ASSERT_EQ(Run("main.rc", "vlmpaint.dll"), 0) << stderr_;
  EXPECT_EQ(stderr_, "");
  std::string source = dir_.Read("out.cpp");
  // The key was given in lower case and is written in capitals.
  EXPECT_NE(source.find("\"VLMPAINT.DLL\""), std::string::npos);
  std::string deps = dir_.Read("out.d");
  // A find that may match at position 0 alone tests for a prefix: the dependency file has to begin
  // with the output as its target.
  EXPECT_EQ(deps.rfind(Path("out.cpp") + ":", 0), 0u);
  // A file left out of this list could change without the resources being compiled again.
  for (const char* f : {"main.rc", "ids.h", "pic.bmp"}) EXPECT_NE(deps.find(Path(f)), std::string::npos) << f;
}

TEST_F(RescompTest, HeaderConstantsOfOneLineAreNames) {
  // "constexpr type name = expression;" names the expression; a value that
  // is no expression of the script's, or a constant in a class, stays C++.
  Write("ids.h",
        "#pragma once\nconstexpr unsigned short kFirst = 7;  // the first\n"
        "  constexpr WORD kSecond = (kFirst + 1) | 0x10;\nconstexpr double kHalf = 0.5;\n"
        "struct S {\n  static constexpr int kInside = 1;\n};\n");
  // If kHalf or kInside counted as a defined name, the word BROKEN would be read as an unknown
  // keyword and the run would fail.
  Write("main.rc",
        "#include \"ids.h\"\n#ifdef kHalf\nBROKEN\n#endif\n#ifdef kInside\nBROKEN\n#endif\n"
        "STRINGTABLE { kFirst, \"a\"  kSecond, \"b\" }\n");
  ASSERT_EQ(Run("main.rc"), 0) << stderr_;
  // The two names are 7 and 0x18: a third string of either number is a
  // duplicate.
  Write("again.rc", "#include \"ids.h\"\nSTRINGTABLE { kFirst, \"a\"\n 0x18, \"b\"\n kSecond, \"c\" }\n");
  // kSecond is (7 + 1) | 0x10, that is 8 + 16 = 24 or 0x18, so it collides with the entry on the
  // line above it. The message gives the number in decimal.
  EXPECT_NE(Run("again.rc"), 0);
  EXPECT_EQ(stderr_, Path("again.rc") + ":4: duplicate string 24\n");
}

}  // namespace
