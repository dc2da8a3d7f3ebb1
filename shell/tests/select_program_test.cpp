// The selection of the layout view in the program on the headless screen:
// across a floating frame's anchor, for a frame that keeps text off its
// band and for one that lies over the text; the page shown whole under
// the highlight when the background is erased ahead of the paint; the
// tab ruler following the caret's paragraph.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/documenttext.h"
#include "engine/linerec.h"
#include "engine/pageframes.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "frames_fixture.h"

namespace {

// A window's pixels as they stand, without painting what waits: read
// through the frame window's DC (the layout view's own DC has its page
// mapping).
std::vector<DWORD> WindowPixels(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, Frame.Window, reinterpret_cast<POINT*>(&client), 2);
  client.right -= client.left;
  client.bottom -= client.top;
  HDC source = GetDC(Frame.Window);
  HDC dc = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, client.right, client.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, client.right, client.bottom, source, client.left, client.top, SRCCOPY);
  std::vector<DWORD> out(std::size_t(client.right) * std::size_t(client.bottom));
  GetBitmapBits(bitmap, LONG(out.size() * 4), out.data());
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(Frame.Window, source);
  return out;
}

// The window painted afresh.
std::vector<DWORD> FreshPixels(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  return WindowPixels(window);
}

bool Flagged(RecordHandle line) {
  const LineRecord* l = LockLine(line);
  bool selected = l->flagsA & kLineSelected;
  UnlockLine(line, false);
  return selected;
}

}  // namespace

class SelectProgram : public ProgramFrames {
 protected:
  // full.vlm with its floating frame's flags word replaced.
  void StartWithAnchoredFrame(const std::string& flags) {
    std::string doc = Sample("full.vlm");
    Sample("full.sty");
    std::filesystem::path file = dir / "root" / "DOCS" / "full.vlm";
    std::stringstream text;
    text << std::ifstream(file.string(), std::ios::binary).rdbuf();
    std::string body = text.str();
    // The floating frame is the one whose flags are 524800 (0x80200).
    std::size_t at = body.find("\t524800\r\n");
    ASSERT_NE(at, std::string::npos);
    body.replace(at + 1, 6, flags);
    std::ofstream(file.string(), std::ios::binary) << body;
    ASSERT_TRUE(Start(doc));
    Pump();
    view = PaneWindow(kChildLayoutView);
    ASSERT_TRUE(view);
    SetFocus(Frame.Window);
    Pump();
  }
  // The caret at the start of a paragraph by the keys.
  void ToParagraph(RecordHandle paragraph) {
    CtrlKey(VK_HOME);
    Pump();
    for (int i = 0; i < 10 && Selection.CaretParagraph != paragraph; ++i) Press(VK_DOWN);
    ASSERT_EQ(Selection.CaretParagraph, paragraph);
    Press(VK_HOME);
    ASSERT_EQ(Selection.CaretOffset, 0);
  }
  void Press(BYTE vk, bool shift = false) {
    if (shift) InputKey(VK_SHIFT, TRUE);
    Tap(vk);
    if (shift) InputKey(VK_SHIFT, FALSE);
    Pump();
  }
};

// Selected over its anchor, the frame's anchor line is marked selected;
// the window as the selection's steps left it is the page painted afresh
// (no band inverted twice), and with the selection gone it is the page
// as it was, nothing left inverted.
TEST_F(SelectProgram, ASelectionOverAFramesAnchorShowsAsAFreshPaintAndGoesWithoutATrace) {
  struct Case {
    const char* what;
    const char* flags;
  } cases[] = {
      {"wrap around", "524928"},
      {"no text beside", "655872"},
      {"over the text", "524800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWithAnchoredFrame(c.flags);
    HLOCAL frame = Document.AnchoredFrames;
    ASSERT_TRUE(frame);
    RecordHandle anchor = FindAnchorLine(frame, nullptr);
    ASSERT_NE(anchor, kNoRecord);
    const LineRecord* a = LockLine(anchor);
    RecordHandle paragraph = a->paragraph;
    WORD codeAt = a->start;
    UnlockLine(anchor, false);
    // From the start of the anchor's paragraph to the end of the line
    // after the anchor's.
    ToParagraph(paragraph);
    std::vector<DWORD> bare = FreshPixels(view);
    Press(VK_DOWN, true);
    Press(VK_DOWN, true);
    Press(VK_END, true);
    ASSERT_EQ(Selection.SelectionStart.paragraph, paragraph);
    ASSERT_LE(Selection.SelectionStart.offset, codeAt);
    ASSERT_TRUE(Selection.SelectionEnd.paragraph != paragraph || Selection.SelectionEnd.offset >= codeAt + 5);
    EXPECT_TRUE(Flagged(anchor));
    std::vector<DWORD> shown = WindowPixels(view);
    EXPECT_FALSE(shown == bare) << "the selection shows";
    EXPECT_TRUE(shown == FreshPixels(view));

    // The selection taken away by an arrow key, the caret back where it
    // stood.
    Press(VK_LEFT);
    EXPECT_FALSE(Flagged(anchor));
    ToParagraph(paragraph);
    EXPECT_TRUE(WindowPixels(view) == bare);
    EXPECT_TRUE(FreshPixels(view) == bare);
    MarkDocumentSaved();
    EndProgram();
    ResetView();
    ResetSettings();
    ResetCommandLine();
  }
}

// The background erased ahead of its paint (as the system does when it
// asks for the update region with the erase) while text is selected: the
// page is painted at once under the highlight, nothing left to paint.
TEST_F(SelectProgram, AnEraseWhileTextIsSelectedPaintsThePageAtOnce) {
  StartWithText();
  SetFocus(Frame.Window);
  Press(VK_HOME, true);
  ASSERT_NE(Selection.SelectionStart.offset, Selection.SelectionEnd.offset);
  std::vector<DWORD> painted = FreshPixels(view);
  InvalidateRect(view, nullptr, TRUE);
  GetUpdateRect(view, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(view, nullptr, FALSE)) << "nothing waits to be painted";
  EXPECT_TRUE(WindowPixels(view) == painted);
  MarkDocumentSaved();
}

// The tab ruler follows the caret's line: moved by the keys into the
// paragraph with its own ruler, and out of it again, the ruler shows what
// a fresh paint of it shows, and that changes.
TEST_F(SelectProgram, TheTabRulerFollowsTheCaretIntoAndOutOfAParagraphsOwnRuler) {
  StartWithAnchoredFrame("524800");
  HWND ruler = PaneWindow(kChildTabRuler);
  ASSERT_TRUE(ruler);
  if (!IsWindowVisible(ruler)) Command(kCmdShowTabRuler);
  ASSERT_TRUE(IsWindowVisible(ruler));
  RecordHandle own = kNoRecord;
  for (RecordHandle p = DocumentText.MainTextHead; p != kNoRecord && own == kNoRecord; p = NextParagraph(p))
    if (FindRulerCode(p) != kNoOffset) own = p;
  ASSERT_NE(own, kNoRecord);
  CtrlKey(VK_HOME);
  Pump();
  std::vector<DWORD> column = FreshPixels(ruler);
  for (int i = 0; i < 20 && Selection.CaretParagraph != own; ++i) Press(VK_DOWN);
  ASSERT_EQ(Selection.CaretParagraph, own);
  std::vector<DWORD> inside = WindowPixels(ruler);
  EXPECT_FALSE(inside == column) << "the paragraph's own stops";
  EXPECT_TRUE(inside == FreshPixels(ruler));
  Press(VK_UP);
  ASSERT_NE(Selection.CaretParagraph, own);
  EXPECT_TRUE(WindowPixels(ruler) == column);
  MarkDocumentSaved();
}
