// The open text's state as the views and the shell change it
// (DocumentText): the stream edited and the document's modified mark.
#pragma once

#include "engine/streams.h"

// DocumentModified's mark for a changed printer setup.
constexpr WORD kPrinterSetupChanged = 0x8000;

// The stream edited becomes another: a frame's or a footnote's text, or
// the main text's head word. The rectangles and the page description in
// force stay (EditStory changes the three).
void EditStream(RecordHandle* stream);
void EditMainTextStream();
// The document changed in a way the text's primitives do not see (a
// picture, a frame moved, the tab ruler): it asks to be saved.
void MarkDocumentModified();
// The document's changes are in its file: saved, reverted, or a fresh
// document with nothing of a template in it.
void MarkDocumentSaved();
// The printer's setup changed in the Printer Setup dialog: a mark of its
// own (0x8000), which its OK turns into a change to be saved.
void MarkPrinterSetupChanged();
// The main text's chain begins at another of its paragraphs (its
// paragraphs linked again in a new order).
void SetMainTextHead(RecordHandle head);
