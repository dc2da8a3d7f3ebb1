// The File commands in the real program on the headless screen: New, Open
// (native, missing, as text), Save, Save As (native, version 3, text),
// Revert and the close of the window, with the save prompt's answers, and
// no work lost when a file cannot be written.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "docfile/textimport.h"
#include "engine/documenttext.h"
#include "engine/linerec.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/dospath.h"
#include "platform/strings.h"
#include "program_fixture.h"
#include "record_states.h"
#include "shell/argqueue.h"
#include "shell/collate.h"
#include "shell/document.h"
#include "shell/filecmds.h"
#include "shell/filedlg.h"
#include "testsupport/document_text.h"
#include "view/viewstate.h"

namespace {


class FileCommands : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    answers.clear();
    asked.clear();
    ShowMessageBox = &Answer;
    ResetDocumentLife();
    ASSERT_TRUE(Start(""));
    Pump();
  }
  void TearDown() override {
    // Nothing left to ask about.
    MarkDocumentSaved();
    if (mounted) umount2(Host("SMALL").c_str(), MNT_DETACH);
    Program::TearDown();
  }
  // A question is answered from the script, Cancel when it runs out; a
  // message (the missing default template's, say) is only kept.
  static int Answer(HWND, LPCSTR text, LPCSTR, WORD style) {
    if ((style & 0x0F) == kMbOk) {
      boxes.push_back(text);
      return kIdOk;
    }
    asked.push_back(text);
    if (answers.empty()) return kIdCancel;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::string Host(const std::string& file) { return (dir / "root" / "DOCS" / file).string(); }
  std::string Dos(const std::string& file) {
    std::filesystem::create_directories(dir / "root" / "DOCS");
    return "C:\\DOCS\\" + file;
  }
  std::string Read(const std::string& file) { return testsupport::ReadHostFile(Host(file)); }
  void Write(const std::string& file, const std::string& bytes) {
    Dos(file);
    std::ofstream(Host(file), std::ios::binary) << bytes;
  }
  // The handler as the dispatcher runs it after its dialog ended with OK,
  // the arguments pushed before it being what the dialog pushes (the
  // dialogs themselves are the FileDialogs tests').
  LONG AfterDialog(WORD id) {
    LONG r = RunCommandHandler(Startup.Instance, Frame.Window, id, 0, 1);
    Pump();
    return r;
  }
  LONG Open(const std::string& name, WORD options = kOpenDocument, WORD text = kTextPcSet) {
    PushArgString(name.c_str());
    PushArgInt(std::int16_t(options));
    PushArgInt(std::int16_t(text));
    return AfterDialog(kCmdOpen);
  }
  // What the Save As dialog pushes.
  void SaveAsAnswers(const std::string& name, WORD options = 0, WORD text = kTextPcSet) {
    PushArgString(name.c_str());
    PushArgInt(std::int16_t(options));
    PushArgInt(std::int16_t(text));
  }
  LONG SaveAs(const std::string& name, WORD options = 0, WORD text = kTextPcSet) {
    SaveAsAnswers(name, options, text);
    return AfterDialog(kCmdSaveAs);
  }
  std::vector<std::string> Texts() {
    LoadWholeBody();
    std::vector<std::string> v;
    for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) v.push_back(TextOf(h));
    return v;
  }
  // Types text at the start of the document, as an edit leaves it.
  void Edit(const std::string& text) {
    LoadWholeBody();
    if (DocumentText.MainTextHead == kNoRecord) {
      UseMainTextHead(MakeParagraph(""));
      ParagraphRecord* p = LockParagraph(DocumentText.MainTextHead);
      p->style = WORD(DefaultStyle());
      UnlockParagraph(DocumentText.MainTextHead, true);
    }
    InsertText(DocumentText.MainTextHead, 0, reinterpret_cast<const BYTE*>(text.data()), WORD(text.size()), 0,
               false, false, false);
    MarkDocumentModified();
  }
  std::string Title() {
    char t[128] = "";
    GetWindowText(Frame.Window, t, sizeof t);
    return t;
  }
  bool Told(const std::string& text) {
    for (const std::string& b : boxes)
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
  bool Asked(const std::string& text) {
    for (const std::string& a : asked)
      if (a.find(text) != std::string::npos) return true;
    return false;
  }
  // A document of the program's own, saved and open as DOC.VLM.
  std::string Made() {
    Edit("A document of three paragraphs");
    SplitParagraph(DocumentText.MainTextHead, 11, false, false);
    SplitParagraph(DocumentText.MainTextHead, 2, false, false);
    EXPECT_EQ(SaveAs(Dos("DOC.VLM")), 1);
    asked.clear();
    boxes.clear();
    return Dos("DOC.VLM");
  }
  bool SmallDisk() {
    Dos("SMALL");
    std::filesystem::create_directories(Host("SMALL"));
    mounted = mount("tmpfs", Host("SMALL").c_str(), "tmpfs", 0, "size=16k") == 0;
    return mounted;
  }
  static inline std::deque<int> answers;
  static inline std::vector<std::string> asked;
  bool mounted = false;
};

TEST_F(FileCommands, CtrlOAndFileSaveAsRunTheirDialogsAndThenTheirHandlers) {
  std::string doc = Made();
  // Ctrl+O: the Open dialog, the name typed, OK.
  dialogSteps.push_back([doc](HWND dialog) {
    SetDlgItemText(dialog, kIdOpenName, doc.c_str());
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  SetFocus(Frame.Window);
  CtrlKey('O');
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\DOC.VLM");
  std::vector<std::string> texts = Texts();
  // File, Save As from the menu: the dialog's name is where it is written.
  std::string copy = Dos("COPY.VLM");
  dialogSteps.push_back([copy](HWND dialog) {
    SetDlgItemText(dialog, kIdSaveName, copy.c_str());
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSaveAs, 0), 1);
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\COPY.VLM");
  // A dialog cancelled runs no handler and leaves nothing on the queue.
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdOpen, 0), 0);
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\COPY.VLM");
  EXPECT_FALSE(ArgQueue.Head);
  ASSERT_EQ(Open(copy), 1);
  EXPECT_EQ(Texts(), texts);
}

// The file dialogs driven by keys alone, as a person types into them: the
// name field's text selected and replaced, Enter for OK, Escape to cancel.
TEST_F(FileCommands, TheOpenAndSaveAsDialogsTakeTheirNamesFromTheKeyboard) {
  std::string doc = Made();
  ASSERT_EQ(Open(Dos("OTHER.VLM")), 0) << "a missing file answered No leaves an untitled document";
  auto typeName = [](const std::string& name) {
    return [name](HWND) {
      // Shift+Home from the end selects what the field holds.
      Tap(VK_END);
      InputKey(VK_SHIFT, TRUE);
      Tap(VK_HOME);
      InputKey(VK_SHIFT, FALSE);
      for (char c : name) {
        InputKey(0xDF, TRUE, BYTE(c));
        InputKey(0xDF, FALSE);
      }
      Tap(VK_RETURN);
    };
  };
  dialogSteps.push_back(typeName(doc));
  SetFocus(Frame.Window);
  CtrlKey('O');
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\DOC.VLM");
  std::vector<std::string> texts = Texts();
  dialogSteps.push_back(typeName(Dos("KEYS.VLM")));
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSaveAs, 0), 1);
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\KEYS.VLM");
  // The same document, but for the page table of the page the program
  // composed, which the file written outside it lacks.
  auto withoutPages = [](std::string d) {
    std::size_t a = d.find("\r\n[pg]\r\n"), b = d.find("\r\n[edoc]\r\n");
    if (a != std::string::npos && b != std::string::npos && a < b) d.erase(a, b - a);
    return testsupport::DocumentWithoutTimes(d);
  };
  EXPECT_EQ(withoutPages(Read("KEYS.VLM")), withoutPages(Read("DOC.VLM")));
  // Escape cancels: nothing opens and nothing is left on the queue.
  dialogSteps.push_back([](HWND) { Tap(VK_ESCAPE); });
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdOpen, 0), 0);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\KEYS.VLM");
  EXPECT_FALSE(ArgQueue.Head);
  EXPECT_EQ(Texts(), texts);
}

TEST_F(FileCommands, OpenSaveAsAndSaveWriteTheDocumentBackWhole) {
  ASSERT_EQ(Open(Made()), 1);
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\DOC.VLM");
  EXPECT_EQ(Title(), "Velmora - DOC.VLM");
  std::vector<std::string> texts = Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(SaveAs(Dos("COPY.VLM")), 1);
  EXPECT_EQ(Title(), "Velmora - COPY.VLM");
  std::string first = Read("COPY.VLM");
  ASSERT_EQ(Open(Dos("COPY")), 1);
  EXPECT_EQ(Texts(), texts);
  Edit("More ");
  EXPECT_EQ(Command(kCmdSave), 1);
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  ASSERT_EQ(Open(Dos("COPY.VLM")), 1);
  texts[0] = "More " + texts[0];
  EXPECT_EQ(Texts(), texts);
  // Saved again unchanged, the file is the same but for its times.
  EXPECT_EQ(Command(kCmdSave), 1);
  std::string again = Read("COPY.VLM");
  EXPECT_EQ(Command(kCmdSave), 1);
  EXPECT_EQ(testsupport::DocumentWithoutTimes(Read("COPY.VLM")), testsupport::DocumentWithoutTimes(again));
  EXPECT_NE(first, again);
  EXPECT_TRUE(asked.empty()) << asked.front();
}

TEST_F(FileCommands, SaveLetsGoOfTheUndoLevels) {
  ASSERT_EQ(Open(Made()), 1);
  ASSERT_GT(EditSettings.UndoDepth, 0);
  BeginUndoOperation();
  ASSERT_TRUE(InsertText(DocumentText.MainTextHead, 0, reinterpret_cast<const BYTE*>("Z"), 1, 2, false, false, true));
  MarkDocumentModified();
  ASSERT_NE(Undo.UndoLevels[Undo.UndoCurrentLevel], kNoRecord) << "the edit is undoable";
  EXPECT_EQ(Command(kCmdSave), 1);
  for (RecordHandle level : Undo.UndoLevels) EXPECT_EQ(level, kNoRecord);
  EXPECT_EQ(Texts().front().substr(0, 2), "ZA");
}

// The user dictionary is saved sorted by each line's first word in byte
// order: capitals first, an empty line before every word; the sort takes
// its own settings, so an item another command left on the queue stays.
TEST_F(FileCommands, TheUserDictionaryIsSavedInByteOrder) {
  Write("USER.DIC", "zebra\r\napple pie\r\nMango\r\n\r\nbanana\r\napple\r\n");
  lstrcpyn(DocumentLife.FileNameBuffer, Dos("USER.DIC").c_str(), sizeof DocumentLife.FileNameBuffer);
  // One entry a line.
  Settings.DefOptions2 = WORD((Settings.DefOptions2 & ~kTextOptionBits) | kTextPcSet);
  ASSERT_EQ(OpenDocument(true, true, false, Settings.DefaultTemplate), 1);
  Pump();
  ASSERT_TRUE(DocumentLife.UserDictionaryOpen);
  MarkDocumentModified();
  ClearArgQueue();
  ASSERT_EQ(PushArgInt(7), 1);
  EXPECT_EQ(Command(kCmdSave), 1);
  std::string saved = Read("USER.DIC");
  // "apple pie" and "apple" share their key: either order.
  EXPECT_TRUE(saved == "\r\nMango\r\napple pie\r\napple\r\nbanana\r\nzebra\r\n" ||
              saved == "\r\nMango\r\napple\r\napple pie\r\nbanana\r\nzebra\r\n")
      << saved;
  EXPECT_EQ(Texts().front(), "");
  std::int16_t left = 0;
  EXPECT_EQ(PopArgInt(&left), 1);
  EXPECT_EQ(left, 7);
  // The collating table still puts an accented letter with its base.
  EXPECT_LT(CollateCompare("\xE9t\xE9", "f"), 0);
  EXPECT_GT(CollateCompare("\xC9T\xC9", "eta"), 0);
  EXPECT_EQ(CollateCompare("Apple", "apple"), 0);
}

TEST_F(FileCommands, VersionThreeSaveAsAsksAndReopensWhatItWrote) {
  ASSERT_EQ(Open(Made()), 1);
  std::vector<std::string> texts = Texts();
  answers = {kIdNo};
  EXPECT_EQ(SaveAs(Dos("V3.VLM"), kSaveVersion3), 0);
  EXPECT_FALSE(std::filesystem::exists(Host("V3.VLM")));
  answers = {kIdYes};
  EXPECT_EQ(SaveAs(Dos("V3.VLM"), kSaveVersion3), 1);
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\V3.VLM");
  EXPECT_EQ(Texts(), texts);
  EXPECT_EQ(Read("V3.VLM").substr(0, 11), "[ver]\r\n\t3\r\n");
}

TEST_F(FileCommands, TextFilesOpenWithTheirOptionsAndSaveBackAsText) {
  Write("NOTES.TXT", "one\r\ntwo\r\n\r\nthree\r\n");
  ASSERT_EQ(Open(Dos("NOTES.TXT"), kOpenDocument | kOpenAsText, kTextPcSet | kTextParagraphMode), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one two", "three"}));
  EXPECT_EQ(Title(), "Velmora - NOTES.TXT");
  EXPECT_TRUE(DocumentLife.OpenedAsText);
  Edit("Just ");
  // Save writes it back as text, under its name, without asking.
  EXPECT_EQ(Command(kCmdSave), 1);
  EXPECT_EQ(Read("NOTES.TXT"), "Just one two\r\n\r\nthree\r\n\r\n");
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  EXPECT_TRUE(asked.empty()) << asked.front();
  // In line mode every line is a paragraph; a trailing dot is dropped.
  ASSERT_EQ(Open(Dos("NOTES.TXT."), kOpenDocument | kOpenAsText, kTextPcSet), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Just one two", "", "three", ""}));
  EXPECT_TRUE(DocumentLife.TextOptionsChanged);
  // Save As text to another name; then Save As native makes it a document.
  EXPECT_EQ(SaveAs(Dos("LINES.TXT"), kSaveAsText, kTextAnsiSet), 1);
  EXPECT_EQ(Read("LINES.TXT"), "Just one two\r\n\r\nthree\r\n\r\n");
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\LINES.TXT");
  EXPECT_EQ(SaveAs(Dos("LINES.VLM")), 1);
  EXPECT_FALSE(DocumentLife.OpenedAsText);
  // A file that is no text leaves an untitled document.
  Write("BIN.TXT", std::string(100, '\x01'));
  EXPECT_EQ(Open(Dos("BIN.TXT"), kOpenDocument | kOpenAsText), 1);
  EXPECT_TRUE(Told("not the correct type"));
  EXPECT_STREQ(DocumentFile.DocumentName, "");
  EXPECT_EQ(Title(), "Velmora - (Untitled)");
}

TEST_F(FileCommands, AMissingFileIsCreatedOnlyWhenTheUserSaysYes) {
  answers = {kIdNo};
  EXPECT_EQ(Open(Dos("report")), 0);
  EXPECT_TRUE(Asked("C:\\DOCS\\REPORT.VLM does not exist"));
  EXPECT_FALSE(std::filesystem::exists(Host("REPORT.VLM")));
  EXPECT_STREQ(DocumentFile.DocumentName, "");
  answers = {kIdYes};
  EXPECT_EQ(Open(Dos("report")), 1) << asked.back();
  EXPECT_TRUE(std::filesystem::exists(Host("REPORT.VLM")));
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\REPORT.VLM");
  EXPECT_EQ(Title(), "Velmora - REPORT.VLM");
  // ".HVR" is kept.
  answers = {kIdNo};
  Open(Dos("old.hvr"));
  EXPECT_TRUE(Asked("OLD.HVR does not exist"));
}

TEST_F(FileCommands, TheSavePromptsThreeAnswersOnClosingTheWindow) {
  ASSERT_EQ(Open(Made()), 1);
  std::string old = Read("DOC.VLM");
  Edit("Changed ");
  // Cancel: nothing closes.
  answers = {kIdCancel};
  PostMessage(Frame.Window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(Asked("DOC.VLM has changed.  Save changes?"));
  EXPECT_TRUE(IsWindow(Frame.Window));
  EXPECT_EQ(DocumentText.DocumentModified, 1);
  EXPECT_EQ(Texts()[0].rfind("Changed ", 0), 0u);
  // The end of the session is refused the same way.
  answers = {kIdCancel};
  EXPECT_EQ(SendMessage(Frame.Window, WM_QUERYENDSESSION, 0, 0), FALSE);
  EXPECT_FALSE(Frame.WindowsEnding);
  // Yes saves and closes.
  answers = {kIdYes};
  PostMessage(Frame.Window, WM_COMMAND, kCmdExit, 0);
  EXPECT_TRUE(Pump());
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(Read("DOC.VLM"), old);
  EXPECT_NE(Read("DOC.VLM").find("Changed "), std::string::npos);
}

TEST_F(FileCommands, NoClosesWithoutSavingAndAnUntitledDocumentGoesThroughSaveAs) {
  Edit("Typed");
  // Yes on an untitled document asks for a name; none given keeps it open.
  answers = {kIdYes};
  PostMessage(Frame.Window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(Asked("Save (Untitled)?"));
  EXPECT_TRUE(IsWindow(Frame.Window));
  // With a name typed into the Save As dialog, it is saved and the window
  // closes.
  answers = {kIdYes};
  std::string typed = Dos("TYPED.VLM");
  dialogSteps.push_back([typed](HWND dialog) {
    SetDlgItemText(dialog, kIdSaveName, typed.c_str());
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  PostMessage(Frame.Window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Pump());
  EXPECT_NE(Read("TYPED.VLM").find("Typed"), std::string::npos);
}

TEST_F(FileCommands, NoLetsTheChangesGo) {
  ASSERT_EQ(Open(Made()), 1);
  std::string old = Read("DOC.VLM");
  Edit("Changed ");
  answers = {kIdNo};
  PostMessage(Frame.Window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Pump());
  EXPECT_EQ(Read("DOC.VLM"), old);
}

TEST_F(FileCommands, NewAndRevertAskBeforeTheyThrowAChangeAway) {
  ASSERT_EQ(Open(Made()), 1);
  std::vector<std::string> texts = Texts();
  Edit("Changed ");
  answers = {kIdCancel};
  EXPECT_EQ(Command(kCmdRevert), 0);
  EXPECT_EQ(Texts()[0], "Changed " + texts[0]);
  answers = {kIdOk};
  EXPECT_EQ(Command(kCmdRevert), 1);
  EXPECT_TRUE(Asked("This will undo all the changes"));
  EXPECT_EQ(Texts(), texts);
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  Edit("Again ");
  PushArgString("");
  PushArgInt(0);
  answers = {kIdCancel};
  EXPECT_EQ(Command(kCmdNew), 0);
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\DOC.VLM");
  PushArgString("");
  PushArgInt(0);
  answers = {kIdNo};
  EXPECT_EQ(Command(kCmdNew), 1);
  EXPECT_STREQ(DocumentFile.DocumentName, "");
  EXPECT_EQ(Title(), "Velmora - (Untitled)");
  EXPECT_EQ(DocumentText.DocumentModified, 0);
}

TEST_F(FileCommands, AFailedWriteKeepsTheChangesAndTheOldFile) {
  if (!SmallDisk()) GTEST_SKIP() << "no file system can be mounted here";
  std::string doc = "C:\\DOCS\\SMALL\\BIG.TXT";
  Write("SMALL/BIG.TXT", "old\r\n");
  ASSERT_EQ(Open(doc, kOpenDocument | kOpenAsText), 1);
  std::string big;
  for (int i = 0; i < 700; ++i) big += std::string(99, char('a' + i % 26)) + "\r\n";
  Edit(big.substr(0, 60000));
  // Save as text fails on the full disk: the file, the name and the
  // changes all stay, and the prompt asks again.
  EXPECT_LT(Command(kCmdSave), 1);
  EXPECT_EQ(Read("SMALL/BIG.TXT"), "old\r\n");
  EXPECT_EQ(DocumentText.DocumentModified, 1);
  EXPECT_STREQ(DocumentFile.DocumentName, doc.c_str());
  EXPECT_LT(SaveAs("C:\\DOCS\\SMALL\\OTHER.TXT", kSaveAsText), 1);
  EXPECT_STREQ(DocumentFile.DocumentName, doc.c_str());
  EXPECT_EQ(DocumentText.DocumentModified, 1);
  // Yes to the prompt with a save that fails keeps the window open.
  answers = {kIdYes};
  PostMessage(Frame.Window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(IsWindow(Frame.Window));
  EXPECT_EQ(DocumentText.DocumentModified, 1);
  // The native save fails the same way.
  EXPECT_LT(SaveAs("C:\\DOCS\\SMALL\\BIG.VLM"), 1);
  EXPECT_FALSE(std::filesystem::exists(Host("SMALL/BIG.VLM")));
  EXPECT_EQ(DocumentText.DocumentModified, 1);
  for (auto& e : std::filesystem::directory_iterator(Host("SMALL")))
    EXPECT_NE(e.path().filename().string().rfind("hvrsav", 0), 0u) << e.path();
}

TEST_F(FileCommands, OpeningWhileABodyLoadsEndsThatLoadFirst) {
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "line " + std::to_string(i) + "\r\n";
  Write("LONG.TXT", lines);
  Write("SHORT.TXT", "short\r\n");
  auto open = [&](const std::string& name) {
    PushArgString(Dos(name).c_str());
    PushArgInt(std::int16_t(kOpenDocument | kOpenAsText));
    PushArgInt(std::int16_t(kTextPcSet));
    return RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1);
  };
  // The first paragraph is there before the command ends; the rest comes
  // between messages, and the next open stops it.
  ASSERT_EQ(open("LONG.TXT"), 1);
  EXPECT_TRUE(Residency.BodyLoading);
  ASSERT_EQ(open("SHORT.TXT"), 1);
  Pump();
  EXPECT_FALSE(Residency.BodyLoading);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"short"}));
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\SHORT.TXT");
}

TEST_F(FileCommands, OpenInANewWindowThatCannotStartGivesTheWindowItsPlaceBack) {
  // No program where programs are looked for.
  std::filesystem::create_directories(dir / "noprogram");
  SetProgramDirectory((dir / "noprogram").string());
  RECT before;
  GetWindowRect(Frame.Window, &before);
  EXPECT_EQ(Open(Dos("OTHER.VLM"), kOpenNewWindow), -2);
  EXPECT_TRUE(Told("Cannot load VELMORA.EXE."));
  RECT after;
  GetWindowRect(Frame.Window, &after);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);
  SetProgramDirectory(VLM_PROGRAM_DIR);
}

TEST_F(FileCommands, ANameTooLongForItsBufferIsRefusedBeforeAnythingCloses) {
  ASSERT_EQ(Open(Made()), 1);
  std::string name = "C:\\DOCS\\" + std::string(66, 'D') + "\\LONGNAME";
  ASSERT_EQ(name.size(), 83u);
  name.resize(77);
  // 77 characters fit the buffer, not with ".VLM".
  EXPECT_EQ(Open(name), 0);
  EXPECT_TRUE(Told("Filename is too long."));
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\DOC.VLM");
}

// New and Open show the new document's first page at once: composed from
// its own text, with the caret in it, whatever page the last one showed.
TEST_F(FileCommands, NewAndOpenShowTheNewDocumentsFirstPage) {
  auto firstPageShown = [] {
    if (::Shown.ShownPage != 1 || !FlowRects.PageTfpList) return false;
    // An untitled document has no text until something is typed.
    RecordHandle first = TfpOf(FlowRects.PageTfpList)->firstLine;
    if (first == kNoRecord) return DocumentText.MainTextHead == kNoRecord;
    bool own = LockLine(first)->paragraph == DocumentText.MainTextHead;
    UnlockLine(first, false);
    return own;
  };
  std::string doc = Made();
  SetFocus(View.LayoutWindow);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Open(doc), 1);
    EXPECT_TRUE(firstPageShown());
    EXPECT_TRUE(View.CaretExists);
    PushArgString("");
    PushArgInt(0);
    EXPECT_EQ(Command(kCmdNew), 1);
    EXPECT_TRUE(firstPageShown());
    EXPECT_TRUE(View.CaretExists);
    // Typed text goes into the new document, and the line's keys move in it.
    Type("ab cd");
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].substr(0, 5), "ab cd");
    Tap(VK_HOME);
    Pump();
    EXPECT_EQ(Selection.CaretOffset, 0);
    Tap(VK_END);
    Pump();
    EXPECT_EQ(Selection.CaretOffset, 5);
    MarkDocumentSaved();
  }
}

}  // namespace
