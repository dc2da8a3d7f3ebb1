// The self-contained copy of the open document: the header written with
// the template's contents taken over and the template's name cleared for
// the write, then the body.
#include "docfile/doccopy.h"

#include <cstring>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "engine/document.h"
#include "services/streams.h"

int WriteSelfContainedCopy(Stream* stream, const char* documentName) {
  if (!stream) return 0;
  char sheet[sizeof Document.StyleSheetName];
  std::memcpy(sheet, Document.StyleSheetName, sizeof sheet);
  DWORD savedAt = Document.LastSaveTime;
  Document.StyleSheetName[0] = 0;
  bool ok = WriteHeaderSections(stream, documentName, true) > 0;
  std::memcpy(Document.StyleSheetName, sheet, sizeof sheet);
  Document.LastSaveTime = savedAt;
  if (!ok) {
    CloseStream(stream);
    return 0;
  }
  // The body writer closes the stream.
  return WriteBodyText(stream, false) ? 1 : 0;
}
