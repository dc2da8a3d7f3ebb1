// Start-up and shut-down of velmora: the frame window's class, the
// instance (the swap store, fixed strings, the profile, the frame window
// with its menu and keys, the record pools), the first document, the
// message loop, and the release of all of it in the reverse order.
#include "shell/startup.h"
#include "shell/dialogruler.h"
#include "shell/helperlink.h"
#include "shell/helplink.h"
#include "shell/hooks.h"
#include "shell/hooktables.h"
#include "shell/printcmds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "docfile/closing.h"
#include "docfile/docfile.h"
#include "engine/errors.h"
#include "engine/formatdev.h"
#include "engine/pools.h"
#include "docfile/save.h"
#include "engine/streams.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/clicker.h"
#include "shell/commands.h"
#include "shell/ddeserver.h"
#include "shell/dialogs.h"
#include "shell/document.h"
#include "shell/editroute.h"
#include "shell/frame.h"
#include "shell/grammarcmd.h"
#include "shell/framecmds.h"
#include "shell/logo.h"
#include "shell/mail.h"
#include "shell/measure.h"
#include "shell/mergecmd.h"
#include "shell/iconbar.h"
#include "shell/panes.h"
#include "shell/reportboxes.h"
#include "shell/stylesbox.h"
#include "view/input.h"
#include "view/tabruler.h"
#include "shell/screenfonts.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/timever.h"
#include "shell/autosave.h"
#include "vlmfm/filemanager.h"
#include "vlmhelp/helpviewer.h"
#include "shell/backup.h"
#include "view/caret.h"
#include "view/pichost.h"
#include "view/layoutwnd.h"
#include "view/mapping.h"
#include "view/viewstate.h"
#include "engine/paginate.h"
#include "engine/shown.h"

StartupState Startup;

void ResetStartup() { Startup = StartupState{}; }

namespace {

constexpr WORD kDefaultWindowLeft = 2;
constexpr WORD kDefOptionsMaximised = 0x08;

bool RegisterFrameClass() {
  char name[32];
  LoadResString(kStrFrameClass, name, sizeof name);
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = HAVROPROC;
  wc.hInstance = Startup.Instance;
  wc.hIcon = LoadIcon(Startup.Instance, MAKEINTRESOURCE(1000));
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

HFONT CreateSymbolFont(WORD faceString) {
  LOGFONT font{};
  font.lfCharSet = 38;
  font.lfPitchAndFamily = 2;
  LoadResString(faceString, font.lfFaceName, sizeof font.lfFaceName);
  return CreateFontIndirect(&font);
}

// The menu bar as this instance shows it: without the E-Mail popup while
// mail is off, without Thesaurus when its program is not there.
HMENU LoadFrameMenu(bool mailOn) {
  HMENU menu = LoadMenu(Startup.Instance, MAKEINTRESOURCE(kMenuFrame));
  if (!menu) return 0;
  if (!mailOn) DeleteMenu(menu, kEmailPopupPosition, MF_BYPOSITION);
  char program[32], found[kDosPathMax + 1];
  LoadResString(kStrThesaurusProgram, program, sizeof program);
  Startup.ThesaurusAvailable = FindProgramFile(program, found) != 0;
  if (!Startup.ThesaurusAvailable) DeleteMenu(menu, kCmdThesaurus, MF_BYCOMMAND);
  return menu;
}

HWND CreateFrameWindow(int showCommand) {
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  int show = showCommand;
  bool placed = CommandLine.PlaceLeft != -1;
  if ((CommandLine.Switches & (kSwitchMinimised | kSwitchPrint)) || showCommand == SW_SHOWMINNOACTIVE) {
    style |= WS_MINIMIZE;
    show = SW_SHOWMINIMIZED;
  } else if ((Settings.DefOptions & kDefOptionsMaximised) && !placed) {
    style |= WS_MAXIMIZE;
    show = SW_SHOWMAXIMIZED;
  }
  char className[32];
  LoadResString(kStrFrameClass, className, sizeof className);
  int x = kDefaultWindowLeft, y = kDefaultWindowLeft, cx = CW_USEDEFAULT, cy = 0;
  if (placed) {
    x = CommandLine.PlaceLeft;
    y = CommandLine.PlaceTop;
    cx = CommandLine.PlaceRight - CommandLine.PlaceLeft;
    cy = CommandLine.PlaceBottom - CommandLine.PlaceTop;
  }
  HWND hwnd = CreateWindow(className, ProgramTitle(), style, x, y, cx, cy, 0, 0, Startup.Instance, nullptr);
  if (!hwnd) return 0;
  Frame.Window = hwnd;
  App.FrameWindow = hwnd;
  ShowWindow(hwnd, show);
  if (!(style & WS_MINIMIZE)) UpdateWindow(hwnd);
  return hwnd;
}

// The named document: a name without drive or directory that is not in
// the current directory is looked for in the document directory.
void ResolveFirstDocument(char* name) {
  std::string currentDir;
  if (DosGetCurrentDirectory(0, currentDir) != 0) return;
  const char* current = currentDir.c_str();
  bool bare = !std::strpbrk(name, "\\:");
  char absolute[kDosPathMax + 1];
  std::strcpy(absolute, name);
  if (!ResolvePath(absolute, current)) return;
  char probe[kStatNameBuffer];
  DosFileStatus status{};
  std::strcpy(probe, absolute);
  if (bare && Settings.DocumentPath[0] && StatFileAnsi(probe, &status) != 0) {
    char inDocs[kDosPathMax + 1];
    std::strcpy(inDocs, name);
    if (ResolvePath(inDocs, Settings.DocumentPath) && ChangeDirectory(Settings.DocumentPath) == 0) {
      std::strcpy(name, inDocs);
      return;
    }
  }
  std::strcpy(name, absolute);
}

// Whether the command line's name, without the extension it was given,
// names a directory.
bool NamesADirectory(const char* name) {
  char probe[kStatNameBuffer];
  lstrcpyn(probe, name, sizeof probe);
  char* dot = std::strrchr(probe, '.');
  if (dot && !std::strpbrk(dot, "\\:")) *dot = 0;
  std::string current;
  if (DosGetCurrentDirectory(0, current) != 0 || !ResolvePath(probe, current.c_str())) return false;
  DosFileStatus status{};
  return StatFileAnsi(probe, &status) == 0 && (status.mode & DOS_STAT_DIRECTORY);
}

// The keyboard's function keys, from the keyboard module where it says.
int CountFunctionKeys() {
  char module[16], entry[32];
  LoadResString(kStrKeyboardModule, module, sizeof module);
  LoadResString(kStrKeyboardTypeEntry, entry, sizeof entry);
  using KeyboardTypeProc = int (*)(int);
  HMODULE keyboard = GetModuleHandle(module);
  if (auto type = keyboard ? ProcAs<KeyboardTypeProc>(GetProcAddress(keyboard, entry)) : nullptr) return type(2);
  return GetKeyboardType(2);
}

// The slots against the program's icon definitions, which are let go
// again (the Icons dialog reads them for its own time).
void ResolveIconSlots() {
  std::vector<IconDefinition> definitions = LoadIconDefinitions();
  for (int slot = 0; slot < kIconSlotCount; ++slot)
    Startup.IconSlots[slot] = ResolveIconSlot(Settings.IconSlotValues[slot], definitions);
}

// The separator and the items of Control Panel and Print Manager at the
// end of the system menu. This system has no control panel of its own:
// its item is offered only where such a program is found.
void AddSystemMenuItems() {
  HMENU system = GetSystemMenu(Frame.Window, FALSE);
  if (!system) return;
  char text[64];
  AppendMenu(system, MF_SEPARATOR, 0, nullptr);
  LoadResString(kStrControlPanelProgram, text, sizeof text);
  if (FindProgramFile(text, nullptr)) {
    LoadResString(kStrControlPanelItem, text, sizeof text);
    AppendMenu(system, MF_STRING, kSysControlPanel, text);
  }
  LoadResString(kStrPrintManagerItem, text, sizeof text);
  AppendMenu(system, MF_STRING, kSysPrintManager, text);
}

// The program's private clipboard formats; their numbers are the same in
// every process (global atoms).
void RegisterClipboardFormats() {
  constexpr WORD kNames[] = {kStrTextFormat, kStrFrameFormat, kStrTabRulerFormat, kStrLinkFormat};
  UINT* formats[] = {&Startup.TextFormat, &Startup.FrameFormat, &Startup.TabRulerFormat, &Startup.LinkFormat};
  for (int i = 0; i < 4; ++i) {
    char name[64];
    LoadResString(kNames[i], name, sizeof name);
    *formats[i] = RegisterClipboardFormat(name);
  }
}

// The layout view composed on the first document's first page and shown
// whole again.
void ShowFirstPage() {
  if (!View.LayoutWindow) return;
  ShowCaretPage(1);
  SetZoom(View.ZoomCommand);
  InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  FillStylesBox();
}

// The frame window's set-up: fonts, the view's settings, the system menu,
// the clipboard formats, the child windows and the panes.
bool SetUpFrameWindow() {
  // The symbol and icon faces are the program's own, beside it.
  AddSymbolFace();
  AddProgramFace(kIconFaceFile);
  Startup.SymbolFont = CreateSymbolFont(kStrSymbolFace);
  Startup.SideFont = CreateSymbolFont(kStrSideFace);
  // Layout mode: the draft view comes with its own window.
  SetViewMode(kViewModeLayout);
  Startup.FunctionKeys = CountFunctionKeys();
  SetFunctionKeyCount(Startup.FunctionKeys);
  ResolveIconSlots();
  LoadViewProfile();
  Startup.ScreenFontSizeClass = ScreenFontSizeClass(Frame.Window);
  Startup.SymbolFontFileAdded = LoadScreenFonts(1, Startup.ScreenFontSizeClass);
  AddSystemMenuItems();
  RegisterClipboardFormats();
  if (!(CommandLine.Switches & kSwitchNoLogo)) DrawStartupLogo(Frame.Window, Startup.ScreenFontSizeClass);
  if (!CreateChildWindows(Frame.Window)) return false;
  InstallProgramHooks();
  if (!HostPanes(Frame.Window)) return false;
  LayoutPanes();
  ShowPanes();
  return true;
}

bool StartInstance(int showCommand) {
  if (!LoadHookLibrary(Startup.Instance)) return false;
  // A start that fails before the hooks are installed still says why.
  InstallReportBoxes();
  LoadFixedStrings();
  ReadProfileSettings();
  ReadIntlSettings();
  if (!CreateFrameWindow(showCommand)) {
    ReportOutOfMemory(10);
    return false;
  }
  // The picture-type registry and the picture libraries' stream callbacks.
  InitPictureObjects();
  StartDdeConversations();
  bool mailOn = InitMail() == 1;
  Startup.Menu = LoadFrameMenu(mailOn);
  if (!Startup.Menu) {
    ReportOutOfMemory(10);
    return false;
  }
  SetMenu(Frame.Window, Startup.Menu);
  if (!SetUpFrameWindow()) {
    ReportOutOfMemory(10);
    return false;
  }
  Startup.Accelerators = LoadAccelerators(Startup.Instance, MAKEINTRESOURCE(kAcceleratorsFrame));
  InitRecordPools();
  StartReflowTimer();
  // Every table filled: an empty slot is found here, not at a key that
  // does nothing.
  CheckHookTables();
  Startup.StartingUp = false;

  if (CommandLine.RefusedName[0]) {
    char text[kMessageBufferBytes];
    FormatResString(kMsgNameTooLong, text, CommandLine.RefusedName);
    AppMessageBox(Frame.Window, text, ProgramTitle(), kMbIconExclamation, 0);
  }
  char name[kDosPathMax + 1];
  std::strcpy(name, CommandLine.DocumentName);
  bool namedADirectory = name[0] && NamesADirectory(name);
  if (name[0]) ResolveFirstDocument(name);
  Startup.NamedDocumentOpened = OpenFirstDocument(name, namedADirectory) && name[0];
  ShowFirstPage();
  // The frame may hold the focus from before the view existed: the caret
  // is made now then.
  if (GetFocus() == Frame.Window)
    CreateTextCaret(true);
  else
    SetFocus(Frame.Window);
  if (CommandLine.DocumentName[0]) RefreshCursorShape();
  if (CommandLine.Switches & kSwitchPrint) {
    // Only a document that was opened is printed; otherwise the instance
    // that was started to print ends, and says so.
    if (Startup.NamedDocumentOpened) {
      PostMessage(Frame.Window, WM_COMMAND,
                  (CommandLine.Switches & kSwitchMergePrint) ? kCmdMergeAndPrint : kCmdPrintDocument, 0);
    } else {
      ReportNothingPrinted(name);
      PostMessage(Frame.Window, WM_CLOSE, 0, 0);
    }
  }
  return true;
}

}  // namespace

void RefreshCursorShape() {
  if (!GetSystemMetrics(SM_MOUSEPRESENT)) return;
  POINT at;
  if (!GetCursorPos(&at)) return;
  HWND under = WindowFromPoint(at);
  if (!under) return;
  if (under == View.LayoutWindow)
    SendMessage(under, WM_MOUSEMOVE, 0, 0);
  else
    SendMessage(under, WM_SETCURSOR, 0, 0);
}

bool PasteAndSaveForMail(const char* file) {
  lstrcpyn(DocumentFile.DocumentName, file, sizeof DocumentFile.DocumentName);
  lstrcpyn(DocumentFile.SaveTargetName, file, sizeof DocumentFile.SaveTargetName);
  SetDocumentTitle(DocumentFile.DocumentName);
  SendMessage(Frame.Window, WM_COMMAND, kCmdPaste, 0);
  SendMessage(Frame.Window, WM_COMMAND, kCmdSave, 0);
  return DocumentText.DocumentModified == 0;
}

IconSlot ResolveIconSlot(int value, std::span<const IconDefinition> definitions) {
  if (value < 0) return {};
  if (std::size_t(value) < definitions.size()) return {definitions[value].command, definitions[value].glyph};
  for (const IconDefinition& d : definitions)
    if (d.command == value) return {d.command, d.glyph};
  return {};
}

namespace {

bool DocumentFileExists(const char* name) {
  char probe[kStatNameBuffer];
  DosFileStatus status{};
  lstrcpyn(probe, name, sizeof probe);
  return StatFileAnsi(probe, &status) == 0;
}

// A named document that is not there: an untitled document, and the
// question whether to create it; Yes saves the empty document under the
// name at once. When the name was a directory's, Enter does not make a
// document beside it: No is the default.
void OfferToCreate(const char* name, bool namedADirectory) {
  // The template's records only: its text is the document's only when
  // the New dialog asks for it.
  LoadDocumentFile("", nullptr);
  OpenFormatDevice(0);
  char text[kMessageBufferBytes];
  FormatResString(kMsgCreateMissingDocument, text, name);
  WORD style = WORD(kMbYesNo | kMbIconQuestion | (namedADirectory ? MB_DEFBUTTON2 : 0));
  if (AppMessageBox(Frame.Window, text, ProgramTitle(), style, kHelpCreateMissingDocument) != kIdYes) return;
  lstrcpyn(DocumentFile.SaveTargetName, name, sizeof DocumentFile.SaveTargetName);
  if (SaveDocument(false, false)) lstrcpyn(DocumentFile.DocumentName, name, sizeof DocumentFile.DocumentName);
}

}  // namespace

BOOL OpenFirstDocument(const char* name, bool namedADirectory) {
  FreeOpenDocument();
  lstrcpyn(Document.StyleSheetName, Settings.DefaultTemplate, sizeof Document.StyleSheetName);
  if (name[0] && !DocumentFileExists(name)) {
    OfferToCreate(name, namedADirectory);
    ShowDocumentTitle();
    return FALSE;
  }
  Stream* body = nullptr;
  BOOL opened = FALSE;
  if (name[0]) GuardDocumentFile(name);
  if (name[0] && LoadDocumentFile(name, &body)) {
    lstrcpyn(DocumentFile.DocumentName, name, sizeof DocumentFile.DocumentName);
    opened = TRUE;
  } else {
    if (name[0] && (DocumentFile.DocumentFlags & kDocumentNetworkLock)) LiftNetworkLock(name);
    if (name[0]) {
      FreeOpenDocument();
      // The close forgot the template: the untitled document in its place
      // is made from the default one.
      lstrcpyn(Document.StyleSheetName, Settings.DefaultTemplate, sizeof Document.StyleSheetName);
    }
    body = nullptr;
    LoadDocumentFile("", nullptr);
  }
  Loader.BodyStream = body;
  if (body) StartBackgroundLoad();
  OpenFormatDevice(0);
  ShowDocumentTitle();
  return opened;
}

BOOL StartProgram(HINSTANCE instance, HINSTANCE prevInstance, const char* tail, int showCommand) {
  ResetStartup();
  ResetMail();
  ResetFrame();
  ResetPanes();
  Startup.Instance = instance;
  Startup.PrevInstance = prevInstance;
  Startup.StartingUp = true;
  App.AppInstance = instance;
  // The Grammar command for this session: a checker installed and not
  // running now.
  ResetGrammarChecker();
  GrammarChecker.Available = FindGrammarChecker() == 1;
  CLICKERINIT(instance);
  RegisterHelpViewer();
  RegisterFileManager();
  ResetHelperLink();
  RegisterHelperPrograms();
  ParseCommandLine(tail);
  Startup.WindowTextColour = GetSysColor(COLOR_WINDOWTEXT);
  Startup.WindowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  // Every process registers its own classes: an instance is a process.
  Startup.ClassesRegistered = RegisterFrameClass();
  if (!Startup.ClassesRegistered || !RegisterPaneClasses(instance)) return FALSE;
  if (!StartInstance(showCommand)) return FALSE;
  if (CommandLine.Switches & kSwitchMail) {
    // Its work done, the instance ends as soon as its loop runs; after a
    // failed save too, without asking about changes in a window nobody
    // sees (the save told what failed).
    if (PasteAndSaveForMail(CommandLine.MailName))
      PostMessage(Frame.Window, WM_CLOSE, 0, 0);
    else
      CloseFrameWindow();
  }
  return TRUE;
}

int RunMessageLoop() {
  MSG message;
  while (GetMessage(&message, 0, 0, 0)) DispatchAppMessage(&message);
  return int(message.wParam);
}

void ShutDown() {
  FreeMail();
  ResetAutoSave();
  ResetMerge();
  CloseHelperPrograms();
  ClearArgQueue();
  FreeDialogSubclasses();
  CloseFormatDevice();
  // The picture libraries freed without their exit entry.
  ExitPictureObjects();
  for (HFONT* font : {&Startup.SymbolFont, &Startup.SideFont})
    if (*font) {
      DeleteObject(*font);
      *font = 0;
    }
  if (Startup.WindowBrush) DeleteObject(Startup.WindowBrush);
  Startup.WindowBrush = 0;
  // Closed already when the session ended.
  if (!Frame.WindowsEnding) CloseSwapFile();
  LoadScreenFonts(0, Startup.ScreenFontSizeClass);
  if (HookLibrary) FreeHookLibrary();
  if (Startup.ClassesRegistered) {
    char className[32];
    LoadResString(kStrFrameClass, className, sizeof className);
    UnregisterClass(className, Startup.Instance);
    Startup.ClassesRegistered = false;
  }
  ReleasePanes();
  UnregisterPaneClasses(Startup.Instance);
  ResetPanes();
}

bool PrintingUnattended() {
  return (CommandLine.Switches & kSwitchPrint) && CurrentScreen() == ScreenKind::Headless;
}

namespace {

// The answer that changes nothing: Cancel, No or Abort where the box has
// it, else its only button.
int UnattendedAnswer(WORD style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return kIdNo;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return kIdOk;
  }
}

}  // namespace

// An instance started to print tells every message on the standard error
// as well, so that a batch that printed nothing says why. Without a
// screen no one answers a box, nor does anyone answer for the end of a
// session nobody answered: the text goes to the standard error and the
// box takes the answer that changes nothing, so a batch ends (with its
// status) instead of waiting.
int ShowProgramMessageBox(HWND owner, LPCSTR text, LPCSTR caption, WORD style) {
  bool unattended = PrintingUnattended() || Frame.NobodyAnswers;
  if (unattended || (CommandLine.Switches & kSwitchPrint))
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  if (unattended) return UnattendedAnswer(style);
  return ShowPlatformMessageBox(owner, text, caption, style);
}

bool SomeoneCanAnswer() {
  return !Frame.NobodyAnswers && (CurrentScreen() != ScreenKind::Headless || ShowMessageBox != &ShowProgramMessageBox);
}

int WinMain(HINSTANCE instance, HINSTANCE prevInstance, const char* tail, int showCommand) {
  ShowMessageBox = ShowProgramMessageBox;
  EnableSessionEndSignals();
  if (!StartProgram(instance, prevInstance, tail, showCommand)) return 1;
  int code = RunMessageLoop();
  ShutDown();
  return code;
}
