// The whole picture file a graphics filter reads before it decodes.
#include <algorithm>
#include <vector>

#include "graphfilter.h"
#include "platform/dosfile.h"

WORD ReadWholeFile(const char* path, std::vector<BYTE>& bytes) {
  // Only a regular file: a FIFO or a device would never end.
  HFILE file = DosOpen(path, OF_READ | DOS_OPEN_REGULAR);
  if (file == HFILE_ERROR) {
    int error = DosGetLastError();
    return error == 2 || error == 3 ? kGraphNoFile : kGraphCannotImport;
  }
  LONG length = DosFileLength(file);
  if (length < 0 || std::uint64_t(length) > kGraphMaxFileBytes) {
    _lclose(file);
    return kGraphCannotImport;
  }
  bytes.resize(std::size_t(length));
  std::size_t done = 0;
  while (done < bytes.size()) {
    UINT piece = UINT(std::min<std::size_t>(bytes.size() - done, 0x8000));
    UINT got = _lread(file, bytes.data() + done, piece);
    if (got == kFileIoError || got == 0) break;
    done += got;
  }
  _lclose(file);
  if (done != bytes.size()) return kGraphReadError;
  return kGraphOk;
}
