// The collating table and what sorts by it: the user dictionary's entries
// are put in order before it is saved.
#include "shell/collate.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/documenttext.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "services/messages.h"

CollateState Collate;

void ResetCollate() { Collate = CollateState{}; }

void LoadCollatingTable(HINSTANCE instance) {
  for (int i = 0; i < 256; ++i) Collate.Table[std::size_t(i)] = BYTE(i);
  Collate.Loaded = true;
  HRSRC found = FindResource(instance, "VLMSTAB", "PSORTTAB");
  if (!found || SizeofResource(instance, found) < 256) return;
  HGLOBAL data = LoadResource(instance, found);
  if (const void* bytes = data ? LockResource(data) : nullptr)
    std::memcpy(Collate.Table.data(), bytes, Collate.Table.size());
  if (data) FreeResource(data);
}

int CollateCompare(const char* a, const char* b) {
  if (!Collate.Loaded) LoadCollatingTable(App.AppInstance);
  for (std::size_t i = 0;; ++i) {
    BYTE x = Collate.Table[BYTE(a[i])], y = Collate.Table[BYTE(b[i])];
    if (x != y) return x < y ? -1 : 1;
    if (!a[i] || !b[i]) break;
  }
  return lstrcmpi(a, b);
}

BOOL SortUserDictionary() {
  struct Entry {
    RecordHandle paragraph;
    std::string text;
  };
  std::vector<Entry> entries;
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) {
    ParagraphRecord* p = LockParagraph(h);
    if (!p) return FALSE;
    BYTE* t = LockTextBlock(p);
    if (!t) {
      UnlockParagraph(h, false);
      return FALSE;
    }
    entries.push_back({h, std::string(reinterpret_cast<char*>(t), p->length ? p->length - 1u : 0u)});
    UnlockTextBlock(p);
    UnlockParagraph(h, false);
  }
  if (entries.size() < 2) return TRUE;
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    if (x.text.empty() || y.text.empty()) return !x.text.empty() && y.text.empty();
    return CollateCompare(x.text.c_str(), y.text.c_str()) < 0;
  });
  // The chain linked again in the new order.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ParagraphRecord* p = LockParagraph(entries[i].paragraph);
    if (!p) return FALSE;
    p->next = i + 1 < entries.size() ? entries[i + 1].paragraph : kNoRecord;
    UnlockParagraph(entries[i].paragraph, true);
  }
  SetMainTextHead(entries.front().paragraph);
  // The pages were laid out in the old order.
  TruncatePageTable(0);
  return TRUE;
}
