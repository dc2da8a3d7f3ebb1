// The DOS file services on a private pair of drives: handle I/O, OpenFile,
// error numbers, a full disk, attributes, copying, times and moves across
// file systems.
#include "platform/dosfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dosdrives_fixture.h"
#include "platform/dosstream.h"

class DosFile : public DosDrives {};

TEST_F(DosFile, HandleIoRoundTripWithSeekOrigins) {
  HFILE h = _lcreat("C:\\DATA.BIN", 0);
  ASSERT_GE(h, 5);
  ASSERT_LE(h, 254);  // fits the 8-bit handle of a stream record
  EXPECT_EQ(_lwrite(h, "0123456789", 10), 10);
  EXPECT_EQ(_llseek(h, 0, 1), 10);
  EXPECT_EQ(_llseek(h, -4, 2), 6);
  EXPECT_EQ(_llseek(h, 2, 0), 2);
  char buf[16] = {};
  EXPECT_EQ(_lread(h, buf, 3), 3);
  EXPECT_STREQ(buf, "234");
  EXPECT_EQ(_llseek(h, 0, 7), -1);
  EXPECT_EQ(_llseek(h, -20, 1), -1);
  EXPECT_EQ(_llseek(h, 0, 1), 5);  // a failed seek leaves the position
  EXPECT_EQ(DosFileLength(h), 10);
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_EQ(_lclose(h), HFILE_ERROR);
  EXPECT_EQ(_lread(h, buf, 1), kFileIoError);
  EXPECT_EQ(Get(C("DATA.BIN")), "0123456789");

  // Existing names are found without regard to case; a read-only handle
  // does not write.
  h = _lopen("c:\\data.bin", OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "x", 1), kFileIoError);
  EXPECT_EQ(_lread(h, buf, 16), 10);
  EXPECT_EQ(_lread(h, buf, 16), 0);
  _lclose(h);

  // A zero-byte write sets the length to the position, as DOS does.
  h = _lopen("C:\\DATA.BIN", OF_READWRITE);
  _llseek(h, 4, 0);
  EXPECT_EQ(_lwrite(h, "", 0), 0);
  _lclose(h);
  EXPECT_EQ(Get(C("DATA.BIN")), "0123");
}

TEST_F(DosFile, OpenFailuresGiveDosErrorNumbers) {
  std::filesystem::create_directories(C("SUB"));
  struct Case {
    std::string name;
    int mode;
    int error;
  } cases[] = {
      {"C:\\MISSING.TXT", OF_READ, DOS_FILE_NOT_FOUND},
      {"C:\\NODIR\\A.TXT", OF_READ, DOS_PATH_NOT_FOUND},
      {"Q:\\A.TXT", OF_READ, DOS_INVALID_DRIVE},
      {"C:\\SUB", OF_READ, DOS_ACCESS_DENIED},
      {"C:\\" + std::string(80, 'A'), OF_READ, DOS_BAD_NAME},
      {"C:\\A*.TXT", OF_READ, DOS_BAD_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_lopen(c.name.c_str(), c.mode), HFILE_ERROR);
    EXPECT_EQ(DosGetLastError(), c.error);
  }
  EXPECT_EQ(_lcreat("C:\\NODIR\\A.TXT", 0), HFILE_ERROR);
  EXPECT_EQ(DosGetLastError(), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(_lcreat("C:\\A?.TXT", 0), HFILE_ERROR);  // never a host file named "A?.TXT"
  EXPECT_FALSE(HostExists(C("A?.TXT")));
}

TEST_F(DosFile, ShortWriteReportsDiskFull) {
  // A device with no room at all: nothing written, count 0.
  HFILE full = _lopen("Z:\\dev\\full", OF_WRITE);
  ASSERT_NE(full, HFILE_ERROR);
  char data[1500];
  std::memset(data, 'x', sizeof data);
  EXPECT_EQ(_lwrite(full, data, 100), 0);
  EXPECT_EQ(DosGetLastError(), DOS_DISK_FULL);
  _lclose(full);

  // A file that fills up half way: the count written, below the count asked.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  HFILE h = _lcreat("C:\\BIG.TMP", 0);
  UINT put = _lwrite(h, data, sizeof data);
  int error = DosGetLastError();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(put, 1000);
  EXPECT_EQ(error, DOS_DISK_FULL);
  _lclose(h);
}

TEST_F(DosFile, OpenFileParsesTestsCreatesAndDeletes) {
  std::filesystem::create_directories(C("DOCS"));
  std::filesystem::create_directories(C("WINDOWS"));
  Put(C("WINDOWS/Win.Ini"), "[windows]\n");
  ASSERT_EQ(DosChangeDirectory("C:\\DOCS"), DOS_OK);
  OFSTRUCT of;
  EXPECT_EQ(OpenFile("report.vlm", &of, OF_PARSE), 0);
  EXPECT_STREQ(of.szPathName, "C:\\DOCS\\report.vlm");
  EXPECT_EQ(OpenFile("..\\*.STY", &of, OF_PARSE), 0);
  EXPECT_STREQ(of.szPathName, "C:\\*.STY");
  EXPECT_EQ(OpenFile("*.STY", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, DOS_BAD_NAME);

  EXPECT_EQ(OpenFile("C:\\DOCS\\hvrsav0.tmp", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, DOS_FILE_NOT_FOUND);
  HFILE h = OpenFile("hvrsav0.tmp", &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(h, HFILE_ERROR);
  _lclose(h);
  EXPECT_GE(OpenFile("C:\\DOCS\\HVRSAV0.TMP", &of, OF_EXIST), 0);
  EXPECT_EQ(of.nErrCode, 0);
  EXPECT_GE(OpenFile("hvrsav0.tmp", &of, OF_DELETE), 0);
  EXPECT_FALSE(HostExists(C("DOCS/hvrsav0.tmp")));
  EXPECT_EQ(OpenFile("hvrsav0.tmp", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, DOS_FILE_NOT_FOUND);

  // A bare name missing here is found in the Windows directory.
  h = OpenFile("WIN.INI", &of, OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\WIN.INI");
  _lclose(h);

  // Too long for the name buffers: refused, nothing cut.
  std::string longName = "C:\\DOCS\\" + std::string(75, 'B');
  EXPECT_EQ(OpenFile(longName.c_str(), &of, OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, DOS_BAD_NAME);
  EXPECT_EQ(OpenFile("C:\\NODIR\\X.VLM", &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, DOS_PATH_NOT_FOUND);
}

TEST_F(DosFile, ReadOnlyAttributeLocksTheFile) {
  Put(C("DOC.VLM"), "text");
  std::filesystem::create_directories(C("DIR"));
  Put(C(".profile"), "");
  WORD attr = 0xFFFF;
  ASSERT_EQ(DosGetFileAttributes("C:\\DOC.VLM", &attr), DOS_OK);
  EXPECT_EQ(attr, DOS_ATTR_ARCHIVE);
  ASSERT_EQ(DosGetFileAttributes("C:\\DIR", &attr), DOS_OK);
  EXPECT_EQ(attr, DOS_ATTR_DIRECTORY);
  ASSERT_EQ(DosGetFileAttributes("C:\\.profile", &attr), DOS_OK);
  EXPECT_EQ(attr, DOS_ATTR_ARCHIVE | DOS_ATTR_HIDDEN);
  EXPECT_EQ(DosGetFileAttributes("C:\\NONE", &attr), DOS_FILE_NOT_FOUND);

  ASSERT_EQ(DosSetFileAttributes("C:\\DOC.VLM", DOS_ATTR_READONLY), DOS_OK);
  struct stat st;
  ASSERT_EQ(stat(C("DOC.VLM").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);  // seen by every process that shares the file
  DosGetFileAttributes("C:\\DOC.VLM", &attr);
  EXPECT_EQ(attr, DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE);
  // Even for a user the host would let write, as DOS refuses it.
  EXPECT_EQ(_lopen("C:\\DOC.VLM", OF_READWRITE), HFILE_ERROR);
  EXPECT_EQ(DosGetLastError(), DOS_ACCESS_DENIED);
  EXPECT_EQ(_lcreat("C:\\DOC.VLM", 0), HFILE_ERROR);
  EXPECT_EQ(DosDelete("C:\\DOC.VLM"), DOS_ACCESS_DENIED);
  EXPECT_EQ(Get(C("DOC.VLM")), "text");
  HFILE h = _lopen("C:\\DOC.VLM", OF_READ);
  EXPECT_NE(h, HFILE_ERROR);
  _lclose(h);

  ASSERT_EQ(DosSetFileAttributes("C:\\DOC.VLM", DOS_ATTR_NORMAL), DOS_OK);
  h = _lopen("C:\\DOC.VLM", OF_READWRITE);
  EXPECT_NE(h, HFILE_ERROR);
  _lclose(h);
  EXPECT_EQ(DosDelete("C:\\DOC.VLM"), DOS_OK);

  // _lcreat with the read-only attribute: the handle writes, the file stays locked.
  h = _lcreat("C:\\NEW.VLM", DOS_ATTR_READONLY);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "abc", 3), 3);
  _lclose(h);
  DosGetFileAttributes("C:\\NEW.VLM", &attr);
  EXPECT_TRUE(attr & DOS_ATTR_READONLY);
}

TEST_F(DosFile, DeleteRenameAndDirectories) {
  Put(C("A.TMP"), "a");
  Put(C("B.VLM"), "b");
  EXPECT_EQ(DosMakeDirectory("C:\\SUB"), DOS_OK);
  EXPECT_EQ(DosMakeDirectory("C:\\SUB"), DOS_ACCESS_DENIED);
  EXPECT_EQ(DosMakeDirectory("C:\\NO\\SUB"), DOS_PATH_NOT_FOUND);

  // DOS never replaces a file by renaming.
  EXPECT_EQ(DosRename("C:\\A.TMP", "C:\\B.VLM"), DOS_ACCESS_DENIED);
  EXPECT_EQ(Get(C("B.VLM")), "b");
  EXPECT_EQ(Get(C("A.TMP")), "a");
  EXPECT_EQ(DosRename("C:\\a.tmp", "C:\\A.TMP"), DOS_OK);  // change of case: the same file
  EXPECT_EQ(DosRename("C:\\A.TMP", "C:\\SUB\\A.VLM"), DOS_OK);
  EXPECT_EQ(Get(C("SUB/A.VLM")), "a");
  EXPECT_EQ(DosRename("C:\\A.TMP", "C:\\X.VLM"), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(DosRename("C:\\B.VLM", "D:\\B.VLM"), DOS_NOT_SAME_DEVICE);

  EXPECT_EQ(DosRemoveDirectory("C:\\SUB"), DOS_ACCESS_DENIED);  // not empty
  EXPECT_EQ(DosDelete("C:\\SUB"), DOS_ACCESS_DENIED);
  EXPECT_EQ(DosDelete("C:\\SUB\\A.VLM"), DOS_OK);
  EXPECT_EQ(DosDelete("C:\\SUB\\A.VLM"), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(DosDelete("C:\\NODIR\\A.VLM"), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(DosRemoveDirectory("C:\\SUB"), DOS_OK);
  EXPECT_EQ(DosRemoveDirectory("C:\\SUB"), DOS_PATH_NOT_FOUND);
}

TEST_F(DosFile, CopyInPiecesWithTheCallersCodes) {
  std::string body;
  for (int i = 0; i < 3500; ++i) body += char('a' + i % 26);
  Put(C("SRC.VLM"), body);
  Put(C("OLD.BAK"), "old contents that are longer than nothing");
  EXPECT_EQ(DosCopyFile("C:\\SRC.VLM", "C:\\OLD.BAK", 1000), 0);
  EXPECT_EQ(Get(C("OLD.BAK")), body);
  EXPECT_EQ(DosCopyFile("C:\\SRC.VLM", "D:\\COPY.VLM", 500), 0);  // the piece size divides the file evenly
  EXPECT_EQ(Get(D("COPY.VLM")), body);

  EXPECT_EQ(DosCopyFile("C:\\NONE.VLM", "C:\\T.VLM"), 2);
  EXPECT_FALSE(HostExists(C("T.VLM")));
  EXPECT_EQ(DosCopyFile("C:\\SRC.VLM", "C:\\NODIR\\T.VLM"), 13);
  EXPECT_EQ(DosCopyFile("C:\\SRC.VLM", "Z:\\dev\\full"), 28);
  // The same file under another spelling: nothing is destroyed.
  EXPECT_EQ(DosCopyFile("C:\\SRC.VLM", "c:\\src.vlm"), 5);
  EXPECT_EQ(Get(C("SRC.VLM")), body);
}

// What is opened on a document's behalf: a FIFO or a device is refused
// without waiting, a link is not followed where that is asked, and a file
// made exclusively never goes through a link, dangling or not.
TEST_F(DosFile, RegularOnlyNoFollowAndExclusiveOpensRefuseWhatTheyMust) {
  Put(C("SRC.VLM"), "source bytes");
  ASSERT_EQ(mkfifo(C("PIPE").c_str(), 0600), 0);
  std::filesystem::create_symlink(C("SRC.VLM"), C("LINK.VLM"));
  std::filesystem::create_symlink(D("PLANTED"), C("DANGLE.VLM"));
  struct Case {
    const char* name;
    int flags;
    bool opens;
    int error;
  } cases[] = {
      {"C:\\PIPE", OF_READ | DOS_OPEN_REGULAR, false, 5},
      // No open waits on a FIFO, asked for a regular file or not.
      {"C:\\PIPE", OF_READ, false, 5},
      {"C:\\PIPE", OF_WRITE, false, 5},
      {"Z:\\dev\\zero", OF_READ | DOS_OPEN_REGULAR, false, 5},
      {"C:\\SRC.VLM", OF_READ | DOS_OPEN_REGULAR | DOS_OPEN_NOFOLLOW, true, 0},
      {"C:\\LINK.VLM", OF_READ | DOS_OPEN_REGULAR, true, 0},
      {"C:\\LINK.VLM", OF_READ | DOS_OPEN_NOFOLLOW, false, 5},
      {"C:\\DANGLE.VLM", OF_WRITE | DOS_OPEN_CREATE | DOS_OPEN_EXCLUSIVE, false, 80},
      {"C:\\LINK.VLM", OF_WRITE | DOS_OPEN_CREATE | DOS_OPEN_EXCLUSIVE, false, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HFILE h = DosOpen(c.name, c.flags);
    EXPECT_EQ(h != HFILE_ERROR, c.opens);
    if (h != HFILE_ERROR) _lclose(h);
    if (!c.opens) {
      EXPECT_EQ(DosGetLastError(), c.error);
    }
  }
  EXPECT_FALSE(HostExists(D("PLANTED")));
  EXPECT_EQ(DosFopen("C:\\PIPE", "rbf"), nullptr);
  EXPECT_EQ(DosFopen("C:\\PIPE", "rb"), nullptr);
  EXPECT_TRUE(DosNameTaken("C:\\DANGLE.VLM"));
  EXPECT_TRUE(DosNameTaken("C:\\PIPE"));
  EXPECT_FALSE(DosNameTaken("C:\\FREE.VLM"));

  // The copies: a device is never read; a new file is never made through
  // a link, and never replaces a file.
  EXPECT_EQ(DosCopyFile("Z:\\dev\\zero", "C:\\FILLED"), 2);
  EXPECT_FALSE(HostExists(C("FILLED")));
  // A copy reads no more than the length the source had when opened: a
  // file that reads on past it (here one whose length shows 0) is cut.
  EXPECT_EQ(DosCopyFile("Z:\\proc\\self\\status", "C:\\STATUS"), 0);
  EXPECT_EQ(Get(C("STATUS")), "");
  EXPECT_EQ(DosCopyToNewFile("C:\\SRC.VLM", "C:\\DANGLE.VLM"), 13);
  EXPECT_FALSE(HostExists(D("PLANTED")));
  EXPECT_EQ(DosCopyToNewFile("C:\\LINK.VLM", "C:\\NEW.VLM"), 2);
  EXPECT_EQ(DosCopyToNewFile("C:\\PIPE", "C:\\NEW.VLM"), 2);
  EXPECT_FALSE(HostExists(C("NEW.VLM")));
  EXPECT_EQ(DosCopyToNewFile("C:\\SRC.VLM", "C:\\NEW.VLM"), 0);
  EXPECT_EQ(Get(C("NEW.VLM")), "source bytes");
  Put(C("SRC.VLM"), "changed");
  EXPECT_EQ(DosCopyToNewFile("C:\\SRC.VLM", "C:\\NEW.VLM"), 13);
  EXPECT_EQ(Get(C("NEW.VLM")), "source bytes");
}

TEST_F(DosFile, StatusTimesAndSameFile) {
  Put(C("F.TXT"), "12345");
  std::filesystem::create_directories(C("DIR"));
  DosFileStatus st;
  ASSERT_EQ(DosStat("C:\\F.TXT", &st), DOS_OK);
  EXPECT_EQ(st.mode & 0xF000, DOS_STAT_REGULAR);
  EXPECT_TRUE(st.mode & DOS_STAT_WRITE);
  EXPECT_EQ(st.size, 5u);
  struct stat host;
  stat(C("F.TXT").c_str(), &host);
  EXPECT_EQ(st.modifyTime, DWORD(host.st_mtime));
  ASSERT_EQ(DosStat("C:\\DIR", &st), DOS_OK);
  EXPECT_EQ(st.mode & 0xF000, DOS_STAT_DIRECTORY);
  ASSERT_EQ(DosStat("C:\\", &st), DOS_OK);
  EXPECT_EQ(st.mode & 0xF000, DOS_STAT_DIRECTORY);
  EXPECT_EQ(DosStat("C:\\GONE.TXT", &st), DOS_FILE_NOT_FOUND);
  HFILE open = _lopen("C:\\F.TXT", OF_READ);
  DosFileStatus viaHandle;
  ASSERT_EQ(DosFstat(open, &viaHandle), DOS_OK);
  _lclose(open);
  EXPECT_EQ(viaHandle.mode & 0xF000, DOS_STAT_REGULAR);
  EXPECT_EQ(viaHandle.size, 5u);
  EXPECT_EQ(DosFstat(open, &viaHandle), DOS_INVALID_HANDLE);

  EXPECT_TRUE(DosExists("C:\\DIR") && DosIsDirectory("C:\\DIR") && !DosIsFile("C:\\DIR"));
  EXPECT_TRUE(DosIsFile("c:\\f.txt") && !DosIsDirectory("C:\\F.TXT"));
  EXPECT_FALSE(DosExists("C:\\GONE.TXT") || DosExists("Q:\\"));
  EXPECT_TRUE(DosSameFile("C:\\F.TXT", "c:\\dir\\..\\f.txt"));
  EXPECT_FALSE(DosSameFile("C:\\F.TXT", "C:\\DIR"));
  EXPECT_FALSE(DosSameFile("C:\\F.TXT", "C:\\GONE.TXT"));

  // Packed DOS date and time (TZ is UTC here): 1999-12-31 23:59:58.
  WORD date, time;
  DosPackTime(946684798, &date, &time);
  EXPECT_EQ(date, WORD((19 << 9) | (12 << 5) | 31));
  EXPECT_EQ(time, WORD((23 << 11) | (59 << 5) | 29));
  EXPECT_EQ(DosUnpackTime(date, time), 946684798);
  DosPackTime(0, &date, &time);  // before 1980
  EXPECT_EQ(date, WORD((1 << 5) | 1));
  EXPECT_EQ(time, 0);

  HFILE h = _lopen("C:\\F.TXT", OF_READWRITE);
  ASSERT_EQ(DosSetFileTime(h, WORD((19 << 9) | (12 << 5) | 31), WORD((23 << 11) | (59 << 5) | 29)), DOS_OK);
  WORD gotDate = 0, gotTime = 0;
  EXPECT_EQ(DosGetFileTime(h, &gotDate, &gotTime), DOS_OK);
  EXPECT_EQ(gotDate, WORD((19 << 9) | (12 << 5) | 31));
  EXPECT_EQ(gotTime, WORD((23 << 11) | (59 << 5) | 29));
  EXPECT_EQ(DosSetFileTime(h, WORD(13 << 5 | 1), 0), DOS_INVALID_FUNCTION);  // month 13
  _lclose(h);
  ASSERT_EQ(DosStat("C:\\F.TXT", &st), DOS_OK);
  EXPECT_EQ(st.modifyTime, 946684798u);
  EXPECT_EQ(DosGetFileTime(h, &gotDate, &gotTime), DOS_INVALID_HANDLE);
}

TEST_F(DosFile, DiskFreeSpaceAndRemoteDrives) {
  DosDiskFree f;
  ASSERT_EQ(DosGetDiskFree(3, &f), DOS_OK);  // C:
  std::uint64_t bytes = std::uint64_t(f.availClusters) * f.sectorsPerCluster * f.bytesPerSector;
  EXPECT_LE(bytes, 0xFFFFFFFFull);
  EXPECT_LE(f.availClusters, f.totalClusters);
  struct statvfs vfs;
  ASSERT_EQ(statvfs(C("").c_str(), &vfs), 0);
  std::uint64_t exact = std::uint64_t(vfs.f_bavail) * vfs.f_frsize;
  // Other processes write meanwhile: the figures agree to within a little.
  EXPECT_NEAR(double(bytes), double(std::min<std::uint64_t>(exact, 0xFFFFFFFFull)), 64.0 * 1024 * 1024);
  EXPECT_NEAR(double(DosDiskFreeBytes(3)), double(exact), 64.0 * 1024 * 1024);
  EXPECT_EQ(DosGetDiskFree(17, &f), DOS_INVALID_DRIVE);  // Q:
  EXPECT_FALSE(DosIsRemoteDrive('Q'));
}

TEST_F(DosFile, MoveAcrossFileSystems) {
  // Z: spans the host's file systems: a rename there may have to copy.
  struct statfs shm, tmp;
  if (statfs("/dev/shm", &shm) != 0 || statfs(C("").c_str(), &tmp) != 0 || shm.f_type == tmp.f_type)
    GTEST_SKIP() << "no second file system at /dev/shm";
  Put(C("MOVE.VLM"), "moved");
  std::string to = "Z:\\dev\\shm\\vlm-move-" + std::to_string(getpid());
  std::string zFrom = "Z:\\" + C("MOVE.VLM").substr(1);  // the same file, named on Z:
  for (char& c : zFrom)
    if (c == '/') c = '\\';
  ASSERT_EQ(DosRename(zFrom, to), DOS_OK);
  EXPECT_FALSE(HostExists(C("MOVE.VLM")));
  std::string host = "/dev/shm/vlm-move-" + std::to_string(getpid());
  EXPECT_EQ(Get(host), "moved");
  unlink(host.c_str());
}
