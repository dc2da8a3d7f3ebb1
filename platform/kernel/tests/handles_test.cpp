// The handle table: wrong-kind and stale handles refused, freed values not
// reused at once, and a full table.
#include "platform/handles.h"

#include <gtest/gtest.h>

#include <vector>

// Exercises the handle table, where HandleGet and HandleFree take the expected kind along with the
// handle and refuse a mismatch. The tests free what they allocate, so that the count of Other
// handles can end at 0.
TEST(Handles, WrongKindAndStaleHandlesAreRefused) {
  int a = 1;
  HANDLE h = HandleAlloc(HandleKind::Pen, &a);
  ASSERT_GE(h, kFirstHandle);
  EXPECT_EQ(HandleGet(h, HandleKind::Pen), &a);
  EXPECT_EQ(HandleGet(h, HandleKind::Brush), nullptr);
  EXPECT_FALSE(HandleFree(h, HandleKind::Brush));
  EXPECT_TRUE(HandleFree(h, HandleKind::Pen));
  EXPECT_EQ(HandleGet(h, HandleKind::Pen), nullptr);
  EXPECT_FALSE(HandleFree(h, HandleKind::Pen));
  EXPECT_EQ(HandleKindOf(0), HandleKind::None);
  EXPECT_EQ(HandleKindOf(0xFFFF), HandleKind::None);
}

TEST(Handles, FreedValueIsNotReusedAtOnceAndTableFillsWithoutCrash) {
  int a = 0;
  HANDLE first = HandleAlloc(HandleKind::Other, &a);
  HandleFree(first, HandleKind::Other);
  HANDLE second = HandleAlloc(HandleKind::Other, &a);
  EXPECT_NE(first, second);
  HandleFree(second, HandleKind::Other);

  std::vector<HANDLE> all;
  for (;;) {
    HANDLE h = HandleAlloc(HandleKind::Other, &a);
    // A full table answers 0, which is the only way out of this loop.
    if (h == 0) break;
    all.push_back(h);
  }
  EXPECT_GT(all.size(), 60000u);
  for (HANDLE h : all) {
    // 0xFFFF is never handed out, even when the table is filled to the end.
    EXPECT_NE(h, 0xFFFF);
    HandleFree(h, HandleKind::Other);
  }
  EXPECT_EQ(HandleCount(HandleKind::Other), 0);
}
