// The Open, Save As and text options dialogs of the real program on the
// headless screen: names typed into the name field and OK pressed, what
// the dialogs push for their commands, the messages that keep them up, a
// FIFO named like a document, and a Save As whose directory is gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "docfile/save.h"
#include "docfile/textimport.h"
#include "engine/paragraphs.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resource.h"
#include "program_fixture.h"
#include "record_states.h"
#include "services/paths.h"
#include "shell/argqueue.h"
#include "shell/document.h"
#include "shell/filedlg.h"

namespace {

// Each test opens one dialog modeless through its own procedure, sets the controls, sends IDOK and
// reads the outcome from three places: the dialog's visibility, the messages kept in `boxes` and
// the items popped from the argument queue. `OpenDialog` must come first, since `Ok`, `Item` and
// `ListItems` all work on the window in `dialog`. The current directory, `FileDialog`, `Settings`
// and the queue are shared program state, so a step can depend on what the one before it left
// there. A test that opens a second dialog destroys the first itself.
class FileDialogs : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ResetFileDialog();
    ResetDocumentLife();
    ASSERT_TRUE(Start(""));
    Pump();
    std::filesystem::create_directories(dir / "root" / "DOCS" / "SUB");
    std::ofstream((dir / "root" / "DOCS" / "B.TXT").string()) << "text\r\n";
    // The directory has to exist on the host before the change. Relative names in the tests, such
    // as "SUB" or "b.txt", resolve from here.
    ASSERT_EQ(ChangeDirectory("C:\\DOCS"), 0);
    boxes.clear();
    ClearArgQueue();
  }
  void TearDown() override {
    // `dialog` holds only the window opened last, and it goes before the program that owns its
    // frame is taken down.
    if (dialog) DestroyWindow(dialog);
    ClearArgQueue();
    Program::TearDown();
  }
  void OpenDialog(WORD tpl, DLGPROC proc) {
    // `CreateDialog` returns once the dialog is initialised instead of running a modal loop, so
    // the test can drive it from outside.
    dialog = CreateDialog(Startup.Instance, MAKEINTRESOURCE(tpl), Frame.Window, proc);
    ASSERT_NE(dialog, 0);
    // Shown as a modal dialog is; ending it hides it.
    if (IsWindow(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
  }
  // Types the name and presses OK; true when the dialog ended.
  bool Ok(int nameId, const std::string& name, const char* description = nullptr) {
    SetDlgItemText(dialog, nameId, name.c_str());
    if (description) SetDlgItemText(dialog, kIdDescription, description);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
    // The window is hidden but still exists after a successful OK, so visibility, not `IsWindow`,
    // tells whether it ended.
    return !IsWindowVisible(dialog);
  }
  std::string Item(int id) {
    char text[256] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  std::string Current() {
    std::string d;
    DosGetCurrentDirectory(0, d);
    return d;
  }
  std::vector<std::string> ListItems(int id) {
    std::vector<std::string> v;
    int n = int(SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[128] = "";
      // LB_GETTEXT takes no buffer size, so an entry has to fit in 128 bytes with its terminator.
      SendDlgItemMessage(dialog, id, LB_GETTEXT, WPARAM(i), LPARAM(text));
      v.push_back(text);
    }
    return v;
  }
  // A document saved with a description.
  void DocumentWithDescription(const std::string& dosName, const char* text) {
    ForceDescriptionHandle(NewDescriptionBlock());
    ParagraphRecord* p = LockParagraph(Document.DescriptionHandle);
    BYTE* t = LockTextBlock(p);
    // The copy is unbounded: the caller's text must fit the new block. The block is unlocked
    // before its paragraph, and the paragraph is released with true because it was written to.
    std::strcpy(reinterpret_cast<char*>(t), text);
    UnlockTextBlock(p);
    UnlockParagraph(Document.DescriptionHandle, true);
    // `SaveDocument` is given no path; the target name has to be set first.
    std::strcpy(DocumentFile.SaveTargetName, dosName.c_str());
    ASSERT_TRUE(SaveDocument(false, false));
  }
  HWND dialog = 0;
};

TEST_F(FileDialogs, OpenTakesAFileNameAndStaysForDirectoriesPatternsAndBadNames) {
  OpenDialog(kDlgOpen, &GETFILENAME);
  EXPECT_EQ(Item(kIdOpenName), "*.VLM");
  struct Case {
    const char* typed;
    const char* message;  // nullptr: none
    // A null here leaves the name field unchecked, as for the refused names.
    const char* nameAfter;
    const char* currentAfter;
  } cases[] = {
      {"C:\\DOCS\\", nullptr, "*.VLM", "C:\\DOCS"},
      {"SUB", nullptr, "*.VLM", "C:\\DOCS\\SUB"},
      {"..", nullptr, "*.VLM", "C:\\DOCS"},
      {"*.TXT", nullptr, "*.TXT", "C:\\DOCS"},
      {"VERYLONGNAME.VLM", "Filename is too long.", nullptr, "C:\\DOCS"},
      {"A+B.VLM", "Filename contains invalid characters.", nullptr, "C:\\DOCS"},
      // A name of 77 characters and a backslash: the pattern does not fit.
      {"C:\\DOCS\\SUB\\xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\\",
       "Filename is too long.", nullptr, "C:\\DOCS"},
  };
  // The order of the cases matters, since they share one dialog: "SUB" moves to C:\DOCS\SUB, and
  // ".." is right only from there. The pattern carries over too, so "*.TXT" is still in force
  // after the three refused names.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.clear();
    EXPECT_FALSE(Ok(kIdOpenName, c.typed));
    if (c.message) {
      EXPECT_TRUE(Shown(c.message));
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
    if (c.nameAfter) {
      EXPECT_EQ(Item(kIdOpenName), c.nameAfter);
    }
    EXPECT_EQ(Current(), c.currentAfter);
    std::int16_t nothing;
    // While the dialog stays up nothing may reach the queue, or a later command would take it as
    // its argument.
    EXPECT_FALSE(PopArgInt(&nothing));
  }
  // The typed pattern lists its files, and stays the pattern.
  EXPECT_EQ(ListItems(kIdFileList), (std::vector<std::string>{"B.TXT"}));
  EXPECT_STREQ(FileDialog.FilePattern, "*.TXT");
  // A file name ends the dialog with the full path and the options.
  CheckDlgButton(dialog, kIdOpenAscii, 1);
  EXPECT_TRUE(Ok(kIdOpenName, "b.txt"));
  char name[80];
  std::int16_t options = 0, text = 0;
  // The items come off in a fixed order: the path, the open options, then the text options.
  ASSERT_TRUE(PopArgString(name, sizeof name));
  EXPECT_STREQ(name, "C:\\DOCS\\b.txt");
  ASSERT_TRUE(PopArgInt(&options));
  EXPECT_EQ(options, 1 | 4);
  ASSERT_TRUE(PopArgInt(&text));
  EXPECT_EQ(text, Settings.DefOptions2 & kTextOptionBits);
  EXPECT_STREQ(FileDialog.LastOpenDirectory, "C:\\DOCS");
}

TEST_F(FileDialogs, TheDescriptionPreviewReadsOnlyRegularDocuments) {
  DocumentWithDescription("C:\\DOCS\\A.VLM", "Quarterly figures");
  EXPECT_TRUE(std::filesystem::exists(dir / "root" / "DOCS" / "A.VLM"));
  // Opening a FIFO for reading blocks until a writer appears, so a preview that opened this one
  // would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "root" / "DOCS" / "X.VLM").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "root" / "A.B");
  // The copy holds the same description as A.VLM, so the blank preview expected for it comes from
  // its path and not from its contents.
  std::filesystem::copy_file(dir / "root" / "DOCS" / "A.VLM", dir / "root" / "A.B" / "DOC.VLM");
  OpenDialog(kDlgOpen, &GETFILENAME);
  struct Case {
    const char* name;
    const char* description;
  } cases[] = {
      {"A.VLM", "Quarterly figures"},
      {"X.VLM", ""},  // a FIFO: never opened, the dialog goes on
      {"B.TXT", ""},
      {"C:\\A.B\\DOC.VLM", ""},
      {"*.VLM", ""},
  };
  // A.VLM goes first and fills the preview, so the blank expected for X.VLM also shows that the
  // old text is cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDlgItemText(dialog, kIdOpenName, c.name);
    ShowDocumentDescription(dialog, kIdOpenName);
    EXPECT_EQ(Item(kIdDescription), c.description);
  }
  char out[kDescriptionTextBytes];
  EXPECT_FALSE(ReadDocumentDescription("C:\\DOCS\\X.VLM", out, sizeof out));
}

TEST_F(FileDialogs, SaveAsPushesTheTargetWithItsExtensionAndKeepsTheDescription) {
  OpenDialog(kDlgSaveAs, &GETSAVEASFILENAME);
  EXPECT_EQ(Item(kIdSaveName), "*.VLM");
  EXPECT_TRUE(Ok(kIdSaveName, "report.txt", "Notes of the week"));
  char name[80];
  // Starting from -1 sets bit 0x04, so the check below can't pass on a value that was never
  // written.
  std::int16_t options = -1, text = 0;
  ASSERT_TRUE(PopArgString(name, sizeof name));
  EXPECT_STREQ(name, "C:\\DOCS\\REPORT.VLM");
  ASSERT_TRUE(PopArgInt(&options));
  EXPECT_EQ(options & 0x04, 0);
  ASSERT_TRUE(PopArgInt(&text));
  // The description goes into the document's block.
  ASSERT_NE(Document.DescriptionHandle, kNoRecord);
  ParagraphRecord* p = LockParagraph(Document.DescriptionHandle);
  EXPECT_STREQ(reinterpret_cast<const char*>(LockTextBlock(p)), "Notes of the week");
  UnlockTextBlock(p);
  UnlockParagraph(Document.DescriptionHandle, false);
  // `OpenDialog` overwrites `dialog`, and `TearDown` would then miss this window.
  DestroyWindow(dialog);
  // As text the name keeps its extension, and ".HVR" stays.
  OpenDialog(kDlgSaveAs, &GETSAVEASFILENAME);
  CheckDlgButton(dialog, kIdSaveAscii, 1);
  // `CheckDlgButton` changes the box without notifying the dialog, so the click's WM_COMMAND is
  // sent by hand to make it react.
  SendMessage(dialog, WM_COMMAND, kIdSaveAscii, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kIdKeepStyles)));
  EXPECT_TRUE(Ok(kIdSaveName, "report.txt"));
  ASSERT_TRUE(PopArgString(name, sizeof name));
  EXPECT_STREQ(name, "C:\\DOCS\\REPORT.TXT");
  ASSERT_TRUE(PopArgInt(&options));
  EXPECT_EQ(options & 0x04, 0x04);
  PopArgInt(&text);
  DestroyWindow(dialog);
  OpenDialog(kDlgSaveAs, &GETSAVEASFILENAME);
  SetDlgItemText(dialog, kIdSaveName, "report.hvr");
  CheckDlgButton(dialog, kIdSaveAscii, 0);
  SendMessage(dialog, WM_COMMAND, kIdSaveAscii, 0);
  // OK is not pressed here: the box's command alone rewrites the field in capitals.
  EXPECT_EQ(Item(kIdSaveName), "REPORT.HVR");
}

TEST_F(FileDialogs, SaveAsWhoseDirectoryIsGoneListsAnotherOne) {
  // The directory is never created. The name must be set before the dialog opens, because the
  // dialog takes its starting name from it.
  std::strcpy(DocumentFile.DocumentName, "C:\\GONE\\DOC.VLM");
  OpenDialog(kDlgSaveAs, &GETSAVEASFILENAME);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(Item(kIdSaveName), "DOC.VLM");
  EXPECT_FALSE(ListItems(kIdDirectoryList).empty());
  EXPECT_TRUE(Ok(kIdSaveName, "DOC.VLM"));
  char name[80];
  ASSERT_TRUE(PopArgString(name, sizeof name));
  // `rfind` with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(std::string(name).rfind("C:\\", 0), 0u);
  EXPECT_EQ(std::string(name).find("GONE"), std::string::npos);
}

TEST_F(FileDialogs, TheTextOptionsFollowTheirControls) {
  struct Case {
    bool forSave;
    // The value put in `Settings.DefOptions2` beforehand. In the first case its 0x2000 lies
    // outside what the dialog pushes, so only `kTextPcSet | kTextParagraphMode` comes back.
    WORD kept;
    int click;  // a radio or box pressed before OK, 0 for none
    WORD pushed;
  } cases[] = {
      {false, 0x2000 | kTextPcSet | kTextParagraphMode, 0, kTextPcSet | kTextParagraphMode},
      {false, 0x2000 | kTextAnsiSet | 0x01, kIdOptionSecondMode, kTextAnsiSet | 0x01},
      {false, kText7Bit, kIdOptionStyleNames, kText7Bit | kTextStyleNames},
      // Keep Text Alignment forces the PC set and no style names.
      {true, 0x01 | kTextAnsiSet | kTextStyleNames | kTextParagraphMode, 0, 0x01 | kTextPcSet | kTextParagraphMode},
      // The Open options never change bit 0x01.
      {false, kTextPcSet, 0, kTextPcSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pushed);
    Settings.DefOptions2 = c.kept;
    // Both settings go in before the dialog is created. One procedure serves both templates, and
    // this flag has to agree with the template chosen below.
    FileDialog.AsciiOptionsForSave = c.forSave;
    OpenDialog(c.forSave ? kDlgSaveOptions : kDlgOpenOptions, &ASCIIOPTSPROC);
    // Checking one radio button clears the others in the range, as a real click would.
    if (c.click == kIdOptionSecondMode) CheckRadioButton(dialog, kIdOptionFirstMode, kIdOptionSecondMode, c.click);
    if (c.click == kIdOptionStyleNames) CheckDlgButton(dialog, c.click, 1);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
    std::int16_t bits = 0;
    ASSERT_TRUE(PopArgInt(&bits));
    EXPECT_EQ(WORD(bits), c.pushed);
    DestroyWindow(dialog);
    // Cleared so that `TearDown` does not destroy the last case's window a second time.
    dialog = 0;
  }
}

}  // namespace
