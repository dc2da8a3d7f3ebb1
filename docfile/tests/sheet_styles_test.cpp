// A style sheet of many styles, with names and function keys given more
// than once, read as a new document's and switched to under a document
// with styles of its own: read without fault, no key held twice, no
// name listed twice, every name there, the document's own styles kept.
#include <map>
#include <set>
#include <string>

#include "docfile/docfile.h"
#include "docfile_fixture.h"
#include "engine/changes.h"
#include "engine/document.h"

namespace {

const std::string kHead = "[ver]\r\n\t4\r\n[sty]\r\n\t\r\n";

// 200 styles; every seventh repeats the name of one before it, and the
// keys asked for run 0..19 over and over (F1, F10 and past F16 among
// them). The names the sheet holds, each with the key its first style
// asked for.
std::string BigSheet(std::map<std::string, int>* names) {
  std::string text = kHead;
  for (int i = 0; i < 200; ++i) {
    std::string name = "S" + std::to_string(i % 7 == 6 ? i / 2 : i);
    int key = i % 20;
    names->emplace(name, key);
    text += StyleSection(name, key);
  }
  return text + Layout("Standard") + "[edoc]\r\n";
}

std::string Name(HLOCAL style) {
  const StyleRecord* s = Rec<StyleRecord>(style);
  return std::string(s->name, strnlen(s->name, sizeof s->name));
}

// Keyed styles first in key order, each key once, each name once; the
// keys a sheet's style keeps (1 and 10 as read) or the count allows.
std::set<std::string> ExpectSoundList() {
  std::set<std::string> names;
  std::set<int> keys;
  int previous = 0;
  bool keyless = false;
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next) {
    int key = Rec<StyleRecord>(s)->functionKey;
    EXPECT_TRUE(names.insert(Name(s)).second) << Name(s) << " listed twice";
    if (!key) {
      keyless = true;
      continue;
    }
    EXPECT_FALSE(keyless) << Name(s) << " keyed after a keyless style";
    EXPECT_GT(key, previous) << Name(s);
    EXPECT_TRUE(keys.insert(key).second) << "F" << key << " held twice";
    EXPECT_LE(key, StyleKeys.FunctionKeyCount) << Name(s);
    previous = key;
  }
  return names;
}

}  // namespace

class SheetStyles : public DocTest {};

TEST_F(SheetStyles, ABigSheetWithRepeatedNamesAndKeysGivesANewDocumentEachNameOnceAndEachKeyOnce) {
  std::map<std::string, int> asked;
  WriteHost("BIG.STY", BigSheet(&asked));
  CloseDocument();
  ASSERT_EQ(LoadStyleSheet(Dos("BIG.STY").c_str(), nullptr, false, nullptr, false), 0);
  std::set<std::string> listed = ExpectSoundList();
  std::set<std::string> expected;
  for (const auto& [name, key] : asked) expected.insert(name);
  EXPECT_EQ(listed, expected);
  // The sheet's F1 and F10 are kept as read (by the last style asking);
  // the first style of a repeated name is the one kept, unmarked.
  std::set<int> held;
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next) {
    held.insert(Rec<StyleRecord>(s)->functionKey);
    EXPECT_EQ(Rec<StyleRecord>(s)->flags, kStyleFromSheet) << Name(s);
  }
  EXPECT_TRUE(held.count(1));
  EXPECT_TRUE(held.count(10));
}

TEST_F(SheetStyles, SwitchingToABigSheetKeepsTheDocumentsOwnStylesAndItsParagraphsStyles) {
  std::map<std::string, int> asked;
  WriteHost("BIG.STY", BigSheet(&asked));
  // The document's own S3 (a name the sheet has) at 18 points, and a
  // paragraph in a style only the sheet has.
  std::string own = StyleSection("S3", 5);
  own.replace(own.find("\t\t240\r\n"), 7, "\t\t360\r\n");
  WriteHost("DOC.VLM", kHead + own + StyleSection("Mine", 0) + Layout("Standard") +
                           "[edoc]\r\n@S3@first\r\n\r\n@S150@second\r\n\r\n@Mine@third\r\n\r\n");
  ASSERT_TRUE(Open(Dos("DOC.VLM")));
  HLOCAL s3 = FindStyle("S3");
  ASSERT_TRUE(s3);
  RecordHandle first = DocumentText.MainTextHead, second = NextParagraph(first), third = NextParagraph(second);
  ASSERT_NE(third, kNoRecord);
  ASSERT_TRUE(SwitchStyleSheet("BIG.STY"));
  std::set<std::string> listed = ExpectSoundList();
  for (const auto& [name, key] : asked) EXPECT_TRUE(listed.count(name)) << name;
  EXPECT_TRUE(listed.count("Mine"));
  EXPECT_EQ(FindStyle("S3"), s3);
  EXPECT_EQ(Rec<StyleRecord>(s3)->size, 360);
  EXPECT_EQ(Rec<StyleRecord>(s3)->flags, kStyleDiffersFromSheet);
  EXPECT_EQ(Rec<StyleRecord>(FindStyle("Mine"))->flags, 0);
  EXPECT_EQ(ParagraphStyle(first), s3);
  EXPECT_EQ(ParagraphStyle(second), FindStyle("S150"));
  EXPECT_EQ(ParagraphStyle(third), FindStyle("Mine"));
  // Switching again drops the sheet's styles and reads them anew: the
  // same names, the document's own still its own.
  ASSERT_TRUE(SwitchStyleSheet("BIG.STY"));
  EXPECT_EQ(ExpectSoundList(), listed);
  EXPECT_EQ(FindStyle("S3"), s3);
  EXPECT_EQ(ParagraphStyle(second), FindStyle("S150"));
}
