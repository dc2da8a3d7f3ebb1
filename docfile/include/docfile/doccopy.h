// A copy of the open document that stands on its own: its styles and
// page layouts written as its own, without a style-sheet reference, for
// sending the document where its template is not.
#pragma once

struct Stream;

// Writes the header (the side-file table as for documentName, the
// document's file) and the body to stream, which is closed either way.
// The open document is left as it was (its template and save time). 1
// written, 0 not.
int WriteSelfContainedCopy(Stream* stream, const char* documentName);
