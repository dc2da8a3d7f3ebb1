// The frame window's child windows: the classes of start-up, the fifteen
// children made hidden in their fixed z-order, the panes of the view mode
// shown, and their places in the frame's client area.
#include "shell/panes.h"

#include "engine/shown.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/ddeserver.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "view/draft.h"
#include "view/layoutwnd.h"
#include "view/viewstate.h"
#include "shell/iconbar.h"
#include "shell/statusline.h"
#include "shell/stylesbox.h"
#include "view/input.h"
#include "view/tabruler.h"
#include "view/vruler.h"
#include "platform/timever.h"
#include "shell/helplink.h"
#include "shell/gotocmd.h"
#include "shell/notecmd.h"

PanesState Panes;

void ResetPanes() { Panes = PanesState{}; }

namespace {

// How a class is painted behind its children.
enum class Background : BYTE { None, Window, StockGrey, ScrollBar, WindowFrame };

struct PaneClass {
  WORD nameString;
  UINT style;
  int windowExtra;
  Background background;
  WNDPROC proc;  // null: the default procedure
};

// The draft view's filler (729), shown where the horizontal scroll bar
// stands in the layout view, paints nothing of its own: the default
// procedure is all it needs.
constexpr PaneClass kPaneClasses[] = {
    {721, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, 0, Background::Window, &RULERPROC},
    {722, CS_HREDRAW | CS_VREDRAW, 0, Background::Window, &FINDSTATPROC},
    {723, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, 16, Background::Window, &DDEWINDOWPROC},
    {724, CS_HREDRAW | CS_VREDRAW, 18, Background::None, &NOTEPROC},
    {726, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, 8, Background::Window, &STATPROC},
    {727, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, 0, Background::Window, &HAVROTYPINGPROC},
    {728, CS_HREDRAW | CS_VREDRAW, 0, Background::StockGrey, &HAVROMODEPROC},
    {729, CS_HREDRAW | CS_VREDRAW, 0, Background::ScrollBar, nullptr},
    {730, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, 0, Background::WindowFrame, &HAVROPAGENOPROC},
    {731, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, 0, Background::Window, &TAGBOXPROC},
};

HBRUSH BrushOf(Background background) {
  switch (background) {
    case Background::None: return 0;
    case Background::Window: return HBRUSH(COLOR_WINDOW + 1);
    case Background::StockGrey: return HBRUSH(GetStockObject(GRAY_BRUSH));
    case Background::ScrollBar: return HBRUSH(COLOR_SCROLLBAR + 1);
    case Background::WindowFrame: return HBRUSH(COLOR_WINDOWFRAME + 1);
  }
  return 0;
}

// A child of the table: its id, its class (a string of the table or a
// control's class), its own style and whether it sits in the styles box.
struct ChildWindow {
  WORD id;
  WORD classString;
  const char* controlClass;
  DWORD style;
};

constexpr ChildWindow kChildren[] = {
    {kChildIconBar, 728, nullptr, WS_BORDER},
    {kChildLayoutView, 732, nullptr, 0},
    {kChildDraftView, 727, nullptr, 0},
    {kChildHorizontalScroll, 0, "ScrollBar", 0},
    {kChildVerticalScroll, 0, "ScrollBar", SBS_VERT},
    {kChildFiller, 729, nullptr, WS_BORDER},
    {kChildStylesBox, 731, nullptr, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN},
    {kChildStylesList, 0, "ListBox", WS_VSCROLL | LBS_NOTIFY},
    {kChildStyleName, 730, nullptr, WS_BORDER},
    {kChildPageNumber, 730, nullptr, WS_BORDER},
    {kChildNextPage, 730, nullptr, 0},
    {kChildPreviousPage, 730, nullptr, 0},
    {kChildTabRuler, 721, nullptr, WS_BORDER},
    {kChildVerticalRuler, 721, nullptr, WS_BORDER},
    {kChildStatusLine, 726, nullptr, WS_BORDER},
};

// From the top; the styles box's list stands above its box.
constexpr WORD kZOrder[] = {kChildStylesBox,    kChildStatusLine,     kChildPageNumber,       kChildNextPage,
                            kChildPreviousPage, kChildFiller,         kChildStyleName,        kChildVerticalScroll,
                            kChildHorizontalScroll, kChildIconBar,    kChildTabRuler,         kChildVerticalRuler,
                            kChildLayoutView,   kChildDraftView};

void ClassName(WORD string, char* name, int size) { LoadResString(string, name, size); }

HWND CreateChild(const ChildWindow& child, HWND frame) {
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | child.style;
  if (child.id == kChildStylesList) {
    HWND box = PaneWindow(kChildStylesBox);
    if (!box) return 0;
    RECT client;
    GetClientRect(box, &client);
    return CreateWindow(child.controlClass, "", style, 0, 0, client.right, client.bottom, box, HMENU(child.id),
                        Startup.Instance, nullptr);
  }
  char name[32];
  const char* className = child.controlClass;
  if (!className) {
    ClassName(child.classString, name, sizeof name);
    className = name;
  }
  int x = 0, y = 0, width = 0, height = 0;
  if (child.id == kChildIconBar) {
    // Beside the frame's left edge, over the whole height of the screen.
    int border = GetSystemMetrics(SM_CXBORDER);
    x = y = -border;
    width = 31 + border;
    height = GetSystemMetrics(SM_CYSCREEN);
  }
  const char* text = child.id == kChildStylesBox ? Settings.DefaultTemplate : "";
  if (child.id == kChildLayoutView) {
    HWND view = CreateLayoutWindow(frame, 0, 0, 0, 0);
    if (view) {
      ShowWindow(view, SW_HIDE);
      SetWindowWord(view, GWW_ID, child.id);
    }
    return view;
  }
  return CreateWindow(className, text, style, x, y, width, height, frame, HMENU(child.id), Startup.Instance, nullptr);
}

void Show(WORD id, bool shown) {
  if (HWND w = PaneWindow(id)) ShowWindow(w, shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

BOOL RegisterPaneClasses(HINSTANCE instance) {
  for (const PaneClass& pane : kPaneClasses) {
    char name[32];
    ClassName(pane.nameString, name, sizeof name);
    WNDCLASS wc{};
    wc.style = pane.style;
    wc.lpfnWndProc = pane.proc ? pane.proc : DefWindowProc;
    wc.cbWndExtra = pane.windowExtra;
    wc.hInstance = instance;
    wc.hbrBackground = BrushOf(pane.background);
    wc.lpszClassName = name;
    if (!RegisterClass(&wc)) return FALSE;
  }
  if (!RegisterLayoutWindowClass(instance)) return FALSE;
  Panes.ClassesRegistered = true;
  return TRUE;
}

void UnregisterPaneClasses(HINSTANCE instance) {
  if (!Panes.ClassesRegistered) return;
  for (const PaneClass& pane : kPaneClasses) {
    char name[32];
    ClassName(pane.nameString, name, sizeof name);
    UnregisterClass(name, instance);
  }
  UnregisterClass(kLayoutWindowClass, instance);
  Panes.ClassesRegistered = false;
}

BOOL CreateChildWindows(HWND frame) {
  for (const ChildWindow& child : kChildren) {
    HWND w = CreateChild(child, frame);
    if (!w) return FALSE;
    Panes.Window[child.id] = w;
  }
  // Each window put at the top in turn from the bottom up leaves the
  // order of the list from the top.
  for (auto at = std::rbegin(kZOrder); at != std::rend(kZOrder); ++at)
    SetWindowPos(PaneWindow(*at), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

void HidePanes() {
  for (WORD id : {kChildStylesBox, kChildStylesList, kChildVerticalScroll, kChildPageNumber, kChildNextPage,
                  kChildPreviousPage, kChildHorizontalScroll, kChildStyleName, kChildStatusLine})
    Show(id, false);
  if (DraftViewShown()) Show(kChildFiller, false);
}

namespace {

constexpr WORD kDefOptionsStylesBox = 0x02;
constexpr WORD kDefOptionsIconBar = 0x04;
constexpr WORD kDefOptionsTabRuler = 0x10;
constexpr WORD kDisplayVerticalRuler = 0x0200;
constexpr WORD kDisplayStatusBar = 0x0400;

void Place(WORD id, const PaneRect& r) {
  if (HWND w = PaneWindow(id)) SetWindowPos(w, 0, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The scroll bars measure how long an arrow is held: a press and a
// release start the step again at 1; the frame reads the time at each
// scroll message.
LRESULT SCROLLPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    Panes.ScrollPressTick = GetTickCount();
    Panes.ScrollStep = 1;
    Panes.ScrollHeld = true;
  } else if (message == WM_LBUTTONUP) {
    Panes.ScrollStep = 1;
    Panes.ScrollHeld = false;
  }
  WNDPROC previous = hwnd == PaneWindow(kChildVerticalScroll) ? Panes.VerticalScrollProc : Panes.HorizontalScrollProc;
  return previous ? CallWindowProc(previous, hwnd, message, wParam, lParam)
                  : DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

int ScrollStepAfter(DWORD heldMs, int step) {
  if (heldMs > 3500) return 8;
  if (heldMs > 2500) return 4;
  if (heldMs > 1500) return 2;
  return step;
}

int TakeScrollStep() {
  // Only an arrow held now speeds up: the wheel's steps and scroll
  // messages sent by the program come at step 1.
  if (!Panes.ScrollHeld) return 1;
  Panes.ScrollStep = ScrollStepAfter(GetTickCount() - Panes.ScrollPressTick, Panes.ScrollStep);
  return Panes.ScrollStep;
}

BOOL HostPanes(HWND frame) {
  AttachTabRuler(PaneWindow(kChildTabRuler));
  RulerState.VerticalWindow = PaneWindow(kChildVerticalRuler);
  RulerState.CursorY = -1;
  View.VerticalScrollBar = PaneWindow(kChildVerticalScroll);
  View.HorizontalScrollBar = PaneWindow(kChildHorizontalScroll);
  if (View.VerticalScrollBar) Panes.VerticalScrollProc = SetWindowProc(View.VerticalScrollBar, &SCROLLPROC);
  if (View.HorizontalScrollBar) Panes.HorizontalScrollProc = SetWindowProc(View.HorizontalScrollBar, &SCROLLPROC);
  HookPaneHelp();
  StatusPanes.TabRulerShown = (Settings.DefOptions & kDefOptionsTabRuler) != 0;
  StatusPanes.IconBarShown = (Settings.DefOptions & kDefOptionsIconBar) != 0;
  {
    HDC dc = GetDC(frame);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(frame, dc);
    SetIconMetrics(tm.tmHeight);
  }
  if (HWND list = PaneWindow(kChildStylesList)) StylesBox.ListProc = SetWindowProc(list, &StylesListProc);
  StylesBox.Shown = (Settings.DefOptions & kDefOptionsStylesBox) != 0;
  return CreateStatusPanes(frame, Startup.Instance, Startup.SymbolFont);
}

void ReleasePanes() {
  ResetStylesBox();
  ResetIconBar();
  DestroyStatusPanes();
  ResetStatusPanes();
  ResetRulerState();
  View.VerticalScrollBar = View.HorizontalScrollBar = 0;
}

void LayoutPanes() {
  if (!Frame.Window) return;
  // The styles box's size is worked out once; later the user sizes it.
  ComputePaneLayout(Frame.Window, !Panes.StylesBoxSized, false);
  Panes.StylesBoxSized = true;
  const PaneLayoutState& p = PaneLayout;
  Place(kChildLayoutView, p.LayoutView);
  Place(kChildDraftView, p.DraftView);
  Place(kChildTabRuler, p.TabRuler);
  Place(kChildVerticalRuler, p.VerticalRuler);
  Place(kChildVerticalScroll, p.VerticalScroll);
  Place(kChildHorizontalScroll, p.HorizontalScroll);
  Place(kChildFiller, p.HorizontalScroll);
  MoveStatusPanes();
  PlaceStylesBox(SWP_NOACTIVATE);
  ShowPanes();
  // The ruler corner and whatever the panes left uncovered.
  InvalidateRect(Frame.Window, nullptr, TRUE);
}

void ShowPanes() {
  bool layout = !DraftViewShown();
  Show(kChildVerticalScroll, true);
  Show(kChildHorizontalScroll, layout);
  Show(kChildFiller, !layout);
  Show(kChildLayoutView, layout);
  Show(kChildDraftView, !layout);
  Show(kChildTabRuler, layout && StatusPanes.TabRulerShown);
  Show(kChildVerticalRuler, layout && (Shown.DisplayOptions & kDisplayVerticalRuler));
  Show(kChildStatusLine, (Shown.DisplayOptions & kDisplayStatusBar) != 0);
  for (WORD id : {kChildStyleName, kChildPageNumber, kChildNextPage, kChildPreviousPage}) Show(id, true);
  for (WORD id : {kChildStylesBox, kChildStylesList}) Show(id, StylesBox.Shown);
  Show(kChildIconBar, StatusPanes.IconBarShown);
  if (layout && PaneWindow(kChildLayoutView)) InvalidateRect(PaneWindow(kChildLayoutView), nullptr, TRUE);
}

bool RulerCornerShown() {
  return !DraftViewShown() && StatusPanes.TabRulerShown && (Shown.DisplayOptions & kDisplayVerticalRuler);
}

void PaintRulerCorner(HDC dc) {
  if (!RulerCornerShown()) return;
  FillHalftoneRect(dc, RECT{0, 0, PaneLayout.LayoutView.x, PaneLayout.LayoutView.y});
}

int MinimumTrackWidth() {
  return 2 * GetSystemMetrics(SM_CXHTHUMB) + PaneLayout.StyleName.width + PaneLayout.PageNumber.width +
         2 * PaneLayout.ArrowW;
}
