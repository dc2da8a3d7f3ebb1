// The whole file a text filter converts, read at its open.
#include "filterfile/wholefile.h"

#include "platform/dosfile.h"

// Reads the file in pieces of 8192 bytes and tests the limit after each, so an oversized file is
// dropped without being read to its end; exactly limit bytes still pass. After a failure *bytes is
// empty.
WORD ReadWholeFilterFile(const char* fileName, std::size_t limit, std::vector<BYTE>* bytes) {
  bytes->clear();
  HFILE f = DosOpen(fileName, OF_READ | DOS_OPEN_REGULAR);
  if (f == HFILE_ERROR) return kFilterFileCannotOpen;
  BYTE chunk[8192];
  WORD status = kFilterFileRead;
  for (;;) {
    UINT n = _lread(f, chunk, sizeof chunk);
    if (n == kFileIoError) {
      status = kFilterFileCannotRead;
      break;
    }
    if (n == 0) break;
    bytes->insert(bytes->end(), chunk, chunk + n);
    if (bytes->size() > limit) {
      status = kFilterFileTooLarge;
      break;
    }
  }
  _lclose(f);
  if (status != kFilterFileRead) bytes->clear();
  return status;
}
