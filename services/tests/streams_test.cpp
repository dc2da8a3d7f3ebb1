// Streams on files of a private root: the open modes and line ends, the
// two fixed stream records before the heap, and ANSI names on the host.
#include <cstring>
#include <string>

#include "services/streams.h"
#include "shell_fixture.h"

TEST_F(ShellRoot, StreamModes) {
  Stream* w = OpenStream("C:\\T.TXT", "w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->flags, kStreamWrite);
  EXPECT_EQ(StreamOfHandle(w->handle), w);
  StreamPuts("one\ntwo\n", w);
  EXPECT_EQ(CloseStream(w), 0);
  EXPECT_EQ(Get(C("T.TXT")), "one\r\ntwo\r\n");

  Stream* r = OpenStream("C:\\T.TXT", "rb");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flags, kStreamRead);
  char line[16];
  ASSERT_NE(StreamGets(line, sizeof line, r), nullptr);
  EXPECT_STREQ(line, "one\r\n");
  CloseStream(r);

  Stream* a = OpenStream("C:\\T.TXT", "a+");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->flags, kStreamRead | kStreamWrite);
  StreamPuts("three\n", a);
  CloseStream(a);
  EXPECT_EQ(Get(C("T.TXT")), "one\r\ntwo\r\nthree\r\n");

  // "a" needs an existing file; "r" too; unknown modes open nothing.
  EXPECT_EQ(OpenStream("C:\\NEW.TXT", "a"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(C("NEW.TXT")));
  EXPECT_EQ(OpenStream("C:\\NEW.TXT", "r"), nullptr);
  EXPECT_EQ(OpenStream("C:\\T.TXT", "x"), nullptr);
}

TEST_F(ShellRoot, TwoFixedRecordsThenTheHeap) {
  Put(C("A"), "a");
  Stream* s1 = OpenStream("C:\\A", "r");
  Stream* s2 = OpenStream("C:\\A", "r");
  Stream* s3 = OpenStream("C:\\A", "r");
  ASSERT_TRUE(s1 && s2 && s3);
  EXPECT_EQ(s1->slot, 0);
  EXPECT_EQ(s2->slot, 1);
  EXPECT_EQ(s3->slot, 2);
  EXPECT_NE(s3->block, 0);
  CloseStream(s1);
  Stream* s4 = OpenStream("C:\\A", "r");
  ASSERT_NE(s4, nullptr);
  EXPECT_EQ(s4->slot, 0);
  EXPECT_EQ(StreamGetc(s4), 'a');
  EXPECT_EQ(StreamGetc(s3), 'a');
  CloseStream(s2);
  CloseStream(s3);
  CloseStream(s4);
}

TEST_F(ShellRoot, AnsiNamesReachTheHostInTheirOwnSpelling) {
  // 0xE9 is e-acute in the ANSI set; the host name is UTF-8.
  Stream* w = OpenStreamAnsi("C:\\R\xE9SUM\xE9.TXT", "wb");
  ASSERT_NE(w, nullptr);
  StreamWrite("x", 1, 1, w);
  CloseStream(w);
  EXPECT_EQ(Get(C("R\u00c9SUM\u00c9.TXT")) + Get(C("R\u00e9SUM\u00e9.TXT")), "x");
}
