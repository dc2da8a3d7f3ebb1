// The page painter against a second route: every line's runs drawn by a
// plain ExtTextOut in the same screen fonts at the line record's place
// must give the view's pixels, at each zoom; the paper, margins, shadow
// and workspace stand where the page description puts them.
#include <gtest/gtest.h>

#include "engine/changes.h"
#include "engine/charfont.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/shown.h"
#include "platform/display.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "record_states.h"
#include "view/layoutwnd.h"
#include "view_page_fixture.h"

namespace {

struct LineAt {
  LineRecord line;
  int left, width;
};

std::vector<LineAt> ShownLines() {
  std::vector<LineAt> out;
  for (HLOCAL chain : {FlowRects.PageTfpList, FlowRects.FootnoteTfpList})
    for (HLOCAL r = chain; r; r = TfpOf(r)->next)
      for (RecordHandle l = TfpOf(r)->firstLine; l != kNoRecord;) {
        const LineRecord* line = LockLine(l);
        out.push_back({*line, TfpOf(r)->left, TfpOf(r)->right - TfpOf(r)->left});
        RecordHandle next = line->next;
        UnlockLine(l, false);
        if (l == TfpOf(r)->lastLine) break;
        l = next;
      }
  return out;
}

}  // namespace

class PagePaintTest : public ViewPageTest {
 protected:
  // The second route: paper, then each tab segment's runs with plain
  // TextOut calls, fitted by hand to the room the format widths gave the
  // segment: its screen width measured run by run, the difference spread
  // over its blanks, condensed by whole pixels per blank on the screen.
  void PaintByRuns(HDC dc) {
    RECT client{0, 0, kClientWidth, kClientHeight};
    FillRect(dc, &client, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, View.Scale, -int(View.Scale));
    SetViewportExt(dc, View.PixelsPerInchX, View.PixelsPerInchY);
    SetViewportOrg(dc, -View.DeviceOriginX, -View.DeviceOriginY);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE);
    ResetFontState();
    for (const LineAt& at : ShownLines()) {
      const std::string& text = texts[std::size_t(ParagraphIndex(at.line.paragraph))];
      std::vector<LineRun> runs = LineRuns(&at.line);
      int baseline = at.line.top + at.line.height - at.line.descent;
      for (const TabSegment* s = &at.line.firstSegment; s; s = NextSegment(s)) {
        const TabSegment* next = NextSegment(s);
        WORD to = next ? WORD(at.line.start + next->start) : WORD(at.line.start + at.line.length);
        std::vector<LineRun> mine;
        int screen = 0, blanks = 0;
        for (const LineRun& r : runs)
          if (r.start >= at.line.start + s->start && r.start < to) {
            mine.push_back(r);
            SelectRunFont(r.run, at.line.paragraph, dc, ParagraphStyle(at.line.paragraph));
            std::string piece = text.substr(r.start, r.end - r.start);
            screen += LOWORD(GetTextExtent(dc, piece.c_str(), int(piece.size())));
            blanks += int(std::count(piece.begin(), piece.end(), ' '));
          }
        int left, gap, spare;
        AlignSegment(&at.line, s, &left, &gap, &spare);
        int extra = s->formatWidth + spare - screen;
        if (blanks && extra < 0) {
          POINT p[2] = {{0, 0}, {-extra, 0}};
          LPtoDP(dc, p, 2);
          int pixels = (int(p[1].x - p[0].x) + blanks / 2) / blanks * blanks;
          POINT q[2] = {{0, 0}, {pixels, 0}};
          DPtoLP(dc, q, 2);
          extra = -int(q[1].x - q[0].x);
        }
        SetTextJustification(dc, blanks ? extra : 0, blanks);
        int x = at.left + left;
        for (const LineRun& r : mine) {
          SelectRunFont(r.run, at.line.paragraph, dc, ParagraphStyle(at.line.paragraph));
          std::string piece = text.substr(r.start, r.end - r.start);
          int w = LOWORD(GetTextExtent(dc, piece.c_str(), int(piece.size())));
          TextOut(dc, x, -baseline, piece.c_str(), int(piece.size()));
          x += w;
        }
        SetTextJustification(dc, 0, 0);
      }
    }
    ResetFontState();
  }
};

TEST_F(PagePaintTest, EachLineMatchesItsRunsDrawnAtTheLineRecordsPlaceAtEveryZoom) {
  for (BYTE alignment : {kStyleAlignLeft, kStyleAlignJustify}) {
    ComposeProse(alignment);
    std::vector<LineAt> lines = ShownLines();
    int justified = 0;
    for (const LineAt& at : lines)
      justified += (at.line.firstSegment.bits & kSegmentAlignMask) == kSegmentJustified && at.line.firstSegment.spaceCount;
    EXPECT_EQ(justified > 10, alignment == kStyleAlignJustify);
    ASSERT_GT(lines.size(), 20u);
    for (const ZoomCase& zoom : kZoomCases) {
      ScreenImage view(kClientWidth, kClientHeight), second(kClientWidth, kClientHeight);
      Zoom(view.dc, zoom.command);
      PaintView(view.dc);
      PaintByRuns(second.dc);
      std::vector<DWORD> a = view.Pixels(), b = second.Pixels();
      int compared = 0, linesWithInk = 0;
      for (const LineAt& at : lines) {
        RECT r = LineClientRect(&at.line, at.left, at.width);
        int ink = 0, differing = 0;
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kClientHeight); ++y)
          for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kClientWidth); ++x) {
            std::size_t i = std::size_t(y) * kClientWidth + x;
            differing += a[i] != b[i];
            ink += (b[i] & 0xFFFFFF) != 0xFFFFFF;
            ++compared;
          }
        EXPECT_EQ(differing, 0) << zoom.name << " line at " << at.line.top;
        linesWithInk += ink > 0;
      }
      EXPECT_GT(compared, 0) << zoom.name;
      EXPECT_GT(linesWithInk, 5) << zoom.name << ": text was drawn";
    }
  }
}

// Lines measured on the printer and shown in the screen's fonts: each
// line's last ink stands where its line record ends the line (its last
// segment's place plus its format width and spread), ragged, right-aligned
// and justified, at every zoom: neither running on nor short of it.
TEST_F(PagePaintTest, EachLinesLastGlyphEndsWhereItsLineRecordEndsTheLine) {
  // Indented on both sides, so that text running on past its end shows
  // before the line's clip cuts it.
  Style().indentAll = 720;
  for (BYTE alignment : {kStyleAlignLeft, kStyleAlignRight, kStyleAlignJustify}) {
    ComposeProse(BYTE(alignment | kStyleIndentBothSides));
    std::vector<LineAt> lines = ShownLines();
    for (const ZoomCase& zoom : kZoomCases) {
      ScreenImage view(kClientWidth, kClientHeight);
      Zoom(view.dc, zoom.command);
      PaintView(view.dc);
      std::vector<DWORD> pixels = view.Pixels();
      // One Courier advance at this zoom, in pixels, and the blank left of
      // a comma's ink.
      int advance = 150 * View.PixelsPerInchX / int(View.Scale) + 3;
      int checked = 0;
      for (const LineAt& at : lines) {
        if (!at.line.length) continue;
        const TabSegment* last = &at.line.firstSegment;
        while (NextSegment(last)) last = NextSegment(last);
        int left, gap, spare;
        AlignSegment(&at.line, last, &left, &gap, &spare);
        int endX = PageToClient(at.left + left + last->formatWidth + spare, 0).x;
        RECT r = LineClientRect(&at.line, at.left, at.width);
        if (r.bottom > kClientHeight || endX + 2 >= kClientWidth || r.left < 0 || r.top < 0) continue;
        int inkRight = -1;
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < std::min<int>(r.right, kClientWidth); ++x)
            if ((pixels[std::size_t(y) * kClientWidth + x] & 0xFFFFFF) == 0) inkRight = std::max(inkRight, x);
        if (inkRight < 0) continue;
        ++checked;
        // A pixel of rounding in the start and one in the spread; text
        // condensed on the screen gives every blank the same whole pixels,
        // up to half a pixel a blank from the exact end.
        int rounding = 2 + (last->spaceCount + 1) / 2;
        EXPECT_LE(inkRight, endX + rounding) << zoom.name << " alignment " << int(alignment) << " line at " << at.line.top;
        EXPECT_GE(inkRight, endX - advance) << zoom.name << " alignment " << int(alignment) << " line at "
                                            << at.line.top;
      }
      // Enlarged, most lines end beyond the window.
      if (zoom.command != kZoomEnlarged) {
        EXPECT_GT(checked, 20) << zoom.name;
      }
    }
  }
}

TEST_F(PagePaintTest, PaperMarginsShadowAndWorkspaceStandWhereTheDescriptionPutsThem) {
  ComposeProse();
  WinIni("[Velmora]\nMarginColor=10,20,30\n");
  const PageDescription* d = ShownPageDescription();
  ScreenImage view(kClientWidth, kClientHeight);
  Zoom(view.dc, kZoomFullPage);
  PaintView(view.dc);
  SetMapMode(view.dc, MM_TEXT);
  SetViewportOrg(view.dc, 0, 0);
  auto at = [&](int x, int y) {
    POINT p = PageToClient(x, y);
    return GetPixel(view.dc, p.x, p.y);
  };
  EXPECT_EQ(at(d->leftMargin / 2, d->height / 2), RGB(10, 20, 30)) << "left margin";
  EXPECT_EQ(at(d->width / 2, d->topMargin / 2), RGB(10, 20, 30)) << "top margin";
  EXPECT_EQ(at(d->width - d->rightMargin / 2, d->height - d->bottomMargin / 2), RGB(10, 20, 30)) << "corner";
  EXPECT_EQ(at(d->width - d->rightMargin - 20, d->height - d->bottomMargin - 20), GetSysColor(COLOR_WINDOW))
      << "text area";
  EXPECT_EQ(at(d->width + 180, d->height / 2), GetSysColor(COLOR_WINDOWFRAME)) << "shadow";
  EXPECT_EQ(at(d->width + 180, 180), GetSysColor(COLOR_APPWORKSPACE)) << "above the shadow's start";
  EXPECT_EQ(GetPixel(view.dc, 2, 2), GetSysColor(COLOR_APPWORKSPACE)) << "workspace";
  EXPECT_EQ(GetPixel(view.dc, kClientWidth - 1, kClientHeight - 1), GetSysColor(COLOR_APPWORKSPACE));

  // Without Margins in Color the whole page is paper.
  SetDisplayOptions(WORD(Shown.DisplayOptions & WORD(~kDisplayMarginsInColor)));
  PaintView(view.dc);
  SetMapMode(view.dc, MM_TEXT);
  SetViewportOrg(view.dc, 0, 0);
  EXPECT_EQ(at(d->leftMargin / 2, d->height / 2), GetSysColor(COLOR_WINDOW));
}

TEST_F(PagePaintTest, MarginColourTakesOnlyThreeNumbersUpTo255) {
  COLORREF paper = GetSysColor(COLOR_WINDOW), base = GetSysColor(COLOR_APPWORKSPACE);
  // A workspace the colour of the paper gives no margin to see: blue then.
  if (base == paper) base = RGB(0, 0, 255);
  auto floor34 = [](int b, int p) {
    int n = (p - b) * 3;
    return b + (n >= 0 ? n / 4 : -((-n + 3) / 4));
  };
  COLORREF computed = RGB(floor34(GetRValue(base), GetRValue(paper)), floor34(GetGValue(base), GetGValue(paper)),
                          floor34(GetBValue(base), GetBValue(paper)));
  struct Case {
    const char* value;
    COLORREF want;
  };
  for (Case c : {Case{"10,20,30", RGB(10, 20, 30)}, Case{"10,20", computed}, Case{"300,0,0", computed},
                 Case{"1,2,3,4", computed}, Case{"-1,2,3", computed}, Case{"0,0,255", RGB(0, 0, 255)}}) {
    WinIni(std::string("[Velmora]\nMarginColor=") + c.value + "\n");
    EXPECT_EQ(MarginColor(), c.want) << c.value;
  }
}

TEST_F(PagePaintTest, TheLayoutWindowPaintsThePageAtEachZoomAsAPersonSeesIt) {
  ComposeProse();
  RECT client;
  HWND frame = OpenLayoutWindow(700, 900, &client);
  ASSERT_NE(View.LayoutWindow, 0);
  HWND layout = View.LayoutWindow;
  for (const ZoomCase& zoom : kZoomCases) {
    SetZoom(zoom.command);
    UpdateWindow(layout);
    // A second paint of a validated window draws nothing new.
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, layout, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << zoom.name;
    EXPECT_TRUE(SaveWindowPng(frame, PngPath(std::string("layout_page_") + zoom.name).c_str()));
  }
  DestroyWindow(frame);
}

// The client pixels of a window, copied out.
std::vector<DWORD> WindowPixels(HWND w) {
  RECT c;
  GetClientRect(w, &c);
  ScreenImage image(c.right, c.bottom);
  HDC dc = GetDC(w);
  int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetViewportOrg(dc, 0, 0);
  BitBlt(image.dc, 0, 0, c.right, c.bottom, dc, 0, 0, SRCCOPY);
  RestoreDC(dc, saved);
  ReleaseDC(w, dc);
  return image.Pixels();
}

TEST_F(PagePaintTest, TextTooSmallForItsFaceAtFullPageShowsInItsFaceAgainAfterTheZoom) {
  ComposeProse();
  RECT client;
  // Small enough that Full Page shows the prose in the greeking face.
  HWND frame = OpenLayoutWindow(240, 300, &client);
  HWND layout = View.LayoutWindow;
  SetZoom(kZoomFullPage);
  UpdateWindow(layout);
  SetZoom(kZoomStandard);
  UpdateWindow(layout);
  std::vector<DWORD> zoomed = WindowPixels(layout);
  // The same zoom with no screen font remembered from before.
  FreeFontCache();
  InvalidateRect(layout, nullptr, TRUE);
  UpdateWindow(layout);
  std::vector<DWORD> fresh = WindowPixels(layout);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < fresh.size(); ++i) differing += zoomed[i] != fresh[i];
  EXPECT_EQ(differing, 0u);
  DestroyWindow(frame);
}

TEST_F(PagePaintTest, NoPageOrAPageOfZeroSizePaintsTheWorkspaceAndNothingElse) {
  ScreenImage view(kClientWidth, kClientHeight);
  Zoom(view.dc, kZoomFullPage);
  EXPECT_EQ(View.ZoomCommand, kZoomFullPage);
  EXPECT_GE(View.Scale, 1);
  HLOCAL zero = NewPageDescription(0, 0, 0, 0, 0, 0);
  for (HLOCAL description : {HLOCAL(0), zero}) {
    ForcePageDescriptionInForce(description);
    SetZoom(kZoomFullPage);
    EXPECT_GE(View.Scale, 1);
    PaintView(view.dc);
    SetMapMode(view.dc, MM_TEXT);
    SetViewportOrg(view.dc, 0, 0);
    COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
    EXPECT_EQ(GetPixel(view.dc, kClientWidth / 2, kClientHeight / 2), workspace);
    EXPECT_EQ(GetPixel(view.dc, 0, 0), workspace);
    SetViewMapping(view.dc);
  }
  ForcePageDescriptionInForce(0);
  FreePageDescription(zero);
}

TEST_F(PagePaintTest, MarksEndEachParagraphsLastLineAndTouchNoOtherLine) {
  ComposeProse();
  ScreenImage plain(kClientWidth, kClientHeight), marked(kClientWidth, kClientHeight);
  SetDisplayOptions(WORD(Shown.DisplayOptions & WORD(~kDisplayMarks)));
  Zoom(plain.dc, kZoomStandard);
  PaintView(plain.dc);
  SetDisplayOptions(WORD(Shown.DisplayOptions | kDisplayMarks));
  Zoom(marked.dc, kZoomStandard);
  PaintView(marked.dc);
  std::vector<DWORD> a = plain.Pixels(), b = marked.Pixels();
  int lastLines = 0;
  for (const LineAt& at : ShownLines()) {
    RECT r = LineClientRect(&at.line, at.left, at.width);
    int differing = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kClientHeight); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kClientWidth); ++x)
        differing += a[std::size_t(y) * kClientWidth + x] != b[std::size_t(y) * kClientWidth + x];
    // The document's last paragraph is followed by none: no mark.
    bool last = (at.line.flagsA & kLineLastOfParagraph) && at.line.paragraph != handles.back();
    if (r.bottom > kClientHeight || r.right > kClientWidth) continue;
    if (last) {
      ++lastLines;
      EXPECT_GT(differing, 0) << "a mark ends the paragraph's line at " << at.line.top;
    } else {
      EXPECT_EQ(differing, 0) << "no mark inside a paragraph or after the last, line at " << at.line.top;
    }
  }
  EXPECT_GT(lastLines, 2);
}

TEST_F(PagePaintTest, ColumnGuidesDotTheColumnEdgesOnlyWhenShown) {
  ComposeProse();
  const Tfp* column = TfpOf(FlowRects.PageTfpList);
  for (bool guides : {false, true}) {
    ScreenImage view(kClientWidth, kClientHeight);
    SetDisplayOptions(WORD(guides ? Shown.DisplayOptions | kDisplayColumnGuides
                                       : Shown.DisplayOptions & ~kDisplayColumnGuides));
    Zoom(view.dc, kZoomFullPage);
    PaintView(view.dc);
    RECT area = LineClientRect(&ShownLines().front().line, column->left, column->right - column->left);
    POINT bottom = PageToClient(column->right, column->bottom);
    std::vector<DWORD> pixels = view.Pixels();
    int dark = 0, rows = 0;
    for (int y = area.top; y < bottom.y; ++y, ++rows) {
      dark += (pixels[std::size_t(y) * kClientWidth + area.left - 1] & 0xFFFFFF) == 0;
      dark += (pixels[std::size_t(y) * kClientWidth + bottom.x] & 0xFFFFFF) == 0;
    }
    ASSERT_GT(rows, 100);
    if (guides)
      EXPECT_NEAR(dark, rows, 2) << "every other pixel on both edges";
    else
      EXPECT_EQ(dark, 0);
  }
}
