// The one close of a document: the loader stops, then the engine lets go.
#include "docfile/closing.h"

#include "docfile/docfile.h"
#include "engine/closing.h"
#include "engine/paragraphs.h"

void FreeOpenDocument() {
  if (BodyLoading) {
    ClosingDocument = true;
    FinishBackgroundLoad();
    ClosingDocument = false;
  }
  CloseEngineDocument();
  AnchoredFrameTable.clear();
}
