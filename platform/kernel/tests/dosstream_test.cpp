// Buffered streams on real files: text mode, line reads, open modes, a full
// disk, flushing every stream, and blocks that cross the buffer.
#include "platform/dosstream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "dosdrives_fixture.h"
#include "testsupport/scoped_env.h"

// Runs the buffered stream calls on the private drives and then reads the host files directly, so
// buffering, line end translation and refusals are judged by the bytes on disk. A stream passes
// from DosFopen through reads, writes and seeks to DosFclose, whose result matters because held
// data may reach the disk only there. The printer test adds a stand-alone shell script as spooler
// and inspects what it was handed.
class DosStream : public DosDrives {};

TEST_F(DosStream, TextModeTranslatesLineEndsAndLineReadsKeepTheLineFeed) {
  DosFILE* f = DosFopen("C:\\T.TXT", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(DosFputs("one\ntwo\n", f), 0);
  EXPECT_EQ(DosFputc('3', f), '3');
  EXPECT_EQ(DosFclose(f), 0);
  EXPECT_EQ(Get(C("T.TXT")), "one\r\ntwo\r\n3");

  // A lone CR and Ctrl-Z are data; a CR LF split by the buffer is one LF.
  std::string raw(511, 'x');
  // The CR lands at offset 511 and the LF at 512, so a 512-byte buffer ends between them.
  raw += "\r\nend\rx\x1Ay";
  Put(C("B.TXT"), raw);
  f = DosFopen("C:\\B.TXT", "rt");
  ASSERT_NE(f, nullptr);
  char line[600];
  ASSERT_NE(DosFgets(line, sizeof line, f), nullptr);
  EXPECT_EQ(std::string(line), std::string(511, 'x') + "\n");
  // 511 + CR + LF makes 513, although the caller received only 512 characters.
  EXPECT_EQ(DosFtell(f), 513);  // positions count the file's own bytes
  ASSERT_NE(DosFgets(line, sizeof line, f), nullptr);
  // The last line has no line end, so it comes back without a line feed; only the read after it
  // gives null.
  EXPECT_EQ(std::string(line), "end\rx\x1Ay");
  EXPECT_EQ(DosFgets(line, sizeof line, f), nullptr);
  EXPECT_TRUE(DosFeof(f));
  DosFclose(f);

  f = DosFopen("C:\\T.TXT", "rb");
  std::string bin(32, 0);
  bin.resize(DosFread(bin.data(), 1, bin.size(), f));
  EXPECT_EQ(bin, "one\r\ntwo\r\n3");
  DosFclose(f);
}

TEST_F(DosStream, LineReadsStopAtTheBufferAndTellSeeksBack) {
  Put(C("L.TXT"), "alpha\r\nbeta\r\ngamma\r\n");
  DosFILE* f = DosFopen("C:\\L.TXT", "r");
  char line[4];
  ASSERT_NE(DosFgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "alp");  // n-1 bytes, never more
  char big[64];
  DosFgets(big, sizeof big, f);
  // The next read goes on inside the same line: "ha" is what "alp" left of "alpha".
  EXPECT_STREQ(big, "ha\n");
  LONG mark = DosFtell(f);
  // "alpha" and its CR LF take 7 bytes. The mark must be the reader's place, not how far the
  // buffer has read ahead.
  EXPECT_EQ(mark, 7);
  DosFgets(big, sizeof big, f);
  EXPECT_STREQ(big, "beta\n");
  DosFgets(big, sizeof big, f);
  EXPECT_STREQ(big, "gamma\n");
  EXPECT_EQ(DosFgetc(f), DOS_EOF);
  // A seek also clears the end-of-file state that the failed read above has set.
  ASSERT_EQ(DosFseek(f, mark, 0), 0);
  EXPECT_FALSE(DosFeof(f));
  DosFgets(big, sizeof big, f);
  EXPECT_STREQ(big, "beta\n");
  EXPECT_EQ(DosUngetc('B', f), 'B');
  EXPECT_EQ(DosFgetc(f), 'B');
  // The pushed-back byte stood in front of "gamma" and replaced nothing, so the file's own 'g'
  // follows.
  EXPECT_EQ(DosFgetc(f), 'g');
  DosRewind(f);
  EXPECT_EQ(DosFgetc(f), 'a');
  DosFclose(f);
}

TEST_F(DosStream, OpenModes) {
  Put(C("OLD.TXT"), "old");
  struct Case {
    const char* name;
    const char* mode;
    bool opens;
    int errnum;
  } cases[] = {
      {"C:\\MISSING.TXT", "r", false, 2},
      {"C:\\MISSING.TXT", "r+", false, 2},
      {"C:\\OLD.TXT", "wbx", false, 17},
      {"C:\\NODIR\\NEW.TXT", "wbx", false, 2},  // the caller's "not a valid directory"
      {"C:\\OLD.TXT", "q", false, 22},
      {"C:\\OLD.TXT", "rx", false, 22},
      {"C:\\OLD.TXT", "rz", false, 22},
      {"C:\\NEW.TXT", "wbx", true, 0},
  };
  // The numbers are errno values: 2 for a missing name, 17 for one that exists, 22 for a bad mode
  // string. An 'x' is accepted with "w" but not with "r".
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    DosFILE* f = DosFopen(c.name, c.mode);
    EXPECT_EQ(f != nullptr, c.opens);
    if (f) DosFclose(f);
    else EXPECT_EQ(DosErrno(), c.errnum);
  }
  EXPECT_FALSE(HostExists(C("MISSING.TXT")));
  // The exclusive open has to fail before it truncates anything.
  EXPECT_EQ(Get(C("OLD.TXT")), "old");
  DosFILE* made = DosFopen("C:\\MADE.TXT", "ab");  // append creates, as in the C library
  ASSERT_NE(made, nullptr);
  DosFclose(made);
  EXPECT_TRUE(HostExists(C("MADE.TXT")));

  // "a" writes at the end wherever the stream was sought to.
  DosFILE* f = DosFopen("C:\\OLD.TXT", "ab");
  DosFseek(f, 0, 0);
  DosFputs("+1", f);
  DosFclose(f);
  EXPECT_EQ(Get(C("OLD.TXT")), "old+1");

  // "r+" writes where it read; "w+" reads back what it wrote.
  f = DosFopen("C:\\OLD.TXT", "r+b");
  EXPECT_EQ(DosFgetc(f), 'o');
  // One byte was read, so the write belongs at offset 1 even if the buffer holds more. The next
  // read goes on at offset 2 with no seek between.
  DosFputc('L', f);
  EXPECT_EQ(DosFgetc(f), 'd');
  DosFclose(f);
  EXPECT_EQ(Get(C("OLD.TXT")), "oLd+1");
  f = DosFopen("C:\\OLD.TXT", "w+");
  DosFputs("a\nb", f);
  // The size counts the CR that text mode added: 'a', CR, LF, 'b'.
  EXPECT_EQ(DosFsize(f), 4);
  DosFseek(f, 0, 0);
  char line[8];
  DosFgets(line, sizeof line, f);
  EXPECT_STREQ(line, "a\n");
  DosFclose(f);
  EXPECT_EQ(Get(C("OLD.TXT")), "a\r\nb");

  f = DosFopen("C:\\OLD.TXT", "r");
  EXPECT_EQ(DosFputc('x', f), DOS_EOF);  // not open for writing
  EXPECT_TRUE(DosFerror(f));
  DosClearerr(f);
  EXPECT_FALSE(DosFerror(f));
  DosFclose(f);
}

TEST_F(DosStream, FullDiskIsReportedAtTheWriteOrTheClose) {
  DosFILE* f = DosFopen("Z:\\dev\\full", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(DosFwrite("abc", 1, 3, f), 3u);  // still in the buffer
  // The close has to flush the three bytes, and the device refuses them with 28, no space left.
  EXPECT_EQ(DosFclose(f), DOS_EOF);
  EXPECT_EQ(DosErrno(), 28);

  f = DosFopen("Z:\\dev\\full", "wb");
  std::string big(2000, 'x');
  // 2000 bytes do not fit the buffer, so the device is reached during the write itself and the
  // count comes back short.
  EXPECT_LT(DosFwrite(big.data(), 1, big.size(), f), big.size());
  EXPECT_TRUE(DosFerror(f));
  EXPECT_EQ(DosErrno(), 28);
  DosFclose(f);
}

TEST_F(DosStream, FlushAllWritesWhatOpenStreamsHold) {
  DosFILE* a = DosFopen("C:\\A.TXT", "wb");
  DosFILE* b = DosFopen("D:\\B.TXT", "w");
  DosFputs("pending", a);
  DosFputs("line\n", b);
  EXPECT_EQ(Get(C("A.TXT")), "");
  EXPECT_EQ(DosFlushAll(), 0);
  EXPECT_EQ(Get(C("A.TXT")), "pending");
  EXPECT_EQ(Get(D("B.TXT")), "line\r\n");
  EXPECT_EQ(DosFclose(a), 0);
  EXPECT_EQ(DosFclose(b), 0);
  EXPECT_EQ(DosFclose(a), DOS_EOF);  // closed already: refused, not followed
  EXPECT_EQ(DosFgetc(a), DOS_EOF);
}

TEST_F(DosStream, BinaryBlocksCrossTheBufferUnchanged) {
  std::string data;
  // 7 and 256 share no factor, so every byte value occurs, CR, LF and Ctrl-Z among them.
  for (int i = 0; i < 3000; ++i) data += char(i * 7 % 256);
  DosFILE* f = DosFopen("C:\\BLOCK.BIN", "w+b");
  ASSERT_NE(f, nullptr);
  // The result counts items of 100 bytes, not bytes.
  EXPECT_EQ(DosFwrite(data.data(), 100, 30, f), 30u);
  EXPECT_EQ(DosFtell(f), 3000);
  // 1000 back from the end of 3000 is offset 2000, so bytes just written must count towards the
  // end.
  ASSERT_EQ(DosFseek(f, -1000, 2), 0);
  std::string back(1200, 0);
  EXPECT_EQ(DosFread(back.data(), 1, back.size(), f), 1000u);  // '\r' and '\n' bytes stay as they are
  EXPECT_EQ(back.substr(0, 1000), data.substr(2000));
  EXPECT_TRUE(DosFeof(f));
  EXPECT_EQ(DosFclose(f), 0);
  EXPECT_EQ(Get(C("BLOCK.BIN")), data);
}

// "PRN" written as a stream reaches the host's default queue when it is
// closed; without a spooler it does not open.
TEST_F(DosStream, ThePrinterDeviceSpoolsTheWrittenTextToTheDefaultQueueAtClose) {
  std::filesystem::path bin = dir / "bin";
  std::filesystem::create_directories(bin);
  // PATH holds just this empty directory, so no spooler of the host can be found and the first
  // open fails.
  testsupport::ScopedEnv path("PATH", bin.c_str());
  testsupport::ScopedEnv tmpdir("TMPDIR", (dir / "root").c_str());  // on drive C:
  EXPECT_EQ(DosFopen("PRN", "w"), nullptr) << "no lp or lpr";

  auto spooler = [&](int exitCode) {
    std::ofstream lp(bin / "lp");
    // The script notes its arguments one to a line and copies the file named last to "job". It
    // calls cp by its full path because PATH does not lead there.
    lp << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "args").string() << "'\nfor a; do last=$a; done\n"
       << "/bin/cp \"$last\" '" << (dir / "job").string() << "'\nexit " << exitCode << "\n";
    // The script must be flushed and closed before it is run: the host refuses to execute a file
    // still open for writing.
    lp.close();
    std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
  };
  spooler(0);
  for (const char* name : {"PRN", "prn:"}) {
    // The job of the previous pass would otherwise make the check before the close fail.
    std::filesystem::remove(dir / "job");
    DosFILE* f = DosFopen(name, "w");
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(DosFputs("Check:    one\n", f), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "job")) << "nothing is printed before the close";
    EXPECT_EQ(DosFclose(f), 0);
    EXPECT_EQ(Get((dir / "job").string()), "Check:    one\r\n");
    std::ifstream args(dir / "args");
    std::string first;
    std::getline(args, first);
    EXPECT_EQ(first, "-t") << "the default queue: no -d";
  }
  std::size_t left = 0;
  // Walks the temporary directory under TMPDIR, which must exist by now, and counts the files that
  // the two jobs left.
  for (auto& e : std::filesystem::recursive_directory_iterator(dir / "root" / ("vlmtemp-" + std::to_string(getuid()))))
    left += e.is_regular_file();
  EXPECT_EQ(left, 0u) << "the job file is gone";

  spooler(1);
  DosFILE* f = DosFopen("PRN", "w");
  ASSERT_NE(f, nullptr);
  DosFputs("x", f);
  // The script's exit status is known only once it has ended, so the close has to wait for it.
  EXPECT_EQ(DosFclose(f), DOS_EOF) << "a queue that refuses the job is a failed close";
  EXPECT_EQ(DosFopen("PRN", "r"), nullptr);
}
