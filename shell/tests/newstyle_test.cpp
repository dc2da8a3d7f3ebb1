// The New Style dialog in the real program on the headless screen: the
// name typed by keys, OK enabled only for a name that does not start with
// a blank, a long name held to a record's, trailing blanks cut, Save As of
// the shown style under the name, Cancel leaving the styles and the queue
// as they were; and the label pushed for a document and a sheet style.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/stylechanges.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/newstyle.h"
#include "view/commandids.h"

namespace {

std::string NameOf(HLOCAL style) {
  const StyleRecord* s = Rec<StyleRecord>(style);
  return std::string(s->name, strnlen(s->name, sizeof s->name));
}

std::vector<std::string> StyleNames() {
  std::vector<std::string> names;
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) names.push_back(NameOf(h));
  return names;
}

// The settings of a style but its name, key, marks and link.
std::vector<BYTE> Settings(HLOCAL style) {
  StyleRecord s = *Rec<StyleRecord>(style);
  s.flags = 0;
  s.functionKey = 0;
  std::memset(s.name, 0, sizeof s.name);
  s.next = 0;
  const BYTE* b = reinterpret_cast<const BYTE*>(&s);
  return std::vector<BYTE>(b, b + sizeof s);
}

class NewStyle : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ASSERT_TRUE(Start(""));
    Pump();
    ResetArgQueue();
  }
  void TearDown() override {
    ResetArgQueue();
    MarkDocumentSaved();
    Program::TearDown();
  }
  // Keys as a person types them into the dialog: lower-case letters and
  // blanks; the dialog's loop takes them once the step returns.
  static void Keys(const std::string& text) {
    for (char c : text) Tap(c == ' ' ? BYTE(VK_SPACE) : BYTE(c - 'a' + 'A'));
  }
  static std::string FieldText(HWND dialog) {
    char text[64] = "";
    GetDlgItemText(dialog, kIdNewStyleName, text, sizeof text);
    return text;
  }
};

// What is typed, what the field then holds, whether OK can be chosen, and
// the style Enter makes (none when OK is disabled and Enter does nothing).
TEST_F(NewStyle, TypedNameBecomesTheShownStylesCopy) {
  struct Case {
    const char* typed;
    const char* field;
    bool okEnabled;
    const char* made;
  };
  const Case cases[] = {
      {"quote", "quote", true, "quote"},
      {"abcdefghijklmnopqrst", "abcdefghijklm", true, "abcdefghijklm"},
      {"note  ", "note  ", true, "note"},
      {"  lead", "  lead", false, nullptr},
      {"", "", false, nullptr},
  };
  HLOCAL body = DefaultStyle();
  ASSERT_TRUE(body);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<std::string> before = StyleNames();
    std::string field;
    bool okEnabled = false;
    dialogSteps.push_back([&](HWND) { Keys(c.typed); });
    dialogSteps.push_back([&](HWND d) {
      field = FieldText(d);
      okEnabled = IsWindowEnabled(GetDlgItem(d, IDOK));
      Tap(VK_RETURN);
    });
    // Enter on a disabled OK leaves the dialog up: the next step cancels.
    LONG r = Command(kCmdCreateStyle);
    dialogSteps.clear();
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(okEnabled, c.okEnabled);
    EXPECT_EQ(ArgQueue.Head, HLOCAL(0));
    std::vector<std::string> after = StyleNames();
    if (!c.made) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(r, 0);
      continue;
    }
    EXPECT_EQ(r, 1);
    HLOCAL made = FindStyle(c.made);
    ASSERT_TRUE(made);
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(Settings(made), Settings(body));
  }
}

// Cancel after typing a name pushes nothing and makes no style.
TEST_F(NewStyle, CancelLeavesStylesAndQueue) {
  std::vector<std::string> before = StyleNames();
  dialogSteps.push_back([](HWND) { Keys("gone"); });
  dialogSteps.push_back([](HWND) { Tap(VK_ESCAPE); });
  EXPECT_EQ(Command(kCmdCreateStyle), 0);
  EXPECT_EQ(StyleNames(), before);
  EXPECT_EQ(ArgQueue.Head, HLOCAL(0));
}

// The dialog alone pushes the name and the label of the style being
// changed: the mark first for a document's own style, none for a sheet
// style, an empty label when no style is being changed.
TEST_F(NewStyle, PushesNameAndLabelOfTheStyleChanged) {
  HLOCAL body = DefaultStyle();
  ASSERT_TRUE(body);
  struct Case {
    BYTE flags;
    bool current;
    std::string label;
  };
  const std::string bodyName = NameOf(body);
  const Case cases[] = {
      {0, true, "\xB7" + bodyName},
      {kStyleFromSheet, true, bodyName},
      {0, false, ""},
  };
  BYTE kept = Rec<StyleRecord>(body)->flags;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Rec<StyleRecord>(body)->flags = c.flags;
    SetCurrentStyle(c.current ? body : 0);
    dialogSteps.push_back([](HWND) { Keys("mine"); });
    dialogSteps.push_back([](HWND) { Tap(VK_RETURN); });
    EXPECT_EQ(RunNewStyleDialog(Frame.Window), 1);
    char name[kArgStringMax + 1] = "", label[kArgStringMax + 1] = "";
    EXPECT_EQ(PopArgString(name, sizeof name), 1);
    EXPECT_EQ(PopArgString(label, sizeof label), 1);
    EXPECT_STREQ(name, "mine");
    EXPECT_EQ(std::string(label), c.label);
    EXPECT_EQ(ArgQueue.Head, HLOCAL(0));
  }
  Rec<StyleRecord>(body)->flags = kept;
  SetCurrentStyle(0);
}

}  // namespace
