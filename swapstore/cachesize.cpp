// The size of the swap cache: taken from the profile, or derived from the
// free memory of the machine and shared among the open swap files.
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/timever.h"
#include "swapfile.h"

namespace {

constexpr DWORD kReservedMemory = 0x80000;
constexpr WORD kGmemNotBanked = 0x1000;

using GetFreeSpaceProc = DWORD (*)(WORD flags);

// Pages whose slot moves under the new count are written back and freed,
// so that no lookup can miss a dirty page or read stale file data.
void FitCachesTo(WORD count) {
  for (HLOCAL h = g_firstFile; h; h = NearPtrAs<SwapFile>(h)->next) {
    SwapFile& f = *NearPtrAs<SwapFile>(h);
    for (int slot = 0; slot < kMaxCacheSlots; ++slot) {
      HGLOBAL page = f.cacheSlots[slot];
      if (!page) continue;
      bool keep = false;
      if (count != 0 && slot < count) {
        if (auto* p = static_cast<CachePage*>(GlobalLock(page))) {
          keep = p->page % count == slot;
          GlobalUnlock(page);
        }
      }
      if (!keep) DropCacheSlot(f, slot, true);
    }
  }
}

}  // namespace

WORD SwapBufferCountFor(DWORD freeBytes, WORD openFiles) {
  if (freeBytes <= kReservedMemory) return 1;
  DWORD extra = freeBytes - kReservedMemory;
  DWORD pages = extra >> 12;
  DWORD percent = (extra >> 18) + 5;
  WORD count = WORD(percent * pages / 100);
  WORD files = openFiles ? openFiles : 1;
  if (count != 0) {
    count = WORD(count / files);
    if (DWORD(files) * count > kMaxCacheSlots) count = WORD(kMaxCacheSlots / files);
  }
  return count ? count : 1;
}

WORD TMP_SETMAXBUFFERS(LPCSTR section) {
  WORD old = g_bufferCount;
  int value = GetProfileInt(section, "MaxTmpBuffers", -1);
  WORD count = WORD(value);
  if (value == -1) {
    count = 1;
    if (LOBYTE(LOWORD(GetVersion())) == 3) {
      auto query = GetProcAs<GetFreeSpaceProc>(GetModuleHandle("KERNEL"), "GETFREESPACE");
      if (query) count = SwapBufferCountFor(query(kGmemNotBanked), OpenSwapFileCount());
    }
  }
  if (count == 0xFFFF) count = 1;
  if (count > kMaxCacheSlots) count = kMaxCacheSlots;
  if (count != old) FitCachesTo(count);
  g_bufferCount = count;
  return count;
}
