// Line spacing set over a range of text directly: five-byte spacing codes
// (3 'S' '+' or '-' and the value, low byte first) opened at the range's
// start and at the start of every further paragraph, closed at its end or
// followed by a code that reopens the spacing the text after it had.
#pragma once

#include "engine/attrcodes.h"

// Spacing values of an opening code; a positive value is an exact line
// height in twips.
constexpr short kSpacingCodeSingle = -1;
constexpr short kSpacingCodeOneAndHalf = -2;
constexpr short kSpacingCodeDouble = -3;
// What a selection's scan leaves when its spacing differs.
constexpr short kSpacingCodeMixed = -4;
constexpr WORD kSpacingCodeBytes = 5;

// The spacing value over the range: opened at its start, the spacing the
// text after it had kept there; the caret form leaves the caret between
// an opening and a closing code. The value is left as the selection's
// spacing. False when an insertion failed (what was inserted stays).
bool SetSpacingOnRange(FormatEdit& edit, short value);
// The direct spacing taken off the range as given (a start just after a
// character): closed at the start where it ran on before it, reopened
// after the end where the text there had it, every spacing code between
// deleted; the caret form closes it at the caret, the caret after the
// closing code.
bool RemoveSpacingCodes(FormatEdit& edit);
// Every spacing code from (sp, from) to (ep, *to) deleted, other codes
// stepped over; *to and the tracked offset move back by what went before
// them. False when a paragraph could not be read.
bool DeleteSpacingCodes(FormatEdit& edit, RecordHandle sp, WORD from, RecordHandle ep, WORD* to);

// Text > Spacing in the common frame of a formatting command: a non-zero
// value set over the selection (or at the caret), 0 the direct spacing
// removed from just after the last character before the selection to its
// end. 1, or -6 without a caret paragraph.
int ApplyLineSpacing(short value);
// The operation ApplyLineSpacing runs; request points to the short value.
void LineSpacingOperation(FormatEdit& edit, const void* request);
