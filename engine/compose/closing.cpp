// Closing a document in the engine, unit by unit from the top: what the
// composer holds points into the document, so it goes first.
#include "engine/closing.h"

#include "engine/ddelinks.h"
#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "services/swapstore.h"

void CloseEngineDocument() {
  FreeComposerState();
  FreeDocumentRecords();
  // The main text goes without giving its swap copies back one by one: the
  // swap store is emptied after it. Kept from one document to the next, the
  // store's free runs would fragment until no pool page could be written.
  ClosingDocument = true;
  FreeParagraphChain(MainTextHead);
  MainTextHead = kNoRecord;
  ClosingDocument = false;
  if (SwapStore.clearFile) SwapStore.clearFile(SwapFileId);
  ResetTextBlocks();
  ResetRecordPools();
  FreeDdeLinkTable();
  TruncatePageTable(0);
  CaretParagraph = kNoRecord;
  CaretOffset = 0;
  SelectionStart = SelectionEnd = SelectionMovingEnd = {kNoRecord, 0};
  ShownStyle = 0;
  DocumentModified = 0;
}
