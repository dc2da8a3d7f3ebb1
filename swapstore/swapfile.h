// The library's own records: one per swap file, and the cache pages.
#pragma once

#include <array>

#include "platform/types.h"
#include "swapstore/swapcalls.h"

constexpr int kMaxCacheSlots = 512;
constexpr int kMaxFreeRuns = 100;
constexpr WORD kBlocksPerPage = 32;
constexpr DWORD kCachePageBytes = kBlocksPerPage * kSwapBlockBytes;
constexpr WORD kTailEnd = 0xFFFF;
constexpr LONG kNoSizeLimit = 0x7FFFFFFF;

struct FreeRun {
  WORD first;
  WORD count;
};

struct SwapFile {
  std::array<HGLOBAL, kMaxCacheSlots> cacheSlots;
  char fileName[80];
  int file;  // HFILE: the file has no name left to reopen by
  LONG sizeLimit;
  std::array<FreeRun, kMaxFreeRuns> runs;
  WORD runCount;
  WORD owner;
  HLOCAL next;
};

struct CachePage {
  DWORD dirty;
  DWORD valid;
  WORD page;
  BYTE data[kCachePageBytes];
};

// Shared by all files; 0 turns the cache off.
extern WORD g_bufferCount;
extern HLOCAL g_firstFile;

SwapFile* FindSwapFile(WORD id);
WORD OpenSwapFileCount();
// Writes the dirty runs of a cache page; 0 or the code of the first
// short write.
WORD WriteBackPage(SwapFile& file, CachePage& page);
// Writes back and frees the page in slot i (when there is one).
WORD DropCacheSlot(SwapFile& file, int slot, bool write);
// The count of cache pages for freeBytes of free memory and openFiles
// files, before the caps of TMP_SETMAXBUFFERS.
WORD SwapBufferCountFor(DWORD freeBytes, WORD openFiles);
bool SwapHeapInit();
