// The engine binding the swap store: VLMHOOKA.DLL loaded from the program
// directory and called by ordinal, and no swap store when TEMP names no
// directory.
#include <vector>

#include "engine_fixture.h"
#include "services/messages.h"

using SwapBinding = EngineRoot;

TEST_F(SwapBinding, BindsByOrdinalAndMakesTheFile) {
  ASSERT_TRUE(LoadHookLibrary(0x4321));
  ASSERT_NE(SwapStore.write, nullptr);
  EXPECT_NE(SwapStore.setMaxBuffers, nullptr);
  EXPECT_EQ(SwapFileId, 0x4321);
  WORD err = 1;
  WORD loc = SwapStore.allocLocation(SwapFileId, 2, &err);
  ASSERT_EQ(loc, 0);
  std::vector<BYTE> text(200, 'q'), back(200);
  EXPECT_EQ(SwapStore.write(SwapFileId, loc, 200, text.data(), &err), 200);
  EXPECT_EQ(SwapStore.read(SwapFileId, loc, 200, back.data(), &err), 200);
  EXPECT_EQ(back, text);
  FreeHookLibrary();
  EXPECT_EQ(SwapStore.write, nullptr);
  EXPECT_EQ(GetModuleHandle(kHookLibraryName), 0);
}

TEST_F(SwapBinding, NoSwapFileMeansNoSwapStore) {
  setenv("TEMP", (dir / "absent").c_str(), 1);
  EXPECT_FALSE(LoadHookLibrary(0x4321));
  EXPECT_EQ(HookLibrary, 0);
  EXPECT_EQ(SwapStore.read, nullptr);
  EXPECT_STREQ(DefaultBox.LastMessage.text, "Unable to create temporary file.  Check TEMP environment variable.");
  EXPECT_EQ(DefaultBox.LastMessage.helpContext, 1045);
}
