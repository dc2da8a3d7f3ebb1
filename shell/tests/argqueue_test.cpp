// The command argument queue: order, kinds, conversions, and the pops that
// leave an item that does not fit.
#include <string>

#include "engine_fixture.h"
#include "shell/argqueue.h"

// Values pushed as ints, longs or strings come back through typed pops, and the tests check both
// the returned status and what was written. The queue is a global that outlives a test, so
// TearDown empties it before the engine fixture's own teardown, and no leftover item reaches the
// next test.
class ArgQueueTest : public EngineTest {
 protected:
  void TearDown() override {
    ClearArgQueue();
    EngineTest::TearDown();
  }
};

TEST_F(ArgQueueTest, ValuesComeOutInOrderAndAPopOfTheWrongKindChangesNothing) {
  EXPECT_EQ(ClearArgQueue(), 0);
  ASSERT_TRUE(PushArgInt(5));
  ASSERT_TRUE(PushArgString("  12xy"));
  ASSERT_TRUE(PushArgLong(70000));
  ASSERT_TRUE(PushArgString("name"));
  std::int16_t i = -1;
  std::int32_t l = -1;
  char text[kArgStringMax + 1];
  EXPECT_EQ(PopArgString(text, sizeof text), 0);  // an int at the head
  EXPECT_EQ(PopArgLong(&l), 0);
  EXPECT_EQ(l, -1);
  EXPECT_EQ(PopArgInt(&i), 1);
  EXPECT_EQ(i, 5);
  // The string at the head also answers an int pop: leading blanks are skipped and the digits end
  // at the x, so "  12xy" gives 12.
  EXPECT_EQ(PopArgInt(&i), 1);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(PopArgInt(&i), 0);  // a long at the head
  EXPECT_EQ(i, 12);
  EXPECT_EQ(PopArgLong(&l), 1);
  EXPECT_EQ(l, 70000);
  EXPECT_EQ(PopArgString(text, sizeof text), 1);
  EXPECT_STREQ(text, "name");
  // Taking the last item brings both indices back to 0, and a further pop returns 0.
  EXPECT_EQ(ArgQueue.Head, 0);
  EXPECT_EQ(ArgQueue.Tail, 0);
  EXPECT_EQ(PopArgInt(&i), 0);
}

TEST_F(ArgQueueTest, LongTextsAreCutOnPushAndNeverOverrunTheBufferOnPop) {
  ASSERT_TRUE(PushArgString(std::string(600, 'a').c_str()));
  ASSERT_TRUE(PushArgString(std::string(100, 'b').c_str()));
  char big[kArgStringMax + 1];
  EXPECT_EQ(PopArgString(big, sizeof big), 1);
  EXPECT_EQ(std::string(big), std::string(kArgStringMax, 'a'));
  // 100 characters into 80 bytes: refused, the item stays for a pop that
  // has the room.
  char name[80];
  EXPECT_EQ(PopArgString(name, sizeof name), 0);
  EXPECT_EQ(PopArgString(big, sizeof big), 1);
  EXPECT_EQ(std::string(big), std::string(100, 'b'));
}

TEST_F(ArgQueueTest, DecimalTextSaturatesToTheRangeOfThePop) {
  struct Case {
    const char* text;
    std::int16_t asInt;
    std::int32_t asLong;
  };
  for (Case c : {Case{"70000", 32767, 70000}, Case{"-99999", -32768, -99999}, Case{"abc", 0, 0},
                 Case{"99999999999", 32767, 2147483647}, Case{"-32768", -32768, -32768}}) {
    SCOPED_TRACE(c.text);
    std::int16_t i = 0;
    std::int32_t l = 0;
    // Pushed twice because a successful pop consumes its item: one copy for the int pop, which
    // limits 70000 to 32767, one for the long pop, which keeps 70000.
    ASSERT_TRUE(PushArgString(c.text));
    ASSERT_TRUE(PushArgString(c.text));
    EXPECT_EQ(PopArgInt(&i), 1);
    EXPECT_EQ(i, c.asInt);
    EXPECT_EQ(PopArgLong(&l), 1);
    EXPECT_EQ(l, c.asLong);
  }
}
