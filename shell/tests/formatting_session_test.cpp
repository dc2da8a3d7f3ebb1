// One session of formatting in the real program on the headless screen,
// by keys and the dialogs: a style by its function key, bold over a word,
// the Font dialog with a face and a size, Custom Line Spacing, and a rule
// round the style's paragraphs through the style commands. Saved and
// opened again it holds what was made; before that, undo takes the steps
// back one by one to the bytes typed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/fontcodes.h"
#include "engine/pools.h"
#include "engine/spacingcodes.h"
#include "formatting_program.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "shell/fontcmd.h"
#include "shell/spacingcmds.h"

namespace {

using Texts = std::vector<std::string>;

// The texts and each paragraph's style by name.
struct Formatted {
  Texts texts;
  std::vector<std::string> styles;
  bool operator==(const Formatted&) const = default;
};

void PrintTo(const Formatted& d, std::ostream* os) {
  for (size_t i = 0; i < d.texts.size(); ++i)
    *os << "\n  " << (i < d.styles.size() ? d.styles[i] : "?") << ": " << testing::PrintToString(d.texts[i]);
}

class FormattingSession : public FormattingProgram {
 protected:
  static std::string NameOf(HLOCAL style) {
    return style ? std::string(Rec<StyleRecord>(style)->name, strnlen(Rec<StyleRecord>(style)->name, 13)) : "";
  }
  Formatted Now() {
    Formatted d{MainTextTexts(), {}};
    for (RecordHandle h : MainTextChain()) d.styles.push_back(NameOf(ParagraphStyle(h)));
    return d;
  }
};

TEST_F(FormattingSession, KeysAndDialogsFormatTheTextItIsSavedAndUndoGoesBackStepByStep) {
  Begin("alpha beta\rgamma delta\repsilon");
  const HLOCAL keyed = AddKeyedStyle("Boxed", 11);
  ASSERT_EQ(Rec<StyleRecord>(keyed)->functionKey, 11);
  // The rule round the style's paragraphs: its lines block handed over
  // as the style dialog does, box lines of style 1 and no colour.
  PushArgString("Boxed");
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdBeginStyleChange, 0, 1), 1);
  for (std::int16_t v : {std::int16_t(0x11), std::int16_t(1), std::int16_t(40), std::int16_t(1), std::int16_t(40),
                         std::int16_t(0)})
    PushArgInt(v);
  PushArgLong(0);
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdSetStyleLines, 0, 1), 1);
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdApplyStyleChanges, 0, 1), 1);
  Pump();
  const WORD ruleFlags = Rec<StyleRecord>(keyed)->ruleFlags;
  ASSERT_EQ(ruleFlags, 0x11);
  DiscardUndo(true);

  // 1. The style by its key, the caret in the second paragraph.
  Select(1, 2, 1, 2);
  Tap(VK_F11);
  Pump();
  EXPECT_EQ(Now().styles, (std::vector<std::string>{NameOf(DefaultStyle()), "Boxed", NameOf(DefaultStyle())}));
  // 2. Bold over "beta" with Ctrl+B.
  Select(0, 6, 0, 10);
  CtrlKey('B');
  Pump();
  EXPECT_EQ(MainTextTexts()[0], "alpha \x02!beta");
  // 3. The Font dialog: the list's first face at 18 points over "gamma".
  Select(1, 0, 1, 5);
  std::string face;
  dialogSteps.push_back([&](HWND dialog) {
    SendDlgItemMessage(dialog, kIdFontFaceList, LB_SETCURSEL, 0, 0);
    SendMessage(dialog, WM_COMMAND, kIdFontFaceList, MAKELPARAM(WORD(0), LBN_SELCHANGE));
    char text[64] = "";
    SendDlgItemMessage(dialog, kIdFontFaceList, LB_GETTEXT, 0, LPARAM(text));
    face = text;
    if (IsWindowEnabled(GetDlgItem(dialog, kIdFontSizeField)))
      SetDlgItemText(dialog, kIdFontSizeField, "18");
    else
      SendDlgItemMessage(dialog, kIdFontSizeList, LB_SELECTSTRING, WPARAM(-1), LPARAM(" 18"));
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Command(kCmdFont), 1);
  ASSERT_FALSE(face.empty());
  FontValues font;
  ASSERT_TRUE(FontInForceAt(MainTextChain()[1], WORD(MainTextTexts()[1].find("gamma") + 5), &font));
  EXPECT_EQ(font.size, 360);
  EXPECT_EQ(std::string(font.face), face);
  // 4. Custom Line Spacing over "epsilon", the amount the dialog offers.
  Select(2, 0, 2, 7);
  dialogSteps.push_back([](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); });
  EXPECT_EQ(Command(kCmdCustomSpacing), 1);
  const std::string spaced = MainTextTexts()[2];
  ASSERT_EQ(spaced.substr(0, 3), "\x03S+") << "a spacing run opens the paragraph";
  const Formatted made = Now();

  SaveAndOpenAgain("SESSION.VLM");
  EXPECT_EQ(Now(), made) << "saved and opened again";
  ASSERT_TRUE(FindStyle("Boxed"));
  EXPECT_EQ(Rec<StyleRecord>(FindStyle("Boxed"))->ruleFlags, ruleFlags);
  EXPECT_EQ(Rec<StyleRecord>(FindStyle("Boxed"))->functionKey, 11);
  EXPECT_EQ(MainTextTexts()[2], spaced);
}

// Undo, before any save, from the last step back to the first.
TEST_F(FormattingSession, EachStepIsUndoneInTurnBackToTheTypedBytes) {
  Begin("alpha beta\rgamma delta\repsilon");
  AddKeyedStyle("Boxed", 11);
  std::vector<Formatted> before;
  before.push_back(Now());
  Select(1, 2, 1, 2);
  Tap(VK_F11);
  Pump();
  before.push_back(Now());
  Select(0, 6, 0, 10);
  CtrlKey('B');
  Pump();
  before.push_back(Now());
  Select(1, 0, 1, 5);
  dialogSteps.push_back([](HWND dialog) {
    SendDlgItemMessage(dialog, kIdFontFaceList, LB_SETCURSEL, 0, 0);
    SendMessage(dialog, WM_COMMAND, kIdFontFaceList, MAKELPARAM(WORD(0), LBN_SELCHANGE));
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Command(kCmdFont), 1);
  before.push_back(Now());
  Select(2, 0, 2, 7);
  dialogSteps.push_back([](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); });
  EXPECT_EQ(Command(kCmdCustomSpacing), 1);
  ASSERT_NE(Now(), before.back());
  for (size_t i = before.size(); i-- > 0;) {
    SCOPED_TRACE(i);
    AltBackspace();
    EXPECT_EQ(Now(), before[i]);
  }
  EXPECT_EQ(MainTextTexts(), (Texts{"alpha beta", "gamma delta", "epsilon"})) << "the bytes typed";
}

}  // namespace
