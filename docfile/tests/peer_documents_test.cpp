// Documents written by another program from the file format, in version 3
// and version 4: read, saved and read again, what they store stays. The
// starting page of their page-number fields, their descriptions, an
// attached data file named alone, and their styles' alignment.
#include <cstring>
#include <string>

#include "docfile/save.h"
#include "docfile_fixture.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "platform/strings.h"
#include "testsupport/document_text.h"

namespace {

std::string Lines(std::initializer_list<const char*> values, const char* indent = "\t") {
  std::string out;
  for (const char* v : values) out += std::string(indent) + v + "\r\n";
  return out;
}

// A style of zero indents and left alignment (0x01), as the format writes it.
std::string Style(const char* name, bool version4) {
  std::string s = "[tag]\r\n" + Lines({name, "0"}) + "\t[fnt]\r\n" + Lines({"Tms Rmn", "240", "0", "0"}, "\t\t") +
                  "\t[algn]\r\n" + Lines({"1", "1", "0", "0", "0"}, "\t\t") + "\t[spc]\r\n" +
                  Lines({"17", "0", "1", "0", "0", "1"}, "\t\t") + (version4 ? Lines({"100"}, "\t\t") : "") +
                  "\t[brk]\r\n" + Lines({"4"}, "\t\t") + "\t[line]\r\n" +
                  Lines({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, "\t\t") + "\t[spec]\r\n" +
                  Lines({"0", "0", "", "0", "0", "0", "0", "0", "0", "0"}, "\t\t");
  return s;
}

const std::string kLayout = "[lay]\r\n" + Lines({"Standard", "513"}) + "\t[rght]\r\n" +
                            Lines({"15840", "12240", "1", "1440", "1440", "1", "1440", "1440", "0", "1", "0", "1",
                                   "1", "0", "1", "1440", "10800", "0"},
                                  "\t\t") +
                            "[elay]\r\n";

// Version 3: a starting page of its own, a description and its three
// summaries, and older page-number fields (their style letter alone).
std::string Version3(const char* startingPage) {
  std::string doc = "[ver]\r\n" + Lines({"3"}) + "[sty]\r\n" + Lines({""}) + "[prn]\r\n" + Lines({"PostScript Printer"});
  if (startingPage) doc += "[stpg]\r\n" + Lines({startingPage});
  doc += "[lang]\r\n" + Lines({"1"}) + "[desc]\r\n" + Lines({"none", "none", "none", "none", "1797868609", "1797868609", "0"});
  return doc + Style("Body", false) + kLayout + "[edoc]\r\n@Body@Page <:PA> of text\r\n\r\n";
}

// Version 4: a description and its four summaries, and a data file named
// alone, the printer after it.
std::string Version4() {
  return "[ver]\r\n" + Lines({"4"}) + "[sty]\r\n" + Lines({""}) + "[recfile]\r\n" + Lines({"DATA.DAT"}) + "[prn]\r\n" +
         Lines({"PostScript Printer"}) + "[lang]\r\n" + Lines({"1"}) + "[desc]\r\n" +
         Lines({"none", "none", "none", "none", "none", "1797868609", "1", "1797868609"}) + Style("Body", true) +
         kLayout + "[edoc]\r\n@Body@Page <:PA0,3,> of text\r\n\r\n";
}

class PeerDocuments : public DocTest {
 protected:
  bool Save(const std::string& file, bool version3) {
    lstrcpyn(DocumentFile.SaveTargetName, Dos(file).c_str(), sizeof DocumentFile.SaveTargetName);
    return SaveDocument(false, version3);
  }
  // The contents of the main text's first page-number field.
  std::string PageField() {
    std::string t = Texts().empty() ? "" : Texts()[0];
    std::size_t at = t.find(std::string{char(kBracketOpen), 'P'});
    if (at == std::string::npos) return "<none>";
    return t.substr(at + 2, t.find(char(kBracketClose), at) - at - 2);
  }
  // The description text and its summaries, joined by bars.
  static std::string Description() {
    if (Document.DescriptionHandle == kNoRecord) return "<none>";
    ParagraphRecord* p = LockParagraph(Document.DescriptionHandle);
    const char* t = reinterpret_cast<const char*>(LockTextBlock(p));
    std::string out = t;
    for (int i = 0; i < 4; ++i) out += "|" + std::string(t + kDescriptionTextBytes + i * kSummaryBytes);
    UnlockTextBlock(p);
    UnlockParagraph(Document.DescriptionHandle, false);
    return out;
  }
};

// A starting page of 3 stays with the fields whichever version the
// document goes through: version 4 keeps it in the field, version 3 in
// "[stpg]", even after a round through version 4.
TEST_F(PeerDocuments, TheStartingPageOfVersionThreeFieldsStaysThroughEitherVersion) {
  WriteHost("V3.VLM", Version3("3"));
  ASSERT_TRUE(Open(Dos("V3.VLM")));
  EXPECT_EQ(PageField(), "A0,3,");
  ASSERT_TRUE(Save("V4.VLM", false));
  EXPECT_NE(ReadHost("V4.VLM").find("<:PA0,3,>"), std::string::npos);
  ASSERT_TRUE(Open(Dos("V4.VLM")));
  EXPECT_EQ(PageField(), "A0,3,");
  ASSERT_TRUE(Save("BACK3.VLM", true));
  EXPECT_NE(ReadHost("BACK3.VLM").find("[stpg]\r\n\t3\r\n"), std::string::npos);
  ASSERT_TRUE(Open(Dos("BACK3.VLM")));
  EXPECT_EQ(Document.StartingPageNumber, 3);
  EXPECT_EQ(PageField(), "A0,3,");
  // Without "[stpg]" the start is 1: a field of no start of its own.
  WriteHost("V3.VLM", Version3(nullptr));
  ASSERT_TRUE(Open(Dos("V3.VLM")));
  EXPECT_EQ(PageField(), "A0,0,");
}

// The description and its summaries read back as written; version 3
// writes its summaries empty, as that writer does.
TEST_F(PeerDocuments, DescriptionsReadBackAsTheyWereWritten) {
  WriteHost("V4.VLM", Version4());
  ASSERT_TRUE(Open(Dos("V4.VLM")));
  EXPECT_EQ(Description(), "none|none|none|none|none");
  ASSERT_TRUE(Save("OUT.VLM", false));
  ASSERT_TRUE(Open(Dos("OUT.VLM")));
  EXPECT_EQ(Description(), "none|none|none|none|none");
  WriteHost("V3.VLM", Version3("3"));
  ASSERT_TRUE(Open(Dos("V3.VLM")));
  EXPECT_EQ(Description(), "none|none|none|none|");
  EXPECT_EQ(Document.CreationTime, 1797868609u);
  ASSERT_TRUE(Save("OUT.VLM", true));
  ASSERT_TRUE(Open(Dos("OUT.VLM")));
  EXPECT_EQ(Description(), "none||||");
}

// "[recfile]" with the data file alone: the file stays attached, and the
// section after it is read.
TEST_F(PeerDocuments, ADataFileNamedAloneStaysAttachedAndTheNextSectionIsRead) {
  WriteHost("V4.VLM", Version4());
  ASSERT_TRUE(Open(Dos("V4.VLM")));
  ASSERT_TRUE(Document.DocumentMergeSettings);
  EXPECT_STREQ(Rec<MergeSettings>(Document.DocumentMergeSettings)->dataFile, "DATA.DAT");
  EXPECT_STREQ(Rec<MergeSettings>(Document.DocumentMergeSettings)->descriptionFile, "");
  EXPECT_EQ(Rec<MergeSettings>(Document.DocumentMergeSettings)->mode, 1);
  EXPECT_STREQ(Document.PrinterName, "PostScript Printer");
  ASSERT_TRUE(Save("OUT.VLM", false));
  ASSERT_TRUE(Open(Dos("OUT.VLM")));
  EXPECT_STREQ(Rec<MergeSettings>(Document.DocumentMergeSettings)->dataFile, "DATA.DAT");
}

// Zero indents set their reset bits on reading (0x01 reads as 0xE1, and is
// written so); after that a file reads and writes back unchanged.
TEST_F(PeerDocuments, ZeroIndentsReadAsResetAndTheFileThenStays) {
  for (bool three : {true, false}) {
    SCOPED_TRACE(three);
    WriteHost("IN.VLM", three ? Version3("3") : Version4());
    ASSERT_TRUE(Open(Dos("IN.VLM")));
    HLOCAL body = FindStyle("Body");
    ASSERT_TRUE(body);
    EXPECT_EQ(Rec<StyleRecord>(body)->alignment, 0xE1);
    ASSERT_TRUE(Save("ONE.VLM", three));
    ASSERT_TRUE(Open(Dos("ONE.VLM")));
    ASSERT_TRUE(Save("TWO.VLM", three));
    EXPECT_EQ(testsupport::DocumentWithoutTimes(ReadHost("TWO.VLM")), testsupport::DocumentWithoutTimes(ReadHost("ONE.VLM")));
  }
}

}  // namespace
