// The paragraph sort: keys read from each record's fields into one key
// text, a heap sort of the record table (32-bit key offsets, so a long
// range never wraps), then one relinking of the chain.
#include "engine/paragraphsort.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/charset.h"

namespace {

// SortParagraphRange gathers the range's handles, reads and sorts the keys, and changes the chain
// only afterwards, so a kSortStopped return leaves the order as it was. The sort moves small
// SortRecord entries, while the paragraphs stay in place and only their next links are rewritten.
// What still describes the old order is then brought into line: page table, caret and selection,
// undo records and, where footnote codes were met, the footnote list.
constexpr int kKeyWordMax = 255;

struct SortRecord {
  RecordHandle first;
  // An index into the handle vector rather than a handle, so a sorted record can still find its
  // following paragraphs there.
  DWORD firstIndex;  // of the range's paragraphs
  // Offset 0 names the empty string keyText starts with; a record lacking a key therefore compares
  // lowest on it.
  DWORD key[3];      // offsets in the key text
};

WORD Word(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

// What reading a record's keys found beside them.
struct RecordScan {
  bool rulerOrBreak = false;
  bool footnotes = false;
};

// Collects the three keys of one record's paragraphs.
bool ReadRecordKeys(const std::vector<RecordHandle>& paragraphs, DWORD from, DWORD to,
                    const SortSettings& s, std::string keys[3], RecordScan* scan) {
  // Fields count from 1 and run on across the record's paragraphs: with separator ';', "a;b"
  // followed by "c" makes c field 3.
  WORD field = 1;
  bool ended[3] = {false, false, false};
  for (DWORD i = from; i < to; ++i) {
    ParagraphRecord* p = LockParagraph(paragraphs[i]);
    if (!p) return false;
    BYTE* t = LockTextBlock(p);
    if (!t) {
      UnlockParagraph(paragraphs[i], false);
      return false;
    }
    WORD length = p->length;
    for (WORD a = 0; a < length && t[a] != 0;) {
      BYTE b = t[a];
      if (b == kToggleCode || b == kFieldCode || b == kDataCode || b == kBracketOpen) {
        BYTE letter = a + 1 < length ? t[a + 1] : 0;
        if (b == kDataCode && letter == 'R') scan->rulerOrBreak = true;
        // The test on a + 3 keeps the two-byte read inside the text.
        if (b == kFieldCode && letter == 'p' && a + 3 < length && Word(t + a + 2) == 0) scan->rulerOrBreak = true;
        if (b == kFieldCode && letter == 'F') scan->footnotes = true;
        // Codes are stepped over whole, so their bytes enter no key and count as no separator. The
        // maximum forces progress of at least one byte.
        a = std::max<WORD>(WORD(a + 1), StepOverCode(t, a, length));
        continue;
      }
      if (b == s.separator) {
        ++field;
      } else {
        for (int k = 0; k < 3; ++k) {
          if (s.keyField[k] != field || ended[k]) continue;
          // Only the first word of a field counts: "Ann Lee" gives "Ann". Characters beyond
          // kKeyWordMax are dropped.
          if (b == ' ' || b == kTab)
            ended[k] = true;
          else if (keys[k].size() < std::size_t(kKeyWordMax))
            keys[k] += char(b);
        }
      }
      ++a;
    }
    UnlockTextBlock(p);
    UnlockParagraph(paragraphs[i], false);
    ++field;
  }
  return true;
}

// The footnote list in the order its codes stand in the main text; a
// footnote whose code is not found keeps its place after them.
void RebuildFootnoteList() {
  std::vector<HLOCAL> order;
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) {
    ParagraphRecord* p = LockParagraph(h);
    if (!p) continue;
    if (p->flags & kParaSpecialCodes) {
      if (BYTE* t = LockTextBlock(p)) {
        WORD length = p->length;
        for (WORD a = 0; a < length && t[a] != 0; a = std::max<WORD>(WORD(a + 1), StepOverCode(t, a, length)))
          if (t[a] == kFieldCode && a + 3 < length && t[a + 1] == 'F') order.push_back(HLOCAL(Word(t + a + 2)));
        UnlockTextBlock(p);
      }
    }
    UnlockParagraph(h, false);
  }
  // The old list is copied out first because relinking overwrites the next fields it is read
  // through.
  std::vector<HLOCAL> listed;
  for (HLOCAL f = Document.FootnoteList; f; f = Rec<FootnoteEntry>(f)->next) listed.push_back(f);
  std::vector<HLOCAL> rebuilt;
  // A code's word is taken only if the list holds it, and only once. Codes 5, 9, 5 with list 9, 7,
  // 5 give 5, 9, then 7 from the second loop.
  for (HLOCAL f : order)
    if (std::find(listed.begin(), listed.end(), f) != listed.end() &&
        std::find(rebuilt.begin(), rebuilt.end(), f) == rebuilt.end())
      rebuilt.push_back(f);
  for (HLOCAL f : listed)
    if (std::find(rebuilt.begin(), rebuilt.end(), f) == rebuilt.end()) rebuilt.push_back(f);
  // link holds the address of the field to fill next, first the list head, so an empty result
  // simply clears the head.
  HLOCAL* link = &Document.FootnoteList;
  for (HLOCAL f : rebuilt) {
    *link = f;
    link = &Rec<FootnoteEntry>(f)->next;
  }
  *link = 0;
}

}  // namespace

// A missing end or fewer than two records returns kSortDone with nothing changed. askAnyway is
// called at most once per sort, and a null one counts as a refusal.
int SortParagraphRange(RecordHandle first, RecordHandle last, const SortSettings& settings,
                       bool (*askAnyway)()) {
  if (first == kNoRecord || last == kNoRecord) return kSortDone;
  std::vector<RecordHandle> paragraphs;
  for (RecordHandle h = first; h != kNoRecord; h = NextParagraph(h)) {
    paragraphs.push_back(h);
    if (h == last) break;
  }
  // The chain ended before last was met, so last does not follow first.
  if (paragraphs.back() != last) return kSortStopped;
  const DWORD perRecord = std::max<WORD>(1, settings.perRecord);
  std::string keyText(1, '\0');
  std::vector<SortRecord> records;
  bool asked = false, footnotes = false;
  // The final record may be short: seven paragraphs by three start records at 0, 3 and 6, the last
  // holding one.
  for (DWORD i = 0; i < paragraphs.size(); i += perRecord) {
    DWORD to = std::min<DWORD>(DWORD(paragraphs.size()), i + perRecord);
    std::string keys[3];
    RecordScan scan;
    if (!ReadRecordKeys(paragraphs, i, to, settings, keys, &scan)) return kSortStopped;
    if (scan.rulerOrBreak && !asked) {
      asked = true;
      if (!askAnyway || !askAnyway()) return kSortStopped;
    }
    footnotes = footnotes || scan.footnotes;
    SortRecord r{paragraphs[i], i, {0, 0, 0}};
    for (int k = 0; k < 3; ++k) {
      if (settings.keyField[k] == 0 || keys[k].empty()) continue;
      // Keys are compared in the OEM character set; the conversion keeps the length, and the
      // terminator added below is what strcmp stops at.
      std::string oem(keys[k].size(), '\0');
      AnsiToOemBuff(keys[k].data(), oem.data(), int(keys[k].size()));
      r.key[k] = DWORD(keyText.size());
      keyText += oem;
      keyText += '\0';
    }
    records.push_back(r);
  }
  if (records.size() < 2) return kSortDone;
  const bool descending = settings.options & kSortDescending;
  // Taken only once keyText is complete, since appending could move its buffer.
  const char* text = keyText.data();
  auto before = [&](const SortRecord& x, const SortRecord& y) {
    for (int k = 0; k < 3; ++k) {
      int d = std::strcmp(text + x.key[k], text + y.key[k]);
      if (d != 0) return descending ? d > 0 : d < 0;
    }
    return false;
  };
  // A heap sort is not stable: records equal in all three keys may change their relative order.
  std::make_heap(records.begin(), records.end(), before);
  std::sort_heap(records.begin(), records.end(), before);

  // The page and both neighbours are looked up before any link changes; afterwards
  // NextParagraph(last) could name a paragraph inside the range.
  bool mainText = DocumentText.CurrentStream == &DocumentText.MainTextHead;
  WORD page = 0;
  bool paged = mainText && PageOfPosition(first, 0, &page) == 1;
  RecordHandle prior = PrevParagraph(first);
  RecordHandle after = NextParagraph(last);
  std::vector<RecordHandle> order;
  order.reserve(paragraphs.size());
  // The upper bound matters wherever the short final record lands after sorting.
  for (const SortRecord& r : records)
    for (DWORD i = r.firstIndex; i < std::min<DWORD>(DWORD(paragraphs.size()), r.firstIndex + perRecord); ++i)
      order.push_back(paragraphs[i]);
  for (std::size_t i = 0; i < order.size(); ++i) {
    ParagraphRecord* p = LockParagraph(order[i]);
    if (!p) continue;
    p->next = i + 1 < order.size() ? order[i + 1] : after;
    UnlockParagraph(order[i], true);
  }
  // With no paragraph before the range, the stream head itself must name the new first one.
  if (prior == kNoRecord) {
    SetStreamHead(order.front());
  } else if (ParagraphRecord* p = LockParagraph(prior)) {
    p->next = order.front();
    UnlockParagraph(prior, true);
  }
  // The page table knows the paragraphs in their old order: from the
  // range's page on it is composed again, in either view.
  if (mainText) TruncatePageTable(paged && page > 1 ? WORD(page - 1) : 0);
  WORD caret = ParagraphStartOffset(order.front());
  Selection.CaretParagraph = order.front();
  Selection.CaretOffset = caret;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {order.front(), caret};
  // Undo records name offsets in the old order.
  if (EditSettings.UndoDepth > 0) DiscardUndo(true);
  MarkDocumentModified();
  // This must follow the relinking, because the rebuild walks the main text in its new order.
  if (footnotes && mainText) RebuildFootnoteList();
  return kSortDone;
}
