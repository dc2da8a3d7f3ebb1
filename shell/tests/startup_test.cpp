// The program's life: start on a sample document, commands picked by
// WM_COMMAND, by accelerator and by the menu, the close box ending it with
// exit status 0; a document that fails to open; the print switch.
#include <sys/stat.h>

#include <fstream>

#include "platform/controls.h"
#include "platform/display.h"
#include "platform/dospath.h"
#include "platform/strings.h"

#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/hooks.h"
#include "platform/menu.h"
#include "program_fixture.h"
#include "shell/iconbar.h"
#include "shell/logo.h"

TEST_F(Program, StartsOnADocumentDispatchesCommandsAndEndsByTheCloseBox) {
  std::string doc = Sample("full.vlm");
  ASSERT_TRUE(Start(doc));
  // The hooks the engine's lower units declare are all filled.
  EXPECT_EQ(EmptyEngineHook(), nullptr);
  EXPECT_TRUE(Startup.NamedDocumentOpened);
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\full.VLM");
  char caption[32];
  GetWindowText(Frame.Window, caption, sizeof caption);
  EXPECT_STREQ(caption, "Velmora - full.VLM");
  EXPECT_TRUE(IsWindowVisible(Frame.Window));
  HMENU bar = GetMenu(Frame.Window);
  ASSERT_TRUE(bar);
  // Without the mail module the E-Mail popup is gone: Options follows Spell.
  char text[64];
  GetMenuString(bar, 7, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Options");
  EXPECT_EQ(GetMenuItemCount(bar), 9);

  // The body loads between messages.
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_FALSE(Residency.BodyLoading);
  EXPECT_NE(DocumentText.MainTextHead, kNoRecord);

  // A command by WM_COMMAND: Save with a name stays Save, and saves.
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdSave, CommandFromMenu()), 1);
  EXPECT_EQ(Frame.LastCommand, kCmdSave);
  // An accelerator of a command that cannot run now (Find & Replace while
  // a frame is selected): its greyed item takes the key and nothing is
  // dispatched.
  ASSERT_NE(Document.PageFrames, HLOCAL(0));
  SelectFrame(Document.PageFrames);
  SetFocus(Frame.Window);
  int before = Frame.CommandsDispatched;
  CtrlKey('F');
  EXPECT_FALSE(Pump());
  EXPECT_EQ(Frame.CommandsDispatched, before);
  DeselectAllFrames();
  // The menu from the keyboard: Alt, F, then X for Exit, which closes.
  InputKey(VK_MENU, TRUE);
  Tap('F');
  InputKey(VK_MENU, FALSE);
  Tap('X');
  EXPECT_TRUE(Pump());
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(Frame.Destroyed);
  EXPECT_FALSE(IsWindow(Frame.Window));
}

TEST_F(Program, ClosingWhileTheBodyStillLoadsEndsTheLoadWithTheDocument) {
  ASSERT_TRUE(Start(Sample("full.vlm")));
  ASSERT_TRUE(Residency.BodyLoading);
  PostMessage(Frame.Window, WM_CLOSE, 0, 0);
  // Steps of the load already queued find the window closed.
  PostMessage(Frame.Window, AM_LOAD_NEXT, 0, 0);
  EXPECT_TRUE(Pump());
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(Residency.BodyLoading);
  EXPECT_EQ(Loader.BodyStream, nullptr);
}

TEST_F(Program, TheCloseBoxOfAnUntitledDocumentEndsWithStatusZero) {
  ASSERT_TRUE(Start(""));
  EXPECT_FALSE(Startup.NamedDocumentOpened);
  EXPECT_EQ(DocumentFile.DocumentName[0], 0);
  EXPECT_NE(Document.StyleList, 0);
  // Save on an untitled document is Save As.
  SendMessage(Frame.Window, WM_COMMAND, kCmdSave, CommandFromAccelerator());
  EXPECT_EQ(Frame.LastCommand, kCmdSaveAs);
  EXPECT_EQ(Frame.LastCommandLParam, CommandFromAccelerator());
  PostMessage(Frame.Window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(Pump());
  EXPECT_EQ(exitCode, 0);
  // Nothing reaches the dispatcher once the window is gone.
  int dispatched = Frame.CommandsDispatched;
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdOpen, 0), 0);
  EXPECT_EQ(Frame.CommandsDispatched, dispatched);
}

TEST_F(Program, ADocumentThatFailsToOpenLeavesAnUntitledOneAndIsNotPrinted) {
  std::filesystem::create_directories(dir / "root" / "DOCS");
  std::ofstream(dir / "root" / "DOCS" / "BAD.VLM") << "not a document at all\r\n";
  ASSERT_TRUE(Start("/p C:\\DOCS\\BAD.VLM"));
  EXPECT_TRUE(Shown("Not a Velmorix document."));
  EXPECT_FALSE(Startup.NamedDocumentOpened);
  EXPECT_EQ(DocumentFile.DocumentName[0], 0);
  EXPECT_NE(Document.StyleList, 0);
  // The instance started to print ends instead of printing an empty page,
  // and says by its status that nothing was printed.
  EXPECT_TRUE(Pump());
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(Frame.LastCommand, kCmdPrintDocument);
}

TEST_F(Program, ThePrintSwitchPostsThePrintCommandForAnOpenedDocument) {
  std::string doc = Sample("links.vlm");
  ASSERT_TRUE(Start("/lp " + doc));
  EXPECT_TRUE(Startup.NamedDocumentOpened);
  EXPECT_TRUE(IsIconic(Frame.Window));
  // The job runs and the instance ends: the fixture's printer prints to
  // "FILE:", which names no file here, so it ends with a failure status.
  EXPECT_TRUE(Pump());
  EXPECT_EQ(Frame.LastCommand, kCmdPrintDocument);
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(Shown("Cannot print this document: no file name for FILE:."));
}

TEST_F(Program, TheMailSwitchSavesADocumentIntoTheFileItNamesAndEnds) {
  // The sender made the file (empty) and renamed it; the instance saves
  // what it pasted there without asking, and ends.
  std::filesystem::create_directories(dir / "root" / "DOCS");
  std::ofstream(dir / "root" / "DOCS" / "MAIL1.VLM").close();
  ASSERT_TRUE(Start("/l /mC:\\DOCS\\MAIL1.VLM"));
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\MAIL1.VLM");
  EXPECT_TRUE(Pump());
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(Shown("already exists"));
  EXPECT_GT(std::filesystem::file_size(dir / "root" / "DOCS" / "MAIL1.VLM"), 0u);
  ShutDown();

  // What it wrote is a document.
  boxes.clear();
  ASSERT_TRUE(Start("C:\\DOCS\\MAIL1.VLM"));
  EXPECT_TRUE(Startup.NamedDocumentOpened);
  EXPECT_FALSE(Shown("Not a Velmorix document."));
}

TEST_F(Program, ANameTooLongForTheDocumentBufferIsRefusedWithAMessage) {
  std::string name = "C:\\" + std::string(70, 'D') + "\\LETTER.VLM";
  ASSERT_TRUE(Start(name));
  EXPECT_TRUE(Shown("The name " + name.substr(0, 60)));
  EXPECT_TRUE(Shown("on the command line is too long to open."));
  EXPECT_FALSE(Startup.NamedDocumentOpened);
  EXPECT_EQ(DocumentFile.DocumentName[0], 0);
}

TEST_F(Program, ABareNameMissingHereIsTakenFromTheDocumentDirectoryAndNoOtherIs) {
  Sample("full.vlm");
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app) << "[Velmora]\ndocpath=C:\\DOCS\n";
  ASSERT_TRUE(Start("full"));
  EXPECT_TRUE(Startup.NamedDocumentOpened);
  EXPECT_STREQ(DocumentFile.DocumentName, "c:\\docs\\full.VLM");
  std::string current;
  DosGetCurrentDirectory(0, current);
  EXPECT_EQ(lstrcmpi(current.c_str(), "C:\\DOCS"), 0) << current;
  CloseFrameWindow();
  EXPECT_TRUE(Pump());
  ShutDown();

  // A name with a directory means that file, even when it is not there.
  DosChangeDirectory("C:\\");
  boxes.clear();
  ASSERT_TRUE(Start("C:\\NEW\\full"));
  EXPECT_FALSE(Startup.NamedDocumentOpened);
  EXPECT_EQ(DocumentFile.DocumentName[0], 0);
  EXPECT_TRUE(Shown("C:\\NEW\\full.VLM does not exist.  Do you want to create it?"));
}

TEST_F(Program, AMissingDocumentIsCreatedOnYesAndNothingIsWrittenOrPrintedOnNo) {
  std::filesystem::create_directories(dir / "root" / "DOCS");
  DefaultBox.MessageAnswer = kIdNo;
  ASSERT_TRUE(Start("/p C:\\DOCS\\MISSING"));
  EXPECT_TRUE(Shown("C:\\DOCS\\MISSING.VLM does not exist.  Do you want to create it?"));
  EXPECT_FALSE(Startup.NamedDocumentOpened);
  EXPECT_EQ(DocumentFile.DocumentName[0], 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "root" / "DOCS"));
  // Started to print: it ends without printing a blank page.
  EXPECT_TRUE(Pump());
  EXPECT_NE(Frame.LastCommand, kCmdPrintDocument);
  ShutDown();

  DefaultBox.MessageAnswer = kIdYes;
  boxes.clear();
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER"));
  EXPECT_TRUE(Shown("C:\\DOCS\\LETTER.VLM does not exist."));
  EXPECT_STREQ(DocumentFile.DocumentName, "C:\\DOCS\\LETTER.VLM");
  EXPECT_TRUE(std::filesystem::exists(dir / "root" / "DOCS" / "LETTER.VLM"));
  DefaultBox.MessageAnswer = kIdOk;
}

TEST_F(Program, WithoutTheSwapStoreLibraryStartUpFailsWithoutAWindow) {
  std::filesystem::create_directories(dir / "bare");
  SetProgramDirectory((dir / "bare").c_str());
  EXPECT_FALSE(StartProgram(ProgramInstance(), 0, "", 1));
  EXPECT_EQ(HookLibrary, 0);
  EXPECT_EQ(Frame.Window, 0);
  EXPECT_TRUE(boxes.empty());
  SetProgramDirectory(VLM_PROGRAM_DIR);
}

TEST_F(Program, AFifoNamedLikeTheDocumentIsRefusedWithoutWaitingAndAnUntitledOneOpens) {
  std::filesystem::create_directories(dir / "root" / "DOCS");
  ASSERT_EQ(mkfifo((dir / "root" / "DOCS" / "PIPE.VLM").c_str(), 0600), 0);
  ASSERT_TRUE(Start("C:\\DOCS\\PIPE.VLM"));
  EXPECT_FALSE(Startup.NamedDocumentOpened);
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(IsWindow(Frame.Window));
  EXPECT_STREQ(DocumentFile.DocumentName, "");
}

// The default template's body is the document's only when New's "Copy
// Template Contents" asks for it: the untitled document of start-up and a
// missing one created on Yes take its styles and no text.
TEST_F(Program, TheUntitledDocumentTakesTheTemplatesStylesButNotItsText) {
  std::filesystem::create_directories(dir / "root" / "STY");
  std::filesystem::create_directories(dir / "root" / "DOCS");
  std::filesystem::copy_file(std::filesystem::path(VLM_SOURCE_DIR) / "samples" / "docs" / "full.sty",
                             dir / "root" / "STY" / "DEFAULT.STY");
  std::ofstream(dir / "root" / "WINDOWS" / "WIN.INI", std::ios::app) << "[Velmora]\nstypath=C:\\STY\n";
  auto onlyEmptyText = [] {
    LoadWholeBody();
    RecordHandle head = DocumentText.MainTextHead;
    return head == kNoRecord || (NextParagraph(head) == kNoRecord && TextOf(head).empty());
  };
  ASSERT_TRUE(Start(""));
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  EXPECT_STREQ(Document.StyleSheetName, "default.sty");
  EXPECT_TRUE(onlyEmptyText());
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  CloseFrameWindow();
  Pump();
  ShutDown();

  DefaultBox.MessageAnswer = kIdYes;
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER"));
  EXPECT_TRUE(onlyEmptyText());
  DefaultBox.MessageAnswer = kIdOk;
}

// The logo in the frame's client area: the block grey (lighter on large
// screens), the letters black, the swoosh red over its dark red shadows.
TEST_F(Program, TheLogoShowsItsLettersAndSwooshOnTheGreyBlock) {
  ASSERT_TRUE(Start("/l"));
  // Drawn as start-up draws it, into a window with no children yet.
  HWND window = CreateWindow("static", "", WS_POPUP | WS_VISIBLE | SS_WHITERECT, 0, 0, 600, 400, 0, 0, 0, nullptr);
  ASSERT_NE(window, 0);
  for (auto [sizeClass, grey] : {std::pair{15, RGB(128, 128, 128)}, std::pair{30, RGB(192, 192, 192)}}) {
    SCOPED_TRACE(sizeClass);
    DrawStartupLogo(window, sizeClass);
    HDC dc = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    int block = 0, red = 0, shadow = 0, ink = 0;
    // Every fourth pixel.
    for (int y = 0; y < client.bottom; y += 2)
      for (int x = 0; x < client.right; x += 2) {
        COLORREF c = GetPixel(dc, x, y);
        block += c == grey;
        red += c == RGB(255, 0, 0);
        shadow += c == RGB(128, 0, 0);
        ink += c == RGB(0, 0, 0);
      }
    ReleaseDC(window, dc);
    EXPECT_GT(block, 1200);
    EXPECT_GT(red, 25) << "the swoosh";
    EXPECT_GT(shadow, 2) << "its shadow";
    EXPECT_GT(ink, 75) << "the letters and the notice";
  }
  SaveWindowPng(window, (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "png" / "startup_logo.png").c_str());
  DestroyWindow(window);
}

// The icon slots resolved against the program's own icon definitions: the
// default slots 1..12 are the definitions 1..12.
TEST_F(Program, TheDefaultIconSlotsAreTheFirstTwelveDefinitions) {
  ASSERT_TRUE(Start(""));
  const std::pair<WORD, WORD> expected[] = {{kCmdFullPage, 94},  {kCmdLayoutMode, 88}, {kCmdOpen, 165},
                                            {kCmdSave, 166},     {kCmdPrint, 91},      {kCmdUndo, 90},
                                            {kCmdCut, 167},      {kCmdCopy, 168},      {kCmdPaste, 169},
                                            {kCmdSpelling, 153}, {kCmdAddFrame, 92},   {kCmdImportGraphics, 183}};
  for (int slot = 0; slot < kIconSlotCount; ++slot) {
    EXPECT_EQ(Startup.IconSlots[slot].command, expected[slot].first) << slot;
    EXPECT_EQ(Startup.IconSlots[slot].glyph, expected[slot].second) << slot;
  }
  EXPECT_EQ(LoadIconDefinitions().size(), 45u);
}

