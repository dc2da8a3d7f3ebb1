// The E-Mail menu in the real program on the headless screen with the real
// MAIL.DLL on a post office in the test's root: the document and the
// selection sent and found in the recipient's Maildir byte for byte, side
// files and the styles copy, a letter read and its attachment handed to
// the program its kind is set to, the options and the menu, the new-mail
// timer, and mailboxes that are missing, full or a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "engine/documenttext.h"
#include "engine/selection.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dospath.h"
#include "platform/memory.h"
#include "platform/menu.h"
#include "platform/profile.h"
#include "program_fixture.h"
#include "services/swapstore.h"
#include "shell/mail.h"
#include "testsupport/scoped_env.h"
#include "testsupport/window_pixels.h"
#include "view/caret.h"
#include "view/commandids.h"
#include "vlmmail/mailids.h"
#include "vlmmail/postoffice.h"

namespace {

namespace fs = std::filesystem;

// Each test runs against its own post office, C:\MAIL, which is the host directory root/MAIL in
// the test's directory. A test queues its dialog steps first and then issues a command; the boxes
// that open take the steps in order. What the command did is read from the recipient's Maildir,
// the profile, the message boxes and the files left behind. Some tests call TearDown and SetUp
// themselves to begin a table row on a fresh root, so the two must stay repeatable as a pair.
class MailProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // A clipboard of the test's own.
    fs::path run = dir / "run";
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    // The optional lets SetUp fill this again after a TearDown in the middle of a test.
    runtime.emplace("XDG_RUNTIME_DIR", run.c_str());
    fs::create_directories(dir / "root" / "DOCS");
    office = (dir / "root" / "MAIL").string();
    fs::create_directories(office);
    // Both users are listed here and get a Maildir below, so a test can take away BOB's mailbox
    // while his name is still a listed one.
    std::ofstream(office + "/USERS") << "ALICE\nBOB\n";
    for (const char* user : {"ALICE", "BOB"})
      for (const char* part : {"tmp", "new", "cur"}) fs::create_directories(office + "/" + user + "/" + part);
    // This must be in the profile before the program starts, as start-up decides from it whether
    // there is an E-Mail menu.
    WriteProfileString(kProgramSection, "MHS Path", "C:\\MAIL");
    DefaultBox.MessageAnswer = kIdOk;
  }
  // The program is torn down first, while XDG_RUNTIME_DIR still names the directory it was started
  // with; only then is the variable's scope ended.
  void TearDown() override {
    Program::TearDown();
    runtime.reset();
  }
  // Start-up's messages are handled before the frame gets the focus, so that typed text and
  // commands that follow meet a settled window.
  bool StartMail() {
    if (!Start("")) return false;
    Pump();
    SetFocus(Frame.Window);
    return true;
  }
  // The dialog steps a person takes in the module's boxes.
  static std::function<void(HWND)> LoginAs(const char* name) {
    // The ASSERT leaves only this step, not the test: with the wrong box in front, the name is not
    // set and OK is not pressed.
    return [name](HWND d) {
      ASSERT_TRUE(GetDlgItem(d, kIdLoginName)) << "the login box";
      SetDlgItemText(d, kIdLoginName, name);
      SendMessage(d, WM_COMMAND, IDOK, 0);
    };
  }
  static std::function<void(HWND)> SendTo(const char* to) {
    return [to](HWND d) {
      ASSERT_TRUE(GetDlgItem(d, kIdComposeTo)) << "the send box";
      SetDlgItemText(d, kIdComposeTo, to);
      SendMessage(d, WM_COMMAND, IDOK, 0);
    };
  }
  // Notes the text of the module's notice and closes it.
  std::function<void(HWND)> NoteNotice() {
    // This step needs the fixture to store the text, so unlike the other steps it is no static
    // function. A notice longer than 255 characters is cut to the buffer.
    return [this](HWND d) {
      char text[256] = "";
      GetDlgItemText(d, kIdNoticeText, text, sizeof text);
      notices.push_back(text);
      SendMessage(d, WM_COMMAND, IDOK, 0);
    };
  }
  // The program's own dialog: checks set as given, then OK.
  static std::function<void(HWND)> Choose(std::vector<std::pair<int, bool>> checks) {
    // The list is captured by value because the step runs later, when the argument of Choose no
    // longer exists. An empty list accepts the box with the settings it opened with.
    return [checks](HWND d) {
      for (auto [id, on] : checks) {
        ASSERT_TRUE(GetDlgItem(d, id)) << id;
        // A button already in the wanted state is left alone. For the others the check mark is set
        // and then the click is sent by hand, since CheckDlgButton changes the mark without
        // notifying the dialog procedure.
        if ((IsDlgButtonChecked(d, id) != 0) != on) {
          CheckDlgButton(d, id, on ? 1 : 0);
          SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(0, BN_CLICKED));
        }
      }
      SendMessage(d, WM_COMMAND, IDOK, 0);
    };
  }
  std::vector<postoffice::Letter> LettersOf(const char* user) { return postoffice::Letters(office, user); }
  // What is left in the temporary directory and the documents' one.
  std::vector<std::string> LeftOver() {
    // Only names are collected, so comparing two lists shows files that came or went, not files
    // whose contents changed. The sort is needed because directory_iterator gives no fixed order.
    std::vector<std::string> out;
    for (const fs::path& d : {dir / "temp", dir / "root" / "DOCS"})
      for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  void SelectAllText() {
    // The selection runs from offset 0 of the first record to the text length of the last one, and
    // the caret sits at that end. The chain must hold at least one record, as front and back are
    // taken unchecked.
    std::vector<RecordHandle> chain = MainTextChain();
    TextPosition start{chain.front(), 0}, end{chain.back(), WORD(TextOf(chain.back()).size())};
    SetCaret(end);
    SetSelection(start, end, end);
  }
  std::string office;
  std::vector<std::string> notices;
  std::optional<testsupport::ScopedEnv> runtime;
};

// The two forms are each other's 16-bit negation: 0x8019 is 32793, and 65536 - 32793 = 32743.
// 0x8000 is the word that maps to its own number, 32768.
TEST_F(MailProgram, TheOptionWordAndTheProfileValueAreEachOthers) {
  const std::pair<WORD, int> cases[] = {
      {0x8019, 32743}, {0x8015, 32747}, {0x8000, 32768}, {0x803F, 32705}, {0x8001, 32767}};
  for (auto [options, value] : cases) {
    EXPECT_EQ(MailValueFromOptions(options), value);
    EXPECT_EQ(MailOptionsFromValue(value), options);
  }
}

TEST_F(MailProgram, WithoutAPostOfficeTheMenuHasNoEMailPopupAndAMissingKeyGivesTheDefaults) {
  // This replaces the path SetUp wrote, and so has to come before the start.
  WriteProfileString(kProgramSection, "MHS Path", "none");
  ASSERT_TRUE(StartMail());
  EXPECT_FALSE(Mail.Flags & kMailUsable);
  // GetMenuState answers -1 for an item that is not in the menu, so the absence of Read Mail
  // stands for the absence of the popup.
  EXPECT_EQ(GetMenuState(GetMenu(Frame.Window), kCmdReadMail, MF_BYCOMMAND), UINT(-1));
  EXPECT_EQ(Mail.Timer, 0u);
  EXPECT_FALSE(CommandEnabled(kCmdReadMail)) << "greyed, for its icon and its keys";
  EndProgram();

  WriteProfileString(kProgramSection, "MHS Path", "C:\\MAIL");
  ASSERT_TRUE(StartMail());
  // No "mail" entry has been written to the profile in this test, so the word can only come from
  // the defaults.
  EXPECT_EQ(Mail.Options, kMailDefaultOptions);
  // Both bits are masked out and compared together, so the check fails if either one is missing.
  EXPECT_EQ(Mail.Flags & (kMailUsable | kMailMenuOn), kMailUsable | kMailMenuOn);
  HMENU popup = GetSubMenu(GetMenu(Frame.Window), kEmailPopupPosition);
  ASSERT_TRUE(popup);
  EXPECT_EQ(GetMenuItemID(popup, 0), kCmdReadMail);
  EXPECT_NE(Mail.Timer, 0u) << "the timer runs though nobody is logged in";
  EXPECT_TRUE(CommandEnabled(kCmdSendDocument));
}

TEST_F(MailProgram, NewMailIsAskedForOnEveryFifthTickOnlyWhileSomebodyIsLoggedIn) {
  ASSERT_TRUE(StartMail());
  // The letter is in BOB's mailbox before anybody logs in, so the flag staying clear below is due
  // to the missing login and not to an empty mailbox.
  postoffice::Outgoing letter{"ALICE", {"BOB"}, "hello", "text", {}};
  std::string which;
  ASSERT_EQ(postoffice::Deliver(office, letter, &which), postoffice::Status::Ok);
  // Twelve ticks cover two full rounds of five, so a check that ignored the login would have come
  // due twice.
  for (int i = 0; i < 12; ++i) CHECKMAIL(Frame.Window, WM_TIMER, kMailTimer, 0);
  EXPECT_FALSE(Mail.Flags & kMailNewWaiting) << "nobody logged in";
  // Auto Login switched on in E-Mail Options logs in.
  dialogSteps = {Choose({{kIdMailAutoLogin, true}}), LoginAs("bob")};
  Command(kCmdMailOptions);
  // The name was typed as "bob" and is kept in the spelling of the USERS file.
  ASSERT_STREQ(Mail.UserName, "BOB");
  EXPECT_EQ(Mail.Options & kMailAutoLogin, kMailAutoLogin);
  // The profile holds the negated word, not the option bits themselves, so the expected number
  // goes through the same conversion.
  EXPECT_EQ(GetProfileInt(kProgramSection, "mail", 0), MailValueFromOptions(kMailDefaultOptions | kMailAutoLogin));
  // The count starts from a known zero: the four calls below fall one short, and the single call
  // after the pixel is sampled is the fifth.
  Mail.Ticks = 0;
  for (int i = 0; i < 4; ++i) CHECKMAIL(Frame.Window, WM_TIMER, kMailTimer, 0);
  EXPECT_FALSE(Mail.Flags & kMailNewWaiting);
  // The indicator's place in the caption, a white pixel of the envelope.
  RECT place = MailIndicatorRect(Frame.Window);
  ASSERT_GT(place.right, place.left);
  RECT window{};
  GetWindowRect(Frame.Window, &window);
  // The indicator's rectangle is relative to the window's corner, so the window's screen position
  // is added to reach a pixel 7 right of and 10 below the rectangle's corner.
  POINT inside{window.left + place.left + 7, window.top + place.top + 10};
  Pump();
  // The colour is taken before the fifth tick and must not be white. Otherwise the white found
  // afterwards would not prove that anything was drawn.
  COLORREF before = testsupport::PixelAt(Frame.Window, inside);
  CHECKMAIL(Frame.Window, WM_TIMER, kMailTimer, 0);
  EXPECT_TRUE(Mail.Flags & kMailNewWaiting);
  // The tick that asks for mail also sets the count back, which begins the next round of five.
  EXPECT_EQ(Mail.Ticks, 0);
  Pump();
  EXPECT_EQ(testsupport::PixelAt(Frame.Window, inside), RGB(255, 255, 255)) << "the indicator drawn";
  EXPECT_NE(before, RGB(255, 255, 255));
  // Read Mail clears the flag; the box shows the letter.
  dialogSteps = {[](HWND d) {
    EXPECT_EQ(SendDlgItemMessage(d, kIdReadList, LB_GETCOUNT, 0, 0), 1);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  }};
  Command(kCmdReadMail);
  EXPECT_FALSE(Mail.Flags & kMailNewWaiting);
}

TEST_F(MailProgram, AFailedLoginAtStartUpSaysInvalidLogin) {
  ASSERT_TRUE(StartMail());
  // Start-up's mail step again, with Auto Login on, where its boxes can
  // be answered.
  FreeMail();
  // Mail is put back to its state before start-up, so that the InitMail below reads the profile
  // entry written next instead of keeping what the first start set up.
  ResetMail();
  // 65536 - 32747 = 32789, which is the option word 0x8015.
  WriteProfileString(kProgramSection, "mail", "32747");
  dialogSteps = {LoginAs("nobody"), NoteNotice()};
  boxes.clear();
  // A refused login does not make the mail step fail: it still returns 1, with the user name left
  // empty.
  EXPECT_EQ(InitMail(), 1);
  EXPECT_TRUE(Shown("Invalid Login."));
  EXPECT_STREQ(Mail.UserName, "");
  // Two messages are told apart here: "Invalid Login." is the program's own box, while this notice
  // comes from the module and contains the name that was typed.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("nobody"), std::string::npos);
}

TEST_F(MailProgram, TheDocumentIsSentAsItsFileAndLandsInTheRecipientsMailbox) {
  ASSERT_TRUE(StartMail());
  Type("a letter for bob");
  SaveAs("C:\\DOCS\\REPORT.VLM");
  // Typing after the save leaves the document changed, which is what makes the send announce a
  // save and carry it out.
  Type(" more");
  std::vector<std::string> before = LeftOver();
  // The changed document is announced and saved first; the defaults keep
  // graphics; the module asks who sends and to whom.
  dialogSteps = {Choose({}), LoginAs("alice"), SendTo("bob")};
  boxes.clear();
  Command(kCmdSendDocument);
  EXPECT_TRUE(Shown("REPORT.VLM has changed and will be saved before sending it as the current document."));
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  std::vector<postoffice::Letter> got = LettersOf("BOB");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].from, "ALICE");
  ASSERT_EQ(got[0].attachments.size(), 1u);
  EXPECT_EQ(got[0].attachments[0].name, "REPORT.VLM");
  // The file is read after the send, so the attachment is compared with the newly saved bytes and
  // not with those of the first save.
  EXPECT_EQ(got[0].attachments[0].data, testsupport::ReadHostFile((dir / "root" / "DOCS" / "REPORT.VLM").string()));
  // The save before sending goes to the same name, so the list of names is unchanged even though
  // REPORT.VLM has new contents.
  EXPECT_EQ(LeftOver(), before);

  // Cancel sends nothing.
  dialogSteps = {};
  Command(kCmdSendDocument);
  EXPECT_EQ(LettersOf("BOB").size(), 1u);
}

// Sending as text takes the words in memory, the unsaved ones included, and puts them in the
// letter's body with no attachment. The text copy must not become the document's own file, so its
// name, its changed mark and its opened-as-text mark are all checked afterwards.
TEST_F(MailProgram, TheDocumentAsTextIsTheLettersTextAndKeepsItsNameAndChanges) {
  ASSERT_TRUE(StartMail());
  Type("plain words");
  SaveAs("C:\\DOCS\\NOTE.VLM");
  Type(" changed");
  std::vector<std::string> before = LeftOver();
  dialogSteps = {Choose({{kIdMailSendAsText, true}}), LoginAs("alice"), SendTo("bob")};
  Command(kCmdSendDocument);
  std::vector<postoffice::Letter> got = LettersOf("BOB");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "plain words changed\n");
  EXPECT_TRUE(got[0].attachments.empty());
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\NOTE.VLM");
  EXPECT_NE(DocumentText.DocumentModified, 0) << "the text copy saved nothing of the document";
  EXPECT_FALSE(DocumentLife.OpenedAsText);
  EXPECT_EQ(LeftOver(), before) << "the text file is gone";
}

TEST_F(MailProgram, KeepStylesSendsACopyUnderTheDocumentsNameAndLeavesNoSaveFileBehind) {
  ASSERT_TRUE(StartMail());
  Type("styled");
  SaveAs("C:\\DOCS\\STYLED.VLM");
  // The list is taken after the save, so it holds STYLED.VLM itself; a copy forgotten by one of
  // the three sends would show up as an extra name.
  std::vector<std::string> before = LeftOver();
  dialogSteps = {Choose({{kIdMailSendStyles, true}}), LoginAs("alice"), SendTo("bob")};
  Command(kCmdSendDocument);
  // Logged in now: the later sends go straight to the send box.
  for (int i = 0; i < 2; ++i) {
    dialogSteps = {Choose({{kIdMailSendStyles, true}}), SendTo("bob")};
    Command(kCmdSendDocument);
  }
  EXPECT_EQ(LeftOver(), before);
  std::vector<postoffice::Letter> got = LettersOf("BOB");
  ASSERT_EQ(got.size(), 3u);
  ASSERT_EQ(got[0].attachments.size(), 1u);
  EXPECT_EQ(got[0].attachments[0].name, "STYLED.VLM");
  const std::string& copy = got[0].attachments[0].data;
  // A search limited to position 0 tests how the copy begins. The line under [sty] holds a tab and
  // nothing else.
  EXPECT_EQ(copy.rfind("[ver]\r\n\t4\r\n[sty]\r\n\t\r\n", 0), 0u) << "no style-sheet reference";
  EXPECT_NE(copy.find("styled"), std::string::npos);
  // The document itself still names its template, and saves.
  Type(" again");
  // The save at the end would go wrong if sending the copy had left the open document tied to it
  // or to its empty style line.
  Command(kCmdSave);
  EXPECT_EQ(DocumentText.DocumentModified, 0);
}

TEST_F(MailProgram, KeepGraphicsSendsTheSideFilesItsFilesSectionLists) {
  std::string sample = Sample("full.vlm");
  // The picture must lie beside the document and share its base name, full, since only the
  // extension comes from the files section. Its contents are plain bytes, because nothing here
  // draws it.
  std::ofstream(dir / "root" / "DOCS" / "full.G01", std::ios::binary) << "picture one";
  ASSERT_TRUE(Start(sample));
  Pump();
  LoadWholeBody();
  // An unchanged document is sent without being saved first, so the attachment below can be
  // compared with the sample as it was put on the disk.
  ASSERT_EQ(DocumentText.DocumentModified, 0);
  dialogSteps = {Choose({{kIdMailSendGraphics, true}}), LoginAs("alice"), SendTo("bob")};
  Command(kCmdSendDocument);
  std::vector<postoffice::Letter> got = LettersOf("BOB");
  ASSERT_EQ(got.size(), 1u);
  // The order counts: the document is the first attachment and its side file the second.
  ASSERT_EQ(got[0].attachments.size(), 2u);
  EXPECT_EQ(got[0].attachments[0].data, testsupport::ReadHostFile((dir / "root" / "DOCS" / "full.vlm").string()));
  EXPECT_EQ(got[0].attachments[1].data, "picture one");
}

TEST_F(MailProgram, SideFilesAreCountedFromTheFilesSectionAndNamedFromTheFilesBase) {
  // Only a dot after the last backslash starts an extension. C:\DOCS\A.B loses ".B", whereas
  // C:\D.X\REPORT stays whole because its dot belongs to the directory.
  const std::pair<const char*, const char*> bases[] = {
      {"C:\\DOCS\\DOC.VLM", "C:\\DOCS\\DOC"},
      {"C:\\DOCS\\REPORT", "C:\\DOCS\\REPORT"},
      {"C:\\D.X\\REPORT", "C:\\D.X\\REPORT"},
      {"C:\\DOCS\\A.B", "C:\\DOCS\\A"},
  };
  for (auto [name, base] : bases) EXPECT_EQ(SideFileBase(name), base) << name;
  struct Case {
    const char* file;
    std::vector<std::string> extensions;
  };
  // In the first row the entries that begin with a dot count, in the case they are written in; the
  // full path to X.BMP does not. In the second row .G09 stands under [prn] and is not taken for a
  // side file.
  const Case cases[] = {
      {"[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[files]\r\n\t.G01\r\n\t.g02\r\n\tC:\\PICS\\X.BMP\r\n[prn]\r\n", {".G01", ".g02"}},
      {"[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[files]\r\n[prn]\r\n\t.G09\r\n", {}},
      {"[ver]\r\n\t4\r\n[files]\r\n\t.G01\r\n", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the whole file is on the
    // disk before it is counted, and each row replaces the one before.
    std::ofstream(dir / "root" / "DOCS" / "SIDE.VLM", std::ios::binary) << c.file;
    std::vector<std::string> found;
    EXPECT_EQ(CountSideFiles("C:\\DOCS\\SIDE.VLM", &found), int(c.extensions.size())) << c.file;
    EXPECT_EQ(found, c.extensions);
  }
}

TEST_F(MailProgram, TheSelectionAsTextIsSentWithoutItsNulAndTheClipboardIsLeftEmpty) {
  ASSERT_TRUE(StartMail());
  Type("selected words");
  SelectAllText();
  std::vector<std::string> before = LeftOver();
  dialogSteps = {Choose({{kIdMailSelectionAsText, true}}), LoginAs("alice"), SendTo("bob")};
  Command(kCmdSendSelectedText);
  std::vector<postoffice::Letter> got = LettersOf("BOB");
  ASSERT_EQ(got.size(), 1u);
  // Text on the clipboard ends in a NUL; the letter must end after the words and one line feed,
  // with the NUL dropped.
  EXPECT_EQ(got[0].text, "selected words\n");
  EXPECT_EQ(got[0].text.find('\0'), std::string::npos);
  // The clipboard has to be open before it can be asked for data. A null handle then means that
  // the send left no text on it.
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_EQ(GetClipboardData(CF_TEXT), HANDLE(0));
  CloseClipboard();
  EXPECT_EQ(LeftOver(), before);
}

TEST_F(MailProgram, TheSelectionAsADocumentIsWrittenByASecondInstanceBeforeItIsSent) {
  // The second instance is a process of its own: it finds its template
  // where an installation keeps it.
  fs::create_directories(dir / "root" / "STYLES");
  // The send waits on a separate process, which sees nothing set up in this one's memory. The
  // template and the profile entry must therefore be on the disk before the command.
  fs::copy_file(fs::path(VLM_SOURCE_DIR) / "setup" / "disk" / "DEFAULT.STY", dir / "root" / "STYLES" / "DEFAULT.STY");
  WriteProfileString(kProgramSection, "stypath", "C:\\STYLES");
  ASSERT_TRUE(StartMail());
  Type("words for a document");
  SelectAllText();
  std::vector<std::string> before = LeftOver();
  dialogSteps = {Choose({}), LoginAs("alice"), SendTo("bob")};
  Command(kCmdSendSelectedText);
  std::vector<postoffice::Letter> got = LettersOf("BOB");
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].attachments.size(), 1u);
  // The temporary document's name is not fixed, so only its extension is checked.
  EXPECT_TRUE(got[0].attachments[0].name.ends_with(".VLM"));
  EXPECT_NE(got[0].attachments[0].data.find("words for a document"), std::string::npos)
      << "the second instance pasted and saved before the send";
  EXPECT_EQ(LeftOver(), before);
}

TEST_F(MailProgram, TheMailInstancePastesSavesAndEndsWithoutAskingAfterAFailedSave) {
  struct Case {
    const char* tail;
    bool saved;
  };
  const Case cases[] = {
      {"/l /m C:\\DOCS\\SEL.VLM", true},
      // A directory that is not there: the save fails and says so.
      {"/l /m C:\\NODIR\\SEL.VLM", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // Each row gets a fresh root, so SEL.VLM from the first row cannot be found in the second. The
    // calls stay paired with those the test framework makes around the body.
    TearDown();
    SetUp();
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // Sixteen bytes are the fifteen characters of the text and its closing NUL.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    std::memcpy(GlobalLock(block), "pasted for mail", 16);
    GlobalUnlock(block);
    // From here the block belongs to the clipboard and must not be freed by the test. The
    // clipboard is filled before the start because the instance pastes on its own.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    boxes.clear();
    ASSERT_TRUE(Start(c.tail));
    // Pump returns true once the program has quit, with or without a successful save.
    EXPECT_TRUE(Pump()) << "the instance ended";
    EXPECT_FALSE(Shown("Save changes?"));
    EXPECT_EQ(Mail.Flags, 0) << "mail is off in this instance";
    fs::path file = dir / "root" / "DOCS" / "SEL.VLM";
    if (c.saved) {
      EXPECT_NE(testsupport::ReadHostFile(file.string()).find("pasted for mail"), std::string::npos);
    } else {
      EXPECT_FALSE(boxes.empty()) << "the save told why";
      EXPECT_FALSE(fs::exists(file));
    }
  }
}

TEST_F(MailProgram, ALetterReadOpensItsAttachmentWithTheProgramSetForItsKind) {
  fs::create_directories(dir / "root" / "BIN");
  // The opener writes its argument to opened.tmp and only then renames it to opened.txt, so the
  // wait below never finds a half-written note.
  fs::path opener = dir / "root" / "BIN" / "opener";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (dir / "opened.tmp").string() << "'\nmv '"
                        << (dir / "opened.tmp").string() << "' '" << (dir / "opened.txt").string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  // The caret in the command stands for the file's path without its extension. The script proves
  // it by noting the argument it was given.
  WriteProfileString("Extensions", "vlm", "C:\\BIN\\OPENER.EXE ^.VLM");
  std::ofstream(dir / "root" / "DOCS" / "SENT.VLM", std::ios::binary) << "the document's bytes";
  std::ofstream(dir / "root" / "DOCS" / "SENT.G01", std::ios::binary) << "its picture";
  postoffice::Outgoing letter{"ALICE", {"BOB"}, "for you", "see attached",
                              {{"SENT.VLM", (dir / "root" / "DOCS" / "SENT.VLM").string()},
                               {"SENT.G01", (dir / "root" / "DOCS" / "SENT.G01").string()}}};
  std::string which;
  ASSERT_EQ(postoffice::Deliver(office, letter, &which), postoffice::Status::Ok);
  ASSERT_TRUE(StartMail());
  char text[512] = "";
  // The step writes to a local of the test, which is still there because the box opens and closes
  // inside the Command below.
  dialogSteps = {LoginAs("bob"), [&text](HWND d) {
                   SendDlgItemMessage(d, kIdReadList, LB_SETCURSEL, 0, 0);
                   // Selecting by message sends no notification, so the selection change is sent
                   // by hand to make the box show the letter's text.
                   SendMessage(d, WM_COMMAND, kIdReadList, MAKELPARAM(0, LBN_SELCHANGE));
                   GetDlgItemText(d, kIdReadText, text, sizeof text);
                   SendMessage(d, WM_COMMAND, kIdReadOpen, 0);
                   SendMessage(d, WM_COMMAND, IDCANCEL, 0);
                 }};
  Command(kCmdReadMail);
  EXPECT_STREQ(text, "see attached\r\n");
  // The opener runs as its own process: its note is awaited.
  for (int i = 0; i < 200 && !fs::exists(dir / "opened.txt"); ++i) usleep(50000);
  std::string opened = testsupport::ReadHostFile((dir / "opened.txt").string());
  ASSERT_TRUE(opened.ends_with("/SENT.VLM")) << opened;
  const std::string& host = opened;
  EXPECT_EQ(testsupport::ReadHostFile(host), "the document's bytes");
  // The opener received only the document's path; the picture is looked for in that same
  // directory, where a program would expect it.
  EXPECT_EQ(testsupport::ReadHostFile((fs::path(host).parent_path() / "SENT.G01").string()), "its picture")
      << "the side file beside it";
  // The letter was read: it moved to cur.
  EXPECT_FALSE(postoffice::HasNewMail(office, "BOB"));
}

TEST_F(MailProgram, ABadMailboxIsToldByTheModuleAndTheDocumentStaysAsItWas) {
  struct Case {
    const char* what;
    void (*spoil)(const std::string& office);
    const char* notice;
  };
  const Case cases[] = {
      {"missing", [](const std::string& o) { fs::remove_all(o + "/BOB"); }, "The mailbox of BOB is missing."},
      {"a FIFO",
       [](const std::string& o) {
         // A FIFO takes the place of the "new" directory; opening one for reading can block until
         // a writer comes, so the module has to notice what it is and say so.
         fs::remove_all(o + "/BOB/new");
         mkfifo((o + "/BOB/new").c_str(), 0600);
       },
       "The mailbox of BOB is not a mail directory."},
      {"full", [](const std::string& o) { std::ofstream(o + "/BOB/maildirsize") << "10S\n"; },
       "The mailbox of BOB is full."},
  };
  // In each row the mailbox is damaged after the document is saved and changed but before the
  // send. BOB stays in USERS, so the fault met is the mailbox's and not an unknown name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_TRUE(StartMail());
    Type("kept words");
    SaveAs("C:\\DOCS\\KEPT.VLM");
    Type(" unsaved");
    // The bytes are kept from before the send, to show at the end that " unsaved" did not reach
    // the file.
    std::string saved = testsupport::ReadHostFile((dir / "root" / "DOCS" / "KEPT.VLM").string());
    c.spoil(office);
    std::vector<std::string> before = LeftOver();
    notices.clear();
    // Sent as text: the document is neither saved nor renamed.
    dialogSteps = {Choose({{kIdMailSendAsText, true}}), LoginAs("alice"), SendTo("bob"), NoteNotice()};
    Command(kCmdSendDocument);
    ASSERT_EQ(notices.size(), 1u);
    // Only the beginning is compared, so the notice may go on after this sentence.
    EXPECT_EQ(notices[0].rfind(c.notice, 0), 0u) << notices[0];
    EXPECT_EQ(LeftOver(), before) << "no temporary file left";
    EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\KEPT.VLM");
    EXPECT_NE(DocumentText.DocumentModified, 0);
    EXPECT_EQ(TextOf(MainTextChain().front()), "kept words unsaved");
    EXPECT_EQ(testsupport::ReadHostFile((dir / "root" / "DOCS" / "KEPT.VLM").string()), saved);
    // The failed letter must not turn up in the sender's mailbox either.
    EXPECT_TRUE(postoffice::Letters(office, "ALICE").empty());
  }
}

TEST_F(MailProgram, EMailOptionsRefusesABadPathAndTheMenuComesBackAtItsPlace) {
  ASSERT_TRUE(StartMail());
  HMENU bar = GetMenu(Frame.Window);
  // This counts the popups on the bar, not the items inside them, so deleting Thesaurus next does
  // not change it.
  int popups = GetMenuItemCount(bar);
  // An edit start-up makes to the bar, as when Thesaurus is not there.
  DeleteMenu(bar, kCmdThesaurus, MF_BYCOMMAND);
  ASSERT_EQ(GetMenuState(bar, kCmdThesaurus, MF_BYCOMMAND), UINT(-1));

  // A refused path leaves the box open, so the step has to cancel it after pressing OK.
  dialogSteps = {[](HWND d) {
    SetDlgItemText(d, kIdMailPath, "C:\\NOWHERE");
    SendMessage(d, WM_COMMAND, IDOK, 0);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  }};
  boxes.clear();
  Command(kCmdMailOptions);
  EXPECT_TRUE(Shown("Invalid MHS Path."));
  char path[80] = "";
  GetProfileString(kProgramSection, "MHS Path", "", path, sizeof path);
  EXPECT_STREQ(path, "C:\\MAIL") << "the old path written back";

  dialogSteps = {Choose({{kIdMailEnable, false}})};
  Command(kCmdMailOptions);
  // Switching mail off removes the whole popup, not just its items, and the bar is one shorter
  // while the program runs on.
  EXPECT_EQ(GetMenuItemCount(bar), popups - 1);
  EXPECT_EQ(GetMenuState(bar, kCmdReadMail, MF_BYCOMMAND), UINT(-1));
  EXPECT_EQ(GetProfileInt(kProgramSection, "mail", 0), MailValueFromOptions(kMailDefaultOptions & ~kMailEnabled));

  dialogSteps = {Choose({{kIdMailEnable, true}})};
  Command(kCmdMailOptions);
  ASSERT_EQ(GetMenuItemCount(bar), popups);
  HMENU popup = GetSubMenu(bar, kEmailPopupPosition);
  ASSERT_TRUE(popup);
  EXPECT_EQ(GetMenuItemID(popup, 0), kCmdReadMail);
  // Thesaurus would be back if the bar had been loaded afresh to regain its E-Mail popup.
  EXPECT_EQ(GetMenuState(bar, kCmdThesaurus, MF_BYCOMMAND), UINT(-1)) << "the bar's own edits kept";
}

}  // namespace
