// Function keys past F10 in the real program on the headless screen: F11
// in the layout view and F12 in the draft view apply the styles holding
// them, and the saved document read back has those styles; the count of
// keys the styles are handed is the keyboard's, at most sixteen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/user.h"
#include "formatting_program.h"
#include "shell/argqueue.h"
#include "testsupport/scoped_env.h"

namespace {

std::string NameOf(HLOCAL style) {
  if (!style) return "";
  const StyleRecord* s = Rec<StyleRecord>(style);
  return std::string(s->name, strnlen(s->name, sizeof s->name));
}

class FunctionKeysProgram : public Program {
 protected:
  void TearDown() override {
    Program::TearDown();
    // The count start-up set is the session's: the next test's own.
    SetFunctionKeyCount(savedCount);
  }
  int savedCount = StyleKeys.FunctionKeyCount;
};

TEST_F(FunctionKeysProgram, F11InTheLayoutViewAndF12InTheDraftViewApplyTheirStylesAndTheFileKeepsThem) {
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  Type("first\rsecond");
  HLOCAL eleven = AddKeyedStyle("Eleven", 11), twelve = AddKeyedStyle("Twelve", 12);
  ASSERT_EQ(Rec<StyleRecord>(eleven)->functionKey, 11);
  ASSERT_EQ(Rec<StyleRecord>(twelve)->functionKey, 12);
  RecordHandle first = DocumentText.MainTextHead, second = NextParagraph(first);
  ASSERT_EQ(Selection.CaretParagraph, second);
  Tap(VK_F11);
  Pump();
  EXPECT_EQ(ParagraphStyle(second), eleven);
  EXPECT_NE(ParagraphStyle(first), eleven);
  // The draft view: the caret up into the first paragraph, then F12.
  CtrlKey('M');
  Pump();
  ASSERT_TRUE(DraftViewShown());
  Tap(VK_UP);
  Pump();
  ASSERT_EQ(Selection.CaretParagraph, first);
  Tap(VK_F12);
  Pump();
  EXPECT_EQ(ParagraphStyle(first), twelve);
  EXPECT_EQ(ParagraphStyle(second), eleven);
  std::filesystem::create_directories(dir / "root" / "DOCS");
  SaveAs("C:\\DOCS\\KEYS.VLM");
  EndProgram();
  ASSERT_TRUE(Start("C:\\DOCS\\KEYS.VLM"));
  Pump();
  first = DocumentText.MainTextHead;
  ASSERT_NE(first, kNoRecord);
  second = NextParagraph(first);
  ASSERT_NE(second, kNoRecord);
  EXPECT_EQ(NameOf(ParagraphStyle(first)), "Twelve");
  EXPECT_EQ(NameOf(ParagraphStyle(second)), "Eleven");
  EXPECT_EQ(Rec<StyleRecord>(FindStyle("Eleven"))->functionKey, 11);
  EXPECT_EQ(Rec<StyleRecord>(FindStyle("Twelve"))->functionKey, 12);
}

// The keyboard's count reaches the style list at start-up: F16 is a key
// a style keeps (and applies) on a keyboard of 16 or 24 keys, not on one
// of 12, and no style is handed a key past F16.
TEST_F(FunctionKeysProgram, TheKeyboardsCountGivesTheStylesTheirKeysUpToF16) {
  const struct {
    const char* keyboard;
    int count;
  } cases[] = {{"12", 12}, {"16", 16}, {"24", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyboard);
    testsupport::ScopedEnv keys("VELMORA_FUNCTION_KEYS", c.keyboard);
    ASSERT_TRUE(Start(""));
    Pump();
    SetFocus(Frame.Window);
    EXPECT_EQ(StyleKeys.FunctionKeyCount, c.count);
    HLOCAL top = AddKeyedStyle("Top", 16);
    BYTE key = Rec<StyleRecord>(top)->functionKey;
    if (c.count == 16) {
      EXPECT_EQ(key, 16);
      Tap(VK_F16);
      Pump();
      EXPECT_EQ(ParagraphStyle(Selection.CaretParagraph), top);
    } else {
      EXPECT_NE(key, 16);
    }
    for (int i = 0; i < 20; ++i) AddKeyedStyle(("Extra" + std::to_string(i)).c_str(), 0);
    for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next)
      EXPECT_LE(Rec<StyleRecord>(s)->functionKey, c.count) << NameOf(s);
    EndProgram();
  }
}

}  // namespace
