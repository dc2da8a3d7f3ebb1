// The document of the command line: its name in the frame's title, and
// what is told when it cannot be opened or is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/document.h"
#include "first_start_fixture.h"
#include "platform/msgbox.h"

using namespace firststart;

namespace {
}  // namespace

// The document named on the command line is named in the frame window's
// title; an untitled one is "(Untitled)".
TEST_F(Program, TheTitleNamesTheDocumentOfTheCommandLine) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  EXPECT_EQ(Title(), "Velmora - full.VLM");
  EndProgram();
  ASSERT_TRUE(Start(""));
  EXPECT_EQ(Title(), "Velmora - (Untitled)");
  EndProgram();
  // A missing one created on Yes is named; on No it is not there.
  DefaultBox.MessageAnswer = kIdNo;
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER"));
  EXPECT_EQ(Title(), "Velmora - (Untitled)");
  EndProgram();
  DefaultBox.MessageAnswer = kIdYes;
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER"));
  EXPECT_EQ(Title(), "Velmora - LETTER.VLM");
  DefaultBox.MessageAnswer = kIdOk;
}

// A document that cannot be opened is told once, and an untitled document
// from the default template takes its place: no second box about a
// template without a name.
TEST_F(Newcomer, ADocumentThatCannotBeOpenedIsToldOnceAndTheDefaultTemplateTakesItsPlace) {
  struct Case {
    const char* name;
    const char* told;
  };
  std::ofstream(dir / "root" / "DOCS" / "BAD.VLM") << "no document\r\n";
  std::ofstream(dir / "root" / "DOCS" / "NEWER.VLM") << "[ver]\r\n\t9\r\n";
  fs::create_directories(dir / "root" / "DOCS" / "DIR.VLM");
  const Case cases[] = {{"C:\\DOCS\\BAD.VLM", "Not a Velmorix document."},
                        {"C:\\DOCS\\NEWER.VLM", "saved in a different version format."},
                        {"C:\\DOCS\\DIR.VLM", "Cannot reopen the document file."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    ASSERT_TRUE(Start(c.name));
    Pump();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back();
    EXPECT_NE(boxes[0].find(c.told), std::string::npos) << boxes[0];
    EXPECT_FALSE(Startup.NamedDocumentOpened);
    EXPECT_STREQ(Document.StyleSheetName, "default.sty");
    EXPECT_EQ(Title(), "Velmora - (Untitled)");
    EndProgram();
  }
}

// A document made without a template has none: reverting it makes the
// built-in defaults again without a word about a template.
TEST_F(Program, RevertOfAnUntitledDocumentWithoutATemplateTellsOfNoTemplate) {
  ASSERT_TRUE(Start(""));
  Pump();
  EXPECT_TRUE(Shown("Cannot open style template default.sty.")) << "the fixture's root has none";
  EXPECT_STREQ(Document.StyleSheetName, "");
  boxes.clear();
  EXPECT_EQ(Command(kCmdRevert), 1);
  ASSERT_EQ(boxes.size(), 1u) << boxes.back();
  EXPECT_NE(boxes[0].find("undo all the changes"), std::string::npos) << boxes[0];
  EXPECT_NE(Document.LayoutList, 0);
}

// A directory named on the command line becomes a document's name with
// ".VLM", which is offered for creation; Enter does not make it beside the
// directory: No is the default there, Yes for any other missing name.
TEST_F(Program, ADirectoryNamedOnTheCommandLineIsOfferedWithNoAsTheDefault) {
  fs::create_directories(dir / "root" / "DOCS" / "LETTERS");
  static std::vector<WORD> styles;
  styles.clear();
  ShowMessageBox = [](HWND, LPCSTR text, LPCSTR, WORD style) {
    if (std::string(text).find("does not exist") != std::string::npos) styles.push_back(style);
    return int(kIdNo);
  };
  for (const char* name : {"C:\\DOCS\\LETTERS", "C:\\DOCS\\LETTER"}) {
    ASSERT_TRUE(Start(name));
    EndProgram();
  }
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0] & MB_DEFMASK, MB_DEFBUTTON2);
  EXPECT_EQ(styles[1] & MB_DEFMASK, MB_DEFBUTTON1);
  EXPECT_FALSE(fs::exists(dir / "root" / "DOCS" / "LETTERS.VLM"));
}
