// The open text's state as the views and the shell change it
// (DocumentText): the stream edited and the document's modified mark.
#pragma once

#include "engine/streams.h"

// The stream edited becomes another: a frame's or a footnote's text, or
// the main text's head word. The rectangles and the page description in
// force stay (EditStory changes the three).
void EditStream(RecordHandle* stream);
void EditMainTextStream();
// The document changed in a way the text's primitives do not see (a
// picture, a frame moved, the tab ruler): it asks to be saved.
void MarkDocumentModified();
// The document as saved, or as new: closing it asks for no save.
void MarkDocumentSaved();
