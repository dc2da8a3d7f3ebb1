// The life of one velmora process: the command line, the profile, the
// instance set-up with its frame window, the first document, the message
// loop and shut-down.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi.h"
#include "platform/types.h"

// Switch flags of the command line.
constexpr BYTE kSwitchMinimised = 0x01;
constexpr BYTE kSwitchPrint = 0x02;
constexpr BYTE kSwitchNoLogo = 0x04;
constexpr BYTE kSwitchNoDosModule = 0x08;
constexpr BYTE kSwitchMail = 0x40;
// With kSwitchPrint: the document merged with its data file and printed.
constexpr BYTE kSwitchMergePrint = 0x20;

// Room of the names the command line gives (characters, terminator apart).
constexpr int kCommandDocumentMax = 78;
constexpr int kCommandMailMax = 79;

// Strings of start-up.
constexpr WORD kStrHookLibrary = 734;
constexpr WORD kStrThesaurusProgram = 756;
constexpr WORD kStrSymbolFace = 758;
constexpr WORD kStrSideFace = 759;
constexpr WORD kStrKeyboardModule = 760;
constexpr WORD kStrKeyboardTypeEntry = 761;
constexpr WORD kStrControlPanelItem = 762;
constexpr WORD kStrPrintManagerItem = 764;
constexpr WORD kStrTextFormat = 768;
constexpr WORD kStrLinkFormat = 770;
constexpr WORD kStrFrameFormat = 771;
constexpr WORD kStrTabRulerFormat = 772;
constexpr WORD kStrUntitled = 775;
constexpr WORD kMsgNameTooLong = 790;
constexpr WORD kMsgCreateMissingDocument = 83;
constexpr WORD kHelpCreateMissingDocument = 1048;
constexpr WORD kMsgCannotCreateTemp = 136;

// What the command line asked for.
struct CommandLineState {
  BYTE Switches = 0;
  // Frame window placement in screen pixels; PlaceLeft -1: none given.
  short PlaceLeft = -1;
  short PlaceTop = 0;
  short PlaceRight = 0;
  short PlaceBottom = 0;
  char DocumentName[kCommandDocumentMax + 1] = "";
  char MailName[kCommandMailMax + 1] = "";
  // A name did not fit its room: the text that was refused, for the message.
  char RefusedName[128] = "";
};
extern CommandLineState CommandLine;
void ResetCommandLine();

// Reads the command tail (OEM set) into CommandLine; returns the handle of
// the module "MSDOS" (0 when it is not loaded).
HMODULE ParseCommandLine(const char* tail);

// The settings read from the profile section "Velmora" of WIN.INI.
constexpr int kDraftColourCount = 17;
constexpr int kFrameDefaultCount = 11;
constexpr int kIconSlotCount = 12;
struct SettingsState {
  BYTE DraftColours[kDraftColourCount] = {};
  WORD DefOptions = 79;
  WORD DefOptions1 = 2;
  WORD DefOptions2 = 8202;
  int UndoDepth = 1;
  int AutoSaveMinutes = 0;
  char DocumentPath[79] = "";
  char DefaultTemplate[13] = "default.sty";
  char TemplatePath[79] = "";
  int ViewLevel = 91;
  int SpoolCount = 10;
  int InitialView = 2;
  WORD Display = 2062;
  int DefaultImportType = 2;
  int PrintOptions = 1;
  WORD SearchState = 0x2000;
  // The defaults of a new frame (the fifth to seventh are 32-bit, the
  // others 16-bit).
  std::int32_t FrameDefaults[kFrameDefaultCount] = {1, 1, 1, 1, 0, 0xFFFFFF, 65664, 144, 144, 144, 144};
  // The icon bar's slots as the profile gives them ("side1".."side12").
  int IconSlotValues[kIconSlotCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
};
extern SettingsState Settings;
void ResetSettings();
// Reads every setting of the profile, with its default and clamps.
void ReadProfileSettings();

// An icon the icon bar can show, and a slot of the bar.
struct IconDefinition {
  WORD command;
  WORD glyph;
  WORD label = 0;  // its string's number (the Icons dialog's list)
};
struct IconSlot {
  WORD command;  // 0: empty
  WORD glyph;
};
// A profile value below the number of definitions is an index into them,
// a larger one a command id that takes its definition's glyph; a value
// that matches no definition, or is negative, empties the slot.
IconSlot ResolveIconSlot(int value, std::span<const IconDefinition> definitions);

// Start-up's own state: the instance, the objects it made, the frame.
struct StartupState {
  HINSTANCE Instance = 0;
  HINSTANCE PrevInstance = 0;
  bool StartingUp = false;
  bool ClassesRegistered = false;
  bool ThesaurusAvailable = false;
  HBRUSH WindowBrush = 0;
  COLORREF WindowTextColour = 0;
  HFONT SymbolFont = 0;
  HFONT SideFont = 0;
  HMENU Menu = 0;
  HACCEL Accelerators = 0;
  // The private clipboard formats.
  UINT TextFormat = 0, FrameFormat = 0, TabRulerFormat = 0, LinkFormat = 0;
  // 15, 22 or 30, and whether the symbol font's file was added.
  int ScreenFontSizeClass = 22;
  bool SymbolFontFileAdded = false;
  int FunctionKeys = 0;
  IconSlot IconSlots[kIconSlotCount] = {};
  // The document that start-up opened came from the command line.
  bool NamedDocumentOpened = false;
};
extern StartupState Startup;
void ResetStartup();

// Registers the classes, starts the instance, opens the first document.
// FALSE when start-up failed (nothing to shut down then).
BOOL StartProgram(HINSTANCE instance, HINSTANCE prevInstance, const char* tail, int showCommand);
// Messages until WM_QUIT through DispatchAppMessage; the quit's wParam.
int RunMessageLoop();
// Releases what start-up took, in the reverse order.
void ShutDown();
// Printing by the switch without a screen: no one answers a box or a
// dialog, each takes the answer that changes nothing.
bool PrintingUnattended();
// The program's own box procedure (WinMain installs it): without a screen
// a person sees, its boxes are the standard error's while the print switch
// runs or the frame says nobody answers, else the platform's.
int ShowProgramMessageBox(HWND owner, LPCSTR text, LPCSTR caption, WORD style);
// A person can answer a box: the boxes reach a screen a person sees, or
// another box procedure stands in for one.
bool SomeoneCanAnswer();
// The whole life of the process; its exit code.
int WinMain(HINSTANCE instance, HINSTANCE prevInstance, const char* tail, int showCommand);

// The pointer takes the shape of what lies under it after the document
// changed there.
void RefreshCursorShape();
// The instance started with /m: the file it names becomes the document's
// name, the clipboard is pasted into it and it is saved there. True when
// the save left nothing unsaved.
bool PasteAndSaveForMail(const char* file);

// Opens a document by DOS name ("" a new untitled one) as the open
// document; a document that cannot be read leaves an untitled one, one
// that is not there an untitled one after the question whether to create
// it (Yes saves it under the name; No is the default when the command
// line named a directory). The title shows what is open. TRUE when the
// named document was opened.
BOOL OpenFirstDocument(const char* name, bool namedADirectory = false);
