// Edit > Insert Variable and the Insert Merge Field dialog: today's date
// as text, the date and revision-date fields, and merge fields named from
// the document's merge data, put at the caret.
#pragma once

#include <cstdint>

#include "platform/dialog.h"
#include "platform/types.h"

// Templates and controls.
constexpr WORD kDlgInsertVariable = 1110;
constexpr WORD kDlgInsertMergeField = 1106;
constexpr WORD kDlgSelectDataFile = 1107;
constexpr int kIdVariableToday = 8101;
constexpr int kIdVariableSystemDate = 8102;
constexpr int kIdVariableRevisionDate = 8103;
constexpr int kIdVariableMergeField = 8104;
constexpr int kIdVariableDateStyles = 8105;
constexpr int kIdMergeFieldList = 8110;
constexpr int kIdMergeFieldDataName = 8111;
constexpr int kIdMergeFieldDataFile = 8112;

// The kinds command 165 takes (and InsertVariableCode): today's date as
// text, the date field, the revision-date field, a merge field.
constexpr std::int16_t kVariableTodayText = 2;
constexpr std::int16_t kVariableDateField = 3;
constexpr std::int16_t kVariableRevisionField = 5;
constexpr std::int16_t kVariableMergeField = 6;
// Date styles the list offers.
constexpr int kDateStyleCount = 17;

BOOL INSVARDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL MRGMARKDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog's choice: 1, 2, 3 a date (command 165 sent), 4 the Insert
// Merge Field dialog opened.
LONG CmdInsertVariable(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// Pops the kind and the date style.
LONG CmdInsertDateField(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// Pops a field name.
LONG CmdInsertMergeField(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// The bytes of kind (with the date style, or the field's name) at the
// caret with undo: 1, -2 not inserted, -6 no paragraph could be made.
int InsertVariableCode(int kind, BYTE style, const char* name);

// The Insert Merge Field dialog while it is up.
HWND MergeFieldWindow();
// Closes it (the document closes).
void CloseMergeFieldDialog();
