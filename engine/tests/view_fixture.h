// A private Velmora root with its own WIN.INI per test process, the
// engine's hooks as the program has them, and the formatting device closed
// after every test.
#pragma once

#include <fstream>
#include <string>

#include "../../platform/kernel/tests/private_root.h"
#include "platform/dospath.h"
#include "platform/profile.h"
#include "services/messages.h"
#include "engine/formatdev.h"
#include "engine/hooks.h"
#include "testsupport/report_recorder.h"

using testsupport::RecordedReports;
using testsupport::RecordEngineReports;
using testsupport::ReportsSince;

class ViewRoot : public PrivateRoot {
 protected:
  void SetUp() override {
    MakeRoot("view-", {"WINDOWS"}, false);
    DosDrivesInit();
    // The formatting device's defaults, its reports recorded.
    InstallEngineHooks();
    RecordEngineReports();
    DefaultBox.MessageCount = 0;
  }
  void TearDown() override {
    CloseFormatDevice();
    ResetFormatDeviceHost();
    PrivateRoot::TearDown();
  }
  void WinIni(const std::string& text) {
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string()) << text;
  }
};
