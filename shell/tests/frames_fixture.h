// The program on the headless screen for work with frames: started on
// full.vlm with its picture or on a line of text, the pointer moved to
// page points and dragged, frames added from coordinates, and the layout
// view's pixels and handles read at page points.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/pageframes.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/panes.h"
#include "view/mapping.h"
#include "view/pichost.h"
#include "view/viewstate.h"

class ProgramFrames : public Program {
 protected:
  void TearDown() override {
    ReleaseTickCountForTesting();
    Program::TearDown();
  }
  // The program with full.vlm and its picture (a metafile in its side
  // file), the picture types of the three libraries in WIN.INI, and a
  // program directory of its own so that no other test's registry cache
  // is read.
  void StartWithPicture(const std::string& moreProfile = "") {
    UseProgramDirectoryOfItsOwn();
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app)
        << "[VLMVISD]\nbitmap=VLMPAINT.DLL,.BMP,CF_BITMAP\nmeta=VLMWMF.DLL,.WMF,CF_METAFILEPICT\n"
           "drawing=VLMDRAW.DLL,.DRW\n"
        << moreProfile;
    std::string doc = Sample("full.vlm");
    Sample("full.sty");
    std::filesystem::copy_file(std::string(VLM_SOURCE_DIR) + "/platform/gdi/tests/fixtures/shapes.wmf",
                               dir / "root" / "DOCS" / "full.G01");
    ASSERT_TRUE(Start(doc));
    Pump();
    view = PaneWindow(kChildLayoutView);
    ASSERT_TRUE(view);
    pointerTick = GetTickCount() + 10000;
  }
  // The frame's page shown and painted whole, as Go To shows a page.
  void ShowFramePage(HLOCAL frame) {
    ShowCaretPage(Rec<FrameRecord>(frame)->page);
    InvalidateRect(view, nullptr, TRUE);
    Pump();
    UpdateWindow(view);
  }
  static HLOCAL PictureFrame() {
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
      if (Rec<FrameRecord>(h)->flags & kFramePicture) return h;
    return 0;
  }
  void StartWithText(const std::string& moreProfile = "") {
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app) << moreProfile;
    ASSERT_TRUE(Start(""));
    Pump();
    InputText("Frames stand beside this text.");
    Pump();
    view = PaneWindow(kChildLayoutView);
    ASSERT_TRUE(view);
    pointerTick = GetTickCount() + 10000;
  }
  void ShiftClick(int x, int y) {
    MouseTo(x, y);
    InputKey(VK_SHIFT, TRUE);
    Button(true);
    Button(false);
    InputKey(VK_SHIFT, FALSE);
    Pump();
  }
  void DragOnPage(int x0, int y0, int x1, int y1) {
    MouseTo(x0, y0);
    Button(true);
    MouseTo((x0 + x1) / 2, (y0 + y1) / 2);
    MouseTo(x1, y1);
    Button(false);
  }
  static std::array<int, 4> Rect(HLOCAL h) {
    const FrameRecord& f = *Rec<FrameRecord>(h);
    return {f.left, f.top, f.right, f.bottom};
  }
  // The layout view's pixel at a page point (twips, y down), offset by
  // device pixels.
  COLORREF PixelAt(int x, int y, int dx = 0, int dy = 0) {
    POINT p = PageToClient(x, y);
    HDC dc = GetDC(view);
    SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrg(dc, 0, 0);
    SetWindowOrg(dc, 0, 0);
    COLORREF c = GetPixel(dc, p.x + dx, p.y + dy);
    RestoreDC(dc, -1);
    ReleaseDC(view, dc);
    return c;
  }
  // A dark pixel on a frame's left edge, halfway down (within the
  // border's offset).
  bool border(const std::array<int, 4>& r) {
    for (int dx = -6; dx <= 6; ++dx)
      if (PixelAt(r[0], (r[1] + r[3]) / 2, dx) == RGB(0, 0, 0)) return true;
    return false;
  }
  // Add a Frame from coordinates: left, top, right, bottom (page twips, y
  // down) queued as command 413 takes them (y up).
  HLOCAL AddFrameAt(int l, int t, int r, int b) {
    for (int v : {l, -t, r, -b}) PushArgInt(std::int16_t(v));
    if (SendMessage(Frame.Window, WM_COMMAND, kCmdCreateFrame, 0) != 1) return 0;
    Pump();
    HLOCAL last = 0;
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) last = h;
    return last;
  }
  std::vector<HLOCAL> PageFrameOrder() {
    std::vector<HLOCAL> out;
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) out.push_back(h);
    return out;
  }
  // The eight handles: squares of the frame's corners and edge middles,
  // each inverted over the white paper.
  int DarkHandles(HLOCAL h) {
    auto [l, t, r, b] = Rect(h);
    int mx = (l + r) / 2, my = (t + b) / 2;
    const std::array<POINT, 8> points{{{l, t}, {mx, t}, {r, t}, {l, b}, {mx, b}, {r, b}, {l, my}, {r, my}}};
    int dark = 0;
    for (POINT p : points) {
      // Outside the corner by two pixels: the handle, not the border.
      int dx = p.x == l ? -2 : p.x == r ? 2 : 1, dy = p.y == t ? -2 : p.y == b ? 2 : 1;
      COLORREF c = PixelAt(p.x, p.y, dx, dy);
      if (GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128) ++dark;
    }
    return dark;
  }
  HWND view = 0;
};
