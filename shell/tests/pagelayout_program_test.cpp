// Format > Page Layout in the real program on the headless screen: each
// page edited by keys and the mouse, applied, the document saved and read
// back holding the records; OK without a change touches nothing; bad
// margins, gutters and page sizes told and refused; a landscape A4 page of
// two columns with a header printed to PDF.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/print.h"
#include "printer_fixture.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/dialogruler.h"
#include "shell/filecmds.h"
#include "shell/pagelayout.h"
#include "shell/panes.h"
#include "view/commandids.h"
#include "view/mapping.h"

namespace {

// L and F pass the handle straight on, so callers must hold a real one; D alone turns a zero
// handle into nullptr.
PageLayout* L(HLOCAL h) { return Rec<PageLayout>(h); }
const PageDescription* D(HLOCAL h) { return h ? Rec<PageDescription>(h) : nullptr; }
const FrameRecord* F(HLOCAL h) { return Rec<FrameRecord>(h); }

using Bounds = std::vector<std::pair<int, int>>;
// The pairs are left and right edges in the page's own units, 1440 to the inch. A description
// without a column array gives an empty list: c is then null, and the loop tests it before it
// looks at the count.
Bounds BoundsOf(const PageDescription* d) {
  Bounds out;
  const ColumnEntry* c = d->columns ? NearPtrAs<ColumnEntry>(d->columns) : nullptr;
  for (WORD i = 0; c && i < d->columnCount; ++i) out.emplace_back(c[i].left, c[i].right);
  return out;
}

// What the tests compare of a layout: its codes, its right page, and its
// header's and footer's rectangles and descriptions.
struct LayoutRecords {
  // Values are copied and no handle or pointer is kept, so a snapshot taken before a dialog, an
  // undo or a reopening can still be compared afterwards, even when the records behind it have
  // been replaced.
  BYTE pageSize, options;
  WORD width, height, left, right, top, bottom;
  BYTE columnFlags, borderSides;
  Bounds columns;
  RECT header, footer;
  WORD headerLeft, footerTop, footerHeight;
  // A new field has to be added here too, or two layouts that differ only in it compare as equal.
  // RECT is a plain struct without an operator of its own, hence the lambda; the columns compare
  // by count as well as by their edges.
  bool operator==(const LayoutRecords& o) const {
    auto same = [](const RECT& a, const RECT& b) {
      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    return pageSize == o.pageSize && options == o.options && width == o.width && height == o.height &&
           left == o.left && right == o.right && top == o.top && bottom == o.bottom && columnFlags == o.columnFlags &&
           borderSides == o.borderSides && columns == o.columns && same(header, o.header) && same(footer, o.footer) &&
           headerLeft == o.headerLeft && footerTop == o.footerTop && footerHeight == o.footerHeight;
  }
};
// gtest prints both sides of a failed EXPECT_EQ through this operator. The BYTE fields are cast to
// int because a stream would write them as characters.
std::ostream& operator<<(std::ostream& os, const LayoutRecords& r) {
  os << "size " << int(r.pageSize) << " options " << int(r.options) << " " << r.width << "x" << r.height << " margins "
     << r.left << "/" << r.right << "/" << r.top << "/" << r.bottom << " flags " << int(r.columnFlags) << " sides "
     << int(r.borderSides) << " columns";
  for (auto [a, b] : r.columns) os << " " << a << ".." << b;
  os << " header right " << r.header.right << " footer " << r.footer.top << ".." << r.footer.bottom;
  return os;
}

// Gives the first frame in the layout's list that has a bit of kind set, or 0 when the list runs
// out. Most callers use the result at once, so they count on the document having a header and a
// footer.
HLOCAL FrameOf(HLOCAL layout, DWORD kind) {
  for (HLOCAL f = L(layout)->frames; f; f = F(f)->next)
    if (F(f)->flags & kind) return f;
  return 0;
}

// Starts from an all-zero record, so a layout without a header or footer leaves those fields zero
// and equals another one without. The right page's description must exist; it is read without a
// test.
LayoutRecords RecordsOf(HLOCAL layout) {
  const PageDescription* d = D(L(layout)->rightDescription);
  LayoutRecords r{};
  r.pageSize = L(layout)->pageSize;
  r.options = L(layout)->options;
  r.width = d->width, r.height = d->height;
  r.left = d->leftMargin, r.right = d->rightMargin, r.top = d->topMargin, r.bottom = d->bottomMargin;
  r.columnFlags = d->columnFlags, r.borderSides = d->borderSides;
  r.columns = BoundsOf(d);
  if (HLOCAL h = FrameOf(layout, kFrameHeader)) {
    r.header = {F(h)->left, F(h)->top, F(h)->right, F(h)->bottom};
    r.headerLeft = D(F(h)->description)->leftMargin;
  }
  if (HLOCAL f = FrameOf(layout, kFrameFooter)) {
    r.footer = {F(f)->left, F(f)->top, F(f)->right, F(f)->bottom};
    r.footerTop = D(F(f)->description)->topMargin;
    r.footerHeight = D(F(f)->description)->height;
  }
  return r;
}

// A test queues its steps in dialogSteps, opens the dialog with OpenByKeys and then looks at the
// records. Each step gets the dialog's window. A queue that is empty afterwards shows that the
// dialog came up and took every step, so tests check that as well as the results.
class PageLayoutProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // Paths such as C:\DOCS\WIDE.VLM land in this host directory, which must be there before the
    // first save.
    std::filesystem::create_directories(dir / "root" / "DOCS");
  }
  // The ASSERT here leaves only Begin when it fails, not the test that called it. Clearing boxes
  // at the end lets a test take any box it finds later as told by its own actions.
  void Begin() {
    ASSERT_TRUE(Start(""));
    Pump();
    SetFocus(Frame.Window);
    Type("one two three");
    Pump();
    // What start-up told (the template) is none of the dialog's.
    boxes.clear();
  }
  // Asked for again after each dialog, undo or reopening instead of being kept, as the layout at
  // the head of the list may by then be another record.
  HLOCAL Layout() { return Document.LayoutList; }
  // Format > Page Layout by its keys; the dialog takes the steps queued.
  void OpenByKeys() {
    // Alt is held only for the R that opens the menu; the L that picks the item comes as a plain
    // key. Steps must be queued before this call, because the dialog has run and closed by the
    // time a test goes on.
    InputKey(VK_MENU, TRUE);
    Tap('R');
    InputKey(VK_MENU, FALSE);
    Tap('L');
    Pump();
  }
  // A press and release on the middle of a control.
  static void ClickOn(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // The button events carry no position of their own, so the pointer has to be moved onto the
    // control first.
    InputMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
  }
  // A field's text replaced by digits typed, then Tab.
  static void TypeInto(HWND dialog, int id, const std::string& digits) {
    SetFocus(GetDlgItem(dialog, id));
    // Selects from 0 to 0x7FFF, more than a field holds, so that the first digit typed replaces
    // the old text instead of being added to it.
    SendDlgItemMessage(dialog, id, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    // Digits have the same codes as their virtual keys, but '.' is 0x2E, which as a virtual key is
    // Delete, so it needs VK_OEM_PERIOD.
    for (char c : digits) Tap(c == '.' ? VK_OEM_PERIOD : BYTE(c));
    // Tab leaves the field, which is when a bad value is told; the test of bad values relies on
    // it.
    Tap(VK_TAB);
  }
  static std::string TextOf(HWND dialog, int id) {
    char text[64] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  // A dark pixel on the layout view within a rectangle of the page.
  static bool InkIn(int left, int top, int right, int bottom) {
    // The rectangle is given in page coordinates and turned into client pixels. Only its part
    // inside the view's client area is searched, so a rectangle scrolled out of sight gives false
    // whatever the page holds there.
    HWND view = PaneWindow(kChildLayoutView);
    POINT a = PageToClient(left, top), b = PageToClient(right, bottom);
    RECT client{};
    GetClientRect(view, &client);
    HDC dc = GetDC(view);
    // The mapping mode and origins are reset so that GetPixel takes the client pixels PageToClient
    // gave; RestoreDC puts back whatever mapping the view had set.
    SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrg(dc, 0, 0);
    SetWindowOrg(dc, 0, 0);
    bool ink = false;
    for (int y = std::max(a.y, client.top); y < std::min(b.y, client.bottom) && !ink; ++y)
      for (int x = std::max(a.x, client.left); x < std::min(b.x, client.right) && !ink; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        // Dark means that the three components add up to less than 288. Black gives 0 and pure
        // blue 255, both ink; a middle grey of 128 gives 384 and is not.
        ink = GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96;
      }
    RestoreDC(dc, -1);
    ReleaseDC(view, dc);
    return ink;
  }
};

TEST_F(PageLayoutProgram, OkWithoutAChangeTouchesNothing) {
  Begin();
  WORD modified = DocumentText.DocumentModified;
  WORD pages = Pagination.PageTableCount;
  LayoutRecords before = RecordsOf(Layout());
  // The handle is compared as well as the values: an equal description under a new handle would
  // still mean that OK had replaced the record.
  HLOCAL right = L(Layout())->rightDescription;
  // Set inside the step, so the test fails if the dialog never came up; otherwise all the checks
  // for "unchanged" would pass with nothing having run.
  bool opened = false;
  dialogSteps.push_back([&](HWND d) {
    opened = true;
    // The Margins page shows the page's margins in inches.
    EXPECT_EQ(TextOf(d, kLeftMarginField), "1.00");
    EXPECT_TRUE(IsDlgButtonChecked(d, kColumnCountButton));
    // With one column there is no gap between columns to set, so the gutter field is disabled.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kGutterField)));
    ClickOn(d, IDOK);
  });
  OpenByKeys();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(DocumentText.DocumentModified, modified);
  EXPECT_EQ(Pagination.PageTableCount, pages);
  EXPECT_EQ(RecordsOf(Layout()), before);
  EXPECT_EQ(L(Layout())->rightDescription, right);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front());
}

// A file's unit and style bytes that are none: shown as inches and style
// 1, kept as they were when the user changes nothing of them.
TEST_F(PageLayoutProgram, UnitAndStyleBytesThatAreNoneShowAsInchesAndStyleOneAndStay) {
  Begin();
  // The odd bytes are written straight into the record, since the dialog offers no way to enter
  // them.
  PageDescription* d = Rec<PageDescription>(L(Layout())->rightDescription);
  d->marginUnit = 0;
  d->sizeUnit = 9;
  d->borderStyle = 200;
  std::string left, width;
  // Starts as -1, which is also what LB_GETCURSEL answers for no selection, so neither a step that
  // did not run nor an empty selection can pass for index 0, the entry of style 1.
  LRESULT style = -1;
  dialogSteps.push_back([&](HWND dlg) {
    left = TextOf(dlg, kLeftMarginField);
    ClickOn(dlg, kModifyPage);
  });
  dialogSteps.push_back([&](HWND dlg) {
    width = TextOf(dlg, kPageWidthField);
    ClickOn(dlg, kModifyLines);
  });
  dialogSteps.push_back([&](HWND dlg) {
    style = SendDlgItemMessage(dlg, kBorderStyleList, LB_GETCURSEL, 0, 0);
    ClickOn(dlg, IDOK);
  });
  OpenByKeys();
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(left, "1.00");
  EXPECT_EQ(width, "8.50");
  EXPECT_EQ(style, 0);
  // Looked up again through the layout, as the pointer from before the dialog need not be good
  // once OK has been handled.
  d = Rec<PageDescription>(L(Layout())->rightDescription);
  EXPECT_EQ(d->marginUnit, 0);
  EXPECT_EQ(d->sizeUnit, 9);
  EXPECT_EQ(d->borderStyle, 200);
}

TEST_F(PageLayoutProgram, MarginByKeysAndColumnsByMouseAreAppliedAndReadBack) {
  Begin();
  std::string gutter;
  // Two inches are 2 * 1440 = 2880, the left margin expected below.
  dialogSteps.push_back([&](HWND d) { TypeInto(d, kLeftMarginField, "2"); });
  // kColumnCountButton is the button for one column and the next id the one for two.
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kColumnCountButton + 1); });
  dialogSteps.push_back([&](HWND d) {
    gutter = TextOf(d, kGutterField);
    ClickOn(d, IDOK);
  });
  OpenByKeys();
  EXPECT_TRUE(dialogSteps.empty());
  // The gutter offered is 240 units, and 240 / 1440 = 0.1667, shown as ".17" without a leading
  // zero.
  EXPECT_EQ(gutter, ".17");
  LayoutRecords expected = RecordsOf(Layout());
  // (12240 - 2880 - 1440 - 240) / 2 = 3840.
  EXPECT_EQ(expected.left, 2880);
  // The first column runs from 2880 to 2880 + 3840 = 6720. The second starts 240 further on, at
  // 6960, and ends at 10800, which is 12240 less the right margin of 1440.
  EXPECT_EQ(expected.columns, (Bounds{{2880, 6720}, {6960, 10800}}));
  EXPECT_TRUE(DocumentText.DocumentModified);
  EXPECT_FALSE(L(Layout())->pageSize & kLayoutFromSheet);
  SaveAndOpenAgainAs("C:\\DOCS\\COLUMNS.VLM");
  EXPECT_EQ(RecordsOf(Layout()), expected) << "read back";
}

TEST_F(PageLayoutProgram, HeaderAndFooterGeometryEditedOnTheMarginsPage) {
  struct Case {
    WORD modify;
    DWORD kind;
  };
  for (Case c : {Case{kModifyHeader, kFrameHeader}, Case{kModifyFooter, kFrameFooter}}) {
    SCOPED_TRACE(c.modify);
    Begin();
    LayoutRecords page = RecordsOf(Layout());
    WORD frameTop = F(FrameOf(Layout(), c.kind))->top;
    bool secondShown = false;
    // The click and the typing are separate steps because the same field id serves the page, the
    // header and the footer: the typing must come after the dialog has turned to the header or
    // footer, or it would change the page's margin.
    dialogSteps.push_back([&](HWND d) { ClickOn(d, c.modify); });
    dialogSteps.push_back([&](HWND d) {
      secondShown = IsWindowVisible(GetDlgItem(d, kSecondPageCheck));
      TypeInto(d, kLeftMarginField, "2");
    });
    dialogSteps.push_back([&](HWND d) { ClickOn(d, IDOK); });
    OpenByKeys();
    EXPECT_TRUE(secondShown);
    const FrameRecord* f = F(FrameOf(Layout(), c.kind));
    EXPECT_EQ(D(f->description)->leftMargin, 2880);
    EXPECT_EQ(BoundsOf(D(f->description)).front().first, 2880);
    // A left margin inside the header or footer must not move the frame itself on the page.
    EXPECT_EQ(f->top, frameTop);
    LayoutRecords after = RecordsOf(Layout());
    EXPECT_EQ(after.left, page.left) << "the page's own margins stay";
    EXPECT_EQ(after.columns, page.columns);
    SaveAndOpenAgainAs(c.kind == kFrameHeader ? "C:\\DOCS\\HEADER.VLM" : "C:\\DOCS\\FOOTER.VLM");
    EXPECT_EQ(D(F(FrameOf(Layout(), c.kind))->description)->leftMargin, 2880) << "read back";
    // Each round starts the program anew, so the footer's round does not begin with the header's
    // edit; the view's state is reset apart from the program's.
    EndProgram();
    ResetView();
  }
}

TEST_F(PageLayoutProgram, PageTurnedToLandscapeA4TakesHeaderAndFooterAlong) {
  Begin();
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kModifyPage); });
  // The button's place and the stored code differ: this is the button at offset 2, while the
  // layout's size code for A4 is 4.
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kPaperSizeButton + 2); });  // A4
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kLandscapeButton); });
  std::string width, height;
  dialogSteps.push_back([&](HWND d) {
    width = TextOf(d, kPageWidthField);
    height = TextOf(d, kPageHeightField);
    ClickOn(d, IDOK);
  });
  OpenByKeys();
  EXPECT_TRUE(dialogSteps.empty());
  // The fields show rounded inches: 16838 / 1440 = 11.693 and 11905 / 1440 = 8.267.
  EXPECT_EQ(width, "11.69");
  EXPECT_EQ(height, "8.27");
  LayoutRecords r = RecordsOf(Layout());
  EXPECT_EQ(r.pageSize & kLayoutSizeMask, 4);
  EXPECT_TRUE(r.options & kLayoutLandscape);
  EXPECT_EQ(r.width, 16838);
  EXPECT_EQ(r.height, 11905);
  EXPECT_EQ(r.columns, (Bounds{{1440, 16838 - 1440}}));
  EXPECT_EQ(r.header.right, 16838);
  // The footer frame keeps its height of 1440 and moves with the page's new bottom edge, to
  // 10465..11905.
  EXPECT_EQ(r.footer.top, 11905 - 1440);
  EXPECT_EQ(r.footer.bottom, 11905);
  EXPECT_EQ(r.footerTop, r.footer.top) << "the footer's text starts at its frame";
  SaveAndOpenAgainAs("C:\\DOCS\\WIDE.VLM");
  EXPECT_EQ(RecordsOf(Layout()), r) << "read back";
}

TEST_F(PageLayoutProgram, LinesPageSidesAndLineBetween) {
  Begin();
  // Both start as the opposite of what is expected, so the checks fail if the last step does not
  // run.
  bool left = true, all = false;
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kModifyLines); });
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kBorderAllCheck + 1); });  // Left
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kBorderAllCheck); });      // All
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kLineBetweenCheck); });
  dialogSteps.push_back([&](HWND d) {
    left = IsDlgButtonChecked(d, kBorderAllCheck + 1);
    all = IsDlgButtonChecked(d, kBorderAllCheck);
    ClickOn(d, IDOK);
  });
  OpenByKeys();
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_FALSE(left);
  EXPECT_TRUE(all);
  LayoutRecords r = RecordsOf(Layout());
  // All replaces the single sides instead of joining them: Left was ticked first, yet only the bit
  // for All is left.
  EXPECT_EQ(r.borderSides, 0x01);
  EXPECT_EQ(r.columnFlags, kPageBorder | kColumnLineBetween);
  SaveAndOpenAgainAs("C:\\DOCS\\LINES.VLM");
  EXPECT_EQ(RecordsOf(Layout()), r) << "read back";
}

// Each kind of change undone by Alt+Backspace gives back the layout and
// the file it saved as before; undone again, the change is back.
TEST_F(PageLayoutProgram, AChangedLayoutIsUndoneToTheSameFileAndRedone) {
  using Step = std::function<void(HWND)>;
  // The steps capture nothing, so they can stand in a constant table and be copied into the queue;
  // the OK click that ends each case is added in the loop.
  struct Case {
    const char* what;
    std::vector<Step> steps;
    // A frame near the page's right edge, which a smaller page moves.
    bool pageFrame = false;
  };
  const Case cases[] = {
      {"margin and columns",
       {[](HWND d) { TypeInto(d, kLeftMarginField, "2"); }, [](HWND d) { ClickOn(d, kColumnCountButton + 1); }}},
      {"header margin",
       {[](HWND d) { ClickOn(d, kModifyHeader); }, [](HWND d) { TypeInto(d, kLeftMarginField, "2"); }}},
      {"landscape A4",
       {[](HWND d) { ClickOn(d, kModifyPage); }, [](HWND d) { ClickOn(d, kPaperSizeButton + 2); },
        [](HWND d) { ClickOn(d, kLandscapeButton); }}},
      {"smaller page with a frame",
       {[](HWND d) { ClickOn(d, kModifyPage); }, [](HWND d) { ClickOn(d, kPaperSizeButton + 4); }},
       true},
      {"lines", {[](HWND d) { ClickOn(d, kModifyLines); }, [](HWND d) { ClickOn(d, kLineBetweenCheck); }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Begin();
    RECT frameBefore{};
    if (c.pageFrame) {
      // Left, top, right, bottom, y up.
      for (short v : {short(9000), short(-3000), short(11500), short(-5000)}) PushArgInt(v);
      // The four numbers pushed above are the command's arguments. The frame's right edge at 11500
      // is 740 short of the 12240 wide page, so it no longer fits in place on the smaller paper.
      ASSERT_EQ(Command(kCmdCreateFrame), 1);
      const FrameRecord* f = F(Document.PageFrames);
      frameBefore = {f->left, f->top, f->right, f->bottom};
    }
    // Reads the first page frame afresh at each call. It does not test for an empty list, so it
    // may only be called in the case that made a frame.
    auto frameNow = [&] {
      const FrameRecord* f = F(Document.PageFrames);
      return f->left == frameBefore.left && f->top == frameBefore.top && f->right == frameBefore.right &&
             f->bottom == frameBefore.bottom;
    };
    // All rounds use the same two names; removing the files keeps one left by an earlier round
    // from being compared. Removing a file that is not there is no error.
    std::filesystem::remove(dir / "root" / "DOCS" / "BEFORE.VLM");
    std::filesystem::remove(dir / "root" / "DOCS" / "AFTER.VLM");
    SaveAs("C:\\DOCS\\BEFORE.VLM");
    LayoutRecords before = RecordsOf(Layout());
    // Taken from the description the pagination uses, not from the layout, to see after the undo
    // that the page itself went back too.
    WORD width = D(Pagination.PageDescriptionInForce)->width;
    for (const Step& step : c.steps) dialogSteps.push_back(step);
    dialogSteps.push_back([](HWND d) { ClickOn(d, IDOK); });
    OpenByKeys();
    EXPECT_TRUE(dialogSteps.empty());
    LayoutRecords changed = RecordsOf(Layout());
    // Without a real change the comparisons after the undo would prove nothing.
    EXPECT_FALSE(changed == before);
    if (c.pageFrame) {
      EXPECT_FALSE(frameNow()) << "the frame moved onto the smaller page";
    }
    AltBackspace();
    EXPECT_EQ(RecordsOf(Layout()), before);
    if (c.pageFrame) {
      EXPECT_TRUE(frameNow()) << "the frame back where it was";
    }
    EXPECT_EQ(D(Pagination.PageDescriptionInForce)->width, width) << "the shown page composed again";
    EXPECT_GE(Pagination.PageTableCount, 1);
    // This save falls between undo and redo, so saving has to leave the undo step in place for the
    // second Alt+Backspace.
    SaveAs("C:\\DOCS\\AFTER.VLM");
    // The files differ only in the time of their saving and in how far
    // the typing had been composed into the page table when the first
    // was saved.
    auto withoutSaveTimeAndPages = [&](const char* name) {
      std::string text = testsupport::ReadHostFile((dir / "root" / "DOCS" / name).string());
      // Drops the first line ending made of a tab and a ten-digit number starting with 1. Only the
      // first match goes, so a later number of that shape is still compared.
      text = std::regex_replace(text, std::regex("\t1[0-9]{9}\r\n"), "", std::regex_constants::format_first_only);
      // Drops the [pg] line and the lines indented by a tab right after it, stopping at the first
      // line that is not indented.
      return std::regex_replace(text, std::regex("\\[pg\\]\r\n(\t[^\r]*\r\n)*"), "");
    };
    std::string after = withoutSaveTimeAndPages("AFTER.VLM");
    // Shows that the file was read and that the cuts left the layout section in the text to be
    // compared.
    EXPECT_NE(after.find("[lay]"), std::string::npos);
    EXPECT_EQ(after, withoutSaveTimeAndPages("BEFORE.VLM"));
    AltBackspace();
    EXPECT_EQ(RecordsOf(Layout()), changed) << "redone";
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front());
    EndProgram();
    ResetView();
  }
}

TEST_F(PageLayoutProgram, BadValuesAreToldAndRefusedAndTheLayoutKept) {
  struct Case {
    const char* what;
    WORD field;
    const char* typed;
    bool twoColumns;
    const char* message;
  };
  // In units, a 9 inch margin is 12960 on a page 12240 wide. The 7 inch gutter is 10080, while
  // 12240 - 2880 = 9360 is all there is between the margins.
  const Case cases[] = {
      {"a left margin wider than the page", kLeftMarginField, "9", false, "The margins leave no room on the page."},
      {"a top margin taller than the page", kTopMarginField, "11", false, "The margins leave no room on the page."},
      {"a gutter that leaves the columns no room", kGutterField, "7", true,
       "The columns leave no room between the margins."},
  };
  Begin();
  LayoutRecords before = RecordsOf(Layout());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first two cases expect the same message, so one told in the first must not count for the
    // second.
    boxes.clear();
    bool focusKept = false;
    std::string shown;
    if (c.twoColumns) dialogSteps.push_back([&](HWND d) { ClickOn(d, kColumnCountButton + 1); });
    dialogSteps.push_back([&](HWND d) { TypeInto(d, c.field, c.typed); });
    dialogSteps.push_back([&](HWND d) {
      // The typing ended with Tab, so focus in this field means that the dialog brought it back
      // after refusing the value.
      focusKept = GetFocus() == GetDlgItem(d, c.field);
      shown = TextOf(d, c.field);
      // Cancel ends each case with the layout as it was, which is why one program run and one
      // snapshot serve all cases.
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    OpenByKeys();
    EXPECT_TRUE(dialogSteps.empty());
    EXPECT_TRUE(focusKept);
    EXPECT_EQ(shown, std::string(c.typed));
    EXPECT_TRUE(Shown(c.message));
    EXPECT_EQ(RecordsOf(Layout()), before);
  }
}

TEST_F(PageLayoutProgram, LandscapeA4WithTwoColumnsAndAHeaderPrintsSo) {
  int status = 0;
  RunProgram({"sh", "-c", "command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null"}, status);
  // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "poppler-utils missing";
  std::filesystem::create_directories(dir / "root" / "OUT");
  UseProgramDirectoryOfItsOwn();
  // The stream is a temporary, closed at the end of this statement, so the settings are on disk
  // before the program starts. The port named in them is the file the PDF is read from at the end.
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
      << "[windows]\ndevice=Printer One," << kPdfDriver << ",C:\\OUT\\WIDE.PDF\n[devices]\nPrinter One=" << kPdfDriver
      << ",C:\\OUT\\WIDE.PDF\n"
      // The printer's paper: A4 turned, as the document's.
      << "[Printer One,C:\\OUT\\WIDE.PDF]\nOrientation=2\nPaper Size=9\n";
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  // Sixty short paragraphs, more than one column holds.
  for (int i = 0; i < 60; ++i) Type(std::string("item") + char('a' + i / 26) + char('a' + i % 26) + "\r");
  // All the steps up to OK belong to one opening of the dialog, so columns, header margin and
  // paper are applied together.
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kColumnCountButton + 1); });
  // The header's text half an inch down: the paper's edge, where a new
  // document's header text begins, is outside what a printer prints.
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kModifyHeader); });
  dialogSteps.push_back([&](HWND d) { TypeInto(d, kTopMarginField, "0.5"); });
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kModifyPage); });
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kPaperSizeButton + 2); });
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kLandscapeButton); });
  dialogSteps.push_back([&](HWND d) { ClickOn(d, IDOK); });
  OpenByKeys();
  ASSERT_TRUE(dialogSteps.empty());
  EXPECT_EQ(D(F(FrameOf(Layout(), kFrameHeader))->description)->topMargin, 720);
  // The same strip must be empty now for the ink found later to count as the header's text.
  EXPECT_FALSE(InkIn(0, 0, 16838, 1440)) << "no header text yet";
  // The header and the footer given a line each, as a document read in
  // holds them.
  for (auto [kind, words] : {std::pair{kFrameHeader, "Running head"}, {kFrameFooter, "Running foot"}}) {
    HLOCAL frame = FrameOf(Layout(), kind);
    ASSERT_NE(frame, 0);
    RecordHandle line = MakeParagraph(words);
    ParagraphRecord* p = LockParagraph(line);
    p->style = DefaultStyle();
    // Ends the list, so the frame's text is this one paragraph.
    p->next = kNoRecord;
    // True after writing to the record; the locks below that only read it pass false.
    UnlockParagraph(line, true);
    Rec<FrameRecord>(frame)->text = line;
  }
  // The paragraphs were put into the records by hand; reading the file back makes the program
  // build and show them itself. The old frame handles are not used after it.
  SaveAndOpenAgainAs("C:\\DOCS\\HEADS.VLM");
  HLOCAL header = FrameOf(Layout(), kFrameHeader);
  ASSERT_NE(F(header)->text, kNoRecord) << "the header's text saved";
  // The header's frame stands across the turned page.
  EXPECT_EQ(F(header)->right, 16838);
  // The screen shows the header's line: ink in its frame.
  EXPECT_TRUE(InkIn(F(header)->left, F(header)->top, F(header)->right, F(header)->bottom));
  // A click in the header edits its text; a second line typed there.
  Click((F(header)->left + F(header)->right) / 2, (F(header)->top + F(header)->bottom) / 2);
  // The caret's stream is known by the address of the field holding its first paragraph, so this
  // shows that the click went from the body into the header.
  ASSERT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(header)->text);
  // Moves to the end of the line first, so the Return starts a new paragraph instead of splitting
  // "Running head".
  Tap(VK_END);
  Type("\rtyped head");
  // The line typed is made as the engine-built one: the same style and
  // alignment.
  RecordHandle first = F(header)->text, second = LockParagraph(first)->next;
  UnlockParagraph(first, false);
  ASSERT_NE(second, kNoRecord);
  // Both records are copied while locked, so they can be compared after the locks are given back.
  const ParagraphRecord built = *LockParagraph(first), made = *LockParagraph(second);
  UnlockParagraph(first, false);
  UnlockParagraph(second, false);
  EXPECT_EQ(made.style, built.style);
  EXPECT_EQ(made.flags & kParaAlignMask, built.flags & kParaAlignMask);
  SaveAndOpenAgainAs("C:\\DOCS\\WIDE.VLM");
  EndProgram();
  ASSERT_TRUE(Start("/p C:\\DOCS\\WIDE.VLM"));
  // Stops as soon as Pump returns true and gives up after 200 rounds, so a print that never ends
  // fails the check of the exit code instead of hanging.
  for (int i = 0; i < 200 && !Pump(); ++i) {
  }
  ASSERT_EQ(exitCode, 0);
  const std::string pdf = (dir / "root" / "OUT" / "WIDE.PDF").string();
  std::string info = RunProgram({"pdfinfo", pdf}, status);
  double w = 0, h = 0;
  std::size_t at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  // Skips the 10 characters of "Page size:" and reads the width; the height follows the next " x
  // ".
  std::istringstream(info.substr(at + 10)) >> w;
  std::size_t x = info.find(" x ", at);
  ASSERT_NE(x, std::string::npos);
  std::istringstream(info.substr(x + 3)) >> h;
  // PDF sizes are in points, 20 units each: 16838 / 20 = 841.9 and 11905 / 20 = 595.25.
  EXPECT_NEAR(w, 16838 / 20.0, 1.0) << info;
  EXPECT_NEAR(h, 11905 / 20.0, 1.0) << info;
  // With -layout the tool keeps text that stands side by side on one line, which the search for
  // two columns needs; only page 1 is read.
  std::string text = RunProgram({"pdftotext", "-layout", "-f", "1", "-l", "1", pdf, "-"}, status);
  // The first column's first line stands beside a later item of the second.
  std::istringstream lines(text);
  std::string line;
  // The search goes on 6 characters past the start of "itemaa", so the item cannot find itself.
  bool besideAnother = false;
  while (std::getline(lines, line))
    if (line.find("itemaa") != std::string::npos) besideAnother = line.find("item", line.find("itemaa") + 6) != std::string::npos;
  EXPECT_TRUE(besideAnother) << text;
  // The header's lines above the columns, the footer's below them.
  std::size_t head = text.find("Running head"), typed = text.find("typed head"), body = text.find("itemaa"),
              foot = text.find("Running foot");
  ASSERT_NE(head, std::string::npos) << text;
  ASSERT_NE(typed, std::string::npos) << text;
  ASSERT_NE(foot, std::string::npos) << text;
  EXPECT_LT(head, typed);
  EXPECT_LT(typed, body);
  // Also fails when the body is missing: npos is the largest value and cannot be less than foot.
  EXPECT_LT(body, foot);
}

}  // namespace
