// The Options dialogs and File > New in the real program on the headless
// screen, answered as a person would: what each changes in the program,
// what it keeps in WIN.INI, and that it is still there after a restart.
// The backup copy before a save and AutoSave's minute timer with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "docfile/docfile.h"
#include "docfile/sidefiles.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/profile.h"
#include "platform/dospath.h"
#include "platform/strings.h"
#include "program_fixture.h"
#include "typed_document.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/autosave.h"
#include "shell/backup.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/iconbar.h"
#include "shell/options.h"
#include "shell/panes.h"
#include "shell/spellopts.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "view/viewstate.h"

namespace {


class Options : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ResetDocumentLife();
    ASSERT_TRUE(Start(""));
    Pump();
  }
  void TearDown() override {
    MarkDocumentSaved();
    Program::TearDown();
  }
  // The program closed and started again on the same WIN.INI.
  void Restart() {
    MarkDocumentSaved();
    EndProgram();
    ResetSettings();
    ResetCommandLine();
    ASSERT_TRUE(Start(""));
    Pump();
  }
  static std::string Key(const char* key) {
    char value[128] = "";
    GetProfileString(kProgramSection, key, "<none>", value, sizeof value);
    return value;
  }
  void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? 1 : 0); }
  static void Ok(HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); }
  std::string HostDocs(const std::string& file = "") { return (dir / "root" / "DOCS" / file).string(); }
  static std::string Read(const std::string& host) { return testsupport::ReadHostFile(host); }
  void Write(const std::string& host, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  // A named document of the program's own, saved as C:\DOCS\<name>.
  std::string Saved(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(HostDocs());
    TypeAtStart(text);
    std::string dos = "C:\\DOCS\\" + name;
    EXPECT_EQ(SaveUnder(dos), 1);
    Pump();
    return dos;
  }
  void Type(const std::string& text) { TypeAtStart(text); }
  // A dialog run from a dialog sends its idle notice to that one: it is
  // answered there as the frame answers the first.
  static inline WNDPROC outerDialogProc = nullptr;
  static LRESULT AnsweringOuterDialog(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE) return AnsweringFrameProc(h, message, wParam, lParam);
    return CallWindowProc(outerDialogProc, h, message, wParam, lParam);
  }
  static void AnswerNestedDialogs(HWND dialog) {
    outerDialogProc = SetWindowProc(dialog, &AnsweringOuterDialog);
  }
  // The command the frame was posted last, 0 none (taken off the queue).
  static WPARAM PostedCommand() {
    MSG m{};
    WPARAM id = 0;
    while (PeekMessage(&m, Frame.Window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) id = m.wParam;
    return id;
  }
  static std::string SelectedText(HWND d, int id) {
    LRESULT at = SendDlgItemMessage(d, id, LB_GETCURSEL, 0, 0);
    if (at < 0) return "";
    char text[64] = "";
    SendDlgItemMessage(d, id, LB_GETTEXT, WPARAM(at), LPARAM(text));
    return text;
  }
};

TEST_F(Options, StartupDefaultsAreKeptForTheNextStartAndAnUnchangedOkWritesNothing) {
  std::string before = WinIni();
  dialogSteps.push_back([](HWND d) { Ok(d); });
  EXPECT_EQ(Command(kCmdStartupDefaults), 0);
  EXPECT_EQ(WinIni(), before);
  // Draft, Standard, no logo, typing replaces the selection.
  dialogSteps.push_back([this](HWND d) {
    CheckRadioButton(d, 25450, 25451, 25451);
    CheckRadioButton(d, 25452, 25453, 25453);
    Check(d, 25552, false);
    Check(d, 25553, true);
    Ok(d);
  });
  EXPECT_EQ(Command(kCmdStartupDefaults), 1);
  WORD expected = WORD((79 & ~(kStartInLayout | kStartLogo)) | kStartTypingReplaces);
  EXPECT_EQ(Key("DefOptions"), std::to_string(expected));
  EXPECT_EQ(Key("initview"), "3");
  Restart();
  EXPECT_EQ(Settings.DefOptions, expected);
  EXPECT_EQ(Settings.InitialView, 3);
  // The dialog shows what was kept.
  dialogSteps.push_back([](HWND d) {
    EXPECT_TRUE(IsDlgButtonChecked(d, 25451));
    EXPECT_TRUE(IsDlgButtonChecked(d, 25453));
    EXPECT_FALSE(IsDlgButtonChecked(d, 25552));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Command(kCmdStartupDefaults), 0);
  EXPECT_TRUE(dialogSteps.empty());
}

TEST_F(Options, DefaultPathsAreMadePlainCheckedAndKept) {
  std::filesystem::create_directories(HostDocs());
  // An unmapped drive and a digit drive are refused; the dialog stays
  // until it is given directories.
  for (const char* bad : {"1:", "Q:", "C:\\NOWHERE"}) {
    dialogSteps.push_back([bad](HWND d) {
      SetDlgItemText(d, kIdDocumentPathField, bad);
      Ok(d);
      EXPECT_TRUE(IsWindow(d));
    });
  }
  dialogSteps.push_back([](HWND d) {
    SetDlgItemText(d, kIdDocumentPathField, "C:\\DOCS\\");
    SetDlgItemText(d, kIdTemplatePathField, "C:");
    Ok(d);
  });
  EXPECT_EQ(Command(kCmdDefaultPaths), 0);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_TRUE(Shown("1:\\ is not a valid directory."));
  EXPECT_TRUE(Shown("Q:\\ is not a valid directory."));
  EXPECT_TRUE(Shown("C:\\NOWHERE is not a valid directory."));
  EXPECT_EQ(Key("docpath"), "c:\\docs");
  EXPECT_EQ(Key("stypath"), "c:\\");
  std::string current;
  ASSERT_EQ(DosGetCurrentDirectory(0, current), 0);
  EXPECT_EQ(lstrcmpi(current.c_str(), "C:\\DOCS"), 0) << current;
  Restart();
  EXPECT_STREQ(Settings.DocumentPath, "c:\\docs");
  EXPECT_STREQ(Settings.TemplatePath, "c:\\");
}

TEST_F(Options, TheDefaultTemplateAndTheNewDialogBuildTheNewDocumentOnTheChosenTemplate) {
  std::filesystem::path styles = dir / "root" / "STY";
  std::filesystem::create_directories(styles);
  for (const char* name : {"PLAIN.STY", "FULL.STY"})
    std::filesystem::copy_file(std::filesystem::path(VLM_SOURCE_DIR) / "samples" / "docs" / "full.sty", styles / name);
  WriteProfileString(kProgramSection, "stypath", "c:\\sty");
  lstrcpyn(Settings.TemplatePath, "c:\\sty", sizeof Settings.TemplatePath);
  // New is there and, without the list option, takes the default template
  // at once.
  EXPECT_TRUE(CommandEnabled(kCmdNew));
  lstrcpyn(Settings.DefaultTemplate, "plain.sty", sizeof Settings.DefaultTemplate);
  Settings.DefOptions1 &= WORD(~kOptListTemplates);
  EXPECT_EQ(Command(kCmdNew), 1);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_STREQ(Document.StyleSheetName, "plain.sty");
  // Default Template: FULL.STY, and the list asked for at New.
  dialogSteps.push_back([this](HWND d) {
    LRESULT at = SendDlgItemMessage(d, kIdTemplateList, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("full.sty"));
    ASSERT_NE(at, LB_ERR);
    SendDlgItemMessage(d, kIdTemplateList, LB_SETCURSEL, WPARAM(at), 0);
    Check(d, 25550, true);
    Ok(d);
  });
  EXPECT_EQ(Command(kCmdDefaultTemplate), 1);
  EXPECT_EQ(Key("defstyle"), "full.sty");
  EXPECT_EQ(std::stoi(Key("DefOptions1")) & kOptListTemplates, kOptListTemplates);
  Restart();
  EXPECT_STREQ(Settings.DefaultTemplate, "full.sty");
  // File > New lists the templates with the default selected; a person
  // picks PLAIN.STY without its contents.
  dialogSteps.push_back([](HWND d) {
    EXPECT_NE(SendDlgItemMessage(d, kIdNewTemplateList, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    EXPECT_TRUE(IsDlgButtonChecked(d, kIdCopyTemplateContents));
    LRESULT at = SendDlgItemMessage(d, kIdNewTemplateList, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("plain.sty"));
    SendDlgItemMessage(d, kIdNewTemplateList, LB_SETCURSEL, WPARAM(at), 0);
    CheckDlgButton(d, kIdCopyTemplateContents, 0);
    Ok(d);
  });
  EXPECT_EQ(Command(kCmdNew), 1);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_STREQ(Document.StyleSheetName, "plain.sty");
  EXPECT_FALSE(ArgQueue.Head);
  // Cancel builds nothing.
  EXPECT_EQ(Command(kCmdNew), 0);
  EXPECT_STREQ(Document.StyleSheetName, "plain.sty");
}

TEST_F(Options, LayoutModeOptionsChangeTheViewAndAreKept) {
  WORD before = ::Shown.DisplayOptions;
  ASSERT_TRUE(before & kDisplayPictures);
  dialogSteps.push_back([this](HWND d) {
    Check(d, 25552, false);  // pictures
    Check(d, 25553, true);   // marks
    SetDlgItemText(d, kIdViewLevelField, "150");
    Ok(d);
  });
  EXPECT_EQ(Command(kCmdLayoutOptions), 1);
  WORD now = WORD((before & ~kDisplayPictures) | kDisplayMarks);
  EXPECT_EQ(::Shown.DisplayOptions, now);
  EXPECT_EQ(View.WorkingLevel, 150);
  EXPECT_EQ(Key("Display"), std::to_string(now));
  EXPECT_EQ(Key("viewlevel"), "150");
  // A level out of range only beeps: the dialog stays until it is fixed.
  dialogSteps.push_back([](HWND d) {
    SetDlgItemText(d, kIdViewLevelField, "500");
    Ok(d);
    EXPECT_TRUE(IsWindow(d));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Command(kCmdLayoutOptions), 0);
  EXPECT_EQ(Key("viewlevel"), "150");
  // The icon command flips the pictures back.
  EXPECT_EQ(Command(kCmdShowPictures), 1);
  EXPECT_TRUE(::Shown.DisplayOptions & kDisplayPictures);
  Restart();
  EXPECT_EQ(::Shown.DisplayOptions, WORD(now | kDisplayPictures));
  EXPECT_EQ(View.WorkingLevel, 150);
}

TEST_F(Options, TheMarksAndPicturesIconsAreRepaintedWhenTheirStateChanges) {
  if (!StatusPanes.IconBarShown) Command(kCmdShowIconBar);
  HWND bar = PaneWindow(kChildIconBar);
  ASSERT_TRUE(bar && IsWindowVisible(bar));
  Startup.IconSlots[2] = IconSlot{kCmdShowMarks, 0};
  Startup.IconSlots[5] = IconSlot{kCmdShowPictures, 0};
  for (WORD command : {kCmdShowMarks, kCmdShowPictures}) {
    SCOPED_TRACE(command);
    int slot = command == kCmdShowMarks ? 2 : 5;
    UpdateWindow(bar);
    ValidateRect(bar, nullptr);
    BYTE glyph = IconGlyph(Startup.IconSlots[slot]);
    EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, command, 0), 1);
    RECT dirty{};
    ASSERT_TRUE(GetUpdateRect(bar, &dirty, FALSE)) << "the icon is drawn again";
    RECT button = IconSlotRect(slot), both{};
    EXPECT_TRUE(IntersectRect(&both, &dirty, &button));
    EXPECT_NE(IconGlyph(Startup.IconSlots[slot]), glyph) << "showing its other state";
    Pump();
  }
}

TEST_F(Options, TheStatusLineAndTheVerticalRulerComeAndGoWithTheirDisplayBits) {
  HWND status = PaneWindow(kChildStatusLine);
  HWND ruler = PaneWindow(kChildVerticalRuler);
  ASSERT_TRUE(status && ruler);
  auto display = [this](WORD bits) {
    PushArgInt(std::int16_t(bits));
    PushArgInt(std::int16_t(View.WorkingLevel));
    EXPECT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdLayoutOptions, 0, 1), 1);
    Pump();
  };
  WORD base = WORD(::Shown.DisplayOptions & ~(kDisplayStatusBarShown | 0x0200));
  display(WORD(base | kDisplayStatusBarShown | 0x0200));
  EXPECT_TRUE(IsWindowVisible(status) && IsWindowEnabled(status));
  EXPECT_TRUE(IsWindowVisible(ruler) && IsWindowEnabled(ruler));
  SetWindowWord(status, kStatusWordLine, 7);
  SetWindowWord(status, kStatusWordColumn, 9);
  display(base);
  EXPECT_FALSE(IsWindowVisible(status) || IsWindowEnabled(status));
  EXPECT_FALSE(IsWindowVisible(ruler) || IsWindowEnabled(ruler));
  // Shown again, the line and column start afresh (from 0, then the
  // caret's): what it showed before it went is gone.
  display(WORD(base | kDisplayStatusBarShown));
  EXPECT_TRUE(IsWindowVisible(status) && IsWindowEnabled(status));
  EXPECT_NE(GetWindowWord(status, kStatusWordLine), 7);
  EXPECT_NE(GetWindowWord(status, kStatusWordColumn), 9);
  EXPECT_FALSE(IsWindowVisible(ruler));
}

TEST_F(Options, SpellingOptionsAndTheLanguagesFoundBesideTheLexiconsAreKept) {
  // Lexicons of three languages, one of no known language and a stranger.
  for (const char* name : {"VEAMAA51.LEX", "VEFRAA51.LEX", "VEGEAA51.LEX", "VEZZAA51.LEX", "REPORT.GIF"})
    Write((dir / "root" / "LEX" / name).string(), "lexicon");
  // Their spelling dictionary (the locale they name) beside them.
  for (const char* name : {"lexicon.aff", "lexicon.dic"}) Write((dir / "root" / "LEX" / name).string(), "1\nword\n");
  ResetSpellOptions();
  dialogSteps.push_back([this](HWND d) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kIdProofFromStart))) << "the main text is edited";
    EXPECT_TRUE(IsDlgButtonChecked(d, kIdProofAssociated));
    Check(d, kIdProofFromStart, true);
    Check(d, kIdProofAssociated, false);
    AnswerNestedDialogs(d);
    SendMessage(d, WM_COMMAND, kIdLanguageOptions, 0);
    Ok(d);
  });
  dialogSteps.push_back([](HWND d) {
    EXPECT_EQ(ListBoxTexts(d, kIdDefaultLanguage).size(), 0u) << "no path yet";
    SetDlgItemText(d, kIdLanguagePath, "C:\\LEX\\");
    SendMessage(d, WM_COMMAND, kIdLanguagePath, MAKELPARAM(WORD(0), EN_KILLFOCUS));
    std::vector<std::string> found{"American", "French", "German"};
    EXPECT_EQ(ListBoxTexts(d, kIdDefaultLanguage), found);
    EXPECT_EQ(ListBoxTexts(d, kIdDocumentLanguage), found);
    SendDlgItemMessage(d, kIdDefaultLanguage, LB_SETCURSEL, 1, 0);
    SendDlgItemMessage(d, kIdDocumentLanguage, LB_SETCURSEL, 2, 0);
    Ok(d);
  });
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSpelling, 0), 1);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(PostedCommand(), kCmdSpellingDialog) << "Check Spelling starts the check";
  EXPECT_EQ(SpellOptions.Proofing, kProofFromStart | kProofNoAssociatedText);
  EXPECT_EQ(Key("dictionary"), "c:\\lex");
  EXPECT_EQ(Key("dictlang"), "3");
  EXPECT_EQ(Document.DocumentLanguage, 7);
  // Again: the path and languages shown as kept; a path that is no
  // directory is named and keeps the dialog; Edit Dictionary.
  dialogSteps.push_back([](HWND d) {
    EXPECT_TRUE(IsDlgButtonChecked(d, kIdProofFromStart));
    EXPECT_FALSE(IsDlgButtonChecked(d, kIdProofAssociated));
    AnswerNestedDialogs(d);
    SendMessage(d, WM_COMMAND, kIdLanguageOptions, 0);
    SendMessage(d, WM_COMMAND, kIdEditDictionary, 0);
  });
  dialogSteps.push_back([](HWND d) {
    char path[80] = "";
    GetDlgItemText(d, kIdLanguagePath, path, sizeof path);
    EXPECT_STREQ(path, "c:\\lex");
    EXPECT_EQ(SelectedText(d, kIdDefaultLanguage), "French");
    EXPECT_EQ(SelectedText(d, kIdDocumentLanguage), "German");
    SetDlgItemText(d, kIdLanguagePath, "C:\\NOWHERE");
    Ok(d);
    EXPECT_TRUE(IsWindow(d));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSpelling, 0), 2);
  EXPECT_TRUE(Shown("c:\\nowhere is not a valid directory.") || Shown("C:\\NOWHERE is not a valid directory."));
  EXPECT_EQ(PostedCommand(), kCmdEditDictionary);
  EXPECT_EQ(Key("dictionary"), "c:\\lex");
  // The default language is the next document's.
  Restart();
  EXPECT_EQ(Document.DocumentLanguage, 3);
}

TEST_F(Options, SpeedBackupAndUndoLevelsAreKept) {
  std::filesystem::create_directories(dir / "root" / "BAK");
  dialogSteps.push_back([this](HWND d) {
    Check(d, 25552, true);
    Ok(d);
  });
  EXPECT_EQ(Command(kCmdSpeedOptions), 1);
  dialogSteps.push_back([this](HWND d) {
    Check(d, 25551, true);
    Check(d, 25550, true);
    SetDlgItemText(d, kIdAutoSaveMinutes, "3");
    SetDlgItemText(d, kIdBackupPathField, "C:\\BAK\\");
    Ok(d);
  });
  EXPECT_EQ(Command(kCmdBackupOptions), 1);
  EXPECT_EQ(Key("backup"), "c:\\bak");
  EXPECT_EQ(Key("AutoSave"), "3");
  EXPECT_NE(AutoSave.Timer, 0u);
  EXPECT_EQ(AutoSave.Interval, 3);
  EXPECT_EQ(Command(kCmdUndoThreeLevels), 1);
  EXPECT_EQ(EditSettings.UndoDepth, 3);
  WORD expected = WORD((Settings.DefOptions1 & ~kUndoLevelBits) | 0x08);
  EXPECT_EQ(Key("DefOptions1"), std::to_string(expected));
  Restart();
  EXPECT_EQ(Settings.DefOptions1, expected);
  EXPECT_TRUE(Settings.DefOptions1 & (kOptSpellInDraft | kOptAutoBackup | kOptTimedSave));
  EXPECT_EQ(Settings.AutoSaveMinutes, 3);
  EXPECT_EQ(Settings.UndoDepth, 3);
  EXPECT_EQ(BackupDirectory(), "c:\\bak\\");
  // Unchecking Auto Timed Save stops the timer at once.
  dialogSteps.push_back([this](HWND d) {
    Check(d, 25551, false);
    Ok(d);
  });
  StartAutoSaveTimer();
  EXPECT_EQ(Command(kCmdBackupOptions), 1);
  EXPECT_EQ(AutoSave.Timer, 0u);
}

TEST_F(Options, OutOfRangeProfileValuesReadAsTheirDefaults) {
  struct Case {
    const char* key;
    const char* value;
    int SettingsState::*field;
    int expected;
  };
  const Case cases[] = {{"viewlevel", "5", &SettingsState::ViewLevel, 91},
                        {"viewlevel", "500", &SettingsState::ViewLevel, 91},
                        {"initview", "4", &SettingsState::InitialView, 3}};
  for (const Case& c : cases) {
    WriteProfileString(kProgramSection, c.key, c.value);
    ReadProfileSettings();
    EXPECT_EQ(Settings.*c.field, c.expected) << c.key << "=" << c.value;
  }
}

// ---- The backup copy -----------------------------------------------------------

class Backup : public Options {
 protected:
  void SetUp() override {
    Options::SetUp();
    doc = Saved("REPORT.VLM", "The report ");
    Write(HostDocs("REPORT.G01"), "side file one");
    // REPORT.GIF is a side-file name too, one the document does not use.
    Write(HostDocs("REPORT.GIF"), "not a side file of this document");
    MarkSideFileNumber(1);
    Settings.DefOptions1 |= kOptAutoBackup;
    document = Read(HostDocs("REPORT.VLM"));
  }
  std::string doc, document;
};

TEST_F(Backup, ABackupDirectoryThatIsTheDocumentsOwnUnderAnotherSpellingLosesNothing) {
  std::string hostDocs = HostDocs();
  std::string zDocs = "Z:" + hostDocs;
  for (char& c : zDocs)
    if (c == '/') c = '\\';
  if (zDocs.size() > 70) GTEST_SKIP() << "the host path is too long for a DOS name";
  for (std::string spelling : {std::string("C:\\DOCS"), std::string("c:\\docs\\..\\DOCS"), zDocs}) {
    SCOPED_TRACE(spelling);
    WriteProfileString(kProgramSection, "backup", spelling.c_str());
    // (The save drops a side file no frame uses: it is made again.)
    Write(HostDocs("REPORT.G01"), "side file one");
    MarkSideFileNumber(1);
    EXPECT_EQ(BackupDocument(), 1);
    EXPECT_EQ(Read(HostDocs("REPORT.VLM")), document);
    EXPECT_EQ(Read(HostDocs("REPORT.G01")), "side file one");
    // Saving with the backup on: the document is the saved one, whole.
    Type("More ");
    EXPECT_EQ(Command(kCmdSave), 1);
    std::string saved = Read(HostDocs("REPORT.VLM"));
    EXPECT_NE(saved.find("More " + std::string(document.find("More") == std::string::npos ? "The report" : "More")),
              std::string::npos);
    document = saved;
  }
  EXPECT_FALSE(Shown("backup"));
}

TEST_F(Backup, TheSaveCopiesTheOldFileAndItsSideFilesOnly) {
  std::filesystem::create_directories(dir / "root" / "BAK");
  WriteProfileString(kProgramSection, "backup", "c:\\bak");
  Write((dir / "root" / "BAK" / "REPORT.G02").string(), "an older backup's side file");
  Type("Changed ");
  EXPECT_EQ(Command(kCmdSave), 1);
  std::filesystem::path bak = dir / "root" / "BAK";
  EXPECT_EQ(Read((bak / "REPORT.VLM").string()), document);
  EXPECT_EQ(Read((bak / "REPORT.G01").string()), "side file one");
  EXPECT_FALSE(std::filesystem::exists(bak / "REPORT.GIF"));
  EXPECT_EQ(Read((bak / "REPORT.G02").string()), "an older backup's side file");
  EXPECT_EQ(Read(HostDocs("REPORT.GIF")), "not a side file of this document");
  for (auto& e : std::filesystem::directory_iterator(bak))
    EXPECT_EQ(e.path().filename().string().find("VLMBAK"), std::string::npos) << e.path();
  // The next save replaces the backup with the file as it was before it.
  std::string second = Read(HostDocs("REPORT.VLM"));
  Type("Again ");
  EXPECT_EQ(Command(kCmdSave), 1);
  EXPECT_EQ(Read((bak / "REPORT.VLM").string()), second);
  // A backup directory that is not there: the save goes on, the user told.
  WriteProfileString(kProgramSection, "backup", "c:\\gone");
  Type("Third ");
  EXPECT_EQ(Command(kCmdSave), 1);
  EXPECT_TRUE(Shown("Unable to complete backup for file c:\\gone\\REPORT.VLM."));
  EXPECT_NE(Read(HostDocs("REPORT.VLM")).find("Third Again"), std::string::npos);
}

// ---- AutoSave ----------------------------------------------------------------------

class AutoSaving : public Options {
 protected:
  void SetUp() override {
    Options::SetUp();
    doc = Saved("AUTO.VLM", "Saved text ");
    Settings.AutoSaveMinutes = 3;
    StartAutoSaveTimer();
  }
  static void Minute() { UPDATEIT(0, WM_TIMER, AutoSave.Timer, 0); }
  std::string File() { return Read(HostDocs("AUTO.VLM")); }
  std::string doc;
};

TEST_F(AutoSaving, AChangedDocumentIsSavedAtItsMinuteAndNeverDuringADialog) {
  Type("Typed ");
  std::string before = File();
  Minute();
  Minute();
  EXPECT_EQ(File(), before);
  // The third minute comes while the Save As dialog is up, a name typed:
  // nothing saved, the name left alone.
  dialogSteps.push_back([](HWND d) {
    SetDlgItemText(d, 40, "C:\\DOCS\\TYPING.VLM");
    Minute();
    char name[80] = "";
    GetDlgItemText(d, 40, name, sizeof name);
    EXPECT_STREQ(name, "C:\\DOCS\\TYPING.VLM");
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Command(kCmdSaveAs), 0);
  EXPECT_EQ(File(), before);
  EXPECT_EQ(AutoSave.Saves, 0);
  // The minute after it: saved, and counted from 0 again.
  Minute();
  EXPECT_EQ(AutoSave.Saves, 1);
  EXPECT_NE(File().find("Typed Saved text"), std::string::npos);
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  EXPECT_EQ(AutoSave.Minutes, 0);
  EXPECT_NE(AutoSave.Timer, 0u);
  // Unchanged: the count goes back to 0 and nothing is written.
  Minute();
  Minute();
  Minute();
  EXPECT_EQ(AutoSave.Saves, 1);
  EXPECT_EQ(AutoSave.Minutes, 0);
}

TEST_F(AutoSaving, AnUntitledDocumentStopsTheTimer) {
  DocumentLife.FileNameBuffer[0] = 0;
  OpenDocument(false, false, false, Settings.DefaultTemplate);
  StartAutoSaveTimer();
  Minute();
  EXPECT_EQ(AutoSave.Timer, 0u);
}

}  // namespace
