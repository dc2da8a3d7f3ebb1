// Pictures through Cut, Copy and Paste in the real program on the
// headless screen: a frame holding a picture copied and pasted (from the
// program's own hold and as another process's block), each copy with a
// data file of its own; a picture on the clipboard pasted into an empty
// text frame. After undo the saved document is the one saved before,
// byte for byte. The clipboard is a private one of each test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "docfile/pictures.h"
#include "engine/changes.h"
#include "engine/clipcopy.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "frames_fixture.h"
#include "platform/clipboard.h"
#include "platform/dospath.h"
#include "platform/memory.h"
#include "shell/startup.h"
#include "testsupport/scoped_env.h"

namespace {

namespace fs = std::filesystem;

class ClipboardPictures : public ProgramFrames {
 protected:
  void SetUp() override {
    ProgramFrames::SetUp();
    fs::path run = dir / "run";
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    runtime.emplace("XDG_RUNTIME_DIR", run.c_str());
  }
  void TearDown() override {
    ProgramFrames::TearDown();
    runtime.reset();
  }
  void WithKey(BYTE modifier, BYTE vk) {
    for (auto [key, down] : {std::pair{modifier, true}, {vk, true}, {vk, false}, {modifier, false}}) {
      InputKey(key, down);
      Pump();
    }
  }
  void Copy() { WithKey(VK_CONTROL, VK_INSERT); }
  void Paste() { WithKey(VK_SHIFT, VK_INSERT); }
  void Undo() { Command(kCmdUndo); }
  static std::string DataFile(HLOCAL frame) {
    char name[kFrameStringBytes];
    GetFrameString(*Rec<FrameRecord>(frame), kTempDataFile, name, sizeof name);
    return name;
  }
  static std::string HostBytes(const std::string& dosName) {
    std::string host;
    if (dosName.empty() || DosToHost(dosName, host) != DOS_OK) return "<no name>";
    std::ifstream in(host, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
  }
  // The document saved under a DOS name of DOCS, its bytes; the time of
  // the save (the sixth line of its description) is the clock's, not the
  // document's, and reads "T".
  std::string SavedAs(const std::string& name) {
    SaveAs("C:\\DOCS\\" + name);
    std::string bytes = testsupport::ReadHostFile((dir / "root" / "DOCS" / name).string());
    std::size_t at = bytes.find("[desc]\r\n");
    for (int line = 0; line < 6 && at != std::string::npos; ++line) at = bytes.find("\r\n", at + 2);
    std::size_t end = at == std::string::npos ? at : bytes.find("\r\n", at + 2);
    if (end != std::string::npos) bytes.replace(at + 2, end - at - 2, "\tT");
    return bytes;
  }
  static std::vector<HLOCAL> Pictures() {
    std::vector<HLOCAL> out;
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next)
      if (Rec<FrameRecord>(h)->flags & kFramePicture) out.push_back(h);
    return out;
  }
  static std::string ClipboardBlock(UINT format) {
    if (!OpenClipboard(0)) return "";
    std::string out;
    if (HANDLE h = GetClipboardData(format)) {
      out.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
  // The program on a line of text with the picture types of the profile,
  // an empty text frame added and selected, a red square bitmap put on the
  // clipboard in this process (the registry's formats are seen only
  // there), and the document saved (before) first.
  HLOCAL PrepareBitmapPaste(const std::string& profile) {
    UseProgramDirectoryOfItsOwn();
    fs::create_directories(dir / "root" / "DOCS");
    StartWithText(profile);
    HLOCAL frame = AddFrameAt(2000, 2000, 5000, 5000);
    if (!frame || !(Rec<FrameRecord>(frame)->flags & kFrameSelected)) return 0;
    before = SavedAs("BEFORE.VLM");
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(0, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, red);
    DeleteObject(red);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (!OpenClipboard(0)) return 0;
    EmptyClipboard();
    bool put = SetClipboardData(CF_BITMAP, bitmap) != 0;
    CloseClipboard();
    DefaultBox.MessageCount = 0;
    return put ? frame : 0;
  }
  std::string before;
  std::optional<testsupport::ScopedEnv> runtime;
};

// The picture frame copied: the hold has a copy of it, and each paste, of
// the hold or of its block as another process pastes it, is a picture
// with a data file of its own holding the picture's bytes. Undoing a
// paste leaves the original's file and the saved document as they were.
TEST_F(ClipboardPictures, APictureFrameCopiedPastesAsPicturesWithDataOfTheirOwn) {
  StartWithPicture();
  HLOCAL picture = PictureFrame();
  ASSERT_NE(picture, 0);
  ShowFramePage(picture);

  SelectFrame(picture);
  Copy();
  ASSERT_EQ(Edit.HeldClipboardKind, kHoldFrames) << DefaultBox.LastMessage.text;
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  // The picture's data is in a file now, which the copies have too.
  const std::string data = DataFile(picture);
  ASSERT_FALSE(data.empty());
  const std::string bytes = HostBytes(data);
  ASSERT_GT(bytes.size(), 100u);
  const std::string block = ClipboardBlock(Startup.FrameFormat);
  ASSERT_GE(block.size(), 6u);
  EXPECT_NE(block.find(bytes.substr(0, 64)), std::string::npos) << "the picture's bytes travel with the block";

  // Pasted and undone: the document as it was saved, the original's file
  // whole (a first round lets the composer lay out the pages the paste
  // shows).
  Paste();
  Undo();
  before = SavedAs("BEFORE.VLM");
  Paste();
  ASSERT_EQ(Pictures().size(), 2u);
  EXPECT_EQ(HostBytes(DataFile(Pictures()[0] == picture ? Pictures()[1] : Pictures()[0])), bytes);
  Undo();
  ASSERT_EQ(Pictures(), std::vector<HLOCAL>{picture});
  EXPECT_EQ(SavedAs("AFTER.VLM"), before);

  Paste();
  Paste();
  // The block as another instance would paste it: the hold is gone.
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(block.size()));
  std::memcpy(GlobalLock(h), block.data(), block.size());
  GlobalUnlock(h);
  ASSERT_TRUE(SetClipboardData(Startup.FrameFormat, h));
  CloseClipboard();
  ASSERT_EQ(Edit.HeldClipboardKind, kHoldNone);
  Paste();
  std::vector<HLOCAL> pictures = Pictures();
  ASSERT_EQ(pictures.size(), 4u);
  std::set<std::string> files;
  // The original's picture went into its side file when it was saved.
  for (HLOCAL f : pictures) {
    if (f == picture) continue;
    std::string file = DataFile(f);
    EXPECT_TRUE(files.insert(file).second) << "a data file of its own: " << file;
    EXPECT_EQ(HostBytes(file), bytes) << file;
  }
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  for (HLOCAL f : pictures) EXPECT_FALSE(PictureFailed(f));
  // Saved and opened again: each a picture of its own.
  ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgainAs("C:\\DOCS\\FOUR.VLM"));
  pictures = Pictures();
  EXPECT_EQ(pictures.size(), 4u);
}

// A bitmap on the clipboard with one empty text frame selected: Paste
// makes it the frame's picture, fitted, its data in a file of its own,
// painted there and saved with the document. Undo gives the text frame
// back, and the document saved is the one saved before.
TEST_F(ClipboardPictures, ABitmapOnTheClipboardPastesIntoTheSelectedEmptyTextFrame) {
  HLOCAL frame = PrepareBitmapPaste("[VLMVISD]\nbitmap=VLMPAINT.DLL,.HVP,CF_BITMAP\n");
  ASSERT_NE(frame, 0);
  Paste();
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  ASSERT_TRUE(f.flags & kFramePicture) << DefaultBox.LastMessage.text;
  EXPECT_FALSE(f.flags & kFrameText);
  EXPECT_EQ(f.scaling, kScaleFit | kScaleKeepProportions);
  std::string file = DataFile(frame);
  EXPECT_GT(HostBytes(file).size(), 40u * 40u * 3u) << file;
  DeselectAllFrames();
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
  EXPECT_EQ(PixelAt(3500, 3500), RGB(255, 0, 0)) << "the picture fills the square frame";
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  EXPECT_NE(SavedAs("WITH.VLM"), before);
  Undo();
  EXPECT_EQ(Rec<FrameRecord>(PageFrameOrder().at(0))->flags & (kFramePicture | kFrameText), kFrameText);
  EXPECT_EQ(SavedAs("AFTER.VLM"), before);
}

// A library that cannot take the clipboard's picture: the frame stays the
// empty text frame it was, and the document is unchanged.
TEST_F(ClipboardPictures, APictureTheLibraryRefusesLeavesTheEmptyFrame) {
  HLOCAL frame = PrepareBitmapPaste("[VLMVISD]\nfails=VLMTFAIL.DLL,.FAI,CF_BITMAP\n");
  ASSERT_NE(frame, 0);
  Paste();
  EXPECT_EQ(Rec<FrameRecord>(frame)->flags & (kFramePicture | kFrameText), kFrameText);
  EXPECT_EQ(SavedAs("AFTER.VLM"), before);
}

}  // namespace
