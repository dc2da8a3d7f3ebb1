// Where drive C lies when VELMORA_ROOT does not say: the user's data home.
#include <gtest/gtest.h>

#include <string>

#include "platform/dospath.h"
#include "testsupport/scoped_env.h"

namespace {

struct RootCase {
  const char* dataHome;  // XDG_DATA_HOME, null for none
  const char* root;      // VELMORA_ROOT, null for none
  const char* expected;
};

TEST(DefaultRoot, CIsTheVelmoraFolderOfTheXdgDataHomeUnlessVelmoraRootSaysOtherwise) {
  const RootCase cases[] = {
      {nullptr, nullptr, "/home/user/.local/share/velmora"},
      {"/data/user", nullptr, "/data/user/velmora"},
      // A relative data home is ignored, as the XDG rules say.
      {"relative/dir", nullptr, "/home/user/.local/share/velmora"},
      {"/data/user", "/elsewhere/root", "/elsewhere/root"},
  };
  {
    testsupport::ScopedEnv home("HOME", "/home/user");
    for (const RootCase& c : cases) {
      SCOPED_TRACE(c.expected);
      testsupport::ScopedEnv data("XDG_DATA_HOME", c.dataHome);
      testsupport::ScopedEnv root("VELMORA_ROOT", c.root);
      DosDrivesInit();
      EXPECT_EQ(DosDriveRoot('C'), c.expected);
      EXPECT_EQ(DosDriveRoot('H'), "/home/user");
    }
  }
  // The drives as the process's own environment gives them again.
  DosDrivesInit();
}

}  // namespace
