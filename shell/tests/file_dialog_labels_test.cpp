// The labels of the file and path dialogs as the program shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/strings.h"
#include "program_fixture.h"
#include "services/paths.h"
#include "testsupport/window_pixels.h"

namespace {
}  // namespace

// Open, Save As and Default Paths as the program shows them: no control
// runs into another, and every label shows its text whole on one line.
TEST_F(Program, TheLabelsOfTheFileAndPathDialogsShowWholeAndClearOfEachOther) {
  std::filesystem::create_directories(dir / "root" / "DOCS");
  ASSERT_TRUE(Start(""));
  Pump();
  ASSERT_EQ(ChangeDirectory("C:\\DOCS"), 0);
  for (WORD command : {kCmdOpen, kCmdSaveAs, kCmdDefaultPaths}) {
    SCOPED_TRACE(command);
    bool looked = false;
    dialogSteps.push_back([&looked](HWND d) {
      looked = true;
      UpdateWindow(d);
      std::vector<HWND> controls;
      for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) controls.push_back(c);
      for (std::size_t i = 0; i < controls.size(); ++i) {
        RECT a, b, both;
        GetWindowRect(controls[i], &a);
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
          GetWindowRect(controls[j], &b);
          EXPECT_FALSE(IntersectRect(&both, &a, &b))
              << GetDlgCtrlID(controls[i]) << " and " << GetDlgCtrlID(controls[j]) << " overlap";
        }
        char cls[16] = "", text[128] = "";
        GetClassName(controls[i], cls, sizeof cls);
        GetWindowText(controls[i], text, sizeof text);
        if (lstrcmpi(cls, "static") != 0 || !text[0]) continue;
        SCOPED_TRACE(text);
        // What is drawn: the text without its mnemonic mark, one line high.
        std::string shown;
        for (const char* p = text; *p; ++p)
          if (*p != '&') shown += *p;
        HDC dc = GetDC(controls[i]);
        HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessage(controls[i], WM_GETFONT, 0, 0)));
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        int width = LOWORD(GetTextExtent(dc, shown.c_str(), int(shown.size())));
        SelectObject(dc, old);
        ReleaseDC(controls[i], dc);
        RECT client;
        GetClientRect(controls[i], &client);
        EXPECT_LE(width, client.right);
        std::vector<std::uint32_t> px = testsupport::ClientPixels(controls[i]);
        std::uint32_t paper = px[std::size_t(client.right - 1)];
        int below = 0;
        for (int y = tm.tmHeight; y < client.bottom; ++y)
          for (int x = 0; x < client.right; ++x) below += px[std::size_t(y * client.right + x)] != paper;
        EXPECT_EQ(below, 0) << "ink below the first line: the label wrapped";
      }
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    Command(command);
    EXPECT_TRUE(looked);
  }
}
