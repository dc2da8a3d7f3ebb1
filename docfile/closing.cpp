// The one close of a document: the loader stops, then the engine lets go.
#include "docfile/closing.h"

#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/sidefiles.h"
#include "docfile/textimport.h"
#include "engine/closing.h"
#include "engine/paragraphs.h"

void FreeOpenDocument() {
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
