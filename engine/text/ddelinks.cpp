// The document's DDE link table.
#include "engine/ddelinks.h"

#include <cstring>

#include "platform/memory.h"

void (*EndDdeConversation)(WORD conversation, WORD adviseAtom) = nullptr;
DdeLinkState DdeLinks{};

namespace {

// The entries are walked with a bound: a table read from a file must not
// lead the walk out of its block.
template <class Fn>
DdeLink* Walk(BYTE* base, DWORD size, Fn fn) {
  DWORD at = 0;
  while (at + sizeof(DdeLink) <= size) {
    auto* e = reinterpret_cast<DdeLink*>(base + at);
    // An entry shorter than its header also ends the walk; a length of zero would otherwise repeat
    // the same offset forever.
    if (e->length == kDdeLinkEnd || e->length < sizeof(DdeLink) || at + e->length > size)
      return nullptr;
    if (fn(e, at)) return e;
    at += e->length;
  }
  return nullptr;
}

// The callback never accepts an entry, so the walk runs to the end mark and leaves the offset
// where that mark starts, 0 for an empty table.
DWORD UsedBytes(BYTE* base, DWORD size) {
  DWORD end = 0;
  Walk(base, size, [&](DdeLink* e, DWORD at) {
    end = at + e->length;
    return false;
  });
  return end;
}

}  // namespace

DWORD AddDdeLink(const DdeLink& header, const char* names, WORD namesLength) {
  // Entries keep their headers on even addresses: an odd run of names gets
  // one more zero.
  DWORD entry = sizeof(DdeLink) + namesLength + (namesLength & 1);
  DWORD used = 0;
  if (DdeLinks.DdeLinkTable) {
    BYTE* base = static_cast<BYTE*>(GlobalLock(DdeLinks.DdeLinkTable));
    if (!base) return 0;
    used = UsedBytes(base, GlobalSize(DdeLinks.DdeLinkTable));
    GlobalUnlock(DdeLinks.DdeLinkTable);
  }
  // The extra DdeLink is room for a new end mark, since the entry is written over the old one.
  DWORD size = used + entry + sizeof(DdeLink);
  HGLOBAL table = DdeLinks.DdeLinkTable ? GlobalReAlloc(DdeLinks.DdeLinkTable, size, GMEM_MOVEABLE)
                               : GlobalAlloc(GMEM_MOVEABLE, size);
  if (!table) return 0;
  // Stored only after success: a failed GlobalReAlloc leaves the old block valid, and a successful
  // one may return another handle.
  DdeLinks.DdeLinkTable = table;
  BYTE* base = static_cast<BYTE*>(GlobalLock(table));
  DdeLink e = header;
  e.id = DdeLinks.NextDdeLinkId++;
  // The length counts the padding, so the next entry starts even: 5 bytes of names take 6.
  e.length = WORD(entry);
  std::memcpy(base + used, &e, sizeof e);
  std::memcpy(base + used + sizeof e, names, namesLength);
  if (namesLength & 1) base[used + sizeof e + namesLength] = 0;
  DdeLink end{};
  end.length = kDdeLinkEnd;
  std::memcpy(base + used + entry, &end, sizeof end);
  GlobalUnlock(table);
  // The high word of 1 keeps a success apart from the 0 that means failure.
  return MAKELONG(e.id, 1);
}

// A found entry is returned with the table still locked, and the caller must call
// UnlockDdeLinkTable when done with it. On null nothing stays locked.
DdeLink* LockDdeLink(WORD id) {
  if (!DdeLinks.DdeLinkTable || id == 0) return nullptr;
  BYTE* base = static_cast<BYTE*>(GlobalLock(DdeLinks.DdeLinkTable));
  if (!base) return nullptr;
  DdeLink* found = Walk(base, GlobalSize(DdeLinks.DdeLinkTable), [&](DdeLink* e, DWORD) { return e->id == id; });
  if (!found) GlobalUnlock(DdeLinks.DdeLinkTable);
  return found;
}

void UnlockDdeLinkTable() {
  if (DdeLinks.DdeLinkTable) GlobalUnlock(DdeLinks.DdeLinkTable);
}

BOOL RemoveDdeLink(WORD id) {
  DdeLink* e = LockDdeLink(id);
  if (!e) return FALSE;
  // This is a second lock on the same block, taken to get its base, so two unlocks follow below.
  BYTE* base = static_cast<BYTE*>(GlobalLock(DdeLinks.DdeLinkTable));
  DWORD size = GlobalSize(DdeLinks.DdeLinkTable);
  DWORD at = DWORD(reinterpret_cast<BYTE*>(e) - base);
  DWORD length = e->length;
  // The tail moves down with its end mark. The block keeps its size; UsedBytes finds the new end
  // at the next addition.
  std::memmove(base + at, base + at + length, size - at - length);
  GlobalUnlock(DdeLinks.DdeLinkTable);
  UnlockDdeLinkTable();
  return TRUE;
}

WORD FindDdeLink(WORD kind, WORD owner) {
  if (!DdeLinks.DdeLinkTable) return 0;
  BYTE* base = static_cast<BYTE*>(GlobalLock(DdeLinks.DdeLinkTable));
  if (!base) return 0;
  DdeLink* e = Walk(base, GlobalSize(DdeLinks.DdeLinkTable),
                    [&](DdeLink* l, DWORD) { return l->kind == kind && l->owner == owner; });
  WORD id = e ? e->id : 0;
  GlobalUnlock(DdeLinks.DdeLinkTable);
  return id;
}

// Visits links by id in table order until the visitor returns false. No lock is held during a
// visit.
void ForEachDdeLink(DdeLinkVisitor visit, LPARAM arg) {
  if (!DdeLinks.DdeLinkTable) return;
  // Ids first: the visitor may change the table.
  WORD ids[512];
  int n = 0;
  BYTE* base = static_cast<BYTE*>(GlobalLock(DdeLinks.DdeLinkTable));
  if (!base) return;
  Walk(base, GlobalSize(DdeLinks.DdeLinkTable), [&](DdeLink* e, DWORD) {
    if (n < 512) ids[n++] = e->id;
    return false;
  });
  GlobalUnlock(DdeLinks.DdeLinkTable);
  for (int i = 0; i < n; ++i)
    if (!visit(ids[i], arg)) return;
}

BOOL DeactivateDdeLink(WORD id) {
  DdeLink* e = LockDdeLink(id);
  if (!e) return FALSE;
  if (e->conversation && EndDdeConversation) EndDdeConversation(e->conversation, e->advise);
  // Clearing the conversation keeps a second call from ending it again. The entry itself stays in
  // the table.
  e->conversation = 0;
  e->advise = 0;
  UnlockDdeLinkTable();
  return TRUE;
}

void DeactivateAllDdeLinks() {
  ForEachDdeLink([](WORD id, LPARAM) { return DeactivateDdeLink(id); }, 0);
}

void FreeDdeLinkTable() {
  if (DdeLinks.DdeLinkTable) GlobalFree(DdeLinks.DdeLinkTable);
  DdeLinks.DdeLinkTable = 0;
  // Numbering restarts at 1 because 0 stands for no link in LockDdeLink and FindDdeLink.
  DdeLinks.NextDdeLinkId = 1;
}
