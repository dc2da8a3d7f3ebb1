// The Font command in the real program on the headless screen: a
// paragraph made 18 points through the Font dialog, undone, saved and
// opened again; the dialog's size rules; a Font command whose arguments
// are missing or wrong changes nothing and leaves nothing queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/fontcodes.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "formatting_program.h"
#include "shell/argqueue.h"
#include "shell/editroute.h"
#include "shell/filecmds.h"
#include "shell/fontcmd.h"
#include "testsupport/window_pixels.h"
#include "view/commandids.h"

namespace {

using Texts = std::vector<std::string>;

// Narrows the shared formatting fixture to documents of one paragraph and one saved file. Both
// methods hide the base's longer forms, so a test here that needs a second paragraph must call the
// base's Select by its qualified name.
class FontProgram : public FormattingProgram {
 protected:
  void Select(WORD from, WORD to) { FormattingProgram::Select(0, from, 0, to); }
  void SaveAndOpenAgain() { FormattingProgram::SaveAndOpenAgain("FONT.VLM"); }
};

TEST_F(FontProgram, AParagraphMadeEighteenPointsThroughTheDialogIsSavedAndReadBack) {
  Begin("big words");
  const Texts typed = MainTextTexts();
  Select(0, 9);
  bool fieldEnabled = false;
  int tooBig = 0;
  // The step is queued first because it runs while the Font command below has its dialog open. It
  // writes to locals by reference, which is sound since they outlive that command.
  dialogSteps.push_back([&](HWND dialog) {
    fieldEnabled = IsWindowEnabled(GetDlgItem(dialog, kIdFontSizeField));
    if (fieldEnabled) {
      // A size past the field's range gives none.
      SetDlgItemText(dialog, kIdFontSizeField, "5000");
      tooBig = GetChosenSize(dialog);
      SetDlgItemText(dialog, kIdFontSizeField, "18");
    } else {
      // Entries are matched by their opening characters from the top of the list, and sizes are
      // padded to three places, hence the blank before 18.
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
  // Sizes are stored in twentieths of a point, so 18 points become 18 * 20 = 360. The literal is
  // split because a hex escape takes every hex digit after it and would swallow the "f".
  EXPECT_EQ(made[0].substr(0, 6), "\x1b" "f360,") << "the code opens the paragraph";
  EXPECT_EQ(made[0].substr(made[0].size() - 9), "big words");
  FontValues font;
  ASSERT_TRUE(FontInForceAt(DocumentText.MainTextHead, WORD(made[0].size()), &font));
  EXPECT_EQ(font.size, 360);
  AltBackspace();
  EXPECT_EQ(MainTextTexts(), typed) << "undone";
  // A second undo reverses the first, so the same key brings the formatted text back.
  AltBackspace();
  EXPECT_EQ(MainTextTexts(), made) << "the undo undone";
  SaveAndOpenAgain();
  EXPECT_EQ(MainTextTexts(), made) << "saved and opened again";
}

// Where the example pane has ink (any pixel not the window colour): how
// much, and its bounds.
struct Ink {
  // The bounds start inside out, so the first inked pixel sets all four through min and max; with
  // no ink they stay that way and pixels is 0.
  int pixels = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Ink InkOf(const std::vector<std::uint32_t>& px, int width) {
  const COLORREF w = GetSysColor(COLOR_WINDOW);
  // A COLORREF keeps red in its lowest byte while the pixels keep blue there, so the colour is
  // rebuilt in the pixels' order; the mask below drops their top byte.
  const std::uint32_t window = (std::uint32_t(GetRValue(w)) << 16) | (GetGValue(w) << 8) | GetBValue(w);
  Ink ink;
  for (size_t i = 0; i < px.size(); ++i) {
    if ((px[i] & 0xFFFFFF) == window) continue;
    // Pixels lie row after row: with a width of 100, index 250 is x 50, y 2. The width must not be
    // 0.
    int x = int(i) % width, y = int(i) / width;
    ++ink.pixels;
    ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
    ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
  }
  return ink;
}

TEST_F(FontProgram, TheExampleShowsTheFaceInTheChosenSizeInThePanesMiddle) {
  Begin("big words");
  Select(0, 9);
  int width = 0, height = 0, faces = 0;
  std::vector<std::uint32_t> small, large, smallAgain, otherFace;
  dialogSteps.push_back([&](HWND dialog) {
    HWND pane = GetDlgItem(dialog, kIdFontExample);
    RECT box;
    GetClientRect(pane, &box);
    width = box.right, height = box.bottom;
    faces = int(SendDlgItemMessage(dialog, kIdFontFaceList, LB_GETCOUNT, 0, 0));
    auto face = [&](int i) {
      SendDlgItemMessage(dialog, kIdFontFaceList, LB_SETCURSEL, WPARAM(i), 0);
      // Setting the selection by message does not notify the dialog, so the notification is sent
      // by hand, with its code in the high word of lParam.
      SendMessage(dialog, WM_COMMAND, kIdFontFaceList, MAKELPARAM(WORD(0), LBN_SELCHANGE));
    };
    // The pane painted as the screen asks it to, with the size chosen in
    // the field (or, for a face of fixed sizes, the list's nearest).
    auto shown = [&](int points) {
      if (IsWindowEnabled(GetDlgItem(dialog, kIdFontSizeField))) {
        SetDlgItemInt(dialog, kIdFontSizeField, UINT(points), FALSE);
      } else {
        char text[8];
        std::snprintf(text, sizeof text, "%3d", points);
        SendDlgItemMessage(dialog, kIdFontSizeList, LB_SELECTSTRING, WPARAM(-1), LPARAM(text));
      }
      InvalidateRect(pane, nullptr, TRUE);
      // Paints at once, so that the pixels read next show the size just chosen.
      UpdateWindow(pane);
      return testsupport::ClientPixels(pane);
    };
    face(0);
    small = shown(10);
    large = shown(24);
    // Small again after large: anything of the 24 point text left unerased would make this differ
    // from the first picture.
    smallAgain = shown(10);
    if (faces > 1) {
      face(1);
      otherFace = shown(10);
    }
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Command(kCmdFont), 0);
  ASSERT_GT(width, 0);
  ASSERT_EQ(small.size(), size_t(width) * size_t(height));
  const Ink a = InkOf(small, width), b = InkOf(large, width);
  ASSERT_GT(a.pixels, 0) << "the example shows the face's name";
  // The sizes stand as 2.4 to 1, but only more than 1.5 is asked, which leaves room for rounding
  // to whole pixels.
  EXPECT_GT(b.bottom - b.top, (a.bottom - a.top) * 3 / 2) << "24 points stand taller than 10";
  EXPECT_GT(b.right - b.left, (a.right - a.left) * 3 / 2);
  for (const Ink& ink : {a, b}) {
    // The sum of the edges is twice the centre, so 4 allows the ink to be 2 pixels off; up and
    // down, half the height allows a quarter of it.
    EXPECT_LE(std::abs((ink.left + ink.right) - width), 4) << "centred across";
    EXPECT_LE(std::abs((ink.top + ink.bottom) - height), height / 2) << "centred up and down";
  }
  EXPECT_EQ(smallAgain, small) << "each paint covers the whole pane";
  if (faces > 1) {
    EXPECT_NE(otherFace, small) << "another face shows another name";
  }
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
    // With nothing queued before it, this integer itself stands where the face should be. In each
    // case the queue must be empty afterwards, or the next command would take the leftovers as its
    // own.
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
    // In twentieths of a point: 160, 200, 240, 240 list as 8, 10, 12, the repeated height once.
    // The machine's raster face also lists multiples up to eight times, so 200 and 240 reach 80
    // and 96, and 60, a multiple of both, appears once.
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
  // 11 is as far from 10 as from 12, and the smaller wins.
  EXPECT_EQ(CloserSize({8, 10, 12}, 11), 10);
  EXPECT_EQ(CloserSize({8, 10, 12}, 6), 8) << "the first entry when every one is above";
  EXPECT_EQ(CloserSize({8, 10, 12}, 40), 12);
  // 230 / 20 is 11.5 and rounds up to 12; 229 falls just short of the half and gives 11.
  EXPECT_EQ(RoundToPoints(230), 12);
  EXPECT_EQ(RoundToPoints(229), 11);
}

}  // namespace
