// The engine's install function fills every hook its lower units declare,
// and the start-up check names the slot left empty.
#include <gtest/gtest.h>

#include "engine/document.h"
#include "engine/hooks.h"
#include "engine/linefmt.h"
#include "engine/reports.h"

TEST(EngineHooks, InstallFillsEverySlotAndTheCheckNamesAnEmptyOne) {
  const struct {
    const char* name;
    void (*empty)();
  } slots[] = {
      {"TextComposer.freeFlowRects", [] { TextComposer.freeFlowRects = nullptr; }},
      {"TextComposer.pageTableOutdated", [] { TextComposer.pageTableOutdated = nullptr; }},
      {"TextComposer.deselectFrame", [] { TextComposer.deselectFrame = nullptr; }},
      {"FormatComposer.notationTabApplies", [] { FormatComposer.notationTabApplies = nullptr; }},
      {"FormatComposer.footnotesOnEarlierPages", [] { FormatComposer.footnotesOnEarlierPages = nullptr; }},
      {"EngineReports.tell", [] { EngineReports.tell = nullptr; }},
      {"EngineReports.ask", [] { EngineReports.ask = nullptr; }},
  };
  for (const auto& slot : slots) {
    InstallEngineHooks();
    EXPECT_EQ(EmptyEngineHook(), nullptr);
    slot.empty();
    EXPECT_STREQ(EmptyEngineHook(), slot.name);
  }
  // Later tests of the binary find the hooks as start-up leaves them.
  InstallEngineHooks();
}
