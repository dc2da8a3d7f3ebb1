// Swap files: the temporary file of each program instance, read and written
// in 128-byte blocks through a direct-mapped write-back cache.
#include "swapfile.h"

#include <algorithm>
#include <cstring>

#include "platform/dosfile.h"
#include "platform/memory.h"
#include "platform/strings.h"
#include "platform/tempfile.h"

WORD g_bufferCount = 0;
HLOCAL g_firstFile = 0;

namespace {

HGLOBAL g_heapSegment = 0;

SwapFile* FileOf(HLOCAL h) { return NearPtrAs<SwapFile>(h); }

// A temporary file from the system's service ("~VLMxxxx.TMP" in TEMP,
// made exclusively with mode 0600), held open and taken off the directory
// at once: it lives only as long as this process holds it, so a crash
// leaves nothing behind.
HFILE CreateSwapFile(char (&dosName)[80]) {
  char name[kTempNameMax];
  if (GetTempFileName(0, "VLM", 0, name) == 0) return HFILE_ERROR;
  HFILE file = _lopen(name, OF_READWRITE);
  DosDelete(name);
  lstrcpyn(dosName, name, sizeof dosName);
  return file;
}

void ResetRuns(SwapFile& f) {
  f.runs[0] = {0, kTailEnd};
  f.runCount = 1;
  f.sizeLimit = kNoSizeLimit;
}

// Writes bytes at offset; the count written, with *code set on a failure:
// a write that fell short is the full disk (and lowers the size limit),
// any other failure the system reports is a plain write error.
DWORD WriteAt(SwapFile& f, DWORD offset, const BYTE* data, DWORD bytes, WORD* code) {
  UINT done = 0;
  if (_llseek(f.file, LONG(offset), 0) == LONG(offset)) done = _lwrite(f.file, data, UINT(bytes));
  else done = kFileIoError;
  if (done == bytes) return bytes;
  bool full = done != kFileIoError || DosGetLastError() == DOS_DISK_FULL;
  if (full && LONG(offset) < f.sizeLimit) f.sizeLimit = LONG(offset);
  *code = full ? kSwapDiskFull : kSwapWriteError;
  return done == kFileIoError ? 0 : done;
}

DWORD ReadAt(SwapFile& f, DWORD offset, BYTE* data, DWORD bytes) {
  if (_llseek(f.file, LONG(offset), 0) != LONG(offset)) return 0;
  UINT got = _lread(f.file, data, UINT(bytes));
  return got == kFileIoError ? 0 : got;
}

// The cache page for page number, taking over its slot; nullptr when the
// cache is off or no memory is left for a page.
CachePage* CachePageFor(SwapFile& f, WORD page, WORD* error, HGLOBAL* held) {
  if (g_bufferCount == 0) return nullptr;
  int slot = page % g_bufferCount;
  HGLOBAL& h = f.cacheSlots[slot];
  if (h == 0) {
    h = GlobalAlloc(GMEM_MOVEABLE, sizeof(CachePage));
    if (h == 0) return nullptr;
    auto* p = static_cast<CachePage*>(GlobalLock(h));
    p->dirty = p->valid = 0;
    p->page = page;
    *held = h;
    return p;
  }
  auto* p = static_cast<CachePage*>(GlobalLock(h));
  if (!p) return nullptr;
  if (p->page != page) {
    if (p->dirty != 0)
      if (WORD code = WriteBackPage(f, *p)) *error = code;
    p->dirty = p->valid = 0;
    p->page = page;
  }
  *held = h;
  return p;
}

// Makes every block of the page valid, keeping the dirty ones.
bool FillPage(SwapFile& f, CachePage& p) {
  HGLOBAL tmp = GlobalAlloc(GMEM_MOVEABLE, kCachePageBytes);
  BYTE* buf = tmp ? static_cast<BYTE*>(GlobalLock(tmp)) : nullptr;
  if (!buf) {
    if (tmp) GlobalFree(tmp);
    return false;
  }
  std::memset(buf, 0, kCachePageBytes);
  ReadAt(f, DWORD(p.page) * kCachePageBytes, buf, kCachePageBytes);
  for (int i = 0; i < kBlocksPerPage; ++i)
    if (!(p.dirty & (1u << i)))
      std::memcpy(p.data + i * kSwapBlockBytes, buf + i * kSwapBlockBytes, kSwapBlockBytes);
  p.valid = 0xFFFFFFFFu;
  GlobalUnlock(tmp);
  GlobalFree(tmp);
  return true;
}

DWORD ChunkMask(WORD g, WORD h) {
  return (h >= 32 ? 0xFFFFFFFFu : ((1u << h) - 1)) << g;
}

// The body of TMP_READ and TMP_WRITE.
WORD Transfer(WORD id, WORD firstBlock, WORD bytes, BYTE* buffer, const BYTE* data, WORD* error) {
  if (error) *error = 0;
  WORD scratch = 0;
  if (!error) error = &scratch;
  SwapFile* f = FindSwapFile(id);
  if (!f) return 0;
  DWORD block = firstBlock;
  DWORD left = bytes;
  DWORD moved = 0;
  while (left > 0) {
    WORD g = WORD(block % kBlocksPerPage);
    WORD blocksLeft = WORD((left + kSwapBlockBytes - 1) / kSwapBlockBytes);
    WORD h = std::min<WORD>(WORD(kBlocksPerPage - g), blocksLeft);
    DWORD chunk = std::min<DWORD>(DWORD(h) * kSwapBlockBytes, left);
    HGLOBAL held = 0;
    CachePage* p = CachePageFor(*f, WORD(block / kBlocksPerPage), error, &held);
    DWORD inPage = DWORD(g) * kSwapBlockBytes;
    DWORD got = chunk;
    DWORD mask = ChunkMask(g, h);
    if (p && buffer && (p->valid & mask) != mask && !FillPage(*f, *p)) {
      // No room to fill the page: the blocks that are not valid come
      // straight from the file, the valid ones from the page.
      got = ReadAt(*f, block * kSwapBlockBytes, buffer, chunk);
      for (WORD i = 0; i < h; ++i)
        if (p->valid & (1u << (g + i))) {
          DWORD off = DWORD(i) * kSwapBlockBytes;
          DWORD n = std::min<DWORD>(kSwapBlockBytes, chunk - off);
          std::memcpy(buffer + off, p->data + inPage + off, n);
        }
    } else if (p && buffer) {
      std::memcpy(buffer, p->data + inPage, chunk);
    } else if (p) {
      std::memcpy(p->data + inPage, data, chunk);
      p->dirty |= mask;
      p->valid |= mask;
    } else if (buffer) {
      got = ReadAt(*f, block * kSwapBlockBytes, buffer, chunk);
    } else {
      got = WriteAt(*f, block * kSwapBlockBytes, data, chunk, error);
    }
    if (held) GlobalUnlock(held);
    moved += got;
    if (got < chunk) break;
    block += h;
    if (buffer) buffer += chunk;
    if (data) data += chunk;
    left -= chunk;
  }
  return WORD(moved);
}

}  // namespace

bool SwapHeapInit() {
  if (g_heapSegment) return true;
  g_heapSegment = GlobalAlloc(GMEM_MOVEABLE, 0x2000);
  if (!g_heapSegment) return false;
  if (!LocalInit(g_heapSegment, 0, 0x2000)) {
    GlobalFree(g_heapSegment);
    g_heapSegment = 0;
    return false;
  }
  return true;
}

SwapFile* FindSwapFile(WORD id) {
  for (HLOCAL h = g_firstFile; h; h = FileOf(h)->next)
    if (FileOf(h)->owner == id) return FileOf(h);
  return nullptr;
}

WORD OpenSwapFileCount() {
  WORD n = 0;
  for (HLOCAL h = g_firstFile; h; h = FileOf(h)->next) ++n;
  return n;
}

WORD WriteBackPage(SwapFile& f, CachePage& p) {
  int i = 0;
  while (i < kBlocksPerPage) {
    if (!(p.dirty & (1u << i))) {
      ++i;
      continue;
    }
    int a = i;
    while (i < kBlocksPerPage && (p.dirty & (1u << i))) ++i;
    DWORD bytes = DWORD(i - a) * kSwapBlockBytes;
    WORD code = 0;
    DWORD offset = DWORD(p.page) * kCachePageBytes + DWORD(a) * kSwapBlockBytes;
    if (WriteAt(f, offset, p.data + a * kSwapBlockBytes, bytes, &code) < bytes)
      return code ? code : kSwapDiskFull;
  }
  p.dirty = 0;
  return 0;
}

WORD DropCacheSlot(SwapFile& f, int slot, bool write) {
  HGLOBAL h = f.cacheSlots[slot];
  if (!h) return 0;
  WORD code = 0;
  if (write) {
    if (auto* p = static_cast<CachePage*>(GlobalLock(h))) {
      if (p->dirty) code = WriteBackPage(f, *p);
      GlobalUnlock(h);
    }
  }
  GlobalFree(h);
  f.cacheSlots[slot] = 0;
  return code;
}

WORD TMP_INITFILE(WORD id) {
  if (!SwapHeapInit()) return 0;
  HLOCAL h;
  {
    LocalHeapScope heap(g_heapSegment);
    if (!heap.ok()) return 0;
    h = LocalAlloc(LPTR, sizeof(SwapFile));
  }
  if (!h) return 0;
  SwapFile* f = FileOf(h);
  f->file = CreateSwapFile(f->fileName);
  if (f->file == HFILE_ERROR) {
    LocalFree(h);
    return 0;
  }
  f->cacheSlots.fill(0);
  ResetRuns(*f);
  f->owner = id;
  f->next = g_firstFile;
  g_firstFile = h;
  return 1;
}

// Commits what was written so far; the cache stays as it is. The file has
// no name left to close and reopen by, and nothing of it outlives the
// process: there is nothing to commit.
void TMP_SYNC(WORD) {}

void TMP_CLOSEFILE(WORD id) {
  for (HLOCAL* link = &g_firstFile; *link; link = &FileOf(*link)->next) {
    SwapFile* f = FileOf(*link);
    if (f->owner != id) continue;
    for (int i = 0; i < kMaxCacheSlots; ++i) DropCacheSlot(*f, i, false);
    _lclose(f->file);
    HLOCAL h = *link;
    *link = f->next;
    LocalFree(h);
    return;
  }
}

WORD TMP_FREECACHE(WORD id) {
  SwapFile* f = FindSwapFile(id);
  if (!f) return 0;
  WORD last = 0;
  for (int i = 0; i < kMaxCacheSlots; ++i)
    if (WORD code = DropCacheSlot(*f, i, true)) last = code;
  return last;
}

// Every location is free again; the file keeps its length.
void TMP_CLEARFILE(WORD id) {
  SwapFile* f = FindSwapFile(id);
  if (!f) return;
  for (int i = 0; i < kMaxCacheSlots; ++i) DropCacheSlot(*f, i, false);
  ResetRuns(*f);
}

WORD TMP_READ(WORD id, WORD firstBlock, WORD bytes, void* buffer, WORD* error) {
  return Transfer(id, firstBlock, bytes, static_cast<BYTE*>(buffer), nullptr, error);
}

WORD TMP_WRITE(WORD id, WORD firstBlock, WORD bytes, const void* data, WORD* error) {
  return Transfer(id, firstBlock, bytes, nullptr, static_cast<const BYTE*>(data), error);
}
