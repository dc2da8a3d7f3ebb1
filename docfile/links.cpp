// DDE link names between the files and the engine's link table.
#include "docfile/links.h"

#include <cstring>

#include "engine/ddelinks.h"

// Keeps a link's three names as NUL-ended strings right behind its DdeLink header in the engine's
// table, and converts them to and from a mark's comma-joined text.
WORD AddLinkWithNames(WORD kind, WORD owner, const DdeLinkNames& names) {
  std::string block = names.application + '\0' + names.topic + '\0' + names.item + '\0';
  // The size goes on as a WORD; a block past 65535 bytes would have its length cut by that cast.
  if (block.size() > 0xFFF0) return 0;
  DdeLink header{};
  header.kind = kind;
  header.owner = owner;
  DWORD made = AddDdeLink(header, block.data(), WORD(block.size()));
  return HIWORD(made) ? LOWORD(made) : 0;
}

bool GetLinkNames(WORD id, DdeLinkNames* names) {
  DdeLink* e = LockDdeLink(id);
  if (!e) return false;
  // The names end at the entry's end even when a NUL is missing.
  const char* at = reinterpret_cast<const char*>(e + 1);
  const char* end = reinterpret_cast<const char*>(e) + e->length;
  std::string* parts[] = {&names->application, &names->topic, &names->item};
  for (std::string* part : parts) {
    const char* stop = static_cast<const char*>(std::memchr(at, 0, std::size_t(end - at)));
    if (!stop) stop = end;
    part->assign(at, stop);
    // After a missing NUL this stays at end, so the names still to come are read as empty.
    at = stop < end ? stop + 1 : end;
  }
  UnlockDdeLinkTable();
  return true;
}

// "a,b,c,d" gives "a", "b" and "c,d"; "a" alone leaves topic and item empty.
DdeLinkNames SplitLinkMark(const std::string& contents) {
  DdeLinkNames n;
  std::size_t a = contents.find(',');
  n.application = contents.substr(0, a);
  if (a == std::string::npos) return n;
  std::size_t b = contents.find(',', a + 1);
  n.topic = contents.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  if (b != std::string::npos) n.item = contents.substr(b + 1);
  return n;
}

// Splits back unchanged only while application and topic hold no comma.
std::string JoinLinkMark(const DdeLinkNames& n) { return n.application + ',' + n.topic + ',' + n.item; }

void RemoveFrameLink(HLOCAL frame) {
  if (WORD id = FindDdeLink(kDdePictureLink, WORD(frame))) {
    DeactivateDdeLink(id);
    RemoveDdeLink(id);
  }
}
