// What the word processor and the filter host (VLMFILT.EXE) say to each
// other. The host loads one filter library and makes the calls the word
// processor asks for; both keep a copy of the filter's shared block, and
// each message carries only the part of it that changed since the last.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "platform/program.h"
#include "platform/types.h"

constexpr char kFilterHostProgram[] = "VLMFILT.EXE";

// The filters' entries, as the host calls them: a reader (text import,
// merge data) opens, hands over a token a call and closes; a writer
// (export) opens, takes a chunk a put and closes. Their block is the
// exchange block both sides keep.
using FilterReaderOpenProc = WORD (*)(const char* fileName, WORD* mainWindow, HGLOBAL buffer);
using FilterWriterOpenProc = WORD (*)(WORD* optionWord, const char* fileName, WORD* mainWindow, HGLOBAL buffer);
using FilterTokenProc = WORD (*)();
using FilterPutProc = WORD (*)(WORD kind, WORD count);
using FilterCloseProc = void (*)();

enum class FilterOp : BYTE {
  // The library and its three entries; the block's size in a.
  Load = 1,
  // open(name, &window, block) of an import or merge filter.
  ReaderOpen,
  // The token call of an import or merge filter.
  ReaderNext,
  // open(&a, name, &window, block) of an export filter.
  WriterOpen,
  // put(a, b) of an export filter.
  WriterPut,
  // close(); the host ends after its answer.
  Close,
};

// An entry by ordinal, or (ordinal 0) by the name sent for it.
struct FilterEntrySpec {
  WORD ordinal;
  WORD nameBytes;
};

// The word processor's request; then the name (Load: the library and the
// entries' names; the opens: the file), then the block's changed bytes.
struct FilterRequest {
  FilterOp op;
  BYTE reserved;
  WORD a;
  WORD b;
  WORD window;
  FilterEntrySpec entries[3];
  std::uint32_t nameBytes;
  std::uint32_t changedAt;
  std::uint32_t changedBytes;
};
static_assert(sizeof(FilterRequest) == 32);

// Load's results.
constexpr WORD kFilterLoaded = 0;
constexpr WORD kFilterLibraryFailed = 1;
constexpr WORD kFilterEntryMissing = 2;

// The host's answer: the call's result, the words it may change (the
// export option word, the window), then the block's changed bytes.
struct FilterReply {
  WORD result;
  WORD a;
  WORD window;
  WORD reserved;
  std::uint32_t changedAt;
  std::uint32_t changedBytes;
};
static_assert(sizeof(FilterReply) == 16);

// Longest name either side takes: a DOS path and three entry names.
constexpr std::uint32_t kFilterNameBytesMax = 1024;
// Largest shared block.
constexpr WORD kFilterBlockBytesMax = 8192;

// The part of a shared block that changed since the other side last had
// it (mirror): found, taken into mirror, and sent, or checked against the
// block and received into both. Both sides use the same two steps.
struct BlockChange {
  std::uint32_t at = 0;
  std::uint32_t bytes = 0;
};

// What block holds that mirror does not, as one run; mirror then holds it.
inline BlockChange TakeBlockChange(HGLOBAL block, std::vector<BYTE>& mirror) {
  BlockChange change;
  const BYTE* bytes = block ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
  if (!bytes) return change;
  std::size_t n = mirror.size(), first = 0;
  while (first < n && bytes[first] == mirror[first]) ++first;
  if (first < n) {
    std::size_t last = n;
    while (bytes[last - 1] == mirror[last - 1]) --last;
    std::memcpy(mirror.data() + first, bytes + first, last - first);
    change = {std::uint32_t(first), std::uint32_t(last - first)};
  }
  GlobalUnlock(block);
  return change;
}

// The change's bytes from the channel into mirror and block, refused
// before anything is written when they would not lie inside the block.
inline bool ReceiveBlockChange(int channel, BlockChange change, HGLOBAL block, std::vector<BYTE>& mirror) {
  if (change.bytes == 0) return true;
  if (change.at > mirror.size() || change.bytes > mirror.size() - change.at) return false;
  if (!ChannelReceive(channel, mirror.data() + change.at, change.bytes)) return false;
  BYTE* bytes = static_cast<BYTE*>(GlobalLock(block));
  if (!bytes) return false;
  std::memcpy(bytes + change.at, mirror.data() + change.at, change.bytes);
  GlobalUnlock(block);
  return true;
}

inline bool SendBlockChange(int channel, BlockChange change, const std::vector<BYTE>& mirror) {
  return change.bytes == 0 || ChannelSend(channel, mirror.data() + change.at, change.bytes);
}
