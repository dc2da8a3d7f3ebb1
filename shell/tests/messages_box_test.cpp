// The engine's reports reach the user through the platform's real message
// box once the shell's hooks and start-up's box are in place.
#include <gtest/gtest.h>

#include <string>

#include "engine/errors.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/reportboxes.h"

namespace {

std::string g_caption;
std::string g_texts;

BOOL CollectText(HWND child, LPARAM) {
  char text[256] = {};
  GetWindowText(child, text, sizeof text);
  g_texts += text;
  g_texts += '\n';
  return TRUE;
}

// Reads the box while it is up, then answers it with Enter.
LRESULT ReadBox(int code, WPARAM wParam, LPARAM lParam) {
  if (g_caption.empty()) {
    HWND box = GetActiveWindow();
    char caption[64] = {};
    GetWindowText(box, caption, sizeof caption);
    g_caption = caption;
    EnumChildWindows(box, CollectText, 0);
    InputKey(VK_RETURN, TRUE);
    InputKey(VK_RETURN, FALSE);
  }
  return CallNextHookEx(0, code, wParam, lParam);
}

}  // namespace

TEST(EngineMessages, TempFileErrorShowsInTheRealMessageBox) {
  InstallReportBoxes();
  MessageBoxProc kept = ShowMessageBox;
  ShowMessageBox = ShowPlatformMessageBox;
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, ReadBox, 0, 0);
  ReportTempFileError(228);
  UnhookWindowsHookEx(hook);
  // Later tests of the binary have their messages recorded, not shown.
  ShowMessageBox = kept;
  EXPECT_FALSE(g_caption.empty());
  EXPECT_EQ(g_caption, std::string(ProgramTitle()));
  EXPECT_NE(g_texts.find("Not enough temporary file disk space."), std::string::npos) << g_texts;
}
