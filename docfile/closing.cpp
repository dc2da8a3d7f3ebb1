// The one close of a document: the loader stops, then the engine lets go.
#include "docfile/closing.h"

#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/save.h"
#include "docfile/sidefiles.h"
#include "docfile/textimport.h"
#include "engine/closing.h"
#include "engine/paragraphs.h"
#include "platform/dosfile.h"

void FreeOpenDocument() {
  // The network lock goes with the document: the file is writable again.
  WORD attributes = 0;
  if ((DocumentFile.DocumentFlags & kDocumentNetworkLock) &&
      DosGetFileAttributes(DocumentFile.DocumentName, &attributes) == 0)
    DosSetFileAttributes(DocumentFile.DocumentName, WORD(attributes & ~DOS_ATTR_READONLY));
  if (Residency.BodyLoading) {
    Residency.ClosingDocument = true;
    FinishBackgroundLoad();
    Residency.ClosingDocument = false;
  }
  EndTextImport();
  CloseEngineDocument();
  ResetLoader();
  ResetDocumentFile();
  ResetFieldIo();
  FreeSideFileNumbers();
}
