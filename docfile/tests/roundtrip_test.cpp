// Documents written, read back and written again give the same file: every
// section and object, the fixture documents, version-3 files, style sheets
// with their contents, and the link names of frames and text marks.
#include <cstring>

#include "docfile/links.h"
#include "docfile/pictures.h"
#include "docfile/save.h"
#include "docfile_fixture.h"
#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "platform/memory.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/swapstore.h"
#include "testsupport/document_text.h"

using testsupport::DocumentWithoutTimes;

namespace {

// Builds a five-byte field code: the code byte, letter, second byte, then ref with the low byte
// first. Field('S', '+', 280) ends in 0x18, 0x01. The initializer list keeps zero bytes, which a C
// string would cut off.
std::string Field(BYTE letter, BYTE b2, WORD ref) {
  return std::string{char(kFieldCode), char(letter), char(b2), char(ref & 0xFF), char(ref >> 8)};
}
// Unlike Field, this form varies in length and ends at its close byte, so empty contents still
// give three bytes.
std::string Bracket(char letter, const std::string& contents) {
  return std::string{char(kBracketOpen), letter} + contents + char(kBracketClose);
}

// Makes a frame record that belongs to no list until LinkFrame is called. The same page value also
// serves as the frame's number.
HLOCAL NewFrame(DWORD flags, WORD page) {
  HLOCAL h = NearAlloc(sizeof(FrameRecord));
  FrameRecord& f = *Rec<FrameRecord>(h);
  // Resets the whole record first, so members not set below hold their defaults and not whatever
  // the allocation contained.
  f = FrameRecord{};
  f.page = page;
  f.flags = flags;
  f.left = 100;
  f.top = 200;
  f.right = 3000;
  f.bottom = 4000;
  f.borderSides = 1;
  f.borderPosition = 1;
  f.unit = 1;
  f.borderStyle = 1;
  f.backgroundColor = 0x00FFFFFF;
  f.text = kNoRecord;
  f.strings = kNoRecord;
  f.number = page;
  // Height comes before width and both follow from the edges above: 4000 - 200 = 3800 and 3000 -
  // 100 = 2900.
  f.description = NewPageDescription(3800, 2900, 0, 0, 0, 0);
  return h;
}

}  // namespace

// The helpers work on the program's global document state, so a test that calls Open replaces what
// BuildFull made and must fetch its handles again.
class RoundTrip : public DocTest {
 protected:
  // The save takes its target from a global name, which must be set first. Saving twice under one
  // name overwrites the earlier file, so callers read the file into a string in between.
  bool SaveAs(const std::string& file, bool version3 = false) {
    lstrcpyn(DocumentFile.SaveTargetName, Dos(file).c_str(), sizeof DocumentFile.SaveTargetName);
    return SaveDocument(false, version3);
  }
  // A document with every section and every kind of object the body holds.
  void BuildFull() {
    // Objects are made before the text because the text carries their handles inside its codes.
    // The angle brackets in the style name test characters that also have a meaning in the file's
    // markup.
    HLOCAL style = NewDefaultStyle();
    lstrcpyn(Rec<StyleRecord>(style)->name, "Heading <1>", 14);
    lstrcpyn(Rec<StyleRecord>(style)->notationText, "\x10", 31);
    Rec<StyleRecord>(style)->tightness = 90;
    AddStyle(style);
    HLOCAL layout = NearAlloc(sizeof(PageLayout));
    *Rec<PageLayout>(layout) = PageLayout{};
    lstrcpyn(Rec<PageLayout>(layout)->name, "Landscape", 13);
    Rec<PageLayout>(layout)->pageSize = 1;
    Rec<PageLayout>(layout)->options = 0x01;
    Rec<PageLayout>(layout)->rightDescription = NewPageDescription(12240, 15840, 720, 720, 720, 720);
    // The left page differs from the right in its margins, 900 against 720, so mixing up the two
    // descriptions while reading would show in the second file.
    Rec<PageLayout>(layout)->leftDescription = NewPageDescription(12240, 15840, 900, 900, 720, 720);
    AddLayout(layout, false);
    Document.StartingLayout = layout;
    // A page text frame, an anchored frame and a picture in a side file.
    HLOCAL text = NewFrame(kFrameText | 0x40, 2);
    Rec<FrameRecord>(text)->text = MakeParagraph("in the frame");
    LinkFrame(text);
    // The bit lies in the high word, giving 0x00080000. Frames with it are expected in
    // Document.AnchoredFrames, not among the page frames.
    HLOCAL anchored = NewFrame(kFrameText | (DWORD(0x0008) << 16), 1);
    // Only this one of the two anchored frames gets an offset, so a test can tell them apart after
    // reading.
    Rec<FrameRecord>(anchored)->floatingOffset = -120;
    LinkFrame(anchored);
    HLOCAL another = NewFrame(kFrameText | (DWORD(0x0008) << 16), 1);
    LinkFrame(another);
    HLOCAL picture = NewFrame(kFramePicture, 3);
    FrameRecord& pf = *Rec<FrameRecord>(picture);
    lstrcpyn(pf.sourceType, ".wmf", 5);
    lstrcpyn(pf.libraryType, ".lib", 5);
    pf.percentage = 100;
    pf.scaling = 2;
    // 0x0042 asks for movable, zero-filled memory, so the block must be locked to get a pointer.
    // Six bytes hold the three words written below.
    pf.pictureData = GlobalAlloc(0x0042, 6);
    auto* w = static_cast<WORD*>(GlobalLock(pf.pictureData));
    w[0] = 1, w[1] = 65535, w[2] = 7;
    GlobalUnlock(pf.pictureData);
    // Replaces the four characters ".VLM" with ".G01", giving FULL.G01 beside the document. The
    // picture frame therefore refers to the file that tests create with WriteHost.
    SetFrameString(pf, kSourceFile, (Dos("FULL.VLM").substr(0, Dos("FULL.VLM").size() - 4) + ".G01").c_str());
    LinkFrame(picture);
    // Footnote, note, and the other codes.
    AppendFootnote(MakeParagraph("the footnote"));
    HLOCAL note = AppendNote(MakeParagraph("a note"), 123456789);
    std::string ruler = {char(kDataCode), 'R', 8, 0, 1, 0, 1, 0, 3, 0, 0x40, 0x1F};
    // Most of these strings embed handles as 16-bit values, which change when the file is read
    // back. The last string holds none, only a toggle and its partner with bit 0x80 set, so a test
    // can compare it directly.
    std::vector<std::string> texts = {
        "Title",
        "anchor " + Field('A', 0, WORD(anchored)) + Field('A', 0, WORD(another)) + " date " + Field('D', 'A', 0x2020) + " saved " +
            Field('r', 'B', 0x2020),
        "foot" + Field('F', 0, WORD(Document.FootnoteList)) + " and note" + Field('N', 0, WORD(note)) + " end",
        "over" + std::string{char(kFieldCode), 'O', '+', '/', 0} + "x" +
            std::string{char(kFieldCode), 'O', '-', ' ', 0} + " spacing" + Field('S', '+', 280) + "s" +
            std::string{char(kFieldCode), 'S', '-', ' ', ' '},
        Field('p', 1, WORD(layout)) + "new layout" + Field('p', 0, 0),
        ruler + Bracket('f', "240,Arial,255,0,0") + "font" + Bracket('f', "") + " page " +
            Bracket('P', "1,1,1,Page ") + " merge " + Bracket('M', "Name") + Bracket('M', "") +
            " unknown " + Bracket('?', "Zstuff"),
        std::string{char(kToggleCode), '"'} + "italic" + std::string{char(kToggleCode), char('"' | 0x80)},
    };
    // The paragraphs exist only from here on, so the style, alignment and page table that refer to
    // them are set afterwards.
    Build(texts);
    ParagraphRecord* p = LockParagraph(DocumentText.MainTextHead);
    p->style = WORD(FindStyle("Heading <1>"));
    p->state |= BYTE(3 << 3);  // centred
    UnlockParagraph(DocumentText.MainTextHead, true);
    Document.DescriptionHandle = NewDescriptionBlock();
    p = LockParagraph(Document.DescriptionHandle);
    BYTE* t = LockTextBlock(p);
    std::strcpy(reinterpret_cast<char*>(t), "A description");
    // The block holds several texts at fixed offsets. This one starts after the description and
    // summary areas, however short the text in those is.
    std::strcpy(reinterpret_cast<char*>(t) + kDescriptionTextBytes + kSummaryBytes, "Author");
    UnlockTextBlock(p);
    UnlockParagraph(Document.DescriptionHandle, true);
    Document.DocumentMergeSettings = NearAlloc(sizeof(MergeSettings));
    *Rec<MergeSettings>(Document.DocumentMergeSettings) = MergeSettings{2, 1, {3, 12, 1440, 1440}, "DATA.DAT", "DESC.DAT"};
    lstrcpyn(Document.PrinterName, "Printer One", 80);
    Document.FootnoteOptions = 0x04;
    Document.FootnoteSeparatorLength = 1440;
    Document.FootnoteSeparatorIndent = 360;
    // A page table of two pages.
    ASSERT_TRUE(SetPageTableCount(2));
    // Both entries get the same plain start values, with kNoRecord where a page has no ruler or
    // footnote. The second entry is then changed to differ.
    for (WORD i = 0; i < 2; ++i) {
      PageRecord& e = *PageEntry(i);
      e.mainParagraph = DocumentText.MainTextHead;
      e.mainRuler = kNoRecord;
      e.footnoteParagraph = kNoRecord;
      e.footnoteRuler = kNoRecord;
      e.flags = kPageForScreen;
      e.layout = Document.LayoutList;
    }
    PageEntry(1)->mainParagraph = Chain()[4];
    // The fifth paragraph begins with a five-byte layout code, so offset 5 puts the page start at
    // the "n" of "new layout".
    PageEntry(1)->mainOffset = 5;
    PageEntry(1)->layout = layout;
    PageEntry(1)->flags2 = kPageEndsAtBreak;
    PageEntry(1)->mainRun = RunState{258, 240, 7, 2, 1};
    // Set last, once both entries are filled in.
    Pagination.PageTableValid = true;
  }
};

// Saves, opens and saves again under one name, then compares the two files. Checks on single
// records follow, because a value lost by the first save would be missing from both files alike.
TEST_F(RoundTrip, EverySectionAndObjectReadsBackAndWritesTheSameFile) {
  BuildFull();
  std::vector<std::string> texts = Texts();
  // The side file is in place before saving, and its contents are checked after the second save to
  // show that neither save altered it.
  WriteHost("FULL.G01", "picture data");
  ASSERT_TRUE(SaveAs("FULL.VLM"));
  // In the line sought below, 516 is 0x0204, two flag bytes in one word. RunState{258, 240, 7, 2,
  // 1} is stored as 258 2 1 240 7, so the fourth and fifth members come before the second and
  // third.
  std::string first = ReadHost("FULL.VLM");
  // Both flag bytes as one number, the run state in its stored order.
  EXPECT_NE(first.find("\t5 5 0 516 258 2 1 240 7 Landscape\t"), std::string::npos);
  // From here the handles from BuildFull are stale, and the checks go through Document, Chain and
  // PageEntry instead.
  ASSERT_TRUE(Open(Dos("FULL.VLM")));
  // Handles differ after reading: the texts are compared through a second
  // write, and the records directly.
  ASSERT_TRUE(SaveAs("FULL.VLM"));
  std::string second = ReadHost("FULL.VLM");
  EXPECT_EQ(ReadHost("FULL.G01"), "picture data");
  // The times are taken out first, since two saves of one document may carry different ones.
  EXPECT_EQ(DocumentWithoutTimes(second), DocumentWithoutTimes(first));
  EXPECT_EQ(Texts().size(), texts.size());
  EXPECT_EQ(Texts()[6], texts[6]);
  EXPECT_STREQ(Rec<PageLayout>(Document.StartingLayout)->name, "Landscape");
  ASSERT_EQ(Pagination.PageTableCount, 2);
  // Both sides are handles of the reopened document, so this shows that the stored paragraph
  // number was turned back into the right paragraph.
  EXPECT_EQ(PageEntry(1)->mainParagraph, Chain()[4]);
  EXPECT_EQ(PageEntry(1)->layout, Document.StartingLayout);
  EXPECT_EQ(PageEntry(1)->flags2, kPageEndsAtBreak);
  EXPECT_EQ(PageEntry(1)->mainRun.lineSpacing, 240);
  EXPECT_EQ(PageEntry(1)->mainRun.tabKind, 2);
  EXPECT_EQ(std::string(Rec<MergeSettings>(Document.DocumentMergeSettings)->descriptionFile), "DESC.DAT");
  EXPECT_EQ(Document.FootnoteSeparatorIndent, 360);
  EXPECT_STREQ(Document.PrinterName, "Printer One");
  ASSERT_TRUE(Document.FootnoteList);
  EXPECT_EQ(TextOf(Rec<FootnoteEntry>(Document.FootnoteList)->text), "the footnote");
  ASSERT_TRUE(Document.NoteList);
  EXPECT_EQ(Rec<NoteRecord>(Document.NoteList)->date, 123456789u);
  ASSERT_TRUE(Document.AnchoredFrames);
  EXPECT_EQ(Rec<FrameRecord>(Rec<FrameRecord>(Document.AnchoredFrames)->next)->floatingOffset, -120);
}

TEST_F(RoundTrip, ADraftViewEditDropsThePageTableFromTheFileALayoutViewEditKeepsIt) {
  struct Case {
    WORD view;
    bool written;
  };
  BuildFull();
  ASSERT_TRUE(SaveAs("PAGES.VLM"));
  // No layout view here to recompose its pages after the edit: the
  // layout reflow is left out, as the layout view keeps the table in step.
  ViewHooks.recordLayoutChange = nullptr;
  ViewHooks.applyLayoutChange = nullptr;
  // Each round opens PAGES.VLM and saves to EDITED.VLM, so the second round again starts from a
  // file that has a page table.
  for (Case c : {Case{kViewModeLayout, true}, Case{kViewModeDraft, false}}) {
    ASSERT_TRUE(Open(Dos("PAGES.VLM")));
    ASSERT_TRUE(Pagination.PageTableValid);
    Shown.ViewMode = c.view;
    // The result is kept and checked only after the view mode is restored, because a failed ASSERT
    // leaves the test at once. Saving in layout view both times also leaves the edit as the only
    // difference.
    bool inserted = InsertText(DocumentText.MainTextHead, 0, reinterpret_cast<const BYTE*>("x"), 1, kKindText, true, true, true);
    EndEdit(0);
    Shown.ViewMode = kViewModeLayout;
    ASSERT_TRUE(inserted);
    ASSERT_TRUE(SaveAs("EDITED.VLM"));
    EXPECT_EQ(ReadHost("EDITED.VLM").find("[pg]") != std::string::npos, c.written) << c.view;
  }
}

TEST_F(RoundTrip, FixtureDocumentsReadAndWriteBackUnchanged) {
  for (const char* name : {"full.vlm", "links.vlm"}) {
    std::string fixture = std::string(VLM_SOURCE_DIR) + "/samples/docs/" + name;
    // Both fixtures are copied to the same name, so without overwriting the second copy would
    // fail.
    std::filesystem::copy_file(fixture, Host("FIX.VLM"), std::filesystem::copy_options::overwrite_existing);
    WriteHost("FIX.G01", "picture data");
    // Read before saving, because the save writes over this same file.
    std::string in = ReadHost("FIX.VLM");
    ASSERT_TRUE(Open(Dos("FIX.VLM"))) << name;
    ASSERT_TRUE(SaveAs("FIX.VLM")) << name;
    std::string out = ReadHost("FIX.VLM");
    // The side file is bound to the document's own name and stays.
    EXPECT_EQ(DocumentWithoutTimes(out), DocumentWithoutTimes(in)) << name;
  }
}

TEST_F(RoundTrip, VersionThreeKeepsWhatItCanAndReopens) {
  BuildFull();
  HLOCAL style = NewDefaultStyle();
  lstrcpyn(Rec<StyleRecord>(style)->name, "a<b", 14);
  // The full stop is expected to be lost: version 3 gives back only the first character. The
  // one-character notation of "Heading <1>" comes back whole.
  lstrcpyn(Rec<StyleRecord>(style)->notationText, "\x1a.", 31);
  AddStyle(style);
  // A linked picture: written as an empty text frame.
  Rec<FrameRecord>(Document.PageFrames)->flags |= DWORD(0x2020) << 16;
  ASSERT_TRUE(SaveAs("OLD.VLM", true));
  std::string file = ReadHost("OLD.VLM");
  // rfind with start 0 can match only at the beginning, so this checks that the file opens with
  // the version section.
  EXPECT_EQ(file.rfind("[ver]\r\n\t3\r\n", 0), 0u);
  // The style name stands in the file as it is, with its angle bracket neither doubled nor
  // replaced.
  EXPECT_NE(file.find("\ta<b\r\n"), std::string::npos);
  ASSERT_TRUE(Open(Dos("OLD.VLM")));
  HLOCAL back = FindStyle("a<b");
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(Rec<StyleRecord>(back)->notationText), "\x1a");
  EXPECT_EQ(std::string(Rec<StyleRecord>(FindStyle("Heading <1>"))->notationText), "\x10");
  // Only the standard layout, and no picture.
  EXPECT_EQ(Rec<PageLayout>(Document.LayoutList)->next, 0);
  for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next)
    EXPECT_FALSE(Rec<FrameRecord>(f)->flags & kFramePicture);
  EXPECT_EQ(Texts()[0], "Title");
}

TEST_F(RoundTrip, SheetWithItsContentsMakesANewDocumentThatWritesTheSameSheet) {
  BuildFull();
  // The sheet is later named without a directory, so the style path has to point to the test's
  // own.
  WriteProfileString(kProgramSection, "stypath", Dos("").c_str());
  WriteHost("FULL.G01", "picture data");
  // The document is never saved here, so its name is set by hand. As the picture's side file
  // shares that name, the sheet is expected to hold just the ending ".G01".
  lstrcpyn(DocumentFile.DocumentName, Dos("FULL.VLM").c_str(), sizeof DocumentFile.DocumentName);
  DocumentFile.TemplateContents = true;
  ASSERT_TRUE(WriteStyleSheet(Dos("FULL.STY").c_str(), true));
  std::string written = ReadHost("FULL.STY");
  // BuildFull sets both a description and a page table, so their absence shows that a sheet leaves
  // them out even when it carries contents.
  EXPECT_EQ(written.find("[desc]"), std::string::npos);
  EXPECT_EQ(written.find("[pg]"), std::string::npos);
  EXPECT_NE(written.find("\t\t.G01\r\n"), std::string::npos);
  // A new document on the sheet takes over its contents; written as a
  // sheet again, twice, it gives the same file.
  std::string previous;
  // The first round only records its sheet, and the second compares with it. Both sheets come from
  // documents that were themselves loaded from a sheet.
  for (int round = 0; round < 2; ++round) {
    CloseDocument();
    // The sheet name and the contents flag are set after the old document is closed and before the
    // load that needs them.
    lstrcpyn(Document.StyleSheetName, "FULL.STY", sizeof Document.StyleSheetName);
    DocumentFile.TemplateContents = true;
    Stream* body = nullptr;
    ASSERT_TRUE(LoadDocumentFile("", &body));
    ASSERT_TRUE(body);
    // Loading the file only hands back the body stream. The loader must be given it before the
    // background load starts, and LoadWholeBody then brings in all the text for the checks.
    Loader.BodyStream = body;
    StartBackgroundLoad();
    ASSERT_TRUE(LoadWholeBody());
    EXPECT_EQ(Texts()[0], "Title");
    EXPECT_TRUE(Document.PageFrames);
    EXPECT_TRUE(FindStyle("Heading <1>"));
    ASSERT_TRUE(WriteStyleSheet(Dos("FULL.STY").c_str(), true));
    if (round == 1) {
      EXPECT_EQ(ReadHost("FULL.STY"), previous);
    }
    previous = ReadHost("FULL.STY");
  }
  // The flag is global, so it is cleared for whatever runs next.
  DocumentFile.TemplateContents = false;
}

TEST_F(RoundTrip, LinkNamesOfFramesAndTextMarksReadBackAndGoneLinksAreDropped) {
  constexpr DWORD kLinked = DWORD(0x0020) << 16;
  HLOCAL linked = NewFrame(kFrameText | kLinked, 1);
  LinkFrame(linked);
  // The three names are application, topic and item. A picture link is tied to its frame by the
  // frame's handle.
  ASSERT_TRUE(AddLinkWithNames(kDdePictureLink, WORD(linked), {"Sheet", "Book1", "R1C1:R2C2"}));
  HLOCAL orphan = NewFrame(kFrameText | kLinked, 2);  // its link is gone
  LinkFrame(orphan);
  // A text link has no owning frame, so it passes 0. The returned id goes into the opening 'e'
  // code, and an 'e' code with id 0 ends the linked text.
  WORD mark = AddLinkWithNames(kDdeTextLink, 0, {"Calc", "Sales<1>", "A1,B2"});
  ASSERT_TRUE(mark);
  Build({"before " + Field('e', 0, mark) + "linked" + Field('e', 0, 0) + " after"});
  ASSERT_TRUE(SaveAs("LINKS.VLM"));
  std::string file = ReadHost("LINKS.VLM");
  // In body text "<" becomes "<<" and ">" becomes "<*^>", so Sales<1> is written as Sales<<1<*^>.
  // The item has a comma of its own, so only the first two commas separate names.
  EXPECT_NE(file.find("<:eCalc,Sales<<1<*^>,A1,B2>linked<:e>"), std::string::npos);
  // Looks only at the part before the printer section, where links are listed as
  // application!topic, without the item and with angle brackets unchanged.
  std::string files = file.substr(0, file.find("[prn]"));
  EXPECT_NE(files.find("\tSheet!Book1\r\n\tCalc!Sales<1>\r\n"), std::string::npos) << files;
  // Saving also clears the flag in the open document, not just in the file.
  EXPECT_FALSE(Rec<FrameRecord>(orphan)->flags & kLinked);

  ASSERT_TRUE(Open(Dos("LINKS.VLM")));
  ASSERT_TRUE(Document.PageFrames);
  HLOCAL back = Document.PageFrames;
  ASSERT_TRUE(Rec<FrameRecord>(back)->flags & kLinked);
  DdeLinkNames names;
  ASSERT_TRUE(GetLinkNames(FindDdeLink(kDdePictureLink, WORD(back)), &names));
  EXPECT_EQ(names.application + "|" + names.topic + "|" + names.item, "Sheet|Book1|R1C1:R2C2");
  HLOCAL second = Rec<FrameRecord>(back)->next;
  ASSERT_TRUE(second);
  EXPECT_FALSE(Rec<FrameRecord>(second)->flags & kLinked);
  std::string text = Texts()[0];
  // The zero byte is part of the search text. The first match is the opening code, as the closing
  // one comes later.
  std::size_t at = text.find(std::string{char(kFieldCode), 'e', 0});
  ASSERT_NE(at, std::string::npos);
  // Reverses the byte order used by Field. The BYTE casts keep a value of 0x80 or more from being
  // sign-extended where char is signed.
  WORD id = WORD(BYTE(text[at + 3]) | (BYTE(text[at + 4]) << 8));
  ASSERT_TRUE(GetLinkNames(id, &names));
  EXPECT_EQ(names.application + "|" + names.topic + "|" + names.item, "Calc|Sales<1>|A1,B2");
  EXPECT_EQ(text.substr(at + 5), "linked" + Field('e', 0, 0) + " after");
  // Emptying the frame drops its link.
  ResetFrameContents(back);
  EXPECT_EQ(FindDdeLink(kDdePictureLink, WORD(back)), 0);
}

// Both frames start on page 7 of a two-page document, so the expected pages 1 and 2 cannot be
// left-over values.
TEST_F(RoundTrip, AFloatingFrameSavedInVersionThreeStandsOnItsAnchorsPage) {
  HLOCAL anchored = NewFrame(kFrameText | kFrameFloating, 7);
  LinkFrame(anchored);
  HLOCAL unanchored = NewFrame(kFrameText | kFrameFloating, 7);
  LinkFrame(unanchored);
  Build({"one", "two", "the anchor " + Field('A', 0, WORD(anchored))});
  ASSERT_TRUE(SetPageTableCount(2));
  for (WORD i = 0; i < 2; ++i) {
    PageRecord& e = *PageEntry(i);
    e = PageRecord{};
    // Page one starts at paragraph 0 and page two at paragraph 2, the one holding the anchor. The
    // anchored frame thus gets page 2, and the frame without an anchor gets page 1.
    e.mainParagraph = Chain()[i * 2];
    e.mainLength = WORD(ParagraphLength(Chain()[i * 2]) - 1);
    e.mainRuler = e.footnoteParagraph = e.footnoteRuler = kNoRecord;
    e.layout = Document.LayoutList;
  }
  PageEntry(1)->flags = kPageLast;
  ASSERT_TRUE(SaveAs("OLD.VLM", true));
  // The open document's frames take the pages too.
  EXPECT_EQ(Rec<FrameRecord>(anchored)->page, 2);
  EXPECT_EQ(Rec<FrameRecord>(unanchored)->page, 1);
  ASSERT_TRUE(Open(Dos("OLD.VLM")));
  // After reading, both frames are plain page frames, so the anchored list is empty and the loop
  // below must find the two of them.
  EXPECT_EQ(Document.AnchoredFrames, 0);
  std::vector<WORD> pages;
  for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next) {
    EXPECT_FALSE(Rec<FrameRecord>(f)->flags & kFrameFloating);
    pages.push_back(Rec<FrameRecord>(f)->page);
  }
  EXPECT_EQ(pages, (std::vector<WORD>{1, 2}));
}
