// Closing a document: everything the engine holds of it goes, and the
// engine is left as start-up left it, ready for the next document.
#pragma once

// Frees the composer's state and the page table, the document's records
// (layouts, styles, frames, footnotes, notes, the description), the main
// text and the DDE link table; empties the swap store and starts the record
// pools and the text blocks' residency afresh; resets the state records of
// the document (Document, DocumentText, Selection, Edit, CodeScan and the
// composer's). The swap store stays bound.
void CloseEngineDocument();
