// The font cache block and its character widths.
#include "engine/fontcache.h"

#include <cstddef>
#include <cstring>

#include "engine/charfont.h"
#include "platform/memory.h"
#include "engine/dcwrap.h"
#include "engine/formatdev.h"

namespace {

// Caches formatting metrics, screen fonts and character widths per font request in one movable
// global block, a header followed by an array of entries. The header's order list ranks entry
// indices from most to least recently used, while the entries stay in their slots.
// LookUpFormatFont or AddFormatFontToCache makes an entry current; MeasureCharWidth then fills its
// width table on demand and FitCachedWidths reads it to find how much text fits a line. Pointers
// into the block hold only while it is locked, so callers bracket their use with LockFontCache and
// UnlockFontCache.
struct WidthCacheState {
  HGLOBAL Block = 0;
  // Counts callers' locks even while there is no block; AllocFontCacheEntry applies them to a new
  // one.
  int Locks = 0;
  int Current = -1;  // entry index of the current width table
  // The current table's address, kept while a lock holds the block in
  // place: the formatter asks for it at every word.
  WORD* Table = nullptr;
  // The entry Table belongs to; a mismatch with Current makes the kept address stale.
  int TableEntry = -1;
};
WidthCacheState WidthCache{};

constexpr std::size_t kKeyBytes = 18;

// Takes a lock that Release must undo on each path where the result is not null.
FontCacheHeader* Header() { return WidthCache.Block ? static_cast<FontCacheHeader*>(GlobalLock(WidthCache.Block)) : nullptr; }
void Release() {
  if (WidthCache.Block) GlobalUnlock(WidthCache.Block);
}
FontCacheEntry* Entries(FontCacheHeader* h) { return reinterpret_cast<FontCacheEntry*>(h + 1); }

// The face name is compared as a string, so leftover bytes after its terminator cannot cause a
// miss.
bool SameKey(const FontCacheEntry& e, const LOGFONT& r, WORD percent) {
  return e.percent == percent && std::memcmp(&e.request, &r, kKeyBytes) == 0 &&
         std::strncmp(e.request.lfFaceName, r.lfFaceName, LF_FACESIZE) == 0;
}

// Only indices move: order {2,0,1} with position 2 becomes {1,2,0}. Entry addresses, and a width
// table pointer in use, are unaffected.
void MoveToFront(FontCacheHeader* h, int position) {
  WORD index = h->order[position];
  std::memmove(&h->order[1], &h->order[0], std::size_t(position) * sizeof(WORD));
  h->order[0] = index;
}

}  // namespace

bool FontCacheAllocated() { return WidthCache.Block != 0; }

bool FontCacheHoldsScreenFont(HFONT font) {
  FontCacheHeader* h = font ? Header() : nullptr;
  if (!h) return false;
  bool held = false;
  for (int i = 0; i < h->count && !held; ++i) held = Entries(h)[i].screenHandle == font;
  Release();
  return held;
}

void LockFontCache() {
  if (WidthCache.Block) GlobalLock(WidthCache.Block);
  ++WidthCache.Locks;
}

// A surplus call is ignored. At the last unlock the kept table address is dropped, since the block
// may move from then on.
void UnlockFontCache() {
  if (WidthCache.Locks == 0) return;
  if (--WidthCache.Locks == 0) WidthCache.Table = nullptr;
  if (WidthCache.Block) GlobalUnlock(WidthCache.Block);
}

WORD* CurrentWidthTable() {
  if (!WidthCache.Block || WidthCache.Current < 0) return nullptr;
  if (WidthCache.Table && WidthCache.TableEntry == WidthCache.Current) return WidthCache.Table;
  FontCacheHeader* h = Header();
  Release();  // the caller's lock keeps it in place
  if (!h) return nullptr;
  // The table's offset in the entry is even, and entries start on even
  // offsets of the block.
  static_assert(offsetof(FontCacheEntry, widths) % 2 == 0 && sizeof(FontCacheEntry) % 2 == 0);
  WORD* table = reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(&Entries(h)[WidthCache.Current]) + offsetof(FontCacheEntry, widths));
  // Without a caller's lock the address is not remembered, as the block could move before the next
  // call.
  if (WidthCache.Locks > 0) {
    WidthCache.Table = table;
    WidthCache.TableEntry = WidthCache.Current;
  }
  return table;
}

// Returns a zeroed entry already at the front of the order, by creating the block, growing it, or
// reusing the least recently used slot. The pointer outlives the inner Release only through a lock
// the caller holds. Current is left for the caller to set.
FontCacheEntry* AllocFontCacheEntry(HFONT keepScreenFont) {
  constexpr DWORD one = sizeof(FontCacheHeader) + sizeof(FontCacheEntry);
  if (!WidthCache.Block) {
    WidthCache.Block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, one);
    if (!WidthCache.Block) {
      Fonts.FontFlags |= kFontCacheFailed;
      return nullptr;
    }
    // Locks held before the block existed now hold it.
    for (int i = 0; i < WidthCache.Locks; ++i) GlobalLock(WidthCache.Block);
    FontCacheHeader* h = Header();
    h->count = 1;
    h->order[0] = 0;
    FontCacheEntry* e = &Entries(h)[0];
    Release();
    Fonts.FontFlags &= BYTE(~kFontCacheFailed);
    return e;
  }
  FontCacheHeader* h = Header();
  WORD count = h->count;
  Release();
  if (count < kFontCacheEntries) {
    DWORD bytes = sizeof(FontCacheHeader) + DWORD(count + 1) * sizeof(FontCacheEntry);
    WidthCache.Table = nullptr;  // the block may move
    if (!GlobalReAlloc(WidthCache.Block, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT)) {
      Fonts.FontFlags |= kFontCacheFailed;
      return nullptr;
    }
    // The header is fetched again because the reallocation may have moved the block.
    h = Header();
    // The new entry's index equals the old count: with two entries, order {1,0} becomes {2,1,0}.
    std::memmove(&h->order[1], &h->order[0], count * sizeof(WORD));
    h->order[0] = count;
    h->count = WORD(count + 1);
    FontCacheEntry* e = &Entries(h)[count];
    std::memset(e, 0, sizeof *e);
    Release();
    return e;
  }
  h = Header();
  MoveToFront(h, kFontCacheEntries - 1);
  FontCacheEntry* e = &Entries(h)[h->order[0]];
  // The evicted font is deleted unless the caller still needs it; the clearing below drops the
  // handle from the cache either way.
  if (e->screenHandle && e->screenHandle != keepScreenFont) DeleteObject(e->screenHandle);
  std::memset(e, 0, sizeof *e);
  Release();
  return e;
}

// The outer lock keeps e valid while it is filled. Its widths start at 0 and are measured when
// first asked for. If no entry can be had, Current keeps its value.
void AddFormatFontToCache(const LOGFONT& request, WORD percent, HFONT keepScreenFont) {
  LockFontCache();
  FontCacheEntry* e = AllocFontCacheEntry(keepScreenFont);
  if (e) {
    e->fontType = Fonts.FormatFontType;
    e->request = request;
    e->formatMetrics = Fonts.FormatMetrics;
    std::memcpy(e->face, Fonts.FormatFace, sizeof e->face);
    e->percent = percent;
    FontCacheHeader* h = Header();
    WidthCache.Current = h->order[0];
    Release();
  }
  UnlockFontCache();
}

// A hit copies the cached type, metrics and face back into Fonts and makes the entry current; a
// miss changes nothing.
bool LookUpFormatFont(const LOGFONT& request, WORD percent) {
  FontCacheHeader* h = Header();
  if (!h) return false;
  bool hit = false;
  for (int i = 0; i < h->count; ++i) {
    FontCacheEntry& e = Entries(h)[h->order[i]];
    if (!SameKey(e, request, percent)) continue;
    MoveToFront(h, i);
    Fonts.FormatFontType = e.fontType;
    Fonts.FormatMetrics = e.formatMetrics;
    std::memcpy(Fonts.FormatFace, e.face, sizeof Fonts.FormatFace);
    WidthCache.Current = h->order[0];
    hit = true;
    break;
  }
  Release();
  return hit;
}

// Unlike LookUpFormatFont, this leaves the order, Current and Fonts alone. The caller needs its
// own lock to use the result.
FontCacheEntry* LookUpScreenFont(const LOGFONT& request, WORD percent) {
  FontCacheHeader* h = Header();
  if (!h) return nullptr;
  FontCacheEntry* found = nullptr;
  for (int i = 0; i < h->count && !found; ++i)
    if (SameKey(Entries(h)[h->order[i]], request, percent)) found = &Entries(h)[h->order[i]];
  Release();
  return found;
}

void CachedFormatMetrics() {
  FontCacheHeader* h = Header();
  if (!h) return;
  if (h->count) Fonts.FormatMetrics = Entries(h)[h->order[0]].formatMetrics;
  Release();
}

void ReleaseCachedScreenFontsExcept(HFONT keep) {
  FontCacheHeader* h = Header();
  if (!h) return;
  for (int i = 0; i < h->count; ++i) {
    FontCacheEntry& e = Entries(h)[i];
    // The font in use lives on until it is replaced, but the cache forgets
    // it too: made for the scale that was, it must not be found at another.
    if (e.screenHandle && e.screenHandle != keep) DeleteObject(e.screenHandle);
    e.screenHandle = 0;
  }
  Release();
}

// Screen fonts go first, since their handles are stored in the block. Locks keeps its count, so
// later UnlockFontCache calls still balance, even if a new block has been allocated meanwhile.
void FreeFontCacheBlock(HFONT keep) {
  if (!WidthCache.Block) return;
  ReleaseCachedScreenFontsExcept(keep);
  while (GlobalFlags(WidthCache.Block) & GMEM_LOCKCOUNT) GlobalUnlock(WidthCache.Block);
  GlobalFree(WidthCache.Block);
  WidthCache.Block = 0;
  WidthCache.Current = -1;
  WidthCache.Table = nullptr;
}

// Measures a run of the same character and divides, which gives a finer average than a single one.
WORD MeasureCharWidth(BYTE c) {
  WORD* widths = CurrentWidthTable();
  EnsureFormatFontSelected();
  int maxWidth = Fonts.FormatMetrics.tmMaxCharWidth > 0 ? Fonts.FormatMetrics.tmMaxCharWidth : 1;
  // Keeps the expected extent within 16384, well inside the 16-bit width read below: a maximum
  // width of 2000 gives a run of 8. The limits keep at least one character and no more than the
  // buffer holds.
  int n = 16384 / maxWidth;
  if (n < 1) n = 1;
  if (n > 16) n = 16;
  char run[16];
  std::memset(run, char(c), sizeof run);
  // The overhang is added once per string, not per character, so it comes off before dividing.
  int total = LOWORD(GetTextWidth(FormatDevice.device, run, n)) - Fonts.FormatMetrics.tmOverhang;
  if (total < 0) total = 0;
  // Rounds to nearest: a total of 4004 over 8 characters gives 501.
  WORD w = WORD((total + n / 2) / n);
  // 0 marks "not measured"; a character of no width is measured each time.
  if (widths) widths[c] = w;
  return w;
}

// Returns the width of the accepted text and counts its blanks. With widths of 10, "ab cd" in a
// width of 35 stops at "d", backs up over the blank, and yields 2 characters, width 20 and no
// blanks. A first word that is too long yields 0 characters.
int FitCachedWidths(const BYTE* text, int count, int width, int* accepted, int* spaces) {
  WORD* widths = CurrentWidthTable();
  int sum = 0, i = 0;
  bool stoppedInside = false;
  for (; i < count; ++i) {
    BYTE c = text[i];
    // A control character ends the run without backing up, so the text before it is accepted
    // whole.
    if (c < 32) break;
    WORD w = widths && widths[c] ? widths[c] : MeasureCharWidth(c);
    if (sum + w > width) {
      stoppedInside = true;
      break;
    }
    sum += w;
    if (sum == width) {
      ++i;
      stoppedInside = i < count && text[i] >= 32;
      break;
    }
  }
  int take = i;
  if (stoppedInside) {
    // Back up to just past the last space, then over spaces, sentence
    // ends and closers, so that a break falls between words.
    int j = take;
    while (j > 0 && text[j - 1] != ' ') --j;
    while (j > 0 && (text[j - 1] == ' ' || IsSentenceEndOrCloser(text[j - 1]))) --j;
    take = j;
  }
  // Summed afresh because backing up may have dropped characters already counted in sum.
  int accWidth = 0, blanks = 0;
  for (int k = 0; k < take; ++k) {
    accWidth += widths && widths[text[k]] ? widths[text[k]] : MeasureCharWidth(text[k]);
    if (text[k] == ' ') ++blanks;
  }
  *accepted = take;
  *spaces = blanks;
  return accWidth;
}
