// Font-change codes over a range of text (ESC 'f' "size,face,r,g,b" FS):
// the font choice inserted at the range's start and at the first caret
// stop of every further paragraph, the codes inside merged with it or
// deleted, and the font the text after the range had restored there.
// The font choice is the attribute scan's font (CodeScan.ScanFontSize,
// ScanFontFamily, ScanFontFace, ScanFontColor): a part that is unset
// (size -1, face empty, colour -1) is each code's own, or the style's.
#pragma once

#include "engine/attrcodes.h"
#include "engine/codes.h"

// Room for any font-change code.
constexpr int kFontCodeMax = 96;

// The code of the font choice (on) or the empty code back to the style's
// font, into out (kFontCodeMax bytes); its length. The family is kept to
// its pitch and family bits, and a face that holds a comma or a control
// byte is left out, so the code holds no byte below 32 and no stray field.
WORD BuildFontCode(bool on, BYTE* out);
// Whether a face can stand in a font-change code.
bool IsFontCodeFace(const char* face);

// A font as a code gives it.
struct FontValues {
  short size = -1;
  BYTE family = 0;
  char face[32] = "";
  LONG color = -1;
};
FontValues CurrentFontChoice();
void SetFontChoice(const FontValues& font);
// The font of the font-change code in force before offset at of p; false
// when none is (the style's font), the font choice left as it was.
bool FontInForceAt(RecordHandle p, WORD at, FontValues* font);
// The unset parts of the font choice filled from font.
void MergeFontValues(const FontValues& font);

// The font choice over the range; the caret form leaves the caret
// between the choice's code and an empty code (or the restoring one).
// False when an insertion failed (what was inserted stays).
bool ApplyFontToRange(FormatEdit& edit);
// Revert to Style: the font-change codes of the range deleted, the font in
// force closed before it and reopened after it; the caret form closes
// the font at the caret and reopens it after.
bool RemoveFontCodes(FormatEdit& edit);
// Every font-change code from (sp, from) to (ep, *to) deleted, other codes
// stepped over; *to and the tracked offset move back by what went.
bool DeleteFontCodes(FormatEdit& edit, RecordHandle sp, WORD from, RecordHandle ep, WORD* to);
// The code at at of p replaced by the choice with the code's own values in
// its unset parts; the change of length (0 when no font code is there).
int MergeFontCodeAt(FormatEdit& edit, RecordHandle p, WORD at);
// Every font code from (sp, from) to (ep, *to) merged so; *to follows.
bool MergeFontCodesInRange(FormatEdit& edit, RecordHandle sp, WORD from, RecordHandle ep, WORD* to);

// The font command's change in the common frame of a formatting
// command: 1 the choice over the selection (or at the caret), 2 Revert to
// Style. 1, or -6 without a caret paragraph.
int ApplyFontChange(int how);
// The operation ApplyFontChange runs; request points to the int.
void FontChangeOperation(FormatEdit& edit, const void* request);
