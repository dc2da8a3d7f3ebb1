// Picture links with the test peer as the server in a process of its own:
// Paste Link with a frame selected shows the server's metafile (or its
// bitmap when it has no metafile) in the frame, follows the server's
// changes (held while a command runs), replaces the frame's old link, and
// is kept in the saved document with its picture; a server that answers
// garbage makes no link.
#include <array>
#include <filesystem>
#include <fstream>

#include "ddelink_fixture.h"
#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/framelists.h"
#include "platform/metafile.h"
#include "shell/argqueue.h"
#include "shell/ddelinkpic.h"
#include "platform/dospath.h"
#include "testsupport/private_root.h"

namespace {

class DdePictureLink : public DdeLinkProgram {
 protected:
  void BeforeStart() override {
    UseProgramDirectoryOfItsOwn();
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app)
        << "[VLMVISD]\nbitmap=VLMPAINT.DLL,.HVP,CF_BITMAP\nmeta=VLMWMF.DLL,.WMF,CF_METAFILEPICT\n";
  }
  // A new frame from page twips (y down), selected as Add a Frame leaves it.
  HLOCAL AddFrame() {
    for (int v : {2000, -2000, 6000, -5000}) PushArgInt(std::int16_t(v));
    if (Command(kCmdCreateFrame) != 1) return 0;
    HLOCAL last = 0;
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) last = h;
    return last;
  }
  static std::string FrameFile(HLOCAL frame, int kind) {
    char name[kFrameStringBytes] = {};
    GetFrameString(*Rec<FrameRecord>(frame), kind, name, sizeof name);
    return name;
  }
  std::string HostBytes(const std::string& dosName) { return testsupport::ReadHostFile(HostPath(dosName)); }
  static std::string HostPath(const std::string& dosName) {
    std::string host;
    DosToHost(dosName, host);
    return host;
  }
  // Messages taken until the frame's data file is another than before.
  bool PumpUntilNewPicture(HLOCAL frame, const std::string& before) {
    for (int i = 0; i < 500; ++i) {
      Pump();
      std::string now = FrameFile(frame, kTempDataFile);
      if (!now.empty() && now != before) return true;
      WaitMessage();
    }
    return false;
  }
  static int LinkCount() {
    int n = 0;
    ForEachDdeLink([](WORD, LPARAM arg) -> BOOL { return ++*reinterpret_cast<int*>(arg), TRUE; }, LPARAM(&n));
    return n;
  }
  void PasteLink(const char* names, size_t size) {
    PutLinkOnClipboard(names, size);
    pasted = Command(kCmdPasteLink);
  }
  LONG pasted = 0;
};

// The placeable metafile's box (left, top, right, bottom) and its inch.
std::array<int, 5> PlaceableBox(const std::string& bytes) {
  if (bytes.size() < 22) return {};
  auto w = [&](size_t at) { return int(std::int16_t(BYTE(bytes[at]) | BYTE(bytes[at + 1]) << 8)); };
  return {w(6), w(8), w(10), w(12), w(14)};
}

}  // namespace

TEST_F(DdePictureLink, AMetafileLinkFollowsTheServerAndIsSavedWithItsPicture) {
  StartServer("Srv", "T");
  HLOCAL frame = AddFrame();
  ASSERT_NE(frame, 0);
  ASSERT_EQ(FindSelectedFrame(nullptr), frame);
  static const char names[] = "Srv\0T\0picture\0";
  PasteLink(names, sizeof names);
  ASSERT_GT(pasted, 0) << DefaultBox.LastMessage.text;
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  EXPECT_TRUE(f.flags & kFramePicture);
  EXPECT_FALSE(f.flags & kFrameText);
  EXPECT_TRUE(f.flags & kFrameDdeLink);
  EXPECT_STREQ(f.sourceType, ".wmf");
  // Extents -2000 x -1000 give the proportions only: the larger side is
  // three inches.
  EXPECT_EQ(f.pictureRight - f.pictureLeft, 4320);
  EXPECT_EQ(f.pictureTop - f.pictureBottom, 2160);
  std::string first = FrameFile(frame, kTempDataFile);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(PlaceableBox(HostBytes(first)), (std::array<int, 5>{0, 0, 4320, 2160, 1440}));
  EXPECT_EQ(FindDdeLink(kDdePictureLink, WORD(frame)), WORD(pasted));
  DdeLink* link = LockDdeLink(WORD(pasted));
  ASSERT_NE(link, nullptr);
  EXPECT_NE(link->advise, 0) << "the link is active";
  UnlockDdeLinkTable();

  // The server's picture changes: a new data file, the old one gone.
  Tell("picture");
  ASSERT_TRUE(PumpUntilNewPicture(frame, first));
  std::string second = FrameFile(frame, kTempDataFile);
  EXPECT_EQ(PlaceableBox(HostBytes(second)), (std::array<int, 5>{0, 0, 4320, 4320, 1440}));
  EXPECT_FALSE(std::filesystem::exists(HostPath(first)));

  // While a command runs the picture waits, and goes in after it.
  ++Frame.CommandDepth;
  Tell("picture");
  for (int i = 0; i < 50; ++i) {
    Pump();
    WaitMessage();
  }
  EXPECT_EQ(FrameFile(frame, kTempDataFile), second) << "the frame unchanged under the command";
  --Frame.CommandDepth;
  ASSERT_TRUE(PumpUntilNewPicture(frame, second));
  EXPECT_FALSE(std::filesystem::exists(HostPath(second)));

  // Paste Link again on the frame: its old link makes way for the new one.
  PasteLink(names, sizeof names);
  ASSERT_GT(pasted, 0);
  EXPECT_EQ(LinkCount(), 1);
  EXPECT_EQ(FindDdeLink(kDdePictureLink, WORD(frame)), WORD(pasted));

  // Saved, the frame names its link and its picture is a side file; opened
  // again, the update is offered and Yes fetches the picture anew.
  SaveAs("C:\\PICTURE.VLM");
  std::string saved = testsupport::ReadHostFile((dir / "root" / "PICTURE.VLM").string());
  std::erase(saved, '\r');
  EXPECT_NE(saved.find("\tSrv\n\tT\n\tpicture\n\t[frmlay]"), std::string::npos) << saved;
  std::string side = testsupport::ReadHostFile((dir / "root" / "PICTURE.G00").string());
  EXPECT_EQ(side.substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4)) << "the picture in its side file";
  boxes.clear();
  DefaultBox.MessageAnswer = kIdYes;
  PushArgString("C:\\PICTURE.VLM");
  PushArgInt(std::int16_t(kOpenDocument));
  PushArgInt(0);
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
  Pump();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Update DDE links in this document?"}));
  HLOCAL back = Document.PageFrames;
  ASSERT_NE(back, 0);
  WORD reopened = FindDdeLink(kDdePictureLink, WORD(back));
  ASSERT_NE(reopened, 0);
  EXPECT_TRUE(Rec<FrameRecord>(back)->flags & kFrameDdeLink);
  EXPECT_FALSE(FrameFile(back, kTempDataFile).empty()) << "the update wrote a new picture";
  link = LockDdeLink(reopened);
  ASSERT_NE(link, nullptr);
  EXPECT_NE(link->advise, 0);
  UnlockDdeLinkTable();
}

TEST_F(DdePictureLink, AServerWithoutMetafilesGivesABitmapPicture) {
  StartServer("Srv", "T", "bitmap-only");
  HLOCAL frame = AddFrame();
  ASSERT_NE(frame, 0);
  static const char names[] = "Srv\0T\0picture\0";
  PasteLink(names, sizeof names);
  ASSERT_GT(pasted, 0) << DefaultBox.LastMessage.text;
  EXPECT_STREQ(Rec<FrameRecord>(frame)->sourceType, ".hvp");
  std::string bytes = HostBytes(FrameFile(frame, kTempDataFile));
  ASSERT_EQ(bytes.size(), 16u + 2 * 2) << "header and two rows of one word";
  EXPECT_EQ(bytes.substr(0, 2), "HV");
  EXPECT_EQ(BYTE(bytes[2]), 3);  // width
  EXPECT_EQ(BYTE(bytes[4]), 2);  // height
  EXPECT_EQ(BYTE(bytes[9]), 1);  // bits per pixel
  EXPECT_EQ(bytes.substr(16), std::string("\xA0\x00\x40\x00", 4));
  // An update of the bitmap's advise.
  std::string first = FrameFile(frame, kTempDataFile);
  Tell("picture");
  ASSERT_TRUE(PumpUntilNewPicture(frame, first));
  EXPECT_EQ(BYTE(HostBytes(FrameFile(frame, kTempDataFile))[4]), 3);
}

TEST_F(DdePictureLink, GarbageFromTheServerMakesNoLinkAndLeavesTheFrameAsItWas) {
  StartServer("Srv", "T");
  HLOCAL frame = AddFrame();
  ASSERT_NE(frame, 0);
  static const char names[] = "Srv\0T\0garbage\0";
  PasteLink(names, sizeof names);
  EXPECT_EQ(pasted, -2);
  EXPECT_TRUE(Shown("Cannot establish DDE link."));
  EXPECT_EQ(LinkCount(), 0) << "a new picture link without a picture is not kept";
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  EXPECT_TRUE(f.flags & kFrameText);
  EXPECT_FALSE(f.flags & (kFramePicture | kFrameDdeLink));
}

TEST(DdePictureSize, MetafileExtentsGiveThePictureSize) {
  struct Case {
    short mode, x, y;
    long width, height;
  };
  const Case cases[] = {
      {MM_ANISOTROPIC, 2540, 1270, 1440, 720},      // hundredths of a millimetre
      {MM_ISOTROPIC, 32767, 32767, 18576, 18576},   // no overflow at the largest
      {MM_ANISOTROPIC, -2000, -1000, 4320, 2160},   // proportions only
      {MM_ANISOTROPIC, -1000, -3000, 1440, 4320},
      {MM_ANISOTROPIC, 0, 0, 4320, 4320},
      {MM_TWIPS, 1000, 500, 1000, 500},             // other modes as given
  };
  for (const Case& c : cases) {
    long w = 0, h = 0;
    LinkMetafileSize(c.mode, c.x, c.y, &w, &h);
    EXPECT_EQ(w, c.width) << c.x << " " << c.y;
    EXPECT_EQ(h, c.height) << c.x << " " << c.y;
  }
}
