// Binding the swap store by ordinal.
#include "services/swapstore.h"

#include "platform/module.h"
#include "services/messages.h"

// Fills a table of entry points from the library, and the Swap functions call through it with
// SwapFileId as the file's owner. LoadHookLibrary publishes the table once the swap file exists;
// until then, and after FreeHookLibrary, its entries are null and the wrappers report nothing
// done. Refused remembers a failed allocation until space is given back.
SwapStoreCalls SwapStore{};
HINSTANCE HookLibrary = 0;
WORD SwapFileId = 0;
bool SwapFileOpen = false;

namespace {

constexpr WORD kMsgNoTempFile = 136;

bool Refused = false;

// Reads HookLibrary, which must therefore be set before the first fetch. The slot's own type
// decides what the address is cast to.
template <class F>
bool Fetch(F& slot, WORD ordinal) {
  slot = ProcAs<F>(GetProcAddress(HookLibrary, ordinal));
  return slot != nullptr;
}

}  // namespace

BOOL LoadHookLibrary(HINSTANCE instance) {
  HINSTANCE lib = LoadLibrary(kHookLibraryName);
  if (ModuleLoadFailed(lib)) return FALSE;
  HookLibrary = lib;
  // Bound into a local table first, so a failure half way leaves SwapStore all null.
  SwapStoreCalls calls{};
  bool bound = Fetch(calls.initFile, kOrdTmpInitFile) && Fetch(calls.sync, kOrdTmpSync) &&
               Fetch(calls.closeFile, kOrdTmpCloseFile) &&
               Fetch(calls.freeCache, kOrdTmpFreeCache) &&
               Fetch(calls.clearFile, kOrdTmpClearFile) && Fetch(calls.read, kOrdTmpRead) &&
               Fetch(calls.write, kOrdTmpWrite) &&
               Fetch(calls.allocLocation, kOrdTmpAllocLocation) &&
               Fetch(calls.freeLocation, kOrdTmpFreeLocation);
  if (!bound) {
    FreeLibrary(lib);
    // Cleared before the message is shown: the box starts the help hook through HookLibrary, which
    // would otherwise point to a freed library.
    HookLibrary = 0;
    ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbIconStop, 1005);
    return FALSE;
  }
  // Optional, so the result is ignored and the slot is tested before use.
  Fetch(calls.setMaxBuffers, kOrdTmpSetMaxBuffers);
  if (!calls.initFile(instance)) {
    FreeLibrary(lib);
    HookLibrary = 0;
    ShowResMessage(App.FrameWindow, kMsgNoTempFile, kMbIconStop, 1045);
    return FALSE;
  }
  SwapStore = calls;
  SwapFileId = instance;
  Refused = false;
  SwapFileOpen = true;
  if (SwapStore.setMaxBuffers) SwapStore.setMaxBuffers(kProgramSection);
  return TRUE;
}

void CloseSwapFile() {
  if (!SwapFileOpen) return;
  // Cleared before the call, so a second close stops at the test above.
  SwapFileOpen = false;
  if (SwapStore.closeFile) SwapStore.closeFile(SwapFileId);
}

void FreeHookLibrary() {
  if (!HookLibrary) return;
  // The help hook goes first: it lives in the library.
  if (auto endHook = ProcAs<EndHelpHookProc>(GetProcAddress(HookLibrary, kOrdEndHelpHook))) endHook();
  // The file is closed through the library's own entry point, so this comes before the table is
  // emptied and the library freed.
  CloseSwapFile();
  SwapStore = {};
  FreeLibrary(HookLibrary);
  HookLibrary = 0;
}

WORD SwapAllocLocation(WORD blocks, WORD* error) {
  *error = 0;
  // With no store bound, error stays 0 and Refused is not set; the caller must test the location
  // itself.
  if (!SwapStore.allocLocation) return kSwapNoLocation;
  WORD location = SwapStore.allocLocation(SwapFileId, blocks, error);
  if (location == kSwapNoLocation) Refused = true;
  return location;
}

// The run's length is given in bytes here, while SwapAllocLocation counts blocks.
void SwapFreeLocation(WORD firstBlock, WORD bytes) {
  if (!SwapStore.freeLocation) return;
  SwapStore.freeLocation(SwapFileId, firstBlock, bytes);
  Refused = false;
}

void SwapClearFile() {
  if (!SwapStore.clearFile) return;
  SwapStore.clearFile(SwapFileId);
  Refused = false;
}

bool SwapStoreFull() { return Refused; }

bool SwapStoreHasRoom(WORD blocks) {
  if (!SwapStore.allocLocation || !SwapStore.freeLocation) return false;
  WORD error = 0;
  // Calls the store directly instead of SwapAllocLocation, so a mere question does not change what
  // SwapStoreFull answers.
  WORD location = SwapStore.allocLocation(SwapFileId, blocks, &error);
  if (location == kSwapNoLocation) return false;
  // A free gives back at most 511 blocks; from the end down, each piece
  // joins the run after it.
  constexpr WORD kPiece = 256;
  for (WORD left = blocks; left > 0;) {
    // The odd piece goes first: 600 blocks are freed as 88 at offset 512, then 256 at 256, then
    // 256 at 0.
    WORD n = left % kPiece ? WORD(left % kPiece) : kPiece;
    left = WORD(left - n);
    SwapStore.freeLocation(SwapFileId, WORD(location + left), WORD(n * kSwapBlockBytes));
  }
  return true;
}

WORD SwapRead(WORD firstBlock, WORD bytes, void* buffer, WORD* error) {
  *error = 0;
  // Returns 0 with error also 0 when nothing is bound, so error alone does not tell that data was
  // moved.
  if (!SwapStore.read) return 0;
  return SwapStore.read(SwapFileId, firstBlock, bytes, buffer, error);
}

WORD SwapWrite(WORD firstBlock, WORD bytes, const void* data, WORD* error) {
  *error = 0;
  if (!SwapStore.write) return 0;
  return SwapStore.write(SwapFileId, firstBlock, bytes, data, error);
}
