// DDE conversations: the conversation windows, the server's System and
// RemoteControl topics, the waits for a partner's reply and the end of a
// conversation. The server only reads: it never runs what a peer sends.
#include "shell/ddeserver.h"

#include <cstdio>
#include <cstring>

#include "engine/streams.h"
#include "platform/atoms.h"
#include "platform/clipboard.h"
#include "platform/ddetransport.h"
#include "platform/dialog.h"
#include "platform/memory.h"
#include "platform/queue.h"
#include "platform/strings.h"
#include "platform/timever.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/ddelink.h"
#include "shell/dialogs.h"
#include "shell/frame.h"

// Holds both ends of DDE conversations, each in an unshown child window of the frame whose window
// words keep the partner, flags and state. An INITIATE that names this program and a known topic
// gets such a window, and the partner's later messages reach DDEWINDOWPROC, which passes requests
// and advises to the answering functions. The shared DdeServer record names the one window holding
// the Menus advise and the one window whose reply is awaited. WaitForConversation and
// TerminateConversation run their own message loops, so other code can run before they return.
// StartDdeConversations clears the shared state, and CloseDdeConversations ends the open
// conversations before it closes the transport.
DdeServerState DdeServer;

void ResetDdeServer() { DdeServer = DdeServerState{}; }

namespace {

constexpr WORD kStrConversationClass = 723;

// The name is loaded on the first call and kept in a static buffer, so callers share it and must
// not free it. A load that leaves the buffer empty is tried again on the next call.
const char* ConversationClass() {
  static char name[32];
  if (!name[0]) LoadResString(kStrConversationClass, name, sizeof name);
  return name;
}

// The class is the panes' (string 723), with DDEWINDOWPROC.
// The server's names: two topics, the RemoteControl item, five System items.
constexpr const char* kTopicSystem = "System";
constexpr const char* kTopicRemoteControl = "RemoteControl";
constexpr const char* kItemMenus = "Menus";
constexpr const char* kSystemItems[] = {"SysItems", "Topics", "ReturnMessage", "Status", "Formats"};

WORD Flags(HWND h) { return GetWindowWord(h, kDdeFlagsWord); }
// The partner's handle is stored in a 16-bit window word, so a handle must fit in 16 bits to
// survive the round trip.
HWND Partner(HWND h) { return HWND(GetWindowWord(h, kDdePartnerWord)); }
WORD State(HWND h) { return GetWindowWord(h, kDdeStateWord); }
void SetState(HWND h, WORD state) { SetWindowWord(h, kDdeStateWord, state); }

// Compares by text, since the peer made the atom. A zero or unknown atom matches no name, so a
// caller that wants zero to mean "anything" has to test for it first, as AnswerDdeInitiate does
// for the application.
bool AtomIs(ATOM atom, const char* name, bool ignoreCase) {
  char text[kAtomNameMax + 1] = {};
  if (!atom || !GlobalGetAtomName(atom, text, sizeof text)) return false;
  return ignoreCase ? lstrcmpi(text, name) == 0 : std::strcmp(text, name) == 0;
}

bool IsDdeMessage(UINT message) { return message >= WM_DDE_FIRST && message <= WM_DDE_LAST; }

// An answer is posted; when it cannot be, what it carries goes here.
void PostAck(HWND partner, HWND from, WORD status, WORD high) {
  // A posted atom belongs to the receiver, which deletes it; here it is deleted only when the post
  // failed. The high word must therefore be an atom or zero, not a memory handle.
  if (!PostMessage(partner, WM_DDE_ACK, from, MAKELPARAM(status, high)) && high) GlobalDeleteAtom(high);
}

// The text a System item answers with; false for an unknown item.
bool SystemItemText(HWND hwnd, ATOM item, char* text, int size) {
  if (AtomIs(item, "SysItems", true)) {
    text[0] = 0;
    for (const char* name : kSystemItems) {
      // The third argument is the room left, less one for the terminator. The five names joined by
      // tabs come to 44 characters, well within the caller's 128 bytes.
      if (text[0]) std::strncat(text, "\t", size - std::strlen(text) - 1);
      std::strncat(text, name, size - std::strlen(text) - 1);
    }
  } else if (AtomIs(item, "Topics", true)) {
    std::snprintf(text, size, "%s\t%s", kTopicSystem, kTopicRemoteControl);
  } else if (AtomIs(item, "ReturnMessage", true)) {
    // Joins the two halves and reads them as a signed 32-bit number: 0xFFFF and 0xFFFF give -1,
    // and the zeros of a new conversation give 0.
    long value = long(std::int32_t(MAKELONG(GetWindowWord(hwnd, kDdeReturnLowWord), GetWindowWord(hwnd, kDdeReturnHighWord))));
    std::snprintf(text, size, "%ld", value);
  } else if (AtomIs(item, "Status", true)) {
    std::snprintf(text, size, "%s", DocumentText.DocumentModified ? "1" : "0");
  } else if (AtomIs(item, "Formats", true)) {
    std::snprintf(text, size, "%d", int(CF_TEXT));
  } else {
    return false;
  }
  return true;
}

// Data goes out only for a known item, as CF_TEXT, on the System topic; everything else ends in a
// negative ACK. The request's item atom is handed back in either answer, so no new atom is made.
void AnswerRequest(HWND hwnd, HWND partner, LPARAM lParam) {
  WORD format = LOWORD(lParam);
  ATOM item = HIWORD(lParam);
  char text[128];
  HGLOBAL data = 0;
  if ((Flags(hwnd) & kDdeSystemTopic) && format == CF_TEXT && SystemItemText(hwnd, item, text, sizeof text)) {
    DWORD length = DWORD(std::strlen(text));
    // Two bytes of status, two of format, then the text with its terminator: the one-character
    // Status answer takes 6 bytes.
    data = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 4 + length + 1);
    if (auto* p = static_cast<BYTE*>(GlobalLock(data))) {
      // A response the receiver frees: nobody else holds it.
      WORD status = kDdeResponse | kDdeRelease;
      std::int16_t cf = CF_TEXT;
      std::memcpy(p, &status, 2);
      std::memcpy(p + 2, &cf, 2);
      std::memcpy(p + 4, text, length + 1);
      GlobalUnlock(data);
    } else if (data) {
      // A block that cannot be locked is dropped and data set to zero, which leads to the same
      // negative ACK as an unknown item.
      GlobalFree(data);
      data = 0;
    }
  }
  if (!data) {
    PostAck(partner, hwnd, 0, item);
    return;
  }
  if (!PostMessage(partner, WM_DDE_DATA, hwnd, MAKELPARAM(data, item))) {
    // Nobody received the message, so both the block and the atom are still ours to release.
    GlobalFree(data);
    GlobalDeleteAtom(item);
  }
}

// Accepting an advise takes over the options block and frees it. A refusal leaves the block alone,
// because by DDE convention it then stays with the sender.
void AnswerAdvise(HWND hwnd, HWND partner, LPARAM lParam) {
  HGLOBAL options = LOWORD(lParam);
  ATOM item = HIWORD(lParam);
  WORD status = 0;
  std::int16_t format = 0;
  // A block too small for both words is not read. The format then stays 0, which is not CF_TEXT,
  // and the advise is refused.
  if (GlobalSize(options) >= 4)
    if (auto* p = static_cast<const BYTE*>(GlobalLock(options))) {
      std::memcpy(&status, p, 2);
      std::memcpy(&format, p + 2, 2);
      GlobalUnlock(options);
    }
  // One Menus advise exists at a time for the whole program. A second is refused even when the
  // window that already holds the advise asks again.
  bool menusFree = !DdeServer.MenusAdvise;
  if ((Flags(hwnd) & kDdeRemoteControlTopic) && AtomIs(item, kItemMenus, true) && menusFree && format == CF_TEXT) {
    DdeServer.MenusAdvise = hwnd;
    SetState(hwnd, kDdeMenusAdvised);
    SetWindowWord(hwnd, kDdeAdviseOptionsWord, status);
    GlobalFree(options);
    PostAck(partner, hwnd, kDdeAckPositive, item);
    return;
  }
  PostAck(partner, hwnd, 0, item);
}

// Only the conversation that holds the Menus advise can give it up, which frees the place for
// another. A zero item matches nothing and is refused.
void AnswerUnadvise(HWND hwnd, HWND partner, LPARAM lParam) {
  ATOM item = HIWORD(lParam);
  if ((Flags(hwnd) & kDdeRemoteControlTopic) && AtomIs(item, kItemMenus, false) && DdeServer.MenusAdvise == hwnd) {
    DdeServer.MenusAdvise = 0;
    SetState(hwnd, kDdeInitiating);
    PostAck(partner, hwnd, kDdeAckPositive, item);
    return;
  }
  PostAck(partner, hwnd, 0, item);
}

void PartnerTerminated(HWND hwnd, HWND partner) {
  // kDdeEnding means our own TERMINATE has already gone out, so the partner's is the reply to it
  // and gets no further one.
  if (!(Flags(hwnd) & kDdeEnding)) PostMessage(partner, WM_DDE_TERMINATE, hwnd, 0);
  if (Flags(hwnd) & kDdeClient) ForgetLinkConversation(hwnd);
  DestroyWindow(hwnd);
}

// An INITIATE's answers to this client window.
void InitiateAck(HWND hwnd, HWND server, LPARAM lParam) {
  // The state stays kDdeInitiating here, so later answers take this path too. If A answers first
  // it becomes the partner; when B answers, B is sent a TERMINATE and A stays.
  if (State(hwnd) == kDdeInitiating) {
    if (!Partner(hwnd)) {
      SetWindowWord(hwnd, kDdePartnerWord, server);
    } else if (server != Partner(hwnd)) {
      // The first server wins.
      PostMessage(server, WM_DDE_TERMINATE, hwnd, 0);
    }
    // In an INITIATE's answer the low word is the application atom, not a status, and the receiver
    // deletes both atoms.
    if (LOWORD(lParam)) GlobalDeleteAtom(LOWORD(lParam));
  }
  if (HIWORD(lParam)) GlobalDeleteAtom(HIWORD(lParam));
}

// Mouse button messages and key releases that come during a wait are thrown away instead of acting
// later. Mouse moves and key presses lie outside the test and are still dispatched.
bool IsDroppedInWait(UINT message) {
  return (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) || message == WM_KEYUP;
}

}  // namespace

BOOL StartDdeConversations() {
  ResetDdeServer();
  ResetDdeLinks();
  // Without the transport the program still talks DDE inside itself.
  OpenDdeTransport();
  return TRUE;
}

void CloseDdeConversations() {
  if (Frame.Window) {
    for (HWND h = GetWindow(Frame.Window, GW_CHILD); h;) {
      // The next sibling is fetched first, because TerminateConversation destroys this window and
      // its place in the chain with it.
      HWND next = GetWindow(h, GW_HWNDNEXT);
      char name[16] = {};
      GetClassName(h, name, sizeof name);
      if (std::strcmp(name, ConversationClass()) == 0) TerminateConversation(h);
      h = next;
    }
  }
  // Closed after the loop, since the TERMINATE messages may have to travel over it.
  CloseDdeTransport();
  ResetDdeServer();
  ResetDdeLinks();
}

HWND CreateConversationWindow(HWND partner, WORD flags, WORD state) {
  if (!Frame.Window) return 0;
  HWND h = CreateWindow(ConversationClass(), "DDE", WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 200, 100,
                        Frame.Window, HMENU(kDdeConversationId), App.AppInstance, nullptr);
  if (!h) return 0;
  // These words are written after CreateWindow returns, so messages sent during creation still
  // find them zero: no partner, no topic.
  SetWindowWord(h, kDdePartnerWord, partner);
  SetWindowWord(h, kDdeFlagsWord, flags);
  SetWindowWord(h, kDdeStateWord, state);
  SetWindowWord(h, kDdeReturnLowWord, 0);
  SetWindowWord(h, kDdeReturnHighWord, 0);
  SetWindowWord(h, kDdeAdviseOptionsWord, 0);
  return h;
}

LRESULT AnswerDdeInitiate(HWND client, ATOM application, ATOM topic) {
  // OwnInitiate marks the window for which this program is itself initiating, so the program does
  // not answer its own call.
  if (!client || client == DdeServer.OwnInitiate) return 0;
  const char* service = ProgramTitle();
  if (application && !AtomIs(application, service, true)) return 0;
  WORD flags = 0;
  const char* topicName = nullptr;
  if (AtomIs(topic, kTopicSystem, true)) {
    flags = kDdeSystemTopic;
    topicName = kTopicSystem;
  } else if (AtomIs(topic, kTopicRemoteControl, true)) {
    flags = kDdeRemoteControlTopic;
    topicName = kTopicRemoteControl;
  } else {
    return 0;
  }
  // The window starts with no topic flags, so a request or advise that arrives while the ACK is
  // still being sent is refused. The topic is set once the client has taken the ACK.
  HWND conversation = CreateConversationWindow(client, 0, kDdeEstablished);
  if (!conversation) return 0;
  ATOM a = GlobalAddAtom(service), t = GlobalAddAtom(topicName);
  // Sent, not posted, because a client expects the answers before its own INITIATE call returns.
  // The client deletes the two atoms, and it may also end the conversation during this call, hence
  // the IsWindow test below.
  SendMessage(client, WM_DDE_ACK, conversation, MAKELPARAM(a, t));
  if (IsWindow(conversation)) SetWindowWord(conversation, kDdeFlagsWord, flags);
  return 1;
}

LRESULT DDEWINDOWPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND from = HWND(wParam);
  HWND partner = Partner(hwnd);
  // A reply sent to the awaited window: only the partner's DDE messages
  // count, and a TERMINATE still ends the conversation.
  if (hwnd == DdeServer.AwaitedWindow && IsDdeMessage(message) && from == partner && partner &&
      message != WM_DDE_TERMINATE) {
    // Catches a reply that was sent directly and so never shows up in the queue. It is stored
    // whole, without touching its atom or block, for WaitForConversation to hand to its caller.
    DdeServer.Reply = {hwnd, message, wParam, lParam, GetTickCount(), {}};
    DdeServer.ReplyReceived = true;
    return 1;
  }
  switch (message) {
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off. Closing
      // merely hides the window; the conversation goes on until a TERMINATE.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        ShowWindow(hwnd, SW_HIDE);
        return 0;
      }
      break;
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);
      return 0;
    case WM_DESTROY:
      // A partner that went without UNADVISE leaves no advise behind.
      if (DdeServer.MenusAdvise == hwnd) DdeServer.MenusAdvise = 0;
      // The waiting loop finds the window gone by itself; clearing the handle keeps a new window
      // that gets the same value from being taken for the awaited one.
      if (DdeServer.AwaitedWindow == hwnd) DdeServer.AwaitedWindow = 0;
      if (Flags(hwnd) & kDdeClient) ForgetLinkConversation(hwnd);
      return 0;
    case WM_DDE_TERMINATE:
      if (from == partner) PartnerTerminated(hwnd, partner);
      return 0;
    case WM_DDE_ACK:
      if (Flags(hwnd) & kDdeClient) {
        // The sender is not compared with the partner here, because while initiating the partner
        // may not be known yet.
        if (State(hwnd) == kDdeInitiating) {
          InitiateAck(hwnd, from, lParam);
        } else if (State(hwnd) == kDdeMenusAdvised && HIWORD(lParam)) {
          GlobalDeleteAtom(HIWORD(lParam));
        }
      } else if (from == partner && HIWORD(lParam)) {
        GlobalDeleteAtom(HIWORD(lParam));  // an answer nobody waits for
      }
      return 0;
    default: break;
  }
  if (!IsDdeMessage(message) || from != partner || (Flags(hwnd) & kDdeClient)) {
    // A client's advised data goes to its links; a stray block is let go.
    if (message == WM_DDE_DATA && from == partner && (Flags(hwnd) & kDdeClient)) {
      ReceiveLinkData(hwnd, partner, lParam);
      return 0;
    }
    if (message == WM_DDE_DATA && from == partner) {
      HGLOBAL data = LOWORD(lParam);
      WORD status = 0;
      if (GlobalSize(data) >= 2)
        if (auto* p = static_cast<const BYTE*>(GlobalLock(data))) {
          std::memcpy(&status, p, 2);
          GlobalUnlock(data);
        }
      if (status & kDdeAckRequested) {
        PostAck(partner, hwnd, 0, HIWORD(lParam));
      } else if (HIWORD(lParam)) {
        GlobalDeleteAtom(HIWORD(lParam));
      }
      if (status & kDdeRelease) GlobalFree(data);
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  // What gets this far is a DDE message from the partner to a server window.
  switch (message) {
    case WM_DDE_REQUEST:
      AnswerRequest(hwnd, partner, lParam);
      return 0;
    case WM_DDE_ADVISE:
      AnswerAdvise(hwnd, partner, lParam);
      return 0;
    case WM_DDE_UNADVISE:
      AnswerUnadvise(hwnd, partner, lParam);
      return 0;
    case WM_DDE_POKE:
      PostAck(partner, hwnd, 0, HIWORD(lParam));
      return 0;
    case WM_DDE_EXECUTE:
      // Never carried out: the peer hears yes, and ReturnMessage -1.
      SetWindowWord(hwnd, kDdeReturnLowWord, 0xFFFF);
      SetWindowWord(hwnd, kDdeReturnHighWord, 0xFFFF);
      // The high word is the command block going back to its owner. PostAck would not do, as it
      // would delete that handle as an atom if the post failed.
      PostMessage(partner, WM_DDE_ACK, hwnd, MAKELPARAM(kDdeExecuteAnswer, HIWORD(lParam)));
      return 0;
    default: break;
  }
  return 0;
}

// Returns TRUE with the partner's next DDE message other than TERMINATE, whether sent or posted.
// That message has not been dispatched, so its atom and block are the caller's to handle. In all
// other cases the result is FALSE and *reply is left as it was.
BOOL WaitForConversation(MSG* reply, HWND conversation) {
  HWND partner = Partner(conversation);
  DdeServer.AwaitedWindow = conversation;
  DdeServer.ReplyReceived = false;
  // The elapsed time is an unsigned difference, which stays right when the tick count wraps: from
  // 0xFFFFFFF0 to 0x10 is 32 ms.
  DWORD start = GetTickCount();
  BOOL got = FALSE;
  for (;;) {
    if (DdeServer.ReplyReceived) {
      *reply = DdeServer.Reply;
      got = TRUE;
      break;
    }
    // A partner that went or keeps silent ends the wait.
    if (!IsWindow(conversation) || !IsWindow(partner) || GetTickCount() - start >= kDdeAnswerLimitMs) break;
    MSG m;
    if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (m.message == WM_QUIT) {
      // Put back so that the outer message loop sees the quit as well.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (Dialogs.ModelessDialog && IsDialogMessage(Dialogs.ModelessDialog, &m)) continue;
    if (m.hwnd == conversation && IsDdeMessage(m.message) && HWND(m.wParam) == partner) {
      if (m.message == WM_DDE_TERMINATE) {
        // Dispatched so that the window procedure answers the partner and destroys the window; the
        // wait then ends without a reply.
        DispatchMessage(&m);
        break;
      }
      *reply = m;
      got = TRUE;
      break;
    }
    if (IsDroppedInWait(m.message)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  DdeServer.AwaitedWindow = 0;
  DdeServer.ReplyReceived = false;
  return got;
}

BOOL TerminateConversation(HWND conversation) {
  if (!IsWindow(conversation)) return 0;
  HWND partner = Partner(conversation);
  // Set before the TERMINATE is posted, so that the partner's own one, if it reaches the window
  // procedure, is not answered with a second.
  SetWindowWord(conversation, kDdeFlagsWord, Flags(conversation) | kDdeEnding);
  if (partner && PostMessage(partner, WM_DDE_TERMINATE, conversation, 0)) {
    // WaitMessage could sleep for good if the partner stays silent. The timer wakes the loop and
    // ends it at the limit.
    SetTimer(conversation, kDdeTerminateTimer, kDdeAnswerLimitMs, nullptr);
    for (;;) {
      if (!IsWindow(conversation) || !IsWindow(partner)) break;
      MSG m;
      // Takes this window's messages only; those for other windows stay queued until the
      // conversation has ended.
      if (!PeekMessage(&m, conversation, 0, 0, PM_REMOVE)) {
        WaitMessage();
        continue;
      }
      if (m.message == WM_TIMER && m.wParam == kDdeTerminateTimer) break;
      if (m.message == WM_DDE_TERMINATE && HWND(m.wParam) == partner) break;
      DispatchMessage(&m);
    }
    if (IsWindow(conversation)) KillTimer(conversation, kDdeTerminateTimer);
  }
  // The window may already be gone, because a TERMINATE that was sent instead of posted is handled
  // by the window procedure, which destroys it.
  if (IsWindow(conversation)) DestroyWindow(conversation);
  return 1;
}
