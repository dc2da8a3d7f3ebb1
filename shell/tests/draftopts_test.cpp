// Options > Draft Mode Options in the real program on the headless screen,
// answered as a person would: the colour bar picked by a click and stepped
// by the arrow keys, the options checked; what it keeps in WIN.INI, that it
// is still there after a restart, and that the draft view shows it at once.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/documenttext.h"
#include "engine/shown.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/profile.h"
#include "program_fixture.h"
#include "shell/document.h"
#include "shell/draftopts.h"
#include "testsupport/window_pixels.h"
#include "typed_document.h"
#include "view/draft.h"
#include "view/viewcmds.h"

namespace {


class DraftOptions : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ResetDocumentLife();
  }
  void TearDown() override {
    MarkDocumentSaved();
    Program::TearDown();
  }
  void StartInDraft() {
    ASSERT_TRUE(Start(Sample("full.vlm")));
    Pump();
    // A paragraph of several rows, whose wrapping the first-line indent
    // changes.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "words" + std::to_string(i) + " ";
    TypeAtStart(words);
    SendMessage(Frame.Window, WM_COMMAND, kCmdDraftMode, 0);
    Pump();
    ASSERT_TRUE(DraftTableReady());
  }
  void Restart() {
    MarkDocumentSaved();
    EndProgram();
    ResetView();
    ResetSettings();
    ResetCommandLine();
    StartInDraft();
  }
  static std::string Key(const char* key) {
    char value[128] = "";
    GetProfileString(kProgramSection, key, "<none>", value, sizeof value);
    return value;
  }
  static void Ok(HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); }
  // A person picks an attribute in the list.
  static void PickAttribute(HWND dialog, int index) {
    SendDlgItemMessage(dialog, kIdDraftAttributeList, LB_SETCURSEL, WPARAM(index), 0);
    SendMessage(dialog, WM_COMMAND, kIdDraftAttributeList,
                MAKELONG(WORD(GetDlgItem(dialog, kIdDraftAttributeList)), LBN_SELCHANGE));
  }
  // A click on a cell of the colour bar.
  static void ClickCell(HWND dialog, int cell) {
    HWND bar = GetDlgItem(dialog, kIdDraftColourBar);
    RECT r{};
    GetClientRect(bar, &r);
    POINT at{cell * (r.right / kTextColourCount) + r.right / (2 * kTextColourCount), r.bottom / 2};
    ClientToScreen(bar, &at);
    InputMouseMove(at.x, at.y);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessage(dialog, &m)) DispatchMessage(&m);
    }
  }
  static void KeyOnBar(HWND dialog, WORD key) {
    HWND bar = GetDlgItem(dialog, kIdDraftColourBar);
    SetFocus(bar);
    SendMessage(bar, WM_KEYDOWN, key, 1);
  }
  // Whether the example's inside (its frame left out) shows ink of one of
  // the eight colours: a pixel nearer to it than to any other (the
  // smoothed edges of the letters lie between it and the background).
  static bool ExampleShows(HWND dialog, int colour) {
    HWND pane = GetDlgItem(dialog, kIdDraftExample);
    RECT r{};
    GetClientRect(pane, &r);
    HDC dc = GetDC(pane);
    auto nearest = [](COLORREF c) {
      int best = 0;
      long bestDistance = -1;
      for (int i = 0; i < kTextColourCount; ++i) {
        COLORREF p = DraftPaletteColour(i);
        long dr = long(GetRValue(c)) - GetRValue(p), dg = long(GetGValue(c)) - GetGValue(p),
             db = long(GetBValue(c)) - GetBValue(p);
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
          best = i;
          bestDistance = d;
        }
      }
      return best;
    };
    bool found = false;
    for (int y = 1; y < r.bottom - 1 && !found; ++y)
      for (int x = 1; x < r.right - 1 && !found; ++x) found = nearest(GetPixel(dc, x, y)) == colour;
    ReleaseDC(pane, dc);
    return found;
  }
  std::vector<uint32_t> DraftPixels() {
    HideDraftCaret();
    std::vector<uint32_t> out = testsupport::ClientPixels(Draft.Window);
    ShowDraftCaret();
    return out;
  }
  // The rows laid out afresh from the first shown row and painted.
  std::vector<uint32_t> FreshDraftPixels() {
    SetupDraftView(false, kNoRecord, 0);
    InvalidateRect(Draft.Window, nullptr, TRUE);
    UpdateWindow(Draft.Window);
    Pump();
    return DraftPixels();
  }
};

TEST_F(DraftOptions, ColoursAndOptionsAreKeptShownAtOnceAndReadBackAfterARestart) {
  StartInDraft();
  // An OK that changes nothing writes nothing.
  std::string before = WinIni();
  dialogSteps.push_back([](HWND d) { Ok(d); });
  EXPECT_EQ(Command(kCmdDraftOptions), 1);
  EXPECT_EQ(WinIni(), before);
  EXPECT_EQ(Draft.FirstLineIndent, 0);
  std::vector<uint32_t> plain = DraftPixels();

  // Bold (magenta by default) stepped right wraps to black; Italic
  // clicked to green, then Left from there to yellow; the first line
  // indented.
  bool boldBlack = false, boldMagenta = true, italicYellow = false, italicGreen = true;
  dialogSteps.push_back([&](HWND d) {
    EXPECT_FALSE(IsDlgButtonChecked(d, kIdDraftFirstLineIndent));
    EXPECT_EQ(SendDlgItemMessage(d, kIdDraftAttributeList, LB_GETCOUNT, 0, 0), kDraftColourEntries);
    PickAttribute(d, 2);
    KeyOnBar(d, VK_RIGHT);
    boldBlack = ExampleShows(d, 0);
    boldMagenta = ExampleShows(d, 7);
    PickAttribute(d, 3);
    ClickCell(d, 4);
    KeyOnBar(d, VK_LEFT);
    italicYellow = ExampleShows(d, 3);
    italicGreen = ExampleShows(d, 4);
    CheckDlgButton(d, kIdDraftFirstLineIndent, 1);
    Ok(d);
  });
  EXPECT_EQ(Command(kCmdDraftOptions), 1);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_TRUE(boldBlack);
  EXPECT_FALSE(boldMagenta);
  EXPECT_TRUE(italicYellow);
  EXPECT_FALSE(italicGreen);
  EXPECT_NE(WinIni().find("DmColors= 6 2 0 3 7 7 7 7 7 7 7 7 7 7 7 7 5\n"), std::string::npos) << WinIni();
  EXPECT_EQ(std::stoi(Key("Display")) & kDraftFirstLineIndent, kDraftFirstLineIndent);
  EXPECT_EQ(Draft.Colours[2], 0);
  EXPECT_EQ(Draft.Colours[3], 3);
  EXPECT_EQ(GetDraftAttributeColor(0x04), DraftPaletteColour(0));
  // The rows were laid out and painted again with the indent.
  EXPECT_EQ(Draft.FirstLineIndent, kDraftIndentColumns);
  std::vector<uint32_t> shown = DraftPixels();
  EXPECT_NE(shown, plain);
  EXPECT_TRUE(shown == FreshDraftPixels());

  Restart();
  EXPECT_EQ(Settings.DraftColours[2], 0);
  EXPECT_EQ(Settings.DraftColours[3], 3);
  EXPECT_EQ(Draft.Colours[3], 3);
  EXPECT_TRUE(::Shown.DisplayOptions & kDraftFirstLineIndent);
  EXPECT_EQ(Draft.FirstLineIndent, kDraftIndentColumns);
  // The dialog shows what was kept; Cancel keeps it.
  before = WinIni();
  dialogSteps.push_back([](HWND d) {
    EXPECT_TRUE(IsDlgButtonChecked(d, kIdDraftFirstLineIndent));
    EXPECT_TRUE(IsDlgButtonChecked(d, kIdDraftTabsAndReturns));
    PickAttribute(d, 3);
    KeyOnBar(d, VK_RIGHT);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Command(kCmdDraftOptions), 0);
  EXPECT_EQ(WinIni(), before);
  EXPECT_EQ(Settings.DraftColours[3], 3);
}

}  // namespace
