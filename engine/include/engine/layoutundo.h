// Undo of a page layout's change: the layout's size code, options and
// page descriptions, with their columns and stops, kept as the bytes of an
// undo record (kind kUndoLayoutChanged) and put back into the same
// description records, which the composer and the views hold.
#pragma once

#include <vector>

#include "engine/records.h"

constexpr BYTE kUndoLayoutChanged = 16;

// The layout as it stands, before a change: kind kUndoLayoutChanged with
// the layout in object. Nothing is recorded for a handle that names no
// layout of the document.
void RecordLayoutChange(HLOCAL layout);
// Whether the handle names a page layout of the document now.
bool IsDocumentLayout(HLOCAL layout);
// The bytes the record keeps.
void LayoutStateBytes(HLOCAL layout, std::vector<BYTE>* data);
// The kept bytes put back into the layout; false, with the layout as it
// was, when they do not read as a whole state or memory runs out.
bool PutLayoutStateBack(HLOCAL layout, const BYTE* data, WORD length);
