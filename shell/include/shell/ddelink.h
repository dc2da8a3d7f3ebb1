// The DDE client: conversations with servers, the advise list, and the
// document's text and picture links (Edit > Paste Link) made, updated and
// ended.
#pragma once

#include <string>

#include "platform/types.h"

constexpr WORD kMsgCannotEstablishLink = 349;
constexpr WORD kMsgUpdateDdeLinks = 365;
constexpr WORD kMsgServerNotActive = 366;
constexpr WORD kMsgCannotLinkTo = 367;
constexpr WORD kMsgCannotLoadServer = 368;
constexpr const char* kDefaultLinkItem = "Chart";
// Of the "Link" clipboard data only this much is read.
constexpr int kLinkDataLimit = 256;

// A conversation with the first server that answers; 0 when none does.
HWND InitiateConversation(const char* application, const char* topic);
// As InitiateConversation; with nobody answering, offers to start the
// server (a plain program name only, never one of the system's own, and a
// tail that is one plain word).
HWND ConnectDdeServer(const char* application, const char* topic);
// The server's item as text (cleaned for the text); false on any other
// answer.
bool RequestLinkText(HWND conversation, const char* item, std::string* text);
// A standing advise of item as text for link id: its item atom, 0 when
// the server refused.
ATOM AdviseLinkText(HWND conversation, const char* item, WORD id);
// The same for any format the link takes (CF_TEXT, CF_METAFILEPICT,
// CF_BITMAP).
ATOM AdviseLink(HWND conversation, const char* item, WORD format, WORD id);
void Unadvise(HWND conversation, ATOM item);

// Advised data that reached a client conversation (DDEWINDOWPROC);
// returns the ACK status.
WORD ReceiveLinkData(HWND conversation, HWND partner, LPARAM lParam);
// The conversation ended from the server's side: its links lose it.
void ForgetLinkConversation(HWND conversation);

// The "Link" names on the clipboard: false unless three NUL-ended names
// lie within the first kLinkDataLimit bytes.
bool ReadLinkData(const BYTE* data, DWORD size, std::string* application, std::string* topic, std::string* item);
// Makes a text link at the caret with these names and fetches its text;
// the link id, or a negative status (-2 no link, -6 no memory).
int MakeTextLink(const std::string& application, const std::string& topic, const std::string& item);
// Makes frame show a picture link with these names (the frame's old link
// goes): the metafile or else the bitmap the server gives, updated when it
// changes. The link id, or -2 (no link is left) or -6.
int MakePictureLink(HLOCAL frame, const std::string& application, const std::string& topic, const std::string& item);
// Fetches the link's text or picture again: 1, or -2.
int UpdateLink(WORD id);
// Data that came while the text could not change, put in now when it can.
void ApplyHeldLinkData();

// Edit > Paste Link.
LONG CmdPasteLink(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// Fills the engine's EndDdeConversation.
void InstallDdeLinks();
void ResetDdeLinks();
