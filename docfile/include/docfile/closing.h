// Closing the open document: the one close that New, Open, Revert and
// closing the window come to, and every test, fuzz target and benchmark.
#pragma once

// Ends a background load first, then frees everything the document holds
// (CloseEngineDocument) and resets the document files' records (Loader,
// with the anchored frames' table; DocumentFile; FieldIo) and the
// side-file numbers. The side files'
// temporary copies this instance made go with their frames.
void FreeOpenDocument();
