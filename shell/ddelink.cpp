// The DDE client: conversations with servers, requests and advises, and
// the document's text links. Advised data changes the text only when
// nothing holds its paragraphs (no command, dialog, wait, print or load):
// otherwise the latest value of each link waits and goes in after.
#include "shell/ddelink.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "docfile/links.h"
#include "engine/ddelinks.h"
#include "engine/linktext.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "platform/atoms.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "platform/queue.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "shell/autosave.h"
#include "shell/ddeserver.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "view/caret.h"
#include "view/viewstate.h"

namespace {

struct AdviseEntry {
  HWND conversation;
  ATOM item;
  WORD format;
  WORD link;
};

struct DdeLinkClientState {
  std::vector<AdviseEntry> Advises;  // most recent first
  std::vector<std::pair<WORD, std::string>> Held;
  UINT HeldTimer = 0;
};
DdeLinkClientState Client;

constexpr UINT kHeldRetryMs = 100;
// The system's own programs are never started for a link.
constexpr const char* kOwnPrograms[] = {"SETUP", "SETUP2", "SNTW", "VELMORA"};

WORD Flags(HWND h) { return GetWindowWord(h, kDdeFlagsWord); }
void SetFlag(HWND h, WORD flag, bool on) {
  SetWindowWord(h, kDdeFlagsWord, on ? WORD(Flags(h) | flag) : WORD(Flags(h) & ~flag));
}
HWND Partner(HWND h) { return HWND(GetWindowWord(h, kDdePartnerWord)); }

void ShowBox(const char* text, WORD style, WORD help) { AppMessageBox(Frame.Window, text, ProgramTitle(), style, help); }

void ShowNamedBox(WORD id, WORD style, WORD help, const char* a, const char* b = "", const char* c = "") {
  char format[256] = {};
  LoadResString(id, format, sizeof format);
  char text[512];
  std::snprintf(text, sizeof text, format, a, b, c);
  ShowBox(text, style, help);
}

// A name the program may start: 1 to 8 letters or digits, no path, not
// one of the system's own; a tail of one plain word or none.
bool MayStartServer(const char* application, const char* topic) {
  size_t n = std::strlen(application);
  if (n == 0 || n > 8) return false;
  for (size_t i = 0; i < n; ++i)
    if (!std::isalnum(static_cast<unsigned char>(application[i])) && application[i] != '_') return false;
  for (const char* own : kOwnPrograms)
    if (lstrcmpi(application, own) == 0) return false;
  if (topic[0] == '/' || topic[0] == '-') return false;
  for (const char* p = topic; *p; ++p)
    if (*p == ' ' || *p == '\t') return false;
  return std::strlen(topic) <= size_t(kHelperTailMax);
}

void AddAtomCount(ATOM atom) {
  char name[kAtomNameMax + 1] = {};
  if (GlobalGetAtomName(atom, name, sizeof name)) GlobalAddAtom(name);
}

bool TextMayChangeNow() {
  // The moments an auto-save may run are the ones where nothing holds the
  // document's paragraphs.
  return AutoSaveMayRunNow();
}

void ShowLinkText() {
  if (!View.LayoutWindow) return;
  RecomputeCaretPosition();
  InvalidateRect(View.LayoutWindow, nullptr, TRUE);
}

void PutOrHold(WORD id, const std::string& text) {
  if (TextMayChangeNow()) {
    PutLinkText(id, text);
    ShowLinkText();
    return;
  }
  auto it = std::find_if(Client.Held.begin(), Client.Held.end(), [&](const auto& h) { return h.first == id; });
  if (it != Client.Held.end()) {
    it->second = text;
  } else {
    Client.Held.push_back({id, text});
  }
  if (!Client.HeldTimer)
    Client.HeldTimer = SetTimer(0, 0, kHeldRetryMs, [](HWND, UINT, UINT, DWORD) { ApplyHeldLinkData(); });
}

// The value of a DATA block; the block freed when it asks for that.
bool TakeData(HGLOBAL data, std::string* text, WORD* status) {
  DWORD size = GlobalSize(data);
  const auto* p = static_cast<const BYTE*>(GlobalLock(data));
  if (!p || size < 4) {
    if (p) GlobalUnlock(data);
    return false;
  }
  std::memcpy(status, p, 2);
  std::int16_t format;
  std::memcpy(&format, p + 2, 2);
  bool ok = format == CF_TEXT;
  if (ok) *text = CleanLinkText(p + 4, size - 4);
  GlobalUnlock(data);
  if (*status & kDdeRelease) GlobalFree(data);
  return ok;
}

void AnswerData(HWND conversation, HWND partner, WORD status, bool taken, ATOM item) {
  if (status & kDdeAckRequested) {
    if (!PostMessage(partner, WM_DDE_ACK, conversation, MAKELPARAM(taken ? kDdeAckPositive : 0, item)))
      GlobalDeleteAtom(item);
  } else {
    GlobalDeleteAtom(item);
  }
}

void EndLinkConversation(WORD conversation, WORD advise) {
  HWND h = HWND(conversation);
  if (!IsWindow(h)) return;
  if (advise) Unadvise(h, advise);
  TerminateConversation(h);
}

int EstablishTextLink(WORD id) {
  DdeLinkNames names;
  if (!GetLinkNames(id, &names)) return -2;
  DdeLink* link = LockDdeLink(id);
  if (!link) return -2;
  HWND conversation = HWND(link->conversation);
  ATOM advise = link->advise;
  UnlockDdeLinkTable();
  if (conversation && !IsWindow(conversation)) conversation = 0;
  if (!conversation) conversation = ConnectDdeServer(names.application.c_str(), names.topic.c_str());
  if (!conversation) {
    ShowNamedBox(kMsgCannotLinkTo, kMbIconInformation, 1104, names.application.c_str(), names.topic.c_str(),
                 names.item.c_str());
    return -2;
  }
  const char* item = names.item.empty() ? kDefaultLinkItem : names.item.c_str();
  std::string text;
  if (!RequestLinkText(conversation, item, &text)) {
    if (advise) Unadvise(conversation, advise);
    TerminateConversation(conversation);
    if ((link = LockDdeLink(id))) {
      link->conversation = link->advise = 0;
      UnlockDdeLinkTable();
    }
    ShowNamedBox(kMsgCannotEstablishLink, kMbIconInformation, 1099, "");
    return -2;
  }
  // Asked for by the command or the update running now: it goes in at once.
  PutLinkText(id, text);
  ShowLinkText();
  if (!advise) {
    advise = AdviseLinkText(conversation, item, id);
    if (!advise) {
      TerminateConversation(conversation);
      conversation = 0;
    }
  }
  if ((link = LockDdeLink(id))) {
    link->conversation = conversation;
    link->advise = advise;
    UnlockDdeLinkTable();
  }
  return 1;
}

}  // namespace

void ResetDdeLinks() {
  if (Client.HeldTimer) KillTimer(0, Client.HeldTimer);
  Client = DdeLinkClientState{};
}

void InstallDdeLinks() { EndDdeConversation = &EndLinkConversation; }

HWND InitiateConversation(const char* application, const char* topic) {
  HWND conversation = CreateConversationWindow(0, kDdeClient, kDdeInitiating);
  if (!conversation) return 0;
  ATOM a = GlobalAddAtom(application), t = GlobalAddAtom(topic);
  if (!a || !t) {
    if (a) GlobalDeleteAtom(a);
    if (t) GlobalDeleteAtom(t);
    DestroyWindow(conversation);
    return 0;
  }
  // The program's own main window hears this INITIATE too, and leaves it.
  DdeServer.OwnInitiate = conversation;
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, conversation, MAKELPARAM(a, t));
  DdeServer.OwnInitiate = 0;
  GlobalDeleteAtom(a);
  GlobalDeleteAtom(t);
  if (!IsWindow(conversation)) return 0;
  if (!Partner(conversation)) {
    DestroyWindow(conversation);
    return 0;
  }
  SetWindowWord(conversation, kDdeStateWord, kDdeEstablished);
  return conversation;
}

HWND ConnectDdeServer(const char* application, const char* topic) {
  if (HWND h = InitiateConversation(application, topic)) return h;
  // A name the document gave: started only as a plain program name of
  // the program directory, and only when the user says so.
  if (!MayStartServer(application, topic)) return 0;
  char program[16];
  std::snprintf(program, sizeof program, "%s.EXE", application);
  AnsiUpper(program);
  char shown[128];
  std::snprintf(shown, sizeof shown, "%s %s", program, topic);
  char format[256] = {};
  LoadResString(kMsgServerNotActive, format, sizeof format);
  char text[384];
  std::snprintf(text, sizeof text, format, shown);
  if (AppMessageBox(Frame.Window, text, ProgramTitle(), kMbYesNo | kMbIconQuestion, 1103) != kIdYes) return 0;
  if (StartHelperProgram(topic, program, 1) != 0) {
    ShowNamedBox(kMsgCannotLoadServer, kMbIconExclamation, 1105, program);
    return 0;
  }
  return InitiateConversation(application, topic);
}

bool RequestLinkText(HWND conversation, const char* item, std::string* text) {
  ATOM a = GlobalAddAtom(item);
  if (!a) return false;
  SetFlag(conversation, kDdeRequestWaiting, true);
  if (!PostMessage(Partner(conversation), WM_DDE_REQUEST, conversation, MAKELPARAM(CF_TEXT, a))) {
    GlobalDeleteAtom(a);
    SetFlag(conversation, kDdeRequestWaiting, false);
    return false;
  }
  MSG reply;
  bool got = WaitForConversation(&reply, conversation);
  if (IsWindow(conversation)) SetFlag(conversation, kDdeRequestWaiting, false);
  if (!got) return false;
  if (reply.message == WM_DDE_ACK) {
    GlobalDeleteAtom(HIWORD(reply.lParam));
    return false;
  }
  if (reply.message != WM_DDE_DATA) return false;
  WORD status = 0;
  bool ok = TakeData(LOWORD(reply.lParam), text, &status);
  AnswerData(conversation, Partner(conversation), status, ok, HIWORD(reply.lParam));
  return ok;
}

ATOM AdviseLinkText(HWND conversation, const char* item, WORD id) {
  ATOM a = GlobalAddAtom(item);
  HGLOBAL options = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 4);
  auto* p = static_cast<BYTE*>(GlobalLock(options));
  if (!a || !p) {
    if (options) GlobalFree(options);
    if (a) GlobalDeleteAtom(a);
    return 0;
  }
  // Acknowledgements asked; the 0x2000 bit passed as it always was.
  WORD status = 0xA000;
  std::int16_t format = CF_TEXT;
  std::memcpy(p, &status, 2);
  std::memcpy(p + 2, &format, 2);
  GlobalUnlock(options);
  // The advise keeps its own count of the atom; the server's ACK gives
  // the one posted back.
  GlobalAddAtom(item);
  SetFlag(conversation, kDdeAdviseWaiting, true);
  MSG reply{};
  bool posted = PostMessage(Partner(conversation), WM_DDE_ADVISE, conversation, MAKELPARAM(options, a));
  bool got = posted && WaitForConversation(&reply, conversation);
  if (IsWindow(conversation)) SetFlag(conversation, kDdeAdviseWaiting, false);
  bool positive = got && reply.message == WM_DDE_ACK && (LOWORD(reply.lParam) & kDdeAckPositive);
  if (got && reply.message == WM_DDE_ACK) GlobalDeleteAtom(HIWORD(reply.lParam));
  if (!posted) GlobalDeleteAtom(a);
  if (!positive) {
    GlobalFree(options);
    GlobalDeleteAtom(a);
    return 0;
  }
  Client.Advises.insert(Client.Advises.begin(), {conversation, a, WORD(CF_TEXT), id});
  return a;
}

void Unadvise(HWND conversation, ATOM item) {
  std::erase_if(Client.Advises, [&](const AdviseEntry& e) { return e.conversation == conversation && e.item == item; });
  if (IsWindow(conversation) && IsWindow(Partner(conversation))) {
    AddAtomCount(item);  // the one the message carries
    if (PostMessage(Partner(conversation), WM_DDE_UNADVISE, conversation, MAKELPARAM(CF_TEXT, item))) {
      MSG reply;
      if (WaitForConversation(&reply, conversation) && reply.message == WM_DDE_ACK)
        GlobalDeleteAtom(HIWORD(reply.lParam));
    } else {
      GlobalDeleteAtom(item);
    }
  }
  GlobalDeleteAtom(item);
}

WORD ReceiveLinkData(HWND conversation, HWND partner, LPARAM lParam) {
  ATOM item = HIWORD(lParam);
  std::string text;
  WORD status = 0;
  bool ok = TakeData(LOWORD(lParam), &text, &status);
  bool taken = false;
  if (ok) {
    std::vector<WORD> links;
    for (const AdviseEntry& e : Client.Advises)
      if (e.conversation == conversation && e.item == item && e.format == CF_TEXT) links.push_back(e.link);
    for (WORD id : links) {
      PutOrHold(id, text);
      taken = true;
    }
  }
  AnswerData(conversation, partner, status, taken, item);
  return taken ? kDdeAckPositive : 0;
}

void ForgetLinkConversation(HWND conversation) {
  for (auto it = Client.Advises.begin(); it != Client.Advises.end();) {
    if (it->conversation == conversation) {
      GlobalDeleteAtom(it->item);
      it = Client.Advises.erase(it);
    } else {
      ++it;
    }
  }
  ForEachDdeLink([](WORD id, LPARAM arg) -> BOOL {
    if (DdeLink* link = LockDdeLink(id)) {
      if (link->conversation == WORD(arg)) link->conversation = link->advise = 0;
      UnlockDdeLinkTable();
    }
    return TRUE;
  }, LPARAM(conversation));
}

void ApplyHeldLinkData() {
  if (!TextMayChangeNow()) return;
  if (Client.HeldTimer) {
    KillTimer(0, Client.HeldTimer);
    Client.HeldTimer = 0;
  }
  auto held = std::move(Client.Held);
  Client.Held.clear();
  for (const auto& [id, text] : held) PutLinkText(id, text);
  if (!held.empty()) ShowLinkText();
}

bool ReadLinkData(const BYTE* data, DWORD size, std::string* application, std::string* topic, std::string* item) {
  char names[kLinkDataLimit + 1] = {};
  size_t n = std::min<DWORD>(size, kLinkDataLimit);
  std::memcpy(names, data, n);
  std::string* parts[] = {application, topic, item};
  size_t at = 0;
  for (std::string* part : parts) {
    const char* end = at < n ? static_cast<const char*>(std::memchr(names + at, 0, n - at)) : nullptr;
    if (!end) return false;
    *part = std::string(static_cast<const char*>(names + at), end);
    at = size_t(end - names) + 1;
  }
  return !application->empty() && !topic->empty();
}

int MakeTextLink(const std::string& application, const std::string& topic, const std::string& item) {
  WORD id = AddLinkWithNames(kDdeTextLink, 0, DdeLinkNames{application, topic, item});
  if (!id) return -6;
  if (Selection.CaretParagraph == kNoRecord) EnsureParagraph();
  CollapseSelectionOnCaret();
  if (!InsertLinkMarks(Selection.CaretParagraph, Selection.CaretOffset, id)) {
    RemoveDdeLink(id);
    return -6;
  }
  ShowLinkText();
  int r = EstablishTextLink(id);
  return r < 0 ? r : id;
}

int UpdateLink(WORD id) {
  DdeLink* link = LockDdeLink(id);
  if (!link) return -2;
  WORD kind = link->kind;
  UnlockDdeLinkTable();
  if (kind == kDdePictureLink) return -2;  // picture links are not made by this program yet
  return EstablishTextLink(id);
}

LONG CmdPasteLink(HINSTANCE, HWND window, WORD, LPARAM, LONG) {
  std::string application, topic, item;
  bool ok = false;
  if (OpenClipboard(window)) {
    HGLOBAL data = GetClipboardData(Startup.LinkFormat);
    if (const auto* p = static_cast<const BYTE*>(GlobalLock(data))) {
      ok = ReadLinkData(p, GlobalSize(data), &application, &topic, &item);
      GlobalUnlock(data);
    }
    CloseClipboard();
  }
  if (!ok) {
    ShowResMessage(window, kMsgOutOfSystemMemory, kMbIconExclamation, 1005);
    return -6;
  }
  BeginWait();
  int r = MakeTextLink(application, topic, item);
  EndWait();
  return r;
}
