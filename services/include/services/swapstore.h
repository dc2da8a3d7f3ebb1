// The program's binding of the swap store in VLMHOOKA.DLL: its entry points
// fetched by ordinal once at start-up, and the id of this instance's file.
#pragma once

#include "platform/types.h"
#include "swapstore/swapcalls.h"

struct SwapStoreCalls {
  TmpInitFileProc initFile;
  TmpSyncProc sync;
  TmpCloseFileProc closeFile;
  TmpFreeCacheProc freeCache;
  TmpClearFileProc clearFile;
  TmpReadProc read;
  TmpWriteProc write;
  TmpAllocLocationProc allocLocation;
  TmpFreeLocationProc freeLocation;
  TmpSetMaxBuffersProc setMaxBuffers;  // may be missing
};

// The bound entry points; all null until LoadHookLibrary succeeds.
extern SwapStoreCalls SwapStore;
// The library, 0 while not loaded.
extern HINSTANCE HookLibrary;
// The owner id this instance's swap file was made for.
extern WORD SwapFileId;

// The profile section the cache size is read from.
constexpr const char* kProgramSection = "Velmora";

// Loads VLMHOOKA.DLL, fetches the swap-store entry points by ordinal and
// creates this instance's swap file; FALSE (after telling the user where
// there is something to tell) when the swap store cannot be used.
BOOL LoadHookLibrary(HINSTANCE instance);
// The swap file is there (made by LoadHookLibrary, not closed since).
extern bool SwapFileOpen;
// Closes and deletes the swap file, once: a second close does nothing.
void CloseSwapFile();
// Ends the help hook, closes the swap file when it is still open and
// frees the library.
void FreeHookLibrary();

// The calls on this instance's file. Without a bound swap store nothing
// can be had: no location, nothing moved.
WORD SwapAllocLocation(WORD blocks, WORD* error);
void SwapFreeLocation(WORD firstBlock, WORD bytes);
// Forgets every location (the document's close).
void SwapClearFile();
// The store refused a location and has been given none back since (nor
// cleared): what is to be written next has no room either.
bool SwapStoreFull();
// Whether a run of this many blocks could still be had: the run is taken
// and given back at once, which leaves the free runs as they were.
bool SwapStoreHasRoom(WORD blocks);
WORD SwapRead(WORD firstBlock, WORD bytes, void* buffer, WORD* error);
WORD SwapWrite(WORD firstBlock, WORD bytes, const void* data, WORD* error);
constexpr WORD SwapBlocksFor(DWORD bytes) { return WORD((bytes + kSwapBlockBytes - 1) / kSwapBlockBytes); }
