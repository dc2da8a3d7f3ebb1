// Electronic mail through the outside mail module MAIL.DLL, loaded from
// the program directory at start-up and called by ordinal: the E-Mail
// menu's commands, their dialogs, the login, the new-mail timer and the
// settings kept under the profile's "mail" and "MHS Path" keys.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/dialog.h"

// The option word (bit 15 always set).
constexpr WORD kMailEnabled = 0x01;
constexpr WORD kMailPlainText = 0x02;
constexpr WORD kMailAutoLogin = 0x04;
constexpr WORD kMailKeepGraphics = 0x08;
constexpr WORD kMailNotify = 0x10;
constexpr WORD kMailKeepStyles = 0x20;
constexpr WORD kMailOptionsMark = 0x8000;
constexpr WORD kMailDefaultOptions = 0x8019;
// The state flags.
constexpr BYTE kMailUsable = 0x10;
constexpr BYTE kMailNewWaiting = 0x20;
constexpr BYTE kMailMenuOn = 0x80;

constexpr WORD kMsgInvalidLogin = 815;
constexpr WORD kStrMhsPathKey = 816;
constexpr WORD kMsgInvalidMhsPath = 817;
constexpr WORD kStrNoMhsPath = 830;
constexpr WORD kMsgSavedBeforeMail = 833;
constexpr WORD kHelpInvalidLogin = 1270;
constexpr WORD kHelpInvalidMhsPath = 1271;
constexpr WORD kHelpSavedBeforeMail = 1277;
constexpr WORD kBitmapNewMail = 1164;

constexpr WORD kDlgSendDocument = 1157;
constexpr int kIdMailSendAsText = 240;
constexpr int kIdMailSendGraphics = 250;
constexpr int kIdMailSendStyles = 260;
constexpr WORD kDlgSendSelection = 1158;
constexpr int kIdMailSelectionAsText = 270;
constexpr WORD kDlgMailOptions = 1159;
constexpr int kIdMailPath = 220;
constexpr int kIdMailEnable = 160;
constexpr int kIdMailAutoLogin = 170;
constexpr int kIdMailNotify = 180;
constexpr int kIdMailPlainText = 200;
constexpr int kIdMailKeepGraphics = 210;
constexpr int kIdMailKeepStyles = 230;

// The menu bar's popup that holds the E-Mail commands, by position.
constexpr int kEmailPopupPosition = 7;
constexpr UINT kMailTimer = 0x4D4C;
constexpr UINT kMailTimerMs = 60000;
// New mail is asked for on every fifth tick.
constexpr int kMailCheckTicks = 5;
// The longest wait for the instance that writes the selection's document.
constexpr DWORD kMailInstanceWaitMs = 60000;

struct MailState {
  HINSTANCE Module = 0;
  // The login's name, filled by the module; byte 9 is always 0.
  char UserName[10] = "";
  WORD Options = kMailDefaultOptions;
  BYTE Flags = 0;
  int HookLevel = 0;
  UINT Timer = 0;
  int Ticks = 0;
  HBITMAP Indicator = 0;
  // The choices of the last send dialog.
  bool PlainText = false;
  bool KeepGraphics = false;
  bool KeepStyles = false;
  bool Cancelled = false;
  // Dialog 1159's working copy and the path it started with.
  WORD WorkingOptions = 0;
  char StartPath[80] = "";
};
extern MailState Mail;
void ResetMail();

// The profile's "mail" value and the option word, each from the other.
WORD MailOptionsFromValue(int value);
int MailValueFromOptions(WORD options);

// Loads the module and reads the settings; 1 when the E-Mail menu stays.
int InitMail();
// The timer stopped and the module let go.
void FreeMail();
void StartMailTimer();
void StopMailTimer();
void CHECKMAIL(HWND window, UINT message, UINT id, DWORD time);
// The new-mail indicator in the frame's caption, left of its buttons,
// while new mail is flagged; where it goes in window coordinates.
void DrawMailIndicator(HWND frame);
RECT MailIndicatorRect(HWND frame);
// Takes the E-Mail popup off the menu bar, or puts it back at its place.
void ToggleMailMenu();

// The side-file extensions (".G01") the document file's "[files]"
// section lists; their count.
int CountSideFiles(const char* documentFile, std::vector<std::string>* extensions);
// The document's name without the extension of its file part.
std::string SideFileBase(const char* documentFile);

LONG CmdReadMail(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdSendDocument(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdSendSelectedText(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdSendMessage(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdSendMail(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdAddressBook(HINSTANCE, HWND, WORD, LPARAM, LONG);
LONG CmdMailOptions(HINSTANCE, HWND, WORD, LPARAM, LONG);
BOOL MAILDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SELECTTEXTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL MAILOPTIONSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
