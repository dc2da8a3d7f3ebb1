// Directory lists in list boxes and combo boxes, over a private root:
// files, directories and drives listed, bad paths and attributes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dialog_fixture.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dospath.h"
#include "platform/resource.h"

namespace {

namespace fs = std::filesystem;

// Lists a small directory tree, mapped as drive D:, into the controls of dialog 500: list boxes 30
// and 2010, combo box 60 and the path text 50. SetUp has to create the files and set the
// environment before DosDrivesInit, and the dialog comes last. DlgDirList moves the current
// directory, so a bare pattern later in a test, such as *.*, depends on the call before it; LB_DIR
// leaves the directory alone. g_dirCommands gathers what the controls report to the dialog, which
// the combo box test reads back.
std::vector<LPARAM> g_dirCommands;
// Keeps lParam alone, since it carries both the control and its notification code. FALSE leaves
// the message to the default handling.
BOOL DirDialogProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_COMMAND) g_dirCommands.push_back(lParam);
  return FALSE;
}


class DirListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The process id keeps runs at the same time apart; a directory left by an earlier process
    // with that id is removed first.
    dir_ = fs::temp_directory_path() / ("vlm-dirlist-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "root");
    fs::create_directories(dir_ / "disk" / "DOCS" / "SUB");
    for (const char* name : {"A.VLM", "B.VLM", "NOTE.TXT", "PLAIN.STY", "LOCKED.STY", "README"})
      std::ofstream(dir_ / "disk" / "DOCS" / name) << "x";
    // Without write permission the file counts as read-only in the DOS sense, which the attribute
    // test relies on. This has to follow the writing of the file.
    fs::permissions(dir_ / "disk" / "DOCS" / "LOCKED.STY", fs::perms::owner_read | fs::perms::group_read);
    setenv("VELMORA_ROOT", (dir_ / "root").c_str(), 1);
    setenv("VELMORA_DRIVES", ("D=" + (dir_ / "disk").string()).c_str(), 1);
    DosDrivesInit();
    g_dirCommands.clear();
    dlg_ = CreateDialog(0, MAKEINTRESOURCE(500), Top(), DirDialogProc);
    ASSERT_NE(dlg_, 0);
  }
  void TearDown() override {
    if (IsWindow(dlg_)) DestroyWindow(dlg_);
    WindowTest::TearDown();
    unsetenv("VELMORA_DRIVES");
    // Runs after the variable is unset, so that the mapping of D: does not outlast the directory.
    DosDrivesInit();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::vector<std::string> Entries(int id) {
    std::vector<std::string> out;
    // An error answer is negative; the loop then runs zero times and the result is an empty list.
    int n = int(SendDlgItemMessage(dlg_, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char buf[80] = {};
      SendDlgItemMessage(dlg_, id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
      out.push_back(buf);
    }
    return out;
  }
  std::string Static() {
    char buf[100] = {};
    GetDlgItemText(dlg_, 50, buf, sizeof buf);
    return buf;
  }
  static std::string Current() {
    std::string cwd;
    DosGetCurrentDirectory(0, cwd);
    return cwd;
  }
  fs::path dir_;
  HWND dlg_ = 0;
};

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

TEST_F(DirListTest, ListingAPathMakesItCurrentAndFillsFilesDirectoriesAndDrives) {
  // The buffer has to be writable: the call puts the bare pattern back into it.
  char pattern[80] = "D:\\DOCS\\*.VLM";
  ASSERT_TRUE(DlgDirList(dlg_, pattern, 30, 50, DDL_READWRITE));
  EXPECT_STREQ(pattern, "*.VLM") << "the pattern comes back";
  EXPECT_EQ(Entries(30), (std::vector<std::string>{"A.VLM", "B.VLM"}));
  EXPECT_EQ(Current(), "D:\\DOCS");
  // Drives count from 0 for A, so D is 3.
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  EXPECT_EQ(Static(), "D:\\DOCS");

  char all[] = "*.*";
  // DDL_EXCLUSIVE leaves out ordinary files; without it A.VLM would be listed as well.
  ASSERT_TRUE(DlgDirList(dlg_, all, 2010, 50, DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE));
  std::vector<std::string> dirs = Entries(2010);
  EXPECT_TRUE(Has(dirs, "[SUB]"));
  EXPECT_TRUE(Has(dirs, "[..]"));
  EXPECT_TRUE(Has(dirs, "[-c-]"));
  EXPECT_TRUE(Has(dirs, "[-d-]"));
  EXPECT_FALSE(Has(dirs, "A.VLM")) << "directories and drives only";

  // What a selected entry stands for.
  char out[20];
  // WORD(-1) as the start index searches the list from the top.
  SendDlgItemMessage(dlg_, 2010, LB_SELECTSTRING, WORD(-1), reinterpret_cast<LPARAM>("[SUB]"));
  EXPECT_TRUE(DlgDirSelect(dlg_, out, 2010));
  EXPECT_STREQ(out, "SUB\\");
  SendDlgItemMessage(dlg_, 2010, LB_SELECTSTRING, WORD(-1), reinterpret_cast<LPARAM>("[-d-]"));
  EXPECT_TRUE(DlgDirSelect(dlg_, out, 2010));
  EXPECT_STREQ(out, "d:");
  SendDlgItemMessage(dlg_, 30, LB_SETCURSEL, 1, 0);
  EXPECT_FALSE(DlgDirSelect(dlg_, out, 30));
  EXPECT_STREQ(out, "B.VLM");

  // A listed directory becomes current: the side effect the file dialogs use.
  char sub[] = "SUB";
  ASSERT_TRUE(DlgDirList(dlg_, sub, 30, 50, DDL_READWRITE));
  EXPECT_EQ(Current(), "D:\\DOCS\\SUB");
  EXPECT_TRUE(Entries(30).empty());
}

TEST_F(DirListTest, ABadPathFailsAndChangesNothingAndReadOnlyFilesNeedTheirAttribute) {
  char pattern[80] = "D:\\DOCS\\*.STY";
  ASSERT_TRUE(DlgDirList(dlg_, pattern, 30, 50, DDL_READWRITE));
  // LOCKED.STY is missing because DDL_READWRITE takes in no read-only files; the next call lists
  // it next to the ordinary one.
  EXPECT_EQ(Entries(30), (std::vector<std::string>{"PLAIN.STY"}));
  char sty[80] = "*.STY";
  ASSERT_TRUE(DlgDirList(dlg_, sty, 30, 50, DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM));
  EXPECT_EQ(Entries(30), (std::vector<std::string>{"LOCKED.STY", "PLAIN.STY"}));

  char bad[80] = "D:\\NOPE\\*.VLM";
  EXPECT_FALSE(DlgDirList(dlg_, bad, 30, 50, DDL_READWRITE));
  EXPECT_STREQ(bad, "D:\\NOPE\\*.VLM");
  EXPECT_EQ(Current(), "D:\\DOCS");
  EXPECT_EQ(Entries(30).size(), 2u) << "the list is left as it was";
  char noDrive[80] = "Q:\\*.*";
  EXPECT_FALSE(DlgDirList(dlg_, noDrive, 30, 50, DDL_READWRITE));

  char none[80] = "*.VLM";
  ASSERT_TRUE(DlgDirList(dlg_, none, 30, 50, DDL_READWRITE));
  SendDlgItemMessage(dlg_, 30, LB_SETCURSEL, 0, 0);
  char readme[80] = "README";
  // The name has no wildcard but is a file, so it acts as a pattern and not as a directory to
  // enter. The 0 means there is no control to show the path.
  ASSERT_TRUE(DlgDirList(dlg_, readme, 30, 0, DDL_READWRITE));
  SendDlgItemMessage(dlg_, 30, LB_SETCURSEL, 0, 0);
  char out[20];
  EXPECT_FALSE(DlgDirSelect(dlg_, out, 30));
  EXPECT_STREQ(out, "README.") << "a file without an extension gets its dot";
}

TEST_F(DirListTest, AComboBoxListsStyleSheetsSelectsAndDropsDown) {
  char pattern[80] = "D:\\DOCS\\*.STY";
  ASSERT_TRUE(DlgDirListComboBox(dlg_, pattern, 60, 0, DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM));
  HWND combo = GetDlgItem(dlg_, 60);
  // Closed, the combo is its field alone: the room of its list is the
  // controls' below it until it drops down.
  RECT closed{};
  GetWindowRect(combo, &closed);
  ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 2);
  // The search ignores case and matches the beginning of an entry; the answer is index 1, as
  // LOCKED.STY sorts first.
  EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, WORD(-1), reinterpret_cast<LPARAM>("plain")), 1);
  char text[40] = {};
  GetWindowText(combo, text, sizeof text);
  EXPECT_STREQ(text, "PLAIN.STY");
  char out[20];
  EXPECT_FALSE(DlgDirSelectComboBox(dlg_, out, 60));
  EXPECT_STREQ(out, "PLAIN.STY");

  ShowWindow(dlg_, SW_SHOW);
  SetFocus(combo);
  // Moves the selection from 1 to 0 while the list is still closed; F4 then drops it down.
  TapKey(VK_UP);
  TapKey(VK_F4);
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dlg_, &m)) DispatchMessage(&m);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  RECT dropped{};
  GetWindowRect(combo, &dropped);
  EXPECT_GT(dropped.bottom - dropped.top, closed.bottom - closed.top);
  std::vector<WORD> notes;
  for (LPARAM l : g_dirCommands)
    if (CommandControl(l) == combo) notes.push_back(CommandNotification(l));
  EXPECT_NE(std::find(notes.begin(), notes.end(), CBN_SETFOCUS), notes.end());
  EXPECT_NE(std::find(notes.begin(), notes.end(), CBN_SELCHANGE), notes.end());
  EXPECT_NE(std::find(notes.begin(), notes.end(), CBN_DROPDOWN), notes.end());
  Drain();
  SaveWindowPng(dlg_, PngPath("dialog_combo_dropped").c_str());
  // The answer is the number of entries left, 2 - 1 = 1.
  EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 0, 0), 1);
  SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  RECT again{};
  GetWindowRect(combo, &again);
  EXPECT_EQ(again.bottom - again.top, closed.bottom - closed.top);
}

TEST_F(DirListTest, LbDirAddsAPathsEntriesAndLeavesTheCurrentDirectory) {
  std::string before = Current();
  HWND list = GetDlgItem(dlg_, 30);
  // Put in first to show that LB_DIR adds to the list, where DlgDirList replaces it.
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("KEPT"));
  LRESULT last = SendMessage(list, LB_DIR, DDL_DIRECTORY | DDL_DRIVES, reinterpret_cast<LPARAM>("D:\\DOCS\\*.VLM"));
  std::vector<std::string> got = Entries(30);
  for (const char* e : {"KEPT", "A.VLM", "B.VLM", "[SUB]"}) EXPECT_TRUE(Has(got, e)) << e;
  EXPECT_FALSE(Has(got, "NOTE.TXT"));
  ASSERT_GE(last, 0);
  char text[20] = {};
  SendMessage(list, LB_GETTEXT, WPARAM(last), reinterpret_cast<LPARAM>(text));
  std::string lastDrive;
  // Drives are added last and in letter order, so the entry to expect is the highest mapped
  // letter, which the loop ends up with. For D it is [-d-].
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (DosDriveMapped(letter)) lastDrive = std::string("[-") + char(letter - 'A' + 'a') + "-]";
  EXPECT_EQ(text, lastDrive) << "the answer is the last entry added";
  EXPECT_EQ(Current(), before) << "unlike DlgDirList, the directory stays";

  EXPECT_EQ(SendMessage(list, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>("D:\\NONE\\*.*")), LB_ERR);
  HWND combo = GetDlgItem(dlg_, 60);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(combo, CB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>("D:\\DOCS\\*.TXT")), 0);
  ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 1);
  SendMessage(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "NOTE.TXT");
}
