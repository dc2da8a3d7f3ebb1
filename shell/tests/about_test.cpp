// The About box and File > File Manager in the real program on the headless
// screen: the memory line, the hidden picture a Ctrl+Shift+Alt click shows,
// the file manager started through the launcher on the document directory
// with a tail that fits, and message 534 when it cannot start.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/gdisurface.h"
#include "program_fixture.h"
#include "platform/strings.h"
#include "shell/about.h"
#include "vlmfm/filemanager.h"

namespace {

class About : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ASSERT_TRUE(Start(""));
    Pump();
  }
  void TearDown() override {
    RegisterFileManager();
    // The file manager is a program of its own: it stays after the word
    // processor closes; here it lives in the test's process, so it goes.
    if (FileManager.Window) PostMessage(FileManager.Window, WM_CLOSE, 0, 0);
    Program::TearDown();
    EXPECT_FALSE(FileManager.Window);
  }
};

// The share of a window's pixels that are not the dialog's face.
int PaintedPixels(HWND w) {
  cairo_surface_t* s = TopLevelImage(GetParent(w) ? GetParent(w) : w);
  if (!s) return 0;
  cairo_surface_flush(s);
  RECT frame, r;
  GetWindowRect(GetParent(w), &frame);
  GetWindowRect(w, &r);
  int count = 0;
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = r.top - frame.top; y < r.bottom - frame.top; ++y)
    for (int x = r.left - frame.left; x < r.right - frame.left; ++x) {
      std::uint32_t argb;
      std::memcpy(&argb, data + y * stride + 4 * x, 4);
      BYTE red = BYTE(argb >> 16), green = BYTE(argb >> 8), blue = BYTE(argb);
      if (blue > 120 && red < 80 && green < 100) ++count;  // the picture's blue ground
    }
  return count;
}

TEST_F(About, TheBoxShowsTheMemoryAndItsPictureOnlyAfterTheGesture) {
  int before = -1, after = -1;
  dialogSteps.push_back([&](HWND d) {
    char memory[64] = "";
    GetDlgItemText(d, kIdAboutMemory, memory, sizeof memory);
    EXPECT_NE(std::strstr(memory, "K Available Memory"), nullptr) << memory;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 6301)));
    UpdateWindow(d);
    before = PaintedPixels(GetDlgItem(d, 6301));
    // Ctrl, Shift and Alt held, a click on the corner.
    for (BYTE vk : {VK_CONTROL, VK_SHIFT, VK_MENU}) InputKey(vk, TRUE);
    RECT corner;
    GetWindowRect(GetDlgItem(d, 6300), &corner);
    InputMouseMove(corner.left + 1, corner.top + 1);
    InputMouseButton(0, TRUE);
  });
  dialogSteps.push_back([&](HWND) {
    InputMouseButton(0, FALSE);
    for (BYTE vk : {VK_MENU, VK_SHIFT, VK_CONTROL}) InputKey(vk, FALSE);
  });
  dialogSteps.push_back([&](HWND d) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 6301)));
    UpdateWindow(d);
    after = PaintedPixels(GetDlgItem(d, 6301));
    std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
    std::filesystem::create_directories(png);
    SaveWindowPng(d, (png / "about_box.png").string().c_str());
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdAbout, 0), 0);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 500);
}

TEST_F(About, TheFileManagerStartsOnTheDocumentDirectoryAndComesUp) {
  std::filesystem::create_directories(dir / "root" / "DOCS");
  std::ofstream((dir / "root" / "DOCS" / "A.VLM").string()) << "x";
  lstrcpyn(Settings.DocumentPath, "c:\\docs", sizeof Settings.DocumentPath);
  lstrcpyn(Settings.TemplatePath, "c:\\sty", sizeof Settings.TemplatePath);
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdFileManager, 0), 1);
  Pump();
  ASSERT_TRUE(FileManager.Window);
  EXPECT_STREQ(FileManager.Tail, "c:\\docs,c:\\sty");
  EXPECT_EQ(SendMessage(FileManager.List, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("A.VLM")), 0);
  EXPECT_EQ(FileManager.Shows, 1);
  // Found the second time, not started again.
  HWND first = FileManager.Window;
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdFileManager, 0), 1);
  EXPECT_EQ(FileManager.Window, first);
  EXPECT_EQ(FileManager.Shows, 2);
}

TEST_F(About, TheFileManagersTailIsCutOnlyAtItsComma) {
  struct Case {
    int doc, sty;
    const char* expected;  // "d" for "docpath,", "ds" for both, "" for none
  };
  for (Case c : {Case{10, 10, "ds"}, Case{60, 30, "d"}, Case{77, 0, "d"}, Case{78, 0, ""}}) {
    SCOPED_TRACE(c.doc);
    std::string doc = "c:\\" + std::string(std::size_t(c.doc - 3), 'd');
    std::string sty = c.sty ? "c:\\" + std::string(std::size_t(c.sty - 3), 's') : "";
    lstrcpyn(Settings.DocumentPath, doc.c_str(), sizeof Settings.DocumentPath);
    lstrcpyn(Settings.TemplatePath, sty.c_str(), sizeof Settings.TemplatePath);
    char tail[128];
    FileManagerTail(tail, sizeof tail);
    std::string want = std::string(c.expected) == "ds" ? doc + "," + sty : std::string(c.expected) == "d" ? doc + "," : "";
    EXPECT_EQ(tail, want);
  }
}

BOOL RefuseToStart(HINSTANCE, LPCSTR, int) { return FALSE; }

TEST_F(About, AFileManagerThatCannotStartIsReported) {
  ASSERT_TRUE(RegisterStandInProgram(kFileManagerProgram, RefuseToStart));
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdFileManager, 0), -2);
  EXPECT_TRUE(Shown("Cannot load the file manager program."));
}

}  // namespace
