// A private Velmora root with its own WIN.INI per test process, and the
// formatting device closed after every test.
#pragma once

#include <fstream>
#include <string>

#include "../../platform/kernel/tests/private_root.h"
#include "platform/dospath.h"
#include "platform/profile.h"
#include "services/messages.h"
#include "engine/formatdev.h"

class ViewRoot : public PrivateRoot {
 protected:
  void SetUp() override {
    MakeRoot("view-", {"WINDOWS"}, false);
    DosDrivesInit();
    ResetFormatDeviceHost();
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
