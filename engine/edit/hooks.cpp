// The engine's install function: its own entries in its hook tables, and
// the records of hooks its lower units declare, filled with what the units
// above them do.
#include "engine/hooks.h"

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/formatdev.h"
#include "engine/framelists.h"
#include "engine/linefmt.h"
#include "engine/pageflow.h"
#include "engine/pagenumbers.h"
#include "engine/paginate.h"
#include "engine/reports.h"
#include "engine/reflow.h"
#include "engine/tfp.h"
#include "engine/undo.h"
#include "engine/undolevels.h"

// Connects the engine's units through hooks: undo recording, the walk over undo paragraphs and the
// two composer records are pointed at the functions that do the work. EmptyEngineHook then checks
// the composer and report records and names the first slot still empty.
void InstallEngineHooks() {
  BindLayoutReflow();
  UndoRecorder = RecordIntoUndoLevels;
  WalkUndoParagraphs = WalkUndoLevels;
  ResetFormatDeviceHost();
  // The whole record is assigned, so whatever was hooked in before is replaced.
  TextComposer = {
      .freeFlowRects = &FreeFlowRects,
      .pageTableOutdated = [] { Pagination.PageTableValid = false; },
      .deselectFrame = &DeselectFrame,
      .styleChanged = &ResetFontState,
      .leadingUnnumberedPages = &LeadingUnnumberedPages,
  };
  FormatComposer = {
      .notationTabApplies = &FlowRectTakesNotationTab,
      .footnotesOnEarlierPages = [] { return Pagination.FootnotesOnEarlierPages; },
  };
}

// The two EngineReports slots are not filled by InstallEngineHooks above, so they must be set
// separately before this returns null.
const char* EmptyEngineHook() {
  // Built afresh at each call, so it shows the hooks as they are now.
  const struct {
    const char* name;
    bool filled;
  } slots[] = {
      {"TextComposer.freeFlowRects", TextComposer.freeFlowRects != nullptr},
      {"TextComposer.pageTableOutdated", TextComposer.pageTableOutdated != nullptr},
      {"TextComposer.deselectFrame", TextComposer.deselectFrame != nullptr},
      {"TextComposer.styleChanged", TextComposer.styleChanged != nullptr},
      {"TextComposer.leadingUnnumberedPages", TextComposer.leadingUnnumberedPages != nullptr},
      {"FormatComposer.notationTabApplies", FormatComposer.notationTabApplies != nullptr},
      {"FormatComposer.footnotesOnEarlierPages", FormatComposer.footnotesOnEarlierPages != nullptr},
      {"EngineReports.tell", EngineReports.tell != nullptr},
      {"EngineReports.ask", EngineReports.ask != nullptr},
  };
  for (const auto& slot : slots)
    if (!slot.filled) return slot.name;
  return nullptr;
}
