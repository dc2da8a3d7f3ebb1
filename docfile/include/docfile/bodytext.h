// The body text of documents: paragraphs in their readable text form,
// with escapes, a style prefix, alignment marks, toggles and objects.
#pragma once

#include <string>

#include "engine/records.h"
#include "platform/types.h"

struct Stream;

// A new unlinked paragraph; -1 at the end of the text (end of input or a
// line ">"), -2 when memory runs out or the text cannot be read further.
constexpr RecordHandle kEndOfText = 0xFFFF;
constexpr RecordHandle kReadFailed = kLastPoolHandle;
RecordHandle ReadParagraph(Stream* stream);
// Forgets an end of text noted by the last call (a new body begins).
void ResetParagraphReader();

// Paragraphs up to the end mark as a chain into *head (-1 when none); 0
// only on a read failure.
BOOL ReadFrameText(Stream* stream, RecordHandle* head);
// True for no text or one paragraph without text.
bool IsTextEmpty(RecordHandle head);

// 1, or 0 after a write error (reported).
BOOL WriteParagraph(RecordHandle paragraph, Stream* stream, WORD start, bool version3);
// Every paragraph of the main text through the write buffer, then the
// buffer flushed and the stream closed. 1 on success.
BOOL WriteBodyText(Stream* stream, bool version3);
// Every paragraph of a chain (frame text), then the line ">".
BOOL WriteTextChain(RecordHandle head, Stream* stream, bool version3);
// The plain text of a paragraph appended to the memory transfer block:
// characters and the display texts of codes, CR LF unless an open end.
BOOL WriteParagraphText(RecordHandle paragraph, bool wrap);
// The style name of a locked paragraph: its style's, or its atom's text.
void GetParagraphStyleName(const ParagraphRecord* p, char* out, int size);
// Shows 106 or 229 for the last failed write.
void ReportWriteError(const char* target);
