// The layout dialogs' ruler in a dialog of the test's own on the headless
// screen: tabs added, refused, selected and dragged by the mouse, column
// bounds moved into the margin fields, keys and letters, the scroll arrows
// held on fixed ticks, and the painting of markers and scale.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/pools.h"
#include "engine_fixture.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "shell/dialogruler.h"
#include "shell/dialogs.h"
#include "shell/measure.h"
#include "shell/startup.h"
#include "testsupport/window_pixels.h"
#include "view/tabruler.h"

namespace {

constexpr WORD kRulerTemplate = 9003;
constexpr WORD kPageWidth = 12240;

struct Script {
  std::vector<std::function<void(HWND)>> steps;
  std::size_t next = 0;
};
Script g_script;
HLOCAL g_description = 0;

LRESULT OwnerProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
    HWND dialog = HWND(LPARAM_LONG(lParam));
    if (g_script.next < g_script.steps.size())
      g_script.steps[g_script.next++](dialog);
    else
      EndDialog(dialog, -99);
    PostMessage(h, WM_NULL, 0, 0);
    return 0;
  }
  return DefWindowProc(h, message, wParam, lParam);
}

BOOL RulerDialogProc(HWND h, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SubclassDialogControls(h);
      CheckRadioButton(h, kTabTypeLeftButton, kTabTypeLeftButton + 3, kTabTypeLeftButton);
      CheckRadioButton(h, kLeaderDotsButton, kLeaderDotsButton + 2, kLeaderDotsButton);
      PrepareDialogRuler(GetDlgItem(h, kDialogRulerId), g_description);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(h, wParam == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

const CommandEntry kRulerRow{kCmdPageLayout, kRulerTemplate, CommandKind::Dialog, RulerDialogProc, nullptr};

struct Stop {
  WORD type, position;
  bool operator==(const Stop&) const = default;
};

ColumnEntry* Columns() { return NearPtrAs<ColumnEntry>(Rec<PageDescription>(g_description)->columns); }
std::vector<Stop> StopsOf(int column) {
  std::vector<Stop> stops;
  const ColumnEntry& c = Columns()[column];
  const TabStop* t = c.tabs ? NearPtrAs<TabStop>(c.tabs) : nullptr;
  for (WORD k = 0; t && k < c.tabCount; ++k) stops.push_back({t[k].type, t[k].position});
  return stops;
}

void SetStops(int column, const std::vector<Stop>& stops) {
  ColumnEntry& c = Columns()[column];
  if (c.tabs) LocalFree(c.tabs);
  c.tabs = stops.empty() ? HLOCAL(0) : NearAlloc(WORD(sizeof(TabStop) * stops.size()));
  for (std::size_t k = 0; k < stops.size(); ++k) NearPtrAs<TabStop>(c.tabs)[k] = {stops[k].type, stops[k].position, 0};
  c.tabCount = WORD(stops.size());
}

using testsupport::PixelAt;

class DialogRulerTest : public EngineRoot {
 protected:
  void SetUp() override {
    EngineRoot::SetUp();
    ResetDialogFramework();
    ResetDialogRuler();
    ResetIntlSettings();
    ReadIntlSettings();
    Startup.Instance = ProgramInstance();
    App.AppInstance = ProgramInstance();
    AddSymbolFace();
    LOGFONT face{};
    face.lfCharSet = 38;
    face.lfPitchAndFamily = 2;
    std::strcpy(face.lfFaceName, "VLMSYM");
    Startup.SymbolFont = CreateFontIndirect(&face);
    ASSERT_TRUE(RegisterRulerClass(ProgramInstance()));
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = ProgramInstance();
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "RulerTestOwner";
    RegisterClass(&wc);
    owner = CreateWindow("RulerTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500, 0, 0,
                         ProgramInstance(), nullptr);
    g_script = {};
    // Two columns with a half-inch gutter on a letter page.
    g_description = NewPageDescription(15840, kPageWidth, 1440, 1440, 1440, 1440);
    PageDescription* d = Rec<PageDescription>(g_description);
    LocalFree(d->columns);
    d->columns = NearAlloc(2 * sizeof(ColumnEntry));
    d->columnCount = 2;
    Columns()[0] = {0, 1440, 4320, 0, 0};
    Columns()[1] = {0, 5040, 10800, 0, 0};
    beeps = MessageBeepCount();
    FixTickCountForTesting(now);
  }
  void TearDown() override {
    ReleaseTickCountForTesting();
    DestroyWindow(owner);
    UnregisterClass("RulerTestOwner", ProgramInstance());
    FreePageDescription(g_description);
    g_description = 0;
    if (Startup.SymbolFont) DeleteObject(Startup.SymbolFont);
    Startup.SymbolFont = 0;
    ResetDialogRuler();
    FreeFieldValidators();
    FreeDialogSubclasses();
    ResetDialogFramework();
    ResetIntlSettings();
    ResetRulerState();
    // The program registers the class itself when it starts.
    UnregisterClass("VlmRulerA", ProgramInstance());
    RulerState.ClassRegistered = false;
    ResetStartup();
    EngineRoot::TearDown();
  }
  LONG Run(std::vector<std::function<void(HWND)>> steps) {
    g_script.steps = std::move(steps);
    return RunCommandDialog(kRulerRow, owner);
  }
  void Advance(DWORD ms) {
    now += ms;
    FixTickCountForTesting(now);
  }
  // The screen point of a page position on the ruler, on its base line.
  static POINT RulerPoint(HWND dialog, int twips, int dy = 0) {
    HWND ruler = GetDlgItem(dialog, kDialogRulerId);
    RECT c;
    GetClientRect(ruler, &c);
    POINT p{(twips - DialogRuler.Origin) / DialogRuler.Pixel, c.bottom / 2 + dy};
    ClientToScreen(ruler, &p);
    return p;
  }
  static void PressAt(POINT p) {
    InputMouseMove(p.x, p.y);
    InputMouseButton(0, TRUE);
  }
  static void ClickAt(POINT p) {
    PressAt(p);
    InputMouseButton(0, FALSE);
  }
  static void Tap(BYTE vk) {
    InputKey(vk, TRUE);
    InputKey(vk, FALSE);
  }
  static void ShiftTap(BYTE vk) {
    InputKey(VK_SHIFT, TRUE);
    Tap(vk);
    InputKey(VK_SHIFT, FALSE);
  }
  static std::string Text(HWND dialog, int id) {
    char text[64] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  // A measure as the fields show it, in inches.
  static std::string Measure(WORD twips) {
    char text[32];
    FormatMeasure(twips, text, kUnitInches);
    return text;
  }
  int Beeps() const { return MessageBeepCount() - beeps; }
  static void SavePng(HWND dialog, const char* name) {
    std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
    std::filesystem::create_directories(png);
    SaveWindowPng(dialog, (png / name).string().c_str());
  }

  HWND owner = 0;
  int beeps = 0;
  DWORD now = 10000;
};

TEST_F(DialogRulerTest, ClicksAddSelectAndRefuseTabsAndDragsStopAtTheNextMarker) {
  LONG result = Run({
      [&](HWND d) {
        EXPECT_EQ(DialogRuler.Pixel, 15);
        EXPECT_EQ(DialogRuler.Tick, 90);
        // A click inside the first column adds a left tab there.
        ClickAt(RulerPoint(d, 2880));
      },
      [&](HWND d) {
        EXPECT_EQ(GetFocus(), GetDlgItem(d, kDialogRulerId));
        EXPECT_EQ(StopsOf(0), (std::vector<Stop>{{kTabTypeLeft, 1440}}));
        EXPECT_EQ(DialogRuler.Cursor, 2880);
        // In the gutter: a beep and nothing.
        ClickAt(RulerPoint(d, 4680));
      },
      [&](HWND d) {
        EXPECT_EQ(Beeps(), 1);
        EXPECT_EQ(StopsOf(0).size(), 1u);
        EXPECT_TRUE(StopsOf(1).empty());
        // A right tab with the hyphen leader in the second column.
        CheckRadioButton(d, kTabTypeLeftButton, kTabTypeLeftButton + 3, kTabTypeLeftButton + 2);
        CheckDlgButton(d, kLeaderCheck, 1);
        CheckRadioButton(d, kLeaderDotsButton, kLeaderDotsButton + 2, kLeaderHyphensButton);
        ClickAt(RulerPoint(d, 5400));
      },
      [&](HWND d) {
        EXPECT_EQ(StopsOf(1), (std::vector<Stop>{{WORD(kTabTypeRight | kTabLeaderHyphens), 360}}));
        // A click on the existing stop selects it instead of adding one.
        ClickAt(RulerPoint(d, 2880));
      },
      [&](HWND d) {
        EXPECT_EQ(StopsOf(0).size(), 1u);
        EXPECT_EQ(Columns()[0].tabs ? NearPtrAs<TabStop>(Columns()[0].tabs)[0].rulerState & kTabSelected : 0, kTabSelected);
        SavePng(d, "dialog_ruler.png");
        // Dragged far right: it stops before touching the column's right bound.
        PressAt(RulerPoint(d, 2880));
        POINT far = RulerPoint(d, 2880);
        InputMouseMove(far.x + 400, far.y);
        InputMouseButton(0, FALSE);
      },
      [&](HWND) {
        // The left tab's glyph ends a pixel right of its place, the bound's
        // begins five pixels left of its own.
        EXPECT_EQ(StopsOf(0), (std::vector<Stop>{{kTabTypeLeft, 4320 - 5 * 15 - 15 - 1440}}));
        Tap(VK_ESCAPE);
      },
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_script.next, g_script.steps.size());
}

TEST_F(DialogRulerTest, AMovedLeftBoundKeepsItsTabsOnThePageAndBecomesTheMargin) {
  SetStops(0, {{kTabTypeLeft, 1440}, {kTabTypeCenter, 2880}});
  LONG result = Run({
      [&](HWND d) {
        // The left bound pressed and moved 16 pixels (240 twips) right.
        PressAt(RulerPoint(d, 1440));
      },
      [&](HWND d) {
        EXPECT_EQ(Columns()[0].rulerState & kLeftBoundSelected, kLeftBoundSelected);
        EXPECT_EQ(DialogRuler.Cursor, 1440);
        POINT p = RulerPoint(d, 1440);
        InputMouseMove(p.x + 16, p.y);
        InputMouseButton(0, FALSE);
      },
      [&](HWND d) {
        EXPECT_EQ(Columns()[0].left, 1680);
        EXPECT_EQ(StopsOf(0), (std::vector<Stop>{{kTabTypeLeft, 1200}, {kTabTypeCenter, 2640}}));
        EXPECT_EQ(Rec<PageDescription>(g_description)->leftMargin, 1680);
        EXPECT_EQ(Text(d, kLeftMarginField), Measure(1680));
        // Two columns: the one gap is the gutter.
        EXPECT_EQ(Text(d, kGutterField), Measure(720));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kGutterField)));
        // End: the last right bound; Shift+Right moves it until the page's edge.
        Tap(VK_END);
      },
      [&](HWND d) {
        EXPECT_EQ(Columns()[1].rulerState & kRightBoundSelected, kRightBoundSelected);
        EXPECT_EQ(DialogRuler.Cursor, 10800);
        EXPECT_GT(DialogRuler.Origin, 0);
        for (int i = 0; i < 20; ++i) ShiftTap(VK_RIGHT);
        (void)d;
      },
      [&](HWND d) {
        EXPECT_EQ(Columns()[1].right, kPageWidth);
        EXPECT_EQ(Rec<PageDescription>(g_description)->rightMargin, 0);
        EXPECT_EQ(Text(d, kRightMarginField), Measure(0));
        // Home: the first left bound, the ruler back at the page's start.
        Tap(VK_HOME);
      },
      [&](HWND) {
        EXPECT_EQ(DialogRuler.Origin, 960);
        EXPECT_EQ(DialogRuler.Cursor, 1680);
        Tap(VK_ESCAPE);
      },
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_script.next, g_script.steps.size());
}

// In Page Layout the gutter has no unit button of its own (25591 is the
// Lines page's colour bar there): a moved bound writes the gutter in the
// margins' unit and leaves 25591 alone.
TEST_F(DialogRulerTest, InPageLayoutTheGutterTakesTheMarginsUnitAndLeavesTheColourBarAlone) {
  char centimetres[32] = "";
  LoadUnitName(centimetres, kUnitCentimeters);
  LONG result = Run({
      [&](HWND d) {
        SetDlgItemText(d, kMarginUnitButton, centimetres);
        SetDlgItemText(d, kGutterUnitButton, "");
        PressAt(RulerPoint(d, 4320));
      },
      [&](HWND d) {
        POINT p = RulerPoint(d, 4320);
        InputMouseMove(p.x + 16, p.y);
        InputMouseButton(0, FALSE);
      },
      [&](HWND d) {
        EXPECT_EQ(Columns()[0].right, 4560);
        char gap[32];
        FormatMeasure(480, gap, kUnitCentimeters);
        EXPECT_EQ(Text(d, kGutterField), gap);
        EXPECT_EQ(Text(d, kGutterUnitButton), "");
        Tap(VK_ESCAPE);
      },
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_script.next, g_script.steps.size());
}

TEST_F(DialogRulerTest, KeysAndLettersEditTabsAtTheCursor) {
  SetStops(1, {{kTabTypeLeft, 720}, {kTabTypeDecimal, 1440}});
  std::vector<Stop> full;
  for (WORD k = 0; k < kMaxColumnTabs; ++k) full.push_back({kTabTypeLeft, WORD(10 + k * 16)});
  LONG result = Run({
      [&](HWND d) {
        ClickAt(RulerPoint(d, 4680));  // in the gutter: the cursor there
      },
      [&](HWND) {
        ASSERT_EQ(Beeps(), 1);
        // Ten ticks left into the first column, then "l".
        for (int i = 0; i < 10; ++i) Tap(VK_LEFT);
        InputText("l");
      },
      [&](HWND) {
        EXPECT_EQ(StopsOf(0), (std::vector<Stop>{{kTabTypeLeft, 4680 - 900 - 1440}}));
        // A capital adds the dot leader.
        for (int i = 0; i < 3; ++i) Tap(VK_LEFT);
        InputText("C");
      },
      [&](HWND) {
        EXPECT_EQ(StopsOf(0), (std::vector<Stop>{{WORD(kTabTypeCenter | kTabLeaderDots), 2070},
                                                 {kTabTypeLeft, 2340}}));
        // Off every marker: nothing selected, Delete changes nothing.
        for (int i = 0; i < 5; ++i) Tap(VK_LEFT);
        Tap(VK_DELETE);
      },
      [&](HWND) {
        EXPECT_EQ(StopsOf(0).size(), 2u);
        EXPECT_FALSE(HasRulerSelection(Rec<PageDescription>(g_description)));
        // "A" selects every tab; Delete packs every column to nothing.
        InputText("a");
      },
      [&](HWND) {
        EXPECT_EQ(DialogRuler.Cursor, 1440);
        EXPECT_TRUE(HasRulerSelection(Rec<PageDescription>(g_description)));
        Tap(VK_DELETE);
      },
      [&](HWND) {
        EXPECT_TRUE(StopsOf(0).empty());
        EXPECT_TRUE(StopsOf(1).empty());
        EXPECT_EQ(Columns()[0].tabs, HLOCAL(0));
        // A column of 255 stops takes no more.
        SetStops(1, full);
        DialogRuler.Cursor = 5040 + 10 + 254 * 16 + 200;
        InputText("l");
      },
      [&](HWND) {
        EXPECT_EQ(Beeps(), 2);
        EXPECT_EQ(StopsOf(1).size(), std::size_t(kMaxColumnTabs));
        Tap(VK_ESCAPE);
      },
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_script.next, g_script.steps.size());
}

TEST_F(DialogRulerTest, AHeldArrowScrollsByATickThenTwoAndStopsAtThePageEdge) {
  std::vector<int> origins;
  std::vector<std::function<void(HWND)>> steps;
  steps.push_back([&](HWND d) {
    RECT r;
    GetWindowRect(GetDlgItem(d, kRulerScrollRight), &r);
    PressAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  });
  // Each step sees the repeats of the steps before it.
  for (int i = 0; i < 12; ++i)
    steps.push_back([&, i](HWND) {
      origins.push_back(DialogRuler.Origin);
      Advance(i < 3 ? 35 : 15);
    });
  steps.push_back([&](HWND) { origins.push_back(DialogRuler.Origin); });
  // Held long enough to reach the page's right edge and no farther.
  for (int i = 0; i < 60; ++i) steps.push_back([&](HWND) { Advance(15); });
  steps.push_back([&](HWND d) {
    RECT c;
    GetClientRect(GetDlgItem(d, kDialogRulerId), &c);
    EXPECT_EQ(DialogRuler.Origin, kPageWidth - c.right * 15);
    InputMouseButton(0, FALSE);
    SavePng(d, "dialog_ruler_scrolled.png");
    Tap(VK_ESCAPE);
  });
  EXPECT_EQ(Run(std::move(steps)), 0);
  ASSERT_EQ(origins.size(), 13u);
  // Ten repeats of one tick, then two ticks a repeat.
  EXPECT_EQ(origins[0], 0);
  EXPECT_EQ(origins[1], 90);
  EXPECT_EQ(origins[10], 900);
  EXPECT_EQ(origins[11], 1080);
  EXPECT_EQ(origins[12], 1260);
}

TEST_F(DialogRulerTest, MarkersAndTheScaleArePaintedAndAnUnknownUnitCountsAsInches) {
  SetStops(0, {{kTabTypeRight, 1500}});
  Rec<PageDescription>(g_description)->marginUnit = 9;
  LONG result = Run({
      [&](HWND d) {
        EXPECT_EQ(DialogRuler.Tick, 90);
        HWND ruler = GetDlgItem(d, kDialogRulerId);
        UpdateWindow(ruler);
        RECT c;
        GetClientRect(ruler, &c);
        int base = c.bottom / 2;
        auto at = [&](int px, int y) {
          POINT p{px, y};
          ClientToScreen(ruler, &p);
          return PixelAt(d, p);
        };
        // Ticks rise from the base line: an inch the whole upper half, a
        // half inch half of it.
        EXPECT_EQ(at(96, 0), RGB(0, 0, 0));
        EXPECT_EQ(at(48, base - base / 2), RGB(0, 0, 0));
        EXPECT_EQ(at(48, base - base / 2 - 1), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(at(100, base), RGB(0, 0, 0));
        // The right tab's stem at its place, nothing beside it.
        RECT r = GetTabMarkerRect(kTabTypeRight, 2940 / 15, base);
        EXPECT_EQ(at(r.left, r.top + 4), RGB(0, 0, 0));
        EXPECT_EQ(at(r.left + 3, r.top + 4), GetSysColor(COLOR_WINDOW));
        SavePng(d, "dialog_ruler_markers.png");
        Tap(VK_ESCAPE);
      },
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
