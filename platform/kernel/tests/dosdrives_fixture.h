// A private pair of drives for the file-service tests: C: and D: on fresh
// directories of this process, no TEMP, and times in UTC.
#pragma once

#include <time.h>

#include "platform/dospath.h"
#include "private_root.h"

class DosDrives : public PrivateRoot {
 protected:
  void SetUp() override {
    MakeRoot("", {}, true);
    unsetenv("TEMP");
    setenv("TZ", "UTC", 1);
    tzset();
    DosDrivesInit();
  }
  void TearDown() override {
    unsetenv("TEMP");
    PrivateRoot::TearDown();
  }
};
