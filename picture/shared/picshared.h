// What the three picture libraries share: the object block's lock, its
// preparation at activation, moving bytes through the stream callbacks,
// and their temporary files.
#pragma once

#include <cstddef>

#include "picture/piclib.h"
#include "platform/memory.h"

namespace pic {

// The object block locked for the length of an entry point.
template <class Block>
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL h) : h_(h) {
    if (GlobalSize(h) >= sizeof(Block)) p_ = static_cast<Block*>(GlobalLock(h));
  }
  ~LockedBlock() {
    if (p_) GlobalUnlock(h_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  Block* operator->() const { return p_; }
  Block& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  HGLOBAL h_;
  Block* p_ = nullptr;
};

// Sizes the host's handle for an activation: a handle smaller than the
// block grows to it, zero-filled (a zero-byte handle cannot be locked, so
// the size is tested first). Sets wasEmpty when it held nothing. False
// when the handle cannot grow.
bool PrepareBlock(HGLOBAL data, DWORD blockSize, bool* wasEmpty, bool* grew);

// Reads up to count bytes through the read callback in pieces it can take;
// gives the bytes read (short at the end of the stream).
DWORD StreamRead(const RazFileProcs& procs, void* buffer, DWORD count);
// Writes count bytes; false on a short write.
bool StreamWrite(const RazFileProcs& procs, const void* buffer, DWORD count);

// A new, empty temporary file with the prefix given, its name in name
// (maxLength characters and the zero). A name that does not fit is
// refused and its file removed.
enum TempResult { kTempMade, kTempFailed, kTempTooLong };
TempResult MakeTempFile(const char* prefix, char* name, std::size_t maxLength);
// Deletes the file named, when it has a name; clears the name.
void RemoveTempFile(char* name);

// A buffer for copying: the size asked, or what memory can give down to
// the minimum; nullptr and size 0 below it.
struct CopyBuffer {
  BYTE* data = nullptr;
  DWORD size = 0;
  CopyBuffer(DWORD wanted, DWORD minimum);
  ~CopyBuffer();
  CopyBuffer(const CopyBuffer&) = delete;
  CopyBuffer& operator=(const CopyBuffer&) = delete;
};

// A block of global memory locked for as long as it lives, so that it
// counts against the memory the platform gives.
class GlobalBuffer {
 public:
  GlobalBuffer() = default;
  ~GlobalBuffer() { Free(); }
  GlobalBuffer(const GlobalBuffer&) = delete;
  GlobalBuffer& operator=(const GlobalBuffer&) = delete;
  // False when the memory cannot be had; the old block is gone either way.
  bool Allocate(DWORD bytes);
  void Free();
  BYTE* data() const { return p_; }
  DWORD size() const { return size_; }

 private:
  HGLOBAL h_ = 0;
  BYTE* p_ = nullptr;
  DWORD size_ = 0;
};

}  // namespace pic
