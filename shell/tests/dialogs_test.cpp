// The dialog framework driven by real keys and clicks on the headless
// screen: validators on Tab, Enter, Escape and clicks, text selected on
// focus, the unit button, a colour bar and an example pane routed to their
// dialog, a ruler arrow and the spin button repeating on fixed ticks, and
// the dispatcher's dialog step with the argument queue and nested contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/clicker.h"
#include "shell/dialogs.h"
#include "shell/measure.h"
#include "shell/startup.h"
#include "testsupport/window_pixels.h"

namespace {

constexpr WORD kTestTemplate = 9001;
constexpr WORD kQuickTemplate = 9002;
constexpr int kCount = 100, kLength = 101, kUnitButton = 102, kSpin = 103, kColourBar = 25591,
              kRulerArrow = 25700, kExample = 7145;
constexpr COLORREF kExampleColour = RGB(200, 0, 0);

// What the dialog and its routes saw.
struct Seen {
  std::vector<std::pair<WORD, DWORD>> spin;  // notification code, tick
  std::vector<WPARAM> barKeys;
  std::vector<DWORD> rulerTicks;
  std::vector<WPARAM> otherCommands;
  int paints = 0;
};
Seen g_seen;

// Steps run one at a time when the dialog's loop has nothing left to do
// (WM_ENTERIDLE to the owner), so each sees the effect of the one before.
struct Script {
  std::vector<std::function<void(HWND)>> steps;
  std::size_t next = 0;
};
Script g_script;

LRESULT OwnerProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
    HWND dialog = HWND(LPARAM_LONG(lParam));
    if (g_script.next < g_script.steps.size())
      g_script.steps[g_script.next++](dialog);
    else
      EndDialog(dialog, -99);  // a script that did not end its dialog
    // Fixed ticks make no message of their own: the loop must find one.
    PostMessage(h, WM_NULL, 0, 0);
    return 0;
  }
  return DefWindowProc(h, message, wParam, lParam);
}

std::string Text(HWND dialog, int id) {
  char text[64] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// The dialog ends as its spin button is pressed (with this value; 0: it does not).
int g_endOnPress = 0;

BOOL FrameworkProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SubclassDialogControls(h);
      AddIntegerValidator(h, kCount, 1, 10, 0);
      AddMeasureValidator(h, kLength, kUnitButton, 0);
      SetDlgItemInt(h, kCount, 5, FALSE);
      SetMeasureField(h, 0, kUnitButton, kLength, kUnitInches, 1440);
      return TRUE;
    case WM_COMMAND:
      if (wParam == kSpin) {
        WORD code = HIWORD(LPARAM_LONG(lParam));
        g_seen.spin.push_back({code, GetTickCount()});
        if (code == kClickerPressedCode && g_endOnPress) EndDialog(h, g_endOnPress);
        if (code == kClickerStepCode) SpinMeasure(h, kUnitButton, kLength, kSpinUp);
        return TRUE;
      }
      if (wParam == kUnitButton) {
        BYTE unit = ParseUnitName(Text(h, kUnitButton).c_str());
        WORD twips = ParseMeasure(Text(h, kLength).c_str(), unit);
        SetMeasureField(h, 0, kUnitButton, kLength, CycleUnit(unit), twips);
        return TRUE;
      }
      // A command that no control sent (a posted one).
      if (wParam != IDOK && wParam != IDCANCEL && LPARAM_LONG(lParam) == 0) g_seen.otherCommands.push_back(wParam);
      if (wParam == IDOK || wParam == IDCANCEL) {
        FreeFieldValidators();
        EndDialog(h, wParam == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

LRESULT StepBar(HWND, HWND, UINT, WPARAM key, LPARAM) {
  g_seen.barKeys.push_back(key);
  return 0;
}
LRESULT ScrollRuler(HWND, HWND, UINT, WPARAM, LPARAM) {
  g_seen.rulerTicks.push_back(GetTickCount());
  return 0;
}
LRESULT PaintExample(HWND, HWND control, UINT, WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  RECT r;
  GetClientRect(control, &r);
  HBRUSH brush = CreateSolidBrush(kExampleColour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  EndPaint(control, &ps);
  ++g_seen.paints;
  return 0;
}
constexpr ControlRoute kRoutes[] = {
    {kCmdPageLayout, kColourBar, kColourBar, RouteKind::ColourBar, StepBar},
    {kCmdPageLayout, kRulerArrow, kRulerArrow, RouteKind::RulerScroll, ScrollRuler},
    {kCmdPageLayout, kExample, kExample, RouteKind::Paint, PaintExample},
};

const CommandEntry kTestRow{kCmdPageLayout, kTestTemplate, CommandKind::Dialog, FrameworkProc, nullptr};

using testsupport::PixelAt;

class DialogFramework : public EngineRoot {
 protected:
  void SetUp() override {
    EngineRoot::SetUp();
    ResetDialogFramework();
    ResetArgQueue();
    ResetIntlSettings();
    ReadIntlSettings();
    Startup.Instance = ProgramInstance();
    App.AppInstance = ProgramInstance();
    ASSERT_EQ(CLICKERINIT(ProgramInstance()), 1);
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = ProgramInstance();
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "DialogTestOwner";
    RegisterClass(&wc);
    owner = CreateWindow("DialogTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500, 0, 0,
                         ProgramInstance(), nullptr);
    g_seen = {};
    g_script = {};
    g_endOnPress = 0;
    AddControlRoutes(kRoutes);
    beeps = MessageBeepCount();
    DefaultBox.MessageCount = 0;
    DefaultBox.LastMessage = {};
    FixTickCountForTesting(now);
  }
  void TearDown() override {
    ReleaseTickCountForTesting();
    DestroyWindow(owner);
    UnregisterClass("DialogTestOwner", ProgramInstance());
    FreeFieldValidators();
    FreeDialogSubclasses();
    ResetDialogFramework();
    ResetArgQueue();
    ResetIntlSettings();
    ResetStartup();
    EngineRoot::TearDown();
  }
  LONG Run(std::vector<std::function<void(HWND)>> steps) {
    g_script.steps = std::move(steps);
    return RunCommandDialog(kTestRow, owner);
  }
  void Advance(DWORD ms) {
    now += ms;
    FixTickCountForTesting(now);
  }
  static POINT CentreOf(HWND dialog, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static void Press(HWND dialog, int id) {
    POINT p = CentreOf(dialog, id);
    InputMouseMove(p.x, p.y);
    InputMouseButton(0, TRUE);
  }
  static void Release() { InputMouseButton(0, FALSE); }
  static void Click(HWND dialog, int id) {
    Press(dialog, id);
    Release();
  }
  static void Tap(BYTE vk) {
    InputKey(vk, TRUE);
    InputKey(vk, FALSE);
  }
  static HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
  static DWORD Selection(HWND dialog, int id) { return DWORD(SendDlgItemMessage(dialog, id, EM_GETSEL, 0, 0)); }
  int Beeps() const { return MessageBeepCount() - beeps; }

  HWND owner = 0;
  int beeps = 0;
  DWORD now = 10000;
};

TEST_F(DialogFramework, FieldsAreCheckedOnTabEnterAndClicksAndControlsReachTheirDialog) {
  LONG result = Run({
      [&](HWND d) {
        // The first field has the focus with its text selected; the
        // example pane was painted by the dialog's painter.
        EXPECT_EQ(GetFocus(), Item(d, kCount));
        EXPECT_EQ(Selection(d, kCount), MAKELONG(0, 1));
        EXPECT_EQ(DialogContextId(), kCmdPageLayout);
        EXPECT_EQ(App.ModalLevel, 1);
        EXPECT_GT(g_seen.paints, 0);
        EXPECT_EQ(PixelAt(d, CentreOf(d, kExample)), kExampleColour);
        std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
        std::filesystem::create_directories(png);
        SaveWindowPng(d, (png / "dialog_framework.png").string().c_str());
        InputText("0");
      },
      [&](HWND d) {
        EXPECT_EQ(Text(d, kCount), "0");
        Tap(VK_TAB);  // 0 is below the minimum
      },
      [&](HWND d) {
        EXPECT_EQ(Beeps(), 1);
        EXPECT_EQ(GetFocus(), Item(d, kCount));
        Tap(VK_BACK);
        InputText("7");
        Tap(VK_TAB);
      },
      [&](HWND d) {
        // Entered by Tab: the whole text is selected.
        EXPECT_EQ(GetFocus(), Item(d, kLength));
        EXPECT_EQ(Text(d, kLength), "1.00");
        EXPECT_EQ(Selection(d, kLength), MAKELONG(0, 4));
        InputKey(VK_SHIFT, TRUE);
        Tap(VK_TAB);
        InputKey(VK_SHIFT, FALSE);
      },
      [&](HWND d) {
        EXPECT_EQ(GetFocus(), Item(d, kCount));
        Tap(VK_TAB);
      },
      [&](HWND d) {
        EXPECT_EQ(GetFocus(), Item(d, kLength));
        InputText("abc");
        Tap(VK_RETURN);  // not a measure: the dialog stays
      },
      [&](HWND d) {
        EXPECT_EQ(Beeps(), 2);
        EXPECT_TRUE(IsWindowVisible(d));
        Click(d, kCount);  // lost while the field is wrong
      },
      [&](HWND d) {
        EXPECT_EQ(Beeps(), 3);
        EXPECT_EQ(GetFocus(), Item(d, kLength));
        for (int i = 0; i < 3; ++i) Tap(VK_BACK);
        InputText("2.5");
        Advance(1000);  // not a double click with the lost one
        Click(d, kCount);
      },
      [&](HWND d) {
        // Entered by a click: the caret stays where the click put it.
        EXPECT_EQ(GetFocus(), Item(d, kCount));
        DWORD sel = Selection(d, kCount);
        EXPECT_EQ(LOWORD(sel), HIWORD(sel));
        Click(d, kUnitButton);
      },
      [&](HWND d) {
        EXPECT_EQ(Text(d, kUnitButton), "centimeters");
        EXPECT_EQ(Text(d, kLength), "6.35");
        Click(d, kColourBar);
      },
      [&](HWND d) {
        EXPECT_EQ(GetFocus(), Item(d, kColourBar));
        Tap(VK_RIGHT);
        Tap(VK_RIGHT);
        Tap(VK_LEFT);
      },
      [&](HWND d) {
        // The bar keeps the arrows: the focus did not move through the group.
        EXPECT_EQ(GetFocus(), Item(d, kColourBar));
        EXPECT_EQ(g_seen.barKeys, (std::vector<WPARAM>{VK_RIGHT, VK_RIGHT, VK_LEFT}));
        ShowControlGroup(d, kCount, 0);
        EXPECT_FALSE(IsWindowVisible(Item(d, kCount)));
        EXPECT_FALSE(IsWindowEnabled(Item(d, kCount)));
        EXPECT_TRUE(IsWindowVisible(Item(d, kLength)));
        ShowControlGroup(d, kCount, kGroupShow);
        EXPECT_TRUE(IsWindowVisible(Item(d, kCount)));
        EXPECT_TRUE(IsWindowEnabled(Item(d, kCount)));
        Click(d, kLength);
      },
      [&](HWND d) {
        EXPECT_EQ(GetFocus(), Item(d, kLength));
        Tap(VK_ESCAPE);  // the focus goes to Cancel, and the dialog is cancelled
      },
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_script.next, g_script.steps.size());
  EXPECT_EQ(DialogContext, nullptr);
  EXPECT_EQ(App.ModalLevel, 0);
}

TEST_F(DialogFramework, AHeldRulerArrowRepeatsEvery35MsThreeTimesThenEvery15) {
  DWORD pressed = 0;
  std::vector<std::function<void(HWND)>> steps;
  steps.push_back([&](HWND d) {
    pressed = now;
    Press(d, kRulerArrow);
  });
  for (int i = 0; i < 30; ++i) steps.push_back([&](HWND) { Advance(5); });
  steps.push_back([&](HWND) { Release(); });
  steps.push_back([&](HWND) {
    Advance(100);  // released: no more repeats
  });
  steps.push_back([&](HWND) { Tap(VK_ESCAPE); });
  EXPECT_EQ(Run(std::move(steps)), 0);
  std::vector<DWORD> after;
  for (DWORD t : g_seen.rulerTicks) after.push_back(t - pressed);
  EXPECT_EQ(after, (std::vector<DWORD>{35, 70, 105, 120, 135, 150}));
}

TEST_F(DialogFramework, TheSpinButtonStepsItsFieldSlowlyThenFastAndOnItsRelease) {
  DWORD pressed = 0;
  std::vector<std::function<void(HWND)>> steps;
  // A click: pressed, released, then the step of the click.
  steps.push_back([&](HWND d) { Click(d, kSpin); });
  steps.push_back([&](HWND d) {
    EXPECT_EQ(Text(d, kLength), "1.05");
    std::vector<WORD> codes;
    for (auto [code, tick] : g_seen.spin) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<WORD>{2, 3, 0}));
    g_seen.spin.clear();
    pressed = now;
    Press(d, kSpin);
  });
  for (int i = 0; i < 260; ++i) steps.push_back([&](HWND) { Advance(5); });
  steps.push_back([&](HWND) { Release(); });
  steps.push_back([&](HWND d) {
    EXPECT_EQ(Text(d, kLength), "1.45");
    EXPECT_EQ(TrackedClicker(), 0);
    // A wrong field refuses the press.
    SetFocus(Item(d, kCount));
    SetDlgItemText(d, kCount, "11");
    g_seen.spin.clear();
    Click(d, kSpin);
  });
  steps.push_back([&](HWND d) {
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(g_seen.spin.empty());
    EXPECT_EQ(Text(d, kLength), "1.45");
    Tap(VK_ESCAPE);
  });
  // The press at 0 and the release at 1300 with the step of the release.
  std::vector<std::pair<WORD, DWORD>> expected = {{2, 0}, {0, 300}, {0, 600}, {0, 900}, {0, 1200}, {0, 1230},
                                                  {0, 1260}, {0, 1290}, {3, 1300}, {0, 1300}};
  std::vector<std::pair<WORD, DWORD>> heldSeen;
  // Snapshot before the last step cleared them.
  steps.insert(steps.end() - 2, [&](HWND) {
    for (auto [code, tick] : g_seen.spin) heldSeen.push_back({code, tick - pressed});
    PostMessage(owner, WM_NULL, 0, 0);
  });
  EXPECT_EQ(Run(std::move(steps)), 0);
  EXPECT_EQ(heldSeen, expected);
}

// The notifications since the mark, with their ticks after it.
std::vector<std::pair<WORD, DWORD>> SpinSince(DWORD mark) {
  std::vector<std::pair<WORD, DWORD>> out;
  for (auto [code, tick] : g_seen.spin) out.push_back({code, tick - mark});
  return out;
}

int CountColour(HWND top, HWND control, COLORREF colour) {
  RECT r;
  GetWindowRect(control, &r);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += PixelAt(top, {x, y}) == colour;
  return n;
}

TEST_F(DialogFramework, ASpinButtonLetsGoWhenDraggedOffWhenItLosesTheMouseAndWhenItsDialogEnds) {
  DWORD mark = 0;
  std::vector<std::pair<WORD, DWORD>> dragged, lost;
  LONG first = Run({
      [&](HWND d) {
        mark = now;
        Press(d, kSpin);
      },
      [&](HWND d) {
        Advance(100);
        POINT off = CentreOf(d, kCount);
        InputMouseMove(off.x, off.y);  // off the button: released, no steps
      },
      [&](HWND) { Advance(400); },
      [&](HWND d) {
        POINT on = CentreOf(d, kSpin);
        InputMouseMove(on.x, on.y);  // back on: pressed again, at the same pace
      },
      [&](HWND) { Advance(300); },
      [&](HWND) { Release(); },
      [&](HWND d) {
        dragged = SpinSince(mark);
        g_seen.spin.clear();
        Advance(1000);
        mark = now;
        Press(d, kSpin);
      },
      [&](HWND) {
        SetCapture(owner);  // a box took the mouse
        Advance(300);
      },
      [&](HWND) { Advance(300); },
      [&](HWND d) {
        lost = SpinSince(mark);
        EXPECT_EQ(TrackedClicker(), 0);
        ReleaseCapture();
        Release();
        // Disabled: the arrow in the shadow colour, and presses refused.
        HWND spin = Item(d, kSpin);
        COLORREF text = GetSysColor(COLOR_BTNTEXT), shadow = GetSysColor(COLOR_BTNSHADOW);
        int textUp = CountColour(d, spin, text), shadowUp = CountColour(d, spin, shadow);
        EnableWindow(spin, FALSE);
        UpdateWindow(spin);
        EXPECT_EQ(short(GetWindowWord(spin, kClickerState)), kClickerDisabled);
        int arrow = textUp - CountColour(d, spin, text);
        EXPECT_GT(arrow, 10);
        EXPECT_EQ(CountColour(d, spin, shadow) - shadowUp, arrow);
        g_seen.spin.clear();
        Advance(1000);
        Click(d, kSpin);
      },
      [&](HWND d) {
        EXPECT_TRUE(g_seen.spin.empty());
        EnableWindow(Item(d, kSpin), TRUE);
        g_endOnPress = 5;
        Advance(1000);
        Press(d, kSpin);  // the dialog ends under the held button
      },
  });
  EXPECT_EQ(first, 5);
  EXPECT_EQ(dragged, (std::vector<std::pair<WORD, DWORD>>{{2, 0}, {3, 100}, {2, 500}, {0, 800}, {3, 800}, {0, 800}}));
  EXPECT_EQ(lost, (std::vector<std::pair<WORD, DWORD>>{{2, 0}, {3, 300}}));
  EXPECT_EQ(TrackedClicker(), 0);

  // The next dialog's spin button still works.
  g_endOnPress = 0;
  g_seen.spin.clear();
  g_script = {};
  LONG second = Run({
      [&](HWND) {
        Release();
        Advance(1000);
      },
      [&](HWND d) { Click(d, kSpin); },
      [&](HWND d) {
        EXPECT_EQ(Text(d, kLength), "1.05");
        Tap(VK_ESCAPE);
      },
  });
  EXPECT_EQ(second, 0);
  std::vector<WORD> codes;
  for (auto [code, tick] : g_seen.spin) codes.push_back(code);
  EXPECT_EQ(codes, (std::vector<WORD>{2, 3, 0}));
}

TEST_F(DialogFramework, SpinStepsKeepFieldsInRangeAndWrapIntegerFields) {
  std::vector<std::string> failures;
  LONG result = Run({
      [&](HWND d) {
        FreeFieldValidators();
        AddIntegerValidator(d, kCount, 1, 12, kValidateWraps);
        AddMeasureValidator(d, kLength, kUnitButton, 0);
        struct IntCase {
          int start, step, direction, result, changed;
        };
        const IntCase ints[] = {
            {1, 1, kSpinDown, 12, 1}, {12, 1, kSpinUp, 1, 1}, {1, 2, kSpinDown, 11, 1},
            {2, 2, kSpinDown, 12, 1}, {11, 2, kSpinUp, 1, 1}, {12, 2, kSpinUp, 2, 1},
            {5, 2, kSpinUp, 7, 1},    {5, 2, kSpinDown, 3, 1},
        };
        for (const IntCase& c : ints) {
          SetDlgItemInt(d, kCount, UINT(c.start), FALSE);
          int changed = SpinInteger(d, kCount, c.step, c.direction);
          BOOL ok = FALSE;
          int value = int(GetDlgItemInt(d, kCount, &ok, FALSE));
          if (changed != c.changed || value != c.result)
            failures.push_back("integer " + std::to_string(c.start) + " step " + std::to_string(c.step) + " gave " +
                               std::to_string(value));
        }
        // Without the wrap the ends beep and keep the value.
        FreeFieldValidators();
        AddIntegerValidator(d, kCount, 1, 12, 0);
        AddMeasureValidator(d, kLength, kUnitButton, 0);
        SetDlgItemInt(d, kCount, 12, FALSE);
        if (SpinInteger(d, kCount, 1, kSpinUp) != 0 || Text(d, kCount) != "12" || Beeps() != 1)
          failures.push_back("integer 12 up without wrap");

        struct MeasureCase {
          const char* decimal;
          const char* unit;
          const char* start;
          int direction;
          const char* result;
          int changed, beeps;
        };
        const MeasureCase measures[] = {
            {".", "inches", "21.98", kSpinUp, "21.98", 0, 1},  // 22.03 is too long
            {".", "inches", "21.95", kSpinUp, "22.00", 1, 0},
            {".", "points", "3.00", kSpinDown, "3.00", 0, 0},
            {".", "points", "0.00", kSpinDown, "0.00", 0, 0},
            {".", "centimeters", "1.00", kSpinDown, "0.90", 1, 0},
            {".", "picas", "0.50", kSpinUp, "1.50", 1, 0},
            {",", "inches", "1,25", kSpinUp, "1,30", 1, 0},
            {",", "inches", "1.25", kSpinUp, "1.25", 0, 1},  // not a number with the comma
            {".", "feet", "1.00", kSpinUp, "1.00", 0, 1},    // a unit button naming no unit
        };
        for (const MeasureCase& c : measures) {
          WriteProfileString("intl", "sDecimal", c.decimal);
          WriteProfileString("intl", "iLzero", "1");
          SetDlgItemText(d, kUnitButton, c.unit);
          SetDlgItemText(d, kLength, c.start);
          int before = MessageBeepCount();
          int changed = SpinMeasure(d, kUnitButton, kLength, c.direction);
          if (changed != c.changed || Text(d, kLength) != c.result || MessageBeepCount() - before != c.beeps)
            failures.push_back(std::string(c.unit) + " " + c.start + " gave " + Text(d, kLength));
        }
        WriteProfileString("intl", "sDecimal", ".");
        Tap(VK_ESCAPE);
      },
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(failures.empty()) << failures.front();
}

// What the quick dialog and the one nested in it do, set by each test.
std::function<void(HWND)> g_quickInit;
std::function<void(HWND)> g_innerInit;
BOOL QuickProc(HWND h, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  if (g_quickInit) g_quickInit(h);
  return TRUE;
}
BOOL InnerProc(HWND h, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  if (g_innerInit) g_innerInit(h);
  return TRUE;
}

TEST_F(DialogFramework, TheDialogStepDropsWhatAFailedDialogPushedAndRestoresTheOuterContext) {
  const CommandEntry outer{kCmdSaveAs, kQuickTemplate, CommandKind::DialogAndHandler, QuickProc, nullptr};
  ASSERT_TRUE(PushArgString("kept"));
  WORD innerContext = 0, outerAfterInner = 0;
  int innerLevel = 0;
  g_innerInit = [&](HWND inner) {
    innerContext = DialogContextId();
    innerLevel = App.ModalLevel;
    EndDialog(inner, 1);
  };
  g_quickInit = [&](HWND h) {
    PushArgInt(1);  // the first of three values, then the dialog fails
    SetDialogContext(1125);  // the ASCII options of row 123, nested
    RunModalDialog(Startup.Instance, MAKEINTRESOURCE(kQuickTemplate), h, InnerProc);
    outerAfterInner = DialogContextId();
    EndDialog(h, 0);
  };
  EXPECT_EQ(RunCommandDialog(outer, owner), 0);
  EXPECT_EQ(innerContext, kCmdTextFileOptions);
  EXPECT_EQ(innerLevel, 2);
  EXPECT_EQ(outerAfterInner, kCmdSaveAs);
  EXPECT_EQ(DialogContext, nullptr);
  EXPECT_EQ(App.ModalLevel, 0);
  char text[16];
  ASSERT_TRUE(PopArgString(text, sizeof text));
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(ArgQueue.Head, HLOCAL(0));

  // A dialog that ends with a positive value hands on all it pushed.
  g_quickInit = [&](HWND h) {
    PushArgInt(7);
    PushArgString("NAME.VLM");
    EndDialog(h, 1);
  };
  EXPECT_EQ(RunCommandDialog(outer, owner), 1);
  std::int16_t number = 0;
  EXPECT_TRUE(PopArgInt(&number));
  EXPECT_EQ(number, 7);
  EXPECT_TRUE(PopArgString(text, sizeof text));
  EXPECT_STREQ(text, "NAME.VLM");

  // A dialog that cannot be made: message 739 with its help context.
  const CommandEntry missing{kCmdSaveAs, 9999, CommandKind::DialogAndHandler, QuickProc, nullptr};
  EXPECT_EQ(RunCommandDialog(missing, owner), -1);
  EXPECT_EQ(DefaultBox.MessageCount, 1);
  EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("Out of system memory"), std::string::npos);
  EXPECT_EQ(DefaultBox.LastMessage.helpContext, 1005);
  EXPECT_STREQ(DefaultBox.LastMessage.caption, "Velmora");
  EXPECT_EQ(DefaultBox.LastMessage.style, kMbIconStop);
  EXPECT_EQ(App.ModalLevel, 0);
  g_quickInit = nullptr;
  g_innerInit = nullptr;
}

}  // namespace

namespace {

TEST_F(DialogFramework, ADialogOverTheIconBarMovesBesideItAsFarAsTheScreenAllows) {
  HWND bar = CreateWindow("DialogTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 120, 300, 0, 0, ProgramInstance(), nullptr);
  Dialogs.IconBar = bar;
  std::vector<RECT> seen;
  g_quickInit = [&](HWND h) {
    RECT before;
    GetWindowRect(h, &before);
    seen.push_back(before);
    MoveDialogBesideIconBar(h);  // covers the bar: moves right by the overlap and a pixel
    RECT after;
    GetWindowRect(h, &after);
    seen.push_back(after);
    MoveDialogBesideIconBar(h);  // clears it now: stays
    GetWindowRect(h, &after);
    seen.push_back(after);
    // Near the screen's edge it goes only as far as the edge.
    SetWindowPos(h, 0, 100, after.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(bar, 0, 0, 0, ScreenWidth() - 10, 300, SWP_NOZORDER);
    MoveDialogBesideIconBar(h);
    GetWindowRect(h, &after);
    seen.push_back(after);
    EndDialog(h, 1);
  };
  const CommandEntry row{kCmdSaveAs, kQuickTemplate, CommandKind::DialogAndHandler, QuickProc, nullptr};
  EXPECT_EQ(RunCommandDialog(row, owner), 1);
  g_quickInit = nullptr;
  DestroyWindow(bar);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].left, 121);
  EXPECT_EQ(seen[1].top, seen[0].top);
  EXPECT_EQ(seen[2].left, 121);
  int width = seen[0].right - seen[0].left;
  EXPECT_EQ(seen[3].right, ScreenWidth());
  EXPECT_EQ(seen[3].right - seen[3].left, width);
}

}  // namespace

namespace {

struct FakeReflowTimer {
  bool running = true;
  int stops = 0, starts = 0;
};
FakeReflowTimer g_timer;

TEST_F(DialogFramework, ModalDialogsQuietTheReflowTimerAndAModelessDialogKeepsItsContext) {
  g_timer = {};
  Dialogs.ReflowTimer = {[] { return g_timer.running; },
                         [] {
                           g_timer.running = false;
                           ++g_timer.stops;
                         },
                         [] {
                           g_timer.running = true;
                           ++g_timer.starts;
                         }};
  bool quietInside = false;
  g_quickInit = [&](HWND h) {
    quietInside = !g_timer.running;
    EndDialog(h, 1);
  };
  const CommandEntry row{kCmdSaveAs, kQuickTemplate, CommandKind::DialogAndHandler, QuickProc, nullptr};
  EXPECT_EQ(RunCommandDialog(row, owner), 1);
  EXPECT_TRUE(quietInside);
  EXPECT_EQ(g_timer.stops, 1);
  EXPECT_EQ(g_timer.starts, 1);

  // A modeless dialog raises the level for its life; a modal dialog run
  // meanwhile gives the context back to it.
  g_quickInit = nullptr;
  SetDialogContext(1125);
  DLGPROC instance = MakeProcInstance(QuickProc, Startup.Instance);
  HWND modeless = CreateModelessDialog(Startup.Instance, MAKEINTRESOURCE(kQuickTemplate), owner, instance);
  ASSERT_TRUE(modeless);
  EXPECT_EQ(App.ModalLevel, 1);
  EXPECT_EQ(DialogContextId(), kCmdTextFileOptions);
  g_quickInit = [&](HWND h) {
    EXPECT_EQ(DialogContextId(), kCmdSaveAs);
    EndDialog(h, 0);
  };
  EXPECT_EQ(RunCommandDialog(row, owner), 0);
  EXPECT_EQ(DialogContextId(), kCmdTextFileOptions);
  EXPECT_EQ(App.ModalLevel, 1);
  HWND kept = modeless;
  EndModelessDialog(instance, &modeless);
  DestroyWindow(kept);
  EXPECT_EQ(modeless, 0);
  EXPECT_EQ(App.ModalLevel, 0);
  EXPECT_EQ(Dialogs.ModelessDialog, 0);
  g_quickInit = nullptr;
}

}  // namespace

namespace {

TEST_F(DialogFramework, ButtonsAndPicturesFollowTheDialogContext) {
  // Facing Pages: Page Down and Page Up on its buttons turn the pages.
  static const CommandEntry facing{kCmdFacingPagesDialog, kTestTemplate, CommandKind::TemplateOnly, FrameworkProc,
                                   nullptr};
  g_script.steps = {
      [&](HWND d) {
        SetFocus(Item(d, IDCANCEL));
        Tap(VK_NEXT);
        Tap(VK_PRIOR);
      },
      [&](HWND) { Tap(VK_ESCAPE); },
  };
  EXPECT_EQ(RunCommandDialog(facing, owner), 0);
  EXPECT_EQ(g_seen.otherCommands, (std::vector<WPARAM>{25575, 25576}));

  // The About box: 'R' on OK shows the release; a click on the picture with
  // Ctrl, Shift and Alt held enables the credits.
  static const CommandEntry about{kCmdAbout, kTestTemplate, CommandKind::Dialog, FrameworkProc, nullptr};
  g_script = {};
  g_script.steps = {
      [&](HWND d) {
        EXPECT_FALSE(IsWindowVisible(Item(d, 25605)));
        SetFocus(Item(d, IDOK));
        InputText("R");
      },
      [&](HWND d) {
        EXPECT_TRUE(IsWindowVisible(Item(d, 25605)));
        EXPECT_EQ(GetFocus(), Item(d, IDOK));
        for (BYTE vk : {VK_CONTROL, VK_SHIFT, VK_MENU}) InputKey(vk, TRUE);
        Press(d, 6300);
      },
      [&](HWND d) {
        Release();
        for (BYTE vk : {VK_MENU, VK_SHIFT, VK_CONTROL}) InputKey(vk, FALSE);
        EXPECT_TRUE(IsWindowEnabled(Item(d, 6301)));
      },
      [&](HWND) { Tap(VK_ESCAPE); },
  };
  EXPECT_EQ(RunCommandDialog(about, owner), 0);
}

}  // namespace
