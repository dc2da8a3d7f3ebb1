// A window class whose procedure records what it receives, for the tests
// of the window manager and the queue.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/user.h"

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool sent;
};

inline std::vector<Received> g_received;
// Per-window handlers that replace the default answer of the recorder.
inline std::map<HWND, std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>> g_handlers;

inline LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_received.push_back({hwnd, msg, wParam, lParam, InSendMessage() != 0});
  auto it = g_handlers.find(hwnd);
  if (it != g_handlers.end() && it->second) {
    auto handler = it->second;  // the handler may replace itself
    return handler(hwnd, msg, wParam, lParam);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Messages of one kind received by a window, in order.
inline std::vector<Received> ReceivedOf(HWND hwnd, UINT msg) {
  std::vector<Received> out;
  for (const Received& r : g_received)
    if (r.hwnd == hwnd && r.msg == msg) out.push_back(r);
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = RecorderProc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = "Recorder";
    ASSERT_NE(RegisterClass(&wc), 0);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "RecorderDbl";
    ASSERT_NE(RegisterClass(&wc), 0);
  }

  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    g_handlers.clear();
    Drain();
    g_received.clear();
    UnregisterClass("Recorder", 0);
    UnregisterClass("RecorderDbl", 0);
  }

  HWND Top(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT r = {100, 100, 500, 400}, const char* cls = "Recorder") {
    HWND h = CreateWindow(cls, "top", style, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 0, nullptr);
    made_.push_back(h);
    return h;
  }

  HWND Child(HWND parent, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE, const char* cls = "Recorder") {
    HWND h = CreateWindow(cls, "child", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, HMENU(id),
                          0, nullptr);
    made_.push_back(h);
    return h;
  }

  // Dispatches everything waiting, paints included, then forgets the log.
  static void Drain() {
    MSG m;
    for (int i = 0; i < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) {
      if (m.message == WM_QUIT) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

  static void Settle() {
    Drain();
    g_received.clear();
  }

  std::vector<HWND> made_;
};
