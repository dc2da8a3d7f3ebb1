// DDE conversations: one hidden conversation window a conversation (class
// "VlmDDEA", child 13 of the main window), the server's System and
// RemoteControl topics, and the waits for a partner's reply.
#pragma once

#include "platform/message.h"
#include "platform/types.h"

// The conversation window's words.
constexpr int kDdePartnerWord = 0;
constexpr int kDdeFlagsWord = 2;
constexpr int kDdeStateWord = 4;
constexpr int kDdeReturnLowWord = 6;
constexpr int kDdeReturnHighWord = 8;
constexpr int kDdeAdviseOptionsWord = 10;
constexpr int kDdeWindowBytes = 12;
// Flags (word 2).
constexpr WORD kDdeEnding = 0x0001;
constexpr WORD kDdeSystemTopic = 0x0002;
constexpr WORD kDdeRequestWaiting = 0x0004;
constexpr WORD kDdeAdviseWaiting = 0x0008;
constexpr WORD kDdeExecuteWaiting = 0x0010;
constexpr WORD kDdeRemoteControlTopic = 0x0020;
constexpr WORD kDdeClient = 0x8000;
// States (word 4).
constexpr WORD kDdeInitiating = 0;
constexpr WORD kDdeEstablished = 1;
constexpr WORD kDdeMenusAdvised = 2;

constexpr WORD kDdeConversationId = 13;
constexpr UINT kDdeTerminateTimer = 7;
// How long a partner may take to answer a TERMINATE, and any other reply.
constexpr DWORD kDdeAnswerLimitMs = 10000;

// DDEACK and DDEDATA status bits.
constexpr WORD kDdeAckPositive = 0x8000;
constexpr WORD kDdeAckBusy = 0x4000;
constexpr WORD kDdeExecuteAnswer = 0x80FF;
constexpr WORD kDdeAckRequested = 0x8000;
constexpr WORD kDdeRelease = 0x2000;
constexpr WORD kDdeResponse = 0x1000;

struct DdeServerState {
  // The conversation advising the Menus item (at most one).
  HWND MenusAdvise = 0;
  // The wait for a reply: the awaited window, the reply a sent message
  // brought, and whether one came.
  HWND AwaitedWindow = 0;
  MSG Reply{};
  bool ReplyReceived = false;
  // The client window of the program's own INITIATE while it is sent.
  HWND OwnInitiate = 0;
};
extern DdeServerState DdeServer;
void ResetDdeServer();

// Opens the transport to the user's other processes (the conversation
// windows' class is the panes'); CloseDdeConversations ends every
// conversation still standing and closes the transport.
BOOL StartDdeConversations();
void CloseDdeConversations();

// A hidden conversation window of the main window with its words set; 0
// when it cannot be made.
HWND CreateConversationWindow(HWND partner, WORD flags, WORD state);
// The main window's WM_DDE_INITIATE: 1 answered, 0 ignored.
LRESULT AnswerDdeInitiate(HWND client, ATOM application, ATOM topic);
LRESULT DDEWINDOWPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Waits for the partner's reply to a message just posted; TRUE with the
// reply, FALSE when the partner ended the conversation, went, or said
// nothing for kDdeAnswerLimitMs.
BOOL WaitForConversation(MSG* reply, HWND conversation);
// Ends the conversation from this side: 1, 0 when the window is gone.
BOOL TerminateConversation(HWND conversation);
