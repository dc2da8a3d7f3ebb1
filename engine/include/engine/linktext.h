// The text of a DDE text link in any text stream of the document: the start mark
// 03 'e' 00 id, the linked text, the end mark 03 'e' 00 00 00. The server's
// text replaces what lies between the marks; a link's end mark is the first
// end mark after its start mark, before any other link's start mark.
#pragma once

#include <string>

#include "engine/records.h"

constexpr WORD kLinkMarkBytes = 5;

// The server's CF_TEXT value as it may go in: at most size bytes, ended at
// the first NUL; bytes below 32 other than tab and line ends become blanks.
std::string CleanLinkText(const BYTE* value, DWORD size);

// Inserts a link's start and end marks at the place given, as a new undo
// level; FALSE when the paragraph cannot take them.
BOOL InsertLinkMarks(RecordHandle p, WORD offset, WORD id);

// Where link id's start mark is: searched in the main text, then in each
// footnote, then in the text frames of the page layouts, the page-placed
// and the floating frames. The stream's head word and the frame holding
// it (0 outside frames) when asked for; false when the mark is gone.
bool FindLinkStartMark(WORD id, RecordHandle* p, WORD* offset, RecordHandle** stream = nullptr,
                       HLOCAL* frame = nullptr);

enum class LinkTextResult { Put, MarkGone, Failed };
// Replaces the linked text with text (line ends split it into paragraphs;
// a line end at the very end adds nothing), as a new undo level, the
// caret kept where it stood (moved past the linked text when inside it).
// MarkGone: the start mark is not in the text any more; the link is
// removed from the table.
LinkTextResult PutLinkText(WORD id, const std::string& text);
