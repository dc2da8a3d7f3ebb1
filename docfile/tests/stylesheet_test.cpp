// Writing style sheets: a failed write leaves the document its own styles,
// a sheet without layouts still gets the styles, and a sheet without its
// contents names only the files of the frames it holds.
#include <cstring>

#include "docfile/links.h"
#include "docfile/pictures.h"
#include "docfile/save.h"
#include "docfile_fixture.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "platform/strings.h"
#include "services/streams.h"

namespace {

int g_failAt = 0;
int g_writes = 0;
// The count goes up before the comparison, so 1 fails the first write and 0 matches none. Just
// that one write fails, and later ones succeed again.
std::size_t FailingWrite(Stream* s, const void* bytes, std::size_t n) {
  if (++g_writes == g_failAt) return 0;
  return StreamWrite(bytes, 1, n, s);
}

// Installing restarts the count, so a position is counted from the first write made inside the
// scope. The destructor puts in a plain pass-through, not the hook that was there before, so
// guards must not be nested.
struct WriteFailures {
  explicit WriteFailures(int at) {
    g_writes = 0;
    g_failAt = at;
    WriteRawHook = &FailingWrite;
  }
  ~WriteFailures() { WriteRawHook = [](Stream* s, const void* b, std::size_t n) { return StreamWrite(b, 1, n, s); }; }
};

}  // namespace

class StyleSheets : public DocTest {
 protected:
  HLOCAL Style(const char* name) {
    HLOCAL s = NewDefaultStyle();
    lstrcpyn(Rec<StyleRecord>(s)->name, name, 14);
    return AddStyle(s);
  }
};

TEST_F(StyleSheets, AFailedSheetWriteLeavesTheStylesTheDocumentsOwn) {
  Build({"text"});
  HLOCAL mine = Style("Mine");
  // The sheet must take at least 40 raw writes, or the last round would fail nothing and the write
  // would succeed.
  for (int at : {1, 5, 40}) {
    {
      // The inner block ends the failures before the checks and before the write that has to
      // succeed.
      WriteFailures failing(at);
      EXPECT_FALSE(WriteStyleSheet(Dos("NEW.STY").c_str(), false)) << at;
    }
    EXPECT_FALSE(Rec<StyleRecord>(mine)->flags & kStyleFromSheet) << at;
    EXPECT_FALSE(std::filesystem::exists(Host("NEW.STY"))) << at;
  }
  ASSERT_TRUE(WriteStyleSheet(Dos("NEW.STY").c_str(), false));
  EXPECT_TRUE(Rec<StyleRecord>(mine)->flags & kStyleFromSheet);
  EXPECT_STREQ(Document.StyleSheetName, "NEW.STY");
  // A new document on the sheet has the style.
  CloseDocument();
  lstrcpyn(Document.StyleSheetName, Dos("NEW.STY").c_str(), sizeof Document.StyleSheetName);
  ASSERT_EQ(LoadStyleSheet(Dos("NEW.STY").c_str(), nullptr, false, nullptr, false), 0);
  EXPECT_TRUE(FindStyle("Mine"));
}

TEST_F(StyleSheets, RewritingASheetWithoutLayoutsStillGivesItTheStyles) {
  Build({"text"});
  HLOCAL mine = Style("Mine");
  // A sheet as the program writes it when it has no "Standard" layout.
  lstrcpyn(Rec<PageLayout>(Document.LayoutList)->name, "Other", 13);
  ASSERT_TRUE(WriteStyleSheet(Dos("BARE.STY").c_str(), false));
  ASSERT_EQ(ReadHost("BARE.STY").find("[lay]"), std::string::npos);
  // Renamed between the two writes, so that the reload shows whether the update reached the file:
  // the new name must be found and the old one gone.
  lstrcpyn(Rec<StyleRecord>(mine)->name, "Renamed", 14);
  ASSERT_TRUE(UpdateStyleSheetFile(Document.StyleList, Dos("BARE.STY").c_str()));
  CloseDocument();
  ASSERT_EQ(LoadStyleSheet(Dos("BARE.STY").c_str(), nullptr, false, nullptr, false), 0);
  EXPECT_TRUE(FindStyle("Renamed"));
  EXPECT_FALSE(FindStyle("Mine"));
}

TEST_F(StyleSheets, ASheetWithoutItsContentsListsOnlyTheFilesOfFramesItHolds) {
  Build({"text"});
  auto picture = [&](const char* file, DWORD flags, HLOCAL next) {
    HLOCAL h = NearAlloc(sizeof(FrameRecord));
    FrameRecord& f = *Rec<FrameRecord>(h);
    f = FrameRecord{};
    f.flags = kFramePicture | flags;
    f.text = f.strings = kNoRecord;
    f.borderSides = 1;
    f.description = NewPageDescription(100, 100, 0, 0, 0, 0);
    f.next = next;
    SetFrameString(f, kSourceFile, Dos(file).c_str());
    return h;
  };
  LinkFrame(picture("PAGE.PIC", 0, 0));
  PageLayout& standard = *Rec<PageLayout>(Document.LayoutList);
  // Put at the head of the layout's chain, so standard.frames is the STD.PIC frame that the "Held"
  // link is tied to below.
  standard.frames = picture("STD.PIC", 0, standard.frames);
  HLOCAL wide = NearAlloc(sizeof(PageLayout));
  *Rec<PageLayout>(wide) = PageLayout{};
  lstrcpyn(Rec<PageLayout>(wide)->name, "Wide", 13);
  Rec<PageLayout>(wide)->options = kLayoutOneDescription;
  Rec<PageLayout>(wide)->rightDescription = NewPageDescription(12240, 15840, 720, 720, 720, 720);
  // The inner call makes the next frame, so the chain runs WIDE.PIC, MARKED.PIC. Of the two,
  // MARKED.PIC alone has flag 0x08, and it alone is expected in a sheet without contents.
  Rec<PageLayout>(wide)->frames = picture("WIDE.PIC", 0, picture("MARKED.PIC", 0x08, 0));
  AddLayout(wide, false);
  // Links of a held frame, of a page frame and of the text.
  Rec<FrameRecord>(standard.frames)->flags |= DWORD(0x0020) << 16;
  ASSERT_TRUE(AddLinkWithNames(kDdePictureLink, WORD(standard.frames), {"Held", "One", ""}));
  Rec<FrameRecord>(Document.PageFrames)->flags |= DWORD(0x0020) << 16;
  ASSERT_TRUE(AddLinkWithNames(kDdePictureLink, WORD(Document.PageFrames), {"Page", "Two", ""}));
  ASSERT_TRUE(AddLinkWithNames(kDdeTextLink, 0, {"Text", "Three", ""}));
  struct Case {
    bool contents;
    std::vector<const char*> listed, left;
  } cases[] = {{false, {"STD.PIC", "MARKED.PIC", "Held!One"}, {"PAGE.PIC", "WIDE.PIC", "Page!Two", "Text!Three"}},
               {true, {"STD.PIC", "MARKED.PIC", "PAGE.PIC", "WIDE.PIC", "Held!One", "Page!Two", "Text!Three"}, {}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteStyleSheet(Dos("S.STY").c_str(), c.contents));
    std::string sheet = ReadHost("S.STY");
    // Names are looked for only ahead of "[prn]"; one that stands later in the sheet does not
    // count.
    std::string files = sheet.substr(0, sheet.find("[prn]"));
    // An entry with '!' is a link's names and is searched for as it stands; the others are files,
    // searched for under the path their frame was given.
    auto named = [&](const char* f) { return std::strchr(f, '!') ? std::string(f) : Dos(f); };
    for (const char* f : c.listed) EXPECT_NE(files.find(named(f)), std::string::npos) << f << c.contents;
    for (const char* f : c.left) EXPECT_EQ(files.find(named(f)), std::string::npos) << f << c.contents;
  }
}
