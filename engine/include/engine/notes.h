// Notes: dated comments at a point of the text, each a note code
// (3 'N' 0 and the record) and a chain of default-style paragraphs, one a
// line. Notes are not printed and take no part in the layout.
#pragma once

#include <string>

#include "engine/records.h"
#include "platform/types.h"

// The note record whose code stands at offset of the paragraph, 0 when
// the bytes there are no note code (an offset an edit made stale).
HLOCAL NoteCodeAt(RecordHandle paragraph, WORD offset);
// The offset of the note code at the caret: the last of the run of note
// codes the caret stands in or at the end of; kNoOffset when none.
WORD FindNoteAtCaret(RecordHandle paragraph, WORD caret);
// The note codes of the unbroken run that holds offset.
WORD CountStackedNotes(RecordHandle paragraph, WORD offset);
// The offset of the n-th (1-based) note code of that run, kNoOffset when
// it has fewer.
WORD StackedNoteOffset(RecordHandle paragraph, WORD offset, WORD n);
// The note's text, its lines joined by CR LF.
std::string NoteText(HLOCAL note);
// A chain of default-style paragraphs, one for each line of text (ends
// at CR, LF or CR LF; a line past a paragraph's room goes on in the
// next), control bytes but tab dropped; kNoRecord for an empty text. ok
// false when memory ran out (nothing is left made).
RecordHandle MakeNoteChain(const std::string& text, bool* ok);
// A new note dated when at offset of the paragraph: its code inserted
// with undo kind 20 and change notices, the record appended to the list.
// 0 when it could not be stored (nothing changed).
HLOCAL InsertNoteAt(RecordHandle paragraph, WORD offset, const std::string& text, DWORD when);
// The note takes the text (its old text freed) and the date.
bool ReplaceNoteText(HLOCAL note, const std::string& text, DWORD when);
// The note code at offset deleted with its note, with undo; false when no
// note code stands there.
bool RemoveNoteAt(RecordHandle paragraph, WORD offset);
