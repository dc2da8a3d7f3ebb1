// The engine's install function fills every hook its lower units declare
// but the reports, which are the shell's; the start-up check names the
// slot left empty.
#include <gtest/gtest.h>

#include "engine/document.h"
#include "engine/hooks.h"
#include "engine/linefmt.h"
#include "engine/reports.h"
#include "testsupport/report_recorder.h"

TEST(EngineHooks, InstallFillsEverySlotAndTheCheckNamesAnEmptyOne) {
  // Left to the layer above: with nothing there the check names them.
  EngineReports = {};
  InstallEngineHooks();
  EXPECT_STREQ(EmptyEngineHook(), "EngineReports.tell");
  EngineReports.tell = [](EngineReport, const EngineReportDetail&) {};
  EXPECT_STREQ(EmptyEngineHook(), "EngineReports.ask");

  const struct {
    const char* name;
    void (*empty)();
  } slots[] = {
      {"TextComposer.freeFlowRects", [] { TextComposer.freeFlowRects = nullptr; }},
      {"TextComposer.pageTableOutdated", [] { TextComposer.pageTableOutdated = nullptr; }},
      {"TextComposer.deselectFrame", [] { TextComposer.deselectFrame = nullptr; }},
      {"TextComposer.styleChanged", [] { TextComposer.styleChanged = nullptr; }},
      {"TextComposer.leadingUnnumberedPages", [] { TextComposer.leadingUnnumberedPages = nullptr; }},
      {"FormatComposer.notationTabApplies", [] { FormatComposer.notationTabApplies = nullptr; }},
      {"FormatComposer.footnotesOnEarlierPages", [] { FormatComposer.footnotesOnEarlierPages = nullptr; }},
      {"EngineReports.tell", [] { EngineReports.tell = nullptr; }},
      {"EngineReports.ask", [] { EngineReports.ask = nullptr; }},
  };
  for (const auto& slot : slots) {
    InstallEngineHooks();
    testsupport::RecordEngineReports();
    EXPECT_EQ(EmptyEngineHook(), nullptr);
    slot.empty();
    EXPECT_STREQ(EmptyEngineHook(), slot.name);
  }
  // Later tests of the binary find the hooks as their set-up leaves them.
  InstallEngineHooks();
  testsupport::RecordEngineReports();
}
