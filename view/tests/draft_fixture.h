// A draft window on a frame of its own on the headless screen, over a
// main text made of plain strings, with what the draft view's tests look
// at: the window's pixels, a fresh paint, the table against a fresh
// layout.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/changes.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "engine_fixture.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "platform/window.h"
#include "record_states.h"
#include "testsupport/window_pixels.h"
#include "view/draft.h"
#include "view/hooks.h"

// Puts a test on a known draft view: SetUp clears the shared view, document and selection state,
// Text builds the main text, Open creates the window over it, and TearDown undoes this. Text has
// to run before Open, because Open sets the view up from the main text's head. The pixel checks
// read the window, force a full repaint and read it again. Screenshots go to a png folder beside
// the test executable, created when needed.
inline std::string DraftPngPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

class DraftWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetDraft();
    ResetDocumentText();
    ResetSelection();
    SetDisplayOptions(kDefaultDisplayOptions);
    ForceViewMode(kViewModeDraft, true);
    InstallDraftHooks();
    // Pins the tick count ten seconds past its current value; TearDown releases it, so the pinned
    // time does not reach the next test.
    FixTickCountForTesting(GetTickCount() + 10000);
  }
  void TearDown() override {
    ReleaseTickCountForTesting();
    // A test that stops with Shift or Ctrl held would pass the key on to the next one; 256 zero
    // bytes mark every virtual key as up.
    SetKeyboardState(std::vector<BYTE>(256, 0).data());
    // A test that destroys its own frame sets this to 0, so that it is not destroyed twice. The
    // window goes first, while the paragraphs it shows still exist.
    if (frame) DestroyWindow(frame);
    Pump();
    ResetDraft();
    ViewHooks = ViewChangeHooks{};
    TypingHooks = TypingViewHooks{};
    ForceViewMode(kViewModeLayout, false);
    SetDisplayOptions(kDefaultDisplayOptions);
    FreeParagraphChain(DocumentText.MainTextHead);
    ResetDocumentText();
    ResetSelection();
    EngineTest::TearDown();
  }
  void Text(const std::vector<std::string>& paragraphs) {
    RecordHandle tail = kNoRecord;
    for (const std::string& s : paragraphs) {
      RecordHandle h = MakeParagraph(s);
      ParagraphRecord* r = LockParagraph(h);
      r->next = kNoRecord;
      UnlockParagraph(h, true);
      // The first paragraph becomes the head and each later one is linked from the tail: {"a",
      // "b"} gives head "a" whose next is "b".
      if (tail == kNoRecord) {
        UseMainTextHead(h);
      } else {
        ParagraphRecord* t = LockParagraph(tail);
        t->next = h;
        UnlockParagraph(tail, true);
      }
      tail = h;
    }
    EditMainTextStream();
    SetCaret(DocumentText.MainTextHead, 0);
    CollapseSelectionAt({DocumentText.MainTextHead, 0});
    CountDocumentBytes(DocumentText.MainTextHead);
  }
  // A draft window of the given client size on a frame of its own.
  void Open(int width, int height) {
    // A window class name can be registered only once per process, while Open runs many times.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "DraftTestFrame";
      RegisterClass(&wc);
      WNDCLASS dc{};
      dc.style = CS_DBLCLKS;
      dc.lpfnWndProc = HAVROTYPINGPROC;
      dc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
      dc.lpszClassName = "VlmDraftA";
      RegisterClass(&dc);
      registered = true;
    }
    frame = CreateWindow("DraftTestFrame", "Draft", WS_OVERLAPPED | WS_VISIBLE, 0, 0, width + 40, height + 60, 0, 0,
                         0, nullptr);
    window = CreateWindow("VlmDraftA", "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, frame, 0, 0, nullptr);
    ASSERT_EQ(Draft.Window, window);
    SetFocus(frame);
    ready = SetupDraftView(false, DocumentText.MainTextHead, 0) == 1;
    Pump();
  }
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  std::vector<uint32_t> Pixels() { return testsupport::ClientPixels(window); }
  // What the window shows now is what a paint afresh shows.
  bool PaintedAsFresh() {
    // Read into a local first: within one comparison the order of the two calls is unspecified,
    // and the repaint could come before the first reading.
    std::vector<uint32_t> shown = Pixels();
    return shown == FreshPixels();
  }
  std::vector<uint32_t> FreshPixels() {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    Pump();
    return Pixels();
  }

  HWND frame = 0, window = 0;
  bool ready = false;
};
