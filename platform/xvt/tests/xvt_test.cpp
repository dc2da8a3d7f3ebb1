// The toolkit on the headless screen: events reach the one handler, a
// print job goes by pages and bands to the printer, the clipboard keeps
// text and the toolkit's own format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/display.h"
#include "platform/dospath.h"
#include "platform/print.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "platform/xvt.h"

namespace {

// Handler appends here and SetUp empties it once start-up is over, so a test finds only the events
// it caused itself. The window argument is not kept, so tests tell events apart by kind and id
// alone.
std::vector<TkEvent> g_events;
void Handler(TkWin, const TkEvent& e) { g_events.push_back(e); }
// Must be nonzero: tk_open takes 0 from start-up as a refusal and returns false.
int Startup() { return 1; }

class Toolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() / ("vlm-xvt-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "WINDOWS");
    // The device line holds name, driver and port; the print test expects its second part,
    // VLMTEST, as the default printer's driver.
    std::ofstream(dir / "WINDOWS" / "WIN.INI") << "[windows]\r\ndevice=Test Printer,VLMTEST,LPT1:\r\n";
    setenv("VELMORA_ROOT", dir.c_str(), 1);
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);  // a clipboard of this test's own
    DosDrivesInit();
    static const TkConfig config = {"Tool", 0, 0, 0, 0, 0, Startup, Handler, nullptr, nullptr, 10, 10};
    const char* argv[] = {"tool"};
    ASSERT_TRUE(tk_open(config, 1, argv));
    // Handles what opening the task window left in the queue, so that the clear below really
    // leaves the list empty.
    tk_pump();
    g_events.clear();
  }
  // GoogleTest calls this even when the assertion in SetUp failed, and tk_close copes with a task
  // window that was never made.
  void TearDown() override {
    tk_close();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

}  // namespace

TEST_F(Toolkit, WindowsGiveTheirEventsToTheOneHandler) {
  TkWin w = tk_create_window({10, 10, 210, 110}, "Doc", TK_WIN_VSCROLL);
  ASSERT_NE(w, 0);
  tk_pump();
  auto has = [](TkEventKind k) {
    return std::any_of(g_events.begin(), g_events.end(), [k](const TkEvent& e) { return e.kind == k; });
  };
  EXPECT_TRUE(has(TK_UPDATE));
  // The posted command waits for tk_pump, while the sent WM_CLOSE runs at once, so TK_CLOSE is
  // recorded before TK_COMMAND. With lParam 0 no control is named, which makes it a command and
  // not a TK_CONTROL event.
  PostMessage(tk_task_window(), WM_COMMAND, 769, 0);
  SendMessage(w, WM_CLOSE, 0, 0);
  tk_pump();
  auto it = std::find_if(g_events.begin(), g_events.end(), [](const TkEvent& e) { return e.kind == TK_COMMAND; });
  ASSERT_NE(it, g_events.end());
  EXPECT_EQ(it->id, 769);
  EXPECT_TRUE(has(TK_CLOSE));
  EXPECT_TRUE(IsWindow(w)) << "closing is the handler's to decide";
  tk_close_window(w);
  tk_close_window(0);  // a window not open is no fault
  tk_draw_text(0, 0, 0, "x");
  EXPECT_EQ(tk_text_width(0, "x"), 0);
}

TEST_F(Toolkit, APrintJobGoesByPagesAndBandsAndDrawsOnThePrinter) {
  TkPrinter p;
  ASSERT_TRUE(tk_default_printer(p));
  EXPECT_EQ(p.driver, "VLMTEST");
  TkWin printer = tk_print_start(p, "Syntelle");
  ASSERT_EQ(printer, TK_PRINTER);
  EXPECT_EQ(tk_print_start(p, "Second"), 0) << "one job at a time";
  int bands = 0;
  RECT band;
  while (tk_print_band(band)) {
    ++bands;
    // Offsets from the band's own corner put the text inside whichever band is current.
    tk_draw_text(printer, band.left + 10, band.top + 10, "AB");
  }
  EXPECT_EQ(bands, 4);
  EXPECT_TRUE(tk_print_end_page());
  EXPECT_TRUE(tk_print_end());
  EXPECT_FALSE(tk_print_end()) << "no job any more";
}

TEST_F(Toolkit, TheClipboardKeepsTextAndTheToolkitsOwnFormat) {
  ASSERT_TRUE(tk_clip_open());
  tk_clip_empty();
  EXPECT_FALSE(tk_clip_has(TK_CLIP_TEXT));
  EXPECT_TRUE(tk_clip_put(TK_CLIP_TEXT, "some text"));
  // The explicit length 3 keeps the zero byte and the b; built from the bare literal, the string
  // would end after the a.
  EXPECT_TRUE(tk_clip_put(TK_CLIP_APP, std::string("a\0b", 3)));
  tk_clip_close();
  // Opening again shows that both formats outlive the close, and that putting the second did not
  // push out the first.
  ASSERT_TRUE(tk_clip_open());
  EXPECT_TRUE(tk_clip_has(TK_CLIP_TEXT));
  EXPECT_TRUE(tk_clip_has(TK_CLIP_APP));
  EXPECT_EQ(tk_clip_get(TK_CLIP_TEXT), "some text");
  EXPECT_EQ(tk_clip_get(TK_CLIP_APP), std::string("a\0b", 3));
  EXPECT_FALSE(tk_clip_has(7));
  tk_clip_close();
}

TEST_F(Toolkit, TheFileDialogsListTheTypeGoIntoDirectoriesAndGiveTheChoice) {
  std::filesystem::create_directories(dir / "DOCS" / "OLD");
  for (const char* f : {"DOCS/REPORT.DOC", "DOCS/NOTES.TXT", "DOCS/OLD/LETTER.DOC"}) std::ofstream(dir / f) << "x";
  tk_save_dir();
  TkFileChoice choice{"C:\\DOCS\\", "DOC", ""};
  // Into OLD through the name field, then the file.
  InputText("OLD\r");
  // Both lines are queued beforehand, because tk_open_file returns only when its dialog has ended.
  InputText("LETTER.DOC\r");
  ASSERT_EQ(tk_open_file(choice, "Select a file to proofread..."), 2);
  EXPECT_EQ(choice.dir, "C:\\DOCS\\OLD\\");
  EXPECT_EQ(choice.name, "LETTER.DOC");
  std::string current;
  ASSERT_EQ(DosGetCurrentDirectory(0, current), DOS_OK);
  EXPECT_EQ(current, "C:\\DOCS\\OLD") << "the current directory follows the choice";

  // Cancel keeps the choice.
  InputKey(VK_ESCAPE, TRUE);
  InputKey(VK_ESCAPE, FALSE);
  // Copied before the dialog runs, since the choice is passed by reference and a confirmed dialog
  // writes to it.
  TkFileChoice before = choice;
  EXPECT_EQ(tk_save_file(choice, "Save Changes To..."), 0);
  EXPECT_EQ(choice.name, before.name);

  tk_restore_dir();
  ASSERT_EQ(DosGetCurrentDirectory(0, current), DOS_OK);
  EXPECT_EQ(current, "C:\\");
  std::string path;
  // A relative name is resolved against the current directory, so this result depends on the
  // restore above having gone back to C:\.
  ASSERT_TRUE(tk_dir_to_path("DOCS", path));
  EXPECT_EQ(path, "C:\\DOCS\\");
  EXPECT_TRUE(tk_change_dir("C:\\DOCS\\"));
  EXPECT_FALSE(tk_change_dir("C:\\NOWHERE"));
}
