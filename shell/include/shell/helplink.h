// The link to the outside help program: F1 on whatever is up, help mode
// (Shift+F1) and Help > Indexed Help.
#pragma once

#include "platform/types.h"

// Posted to the help program.
constexpr UINT HM_HELP_CLIENT = 0x469;
constexpr UINT HM_HELP_REQUEST = 0x46B;
constexpr WORD kHelpShowContext = 1;
constexpr WORD kHelpIndexAfterStart = 3;
constexpr WORD kHelpIndex = 4;
constexpr WORD kStrHelpClass = 111;
constexpr WORD kStrHelpProgram = 112;
constexpr WORD kHelpCursor = 1002;
// A click on the page in help mode asks for the page's topic.
constexpr WORD kPageHelpContext = 1;

struct HelpLinkState {
  // Help mode holds one level of the help hook's nesting while it is on.
  bool ModeHoldsLevel = false;
  // An open menu holds one level.
  bool MenuHoldsLevel = false;
  // What F1 in an open menu asks about: -1 nothing, 0 the highlighted
  // sub-popup (its position in the tracked popup), else the item's id.
  int ItemForHelp = 1;
  int TrackedItem = -1;
  HMENU TrackedPopup = 0;
  int PopupKind = -1;  // the tracked popup's place in the menu bar
  int RequestsPosted = 0;
};
extern HelpLinkState HelpLink;
void ResetHelpLink();

// 1 and the help program's window in *out when it runs.
int FindHelpWindow(HWND* out);
// Starts the help program; its window (0 when it did not come up).
HWND LaunchHelpProgram();
// Finds (brought up) or starts the help program and posts it the request;
// nothing when there is no window to post to.
void PostHelpRequest(WORD kind, WORD context);
// Leaves help mode and, with post, asks for the help of the context.
void RequestHelp(WORD context, bool post, WORD kind);
// F1 and Indexed Help: with Shift, help mode; else the index (or kind).
void HandleHelpKey(WORD kind, WORD context);
int CanShowHelp();
// Escape in help mode.
void LeaveHelpMode();
// F1 while a menu, a dialog or a box is up.
void ShowContextHelp(int item, HMENU popup, int popupKind);
void ShowSystemCommandHelp(WORD command);
// At the close of the frame window.
void CloseHelpProgram();
LONG CmdHelpIndex(HINSTANCE, HWND, WORD, LPARAM, LONG);

// The frame window's part: menus tracked for F1, help mode's keys,
// commands, scrolls and cursor. TRUE when the message was taken (result
// in *result).
bool HelpFrameMessage(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The panes with a help topic of their own (the bottom row, the status
// line, the rulers, the styles list, the icon bar) are subclassed for help
// mode: the help cursor, no press acted on, and a release asks for the
// pane's help; the styles box's frame commands ask for theirs. Once,
// after the panes are made.
void HookPaneHelp();
// The help context of a pane by its child id; 0 for none.
WORD PaneHelpContext(WORD childId);
