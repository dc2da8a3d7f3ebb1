// The Font command in the real program on the headless screen: a
// paragraph made 18 points through the Font dialog, undone, saved and
// opened again; the dialog's size rules; a Font command whose arguments
// are missing or wrong changes nothing and leaves nothing queued.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/fontcodes.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/editroute.h"
#include "shell/filecmds.h"
#include "shell/fontcmd.h"
#include "view/commandids.h"

namespace {

using Texts = std::vector<std::string>;

class FontProgram : public Program {
 protected:
  void Begin(const std::string& typed) {
    ASSERT_TRUE(Start(""));
    Pump();
    SetFocus(Frame.Window);
    std::filesystem::create_directories(dir / "root" / "DOCS");
    SetUndoDepth(4);
    Type(typed);
    FinishPendingEdits();
    DiscardUndo(true);
  }
  void Select(WORD from, WORD to) {
    RecordHandle h = DocumentText.MainTextHead;
    SetCaret({h, to});
    SetSelection({h, from}, {h, to}, {h, to});
  }
  void SaveAndOpenAgain() {
    const std::string name = "C:\\DOCS\\FONT.VLM";
    PushArgString(name.c_str());
    PushArgInt(0);
    PushArgInt(0);
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdSaveAs, 0, 1), 1);
    Pump();
    PushArgString(name.c_str());
    PushArgInt(std::int16_t(kOpenDocument));
    PushArgInt(0);
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
    Pump();
    LoadWholeBody();
  }
};

TEST_F(FontProgram, AParagraphMadeEighteenPointsThroughTheDialogIsSavedAndReadBack) {
  Begin("big words");
  const Texts typed = MainTextTexts();
  Select(0, 9);
  bool fieldEnabled = false;
  int tooBig = 0;
  dialogSteps.push_back([&](HWND dialog) {
    fieldEnabled = IsWindowEnabled(GetDlgItem(dialog, kIdFontSizeField));
    if (fieldEnabled) {
      // A size past the field's range gives none.
      SetDlgItemText(dialog, kIdFontSizeField, "5000");
      tooBig = GetChosenSize(dialog);
      SetDlgItemText(dialog, kIdFontSizeField, "18");
    } else {
      LRESULT i = SendDlgItemMessage(dialog, kIdFontSizeList, LB_FINDSTRING, WPARAM(-1), LPARAM(" 18"));
      SendDlgItemMessage(dialog, kIdFontSizeList, LB_SETCURSEL, WPARAM(i), 0);
    }
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Command(kCmdFont), 1);
  if (fieldEnabled) {
    EXPECT_EQ(tooBig, -1);
  }
  const Texts made = MainTextTexts();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].substr(0, 6), "\x1b" "f360,") << "the code opens the paragraph";
  EXPECT_EQ(made[0].substr(made[0].size() - 9), "big words");
  FontValues font;
  ASSERT_TRUE(FontInForceAt(DocumentText.MainTextHead, WORD(made[0].size()), &font));
  EXPECT_EQ(font.size, 360);
  AltBackspace();
  EXPECT_EQ(MainTextTexts(), typed) << "undone";
  AltBackspace();
  EXPECT_EQ(MainTextTexts(), made) << "the undo undone";
  SaveAndOpenAgain();
  EXPECT_EQ(MainTextTexts(), made) << "saved and opened again";
}

TEST_F(FontProgram, AFontCommandWhoseArgumentsAreMissingOrWrongChangesNothing) {
  Begin("one two");
  const Texts typed = MainTextTexts();
  Select(0, 3);
  struct {
    const char* what;
    void (*push)();
  } cases[] = {
      {"nothing queued", [] {}},
      {"a word where the size should be", [] { PushArgString("Face"), PushArgInt(0), PushArgLong(0), PushArgString("big"); }},
      {"an integer where the face should be", [] { PushArgInt(1), PushArgInt(0), PushArgLong(0), PushArgInt(240); }},
      {"a size of nothing", [] { PushArgString("Face"), PushArgInt(0), PushArgLong(0), PushArgInt(0); }},
      {"a size past 999 points", [] { PushArgString("Face"), PushArgInt(0), PushArgLong(0), PushArgInt(20000); }},
      {"a colour that is none", [] { PushArgString("Face"), PushArgInt(0), PushArgLong(0x01000000), PushArgInt(240); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.push();
    PushArgInt(240);  // a stale item behind
    EXPECT_EQ(CmdFont(Startup.Instance, Frame.Window, kCmdFont, 0, 1), -2);
    std::int16_t v = 0;
    EXPECT_FALSE(PopArgInt(&v));
    EXPECT_EQ(MainTextTexts(), typed);
  }
}

TEST(FontSizes, EachKindOfFaceListsItsSizes) {
  constexpr WORD kRaster = 0x0001, kDevice = 0x0002, kScalable = 0x0004;
  struct {
    const char* what;
    WORD type;
    std::vector<WORD> heights;
    WORD caps;
    std::vector<int> sizes;
    bool fixed;
  } cases[] = {
      {"a raster device face", kRaster | kDevice, {160, 200, 240, 240}, 0, {8, 10, 12}, true},
      {"a raster device face on a device that scales", kRaster | kDevice, {200}, 0x0100,
       {6, 8, 10, 12, 14, 18, 24, 36, 48}, false},
      {"a raster face of the machine", kRaster, {200, 240}, 0, {10, 12, 20, 24, 30, 36, 40, 48, 50, 60, 70, 72, 80, 84, 96}, true},
      {"a scalable face", kScalable, {}, 0, {6, 8, 10, 12, 14, 18, 24, 36, 48}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool fixed = false;
    EXPECT_EQ(FaceSizes(c.type, c.heights, c.caps, &fixed), c.sizes);
    EXPECT_EQ(fixed, c.fixed);
  }
  EXPECT_EQ(CloserSize({8, 10, 12}, 11), 10);
  EXPECT_EQ(CloserSize({8, 10, 12}, 6), 8) << "the first entry when every one is above";
  EXPECT_EQ(CloserSize({8, 10, 12}, 40), 12);
  EXPECT_EQ(RoundToPoints(230), 12);
  EXPECT_EQ(RoundToPoints(229), 11);
}

}  // namespace
