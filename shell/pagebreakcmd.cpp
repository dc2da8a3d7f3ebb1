// Edit > Page Break in the shell: the engine places and takes out the
// code; which break the draft view means is the view's to say.
#include "shell/pagebreakcmd.h"

#include "engine/changes.h"
#include "engine/documenttext.h"
#include "engine/pagebreak.h"
#include "engine/records.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "view/draftpagebreak.h"

namespace {

bool DraftShown() { return !(Shown.ViewMode & kViewModeLayout); }

}  // namespace

LONG CmdInsertPageBreakAtCaret(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  // One undo step, what is selected deleted first: the break takes its
  // place.
  StartNewUndoLevel();
  const TextPosition& a = Selection.SelectionStart;
  const TextPosition& b = Selection.SelectionEnd;
  if (a.paragraph != kNoRecord && b.paragraph != kNoRecord && (a.paragraph != b.paragraph || a.offset != b.offset))
    DeleteForward(0);
  int r = InsertPageBreakCode(0, 0);
  if (r == 1) {
    EndEdit(1);
    MarkDocumentModified();
  }
  StartNewUndoLevel();
  return r;
}

LONG CmdRemoveShownPageBreak(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  int r = -2;
  if (DraftShown()) {
    RecordHandle paragraph = kNoRecord;
    WORD offset = 0;
    if (FindDraftPageBreak(&paragraph, &offset)) r = RemovePageBreakCode(paragraph, offset);
  } else {
    r = RemoveShownPageEndBreak();
  }
  if (r == 1) MarkDocumentModified();
  return r;
}

bool PageBreakToRemove() {
  if (!DraftShown()) return CanRemovePageBreak() != 0;
  RecordHandle paragraph = kNoRecord;
  WORD offset = 0;
  return FindDraftPageBreak(&paragraph, &offset);
}
