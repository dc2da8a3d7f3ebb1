// The object block's preparation, stream and temporary-file helpers of
// the picture libraries.
#include "picshared.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/dosfile.h"
#include "platform/tempfile.h"

namespace pic {

// Readies a host's global handle to hold an object block, passes bytes to and from the host's
// stream callbacks, and makes and deletes temporary files. Stream transfers go out in pieces small
// enough for the callbacks' 16-bit counts, and stop at a short piece. The two buffer classes own
// their memory and give it back on destruction, and both report a failed allocation through a size
// of zero rather than an exception.
bool PrepareBlock(HGLOBAL data, DWORD blockSize, bool* wasEmpty, bool* grew) {
  DWORD had = GlobalSize(data);
  *wasEmpty = had == 0;
  *grew = false;
  if (had >= blockSize) return true;
  if (GlobalReAlloc(data, blockSize, GMEM_MOVEABLE | GMEM_ZEROINIT) == 0) return false;
  // Growing keeps the old bytes; the block starts from zero.
  if (void* p = GlobalLock(data)) {
    std::memset(p, 0, blockSize);
    GlobalUnlock(data);
  }
  *grew = true;
  return GlobalSize(data) >= blockSize;
}

DWORD StreamRead(const RazFileProcs& procs, void* buffer, DWORD count) {
  auto* out = static_cast<BYTE*>(buffer);
  DWORD done = 0;
  while (done < count) {
    // At most 32752 bytes go in one call, so the count fits a WORD. 70000 bytes are read as 32752,
    // 32752 and 4496.
    WORD piece = static_cast<WORD>(count - done > 0x7FF0 ? 0x7FF0 : count - done);
    WORD got = procs.read(out + done, piece);
    // An answer above what was asked, such as 0xFFFF, counts as nothing read, so done cannot pass
    // count.
    if (got > piece) got = 0;
    done += got;
    if (got < piece) break;
  }
  return done;
}

bool StreamWrite(const RazFileProcs& procs, const void* buffer, DWORD count) {
  auto* in = static_cast<const BYTE*>(buffer);
  DWORD done = 0;
  while (done < count) {
    WORD piece = static_cast<WORD>(count - done > 0x7FF0 ? 0x7FF0 : count - done);
    if (procs.write(in + done, piece) != piece) return false;
    done += piece;
  }
  return true;
}

TempResult MakeTempFile(const char* prefix, char* name, std::size_t maxLength) {
  char made[kTempNameMax] = {};
  if (GetTempFileName(0, prefix, 0, made) == 0) {
    name[0] = 0;
    return kTempFailed;
  }
  if (std::strlen(made) > maxLength) {
    DosDelete(made);
    name[0] = 0;
    return kTempTooLong;
  }
  std::strcpy(name, made);
  return kTempMade;
}

void RemoveTempFile(char* name) {
  if (name[0]) DosDelete(name);
  name[0] = 0;
}

CopyBuffer::CopyBuffer(DWORD wanted, DWORD minimum) {
  DWORD tried = wanted;
  while (tried >= minimum && tried > 0) {
    data = new (std::nothrow) BYTE[tried];
    if (data) {
      size = tried;
      return;
    }
    // Dividing first keeps the product within a DWORD, and a value below 3 becomes 0 and ends the
    // loop.
    tried = tried / 3 * 2;
  }
}

CopyBuffer::~CopyBuffer() { delete[] data; }

bool GlobalBuffer::Allocate(DWORD bytes) {
  Free();
  h_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes ? bytes : 1);
  if (!h_) return false;
  p_ = static_cast<BYTE*>(GlobalLock(h_));
  if (!p_) {
    GlobalFree(h_);
    h_ = 0;
    return false;
  }
  size_ = bytes;
  return true;
}

void GlobalBuffer::Free() {
  if (h_) {
    GlobalUnlock(h_);
    GlobalFree(h_);
  }
  h_ = 0;
  p_ = nullptr;
  size_ = 0;
}

}  // namespace pic
