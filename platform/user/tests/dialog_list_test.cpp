// List boxes: sorted lists, owner-drawn items of fixed and variable
// height, the scroll bar, extended selections and tab stops.
#include <algorithm>
#include <functional>
#include <string>

#include "dialog_fixture.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/resource.h"

namespace {

// Drives list boxes with messages and simulated mouse and key input, then checks their replies,
// notifications and painted pixels. Each test starts with a dialog on a frame window; the dialog
// procedure hands its messages to g_listProc, where the fixture's lambda measures and paints
// owner-drawn items and records WM_COMMAND. Some tests use the dialog's own lists, others create
// one on the frame or the dialog. A list's owner messages go to its parent, so a list on the frame
// bypasses g_listProc. After simulated input, Pump or Drain must run before results are read.
constexpr int kLinks = 30, kFaces = 31;

// CreateDialog takes a plain function, which cannot capture the fixture, so the capturing lambda
// is kept here and ListDialogProc forwards to it.
std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> g_listProc;
BOOL ListDialogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Calling an empty std::function would throw, so with none set the answer is FALSE, which leaves
  // the message to the default dialog handling.
  return g_listProc ? g_listProc(h, msg, wParam, lParam) : FALSE;
}

// One WM_DRAWITEM as it arrived; height is the item rectangle's bottom less its top.
struct Drawn {
  UINT item;
  UINT state;
  int height;
};

class ListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    frame_ = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 600, 450});
    // Must be set before CreateDialog: the fixed-height owner-drawn list asks for its item height
    // while it is being created. The lambda captures this fixture, so TearDown has to clear it.
    g_listProc = [this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
      if (msg == WM_MEASUREITEM) {
        EXPECT_EQ(wParam, WPARAM(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlID)) << "wParam is the list's id";
      }
      if (msg == WM_DRAWITEM) {
        EXPECT_EQ(wParam, WPARAM(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->CtlID)) << "wParam is the list's id";
      }
      if (msg == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
        ++measured_;
        return TRUE;
      }
      if (msg == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        drawn_.push_back({d->itemID, d->itemState, d->rcItem.bottom - d->rcItem.top});
        // Colours are 0x00BBGGRR, so a selected item is solid blue and others are solid green. No
        // text is drawn, which lets a test probe one pixel to learn an item's state.
        HBRUSH b = CreateSolidBrush((d->itemState & ODS_SELECTED) ? 0x00FF0000 : 0x0000FF00);
        FillRect(d->hDC, &d->rcItem, b);
        DeleteObject(b);
        return TRUE;
      }
      // lParam alone is enough, since it packs both the control and the notification code; Notes
      // takes them apart.
      if (msg == WM_COMMAND) commands_.push_back(lParam);
      return FALSE;
    };
    dlg_ = CreateDialog(0, MAKEINTRESOURCE(400), frame_, ListDialogProc);
    // A fatal failure here skips the test body but still runs TearDown, hence the IsWindow check
    // there.
    ASSERT_NE(dlg_, 0);
    ShowWindow(dlg_, SW_SHOW);
    Settle();
  }
  void TearDown() override {
    // The dialog goes before the lambda is cleared, so messages sent during destruction still
    // reach a live fixture.
    if (IsWindow(dlg_)) DestroyWindow(dlg_);
    g_listProc = nullptr;
    WindowTest::TearDown();
  }
  // Reaches only children of the dialog. Lists made on the frame need SendMessage with their own
  // handle.
  LRESULT L(int id, UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendDlgItemMessage(dlg_, id, msg, w, l); }
  // An extended-selection list of "entry 0" to "entry 7" on the frame, with
  // the dialog hidden.
  HWND ExtendedList(int id) {
    // The dialog stands over the frame and would take the clicks meant for the list.
    ShowWindow(dlg_, SW_HIDE);
    HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL | LBS_NOTIFY, 10, 10, 150, 200,
                             frame_, HMENU(id), 0, nullptr);
    if (!list) return 0;
    for (int i = 0; i < 8; ++i)
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("entry " + std::to_string(i)).c_str()));
    Drain();
    return list;
  }
  // LB_GETTEXT is given no buffer size, so item texts must stay under 100 characters here.
  std::string TextOf(int id, int i) {
    char buf[100] = {};
    L(id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  static LPARAM S(const char* s) { return reinterpret_cast<LPARAM>(s); }
  // Keeps the codes in order of arrival, so a test may ask which came first or last.
  std::vector<WORD> Notes(int id) {
    std::vector<WORD> out;
    for (LPARAM l : commands_)
      if (GetDlgCtrlID(CommandControl(l)) == id) out.push_back(CommandNotification(l));
    return out;
  }
  // IsDialogMessage goes first so that the dialog's keyboard handling applies. A message it takes
  // is already processed, and dispatching it too would handle it twice.
  void Pump() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dlg_, &m)) DispatchMessage(&m);
  }

  HWND frame_ = 0, dlg_ = 0;
  int measured_ = 0;
  std::vector<Drawn> drawn_;
  std::vector<LPARAM> commands_;
};

}  // namespace

// The steps build on each other: the insertion and deletion in the middle cancel out, so the
// selection part again works on the five sorted items.
TEST_F(ListTest, ASortedListFindsSelectsAndDeletes) {
  // Mixed case on purpose: an order by character code would put Beta, Mid and Zeta before alpha
  // and midway.
  for (const char* s : {"Zeta", "alpha", "Mid", "midway", "Beta"}) L(kLinks, LB_ADDSTRING, 0, S(s));
  ASSERT_EQ(L(kLinks, LB_GETCOUNT), 5);
  std::vector<std::string> order;
  for (int i = 0; i < 5; ++i) order.push_back(TextOf(kLinks, i));
  EXPECT_EQ(order, (std::vector<std::string>{"alpha", "Beta", "Mid", "midway", "Zeta"})) << "sorted without case";
  EXPECT_EQ(L(kLinks, LB_GETTEXTLEN, 3), 6);
  EXPECT_EQ(L(kLinks, LB_GETTEXT, 9, S("")), LB_ERR);
  // A start of -1, as a 16-bit word, means before the first item. "mi" matches both Mid (2) and
  // midway (3), so the start index decides which is found.
  EXPECT_EQ(L(kLinks, LB_FINDSTRING, WORD(-1), S("mi")), 2) << "a prefix, searched from the top";
  EXPECT_EQ(L(kLinks, LB_FINDSTRING, 2, S("mi")), 3) << "after the item given";
  // The whole text must match, though not its case, so midway is no candidate.
  EXPECT_EQ(L(kLinks, LB_FINDSTRINGEXACT, WORD(-1), S("MID")), 2);
  EXPECT_EQ(L(kLinks, LB_FINDSTRING, WORD(-1), S("q")), LB_ERR);
  // LB_INSERTSTRING bypasses the sorting; by order "first" would belong after Beta.
  L(kLinks, LB_INSERTSTRING, 0, S("first"));
  EXPECT_EQ(TextOf(kLinks, 0), "first") << "inserting keeps the position given";
  // The reply is the number of items left: six less one.
  EXPECT_EQ(L(kLinks, LB_DELETESTRING, 0), 5);
  EXPECT_EQ(L(kLinks, LB_DELETESTRING, 7), LB_ERR);

  // Several selected: clicks and the space bar toggle.
  RECT r;
  // The rectangle is in the list's client coordinates, while ClickAt wants screen coordinates.
  L(kLinks, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  HWND list = GetDlgItem(dlg_, kLinks);
  POINT p{r.left + 5, (r.top + r.bottom) / 2};
  ClientToScreen(list, &p);
  ClickAt(p);
  Pump();
  // The click selected item 1 and put the caret there. The two arrows move the caret to 3 without
  // selecting, and the space bar then toggles 3, leaving 1 and 3 selected.
  TapKey(VK_DOWN);
  TapKey(VK_DOWN);
  TapKey(VK_SPACE);
  Pump();
  EXPECT_EQ(L(kLinks, LB_GETSELCOUNT), 2);
  // The list writes 16-bit indexes, so a buffer of int would be filled wrongly. The 5 in the
  // message is the buffer's capacity; the reply is the number written.
  std::int16_t items[5] = {};
  ASSERT_EQ(L(kLinks, LB_GETSELITEMS, 5, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 3);
  std::vector<WORD> notes = Notes(kLinks);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.front(), LBN_SETFOCUS);
  // One for the click and one for the space bar; moving the caret changes no selection and reports
  // none.
  EXPECT_EQ(std::count(notes.begin(), notes.end(), LBN_SELCHANGE), 2);
  // An index of -1 in the low word addresses all items at once.
  L(kLinks, LB_SETSEL, FALSE, MAKELPARAM(WORD(-1), 0));
  EXPECT_EQ(L(kLinks, LB_GETSELCOUNT), 0);
  EXPECT_EQ(L(kLinks, LB_SETCURSEL, 1), LB_ERR) << "no current selection in a multiple list";
  L(kLinks, LB_RESETCONTENT);
  EXPECT_EQ(L(kLinks, LB_GETCOUNT), 0);
}

TEST_F(ListTest, OwnerDrawnItemsAreMeasuredOnceAndDrawnWithTheirStates) {
  // Fixed height means one question for the whole list, asked during SetUp while the list is still
  // empty.
  EXPECT_EQ(measured_, 1);
  EXPECT_EQ(L(kFaces, LB_GETITEMHEIGHT), 20);
  for (const char* s : {"Courier", "Helv", "Tms Rmn"}) L(kFaces, LB_ADDSTRING, 0, S(s));
  L(kFaces, LB_SETCURSEL, 1);
  SetFocus(GetDlgItem(dlg_, kFaces));
  // Adding, selecting and focusing may all have painted already, so the record is emptied before
  // the full repaint that is examined.
  drawn_.clear();
  InvalidateRect(GetDlgItem(dlg_, kFaces), nullptr, TRUE);
  UpdateWindow(GetDlgItem(dlg_, kFaces));
  Drain();
  ASSERT_GE(drawn_.size(), 3u);
  // More than one paint may be recorded, so only the last three entries count: items 0, 1 and 2 of
  // the final pass. The size check above keeps the subtraction within the vector.
  std::vector<Drawn> last(drawn_.end() - 3, drawn_.end());
  EXPECT_EQ(last[0].state, 0u);
  EXPECT_EQ(last[1].state, ODS_SELECTED | ODS_FOCUS);
  EXPECT_EQ(last[2].item, 2u);
  EXPECT_EQ(last[2].height, 20);
  EXPECT_EQ(L(kFaces, LB_GETCURSEL), 1);
  TapKey(VK_DOWN);
  Pump();
  EXPECT_EQ(L(kFaces, LB_GETCURSEL), 2);
  EXPECT_EQ(Notes(kFaces).back(), LBN_SELCHANGE);
  // The item's own pixels are the ones the program drew.
  RECT r;
  L(kFaces, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  HWND list = GetDlgItem(dlg_, kFaces);
  // From the list's client area to the screen, then less the dialog's window origin, because
  // PixelOf counts from the corner of the top-level window. Item 2 has just become the selection,
  // so blue is expected.
  POINT p{r.left + 3, r.top + 3};
  MapWindowPoints(list, 0, &p, 1);
  RECT dr;
  GetWindowRect(dlg_, &dr);
  EXPECT_EQ(PixelOf(dlg_, p.x - dr.left, p.y - dr.top), 0x00FF0000u);
  SaveWindowPng(dlg_, PngPath("dialog_lists").c_str());
}

TEST_F(ListTest, TheListsScrollBarFollowsItsTopIndexAndMovesIt) {
  HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER, 10, 10, 150, 90, frame_,
                           HMENU(77), 0, nullptr);
  ASSERT_NE(list, 0);
  for (int i = 0; i < 20; ++i)
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(100 + i)).c_str()));
  Drain();
  RECT client;
  GetClientRect(list, &client);
  // Whole items only; the division drops a partly shown last one.
  int visible = client.bottom / int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(visible, 0);
  ASSERT_LT(visible, 20);
  int lo = -1, hi = -1;
  GetScrollRange(list, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  // With 5 items visible, for example, the last top index is 15, which shows items 15 to 19.
  EXPECT_EQ(hi, 20 - visible) << "the last top index shows the last item at the bottom";

  SendMessage(list, LB_SETTOPINDEX, 6, 0);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 6);
  SendMessage(list, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 0) << "selecting an item above scrolls to it";

  struct Step {
    WORD code;
    int top;
  };
  // Each row starts from the top index the row before left. A line down at the bottom and a line
  // up at the top must change nothing. The page-down row expects no clamping, so it needs 1 +
  // visible to be at most 20 - visible: nine visible items or fewer.
  for (Step st : {Step{SB_LINEDOWN, 1}, Step{SB_PAGEDOWN, 1 + visible}, Step{SB_BOTTOM, 20 - visible},
                  Step{SB_LINEDOWN, 20 - visible}, Step{SB_TOP, 0}, Step{SB_LINEUP, 0}}) {
    SendMessage(list, WM_VSCROLL, st.code, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), st.top) << "code " << st.code;
    EXPECT_EQ(GetScrollPos(list, SB_VERT), st.top) << "code " << st.code;
  }
  // The 16-bit message layout carries the thumb position in the low word of lParam, not in wParam.
  SendMessage(list, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(4, 0));
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 4);

  // A click on the bar's lower arrow scrolls a line.
  ShowWindow(dlg_, SW_HIDE);  // the dialog stands over the list
  Drain();
  RECT w;
  GetWindowRect(list, &w);
  // Five pixels in from the lower right corner lies on the arrow; the top index goes from 4 to 5.
  ClickAt({w.right - 5, w.bottom - 5});
  Drain();
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 5);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 5);

  SendMessage(list, LB_RESETCONTENT, 0, 0);
  GetScrollRange(list, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 0);
  DestroyWindow(list);
}

TEST_F(ListTest, AnExtendedSelectionTakesAClickAloneARangeWithShiftAndTogglesWithCtrl) {
  HWND list = ExtendedList(78);
  ASSERT_NE(list, 0);
  int ih = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  RECT w;
  GetWindowRect(list, &w);
  // Clicks the middle of an item's row. This holds only while the list is unscrolled and has no
  // border, so that item 0 starts at the window's top: with rows of 16 pixels, item 2 is clicked
  // at 40.
  auto click = [&](int item, BYTE modifier = 0) {
    if (modifier) InputKey(modifier, TRUE);
    ClickAt({w.left + 20, w.top + item * ih + ih / 2});
    if (modifier) InputKey(modifier, FALSE);
    Drain();
  };
  auto selected = [&] {
    std::vector<int> out;
    // LB_GETSEL replies a positive number for a selected item; zero and LB_ERR both count as not
    // selected.
    for (int i = 0; i < 8; ++i)
      if (SendMessage(list, LB_GETSEL, WPARAM(i), 0) > 0) out.push_back(i);
    return out;
  };
  click(2);
  EXPECT_EQ(selected(), (std::vector<int>{2}));
  click(5, VK_SHIFT);
  EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4, 5})) << "a range from the anchor";
  click(3, VK_CONTROL);
  EXPECT_EQ(selected(), (std::vector<int>{2, 4, 5})) << "Ctrl toggles one";
  click(6);
  EXPECT_EQ(selected(), (std::vector<int>{6})) << "a plain click takes the item alone";
  TapKey(VK_DOWN);
  Drain();
  EXPECT_EQ(selected(), (std::vector<int>{7})) << "the arrows select as they move";
  // The caret and anchor are on 7. Two steps up with Shift held take the caret to 5 and leave the
  // anchor, which selects 5 to 7.
  InputKey(VK_SHIFT, TRUE);
  TapKey(VK_UP);
  TapKey(VK_UP);
  InputKey(VK_SHIFT, FALSE);
  Drain();
  EXPECT_EQ(selected(), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), LB_ERR) << "no single selection to set";
  DestroyWindow(list);
}

TEST_F(ListTest, ASortedOwnerDrawnListWithoutStringsIsOrderedByItsParent) {
  // The copy keeps answering measuring, drawing and commands; the new lambda handles only the
  // comparison.
  auto base = g_listProc;
  int compared = 0;
  g_listProc = [base, &compared](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
    if (msg != WM_COMPAREITEM) return base(h, msg, wParam, lParam);
    auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
    EXPECT_EQ(c->CtlType, ODT_LISTBOX);
    EXPECT_EQ(c->CtlID, 77u);
    ++compared;
    return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;  // a dialog answers directly
  };
  // Without LBS_HASSTRINGS the lParam of LB_ADDSTRING is stored as the item's data instead of
  // being read as text. The dialog is the parent, so WM_COMPAREITEM arrives in g_listProc.
  HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_SORT, 300, 10, 100, 100,
                           dlg_, HMENU(77), 0, nullptr);
  ASSERT_NE(list, 0);
  // The second 10 makes the comparison meet equal items, where it answers 0.
  for (LPARAM data : {30, 10, 20, 10}) SendMessage(list, LB_ADDSTRING, 0, data);
  EXPECT_GT(compared, 0);
  std::vector<LRESULT> order;
  for (int i = 0; i < 4; ++i) order.push_back(SendMessage(list, LB_GETITEMDATA, WPARAM(i), 0));
  EXPECT_EQ(order, (std::vector<LRESULT>{10, 10, 20, 30}));
  // The list lives on until the dialog is destroyed, and the replaced lambda refers to a local of
  // this test, so the fixture's own must be back before returning.
  g_listProc = base;
}

TEST_F(ListTest, AVariableOwnerDrawnListMeasuresEachItemAndLaysOutHitTestsAndScrollsByTheirHeights) {
  ShowWindow(dlg_, SW_HIDE);
  std::vector<UINT> measured;
  // The list's parent is the frame, so its owner messages come to this handler and not to
  // g_listProc.
  g_handlers[frame_] = [&measured](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_MEASUREITEM) {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      measured.push_back(m->itemID);
      m->itemHeight = m->itemData;  // each item says its own height
      return TRUE;
    }
    if (msg == WM_DRAWITEM) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // Alternating colours make the border between neighbours visible to the pixel checks.
      HBRUSH b = CreateSolidBrush(d->itemID % 2 ? 0x00FF0000 : 0x0000FF00);
      FillRect(d->hDC, &d->rcItem, b);
      DeleteObject(b);
      return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  };
  HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY, 10,
                           10, 150, 100, frame_, HMENU(79), 0, nullptr);
  ASSERT_NE(list, 0);
  // The heights add up to tops of 0, 20, 60, 70, 100 and 125 and a total of 140, more than the
  // list's 100 pixels, so it must scroll.
  for (LPARAM height : {20, 40, 10, 30, 25, 15}) SendMessage(list, LB_ADDSTRING, 0, height);
  EXPECT_EQ(measured, (std::vector<UINT>{0, 1, 2, 3, 4, 5})) << "each item measured as it comes, by its index";
  Drain();
  auto rect = [&](int i) {
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    return std::pair{int(r.top), int(r.bottom)};
  };
  EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 1, 0), 40);
  EXPECT_EQ(rect(3), (std::pair{70, 100}));
  RECT w;
  GetWindowRect(list, &w);
  RECT fw;
  GetWindowRect(frame_, &fw);
  // The pixels of item 2 (rows 60..69) are its own colour: green.
  EXPECT_EQ(PixelOf(frame_, w.left + 20 - fw.left, w.top + 65 - fw.top), 0x0000FF00u);
  // Row 55 belongs to item 1, which covers rows 20 to 59 and is blue.
  EXPECT_EQ(PixelOf(frame_, w.left + 20 - fw.left, w.top + 55 - fw.top), 0x00FF0000u);
  SaveWindowPng(frame_, PngPath("list_variable_heights").c_str());
  ClickAt({w.left + 20, w.top + 65});
  Drain();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2) << "a click finds the item by the heights above it";

  // The last top index shows 2..5 (10+30+25+15 = 80 of 100 pixels); 1..5 would not fit.
  int lo = -1, hi = -1;
  GetScrollRange(list, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 2);
  TapKey(VK_END);
  Drain();
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 2) << "scrolled just far enough to show the last item whole";
  // With 2 on top, items 2, 3 and 4 take 10 + 30 + 25 = 65 pixels, and item 5 adds 15.
  EXPECT_EQ(rect(5), (std::pair{65, 80}));
  ClickAt({w.left + 20, w.top + 5});
  Drain();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2) << "the top item, now 2";

  // Item rectangles are relative to the top item, so the list is scrolled back before they are
  // checked again.
  SendMessage(list, LB_SETTOPINDEX, 0, 0);
  EXPECT_EQ(SendMessage(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(50, 0)), 0);
  // Item 0 grew from 20 to 50, which pushes item 1 down with its own height of 40 unchanged.
  EXPECT_EQ(rect(1), (std::pair{50, 90}));
  EXPECT_EQ(SendMessage(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(256, 0)), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETITEMHEIGHT, 9, MAKELPARAM(20, 0)), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 9, 0), LB_ERR);
  measured.clear();
  // Only the new item is measured. The former item 1 becomes 2 and starts at 50 + 12 = 62.
  SendMessage(list, LB_INSERTSTRING, 1, 12);
  EXPECT_EQ(measured, (std::vector<UINT>{1}));
  EXPECT_EQ(rect(2), (std::pair{62, 102}));
  DestroyWindow(list);
}

TEST_F(ListTest, TabStopsInDialogUnitsPlaceTheTextAfterATab) {
  ShowWindow(dlg_, SW_HIDE);
  HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS, 10, 10, 300, 100, frame_, HMENU(80),
                           0, nullptr);
  HWND plain = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE, 320, 10, 50, 50, frame_, HMENU(81), 0, nullptr);
  ASSERT_NE(list, 0);
  std::int16_t one = 20;
  EXPECT_FALSE(SendMessage(plain, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&one))) << "no stops without the style";
  // A stop at zero is refused, and the refusal must leave the default stops in place for the first
  // case below.
  std::int16_t bad = 0;
  EXPECT_FALSE(SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&bad)));
  // A horizontal dialog unit is a quarter of this width, which is why the expected positions below
  // divide by 4.
  int avg = LOWORD(GetDialogBaseUnits());  // the list has the system font
  int space = 0;
  {
    HDC dc = GetDC(list);
    space = LOWORD(GetTextExtent(dc, " ", 1));
    ReleaseDC(list, dc);
  }
  // Where the first dark pixel of the item's row lies, from the list's left.
  auto firstInk = [&]() {
    Drain();
    RECT w, fw;
    GetWindowRect(list, &w);
    GetWindowRect(frame_, &fw);
    int ih = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    // Columns are the outer loop, so the first hit is the leftmost dark pixel in any row. Dark
    // means the three channels sum to less than 300 of 765.
    for (int x = 0; x < 300; ++x)
      for (int y = 0; y < ih; ++y) {
        COLORREF c = PixelOf(frame_, w.left - fw.left + x, w.top - fw.top + y);
        if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 300) return x;
      }
    return -1;
  };
  struct Case {
    std::vector<std::int16_t> stops;  // empty with set false: never set
    bool set;
    const char* text;
    int at;  // pixels from the text's start
  };
  // With a base width of 8, the default stop lies at 64 pixels. An empty set gives stops every 2
  // units, 4 pixels each; a single stop repeats, so two tabs reach 80. Several stops do not
  // repeat: a tab past the last one advances by a space. Each repeated stop is rounded down before
  // it is multiplied. The unset case must stay first, because later cases replace the stops.
  const Case cases[] = {
      {{}, false, "\t|", 32 * avg / 4},
      {{}, true, "\t\t|", 2 * (2 * avg / 4)},
      {{20}, true, "\t\t|", 2 * (20 * avg / 4)},
      {{10, 40}, true, "\t\t|", 40 * avg / 4},
      {{10, 40}, true, "\t\t\t|", 40 * avg / 4 + space},
  };
  for (const Case& c : cases) {
    if (c.set) {
      EXPECT_TRUE(SendMessage(list, LB_SETTABSTOPS, WPARAM(c.stops.size()),
                              c.stops.empty() ? 0 : reinterpret_cast<LPARAM>(c.stops.data())));
    }
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.text));
    int x = firstInk();
    // The text starts 2 pixels inside the list; the upper bound leaves 3 more for blank space
    // before the bar's stroke.
    EXPECT_GE(x, 2 + c.at) << c.stops.size() << " stops, " << std::string_view(c.text).size();
    EXPECT_LE(x, 2 + c.at + 3) << c.stops.size() << " stops, " << std::string_view(c.text).size();
  }
  // Columns, for the picture.
  std::int16_t columns[] = {56, 96};
  SendMessage(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(columns));
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const char* row : {"LETTER.VLM\t12,288\t03-04-92", "A\t4\t12-31-91", "REPORT.VLM\t120,832\t01-15-92"})
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  Drain();
  SaveWindowPng(frame_, PngPath("list_tabstops").c_str());
  DestroyWindow(list);
  DestroyWindow(plain);
}

TEST_F(ListTest, AnExtendedListMovesItsCaretAloneWithCtrlAndInAddMode) {
  HWND list = ExtendedList(82);
  ASSERT_NE(list, 0);
  int ih = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  RECT w;
  GetWindowRect(list, &w);
  auto selected = [&] {
    std::vector<int> out;
    for (int i = 0; i < 8; ++i)
      if (SendMessage(list, LB_GETSEL, WPARAM(i), 0) > 0) out.push_back(i);
    return out;
  };
  // A modifier of 0 means none is held. The modifier stays down across all the keys given.
  auto withKey = [](BYTE modifier, std::vector<BYTE> keys) {
    if (modifier) InputKey(modifier, TRUE);
    for (BYTE k : keys) TapKey(k);
    if (modifier) InputKey(modifier, FALSE);
    Drain();
  };
  ClickAt({w.left + 20, w.top + 2 * ih + ih / 2});
  Drain();
  // The click reported its own selection change; clearing the record leaves only what the Ctrl
  // keys cause.
  g_received.clear();
  withKey(VK_CONTROL, {VK_DOWN, VK_DOWN});
  EXPECT_EQ(selected(), (std::vector<int>{2})) << "Ctrl+Down moves the caret only";
  EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 4);
  EXPECT_TRUE(ReceivedOf(frame_, WM_COMMAND).empty()) << "no selection changed";
  withKey(VK_CONTROL, {VK_SPACE});
  EXPECT_EQ(selected(), (std::vector<int>{2, 4})) << "Ctrl+Space toggles the caret's item";
  withKey(VK_SHIFT, {VK_F8});
  // Shift+F8 switched add mode on. From caret 4, Down goes to 5, Space selects it and makes it the
  // anchor, and two more Downs leave the caret on 7 with no selection change.
  withKey(0, {VK_DOWN, VK_SPACE, VK_DOWN, VK_DOWN});
  EXPECT_EQ(selected(), (std::vector<int>{2, 4, 5})) << "in add mode the keys move the caret and Space toggles";
  EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 7);
  // The caret goes from 7 to 6, so the range from the anchor is 5 to 6, added to 2 and 4.
  withKey(VK_SHIFT, {VK_UP});
  EXPECT_EQ(selected(), (std::vector<int>{2, 4, 5, 6})) << "Shift extends from the anchor (5), keeping the rest";
  withKey(VK_SHIFT, {VK_F8});
  // The second Shift+F8 ended add mode, so Up from 6 selects 5 and drops the others.
  withKey(0, {VK_UP});
  EXPECT_EQ(selected(), (std::vector<int>{5})) << "out of add mode an arrow selects again";
  // Ctrl+Home moves only the caret to 0, and Ctrl+Space adds that item to the 5 already selected.
  withKey(VK_CONTROL, {VK_HOME, VK_SPACE});
  EXPECT_EQ(selected(), (std::vector<int>{0, 5}));
  DestroyWindow(list);
}
