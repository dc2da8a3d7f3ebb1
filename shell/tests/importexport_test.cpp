// File > Import, Import Graphics and Export in the program on the headless
// screen: the filter table read from WIN.INI as installed and as damaged,
// the dialog used as a person uses it, the text written through the
// plain-text filter and read back, and the messages of what cannot be done.
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "docfile/textexport.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/pagebreak.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "frames_fixture.h"
#include "platform/controls.h"
#include "platform/profile.h"
#include "services/swapstore.h"
#include "shell/filedlg.h"
#include "shell/filtertable.h"
#include "shell/importdlg.h"
#include "view/commandids.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFilters =
    "[Velmora]\n"
    "docpath=C:\\DOCS\n"
    "DefOptions2=8200\n"
    "vlmfilter01=PNG Picture,B,.PNG,vl_png.flt\n"
    "vlmfilter02=Plain Text,T,.TXT,vl_ascii.flt\n";

class ImportExport : public ProgramFrames {
 protected:
  void TearDown() override {
    MarkDocumentSaved();
    FreeFilterTable();
    ProgramFrames::TearDown();
  }
  // An empty document in the program, with these profile lines.
  void StartEmpty(const std::string& profile) {
    fs::create_directories(dir / "root" / "DOCS");
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app) << profile;
    ASSERT_TRUE(Start(""));
    Pump();
    SetUndoDepth(4);
  }
  void WriteDoc(const std::string& file, const std::string& bytes) {
    std::ofstream((dir / "root" / "DOCS" / file).string(), std::ios::binary) << bytes;
  }
  std::string ReadDoc(const std::string& file) {
    return testsupport::ReadHostFile((dir / "root" / "DOCS" / file).string());
  }
  struct Seen {
    std::string caption, pattern, path;
    std::vector<std::string> types;
    bool storeShown = false;
  };
  // The command's dialog answered: the type chosen by its name, the file
  // typed, OK; what the dialog showed is kept.
  LONG RunDialog(WORD command, const std::string& type, const std::string& file, Seen* seen = nullptr) {
    dialogSteps.push_back([=](HWND d) {
      HWND list = GetDlgItem(d, kIdFilterTypes);
      if (seen) {
        char text[96] = "";
        GetWindowText(d, text, sizeof text);
        seen->caption = text;
        for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
          SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
          seen->types.push_back(text);
        }
        seen->storeShown = IsWindowVisible(GetDlgItem(d, kIdStoreGraphic));
      }
      LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(type.c_str()));
      SendMessage(list, LB_SETCURSEL, WPARAM(at), 0);
      SendMessage(d, WM_COMMAND, kIdFilterTypes, MAKELPARAM(WORD(0), LBN_SELCHANGE));
      if (seen) {
        char text[96] = "";
        GetDlgItemText(d, kIdImportName, text, sizeof text);
        seen->pattern = text;
        GetDlgItemText(d, kIdPathLine, text, sizeof text);
        seen->path = text;
      }
      SetDlgItemText(d, kIdImportName, file.c_str());
      SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    LONG r = Command(command);
    dialogSteps.clear();
    return r;
  }
  std::string ProfileValue(const char* key) {
    char value[256] = "";
    GetProfileString(kProgramSection, key, "", value, sizeof value);
    return value;
  }
};

TEST_F(ImportExport, TheTableTakesTheFiltersUpToTheFirstGapAndSkipsWhatCannotBeUsedWhole) {
  StartEmpty(
      "[Velmora]\n"
      "vlmfilter01=Foo,?,.FOO,foo.flt\n"
      "vlmfilter02=Plain Text,T,.TXT,vl_ascii.flt\n"
      "vlmfilter03=Long Extension,T,.JPEG,long.flt\n"
      "vlmfilter04=Long Library,T,.DOC,abcdefghijklmnop.flt\n"
      "vlmfilter05=Pathed,T,.DOC,C:\\FILTERS\\x.flt\n"
      "vlmfilter06=plain text,X,.ASC,other.flt\n"
      "vlmfilter07=A type name longer than twenty-four,X,.WPD,vl_wpd.flt\n"
      "vlmfilter09=After The Gap,T,.GAP,gap.flt\n"
      "VISDNonImportable=VLMWMF.DLL,vlmdraw.dll\n"
      "[VLMVISD]\n"
      "bitmap=VLMPAINT.DLL,.HVP,CF_BITMAP\n"
      "metafile=VLMWMF.DLL,.WMF\n"
      "drawing=VLMDRAW.DLL,.DRW\n");
  ASSERT_EQ(BuildFilterTable(), 4);
  struct Row {
    const char* name;
    char type;
    const char* extension;
    const char* library;
    WORD number;
  } expected[] = {
      {"Plain Text", 'T', ".TXT", "vl_ascii.flt", 2},
      {"A type name longer than ", 'X', ".WPD", "vl_wpd.flt", 7},
      {"bitmap", 'I', ".HVP", "VLMPAINT.DLL", 3},
      // The exclusion compares exactly: another case is another library.
      {"drawing", 'I', ".DRW", "VLMDRAW.DLL", 4},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const FilterEntry& e = FilterTable.entries[i];
    EXPECT_STREQ(e.name, expected[i].name) << i;
    EXPECT_EQ(e.type, expected[i].type) << i;
    EXPECT_STREQ(e.extension, expected[i].extension) << i;
    EXPECT_STREQ(e.library, expected[i].library) << i;
    EXPECT_EQ(e.number, expected[i].number) << i;
  }
}

TEST_F(ImportExport, ARememberedIndexOutsideTheTableBecomesOneOfIt) {
  struct {
    int index, entries, expected;
  } cases[] = {{200, 3, 1}, {-1, 3, 1}, {3, 3, 1}, {2, 3, 2}, {0, 3, 0}, {5, 1, 0}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(ValidFilterIndex(c.index, c.entries), c.expected) << c.index << "/" << c.entries;
}

TEST_F(ImportExport, AFilterNumberedPast255RewritesItsOwnKey) {
  std::string profile = "[Velmora]\n";
  for (int n = 1; n <= 299; ++n) {
    char line[64];
    std::snprintf(line, sizeof line, "vlmfilter%02d=Type %d,T,.T%02d,f%d.flt\n", n, n, n % 100, n);
    profile += line;
  }
  StartEmpty(profile);
  ASSERT_EQ(BuildFilterTable(), 299);
  FilterEntry& last = FilterTable.entries.back();
  ASSERT_EQ(last.number, 299);
  ASSERT_TRUE(StoreFilterDirectory(last, "c:\\docs"));
  EXPECT_EQ(ProfileValue("vlmfilter299"), "Type 299,T,.T99,f299.flt,c:\\docs");
  // 299 as a byte is 43: that filter's line stays as it was.
  EXPECT_EQ(ProfileValue("vlmfilter43"), "Type 43,T,.T43,f43.flt");
}

TEST_F(ImportExport, ExportWritesTheTextThroughTheChosenFilterAndRemembersItsDirectory) {
  StartEmpty(kFilters);
  InputText("First line");
  Tap(VK_RETURN);
  InputText("Second line");
  Pump();
  Seen seen;
  EXPECT_EQ(RunDialog(kCmdExport, "Plain Text", "OUT.TXT", &seen), 1);
  EXPECT_EQ(seen.caption, "Export Text");
  // Export offers the text filters only; Store Graphic is Import Graphics'.
  EXPECT_EQ(seen.types, std::vector<std::string>{"Plain Text"});
  EXPECT_FALSE(seen.storeShown);
  EXPECT_EQ(seen.pattern, "*.TXT");
  EXPECT_EQ(ReadDoc("OUT.TXT"), "First line\r\nSecond line\r\n");
  EXPECT_EQ(ProfileValue("vlmfilter02"), "Plain Text,T,.TXT,vl_ascii.flt,c:\\docs");
  EXPECT_EQ(ProfileValue("DefImpStore"), "0");
  // The index chosen is written at exit, whatever its size.
  EXPECT_EQ(Settings.DefaultImportType, 1);
  EXPECT_TRUE(DocumentLife.TextOptionsChanged);
}

TEST_F(ImportExport, ImportInsertsTheFileAtTheCaretAsOneUndoStep) {
  StartEmpty(kFilters);
  WriteDoc("IN.TXT", "abc\r\ndef\r\n");
  Seen seen;
  EXPECT_EQ(RunDialog(kCmdImport, "Plain Text", "IN.TXT", &seen), 1);
  EXPECT_EQ(seen.caption, "Import Text/Data");
  EXPECT_EQ(seen.types, std::vector<std::string>{"Plain Text"});
  // The last line end is the document's own end: no empty third paragraph.
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"abc", "def"}));
  Command(kCmdUndo);
  EXPECT_EQ(MainTextTexts(), std::vector<std::string>{""});
}

TEST_F(ImportExport, ImportInTheMiddleOfAParagraphKeepsItsRestAfterTheImportedText) {
  StartEmpty(kFilters);
  WriteDoc("IN.TXT", "one\r\ntwo");
  InputText("headtail");
  Pump();
  for (int i = 0; i < 4; ++i) Tap(VK_LEFT);
  Pump();
  EXPECT_EQ(RunDialog(kCmdImport, "Plain Text", "IN.TXT"), 1);
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"headone", "twotail"}));
}

TEST_F(ImportExport, TextExportedAndImportedBackIsTheSameText) {
  StartEmpty(kFilters);
  const std::vector<std::string> typed = {"The first paragraph, with a tab\there.", "A second one.",
                                          "Accented: \xE9\xE8\xFC."};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (i) Tap(VK_RETURN);
    InputText(typed[i].c_str());
    Pump();
  }
  ASSERT_EQ(MainTextTexts(), typed);
  // Paragraph mode: lines joined, paragraphs apart by blank lines.
  Settings.DefOptions2 = 8202;
  ASSERT_EQ(RunDialog(kCmdExport, "Plain Text", "ROUND.TXT"), 1);
  // A paragraph of its own at the end, then the file read back into it.
  CtrlKey(VK_END);
  Tap(VK_RETURN);
  Pump();
  ASSERT_EQ(RunDialog(kCmdImport, "Plain Text", "ROUND.TXT"), 1);
  std::vector<std::string> twice = typed;
  twice.insert(twice.end(), typed.begin(), typed.end());
  EXPECT_EQ(MainTextTexts(), twice);
}

TEST_F(ImportExport, WhatCannotBeDoneIsToldAndChangesNothing) {
  StartEmpty(std::string(kFilters) +
             "vlmfilter03=Missing,T,.MIS,nofilter.flt\n"
             "vlmfilter04=Binary,T,.BIN,vl_ascii.flt\n"
             "vlmfilter05=Crashing,T,.TOK,VLMTTOK.FLT\n");
  InputText("Kept");
  Pump();
  WriteDoc("X.MIS", "text");
  WriteDoc("X.BIN", std::string("\x01\x02\x03\x04\x05\x06", 6) + std::string(200, '\0'));
  struct {
    const char* type;
    const char* file;
    LONG result;
    const char* told;
  } cases[] = {
      {"Missing", "X.MIS", -8, "Cannot load nofilter.flt."},
      {"Binary", "X.BIN", -2, "File is not the correct type for the import filter."},
      {"Plain Text", "NONE.TXT", -2, "Cannot open file for import/export."},
      // The filter's process dies in its second token call; the program's goes on.
      {"Crashing", "X.TOK", -2, "The filter VLMTTOK.FLT stopped with a fault."},
  };
  WriteDoc("X.TOK", std::string("\x01\0\x04\0one\0\x01\0\x04\0two\0", 16));
  setenv("VLMTTOK_CRASH", "next", 1);
  setenv("VLMTTOK_CRASH_AFTER", "1", 1);
  for (const auto& c : cases) {
    boxes.clear();
    EXPECT_EQ(RunDialog(kCmdImport, c.type, c.file), c.result) << c.type;
    EXPECT_TRUE(Shown(c.told)) << c.type;
    EXPECT_EQ(MainTextTexts(), std::vector<std::string>{"Kept"}) << c.type;
  }
  unsetenv("VLMTTOK_CRASH");
  unsetenv("VLMTTOK_CRASH_AFTER");
}

TEST_F(ImportExport, CommandsWithNothingToOfferOrNoPlaceSayWhyWithoutADialog) {
  StartEmpty(
      "[Velmora]\n"
      "vlmfilter01=PNG Picture,B,.PNG,vl_png.flt\n");
  InputText("Text");
  Pump();
  bool dialogUp = false;
  // Export with only graphics filters: nothing to choose from.
  dialogSteps.push_back([&](HWND d) {
    dialogUp = true;
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  boxes.clear();
  Command(kCmdExport);
  EXPECT_TRUE(Shown("Cannot find application entries in WIN.INI.")) << (boxes.empty() ? "" : boxes[0]);
  // Import Graphics without an empty frame selected.
  boxes.clear();
  Command(kCmdImportGraphics);
  EXPECT_TRUE(Shown("Select or create an empty frame for the graphic."));
  EXPECT_FALSE(dialogUp);
  dialogSteps.clear();
}

TEST_F(ImportExport, ImportWithAFrameSelectedAsksForAPlaceInTheText) {
  StartWithText(kFilters);
  WriteDoc("IN.TXT", "abc");
  ASSERT_EQ(Command(kCmdStandardView), 1);
  HLOCAL frame = AddFrameAt(2880, 2880, 7200, 5760);
  ASSERT_NE(frame, 0);
  std::vector<std::string> before = MainTextTexts();
  boxes.clear();
  EXPECT_EQ(RunDialog(kCmdImport, "Plain Text", "IN.TXT"), 1);
  EXPECT_TRUE(Shown("Select where you want the imported text to be inserted before importing this file."));
  EXPECT_EQ(MainTextTexts(), before);
}

}  // namespace

namespace {

// The 16-byte prefix of a version 5.1 document.
const std::string_view kWpd51Prefix("\xFFWPC\x10\x00\x00\x00\x01\x0A\x00\x01\x00\x00\x00\x00", 16);

// A version 5.1 document of the older word processor as it is written: the prefix, then
// text with a bold span and hard returns.
std::string WpdDocument51(const std::string& a, const std::string& bold, const std::string& b,
                          const std::string& second) {
  std::string h(kWpd51Prefix);
  return h + a + "\xC3\x0C\xC3" + bold + "\xC4\x0C\xC4" + b + "\x0A" + second + "\x0A";
}

std::string WithoutCodes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x02') {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

TEST_F(ImportExport, AnOlderWordProcessorFileComesInWithItsParagraphsAndBold) {
  StartEmpty(std::string(kFilters) + "vlmfilter03=WPD Document,X,.WPD,vl_wpd.flt\n");
  WriteDoc("LETTER.WPD", WpdDocument51("Dear ", "reader", ", hello.", "Second paragraph."));
  Seen seen;
  EXPECT_EQ(RunDialog(kCmdImport, "WPD Document", "LETTER.WPD", &seen), 1) << (boxes.empty() ? "" : boxes[0]);
  // Import-only filters are offered by Import.
  EXPECT_EQ(seen.types, (std::vector<std::string>{"Plain Text", "WPD Document"}));
  std::vector<std::string> texts = MainTextTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_NE(texts[0].find("\x02!reader\x02\xA1"), std::string::npos) << texts[0];
  EXPECT_EQ(WithoutCodes(texts[0]), "Dear reader, hello.");
  EXPECT_EQ(WithoutCodes(texts[1]), "Second paragraph.");
  // A file of another kind is refused with the filter's message.
  WriteDoc("NOT.WPD", "plain text, not a document of that program");
  std::vector<std::string> before = MainTextTexts();
  boxes.clear();
  EXPECT_EQ(RunDialog(kCmdImport, "WPD Document", "NOT.WPD"), -2);
  EXPECT_TRUE(Shown("File is not the correct type for the import filter."));
  EXPECT_EQ(MainTextTexts(), before);
}

}  // namespace

namespace {

// The main text with each footnote code shown as [F], and the footnotes'
// texts in list order.
std::vector<std::string> MarkedTexts() {
  std::vector<std::string> out;
  for (const std::string& t : MainTextTexts()) {
    std::string shown;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\x03' && i + 4 < t.size() && t[i + 1] == 'F') {
        shown += "[F]";
        i += 4;
        continue;
      }
      shown += t[i];
    }
    out.push_back(shown);
  }
  return out;
}

std::vector<std::string> FootnoteTexts() {
  std::vector<std::string> out;
  for (WORD n = 1; RecordHandle* head = FootnoteStream(n); ++n) out.push_back(TextOf(*head));
  return out;
}

// The list number of each footnote code, in text order.
std::vector<int> MarkNumbers() {
  std::vector<int> out;
  for (const std::string& t : MainTextTexts())
    for (std::size_t i = 0; i + 4 < t.size(); ++i)
      if (t[i] == '\x03' && t[i + 1] == 'F') {
        out.push_back(GetFootnoteNumber(HLOCAL(BYTE(t[i + 3]) | BYTE(t[i + 4]) << 8)));
        i += 4;
      }
  return out;
}

TEST_F(ImportExport, FootnotesImportedBeforeTheDocumentsOwnComeFirstInTheListAndUndoTakesThemOut) {
  StartEmpty(std::string(kFilters) + "vlmfilter03=Token Record,T,.TOK,VLMTTOK.FLT\n");
  InputText("alpha");
  Pump();
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  InputText("one");
  Pump();
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  InputText(" beta");
  Pump();
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  InputText("two");
  Pump();
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  setenv("VLMTTOK_WANTS", "256", 1);
  ASSERT_EQ(RunDialog(kCmdExport, "Token Record", "NOTES.TOK"), 1) << (boxes.empty() ? "" : boxes[0]);
  unsetenv("VLMTTOK_WANTS");
  // The same text read in before the document's own, footnotes and all.
  CtrlKey(VK_HOME);
  Pump();
  ASSERT_EQ(RunDialog(kCmdImport, "Token Record", "NOTES.TOK"), 1) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(MarkedTexts(), (std::vector<std::string>{"alpha[F] beta[F]", "alpha[F] beta[F]"}));
  EXPECT_EQ(MarkNumbers(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(FootnoteTexts(), (std::vector<std::string>{"one", "two", "one", "two"}));
  Command(kCmdUndo);
  EXPECT_EQ(MarkedTexts(), std::vector<std::string>{"alpha[F] beta[F]"});
  EXPECT_EQ(MarkNumbers(), (std::vector<int>{1, 2}));
  EXPECT_EQ(FootnoteTexts(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(ImportExport, ADocumentGoesOutThroughEachFilterAndComesBackAsFarAsItsFormatCarriesIt) {
  StartEmpty(std::string(kFilters) +
             "vlmfilter03=WPD Document,X,.WPD,vl_wpd.flt\n"
             "vlmfilter04=Token Record,T,.TOK,VLMTTOK.FLT\n");
  // "plain bold end", its middle word bold, and a footnote at its end.
  auto typeOriginal = [&] {
    InputText("plain bold end");
    Pump();
    for (int i = 0; i < 4; ++i) Tap(VK_LEFT);
    InputKey(VK_SHIFT, TRUE);
    for (int i = 0; i < 4; ++i) Tap(VK_LEFT);
    InputKey(VK_SHIFT, FALSE);
    Pump();
    ASSERT_EQ(Command(kCmdBold), 1);
    CtrlKey(VK_END);
    Pump();
    ASSERT_EQ(Command(kCmdInsertFootnote), 1);
    InputText("the note");
    Pump();
    ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  };
  // Everything selected and deleted, the footnote with it.
  auto emptyDocument = [&] {
    CtrlKey(VK_HOME);
    InputKey(VK_SHIFT, TRUE);
    CtrlKey(VK_END);
    InputKey(VK_SHIFT, FALSE);
    int answer = DefaultBox.MessageAnswer;
    DefaultBox.MessageAnswer = kIdYes;
    Tap(VK_DELETE);
    Pump();
    DefaultBox.MessageAnswer = answer;
  };
  const std::vector<std::string> original = {"plain \x02!bold\x02\xA1 end[F]"};
  // What comes back through each filter that can write; the older word
  // processor's filter only reads, and Export does not offer it.
  struct Row {
    const char* type;
    const char* file;
    const char* wants;  // the recording filter's answer: attributes, footnotes at the end
    std::vector<std::string> text;
    std::vector<std::string> footnotes;
  } rows[] = {
      {"Plain Text", "ROUND.TXT", nullptr, {"plain bold end"}, {}},
      {"Token Record", "ROUND.TOK", "258", original, {"the note"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    ASSERT_NO_FATAL_FAILURE(typeOriginal());
    ASSERT_EQ(MarkedTexts(), original);
    ASSERT_EQ(FootnoteTexts(), std::vector<std::string>{"the note"});
    if (row.wants) setenv("VLMTTOK_WANTS", row.wants, 1);
    Seen seen;
    ASSERT_EQ(RunDialog(kCmdExport, row.type, row.file, &seen), 1) << (boxes.empty() ? "" : boxes[0]);
    unsetenv("VLMTTOK_WANTS");
    EXPECT_EQ(seen.types, (std::vector<std::string>{"Plain Text", "Token Record"}));
    emptyDocument();
    ASSERT_EQ(MarkedTexts(), std::vector<std::string>{""});
    ASSERT_TRUE(FootnoteTexts().empty());
    ASSERT_EQ(RunDialog(kCmdImport, row.type, row.file), 1) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(MarkedTexts(), row.text);
    EXPECT_EQ(FootnoteTexts(), row.footnotes);
    emptyDocument();
  }
}

}  // namespace

namespace {

// A 5.1 document's variable-length function: its code and subfunction at
// both ends, the size (the data's and 4) after the first pair and before
// the last.
std::string Function51(BYTE code, BYTE sub, const std::string& data) {
  WORD size = WORD(data.size() + 4);
  std::string sizeBytes{char(size & 0xFF), char(size >> 8)};
  return std::string{char(code), char(sub)} + sizeBytes + data + sizeBytes + std::string{char(sub), char(code)};
}

// A footnote (subfunction 0: flags, its number, a count of line-count
// words and the one word, nine bytes of layout values) or an endnote (1:
// flags, its number, four bytes), then the note's own text.
std::string Note51(bool endnote, WORD number, const std::string& text) {
  std::string head{0, char(number & 0xFF), char(number >> 8)};
  head += std::string(endnote ? 4 : 1 + 2 + 9, '\0');
  return Function51(0xD6, endnote ? 1 : 0, head + text);
}

// A header (subfunction 0 header A, 1 header B) or footer (2 footer A, 3
// footer B): seven bytes, the pages it is on (bit 0 all, 1 odd, 2 even),
// ten bytes, then its text.
std::string HeaderFooter51(BYTE sub, BYTE pages, const std::string& text) {
  return Function51(0xD5, sub, std::string(7, '\0') + char(pages) + std::string(10, '\0') + text);
}

std::string Bold51(const std::string& text) { return "\xC3\x0C\xC3" + text + "\xC4\x0C\xC4"; }
std::string Italic51(const std::string& text) { return "\xC3\x08\xC3" + text + "\xC4\x08\xC4"; }

std::vector<std::string> ChainTexts(RecordHandle head) {
  std::vector<std::string> out;
  for (RecordHandle h = head; h != kNoRecord; h = NextParagraph(h)) out.push_back(TextOf(h));
  return out;
}

const std::string kBoldOn = "\x02!", kBoldOff = "\x02\xA1";

TEST_F(ImportExport, AnOlderWordProcessorFilesFootnotesAndEndnotesComeInAsFootnotesInFileOrder) {
  StartEmpty(std::string(kFilters) + "vlmfilter03=WPD Document,X,.WPD,vl_wpd.flt\n");
  // The file's own numbers are out of order; the endnote's text is longer
  // than one token.
  const std::string longNote = "An endnote " + std::string(4500, 'n');
  WriteDoc("NOTES.WPD", std::string(kWpd51Prefix) + "Dear " + Bold51("reader") +
                            Note51(false, 7, "See the " + Bold51("first") + " note.\x0A" "Its second paragraph.") +
                            ", hello.\x0ASecond paragraph" + Note51(true, 3, longNote) + ".\x0A");
  ASSERT_EQ(RunDialog(kCmdImport, "WPD Document", "NOTES.WPD"), 1) << (boxes.empty() ? "" : boxes[0]);
  // The main text as without the notes, a mark where each stood.
  std::vector<std::string> marked = MarkedTexts();
  ASSERT_EQ(marked.size(), 2u);
  EXPECT_NE(marked[0].find(kBoldOn + "reader" + kBoldOff + "[F]"), std::string::npos) << marked[0];
  EXPECT_EQ(WithoutCodes(marked[0]), "Dear reader[F], hello.");
  EXPECT_EQ(WithoutCodes(marked[1]), "Second paragraph[F].");
  EXPECT_EQ(MarkNumbers(), (std::vector<int>{1, 2}));
  RecordHandle* first = FootnoteStream(1);
  RecordHandle* second = FootnoteStream(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ChainTexts(*first),
            (std::vector<std::string>{"See the " + kBoldOn + "first" + kBoldOff + " note.", "Its second paragraph."}));
  EXPECT_EQ(ChainTexts(*second), std::vector<std::string>{longNote});
  EXPECT_EQ(FootnoteStream(3), nullptr);
}

TEST_F(ImportExport, AnOlderWordProcessorFilesFirstHeaderAndFooterGoIntoTheLayoutsFrames) {
  StartEmpty(std::string(kFilters) + "vlmfilter03=WPD Document,X,.WPD,vl_wpd.flt\n");
  // Odd and even pages' headers and a footer; on the second page a new
  // header and footer, which only the first pages would have had.
  WriteDoc("BANDS.WPD", std::string(kWpd51Prefix) + HeaderFooter51(0, 2, "Running " + Italic51("head")) +
                            HeaderFooter51(1, 4, "Even head") + HeaderFooter51(2, 1, "Page foot") +
                            "Body text.\x0AMore body.\x0C" + HeaderFooter51(0, 1, "Later head") +
                            HeaderFooter51(2, 1, "Later foot") + "Page two.\x0A");
  ASSERT_EQ(RunDialog(kCmdImport, "WPD Document", "BANDS.WPD"), 1) << (boxes.empty() ? "" : boxes[0]);
  HLOCAL header = FirstLayoutFrame(kFrameHeader), footer = FirstLayoutFrame(kFrameFooter);
  ASSERT_NE(header, 0);
  ASSERT_NE(footer, 0);
  EXPECT_EQ(ChainTexts(Rec<FrameRecord>(header)->text), std::vector<std::string>{"Running \x02\"head\x02\xA2"});
  EXPECT_EQ(ChainTexts(Rec<FrameRecord>(footer)->text), std::vector<std::string>{"Page foot"});
  const std::string pageBreak{char(kFieldCode), char(kPageBreakLetter), ' ', 0, 0};
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"Body text.", "More body." + pageBreak, "Page two."}));
  EXPECT_EQ(FootnoteStream(1), nullptr);
}

}  // namespace

namespace {

TEST_F(ImportExport, ImportGraphicsPutsThePictureIntoTheSelectedEmptyFrame) {
  UseProgramDirectoryOfItsOwn();
  fs::create_directories(dir / "root" / "DOCS");
  fs::copy_file(std::string(VLM_SOURCE_DIR) + "/shell/tests/fixtures/blocks.png", dir / "root" / "DOCS" / "BLOCKS.PNG");
  StartWithText(std::string(kFilters) + "[VLMVISD]\nmetafile=VLMWMF.DLL,.WMF,CF_METAFILEPICT\n");
  ASSERT_EQ(Command(kCmdStandardView), 1);
  HLOCAL frame = AddFrameAt(2880, 2880, 7200, 5760);
  ASSERT_NE(frame, 0);
  Seen seen;
  boxes.clear();
  EXPECT_EQ(RunDialog(kCmdImportGraphics, "PNG Picture", "BLOCKS.PNG", &seen), 1) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(seen.caption, "Import Graphics");
  // The graphics filters and the picture types, not the text filters.
  EXPECT_EQ(seen.types, (std::vector<std::string>{"PNG Picture", "metafile"}));
  EXPECT_TRUE(seen.storeShown);
  HLOCAL now = FindSelectedFrame(nullptr);
  ASSERT_NE(now, 0);
  EXPECT_TRUE(Rec<FrameRecord>(now)->flags & kFramePicture);
}

}  // namespace
