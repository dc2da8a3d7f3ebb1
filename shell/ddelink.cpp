// The DDE client: conversations with servers, requests and advises, and
// the document's text and picture links. Advised data changes them only when
// nothing holds its paragraphs (no command, dialog, wait, print or load):
// otherwise the latest value of each link waits and goes in after.
#include "shell/ddelink.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "docfile/links.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/documenttext.h"
#include "engine/linktext.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "platform/atoms.h"
#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/metafile.h"
#include "platform/queue.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "shell/autosave.h"
#include "shell/ddelinkpic.h"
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

// The latest value of a link that came while the document could not
// change: its text, or the picture already written for its frame.
struct HeldValue {
  WORD link;
  bool picture;
  std::string text;
  LinkPicture written;
};

struct DdeLinkClientState {
  std::vector<AdviseEntry> Advises;  // most recent first
  std::vector<HeldValue> Held;
  UINT HeldTimer = 0;
};

// A DATA block's value: the text, or the picture handle it names.
struct LinkValue {
  WORD format = 0;
  std::string text;
  WORD handle = 0;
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

HLOCAL PictureLinkFrame(WORD id) {
  DdeLink* link = LockDdeLink(id);
  if (!link) return 0;
  HLOCAL frame = link->kind == kDdePictureLink ? HLOCAL(link->owner) : HLOCAL(0);
  UnlockDdeLinkTable();
  return frame;
}

void PutHeld(const HeldValue& v) {
  if (!v.picture) {
    PutLinkText(v.link, v.text);
    return;
  }
  // The link (and with it its frame) may have gone while the value waited.
  HLOCAL frame = PictureLinkFrame(v.link);
  if (!frame || !PutLinkPicture(frame, v.written)) DropLinkPicture(v.written);
}

void PutOrHold(HeldValue v) {
  if (TextMayChangeNow()) {
    PutHeld(v);
    ShowLinkText();
    return;
  }
  auto it = std::find_if(Client.Held.begin(), Client.Held.end(), [&](const HeldValue& h) { return h.link == v.link; });
  if (it != Client.Held.end()) {
    if (it->picture) DropLinkPicture(it->written);
    *it = std::move(v);
  } else {
    Client.Held.push_back(std::move(v));
  }
  if (!Client.HeldTimer)
    Client.HeldTimer = SetTimer(0, 0, kHeldRetryMs, [](HWND, UINT, UINT, DWORD) { ApplyHeldLinkData(); });
}

// The picture handle of a value, deleted when the block said the receiver
// frees it.
void ReleasePictureValue(const LinkValue& v) {
  if (v.format == CF_BITMAP && v.handle) DeleteObject(v.handle);
  if (v.format == CF_METAFILEPICT && v.handle) {
    if (GlobalSize(v.handle) >= sizeof(METAFILEPICT))
      if (auto* mp = static_cast<METAFILEPICT*>(GlobalLock(v.handle))) {
        HMETAFILE mf = mp->hMF;
        GlobalUnlock(v.handle);
        DeleteMetaFile(mf);
      }
    GlobalFree(v.handle);
  }
}

// The picture of a value written for link id: false when it is none the
// link can show (after message 90 for a bitmap too large).
bool WriteValuePicture(const LinkValue& v, LinkPicture* out) {
  if (v.format == CF_METAFILEPICT) return WriteLinkMetafile(v.handle, out);
  if (v.format == CF_BITMAP) return WriteLinkBitmap(v.handle, out);
  return false;
}

// A value for link id handed on to its text or its frame (now, or when
// the document may change); false when the link cannot take it.
bool TakeValue(WORD id, const LinkValue& v) {
  if (v.format == CF_TEXT) {
    PutOrHold(HeldValue{id, false, v.text, {}});
    return true;
  }
  if (!PictureLinkFrame(id)) return false;
  LinkPicture written;
  if (!WriteValuePicture(v, &written)) return false;
  PutOrHold(HeldValue{id, true, {}, written});
  return true;
}

// The value of a DATA block; the block freed when it asks for that (the
// picture it names is the caller's to delete then).
bool TakeData(HGLOBAL data, LinkValue* value, WORD* status) {
  DWORD size = GlobalSize(data);
  const auto* p = static_cast<const BYTE*>(GlobalLock(data));
  if (!p || size < 4) {
    if (p) GlobalUnlock(data);
    return false;
  }
  std::memcpy(status, p, 2);
  std::int16_t format;
  std::memcpy(&format, p + 2, 2);
  value->format = WORD(format);
  bool ok = false;
  if (format == CF_TEXT) {
    value->text = CleanLinkText(p + 4, size - 4);
    ok = true;
  } else if ((format == CF_BITMAP || format == CF_METAFILEPICT) && size >= 6) {
    std::memcpy(&value->handle, p + 4, 2);
    ok = value->handle != 0;
  }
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

// A request of item in format; take gets the value before the DATA is
// acknowledged, positively when it took it.
bool RequestLinkData(HWND conversation, const char* item, WORD format, const std::function<bool(const LinkValue&)>& take) {
  ATOM a = GlobalAddAtom(item);
  if (!a) return false;
  SetFlag(conversation, kDdeRequestWaiting, true);
  if (!PostMessage(Partner(conversation), WM_DDE_REQUEST, conversation, MAKELPARAM(format, a))) {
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
  LinkValue value;
  // A value of another format than asked for is none.
  bool ok = TakeData(LOWORD(reply.lParam), &value, &status) && value.format == format && take(value);
  if (status & kDdeRelease) ReleasePictureValue(value);
  AnswerData(conversation, Partner(conversation), status, ok, HIWORD(reply.lParam));
  return ok;
}

// The conversation of a link, or a new one with its server; 0 after
// message 367.
HWND LinkConversation(WORD id, const DdeLinkNames& names, ATOM* advise) {
  DdeLink* link = LockDdeLink(id);
  if (!link) return 0;
  HWND conversation = HWND(link->conversation);
  *advise = link->advise;
  UnlockDdeLinkTable();
  if (conversation && !IsWindow(conversation)) conversation = 0, *advise = 0;
  if (!conversation) conversation = ConnectDdeServer(names.application.c_str(), names.topic.c_str());
  if (!conversation)
    ShowNamedBox(kMsgCannotLinkTo, kMbIconInformation, 1104, names.application.c_str(), names.topic.c_str(),
                 names.item.c_str());
  return conversation;
}

void StoreConversation(WORD id, HWND conversation, ATOM advise) {
  if (DdeLink* link = LockDdeLink(id)) {
    link->conversation = conversation;
    link->advise = advise;
    UnlockDdeLinkTable();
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
  ATOM advise = 0;
  HWND conversation = LinkConversation(id, names, &advise);
  if (!conversation) return -2;
  const char* item = names.item.empty() ? kDefaultLinkItem : names.item.c_str();
  std::string text;
  if (!RequestLinkText(conversation, item, &text)) {
    if (advise) Unadvise(conversation, advise);
    if (IsWindow(conversation)) TerminateConversation(conversation);
    StoreConversation(id, 0, 0);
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
  StoreConversation(id, conversation, advise);
  return 1;
}

// The picture of a frame's link fetched: a metafile first, then a bitmap;
// the first the frame takes wins, and the standing advise is of that
// format.
int EstablishPictureLink(WORD id) {
  DdeLinkNames names;
  HLOCAL frame = PictureLinkFrame(id);
  if (!frame || !GetLinkNames(id, &names)) return -2;
  ATOM advise = 0;
  HWND conversation = LinkConversation(id, names, &advise);
  if (!conversation) return -2;
  const char* item = names.item.empty() ? kDefaultLinkItem : names.item.c_str();
  WORD won = 0;
  for (WORD format : {WORD(CF_METAFILEPICT), WORD(CF_BITMAP)}) {
    bool put = RequestLinkData(conversation, item, format, [&](const LinkValue& v) {
      LinkPicture written;
      if (!WriteValuePicture(v, &written)) return false;
      // Asked for by the command or the update running now: it goes in at once.
      return PutLinkPicture(frame, written);
    });
    if (put) {
      won = format;
      break;
    }
    if (!IsWindow(conversation)) break;
  }
  if (!won) {
    if (advise) Unadvise(conversation, advise);
    if (IsWindow(conversation)) TerminateConversation(conversation);
    StoreConversation(id, 0, 0);
    ShowNamedBox(kMsgCannotEstablishLink, kMbIconInformation, 1099, "");
    return -2;
  }
  if (!advise) {
    advise = AdviseLink(conversation, item, won, id);
    if (!advise) {
      TerminateConversation(conversation);
      conversation = 0;
    }
  }
  StoreConversation(id, conversation, advise);
  return 1;
}

}  // namespace

void ResetDdeLinks() {
  if (Client.HeldTimer) KillTimer(0, Client.HeldTimer);
  for (const HeldValue& v : Client.Held)
    if (v.picture) DropLinkPicture(v.written);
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
  return RequestLinkData(conversation, item, CF_TEXT, [&](const LinkValue& v) {
    *text = v.text;
    return true;
  });
}

ATOM AdviseLink(HWND conversation, const char* item, WORD format, WORD id) {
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
  std::int16_t cf = std::int16_t(format);
  std::memcpy(p, &status, 2);
  std::memcpy(p + 2, &cf, 2);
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
  Client.Advises.insert(Client.Advises.begin(), {conversation, a, format, id});
  return a;
}

ATOM AdviseLinkText(HWND conversation, const char* item, WORD id) { return AdviseLink(conversation, item, CF_TEXT, id); }

void Unadvise(HWND conversation, ATOM item) {
  WORD format = 0;  // every format, for an advise this side no longer knows
  for (const AdviseEntry& e : Client.Advises)
    if (e.conversation == conversation && e.item == item) format = e.format;
  std::erase_if(Client.Advises, [&](const AdviseEntry& e) { return e.conversation == conversation && e.item == item; });
  if (IsWindow(conversation) && IsWindow(Partner(conversation))) {
    AddAtomCount(item);  // the one the message carries
    if (PostMessage(Partner(conversation), WM_DDE_UNADVISE, conversation, MAKELPARAM(format, item))) {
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
  LinkValue value;
  WORD status = 0;
  bool ok = TakeData(LOWORD(lParam), &value, &status);
  bool taken = false;
  if (ok) {
    std::vector<WORD> links;
    for (const AdviseEntry& e : Client.Advises)
      if (e.conversation == conversation && e.item == item && e.format == value.format) links.push_back(e.link);
    for (WORD id : links) taken = TakeValue(id, value) || taken;
  }
  if (status & kDdeRelease) ReleasePictureValue(value);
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
  for (const HeldValue& v : held) PutHeld(v);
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

int MakePictureLink(HLOCAL frame, const std::string& application, const std::string& topic, const std::string& item) {
  // The frame's old link goes: one link a frame.
  if (Rec<FrameRecord>(frame)->flags & kFrameDdeLink) RemoveFrameLink(frame);
  WORD id = AddLinkWithNames(kDdePictureLink, WORD(frame), DdeLinkNames{application, topic, item});
  if (!id) return -6;
  Rec<FrameRecord>(frame)->flags |= kFrameDdeLink;
  int r = EstablishPictureLink(id);
  if (r < 0) {
    // A new picture link that never got its picture is not kept.
    RemoveDdeLink(id);
    Rec<FrameRecord>(frame)->flags &= ~kFrameDdeLink;
    return r;
  }
  MarkDocumentModified();
  return id;
}

int UpdateLink(WORD id) {
  DdeLink* link = LockDdeLink(id);
  if (!link) return -2;
  WORD kind = link->kind;
  UnlockDdeLinkTable();
  return kind == kDdePictureLink ? EstablishPictureLink(id) : EstablishTextLink(id);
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
  HLOCAL frame = FindSelectedFrame(nullptr);
  int r = frame ? MakePictureLink(frame, application, topic, item) : MakeTextLink(application, topic, item);
  EndWait();
  return r;
}
