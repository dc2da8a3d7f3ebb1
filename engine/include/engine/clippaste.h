// Pasting what the clipboard brings that is not text of the program's
// own: plain text made paragraphs, and frames put on the shown page.
#pragma once

#include <cstddef>

#include "engine/records.h"
#include "platform/memory.h"

// Plain text as a chain of default-style paragraphs: CR LF ends one, CR CR
// LF is a soft line end (skipped), tab and the bytes from 32 kept, other
// controls and a lone CR or LF dropped; the text ends at a zero byte or
// after size bytes, whichever comes first. A paragraph that reaches the
// longest a paragraph may be ends there; a last one not ended by CR LF is
// open-ended. kNoRecord for no text; *failed set when memory ran out.
RecordHandle PlainTextParagraphs(const BYTE* bytes, std::size_t size, bool* failed);

// The frames placed on the shown page (repeating frames into its page
// layout), fitted to its page, each undoable; owned: the list is
// consumed, else copies are pasted. Every other frame is deselected
// first. 0 when nothing was pasted; a failed copy ends the loop (reported)
// with those copied so far pasted.
BOOL PasteFrames(HLOCAL frames, bool owned);
