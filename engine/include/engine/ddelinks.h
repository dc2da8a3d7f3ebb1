// The document's table of DDE links: one moveable global block of entries,
// each a 12-byte header and the application, topic and item names, ended by
// an entry whose length is 0xFFFF. The conversations themselves belong to
// the DDE client; here is only what the text needs of the table.
#pragma once

#include "platform/types.h"

struct DdeLink {
  WORD id;            // unique in the document, from 1
  WORD kind;          // 1 frame picture, 2 text, 3 table
  WORD owner;         // the frame of a picture link, else 0
  WORD conversation;  // the conversation window while active, else 0
  WORD advise;        // the item atom of the standing advise, else 0
  WORD length;        // 12 + the names (made even); 0xFFFF ends the table
};
static_assert(sizeof(DdeLink) == 12);

constexpr WORD kDdeLinkEnd = 0xFFFF;
constexpr WORD kDdePictureLink = 1;
constexpr WORD kDdeTextLink = 2;

// The document's link table and the id the next link gets.
struct DdeLinkState {
  HGLOBAL DdeLinkTable = 0;
  WORD NextDdeLinkId = 1;
};
extern DdeLinkState DdeLinks;

// Appends an entry with the header's kind, owner, conversation and advise
// and the given names; the new id in the low word, the high word nonzero
// on success (0 when memory fails).
DWORD AddDdeLink(const DdeLink& header, const char* names, WORD namesLength);
// The entry, with the table locked until UnlockDdeLinkTable; null (the
// table unlocked) for an unknown id.
DdeLink* LockDdeLink(WORD id);
void UnlockDdeLinkTable();
BOOL RemoveDdeLink(WORD id);
WORD FindDdeLink(WORD kind, WORD owner);
using DdeLinkVisitor = BOOL (*)(WORD id, LPARAM arg);
void ForEachDdeLink(DdeLinkVisitor visit, LPARAM arg);
// Ends the link's conversation: its conversation and advise are cleared.
// Sending UNADVISE and TERMINATE is the DDE client's (EndDdeConversation).
BOOL DeactivateDdeLink(WORD id);
void DeactivateAllDdeLinks();
void FreeDdeLinkTable();
// The DDE client's end of a conversation; null until that client exists.
extern void (*EndDdeConversation)(WORD conversation, WORD adviseAtom);
