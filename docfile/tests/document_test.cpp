// Saving and opening whole documents on real files: what is saved reads
// back the same, safe saves keep the old file through failures, and the
// side files of pictures are named, copied and cleaned up without
// following a link.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <chrono>
#include <random>
#include <set>
#include <cstring>

#include "docfile/pictures.h"
#include "docfile/save.h"
#include "docfile/sidefiles.h"
#include "docfile/fields.h"
#include "docfile/links.h"
#include "engine/ddelinks.h"
#include "docfile_fixture.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "services/streams.h"
#include "platform/queue.h"
#include "platform/strings.h"
#include "testsupport/document_text.h"

using testsupport::DocumentWithoutTimes;

namespace {

HLOCAL AddNamedLayout(const char* name) {
  HLOCAL l = NearAlloc(sizeof(PageLayout));
  *Rec<PageLayout>(l) = PageLayout{};
  lstrcpyn(Rec<PageLayout>(l)->name, name, 13);
  Rec<PageLayout>(l)->pageSize = 4;
  Rec<PageLayout>(l)->options = kLayoutOneDescription;
  Rec<PageLayout>(l)->rightDescription = NewPageDescription(16838, 11905, 1000, 1000, 800, 800);
  AddLayout(l, false);
  return l;
}

std::string PageBreak(HLOCAL layout) {
  return std::string{char(kFieldCode), 'p', 0, char(WORD(layout) & 0xFF), char(WORD(layout) >> 8)};
}

}  // namespace

class DocumentFiles : public DocTest {
 protected:
  // Saves the open document under file; true when saved.
  bool Save(const std::string& file) {
    lstrcpyn(DocumentFile.SaveTargetName, Dos(file).c_str(), sizeof DocumentFile.SaveTargetName);
    return SaveDocument(false, false);
  }
};

TEST_F(DocumentFiles, TextCodesStylesAndLayoutsReadBackTheSame) {
  HLOCAL style = NewDefaultStyle();
  lstrcpyn(Rec<StyleRecord>(style)->name, "A@B", 14);
  Rec<StyleRecord>(style)->size = 333;
  style = AddStyle(style);
  HLOCAL second = AddNamedLayout("Wide");
  std::string bold = {char(kToggleCode), '!'}, boldOff = {char(kToggleCode), char('!' | kToggleOff)};
  std::string ruler = {char(kDataCode), 'R', 8, 0, 1, 0, 1, 0, 1, 0, 100, 0};
  std::vector<std::string> texts = {
      "@at start", "", "plain <text> [with] brackets\tand tab",
      "a " + bold + "bold" + boldOff + " word \x0a line\xa0\xff" + PageBreak(second) + "after",
      ruler + "ruled", std::string(300, 'x'), "Sentence.  Next " + std::string(70, 'y') + ".  z"};
  Build(texts);
  // One paragraph with the style whose name holds '@'.
  ParagraphRecord* p = LockParagraph(Chain()[1]);
  p->style = WORD(style);
  UnlockParagraph(Chain()[1], true);
  ASSERT_TRUE(Save("ROUND.VLM"));
  ASSERT_TRUE(Open(Dos("ROUND.VLM")));
  EXPECT_EQ(Texts().size(), texts.size());
  std::vector<std::string> got = Texts();
  for (std::size_t i = 0; i < texts.size() && i < got.size(); ++i) {
    if (i == 3) continue;  // holds a layout reference, compared below
    EXPECT_EQ(got[i], texts[i]) << i;
  }
  HLOCAL wide = FindLayout("Wide");
  ASSERT_NE(wide, Document.LayoutList);
  EXPECT_EQ(got[3], texts[3].substr(0, texts[3].find(char(kFieldCode))) + PageBreak(wide) + "after");
  ParagraphRecord* q = LockParagraph(Chain()[1]);
  EXPECT_FALSE(q->flags & kParaStyleAtom);
  ASSERT_TRUE(q->style);
  EXPECT_STREQ(Rec<StyleRecord>(q->style)->name, "A@B");
  EXPECT_EQ(Rec<StyleRecord>(q->style)->size, 333);
  UnlockParagraph(Chain()[1], false);
  EXPECT_EQ(Rec<PageDescription>(Rec<PageLayout>(wide)->rightDescription)->width, 11905);
}

TEST_F(DocumentFiles, ASaveWhileTheBodyLoadsNamesTheLinksOfItsLastParagraphs) {
  std::vector<std::string> texts(200, "text");
  WORD id = AddLinkWithNames(kDdeTextLink, 0, {"Late", "Topic", "Item"});
  texts.back() = std::string{char(kFieldCode), 'e', 0, char(id & 0xFF), char(id >> 8)} + "linked";
  Build(texts);
  ASSERT_TRUE(Save("LATE.VLM"));
  CloseDocument();
  Stream* body = nullptr;
  ASSERT_TRUE(LoadDocumentFile(Dos("LATE.VLM").c_str(), &body));
  Loader.BodyStream = body;
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  StartBackgroundLoad();
  ASSERT_TRUE(Residency.BodyLoading);
  ASSERT_TRUE(Save("LATE.VLM"));
  std::string file = ReadHost("LATE.VLM");
  EXPECT_NE(file.substr(0, file.find("[prn]")).find("\tLate!Topic\r\n"), std::string::npos);
  EXPECT_NE(file.find("<:eLate,Topic,Item>linked"), std::string::npos);
}

TEST_F(DocumentFiles, ForgedCodeBytesAndBadRulersAreDropped) {
  WriteHost("FORGED.VLM",
            "[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[lay]\r\n\tStandard\r\n\t513\r\n\t[rght]\r\n"
            "\t\t15840\r\n\t\t12240\r\n\t\t1\r\n\t\t1440\r\n\t\t1440\r\n\t\t1\r\n\t\t1440\r\n\t\t1440\r\n"
            "\t\t0\r\n\t\t1\r\n\t\t0\r\n\t\t1\r\n\t\t1\r\n\t\t1\r\n\t\t1\r\n\t\t1440\r\n\t\t10800\r\n\t\t0\r\n"
            "[elay]\r\n[edoc]\r\n"
            "a<* >b<*\">c<*#>d<*$>e<*;>f<*<>g<:R0>h<:R1,2,1,0>i<:R9>j\x02\x03k\x04\x1b\x1cl"
            "<:\x04" "A>m<:\x1b>n<:\x03" "xy>o\r\n\r\n");
  ASSERT_TRUE(Open(Dos("FORGED.VLM")));
  ASSERT_EQ(Texts().size(), 1u);
  // An object whose letter is a code byte goes whole.
  EXPECT_EQ(Texts()[0], "abcdefghijklmno");
}

// An object of unknown letter keeps its letter as text, but a code byte as
// the letter would have made a code of its own: the saved file read back.
TEST_F(DocumentFiles, UnknownObjectsWithCodeByteLettersSaveAndReadBack) {
  for (char letter : {'z', '\x02', '\x03', '\x04', '\x1b', '\x1c'}) {
    SCOPED_TRACE(int(letter));
    WriteHost("ODD.VLM", std::string("[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[lay]\r\n\tStandard\r\n\t513\r\n\t[rght]\r\n"
                                         "\t\t15840\r\n\t\t12240\r\n\t\t1\r\n\t\t1440\r\n\t\t1440\r\n\t\t1\r\n"
                                         "\t\t1440\r\n\t\t1440\r\n\t\t0\r\n\t\t1\r\n\t\t0\r\n\t\t1\r\n\t\t1\r\n"
                                         "\t\t1\r\n\t\t1\r\n\t\t1440\r\n\t\t10800\r\n\t\t0\r\n[elay]\r\n[edoc]\r\na<:") +
                                 letter +
                             ">b<:F\r\nnote\r\n\r\n>c\r\n\r\n");
    ASSERT_TRUE(Open(Dos("ODD.VLM")));
    std::vector<std::string> first = Texts();
    ASSERT_TRUE(Save("ODD2.VLM"));
    ASSERT_TRUE(Open(Dos("ODD2.VLM")));
    std::vector<std::string> again = Texts();
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
      // The footnote code's handle differs between the two loads.
      EXPECT_EQ(again[i].size(), first[i].size()) << i;
      EXPECT_EQ(again[i].substr(0, 4), first[i].substr(0, 4)) << i;
    }
  }
}

TEST_F(DocumentFiles, ColumnCountZeroOrAboveEightIsRefused) {
  for (const char* count : {"0", "9"}) {
    WriteHost("COLS.VLM", std::string("[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[lay]\r\n\tStandard\r\n\t513\r\n\t[rght]\r\n") +
                              "\t\t15840\r\n\t\t12240\r\n\t\t1\r\n\t\t1440\r\n\t\t1440\r\n\t\t1\r\n\t\t1440\r\n"
                              "\t\t1440\r\n\t\t0\r\n\t\t1\r\n\t\t0\r\n\t\t1\r\n\t\t1\r\n\t\t1\r\n\t\t" +
                              count + "\r\n[elay]\r\n[edoc]\r\n");
    MessagesSince();
    EXPECT_FALSE(Open(Dos("COLS.VLM"))) << count;
    EXPECT_EQ(MessagesSince(), 1) << count;
    EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("cannot be opened"), std::string::npos);
  }
}

TEST_F(DocumentFiles, FirstParagraphsArriveBeforeTheLastAndEqualASinglePass) {
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) texts.push_back("paragraph " + std::to_string(i) + std::string(i % 50, 'q'));
  Build(texts);
  ASSERT_TRUE(Save("BIG.VLM"));
  CloseDocument();
  Stream* body = nullptr;
  ASSERT_TRUE(LoadDocumentFile(Dos("BIG.VLM").c_str(), &body));
  Loader.BodyStream = body;
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  StartBackgroundLoad();
  // The opening returned with the first paragraph only.
  ASSERT_NE(DocumentText.MainTextHead, kNoRecord);
  EXPECT_TRUE(Residency.BodyLoading);
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), texts[0]);
  // Posted steps load one paragraph each.
  MSG m;
  int steps = 0;
  while (Residency.BodyLoading && steps < 10 && PeekMessage(&m, 0, 0, 0, PM_REMOVE))
    if (m.message == AM_LOAD_NEXT) {
      ContinueBackgroundLoad();
      ++steps;
    }
  EXPECT_EQ(steps, 10);
  EXPECT_TRUE(Residency.BodyLoading);
  // A walk pulls in the rest.
  EXPECT_EQ(Texts(), texts);
  EXPECT_FALSE(Residency.BodyLoading);
}

TEST_F(DocumentFiles, StoppedLoadingEndsTheWalksInsteadOfHanging) {
  Build({"one", "two", "three"});
  ASSERT_TRUE(Save("STOP.VLM"));
  CloseDocument();
  Stream* body = nullptr;
  ASSERT_TRUE(LoadDocumentFile(Dos("STOP.VLM").c_str(), &body));
  Loader.BodyStream = body;
  StartBackgroundLoad();
  Loader.ReaderFlags |= kReaderStop;
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one"}));
  Loader.ReaderFlags = 0;
}

namespace {

int g_failAt = 0;
int g_writes = 0;
std::size_t FailingWrite(Stream* s, const void* bytes, std::size_t n) {
  if (++g_writes == g_failAt) return n / 2;
  return StreamWrite(bytes, 1, n, s);
}
int FailingRename(const char*, const char*) { return -1; }
int g_killAt = 0;
std::size_t KillingWrite(Stream* s, const void* bytes, std::size_t n) {
  if (++g_writes == g_killAt) {
    StreamFlush(s);
    _exit(9);
  }
  return StreamWrite(bytes, 1, n, s);
}

}  // namespace

TEST_F(DocumentFiles, SafeSaveKeepsTheOldFileThroughFullDisksFailedRenamesAndKills) {
  Build({"old text"});
  ASSERT_TRUE(Save("SAFE.VLM"));
  std::string old = ReadHost("SAFE.VLM");
  std::vector<std::string> texts;
  for (int i = 0; i < 60; ++i) texts.push_back(std::string(200, char('a' + i % 26)));
  FreeParagraphChain(DocumentText.MainTextHead);
  Build(texts);
  // How many writes a whole save makes.
  g_writes = 0;
  g_failAt = -1;
  WriteRawHook = &FailingWrite;
  ASSERT_TRUE(Save("NEW.VLM"));
  int total = g_writes;
  std::string fresh = ReadHost("NEW.VLM");
  ASSERT_GT(total, 3);
  auto onlyTarget = [&] {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir / "root"))
      n += e.path().filename().string().rfind("hvrsav", 0) == 0;
    return n == 0;
  };
  for (int at = 1; at <= total; ++at) {
    g_writes = 0;
    g_failAt = at;
    EXPECT_FALSE(Save("SAFE.VLM")) << at;
    EXPECT_EQ(ReadHost("SAFE.VLM"), old) << at;
    EXPECT_TRUE(onlyTarget()) << at;
  }
  WriteRawHook = [](Stream* s, const void* b, std::size_t n) { return StreamWrite(b, 1, n, s); };
  // A failed rename keeps the old file and the complete temporary one.
  RenameHook = &FailingRename;
  EXPECT_FALSE(Save("SAFE.VLM"));
  RenameHook = [](const char* a, const char* b) { return std::rename(a, b); };
  EXPECT_EQ(ReadHost("SAFE.VLM"), old);
  EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("hvrsav0.tmp"), std::string::npos) << DefaultBox.LastMessage.text;
  EXPECT_TRUE(std::filesystem::exists(Host("hvrsav0.tmp")));
  std::filesystem::remove(Host("hvrsav0.tmp"));
  std::filesystem::remove(Host("HVRSAV0.TMP"));
  // A writer killed at every write call.
  for (int at = 1; at <= total + 1; ++at) {
    pid_t child = fork();
    if (child == 0) {
      g_writes = 0;
      g_killAt = at;
      WriteRawHook = &KillingWrite;
      Save("SAFE.VLM");
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string now = ReadHost("SAFE.VLM");
    EXPECT_TRUE(now == old || DocumentWithoutTimes(now) == DocumentWithoutTimes(fresh)) << at;
    for (auto& e : std::filesystem::directory_iterator(dir / "root"))
      if (e.path().filename().string().rfind("hvrsav", 0) == 0 || e.path().filename().string().rfind("HVRSAV", 0) == 0)
        std::filesystem::remove(e.path());
    if (now != old) {
      std::ofstream(Host("SAFE.VLM"), std::ios::binary) << old;
    }
  }
}

// A process saving over and over, killed at a moment of chance 200 times:
// the file on disk is always the old document or the whole new one.
TEST_F(DocumentFiles, ASaverKilledAtRandomMomentsLeavesTheOldFileOrTheWholeNewOne) {
  Build({"old text"});
  ASSERT_TRUE(Save("KILL.VLM"));
  const std::string old = ReadHost("KILL.VLM");
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) texts.push_back(std::string(150, char('a' + i % 26)));
  FreeParagraphChain(DocumentText.MainTextHead);
  Build(texts);
  ASSERT_TRUE(Save("FRESH.VLM"));
  const std::string fresh = DocumentWithoutTimes(ReadHost("FRESH.VLM"));
  // How long one save takes here: the kills fall within the first three.
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Save("FRESH.VLM"));
  long saveUs = std::max<long>(50, long(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now() - start).count()));
  std::mt19937 chance(1);
  std::uniform_int_distribution<long> delay(0, 3 * saveUs);
  int sawOld = 0, sawNew = 0;
  for (int run = 0; run < 200; ++run) {
    pid_t child = fork();
    if (child == 0) {
      alarm(20);  // a parent that failed does not leave it running
      for (;;) Save("KILL.VLM");
    }
    usleep(useconds_t(delay(chance)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::string now = ReadHost("KILL.VLM");
    bool isOld = now == old, isNew = DocumentWithoutTimes(now) == fresh;
    EXPECT_TRUE(isOld || isNew) << "run " << run << ": " << now.size() << " bytes";
    sawOld += isOld;
    sawNew += isNew;
    // What a killed save left behind is its own temporary file.
    for (auto& e : std::filesystem::directory_iterator(dir / "root")) {
      std::string name = e.path().filename().string();
      if (name.rfind("hvrsav", 0) == 0 || name.rfind("HVRSAV", 0) == 0) std::filesystem::remove(e.path());
    }
    if (!isOld) std::ofstream(Host("KILL.VLM"), std::ios::binary) << old;
  }
  EXPECT_GT(sawOld + sawNew, 0);
}

TEST_F(DocumentFiles, SavedFilesKeepTheirPermissionsAndReadOnlyOnesAreRefused) {
  Build({"x"});
  ASSERT_TRUE(Save("RO.VLM"));
  // A new file as any new file; an old one keeps its mode.
  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(Host("RO.VLM").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  chmod(Host("RO.VLM").c_str(), 0640);
  ASSERT_TRUE(Save("RO.VLM"));
  ASSERT_EQ(stat(Host("RO.VLM").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  chmod(Host("RO.VLM").c_str(), 0444);
  EXPECT_FALSE(Save("RO.VLM"));
  EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("Cannot overwrite"), std::string::npos);
  chmod(Host("RO.VLM").c_str(), 0644);
}

TEST_F(DocumentFiles, CraftedPictureNamesTouchNoOtherFile) {
  WriteHost("VICTIM.TXT", "keep me");
  std::string frame =
      "[frm]\r\n\t1\r\n\t1610612736\r\n\t0\r\n\t0\r\n\t100\r\n\t100\r\n\t1\r\n\t1\r\n\t1\r\n\t1\r\n\t0\r\n"
      "\t16777215\r\n\t1\r\n\t[frmlay]\r\n\t\t100\r\n\t\t100\r\n\t\t1\r\n\t\t0\r\n\t\t0\r\n\t\t1\r\n\t\t0\r\n"
      "\t\t0\r\n\t\t0\r\n\t\t1\r\n\t\t0\r\n\t\t1\r\n\t\t1\r\n\t\t1\r\n\t\t1\r\n\t\t0\r\n\t\t100\r\n\t\t0\r\n"
      "\t[raz]\r\n\t\t" + Dos("VICTIM.TXT") + "\r\n\t\t.eps\r\n\t\t" + Dos("VICTIM.TXT") +
      "\r\n\t\t1\r\n\t\t1\r\n\t\t0\r\n\t\t0\r\n\t\t0\r\n\t\t0\r\n\t\t100\r\n\t\t0\r\n\t\t0\r\n";
  WriteHost("PIC.VLM",
            "[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[lay]\r\n\tStandard\r\n\t513\r\n\t[rght]\r\n"
            "\t\t15840\r\n\t\t12240\r\n\t\t1\r\n\t\t1440\r\n\t\t1440\r\n\t\t1\r\n\t\t1440\r\n\t\t1440\r\n"
            "\t\t0\r\n\t\t1\r\n\t\t0\r\n\t\t1\r\n\t\t1\r\n\t\t1\r\n\t\t1\r\n\t\t1440\r\n\t\t10800\r\n\t\t0\r\n"
            "[elay]\r\n" + frame + "[edoc]\r\nx\r\n\r\n");
  ASSERT_TRUE(Open(Dos("PIC.VLM")));
  ASSERT_TRUE(Document.PageFrames);
  FrameRecord& f = *Rec<FrameRecord>(Document.PageFrames);
  // The named file is the user's own; the snapshot that is no side file
  // is dropped.
  EXPECT_TRUE(f.flags & kFrameUserFile);
  char snapshot[80];
  GetFrameString(f, kSnapshotFile, snapshot, sizeof snapshot);
  EXPECT_STREQ(snapshot, "");
  ResetFrameContents(Document.PageFrames);
  SetFrameString(f, kTempDataFile, Dos("VICTIM.TXT").c_str());
  f.flags |= kFramePicture;
  ResetFrameContents(Document.PageFrames);
  EXPECT_EQ(ReadHost("VICTIM.TXT"), "keep me");
  // A style-sheet name with a directory is reduced to its file part.
  char name[80] = "..\\..\\etc\\SHEET.STY";
  ReduceToFileName(name);
  EXPECT_STREQ(name, "SHEET.STY");
}

TEST_F(DocumentFiles, SavesDeleteOnlyTheirOwnStaleSideFiles) {
  Build({"x"});
  ASSERT_TRUE(Save("REPORT.VLM"));
  // A picture in side file .G01 with its snapshot in .G02, and files of
  // the user's that only look alike.
  for (const char* f : {"REPORT.G01", "REPORT.G02", "REPORT.GIF", "REPORT.GZ", "REPORT.G05", "COPY.G00"})
    WriteHost(f, f);
  HLOCAL h = NearAlloc(sizeof(FrameRecord));
  FrameRecord& f = *Rec<FrameRecord>(h);
  f = FrameRecord{};
  f.flags = kFramePicture;
  f.text = f.strings = kNoRecord;
  f.description = NewPageDescription(100, 100, 0, 0, 0, 0);
  LinkFrame(h);
  std::string report = Dos("REPORT.VLM");
  std::string base = report.substr(0, report.size() - 4);
  SetFrameString(f, kSourceFile, (base + ".G01").c_str());
  SetFrameString(f, kSnapshotFile, (base + ".G02").c_str());
  ASSERT_TRUE(Save("REPORT.VLM"));
  ASSERT_TRUE(Open(Dos("REPORT.VLM")));
  ASSERT_TRUE(Document.PageFrames);
  // Saved under its name, everything stays.
  ASSERT_TRUE(Save("REPORT.VLM"));
  for (const char* name : {"REPORT.G01", "REPORT.G02", "REPORT.GIF", "REPORT.GZ", "REPORT.G05"})
    EXPECT_TRUE(std::filesystem::exists(Host(name))) << name;
  // Under another name: a copy of its own on a number whose file is free,
  // and nothing deleted.
  ASSERT_TRUE(Save("COPY.VLM"));
  EXPECT_EQ(ReadHost("COPY.G00"), "COPY.G00");
  EXPECT_EQ(ReadHost("COPY.G01"), "REPORT.G01");
  char data[80];
  GetFrameString(*Rec<FrameRecord>(Document.PageFrames), kSourceFile, data, sizeof data);
  EXPECT_EQ(std::string(data), Dos("COPY.G01"));
  // The picture removed: its own two side files go, the look-alikes stay.
  ASSERT_TRUE(Open(Dos("REPORT.VLM")));
  FreeFrame(Document.PageFrames);
  Document.PageFrames = 0;
  ASSERT_TRUE(Save("REPORT.VLM"));
  EXPECT_FALSE(std::filesystem::exists(Host("REPORT.G01")));
  EXPECT_FALSE(std::filesystem::exists(Host("REPORT.G02")));
  for (const char* name : {"REPORT.GIF", "REPORT.GZ", "REPORT.G05", "COPY.G00", "COPY.G01"})
    EXPECT_TRUE(std::filesystem::exists(Host(name))) << name;
}

TEST_F(DocumentFiles, ASnapshotOlderThanItsPicturesFileIsDroppedAndGoesAtTheNextSave) {
  struct Case {
    int snapshotAge;  // seconds before the data file's time
    bool kept;
  } cases[] = {{3600, false}, {0, true}, {-3600, true}};
  Build({"x"});
  for (const Case& c : cases) {
    while (Document.PageFrames) Document.PageFrames = FreeFrame(Document.PageFrames);
    WriteHost("PHOTO.DAT", "the user's picture");
    WriteHost("REPORT.G02", "snapshot");
    HLOCAL h = NearAlloc(sizeof(FrameRecord));
    FrameRecord& f = *Rec<FrameRecord>(h);
    f = FrameRecord{};
    f.flags = kFramePicture;
    f.text = f.strings = kNoRecord;
    f.description = NewPageDescription(100, 100, 0, 0, 0, 0);
    LinkFrame(h);
    SetFrameString(f, kSourceFile, Dos("PHOTO.DAT").c_str());
    std::string report = Dos("REPORT.VLM");
    SetFrameString(f, kSnapshotFile, (report.substr(0, report.size() - 4) + ".G02").c_str());
    ASSERT_TRUE(Save("REPORT.VLM"));
    auto data = std::filesystem::last_write_time(Host("PHOTO.DAT"));
    std::filesystem::last_write_time(Host("REPORT.G02"), data - std::chrono::seconds(c.snapshotAge));
    ASSERT_TRUE(Open(Dos("REPORT.VLM")));
    ASSERT_TRUE(Document.PageFrames);
    char snapshot[80];
    GetFrameString(*Rec<FrameRecord>(Document.PageFrames), kSnapshotFile, snapshot, sizeof snapshot);
    EXPECT_EQ(snapshot[0] != 0, c.kept) << c.snapshotAge;
    ASSERT_TRUE(Save("REPORT.VLM"));
    EXPECT_EQ(std::filesystem::exists(Host("REPORT.G02")), c.kept) << c.snapshotAge;
    EXPECT_EQ(ReadHost("PHOTO.DAT"), "the user's picture");
  }
}

TEST_F(DocumentFiles, TheClipboardFormCarriesPictureBytesIntoNewTemporaryFiles) {
  std::string big(70000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = char(i % 256);
  big.replace(100, 4, std::string("\r\n\0[", 4));
  WriteHost("DATA.TMP", big);
  WriteHost("PHOTO.EPS", "%!PS the user's");
  struct Case {
    DWORD flags;
    int kind;  // where the file is named
    std::string file, bytes;
    bool copied;
  } cases[] = {{kFramePicture, kTempDataFile, "DATA.TMP", big, true},
               {kFramePicture | kFrameEps, kSourceFile, "PHOTO.EPS", "%!PS the user's", true},
               {kFramePicture | kFrameEps | kFrameUserFile, kSourceFile, "PHOTO.EPS", "", false}};
  for (const Case& c : cases) {
    HLOCAL h = NearAlloc(sizeof(FrameRecord));
    FrameRecord& f = *Rec<FrameRecord>(h);
    f = FrameRecord{};
    f.flags = c.flags;
    f.text = f.strings = kNoRecord;
    f.borderSides = 1;
    f.description = NewPageDescription(100, 100, 0, 0, 0, 0);
    lstrcpyn(f.sourceType, ".pic", 5);
    SetFrameString(f, c.kind, Dos(c.file).c_str());
    std::string bytes;
    MemoryTransfer transfer;
    transfer.out = &bytes;
    FieldIo.FieldMemory = &transfer;
    ASSERT_EQ(WriteFrameSection(nullptr, h, true, "", true), 1) << c.flags;
    WriteFieldTag(nullptr, 0, "[edoc]");
    FreeFrame(h);
    // Read back, and cut short.
    for (std::size_t cut : {std::size_t(0), std::size_t(30)}) {
      transfer = MemoryTransfer{bytes.data(), bytes.size() - (c.copied ? cut : 0), 0, nullptr};
      char tag[16];
      ASSERT_EQ(ReadFieldLine(nullptr, tag, sizeof tag), 1);
      bool pending = false;
      HLOCAL back = ReadFrameSection(nullptr, nullptr, &pending);
      if (cut && c.copied) {
        EXPECT_EQ(back, 0) << c.flags;
        continue;
      }
      ASSERT_TRUE(back) << c.flags;
      char name[80];
      GetFrameString(*Rec<FrameRecord>(back), c.kind, name, sizeof name);
      std::string host;
      ASSERT_EQ(DosToHost(name, host), 0) << name;
      if (c.copied) {
        EXPECT_NE(std::string(name), Dos(c.file));
        std::ifstream in(host, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, c.bytes) << c.flags;
        struct stat st;
        ASSERT_EQ(stat(host.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        if (c.kind == kSourceFile) {
          // Pasted into a document, a save gives the EPS file a side file.
          Build({"x"});
          LinkFrame(back);
          FieldIo.FieldMemory = nullptr;
          ASSERT_TRUE(Save("PASTE.VLM"));
          FieldIo.FieldMemory = &transfer;
          EXPECT_NE(ReadHost("PASTE.VLM").find("[raz]"), std::string::npos);
          char side[80];
          GetFrameString(*Rec<FrameRecord>(back), kSourceFile, side, sizeof side);
          ASSERT_TRUE(IsSideFileOf(side, Dos("PASTE.VLM").c_str())) << side;
          EXPECT_EQ(ReadHost(std::string("PASTE") + (side + std::strlen(side) - 4)), c.bytes);
          UnlinkPageFrame(back);
        }
        ResetFrameContents(back);
        SetFrameString(*Rec<FrameRecord>(back), kTempDataFile, name);
        Rec<FrameRecord>(back)->flags |= kFramePicture;
        ResetFrameContents(back);  // its own temporary file: deleted
        EXPECT_FALSE(std::filesystem::exists(host));
      } else {
        EXPECT_EQ(std::string(name), Dos(c.file));
      }
      // The line after the bytes reads as it was written.
      EXPECT_EQ(ReadFieldLine(nullptr, tag, sizeof tag), 1);
      EXPECT_STREQ(tag, "[edoc]");
      FreeFrame(back);
    }
    FieldIo.FieldMemory = nullptr;
  }
  EXPECT_EQ(ReadHost("PHOTO.EPS"), "%!PS the user's");
  EXPECT_EQ(ReadHost("DATA.TMP"), big);
}

TEST_F(DocumentFiles, NoFreeSideFileNumberFailsTheSaveAndKeepsTheNames) {
  Build({"x"});
  ASSERT_TRUE(Save("MANY.VLM"));
  WriteHost("MANY.G00", "data");
  HLOCAL h = NearAlloc(sizeof(FrameRecord));
  FrameRecord& f = *Rec<FrameRecord>(h);
  f = FrameRecord{};
  f.flags = kFramePicture;
  f.text = f.strings = kNoRecord;
  LinkFrame(h);
  std::string many = Dos("MANY.VLM");
  std::string data = many.substr(0, many.size() - 4) + ".G00";
  SetFrameString(f, kSourceFile, data.c_str());
  // Every name of the target's series is taken by a file of the user's.
  for (int k = 0; k < kSideFileNumbers; ++k) {
    char code[3];
    EncodeSideFileNumber(k, code);
    WriteHost(std::string("OTHER.G") + code, "");
  }
  MessagesSince();
  EXPECT_FALSE(Save("OTHER.VLM"));
  EXPECT_EQ(MessagesSince(), 1);
  EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("Unable to create"), std::string::npos);
  char now[80];
  GetFrameString(*Rec<FrameRecord>(Document.PageFrames), kSourceFile, now, sizeof now);
  EXPECT_EQ(std::string(now), data);
  EXPECT_FALSE(std::filesystem::exists(Host("OTHER.VLM")));
}

// REPORT.GBK is the grammar checker's backup of REPORT.VLM: no picture is
// ever given that name.
TEST_F(DocumentFiles, NoSideFileIsGivenTheCheckersBackupName) {
  FreeSideFileNumbers();
  std::set<int> given;
  for (int n; (n = AllocSideFileNumber()) >= 0;) given.insert(n);
  EXPECT_EQ(int(given.size()), kSideFileNumbers - 1);
  EXPECT_EQ(DecodeSideFileNumber("BK"), 416);
  EXPECT_EQ(given.count(416), 0u);
  FreeSideFileNumbers();
}

TEST_F(DocumentFiles, SaveAsAsksBeforeOverwritingAndNamesAMissingDirectory) {
  Build({"first"});
  ASSERT_TRUE(Save("ASK.VLM"));
  std::string old = ReadHost("ASK.VLM");
  FreeParagraphChain(DocumentText.MainTextHead);
  Build({"second"});
  DocumentFile.DocumentName[0] = 0;
  DefaultBox.MessageAnswer = kIdNo;
  MessagesSince();
  EXPECT_FALSE(Save("ASK.VLM"));
  EXPECT_EQ(MessagesSince(), 1);
  EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("ASK.VLM already exists"), std::string::npos);
  EXPECT_EQ(ReadHost("ASK.VLM"), old);
  DefaultBox.MessageAnswer = kIdYes;
  EXPECT_TRUE(Save("ASK.VLM"));
  EXPECT_NE(ReadHost("ASK.VLM"), old);
  // Saved again under its own name: no question.
  MessagesSince();
  EXPECT_TRUE(Save("ASK.VLM"));
  EXPECT_EQ(MessagesSince(), 0);
  EXPECT_FALSE(Save("NODIR/X.VLM"));
  EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("is not a valid directory"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Host("NODIR")));
}

namespace {

// A picture frame of the page list naming file as its data file.
HLOCAL AddPicture(const std::string& file, WORD number = 0) {
  HLOCAL h = NearAlloc(sizeof(FrameRecord));
  FrameRecord& f = *Rec<FrameRecord>(h);
  f = FrameRecord{};
  f.flags = kFramePicture;
  f.number = number;
  f.text = f.strings = kNoRecord;
  f.description = NewPageDescription(100, 100, 0, 0, 0, 0);
  LinkFrame(h);
  SetFrameString(*Rec<FrameRecord>(h), kSourceFile, file.c_str());
  return h;
}

std::string SourceOf(HLOCAL frame) {
  char name[80];
  GetFrameString(*Rec<FrameRecord>(frame), kSourceFile, name, sizeof name);
  return name;
}

// The names of the files in directory whose names begin with prefix.
std::vector<std::string> FilesStarting(const std::filesystem::path& directory, const std::string& prefix) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(directory))
    if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A side-file name taken by a dangling link is not free, and a copy never
// opens its target through one: nothing is made outside the folder.
TEST_F(DocumentFiles, ASideFileCopyNeverWritesThroughALink) {
  Build({"x"});
  ASSERT_TRUE(Save("REPORT.VLM"));
  WriteHost("REPORT.G01", "picture bytes");
  std::string report = Dos("REPORT.VLM");
  AddPicture(report.substr(0, report.size() - 4) + ".G01");
  std::filesystem::create_directories(dir / "outside");
  std::filesystem::create_symlink(dir / "outside" / "planted", Host("COPY.G00"));
  ASSERT_TRUE(Save("COPY.VLM"));
  EXPECT_FALSE(std::filesystem::exists(dir / "outside" / "planted"));
  EXPECT_TRUE(std::filesystem::is_symlink(Host("COPY.G00")));
  EXPECT_EQ(SourceOf(Document.PageFrames), Dos("COPY.G01"));
  EXPECT_EQ(ReadHost("COPY.G01"), "picture bytes");
  // The kernel's exclusive create refuses every form of a taken name.
  std::filesystem::create_symlink(dir / "outside" / "planted", Host("LINK.DAT"));
  EXPECT_EQ(DosOpen(Dos("LINK.DAT"), OF_WRITE | DOS_OPEN_CREATE | DOS_OPEN_EXCLUSIVE), HFILE_ERROR);
  EXPECT_EQ(DosGetLastError(), DOS_FILE_EXISTS);
  EXPECT_TRUE(DosNameTaken(Dos("LINK.DAT")));
  EXPECT_FALSE(DosNameTaken(Dos("FREE.DAT")));
  EXPECT_FALSE(std::filesystem::exists(dir / "outside" / "planted"));
}

// A side file that is a FIFO, a device or a link to a file elsewhere is not
// read: Save As fails with a message at once and copies nothing.
TEST_F(DocumentFiles, SaveAsReadsOnlyRegularSideFilesThatAreNoLinks) {
  std::filesystem::create_directories(dir / "outside");
  std::ofstream(dir / "outside" / "secret") << "secret bytes";
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"fifo", [](const std::string& host) { ASSERT_EQ(mkfifo(host.c_str(), 0600), 0); }},
      {"device", [](const std::string& host) { std::filesystem::create_symlink("/dev/zero", host); }},
      {"link", [&](const std::string& host) { std::filesystem::create_symlink(dir / "outside" / "secret", host); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseDocument();
    Build({"x"});
    std::filesystem::remove(Host("SRC.G01"));
    for (const std::string& f : FilesStarting(Host(""), "DEST.")) std::filesystem::remove(Host(f));
    c.make(Host("SRC.G01"));
    DocumentFile.DocumentName[0] = 0;
    lstrcpyn(DocumentFile.DocumentName, Dos("SRC.VLM").c_str(), sizeof DocumentFile.DocumentName);
    AddPicture(Dos("SRC.G01"));
    MessagesSince();
    EXPECT_FALSE(Save("DEST.VLM"));
    EXPECT_EQ(MessagesSince(), 1);
    EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("Unable to create"), std::string::npos);
    EXPECT_TRUE(FilesStarting(Host(""), "DEST.").empty());
    EXPECT_EQ(SourceOf(Document.PageFrames), Dos("SRC.G01"));
  }
  // The kernel's own copy takes only a regular file as its source.
  std::filesystem::create_symlink("/dev/zero", Host("ZERO.DAT"));
  EXPECT_EQ(DosCopyFile(Dos("ZERO.DAT"), Dos("FILLED.DAT")), DOS_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(Host("FILLED.DAT")));
}

// Side-file names must fit a frame's name: a document name that leaves no
// room for them is refused before anything is written.
TEST_F(DocumentFiles, ADocumentNameWithoutRoomForItsSideFileNamesIsRefused) {
  Build({"x"});
  std::string prefix = Dos("");
  struct Case {
    std::size_t sideNameLength;
    bool saved;
  } cases[] = {{78, true}, {79, false}, {83, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sideNameLength);
    // A name without extension: its side files are the name and ".Gxx".
    std::string leaf(c.sideNameLength - 4 - prefix.size(), 'N');
    if (prefix.size() + leaf.size() > 79) continue;
    while (Document.PageFrames) Document.PageFrames = FreeFrame(Document.PageFrames);
    lstrcpyn(DocumentFile.DocumentName, Dos("SRC.VLM").c_str(), sizeof DocumentFile.DocumentName);
    WriteHost("SRC.G01", "picture bytes");
    AddPicture(Dos("SRC.G01"));
    MessagesSince();
    EXPECT_EQ(Save(leaf), c.saved);
    EXPECT_EQ(std::filesystem::exists(Host(leaf)), c.saved);
    if (c.saved) {
      EXPECT_EQ(ReadHost(leaf + ".G00"), "picture bytes");
      ASSERT_TRUE(Open(Dos(leaf)));
      ASSERT_TRUE(Document.PageFrames);
      EXPECT_EQ(SourceOf(Document.PageFrames), Dos(leaf + ".G00"));
      std::filesystem::remove(Host(leaf));
      std::filesystem::remove(Host(leaf + ".G00"));
    } else {
      EXPECT_EQ(MessagesSince(), 1);
      EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("Unable to create"), std::string::npos);
      EXPECT_TRUE(FilesStarting(Host(""), leaf.substr(0, 8)).empty());
    }
  }
  // Without pictures the name needs no side files and saves.
  while (Document.PageFrames) Document.PageFrames = FreeFrame(Document.PageFrames);
  std::string longest(79 - prefix.size(), 'M');
  EXPECT_TRUE(Save(longest));
}

// Many pictures: their names are changed in string blocks that have been
// paged out and in again before the save writes them.
TEST_F(DocumentFiles, SaveAsWithManyPicturesKeepsEachPictureWithItsFrame) {
  Build({"x"});
  ASSERT_TRUE(Save("MANY.VLM"));
  std::string many = Dos("MANY.VLM");
  constexpr int kPictures = 90;
  for (int i = 0; i < kPictures; ++i) {
    char code[3];
    EncodeSideFileNumber(i + 1, code);
    WriteHost(std::string("MANY.G") + code, "picture " + std::to_string(i));
    AddPicture(many.substr(0, many.size() - 4) + ".G" + code, WORD(i + 1));
  }
  ASSERT_TRUE(Save("MANY.VLM"));
  // Read back, the frames' string blocks come and go; then under a new
  // name every frame names a copy of its own picture, and again after the
  // next saves under that name.
  ASSERT_TRUE(Open(Dos("MANY.VLM")));
  ASSERT_TRUE(Save("NEW.VLM"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Open(Dos("NEW.VLM")));
    int frames = 0;
    std::set<std::string> names;
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next, ++frames) {
      std::string name = SourceOf(h);
      ASSERT_TRUE(IsSideFileOf(name.c_str(), Dos("NEW.VLM").c_str())) << name;
      names.insert(name);
      EXPECT_EQ(ReadHost("NEW" + name.substr(name.size() - 4)),
                "picture " + std::to_string(Rec<FrameRecord>(h)->number - 1));
    }
    EXPECT_EQ(frames, kPictures);
    EXPECT_EQ(int(names.size()), kPictures);
    ASSERT_TRUE(Save("NEW.VLM"));
  }
  EXPECT_EQ(int(FilesStarting(Host(""), "NEW.G").size()), kPictures);
  EXPECT_EQ(int(FilesStarting(Host(""), "MANY.G").size()), kPictures);
}

// A DDE text link whose names hold a line break or a tag, or are longer
// than a line: the save reads back and saves the same again.
TEST_F(DocumentFiles, LinkNamesOfAnyFormSaveAndReadBack) {
  const std::string head =
      "[ver]\r\n\t4\r\n[sty]\r\n\t\r\n[lay]\r\n\tStandard\r\n\t513\r\n\t[rght]\r\n"
      "\t\t15840\r\n\t\t12240\r\n\t\t1\r\n\t\t1440\r\n\t\t1440\r\n\t\t1\r\n\t\t1440\r\n\t\t1440\r\n"
      "\t\t0\r\n\t\t1\r\n\t\t0\r\n\t\t1\r\n\t\t1\r\n\t\t1\r\n\t\t1\r\n\t\t1440\r\n\t\t10800\r\n\t\t0\r\n"
      "[elay]\r\n[edoc]\r\nLink <:e";
  const std::string marks[] = {"A<**><[>lay]\tX,Topic,Item", "App,T<**><[>edoc],Item",
                               "App," + std::string(300, 'T') + "<[>files],Item", "<[>tag],<[>lay],Item"};
  for (const std::string& mark : marks) {
    SCOPED_TRACE(mark);
    WriteHost("LINKS.VLM", head + mark + ">linked<:e> end.\r\n\r\n");
    ASSERT_TRUE(Open(Dos("LINKS.VLM")));
    ASSERT_TRUE(Save("SAVED.VLM"));
    ASSERT_TRUE(Open(Dos("SAVED.VLM")));
    ASSERT_TRUE(Save("AGAIN.VLM"));
    EXPECT_EQ(DocumentWithoutTimes(ReadHost("AGAIN.VLM")), DocumentWithoutTimes(ReadHost("SAVED.VLM")));
  }
}
