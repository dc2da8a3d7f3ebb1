// The commands behind Change Template & Active Styles: the queue applied
// (303 after the dialog's OK, 320 before another template is taken) and
// the change of template (304). Both leave the styles box, the caret's
// style and the pages to match the new styles.
#include <cstring>

#include "docfile/docfile.h"
#include "docfile/templatestyles.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/strings.h"
#include "shell/argqueue.h"
#include "shell/stylemgr.h"
#include "shell/stylesbox.h"
#include "view/draft.h"
#include "view/lookups.h"

namespace {

// The styles box, the caret's style and the pages after the style list
// was built again. The page table is emptied, so the shown page is
// composed again even when only keys changed.
void ShowNewStyles() {
  FillStylesBox();
  ShowParagraphStyle(Selection.CaretParagraph);
  TruncatePageTable(0);
  if (LayoutViewShown())
    ReformatAndRepaint();
  else if (DraftViewShown())
    RefreshDraftView(1);
}

}  // namespace

LONG CmdChangeTemplate(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  StyleOperationsApplied applied;
  int result = ApplyStyleOperations(&applied);
  if (applied.styles) ShowNewStyles();
  return result;
}

LONG CmdSwitchTemplate(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  char name[kArgStringMax + 1] = "";
  if (!PopArgString(name, sizeof name)) {
    ClearArgQueue();
    return -2;
  }
  // Only a file name: the template is looked for where templates are.
  ReduceToFileName(name);
  if (std::strlen(name) >= sizeof Document.StyleSheetName) return -2;
  SwitchStyleSheet(name);
  lstrcpyn(Document.StyleSheetName, name, sizeof Document.StyleSheetName);
  MarkDocumentModified();
  ShowNewStyles();
  return 1;
}
