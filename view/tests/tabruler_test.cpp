// The tab ruler on the headless screen: stops dragged and added with the
// mouse and keys, committed to the page layout or to the paragraph's
// inline ruler code; inline ruler codes read safely and written back.
#include <gtest/gtest.h>

#include "engine/documenttext.h"
#include "engine/framerecords.h"
#include "engine/codes.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "record_states.h"
#include "services/messages.h"
#include "view/tabruler.h"
#include "view/vruler.h"
#include "view_page_fixture.h"

namespace {

constexpr int kRulerHeight = 34;

std::vector<BYTE> Code(std::vector<std::vector<std::pair<WORD, WORD>>> columns) {
  std::vector<BYTE> c{kDataCode, 'R', 0, 0};
  auto put = [&](WORD w) {
    c.push_back(BYTE(w));
    c.push_back(BYTE(w >> 8));
  };
  put(WORD(columns.size()));
  for (const auto& col : columns) {
    put(WORD(col.size()));
    for (auto [type, position] : col) put(type), put(position);
  }
  WORD n = WORD(c.size() - 4);
  c[2] = BYTE(n), c[3] = BYTE(n >> 8);
  return c;
}

std::vector<std::pair<WORD, WORD>> StopsOf(const PageDescription* d, WORD column) {
  std::vector<std::pair<WORD, WORD>> out;
  const ColumnEntry& c = NearPtrAs<ColumnEntry>(d->columns)[column];
  for (WORD k = 0; k < c.tabCount; ++k) {
    const TabStop& t = NearPtrAs<TabStop>(c.tabs)[k];
    out.push_back({t.type, t.position});
  }
  return out;
}

void Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

}  // namespace

class TabRulerTest : public ViewPageTest {
 protected:
  HWND frame = 0, ruler = 0, vertical = 0;
  void SetUp() override {
    ViewPageTest::SetUp();
    ResetRulerState();
    AddSymbolFace();
  }
  void TearDown() override {
    if (frame) DestroyWindow(frame);
    Pump();
    ResetRulerState();
    ViewPageTest::TearDown();
  }
  // One column from 1440 to 10800 with stops at 1440 and 2880 from its
  // left, paragraphs of tabbed text, the first with inline code when
  // given.
  void Compose(const std::vector<BYTE>& firstCode = {}) {
    Layout({{1440, 10800}});
    ColumnTabs(1, {{kTabTypeLeft, 1440, 0}, {kTabTypeRight, 2880, 0}});
    std::string first = "Name\tPlace\tDate";
    if (!firstCode.empty()) first = std::string(firstCode.begin(), firstCode.end()) + first;
    Text({first, "Quill\tfox\tlazy", "the lazy fox jumps"});
    if (!firstCode.empty()) {
      ParagraphRecord* p = LockParagraph(handles[0]);
      p->flags |= kParaSpecialCodes;
      UnlockParagraph(handles[0], true);
    }
    ASSERT_GE(FormatToPage(1, false, false), 0);
    ASSERT_EQ(Shown.ShownPage, 1);
  }
  // The frame with the ruler above the layout window, the caret in the
  // first paragraph.
  // With left, the vertical ruler that wide left of the layout window.
  void Open(int left = 0) {
    ASSERT_TRUE(RegisterLayoutWindowClass(0));
    frame = CreateWindow("STATIC", "Ruler", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 900, 500, 0, 0, 0, nullptr);
    RECT client;
    GetClientRect(frame, &client);
    CreateLayoutWindow(frame, left, kRulerHeight - 1, client.right - 2 - left, client.bottom - kRulerHeight);
    SetZoom(kZoomStandard);
    ruler = CreateTabRuler(frame, 0, left - 1, -1, client.right - left, kRulerHeight + 1);
    ASSERT_TRUE(ruler);
    ShowWindow(ruler, SW_SHOWNA);
    if (left) {
      vertical = CreateVerticalRuler(frame, 0, -1, kRulerHeight - 1, left + 1, client.bottom);
      ASSERT_TRUE(vertical);
      ShowWindow(vertical, SW_SHOWNA);
    }
    SetCaret(handles[0], 0);
    LocateCaret();
    RefreshRulers(true);
    UpdateWindow(frame);
    Pump();
  }
  // The ruler's client pixel of a page x, and its screen point on the
  // base line.
  POINT ScreenAt(int pageX, int dx = 0) {
    POINT p{PageToClient(pageX, 0).x + dx, kRulerHeight / 2 - 2};
    MapWindowPoints(View.LayoutWindow, ruler, &p, 1);
    p.y = kRulerHeight / 2 - 2;
    ClientToScreen(ruler, &p);
    return p;
  }
  void Drag(POINT from, POINT to) {
    InputMouseMove(from.x, from.y);
    InputMouseButton(0, TRUE);
    Pump();
    InputMouseMove((from.x + to.x) / 2, to.y);
    Pump();
    InputMouseMove(to.x, to.y);
    Pump();
    InputMouseButton(0, FALSE);
    Pump();
  }
  void Key(BYTE vk) {
    InputKey(vk, TRUE);
    InputKey(vk, FALSE);
    Pump();
  }
  const PageDescription* InForce() const { return Rec<PageDescription>(Pagination.PageDescriptionInForce); }
  std::vector<BYTE> ParagraphCode(RecordHandle h) {
    std::vector<BYTE> out(600);
    out.resize(CopyRulerBytes(h, FindRulerCode(h), out.data(), WORD(out.size())));
    return out;
  }
  static RecordHandle CaretLineRuler() {
    if (Caret.line == kNoRecord) return kNoRecord;
    RecordHandle r = LockLine(Caret.line)->rulerParagraph;
    UnlockLine(Caret.line, false);
    return r;
  }
  void Save(const char* name) {
    UpdateWindow(frame);
    Pump();
    SaveWindowPng(frame, PngPath(name).c_str());
  }
};

TEST_F(TabRulerTest, ATabDraggedOnThePageLayoutsRulerMovesAndStopsBeforeItsNeighbour) {
  Compose();
  Open();
  Save("tabruler_layout");
  MarkDocumentSaved();
  // The left stop at 1440 from the column's left, dragged half an inch.
  int inch = PageToClient(1440, 0).x - PageToClient(0, 0).x;
  Drag(ScreenAt(2880, -3), ScreenAt(2880, inch / 2));
  ASSERT_TRUE(RulerState.EditActive);
  Save("tabruler_dragging");
  Key(VK_RETURN);
  EXPECT_FALSE(RulerState.EditActive);
  auto stops = StopsOf(InForce(), 0);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_NEAR(stops[0].second, 1440 + 720, 30);
  EXPECT_EQ(stops[1], (std::pair<WORD, WORD>{kTabTypeRight, 2880}));
  EXPECT_EQ(DocumentText.DocumentModified, 1);

  // Dragged far past the right stop: it stops before it.
  Drag(ScreenAt(1440 + stops[0].second, -3), ScreenAt(1440 + 5000));
  Key(VK_RETURN);
  EXPECT_EQ(StopsOf(InForce(), 0)[0].second, 2879);
  EXPECT_EQ(StopsOf(InForce(), 0)[1].second, 2880);
}

TEST_F(TabRulerTest, ADragHeldBeyondTheRulersEndScrollsTheViewAndCarriesTheStop) {
  Compose();
  Open();
  SetZoom(kZoomEnlarged);
  RefreshRulers(true);
  UpdateWindow(frame);
  Pump();
  RECT client;
  GetClientRect(ruler, &client);
  int origin = View.OriginX;
  // The window's right end in page twips, before any scrolling.
  POINT end{client.right, 0};
  MapWindowPoints(ruler, View.LayoutWindow, &end, 1);
  int windowRight = ClientToPage(end.x, 0).x;
  ASSERT_LT(windowRight, 10800);
  // The right stop at 2880 from the column's left taken, the pointer
  // carried past the ruler's right end and held there.
  POINT from = ScreenAt(1440 + 2880, 3);
  InputMouseMove(from.x, from.y);
  InputMouseButton(0, TRUE);
  Pump();
  ASSERT_TRUE(RulerState.Dragging);
  POINT beyond{client.right + 30, client.bottom / 2};
  ClientToScreen(ruler, &beyond);
  InputMouseMove(beyond.x, beyond.y);
  Pump();
  for (int i = 0; i < 8; ++i) {
    SendMessage(ruler, WM_TIMER, 1, 0);
    Pump();
  }
  InputMouseButton(0, FALSE);
  Pump();
  EXPECT_GT(View.OriginX, origin);
  EXPECT_GT(RulerState.CursorX, windowRight);
  // The cursor one tick or so inside the scrolled window.
  POINT cursor = PageToClient(RulerState.CursorX, 0);
  MapWindowPoints(View.LayoutWindow, ruler, &cursor, 1);
  EXPECT_LT(cursor.x, client.right);
  int carried = RulerState.CursorX;
  Key(VK_RETURN);
  auto stops = StopsOf(InForce(), 0);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(1440 + stops[1].second, carried);
  Save("tabruler_edge_scrolled");
}

TEST_F(TabRulerTest, GoToTabRulerStartsTheEditWithTheCursorInTheMiddleOfWhatShows) {
  Compose();
  Open();
  ASSERT_TRUE(EnterRulerFromKeyboard());
  EXPECT_TRUE(RulerState.EditActive);
  RECT client;
  GetClientRect(ruler, &client);
  // The page all shows at this zoom: the cursor at its middle, within a
  // pixel or two.
  POINT left = PageToClient(0, 0), right = PageToClient(InForce()->width, 0);
  MapWindowPoints(View.LayoutWindow, ruler, &left, 1);
  MapWindowPoints(View.LayoutWindow, ruler, &right, 1);
  int middle = (std::max<int>(left.x, 0) + std::min<int>(right.x, client.right)) / 2;
  POINT cursor = PageToClient(RulerState.CursorX, 0);
  MapWindowPoints(View.LayoutWindow, ruler, &cursor, 1);
  EXPECT_NEAR(cursor.x, middle, 1);
  // Keys go on from there: a left stop where the cursor is.
  int at = RulerState.CursorX;
  InputText("l");
  Pump();
  Key(VK_RETURN);
  auto stops = StopsOf(InForce(), 0);
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[2], (std::pair<WORD, WORD>{kTabTypeLeft, WORD(at - 1440)}));
}

TEST_F(TabRulerTest, AnInlineRulerIsEditedInItsParagraphsCode) {
  Compose(Code({{{kTabTypeLeft, 720}, {kTabTypeCenter, 4320}}}));
  Open();
  ASSERT_EQ(RulerState.Source, handles[0]);
  Save("tabruler_inline");
  int inch = PageToClient(1440, 0).x - PageToClient(0, 0).x;
  Drag(ScreenAt(1440 + 720, -3), ScreenAt(1440 + 720, inch));
  // A decimal stop with the dot leader typed at the cursor, a right one
  // without; the page layout's stops are left as they were.
  InputText("D");
  Pump();
  RulerState.CursorX = 1440 + 6000;
  InputText("r");
  Pump();
  Key(VK_RETURN);
  std::vector<BYTE> code = ParagraphCode(handles[0]);
  ASSERT_GE(code.size(), 6u);
  HLOCAL copy = CopyPageDescription(Pagination.PageDescriptionInForce);
  DecodeRulerCode(Rec<PageDescription>(copy), code);
  auto stops = StopsOf(Rec<PageDescription>(copy), 0);
  FreePageDescription(copy);
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_NEAR(stops[0].second, 720 + 1440, 30);
  EXPECT_EQ(stops[0].first, kTabTypeLeft);
  // "D" went onto the moved stop's place: nothing added there.
  EXPECT_EQ(stops[1], (std::pair<WORD, WORD>{kTabTypeCenter, 4320}));
  EXPECT_EQ(stops[2], (std::pair<WORD, WORD>{kTabTypeRight, 6000}));
  EXPECT_EQ(StopsOf(InForce(), 0).size(), 2u);
  // One code only, at the paragraph's start, the text after it kept.
  EXPECT_EQ(FindRulerCode(handles[0]), 0);
  ParagraphRecord* p = LockParagraph(handles[0]);
  std::string text(reinterpret_cast<const char*>(LockTextBlock(p)), p->length);
  UnlockTextBlock(p);
  UnlockParagraph(handles[0], false);
  EXPECT_EQ(text.substr(code.size(), 15), "Name\tPlace\tDate");
  // The paragraph laid out again: its line holds the longer code.
  std::vector<Placed> lines = PageLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].paragraph, 0);
  EXPECT_EQ(lines[0].length, int(code.size()) + 15);
  Save("tabruler_inline_committed");
}

TEST_F(TabRulerTest, TheTwoHundredAndFiftySixthStopOfAColumnIsRefusedWithABeep) {
  Compose();
  std::vector<TabStop> full;
  for (WORD k = 0; k < kMaxColumnTabs; ++k) full.push_back({kTabTypeLeft, WORD(20 + 30 * k), 0});
  ColumnTabs(1, full);
  Open();
  ASSERT_TRUE(StartRulerEdit());
  RulerState.CursorX = 1440 + 8500;
  int beeps = MessageBeepCount(), messages = DefaultBox.MessageCount;
  EXPECT_FALSE(AddTabAtCursor(kTabTypeLeft));
  EXPECT_EQ(MessageBeepCount(), beeps + 1);
  // Told why, once.
  EXPECT_EQ(DefaultBox.MessageCount, messages + 1);
  EXPECT_STREQ(DefaultBox.LastMessage.text, "A column holds at most 255 tabs.");
  // One fewer: the stop is taken.
  ColumnEntry& c = NearPtrAs<ColumnEntry>(Rec<PageDescription>(RulerState.Working)->columns)[0];
  c.tabCount = kMaxColumnTabs - 1;
  EXPECT_TRUE(AddTabAtCursor(kTabTypeLeft));
  EXPECT_EQ(c.tabCount, kMaxColumnTabs);
  CancelRulerEdit();
  EXPECT_EQ(StopsOf(InForce(), 0).size(), kMaxColumnTabs);
}

TEST_F(TabRulerTest, KeysMoveTheCursorAndTheSelectedStopsAndDeleteThem) {
  Compose();
  Open();
  Drag(ScreenAt(2880, -3), ScreenAt(2880));
  ASSERT_TRUE(RulerState.EditActive);
  // Shift+Right moves the selected stop a tick (1/16 inch).
  InputKey(VK_SHIFT, TRUE);
  Key(VK_RIGHT);
  InputKey(VK_SHIFT, FALSE);
  Pump();
  auto working = [] { return StopsOf(Rec<PageDescription>(RulerState.Working), 0); };
  EXPECT_EQ(working()[0].second, 1440 + 90);
  // Right alone moves the cursor off it: nothing selected, Delete removes
  // nothing; "A" selects every stop and Delete removes them all.
  Key(VK_RIGHT);
  Key(VK_DELETE);
  EXPECT_EQ(working().size(), 2u);
  Key(VK_HOME);
  EXPECT_EQ(RulerState.CursorX, 1440);
  InputText("a");
  Pump();
  EXPECT_EQ(RulerState.CursorX, 1440 + 1440 + 90);
  Key(VK_DELETE);
  EXPECT_TRUE(working().empty());
  Key(VK_RETURN);
  EXPECT_TRUE(StopsOf(InForce(), 0).empty());
  // Escape drops the working copy: a stop typed and cancelled is not kept.
  Drag(ScreenAt(1440 + 3000), ScreenAt(1440 + 3000));
  InputText("l");
  Pump();
  EXPECT_EQ(working().size(), 1u);
  Key(VK_ESCAPE);
  EXPECT_FALSE(RulerState.EditActive);
  EXPECT_TRUE(StopsOf(InForce(), 0).empty());
}

TEST_F(TabRulerTest, TheVerticalRulersLineFollowsThePointerAndGoesWhenHidden) {
  Compose();
  Open(48);
  Save("rulers_both");
  HDC dc = GetDC(vertical);
  RECT r;
  GetClientRect(vertical, &r);
  // A row well inside the page and between ticks.
  POINT at{0, 200};
  MapWindowPoints(vertical, View.LayoutWindow, &at, 1);
  int row = 200;
  auto darkIn = [&](int y) {
    int n = 0;
    for (int x = 1; x < r.right - 1; ++x) n += GetPixel(dc, x, y) == 0;
    return n;
  };
  int before = darkIn(row);
  POINT screen{10, row};
  ClientToScreen(vertical, &screen);
  InputMouseMove(screen.x, screen.y);
  Pump();
  EXPECT_GE(darkIn(row), before + (r.right - 2) / 2 - 1) << "dotted line drawn";
  screen.y += 20;
  InputMouseMove(screen.x, screen.y);
  Pump();
  EXPECT_EQ(darkIn(row), before) << "the old line removed";
  ReleaseDC(vertical, dc);
  HideVerticalRuler();
  EXPECT_EQ(RulerState.CursorY, -1);
}

TEST_F(TabRulerTest, TheFormatCommandsInsertRemoveAndResetInlineRulers) {
  Compose(Code({{{kTabTypeLeft, 720}}}));
  Open();
  auto place = [&](int paragraph) {
    SetCaret(handles[paragraph], WORD(FindRulerCode(handles[paragraph]) == 0 ? ParagraphCode(handles[paragraph]).size() : 0));
    LocateCaret();
  };
  // Insert on the second paragraph copies the governing code there.
  place(1);
  ASSERT_EQ(CaretLineRuler(), handles[0]);
  EXPECT_EQ(CmdTabRuler(kCmdInsertTabRuler), 1);
  EXPECT_EQ(ParagraphCode(handles[1]), ParagraphCode(handles[0]));
  // Reset on a later ruler paragraph: an empty code ends the earlier one.
  place(1);
  EXPECT_EQ(CmdTabRuler(kCmdResetTabRuler), 1);
  EXPECT_EQ(ParagraphCode(handles[1]), (std::vector<BYTE>{kDataCode, 'R', 0, 0}));
  // Reset on the first: its code removed, none inserted.
  place(0);
  EXPECT_EQ(CmdTabRuler(kCmdResetTabRuler), 1);
  EXPECT_EQ(FindRulerCode(handles[0]), kNoOffset);
  // Remove takes the governing code away.
  place(1);
  EXPECT_EQ(CmdTabRuler(kCmdRemoveTabRuler), 1);
  EXPECT_EQ(FindRulerCode(handles[1]), kNoOffset);
  // Insert without an inline ruler writes the page layout's stops.
  place(2);
  EXPECT_EQ(CmdTabRuler(kCmdInsertTabRuler), 1);
  EXPECT_EQ(ParagraphCode(handles[2]), Code({{{kTabTypeLeft, 1440}, {kTabTypeRight, 2880}}}));
}

TEST_F(TabRulerTest, CommittingWithoutAChangeLeavesTheDocumentAsItWas) {
  Compose(Code({{{kTabTypeLeft, 720}}}));
  Open();
  std::vector<BYTE> before = ParagraphCode(handles[0]);
  MarkDocumentSaved();
  // A press on no stop starts the edit, moves nothing.
  Drag(ScreenAt(1440 + 3000), ScreenAt(1440 + 4000));
  Key(VK_RETURN);
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  EXPECT_EQ(ParagraphCode(handles[0]), before);
}

TEST_F(TabRulerTest, InlineRulerCodesAreReadWithinTheirLengthAndTheColumnsBounds) {
  Layout({{1440, 5040}, {6480, 10800}});
  HLOCAL d = Rec<PageLayout>(Document.LayoutList)->rightDescription;
  ForcePageDescriptionInForce(d);
  struct Case {
    const char* name;
    std::vector<BYTE> code;
    std::vector<std::pair<WORD, WORD>> first, second;
  };
  std::vector<BYTE> shortN = Code({{{1, 100}, {1, 200}}});
  shortN[2] = 2 + 2 + 4;  // the length holds one stop of two
  std::vector<std::pair<WORD, WORD>> many;
  for (WORD k = 0; k < 300; ++k) many.push_back({1, WORD(k + 1)});
  std::vector<std::pair<WORD, WORD>> first255(many.begin(), many.begin() + 255);
  std::vector<BYTE> cut = Code({{{1, 100}, {2, 300}}});
  cut.resize(cut.size() - 2);  // the text ends inside the last stop
  Case cases[] = {
      {"three columns on two", Code({{{1, 100}}, {{2, 200}}, {{3, 300}}}), {{1, 100}}, {{2, 200}}},
      {"beyond the right bound", Code({{{1, 100}, {1, 3700}, {1, 200}}, {}}), {{1, 100}}, {}},
      {"length shorter than its counts", shortN, {}, {}},
      {"300 stops", Code({many}), first255, {}},
      {"cut by the text", cut, {}, {}},
      {"back to the layout", {kDataCode, 'R', 0, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    HLOCAL copy = CopyPageDescription(d);
    DecodeRulerCode(Rec<PageDescription>(copy), c.code);
    EXPECT_EQ(StopsOf(Rec<PageDescription>(copy), 0), c.first) << c.name;
    EXPECT_EQ(StopsOf(Rec<PageDescription>(copy), 1), c.second) << c.name;
    FreePageDescription(copy);
  }
  // Written and read again, positions from each column's left bound.
  HLOCAL copy = CopyPageDescription(d);
  DecodeRulerCode(Rec<PageDescription>(copy), Code({{{1, 100}, {0x8004, 900}}, {{3, 1200}}}));
  std::vector<BYTE> code = EncodeRulerCode(Rec<PageDescription>(copy));
  EXPECT_EQ(code, Code({{{1, 100}, {0x8004, 900}}, {{3, 1200}}}));
  FreePageDescription(copy);
  ForcePageDescriptionInForce(0);
}
