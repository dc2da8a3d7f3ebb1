// Filter libraries run in the filter host (VLMFILT.EXE), a process of their
// own: a filter that crashes ends the host, the call reports it, and the
// open document is left as it was. The calls are those of the filter's
// own entries, with the shared block kept the same on both sides.
#pragma once

#include <string>
#include <vector>

#include "platform/program.h"
#include "platform/types.h"

struct FilterModule {
  ChannelProgram host;
  HGLOBAL buffer = 0;
  // The block as the host last had it.
  std::vector<BYTE> mirror;
  // The host ended inside a call (the filter crashed or exited).
  bool crashed = false;
};

// An entry by ordinal, or by name when ordinal is 0.
struct FilterEntry {
  WORD ordinal;
  const char* name;
};

// Starts the host and loads library (the name LoadLibrary takes) with its
// open, token or put, and close entries; the block is buffer, of its
// GlobalSize. True when all three were found; false (nothing left running)
// when the library, an entry or the host itself is missing.
bool LoadFilterModule(FilterModule& filter, const char* library, const FilterEntry (&entries)[3], HGLOBAL buffer);

// The entries' calls. Each returns 0xFFFF with crashed set when the host
// ended in it; a crashed filter takes no more calls.
WORD FilterReaderOpen(FilterModule& filter, const char* fileName, WORD* mainWindow);
WORD FilterReaderNext(FilterModule& filter);
WORD FilterWriterOpen(FilterModule& filter, WORD* optionWord, const char* fileName, WORD* mainWindow);
WORD FilterWriterPut(FilterModule& filter, WORD kind, WORD count);

// Calls close (unless the filter crashed) and ends the host.
void FreeFilterModule(FilterModule& filter);
// Ends the host without calling close: for a filter never opened.
void DropFilterModule(FilterModule& filter);
