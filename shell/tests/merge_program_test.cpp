// File > Merge in the real program on its headless screen: a letter with
// merge fields merged with a COMMA, a FIXED and a DIF file, a data
// document and an SQLite database read through its merge filter, into one new document and to the PDF printer (the words read
// back with pdftotext), and unattended with the /r switch; the faults a
// merge must not have: a field without its closing code taking the
// user's paragraphs, a run into the letter's own file, a full disk
// reported as success.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "docfile/fields.h"
#include "engine/codes.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/print.h"
#include "platform/profile.h"
#include "printer_fixture.h"
#include "program_fixture.h"
#include "services/swapstore.h"
#include "shell/mergecmd.h"
#include "testsupport/private_root.h"

namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += w + " ";
  return s;
}

// The words of the merged copies in an output document's body, the page
// break after each left out.
std::string CopiesWords(const std::string& file) {
  std::size_t at = file.find("[edoc]");
  if (at == std::string::npos) return "";
  std::string body = file.substr(at + 6);
  for (std::size_t p; (p = body.find("<:p<* >>")) != std::string::npos;) body.erase(p, 8);
  return Joined(WordsOf(body));
}

// A native document whose body is the paragraphs given, with no header:
// what description files and data documents need.
std::string BodyOnly(const std::vector<std::string>& paragraphs) {
  std::string s = "[ver]\r\n\t4\r\n[edoc]\r\n";
  for (const std::string& p : paragraphs) s += p + "\r\n\r\n";
  return s;
}

struct DataCase {
  const char* kind;
  std::string data;
  std::vector<std::string> description;  // empty: a data document
  // Set: the data file is a database SQLite makes with these statements,
  // read through the merge filter the program section names.
  const char* sql = nullptr;
};

// Smith in Boston, Jones in Paris, Brown with no city.
const DataCase kDataCases[] = {
    {"comma", "Smith,Boston\r\nJones,\"Paris\"\r\nBrown\r\n", {"COMMA", "NAME", "CITY"}},
    {"fixed", "Smith     Boston\r\nJones     Paris\r\nBrown\r\n", {"FIXED", "NAME,10", "CITY,8"}},
    {"dif",
     "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nLABEL\r\n1,0\r\n\"NAME\"\r\nLABEL\r\n2,0\r\n\"CITY\"\r\n"
     "DATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n1,0\r\n\"Smith\"\r\n1,0\r\n\"Boston\"\r\n-1,0\r\nBOT\r\n1,0\r\n"
     "\"Jones\"\r\n1,0\r\nParis\r\n-1,0\r\nBOT\r\n1,0\r\n\"Brown\"\r\n-1,0\r\nEOD\r\n",
     {"DIF"}},
    {"data document", BodyOnly({"~", "NAME~CITY", "Smith~Boston", "", "Jones~Paris", "Brown"}), {}},
    {"SQLite through its merge filter", "", {"SQLite", "NAME", "CITY"},
     "CREATE TABLE people(name, city);"
     "INSERT INTO people VALUES('Smith', 'Boston'), ('Jones', 'Paris'), ('Brown', NULL);"},
};

const std::vector<std::string> kMergedWords = {"dear", "smith", "of", "boston", "dear", "jones", "of", "paris",
                                               "dear", "brown", "of"};

class MergeProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    fs::create_directories(dir / "root" / "DOCS");
    fs::create_directories(dir / "root" / "OUT");
    UseProgramDirectoryOfItsOwn();
  }
  void TearDown() override {
    unsetenv("VLMTMRG_SCRIPT");
    unsetenv("VLMTMRG_TAIL");
    unsetenv("VLMTMRG_CRASH");
    unsetenv("VLMTMRG_CRASH_AFTER");
    ResetPrintJob();
    WriteRawHook = savedWrite;
    Program::TearDown();
  }
  std::string Host(const std::string& rel) { return (dir / "root" / rel).string(); }
  std::string Read(const std::string& rel) { return testsupport::ReadHostFile(Host(rel)); }
  void Write(const std::string& rel, const std::string& bytes) { std::ofstream(Host(rel), std::ios::binary) << bytes; }
  void Printer(const std::string& port) {
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
        << "[windows]\ndevice=Printer One," << kPdfDriver << "," << port << "\n[devices]\nPrinter One=" << kPdfDriver
        << "," << port << "\n";
  }
  // A letter saved by the program (its header sections), its body then
  // replaced by the paragraphs given and its merge settings naming the
  // data and description files.
  void WriteLetter(const std::vector<std::string>& body, const std::string& data, const std::string& description) {
    if (letterHeader.empty()) {
      ASSERT_TRUE(Start(""));
      Pump();
      SaveAndOpenAgainAs("C:\\DOCS\\BLANK.VLM");
      EndProgram();
      std::string saved = Read("DOCS/BLANK.VLM");
      std::size_t at = saved.find("[edoc]\r\n");
      ASSERT_NE(at, std::string::npos);
      letterHeader = saved.substr(0, at);
    }
    std::string header = letterHeader;
    std::size_t prn = header.find("[prn]");
    ASSERT_NE(prn, std::string::npos);
    header.insert(prn, "[recfile]\r\n\t" + data + "\r\n\t" + description + "\r\n\t1\r\n\t1\r\n\t3\r\n\t12\r\n\t1440\r\n\t1440\r\n");
    std::string file = header + "[edoc]\r\n";
    for (const std::string& p : body) file += p + "\r\n\r\n";
    Write("DOCS/LETTER.VLM", file);
  }
  void WriteData(const DataCase& c) {
    Write("DOCS/DATA.TXT", c.data);
    if (c.sql) {
      fs::remove(Host("DOCS/DATA.TXT"));
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(Host("DOCS/DATA.TXT").c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
      WriteProfileString(kProgramSection, "application1", "SQLite,X,.DB,vl_sql.flt");
    }
    if (!c.description.empty()) Write("DOCS/DESC.VLM", BodyOnly(c.description));
  }
  void LetterFor(const DataCase& c, const std::vector<std::string>& body = {"Dear <:MNAME><:M> of <:MCITY><:M>."}) {
    WriteData(c);
    WriteLetter(body, "DATA.TXT", c.description.empty() ? "" : "DESC.VLM");
  }
  // File > Merge with the kind of run chosen (and the save-as name).
  LONG Merge(int radio, const std::string& saveAs = "") {
    dialogSteps.push_back([radio, saveAs](HWND d) {
      CheckRadioButton(d, kIdMergePrint, kIdMergeSaveAs, radio);
      if (!saveAs.empty()) SetDlgItemText(d, kIdMergeSaveAsName, saveAs.c_str());
      SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    return Command(kCmdMerge);
  }
  std::string PdfText(const std::string& rel) {
    int status = 0;
    return RunProgram({"pdftotext", Host(rel), "-"}, status);
  }
  // Writes short once the second record's text comes, as a full disk.
  static std::size_t FailAtSecondRecord(Stream* stream, const void* bytes, std::size_t n) {
    if (std::string_view(static_cast<const char*>(bytes), n).find("Jones") != std::string_view::npos) return n / 2;
    return realWrite(stream, bytes, n);
  }
  static inline WriteRawProc realWrite = nullptr;
  std::string letterHeader;
  WriteRawProc savedWrite = WriteRawHook;
};

TEST_F(MergeProgram, EveryKindOfDataMergesIntoOneNewDocument) {
  for (const DataCase& c : kDataCases) {
    LetterFor(c);
    ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM")) << c.kind;
    Pump();
    fs::remove(Host("DOCS/OUT.VLM"));
    Merge(kIdMergeSaveAs, "OUT");
    std::string out = Read("DOCS/OUT.VLM");
    ASSERT_FALSE(out.empty()) << c.kind << ": " << (boxes.empty() ? "" : boxes.back());
    std::size_t body = out.find("[edoc]");
    ASSERT_NE(body, std::string::npos) << c.kind;
    EXPECT_EQ(CopiesWords(out), Joined(kMergedWords)) << c.kind;
    // Values only: no field's name or code goes with the copies.
    EXPECT_EQ(out.find("<:M"), std::string::npos) << c.kind;
    // The letter shows its names again and is not changed by the run.
    EXPECT_FALSE(::Shown.MergeActive);
    EXPECT_FALSE(DocumentText.DocumentModified & 0xFF) << c.kind;
    EndProgram();
    EXPECT_NE(Read("DOCS/LETTER.VLM").find("<:MNAME><:M>"), std::string::npos);
  }
}

TEST_F(MergeProgram, EveryKindOfDataMergesToThePdfPrinterInOneJob) {
  if (!ProgramInstalled("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  for (const DataCase& c : kDataCases) {
    Printer("C:\\OUT\\MERGE.PDF");
    LetterFor(c);
    fs::remove(Host("OUT/MERGE.PDF"));
    ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM")) << c.kind;
    Pump();
    EXPECT_EQ(Merge(kIdMergePrint), 1) << c.kind;
    EXPECT_EQ(Joined(WordsOf(PdfText("OUT/MERGE.PDF"))), Joined(kMergedWords)) << c.kind;
    int status = 0;
    std::string info = RunProgram({"pdfinfo", Host("OUT/MERGE.PDF")}, status);
    std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 3) << c.kind << ": one job, a page a record\n" << info;
    EndProgram();
  }
}

TEST_F(MergeProgram, TheMergeViewShowsPrintsAndSkipsRecordByRecord) {
  if (!ProgramInstalled("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  Printer("C:\\OUT\\VIEW.PDF");
  LetterFor(kDataCases[0], {"Dear <:MNAME><:M>", "<:MCITY><:M>", "Bye."});
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM"));
  Pump();
  EXPECT_EQ(Merge(kIdMergeView), 1);
  HWND view = MergeViewWindow();
  ASSERT_TRUE(view);
  RecordHandle first = DocumentText.MainTextHead;
  RecordHandle city = NextParagraph(first);
  EXPECT_NE(TextOf(first).find("Smith"), std::string::npos);
  SendMessage(view, WM_COMMAND, kIdMergeViewSkipNext, 0);
  Pump();
  EXPECT_NE(TextOf(first).find("Jones"), std::string::npos);
  // Print and View Next pressed twice before the first step ran: one
  // record printed, one step on.
  fs::remove(Host("OUT/VIEW.PDF"));
  SendMessage(view, WM_COMMAND, kIdMergeViewPrintNext, 0);
  SendMessage(view, WM_COMMAND, kIdMergeViewPrintNext, 0);
  Pump();
  EXPECT_EQ(Joined(WordsOf(PdfText("OUT/VIEW.PDF"))), "dear jones paris bye ");
  EXPECT_NE(TextOf(first).find("Brown"), std::string::npos);
  // Brown has no city: its line takes no room (a spacing of 0 in it).
  const std::string noRoom{char(kFieldCode), 'S', '+', 0, 0};
  EXPECT_NE(TextOf(city).find(noRoom), std::string::npos);
  SendMessage(view, WM_COMMAND, IDCANCEL, 0);
  Pump();
  EXPECT_FALSE(MergeViewWindow());
  EXPECT_FALSE(IsWindow(view)) << "the view's window goes with it";
  EXPECT_FALSE(::Shown.MergeActive);
  EXPECT_EQ(TextOf(first).find("Brown"), std::string::npos);
  EXPECT_EQ(TextOf(city).find(noRoom), std::string::npos) << "no spacing code is left behind";
  EXPECT_FALSE(DocumentText.DocumentModified & 0xFF);
}

TEST_F(MergeProgram, ClosingDuringTheMergeViewSavesTheFieldsNotTheValues) {
  LetterFor(kDataCases[0]);
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM"));
  Pump();
  EXPECT_EQ(Merge(kIdMergeView), 1);
  ASSERT_TRUE(MergeViewWindow());
  SetFocus(Frame.Window);
  Type("x");
  ASSERT_TRUE(DocumentText.DocumentModified);
  DefaultBox.MessageAnswer = kIdYes;
  EndProgram();
  DefaultBox.MessageAnswer = kIdOk;
  std::string letter = Read("DOCS/LETTER.VLM");
  EXPECT_NE(letter.find("<:MNAME><:M>"), std::string::npos) << letter;
  EXPECT_EQ(letter.find("Smith"), std::string::npos) << letter;

  // Save (AutoSave's too) ends the view first, and so does Save As.
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM"));
  Pump();
  EXPECT_EQ(Merge(kIdMergeView), 1);
  Command(kCmdSave);
  EXPECT_FALSE(MergeViewWindow());
  letter = Read("DOCS/LETTER.VLM");
  EXPECT_NE(letter.find("<:MNAME><:M>"), std::string::npos) << letter;
  EXPECT_EQ(letter.find("Smith"), std::string::npos) << letter;
}

TEST_F(MergeProgram, TheRSwitchMergesAndPrintsUnattended) {
  if (!ProgramInstalled("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  Printer("C:\\OUT\\MERGE.PDF");
  LetterFor(kDataCases[0]);
  fs::remove(Host("OUT/MERGE.PDF"));
  ASSERT_TRUE(Start("/r C:\\DOCS\\LETTER.VLM"));
  bool quit = false;
  for (int i = 0; i < 200 && !quit; ++i) quit = Pump();
  EXPECT_TRUE(quit);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Joined(WordsOf(PdfText("OUT/MERGE.PDF"))), Joined(kMergedWords));
  EndProgram();

  // A document whose merge settings name a file outside its folder prints
  // nothing and says so.
  fs::create_directories(Host("ELSEWHERE"));
  Write("ELSEWHERE/DATA.TXT", kDataCases[0].data);
  WriteLetter({"Dear <:MNAME><:M>."}, "C:\\ELSEWHERE\\DATA.TXT", "DESC.VLM");
  fs::remove(Host("OUT/MERGE.PDF"));
  boxes.clear();
  ASSERT_TRUE(Start("/r C:\\DOCS\\LETTER.VLM"));
  quit = false;
  for (int i = 0; i < 200 && !quit; ++i) quit = Pump();
  EXPECT_TRUE(quit);
  EXPECT_EQ(exitCode, 1);
  EXPECT_FALSE(fs::exists(Host("OUT/MERGE.PDF")));
  EXPECT_TRUE(Shown("outside the document's folder"));
}

TEST_F(MergeProgram, TheDataFileDialogsChooseTheSourceTheRunReads) {
  // A letter whose merge settings name no data file (OK waits for one):
  // Data File... chooses the database, which is no data document, so the
  // description dialog follows.
  const DataCase& database = kDataCases[std::size(kDataCases) - 1];
  ASSERT_TRUE(database.sql);
  WriteData(database);
  WriteLetter({"Dear <:MNAME><:M> of <:MCITY><:M>."}, "", "");
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM"));
  Pump();
  fs::remove(Host("DOCS/OUT.VLM"));
  bool okAtFirst = true;
  dialogSteps.push_back([&okAtFirst](HWND d) {
    okAtFirst = IsWindowEnabled(GetDlgItem(d, IDOK));
    SendMessage(d, WM_COMMAND, kIdMergeDataFile, 0);
    CheckRadioButton(d, kIdMergePrint, kIdMergeSaveAs, kIdMergeSaveAs);
    SetDlgItemText(d, kIdMergeSaveAsName, "OUT");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  dialogSteps.push_back([](HWND d) {
    SetDlgItemText(d, kIdDataFileName, "C:\\DOCS\\DATA.TXT");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  dialogSteps.push_back([](HWND d) {
    SetDlgItemText(d, kIdDataFileName, "C:\\DOCS\\DESC");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Command(kCmdMerge), 1) << (boxes.empty() ? "" : boxes.back());
  EXPECT_FALSE(okAtFirst);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(CopiesWords(Read("DOCS/OUT.VLM")), Joined(kMergedWords));
  // The choice is the letter's now.
  EXPECT_TRUE(DocumentText.DocumentModified & 0xFF);
}

TEST_F(MergeProgram, AValueOfSeveralLinesTakesParagraphsThatGoAgainAfterIt) {
  Write("DOCS/DATA.VLM", BodyOnly({"~|", "NAME~ADDRESS|", "Smith~1 Main St.", "<+!>Boston<-!>|", "Jones~Paris|"}));
  WriteLetter({"Dear <:MNAME><:M>,", "<:MADDRESS><:M>", "Bye."}, "DATA.VLM", "");
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM"));
  Pump();
  auto paragraphs = [] {
    int n = 0;
    for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) ++n;
    return n;
  };
  ASSERT_EQ(paragraphs(), 3);
  Merge(kIdMergeSaveAs, "OUT");
  std::string out = Read("DOCS/OUT.VLM");
  std::string body = out.substr(out.find("[edoc]") + 6);
  EXPECT_EQ(CopiesWords(out), "dear smith 1 main st boston bye dear jones paris bye ");
  // The second line is a paragraph of its own, its attributes with it.
  EXPECT_NE(body.find("1 Main St.\r\n\r\n<+!>Boston"), std::string::npos) << body;
  EXPECT_EQ(paragraphs(), 3) << "the value's paragraphs are gone with it";
}

TEST_F(MergeProgram, AFieldWithoutItsClosingCodeTakesNoParagraph) {
  LetterFor(kDataCases[0], {"Dear <:MNAME> keep one", "keep two", "of <:MCITY><:M>."});
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM"));
  Pump();
  Merge(kIdMergeSaveAs, "OUT");
  std::string out = Read("DOCS/OUT.VLM");
  std::string words = CopiesWords(out);
  EXPECT_EQ(words,
            "dear keep one keep two of boston dear keep one keep two of paris dear keep one keep two of ")
      << out;
}

TEST_F(MergeProgram, MissingValuesAreEmptyAndUnknownFieldsAreToldAtEachRecord) {
  LetterFor(kDataCases[0], {"Dear <:MNAME><:M> <:MZIP><:M>!"});
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM"));
  Pump();
  boxes.clear();
  Merge(kIdMergeSaveAs, "OUT");
  std::string out = Read("DOCS/OUT.VLM");
  EXPECT_EQ(CopiesWords(out), "dear smith dear jones dear brown ");
  int told = 0;
  for (const std::string& b : boxes) told += b.find("ZIP is not a valid field name.") != std::string::npos;
  EXPECT_EQ(told, 3);
}

TEST_F(MergeProgram, NoRunWritesIntoTheLetterOrReportsAFullDiskAsDone) {
  LetterFor(kDataCases[0]);
  std::string letter = Read("DOCS/LETTER.VLM");
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM"));
  Pump();
  // Yes to the question whether to overwrite: still not the letter.
  DefaultBox.MessageAnswer = kIdYes;
  boxes.clear();
  EXPECT_NE(Merge(kIdMergeSaveAs, "LETTER"), 1);
  EXPECT_TRUE(Shown("open document's own file"));
  EXPECT_EQ(Read("DOCS/LETTER.VLM"), letter);

  // A write that fails at the second record: the old output stays whole, no
  // temporary file is left, and the run is a failure.
  Write("DOCS/OUT.VLM", "old output");
  realWrite = WriteRawHook;
  WriteRawHook = &FailAtSecondRecord;
  boxes.clear();
  EXPECT_EQ(Merge(kIdMergeSaveAs, "OUT"), -2);
  WriteRawHook = savedWrite;
  EXPECT_EQ(Read("DOCS/OUT.VLM"), "old output");
  for (const auto& e : fs::directory_iterator(Host("DOCS")))
    EXPECT_EQ(e.path().filename().string().find("hvrsav"), std::string::npos) << e.path();
  EXPECT_FALSE(boxes.empty());
  DefaultBox.MessageAnswer = kIdOk;
}

TEST_F(MergeProgram, AFilterThatBreaksOffIsToldAndKeepsTheOldOutput) {
  // A merge filter replaying one record and then its error.
  const std::string record = std::string("Smith\tBoston\x02") + '\0';
  std::string script = {1, 0, char(record.size()), 0};
  Write("DOCS/SCRIPT", script + record);
  setenv("VLMTMRG_SCRIPT", Host("DOCS/SCRIPT").c_str(), 1);
  setenv("VLMTMRG_TAIL", "4", 1);
  WriteProfileString(kProgramSection, "application1", "Broken,X,x,VLMTMRG.FLT");
  LetterFor({"broken filter", "x", {"Broken", "NAME", "CITY"}});
  Write("DOCS/OUT.VLM", "old output");
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM"));
  Pump();
  DefaultBox.MessageAnswer = kIdYes;
  boxes.clear();
  EXPECT_EQ(Merge(kIdMergeSaveAs, "OUT"), -2);
  DefaultBox.MessageAnswer = kIdOk;
  EXPECT_TRUE(Shown("The merge filter for Broken reported an error")) << (boxes.empty() ? "" : boxes.back());
  EXPECT_EQ(Read("DOCS/OUT.VLM"), "old output");
  EXPECT_FALSE(::Shown.MergeActive);
}

TEST_F(MergeProgram, AFilterThatCrashesIsToldAndTheProgramAndItsLetterGoOn) {
  // Two records; the filter's process dies in the token call after the first.
  const std::string record = std::string("Smith\tBoston\x02") + '\0';
  std::string script = {1, 0, char(record.size()), 0};
  Write("DOCS/SCRIPT", script + record + script + record);
  setenv("VLMTMRG_SCRIPT", Host("DOCS/SCRIPT").c_str(), 1);
  setenv("VLMTMRG_CRASH", "next", 1);
  setenv("VLMTMRG_CRASH_AFTER", "1", 1);
  WriteProfileString(kProgramSection, "application1", "Broken,X,x,VLMTMRG.FLT");
  LetterFor({"crashing filter", "x", {"Broken", "NAME", "CITY"}});
  Write("DOCS/OUT.VLM", "old output");
  ASSERT_TRUE(Start("C:\\DOCS\\LETTER.VLM"));
  Pump();
  const std::vector<std::string> letter = MainTextTexts();
  DefaultBox.MessageAnswer = kIdYes;
  boxes.clear();
  EXPECT_EQ(Merge(kIdMergeSaveAs, "OUT"), -2);
  EXPECT_TRUE(Shown("The merge filter for Broken stopped with a fault")) << (boxes.empty() ? "" : boxes.back());
  EXPECT_EQ(Read("DOCS/OUT.VLM"), "old output");
  EXPECT_EQ(MainTextTexts(), letter);
  // The same merge with the filter sound now writes both records.
  unsetenv("VLMTMRG_CRASH");
  EXPECT_EQ(Merge(kIdMergeSaveAs, "OUT"), 1);
  DefaultBox.MessageAnswer = kIdOk;
  EXPECT_NE(Read("DOCS/OUT.VLM"), "old output");
  EXPECT_FALSE(::Shown.MergeActive);
}

}  // namespace
