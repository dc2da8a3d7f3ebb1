// A private Velmora root (C:) and a second drive (D:) per test process,
// with the program directory at C:\APPS.
#pragma once

#include "../../platform/kernel/tests/private_root.h"
#include "platform/dospath.h"
#include "platform/module.h"

class ShellRoot : public PrivateRoot {
 protected:
  void SetUp() override {
    MakeRoot("shell-", {"APPS", "WINDOWS"}, true);
    DosDrivesInit();
    SetProgramDirectory((dir / "root" / "APPS").string());
  }
  void TearDown() override {
    SetProgramDirectory(VLM_PROGRAM_DIR);
    PrivateRoot::TearDown();
  }
};
