// The frame window as a person sees it: the page of the document shown in
// the layout view over the frame's client area and following its size,
// the child windows in their order, the hourglass, the help contexts and
// the drawing library's font selection.
#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/charfont.h"
#include "engine/selection.h"
#include "picture/piclib.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/menu.h"
#include "platform/gdi.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "program_fixture.h"
#include "shell/panes.h"
#include "shell/statusline.h"
#include "view/viewstate.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/shown.h"

namespace {

std::string PngPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

// The colours the layout view shows, read back from its window's pixels.
std::set<COLORREF> ViewColours(HWND view, RECT* client) {
  GetClientRect(view, client);
  HDC dc = GetDC(view);
  SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetViewportOrg(dc, 0, 0);
  SetWindowOrg(dc, 0, 0);
  std::set<COLORREF> colours;
  for (int y = 0; y < client->bottom; y += 3)
    for (int x = 0; x < client->right; x += 3) colours.insert(GetPixel(dc, x, y));
  RestoreDC(dc, -1);
  ReleaseDC(view, dc);
  return colours;
}

}  // namespace

// The built-in page layout's header and footer carry colours 0 (black):
// they show their text alone, so an empty page is paper, not a black band.
TEST_F(Program, AnUntitledDocumentsHeaderAndFooterShowNoBackground) {
  ASSERT_TRUE(Start(""));
  EXPECT_FALSE(Pump());
  HWND view = PaneWindow(kChildLayoutView);
  ASSERT_TRUE(view);
  UpdateWindow(view);
  RECT client;
  GetClientRect(view, &client);
  HDC dc = GetDC(view);
  SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetViewportOrg(dc, 0, 0);
  SetWindowOrg(dc, 0, 0);
  int samples = 0, black = 0;
  for (int y = 0; y < client.bottom; y += 4)
    for (int x = 0; x < client.right; x += 4) {
      ++samples;
      black += GetPixel(dc, x, y) == RGB(0, 0, 0);
    }
  RestoreDC(dc, -1);
  ReleaseDC(view, dc);
  ASSERT_GT(samples, 0);
  EXPECT_LT(black * 100, samples) << black << " black of " << samples;
  EXPECT_TRUE(SaveWindowPng(Frame.Window, PngPath("frame_untitled").c_str()));
}

TEST_F(Program, TheDocumentsPageShowsInTheLayoutViewAndFollowsTheFramesSize) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  EXPECT_FALSE(Pump());
  HWND view = PaneWindow(kChildLayoutView);
  ASSERT_TRUE(view);
  EXPECT_EQ(view, View.LayoutWindow);
  EXPECT_EQ(GetParent(view), Frame.Window);
  EXPECT_TRUE(IsWindowVisible(view));
  EXPECT_TRUE(IsWindowVisible(PaneWindow(kChildVerticalScroll)));
  EXPECT_TRUE(IsWindowVisible(PaneWindow(kChildHorizontalScroll)));
  // The panes whose windows are still to come stay hidden.
  for (WORD id : {kChildDraftView, kChildStatusLine, kChildTabRuler})
    EXPECT_FALSE(IsWindowVisible(PaneWindow(id))) << id;
  // DefOptions 79 shows the styles box and the icon bar.
  EXPECT_TRUE(IsWindowVisible(PaneWindow(kChildStylesBox)));
  EXPECT_TRUE(IsWindowVisible(PaneWindow(kChildIconBar)));
  EXPECT_TRUE(SaveWindowPng(Frame.Window, PngPath("frame_full").c_str()));

  RECT frameClient, viewClient;
  GetClientRect(Frame.Window, &frameClient);
  std::set<COLORREF> colours = ViewColours(view, &viewClient);
  // The vertical bar's left border over the view's right edge; the bottom
  // row below it.
  EXPECT_EQ(viewClient.right, frameClient.right - GetSystemMetrics(SM_CXVSCROLL) + 1 - PaneLayout.IconW);
  EXPECT_EQ(viewClient.bottom, frameClient.bottom - PaneLayout.RowH);
  // Paper, workspace and text: the page is painted, not a blank window.
  EXPECT_TRUE(colours.count(RGB(255, 255, 255)));
  EXPECT_TRUE(colours.count(RGB(0, 0, 0)));

  // The frame keeps the focus and the view's caret stands in the text;
  // the keyboard hook asks for the view-mode word.
  EXPECT_EQ(GetFocus(), Frame.Window);
  EXPECT_TRUE(View.CaretExists);
  EXPECT_EQ(SendMessage(Frame.Window, AM_HELP_STATE, 0, 0), kViewModeLayout);
  SetFocus(0);
  EXPECT_FALSE(View.CaretExists);
  SetFocus(Frame.Window);
  EXPECT_TRUE(View.CaretExists);

  // The vertical bar's page area scrolls the view within the page.
  int originY = View.OriginY;
  SendMessage(Frame.Window, WM_VSCROLL, SB_PAGEDOWN, MAKELONG(0, PaneWindow(kChildVerticalScroll)));
  EXPECT_GT(View.OriginY, originY);

  // Sized by the user, the view keeps beside the bars.
  MoveWindow(Frame.Window, 10, 10, 500, 400, TRUE);
  EXPECT_FALSE(Pump());
  GetClientRect(Frame.Window, &frameClient);
  GetClientRect(view, &viewClient);
  EXPECT_EQ(viewClient.right, frameClient.right - GetSystemMetrics(SM_CXVSCROLL) + 1 - PaneLayout.IconW);
  EXPECT_EQ(View.ClientWidth, viewClient.right);
  EXPECT_EQ(View.ClientHeight, viewClient.bottom);
  EXPECT_TRUE(SaveWindowPng(Frame.Window, PngPath("frame_full_small").c_str()));
}

TEST_F(Program, TheChildWindowsStandInTheirFixedOrderFromTheTop) {
  ASSERT_TRUE(Start(""));
  std::vector<HWND> order;
  for (HWND w = GetWindow(Frame.Window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) order.push_back(w);
  std::vector<HWND> want;
  for (WORD id : {kChildStylesBox, kChildStatusLine, kChildPageNumber, kChildNextPage, kChildPreviousPage, kChildFiller,
                  kChildStyleName, kChildVerticalScroll, kChildHorizontalScroll, kChildIconBar, kChildTabRuler,
                  kChildVerticalRuler, kChildLayoutView, kChildDraftView})
    want.push_back(PaneWindow(id));
  EXPECT_EQ(order, want);
  EXPECT_EQ(GetParent(PaneWindow(kChildStylesList)), PaneWindow(kChildStylesBox));
  EXPECT_EQ(GetDlgCtrlID(PaneWindow(kChildLayoutView)), kChildLayoutView);
}

TEST_F(Program, TheHourglassNestsAndComesBackOnlyAfterTheLastWait) {
  ASSERT_TRUE(Start(""));
  HCURSOR arrow = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)), wait = LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT));
  SetCursor(arrow);
  // More levels than a byte counts: the hourglass stays until the last end.
  for (int i = 0; i < 300; ++i) BeginWait();
  EXPECT_EQ(GetCursor(), wait);
  for (int i = 0; i < 299; ++i) EndWait();
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SendMessage(Frame.Window, WM_SETCURSOR, WPARAM(Frame.Window), MAKELONG(1, WM_MOUSEMOVE)), 1);
  EndWait();
  EXPECT_EQ(GetCursor(), arrow);
  EndWait();  // one end too many does nothing
  EXPECT_EQ(Frame.WaitLevel, 0);
}

TEST_F(Program, HelpContextsArePushedSixDeepAndAnEmptyPopDoesNothing) {
  ASSERT_TRUE(Start(""));
  App.CurrentHelpContext = 100;
  SendMessage(Frame.Window, AM_HELP_CONTEXT, 0, 0);
  EXPECT_EQ(App.CurrentHelpContext, 100);
  for (WORD c = 1; c <= 8; ++c) SendMessage(Frame.Window, AM_HELP_CONTEXT, c, 1);
  // The pushes beyond six were ignored: 6 is current, five saved above 100.
  EXPECT_EQ(App.CurrentHelpContext, 6);
  for (WORD want : {5, 4, 3, 2, 1, 100, 100}) {
    SendMessage(Frame.Window, AM_HELP_CONTEXT, 0, 0);
    EXPECT_EQ(App.CurrentHelpContext, want);
  }
  App.CurrentHelpContext = 0;
}

TEST_F(Program, TheDrawingLibrarysFontIsSelectedIntoItsDcAndNothingWithoutAFormat) {
  ASSERT_TRUE(Start(""));
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ system = GetStockObject(SYSTEM_FONT);
  auto selected = [&] {
    HGDIOBJ font = SelectObject(dc, system);
    return font;
  };
  EXPECT_EQ(SendMessage(Frame.Window, AM_SELECT_FONT, WPARAM(dc), 0), 0);
  EXPECT_EQ(selected(), system);
  CharFormat format{};
  lstrcpyn(format.face, "Courier", sizeof format.face);
  format.size = 240;
  EXPECT_EQ(SendMessage(Frame.Window, AM_SELECT_FONT, 0, LPARAM(&format)), 0);
  EXPECT_EQ(SendMessage(Frame.Window, AM_SELECT_FONT, WPARAM(dc), LPARAM(&format)), 0);
  EXPECT_NE(selected(), system);
  ResetFontState();
  DeleteDC(dc);
}

TEST_F(Program, TheSystemMenuOffersPrintManagerAndNamesAProgramThatCannotStart) {
  ASSERT_TRUE(Start(""));
  HMENU system = GetSystemMenu(Frame.Window, FALSE);
  ASSERT_TRUE(system);
  char text[64];
  EXPECT_GT(GetMenuString(system, kSysPrintManager, text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "Prin&t Manager...");
  // No control panel on this system: its item is not offered.
  EXPECT_EQ(GetMenuString(system, kSysControlPanel, text, sizeof text, MF_BYCOMMAND), 0);
  SendMessage(Frame.Window, WM_SYSCOMMAND, kSysPrintManager, 0);
  EXPECT_TRUE(Shown("PRINTMAN.EXE could not be started.")) << (boxes.empty() ? "" : boxes.back());
  EXPECT_TRUE(IsWindow(Frame.Window));
}

TEST_F(Program, ThePrivateClipboardFormatsAreTheSystemsNumbersOfTheirNames) {
  ASSERT_TRUE(Start(""));
  struct Format {
    UINT number;
    const char* name;
  };
  std::set<UINT> numbers;
  for (Format f : {Format{Startup.TextFormat, "Velmorix Text Format"}, Format{Startup.FrameFormat, "Velmorix Frame Format"},
                   Format{Startup.TabRulerFormat, "Velmorix Tab Ruler Format"}, Format{Startup.LinkFormat, "Link"}}) {
    EXPECT_NE(f.number, 0u) << f.name;
    EXPECT_EQ(f.number, RegisterClipboardFormat(f.name)) << f.name;
    numbers.insert(f.number);
  }
  EXPECT_EQ(numbers.size(), 4u);
}

TEST_F(Program, AltShiftDownMovesTheCaretsParagraphPastTheNextAndThePageFollows) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  EXPECT_FALSE(Pump());
  RecordHandle first = DocumentText.MainTextHead;
  ASSERT_NE(first, kNoRecord);
  ASSERT_NE(NextParagraph(first), kNoRecord);
  SetCaret(first, 0);
  SetSelection({first, 0}, {first, 0}, Selection.SelectionMovingEnd);
  SetFocus(Frame.Window);
  InputKey(VK_MENU, TRUE);
  InputKey(VK_SHIFT, TRUE);
  Tap(VK_DOWN);
  InputKey(VK_SHIFT, FALSE);
  InputKey(VK_MENU, FALSE);
  EXPECT_FALSE(Pump());
  EXPECT_NE(DocumentText.MainTextHead, Selection.CaretParagraph);
  EXPECT_EQ(NextParagraph(DocumentText.MainTextHead), Selection.CaretParagraph) << "the paragraph moved down by one";
  EXPECT_NE(FlowRects.PageTfpList, 0) << "the page composed again";
  // Alt+Down without Shift moves nothing.
  RecordHandle head = DocumentText.MainTextHead;
  InputKey(VK_MENU, TRUE);
  Tap(VK_DOWN);
  InputKey(VK_MENU, FALSE);
  EXPECT_FALSE(Pump());
  EXPECT_EQ(DocumentText.MainTextHead, head);
}

TEST_F(Program, MemoryIsGivenBackOnDeactivationAndNotAgainForASecondMinimise) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  EXPECT_FALSE(Pump());
  int before = Frame.MemoryReleases;
  SendMessage(Frame.Window, WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(Frame.MemoryReleases, before + 1);
  SendMessage(Frame.Window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(Pump());
  int minimised = Frame.MemoryReleases;
  EXPECT_GT(minimised, before + 1);
  // Minimised again while minimised: nothing more is released.
  SendMessage(Frame.Window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(Pump());
  EXPECT_EQ(Frame.MemoryReleases, minimised);
  // The document is all there after its blocks went to the swap store.
  SendMessage(Frame.Window, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(Pump());
  EXPECT_NE(DocumentText.MainTextHead, kNoRecord);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}
