// The style commands as the style dialogs send them: the items queued for
// each block and the style record before and after, a block whose items
// cannot all be popped (nothing written, the queue emptied), long names
// and faces cut to their fields, and Save As of a style onto a new name,
// onto a used one answered No and Yes, and with no style to copy.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/stylechanges.h"
#include "engine_fixture.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/commands.h"

namespace {

using Item = std::variant<std::int16_t, std::int32_t, std::string>;

void Push(const std::vector<Item>& items) {
  for (const Item& item : items) {
    if (auto i = std::get_if<std::int16_t>(&item)) PushArgInt(*i);
    if (auto l = std::get_if<std::int32_t>(&item)) PushArgLong(*l);
    if (auto s = std::get_if<std::string>(&item)) PushArgString(s->c_str());
  }
}

std::vector<BYTE> Bytes(HLOCAL style) {
  const BYTE* b = reinterpret_cast<const BYTE*>(Rec<StyleRecord>(style));
  return std::vector<BYTE>(b, b + sizeof(StyleRecord));
}

std::string NameOf(HLOCAL style) {
  const StyleRecord* s = Rec<StyleRecord>(style);
  return std::string(s->name, strnlen(s->name, sizeof s->name));
}

class StyleCommands : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetArgQueue();
    ResetDefaultBox();
    ASSERT_TRUE(CreateDefaultRecords(true));
    heading = AddNamed("Heading Level", kStyleFromSheet);
    ASSERT_TRUE(heading);
  }
  void TearDown() override {
    ResetArgQueue();
    ResetDefaultBox();
    EngineTest::TearDown();
  }
  // A style of the name whose every setting differs from a new style's.
  static HLOCAL AddNamed(const char* name, BYTE flags) {
    HLOCAL h = NearAlloc(sizeof(StyleRecord));
    if (!h) return 0;
    StyleRecord& s = *Rec<StyleRecord>(h);
    std::memset(&s, 0x5A, offsetof(StyleRecord, next));
    s.face[sizeof s.face - 1] = 0;
    s.notationText[sizeof s.notationText - 1] = 0;
    s.functionKey = 0;
    s.flags = flags;
    s.next = 0;
    std::memset(s.name, 0, sizeof s.name);
    std::memcpy(s.name, name, std::strlen(name));
    return AddStyle(h);
  }
  static LONG Run(WORD id, LONG dialogResult = 1) {
    const CommandEntry* row = FindCommand(id);
    if (!row || !row->handler) return -100;
    return row->handler(0, 0, id, 0, dialogResult);
  }
  static LONG Begin(const std::string& name) {
    PushArgString(name.c_str());
    return Run(kCmdBeginStyleChange);
  }
  HLOCAL heading = 0;
};

// Each block as its command pops it: the record afterwards is the record
// before with that block's fields alone written, and the sheet style that
// 311 took is the document's own version of it, still to be laid out.
TEST_F(StyleCommands, EachBlockWritesItsFieldsAndNothingElse) {
  struct Case {
    const char* what;
    WORD id;
    std::vector<Item> items;
    std::function<void(StyleRecord&)> written;
  };
  const std::string longFace(100, 'F');
  const Case cases[] = {
      {"target only", 0, {}, [](StyleRecord&) {}},
      {"breaks", kCmdSetStyleBreaks, {std::int16_t(0x1B)}, [](StyleRecord& s) { s.breaks = 0x1B; }},
      {"alignment",
       kCmdSetStyleAlignment,
       {std::int16_t(0x0204), std::int16_t(100), std::int16_t(200), std::int16_t(-300)},
       [](StyleRecord& s) {
         s.alignment = 0x04;
         s.paragraphFlags = 0x02;
         s.indentAll = 100;
         s.indentFirst = 200;
         s.indentRest = -300;
       }},
      {"lines",
       kCmdSetStyleLines,
       {std::int16_t(0x11), std::int16_t(0x0105), std::int16_t(30), std::int16_t(0x0207), std::int16_t(40),
        std::int16_t(5000), std::int32_t(0x00FF0000)},
       [](StyleRecord& s) {
         s.ruleFlags = 0x11;
         s.ruleStyleAbove = 5;
         s.ruleSpacingAbove = 30;
         s.ruleStyleBelow = 7;
         s.ruleSpacingBelow = 40;
         s.ruleLength = 5000;
         s.ruleColor = 0x00FF0000;
       }},
      {"font",
       kCmdSetStyleFont,
       {std::string("Helv"), std::int16_t(480), std::int32_t(0x0000FF), std::int16_t(0x4005)},
       [](StyleRecord& s) {
         std::memset(s.face, 0, sizeof s.face);
         std::strcpy(s.face, "Helv");
         s.size = 480;
         s.color = 0x0000FF;
         s.attributes = 0x4005;
       }},
      {"font with a face longer than the record's",
       kCmdSetStyleFont,
       {longFace, std::int16_t(200), std::int32_t(0), std::int16_t(0)},
       [&](StyleRecord& s) {
         std::memset(s.face, 0, sizeof s.face);
         std::memcpy(s.face, longFace.data(), sizeof s.face - 1);
         s.size = 200;
         s.color = 0;
         s.attributes = 0;
       }},
      {"spacing",
       kCmdSetStyleSpacing,
       {std::int16_t(0x0118), std::int16_t(300), std::int16_t(120), std::int16_t(240), std::int16_t(90)},
       [](StyleRecord& s) {
         s.spacingFlags = 0x18;
         s.customLineSpacing = 300;
         s.spaceAbove = 120;
         s.spaceBelow = 240;
         s.tightness = 90;
       }},
      {"notations",
       kCmdSetStyleNotations,
       {std::string("<\xB7" "3>x"), std::int16_t(0x0101), std::int16_t(720), std::int16_t(0x0004),
        std::int16_t(0x0203), std::int16_t(0x0402)},
       [](StyleRecord& s) {
         std::memset(s.notationText, 0, sizeof s.notationText);
         std::strcpy(s.notationText, "\x12x");
         s.notationSpacing = 1;
         s.indentFirst = 720;
         s.notationOptions = 4;
         s.numberingLevel = 3;
         s.numberingReset = 2;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HLOCAL h = AddNamed("Heading Level", kStyleFromSheet);
    ASSERT_EQ(h, heading) << "the same record takes the settings";
    std::vector<BYTE> before = Bytes(heading);
    MarkDocumentSaved();
    // The name as the dialog may hand it: longer than a style's name.
    ASSERT_EQ(Begin("Heading Level Two"), 1);
    EXPECT_EQ(StyleChange.CurrentStyle, heading);
    EXPECT_NE(DocumentText.DocumentModified, 0);
    if (c.id) {
      Push(c.items);
      EXPECT_EQ(Run(c.id), 1);
    }
    StyleRecord expected;
    std::memcpy(&expected, before.data(), sizeof expected);
    c.written(expected);
    expected.flags = kStyleDiffersFromSheet | kStyleChanged;
    const BYTE* e = reinterpret_cast<const BYTE*>(&expected);
    EXPECT_EQ(Bytes(heading), std::vector<BYTE>(e, e + sizeof expected));
    EXPECT_EQ(ArgQueue.Head, HLOCAL(0)) << "every item popped";
  }
}

// A block whose items cannot all be popped (one missing, one of another
// kind) writes nothing and empties the queue, so that what is left of it
// never reaches the next command.
TEST_F(StyleCommands, ABlockThatCannotBePoppedWholeWritesNothingAndEmptiesTheQueue) {
  struct Case {
    WORD id;
    std::vector<Item> items;
  } cases[] = {
      {kCmdSetStyleBreaks, {}},
      {kCmdSetStyleAlignment, {std::int16_t(1), std::int16_t(2), std::int16_t(3)}},
      {kCmdSetStyleLines,
       {std::int16_t(1), std::int16_t(1), std::int16_t(1), std::int16_t(1), std::int16_t(1), std::int16_t(1),
        std::int16_t(1)}},
      {kCmdSetStyleFont, {std::string("Helv"), std::int32_t(240), std::int32_t(0), std::int16_t(0)}},
      {kCmdSetStyleSpacing, {std::int16_t(1), std::int16_t(2), std::int16_t(3), std::int16_t(4)}},
      {kCmdSetStyleNotations, {std::int32_t(5), std::int16_t(1), std::int16_t(1), std::int16_t(1), std::int16_t(1),
                               std::int16_t(1)}},
      {kCmdBeginStyleChange, {std::int32_t(7), std::string("Heading Level")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(Begin("Heading Level"), 1);
    std::vector<BYTE> before = Bytes(heading);
    Push(c.items);
    // What the next command would have pushed.
    PushArgLong(99);
    EXPECT_EQ(Run(c.id), -2);
    EXPECT_EQ(Bytes(heading), before);
    EXPECT_EQ(ArgQueue.Head, HLOCAL(0));
  }
  // No style of the name: nothing is made the one changed.
  SetCurrentStyle(0);
  EXPECT_EQ(Begin("Nowhere"), -2);
  EXPECT_EQ(StyleChange.CurrentStyle, HLOCAL(0));
  // No style changed: the block is taken off the queue and written nowhere.
  std::vector<BYTE> before = Bytes(heading);
  Push({std::string("Helv"), std::int16_t(480), std::int32_t(0), std::int16_t(0)});
  EXPECT_EQ(Run(kCmdSetStyleFont), 1);
  EXPECT_EQ(Bytes(heading), before);
  EXPECT_EQ(ArgQueue.Head, HLOCAL(0));
  // 319 runs only after a dialog that ended with 1.
  EXPECT_EQ(Run(kCmdApplyStyleChanges, 2), -2);
}

TEST_F(StyleCommands, SaveAsUnderANewNameAddsACopyOfTheLabelledStyle) {
  HLOCAL local = AddNamed("Local", 0);
  Rec<StyleRecord>(local)->size = 300;
  MarkDocumentSaved();
  // The styles box's label marks a style of the document's own with 0xB7.
  Push({std::string("Quote"), std::string("\xB7Local")});
  EXPECT_EQ(Run(kCmdCreateStyle), 1);
  HLOCAL quote = FindStyle("Quote");
  ASSERT_TRUE(quote);
  EXPECT_EQ(StyleChange.CurrentStyle, quote);
  EXPECT_NE(DocumentText.DocumentModified, 0);
  StyleRecord expected;
  std::memcpy(&expected, Rec<StyleRecord>(local), sizeof expected);
  const StyleRecord& q = *Rec<StyleRecord>(quote);
  std::memcpy(expected.name, q.name, sizeof expected.name);
  expected.next = q.next;
  expected.functionKey = q.functionKey;
  EXPECT_EQ(NameOf(quote), "Quote");
  EXPECT_NE(q.functionKey, 0) << "the first free key";
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next) {
    if (s == quote) continue;
    EXPECT_NE(Rec<StyleRecord>(s)->functionKey, q.functionKey);
  }
  EXPECT_EQ(std::memcmp(&expected, &q, sizeof expected), 0);
  // A label that names no style copies the list's first.
  Push({std::string("Other"), std::string("Gone")});
  EXPECT_EQ(Run(kCmdCreateStyle), 1);
  ASSERT_TRUE(FindStyle("Other"));
  EXPECT_EQ(Rec<StyleRecord>(FindStyle("Other"))->size, Rec<StyleRecord>(Document.StyleList)->size);
  // A name that is empty names nothing that could be picked again.
  Push({std::string(""), std::string("Local")});
  EXPECT_EQ(Run(kCmdCreateStyle), -2);
}

TEST_F(StyleCommands, SaveAsOntoAUsedNameAsksAndNoChangesNothing) {
  HLOCAL body = FindStyle(DefaultNames.DefaultStyleName);
  ASSERT_TRUE(body);
  std::vector<std::vector<BYTE>> before;
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next) before.push_back(Bytes(s));
  SetCurrentStyle(body);
  DefaultBox.MessageAnswer = kIdNo;
  Push({std::string("Body Text"), std::string("Heading Level")});
  EXPECT_EQ(Run(kCmdCreateStyle), 0);
  EXPECT_STREQ(DefaultBox.LastMessage.text, "Body Text is already used. Do you want to replace it?");
  EXPECT_EQ(DefaultBox.LastMessage.style & 0xFF, kMbIconQuestion | kMbYesNo);
  EXPECT_EQ(DefaultBox.LastMessage.helpContext, 1047);
  std::vector<std::vector<BYTE>> after;
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next) after.push_back(Bytes(s));
  EXPECT_EQ(after, before);
  EXPECT_EQ(StyleChange.CurrentStyle, HLOCAL(0));
}

TEST_F(StyleCommands, SaveAsOntoAUsedNameAnsweredYesCopiesTheSettingsIntoThatRecord) {
  HLOCAL body = FindStyle(DefaultNames.DefaultStyleName);
  ASSERT_TRUE(body);
  StyleRecord kept;
  std::memcpy(&kept, Rec<StyleRecord>(body), sizeof kept);
  Rec<StyleRecord>(body)->flags = kStyleFromSheet;
  DefaultBox.MessageAnswer = kIdYes;
  Push({std::string("Body Text"), std::string("Heading Level")});
  EXPECT_EQ(Run(kCmdCreateStyle), 1);
  EXPECT_EQ(FindStyle("Body Text"), body);
  EXPECT_EQ(StyleChange.CurrentStyle, body);
  StyleRecord expected;
  std::memcpy(&expected, Rec<StyleRecord>(heading), sizeof expected);
  std::memcpy(expected.name, kept.name, sizeof expected.name);
  expected.functionKey = kept.functionKey;
  expected.next = Rec<StyleRecord>(body)->next;
  // The document's own now, and its paragraphs to be laid out again.
  expected.flags = kStyleChanged;
  EXPECT_EQ(std::memcmp(&expected, Rec<StyleRecord>(body), sizeof expected), 0);
}

TEST_F(StyleCommands, SaveAsWithNoStyleLeftCopiesTheDefaultStyle) {
  while (Document.StyleList) RemoveStyle(Document.StyleList);
  Push({std::string("Fresh"), std::string("Gone")});
  EXPECT_EQ(Run(kCmdCreateStyle), 1);
  HLOCAL fresh = FindStyle("Fresh");
  ASSERT_TRUE(fresh);
  EXPECT_STREQ(Rec<StyleRecord>(fresh)->face, "Tms Rmn");
  EXPECT_TRUE(FindStyle(DefaultNames.DefaultStyleName));
}

}  // namespace
