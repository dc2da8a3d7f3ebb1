// The engine's install function: the records of hooks that its lower units
// declare, filled with what the units above them do.
#include "engine/install.h"

#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/linefmt.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/tfp.h"

// Fills the two composer records with functions for flow rects, the page table, frames and
// footnotes, so that code holding only the records can reach them. EmptyEngineHook reports whether
// a slot is still empty.
void InstallEngineHooks() {
  TextComposer = {
      .freeFlowRects = &FreeFlowRects,
      .pageTableOutdated = [] { Pagination.PageTableValid = false; },
      .deselectFrame = &DeselectFrame,
  };
  FormatComposer = {
      .notationTabApplies = &FlowRectTakesNotationTab,
      .footnotesOnEarlierPages = [] { return Pagination.FootnotesOnEarlierPages; },
  };
}

// Returns null when all five slots are filled, else the name of the first empty one in table
// order; a later empty slot shows only once that one is filled.
const char* EmptyEngineHook() {
  const struct {
    const char* name;
    bool filled;
  } slots[] = {
      {"TextComposer.freeFlowRects", TextComposer.freeFlowRects != nullptr},
      {"TextComposer.pageTableOutdated", TextComposer.pageTableOutdated != nullptr},
      {"TextComposer.deselectFrame", TextComposer.deselectFrame != nullptr},
      {"FormatComposer.notationTabApplies", FormatComposer.notationTabApplies != nullptr},
      {"FormatComposer.footnotesOnEarlierPages", FormatComposer.footnotesOnEarlierPages != nullptr},
  };
  for (const auto& slot : slots)
    if (!slot.filled) return slot.name;
  return nullptr;
}
