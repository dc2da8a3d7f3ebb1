// What the dialog, menu and message-box tests share: the recorder
// windows, the test resources, scripted input run from inside modal loops,
// and PNGs of what the tests showed, written to <build>/tests/png.
#pragma once

#include <cairo.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/display.h"
#include "platform/gdi.h"
#include "recorder.h"

// Steps run one a tick from a window-less timer, so that input can be
// given to a modal loop that has started (menus, dialog boxes). Each step
// runs once; the script stops itself when all have run.
class InputScript {
 public:
  using Step = std::function<void()>;
  void Start(std::vector<Step> steps, UINT everyMs = 2) {
    // A second start replaces the first: its timer must not tick on.
    if (timer_) KillTimer(0, timer_);
    steps_ = std::move(steps);
    next_ = 0;
    self_ = this;
    timer_ = SetTimer(0, 0, everyMs, Tick);
  }
  bool finished() const { return next_ >= steps_.size(); }
  ~InputScript() {
    if (timer_) KillTimer(0, timer_);
    if (self_ == this) self_ = nullptr;
  }

 private:
  static void Tick(HWND, UINT, UINT id, DWORD) {
    InputScript* s = self_;
    // A timer no live script owns stops, or it would tick through every
    // later test of the binary.
    if (!s || id != s->timer_) {
      KillTimer(0, id);
      return;
    }
    if (s->next_ >= s->steps_.size()) {
      KillTimer(0, s->timer_);
      s->timer_ = 0;
      return;
    }
    s->steps_[s->next_++]();
  }
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  UINT timer_ = 0;
  static inline InputScript* self_ = nullptr;
};

inline void TapKey(BYTE vk) {
  InputKey(vk, TRUE);
  InputKey(vk, FALSE);
}

inline void ClickAt(POINT screen) {
  InputMouseMove(screen.x, screen.y);
  InputMouseButton(0, TRUE);
  InputMouseButton(0, FALSE);
}

// <build>/tests/png/<name>.png; the folder is made when missing.
inline std::string PngPath(const std::string& name) {
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  std::filesystem::path dir = exe.parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

// The colour of a pixel of a top-level window's image (window
// coordinates), as 0x00BBGGRR; 0xFFFFFFFF outside it.
inline COLORREF PixelOf(HWND top, int x, int y) {
  cairo_surface_t* s = TopLevelImage(top);
  if (!s) return 0xFFFFFFFF;
  cairo_surface_flush(s);
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
    return 0xFFFFFFFF;
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  std::uint32_t argb;
  std::memcpy(&argb, row + 4 * x, 4);
  return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

// How many pixels of a rectangle of a window's image have one colour.
inline int CountPixels(HWND top, RECT r, COLORREF color) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += PixelOf(top, x, y) == color;
  return n;
}
