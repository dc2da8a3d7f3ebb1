// Closing a document in the engine, unit by unit from the top: what the
// composer holds points into the document, so it goes first.
#include "engine/closing.h"

#include "engine/changes.h"
#include "engine/clipcopy.h"
#include "engine/codes.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "engine/findpattern.h"
#include "engine/framelists.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reflow.h"
#include "engine/streams.h"
#include "engine/stylechanges.h"
#include "engine/textwalk.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "services/swapstore.h"

void CloseEngineDocument() {
  // The clipboard keeps what it was promised; the hold names the
  // document's styles and goes with it.
  if (Edit.HeldClipboardKind != kHoldNone) {
    if (RenderHoldBeforeClose) RenderHoldBeforeClose();
    FreeClipboardHold();
  }
  // Undo levels own paragraphs, notes, footnotes and frames of their own.
  DiscardUndo(true);
  Undo = UndoState{};
  // No queued reflow step or pending change outlives what it names.
  ResetReflow();
  ResetTyping();
  FreeComposerState();
  FreeDocumentRecords();
  // The main text goes without giving its swap copies back one by one: the
  // swap store is emptied after it. Kept from one document to the next, the
  // store's free runs would fragment until no pool page could be written.
  Residency.ClosingDocument = true;
  FreeParagraphChain(DocumentText.MainTextHead);
  DocumentText.MainTextHead = kNoRecord;
  Residency.ClosingDocument = false;
  SwapClearFile();
  ResetTextBlocks();
  ResetRecordPools();
  FreeDdeLinkTable();
  // Every record of the document's state as a new document finds it; the
  // session's (fonts, device, the views' display, edit settings, hooks)
  // stay.
  ResetDocument();
  ResetDocumentText();
  ResetSelection();
  // The caret kept while frames were selected is a place in this text.
  ResetFrameSelection();
  ResetEdit();
  ResetCodeScan();
  // The search position and the walk are places in the freed text.
  ResetSearch();
  ResetTextWalk();
  // The style being changed was one of the freed records.
  ResetStyleChange();
}
