// The collating table, and the user dictionary's entries put in order
// before it is saved (by the paragraph sort, in byte order).
#include "shell/collate.h"

#include <cstring>

#include "engine/documenttext.h"
#include "engine/paragraphsort.h"
#include "engine/story.h"
#include "engine/streams.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "shell/parasort.h"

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
  // The whole main text, one entry a paragraph, by its first word in byte
  // order after OEM: the file reads in order whatever was selected. Its
  // settings are its own: the queue may hold another command's items.
  RecordHandle first = DocumentText.MainTextHead;
  if (first == kNoRecord) return TRUE;
  // An empty last paragraph (the file's last line end) stays last.
  RecordHandle last = first, beforeLast = kNoRecord;
  for (RecordHandle h = NextParagraph(first); h != kNoRecord; h = NextParagraph(h)) {
    beforeLast = last;
    last = h;
  }
  if (beforeLast != kNoRecord && ParagraphLength(last) <= 1) last = beforeLast;
  int result = 0;
  {
    StoryScope editing;
    EditMainTextStream();
    result = SortParagraphRange(first, last, SortSettings{}, AskSortAnyway);
  }
  // Refused (No to the question): the text is saved as it stands.
  return result != kSortOutOfMemory;
}
