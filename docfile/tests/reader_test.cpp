// Reading document files written by hand: optional and unknown sections,
// old page, note and picture forms, style sheets, and contents that are
// broken, repeated or point at links and FIFOs.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "docfile/pictures.h"
#include "docfile/save.h"
#include "docfile_fixture.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/streams.h"

namespace {

// Head of the version 4 documents below. Tests that need version 3, or a [sty] section of their
// own, write their whole head instead.
const std::string kHead = "[ver]\r\n\t4\r\n[sty]\r\n\t\r\n";

}  // namespace

// Adds nothing to DocTest; it gives these tests a suite name of their own.
class Reader : public DocTest {};

// The [odd] section stands between two known ones, so [docopts] reads right only if all three of
// its unknown values are skipped. [l1] names the second layout, which tells a lookup by name from
// simply taking the first in the list.
TEST_F(Reader, OptionalValuesUnknownSectionsAndLayoutNames) {
  WriteHost("OPT.VLM", kHead + Layout("First") + Layout("Second") +
                           "[fopts]\r\n\t1\r\n\t5\r\n\t720\r\n[odd]\r\n\tone\r\n\ttwo\r\n\tthree\r\n"
                           "[docopts]\r\n\t7\r\n\t1\r\n[l1]\r\n\tSecond\r\n[edoc]\r\nbody\r\n\r\n");
  ASSERT_TRUE(Open(Dos("OPT.VLM")));
  EXPECT_EQ(Document.FootnoteStartNumber, 5);
  // The section stops after 1, 5 and 720. The 5 becomes the start number, and the separator indent
  // stays 0 rather than picking up the 720.
  EXPECT_EQ(Document.FootnoteSeparatorIndent, 0);
  EXPECT_EQ(Document.HyphenationZone, 7);
  ASSERT_TRUE(Document.StartingLayout);
  EXPECT_STREQ(Rec<PageLayout>(Document.StartingLayout)->name, "Second");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"body"}));
  // An unknown name falls back to the first layout.
  EXPECT_EQ(FindLayout("Nowhere"), Document.LayoutList);
}

// The same bytes are opened twice and only Shown.DisplayOptions differs: with 0 the stored page
// table is dropped, with kDisplayForScreen its one entry is kept. In both cases the open itself
// must succeed.
TEST_F(Reader, PageTableOfAnotherDeviceIsDroppedAndTheDocumentOpens) {
  std::string entry = "\t1 0 0 4 0 0 0 0 0 Standard\t0 0 0\t0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
  WriteHost("PG.VLM", kHead + Layout("Standard") + "[pg]\r\n\t1\r\n" + entry + "[edoc]\r\ntext\r\n\r\n");
  Shown.DisplayOptions = 0;  // formatting for a printer
  ASSERT_TRUE(Open(Dos("PG.VLM")));
  EXPECT_EQ(Pagination.PageTableCount, 0);
  Shown.DisplayOptions = kDisplayForScreen;
  ASSERT_TRUE(Open(Dos("PG.VLM")));
  ASSERT_EQ(Pagination.PageTableCount, 1);
  // The [pg] section comes before the text, so the entry can get its paragraph handle only once
  // the text has been read. A cleared kPageUnresolved shows that this has happened.
  EXPECT_EQ(PageEntry(0)->mainParagraph, DocumentText.MainTextHead);
  EXPECT_FALSE(PageEntry(0)->flags & kPageUnresolved);
}

// The outer note holds "foot", an inner note "deeper", and then " more". The inner note goes with
// its text and the outer one closes up around the gap, which gives "foot more".
TEST_F(Reader, NestedNotesAreThrownAwayAndOldPageFieldsGetDecimalNumbers) {
  WriteHost("NEST.VLM", "[ver]\r\n\t3\r\n[sty]\r\n\t\r\n" + Layout("Standard") +
                            "[stpg]\r\n\t12\r\n[edoc]\r\n"
                            "a<:F\r\nfoot<:F\r\ndeeper\r\n\r\n>\r\n more\r\n\r\n>\r\n b<:PAp.>\r\n\r\n");
  ASSERT_TRUE(Open(Dos("NEST.VLM")));
  ASSERT_EQ(Texts().size(), 1u);
  std::string t = Texts()[0];
  ASSERT_TRUE(Document.FootnoteList);
  // A next of 0 means one note in the list: the inner one has left no entry behind.
  EXPECT_EQ(Rec<FootnoteEntry>(Document.FootnoteList)->next, 0);
  EXPECT_EQ(TextOf(Rec<FootnoteEntry>(Document.FootnoteList)->text), "foot more");
  // The field <:PAp.> of version 3 has only a style letter and its text. With 12 under [stpg] it
  // becomes A, number format 0, start 12 and then the text, stored as "A0,12,p.".
  std::string page = {char(kBracketOpen), 'P', 'A', '0', ',', '1', '2', ',', 'p', '.', char(kBracketClose)};
  EXPECT_NE(t.find(" b" + page), std::string::npos);
}

TEST_F(Reader, ABrokenSheetWhileMergingLeavesTheDocumentsRecords) {
  Build({"text"});
  HLOCAL mine = NewDefaultStyle();
  lstrcpyn(Rec<StyleRecord>(mine)->name, "Mine", 14);
  AddStyle(mine);
  // The style breaks off after its name and key, so [edoc] comes where its subsections should
  // follow.
  WriteHost("BROKEN.STY", "[ver]\r\n\t4\r\n[tag]\r\n\tHalf\r\n\t3\r\n[edoc]\r\n");
  MessagesSince();
  // The switch reports the bad sheet in a message but still returns true, so a caller can't tell
  // from the result that the sheet was broken.
  EXPECT_TRUE(SwitchStyleSheet(Dos("BROKEN.STY").c_str()));
  EXPECT_GE(MessagesSince(), 1);
  EXPECT_TRUE(FindStyle("Mine"));
  EXPECT_TRUE(Document.LayoutList);
}

// A page break in the text holds the handle of a layout record. When a sheet change frees that
// record, the break has to be pointed at a live layout, or it would keep a stale handle.
TEST_F(Reader, PageBreaksOfFreedLayoutsTakeTheNewFirstLayout) {
  // A layout of the old sheet, unchanged, that the change drops.
  HLOCAL sheetLayout = NearAlloc(sizeof(PageLayout));
  *Rec<PageLayout>(sheetLayout) = PageLayout{};
  lstrcpyn(Rec<PageLayout>(sheetLayout)->name, "Old", 13);
  Rec<PageLayout>(sheetLayout)->pageSize = 0x81;
  Rec<PageLayout>(sheetLayout)->options = kLayoutOneDescription;
  Rec<PageLayout>(sheetLayout)->rightDescription = NewPageDescription(15840, 12240, 1, 1, 1, 1);
  AddLayout(sheetLayout, false);
  // The break code takes five bytes: field code, 'p', a zero, then the 16-bit layout handle, low
  // byte first. The braces build the string byte by byte, so the zero does not end it.
  std::string brk = {char(kFieldCode), 'p', 0, char(WORD(sheetLayout) & 0xFF), char(WORD(sheetLayout) >> 8)};
  Build({"a" + brk + "b"});
  UpdateSpecialCodeFlag(DocumentText.MainTextHead);
  WriteHost("NEW.STY", "[ver]\r\n\t4\r\n" + Layout("Fresh") + "[edoc]\r\n");
  // Gives the page table three entries first, so that the count of 0 checked at the end can only
  // come from the switch.
  ASSERT_TRUE(SetPageTableCount(3));
  ASSERT_TRUE(SwitchStyleSheet(Dos("NEW.STY").c_str()));
  std::string t = TextOf(DocumentText.MainTextHead);
  // The text is 'a' at index 0 and the code at 1 to 5, so the low and high bytes of the handle are
  // at 4 and 5. BYTE keeps a byte of 0x80 or more from being sign-extended.
  WORD ref = WORD(BYTE(t[4]) | (BYTE(t[5]) << 8));
  EXPECT_EQ(ref, WORD(Document.LayoutList));
  EXPECT_EQ(Pagination.PageTableCount, 0);
}

// The second paragraph has a code opened inside another one. Reading stops there: "first" stays,
// while neither the bad paragraph nor "last" gets into the document.
TEST_F(Reader, ALoadThatStopsEarlyLeavesTheDocumentUntitled) {
  WriteHost("BAD.VLM", kHead + Layout("Standard") + "[edoc]\r\nfirst\r\n\r\nbad <:fx<qy>\r\n\r\nlast\r\n\r\n");
  EXPECT_TRUE(Open(Dos("BAD.VLM")) == FALSE);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"first"}));
  // A document read only in part does not take the name of the file it came from.
  EXPECT_STREQ(DocumentFile.DocumentName, "");
  EXPECT_TRUE(Loader.LoadFailed);
}

TEST_F(Reader, SaveFailsWhenEveryTemporaryNameIsTaken) {
  Build({"x"});
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Takes all 256 names, counted in base 36 without a leading zero: 35 gives "z", 36 gives "10"
  // and 255 gives "73", since 7 * 36 + 3 is 255. One name left out would let the save succeed.
  for (unsigned n = 0; n < 256; ++n) {
    std::string s = n < 36 ? std::string(1, digits[n]) : std::string{digits[n / 36], digits[n % 36]};
    WriteHost("hvrsav" + s + ".tmp", "");
  }
  lstrcpyn(DocumentFile.SaveTargetName, Dos("FULLDIR.VLM").c_str(), sizeof DocumentFile.SaveTargetName);
  MessagesSince();
  EXPECT_FALSE(SaveDocument(false, false));
  // One failed save shows one message, and the target file is not created either.
  EXPECT_EQ(MessagesSince(), 1);
  EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("Unable to create"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Host("FULLDIR.VLM")));
}

// The page table refers to a footnote paragraph before any footnote has been read. The place waits
// as numbers and becomes a handle when the note is read, here the handle of the note's second
// paragraph.
TEST_F(Reader, StoredFootnotePlacesResolveWhenTheFootnoteIsRead) {
  std::string entry = "\t1 0 0 4 0 0 0 0 0 Standard\t0 0 0\t2 0 0 0 0 0 0 0 1 1 0 0 0 0\r\n";
  WriteHost("FN.VLM", kHead + Layout("Standard") + "[pg]\r\n\t1\r\n" + entry +
                          "[edoc]\r\nmain<:F\r\nfirst\r\n\r\nsecond\r\n\r\n>\r\n\r\n");
  ASSERT_TRUE(Open(Dos("FN.VLM")));
  ASSERT_EQ(Pagination.PageTableCount, 1);
  ASSERT_TRUE(Document.FootnoteList);
  RecordHandle first = Rec<FootnoteEntry>(Document.FootnoteList)->text;
  // The record pointer is good only while the paragraph is locked, so next is copied out before
  // the unlock.
  ParagraphRecord* p = LockParagraph(first);
  RecordHandle second = p->next;
  UnlockParagraph(first, false);
  EXPECT_EQ(PageEntry(0)->footnoteParagraph, second);
  EXPECT_EQ(TextOf(second), "second");
  EXPECT_EQ(PageEntry(0)->mainParagraph, DocumentText.MainTextHead);
}

TEST_F(Reader, LinesLongerThanTheReadBufferJoinTheirParagraph) {
  // 510 bytes and CR LF: the reader's buffer ends between CR and LF.
  std::string longLine(510, 'w');
  // A single line end inside a paragraph stores nothing, so "more" follows the last 'w' directly.
  // The blank line is what ends the paragraph.
  WriteHost("LONG.VLM", kHead + Layout("Standard") + "[edoc]\r\n" + longLine + "\r\nmore\r\n\r\nnext\r\n\r\n");
  ASSERT_TRUE(Open(Dos("LONG.VLM")));
  EXPECT_EQ(Texts(), (std::vector<std::string>{longLine + "more", "next"}));
}

TEST_F(Reader, AttributeCodesAreCleanedRunByRun) {
  struct Case {
    const char* file;
    std::string text;
  };
  // A toggle such as <+!> is stored as two bytes, the toggle code and the attribute's character.
  // Switching off uses the same character with the kToggleOff bit set.
  const std::string on = {char(kToggleCode), '!'}, off = {char(kToggleCode), char('!' | kToggleOff)};
  const std::string font = {char(kBracketOpen), 'f', '2', '4', '0', char(kBracketClose)};
  // The value of <:S+240> is stored as a 16-bit number, low byte first: 240 and 0. The font code
  // above keeps its digits as text between bracket bytes.
  const std::string spacing = {char(kFieldCode), 'S', '+', char(240), 0};
  // A run is a row of codes with no text between them. What is kept depends on the state before
  // the run and the state wanted after it, so a font code given twice stays once, and a spacing
  // set and cleared again leaves nothing.
  const Case cases[] = {
      {"a<+!><-!>b", "ab"},                    // on then off, not on before: both go
      {"a<+!><+!>b<-!>c", "a" + on + "b" + off + "c"},  // two switch-ons leave one
      {"<+!>a<-!><+!>b", on + "a" + off + on + "b"},    // on before the run: the off stays
      {"a<:f240><:f240>b", "a" + font + "b"},
      {"a<:S+240><:S->b", "ab"},
      {"a<:S+240>b", "a" + spacing + "b"},
      {"ab<+!>", "ab"},                        // a switch-on at the very end
  };
  for (const Case& c : cases) {
    WriteHost("CLEAN.VLM", kHead + Layout("Standard") + "[edoc]\r\n" + c.file + "\r\n\r\n");
    ASSERT_TRUE(Open(Dos("CLEAN.VLM"))) << c.file;
    EXPECT_EQ(Texts(), (std::vector<std::string>{c.text})) << c.file;
  }
}

// A line with a style prefix and no text makes an empty paragraph of its own, without a blank line
// after it. Otherwise "next" would join it, as plain lines do.
TEST_F(Reader, AnEmptyStylePrefixGivesTheDefaultStyle) {
  WriteHost("EMPTY.VLM", kHead + Layout("Standard") + "[edoc]\r\n@\r\n@x\r\nnext\r\n\r\n");
  ASSERT_TRUE(Open(Dos("EMPTY.VLM")));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"", "", "next"}));
  // The style field has two meanings. With kParaStyleAtom set it stands for a style name, without
  // it for the handle of a style record, so the flag has to be checked before the field is used.
  ParagraphRecord first = Snapshot(Chain()[0]), second = Snapshot(Chain()[1]);
  EXPECT_FALSE(first.flags & kParaStyleAtom);
  EXPECT_EQ(first.style, WORD(DefaultStyle()));
  // A name without its closing '@' is a style name of its own.
  EXPECT_TRUE(second.flags & kParaStyleAtom);
}

namespace {

// A version-3 page frame with the given flags and contents.
std::string OldFrame(const char* flags, const std::string& contents) {
  // The values have no labels and are told apart by their order, so one added or left out shifts
  // those after it. The contents follow [frmlay] and bring the picture's own section.
  std::string s = std::string("[frm]\r\n\t1\r\n\t") + flags +
                  "\r\n\t0\r\n\t0\r\n\t100\r\n\t100\r\n\t1\r\n\t1\r\n\t1\r\n\t1\r\n\t0\r\n\t16777215\r\n\t\r\n\t[frmlay]\r\n";
  for (const char* v : {"100", "100", "1", "0", "0", "1", "0", "0", "0", "1", "0", "1", "1", "0", "1", "0", "100", "0"})
    s += std::string("\t\t") + v + "\r\n";
  return s + contents;
}

}  // namespace

// Neither LOGO.BMP nor OLDPIC.G03 is written by this test, so the open can succeed only if the
// frames are built from the values in the document alone.
TEST_F(Reader, OldPictureFormsBecomePictureObjectsWithoutReadingTheirFiles) {
  std::string bitmap = "\t[btmap]\r\n";
  for (const char* v : {"0", "32", "16", "256", "1", "4", "10", "20", "300", "200", "600", "400", "2", "1"})
    bitmap += std::string("\t\t") + v + "\r\n";
  bitmap += "\t\tC:\\PICS\\LOGO.BMP\r\n\t\tC:\\PICS\\LOGO.BMP\r\n";
  std::string metafile = "\t[mf]\r\n";
  for (const char* v : {"0", "0", "0", "0", "1", "1", "500", "400", "5", "6"})
    metafile += std::string("\t\t") + v + "\r\n";
  metafile += "\t\tOLD.G03\r\n\t\tOLD.G03\r\n";
  WriteHost("OLDPIC.VLM", "[ver]\r\n\t3\r\n[sty]\r\n\t\r\n" + Layout("Standard") + OldFrame("1", bitmap) +
                              OldFrame("262144", metafile) + "[edoc]\r\nx\r\n\r\n");
  ASSERT_TRUE(Open(Dos("OLDPIC.VLM")));
  std::vector<const FrameRecord*> frames;
  for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next) frames.push_back(Rec<FrameRecord>(f));
  ASSERT_EQ(frames.size(), 2u);
  char name[80];
  EXPECT_TRUE(frames[0]->flags & kFramePicture);
  EXPECT_STREQ(frames[0]->sourceType, ".BMP");
  GetFrameString(*frames[0], kSourceFile, name, sizeof name);
  EXPECT_STREQ(name, "C:\\PICS\\LOGO.BMP");
  // The edges come from an offset and a size in the section: 10 + 300 gives 310 on the right.
  // Heights count downward as negative numbers, so 20 + 200 gives -220 at the bottom.
  EXPECT_EQ(frames[0]->pictureRight, 310);
  EXPECT_EQ(frames[0]->pictureBottom, -220);
  EXPECT_STREQ(frames[1]->sourceType, ".wmf");
  GetFrameString(*frames[1], kSourceFile, name, sizeof name);
  // The side file is bound to the document's own name.
  EXPECT_EQ(std::string(name), Dos("OLDPIC.G03"));
  EXPECT_EQ(frames[1]->percentage, 100);
}

TEST_F(Reader, AnOldBitmapInASideFileGetsANewDataFileAndALinkIsNeverRead) {
  std::string bitmap = "\t[btmap]\r\n";
  for (const char* v : {"0", "32", "16", "256", "1", "4", "10", "20", "300", "200", "600", "400", "2", "1"})
    bitmap += std::string("\t\t") + v + "\r\n";
  bitmap += "\t\tOLD.G05\r\n\t\tOLD.G05\r\n";
  std::string doc =
      "[ver]\r\n\t3\r\n[sty]\r\n\t\r\n" + Layout("Standard") + OldFrame("1", bitmap) + "[edoc]\r\nx\r\n\r\n";
  const std::string bits(300, '\x5A');
  // The 16 bytes expected in front of the bits. Numbers of two bytes have the low byte first:
  // 0x58, 0x02 is 600, and 0x70, 0xFE is 0xFE70, which is -400 as a signed 16-bit number. Both
  // sizes come from the [btmap] values 600 and 400.
  const std::string header = {'H', 'V', 32, 0, 16, 0, 16, 0, 1, 4, 0x58, 0x02, 0x70, char(0xFE), 0x02, 0x11};
  // Lists the temporary data files now in the document directory. It reads the directory afresh at
  // each call, so it can be asked again after each open.
  auto files = [&] {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(Host("")))
      if (e.path().filename().string().rfind("~RAZ", 0) == 0) names.push_back(e.path().filename().string());
    return names;
  };
  // The old side file as a link to a file of the user's: nothing is read
  // or made, and the frame keeps naming it.
  WriteHost("VICTIM.TXT", "keep me");
  std::filesystem::create_symlink(Host("VICTIM.TXT"), Host("LINKED.G05"));
  WriteHost("LINKED.VLM", doc);
  ASSERT_TRUE(Open(Dos("LINKED.VLM")));
  ASSERT_TRUE(Document.PageFrames);
  char name[80];
  // An empty temporary name together with an empty list shows that nothing was converted, while
  // the source name below still leads to the side file.
  GetFrameString(*Rec<FrameRecord>(Document.PageFrames), kTempDataFile, name, sizeof name);
  EXPECT_STREQ(name, "");
  GetFrameString(*Rec<FrameRecord>(Document.PageFrames), kSourceFile, name, sizeof name);
  EXPECT_EQ(std::string(name), Dos("LINKED.G05"));
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(ReadHost("VICTIM.TXT"), "keep me");

  WriteHost("OLDPIC.G05", bits);
  WriteHost("OLDPIC.VLM", doc);
  ASSERT_TRUE(Open(Dos("OLDPIC.VLM")));
  ASSERT_TRUE(Document.PageFrames);
  // This reference points into the open document's record. It must not be used after the document
  // is opened again below, which is why the frame is looked up anew there.
  const FrameRecord& f = *Rec<FrameRecord>(Document.PageFrames);
  EXPECT_STREQ(f.sourceType, ".hvp");
  EXPECT_TRUE(f.flags & kFramePicture);
  EXPECT_FALSE(f.flags & kFrameText);
  GetFrameString(f, kSourceFile, name, sizeof name);
  EXPECT_STREQ(name, "");
  GetFrameString(f, kTempDataFile, name, sizeof name);
  ASSERT_EQ(files().size(), 1u);
  EXPECT_EQ(std::string(name), Dos(files()[0]));
  // The new data file is the header followed by all 300 bytes of the side file, unchanged.
  EXPECT_EQ(ReadHost(files()[0]), header + bits);
  struct stat st;
  ASSERT_EQ(stat(Host(files()[0]).c_str(), &st), 0);
  // Only the owner may read or write the temporary file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadHost("OLDPIC.G05"), bits);
  // Saved, the new data goes into a side file of its own and reads back.
  lstrcpyn(DocumentFile.SaveTargetName, Dos("OLDPIC.VLM").c_str(), sizeof DocumentFile.SaveTargetName);
  ASSERT_TRUE(SaveDocument(false, false));
  ASSERT_TRUE(Open(Dos("OLDPIC.VLM")));
  ASSERT_TRUE(Document.PageFrames);
  GetFrameString(*Rec<FrameRecord>(Document.PageFrames), kSourceFile, name, sizeof name);
  ASSERT_TRUE(IsSideFileOf(name, Dos("OLDPIC.VLM").c_str())) << name;
  // The last four characters of the name are the side file's extension with its dot. The check
  // above has to pass first, as it makes sure that the name has this form.
  EXPECT_EQ(ReadHost(std::string("OLDPIC") + (name + std::strlen(name) - 4)), header + bits);
  EXPECT_STREQ(Rec<FrameRecord>(Document.PageFrames)->sourceType, ".hvp");
}

// The page entry and [l1] both refer to the first "Twice" before the second one arrives. Both must
// end up at the layout that is in the list afterwards, not at a replaced record.
TEST_F(Reader, APageEntryFollowsItsLayoutWhenALaterSectionReplacesIt) {
  std::string entry = "\t1 0 0 4 0 0 0 0 0 Twice\t0 0 0\t0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
  WriteHost("TWICE.VLM", kHead + Layout("Twice") + "[pg]\r\n\t1\r\n" + entry + "[l1]\r\n\tTwice\r\n" +
                             Layout("Twice") + "[edoc]\r\ntext\r\n\r\n");
  ASSERT_TRUE(Open(Dos("TWICE.VLM")));
  ASSERT_EQ(Pagination.PageTableCount, 1);
  EXPECT_EQ(PageEntry(0)->layout, Document.LayoutList);
  EXPECT_EQ(Document.StartingLayout, Document.LayoutList);
  // One layout is left in the list, so the second took the place of the first instead of being
  // added after it.
  EXPECT_EQ(Rec<PageLayout>(Document.LayoutList)->next, 0);
}

// The document's own [prn] wins over the default printer. A new document takes the default even
// though its style sheet has a [prn] section too. Of the device entry only the part before the
// first comma is the printer's name.
TEST_F(Reader, ADocumentKeepsItsPrinterAndANewOneTakesTheDefault) {
  WriteProfileString("windows", "device", "Default Printer,driver,LPT1:");
  WriteHost("PRN.STY", "[ver]\r\n\t4\r\n[prn]\r\n\tSheet Printer\r\n" + Layout("Standard") + "[edoc]\r\n");
  WriteHost("PRN.VLM", kHead + "[prn]\r\n\tMy Printer\r\n" + Layout("Standard") + "[edoc]\r\nx\r\n\r\n");
  ASSERT_TRUE(Open(Dos("PRN.VLM")));
  EXPECT_STREQ(Document.PrinterName, "My Printer");
  CloseDocument();
  // The sheet for the new document is set after the close and before the load.
  lstrcpyn(Document.StyleSheetName, Dos("PRN.STY").c_str(), sizeof Document.StyleSheetName);
  ASSERT_TRUE(LoadDocumentFile("", nullptr));
  EXPECT_STREQ(Document.PrinterName, "Default Printer");
}

// A floating frame named by two anchor codes, or by one inside a footnote
// (the frame section as the fuzzer cut it down): the frame is anchored once
// and freed once when the document closes.
TEST_F(Reader, AFrameAnchoredTwiceOrFromAFootnoteIsFreedOnce) {
  // The mix of line ends, the missing tabs and the empty values are the test's input. Tidying them
  // would change what the reader sees.
  const std::string head =
      "[ver]\n4\n\n0\n[frm]\r\n\n524808\n\n\n3\n\n\n\n\r\n\n\r\n\n\n\n\n\n[frmlay]\n\r\n\n\n\n\n\t\n\n\t\n\n\n\r\n"
      "\n\n\n1\r\n\n\xff\x08\n\t\n[txt]\n>\n[edoc]\r\n";
  // The bodies in turn: two anchors in the main text, one in a footnote that is not closed, and
  // one in a footnote followed by another in the main text.
  for (const char* body : {"<:A>a<:A>b\r\n\r\n", "<:F\n<:A>", "a<:F\r\nfoot<:A>\r\n\r\n>\r\n<:A>\r\n\r\n"}) {
    SCOPED_TRACE(body);
    WriteHost("ANCHOR.VLM", head + body);
    // The result is left unchecked because such input need not load to its end. What counts is who
    // holds the frame afterwards.
    Open(Dos("ANCHOR.VLM"));
    // Without an anchored frame at this point, the checks after it would prove nothing.
    ASSERT_NE(Document.AnchoredFrames, 0);
    // Counts the anchor codes in the main text, each a field code followed by 'A'. Texts() leaves
    // footnotes out, so the count may be 0 when the anchor stayed in the note, but not 2.
    int codes = 0;
    for (const std::string& t : Texts())
      for (size_t i = 0; i + 1 < t.size(); ++i) codes += t[i] == char(kFieldCode) && t[i + 1] == 'A';
    EXPECT_LE(codes, 1);
    CloseDocument();
    EXPECT_EQ(Document.AnchoredFrames, 0);
  }
}

namespace {

// An old bitmap frame whose bits are in side file .G05 of its document.
std::string OldSideFileBitmap() {
  // The section says OLD.G05, but the reader puts the document's own name before the extension. A
  // caller therefore writes the bits as OLDPIC.G05 for OLDPIC.VLM.
  std::string bitmap = "\t[btmap]\r\n";
  for (const char* v : {"0", "32", "16", "256", "1", "4", "10", "20", "300", "200", "600", "400", "2", "1"})
    bitmap += std::string("\t\t") + v + "\r\n";
  bitmap += "\t\tOLD.G05\r\n\t\tOLD.G05\r\n";
  return "[ver]\r\n\t3\r\n[sty]\r\n\t\r\n" + Layout("Standard") + OldFrame("1", bitmap) + "[edoc]\r\nx\r\n\r\n";
}

// Gives the bare names of the temporary data files in a directory, in no set order.
std::vector<std::string> TemporaryFiles(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(directory))
    if (e.path().filename().string().rfind("~RAZ", 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

// The converted bitmap moves into a fresh side file: never through a
// dangling link in its way, and its temporary file goes once the save has
// copied it, or when the document closes.
TEST_F(Reader, AConvertedBitmapsTemporaryFileGoesAtTheSaveOrTheCloseAndNoLinkIsFollowed) {
  WriteHost("OLDPIC.G05", std::string(300, '\x5A'));
  WriteHost("OLDPIC.VLM", OldSideFileBitmap());
  // The directory has to exist while the link's target does not. Creating a file through the link
  // would then work and leave "planted" behind, which is what the check after the save looks for.
  std::filesystem::create_directories(dir / "outside");
  std::filesystem::create_symlink(dir / "outside" / "planted", Host("OLDPIC.G00"));
  ASSERT_TRUE(Open(Dos("OLDPIC.VLM")));
  ASSERT_EQ(TemporaryFiles(Host("")).size(), 1u);
  lstrcpyn(DocumentFile.SaveTargetName, Dos("OLDPIC.VLM").c_str(), sizeof DocumentFile.SaveTargetName);
  ASSERT_TRUE(SaveDocument(false, false));
  EXPECT_FALSE(std::filesystem::exists(dir / "outside" / "planted"));
  EXPECT_TRUE(std::filesystem::is_symlink(Host("OLDPIC.G00")));
  EXPECT_TRUE(TemporaryFiles(Host("")).empty());
  char name[80];
  // After the save the frame gives up its temporary file and names the side file instead. Since
  // the link holds .G00, the next free extension is .G01.
  GetFrameString(*Rec<FrameRecord>(Document.PageFrames), kTempDataFile, name, sizeof name);
  EXPECT_STREQ(name, "");
  GetFrameString(*Rec<FrameRecord>(Document.PageFrames), kSourceFile, name, sizeof name);
  EXPECT_EQ(std::string(name), Dos("OLDPIC.G01"));
  // 16 bytes of header and 300 of bits.
  EXPECT_EQ(ReadHost("OLDPIC.G01").size(), 316u);
  // Opened and closed without a save.
  WriteHost("SECOND.G05", std::string(300, '\x5A'));
  WriteHost("SECOND.VLM", OldSideFileBitmap());
  ASSERT_TRUE(Open(Dos("SECOND.VLM")));
  ASSERT_EQ(TemporaryFiles(Host("")).size(), 1u);
  CloseDocument();
  EXPECT_TRUE(TemporaryFiles(Host("")).empty());
  EXPECT_EQ(ReadHost("SECOND.G05"), std::string(300, '\x5A'));
}

// A style sheet that is a FIFO (beside the document or in stypath) is not
// taken and never holds the open.
TEST_F(Reader, AStyleSheetThatIsAFifoIsPassedOver) {
  std::filesystem::create_directories(Host("SHEETS"));
  WriteProfileString(kProgramSection, "stypath", Dos("SHEETS").c_str());
  const std::string doc = "[ver]\r\n\t4\r\n[sty]\r\n\tSHEET.STY\r\n" + Layout("Standard") + "[edoc]\r\nx\r\n\r\n";
  WriteHost("FIFO.VLM", doc);
  // Opening a FIFO for reading normally waits until something opens it for writing, so a reader
  // that tried it would hang the test. The sheet in SHEETS is a regular file and is found next,
  // with no message.
  ASSERT_EQ(mkfifo(Host("SHEET.STY").c_str(), 0600), 0);
  WriteHost("SHEETS/SHEET.STY", "[ver]\r\n\t4\r\n" + Layout("Standard") + "[edoc]\r\n");
  MessagesSince();
  Open(Dos("FIFO.VLM"));
  EXPECT_EQ(MessagesSince(), 0) << DefaultBox.LastMessage.text;
  // The name stays as the document gives it, without the directory where the sheet was found.
  EXPECT_STREQ(Document.StyleSheetName, "SHEET.STY");
  // mkfifo fails on a name that exists, so the regular sheet is removed first. Now both places
  // hold a FIFO, no sheet is left to take, and the open has to say so.
  std::filesystem::remove(Host("SHEETS/SHEET.STY"));
  ASSERT_EQ(mkfifo(Host("SHEETS/SHEET.STY").c_str(), 0600), 0);
  Open(Dos("FIFO.VLM"));
  EXPECT_GE(MessagesSince(), 1);
  EXPECT_NE(std::string(DefaultBox.LastMessage.text).find("Cannot open style template"), std::string::npos);
}

// Styles asking for function keys in every order: no key is held twice,
// the last style to ask for a key holds it, and the list stays in key order.
TEST_F(Reader, StylesAskingForTheSameKeysInAnyOrderEndWithOneStyleAKey) {
  auto tag = StyleSection;
  struct Asked {
    std::string name;
    int key;
  };
  // Key 0 asks for no key in particular, and the reader then gives the style a free one. Two
  // headings ask for F2, so one of them has to give way.
  std::vector<Asked> styles = {{"Body Text", 0}, {"Heading 1", 2}, {"Heading 2", 2}, {"Quote", 3}, {"Note", 0}};
  // next_permutation stops after the last order in sequence, so the list has to start sorted for
  // the loop to go through all 120 orders.
  std::vector<int> order = {0, 1, 2, 3, 4};
  do {
    std::string text = kHead;
    for (int i : order) text += tag(styles[std::size_t(i)].name, styles[std::size_t(i)].key);
    WriteHost("KEYS.VLM", text + Layout("Standard") + "[edoc]\r\nx\r\n\r\n");
    ASSERT_TRUE(Open(Dos("KEYS.VLM")));
    std::string trace;
    for (int i : order) trace += styles[std::size_t(i)].name + "=" + std::to_string(styles[std::size_t(i)].key) + " ";
    SCOPED_TRACE(trace);
    std::set<int> held;
    int previous = 0, count = 0;
    // Going up strictly from key to key proves the order of the list, and the set names the style
    // that holds a key twice.
    for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next, ++count) {
      int key = Rec<StyleRecord>(s)->functionKey;
      EXPECT_NE(key, 0) << Rec<StyleRecord>(s)->name;
      EXPECT_TRUE(held.insert(key).second) << Rec<StyleRecord>(s)->name << " on F" << key;
      EXPECT_GT(key, previous);
      previous = key;
    }
    EXPECT_EQ(count, 5);
    // Finds the last style in this order that asked for the key. For F2 that is whichever heading
    // comes later, for F3 it is Quote.
    for (int key : {2, 3}) {
      std::string last;
      for (int i : order)
        if (styles[std::size_t(i)].key == key) last = styles[std::size_t(i)].name;
      HLOCAL s = FindStyle(last.c_str());
      ASSERT_TRUE(s) << last;
      EXPECT_EQ(Rec<StyleRecord>(s)->functionKey, key) << last;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  // A style of a name already listed keeps its record and takes the new
  // settings, its key included; the key it held is free again.
  WriteHost("KEYS.VLM", kHead + tag("Body Text", 0) + tag("Heading 1", 2) + tag("Quote", 3) + tag("Heading 1", 5) +
                            Layout("Standard") + "[edoc]\r\nx\r\n\r\n");
  // Body Text first gets F2, moves to F3 when Heading 1 asks for F2, and to F4 when Quote asks for
  // F3. The second Heading 1 then moves that style to F5 and leaves F2 free.
  ASSERT_TRUE(Open(Dos("KEYS.VLM")));
  HLOCAL heading = FindStyle("Heading 1");
  ASSERT_TRUE(heading);
  EXPECT_EQ(Rec<StyleRecord>(heading)->functionKey, 5);
  EXPECT_EQ(Rec<StyleRecord>(FindStyle("Quote"))->functionKey, 3);
  EXPECT_EQ(Rec<StyleRecord>(FindStyle("Body Text"))->functionKey, 4);
  // Asking for the key Quote holds moves Quote to the first free key, F2.
  HLOCAL copy = NearAlloc(sizeof(StyleRecord));
  *Rec<StyleRecord>(copy) = *Rec<StyleRecord>(heading);
  Rec<StyleRecord>(copy)->functionKey = 3;
  // The handle returned is that of the listed record, not of the copy, so handles to the style
  // held elsewhere stay good.
  EXPECT_EQ(AddStyle(copy), heading);
  std::vector<std::pair<std::string, int>> list;
  for (HLOCAL st = Document.StyleList; st; st = Rec<StyleRecord>(st)->next)
    list.emplace_back(Rec<StyleRecord>(st)->name, Rec<StyleRecord>(st)->functionKey);
  const std::vector<std::pair<std::string, int>> expected = {{"Quote", 2}, {"Heading 1", 3}, {"Body Text", 4}};
  EXPECT_EQ(list, expected);
}
