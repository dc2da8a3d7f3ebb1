// File > Links: the document's DDE links listed, updated, deactivated or
// unlinked (dialog 1129, command 115), and the offer to update them after
// a document is opened.
#pragma once

#include <string>

#include "platform/types.h"

constexpr WORD kLinksList = 25578;
constexpr WORD kLinksUnlink = 25575;
constexpr WORD kLinksUpdate = 25576;
constexpr WORD kLinksDeactivate = 25577;
// At most this many links are handed on from one press.
constexpr int kLinksAtOnce = 30;

constexpr WORD kStrLinkActive = 369;
constexpr WORD kStrLinkInactive = 370;
constexpr WORD kStrLinkFrame = 371;
constexpr WORD kStrLinkText = 372;
constexpr WORD kStrLinkTable = 373;

// The dialog's line of link id: "id kind state application topic item".
std::string LinkLine(WORD id);

BOOL DDEBOXPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The button pressed (the dialog's result) done to each link the dialog
// handed on.
LONG CmdLinks(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// After a document is opened: with any link in its table, asks 365 once;
// Yes updates every link in table order. 1 when the links were updated.
int OfferDdeLinkUpdate();
